#pragma once

// A server world and client game instances in one process over the loopback network, ticked
// frame by frame, and the small game classes the replication tests use.
#include "Core/Ticker.h"
#include "GameFramework/Character.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/SceneComponent.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"
#include "Net/RemoteFunctions.h"
#include "Net/Replication.h"

#include <functional>
#include <string>
#include <vector>

namespace NetTest
{
struct FStats
{
	int32 Level = 1;
	FVector_NetQuantize Home;
	bool NetSerialize(FNetArchive& Ar)
	{
		Ar << Level << Home;
		return true;
	}
	bool operator==(const FStats&) const = default;
};

class UTestInventory : public UActorComponent
{
	DECLARE_CLASS(UTestInventory, UActorComponent)

public:
	std::vector<int32> Slots;
	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override
	{
		Super::GetLifetimeReplicatedProps(OutLifetimeProps);
		DOREPLIFETIME_CONDITION(UTestInventory, Slots, COND_OwnerOnly);
	}
};

class AThing : public AActor
{
	DECLARE_CLASS(AThing, AActor)

public:
	AThing()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		bReplicates = true;
		NetCullDistanceSquared = 1.0e8f;
	}
	FName Asset;
	int32 Value = 0;
	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override
	{
		Super::GetLifetimeReplicatedProps(OutLifetimeProps);
		DOREPLIFETIME_CONDITION(AThing, Asset, COND_InitialOnly);
		DOREPLIFETIME(AThing, Value);
	}
};

// The ground every machine stands on: replicated, so clients predict their moves on it too.
class AFloor : public AActor
{
	DECLARE_CLASS(AFloor, AActor)

public:
	AFloor()
	{
		UBoxComponent* Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->InitBoxExtent(FVector(100000.0, 100000.0, 50.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		RootComponent = Box;
		bReplicates = true;
		bAlwaysRelevant = true;
	}
};

class ATestPawn : public ACharacter
{
	DECLARE_CLASS(ATestPawn, ACharacter)

public:
	ATestPawn();
	// Replicated.
	int32 Health = 100;
	int64 Gold = 0;
	std::string Title;
	FStats Stats;
	double StunEndsAt = 0.0;
	int32 StunCode = 0;
	uint8 SimulatedOnlyValue = 0;
	uint8 AutonomousOnlyValue = 0;
	AThing* Target = nullptr;
	TWeakObjectPtr<AThing> WeakTarget;
	UTestInventory* Inventory = nullptr;
	// What this copy saw.
	int32 HealthNotifies = 0;
	int32 StunNotifies = 0;
	int32 TargetNotifies = 0;
	double StunEndsAtInNotify = 0.0;
	int32 StunCodeInNotify = 0;
	std::vector<std::string> Calls;

	void OnRep_Health() { ++HealthNotifies; }
	void OnRep_Stun()
	{
		++StunNotifies;
		StunEndsAtInNotify = StunEndsAt;
		StunCodeInNotify = StunCode;
	}
	void OnRep_Target() { ++TargetNotifies; }

	void ServerRecord(int32 Index, const std::string& Text);
	virtual void ServerRecord_Implementation(int32 Index, const std::string& Text);
	void ServerAim(AThing* InTarget);
	virtual void ServerAim_Implementation(AThing* InTarget);
	void ClientNotice(const std::string& Text);
	virtual void ClientNotice_Implementation(const std::string& Text);

	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;
	void GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const override;
};

class ATestPlayerController : public APlayerController
{
	DECLARE_CLASS(ATestPlayerController, APlayerController)

public:
	void ClientWasKicked(const std::string& KickReason) override;
	static std::vector<std::string>& Kicks();
};

class ATestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ATestGameMode, AGameModeBase)

public:
	ATestGameMode()
	{
		DefaultPawnClass = ATestPawn::StaticClass();
		PlayerControllerClass = ATestPlayerController::StaticClass();
	}
	void PreLoginAsync(const std::string& Options, const std::string& Address, const std::string& UniqueId,
		const FOnPreLoginCompleteDelegate& OnComplete) override;
	APlayerController* Login(UNetConnection* NewPlayer, ENetRole RemoteRole, const std::string& Portal,
		const std::string& Options, const std::string& UniqueId, std::string& ErrorMessage) override;
	void Logout(AController* Exiting) override;
	// Players start side by side on the floor.
	FTransform FindPlayerStartTransform(AController* Player) override;
	int32 PlayersStarted = 0;
	static std::vector<std::string>& Seen();
	// Pre-logins of "?LatePreLogin=1" wait here for the test to answer.
	std::vector<FOnPreLoginCompleteDelegate> LatePreLogins;
};

// A game instance whose key answers the test controls: at once, later, or a refusal.
class UTestKeyInstance : public UGameInstance
{
	DECLARE_CLASS(UTestKeyInstance, UGameInstance)

public:
	enum class EAnswer : uint8
	{
		Now,
		Later,
		Refuse
	};
	EAnswer Answer = EAnswer::Now;
	std::vector<FOnEncryptionKeyResponse> Waiting;
	std::string LastToken;
	void ReceivedNetworkEncryptionToken(const std::string& Token, const FOnEncryptionKeyResponse& Delegate) override;
	void ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate) override;
	void AnswerWaiting();
	static FEncryptionKeyResponse MakeAnswer(bool bSuccess);
};

struct FFailure
{
	ENetworkFailure::Type Type = ENetworkFailure::NetDriverAlreadyExists;
	std::string Reason;
};

class FNetTestWorlds
{
public:
	explicit FNetTestWorlds(UClass* ServerInstanceClass = UGameInstance::StaticClass(),
		const FNetDriverSettings& Settings = FNetDriverSettings());
	~FNetTestWorlds();

	// A client in its standalone entry world that travels to the server with the options.
	UGameInstance* AddClient(
		const std::string& Options = std::string(), UClass* InstanceClass = UGameInstance::StaticClass());
	void Step(int32 Frames = 1, float DeltaSeconds = 1.0f / 30.0f);
	bool StepUntil(const std::function<bool()>& Condition, int32 MaxFrames = 300);
	// Steps until every client has joined and has its pawn.
	bool JoinAll(int32 MaxFrames = 300);

	static UGameNetDriver* ClientDriver(UGameInstance* Client);
	static APlayerController* LocalController(UGameInstance* Client);
	static bool HasJoined(UGameInstance* Client);
	// The server's player controller and pawn of a client.
	APlayerController* ServerController(UGameInstance* Client) const;
	ATestPawn* ServerPawn(UGameInstance* Client) const;
	// The client's copy of a server actor (null when it has none).
	template <typename T>
	T* CopyOf(UGameInstance* Client, AActor* ServerActor) const
	{
		UGameNetDriver* Driver = ClientDriver(Client);
		const uint32 Id = Server->GetNetIdForObject(ServerActor);
		return Driver && Id ? Cast<T>(Driver->GetObjectFromNetId(Id)) : nullptr;
	}

	std::shared_ptr<FLoopbackNetwork> Network;
	UGameInstance* ServerInstance = nullptr;
	UWorld* ServerWorld = nullptr;
	UGameNetDriver* Server = nullptr;
	std::vector<UGameInstance*> Clients;
	std::vector<FFailure> Failures;

private:
	FDelegateHandle FailureHandle;
};
} // namespace NetTest
