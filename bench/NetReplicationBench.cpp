// A zone server over the loopback transport: joined connections (each with its controller and
// pawn spread over the zone) and ten replicated monsters per connection, a tenth of which change a
// property and move every tick; the zone grows with the population so that the density stays
// that of 100 connections and 1,000 monsters on 20,000 x 20,000. Measured: one 30 Hz server tick
// (receiving, the actors' own ticks, replication and sending), with the relevancy grid and, as the
// baseline, with the scan over every actor, on one thread and on the server's default of up to
// four; reported beside it: bytes sent per connection per second, how many actors each connection
// has, and the CPU time of all threads. The clients only acknowledge; their work is
// outside the measurement.
#include "BenchHandshake.h"

#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/SceneComponent.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetCipher.h"
#include "Net/NetDriver.h"
#include "Net/NetReliableChannel.h"
#include "Net/Replication.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <malloc.h>

namespace
{
constexpr int32 MonstersPerConnection = 10;
constexpr float TickSeconds = 1.0f / 30.0f;
constexpr double ZoneSizeFor100 = 20000.0;

class ABenchMonster : public AActor
{
	DECLARE_CLASS(ABenchMonster, AActor)

public:
	ABenchMonster()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		bReplicates = true;
		SetReplicateMovement(true);
		NetUpdateFrequency = 30.0f;
		MinNetUpdateFrequency = 10.0f;
		NetCullDistanceSquared = 2.5e7f;
	}
	FName Asset = FName("SK_MON_Varaha");
	std::string DisplayName = "Varaha";
	int32 Level = 12;
	int32 Health = 1000;
	int32 MaxHealth = 1000;
	uint8 HitCount = 0;
	FVector_NetQuantize Goal;
	std::vector<int32> Statuses = {3, 7};
	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override
	{
		Super::GetLifetimeReplicatedProps(OutLifetimeProps);
		DOREPLIFETIME_CONDITION(ABenchMonster, Asset, COND_InitialOnly);
		DOREPLIFETIME_CONDITION(ABenchMonster, DisplayName, COND_InitialOnly);
		DOREPLIFETIME_CONDITION(ABenchMonster, Level, COND_InitialOnly);
		DOREPLIFETIME(ABenchMonster, Health);
		DOREPLIFETIME(ABenchMonster, MaxHealth);
		DOREPLIFETIME(ABenchMonster, HitCount);
		DOREPLIFETIME(ABenchMonster, Goal);
		DOREPLIFETIME(ABenchMonster, Statuses);
	}
};

class ABenchPlayer : public APawn
{
	DECLARE_CLASS(ABenchPlayer, APawn)

public:
	ABenchPlayer()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		NetCullDistanceSquared = 2.5e7f;
		NetUpdateFrequency = 30.0f;
		MinNetUpdateFrequency = 10.0f;
		SetReplicateMovement(true);
	}
	int32 Health = 200;
	int64 Gold = 1000;
	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override
	{
		Super::GetLifetimeReplicatedProps(OutLifetimeProps);
		DOREPLIFETIME(ABenchPlayer, Health);
		DOREPLIFETIME_CONDITION(ABenchPlayer, Gold, COND_OwnerOnly);
	}
};

class ABenchGameMode : public AGameModeBase
{
	DECLARE_CLASS(ABenchGameMode, AGameModeBase)

public:
	ABenchGameMode() { DefaultPawnClass = ABenchPlayer::StaticClass(); }
};

class UBenchKeyInstance : public UGameInstance
{
	DECLARE_CLASS(UBenchKeyInstance, UGameInstance)

public:
	void ReceivedNetworkEncryptionToken(const std::string&, const FOnEncryptionKeyResponse& Delegate) override
	{
		FEncryptionKeyResponse Response(EEncryptionResponse::Success, "");
		Response.EncryptionData.Key = FBenchHandshake::Key();
		Response.EncryptionData.Identifier = FBenchHandshake::Identifier;
		Delegate(Response);
	}
};

// A client that only joins and acknowledges.
struct FAckingClient
{
	std::unique_ptr<FLoopbackTransport> Transport;
	FNetConnectionId Id = InvalidNetConnection;
	FNetReliableChannel Channel;
	FNetCipher Cipher;
	FBenchHandshake Handshake;
	bool bEncrypted = false;
	bool bLoggedIn = false;

	FAckingClient(FLoopbackNetwork& Network, uint16 Port, bool bInEncrypted)
		: Transport(Network.CreateTransport())
		, Channel(MakeSettings())
		, bEncrypted(bInEncrypted)
	{
		Id = Transport->Connect("loopback", Port);
		Channel.QueueMessage(Handshake.MakeHello(bEncrypted));
		if (!bEncrypted)
		{
			LogIn();
		}
	}

	static FNetReliableChannel::FSettings MakeSettings()
	{
		FNetReliableChannel::FSettings Settings;
		Settings.MaxMessageBytes = 8 * 1024 * 1024;
		return Settings;
	}

	void LogIn()
	{
		Channel.QueueMessage({NetMessage::Login});
		Channel.QueueMessage({NetMessage::Join});
		bLoggedIn = true;
	}

	void Pump(double Now)
	{
		std::vector<FNetTransportEvent> Events;
		Transport->Poll(Events);
		for (const FNetTransportEvent& Event : Events)
		{
			if (Event.Type != FNetTransportEvent::EType::Received)
			{
				continue;
			}
			std::vector<uint8> Payload;
			if (!Cipher.Open(Event.Data.data(), Event.Data.size(), Payload, false))
			{
				continue;
			}
			std::vector<std::vector<uint8>> Messages;
			std::string Error;
			Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
			if (!bLoggedIn && !Messages.empty() && Handshake.KeyFromAcknowledgement(Messages.front(), Cipher))
			{
				// Sealed from now on, with the connection's own key.
				LogIn();
			}
		}
		std::vector<std::vector<uint8>> Payloads;
		Channel.BuildPayloads(Now, Payloads);
		for (const std::vector<uint8>& Payload : Payloads)
		{
			Transport->Send(Id, Cipher.Seal(Payload));
		}
	}
};

struct FBenchZone
{
	std::shared_ptr<FLoopbackNetwork> Network = FLoopbackNetwork::Create(3);
	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
	UGameNetDriver* Server = nullptr;
	std::vector<std::unique_ptr<FAckingClient>> Clients;
	std::vector<ABenchMonster*> Monsters;
	double Now = 0.0;
	int64 Tick = 0;
	int32 ConnectionCount = 0;
	int32 ActorCount = 0;

	FBenchZone(int32 InConnections, bool bEncrypted, bool bGrid, int32 Threads)
		: ConnectionCount(InConnections)
		, ActorCount(InConnections * MonstersPerConnection)
	{
		const double ZoneSize = ZoneSizeFor100 * std::sqrt(double(ConnectionCount) / 100.0);
		FNetDriverSettings Settings;
		Settings.bUseRelevancyGrid = bGrid;
		Settings.MaxReplicationThreads = Threads;
		// Every bench client comes from the one loopback address, all at once.
		Settings.MaxPendingConnections = std::numeric_limits<int32>::max();
		Settings.MaxPendingConnectionsPerAddress = std::numeric_limits<int32>::max();
		Settings.MaxConnectionAttemptsPerAddress = std::numeric_limits<int32>::max();
		Network->SetConditions(0.001, 0.0, 0.0f);
		Instance = NewObject<UGameInstance>(nullptr,
			bEncrypted ? UBenchKeyInstance::StaticClass() : UGameInstance::StaticClass(), NAME_None,
			EObjectFlags::RootSet);
		Instance->InitializeStandalone(FName("Zone"));
		World = Instance->GetWorld();
		World->SetNetMode(NM_DedicatedServer);
		World->SetGameMode(ABenchGameMode::StaticClass());
		World->GetAuthGameMode()->StartPlay();
		Server = UGameNetDriver::CreateServer(World, Network->CreateTransport(), 0, Settings);
		FRandomStream Random(17);
		for (int32 Index = 0; Index < ActorCount; ++Index)
		{
			const FVector Where(Random.FRand() * ZoneSize, -Random.FRand() * ZoneSize, 0.0);
			Monsters.push_back(World->SpawnActor<ABenchMonster>(Where, FRotator::ZeroRotator));
		}
		for (int32 Index = 0; Index < ConnectionCount; ++Index)
		{
			Clients.push_back(std::make_unique<FAckingClient>(*Network, Server->GetListenPort(), bEncrypted));
		}
		for (int32 Frame = 0; Frame < 20; ++Frame)
		{
			Step(false);
		}
		// Players spread over the zone like the monsters.
		for (UGameNetConnection* Connection : Server->GetClientConnections())
		{
			if (APlayerController* Player = Connection->GetPlayerController())
			{
				if (APawn* Pawn = Player->GetPawn())
				{
					Pawn->SetActorLocation(FVector(Random.FRand() * ZoneSize, -Random.FRand() * ZoneSize, 0.0));
				}
			}
		}
		// Until every connection has what is relevant to it.
		for (int32 Frame = 0; Frame < 90; ++Frame)
		{
			Step(false);
		}
	}

	~FBenchZone()
	{
		Clients.clear();
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
	}

	// What the game does in a tick: a tenth of the monsters are hit and step.
	void ChangeTenth()
	{
		const int32 First = int32(Tick % 10) * (ActorCount / 10);
		for (int32 Index = First; Index < First + ActorCount / 10; ++Index)
		{
			ABenchMonster* Monster = Monsters[size_t(Index)];
			Monster->Health = Monster->Health > 1 ? Monster->Health - 1 : Monster->MaxHealth;
			++Monster->HitCount;
			Monster->AddActorWorldOffset(FVector(3.0, -2.0, 0.0));
		}
		++Tick;
	}

	void PumpClients()
	{
		Network->Advance(0.001);
		for (const std::unique_ptr<FAckingClient>& Client : Clients)
		{
			Client->Pump(Now);
		}
		Network->Advance(TickSeconds - 0.001);
		Now += TickSeconds;
	}

	void Step(bool bChange)
	{
		if (bChange)
		{
			ChangeTenth();
		}
		World->Tick(TickSeconds);
		PumpClients();
	}
};

void RunZone(benchmark::State& State, int32 Connections, bool bEncrypted, bool bGrid, int32 Threads)
{
	const size_t HeapBefore = mallinfo2().uordblks;
	FBenchZone Zone(Connections, bEncrypted, bGrid, Threads);
	const size_t HeapOfZone = mallinfo2().uordblks - HeapBefore;
	const uint64 BytesBefore = Zone.Server->GetBytesSent();
	int64 Ticks = 0;
	for (auto _ : State)
	{
		State.PauseTiming();
		Zone.ChangeTenth();
		State.ResumeTiming();
		Zone.World->Tick(TickSeconds);
		State.PauseTiming();
		Zone.PumpClients();
		State.ResumeTiming();
		++Ticks;
	}
	const double Seconds = double(Ticks) * TickSeconds;
	State.counters["bytes_per_conn_per_s"] =
		Seconds > 0.0 ? double(Zone.Server->GetBytesSent() - BytesBefore) / Connections / Seconds : 0.0;
	State.counters["joined"] = double(Zone.Server->GetClientConnections().size());
	State.counters["actors_per_conn"] = Zone.Server->GetAverageOpenChannels();
	State.counters["replicated_actors"] = double(Zone.Server->GetReplicatedActorCount());
	// The heap the zone took (server, its actors and the bench's clients) per connection.
	State.counters["heap_kb_per_conn"] = double(HeapOfZone) / 1024.0 / Connections;
}
} // namespace

static void BM_NetZoneServerTick(benchmark::State& State)
{
	RunZone(State, int32(State.range(0)), State.range(1) != 0, State.range(2) != 0, int32(State.range(3)));
}
BENCHMARK(BM_NetZoneServerTick)
	->ArgNames({"connections", "sealed", "grid", "threads"})
	->ArgsProduct({{100, 200, 400}, {0, 1}, {0, 1}, {1}})
	->ArgsProduct({{100, 200, 400}, {1}, {1}, {FNetDriverSettings().MaxReplicationThreads}})
	->ArgsProduct({{250, 500, 1000, 2000}, {1}, {1}, {8}})
	->MeasureProcessCPUTime()
	->UseRealTime()
	->Unit(benchmark::kMicrosecond)
	->Iterations(300);

// The test transport alone: Messages datagrams in flight between 100 client transports and a
// listener (with jitter, so that they arrive out of the order they were sent in), delivered by one
// Advance. Its time per message must not grow with the messages in flight.
static void BM_LoopbackDeliver(benchmark::State& State)
{
	const int32 Messages = int32(State.range(0));
	constexpr int32 Peers = 100;
	std::shared_ptr<FLoopbackNetwork> Network = FLoopbackNetwork::Create(7);
	std::unique_ptr<FLoopbackTransport> Server = Network->CreateTransport();
	Server->Listen(0);
	std::vector<std::unique_ptr<FLoopbackTransport>> Clients;
	std::vector<FNetConnectionId> Ids;
	for (int32 Index = 0; Index < Peers; ++Index)
	{
		Clients.push_back(Network->CreateTransport());
		Ids.push_back(Clients.back()->Connect("loopback", Server->GetListenPort()));
	}
	Network->Advance(1.0);
	std::vector<FNetTransportEvent> Events;
	Server->Poll(Events);
	Network->SetConditions(0.001, 0.01, 0.0f);
	const std::vector<uint8> Datagram(64, 1);
	for (auto _ : State)
	{
		State.PauseTiming();
		for (int32 Index = 0; Index < Messages; ++Index)
		{
			Clients[size_t(Index % Peers)]->Send(Ids[size_t(Index % Peers)], Datagram);
		}
		State.ResumeTiming();
		Network->Advance(1.0);
		State.PauseTiming();
		Events.clear();
		Server->Poll(Events);
		State.ResumeTiming();
	}
	State.counters["delivered"] = double(Events.size());
	State.SetItemsProcessed(State.iterations() * Messages);
}
BENCHMARK(BM_LoopbackDeliver)->ArgName("messages")->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
