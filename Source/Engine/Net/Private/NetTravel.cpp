/*
 * Carries a client from world to world: a URL becomes a driver in Pending, the server's welcome
 * makes that driver Active with a new client world, and leaving or losing the server leads back to
 * the entry world. Driver callbacks and console commands mostly just set flags; Tick acts on them,
 * so worlds are replaced between driver updates and not inside one. A driver that is given up
 * moves to Retired, where Tick keeps serving it until its connections have finished closing.
 * Player controllers and the console reach the subsystem through the hooks and commands set up at
 * the end.
 */
#include "Net/NetTravel.h"

#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"

#include <algorithm>

bool FNetTravelUrl::Parse(const std::string& Url, FNetTravelUrl& Out)
{
	const size_t Question = Url.find('?');
	const std::string Address = Url.substr(0, Question);
	FNetTravelUrl Result;
	Result.Options = Question == std::string::npos ? std::string() : Url.substr(Question);
	std::string Host = Address;
	const size_t Colon = Address.rfind(':');
	if (Colon != std::string::npos)
	{
		Host = Address.substr(0, Colon);
		const std::string Port = Address.substr(Colon + 1);
		int32 Value = 0;
		// The digit test comes first so that signs and spaces are refused whatever the parser
		// accepts. The range is checked before the narrowing below, where 65536 would wrap to port
		// 0.
		if (Port.empty() || !std::all_of(Port.begin(), Port.end(), [](char C) { return Str::IsDigit(C); }) ||
			!Str::TryParseInt32(Port, Value) || Value < 1 || Value > 65535)
		{
			return false;
		}
		Result.Port = uint16(Value);
	}
	// The cast to uint8 keeps bytes above 0x7F from comparing as negative where char is signed. A
	// colon left in the host means the address had more than one, so "a:1:2" and bare IPv6
	// addresses are refused.
	if (Host.empty() ||
		std::any_of(Host.begin(), Host.end(), [](char C) { return uint8(C) <= ' ' || C == 0x7F || C == ':'; }))
	{
		return false;
	}
	Result.Host = Host;
	Out = std::move(Result);
	return true;
}

// Does nothing without a world. The order matters: net mode, then game mode, then the local login,
// and StartPlay last, so the local player is already in when play starts. A dedicated server skips
// the login but still starts play.
void StartGameWorld(UGameInstance* GameInstance, ENetMode Mode)
{
	UWorld* World = GameInstance ? GameInstance->GetWorld() : nullptr;
	if (!World)
	{
		return;
	}
	FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
	World->SetNetMode(Mode);
	World->SetGameMode(Settings.GameModeClass ? Settings.GameModeClass : AGameModeBase::StaticClass());
	AGameModeBase* GameMode = World->GetAuthGameMode();
	if (GameMode && Mode != NM_DedicatedServer)
	{
		// The local player joins the way a remote one would, without a connection.
		ULocalPlayer* Player = GameInstance->GetFirstGamePlayer();
		if (!Player)
		{
			Player = GameInstance->CreateLocalPlayer();
		}
		std::string Error;
		APlayerController* Controller = GameMode->Login(nullptr, ROLE_SimulatedProxy, "", "", "", Error);
		if (Controller)
		{
			// Both directions of the link are set before PostLogin, so code that it runs can get
			// from the controller to its player and back.
			Controller->Player = Player;
			Player->PlayerController = Controller;
			GameMode->PostLogin(Controller);
		}
		else
		{
			// A refusal is only logged; play still starts below, without a controller for the
			// local player.
			UE_LOG(LogNet, Error, "The local player was refused: %s", Error);
		}
	}
	if (GameMode)
	{
		GameMode->StartPlay();
	}
}

// GameInstance must not be null. StartGameWorld works on the instance's current world, so the new
// world has to be created before it is called.
UWorld* OpenEntryWorld(UGameInstance* GameInstance)
{
	if (ULocalPlayer* Player = GameInstance->GetFirstGamePlayer())
	{
		// The old controller belongs to the world being replaced. The link is dropped first, and
		// the login in StartGameWorld sets a new one.
		Player->PlayerController = nullptr;
	}
	UWorld* World = GameInstance->CreateNewWorld(FName(FGameFrameworkSettings::Get().EntryMapName));
	StartGameWorld(GameInstance, NM_Standalone);
	return World;
}

// Returned by reference so that a caller can install another transport. Travel asks it for a new
// transport on each attempt and falls back to UDP if the function has been emptied.
std::function<std::unique_ptr<INetTransport>()>& UNetTravelSubsystem::GetTransportFactory()
{
	static std::function<std::unique_ptr<INetTransport>()> Factory = []
	{
		return CreateUdpTransport();
	};
	return Factory;
}

FNetDriverSettings& UNetTravelSubsystem::GetDriverSettings()
{
	static FNetDriverSettings Settings;
	return Settings;
}

void UNetTravelSubsystem::Initialize()
{
	// The ticker holds only a weak pointer, so it does not keep the subsystem alive. Once the
	// subsystem is gone the lambda returns false, which removes the ticker.
	TWeakObjectPtr<UNetTravelSubsystem> Weak(this);
	TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
		[Weak](float DeltaSeconds)
		{
			UNetTravelSubsystem* Subsystem = Weak.Get();
			return Subsystem && Subsystem->Tick(DeltaSeconds);
		});
}

void UNetTravelSubsystem::Deinitialize()
{
	// The ticker goes first, so no Tick can run during the teardown. With no later Tick to wait
	// for closing connections, the drivers retired here are released at once in the loop below.
	FTSTicker::RemoveTicker(TickerHandle);
	Retire(Pending, "The client is shutting down.");
	if (Active)
	{
		Active->DetachClientWorld();
	}
	Retire(Active, "The client is shutting down.");
	for (UGameNetDriver* Driver : Retired)
	{
		Driver->MarkAsGarbage();
	}
	Retired.clear();
}

// Takes the member by reference and nulls it, so Pending or Active stops naming the driver while
// the object lives on in Retired. A null driver is ignored.
void UNetTravelSubsystem::Retire(UGameNetDriver*& Driver, const std::string& Reason)
{
	if (!Driver)
	{
		return;
	}
	// The callbacks are cleared before Shutdown so that closing the driver cannot report a welcome
	// or a failure back to the subsystem.
	Driver->OnWelcomed = nullptr;
	Driver->OnConnectionFailed = nullptr;
	Driver->Shutdown(Reason);
	Retired.push_back(Driver);
	Driver = nullptr;
}

// True means only that the attempt has started; the result comes later through the callbacks. An
// invalid URL leaves an earlier attempt running, while a valid one ends it even if the new driver
// cannot be created. The active server is kept until the new one welcomes the client.
bool UNetTravelSubsystem::Travel(const std::string& Url)
{
	UGameInstance* Instance = GetGameInstance();
	FNetTravelUrl Parsed;
	if (!FNetTravelUrl::Parse(Url, Parsed))
	{
		UE_LOG(LogNet, Warning, "Net: cannot travel to %s: not a server address", RedactUrlOptions(Url));
		if (GEngine)
		{
			GEngine->BroadcastTravelFailure(
				Instance ? Instance->GetWorld() : nullptr, ETravelFailure::InvalidURL, "Invalid travel address.");
		}
		return false;
	}
	Retire(Pending, "The client travels elsewhere.");
	// A welcome from the previous attempt must not count for the new driver, or Tick would
	// activate it before its own server had answered.
	bPendingWelcomed = false;
	std::unique_ptr<INetTransport> Transport = GetTransportFactory() ? GetTransportFactory()() : CreateUdpTransport();
	UGameNetDriver* Driver = UGameNetDriver::CreateClient(
		Instance, std::move(Transport), Parsed.Host, Parsed.Port, Parsed.Options, GetDriverSettings());
	if (!Driver)
	{
		UE_LOG(LogNet, Warning, "Net: cannot connect to %s", RedactUrlOptions(Url));
		if (GEngine)
		{
			GEngine->BroadcastTravelFailure(Instance ? Instance->GetWorld() : nullptr,
				ETravelFailure::PendingNetGameCreateFailure, "Could not start the connection.");
		}
		return false;
	}
	UE_LOG(LogNet, Display, "Net: travelling to %s", RedactUrlOptions(Url));
	TWeakObjectPtr<UNetTravelSubsystem> Weak(this);
	Driver->OnWelcomed = [Weak](UGameNetDriver* Welcomed, const std::string& MapName)
	{
		UNetTravelSubsystem* Subsystem = Weak.Get();
		// Only the current attempt may set the flag. The world is not created here because this
		// runs inside the driver's update; Tick does it afterwards.
		if (Subsystem && Welcomed == Subsystem->Pending)
		{
			Subsystem->bPendingWelcomed = true;
			Subsystem->PendingMapName = MapName;
		}
	};
	Driver->OnConnectionFailed = [Weak](
									 UGameNetDriver* Failed, ENetworkFailure::Type Failure, const std::string& Reason)
	{
		if (UNetTravelSubsystem* Subsystem = Weak.Get())
		{
			Subsystem->OnFailure(Failed, Failure, Reason);
		}
	};
	Pending = Driver;
	return true;
}

// Ends a pending attempt at once but leaves the active server to the next Tick, which passes
// LeaveReason to it.
void UNetTravelSubsystem::Disconnect(const std::string& Reason)
{
	Retire(Pending, Reason.empty() ? std::string("The player left.") : Reason);
	bPendingWelcomed = false;
	LeaveReason = Reason.empty() ? std::string("The player left.") : Reason;
	bReturnToEntry = true;
}

void UNetTravelSubsystem::OnFailure(UGameNetDriver* Driver, ENetworkFailure::Type Failure, const std::string& Reason)
{
	UGameInstance* Instance = GetGameInstance();
	UWorld* World = Instance ? Instance->GetWorld() : nullptr;
	if (Driver == Active)
	{
		ULocalPlayer* Player = Instance ? Instance->GetFirstGamePlayer() : nullptr;
		// Only a failure message sent by the server counts as a kick; other failures, such as a
		// time-out, do not reach the controller this way.
		if (Failure == ENetworkFailure::FailureReceived && Player && Player->PlayerController)
		{
			Player->PlayerController->ClientWasKicked(Reason);
		}
	}
	else if (Driver == Pending)
	{
		// Retire nulls Pending, but the Driver parameter is a copy of the pointer and the object
		// stays in Retired, so the broadcast below can still use it.
		Retire(Pending, Reason);
		bPendingWelcomed = false;
	}
	else
	{
		return;
	}
	UE_LOG(LogNet, Warning, "Net: network failure (%s): %s", ENetworkFailure::ToString(Failure), QuoteForLog(Reason));
	if (GEngine)
	{
		GEngine->BroadcastNetworkFailure(World, Driver, Failure, Reason);
	}
	// A player who lost the server (or could not reach the next one) goes back to the entry world.
	if (Active || (World && World->GetNetMode() == NM_Client))
	{
		bReturnToEntry = true;
	}
}

void UNetTravelSubsystem::ActivatePending()
{
	UGameInstance* Instance = GetGameInstance();
	UGameNetDriver* Driver = Pending;
	// Ownership passes to the local variable first, so Pending is free before the old server is
	// retired and the world replaced.
	Pending = nullptr;
	bPendingWelcomed = false;
	if (Active)
	{
		// The old driver is detached from its world before that world is replaced, since it may
		// linger in Retired after the world is gone.
		Active->DetachClientWorld();
		Retire(Active, "The player travelled elsewhere.");
	}
	if (ULocalPlayer* Player = Instance->GetFirstGamePlayer())
	{
		Player->PlayerController = nullptr;
	}
	UWorld* World = Instance->CreateNewWorld(FName(PendingMapName.empty() ? std::string("Game") : PendingMapName));
	World->SetNetMode(NM_Client);
	World->BeginPlay();
	Driver->SetClientWorld(World);
	Active = Driver;
}

bool UNetTravelSubsystem::Tick(float DeltaSeconds)
{
	if (Pending)
	{
		Pending->TickDispatch(DeltaSeconds);
		// Dispatching can report a failure, and OnFailure then retires the driver and nulls
		// Pending, so it is tested again before the flush.
		if (Pending)
		{
			Pending->TickFlush(DeltaSeconds);
		}
	}
	if (Pending && bPendingWelcomed)
	{
		ActivatePending();
	}
	if (bReturnToEntry)
	{
		bReturnToEntry = false;
		if (Active)
		{
			Active->DetachClientWorld();
			Retire(Active, LeaveReason.empty() ? std::string("The player left.") : LeaveReason);
		}
		LeaveReason.clear();
		UGameInstance* Instance = GetGameInstance();
		UWorld* World = Instance ? Instance->GetWorld() : nullptr;
		// Only a client world, or none at all, is replaced. A disconnect in a standalone or hosted
		// world leaves that world running.
		if (Instance && (!World || World->GetNetMode() == NM_Client))
		{
			OpenEntryWorld(Instance);
		}
	}
	for (auto It = Retired.begin(); It != Retired.end();)
	{
		UGameNetDriver* Driver = *It;
		// The state is read twice because the update in between may close the last connection; the
		// driver is then released in this same pass.
		if (Driver->HasLingeringConnections())
		{
			Driver->TickDispatch(DeltaSeconds);
			Driver->TickFlush(DeltaSeconds);
		}
		if (!Driver->HasLingeringConnections())
		{
			Driver->MarkAsGarbage();
			It = Retired.erase(It);
		}
		else
		{
			++It;
		}
	}
	return true;
}

static UNetTravelSubsystem* FindTravelSubsystem(const APlayerController* Player)
{
	UWorld* World = Player ? Player->GetWorld() : nullptr;
	UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetSubsystem<UNetTravelSubsystem>() : nullptr;
}

void InstallNetworkHooks()
{
	APlayerController::GetTravelHandler() = [](APlayerController* Player, const std::string& Url, ETravelType)
	{
		if (UNetTravelSubsystem* Subsystem = FindTravelSubsystem(Player))
		{
			Subsystem->Travel(Url);
			return;
		}
		UE_LOG(LogNet, Warning, "Net: travel to %s is not possible without a game instance", RedactUrlOptions(Url));
	};
	APlayerController::GetReturnToMainMenuHandler() = [](APlayerController* Player, const std::string& Reason)
	{
		if (UNetTravelSubsystem* Subsystem = FindTravelSubsystem(Player))
		{
			Subsystem->Disconnect(Reason);
		}
	};
}

// The comma expression installs the handlers during static initialisation and yields true for the
// constant.
static const bool GNetworkHooksInstalled = (InstallNetworkHooks(), true);

// Console commands carry no player, so the first instance with both a world and the travel
// subsystem is used. The commands below rely on this when they use GetSubsystem without a null
// test.
static UGameInstance* FindConsoleGameInstance()
{
	for (UObject* Object : GetObjectsOfClass(UGameInstance::StaticClass()))
	{
		UGameInstance* Instance = static_cast<UGameInstance*>(Object);
		if (Instance->GetWorld() && Instance->GetSubsystem<UNetTravelSubsystem>())
		{
			return Instance;
		}
	}
	return nullptr;
}

void RegisterNetConsoleCommands()
{
	(void)GNetworkHooksInstalled;
	IConsoleManager& Console = IConsoleManager::Get();
	// An existing command of the same name is kept, so registering again adds nothing.
	if (!Console.FindConsoleObject("open"))
	{
		Console.RegisterConsoleCommand("open", "Travels to a server: open host[:port][?Key=Value...].",
			[](const std::vector<std::string>& Args)
			{
				UGameInstance* Instance = FindConsoleGameInstance();
				if (!Instance || Args.empty())
				{
					UE_LOG(LogNet, Warning, "Net: open needs a server address and a running game");
					return;
				}
				ULocalPlayer* Player = Instance->GetFirstGamePlayer();
				if (Player && Player->PlayerController)
				{
					Player->PlayerController->ClientTravel(Args[0], ETravelType::TRAVEL_Absolute);
				}
				else
				{
					Instance->GetSubsystem<UNetTravelSubsystem>()->Travel(Args[0]);
				}
			});
	}
	if (!Console.FindConsoleObject("disconnect"))
	{
		Console.RegisterConsoleCommand("disconnect", "Leaves the server and returns to the entry world.",
			[](const std::vector<std::string>&)
			{
				if (UGameInstance* Instance = FindConsoleGameInstance())
				{
					Instance->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
				}
			});
	}
}
