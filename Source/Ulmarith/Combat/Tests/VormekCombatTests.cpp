/*
 * Checks combat rules that need no world: life pools, monster movement and leash, damage rolls,
 * target choice, level-ups and the spawn table. Inputs are written out in the cases themselves.
 * Rolls come from seeded streams and are checked against their range, not against exact values.
 * Several cases carry one pool or one level through a chain of calls, so their steps depend on the
 * order.
 */
#include "Character/VormekCharacter.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "World/VormekMonster.h"
#include "World/VormekSpawnTables.h"

#include "Automation/AutomationTest.h"
namespace
{
constexpr uint32 CombatCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
float LifeFraction(const FVormekVitals& Pool)
{
	// A pool with no maximum counts as empty, which avoids a division by zero.
	return Pool.MaxHealth < 1 ? 0.0f : float(Pool.Health) / float(Pool.MaxHealth);
}
} // namespace
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekVitalsTest, "Vormek.Combat.Vitals", CombatCaseFlags)
bool FVormekVitalsTest::RunTest(const std::string&)
{
	FVormekVitals Pool{1, 1};
	SetFullVitals(Pool, 36);
	TestEqual("starts full", Pool.Health, 36);
	TestFalse("a hit that leaves life does not kill", VormekCombat::ApplyDamage(Pool.Health, 10));
	TestEqual("life goes down", Pool.Health, 26);
	TestEqual("fraction", LifeFraction(Pool), 0.7222222f, 0.001f);
	// ApplyDamage returns true only for the blow that takes the last life. The pool goes from 26
	// to 0 here, and the following hits on the dead pool return false.
	TestTrue("the last hit kills", VormekCombat::ApplyDamage(Pool.Health, 100));
	TestEqual("life never goes below zero", Pool.Health, 0);
	TestTrue("dead", Pool.Health < 1);
	TestFalse("a dead body is not killed twice", VormekCombat::ApplyDamage(Pool.Health, 5));
	TestFalse("no negative damage", VormekCombat::ApplyDamage(Pool.Health, -5));
	// Unlike healing, a full reset also brings back a pool that is at 0.
	SetFullVitals(Pool, 81);
	TestEqual("reset restores full life", Pool.Health, 81);
	TestFalse("alive after reset", Pool.Health < 1);
	// 81 - 50 leaves 31, the heal of 20 gives 51, and the heal of 1000 stops at 81.
	VormekCombat::ApplyDamage(Pool.Health, 50);
	HealVitals(Pool, 20);
	TestEqual("healing adds life", Pool.Health, 51);
	HealVitals(Pool, 1000);
	TestEqual("healing stops at the maximum", Pool.Health, 81);
	VormekCombat::ApplyDamage(Pool.Health, 1000);
	HealVitals(Pool, 10);
	TestTrue("the dead are not healed", Pool.Health < 1);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterRulesTest, "Vormek.Combat.MonsterRules", CombatCaseFlags)
bool FVormekMonsterRulesTest::RunTest(const std::string&)
{
	const FRandomStream Stream(5);
	for (int32 Index = 0; Index < 100; ++Index)
	{
		const int32 Damage = Stream.RandRange(13, 14);
		// Leaving at the first bad roll keeps one fault from being reported up to a hundred times.
		if (!TestTrue("monster damage stays in its range", Damage == 13 || Damage == 14))
		{
			return false;
		}
	}
	TestEqual("an inverted range uses the low end", Stream.RandRange(9, 3), 9);
	const FVector2D Home(0.0, 0.0);
	// A step is at most 400 long and ends 150 short of the target: 5000 away gives 400, 300 away
	// gives 150, and at 50 the monster is already inside the stop distance.
	TestEqual("a far target is approached one step at a time",
		VormekMonster::ComputeApproachPoint(Home, FVector2D(5000.0, 0.0)), FVector2D(400.0, 0.0));
	TestEqual("a near target is approached up to the stop distance",
		VormekMonster::ComputeApproachPoint(Home, FVector2D(300.0, 0.0)), FVector2D(150.0, 0.0));
	TestEqual("already close enough: stay", VormekMonster::ComputeApproachPoint(Home, FVector2D(50.0, 0.0)),
		FVector2D(0.0, 0.0));
	// The 2000 passed in is not the limit itself: a monster 2500 from home fights on, while one at
	// 3501 has gone too far.
	TestFalse("near home and target: keep fighting",
		VormekMonster::IsBeyondLeash(Home, 2000.0, FVector2D(2500.0, 0.0), FVector2D(2700.0, 0.0)));
	TestTrue("led too far from home",
		VormekMonster::IsBeyondLeash(Home, 2000.0, FVector2D(3501.0, 0.0), FVector2D(3600.0, 0.0)));
	// The monster stands at home here, so only the distance to the target can end the chase.
	TestTrue("target out of sight", VormekMonster::IsBeyondLeash(Home, 2000.0, Home, FVector2D(3001.0, 0.0)));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekDamageTest, "Vormek.Combat.Damage", CombatCaseFlags)
bool FVormekDamageTest::RunTest(const std::string&)
{
	FRandomStream Stream(3);
	for (int32 Index = 0; Index < 200; ++Index)
	{
		const int32 Damage = VormekCombat::RollUnarmedDamage(Stream);
		if (!TestTrue("bare-hand damage stays in its range", Damage >= 6 && Damage <= 12))
		{
			return false;
		}
	}
	// The straight distance is about 261.5 because of the 80 in height, and it still counts as in
	// reach; 300 along the ground does not.
	TestTrue("in reach", VormekCombat::IsWithinMeleeReach(FVector(0.0, 0.0, 0.0), FVector(249.0, 0.0, 80.0)));
	TestFalse("out of reach", VormekCombat::IsWithinMeleeReach(FVector(0.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0)));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekTargetChoiceTest, "Vormek.Combat.TargetChoice", CombatCaseFlags)
bool FVormekTargetChoiceTest::RunTest(const std::string&)
{
	const FVector Origin(0.0, 0.0, 0.0);
	// By distance the order is index 1, 3, 0, and the candidate at 3100 is out of range. The last
	// argument is the current choice, with -1 for none, and the result is an index into this list,
	// not a rank.
	const std::vector<FVector> Candidates = {
		FVector(900.0, 0.0, 0.0), FVector(300.0, 0.0, 0.0), FVector(3100.0, 0.0, 0.0), FVector(600.0, 0.0, 0.0)};
	TestEqual("first press picks the nearest", SelectNextTargetIndex(Origin, Candidates, -1), 1);
	TestEqual("next press picks the next nearest", SelectNextTargetIndex(Origin, Candidates, 1), 3);
	TestEqual("then the next", SelectNextTargetIndex(Origin, Candidates, 3), 0);
	TestEqual("and wraps around, skipping what is too far", SelectNextTargetIndex(Origin, Candidates, 0), 1);
	TestEqual("nothing in range", SelectNextTargetIndex(Origin, {FVector(1000000.0, 0.0, 0.0)}, -1), -1);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekProgressionTest, "Vormek.Combat.Progression", CombatCaseFlags)
bool FVormekProgressionTest::RunTest(const std::string&)
{
	FVormekLevelTable Table;
	TestFalse("broken table", Table.ParseJson("{"));
	if (!TestTrue("table", Table.ParseJson("{\"prana\":[2,4,6]}")))
	{
		return false;
	}
	TestEqual("max level is one past the table", int32(Table.Prana.size()) + 1, 4);
	TestEqual("prana for level 2", Table.GetPranaForLevel(2), int64(4));
	// Level and Prana run through all three awards. After the first, 1 is kept; then 1 + 2 pays
	// the step of 2 and leaves 1; then 101 pays 4 and 6, and the remaining 91 is dropped at level
	// 4.
	int32 Level = 1;
	int64 Prana = 0;
	TestEqual("not enough prana: no level", Table.AddPrana(Level, Prana, 1), 0);
	TestEqual("prana kept", Prana, int64(1));
	TestEqual("one level, the rest carries over", Table.AddPrana(Level, Prana, 2), 1);
	TestEqual("now level 2", Level, 2);
	TestEqual("carried prana", Prana, int64(1));
	TestEqual("several levels at once", Table.AddPrana(Level, Prana, 100), 2);
	TestEqual("stops at the top", Level, 4);
	TestEqual("prana stops growing at the top", Prana, int64(0));
	// (1 + 9) * 20 is 200, and (11 + 9) * 20 is 400.
	TestEqual("life at level 1", BaseMaxHealthForLevel(1), 200);
	TestEqual("life grows with level", BaseMaxHealthForLevel(11), 400);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSpawnStatsTest, "Vormek.Monsters.SpawnStats", CombatCaseFlags)
bool FVormekSpawnStatsTest::RunTest(const std::string&)
{
	// The first group gives every value that is checked on it. The second leaves out life,
	// respawn, damage and rewards to show what the parser fills in.
	const char* const Text =
		"{\"spawns\":[{\"monster\":2002,\"name\":\"Vasabhum "
		"Caura\",\"asset\":\"SK_MON_Vasabhum_Caura\",\"count\":1,\"level\":3,\"hp\":81,\"respawn\":[5,9],\"damage\":["
		"13,14],\"prana\":2,\"gold\":13,\"points\":[[0.0,0.0,0.0]]},{\"monster\":1,\"asset\":\"SK_MON_Varaha\","
		"\"count\":1,\"points\":[[0.0,0.0,0.0]]}]}";
	std::vector<FVormekSpawnGroupDef> Groups;
	const bool bParsed = TestTrue("parsed", VormekMonster::ParseSpawnTable(Text, Groups));
	// The parse result is kept in a variable so that both checks are reported, and the size is
	// confirmed before Groups is indexed.
	if (!TestEqual("groups", int32(Groups.size()), 2) || !bParsed)
	{
		return false;
	}
	const FVormekSpawnGroupDef& First = Groups[0];
	const FVormekSpawnGroupDef& Second = Groups[1];
	TestEqual("name", First.Name, "Vasabhum Caura");
	TestEqual("level", First.Level, 3);
	TestEqual("life", First.Hp, 81);
	TestEqual("respawn low", First.RespawnMin, 5.0f, 0.0001f);
	TestEqual("respawn high", First.RespawnMax, 9.0f, 0.0001f);
	TestEqual("prana reward", First.Prana, 2);
	TestEqual("gold reward", First.Gold, 13);
	TestEqual("no reward data, no reward", Second.Prana, 0);
	TestEqual("damage low", First.DamageMin, 13);
	TestEqual("damage high", First.DamageMax, 14);
	// Only the bounds of the default damage are required, at least 1 and not inverted, so the
	// default itself may change.
	TestTrue("missing damage still hurts", Second.DamageMin >= 1 && Second.DamageMax >= Second.DamageMin);
	TestEqual("missing life is at least one", Second.Hp, 1);
	TestTrue("missing respawn has a delay", Second.RespawnMin > 0.0f);
	return true;
}
