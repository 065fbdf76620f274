/*
 * Runs a server and its clients in one process over a loopback network, with time moving only when
 * a test calls Step. A test constructs the fixture, adds clients, waits in JoinAll, then uses net
 * ids to find the server's counterpart of a client's object. The pawn, controller, game mode and
 * key instance write down the calls they get so that tests can compare them. The transport
 * factory, driver settings and recorded lists are process-wide, so only one fixture can be alive
 * at a time.
 */
#include "NetTestWorlds.h"

#include "Core/CommandLine.h"
#include "GameFramework/Player.h"
#include "GameFramework/World.h"

namespace NetTest
{
ATestPawn::ATestPawn()
{
	bReplicates = true;
	SetReplicateMovement(true);
	// Squared: a reach of 10,000 units.
	NetCullDistanceSquared = 1.0e8f;
	Inventory = CreateDefaultSubobject<UTestInventory>(FName("Inventory"));
}

void ATestPawn::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_NOTIFY(ATestPawn, Health, OnRep_Health);
	DOREPLIFETIME_CONDITION(ATestPawn, Gold, COND_OwnerOnly);
	DOREPLIFETIME_CONDITION(ATestPawn, Title, COND_SkipOwner);
	DOREPLIFETIME_CONDITION(ATestPawn, Stats, COND_InitialOnly);
	// Both values share one notify, so a change to the two in one update is expected to run it
	// once.
	DOREPLIFETIME_NOTIFY(ATestPawn, StunEndsAt, OnRep_Stun);
	DOREPLIFETIME_NOTIFY(ATestPawn, StunCode, OnRep_Stun);
	DOREPLIFETIME_CONDITION(ATestPawn, SimulatedOnlyValue, COND_SimulatedOnly);
	DOREPLIFETIME_CONDITION(ATestPawn, AutonomousOnlyValue, COND_AutonomousOnly);
	DOREPLIFETIME_NOTIFY(ATestPawn, Target, OnRep_Target);
	DOREPLIFETIME(ATestPawn, WeakTarget);
}

void ATestPawn::GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const
{
	Super::GetRemoteFunctions(OutFunctions);
	REGISTER_SERVER_RPC(ATestPawn, ServerRecord);
	REGISTER_SERVER_RPC(ATestPawn, ServerAim);
	REGISTER_CLIENT_RPC(ATestPawn, ClientNotice);
}

void ATestPawn::ServerRecord(int32 Index, const std::string& Text)
{
	// The macro decides where the call runs. Only the _Implementation body writes to Calls, so the
	// list shows on which copy of the pawn the call ended up.
	CALL_RPC(ServerRecord, Index, Text);
}

void ATestPawn::ServerRecord_Implementation(int32 Index, const std::string& Text)
{
	Calls.push_back(Printf("server %d %s", Index, Text));
}

void ATestPawn::ServerAim(AThing* InTarget)
{
	CALL_RPC(ServerAim, InTarget);
}

void ATestPawn::ServerAim_Implementation(AThing* InTarget)
{
	// A null target gets its own text instead of being followed.
	Calls.push_back(InTarget ? "aim " + InTarget->Asset.ToString() : std::string("aim none"));
}

void ATestPawn::ClientNotice(const std::string& Text)
{
	CALL_RPC(ClientNotice, Text);
}

void ATestPawn::ClientNotice_Implementation(const std::string& Text)
{
	Calls.push_back("client " + Text);
}

std::vector<std::string>& ATestPlayerController::Kicks()
{
	// One list for every controller in the process, on whichever side. It outlives them, so the
	// fixture's constructor empties it.
	static std::vector<std::string> List;
	return List;
}

void ATestPlayerController::ClientWasKicked(const std::string& KickReason)
{
	Super::ClientWasKicked(KickReason);
	Kicks().push_back(KickReason);
}

std::vector<std::string>& ATestGameMode::Seen()
{
	static std::vector<std::string> List;
	return List;
}

void ATestGameMode::PreLoginAsync(const std::string& Options, const std::string& Address, const std::string& UniqueId,
	const FOnPreLoginCompleteDelegate& OnComplete)
{
	// Noted before any branch, so refused and delayed logins leave an entry too.
	Seen().push_back("prelogin " + FUrlOptions::ParseOption(Options, "JoinTicket"));
	if (FUrlOptions::ParseOption(Options, "Refuse") == "1")
	{
		OnComplete("Refused by the test.");
		return;
	}
	if (FUrlOptions::ParseOption(Options, "LatePreLogin") == "1")
	{
		// The login stays open until a test calls the stored delegate. Refuse is checked first and
		// wins if both options are given.
		LatePreLogins.push_back(OnComplete);
		return;
	}
	Super::PreLoginAsync(Options, Address, UniqueId, OnComplete);
}

APlayerController* ATestGameMode::Login(UNetConnection* NewPlayer, ENetRole RemoteRole, const std::string& Portal,
	const std::string& Options, const std::string& UniqueId, std::string& ErrorMessage)
{
	Seen().push_back("login " + FUrlOptions::ParseOption(Options, "VormekPortal"));
	return Super::Login(NewPlayer, RemoteRole, Portal, Options, UniqueId, ErrorMessage);
}

FTransform ATestGameMode::FindPlayerStartTransform(AController*)
{
	// Each call moves the next start 300 units along X, so players do not begin inside one
	// another.
	return FTransform(FVector(300.0 * PlayersStarted++, 0.0, 100.0));
}

void ATestGameMode::Logout(AController* Exiting)
{
	// The pawn is looked at before the base class handles the logout, so the entry tells what the
	// controller still had on arrival.
	Seen().push_back(Exiting && Exiting->GetPawn() ? "logout with pawn" : "logout");
	Super::Logout(Exiting);
}

FEncryptionKeyResponse UTestKeyInstance::MakeAnswer(bool bSuccess)
{
	if (!bSuccess)
	{
		return FEncryptionKeyResponse(EEncryptionResponse::Failure, "Join ticket rejected.");
	}
	FEncryptionKeyResponse Response(EEncryptionResponse::Success, "");
	// Both encryption callbacks answer through this function, so two ends that accept get the same
	// 32 bytes.
	Response.EncryptionData.Key.assign(32, 7);
	Response.EncryptionData.Identifier = "ticket";
	return Response;
}

void UTestKeyInstance::ReceivedNetworkEncryptionToken(
	const std::string& Token, const FOnEncryptionKeyResponse& Delegate)
{
	LastToken = Token;
	ReceivedNetworkEncryptionAck(Delegate);
}

void UTestKeyInstance::ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate)
{
	if (Answer == EAnswer::Later)
	{
		Waiting.push_back(Delegate);
		return;
	}
	// Any answer other than Now or Later becomes a failure.
	Delegate(MakeAnswer(Answer == EAnswer::Now));
}

void UTestKeyInstance::AnswerWaiting()
{
	// The list is moved out first: a delegate that leads to another request would add to Waiting,
	// which must not change while it is being walked.
	std::vector<FOnEncryptionKeyResponse> Answers = std::move(Waiting);
	Waiting.clear();
	for (const FOnEncryptionKeyResponse& Delegate : Answers)
	{
		Delegate(MakeAnswer(true));
	}
}

FNetTestWorlds::FNetTestWorlds(UClass* ServerInstanceClass, const FNetDriverSettings& Settings)
{
	if (!GEngine)
	{
		CreateEngineObject();
	}
	ATestGameMode::Seen().clear();
	ATestPlayerController::Kicks().clear();
	Network = FLoopbackNetwork::Create(11);
	// The factory is process-wide and would keep the network alive if it held a shared pointer.
	// With a weak one it returns null once the network is gone.
	std::weak_ptr<FLoopbackNetwork> Weak = Network;
	UNetTravelSubsystem::GetTransportFactory() = [Weak]() -> std::unique_ptr<INetTransport>
	{
		std::shared_ptr<FLoopbackNetwork> Shared = Weak.lock();
		return Shared ? Shared->CreateTransport() : nullptr;
	};
	UNetTravelSubsystem::GetDriverSettings() = Settings;
	// The lambda captures this, so the destructor has to remove it by its handle.
	FailureHandle = GEngine->OnNetworkFailure().AddLambda(
		[this](UWorld*, UNetDriver*, ENetworkFailure::Type Type, const std::string& Reason) {
			Failures.push_back(FFailure{Type, Reason});
		});

	// The fixture is no UObject and cannot keep the instance from garbage collection; the root set
	// does, until the destructor takes it out.
	ServerInstance = NewObject<UGameInstance>(nullptr, ServerInstanceClass, NAME_None, EObjectFlags::RootSet);
	ServerInstance->SetDedicatedServer(true);
	ServerInstance->InitializeStandalone(FName("Zone"));
	ServerWorld = ServerInstance->GetWorld();
	ServerWorld->SetNetMode(NM_DedicatedServer);
	ServerWorld->SetGameMode(ATestGameMode::StaticClass());
	ServerWorld->SpawnActor<AFloor>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
	ServerWorld->GetAuthGameMode()->StartPlay();
	// AddClient reads the port from GetListenPort instead of assuming one.
	Server = UGameNetDriver::CreateServer(ServerWorld, Network->CreateTransport(), 0, Settings);
}

FNetTestWorlds::~FNetTestWorlds()
{
	// Removed first, so failures raised by the shutdowns below are not recorded.
	GEngine->OnNetworkFailure().Remove(FailureHandle);
	for (UGameInstance* Client : Clients)
	{
		Client->Shutdown();
		Client->RemoveFromRoot();
		Client->MarkAsGarbage();
	}
	ServerInstance->Shutdown();
	ServerInstance->RemoveFromRoot();
	ServerInstance->MarkAsGarbage();
	// Collected while Network still exists, since members are destroyed only after this body.
	CollectGarbage();
	// Later tests in the same process must not inherit the loopback factory or these settings.
	UNetTravelSubsystem::GetTransportFactory() = []
	{
		return CreateUdpTransport();
	};
	UNetTravelSubsystem::GetDriverSettings() = FNetDriverSettings();
}

UGameInstance* FNetTestWorlds::AddClient(const std::string& Options, UClass* InstanceClass)
{
	UGameInstance* Client = NewObject<UGameInstance>(nullptr, InstanceClass, NAME_None, EObjectFlags::RootSet);
	Client->InitializeStandalone(FName("Entry"));
	StartGameWorld(Client, NM_Standalone);
	Clients.push_back(Client);
	// This only starts the join, which needs Step to go on. Options follow the port directly, so
	// they must bring their own leading separator.
	LocalController(Client)->ClientTravel(Printf("loopback:%d%s", int32(Server->GetListenPort()), Options));
	return Client;
}

void FNetTestWorlds::Step(int32 Frames, float DeltaSeconds)
{
	for (int32 Frame = 0; Frame < Frames; ++Frame)
	{
		ServerWorld->Tick(DeltaSeconds);
		for (UGameInstance* Client : Clients)
		{
			// The world is looked up in every frame because travel can replace it.
			if (UWorld* World = Client->GetWorld())
			{
				World->Tick(DeltaSeconds);
			}
		}
		FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
		// Network time moves last, so the server and all clients tick at the same network time
		// within a frame.
		Network->Advance(DeltaSeconds);
	}
}

// Checks before each step and once more after the last: a limit of 10 allows ten steps and eleven
// checks, and a limit of 0 checks once without stepping.
bool FNetTestWorlds::StepUntil(const std::function<bool()>& Condition, int32 MaxFrames)
{
	for (int32 Frame = 0; Frame < MaxFrames; ++Frame)
	{
		if (Condition())
		{
			return true;
		}
		Step();
	}
	return Condition();
}

bool FNetTestWorlds::JoinAll(int32 MaxFrames)
{
	// With no clients this is true at once, without a step.
	return StepUntil(
		[this]
		{
			for (UGameInstance* Client : Clients)
			{
				if (!HasJoined(Client))
				{
					return false;
				}
			}
			return true;
		},
		MaxFrames);
}

UGameNetDriver* FNetTestWorlds::ClientDriver(UGameInstance* Client)
{
	UNetTravelSubsystem* Travel = Client->GetSubsystem<UNetTravelSubsystem>();
	return Travel ? Travel->GetActiveDriver() : nullptr;
}

APlayerController* FNetTestWorlds::LocalController(UGameInstance* Client)
{
	ULocalPlayer* Player = Client->GetFirstGamePlayer();
	return Player ? Player->PlayerController : nullptr;
}

bool FNetTestWorlds::HasJoined(UGameInstance* Client)
{
	APlayerController* Controller = LocalController(Client);
	// The net mode matters because a client starts in a standalone world, where a controller with
	// a pawn would not mean that it has joined.
	return Client->GetWorld()->GetNetMode() == NM_Client && Controller && Controller->GetPawn();
}

APlayerController* FNetTestWorlds::ServerController(UGameInstance* Client) const
{
	UGameNetDriver* Driver = ClientDriver(Client);
	APlayerController* Local = LocalController(Client);
	// Both ends use the same id for an object, so the client's id for its controller finds the
	// server's one. Id 0 stands for none and gives null.
	const uint32 Id = Driver && Local ? Driver->GetNetIdForObject(Local) : 0;
	return Id ? Cast<APlayerController>(Server->GetObjectFromNetId(Id)) : nullptr;
}

ATestPawn* FNetTestWorlds::ServerPawn(UGameInstance* Client) const
{
	APlayerController* Controller = ServerController(Client);
	// Null before the join is through, and also when the pawn is of another class.
	return Controller ? Cast<ATestPawn>(Controller->GetPawn()) : nullptr;
}
} // namespace NetTest
