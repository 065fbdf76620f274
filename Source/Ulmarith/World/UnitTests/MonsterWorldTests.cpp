// Monsters in a tiny zone: an 800 x 800 flat terrain with an open 8 x 8 navigation grid, engine
// cubes for floors and walls, and a spawn table in a project directory of the test's own.

#include "Combat/VormekStatus.h"
#include "World/VormekMonster.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"
#include "World/VormekZoneGround.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The monster functions are handed just a world, so this actor is how terrain and navigation reach
// them. Both are returned by reference, which lets a test change a cell and see the effect on its
// next call.
class AMonsterTestGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(AMonsterTestGround, AActor)

public:
	// The root has to exist because AddBox attaches its boxes to it.
	AMonsterTestGround() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }

	int32 GetGroundZoneId() const override { return 1; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

// Three monsters share two points of radius 50 in the first group. The point of the second group
// lies outside the 800 x 800 terrain, so that group places nothing and the whole table yields
// three monsters. The tests rely on hp 500 and the lower respawn bound of 5.
const char* const SpawnTable =
	R"({"zone":1,"spawns":[{"monster":2001,"name":"Vasabhum","asset":"SK_MON_Test","count":3,"hp":500,)"
	R"("respawn":[5,9],"points":[[200,-200,50],[600,-600,50]]},)"
	R"({"monster":2002,"name":"Lost","asset":"SK_MON_Test","count":1,"points":[[5000,5000,10]]}]})";

struct FMonsterWorldFixture : ::testing::Test
{
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		Ground = World->SpawnActor<AMonsterTestGround>();
		// Size 9 means 9 x 9 = 81 height samples of two bytes, hence 162 bytes. They span 8 cells
		// of 100, or 800 units. With both height limits at 0 the ground is flat at Z 0.
		ASSERT_TRUE(VormekGround::ParseTerrainMeta(Ground->Terrain,
			R"({"size":9,"sectionsPerSide":1,"minHeight":0,"maxHeight":0,"cellCm":100,"cmPerUnit":1,)"
			R"("spawnX":400,"spawnY":-400})",
			std::vector<uint8>(162, 0)));
		Ground->NavGrid.Width = 8;
		Ground->NavGrid.Height = 8;
		// Zero marks an open cell. A test restricts a cell by writing bits into it, at index
		// column + row * 8.
		Ground->NavGrid.Cells.assign(64, 0);
		// The top face is at Z 0, level with the terrain. The playable area runs from X 0 to 800
		// and from Y -800 to 0, so valid Y values in these tests are negative.
		Floor = AddBox("Floor", FVector(0, -800, -20), FVector(800, 0, 0));
		// A folder of each test's own: the tests run side by side as separate processes.
		Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
			(std::string("MonsterWorld-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(Project / "Content" / "Terrain");
		FPaths::SetProjectDirOverride(Project.string());
		WriteSpawnTable(SpawnTable);
	}
	void TearDown() override
	{
		// The override was set through a static call and does not belong to the world, so
		// destroying the world would not undo it.
		FPaths::SetProjectDirOverride("");
		World->DestroyWorld(false);
	}

	// Passing null deletes the file, which is how a test gets a zone without a table. The ASSERT
	// inside ends this helper but not the test that called it.
	void WriteSpawnTable(const char* Text)
	{
		const std::filesystem::path File = Project / "Content" / "Terrain" / "RovidezSpawns.json";
		if (Text)
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, File.string()));
		}
		else
		{
			std::filesystem::remove(File);
		}
	}

	// A box from Min to Max (turned by Rotation about its centre), blocking everything.
	UStaticMeshComponent* AddBox(const char* Name, const FVector& Min, const FVector& Max,
		const FRotator& Rotation = FRotator::ZeroRotator, UStaticMesh* Mesh = nullptr)
	{
		UStaticMeshComponent* Box = NewObject<UStaticMeshComponent>(Ground, nullptr, FName(Name));
		Box->SetupAttachment(Ground->GetRootComponent());
		Box->SetStaticMesh(Mesh ? Mesh : LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
		// The cube is 100 units wide, so size / 100 is the scale. The floor measures 800 x 800 x
		// 20, giving a scale of (8, 8, 0.2) and a centre of (400, -400, -10).
		Box->SetWorldTransform(FTransform(Rotation, (Min + Max) * 0.5, (Max - Min) / 100.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		Box->RegisterComponent();
		return Box;
	}

	// A 100-unit cube of simple collision under another name.
	static UStaticMesh* NamedCube(const char* Name)
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(nullptr, nullptr, FName(Name));
		// The box matches the extent of the engine cube, so the scale computed in AddBox fits this
		// mesh too.
		Mesh->CollisionBoxes = {FBox(FVector(-50.0), FVector(50.0))};
		Mesh->Bounds = Mesh->CollisionBoxes[0];
		return Mesh;
	}

	// Keeps the order of the actor iterator. Tests index into the result and expect it to be the
	// order of placement.
	std::vector<AVormekMonster*> GetMonsters() const
	{
		std::vector<AVormekMonster*> Monsters;
		for (TActorIterator<AVormekMonster> It(World); It; ++It)
		{
			Monsters.push_back(*It);
		}
		return Monsters;
	}

	UWorld* World = nullptr;
	AMonsterTestGround* Ground = nullptr;
	// Kept so that tests can take the ground away by switching off its collision.
	UStaticMeshComponent* Floor = nullptr;
	std::filesystem::path Project;
};

bool Logged(const FScopedLogCapture& Log, const std::string& Part)
{
	for (const std::string& Message : Log.Messages())
	{
		if (Message.find(Part) != std::string::npos)
		{
			return true;
		}
	}
	return false;
}

// Folds the result and the height into one number, with -1.0e9 standing for a refusal. The default
// mask 17 is 16 + 1, so a cell holding either bit stops it.
double Probe(const UWorld* World, double X, double Y, int32 MonsterId = 2001, uint32 Mask = 17)
{
	double Z = -1.0e9;
	return VormekMonster::ProbeFloor(World, FVector2D(X, Y), Mask, Z, MonsterId) ? Z : -1.0e9;
}
} // namespace

TEST_F(FMonsterWorldFixture, TheFloorProbeSkipsTreesAndRefusesTheArenaDeckBlockedCellsAndLowCeilings)
{
	EXPECT_NEAR(Probe(World, 300, -400), 0.0, 1e-6);
	EXPECT_EQ(Probe(nullptr, 300, -400), -1.0e9);
	EXPECT_EQ(Probe(World, 900, -400), -1.0e9) << "off the terrain and the grid";

	// The box hangs over the probed point with its top at 400, and it blocks everything just like
	// the floor. The mesh name is what can mark it as a tree, and the probe must still answer 0.
	AddBox("Canopy", FVector(250, -450, 300), FVector(350, -350, 400), FRotator::ZeroRotator,
		NamedCube("SM_Rovidez_OakTree_02"));
	EXPECT_NEAR(Probe(World, 300, -400), 0.0, 1e-6) << "a tree's canopy is passed through";

	// The deck's top is at 40. An ordinary monster is refused there outright instead of being
	// given the floor beneath, while the arena monster stands on top.
	AddBox("Deck", FVector(550, -250, 0), FVector(650, -150, 40), FRotator::ZeroRotator,
		NamedCube("SM_ROVIDEZ_k01_re_fi_fightsite_deck"));
	EXPECT_EQ(Probe(World, 600, -200), -1.0e9);
	EXPECT_NEAR(Probe(World, 600, -200, VormekMonster::ArenaMonsterId), 40.0, 1e-6);

	// Column 1 covers X 100 to 200 and row 4 covers Y -400 to -300, so (150, -350) lies in this
	// cell. The value 16 shares a bit with mask 17 but none with mask 1.
	Ground->NavGrid.Cells[1 + 4 * 8] = 16;
	EXPECT_EQ(Probe(World, 150, -350), -1.0e9) << "a blocked cell";
	EXPECT_NEAR(Probe(World, 150, -350, 2001, 1), 0.0, 1e-6) << "another mask may stand there";

	// The pillar begins at X 720, 20 units from the probed point. The point itself is free, so the
	// refusal comes from the width of the body.
	AddBox("Pillar", FVector(720, -700, 0), FVector(760, -600, 200));
	EXPECT_EQ(Probe(World, 700, -650), -1.0e9) << "no room for the body beside a pillar";
}

TEST_F(FMonsterWorldFixture, PathsFollowTheFloorAndStopAtWallsStepsAndRestrictions)
{
	const FVector From(150, -150, 0);
	const FVector To(650, -150, 0);
	EXPECT_TRUE(VormekMonster::IsPathClear(World, From, To, 17, 2001));
	EXPECT_FALSE(VormekMonster::IsPathClear(nullptr, From, To, 17, 2001));
	EXPECT_FALSE(VormekMonster::IsPathClear(World, From, FVector(NAN, -150, 0), 17, 2001));
	// The end is 600 higher over a run of 500 units.
	EXPECT_FALSE(VormekMonster::IsPathClear(World, From, FVector(650, -150, 600), 17, 2001)) << "too steep a climb";
	// This climb is gentler, 100 over 500, but the floor stays at 0, so the line leaves the
	// ground.
	EXPECT_FALSE(VormekMonster::IsPathClear(World, From, FVector(650, -150, 100), 17, 2001)) << "off the floor line";
	EXPECT_FALSE(VormekMonster::IsPathClear(World, From, FVector(20000, -150, 0), 17, 2001)) << "over 10,000";

	// Column 4 and row 6 cover X 400 to 500 and Y -200 to -100. Both ends of the path lie in open
	// cells, so the cells in between must be examined too. Mask 16 does not share the bit and
	// passes.
	Ground->NavGrid.Cells[4 + 6 * 8] = 1;
	EXPECT_FALSE(VormekMonster::IsPathClear(World, From, To, 17, 2001)) << "a restricted cell on the way";
	EXPECT_TRUE(VormekMonster::IsPathClear(World, From, To, 16, 2001));
	Ground->NavGrid.Cells[4 + 6 * 8] = 0;

	UStaticMeshComponent* Wall = AddBox("Wall", FVector(390, -350, 0), FVector(410, 0, 200));
	EXPECT_FALSE(VormekMonster::IsPathClear(World, From, To, 17, 2001)) << "a wall";
	// With its collision off, the wall no longer counts. That the same path is clear again shows
	// that nothing else was blocking it.
	Wall->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	EXPECT_TRUE(VormekMonster::IsPathClear(World, From, To, 17, 2001));
}

TEST_F(FMonsterWorldFixture, PlacementIsRepeatableTakesThePointsInTurnAndFallsBackToTheCentre)
{
	// The monsters' model file is damaged: it is named once, however many monsters use it.
	const std::filesystem::path Model = Project / "Content/Generated/Monsters/MON_Test/SK_MON_Test.json";
	std::filesystem::create_directories(Model.parent_path());
	// The length of 26 is given because the text contains a zero byte; without it the string would
	// end there and lose the byte that follows.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(std::string("{\"class\":\"SkeletalMesh\",\0\x93", 26), Model.string()));
	FScopedLogCapture Log;
	EXPECT_EQ(VormekMonster::PlaceZoneMonsters(World), 3);
	std::vector<AVormekMonster*> Monsters = GetMonsters();
	ASSERT_EQ(Monsters.size(), 3u);
	// With three monsters and two points the third starts again at the first point.
	const FVector2D Points[] = {{200, -200}, {600, -600}, {200, -200}};
	for (size_t J = 0; J < Monsters.size(); ++J)
	{
		const AVormekMonster& Monster = *Monsters[J];
		const FVector Location = Monster.GetActorLocation();
		EXPECT_LE((FVector2D(Location.X, Location.Y) - Points[J]).Size(), 50.0 + 1e-6) << J;
		EXPECT_NEAR(Location.Z, 0.0, 1e-6);
		// Seeds count up from 1 in placement order. Each monster has a stream of its own, which is
		// what makes its position and facing repeatable.
		EXPECT_EQ(Monster.RandomStream.GetInitialSeed(), int32(1 + J));
		EXPECT_EQ(Monster.Vitals, (FVormekVitals{500, 500}));
		EXPECT_EQ(Monster.RespawnMin, 5.0f);
		EXPECT_EQ(Monster.DisplayName, "Vasabhum");
		// A freshly placed monster stands: its leg starts and ends where it is.
		EXPECT_EQ(FVector(Monster.Leg.From), Location);
		EXPECT_EQ(FVector(Monster.Leg.To), Location);
		EXPECT_NEAR(Monster.GetActorRotation().Yaw, Monster.FacingYaw, 1e-3);
		EXPECT_TRUE(World->GetTimerManager().IsTimerActive(Monster.WanderTimer)) << "first wander step armed";
	}
	EXPECT_TRUE(Logged(Log, "Vormek monsters: 3 placed from 2 groups"));

	// The same table in another world gives the same monsters.
	UWorld* Other = UWorld::CreateWorld(EWorldType::Game, false);
	Other->BeginPlay();
	AMonsterTestGround* OtherGround = Other->SpawnActor<AMonsterTestGround>();
	OtherGround->Terrain = Ground->Terrain;
	OtherGround->NavGrid = Ground->NavGrid;
	// Built by hand because AddBox attaches to the fixture's own ground, which lives in the first
	// world.
	UStaticMeshComponent* OtherFloor = NewObject<UStaticMeshComponent>(OtherGround, nullptr, FName("Floor"));
	OtherFloor->SetupAttachment(OtherGround->GetRootComponent());
	OtherFloor->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
	OtherFloor->SetWorldTransform(Floor->GetComponentTransform());
	OtherFloor->SetCollisionProfileName(FName("BlockAll"));
	OtherFloor->RegisterComponent();
	EXPECT_EQ(VormekMonster::PlaceZoneMonsters(Other), 3);
	size_t Index = 0;
	for (TActorIterator<AVormekMonster> It(Other); It; ++It, ++Index)
	{
		ASSERT_LT(Index, Monsters.size());
		// Compared without tolerance: equal seeds, terrain and floor must give exactly the same
		// numbers.
		EXPECT_EQ(It->GetActorLocation(), Monsters[Index]->GetActorLocation());
		EXPECT_EQ(It->FacingYaw, Monsters[Index]->FacingYaw);
	}
	Other->DestroyWorld(false);
	// The capture has been open since before the first placement, so the count covers both worlds.
	// A warning per monster would show up as more than two lines.
	int32 ModelLines = 0;
	for (const std::string& Message : Log.Messages())
	{
		ModelLines += Message.find("SK_MON_Test") != std::string::npos ? 1 : 0;
	}
	EXPECT_EQ(ModelLines, 2) << "the model's own error and the monster's line, once for six monsters";
	EXPECT_TRUE(Logged(Log, "Monster model unavailable: /Game/Generated/Monsters/MON_Test/SK_MON_Test.SK_MON_Test"));

	// A point without floor hands its monsters to the next point; a disc whose only floor is its
	// centre yields the centre on the last try.
	FRandomStream Stream(1);
	FVector Out;
	EXPECT_FALSE(VormekMonster::FindSpawnLocation(World, {5000, 5000, 10}, 17, 2001, Stream, Out));
	Floor->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	// The pad is 40 x 40 units in a disc of radius 100000, so a random pick has practically no
	// chance of hitting it. Success therefore shows the final try at the exact centre.
	AddBox("Pad", FVector(380, -420, -20), FVector(420, -380, 0));
	EXPECT_TRUE(VormekMonster::FindSpawnLocation(World, {400, -400, 100000}, 17, 2001, Stream, Out));
	EXPECT_TRUE(Out.Equals(FVector(400, -400, 0), 1e-6)) << Out.ToString();
}

TEST_F(FMonsterWorldFixture, RespawnRestoresLifeOnTheDiscAndRetriesWithoutFloor)
{
	FScopedLogCapture Log;
	ASSERT_EQ(VormekMonster::PlaceZoneMonsters(World), 3);
	// The second monster belongs to the point at (600, -600), which is the one checked below.
	AVormekMonster* Monster = GetMonsters()[1];
	Monster->Vitals.Health = 0;
	Monster->PlaceOnFloor();
	EXPECT_EQ(Monster->Vitals, (FVormekVitals{500, 500}));
	const FVector Location = Monster->GetActorLocation();
	EXPECT_LE((FVector2D(Location.X, Location.Y) - FVector2D(600, -600)).Size(), 50.0 + 1e-6);
	EXPECT_EQ(FVector(Monster->Leg.To), Location);
	const float Next = World->GetTimerManager().GetTimerRemaining(Monster->WanderTimer);
	EXPECT_GE(Next, 3.0f);
	EXPECT_LE(Next, 10.0f);

	// Without a floor the monster has to stay dead. The retry after 5 seconds uses the same timer
	// as wandering, so a monster waiting to respawn does not wander as well.
	Floor->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Monster->Vitals.Health = 0;
	Monster->PlaceOnFloor();
	EXPECT_EQ(Monster->Vitals.Health, 0);
	EXPECT_FLOAT_EQ(World->GetTimerManager().GetTimerRemaining(Monster->WanderTimer), 5.0f);
}

TEST_F(FMonsterWorldFixture, WanderWalksReachablePointsAndWaitsOutControlEffects)
{
	FScopedLogCapture Log;
	ASSERT_EQ(VormekMonster::PlaceZoneMonsters(World), 3);
	AVormekMonster* Monster = GetMonsters()[0];
	// The table's radius of 50 leaves little room to walk. With 300 around (200, -200) part of the
	// disc falls off the terrain, so unreachable destinations come up as candidates too.
	Monster->SpawnPoint.Radius = 300.0;
	for (int32 Step = 0; Step < 5; ++Step)
	{
		const FVormekMonsterLeg Before = Monster->Leg;
		Monster->Wander();
		// World time does not advance inside this loop, so each new leg must start from the
		// planned end of the last one.
		EXPECT_EQ(FVector(Monster->Leg.From), FVector(Before.To));
		EXPECT_TRUE(VormekMonster::IsPathClear(World, Monster->Leg.From, Monster->Leg.To, 17, 2001));
		// Walking speed is 150 units a second over flat distance, so 300 units take 2 seconds.
		EXPECT_NEAR(Monster->Leg.MoveSeconds, FVector::Dist2D(Monster->Leg.From, Monster->Leg.To) / 150.0, 1e-3);
		const float Next = World->GetTimerManager().GetTimerRemaining(Monster->WanderTimer);
		// The pause of 3 to 10 seconds begins when the walk ends, so the walking time is added to
		// both bounds.
		EXPECT_GE(Next, 3.0f + Monster->Leg.MoveSeconds - 1e-3f);
		EXPECT_LE(Next, 10.0f + Monster->Leg.MoveSeconds + 1e-3f);
	}

	const FVormekMonsterLeg Held = Monster->Leg;
	Monster->Statuses.push_back(FVormekStatus{1, 2010, 0, 0, 100.0});
	// While the status holds the monster, the leg must stay untouched and the timer asks again
	// every half second.
	Monster->Wander();
	EXPECT_EQ(Monster->Leg, Held);
	EXPECT_FLOAT_EQ(World->GetTimerManager().GetTimerRemaining(Monster->WanderTimer), 0.5f);

	// Giving up a chase stands the monster, heals it and wanders again after a second.
	Monster->StartLeg(FVector(200, -200, 0), FVector(500, -200, 0), 150.0);
	EXPECT_FLOAT_EQ(Monster->FacingYaw, 0.0f);
	World->TimeSeconds = 1.0;
	Monster->Vitals.Health = 10;
	Monster->GiveUpChase();
	EXPECT_EQ(FVector(Monster->Leg.To), FVector(350, -200, 0));
	EXPECT_EQ(Monster->Leg.MoveSeconds, 0.0f);
	EXPECT_EQ(Monster->Vitals.Health, 500);
	EXPECT_FLOAT_EQ(World->GetTimerManager().GetTimerRemaining(Monster->WanderTimer), 1.0f);
}

TEST_F(FMonsterWorldFixture, SummonsCarryTheirDropsAndRefuseWhatTheyCannotMake)
{
	FScopedLogCapture Log;
	std::string Error;
	EXPECT_EQ(VormekMonster::SummonMonster(nullptr, 2001, FVector(), {}, Error), nullptr);
	EXPECT_EQ(Error, "Mundo indisponível.");
	EXPECT_EQ(VormekMonster::SummonMonster(World, 2999, FVector(300, -300, 500), {}, Error), nullptr);
	EXPECT_EQ(Error, "O monstro 2999 não existe neste mapa.");
	// The earlier summon could read the table. That a valid id now fails with another message
	// shows that the file is read afresh on each summon.
	WriteSpawnTable(nullptr);
	EXPECT_EQ(VormekMonster::SummonMonster(World, 2001, FVector(300, -300, 500), {}, Error), nullptr);
	EXPECT_EQ(Error, "Tabela de monstros do mapa indisponível.");
	EXPECT_EQ(VormekMonster::PlaceZoneMonsters(World), 0);
	EXPECT_TRUE(Logged(Log, "Vormek monsters: invalid or missing "));
	EXPECT_TRUE(GetMonsters().empty());

	WriteSpawnTable(SpawnTable);
	// Error still holds the previous message, so it is emptied to show that a successful summon
	// writes nothing into it.
	Error.clear();
	AVormekMonster* Monster = VormekMonster::SummonMonster(World, 2001, FVector(300, -300, 500), {{7101, 3}}, Error);
	ASSERT_NE(Monster, nullptr);
	EXPECT_EQ(Error, "");
	EXPECT_TRUE(Monster->GetActorLocation().Equals(FVector(300, -300, 0), 1e-6)) << "settled on the floor";
	EXPECT_TRUE(Monster->bSummoned);
	EXPECT_EQ(Monster->SummonDrops, (std::vector<FVormekGmSummonDrop>{{7101, 3}}));
	// A summoned monster gets the requested spot as its own spawn point, with a radius of 300
	// instead of one from the table.
	EXPECT_EQ(Monster->SpawnPoint, (FVormekSpawnPoint{300, -300, 300}));
	EXPECT_EQ(Monster->RespawnMin, 10.0f) << "summons keep the default respawn";
	EXPECT_EQ(Monster->Vitals, (FVormekVitals{500, 500}));
	EXPECT_TRUE(Logged(Log, "Vormek GM: summoned Vasabhum (2001) at X=300.000 Y=-300.000 Z=0.000 with 1 drops"));
}

TEST_F(FMonsterWorldFixture, TheLoopClipFollowsTheLegAndOneShotClipsAndDeathTakePrecedence)
{
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>();
	// A new monster's body: no collision, no shadow, posed only while it is seen.
	ASSERT_NE(Monster->Body, nullptr);
	EXPECT_EQ(Monster->Body->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
	EXPECT_FALSE(Monster->Body->bCastShadow);
	EXPECT_EQ(Monster->Body->VisibilityBasedAnimTickOption, EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered);
	const auto MakeClip = [](const char* Name, float Length)
	{
		UAnimSequence* Clip = NewObject<UAnimSequence>(nullptr, nullptr, FName(Name));
		Clip->SequenceLength = Length;
		return Clip;
	};
	Monster->StandClip = MakeClip("Stand", 1.0f);
	Monster->WalkClip = MakeClip("Walk", 1.0f);
	Monster->RunClip = MakeClip("Run", 1.0f);
	Monster->HitClip = MakeClip("Hit", 0.5f);
	Monster->AttackClip = MakeClip("Attack", 0.8f);
	Monster->DieClip = MakeClip("Die", 2.0f);

	// The clip depends on the speed of the leg: 300 units in 2 seconds is 150 a second and counts
	// as walking, while the same distance in 1 second counts as running.
	Monster->Leg = FVormekMonsterLeg{FVector(0, 0, 0), FVector(300, 0, 0), 0.0, 2.0f};
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->WalkClip) << "150 units a second";
	EXPECT_EQ(Monster->GetActorRotation().Yaw, 0.0);
	Monster->Leg.MoveSeconds = 1.0f;
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->RunClip) << "300 units a second";
	UAnimSequence* Run = Monster->RunClip;
	// A model may lack a run clip; the walk clip then stands in for it at running speed.
	Monster->RunClip = nullptr;
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->WalkClip) << "no run clip";
	Monster->RunClip = Run;

	Monster->PlayOneShotClip(Monster->AttackClip);
	Monster->PlayOneShotClip(Monster->HitClip);
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->HitClip) << "the last one-shot clip wins";
	// At 1.5 both the one-second leg and the half-second hit clip, started at 0, are over, so the
	// standing clip is due.
	World->TimeSeconds = 1.5;
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->StandClip) << "the leg has ended; the loop clip resumes";

	Monster->Vitals.Health = 0;
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->DieClip);
	// The death clip began at 1.5 and lasts 2 seconds, so it ended at 3.5. It must stay in place
	// as long as health is 0 and give way once health returns.
	World->TimeSeconds = 5.0;
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->DieClip) << "stays on its last frame";
	Monster->Vitals.Health = 1;
	Monster->Tick(0.0f);
	EXPECT_EQ(Monster->PlayingClip, Monster->StandClip);
}

TEST(MonsterGeometry, ApproachAndLeash)
{
	// The approach stops 150 short of the target and covers at most 400 at a time. From 5000 away
	// that gives 400, from 300 away 300 - 150 = 150, and at 50 the monster is already close enough
	// and stays.
	EXPECT_EQ(VormekMonster::ComputeApproachPoint({0, 0}, {5000, 0}), FVector2D(400, 0));
	EXPECT_EQ(VormekMonster::ComputeApproachPoint({0, 0}, {300, 0}), FVector2D(150, 0));
	EXPECT_EQ(VormekMonster::ComputeApproachPoint({0, 0}, {50, 0}), FVector2D(0, 0));
	EXPECT_FALSE(VormekMonster::IsBeyondLeash({0, 0}, 2000, {2500, 0}, {2700, 0}));
	EXPECT_TRUE(VormekMonster::IsBeyondLeash({0, 0}, 2000, {3501, 0}, {3600, 0}));
	// With a range of 2000 and the third argument at home, 3000 is still allowed and 3001 is not:
	// a margin of 1000 beyond the range, limit included.
	EXPECT_TRUE(VormekMonster::IsBeyondLeash({0, 0}, 2000, {0, 0}, {3001, 0}));
	EXPECT_FALSE(VormekMonster::IsBeyondLeash({0, 0}, 2000, {0, 0}, {3000, 0}));
}

TEST(MonsterAssets, PathsDropTheSkPrefixFromTheFolderOnly)
{
	EXPECT_EQ(VormekMonster::GetMonsterMeshPath("SK_MON_Varaha"),
		"/Game/Generated/Monsters/MON_Varaha/SK_MON_Varaha.SK_MON_Varaha");
	// The prefix is recognised in lower case as well. It is dropped from the folder name, while
	// the asset name keeps it exactly as written.
	EXPECT_EQ(VormekMonster::GetMonsterClipPath("sk_MON_Varaha", "WLK"),
		"/Game/Generated/Monsters/MON_Varaha/sk_MON_VarahaWLK.sk_MON_VarahaWLK");
	EXPECT_EQ(VormekMonster::GetMonsterMeshPath("MON_Plain"), "/Game/Generated/Monsters/MON_Plain/MON_Plain.MON_Plain");
}
