#pragma once

// A dedicated zone server run by the game's own classes, on a flat test floor, and clients that
// travel to it over the loopback network, all ticked frame by frame in one process: the set-up of
// the tests and benchmarks that play through the network.

#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "World/UnitTests/ZoneTestFloor.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VormekTest
{
struct FLoopbackZoneOptions
{
	// Whether clients without a join ticket are let in.
	bool bAllowAnonymous = true;
	uint32 NetworkSeed = 11;
	// The server's game instance class; UVormekGameInstance when null.
	UClass* ServerInstanceClass = nullptr;
	// Runs on the server world before play begins, after the test floor is placed.
	std::function<void(UWorld*)> PopulateServer;
	// Without the flat test floor only the zone's own map carries the players.
	bool bTestFloor = true;
	// The zone the server runs, as "-VormekZone=" on the command line while this zone lives; 0 keeps
	// the command line as it is.
	int32 Zone = 0;
};

class FLoopbackZone
{
public:
	explicit FLoopbackZone(const FLoopbackZoneOptions& Options = FLoopbackZoneOptions())
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		FPlatformMisc::SetEnvironmentVar("VORMEK_ALLOW_ANONYMOUS_JOIN", Options.bAllowAnonymous ? "1" : "");
		if (Options.Zone > 0)
		{
			FCommandLine::Set(Printf("-VormekZone=%d", Options.Zone));
		}
		Network = FLoopbackNetwork::Create(Options.NetworkSeed);
		std::weak_ptr<FLoopbackNetwork> Weak = Network;
		UNetTravelSubsystem::GetTransportFactory() = [Weak]() -> std::unique_ptr<INetTransport>
		{
			std::shared_ptr<FLoopbackNetwork> Shared = Weak.lock();
			return Shared ? Shared->CreateTransport() : nullptr;
		};
		UClass* InstanceClass =
			Options.ServerInstanceClass ? Options.ServerInstanceClass : UVormekGameInstance::StaticClass();
		ServerInstance = Cast<UVormekGameInstance>(
			NewObject<UGameInstance>(nullptr, InstanceClass, NAME_None, EObjectFlags::RootSet));
		ServerInstance->SetDedicatedServer(true);
		ServerInstance->InitializeStandalone(FName("Zone"));
		ServerWorld = ServerInstance->GetWorld();
		if (Options.bTestFloor)
		{
			ServerWorld->SpawnActor<AZoneTestFloor>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
		}
		if (Options.PopulateServer)
		{
			Options.PopulateServer(ServerWorld);
		}
		StartGameWorld(ServerInstance, NM_DedicatedServer);
		Server = UGameNetDriver::CreateServer(ServerWorld, Network->CreateTransport(), 0);
	}

	virtual ~FLoopbackZone()
	{
		for (UGameInstance* Client : Clients)
		{
			Client->Shutdown();
			Client->RemoveFromRoot();
			Client->MarkAsGarbage();
		}
		ServerInstance->Shutdown();
		ServerInstance->RemoveFromRoot();
		ServerInstance->MarkAsGarbage();
		CollectGarbage();
		UNetTravelSubsystem::GetTransportFactory() = []
		{
			return CreateUdpTransport();
		};
		FPlatformMisc::SetEnvironmentVar("VORMEK_ALLOW_ANONYMOUS_JOIN", "");
		FCommandLine::Set(SavedCommandLine);
	}

	FLoopbackZone(const FLoopbackZone&) = delete;
	FLoopbackZone& operator=(const FLoopbackZone&) = delete;

	// A plain client in its entry world that travels to the zone with the URL options given.
	UGameInstance* AddClient(const std::string& Options = std::string())
	{
		return TravelClient(
			NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet), Options);
	}
	UGameInstance* TravelClient(UGameInstance* Client, const std::string& Options)
	{
		Client->InitializeStandalone(FName("Entry"));
		StartGameWorld(Client, NM_Standalone);
		Clients.push_back(Client);
		LocalController(Client)->ClientTravel(Printf("loopback:%d%s", int32(Server->GetListenPort()), Options));
		return Client;
	}

	void Step(int32 Frames = 1)
	{
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			ServerWorld->Tick(1.0f / 30.0f);
			for (UGameInstance* Client : Clients)
			{
				if (UWorld* World = Client->GetWorld())
				{
					World->Tick(1.0f / 30.0f);
				}
			}
			FTSTicker::GetCoreTicker().Tick(1.0f / 30.0f);
			Network->Advance(1.0f / 30.0f);
		}
	}

	bool StepUntil(const std::function<bool()>& Condition, int32 MaxFrames = 300)
	{
		for (int32 Frame = 0; Frame < MaxFrames && !Condition(); ++Frame)
		{
			Step();
		}
		return Condition();
	}

	static APlayerController* LocalController(UGameInstance* Client)
	{
		ULocalPlayer* Player = Client->GetFirstGamePlayer();
		return Player ? Player->PlayerController : nullptr;
	}
	static UGameNetDriver* ClientDriver(UGameInstance* Client)
	{
		UNetTravelSubsystem* Travel = Client->GetSubsystem<UNetTravelSubsystem>();
		return Travel ? Travel->GetActiveDriver() : nullptr;
	}
	// The client's own character once it has joined the zone, else null.
	static AVormekCharacter* OwnCharacter(UGameInstance* Client)
	{
		APlayerController* Controller = LocalController(Client);
		return Client->GetWorld()->GetNetMode() == NM_Client && Controller
			? Cast<AVormekCharacter>(Controller->GetPawn())
			: nullptr;
	}
	static bool HasJoined(UGameInstance* Client) { return OwnCharacter(Client) != nullptr; }
	// The server's character of a joined client.
	AVormekCharacter* ServerCharacter(UGameInstance* Client) const
	{
		AVormekCharacter* Own = OwnCharacter(Client);
		const uint32 Id = Own ? ClientDriver(Client)->GetNetIdForObject(Own) : 0;
		return Id ? Cast<AVormekCharacter>(Server->GetObjectFromNetId(Id)) : nullptr;
	}
	// The client's copy of a server actor.
	template <typename T>
	T* CopyOf(UGameInstance* Client, T* ServerActor) const
	{
		UGameNetDriver* Driver = ClientDriver(Client);
		const uint32 Id = Server->GetNetIdForObject(ServerActor);
		return Driver && Id ? Cast<T>(Driver->GetObjectFromNetId(Id)) : nullptr;
	}
	// The server side of the client's connection.
	UGameNetConnection* ConnectionOf(AVormekCharacter* ServerActor) const
	{
		return Server->GetOwningConnection(ServerActor);
	}

	std::string SavedCommandLine = FCommandLine::Get();
	std::shared_ptr<FLoopbackNetwork> Network;
	UVormekGameInstance* ServerInstance = nullptr;
	UWorld* ServerWorld = nullptr;
	UGameNetDriver* Server = nullptr;
	std::vector<UGameInstance*> Clients;
};
} // namespace VormekTest
