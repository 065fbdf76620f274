#pragma once

#include "GameFramework/ActorComponent.h"
#include "GameFramework/SceneComponent.h"

#include <functional>
#include <vector>

class APawn;
class UNetConnection;

// Something that lives in a world: it begins and ends play, ticks, owns components (one of which
// is its root, which gives its place) and has a network role (authority unless the net layer says
// otherwise). Destroy ends its play and flags it; its memory stays valid until the world ends or
// a collection pass frees it.
class AActor : public UObject
{
	DECLARE_CLASS(AActor, UObject)

public:
	AActor();

	FTickSettings PrimaryActorTick;

	// Life cycle.
	virtual void OnConstruction(const FTransform& /*Transform*/) {}
	virtual void PostInitializeComponents() {}
	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason::Type Reason);
	virtual void Tick(float DeltaSeconds);
	// Runs EndPlay (if play began) and flags the actor; false when it was already being destroyed.
	virtual bool Destroy();
	bool IsActorBeingDestroyed() const { return bActorIsBeingDestroyed || IsGarbage(); }
	bool HasActorBegunPlay() const { return bActorHasBegunPlay; }
	void SetLifeSpan(float InLifespan);
	float GetLifeSpan() const;
	double GetGameTimeSinceCreation() const;
	void SetActorTickEnabled(bool bEnabled) { bTickEnabled = bEnabled; }
	bool IsActorTickEnabled() const { return bTickEnabled; }
	void SetActorTickInterval(float Interval) { PrimaryActorTick.TickInterval = Interval; }

	// Components.
	USceneComponent* GetRootComponent() const { return RootComponent; }
	void SetRootComponent(USceneComponent* NewRoot);
	const std::vector<UActorComponent*>& GetComponents() const { return Components; }
	template <typename T>
	T* FindComponentByClass() const
	{
		for (UActorComponent* Component : Components)
		{
			if (T* Found = Cast<T>(Component))
			{
				return Found;
			}
		}
		return nullptr;
	}
	template <typename T>
	void GetComponents(std::vector<T*>& OutComponents) const
	{
		for (UActorComponent* Component : Components)
		{
			if (T* Found = Cast<T>(Component))
			{
				OutComponents.push_back(Found);
			}
		}
	}
	// The box around the registered components' bounds (those without collision too when asked).
	FBox GetComponentsBoundingBox(bool bNonColliding = false) const;

	// Place.
	FVector GetActorLocation() const;
	FRotator GetActorRotation() const;
	FQuat GetActorQuat() const;
	FVector GetActorScale3D() const;
	FTransform GetActorTransform() const;
	FVector GetActorForwardVector() const;
	FVector GetActorRightVector() const;
	FVector GetActorUpVector() const;
	// A sweep stops at the first blocking hit (filled into OutSweepHit) when the collision layer
	// provides sweeps; without one the move always succeeds.
	bool SetActorLocation(const FVector& NewLocation, bool bSweep = false, FHitResult* OutSweepHit = nullptr,
		ETeleportType Teleport = ETeleportType::None);
	bool SetActorRotation(const FRotator& NewRotation, ETeleportType Teleport = ETeleportType::None);
	// Set by the collision layer: sweeps the actor's root from where it is to the target and
	// reports the first blocking hit (Location is where the root stops).
	static std::function<bool(AActor*, const FVector&, FHitResult&)>& GetMoveSweepHandler();
	bool SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep = false,
		FHitResult* OutSweepHit = nullptr, ETeleportType Teleport = ETeleportType::None);
	void SetActorScale3D(const FVector& NewScale);
	void SetActorTransform(const FTransform& NewTransform);
	bool TeleportTo(
		const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest = false, bool bNoCheck = false);
	void AddActorWorldOffset(const FVector& Offset);
	void AttachToActor(AActor* Parent, FName SocketName = NAME_None);
	void DetachFromActor();
	AActor* GetAttachParentActor() const;

	// Ownership and roles.
	void SetOwner(AActor* NewOwner) { Owner = NewOwner; }
	AActor* GetOwner() const { return Owner.Get(); }
	APawn* GetInstigator() const;
	void SetInstigator(APawn* InInstigator);
	ENetRole GetLocalRole() const { return Role; }
	ENetRole GetRemoteRole() const { return RemoteRole; }
	bool HasAuthority() const { return Role == ROLE_Authority; }
	// Set by the net layer.
	void SetRole(ENetRole InRole) { Role = InRole; }
	void SetRemoteRole(ENetRole InRemoteRole) { RemoteRole = InRemoteRole; }
	ENetMode GetNetMode() const;
	// The connection of the player controller at the end of the owner chain (null when none).
	virtual UNetConnection* GetNetConnection() const;

	// Visibility and collision.
	void SetActorHiddenInGame(bool bNewHidden);
	bool IsHidden() const { return bHidden; }
	void SetActorEnableCollision(bool bNewActorEnableCollision);
	bool GetActorEnableCollision() const { return bActorEnableCollision; }

	// Replication settings, read by the net layer.
	bool bReplicates = false;
	bool bAlwaysRelevant = false;
	bool bOnlyRelevantToOwner = false;
	float NetUpdateFrequency = 100.0f;
	float MinNetUpdateFrequency = 2.0f;
	float NetCullDistanceSquared = 225000000.0f;
	void SetReplicates(bool bInReplicates) { bReplicates = bInReplicates; }
	bool GetIsReplicated() const { return bReplicates; }
	void SetReplicateMovement(bool bInReplicateMovement) { bReplicateMovement = bInReplicateMovement; }
	bool IsReplicatingMovement() const { return bReplicateMovement; }
	// Asks for the actor to be sent on the next network update.
	void ForceNetUpdate() { bForceNetUpdate = true; }
	bool ConsumeForceNetUpdate()
	{
		const bool bWas = bForceNetUpdate;
		bForceNetUpdate = false;
		return bWas;
	}

	UWorld* GetWorld() const override;

	// Called by the world.
	void DispatchBeginPlay();
	void FinishSpawning(const FTransform& Transform);
	bool IsSpawnFinished() const { return bSpawnFinished; }
	void TickActor(float DeltaSeconds);
	void RegisterAllComponents();
	// Components join their actor when created with it as outer.
	void AddOwnedComponent(UActorComponent* Component);
	void RemoveOwnedComponent(UActorComponent* Component);
	// Registered components that can tick, so an idle actor's tick touches none.
	void SetComponentTicking(UActorComponent* Component, bool bTicking);
	double CreationTime = 0.0;

protected:
	USceneComponent* RootComponent = nullptr;
	void OnOwnedObjectRemoved(UObject* Object) override;

private:
	std::vector<UActorComponent*> Components;
	std::vector<UActorComponent*> TickingComponents;
	TWeakObjectPtr<AActor> Owner;
	TWeakObjectPtr<APawn> Instigator;
	ENetRole Role = ROLE_Authority;
	ENetRole RemoteRole = ROLE_None;
	bool bHidden = false;
	bool bActorEnableCollision = true;
	bool bReplicateMovement = false;
	bool bForceNetUpdate = false;
	bool bActorHasBegunPlay = false;
	bool bActorIsBeingDestroyed = false;
	bool bSpawnFinished = false;
	bool bTickEnabled = true;
	float TickAccumulator = 0.0f;
	double LifeSpanEnd = 0.0;
};
