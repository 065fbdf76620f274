// Combat through the actors on a dedicated zone server with clients over the loopback network:
// monsters that aggro, swing and kill, the respawn at the ground's standing point, the movement
// lock seen by the owning client, the auto-attack driven by the client's request, kill credit,
// the protections of a hit, and the statuses that tick on monsters.
#include "Character/VormekCharacter.h"
#include "Combat/VormekSkillDefense.h"
#include "Framework/UnitTests/LoopbackZone.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekProcessTables.h"
#include "Skills/VormekSkills.h"
#include "World/UnitTests/ZoneTestFloor.h"
#include "World/VormekDropSpawner.h"
#include "World/VormekMonster.h"
#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Engine.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace
{
// A zone ground with a flat terrain from (100, -100) to (700, -700) and its spawn point at
// (400, -400); the origin lies off the map, so a respawn stands at the spawn point.
class ACombatTestGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(ACombatTestGround, AActor)

public:
	ACombatTestGround() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
	int32 GetGroundZoneId() const override { return 1; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }
	// Public because the zone's set-up fills both after spawning the ground; until then they hold
	// defaults.
	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

// A monster without rows in the table of special attacks.
constexpr int32 TestMonsterId = 2001;

// Every job row and the test monster; row 1 (player on monster) and row 2 (monster on player) use
// one share triple each.
std::string JudgmentDocument(const char* PlayerOnMonster, const char* MonsterOnPlayer)
{
	// Gathers one entry for each class pair: 0 and 1 pair with 0 to 3, 2 pairs with 0 to 7, which
	// makes 4 + 4 + 8 = 16 entries with equal coefficients.
	std::string Coefficients;
	for (int32 Class1 = 0; Class1 <= 2; ++Class1)
	{
		for (int32 Class2 = 0; Class2 <= (Class1 == 2 ? 7 : 3); ++Class2)
		{
			// The comma depends on the text so far and not on a loop index, because Class2 starts
			// again at 0 for each Class1.
			Coefficients += Printf("%s\"%d:%d\":[20,20,0]", Coefficients.empty() ? "" : ",", Class1, Class2);
		}
	}
	std::string Rows;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		// In the tests below a triple of [0,100,0] makes every blow a plain hit and [0,0,100]
		// makes every blow evaded. Rows 0 and 3 stay at plain hits whatever the caller passes.
		const char* Cell = Row == 1 ? PlayerOnMonster : Row == 2 ? MonsterOnPlayer : "[0,100,0]";
		std::string Cells;
		// All ten bands of a row get the same cell, so the outcome does not depend on which band a
		// fight falls into.
		for (int32 Band = 0; Band < 10; ++Band)
		{
			Cells += std::string(Band ? "," : "") + Cell;
		}
		Rows += std::string(Row ? "," : "") + "[" + Cells + "]";
	}
	// The entry for 2356 is there for the special slot test, which gives its monster that id. The
	// arguments must follow the order of the placeholders: coefficients, monster id, rows.
	return Printf(
		R"({"schema_version":1,"coefficients":{%s},"monsters":{"%d":[20,20,0],"2356":[20,20,0]},"equipment":{},)"
		R"("judgments":[%s],"sets":[]})",
		Coefficients.c_str(), TestMonsterId, Rows.c_str());
}

// Points the project at a combat judgment document of the test's own; a base of the zone, so
// the catalogs read it from the start.
struct FCombatContent
{
	FCombatContent(const char* PlayerOnMonster, const char* MonsterOnPlayer)
	{
		// The running test's name is part of the path, so each test writes its own document. It
		// also means that this object can only be built while a test is running.
		Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
			(std::string("CombatNet-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(Project / "Content" / "Rules");
		// An ASSERT cannot be used in a constructor because it returns a value-less return from
		// the function; EXPECT records the failure and goes on.
		EXPECT_TRUE(FFileHelper::SaveStringToFile(JudgmentDocument(PlayerOnMonster, MonsterOnPlayer),
			(Project / "Content" / "Rules" / "CombatJudgment.json").string()));
		FPaths::SetProjectDirOverride(Project.string());
		// Comes after the override, so tables read earlier in the process are dropped and the next
		// read finds the test's document.
		VormekProcessTables::ResetAll();
	}
	~FCombatContent()
	{
		// Undoes the override before the tables are dropped, so later tests read the project's own
		// files again. FCombatZone destroys its zone base first, so the zone no longer runs at
		// this point.
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}
	std::filesystem::path Project;
	// Placed by the zone's set-up; here so that it is set before the zone is built.
	ACombatTestGround* Ground = nullptr;
};

VormekTest::FLoopbackZoneOptions CombatZoneOptions(ACombatTestGround*& OutGround)
{
	VormekTest::FLoopbackZoneOptions Options;
	// The lambda runs later, while the zone is being built. It captures what OutGround refers to,
	// the caller's pointer, so that pointer must live at least as long as the options are used.
	Options.PopulateServer = [&OutGround](UWorld* World)
	{
		OutGround = World->SpawnActor<ACombatTestGround>();
		// A size of 8 needs 8 x 8 = 64 height samples, and at two bytes each that is the 128 zero
		// bytes passed here. Minimum and maximum height are both 0, which keeps the ground flat.
		EXPECT_TRUE(VormekGround::ParseTerrainMeta(OutGround->Terrain,
			R"({"size":8,"sectionsPerSide":1,"minHeight":0,"maxHeight":0,"cellCm":100,"cmPerUnit":1,)"
			R"("spawnX":400,"spawnY":-400})",
			std::vector<uint8>(128, 0)));
		OutGround->NavGrid.Width = 8;
		OutGround->NavGrid.Height = 8;
		// The cell count has to equal Width times Height, here 8 x 8 = 64.
		OutGround->NavGrid.Cells.assign(64, 0);
	};
	return Options;
}

// Joins the test content to a running server with loopback clients. The order of the bases
// matters: the content comes first, so the document is in place and Ground already holds null when
// the zone's set-up stores the spawned ground in it. The other way round, the member's initializer
// would wipe that pointer.
class FCombatZone : public FCombatContent, public VormekTest::FLoopbackZone
{
public:
	// By default both sides land plain hits only, so the tests can work out damage without chance.
	explicit FCombatZone(const char* PlayerOnMonster = "[0,100,0]", const char* MonsterOnPlayer = "[0,100,0]")
		: FCombatContent(PlayerOnMonster, MonsterOnPlayer)
		, FLoopbackZone(CombatZoneOptions(Ground))
	{
	}

	static APlayerController* Controller(UGameInstance* Client) { return LocalController(Client); }
	static AVormekCharacter* Own(UGameInstance* Client) { return OwnCharacter(Client); }
	static UGameNetDriver* Driver(UGameInstance* Client) { return ClientDriver(Client); }
	// The server's character of a joined client.
	AVormekCharacter* Joined(UGameInstance* Client)
	{
		// The client must hold its own character before the join counts as done. A timeout is only
		// recorded here, so callers still check the returned pointer.
		EXPECT_TRUE(StepUntil([&] { return Own(Client) != nullptr; }));
		return ServerCharacter(Client);
	}

	// Spawns on the server a monster whose numbers are fixed, so that blows and rewards can be
	// counted. Tests change single fields afterwards, such as the id or the damage.
	AVormekMonster* SpawnMonster(const FVector& Where, int32 Health = 1000)
	{
		AVormekMonster* Monster = ServerWorld->SpawnActor<AVormekMonster>(Where, FRotator::ZeroRotator);
		Monster->MonsterId = TestMonsterId;
		Monster->DisplayName = "Vasabhum";
		Monster->Vitals = {Health, Health};
		// A leg that starts and ends at the same point keeps the monster standing where it was
		// put.
		Monster->Leg.From = Monster->Leg.To = Where;
		Monster->SpawnPoint = {Where.X, Where.Y, 500.0};
		// Equal bounds leave nothing to the damage roll.
		Monster->DamageMin = Monster->DamageMax = 30;
		Monster->Gold = 13;
		// Both bounds lie under 8 s on purpose: the kill test shows that the longer minimum wins.
		Monster->RespawnMin = 2.0f;
		Monster->RespawnMax = 5.0f;
		return Monster;
	}
};

// Both death and stun take away the movement mode, so this one check serves the server's character
// and a client's copy alike.
bool IsLocked(const AVormekCharacter* Character)
{
	return Character->GetCharacterMovement()->MovementMode == MOVE_None;
}
} // namespace

TEST(CombatNet, AMonsterThatIsHitChasesSwingsAndKillsAndTheCharacterRespawnsAtTheStandingPoint)
{
	FCombatZone Zone;
	UGameInstance* Owner = Zone.AddClient();
	UGameInstance* Other = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	AVormekCharacter* Bystander = Zone.Joined(Other);
	ASSERT_TRUE(Character && Bystander);
	Character->SetActorLocation(FVector(300.0, -300.0, 100.0));
	Bystander->SetActorLocation(FVector(300.0, -500.0, 100.0));
	// 100 units from the character, so the monster can swing without having to walk far.
	AVormekMonster* Monster = Zone.SpawnMonster(FVector(400.0, -300.0, 100.0));
	Zone.Step(3);

	// A hit that does not kill makes the monster take the character as its target.
	EXPECT_FALSE(Monster->ReceivePlayerDamage(10, Character));
	EXPECT_EQ(Monster->Target.Get(), Character);
	EXPECT_EQ(Monster->Vitals.Health, 990);
	// Taken as a baseline because AttackCount is a byte that may wrap. The difference is cast back
	// to a byte below: from 250 to 1 is -249, which becomes 7.
	const uint8 Swings = Monster->AttackCount;
	// It swings within reach every 1.8 s for 30 (no defense) until the 200 of life are gone.
	ASSERT_TRUE(Zone.StepUntil([&] { return Character->Vitals.Health < 1; }, 30 * 20));
	// Six blows of 30 take 180 of the 200 life and the seventh kills, so seven swings are the
	// least that can do it.
	EXPECT_GE(uint8(Monster->AttackCount - Swings), 7);
	EXPECT_FALSE(Character->AttackTarget.Get());
	EXPECT_TRUE(IsLocked(Character));
	// Everyone sees the death; the owner's own copy cannot walk either.
	AVormekCharacter* Mine = FCombatZone::Own(Owner);
	AVormekCharacter* Seen = Zone.CopyOf(Other, Character);
	ASSERT_TRUE(Seen);
	// The clients learn of the death a little after the server, so the test waits for both copies
	// before reading them.
	ASSERT_TRUE(Zone.StepUntil([&] { return Mine->Vitals.Health < 1 && Seen->Vitals.Health < 1; }));
	EXPECT_TRUE(IsLocked(Mine));
	EXPECT_GE(Seen->HitTakenCount, 7);

	// A dead character is given up: the monster goes home at full life.
	Zone.Step(10);
	// The ten steps before this last a third of a second, enough for one of the monster's 0.25 s
	// chase steps to notice that its target is dead.
	EXPECT_EQ(Monster->Target.Get(), nullptr);
	EXPECT_EQ(Monster->Vitals.Health, 1000);

	// Five seconds after death it stands at the ground's spawn point, on the floor, at full life.
	ASSERT_TRUE(Zone.StepUntil([&] { return Character->Vitals.Health > 0; }, 30 * 6));
	EXPECT_EQ(Character->Vitals.Health, Character->Vitals.MaxHealth);
	EXPECT_NEAR(Character->GetActorLocation().X, 400.0, 1.0);
	EXPECT_NEAR(Character->GetActorLocation().Y, -400.0, 1.0);
	EXPECT_NEAR(Character->GetActorLocation().Z, 120.0, 1.0);
	EXPECT_FALSE(IsLocked(Character));
	// The unlock on the owner's side follows the replicated life, so it is waited for separately.
	ASSERT_TRUE(Zone.StepUntil([&] { return Mine->Vitals.Health > 0; }));
	EXPECT_FALSE(IsLocked(Mine));
}

TEST(CombatNet, TheOwnersAttackRequestDrivesTheAutoAttackToTheKillAndCreditsIt)
{
	FCombatZone Zone;
	UGameInstance* Owner = Zone.AddClient();
	UGameInstance* Other = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	AVormekCharacter* Bystander = Zone.Joined(Other);
	ASSERT_TRUE(Character && Bystander);
	Character->SetActorLocation(FVector(300.0, -300.0, 100.0));
	Bystander->SetActorLocation(FVector(300.0, -500.0, 100.0));
	// 150 units away, inside the 250 reach of bare hands, and with only 40 life so that a few
	// blows kill it.
	AVormekMonster* Near = Zone.SpawnMonster(FVector(450.0, -300.0, 100.0), 40);
	AVormekMonster* Far = Zone.SpawnMonster(FVector(3302.0, -300.0, 100.0));
	// A client names its target by its own copy of the monster, so both copies must exist before
	// the requests below.
	ASSERT_TRUE(Zone.StepUntil([&] { return Zone.CopyOf(Owner, Near) && Zone.CopyOf(Owner, Far); }));

	// 3001 units away: refused, which clears the target; nobody else may choose for the owner.
	AVormekCharacter* Mine = FCombatZone::Own(Owner);
	// Called on the client's copy, so the request travels to the server; the ten steps after it
	// give it time to arrive and be judged.
	Mine->ServerSetAttackTarget(Zone.CopyOf(Owner, Far));
	Zone.Step(10);
	EXPECT_FALSE(Character->AttackTarget.Get());
	// The same request made by a client that does not own the character must leave the server's
	// target empty.
	Zone.CopyOf(Other, Character)->ServerSetAttackTarget(Zone.CopyOf(Other, Near));
	Zone.Step(10);
	EXPECT_FALSE(Character->AttackTarget.Get());

	AVormekCharacter* Seen = Zone.CopyOf(Other, Character);
	const uint8 SeenSwings = Seen->AttackCount;
	Mine->ServerSetAttackTarget(Zone.CopyOf(Owner, Near));
	// A first wound counts as proof as well as the target itself, so the wait does not depend on
	// catching the target between two steps.
	ASSERT_TRUE(Zone.StepUntil([&] { return Character->AttackTarget.Get() || Near->Vitals.Health < 40; }));
	EXPECT_TRUE(Character->bWeaponDrawn);
	// Bare hands deal 6..12 (and a quarter of Muscle) per swing, about a second apart.
	ASSERT_TRUE(Zone.StepUntil([&] { return Near->Vitals.Health < 1; }, 30 * 12));
	EXPECT_FALSE(Character->AttackTarget.Get());
	// Exactly the Gold that SpawnMonster gives, so the kill was credited once.
	EXPECT_EQ(Character->Gold, 13);
	// Up to 19 damage a blow, two blows take at most 38 of the 40 life, so at least three are
	// needed.
	EXPECT_GE(Near->HitCount, 3);
	// Waits because the bystander's copy receives the swing counter after the server has raised
	// it.
	EXPECT_TRUE(Zone.StepUntil([&] { return uint8(Seen->AttackCount - SeenSwings) >= 3; }));
	// The dead monster comes back no sooner than 8 s (its own range says 2 to 5).
	Zone.Step(30 * 7);
	// Seven seconds have passed and the monster is still dead; the wait below allows two more,
	// which puts the return around the 8 s mark.
	EXPECT_LT(Near->Vitals.Health, 1);
	ASSERT_TRUE(Zone.StepUntil([&] { return Near->Vitals.Health > 0; }, 30 * 2));
	EXPECT_EQ(Near->Vitals.Health, 40);
}

TEST(CombatNet, ASpecialAttackStunsAndTheLockHoldsOnServerAndOwnerUntilItEnds)
{
	FCombatZone Zone;
	UGameInstance* Owner = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	ASSERT_TRUE(Character);
	Character->SetActorLocation(FVector(300.0, -300.0, 100.0));
	AVormekMonster* Monster = Zone.SpawnMonster(FVector(400.0, -300.0, 100.0));
	// A normal swing of 1 cannot be confused with the skill's damage, which is near two thousand.
	Monster->DamageMin = Monster->DamageMax = 1;
	Monster->MonsterId = 2090;
	Zone.Step(3);

	// Monster 2090 has only slot 2 (skill 41430: 1990..2388 and a certain 2 s stun).
	EXPECT_FALSE(Monster->PerformAttack(Character, 1));
	// Enough life to outlast the largest roll of 2388, since a killing hit would apply no stun.
	Character->Vitals = {5000, 5000};
	// The attack is called directly on the server, so neither the swing timer nor the choice of
	// slot plays a part.
	ASSERT_TRUE(Monster->PerformAttack(Character, 2));
	const int32 Taken = 5000 - Character->Vitals.Health;
	EXPECT_GE(Taken, 1990);
	EXPECT_LE(Taken, 2388);
	EXPECT_EQ(Character->StunCode, 2010);
	// The end of the stun is a time on the server world's clock, hence the subtraction.
	EXPECT_NEAR(Character->StunEndsAt - Zone.ServerWorld->GetTimeSeconds(), 2.0, 0.001);
	EXPECT_TRUE(IsLocked(Character));
	AVormekCharacter* Mine = FCombatZone::Own(Owner);
	ASSERT_TRUE(Zone.StepUntil([&] { return Mine->StunCode == 2010; }));
	EXPECT_TRUE(IsLocked(Mine));
	// The server's tick ends the stun and the owner walks again.
	ASSERT_TRUE(Zone.StepUntil([&] { return Character->StunEndsAt == 0.0; }, 30 * 3));
	// Clearing the stun has to give the movement mode back, first on the server and then, once
	// replicated, on the owner's copy.
	EXPECT_FALSE(IsLocked(Character));
	ASSERT_TRUE(Zone.StepUntil([&] { return Mine->StunEndsAt == 0.0; }));
	EXPECT_FALSE(IsLocked(Mine));

	// Normal swings of a monster without a slot-0 row use its group's damage and no status.
	Character->Vitals = {5000, 5000};
	// Slot 0 is the normal swing, which succeeds even without a table row and takes the 1 damage
	// set above: 5000 becomes 4999.
	ASSERT_TRUE(Monster->PerformAttack(Character, 0));
	EXPECT_EQ(Character->Vitals.Health, 4999);
	EXPECT_EQ(Character->StunCode, 0);
}

TEST(CombatNet, EvadedBlowsSpendTheSwingAndMonsterBlowsThatMissDealNothing)
{
	// The third share is 100 on both rows, so every blow in either direction is evaded.
	FCombatZone Zone("[0,0,100]", "[0,0,100]");
	UGameInstance* Owner = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	ASSERT_TRUE(Character);
	Character->SetActorLocation(FVector(300.0, -300.0, 100.0));
	AVormekMonster* Monster = Zone.SpawnMonster(FVector(400.0, -300.0, 100.0));
	Zone.Step(3);
	FCombatZone::Own(Owner)->ServerSetAttackTarget(Zone.CopyOf(Owner, Monster));
	ASSERT_TRUE(Zone.StepUntil([&] { return Character->AttackCount >= 3; }, 30 * 6));
	// Three swings were spent and the monster is still at full life, so the counter rises whether
	// or not a blow lands.
	EXPECT_EQ(Monster->Vitals.Health, 1000);
	// An evaded blow still makes the monster aggressive; its own blows miss as well.
	EXPECT_EQ(Monster->Target.Get(), Character);
	ASSERT_TRUE(Zone.StepUntil([&] { return Monster->AttackCount >= 2; }, 30 * 5));
	EXPECT_EQ(Character->Vitals.Health, Character->Vitals.MaxHealth);
	// A missed blow does not count as a hit taken, so clients have nothing to show for it.
	EXPECT_EQ(Character->HitTakenCount, 0);
}

TEST(CombatNet, StatusesTickOnTheMonsterAndTheirDamageCreditsTheCaster)
{
	FCombatZone Zone;
	UGameInstance* Owner = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	ASSERT_TRUE(Character);
	// Within the monster's reach: the damage of the statuses aggroes it, and it must not give up.
	Character->SetActorLocation(FVector(300.0, -300.0, 100.0));
	AVormekMonster* Monster = Zone.SpawnMonster(FVector(400.0, -300.0, 100.0), 25);
	// The table is shared by the whole process, so the test fills it by parsing a document. Only
	// TestMonsterId gets an entry, with an immunity of 256, which is 1 << 8.
	ASSERT_TRUE(VormekSkillDefense::ParseSkillDefenseTable(VormekSkillDefense::GetSkillDefenseTable(),
		Printf(R"({"schema_version":1,"pc_to_monster":[%s],"monsters":{"%d":{"armor":150,"immunity":256}}})",
			[]
			{
				// The returned string is a temporary that lives until the end of the full
				// expression, so the pointer from c_str stays valid while Printf reads it.
				std::string Zeros;
				// Writes 201 zeros, for the indexes 0 to 200; only the first goes without a comma.
				for (int32 Index = 0; Index < 201; ++Index)
				{
					Zeros += Index ? ",0" : "0";
				}
				return Zeros;
			}()
				.c_str(),
			TestMonsterId)));

	// Damage over time 5 per second for 10 s, a stun the monster is immune to (bit 8) and a slow.
	const FVormekSkillLevelDef Level{.Effects = {{55, 5, 5}, {2010, 100, 0}, {4441, 0, 1}},
		.DurationsMs = {10000, 5000, 5000},
		.Functions = {0, 0, 0}};
	// Three effects go in and two are counted: the stun fails on the immunity while the damage and
	// the slow stick.
	EXPECT_EQ(Monster->ApplySkillStatuses(9001, Level, Character), 2);
	EXPECT_FALSE(Monster->IsControlled());
	// A physical state of 10 per second for 3 s, halved by armor 150.
	FVormekStatus Physical;
	Physical.SkillId = 3245;
	Physical.Code = 1;
	Physical.Value = Physical.Value2 = 10;
	// Until is in seconds and LastPhysicalTickMs in milliseconds, both on the server's clock.
	// Starting the tick time at the present moment makes the first tick fall a full second later.
	Physical.Until = Zone.ServerWorld->GetTimeSeconds() + 3.0;
	Physical.PhysicalDurationMs = 3000;
	Physical.LastPhysicalTickMs = int64(Zone.ServerWorld->GetTimeSeconds() * 1000.0);
	// The first call is accepted; the same state offered again while it runs is turned down, so it
	// cannot be stacked.
	ASSERT_TRUE(Monster->ApplyPhysicalState(Physical, Character));
	EXPECT_FALSE(Monster->ApplyPhysicalState(Physical, Character));

	// Every client sees the statuses (the target panel lists them).
	ASSERT_TRUE(Zone.StepUntil(
		[&]
		{
			// The copy is looked up again on each step because it may not exist yet. The three
			// statuses are the damage over time, the slow and the physical state.
			AVormekMonster* Seen = Zone.CopyOf(Owner, Monster);
			return Seen && Seen->Statuses.size() == 3;
		}));
	// 25 of life: 5 + 5 per second and 5 more each physical second: the third second kills.
	ASSERT_TRUE(Zone.StepUntil([&] { return Monster->Vitals.Health < 1; }, 30 * 5));
	// Death has to clear the statuses and stop both timers, or they would go on ticking on a dead
	// monster.
	EXPECT_TRUE(Monster->Statuses.empty());
	// No weapon blow was struck, so this Gold can only come from the caster being remembered by
	// the statuses.
	EXPECT_EQ(Character->Gold, 13);
	EXPECT_FALSE(Zone.ServerWorld->GetTimerManager().IsTimerActive(Monster->StatusTimer));
	EXPECT_FALSE(Zone.ServerWorld->GetTimerManager().IsTimerActive(Monster->PhysicalTimer));
}

// Runs one character through a table of single hits, each with one protection set up. Nothing
// steps the zone between the cases, so the windows around Now stay open throughout.
TEST(CombatNet, AHitPassesTheProtectionsInOrder)
{
	FCombatZone Zone;
	UGameInstance* Owner = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	ASSERT_TRUE(Character);
	const double Now = Zone.ServerWorld->GetTimeSeconds();
	struct FCase
	{
		const char* Name;
		std::function<void(AVormekCharacter&)> Setup;
		int32 Damage;
		int32 Status;
		// Life lost out of 1000.
		int32 ExpectedLoss;
		// The stun code left on the character, or 0 when the protection also stopped the status.
		int32 ExpectedStun;
	};
	const std::vector<FCase> Cases = {
		{"plain", [](AVormekCharacter&) {}, 100, 0, 100, 0},
		{"defense 100 halves", [](AVormekCharacter& C) { C.EquipmentStats.Defense = 100; }, 100, 0, 50, 0},
		{"invulnerable: nothing, not even the stun",
			[Now](AVormekCharacter& C)
			{
				// A window is open from its start to its end, so it starts a second in the past.
				C.InvulnStartsAt = Now - 1;
				C.InvulnEndsAt = Now + 10;
			},
			100, 2010, 0, 0},
		{"a nullify charge eats the hit and its stun",
			[](AVormekCharacter& C)
			{
				// One charge is enough for one hit.
				C.NullifyHitCharges = 1;
				C.NullifyShieldSkill = 7;
			},
			100, 2010, 0, 0},
		{"a block still stuns",
			[Now](AVormekCharacter& C)
			{
				C.BlockBuffStartsAt = Now - 1;
				C.BlockBuffEndsAt = Now + 10;
				// The chance is capped at 100, so 150 means a certain block and the case does not
				// depend on a roll.
				C.BlockBuffPercent = 150;
			},
			100, 2010, 0, 2010},
		{"absorb 90 of 5 leaves 1",
			[Now](AVormekCharacter& C)
			{
				C.AbsorbBuffStartsAt = Now - 1;
				C.AbsorbBuffEndsAt = Now + 10;
				// The cap for absorption is 90, so 95 works as 90. Of a hit of 5 that would leave
				// 0.5, but a hit that gets through costs at least 1.
				C.AbsorbBuffPercent = 95;
			},
			5, 0, 1, 0},
		{"a mana shield of 50 with 30 TP passes 70",
			[](AVormekCharacter& C)
			{
				C.ManaShieldSkill = 1;
				C.ManaShieldPercent = 50;
				// Half of the 100 damage would go to the shield, but it can only take the 30 TP
				// there are, so 100 - 30 = 70 reach the life.
				C.Tp = {30, 100};
			},
			100, 0, 70, 0},
		{"an energy shield of 40 passes 60",
			[](AVormekCharacter& C)
			{
				C.EnergyShieldSkill = 1;
				// The shield takes its 40 points out of the 100, and the remaining 60 go through.
				C.EnergyShieldHp = 40;
			},
			100, 0, 60, 0},
		{"Barana against physical damage and the stun",
			[Now](AVormekCharacter& C)
			{
				C.BaranaStartsAt = Now - 1;
				C.BaranaEndsAt = Now + 10;
				// Bit 0 covers the physical damage and bit 8 the stun, the same bit as the
				// monster's immunity in the status test.
				C.BaranaMask = 1u | (1u << 8);
			},
			100, 2010, 0, 0},
		{"a killing hit applies no status", [](AVormekCharacter&) {}, 5000, 2010, 1000, 0},
	};
	for (const FCase& Case : Cases)
	{
		// A character with default values, used as the source of clean equipment numbers.
		AVormekCharacter Fresh;
		Character->Vitals = {1000, 1000};
		// One character serves all cases, so whatever a Setup can switch on has to be switched off
		// again here.
		Character->EquipmentStats = Fresh.EquipmentStats;
		Character->InvulnStartsAt = Character->InvulnEndsAt = 0.0;
		Character->BlockBuffStartsAt = Character->BlockBuffEndsAt = 0.0;
		Character->AbsorbBuffStartsAt = Character->AbsorbBuffEndsAt = 0.0;
		Character->BaranaStartsAt = Character->BaranaEndsAt = 0.0;
		// Zeroing these three is enough. ManaShieldPercent and EnergyShieldSkill keep their old
		// values, but without a skill or without points left the shields do nothing.
		Character->ManaShieldSkill = Character->EnergyShieldHp = Character->NullifyHitCharges = 0;
		Character->StunCode = 0;
		Character->StunEndsAt = 0.0;
		Case.Setup(*Character);
		// The 2000 is the duration in milliseconds and goes along only with a status. The hit has
		// no attacker.
		Character->ReceiveDamage(Case.Damage, Case.Status, Case.Status ? 2000 : 0, 0, nullptr);
		// The last case deals 5000 but costs only 1000, so life stops at 0 and does not go below
		// it.
		EXPECT_EQ(1000 - Character->Vitals.Health, Case.ExpectedLoss) << Case.Name;
		EXPECT_EQ(Character->StunCode, Case.ExpectedStun) << Case.Name;
	}
	// The killed character's respawn is waiting; a dead one takes no further hit.
	const uint8 Hits = Character->HitTakenCount;
	// This relies on the killing case being the last in the table, since the loop refills the life
	// before each case.
	Character->ReceiveDamage(10, 0);
	EXPECT_EQ(Character->HitTakenCount, Hits);
}

TEST(MonsterSpecialAttacks, TheTableHoldsEveryRowOnce)
{
	const std::vector<FVormekMonsterSpecialAttack>& Table = VormekMonster::GetSpecialAttacks();
	ASSERT_EQ(Table.size(), 191u);
	std::map<int32, int32> BySlot;
	std::map<int32, int32> ByCode;
	std::map<std::pair<int32, int32>, int32> Pairs;
	std::map<int32, int32> Monsters;
	for (const FVormekMonsterSpecialAttack& Row : Table)
	{
		// The maps start every key at 0, so an unknown slot or code would add a key and fail the
		// comparisons below.
		++BySlot[Row.Slot];
		++ByCode[Row.EffectCode];
		++Pairs[{Row.MonsterId, Row.Slot}];
		++Monsters[Row.MonsterId];
	}
	EXPECT_EQ(Monsters.size(), 178u);
	// As many distinct pairs as rows means that no monster has two rows for one slot, so a lookup
	// by monster and slot has one answer.
	EXPECT_EQ(Pairs.size(), 191u);
	// The counts add up to the table: 21 + 7 + 133 + 28 + 2 = 191, and so do the four effect codes
	// below.
	EXPECT_EQ(BySlot, (std::map<int32, int32>{{0, 21}, {1, 7}, {2, 133}, {3, 28}, {4, 2}}));
	EXPECT_EQ(ByCode, (std::map<int32, int32>{{2000, 30}, {2010, 68}, {2020, 45}, {4441, 48}}));

	const FVormekMonsterSpecialAttack* Root = VormekMonster::FindSpecialAttack(2071, 1);
	ASSERT_TRUE(Root);
	EXPECT_EQ(Root->SkillId, 41407);
	EXPECT_EQ(Root->EffectMs, 8000);
	EXPECT_EQ(Root->Chance, 80);
	const FVormekMonsterSpecialAttack* Slow = VormekMonster::FindSpecialAttack(2354, 3);
	ASSERT_TRUE(Slow);
	EXPECT_EQ(Slow->DamageMin, 285);
	EXPECT_EQ(Slow->DamageMax, 314);
	EXPECT_EQ(Slow->Value, 3);
	// The slots come back in ascending order, and a monster without special slots gives an empty
	// list.
	EXPECT_EQ(VormekMonster::GetSpecialSlots(2356), (std::vector<int32>{2, 3}));
	EXPECT_EQ(VormekMonster::GetSpecialSlots(2289), std::vector<int32>{});
	EXPECT_FALSE(VormekMonster::FindSpecialAttack(2090, 1));
}

namespace
{
// Records the trades that the character's tick cancels.
class ATradeWatchCharacter : public AVormekCharacter
{
	DECLARE_CLASS(ATradeWatchCharacter, AVormekCharacter)

public:
	std::vector<std::string> Cancelled;

protected:
	void CancelTrade(const std::string& Message) override
	{
		Cancelled.push_back(Message);
		// Without a partner the next frames have no trade to cancel, so one separation leaves one
		// message.
		TradePartner = nullptr;
	}
};
} // namespace

TEST(CharacterTick, TheServersFrameEndsSlowsTanHealsItemBuffsBagsMaximaAndFarTrades)
{
	// A plain world without zone or clients; the test ticks it by hand and must destroy it at the
	// end.
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	World->BeginPlay();
	ATradeWatchCharacter* Character = World->SpawnActor<ATradeWatchCharacter>();
	AVormekCharacter* Partner = World->SpawnActor<AVormekCharacter>(FVector(1000.0, 0.0, 0.0), FRotator::ZeroRotator);
	ASSERT_TRUE(Character && Partner);
	// One frame first, so that Now is above 0.0, the value an ended window is reset to.
	World->Tick(1.0f / 30.0f);
	const double Now = World->GetTimeSeconds();
	const float Running = Character->GetCharacterMovement()->MaxWalkSpeed;

	Character->SlowUnits = 3;
	Character->SlowEndsAt = Now + 0.5;
	// The slow is written straight into the fields, so the speed has to be worked out again by
	// hand. When it ends, the tick has to do that itself.
	Character->UpdateMovementSpeed();
	EXPECT_LT(Character->GetCharacterMovement()->MaxWalkSpeed, Running);
	Character->Vitals = {100, 200};
	// A fresh hit holds the one-second regeneration back, so only the Tan heals count.
	Character->LastHitTakenAt = Now;
	Character->TanStartsAt = Now;
	Character->TanEndsAt = Now + 3.0;
	Character->TanHealPerTick = 10;
	// The heals fall due 1, 2 and 3 s from Now. The last one coincides with the end of the window
	// and still counts, giving 100 + 3 x 10 = 130.
	Character->TanNextHealAt = Now + 1.0;
	FVormekStatus Buff;
	Buff.SkillId = 7001;
	Buff.Code = 4330;
	Buff.Value = 5;
	Buff.Until = Now + 1.0;
	Character->ItemState.Buffs = {Buff};
	// One second after the start of Unix time, so the expansion is long over and the first frame
	// resets it to 0.
	Character->ItemState.BagUntilUnix = 1;
	Character->MaxHpBuffSkill = 9;
	Character->MaxHpBuffStartsAt = Now;
	Character->MaxHpBuffEndsAt = Now + 2.0;
	Character->MaxHpBuffPercent = 50;
	Character->TradePartner = Partner;

	World->Tick(1.0f / 30.0f);
	EXPECT_EQ(Character->ItemState.BagUntilUnix, 0);
	// The 200 set above was only a placeholder; the frame replaces it by the computed maximum,
	// which includes the 50 percent buff.
	EXPECT_EQ(Character->Vitals.MaxHealth, Character->GetMaxHp());
	const int32 Buffed = Character->Vitals.MaxHealth;
	EXPECT_TRUE(Character->Cancelled.empty()) << "1000 units apart is close enough";
	// The character stands at x = 0, so the partner moves from 1000 to 1501 units away, and this
	// distance is too far for a trade.
	Partner->SetActorLocation(FVector(1501.0, 0.0, 0.0));
	// Four seconds of frames outlast the longest window above, the 3 s of the Tan heals.
	for (int32 Frame = 0; Frame < 30 * 4; ++Frame)
	{
		World->Tick(1.0f / 30.0f);
	}
	EXPECT_EQ(Character->Cancelled, std::vector<std::string>{"Troca cancelada: distancia excedida"});
	EXPECT_EQ(Character->SlowEndsAt, 0.0);
	EXPECT_EQ(Character->SlowUnits, 0);
	EXPECT_FLOAT_EQ(Character->GetCharacterMovement()->MaxWalkSpeed, Running);
	// Heals at 1, 2 and 3 s, then the window is cleared.
	EXPECT_EQ(Character->Vitals.Health, 130);
	EXPECT_EQ(Character->TanHealPerTick, 0);
	EXPECT_EQ(Character->TanEndsAt, 0.0);
	EXPECT_TRUE(Character->ItemState.Buffs.empty());
	EXPECT_EQ(Character->MaxHpBuffSkill, 0);
	// With the buff over, the maximum has dropped again without a call from the test.
	EXPECT_LT(Character->Vitals.MaxHealth, Buffed);
	EXPECT_EQ(Character->Vitals.MaxHealth, Character->GetMaxHp());
	World->DestroyWorld(false);
}

namespace
{
struct FDroppedItem
{
	FVector Location;
	int32 ItemId = 0;
	int32 Quantity = 0;
};
// The spawner below is a plain function without a context argument, so it records into a list that
// lives as long as the process. A test has to clear it before use.
std::vector<FDroppedItem>& DroppedItems()
{
	static std::vector<FDroppedItem> Items;
	return Items;
}
void RecordDroppedItem(UWorld*, const FVector& Location, int32 ItemId, int32 Quantity)
{
	DroppedItems().push_back({Location, ItemId, Quantity});
}
} // namespace

TEST(MonsterDeath, ASummonedMonsterDropsItsOwnItemsThroughTheSpawnerAndIsGoneAfterEightSeconds)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	World->BeginPlay();
	DroppedItems().clear();
	// The spawner is shared by the process, so the previous one is kept and put back at the end.
	const VormekDrops::FDroppedItemSpawner Previous = VormekDrops::SetDroppedItemSpawner(&RecordDroppedItem);
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>(FVector(500.0, -500.0, 30.0), FRotator::ZeroRotator);
	Monster->Leg.From = Monster->Leg.To = FVector(500.0, -500.0, 30.0);
	Monster->Vitals = {10, 10};
	Monster->bSummoned = true;
	// The second drop has a quantity of 0, which must arrive as a single item.
	Monster->SummonDrops = {{7101, 3}, {4001, 0}};
	Monster->Statuses = {FVormekStatus{9001, 55, 1, 1, 1000.0, 0}};

	// The return value says whether the hit killed. The 25 damage exceeds the 10 life, which ends
	// at 0 and not at -15; a kill without an attacker is allowed.
	EXPECT_TRUE(Monster->ReceivePlayerDamage(25, nullptr));
	EXPECT_EQ(Monster->Vitals.Health, 0);
	EXPECT_TRUE(Monster->Statuses.empty());
	EXPECT_FALSE(Monster->ReceivePlayerDamage(5, nullptr)) << "the dead are not hit again";
	// Stops the test on a wrong count, because the lines below index into the list.
	ASSERT_EQ(DroppedItems().size(), 2u);
	EXPECT_EQ(DroppedItems()[0].ItemId, 7101);
	EXPECT_EQ(DroppedItems()[0].Quantity, 3);
	EXPECT_EQ(DroppedItems()[1].Quantity, 1);
	// No floor here: the items lie at the death place, 20 above it.
	EXPECT_TRUE(DroppedItems()[1].Location.Equals(FVector(500.0, -500.0, 50.0), 0.01));
	// A summoned monster does not respawn: its actor is given 8 s to live, and it no longer
	// wanders.
	EXPECT_FLOAT_EQ(Monster->GetLifeSpan(), 8.0f);
	EXPECT_FALSE(World->GetTimerManager().IsTimerActive(Monster->WanderTimer));
	VormekDrops::SetDroppedItemSpawner(Previous);
	World->DestroyWorld(false);
}

namespace
{
// One character in a world of its own. Time moves only in the constructor, so the windows a test
// opens around Now stay open until it changes them.
struct FCharacterWorld
{
	FCharacterWorld()
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		Character = World->SpawnActor<AVormekCharacter>();
		World->Tick(0.5f);
		Now = World->GetTimeSeconds();
	}
	~FCharacterWorld() { World->DestroyWorld(false); }
	UWorld* World = nullptr;
	AVormekCharacter* Character = nullptr;
	double Now = 0.0;
};
} // namespace

TEST(CharacterCombatNumbers, IntervalsAndProtectionsFollowAttributesAndWindows)
{
	FCharacterWorld Scene;
	AVormekCharacter& C = *Scene.Character;
	const double Now = Scene.Now;
	C.Attributes.Nerve = 50;
	EXPECT_FLOAT_EQ(C.GetAttackInterval(Now), 1.0f);
	// More Nerve shortens the interval: 1 s at 50 and 0.5 s at 300.
	C.Attributes.Nerve = 300;
	EXPECT_FLOAT_EQ(C.GetAttackInterval(Now), 0.5f);
	C.AttackSpeedBuffStartsAt = Now - 1.0;
	C.AttackSpeedBuffEndsAt = Now + 1.0;
	C.AttackSpeedBuffAmount = 1000;
	EXPECT_FLOAT_EQ(C.GetAttackInterval(Now), 0.25f) << "halved, and never below 0.25";
	// The buff's window stays open, but an amount of 0 takes away its effect, so the next check
	// sees the penalty alone.
	C.AttackSpeedBuffAmount = 0;
	C.Attributes.Nerve = 50;
	C.KarmanStartsAt = Now - 1.0;
	C.KarmanEndsAt = Now + 1.0;
	// The penalty of 500 adds half a second to the 1 s of Nerve 50.
	C.KarmanAttackSpeedPenalty = 500;
	EXPECT_FLOAT_EQ(C.GetAttackInterval(Now), 1.5f);

	C.KarmanAbsorbPercent = 50;
	C.AbsorbBuffStartsAt = Now - 1.0;
	C.AbsorbBuffEndsAt = Now + 1.0;
	C.AbsorbBuffPercent = 60;
	// The two sources add up to 50 + 60 = 110, and the sum is capped at 90.
	EXPECT_EQ(C.GetAbsorbPercent(Now), 90);
	C.BlockBuffStartsAt = Now - 1.0;
	C.BlockBuffEndsAt = Now + 1.0;
	C.BlockBuffPercent = 150;
	EXPECT_EQ(C.GetBlockChance(Now), 100);
	// The end of a window does not belong to it: exactly at Now + 1 the chance is already 0.
	EXPECT_EQ(C.GetBlockChance(Now + 1.0), 0) << "the window has ended";

	C.EquipmentStats.Defense = 100;
	C.DefenseBuffStartsAt = Now - 1.0;
	C.DefenseBuffEndsAt = Now + 1.0;
	C.DefenseBuffPercent = 20;
	C.KarmanDefensePercent = 30;
	FVormekStatus Stone;
	Stone.Code = 4330;
	Stone.Value = 10;
	Stone.Until = Now + 1.0;
	C.ItemState.Buffs = {Stone};
	// The stone's flat 10 is added before the percentages, and these are summed: 20 + 30 = 50, so
	// 110 becomes 165.
	EXPECT_EQ(C.GetDefense(Now), 165) << "(100 + 10) + 50 percent";
	EXPECT_EQ(C.GetDefense(Now + 2.0), 100) << "an item buff past its end adds nothing";

	C.Level = 0;
	C.Attributes.Heart = 0;
	// GetMaxHp takes no time argument, so the Karman window is closed here to keep it out of the
	// numbers below.
	C.KarmanStartsAt = C.KarmanEndsAt = 0.0;
	EXPECT_EQ(C.GetMaxHp(), 104) << "level 0 counts as level 1";
	C.AtmaratiStartsAt = Now - 1.0;
	C.AtmaratiEndsAt = Now + 1.0;
	C.AtmaratiMaxHpCutPercent = 95;
	// 90 percent of 104 is 93.6, and the fraction is dropped, so 93 are cut and 11 remain.
	EXPECT_EQ(C.GetMaxHp(), 104 - 93) << "a cut of 95 cuts 90 percent";
	C.Vitals = {101, 101};
	EXPECT_EQ(C.GetHpRegenPerTick(Now), 4);
	C.Tp = {10, 50};
	EXPECT_EQ(C.GetTpRegenPerTick(true, Now), 2);
	EXPECT_EQ(C.GetTpRegenPerTick(false, Now), 1);
	C.Tp = {0, 0};
	// Even with a maximum of 0 the tick gives 1, so regeneration has a floor.
	EXPECT_EQ(C.GetTpRegenPerTick(false, Now), 1);
	C.KatinStartsAt = Now - 1.0;
	C.KatinEndsAt = Now + 1.0;
	C.KatinHeartPenalty = 50;
	C.Attributes.Heart = 12;
	FVormekAttributes Effective;
	C.GetEffectiveAttributes(Effective);
	// 12 - 50 would be -38; an effective attribute stops at 0.
	EXPECT_EQ(Effective.Heart, 0);
	EXPECT_DOUBLE_EQ(C.GetAttackReachCm(), 250.0) << "bare hands";
}

TEST(CharacterCombatNumbers, TheWeaponRollWidensCutsAndTakesUpTheUtaBonusOnce)
{
	FCharacterWorld Scene;
	AVormekCharacter& C = *Scene.Character;
	const double Now = Scene.Now;
	// Takes the attribute's share out, so the rolls show the bare-handed range of 6 to 12 alone.
	C.Attributes.Muscle = 0;
	for (int32 Blow = 0; Blow < 200; ++Blow)
	{
		const int32 Damage = C.RollAttackDamage();
		ASSERT_GE(Damage, 6);
		ASSERT_LE(Damage, 12);
	}
	C.Attributes.Muscle = 9;
	C.EquipmentStats.bArmed = true;
	// Equal bounds fix the weapon's roll at 10, so any difference below comes from a bonus or a
	// cut.
	C.EquipmentStats.DamageMin = C.EquipmentStats.DamageMax = 10;
	// 9 / 4 is 2 in whole numbers, so 10 becomes 12.
	EXPECT_EQ(C.RollAttackDamage(), 12) << "a quarter of Muscle";
	C.Attributes.Muscle = -8;
	// A negative Muscle adds nothing; it does not pull the damage down to 8.
	EXPECT_EQ(C.RollAttackDamage(), 10);

	FVormekStatus Widen;
	Widen.Code = 4100;
	Widen.Function = 1;
	// Lowers the minimum by 150 percent: 10 becomes -5, which is held at 0. Value2 is 0 and leaves
	// the maximum at 20.
	Widen.Value = -150;
	Widen.Value2 = 0;
	Widen.Until = Now + 100.0;
	C.ItemState.Buffs = {Widen};
	C.EquipmentStats.DamageMax = 20;
	int32 Lowest = 100;
	int32 Highest = 0;
	// Enough blows to meet both ends of the range. With even rolls over 21 values, the chance of
	// missing a given end 400 times is about three in a billion.
	for (int32 Blow = 0; Blow < 400; ++Blow)
	{
		const int32 Damage = C.RollAttackDamage();
		Lowest = std::min(Lowest, Damage);
		Highest = std::max(Highest, Damage);
	}
	EXPECT_EQ(Lowest, 0);
	EXPECT_EQ(Highest, 20);
	C.ItemState.Buffs.clear();
	C.EquipmentStats.DamageMax = 10;

	C.KarmanStartsAt = Now - 1.0;
	C.KarmanEndsAt = Now + 1.0;
	C.KarmanDamageCutPercent = 120;
	// The cut of 120 counts as 99.
	EXPECT_EQ(C.RollAttackDamage(), 1) << "1 percent of 10, never below 1";
	// An end equal to Now closes the window, so the cut no longer applies.
	C.KarmanEndsAt = Now;
	C.UtaSkill = 3;
	C.UtaBonusPercent = 50;
	C.UtaStartsAt = Now + 5.0;
	EXPECT_EQ(C.RollAttackDamage(), 10) << "before its time the bonus waits";
	// The start of the window belongs to it, so the bonus is ready now: 10 plus 50 percent is 15.
	// That blow spends it, and the next one is back at 10.
	C.UtaStartsAt = Now;
	EXPECT_EQ(C.RollAttackDamage(), 15);
	EXPECT_EQ(C.UtaBonusPercent, 0);
	EXPECT_EQ(C.RollAttackDamage(), 10);
}

TEST(CombatNet, SpecialSlotsTakeTurnsEverySecondSwingWindowAndNormalSwingsFillTheGaps)
{
	FCombatZone Zone;
	UGameInstance* Owner = Zone.AddClient();
	AVormekCharacter* Character = Zone.Joined(Owner);
	ASSERT_TRUE(Character);
	Character->SetActorLocation(FVector(300.0, -300.0, 100.0));
	// Far more life than the normal swings can take, so the character survives the whole sequence.
	Character->Vitals = {100000, 100000};
	// Monster 2356: slot 2 slows, slot 3 puts to sleep, neither deals damage.
	AVormekMonster* Monster = Zone.SpawnMonster(FVector(400.0, -300.0, 100.0));
	// Changed after spawning because SpawnMonster sets an id without special attacks. The test
	// content has coefficients for 2356 too.
	Monster->MonsterId = 2356;
	Zone.Step(3);
	// Captures down to the Display level, which the lines counted below need.
	FScopedLogCapture Log(ELogVerbosity::Display);
	// Starts the clock for the swings. The first one, at 1 s, is still too early for a special, so
	// it is a normal swing.
	Monster->TakeAggro(Character);
	// Swings no sooner than 0.8 s and then 1.8 s apart, specials no sooner than 1.8 s and then 5.4 s
	// apart, on the 0.25 s chase steps: swings at 1, 3, 5, ... 15 s, specials at 3, 9 and 15 s.
	Zone.Step(30 * 16);
	std::vector<std::string> Specials;
	for (const std::string& Line : Log.Messages())
	{
		// A search from the end limited to position 0 matches only at the start of the line, so it
		// tests for a prefix.
		if (Line.rfind("Vormek combat: monster 2356 special slot ", 0) == 0)
		{
			// The prefix is 41 characters long, so the slot's single digit stands at index 41.
			Specials.push_back(Line.substr(41, 1));
		}
	}
	// The two slots alternate and begin again with the first, at 3, 9 and 15 s.
	EXPECT_EQ(Specials, (std::vector<std::string>{"2", "3", "2"}));
	EXPECT_EQ(Monster->AttackCount, 8);
	// Of the eight swings three were specials without damage, which leaves five normal ones of 30,
	// or 150.
	EXPECT_EQ(Character->Vitals.Health, 100000 - 5 * 30);
}
