/*
 * Checks combat arithmetic that takes no random stream, so the expected values are written out
 * directly: defense reduction, the stats derived from an attribute sheet, and the totals of timed
 * buffs.
 */
#include "Character/VormekAttributes.h"
#include "Combat/VormekCombat.h"

#include <gtest/gtest.h>

TEST(ReduceByDefense, RoundsHalfUpAndNeverFallsBelowOne)
{
	EXPECT_EQ(VormekCombat::ReduceByDefense(0, 0), 0);
	EXPECT_EQ(VormekCombat::ReduceByDefense(-5, 0), 0);
	EXPECT_EQ(VormekCombat::ReduceByDefense(50, -30), 50);
	// 3 * 100 / 200 = 1.5 rounds up; 5 * 100 / 300 = 1.67 rounds to 2.
	EXPECT_EQ(VormekCombat::ReduceByDefense(3, 100), 2);
	EXPECT_EQ(VormekCombat::ReduceByDefense(5, 200), 2);
	// The largest int32 must come back unchanged, so the multiplication by 100 has to happen in a
	// wider type.
	EXPECT_EQ(VormekCombat::ReduceByDefense(2147483647, 0), 2147483647);
}

TEST(DerivedStats, FollowTheAttributeFormulas)
{
	FVormekAttributes Sheet;
	Sheet.Heart = 12;
	Sheet.Spirit = 6;
	Sheet.Muscle = -3;
	Sheet.Nerve = -50;
	// A second argument of 0 still adds 10, while 5 adds 50.
	EXPECT_EQ(VormekCombat::MaxHealthFromAttributes(Sheet, 0), 12 * 8 + 10 + 94);
	EXPECT_EQ(VormekCombat::MaxHealthFromAttributes(Sheet, 5), 12 * 8 + 50 + 94);
	EXPECT_EQ(VormekCombat::MaxTpFromAttributes(Sheet, 0), 5 + 40 + 36);
	EXPECT_EQ(VormekCombat::MuscleDamageBonus(Sheet), 0);
	Sheet.Muscle = 15;
	EXPECT_EQ(VormekCombat::MuscleDamageBonus(Sheet), 3);
	EXPECT_FLOAT_EQ(VormekCombat::AttackIntervalFromAttributes(Sheet, 1.5f), 1.5f);
	Sheet.Nerve = 50;
	EXPECT_FLOAT_EQ(VormekCombat::AttackIntervalFromAttributes(Sheet, 1.5f), 1.0f);
	// The interval stops at 0.5 here, and the Nerve of -50 above left it at 1.5 instead of
	// lengthening it.
	Sheet.Nerve = 1000;
	EXPECT_FLOAT_EQ(VormekCombat::AttackIntervalFromAttributes(Sheet, 1.5f), 0.5f);
}

TEST(SumTimedBuffs, CountsOnlyRunningBuffsOfKnownPairs)
{
	FVormekStatus Defense;
	Defense.Code = 4330;
	Defense.Value = 10;
	Defense.Until = 50.0;
	FVormekStatus WrongFunction = Defense;
	WrongFunction.Function = 1;
	FVormekStatus Speed;
	Speed.Code = 4440;
	Speed.Value = 2;
	Speed.Value2 = 9;
	Speed.Until = 50.0;
	// Defense is listed twice and both copies count, 10 + 10 = 20; the copy with Function 1 adds
	// nothing.
	const std::vector<FVormekStatus> Buffs = {Defense, WrongFunction, Speed, Defense};
	const FVormekBuffTotals Totals = VormekCombat::SumTimedBuffs(Buffs, 49.99);
	EXPECT_EQ(Totals.Defense, 20);
	// Speed is taken from Value, 2, and not from Value2, 9.
	EXPECT_EQ(Totals.Speed, 2);
	// Until is exclusive: a buff that ends at 50.0 still counts at 49.99 but no longer at 50.0.
	EXPECT_EQ(VormekCombat::SumTimedBuffs(Buffs, 50.0), FVormekBuffTotals());
	EXPECT_EQ(VormekCombat::SumTimedBuffs({}, 0.0), FVormekBuffTotals());
}
