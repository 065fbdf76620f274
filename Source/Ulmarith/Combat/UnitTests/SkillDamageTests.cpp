/*
 * Pins down the skill damage rolls both by their results and by how many random draws they
 * consume. Levels are built as rows of code, two values, duration and function, then passed to the
 * roll under test together with a seeded stream. The expected damage comes from a second stream
 * that repeats the draws by hand, so an extra or a skipped draw fails the seed comparison even
 * where the damage happens to match. The last test covers the step that rewrites a level for a
 * cast and uses no randomness.
 */
#include "Combat/VormekSkillDamage.h"
#include "Skills/UnitTests/SkillTestLevels.h"

#include <gtest/gtest.h>

using namespace VormekSkills;

// Each test replays the expected draws on a second stream with the same seed and checks that the
// roll left its stream exactly where the replay did.

TEST(SkillDamage, ComboCountsOnlyOnTheSameTargetWithinFourSeconds)
{
	// The fifth value of the 3020 row is the skill that must have been cast before; it is matched
	// against the first field of the history.
	const FVormekSkillLevelDef Level = MakeLevel({{3020, 10, 20, 0, 3012}});
	struct FCase
	{
		FVormekComboHistory History;
		bool bCombo;
	};
	// The window includes both ends, 0.0 and 4.0 seconds. A negative time, another target, a
	// second field of 0 or a different previous skill each rule the combo out.
	const FCase Cases[] = {
		{{3012, 2, 4.0, true}, true},
		{{3012, 2, 0.0, true}, true},
		{{3012, 2, 4.01, true}, false},
		{{3012, 2, -0.1, true}, false},
		{{3012, 2, 1.0, false}, false},
		{{3012, 0, 1.0, true}, false},
		{{3011, 2, 1.0, true}, false},
	};
	for (const FCase& Case : Cases)
	{
		for (int32 Seed : {1, 77, 1709})
		{
			FRandomStream Stream(Seed);
			FRandomStream Replay(Seed);
			// Starts as the opposite of the expected value, so the check fails if the roll never
			// writes the flag.
			bool bCritical = !Case.bCombo;
			const int32 Damage = RollPhysicalSkillDamage(Level, 100, 100, Stream, Case.History, &bCritical);
			// 100..100, then the combo interval 10 x 2 % .. 20 x 2 % of 100.
			int32 Expected = 100 + Replay.RandHelper(1);
			if (Case.bCombo)
			{
				// The second history field, 2, scales the row's 10 and 20 to 20 and 40 percent of
				// 100, which leaves 21 possible values from 20 to 40.
				Expected += 20 + Replay.RandHelper(21);
			}
			EXPECT_EQ(Damage, Expected) << Case.History.SecondsSinceLastCast;
			EXPECT_EQ(bCritical, Case.bCombo) << Case.History.SecondsSinceLastCast;
			EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed());
		}
	}
}

TEST(SkillDamage, PhysicalCriticalRowsAndDamagePercent)
{
	const FVormekComboHistory None;
	struct FCase
	{
		const char* Name;
		FVormekSkillLevelDef Level;
		bool bCritical;
		// Replays the expected draws and returns the expected damage.
		int32 (*Expect)(FRandomStream& Replay);
	};
	// In a 3050 row the first value is the chance and the second the increase, a percentage with
	// function 0 and a flat amount with function 1.
	const FCase Cases[] = {
		{"a sure critical is not rolled twice", MakeLevel({{3050, 100, 50}, {3050, 100, 7, 0, 1}}), true,
			[](FRandomStream& R)
			{
				// This is the one chance draw: once the first row lands, the second must not
				// consume another.
				R.RandHelper(100);
				return 15 + R.RandHelper(16); // 10..20 raised by 50 % of each end
			}},
		{"a failed critical lets the next one roll", MakeLevel({{3050, 0, 50}, {3050, 100, 7, 0, 1}}), true,
			[](FRandomStream& R)
			{
				// The row with chance 0 still takes its draw before the next row gets a turn.
				R.RandHelper(100);
				R.RandHelper(100);
				return 17 + R.RandHelper(11); // 10..20 raised by 7 flat
			}},
		{"a timed critical row is ignored", MakeLevel({{3050, 100, 50, 1000}}), false,
			[](FRandomStream& R)
			{
				// There is no chance draw here, because a row with a duration is skipped before it
				// rolls.
				return 10 + R.RandHelper(11);
			}},
		{"damage percent on the running ends, then flat", MakeLevel({{4100, 50, 100, 0, 1}, {4100, 1, 2}}), false,
			[](FRandomStream& R)
			{
				// Each end is changed on its own before the single draw: 10 becomes 15 and then
				// 16, 20 becomes 40 and then 42, so 27 values are possible.
				return 16 + R.RandHelper(27);
			}},
		{"a combo blocks later criticals", MakeLevel({{3020, 10, 10, 0, 3012}, {3050, 100, 50}}), true,
			[](FRandomStream& R)
			{
				// The base hit is drawn first and the combo second. The 3050 row takes no draw,
				// and the critical flag is set by the combo.
				const int32 Base = 10 + R.RandHelper(11);
				return Base + 1 + R.RandHelper(2); // combo 10 % of 10 .. 10 % of 20
			}},
	};
	const FVormekComboHistory Combo{3012, 1, 1.0, true};
	for (const FCase& Case : Cases)
	{
		FRandomStream Stream(42);
		FRandomStream Replay(42);
		bool bCritical = !Case.bCritical;
		// A case gets the combo history when its first row is a 3020 row, so a new combo case must
		// list that row first.
		const bool bCombo = Case.Level.Effects.front().Code == 3020;
		const int32 Damage = RollPhysicalSkillDamage(Case.Level, 20, 10, Stream, bCombo ? Combo : None, &bCritical);
		EXPECT_EQ(Damage, Case.Expect(Replay)) << Case.Name;
		EXPECT_EQ(bCritical, Case.bCritical) << Case.Name;
		EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << Case.Name;
	}

	// Damage percent needs a positive low end; the result is still at least 1.
	FRandomStream Stream(5);
	// Adding this row to 0..0 would give 50, so a result of 1 shows that the row was skipped.
	EXPECT_EQ(RollPhysicalSkillDamage(MakeLevel({{4100, 50, 50}}), 0, 0, Stream, None, nullptr), 1);
	EXPECT_EQ(RollPhysicalSkillDamage(MakeLevel({{4100, -50, -50}}), 10, 10, Stream, None, nullptr), 1);
}

TEST(SkillDamage, RollSkillDamagePaths)
{
	const FVormekComboHistory None;
	const FVormekSkillLevelDef Plain = MakeLevel({});
	const FVormekMonsterDefense Armor150{150, false};
	const FVormekMonsterDefense Immune{150, true};
	struct FCase
	{
		const char* Name;
		int32 SkillId;
		FVormekSkillLevelDef Level;
		std::pair<int32, int32> Weapon;
		int32 BonusPercent;
		int32 MuscleBonus;
		const FVormekMonsterDefense* Defense;
		int32 FlatBonus;
		int32 (*Expect)(FRandomStream& Replay);
	};
	// Three families of skill ids are covered, and they differ in whether the weapon range is
	// scaled before or after its draw and in whether monster defense applies.
	const FCase Cases[] = {
		{"physical: muscle after the percent, then flat", 3007, Plain, {10, 20}, 50, 5, nullptr, 7,
			[](FRandomStream& R)
			{
				// The ends are scaled before the draw: 10 becomes 15 + 5 = 20 and 20 becomes 30 +
				// 5 = 35, which leaves 16 values. The flat 7 is added to the result.
				return 20 + R.RandHelper(16) + 7;
			}},
		{"physical: an inverted weapon range is one value", 3128, Plain, {20, 10}, 0, 0, nullptr, 0,
			[](FRandomStream& R)
			{
				return 20 + R.RandHelper(1);
			}},
		{"skill defense: armor 150 halves", 3245, Plain, {100, 100}, 0, 0, &Armor150, 0,
			[](FRandomStream& R)
			{
				return (100 + R.RandHelper(1)) / 2;
			}},
		{"skill defense: an immune monster takes nothing", 3109, Plain, {100, 100}, 0, 0, &Immune, 0,
			[](FRandomStream& R)
			{
				// Multiplying by 0 keeps the weapon draw in the replay: an immune monster takes no
				// damage, but the stream still advances.
				return 0 * R.RandHelper(1);
			}},
		{"skill defense: no record, no armor", 3206, Plain, {3, 17}, 25, 7, nullptr, 1000,
			[](FRandomStream& R)
			{
				// Integer division applies to each end: 3 * 125 / 100 = 3 and 17 * 125 / 100 = 21.
				// Adding 7 gives 10..28, so 19 values.
				return 10 + R.RandHelper(19) + 1000;
			}},
		{"skill defense: the last armor ignore that lands wins", 3245,
			MakeLevel({{3061, 100, 100}, {3061, 100, 50}, {3061, 0, 100}, {3061, 100, 100, 500}}), {100, 100}, 0, 0,
			&Armor150, 0,
			[](FRandomStream& R)
			{
				// Three untimed rows take a chance draw each, including the one that can't land;
				// the timed row takes none. The 50 percent row lands last, so armor 150 counts as
				// 75 and 100 becomes 66.
				R.RandHelper(100);
				R.RandHelper(100);
				R.RandHelper(100);
				return (100 + R.RandHelper(1)) * 150 / (75 + 150);
			}},
		{"skill defense: a negative flat bonus counts as 0", 3245, Plain, {0, 0}, 0, 0, &Armor150, -50,
			[](FRandomStream& R)
			{
				return 0 * R.RandHelper(1);
			}},
		{"generic: weapon roll scaled, then the level's rows", 3107, MakeLevel({{4100, 100, 100, 0, 1}}), {3, 17}, 25,
			7, nullptr, 0,
			[](FRandomStream& R)
			{
				// Unlike the physical path, the weapon value is drawn first and scaled afterwards.
				// A draw of 3 gives 7 + 3 = 10, which the row then doubles to 20.
				const int32 Base = 7 + (3 + R.RandHelper(15)) * 125 / 100;
				return Base * (100 + R.RandHelper(1) + 100) / 100;
			}},
		{"generic: the flat bonus comes after the percent", 3107, MakeLevel({{4100, 100, 100, 0, 1}}), {100, 100}, 12,
			0, nullptr, 1000,
			[](FRandomStream& R)
			{
				R.RandHelper(1);
				R.RandHelper(1);
				// 100 raised by 12 percent is 112, doubled by the row to 224. Adding the 1000
				// before the row would double it too.
				return 224 + 1000;
			}},
		{"generic: an inverted weapon range is one value", 9999, Plain, {20, 10}, 0, 0, nullptr, 0,
			[](FRandomStream& R)
			{
				return 20 + R.RandHelper(1);
			}},
	};
	for (const FCase& Case : Cases)
	{
		for (int32 Seed : {7, 93, 1234})
		{
			FRandomStream Stream(Seed);
			FRandomStream Replay(Seed);
			// Starts true so that the roll has to clear it; none of these levels holds a critical
			// row.
			bool bCritical = true;
			const int32 Damage = RollSkillDamage(Case.SkillId, Case.Level, Case.Weapon, Case.BonusPercent,
				Case.MuscleBonus, Stream, None, &bCritical, Case.Defense, Case.FlatBonus);
			EXPECT_EQ(Damage, Case.Expect(Replay)) << Case.Name << " seed " << Seed;
			EXPECT_FALSE(bCritical) << Case.Name;
			EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << Case.Name;
		}
	}
}

TEST(SkillDamage, InstantEffectDamage)
{
	// The first row has its ends reversed and still counts as 5..9. The timed row and the 3040 row
	// add nothing and take no draw.
	const FVormekSkillLevelDef Level = MakeLevel({{1, 9, 5}, {4, 500, 500, 10000}, {4100, 10, 20}, {3040, 2}});
	int32 Lowest = INT32_MAX;
	int32 Highest = 0;
	for (int32 Seed = 0; Seed < 300; ++Seed)
	{
		FRandomStream Stream(Seed);
		FRandomStream Replay(Seed);
		const int32 Flat = 5 + Replay.RandHelper(5);
		const int32 Percent = 10 + Replay.RandHelper(11);
		const int32 Damage = RollInstantEffectDamage(Level, 100, Stream);
		EXPECT_EQ(Damage, Flat + 100 * (Percent + 100) / 100);
		EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed());
		Lowest = std::min(Lowest, Damage);
		Highest = std::max(Highest, Damage);
	}
	// The bounds follow from the ranges: 5 + 110 = 115 and 9 + 120 = 129.
	EXPECT_GE(Lowest, 115);
	EXPECT_LE(Highest, 129);

	FRandomStream Stream(1);
	EXPECT_EQ(RollInstantEffectDamage(MakeLevel({{4, 500, 500, 10000}}), 100, Stream), 100);
	EXPECT_EQ(RollInstantEffectDamage(MakeLevel({{4100, -300, -300}}), 100, Stream), 1);
	EXPECT_EQ(RollInstantEffectDamage(MakeLevel({{4100, INT32_MAX, INT32_MAX}}), INT32_MAX, Stream), INT32_MAX);
}

TEST(SkillDamage, AdjustLevelForCast)
{
	const FVormekSkillLevelDef In =
		MakeLevel({{3040, 3, 0, 0, 1}, {4311, 12, 0, 10000}, {4301, 12, 20, 10000}, {4441, 2, 0, 10000}});
	FVormekSkillLevelDef Out;

	AdjustLevelForCast(Out, 3206, In, 5);
	// The stack count of 5 is capped at the 3 in the 3040 row, so 12 becomes 36. The 4441 row is
	// neither scaled nor given its duration.
	EXPECT_EQ(Out.Effects[1], (FVormekEffectRow{4311, 36, 0}));
	EXPECT_EQ(Out.Effects[2], (FVormekEffectRow{4301, 36, 60}));
	EXPECT_EQ(Out.Effects[3], In.Effects[3]);
	EXPECT_EQ(Out.DurationsMs, (std::vector<int32>{0, 10000, 10000, 0}));

	AdjustLevelForCast(Out, 3206, In, 2);
	EXPECT_EQ(Out.Effects[2], (FVormekEffectRow{4301, 24, 40}));

	// With a count of 0 the values stay unscaled and the durations are cleared, so no row is left
	// with a time to run.
	AdjustLevelForCast(Out, 3206, In, 0);
	EXPECT_EQ(Out.Effects, In.Effects);
	EXPECT_EQ(Out.DurationsMs, (std::vector<int32>{0, 0, 0, 0}));

	FVormekSkillLevelDef Plain = In;
	Plain.Functions[0] = 0;
	// Compares the returned level rather than Out: when the 3040 row lacks function 1, or the
	// skill is not one that adjusts, the input comes back unchanged.
	EXPECT_EQ(AdjustLevelForCast(Out, 3206, Plain, 5), Plain);
	EXPECT_EQ(AdjustLevelForCast(Out, 9999, In, 5), In);

	AdjustLevelForCast(Out, 3245, In, 5);
	EXPECT_EQ(Out.Effects, In.Effects);
	EXPECT_EQ(Out.DurationsMs, (std::vector<int32>{0, 0, 0, 0}));

	// The values saturate, and the level may be adjusted in place.
	FVormekSkillLevelDef Big = In;
	Big.Effects[1].Value = INT32_MAX;
	Big.Effects[2].Value2 = INT32_MIN;
	// Output and input are the same object here, so no value may be read after it has been
	// overwritten.
	AdjustLevelForCast(Big, 3206, Big, 3);
	EXPECT_EQ(Big.Effects[1].Value, INT32_MAX);
	EXPECT_EQ(Big.Effects[2].Value2, INT32_MIN);
	EXPECT_EQ(Big.Effects[2].Value, 36);
}
