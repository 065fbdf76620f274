#pragma once

// A dedicated zone server run by the game's own classes and anonymous clients joined to it over
// the loopback network, ticked frame by frame, with an item catalog of its own: the set-up of the
// item request tests and of the item request benchmark.

#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekProcessTables.h"
#include "World/UnitTests/ZoneTestFloor.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ItemNet
{
// Items of the request tests: a sword, an armor that wants level 2, a horn that stacks, a potion,
// a ring with Heart and life rows and a set of the ring and a belt.
inline const char* const ItemsDocument = R"json({"drops":{},"items":{
"4001":{"name":"Old Sword","slot":"Arma","category":"Arma","kind":"Espada (1 mão)","range":2,"legacy_type":1,"codes":[[1,4,5]]},
"5001":{"name":"Chori Armor","slot":"Corpo","level":2,"codes":[[4320,20,0]]},
"5100":{"name":"Rope Belt","slot":"Cinto","codes":[[4320,1,0]]},
"6449":{"name":"Heart Ring","slot":"Anel","codes":[[4220,5,0],[4400,10,0]]},
"7101":{"name":"Small Horn","stack":250},
"7001":{"name":"Life Potion","level":1,"stack":20,"cooldown":2000,"codes":[[3080,50,0]]}}})json";
inline const char* const SetsDocument =
	R"({"sets":[{"id":1,"label":"Kit","pieces":[6449,5100],"bonus":[[4230,3,0],[4270,7,0]]}]})";

// Points the project at a content folder of its own holding the two documents.
inline void UseTestContent(const std::string& Name)
{
	const std::filesystem::path Project = std::filesystem::temp_directory_path() / "UlmarithItemNet" / Name;
	const std::filesystem::path Rules = Project / "Content" / "Rules";
	std::filesystem::create_directories(Rules);
	FFileHelper::SaveStringToFile(ItemsDocument, (Rules / "Items.json").string());
	FFileHelper::SaveStringToFile(SetsDocument, (Rules / "ItemSets.json").string());
	FPaths::SetProjectDirOverride(Project.string());
	VormekProcessTables::ResetAll();
}

inline FVormekInventorySlot Entry(int32 Container, int32 Slot, int32 ItemId, int32 Quantity = 1)
{
	return {Container, Slot, ItemId, Quantity, "{}"};
}

class FWorlds
{
public:
	FWorlds()
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		FPlatformMisc::SetEnvironmentVar("VORMEK_ALLOW_ANONYMOUS_JOIN", "1");
		Network = FLoopbackNetwork::Create(11);
		std::weak_ptr<FLoopbackNetwork> Weak = Network;
		UNetTravelSubsystem::GetTransportFactory() = [Weak]() -> std::unique_ptr<INetTransport>
		{
			std::shared_ptr<FLoopbackNetwork> Shared = Weak.lock();
			return Shared ? Shared->CreateTransport() : nullptr;
		};
		ServerInstance = Cast<UVormekGameInstance>(
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
		ServerInstance->SetDedicatedServer(true);
		ServerInstance->InitializeStandalone(FName("Zone"));
		ServerWorld = ServerInstance->GetWorld();
		ServerWorld->SpawnActor<AZoneTestFloor>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
		StartGameWorld(ServerInstance, NM_DedicatedServer);
		Server = UGameNetDriver::CreateServer(ServerWorld, Network->CreateTransport(), 0);
	}

	~FWorlds()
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
	}

	UGameInstance* AddClient()
	{
		UGameInstance* Client =
			NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Client->InitializeStandalone(FName("Entry"));
		StartGameWorld(Client, NM_Standalone);
		Clients.push_back(Client);
		LocalController(Client)->ClientTravel(Printf("loopback:%d", int32(Server->GetListenPort())));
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
	static AVormekCharacter* OwnCharacter(UGameInstance* Client)
	{
		APlayerController* Controller = LocalController(Client);
		return Client->GetWorld()->GetNetMode() == NM_Client && Controller
			? Cast<AVormekCharacter>(Controller->GetPawn())
			: nullptr;
	}
	AVormekCharacter* ServerCharacter(UGameInstance* Client) const
	{
		AVormekCharacter* Own = OwnCharacter(Client);
		const uint32 Id = Own ? ClientDriver(Client)->GetNetIdForObject(Own) : 0;
		return Id ? Cast<AVormekCharacter>(Server->GetObjectFromNetId(Id)) : nullptr;
	}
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

	std::shared_ptr<FLoopbackNetwork> Network;
	UVormekGameInstance* ServerInstance = nullptr;
	UWorld* ServerWorld = nullptr;
	UGameNetDriver* Server = nullptr;
	std::vector<UGameInstance*> Clients;
};
} // namespace ItemNet
