/*
 * Follows timed statuses through their life in a monster's list: being added or renewed, ticking
 * for damage, changing speed and damage, and expiring. Two sorts share one list and one struct.
 * Ordinary statuses are renewed by skill and code and end by Until, while physical states have a
 * duration in milliseconds, their own tick clock and their own expiry. The functions for one sort
 * must therefore leave the other alone, which many cases check by mixing them. Time is passed in
 * by the caller, and the random rolls are compared with a replayed stream.
 */
#include "Combat/VormekStatus.h"
#include "Skills/UnitTests/SkillTestLevels.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int32 MaxInt32 = std::numeric_limits<int32>::max();
constexpr int32 MinInt32 = std::numeric_limits<int32>::min();

FVormekStatus Ordinary(int32 SkillId, int32 Code, int32 Value, int32 Value2, double Until, int32 Function = 0)
{
	// The two zeros are the physical duration and the last tick time; a duration of 0 is what
	// makes the status ordinary.
	return FVormekStatus{SkillId, Code, Value, Value2, Until, Function, 0, 0};
}

// A physical state of skill 3245 applied at StartMs for DurationMs.
FVormekStatus Physical(int32 Value, int32 Value2, int64 StartMs, int32 DurationMs, int32 Function = 30)
{
	// Until is in seconds, while the duration and the tick clock are in milliseconds: a start of
	// 100000 with 3000 gives 103.0. The clock begins at the start time, so the first second is
	// counted from there.
	return FVormekStatus{3245, 1, Value, Value2, double(StartMs + DurationMs) / 1000.0, Function, DurationMs, StartMs};
}

// Monsters 7 (armor 150), 8 (physically immune), 9 (immune to 2000 and 2010) and 10 (every status),
// with no level-gap adjustment.
FVormekSkillDefenseTable MakeDefense()
{
	FVormekSkillDefenseTable Table;
	Table.PcToMonster.assign(201, 0);
	Table.Monsters[7] = {150, 0};
	Table.Monsters[8] = {150, 1};
	Table.Monsters[9] = {20, 384};
	Table.Monsters[10] = {20, 0xFFFFFFFFU};
	return Table;
}
} // namespace

TEST(Status, ClassifiesCodesIntoKinds)
{
	using enum EVormekTimedEffectKind;
	// Damage over time covers the range 1 to 99, whereas control codes match one by one: 2005 lies
	// between two of them and is unsupported.
	const std::pair<int32, EVormekTimedEffectKind> Cases[] = {{0, Unsupported}, {1, DamageOverTime},
		{55, DamageOverTime}, {99, DamageOverTime}, {100, Unsupported}, {2000, Control}, {2005, Unsupported},
		{2010, Control}, {2020, Control}, {3000, Unsupported}, {4101, DamageReduction}, {4300, Accuracy},
		{4301, Accuracy}, {4310, Evasion}, {4311, Evasion}, {4441, Slow}, {-1, Unsupported}};
	for (const auto& [Code, Kind] : Cases)
	{
		EXPECT_EQ(ClassifyEffectCode(Code), Kind) << Code;
	}
}

TEST(Status, UpsertRenewsInPlaceAndExpiryKeepsOrder)
{
	std::vector<FVormekStatus> List = {Ordinary(1, 2010, 100, 0, 5.0), Ordinary(1, 4441, 2, 2, 9.0)};
	// Skill and code together form the key. This call overwrites the first entry where it stands;
	// the next one has the same code but another skill and is appended.
	UpsertTimedEffect(List, Ordinary(1, 2010, 50, 0, 7.0));
	UpsertTimedEffect(List, Ordinary(2, 2010, 50, 0, 6.0));
	const std::vector<FVormekStatus> Renewed = {
		Ordinary(1, 2010, 50, 0, 7.0), Ordinary(1, 4441, 2, 2, 9.0), Ordinary(2, 2010, 50, 0, 6.0)};
	ASSERT_EQ(List, Renewed);

	List.insert(List.begin(), Physical(10, 10, 0, 3000));
	// The physical state's Until of 3.0 has passed, yet nothing is removed, because this function
	// handles ordinary statuses.
	EXPECT_EQ(RemoveExpiredTimedEffects(List, 5.9), 0);
	EXPECT_TRUE(HasActiveTimedEffectOfKind(List, EVormekTimedEffectKind::Control, 6.9));
	// An ordinary status ends exactly at its Until; the physical state is left to its own expiry.
	EXPECT_EQ(RemoveExpiredTimedEffects(List, 6.0), 1);
	EXPECT_FALSE(PurgeExpiredTimedEffects(List, 6.5));
	// Removes the last two ordinary statuses, which end at 7.0 and 9.0.
	EXPECT_TRUE(PurgeExpiredTimedEffects(List, 9.0));
	EXPECT_FALSE(HasActiveTimedEffectOfKind(List, EVormekTimedEffectKind::Control, 7.0));
	ASSERT_EQ(List.size(), 1u);
	EXPECT_EQ(List[0].Code, 1);
	EXPECT_EQ(RemoveExpiredPhysicalStates(List, 2.999), 0);
	// The physical state also ends exactly at its Until and needs this separate call to leave the
	// list.
	EXPECT_EQ(RemoveExpiredPhysicalStates(List, 3.0), 1);
	EXPECT_TRUE(List.empty());
}

TEST(Status, PhysicalUpsertTakesOneCodeOneState)
{
	const FVormekStatus Held = Physical(260, 280, 100000, 5000);
	FVormekStatus Later = Held;
	Later.Until += 1.0;
	FVormekStatus Stronger = Held;
	Stronger.Value = 290;
	Stronger.SkillId = 9999;
	FVormekStatus OtherFunction = Held;
	OtherFunction.Function = 31;
	FVormekStatus Earlier = Held;
	Earlier.Until -= 1.0;
	FVormekStatus NotPhysical = Held;
	NotPhysical.PhysicalDurationMs = 0;
	FVormekStatus OtherCode = Held;
	OtherCode.Code = 2;
	struct FCase
	{
		const char* Name;
		std::vector<FVormekStatus> Before;
		FVormekStatus New;
		bool bChanged;
		std::vector<FVormekStatus> After;
	};
	const FVormekStatus Poison = Ordinary(5, 1, 3, 4, 200.0);
	const FVormekStatus Slow = Ordinary(5, 4441, 2, 2, 200.0);
	// With equal values and function, a new state replaces the held one just when it ends later.
	// Different values or another function replace it even at the same end time, and the skill id
	// plays no part. A state with no physical duration or with a code other than 1 is refused.
	const FCase Cases[] = {
		{"inserted", {Slow}, Held, true, {Slow, Held}},
		{"same state", {Held}, Held, false, {Held}},
		{"shorter state", {Held}, Earlier, false, {Held}},
		{"longer state", {Held}, Later, true, {Later}},
		{"other values, any skill", {Held}, Stronger, true, {Stronger}},
		{"other function", {Held}, OtherFunction, true, {OtherFunction}},
		{"an ordinary code-1 status is taken over", {Slow, Poison, Held}, Held, true, {Slow, Held, Held}},
		{"no physical duration", {}, NotPhysical, false, {}},
		{"not code 1", {}, OtherCode, false, {}},
	};
	for (const FCase& Case : Cases)
	{
		std::vector<FVormekStatus> List = Case.Before;
		EXPECT_EQ(UpsertPhysicalTimedEffect(List, Case.New), Case.bChanged) << Case.Name;
		EXPECT_EQ(List, Case.After) << Case.Name;
	}
}

TEST(Status, DamageOverTimeReplaysDrawByDraw)
{
	// At 10.0 the fifth record has just ended, and the 4441 record and the physical state are not
	// ordinary damage, so these three take no draw.
	const std::vector<FVormekStatus> List = {
		Ordinary(1, 4, 10, 20, 50.0),
		Ordinary(2, 4441, 5, 5, 50.0),
		Ordinary(3, 9, 5, 5, 50.0),
		Ordinary(4, 9, 30, 7, 50.0),
		Ordinary(5, 9, 100, 200, 10.0),
		Physical(400, 500, 0, 60000),
		Ordinary(6, 55, MinInt32, MaxInt32, 50.0),
	};
	for (int32 Seed = 0; Seed < 20; ++Seed)
	{
		FRandomStream Stream(Seed);
		FRandomStream Replay(Seed);
		// One draw per active ordinary record: 10..20, 5..5, and 30 (an upper end below the lower
		// end is no range); the span of the last record is too wide for a draw and adds its Value.
		int64 Expected = 10 + Replay.RandHelper(11);
		Expected += 5 + Replay.RandHelper(1);
		Expected += 30 + Replay.RandHelper(1);
		// The sum so far is 45 to 55, so the total stays far below zero; a negative total is
		// returned as it is.
		Expected = std::max<int64>(Expected + MinInt32, MinInt32);
		EXPECT_EQ(RollDamageOverTimeTick(List, 10.0, Stream), int32(Expected)) << Seed;
		EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << Seed;
	}
	FRandomStream Stream(1);
	// The physical state runs until 60.0 but does not count here, so the result is 0 and the seed
	// must stay untouched.
	EXPECT_EQ(RollDamageOverTimeTick(List, 50.0, Stream), 0);
	EXPECT_EQ(Stream.GetCurrentSeed(), 1);
}

TEST(Status, SlowsAndDamageCuts)
{
	const std::vector<FVormekStatus> Slows = {
		Ordinary(1, 4441, 2, 2, 10.0), Ordinary(2, 4441, 4, 4, 20.0), Ordinary(3, 4441, -9, -9, 5.0)};
	EXPECT_FLOAT_EQ(GetSlowSpeedFactor(Slows, 6.0, 5), 0.2f);
	// The slow of 4 is the one still running at 12.0: (5 - 4) / 5 = 0.2, and with a base speed of
	// 10 it is 0.6.
	EXPECT_FLOAT_EQ(GetSlowSpeedFactor(Slows, 12.0, 5), 0.2f);
	EXPECT_FLOAT_EQ(GetSlowSpeedFactor(Slows, 12.0, 10), 0.6f);
	EXPECT_FLOAT_EQ(GetSlowSpeedFactor(Slows, 20.0, 5), 1.0f);
	// A base speed of 0 returns 1 instead of dividing by zero.
	EXPECT_FLOAT_EQ(GetSlowSpeedFactor(Slows, 6.0, 0), 1.0f);
	// A negative slow never speeds a monster up.
	EXPECT_FLOAT_EQ(GetSlowSpeedFactor(Slows, 1.0, 20), 1.0f);

	struct FCase
	{
		std::vector<FVormekStatus> List;
		int32 Low, High, ExpectedLow, ExpectedHigh;
	};
	// Value cuts the low end and Value2 the high end, and the percentages of running effects add
	// up. In the first case 30 + 80 is capped at 100, so 40 falls to 0, while 10 + 20 takes 30
	// percent off 80 and leaves 56. A negative cut raises nothing, a negative low end becomes 0,
	// and a high end below the low end is lifted to it.
	const FCase Cases[] = {
		{{Ordinary(1, 4101, 30, 10, 9.0), Ordinary(2, 4101, 80, 20, 9.0)}, 40, 80, 0, 56},
		{{Ordinary(1, 4101, 25, 25, 9.0), Ordinary(2, 4101, 50, 50, 1.0)}, 40, 80, 30, 60},
		{{Ordinary(1, 4101, 0, 100, 9.0)}, 40, 80, 40, 40},
		{{Ordinary(1, 4101, -50, -50, 9.0)}, 40, 80, 40, 80},
		{{Ordinary(1, 4100, 50, 50, 9.0)}, -7, 3, 0, 3},
		{{}, 50, 20, 50, 50},
	};
	for (const FCase& Case : Cases)
	{
		int32 Low = Case.Low;
		int32 High = Case.High;
		ApplyDamageReductionEffects(Case.List, 5.0, Low, High);
		EXPECT_EQ(Low, Case.ExpectedLow) << Case.Low << ".." << Case.High;
		EXPECT_EQ(High, Case.ExpectedHigh) << Case.Low << ".." << Case.High;
	}
}

TEST(Status, Texts)
{
	// The texts are compared exactly. A range with equal ends shows one number, the slow text uses
	// Value2, and function 1 selects percent where 0 and 2 select points. The sign comes from the
	// code, not from the value.
	const std::pair<FVormekStatus, const char*> Cases[] = {
		{Ordinary(1, 2020, 100, 0, 1.0), "Atordoado: nao anda nem ataca"},
		{Ordinary(1, 4, 51, 60, 1.0), "Dano continuo 51-60 por segundo"},
		{Ordinary(1, 4, 60, 60, 1.0), "Dano continuo 60 por segundo"},
		{Ordinary(1, 4441, 1, 3, 1.0), "Lento: velocidade -3"},
		{Ordinary(1, 4101, 25, 30, 1.0), "Dano reduzido em 25-30%"},
		{Ordinary(1, 4101, 25, 25, 1.0), "Dano reduzido em 25%"},
		{Ordinary(1, 4300, 12, 0, 1.0), "Precisao +12 pontos"},
		{Ordinary(1, 4301, 50, 0, 1.0, 1), "Precisao -50%"},
		{Ordinary(1, 4310, 7, 0, 1.0, 1), "Esquiva +7%"},
		{Ordinary(1, 4311, 12, 0, 1.0, 2), "Esquiva -12 pontos"},
		{Ordinary(1, 4151, 10, 10, 1.0), "Efeito 4151 (10): ainda sem efeito no jogo"},
	};
	for (const auto& [Status, Text] : Cases)
	{
		EXPECT_EQ(DescribeTimedEffect(Status), Text);
	}
}

TEST(Status, ResistanceByLevelPower)
{
	// Resistance appears when the second power exceeds the first: a gap of 1 gives 20 and a gap of
	// 20 gives 740 per mille. Equal or lower gives 0. A power outside 0..200, such as 201 or -1,
	// gives full resistance.
	const int32 Cases[][3] = {{100, 120, 740}, {120, 9, 0}, {100, 101, 20}, {9, 120, 980}, {201, 9, 1000},
		{9, -1, 1000}, {0, 0, 0}, {200, 200, 0}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(VormekSkills::GetStatusResistPerMille(Case[0], Case[1]), Case[2]) << Case[0] << " " << Case[1];
	}
}

TEST(Status, PhysicalTicksCountWholeSecondsUpToTheEnd)
{
	const FVormekSkillDefenseTable Defense = MakeDefense();
	std::vector<FVormekStatus> List = {Ordinary(1, 2010, 100, 0, 500.0), Physical(10, 10, 100000, 3000)};
	FRandomStream Stream(4);
	const double Ticks[] = {100.5, 101.0, 101.5, 102.0, 102.5, 103.0};
	// Each whole second deals 10, halved by armor 150. The half-second calls deal nothing, because
	// the clock stays at the last whole second.
	const int32 Damage[] = {0, 5, 0, 5, 0, 5};
	for (int32 Tick = 0; Tick < 6; ++Tick)
	{
		// Restarts from the seed the stream has now, so the draws of each tick are checked
		// separately.
		FRandomStream Replay(Stream.GetCurrentSeed());
		Replay.RandHelper(1);
		const FVormekPhysicalTickResult Result =
			VormekStatus::TickPhysicalStates(List, Defense, 7, Ticks[Tick], Stream);
		EXPECT_TRUE(Result.bHasDefense);
		EXPECT_EQ(Result.Armor, 150);
		EXPECT_EQ(Result.Damage, Damage[Tick]) << Ticks[Tick];
		// The call at 103.0 deals the last second's damage and removes the state, so damage must
		// be counted before expiry.
		EXPECT_EQ(Result.Removed, Tick == 5 ? 1 : 0) << Ticks[Tick];
		EXPECT_EQ(Result.bPhysicalLeft, Tick < 5) << Ticks[Tick];
		// Each state takes one draw per tick, also when no whole second has passed.
		EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << Ticks[Tick];
	}
	ASSERT_EQ(List.size(), 1u);
	EXPECT_EQ(List[0].Code, 2010);

	// Without a skill defense the tick leaves everything as it was.
	List = {Physical(10, 10, 100000, 3000)};
	const std::vector<FVormekStatus> Before = List;
	// Monster 99 has no entry in the table, so the state is kept unchanged even though two seconds
	// have passed.
	const FVormekPhysicalTickResult Result = VormekStatus::TickPhysicalStates(List, Defense, 99, 102.0, Stream);
	EXPECT_FALSE(Result.bHasDefense);
	EXPECT_EQ(List, Before);
}

TEST(Status, OnePhysicalTick)
{
	const FVormekMonsterDefense Bare{0, false};
	const FVormekMonsterDefense Armored{150, false};
	const FVormekMonsterDefense Immune{0, true};
	struct FCase
	{
		const char* Name;
		FVormekStatus Status;
		double Now;
		FVormekMonsterDefense Defense;
		int32 Damage;
		int64 LastTickMs;
	};
	FVormekStatus Ordinary1 = Physical(10, 10, 100000, 3000);
	Ordinary1.PhysicalDurationMs = 0;
	// With the clock at 0, 102 seconds appear to have passed; the duration limits that to 3
	// seconds, and the clock moves from 0 to 3000.
	FVormekStatus Stale = Physical(10, 10, 100000, 3000);
	Stale.LastPhysicalTickMs = 0;
	// Whole seconds since the last tick are multiplied by the draw, and the clock advances by
	// those seconds alone: at 101.7 it stops at 101000 and keeps 700 ms for later. The product is
	// held in 16 bits, so 20000 * 2 = 40000 becomes -25536 and deals 0, while -65526 wraps to 10.
	const FCase Cases[] = {
		{"two seconds", Physical(10, 10, 100000, 3000), 102.0, Bare, 20, 102000},
		{"armor 150 halves", Physical(10, 10, 100000, 3000), 101.0, Armored, 5, 101000},
		{"the part of a second carries over", Physical(10, 10, 100000, 3000), 101.7, Bare, 10, 101000},
		{"counted up to the end", Physical(10, 10, 100000, 3000), 250.0, Bare, 30, 103000},
		{"at most the duration", Stale, 102.0, Bare, 30, 3000},
		{"a clock ahead of now", Physical(10, 10, 100000, 3000), 99.0, Bare, 0, 100000},
		{"immune: the clock still moves", Physical(10, 10, 100000, 3000), 102.0, Immune, 0, 102000},
		{"16-bit product wraps negative", Physical(20000, 20000, 100000, 3000), 102.0, Bare, 0, 102000},
		{"16-bit product of one second", Physical(20000, 20000, 100000, 3000), 101.0, Bare, 20000, 101000},
		{"16-bit sum wraps positive", Physical(-65526, -65526, 100000, 3000), 101.0, Bare, 10, 101000},
		{"negative damage", Physical(-5, -5, 100000, 3000), 101.0, Bare, 0, 101000},
		{"not a physical state", Ordinary1, 102.0, Bare, 0, 100000},
	};
	for (const FCase& Case : Cases)
	{
		FVormekStatus Status = Case.Status;
		FRandomStream Stream(3);
		EXPECT_EQ(Status.ConsumePhysicalTickDamage(Case.Now, Case.Defense, Stream), Case.Damage) << Case.Name;
		EXPECT_EQ(Status.LastPhysicalTickMs, Case.LastTickMs) << Case.Name;
	}

	// One draw over the range, multiplied by the seconds that passed.
	FVormekStatus Status = Physical(260, 280, 100000, 5000);
	FRandomStream Stream(901);
	FRandomStream Replay(901);
	// The draw is made once and then tripled, so the damage is a multiple of 3 between 780 and
	// 840.
	EXPECT_EQ(Status.ConsumePhysicalTickDamage(103.0, Bare, Stream), (260 + Replay.RandHelper(21)) * 3);
	EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed());
}

TEST(Status, SkillStatusesOnAMonster)
{
	const FVormekSkillDefenseTable Defense = MakeDefense();
	// The 4100 row has no duration and so leaves no status behind.
	const FVormekSkillLevelDef Level = MakeLevel(
		{{2000, 100, 0, 3000}, {2010, 100, 0, 3000}, {2020, 100, 0, 3000}, {4301, 12, 0, 9000, 1}, {4100, 30, 30, 0}});
	// The list already holds the skill's 2020 status, which a kept 2020 renews in place.
	struct FCase
	{
		int32 MonsterId;
		int32 Kept;
		std::vector<int32> Codes;
	};
	// Monster 9 is immune to two of the four timed rows. Monster 404 has no record and is treated
	// as immune to nothing. Kept also counts the renewed 2020 status, so it can exceed the number
	// of entries added.
	const FCase Cases[] = {
		{9, 2, {2020, 4301}},
		{7, 4, {2020, 2000, 2010, 4301}},
		{404, 4, {2020, 2000, 2010, 4301}},
		{10, 0, {2020}},
	};
	for (const FCase& Case : Cases)
	{
		std::vector<FVormekStatus> List = {Ordinary(3017, 2020, 100, 0, 1.0)};
		FRandomStream Stream(5);
		EXPECT_EQ(VormekStatus::AddSkillStatuses(List, Defense, Case.MonsterId, 3017, Level, 100.0, Stream), Case.Kept)
			<< Case.MonsterId;
		std::vector<int32> Codes;
		for (const FVormekStatus& Status : List)
		{
			Codes.push_back(Status.Code);
		}
		EXPECT_EQ(Codes, Case.Codes) << Case.MonsterId;
		// The old status ended at 1.0 but is still in the list, so it is renewed in front to 100 +
		// 3 seconds. When nothing is kept, its old end time remains.
		EXPECT_DOUBLE_EQ(List[0].Until, Case.Kept > 0 ? 103.0 : 1.0) << Case.MonsterId;
	}
}

TEST(Status, PhysicalStateOnAMonster)
{
	const FVormekSkillDefenseTable Defense = MakeDefense();
	const FVormekStatus State = Physical(260, 280, 100000, 5000);
	FVormekStatus OtherSkill = State;
	OtherSkill.SkillId = 3244;
	struct FCase
	{
		const char* Name;
		int32 MonsterId;
		FVormekStatus Status;
		bool bApplied;
	};
	// A monster without a record refuses the physical state, although the same monster accepts the
	// ordinary statuses above.
	const FCase Cases[] = {
		{"applied", 7, State, true},
		{"only skill 3245 leaves one", 7, OtherSkill, false},
		{"physically immune", 8, State, false},
		{"without a skill defense", 404, State, false},
	};
	for (const FCase& Case : Cases)
	{
		std::vector<FVormekStatus> List;
		EXPECT_EQ(VormekStatus::AddPhysicalState(List, Defense, Case.MonsterId, Case.Status), Case.bApplied)
			<< Case.Name;
		EXPECT_EQ(List.size(), Case.bApplied ? 1u : 0u) << Case.Name;
	}
	std::vector<FVormekStatus> List = {State};
	// Applying the same state again changes nothing, so the result is false even though the
	// monster can carry it.
	EXPECT_FALSE(VormekStatus::AddPhysicalState(List, Defense, 7, State));
}
