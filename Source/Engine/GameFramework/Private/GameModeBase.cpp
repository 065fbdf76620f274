/*
 * Runs the rules of a match: which classes are spawned, how a player is let in and where the
 * player's pawn appears. Login spawns a controller and ties it to its connection; PostLogin then
 * sets the HUD and calls RestartPlayer, which picks a start, spawns a pawn if needed, possesses it
 * and sets the view. The session and the game state are spawned with the mode itself, and the
 * state also supplies the server clock that clients estimate.
 */
#include "GameFramework/GameModeBase.h"

#include "Core/Log.h"
#include "GameFramework/Character.h"
#include "GameFramework/Controller.h"
#include "GameFramework/HUD.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/World.h"

AGameModeBase::AGameModeBase()
{
	// A pawn that can walk, so that a player of a game that names no pawn can still move.
	DefaultPawnClass = ACharacter::StaticClass();
	PlayerControllerClass = APlayerController::StaticClass();
	HUDClass = AHUD::StaticClass();
	GameStateClass = AGameStateBase::StaticClass();
	GameSessionClass = AGameSession::StaticClass();
}

void AGameModeBase::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	if (GameSessionClass)
	{
		GameSession = Cast<AGameSession>(World->SpawnActor(GameSessionClass, nullptr, nullptr, Parameters));
	}
	if (GameStateClass)
	{
		GameState = Cast<AGameStateBase>(World->SpawnActor(GameStateClass, nullptr, nullptr, Parameters));
		// The world is given the state here, before StartPlay begins play.
		World->SetGameState(GameState);
	}
}

void AGameModeBase::StartPlay()
{
	if (UWorld* World = GetWorld())
	{
		World->BeginPlay();
	}
	bStarted = true;
}

void AGameModeBase::PreLogin(const std::string&, const std::string&, const std::string&, std::string& ErrorMessage)
{
	// The base check raises no objection; emptying the string keeps older text in it from being
	// read as one.
	ErrorMessage.clear();
}

void AGameModeBase::PreLoginAsync(const std::string& Options, const std::string& Address, const std::string& UniqueId,
	const FOnPreLoginCompleteDelegate& OnComplete)
{
	std::string ErrorMessage;
	// Despite the callback, the check runs in place: OnComplete is called before this method
	// returns.
	PreLogin(Options, Address, UniqueId, ErrorMessage);
	if (OnComplete)
	{
		OnComplete(ErrorMessage);
	}
}

APlayerController* AGameModeBase::SpawnPlayerController(ENetRole RemoteRole, const std::string&)
{
	UWorld* World = GetWorld();
	if (!World || !PlayerControllerClass)
	{
		return nullptr;
	}
	APlayerController* Controller = Cast<APlayerController>(World->SpawnActor(PlayerControllerClass));
	if (Controller)
	{
		Controller->SetRemoteRole(RemoteRole);
	}
	return Controller;
}

APlayerController* AGameModeBase::Login(UNetConnection* NewPlayer, ENetRole RemoteRole, const std::string&,
	const std::string& Options, const std::string&, std::string& ErrorMessage)
{
	APlayerController* Controller = SpawnPlayerController(RemoteRole, Options);
	if (!Controller)
	{
		ErrorMessage = "Failed to spawn player controller";
		return nullptr;
	}
	if (NewPlayer)
	{
		// The link is made in both directions, so the controller leads to its connection and the
		// connection to its controller. Without a connection the controller is returned with no
		// player attached.
		Controller->Player = NewPlayer;
		NewPlayer->PlayerController = Controller;
	}
	return Controller;
}

void AGameModeBase::GenericPlayerInitialization(AController* Controller)
{
	if (APlayerController* Player = Cast<APlayerController>(Controller))
	{
		Player->ClientSetHUD(HUDClass);
	}
}

void AGameModeBase::PostLogin(APlayerController* NewPlayer)
{
	if (!NewPlayer)
	{
		return;
	}
	GenericPlayerInitialization(NewPlayer);
	RestartPlayer(NewPlayer);
}

void AGameModeBase::Logout(AController*) {}

AActor* AGameModeBase::ChoosePlayerStart(AController*)
{
	// The controller is not considered: the choice is simply the first start the iterator yields.
	return *TActorIterator<APlayerStart>(GetWorld());
}

FTransform AGameModeBase::FindPlayerStartTransform(AController* Player)
{
	const AActor* Start = ChoosePlayerStart(Player);
	// Without a start the player appears at the identity transform, that is, at the world origin.
	return Start ? Start->GetActorTransform() : FTransform::Identity;
}

void AGameModeBase::RestartPlayer(AController* NewPlayer)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed())
	{
		return;
	}
	RestartPlayerAtTransform(NewPlayer, FindPlayerStartTransform(NewPlayer));
}

void AGameModeBase::RestartPlayerAtTransform(AController* NewPlayer, const FTransform& SpawnTransform)
{
	if (!NewPlayer || NewPlayer->IsActorBeingDestroyed())
	{
		return;
	}
	// A controller that already has a pawn keeps it where it stands; only the control rotation is
	// then taken from the start.
	if (!NewPlayer->GetPawn())
	{
		APawn* Pawn = SpawnDefaultPawnAtTransform(NewPlayer, SpawnTransform);
		if (!Pawn)
		{
			UE_LOG(LogTemp, Warning, "Could not spawn a pawn for %s", NewPlayer->GetName());
			return;
		}
		NewPlayer->Possess(Pawn);
	}
	FinishRestartPlayer(NewPlayer, SpawnTransform.Rotator());
}

APawn* AGameModeBase::SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform)
{
	UWorld* World = GetWorld();
	UClass* PawnClass = GetDefaultPawnClassForController(NewPlayer);
	if (!World || !PawnClass)
	{
		return nullptr;
	}
	FActorSpawnParameters Parameters;
	Parameters.Instigator = nullptr;
	// The spawn may be shifted to avoid an overlap, but a crowded start does not stop it, so
	// several players can share one.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButAlwaysSpawn;
	return Cast<APawn>(World->SpawnActor(PawnClass, SpawnTransform, Parameters));
}

void AGameModeBase::FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation)
{
	if (NewPlayer)
	{
		// Only the heading is kept, to leave the view level. A start with pitch 20, yaw 90 and
		// roll 5 gives (0, 90, 0). It runs after Possess because that sets the full rotation of
		// the pawn.
		NewPlayer->SetControlRotation(FRotator(0.0, StartRotation.Yaw, 0.0));
	}
}

std::function<bool(APlayerController*, const std::string&)>& AGameSession::GetKickHandler()
{
	// One handler serves all sessions. It is returned by reference so that other code can install
	// it by assignment, and it stays empty until then.
	static std::function<bool(APlayerController*, const std::string&)> Handler;
	return Handler;
}

bool AGameSession::KickPlayer(APlayerController* KickedPlayer, const std::string& KickReason)
{
	// Only a player behind a net connection can be kicked; for a local player the cast gives null
	// and the result is false.
	if (!KickedPlayer || !Cast<UNetConnection>(KickedPlayer->Player))
	{
		return false;
	}
	if (GetKickHandler())
	{
		// An installed handler takes over entirely: the connection is not closed here, and its
		// result becomes the answer.
		return GetKickHandler()(KickedPlayer, KickReason);
	}
	Cast<UNetConnection>(KickedPlayer->Player)->Close(KickReason);
	return true;
}

AGameStateBase::AGameStateBase()
{
	bReplicates = true;
	bAlwaysRelevant = true;
}

double AGameStateBase::GetServerWorldTimeSeconds() const
{
	const UWorld* World = GetWorld();
	if (!World)
	{
		return 0.0;
	}
	// Until a server time has arrived, a client falls back on its own world time.
	if (World->GetNetMode() == NM_Client && bHasServerTime)
	{
		return World->GetTimeSeconds() + ServerWorldTimeSecondsDelta;
	}
	return World->GetTimeSeconds();
}

void AGameStateBase::SetServerWorldTimeSeconds(double ServerTime)
{
	const UWorld* World = GetWorld();
	// Storing the difference lets the clock run on between updates. If the server reports 100 when
	// the local time is 40, the delta is 60, and at local time 45 the estimate is 105.
	ServerWorldTimeSecondsDelta = ServerTime - (World ? World->GetTimeSeconds() : 0.0);
	bHasServerTime = true;
}
