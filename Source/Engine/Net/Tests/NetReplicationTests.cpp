#include "NetTestWorlds.h"

#include "Core/ParallelFor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace NetTest;

namespace
{
AThing* SpawnThing(UWorld* World, const FVector& Location, const char* Asset)
{
	AThing* Thing = World->SpawnActor<AThing>(Location, FRotator::ZeroRotator);
	Thing->Asset = FName(Asset);
	return Thing;
}
} // namespace

TEST(NetReplication, ConditionsComponentsAndNotifies)
{
	FNetTestWorlds Worlds;
	UGameInstance* A = Worlds.AddClient();
	UGameInstance* B = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* PawnA = Worlds.ServerPawn(A);
	ATestPawn* PawnB = Worlds.ServerPawn(B);
	ASSERT_TRUE(PawnA && PawnB);

	PawnA->Gold = 500;
	PawnA->Title = "Shop of A";
	PawnA->SimulatedOnlyValue = 3;
	PawnA->AutonomousOnlyValue = 4;
	PawnA->Inventory->Slots = {11, 12};
	PawnA->Stats.Level = 9;
	Worlds.Step(3);

	ATestPawn* OwnA = Worlds.CopyOf<ATestPawn>(A, PawnA);
	ATestPawn* OtherA = Worlds.CopyOf<ATestPawn>(B, PawnA);
	ASSERT_TRUE(OwnA && OtherA);
	EXPECT_EQ(OwnA->GetLocalRole(), ROLE_AutonomousProxy);
	EXPECT_EQ(OtherA->GetLocalRole(), ROLE_SimulatedProxy);
	EXPECT_FALSE(OwnA->HasAuthority());
	// Owner-only (a property and a component's array) against everyone else.
	EXPECT_EQ(OwnA->Gold, 500);
	EXPECT_EQ(OtherA->Gold, 0);
	EXPECT_EQ(OwnA->Inventory->Slots, (std::vector<int32>{11, 12}));
	EXPECT_TRUE(OtherA->Inventory->Slots.empty());
	EXPECT_EQ(OwnA->Title, "");
	EXPECT_EQ(OtherA->Title, "Shop of A");
	EXPECT_EQ(OwnA->AutonomousOnlyValue, 4);
	EXPECT_EQ(OwnA->SimulatedOnlyValue, 0);
	EXPECT_EQ(OtherA->AutonomousOnlyValue, 0);
	EXPECT_EQ(OtherA->SimulatedOnlyValue, 3);
	// Initial-only: the value of the first replication stays.
	EXPECT_EQ(OwnA->Stats.Level, 1);
	EXPECT_EQ(OtherA->Stats.Level, 1);
	// The player's own controller arrived, possessed its pawn and got its HUD class.
	EXPECT_EQ(Worlds.LocalController(A)->GetPawn(), OwnA);
	EXPECT_EQ(OwnA->GetController(), Worlds.LocalController(A));
	EXPECT_EQ(OtherA->GetController(), nullptr);
	EXPECT_TRUE(Worlds.LocalController(A)->GetHUD());
	EXPECT_FALSE(Worlds.ServerController(A)->GetHUD());

	// RepNotify: once per change, after both values of an update are in, never on the server.
	const int32 NotifiesBefore = OtherA->HealthNotifies;
	PawnA->Health = 42;
	PawnA->StunEndsAt = 12.5;
	PawnA->StunCode = 7;
	Worlds.Step(3);
	EXPECT_EQ(OtherA->Health, 42);
	EXPECT_EQ(OtherA->HealthNotifies, NotifiesBefore + 1);
	EXPECT_EQ(OwnA->HealthNotifies, NotifiesBefore + 1);
	EXPECT_EQ(OtherA->StunNotifies, 1);
	EXPECT_EQ(OtherA->StunEndsAtInNotify, 12.5);
	EXPECT_EQ(OtherA->StunCodeInNotify, 7);
	PawnA->ForceNetUpdate();
	Worlds.Step(3);
	EXPECT_EQ(OtherA->HealthNotifies, NotifiesBefore + 1);
	PawnA->Health = 41;
	PawnA->ForceNetUpdate();
	Worlds.Step(3);
	EXPECT_EQ(OtherA->HealthNotifies, NotifiesBefore + 2);
	EXPECT_EQ(PawnA->HealthNotifies, 0);
	EXPECT_EQ(PawnA->StunNotifies, 0);
}

// The server serialises again only values whose memory or text differs from what it last sent,
// and sends only those whose bytes differ: each step changes some values (texts of the same
// length, longer and shorter ones, values beside unchanged ones) and the others must stay.
TEST(NetReplication, OnlyChangedValuesTravelWhateverTheirSize)
{
	FNetTestWorlds Worlds;
	UGameInstance* A = Worlds.AddClient();
	UGameInstance* B = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* Pawn = Worlds.ServerPawn(A);
	ASSERT_TRUE(Pawn);
	Pawn->SimulatedOnlyValue = 3;
	Pawn->ForceNetUpdate();
	Worlds.Step(3);
	ATestPawn* Copy = Worlds.CopyOf<ATestPawn>(B, Pawn);
	ASSERT_TRUE(Copy);
	struct FStep
	{
		std::string Title;
		int32 Health;
		int32 StunCode;
	};
	const FStep Steps[] = {
		{"abc", 100, 0},
		{"abd", 100, 0},
		{"abd", 100, 5},
		{std::string(300, 'x'), 90, 5},
		{"", 90, 6},
		{"", 90, 6},
		{"abd", 7, 6},
	};
	for (const FStep& Step : Steps)
	{
		const int32 HealthNotifies = Copy->HealthNotifies;
		const int32 StunNotifies = Copy->StunNotifies;
		const bool bHealthChanges = Pawn->Health != Step.Health;
		const bool bStunChanges = Pawn->StunCode != Step.StunCode;
		Pawn->Title = Step.Title;
		Pawn->Health = Step.Health;
		Pawn->StunCode = Step.StunCode;
		Pawn->ForceNetUpdate();
		Worlds.Step(3);
		SCOPED_TRACE(Step.Title.substr(0, 8) + " " + std::to_string(Step.Health) + " " + std::to_string(Step.StunCode));
		EXPECT_EQ(Copy->Title, Step.Title);
		EXPECT_EQ(Copy->Health, Step.Health);
		EXPECT_EQ(Copy->StunCode, Step.StunCode);
		EXPECT_EQ(Copy->HealthNotifies, HealthNotifies + (bHealthChanges ? 1 : 0));
		EXPECT_EQ(Copy->StunNotifies, StunNotifies + (bStunChanges ? 1 : 0));
		EXPECT_EQ(Copy->SimulatedOnlyValue, 3);
		EXPECT_EQ(Copy->StunEndsAt, 0.0);
	}
}

TEST(NetReplication, ReferencesResolveAsActorsComeAndGo)
{
	FNetTestWorlds Worlds;
	UGameInstance* A = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* Pawn = Worlds.ServerPawn(A);
	AThing* Far = SpawnThing(Worlds.ServerWorld, FVector(50000.0, 0.0, 0.0), "Far");
	Pawn->Target = Far;
	Pawn->WeakTarget = Far;
	Worlds.Step(3);
	ATestPawn* Copy = Worlds.CopyOf<ATestPawn>(A, Pawn);
	ASSERT_TRUE(Copy);
	EXPECT_EQ(Worlds.CopyOf<AThing>(A, Far), nullptr);
	EXPECT_EQ(Copy->Target, nullptr);
	EXPECT_EQ(Copy->TargetNotifies, 0);

	// The actor comes into range: the reference resolves to the new copy and its notify runs.
	Far->SetActorLocation(FVector(100.0, 0.0, 0.0));
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.CopyOf<AThing>(A, Far) != nullptr; }, 10));
	AThing* ThingCopy = Worlds.CopyOf<AThing>(A, Far);
	ASSERT_TRUE(ThingCopy);
	EXPECT_EQ(Copy->Target, ThingCopy);
	EXPECT_EQ(Copy->WeakTarget.Get(), ThingCopy);
	EXPECT_EQ(Copy->TargetNotifies, 1);
	EXPECT_EQ(ThingCopy->Asset, FName("Far"));

	// An argument that names an actor travels as its id.
	Copy->ServerAim(ThingCopy);
	Worlds.Step(3);
	ASSERT_FALSE(Pawn->Calls.empty());
	EXPECT_EQ(Pawn->Calls.back(), "aim Far");

	// And out of range again: the copy goes and what pointed at it reads null.
	Far->SetActorLocation(FVector(50000.0, 0.0, 0.0));
	Worlds.Step(60);
	EXPECT_EQ(Worlds.CopyOf<AThing>(A, Far), nullptr);
	EXPECT_EQ(Copy->Target, nullptr);
	EXPECT_EQ(Copy->WeakTarget.Get(), nullptr);
	EXPECT_EQ(Copy->TargetNotifies, 2);
}

TEST(NetReplication, RelevancyByDistanceDestroysAndRecreates)
{
	FNetDriverSettings Settings;
	Settings.RelevantTimeoutSeconds = 0.5;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	UGameInstance* A = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	AThing* Thing = SpawnThing(Worlds.ServerWorld, FVector(500.0, 0.0, 0.0), "First");
	Thing->Value = 1;
	// One that hangs from it is where it is.
	AThing* Carried = SpawnThing(Worlds.ServerWorld, FVector::ZeroVector, "Carried");
	Carried->GetRootComponent()->AttachToComponent(Thing->GetRootComponent());
	Worlds.Step(3);
	EXPECT_TRUE(Worlds.CopyOf<AThing>(A, Carried));
	AThing* Copy = Worlds.CopyOf<AThing>(A, Thing);
	ASSERT_TRUE(Copy);
	EXPECT_EQ(Copy->Asset, FName("First"));
	TWeakObjectPtr<AThing> WeakCopy(Copy);

	// Beyond the cull distance (10,000 units): kept for the relevancy time-out, then destroyed.
	Thing->SetActorLocation(FVector(20000.0, 0.0, 0.0));
	Worlds.Step(5);
	EXPECT_TRUE(WeakCopy.IsValid());
	Worlds.Step(30);
	EXPECT_FALSE(WeakCopy.IsValid());
	EXPECT_EQ(Worlds.CopyOf<AThing>(A, Thing), nullptr);
	EXPECT_EQ(Worlds.CopyOf<AThing>(A, Carried), nullptr);

	// Changed while away, then back: spawned again with its whole state, initial-only included.
	Thing->Asset = FName("Second");
	Thing->Value = 2;
	Thing->SetActorLocation(FVector(600.0, 0.0, 0.0));
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.CopyOf<AThing>(A, Thing) != nullptr; }, 10));
	AThing* Again = Worlds.CopyOf<AThing>(A, Thing);
	ASSERT_TRUE(Again);
	EXPECT_NE(Again, Copy);
	EXPECT_EQ(Again->Asset, FName("Second"));
	EXPECT_EQ(Again->Value, 2);
	EXPECT_NEAR(Again->GetActorLocation().X, 600.0, 0.01);
	EXPECT_TRUE(Worlds.StepUntil([&] { return Worlds.CopyOf<AThing>(A, Carried) != nullptr; }, 10));

	// Destroyed on the server: gone on the client at once.
	Thing->Destroy();
	Worlds.Step(2);
	EXPECT_EQ(Worlds.ClientDriver(A)->GetObjectFromNetId(Worlds.ClientDriver(A)->GetNetIdForObject(Again)), nullptr);
	EXPECT_FALSE(IsValid(Again));
}

TEST(NetReplication, ServerTimeKeepsInStep)
{
	FNetTestWorlds Worlds;
	Worlds.Network->SetConditions(0.05, 0.0, 0.0f);
	UGameInstance* A = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	Worlds.Step(90);
	AGameStateBase* State = A->GetWorld()->GetGameState();
	ASSERT_TRUE(State);
	EXPECT_TRUE(State->HasServerTime());
	EXPECT_NEAR(State->GetServerWorldTimeSeconds(), Worlds.ServerWorld->GetTimeSeconds(), 0.05);
}

namespace
{
// A busy zone run once: three players far apart, things of every kind of relevancy coming, going,
// moving and changing, and a fourth player (the second to join) who falls silent and times out
// among the others. Returns, step by step, what the server sent each connection and what each
// client then has.
std::vector<std::string> RunBusyZone(bool bGrid, int32 Threads = 1)
{
	const FParallelForAtFullWidth FullWidth;
	FNetDriverSettings Settings;
	Settings.RelevantTimeoutSeconds = 0.3;
	Settings.bUseRelevancyGrid = bGrid;
	Settings.MaxReplicationThreads = Threads;
	Settings.ConnectionsPerReplicationThread = 1;
	Settings.ConnectionTimeoutSeconds = 0.5;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Worlds.AddClient();
	}
	EXPECT_TRUE(Worlds.JoinAll());
	// No longer stepped: the server hears nothing more from it.
	UGameInstance* Silent = Worlds.Clients[1];
	Worlds.Clients.erase(Worlds.Clients.begin() + 1);
	const FVector Places[] = {FVector(0.0, 0.0, 0.0), FVector(15000.0, 0.0, 0.0), FVector(-8000.0, 9000.0, 0.0)};
	std::vector<APawn*> Pawns;
	for (size_t Index = 0; Index < Worlds.Clients.size(); ++Index)
	{
		APawn* Pawn = Worlds.ServerPawn(Worlds.Clients[Index]);
		Pawn->SetActorLocation(Places[Index] + FVector(0.0, 0.0, Pawn->GetActorLocation().Z));
		Pawns.push_back(Pawn);
	}
	// Seen from 10,000 and 2,000 units, never, from everywhere by a huge or an endless distance.
	const float Culls[] = {1.0e8f, 4.0e6f, 0.0f, 1.0e30f, std::numeric_limits<float>::infinity()};
	FRandomStream Random(5);
	std::vector<AThing*> Things;
	const auto Spawn = [&]
	{
		const FVector Where((Random.FRand() - 0.5) * 60000.0, (Random.FRand() - 0.5) * 60000.0, 0.0);
		AThing* Thing = SpawnThing(Worlds.ServerWorld, Where, "Thing");
		Thing->NetCullDistanceSquared =
			Culls[Random.RandRange(0, 4) == 4 ? Random.RandRange(2, 4) : Random.RandRange(0, 1)];
		Thing->NetUpdateFrequency = Random.FRand() < 0.5f ? 30.0f : 5.0f;
		const int32 Kind = Random.RandRange(0, 9);
		Thing->bAlwaysRelevant = Kind == 0;
		Thing->bOnlyRelevantToOwner = Kind == 1;
		if (Kind <= 2)
		{
			Thing->SetOwner(Pawns[size_t(Random.RandRange(0, 2))]);
		}
		Things.push_back(Thing);
	};
	for (int32 Index = 0; Index < 80; ++Index)
	{
		Spawn();
	}
	// Two that hang from players, seen from 2,000 units: where they are follows the players.
	for (size_t Index = 0; Index < 2; ++Index)
	{
		AThing* Carried = SpawnThing(Worlds.ServerWorld, FVector::ZeroVector, "Carried");
		Carried->NetCullDistanceSquared = 4.0e6f;
		Carried->GetRootComponent()->AttachToComponent(Pawns[Index]->GetRootComponent());
		Carried->GetRootComponent()->SetRelativeLocation(FVector(1500.0, 0.0, 0.0));
		Things.push_back(Carried);
	}
	std::vector<std::string> Trace;
	for (int32 Frame = 0; Frame < 60; ++Frame)
	{
		for (int32 Move = 0; Move < 15; ++Move)
		{
			AThing* Thing = Things[size_t(Random.RandRange(0, int32(Things.size()) - 1))];
			if (!IsValid(Thing))
			{
				continue;
			}
			++Thing->Value;
			const bool bJump = Random.FRand() < 0.3f;
			Thing->SetActorLocation(bJump
					? FVector((Random.FRand() - 0.5) * 60000.0, (Random.FRand() - 0.5) * 60000.0, 0.0)
					: Thing->GetActorLocation() + FVector(400.0, -300.0, 0.0));
		}
		if (Frame % 10 == 5)
		{
			Things[size_t(Random.RandRange(0, int32(Things.size()) - 1))]->Destroy();
			Spawn();
			// A player walks off: what it saw times out, what is near it now arrives.
			Pawns[size_t(Frame / 10 % 3)]->AddActorWorldOffset(FVector(3000.0, 2000.0, 0.0));
		}
		Worlds.Step();
		std::string Line;
		for (UGameNetConnection* Connection : Worlds.Server->GetClientConnections())
		{
			Line += std::to_string(Connection->GetBytesSent()) + " ";
		}
		for (UGameInstance* Client : Worlds.Clients)
		{
			Line += "|";
			for (AThing* Thing : Things)
			{
				AThing* Copy = IsValid(Thing) ? Worlds.CopyOf<AThing>(Client, Thing) : nullptr;
				Line += Copy ? std::to_string(Copy->Value) : std::string("-");
				Line += ",";
			}
		}
		Trace.push_back(Line);
	}
	EXPECT_EQ(Worlds.Server->GetClientConnections().size(), 3u) << "the silent player timed out";
	Silent->Shutdown();
	Silent->RemoveFromRoot();
	Silent->MarkAsGarbage();
	return Trace;
}
} // namespace

// The grid and the threads only save the server time: the same bytes reach every connection, step
// by step.
TEST(NetReplication, TheRelevancyGridSendsWhatTheFullScanSends)
{
	const std::vector<std::string> Scan = RunBusyZone(false);
	const std::vector<std::string> Grid = RunBusyZone(true);
	const std::vector<std::string> GridOnThreads = RunBusyZone(true, 3);
	const std::vector<std::string> ScanOnThreads = RunBusyZone(false, 3);
	ASSERT_EQ(Scan.size(), Grid.size());
	ASSERT_EQ(Scan.size(), GridOnThreads.size());
	ASSERT_EQ(Scan.size(), ScanOnThreads.size());
	for (size_t Frame = 0; Frame < Scan.size(); ++Frame)
	{
		ASSERT_EQ(Scan[Frame], Grid[Frame]) << "frame " << Frame;
		ASSERT_EQ(Scan[Frame], GridOnThreads[Frame]) << "frame " << Frame;
		ASSERT_EQ(Scan[Frame], ScanOnThreads[Frame]) << "frame " << Frame;
	}
	// The run covers arrivals and departures alike.
	EXPECT_NE(Scan.front().substr(Scan.front().find('|')), Scan.back().substr(Scan.back().find('|')));
}

// A connection whose replication outgrows the message limit is closed once the pass is over (on one
// thread or several); the others' pass goes on as if it were still there, and they see its player
// leave next.
TEST(NetReplication, AConnectionThatOutgrowsTheLimitClosesAfterThePass)
{
	const FParallelForAtFullWidth FullWidth;
	for (const int32 Threads : {1, 2})
	{
		FNetDriverSettings Settings;
		Settings.MaxServerMessageBytes = 16 * 1024;
		Settings.MaxReplicationThreads = Threads;
		Settings.ConnectionsPerReplicationThread = 1;
		FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
		UGameInstance* A = Worlds.AddClient();
		UGameInstance* B = Worlds.AddClient();
		ASSERT_TRUE(Worlds.JoinAll());
		ATestPawn* PawnA = Worlds.ServerPawn(A);
		ATestPawn* PawnB = Worlds.ServerPawn(B);
		ASSERT_TRUE(Worlds.CopyOf<ATestPawn>(B, PawnA));
		const uint32 IdOfA = Worlds.Server->GetNetIdForObject(PawnA);
		// Only A hears of its own inventory.
		PawnA->Inventory->Slots.assign(20000, 7);
		PawnA->Health = 55;
		PawnB->Health = 66;
		Worlds.Step(5);
		ASSERT_EQ(Worlds.Server->GetClientConnections().size(), 1u) << Threads;
		EXPECT_FALSE(IsValid(PawnA)) << Threads;
		ATestPawn* OwnB = Worlds.CopyOf<ATestPawn>(B, PawnB);
		ASSERT_TRUE(OwnB) << Threads;
		EXPECT_EQ(OwnB->Health, 66) << Threads;
		EXPECT_EQ(FNetTestWorlds::ClientDriver(B)->GetObjectFromNetId(IdOfA), nullptr) << Threads;
	}
}
