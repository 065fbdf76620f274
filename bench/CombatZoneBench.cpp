// A zone server in combat over the loopback transport: player characters joined through their
// own connections, each auto-attacking a monster beside it, a quarter of the monsters aggroed and
// swinging at the players with damage over time and a slow ticking on them, the rest idle with
// their wander timers. Measured: one 30 Hz server tick (receiving, the actors' ticks and timers,
// the combat rules, replication and sending) with the server's default threads, and the CPU time
// of all threads. The clients only acknowledge, outside the timing.
// Monsters never search for targets: they take the player that hits them, so the tick does not
// grow with players times monsters.
// The population rows (BM_ZonePopulationTick) go further: the zone grows with the players at the
// density of 100 players and 1,000 monsters on 20,000 x 20,000, every datagram is sealed, every
// player walks (its client sends a move each tick, the server steps it on a floor of its own), a
// tenth of the idle monsters start a new leg each tick, and the server may use up to 8 threads.
#include "BenchHandshake.h"

#include "Character/VormekCharacter.h"
#include "Framework/VormekProcessTables.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekZoneGround.h"

#include "Core/Format.h"
#include "Core/Paths.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/SceneComponent.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetArchive.h"
#include "Net/NetCipher.h"
#include "Net/NetDriver.h"
#include "Net/NetReliableChannel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <malloc.h>

namespace
{
constexpr float TickSeconds = 1.0f / 30.0f;
constexpr double ZoneSizeFor100 = 20000.0;
constexpr int32 BenchMonsterId = 2001;

// The zone's ground, first in the actor order as the game mode's own is; without terrain or
// navigation no floor is found, so idle monsters stand where they are.
class ACombatBenchGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(ACombatBenchGround, AActor)

public:
	ACombatBenchGround() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
	int32 GetGroundZoneId() const override { return 1; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }
	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

// The floor under a walking player: a slab 40 m wide with its top at 0.
class ACombatBenchFloor : public AActor
{
	DECLARE_CLASS(ACombatBenchFloor, AActor)

public:
	ACombatBenchFloor()
	{
		UBoxComponent* Box = CreateDefaultSubobject<UBoxComponent>(FName("Slab"));
		Box->SetBoxExtent(FVector(2000.0, 2000.0, 50.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		RootComponent = Box;
	}
};

class UCombatBenchKeyInstance : public UGameInstance
{
	DECLARE_CLASS(UCombatBenchKeyInstance, UGameInstance)

public:
	void ReceivedNetworkEncryptionToken(const std::string&, const FOnEncryptionKeyResponse& Delegate) override
	{
		FEncryptionKeyResponse Response(EEncryptionResponse::Success, "");
		Response.EncryptionData.Key = FBenchHandshake::Key();
		Response.EncryptionData.Identifier = FBenchHandshake::Identifier;
		Delegate(Response);
	}
};

class ACombatBenchGameMode : public AGameModeBase
{
	DECLARE_CLASS(ACombatBenchGameMode, AGameModeBase)

public:
	ACombatBenchGameMode() { DefaultPawnClass = AVormekCharacter::StaticClass(); }
};

// A client that joins and acknowledges; a walking one also sends a move of its pawn each tick, a
// walk around a circle, and never takes the server's corrections (the server then stops sending
// them).
struct FAckingClient
{
	std::unique_ptr<FLoopbackTransport> Transport;
	FNetConnectionId Id = InvalidNetConnection;
	FNetReliableChannel Channel;
	FNetCipher Cipher;
	FBenchHandshake Handshake;
	bool bLoggedIn = false;
	uint32 PawnId = 0;
	uint32 MoveSequence = 0;
	float Heading = 0.0f;

	FAckingClient(FLoopbackNetwork& Network, uint16 Port, bool bSealed)
		: Transport(Network.CreateTransport())
		, Channel(MakeSettings())
	{
		Id = Transport->Connect("loopback", Port);
		Channel.QueueMessage(Handshake.MakeHello(bSealed));
		if (!bSealed)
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

	void QueueMove()
	{
		Heading += 0.05f;
		FNetWriter Move;
		Move.WriteUInt8(NetMessage::ServerMove);
		Move.WriteVarUInt(PawnId);
		Move.WriteVarUInt(++MoveSequence);
		Move.WriteFloat(TickSeconds);
		// The input, in thousandths, and the location, in hundredths, as the engine's client writes them.
		Move.WriteVarUInt(NetArchivePrivate::ZigZag(std::lround(std::cos(Heading) * 1000.0)));
		Move.WriteVarUInt(NetArchivePrivate::ZigZag(std::lround(std::sin(Heading) * 1000.0)));
		Move.WriteVarUInt(0);
		Move.WriteFloat(0.0f);
		Move.WriteFloat(Heading * 57.2958f);
		Move.WriteFloat(0.0f);
		Move.WriteVarUInt(0);
		Move.WriteVarUInt(0);
		Move.WriteVarUInt(0);
		Move.WriteVarUInt(0);
		Channel.QueueMessage(Move.GetBytes());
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
		if (PawnId != 0)
		{
			QueueMove();
		}
		// The datagrams' buffers go back to the network, which copies the next ones into them.
		Transport->Recycle(Events);
		std::vector<std::vector<uint8>> Payloads;
		Channel.BuildPayloads(Now, Payloads);
		for (const std::vector<uint8>& Payload : Payloads)
		{
			const std::vector<uint8> Datagram = Cipher.Seal(Payload);
			Transport->Send(Id, Datagram);
		}
	}
};

// Every job row and the bench monster, all blows landing as normal hits.
std::string JudgmentDocument()
{
	std::string Coefficients;
	for (int32 Class1 = 0; Class1 <= 2; ++Class1)
	{
		for (int32 Class2 = 0; Class2 <= (Class1 == 2 ? 7 : 3); ++Class2)
		{
			Coefficients += Printf("%s\"%d:%d\":[20,20,0]", Coefficients.empty() ? "" : ",", Class1, Class2);
		}
	}
	std::string Row;
	for (int32 Band = 0; Band < 10; ++Band)
	{
		Row += Band ? ",[5,90,5]" : "[5,90,5]";
	}
	return Printf(R"({"schema_version":1,"coefficients":{%s},"monsters":{"%d":[20,20,0]},"equipment":{},)"
				  R"("judgments":[[%s],[%s],[%s],[%s]],"sets":[]})",
		Coefficients.c_str(), BenchMonsterId, Row.c_str(), Row.c_str(), Row.c_str(), Row.c_str());
}

struct FCombatZone
{
	std::shared_ptr<FLoopbackNetwork> Network = FLoopbackNetwork::Create(5);
	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
	UGameNetDriver* Server = nullptr;
	std::vector<std::unique_ptr<FAckingClient>> Clients;
	std::vector<AVormekCharacter*> Players;
	std::vector<AVormekMonster*> Monsters;
	double Now = 0.0;
	int64 Tick = 0;
	double ZoneSize = ZoneSizeFor100;
	// The population rows' zone: sealed, walking, a tenth of the idle monsters setting out each tick.
	bool bPopulation = false;

	// Without the network the players are spawned by hand: the game's rules alone.
	FCombatZone(int32 PlayerCount, int32 MonsterCount, bool bNetwork, bool bInPopulation = false, int32 Threads = 0)
		: bPopulation(bInPopulation)
	{
		if (bPopulation)
		{
			ZoneSize = ZoneSizeFor100 * std::sqrt(double(PlayerCount) / 100.0);
		}
		const std::filesystem::path Project = std::filesystem::temp_directory_path() / "UlmarithCombatBench";
		std::filesystem::create_directories(Project / "Content" / "Rules");
		FFileHelper::SaveStringToFile(
			JudgmentDocument(), (Project / "Content" / "Rules" / "CombatJudgment.json").string());
		FPaths::SetProjectDirOverride(Project.string());
		VormekProcessTables::ResetAll();

		Network->SetConditions(0.001, 0.0, 0.0f);
		Instance = NewObject<UGameInstance>(nullptr,
			bPopulation ? UCombatBenchKeyInstance::StaticClass() : UGameInstance::StaticClass(), NAME_None,
			EObjectFlags::RootSet);
		Instance->InitializeStandalone(FName("Zone"));
		World = Instance->GetWorld();
		World->SetNetMode(NM_DedicatedServer);
		World->SpawnActor<ACombatBenchGround>();
		World->SetGameMode(ACombatBenchGameMode::StaticClass());
		World->GetAuthGameMode()->StartPlay();
		if (bNetwork)
		{
			// Every bench client comes from the one loopback address, all at once.
			FNetDriverSettings Settings;
			Settings.MaxPendingConnections = std::numeric_limits<int32>::max();
			Settings.MaxPendingConnectionsPerAddress = std::numeric_limits<int32>::max();
			Settings.MaxConnectionAttemptsPerAddress = std::numeric_limits<int32>::max();
			if (Threads > 0)
			{
				Settings.MaxReplicationThreads = Threads;
			}
			Server = UGameNetDriver::CreateServer(World, Network->CreateTransport(), 0, Settings);
			for (int32 Index = 0; Index < PlayerCount; ++Index)
			{
				Clients.push_back(std::make_unique<FAckingClient>(*Network, Server->GetListenPort(), bPopulation));
			}
		}
		for (int32 Frame = 0; Frame < 20; ++Frame)
		{
			Step();
		}
		FRandomStream Random(23);
		if (bNetwork)
		{
			for (UGameNetConnection* Connection : Server->GetClientConnections())
			{
				APlayerController* Controller = Connection->GetPlayerController();
				if (AVormekCharacter* Player = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr)
				{
					Players.push_back(Player);
				}
			}
		}
		else
		{
			for (int32 Index = 0; Index < PlayerCount; ++Index)
			{
				Players.push_back(World->SpawnActor<AVormekCharacter>());
			}
		}
		for (AVormekCharacter* Player : Players)
		{
			Player->SetActorLocation(FVector(Random.FRand() * ZoneSize, -Random.FRand() * ZoneSize, 100.0));
			Player->Vitals = {1000000000, 1000000000};
			if (bPopulation)
			{
				World->SpawnActor<ACombatBenchFloor>(
					Player->GetActorLocation() - FVector(0.0, 0.0, 150.0), FRotator::ZeroRotator);
			}
		}
		// The clients were accepted in the order they connected: each walks its own pawn.
		if (bPopulation && Players.size() == Clients.size())
		{
			for (size_t Index = 0; Index < Players.size(); ++Index)
			{
				Clients[Index]->PawnId = Server->GetNetIdForObject(Players[Index]);
			}
		}
		// A damage over time and a slow that stay on the aggroed monsters for the whole run.
		const FVormekSkillLevelDef Curse{
			.Effects = {{55, 1, 3}, {4441, 0, 1}}, .DurationsMs = {3600000, 3600000}, .Functions = {0, 0}};
		const int32 Aggroed = MonsterCount / 4;
		for (int32 Index = 0; Index < MonsterCount; ++Index)
		{
			// The aggroed quarter stands beside the players, the rest anywhere in the zone.
			AVormekCharacter* Victim =
				Index < Aggroed && !Players.empty() ? Players[size_t(Index) % Players.size()] : nullptr;
			const FVector Where = Victim ? Victim->GetActorLocation() +
					FVector(Random.FRandRange(-150.0f, 150.0f), Random.FRandRange(-150.0f, 150.0f), 0.0)
										 : FVector(Random.FRand() * ZoneSize, -Random.FRand() * ZoneSize, 100.0);
			AVormekMonster* Monster = World->SpawnActorDeferred<AVormekMonster>(AVormekMonster::StaticClass(),
				FTransform(FRotator::ZeroRotator, Where, FVector::OneVector), nullptr, nullptr,
				ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
			Monster->MonsterId = BenchMonsterId;
			Monster->DisplayName = "Vasabhum";
			Monster->Vitals = {1000000000, 1000000000};
			Monster->Leg.From = Monster->Leg.To = Where;
			Monster->SpawnPoint = {Where.X, Where.Y, 500.0};
			Monster->DamageMin = 5;
			Monster->DamageMax = 9;
			Monster->RandomStream = FRandomStream(Index + 1);
			Monster->FinishSpawning(FTransform(FRotator::ZeroRotator, Where, FVector::OneVector));
			Monsters.push_back(Monster);
			if (Victim)
			{
				Monster->ApplySkillStatuses(9001, Curse, Victim);
				Monster->TakeAggro(Victim);
				if (!Victim->AttackTarget.Get())
				{
					Victim->ServerSetAttackTarget_Implementation(Monster);
				}
			}
		}
		// Until every connection has what is relevant to it and the first swings have fallen.
		for (int32 Frame = 0; Frame < 90; ++Frame)
		{
			Step();
		}
	}

	~FCombatZone()
	{
		Clients.clear();
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}

	// What the game does besides its own rules in a population tick: a tenth of the idle monsters
	// set out on a short leg.
	void ChangeTenth()
	{
		const size_t Idle = Monsters.size() - Monsters.size() / 4;
		for (size_t Index = size_t(Tick % 10); bPopulation && Index < Idle; Index += 10)
		{
			AVormekMonster* Monster = Monsters[Monsters.size() / 4 + Index];
			const FVector From = Monster->GetActorLocation();
			Monster->StartLeg(From, From + FVector(Tick % 20 < 10 ? 30.0 : -30.0, 20.0, 0.0), 100.0);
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

	void Step()
	{
		ChangeTenth();
		World->Tick(TickSeconds);
		PumpClients();
	}
};

void RunCombatZone(benchmark::State& State, bool bNetwork, bool bPopulation = false, int32 Threads = 0)
{
	const size_t HeapBefore = mallinfo2().uordblks;
	FCombatZone Zone(int32(State.range(0)), int32(State.range(1)), bNetwork, bPopulation, Threads);
	const size_t HeapOfZone = mallinfo2().uordblks - HeapBefore;
	std::vector<std::pair<uint8, uint8>> Before;
	for (const AVormekCharacter* Player : Zone.Players)
	{
		Before.emplace_back(Player->AttackCount, Player->HitTakenCount);
	}
	const uint64 BytesBefore = Zone.Server ? Zone.Server->GetBytesSent() : 0;
	int64 Ticks = 0;
	for (auto _ : State)
	{
		if (bPopulation)
		{
			State.PauseTiming();
			Zone.ChangeTenth();
			State.ResumeTiming();
		}
		Zone.World->Tick(TickSeconds);
		State.PauseTiming();
		Zone.PumpClients();
		State.ResumeTiming();
		++Ticks;
	}
	int64 Swings = 0;
	int64 Hits = 0;
	int32 Attacking = 0;
	for (size_t Index = 0; Index < Zone.Players.size(); ++Index)
	{
		const AVormekCharacter* Player = Zone.Players[Index];
		// The counters wrap at 256; a short run moves them less than that.
		Swings += uint8(Player->AttackCount - Before[Index].first);
		Hits += uint8(Player->HitTakenCount - Before[Index].second);
		Attacking += Player->AttackTarget.Get() ? 1 : 0;
	}
	const double Seconds = double(Ticks) * TickSeconds;
	State.counters["joined"] = double(Zone.Players.size());
	State.counters["attacking"] = Attacking;
	if (bPopulation)
	{
		int32 Walking = 0;
		for (const AVormekCharacter* Player : Zone.Players)
		{
			Walking += Player->GetVelocity().SizeSquared() > 1.0 ? 1 : 0;
		}
		State.counters["walking"] = Walking;
		// The heap the whole zone took (server, monsters, floors and the bench's clients) per player.
		State.counters["heap_kb_per_conn"] =
			Zone.Players.empty() ? 0.0 : double(HeapOfZone) / 1024.0 / double(Zone.Players.size());
	}
	State.counters["player_swings_per_s"] = Seconds > 0.0 ? double(Swings) / Seconds : 0.0;
	State.counters["hits_on_players_per_s"] = Seconds > 0.0 ? double(Hits) / Seconds : 0.0;
	State.counters["bytes_per_conn_per_s"] = Seconds > 0.0 && Zone.Server && !Zone.Players.empty()
		? double(Zone.Server->GetBytesSent() - BytesBefore) / double(Zone.Players.size()) / Seconds
		: 0.0;
}
} // namespace

// Arguments: player characters (each with its own connection) and monsters.
static void BM_CombatZoneServerTick(benchmark::State& State)
{
	RunCombatZone(State, true);
}
BENCHMARK(BM_CombatZoneServerTick)
	->Args({200, 2000})
	->Args({100, 2000})
	->Args({50, 2000})
	->Args({200, 1000})
	->Args({200, 500})
	->ArgNames({"players", "monsters"})
	->MeasureProcessCPUTime()
	->UseRealTime()
	->Unit(benchmark::kMillisecond)
	->Iterations(150);

// Arguments: joined players (each walking), monsters (ten per player) and the server's threads.
static void BM_ZonePopulationTick(benchmark::State& State)
{
	RunCombatZone(State, true, true, int32(State.range(2)));
}
BENCHMARK(BM_ZonePopulationTick)
	->Args({250, 2500, 8})
	->Args({500, 5000, 8})
	->Args({1000, 10000, 8})
	->Args({2000, 20000, 8})
	->Args({1000, 10000, 1})
	->ArgNames({"players", "monsters", "threads"})
	->MeasureProcessCPUTime()
	->UseRealTime()
	->Unit(benchmark::kMillisecond)
	->Iterations(60);

// The same zone without connections: the combat rules, timers and actor ticks alone.
static void BM_CombatZoneRulesOnly(benchmark::State& State)
{
	RunCombatZone(State, false);
}
BENCHMARK(BM_CombatZoneRulesOnly)
	->Args({200, 2000})
	->Args({100, 2000})
	->Args({50, 2000})
	->Args({200, 1000})
	->Args({200, 500})
	->ArgNames({"players", "monsters"})
	->Unit(benchmark::kMillisecond)
	->Iterations(150);

// Chat on the same zone of 200 joined players without monsters: one line said by the first player
// (the normal channel reaches the characters within 5000 units) or shouted to a Union that every
// player shares (it reaches the whole zone server). Measured: the server's ServerSay body and
// the tick that sends the lines; counters: receivers and bytes sent per line.
static void BM_ChatFanOut(benchmark::State& State)
{
	FCombatZone Zone(200, 0, true);
	const bool bShout = State.range(0) != 0;
	AVormekCharacter* Speaker = Zone.Players.empty() ? nullptr : Zone.Players.front();
	if (!Speaker)
	{
		State.SkipWithError("no joined player");
		return;
	}
	int32 Receivers = 0;
	for (AVormekCharacter* Player : Zone.Players)
	{
		Player->UnionName = "Bench";
		Receivers +=
			bShout || FVector::DistSquared(Player->GetActorLocation(), Speaker->GetActorLocation()) <= 25000000.0;
	}
	const uint64 BytesBefore = Zone.Server->GetBytesSent();
	int64 Lines = 0;
	for (auto _ : State)
	{
		// The flood gap is per speaker; each line here is its own.
		Speaker->LastChatTime = -10.0;
		Speaker->ServerSay_Implementation(bShout ? "/u todos juntos na praca" : "ola a todos");
		Zone.World->Tick(TickSeconds);
		State.PauseTiming();
		Zone.PumpClients();
		State.ResumeTiming();
		++Lines;
	}
	State.counters["receivers"] = Receivers;
	State.counters["bytes_per_line"] =
		Lines > 0 ? double(Zone.Server->GetBytesSent() - BytesBefore) / double(Lines) : 0.0;
}
BENCHMARK(BM_ChatFanOut)->Arg(0)->Arg(1)->ArgName("shout")->Unit(benchmark::kMillisecond)->Iterations(100);
