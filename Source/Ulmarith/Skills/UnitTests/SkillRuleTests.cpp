/*
 * Checks the skill rules against levels built by hand with MakeLevel and MakeSkill, so that a
 * changed rule fails here with the case that shows it. The first tests are tables of input and
 * expected result for pure functions: the predicates that sort skills, hit counts, healing,
 * rounding and the effect texts. The later tests cover rules that use random numbers. They run the
 * rule on one stream, repeat the expected draws on a second stream with the same seed, and compare
 * the final seeds, so the number of draws is held fixed as well as the result.
 */
#include "Combat/VormekAccuracy.h"
#include "Combat/VormekCombat.h"
#include "Skills/UnitTests/SkillTestLevels.h"
#include "Skills/VormekSkills.h"

#include <gtest/gtest.h>

using namespace VormekSkills;

namespace
{
constexpr int32 T = 5000; // a timed row's duration
} // namespace

// Runs each row's predicate on its own skill and compares the answer. Many cases differ from a
// neighbour in one property, such as target, duration, function or a second row, so a failure
// points at the condition that moved.
TEST(SkillRules, Predicates)
{
	using FPredicate = bool (*)(const FVormekSkillDef&);
	struct FCase
	{
		const char* Name;
		FPredicate Predicate;
		FVormekSkillDef Skill;
		bool bExpected;
	};
	const FCase Cases[] = {
		// One skill of each support effect, then the edges that tell them apart.
		{"heal over time", IsHealOverTimeSkill, MakeSkill(2, {{3080, 0, 0, T, 7}}), true},
		{"heal over time wants target 2", IsHealOverTimeSkill, MakeSkill(1, {{3080, 10, 0, T}}), false},
		{"instant heal", IsInstantHealSkill, MakeSkill(5, {{3080, 10}}), true},
		{"instant heal wants a value", IsInstantHealSkill, MakeSkill(1, {{3080, 0}}), false},
		{"defense buff", IsDefenseBuffSkill, MakeSkill(12, {{4330, 5, 0, T, 1}}), true},
		{"defense buff wants function 1", IsDefenseBuffSkill, MakeSkill(1, {{4330, 5, 0, T, 0}}), false},
		{"karman is no defense buff", IsDefenseBuffSkill, MakeSkill(1, {{4330, 5, 0, T, 1}, {4451, 2, 0, T}}), false},
		{"regen buff", IsRegenBuffSkill, MakeSkill(2, {{4410, 5, 0, T}}), true},
		{"speed buff", IsSpeedBuffSkill, MakeSkill(1, {{4440, 0, 0, T, 4}}), true},
		{"speed buff is timed", IsSpeedBuffSkill, MakeSkill(1, {{4440, 1}}), false},
		{"purify", IsPurifySkill, MakeSkill(5, {{3090, 1}}), true},
		{"resist buff", IsResistBuffSkill, MakeSkill(2, {{4170, 5, 0, T}}), true},
		{"max hp buff", IsMaxHpBuffSkill, MakeSkill(5, {{4400, 50, 0, T}}), true},
		{"tp cost buff", IsTpCostBuffSkill, MakeSkill(5, {{3190, 10, 0, T}}), true},
		{"attack speed buff", IsAttackSpeedBuffSkill, MakeSkill(12, {{4450, 10, 0, T}}), true},
		{"ramas is no attack speed buff", IsAttackSpeedBuffSkill, MakeSkill(1, {{4450, 10, 0, T}, {2005, 0, 0, T}}),
			false},
		{"tp recovery", IsTpRecoverySkill, MakeSkill(1, {{3085, 30}}), true},
		{"tp regen buff", IsTpRegenBuffSkill, MakeSkill(2, {{3085, 30, 0, T}}), true},
		{"attack flat buff", IsAttackFlatBuffSkill, MakeSkill(5, {{4270, 30, 0, T}}), true},
		{"element buff", IsElemBuffSkill, MakeSkill(1, {{4120, 30, 0, T, 1}}), true},
		{"reflect buff", IsReflectBuffSkill, MakeSkill(2, {{3120, 30, 0, T, 1}}), true},
		{"absorb buff", IsAbsorbBuffSkill, MakeSkill(1, {{3130, 30, 0, T}}), true},
		{"block buff", IsBlockBuffSkill, MakeSkill(5, {{2520, 30, 0, T}}), true},
		{"energy shield", IsEnergyShieldSkill, MakeSkill(1, {{2500, 300}}), true},
		{"mana shield", IsManaShieldSkill, MakeSkill(1, {{2530, 50, 0, 0, 100}}), true},
		{"mana shield wants function 100", IsManaShieldSkill, MakeSkill(1, {{2530, 50}}), false},
		{"nullify shield", IsNullifyShieldSkill, MakeSkill(5, {{2560, 0}}), true},
		{"invulnerability", IsInvulnSkill, MakeSkill(1, {{2230, 0, 0, T}}), true},
		{"katin", IsKatinSkill, MakeSkill(1, {{4221, 5, 0, T}, {4200, 5, 0, T}}), true},
		{"katin wants both rows", IsKatinSkill, MakeSkill(1, {{4221, 5, 0, T}}), false},
		{"atmarati", IsAtmaratiSkill, MakeSkill(1, {{4102, 5, 0, T}, {4403, 5, 0, T}}), true},
		{"karman", IsKarmanSkill, MakeSkill(1, {{4330, 5, 0, T, 1}, {4451, 2, 0, T}}), true},
		{"ramas", IsRamasSkill, MakeSkill(1, {{4450, 10, 0, T}, {2005, 0, 0, T}}), true},
		{"summon ally", IsSummonAllySkill, MakeSkill(2, {{3340, 0}}), true},
		{"stealth", IsStealthSkill, MakeSkill(1, {{1060, 0, 0, T}}), true},
		{"see invisible", IsSeeInvisSkill, MakeSkill(5, {{1065, 0, 0, T}}), true},
		{"max tp buff", IsMaxTpBuffSkill, MakeSkill(1, {{4420, 20, 0, T}}), true},
		{"uta", IsUtaSkill, MakeSkill(1, {{4550, 20, 0, 0, 1}}), true},
		{"revive", IsReviveSkill, MakeSkill(8, {{3110, 50}}), true},
		{"rows of a later level do not count", IsRegenBuffSkill,
			[]
			{
				// MakeSkill fills level one only, so the regen row is pushed as level two by hand.
				// Level one stays empty, and the predicate must answer false.
				FVormekSkillDef Skill = MakeSkill(2, {});
				Skill.Levels.push_back(MakeLevel({{4410, 5, 0, T}}));
				return Skill;
			}(),
			false},

		{"no rows: not implemented", IsImplementedSkill, MakeSkill(4, {}), false},
		{"no levels: not implemented", IsImplementedSkill, FVormekSkillDef{}, false},
		{"stun alone is hostile", IsHostileStatusSkill, MakeSkill(4, {{2010, 30, 0, 3000}}), true},
		{"stun alone is no attack", IsDamageSkill, MakeSkill(4, {{2010, 30, 0, 3000}}), false},
		{"stun with damage is an attack", IsDamageSkill, MakeSkill(4, {{2010, 30, 0, 3000}, {1, 10, 20}}), true},
		{"stun with damage is not hostile", IsHostileStatusSkill, MakeSkill(4, {{2010, 30, 0, 3000}, {1, 10, 20}}),
			false},
		{"an instant stun is not hostile", IsHostileStatusSkill, MakeSkill(4, {{2010, 30}}), false},
		{"multi-hit is an attack", IsDamageSkill, MakeSkill(4, {{3040, 2}}), true},
		{"a passive never attacks", IsDamageSkill, MakeSkill(4, {{4100, 5, 5}}, true), false},
		{"an attack needs target 4", IsDamageSkill, MakeSkill(2, {{1, 5, 9}}), false},
		{"speed buff on target 1 is cast", IsImplementedSkill, MakeSkill(1, {{4440, 0, 0, T}}), true},
		{"speed buff on target 1 is no support", IsImplementedSupportSkill, MakeSkill(1, {{4440, 0, 0, T}}), false},
		{"speed buff on target 12 is support", IsImplementedSupportSkill, MakeSkill(12, {{4440, 0, 0, T}}), true},
		{"barana window is support", IsImplementedSupportSkill,
			[]
			{
				// The level has no rows at all, so the flag alone must make this a support skill.
				FVormekSkillDef Skill = MakeSkill(1, {});
				Skill.bBarana = true;
				return Skill;
			}(),
			true},
		{"an unknown timed row is not enough", IsImplementedSkill, MakeSkill(1, {{4403, 5, 0, T}}), false},
		{"an unknown code is not enough", IsImplementedSkill, MakeSkill(4, {{3075, 0}}), false},
	};
	for (const FCase& Case : Cases)
	{
		// EXPECT lets the loop go on after a mismatch, and the name tells which row failed.
		EXPECT_EQ(Case.Predicate(Case.Skill), Case.bExpected) << Case.Name;
	}
}

TEST(SkillRules, HasLevelOneEffectMatchesFunctionTimingAndValue)
{
	// Row one is timed, function 1, value 0. Row two is instant, function 2, value 5. The calls
	// below vary the function, the timing and the demand for a value against these two.
	const std::vector<FVormekSkillLevelDef> Levels = {MakeLevel({{4330, 0, 0, 1, 1}, {4330, 5, 0, 0, 2}})};
	// Function -1 accepts any function, and without the demand for a value the timed row matches
	// although its value is 0.
	EXPECT_TRUE(HasLevelOneEffect(Levels, 4330, -1, true, false));
	EXPECT_TRUE(HasLevelOneEffect(Levels, 4330, 1, true, false));
	// One row must meet all conditions together: the value 5 of row two does not help the function
	// 1 row, whose own value is 0.
	EXPECT_FALSE(HasLevelOneEffect(Levels, 4330, 1, true, true));
	EXPECT_FALSE(HasLevelOneEffect(Levels, 4330, 1, false, false));
	EXPECT_TRUE(HasLevelOneEffect(Levels, 4330, 2, false, true));
	EXPECT_FALSE(HasLevelOneEffect({}, 4330, -1, true, false));

	// Rows without a duration or function entry read as instant, function 0.
	FVormekSkillLevelDef Bare;
	// Only Effects gets an entry here; the duration and function lists stay empty, so a lookup by
	// row index has to allow for shorter lists.
	Bare.Effects.push_back({3080, 10, 0});
	EXPECT_TRUE(HasLevelOneEffect({Bare}, 3080, 0, false, true));
}

TEST(SkillRules, HitCountLifeStealAndHealing)
{
	EXPECT_EQ(GetHitCount(MakeLevel({{1, 5, 9}})), 1);
	EXPECT_EQ(GetHitCount(MakeLevel({{3040, 0}})), 1);
	// The first row of code 3040 decides: 3 and 9 give 3, neither their sum nor the larger one.
	EXPECT_EQ(GetHitCount(MakeLevel({{3040, 3}, {3040, 9}})), 3);
	// Hits are capped at 16, and the two cases above show the lower bound of 1.
	EXPECT_EQ(GetHitCount(MakeLevel({{3040, 40}})), 16);

	struct FSteal
	{
		int32 Before;
		int32 After;
		int32 Expected;
	};
	// Only the instant rows add up, 10 + 15 = 25 percent. The second value 999 and the row lasting
	// 1000 ms must not count.
	const FVormekSkillLevelDef Steal = MakeLevel({{3000, 10}, {3000, 15, 999}, {3000, 50, 0, 1000}, {3000, 0}});
	// Healing is 25 percent of the life really lost, with life below zero taken as zero: 500 to
	// -20 loses 500 and heals 125, and 7 to 3 loses 4 and heals 1. A target that gained life or
	// started below zero heals nothing.
	const FSteal Steals[] = {{500, -20, 125}, {500, 500, 0}, {500, 600, 0}, {-5, -20, 0}, {21, 0, 5}, {7, 3, 1}};
	for (const FSteal& Case : Steals)
	{
		EXPECT_EQ(GetLifeStealHealing(Steal, Case.Before, Case.After), Case.Expected)
			<< Case.Before << " " << Case.After;
	}
	// The product of the two maxima does not fit 32 bits, so the result has to be held at
	// INT32_MAX instead of wrapping.
	EXPECT_EQ(GetLifeStealHealing(MakeLevel({{3000, INT32_MAX}}), INT32_MAX, 0), INT32_MAX);

	// The expected numbers fit a function 3 row that raises the others by its percent: 100 plus 25
	// percent is 125 at once, and the timed 40 plus 25 percent is 50 per tick. The instant
	// function 7 row adds to neither.
	const FVormekSkillLevelDef Heal =
		MakeLevel({{3080, 100}, {3080, 25, 0, 0, 3}, {3080, 40, 0, T}, {3080, 9, 0, 0, 7}});
	EXPECT_EQ(GetInstantHealAmount(Heal), 125);
	EXPECT_EQ(GetHealPerTick(Heal), 50);
	// A function 3 row has nothing to raise when it stands alone, so it heals 0.
	EXPECT_EQ(GetInstantHealAmount(MakeLevel({{3080, 25, 0, 0, 3}})), 0);
	EXPECT_EQ(GetInstantHealAmount(MakeLevel({{3080, INT32_MAX}, {3080, INT32_MAX}})), INT32_MAX);
}

TEST(SkillRules, RoundedPercentRoundsHalfAwayFromZero)
{
	struct FCase
	{
		int64 Value;
		int32 Percent;
		int64 Expected;
	};
	// Halves move away from zero on both sides: 5 at 50 percent is 2.5 and gives 3, -5 gives -3.
	// Other fractions go to the nearest whole, so -10.4 gives -10 and 0.6 gives 1. The percent
	// itself is not limited, as -10000 shows.
	const FCase Cases[] = {{-5, 50, -3}, {5, 50, 3}, {0, 50, 0}, {26, -40, -10}, {5, -50, -3}, {150, -10000, -15000},
		{4, 10, 0}, {6, 10, 1}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(VormekCombat::RoundedPercent(Case.Value, Case.Percent), Case.Expected)
			<< Case.Value << " at " << Case.Percent;
	}
}

TEST(SkillRules, DescribesEffectRows)
{
	struct FCase
	{
		FVormekEffectRow Row;
		const char* Text;
	};
	// The texts are shown to players and compared letter by letter. A second value that is equal,
	// lower or zero gives a single number instead of a range, and the hit text uses the same
	// bounds of 1 and 16 as GetHitCount.
	const FCase Cases[] = {
		{{4100, 10, 20}, "Dano +10-20%"},
		{{4100, 20, 10}, "Dano +20%"},
		{{1, 5, 9}, "Dano 5-9"},
		{{7, 5, 5}, "Dano elemental 5"},
		{{18, 3, 8}, "Dano elemental 3-8"},
		{{4101, 5, 10}, "Reduz o dano do alvo em 5-10%"},
		{{3040, 40, 0}, "Golpe multiplo: 16 golpes"},
		{{3040, 0, 0}, "Golpe multiplo: 1 golpes"},
		{{2010, 30, 0}, "Atordoa (30% de chance)"},
		{{3000, 50, 0}, "Recupera 50% do dano causado em HP"},
		{{4220, 2, 0}, "Coracao +2"},
		{{4140, 200, 200}, "Dano adicional de ataque +200"},
		{{2510, 1, 0}, "Anula completamente 1 ataque recebido"},
		{{3160, 3, 0}, "Alcance de magia +3m"},
		{{4440, 3, 0}, "Efeito 4440 (3): ainda sem efeito no jogo"},
		{{2241, 384, 0}, "Efeito 2241 (384): ainda sem efeito no jogo"},
		{{0, 1, 0}, "Efeito 0 (1): ainda sem efeito no jogo"},
		{{-7, 2, 0}, "Efeito -7 (2): ainda sem efeito no jogo"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(DescribeEffectRow(Case.Row), Case.Text);
	}
}

TEST(SkillRules, CollectsTheTimedStatusesOfALevel)
{
	// The first row has no duration and so yields no status; the other three are timed.
	const FVormekSkillLevelDef Level =
		MakeLevel({{4100, 30, 30}, {4441, 2, 0, 10000, 1}, {4, 60, 51, 2500}, {18, 5, 9, 4000, 30}});
	FRandomStream Stream(7);
	const std::vector<FVormekStatus> Statuses = CollectSkillLevelEffects(3017, Level, 100.0, Stream);
	ASSERT_EQ(Statuses.size(), 3u);
	// The end time is the start plus the duration, 100 + 10 seconds. With a second value of 0,
	// both ends of the value range become 2.
	EXPECT_EQ(Statuses[0], (FVormekStatus{3017, 4441, 2, 2, 110.0, 1, 0, 0}));
	// The values 60 and 51 come back in rising order, and 2500 ms end at 102.5.
	EXPECT_EQ(Statuses[1], (FVormekStatus{3017, 4, 51, 60, 102.5, 0, 0, 0}));
	EXPECT_EQ(Statuses[2].Code, 18);
	EXPECT_EQ(Stream.GetCurrentSeed(), 7) << "rows that are not control rows draw nothing";

	// Skill 3245 keeps its code-18 row for the physical state.
	EXPECT_EQ(CollectSkillLevelEffects(3245, Level, 100.0, Stream).size(), 2u);
}

TEST(SkillRules, ControlRowsDrawOnceWhateverTheirChance)
{
	for (int32 Seed = 0; Seed < 50; ++Seed)
	{
		// The chances below 0 and above 100 show that the percent is clamped before it meets the
		// roll.
		for (int32 Chance : {-5, 0, 37, 100, 250})
		{
			FRandomStream Stream(Seed);
			FRandomStream Replay(Seed);
			// The roll runs from 1 to 100 and lands when it is not above the chance. A chance of 0
			// therefore cannot land and 100 cannot miss.
			const bool bLands = std::clamp(Chance, 0, 100) >= Replay.RandHelper(100) + 1;
			const std::vector<FVormekStatus> Statuses =
				CollectSkillLevelEffects(3043, MakeLevel({{2000, Chance, 0, 3000}}), 0.0, Stream);
			EXPECT_EQ(Statuses.size(), bLands ? 1u : 0u) << Seed << " " << Chance;
			// Equal seeds prove exactly one draw, even when the chance already settles the result.
			// Skipping that draw would shift every later roll on the stream.
			EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed());
			if (Chance <= 0)
			{
				EXPECT_FALSE(bLands);
			}
			if (Chance >= 100)
			{
				EXPECT_TRUE(bLands);
			}
		}
	}
}

TEST(SkillRules, ChanceDeckHoldsItsPercentInEveryRound)
{
	FRandomStream Stream(3);
	FVormekOutcomeBag Deck;
	EXPECT_FALSE(VormekAccuracy::BuildChanceDeck(Deck, 101, Stream));
	EXPECT_FALSE(VormekAccuracy::BuildChanceDeck(Deck, -1, Stream));
	EXPECT_TRUE(Deck.Entries.empty());
	// An empty deck answers 2, which is neither the 0 of a failure nor the 1 of a success.
	EXPECT_EQ(DrawJudgment(Deck, Stream), 2);

	ASSERT_TRUE(VormekAccuracy::BuildChanceDeck(Deck, 30, Stream));
	for (int32 Round = 0; Round < 3; ++Round)
	{
		int32 Successes = 0;
		for (int32 Draw = 0; Draw < 100; ++Draw)
		{
			// Each draw adds 1 for a success, so the sum over 100 draws must be exactly 30 in each
			// round, not just near it on average.
			Successes += DrawJudgment(Deck, Stream);
		}
		EXPECT_EQ(Successes, 30) << "round " << Round;
	}
}

TEST(SkillRules, SpuraPhysicalStateReplaysDrawByDraw)
{
	// The middle row is the one to use: the first has no duration, and the third comes after a row
	// that already fits. Its function, 60, is the success percent.
	const FVormekSkillLevelDef Level = MakeLevel({{18, 5, 0, 0, 60}, {18, 20, 30, 4000, 60}, {18, 1, 1, 9000, 10}});
	struct FCase
	{
		int32 Caster;
		int32 Target;
		int32 Resist; // per mille, drawn only when above 0
	};
	// The 740 equals ten times the gap in level power checked further down: 330 at level 120 less
	// 256 at level 100. A caster at or above the target's level meets no resistance.
	const FCase Cases[] = {{50, 40, 0}, {100, 120, 740}, {100, 100, 0}, {0, 200, 980}};
	for (const FCase& Case : Cases)
	{
		for (int32 Seed = 0; Seed < 40; ++Seed)
		{
			FRandomStream Stream(Seed);
			FRandomStream Replay(Seed);
			FVormekOutcomeBag Deck;
			FVormekOutcomeBag ReplayDeck;
			FVormekStatus Out;
			const bool bRolled = RollSpuraPhysicalState(Level, Case.Caster, Case.Target, 100.2505, Deck, Stream, Out);

			// Building the deck draws from the stream too, so the replay must build, draw and then
			// resist in this same order.
			ASSERT_TRUE(VormekAccuracy::BuildChanceDeck(ReplayDeck, 60, Replay));
			bool bExpected = DrawJudgment(ReplayDeck, Replay) == 1;
			if (bExpected && Case.Resist > 0)
			{
				// The resistance roll happens only after a success from the deck. With 740 the
				// remainders 740 to 999 land, which is 260 in 1000.
				bExpected = Replay.GetUnsignedInt() % 1000 >= uint32(Case.Resist);
			}
			EXPECT_EQ(bRolled, bExpected) << Case.Caster << " " << Case.Target << " seed " << Seed;
			EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << Case.Caster << " " << Case.Target;
			EXPECT_EQ(Deck, ReplayDeck);
			if (bRolled)
			{
				// The start of 100.2505 seconds becomes 100250 whole milliseconds, and 4000 more
				// give an end of 104.25 seconds. The status carries code 1, not the 18 of its row.
				EXPECT_EQ(Out, (FVormekStatus{3245, 1, 20, 30, (100250 + 4000) * 0.001, 60, 4000, 100250}));
			}
		}
	}

	// Without a usable row, or with a level that has no power, nothing is drawn.
	FRandomStream Stream(9);
	FVormekOutcomeBag Deck;
	FVormekStatus Out;
	FVormekSkillLevelDef NoFunction = Level;
	// This leaves the timed row without a function entry, so no row has both a duration and a
	// chance.
	NoFunction.Functions.resize(1);
	EXPECT_FALSE(RollSpuraPhysicalState(MakeLevel({{18, 5, 0}}), 50, 40, 0.0, Deck, Stream, Out));
	EXPECT_FALSE(RollSpuraPhysicalState(NoFunction, 50, 40, 0.0, Deck, Stream, Out));
	EXPECT_FALSE(RollSpuraPhysicalState(Level, 201, 40, 0.0, Deck, Stream, Out));
	EXPECT_FALSE(RollSpuraPhysicalState(Level, 50, -1, 0.0, Deck, Stream, Out));
	// The unchanged seed and the empty deck show that row and levels are checked before a deck is
	// built.
	EXPECT_EQ(Stream.GetCurrentSeed(), 9);
	EXPECT_TRUE(Deck.Entries.empty());

	// A deck the caster already holds is drawn from, not rebuilt; a refused percent builds nothing.
	Deck.Entries.assign(100, 0);
	// The prepared deck holds 100 failures, so the call must fail, and a cursor of 1 shows that
	// one card was taken from it.
	EXPECT_FALSE(RollSpuraPhysicalState(Level, 50, 40, 0.0, Deck, Stream, Out));
	EXPECT_EQ(Deck.Cursor, 1);
	FVormekSkillLevelDef BadPercent = Level;
	// Index 1 is the row the roll uses, and 101 is a percent that BuildChanceDeck refuses.
	BadPercent.Functions[1] = 101;
	FVormekOutcomeBag Empty;
	EXPECT_FALSE(RollSpuraPhysicalState(BadPercent, 50, 40, 0.0, Empty, Stream, Out));
	EXPECT_TRUE(Empty.Entries.empty());
	// Power does not grow evenly with level: one level from 100 adds 2, while twenty levels add
	// 74. Level 201 has no power and gives -1, which is why the roll above refuses it.
	EXPECT_EQ(GetLevelPower(100), 256);
	EXPECT_EQ(GetLevelPower(101), 258);
	EXPECT_EQ(GetLevelPower(106), 274);
	EXPECT_EQ(GetLevelPower(120), 330);
	EXPECT_EQ(GetLevelPower(201), -1);
}
