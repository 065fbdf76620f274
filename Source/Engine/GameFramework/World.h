#pragma once

#include "GameFramework/Actor.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/Player.h"
#include "GameFramework/TimerManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AGameModeBase;
class AGameStateBase;
class APlayerController;
class AController;
class FWorldCollisionScene;
class UGameInstance;
class UNetDriver;

// A place where actors live. A world announced to the engine belongs to a game instance and gets a
// game mode (on the server or standalone) and, through the net layer, a net driver; a world that
// is not announced has none of these, is standalone, gives authority to every actor and never
// begins play unless asked.
class FAudioDevice;

class UWorld : public UObject
{
	DECLARE_CLASS(UWorld, UObject)

public:
	struct InitializationValues
	{
		bool bInitializeScenes = true;
	};

	// A new world in the transient package (kept until DestroyWorld).
	static UWorld* CreateWorld(EWorldType::Type Type, bool bInformEngineOfWorld, FName WorldName = NAME_None,
		UObject* Package = nullptr, bool bAddToRoot = true, int32 FeatureLevel = 0,
		InitializationValues* Values = nullptr, bool bSkipInitWorld = false);
	// Ends play of every actor and frees the world with everything in it.
	void DestroyWorld(bool bInformEngineOfWorld, UWorld* NewWorld = nullptr);

	UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
	EWorldType::Type WorldType = EWorldType::None;
	bool IsGameWorld() const { return WorldType == EWorldType::Game || WorldType == EWorldType::PIE; }

	// Spawning. A deferred spawn runs no construction callbacks and no BeginPlay until
	// AActor::FinishSpawning.
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters());
	AActor* SpawnActor(
		UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Parameters = FActorSpawnParameters());
	template <typename T>
	T* SpawnActor(UClass* Class = nullptr, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), Location, Rotation, Parameters));
	}
	template <typename T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation,
		const FActorSpawnParameters& Parameters = FActorSpawnParameters())
	{
		return Cast<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, Parameters));
	}
	template <typename T>
	T* SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner = nullptr,
		APawn* Instigator = nullptr,
		ESpawnActorCollisionHandlingMethod Collision = ESpawnActorCollisionHandlingMethod::Undefined)
	{
		FActorSpawnParameters Parameters;
		Parameters.Owner = Owner;
		Parameters.Instigator = Instigator;
		Parameters.SpawnCollisionHandlingOverride = Collision;
		Parameters.bDeferConstruction = true;
		return Cast<T>(SpawnActor(Class ? Class : T::StaticClass(), Transform, Parameters));
	}

	// Actors in spawn order, destroyed ones included (iterate with TActorIterator to skip them).
	const std::vector<AActor*>& GetActors() const { return Actors; }
	int32 GetActorCount() const;

	// Time. TimeSeconds may be written by tests.
	double TimeSeconds = 0.0;
	double RealTimeSeconds = 0.0;
	float DeltaTimeSeconds = 0.0f;
	double GetTimeSeconds() const { return TimeSeconds; }
	double GetRealTimeSeconds() const { return RealTimeSeconds; }
	float GetDeltaSeconds() const { return DeltaTimeSeconds; }
	FTimerManager& GetTimerManager() { return TimerManager; }
	const FTimerManager& GetTimerManager() const { return TimerManager; }

	// Net mode and engine links.
	ENetMode GetNetMode() const { return NetMode; }
	void SetNetMode(ENetMode InNetMode) { NetMode = InNetMode; }
	bool IsNetMode(ENetMode Mode) const { return NetMode == Mode; }
	UGameInstance* GetGameInstance() const { return OwningGameInstance; }
	void SetGameInstance(UGameInstance* GameInstance) { OwningGameInstance = GameInstance; }
	AGameModeBase* GetAuthGameMode() const { return AuthorityGameMode; }
	template <typename T>
	T* GetAuthGameMode() const
	{
		return Cast<T>(AuthorityGameMode);
	}
	AGameStateBase* GetGameState() const { return GameState; }
	template <typename T>
	T* GetGameState() const
	{
		return Cast<T>(GameState);
	}
	void SetGameState(AGameStateBase* InGameState) { GameState = InGameState; }
	UNetDriver* GetNetDriver() const { return NetDriver; }
	void SetNetDriver(UNetDriver* InNetDriver) { NetDriver = InNetDriver; }
	bool IsInformedEngine() const { return bInformedEngine; }

	// Spawns the game mode of GameModeClass (server and standalone) and, through it, the game state.
	bool SetGameMode(UClass* GameModeClass, const std::string& Options = std::string());
	// Runs BeginPlay of every actor (the game mode's StartPlay does this).
	void BeginPlay();
	bool HasBegunPlay() const { return bBegunPlay; }
	bool bIsTearingDown = false;
	// The device that plays this world's sounds (Audio area); none on a dedicated server or in
	// worlds nobody hears. Not owned.
	FAudioDevice* AudioDevice = nullptr;
	FAudioDevice* GetAudioDevice() const { return AudioDevice; }

	// Controllers, in the order they joined.
	const std::vector<AController*>& GetControllers() const { return Controllers; }
	APlayerController* GetFirstPlayerController() const;
	void AddController(AController* Controller);
	void RemoveController(AController* Controller);

	// Ticks: the net driver's receive hook, every actor and component (in spawn order), the timers,
	// then the net driver's send hook.
	void Tick(float DeltaSeconds);

	// Hooks of the layers above the framework (collision, networking): called for every actor
	// and component that joins or leaves.
	struct FWorldObserver
	{
		virtual ~FWorldObserver() = default;
		virtual void OnActorSpawned(AActor*) {}
		virtual void OnActorDestroyed(AActor*) {}
		virtual void OnComponentRegistered(UActorComponent*) {}
		virtual void OnComponentUnregistered(UActorComponent*) {}
		virtual void OnComponentTransformChanged(USceneComponent*) {}
		// Shape, collision settings or (for instanced meshes) instances changed.
		virtual void OnComponentGeometryChanged(UPrimitiveComponent*) {}
		virtual void PreTick(float) {}
		virtual void PostTick(float) {}
	};
	void AddObserver(std::shared_ptr<FWorldObserver> Observer) { Observers.push_back(std::move(Observer)); }
	template <typename T>
	T* FindObserver() const
	{
		for (const auto& Observer : Observers)
		{
			if (T* Found = dynamic_cast<T*>(Observer.get()))
			{
				return Found;
			}
		}
		return nullptr;
	}
	// Called for every new world so that the layers above attach their observers.
	static std::vector<std::function<void(UWorld*)>>& GetWorldInitHooks();

	// Called by actors and components.
	void NotifyComponentRegistered(UActorComponent* Component);
	void NotifyComponentUnregistered(UActorComponent* Component);
	void NotifyComponentTransformChanged(USceneComponent* Component);
	void NotifyComponentGeometryChanged(UPrimitiveComponent* Component);
	void NotifyActorDestroyed(AActor* Actor);

	// Collision queries (GameFramework/WorldCollision.h says what they see). Each gives the
	// nearest blocking hit along the way and whether there was one.
	bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
		ECollisionChannel TraceChannel,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
		const FCollisionObjectQueryParams& ObjectQueryParams,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation,
		ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	bool SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	// True when some component of the given object types overlaps the shape.
	bool OverlapAnyTestByObjectType(const FVector& Position, const FQuat& Rotation,
		const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
		const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
	// The world's collision, made on first use.
	FWorldCollisionScene& GetCollisionScene() const;

protected:
	void OnOwnedObjectRemoved(UObject* Object) override;

private:
	std::vector<AActor*> Actors;
	std::vector<AController*> Controllers;
	std::vector<std::shared_ptr<FWorldObserver>> Observers;
	mutable std::shared_ptr<FWorldCollisionScene> CollisionScene;
	FTimerManager TimerManager;
	ENetMode NetMode = NM_Standalone;
	UGameInstance* OwningGameInstance = nullptr;
	AGameModeBase* AuthorityGameMode = nullptr;
	AGameStateBase* GameState = nullptr;
	UNetDriver* NetDriver = nullptr;
	bool bBegunPlay = false;
	bool bInformedEngine = false;
};

// Actors of class T in a world, in spawn order, skipping destroyed ones.
template <typename T = AActor>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* World, UClass* Class = T::StaticClass()) : InWorld(World), FilterClass(Class)
	{
		Advance();
	}
	explicit operator bool() const { return Current != nullptr; }
	T* operator*() const { return Current; }
	T* operator->() const { return Current; }
	TActorIterator& operator++()
	{
		Advance();
		return *this;
	}

private:
	// Reads the world's list as it goes: actors spawned during the walk are visited too.
	void Advance()
	{
		Current = nullptr;
		while (InWorld && Index < InWorld->GetActors().size())
		{
			AActor* Actor = InWorld->GetActors()[Index++];
			if (IsValid(Actor) && !Actor->IsActorBeingDestroyed() && Actor->IsA(FilterClass))
			{
				Current = static_cast<T*>(Actor);
				return;
			}
		}
	}

	const UWorld* InWorld;
	UClass* FilterClass;
	size_t Index = 0;
	T* Current = nullptr;
};

// The net driver interface the framework calls; the net layer implements it.
class UNetDriver : public UObject
{
	DECLARE_CLASS(UNetDriver, UObject)

public:
	virtual void TickDispatch(float /*DeltaSeconds*/) {}
	virtual void TickFlush(float /*DeltaSeconds*/) {}
	virtual bool IsServer() const { return false; }
};

// The connection of a remote player; the net layer fills it.
class UNetConnection : public UPlayer
{
	DECLARE_CLASS(UNetConnection, UPlayer)

public:
	virtual void Close(const std::string& /*Reason*/) {}
	virtual std::string GetRemoteAddress() const { return std::string(); }
	// The identifier of the key that this connection's peer proved to hold by sealing its
	// datagrams with it; empty for a plain connection or before the encryption handshake completed.
	virtual std::string GetEncryptionIdentifier() const { return std::string(); }
};
