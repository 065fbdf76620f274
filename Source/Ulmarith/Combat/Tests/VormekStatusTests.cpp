/*
 * Checks how the effect rows of a skill level become timed states, and how those states are read,
 * renewed and expired. CollectSkillLevelEffects turns rows and durations into a list of
 * FVormekStatus with absolute end times; the other calls read or change that list at times the
 * tests choose. Time is a plain number of seconds and the random streams have fixed seeds, so a
 * run needs no clock and repeats exactly. Some levels are built by hand with MakeLevel, while
 * skills 3017 and 3206 come from the shared catalog, so a change to that data can fail these
 * tests.
 */
#include "Combat/VormekSkillDamage.h"
#include "Combat/VormekStatus.h"
#include "Skills/VormekSkills.h"

#include "Automation/AutomationTest.h"
#include "Core/RandomStream.h"
#include "Core/Str.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr uint32 EditorAndServer =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ServerContext | EAutomationTestFlags::EngineFilter;

// Rows as (code, value, value2) with one duration in milliseconds each; 0 is instant.
FVormekSkillLevelDef MakeLevel(std::vector<FVormekEffectRow> Rows, std::vector<int32> DurationsMs)
{
	// Row i lasts DurationsMs[i], so callers pass two lists of the same length and order.
	FVormekSkillLevelDef Level;
	Level.Effects = std::move(Rows);
	Level.DurationsMs = std::move(DurationsMs);
	return Level;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekStatusRulesTest, "Vormek.Status.Rules", EditorAndServer)
bool FVormekStatusRulesTest::RunTest(const std::string&)
{
	FRandomStream Stream(7);
	// Cast at 100.0, the instant 4100 row is dropped, the 2010 row ends at 103.0 and the code 4
	// row at 110.0. The times used below lie on either side of these ends.
	const FVormekSkillLevelDef Stun = MakeLevel({{4100, 30, 30}, {2010, 100, 0}, {4, 51, 60}}, {0, 3000, 10000});
	std::vector<FVormekStatus> States = CollectSkillLevelEffects(3017, Stun, 100.0, Stream);
	TestEqual("only the effects that last become states", int32(States.size()), 2);
	TestTrue(
		"a 100% stun always takes hold", HasActiveTimedEffectOfKind(States, EVormekTimedEffectKind::Control, 100.5));
	TestFalse(
		"and wears off after its time", HasActiveTimedEffectOfKind(States, EVormekTimedEffectKind::Control, 103.5));
	const int32 Tick = RollDamageOverTimeTick(States, 101.0, Stream);
	TestTrue("damage over time hits within its values", Tick >= 51 && Tick <= 60);
	TestEqual("nothing after it ends", RollDamageOverTimeTick(States, 111.0, Stream), 0);
	// At 104.0 only the state that ended at 103.0 goes, and the return value reports that
	// something was removed.
	TestTrue("expiring drops the stun", PurgeExpiredTimedEffects(States, 104.0));
	TestEqual("the poison remains", int32(States.size()), 1);
	// A failed TestEqual does not stop the test, so the index below needs its own guard.
	if (!States.empty())
	{
		// The copy keeps its skill and code, so the upsert treats it as the same state and moves
		// the end from 110.0 to 130.0.
		FVormekStatus Renewed = States[0];
		Renewed.Until = 130.0;
		UpsertTimedEffect(States, Renewed);
		TestEqual("renewed, not stacked", int32(States.size()), 1);
		TestEqual("with the new end", States[0].Until, 130.0);
	}

	// Value is the chance of a control effect in percent: the 100 above takes hold, and 0 here
	// yields no state.
	const FVormekSkillLevelDef FailedStun = MakeLevel({{2000, 0, 0}}, {3000});
	TestEqual("a stun that fails its chance leaves nothing",
		int32(CollectSkillLevelEffects(3043, FailedStun, 0.0, Stream).size()), 0);

	FVormekStatus Undecoded;
	Undecoded.SkillId = 3230;
	Undecoded.Code = 4151;
	Undecoded.Value = 10;
	Undecoded.Value2 = 10;
	Undecoded.Until = 1.0;
	TestTrue("undecoded codes are shown and say so", Str::Contains(DescribeTimedEffect(Undecoded), "sem efeito"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekStatusHindranceTest, "Vormek.Status.Hindrance", EditorAndServer)
bool FVormekStatusHindranceTest::RunTest(const std::string&)
{
	FRandomStream Stream(3);
	TestEqual("2020 is a stun", ClassifyEffectCode(2020), EVormekTimedEffectKind::Control);
	// The instant 3040 row is dropped and the other three end at 10.0. The slow row must stay
	// last, because States.back() is read as the slow below.
	const FVormekSkillLevelDef Pauba =
		MakeLevel({{3040, 5, 28}, {4311, 12, 0}, {4301, 12, 0}, {4441, 2, 0}}, {0, 10000, 10000, 10000});
	const std::vector<FVormekStatus> States = CollectSkillLevelEffects(3206, Pauba, 0.0, Stream);
	TestEqual("every lasting effect is kept (and shown)", int32(States.size()), 3);
	// The last argument is the base speed and the slow's strength is 2: (5 - 2) / 5 gives 0.6,
	// while (2 - 2) / 2 would give 0 and is raised to the floor of 0.5.
	TestEqual("slowed to its floor", GetSlowSpeedFactor(States, 5.0, 2), 0.5f, 1e-4f);
	TestEqual("a player (5 units) slowed by 2 keeps 3/5", GetSlowSpeedFactor(States, 5.0, 5), 0.6f, 1e-4f);
	TestEqual("full speed once it ends", GetSlowSpeedFactor(States, 11.0, 2), 1.0f, 1e-4f);
	TestTrue("the slow says so", !States.empty() && Str::Contains(DescribeTimedEffect(States.back()), "Lento"));

	const FVormekSkillLevelDef Weaken = MakeLevel({{4101, 25, 25}}, {45000});
	const std::vector<FVormekStatus> Cuts = CollectSkillLevelEffects(3262, Weaken, 0.0, Stream);
	int32 Low = 40;
	int32 High = 80;
	ApplyDamageReductionEffects(Cuts, 1.0, Low, High);
	TestEqual("lowest damage -25%", Low, 30);
	TestEqual("highest damage -25%", High, 60);
	// The bounds are changed in place, so they are set again before the call at 46.0, one second
	// past the end of the 45 s effect.
	Low = 40;
	High = 80;
	ApplyDamageReductionEffects(Cuts, 46.0, Low, High);
	TestEqual("back to normal after", High, 80);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekStatusDamageTest, "Vormek.Status.CastDamage", EditorAndServer)
bool FVormekStatusDamageTest::RunTest(const std::string&)
{
	FRandomStream Stream(1);
	// Equal bounds take the randomness out of the amount. With a duration the base of 100 comes
	// back alone; with duration 0 the 500 is added to it.
	FVormekSkillLevelDef Poison = MakeLevel({{4, 500, 500}}, {10000});
	TestEqual("the hit leaves the poison out", VormekSkills::RollInstantEffectDamage(Poison, 100, Stream), 100);
	Poison.DurationsMs = {0};
	TestEqual("at once it is part of the hit", VormekSkills::RollInstantEffectDamage(Poison, 100, Stream), 600);

	const FVormekSkillDef* Buukampa = VormekSkills::GetSkillCatalog().FindSkill(3017);
	if (TestNotNull("BUUKAMPA is in Skills.json", Buukampa))
	{
		TestTrue("with levels", !Buukampa->Levels.empty());
		if (!Buukampa->Levels.empty())
		{
			const FVormekSkillLevelDef& First = Buukampa->Levels.front();
			TestEqual("one duration per effect", int32(First.DurationsMs.size()), int32(First.Effects.size()));
			TestTrue("its stun lasts 3 s (iEffectNDuration)",
				std::find(First.DurationsMs.begin(), First.DurationsMs.end(), 3000) != First.DurationsMs.end());
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPaubaStatesTest, "Vormek.Status.PaubaAccumulation", EditorAndServer)
bool FVormekPaubaStatesTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Pauba = VormekSkills::GetSkillCatalog().FindSkill(3206);
	if (!TestNotNull("original PAUBA states", Pauba))
	{
		return false;
	}
	// Strength below has one entry for each of five levels, so the loop is valid for this count
	// only.
	if (Pauba->Levels.size() != 5)
	{
		return false;
	}
	FRandomStream Stream(2101);
	// Strength after five blows; the source rows hold a fifth of it, for example 60 / 5 = 12 on
	// the first level.
	const int32 Strength[5] = {60, 140, 220, 300, 380};
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FVormekSkillLevelDef& Source = Pauba->Levels[size_t(Index)];
		const int32 B = Strength[Index];
		// The cast at 100.0 lasts 10 s plus 2 s per level index, so the states of the fifth level
		// end at 118.0.
		const double Until = 110.0 + 2.0 * Index;
		const FVormekSkillLevelDef Copy = Source;
		const std::vector<FVormekStatus> Generic = CollectSkillLevelEffects(3206, Copy, 100.0, Stream);
		if (!TestEqual("native generic pass applies rating reductions and slow before final accumulation",
				int32(Generic.size()), 3))
		{
			return false;
		}
		const FVormekStatus& Slow = Generic.back();
		TestEqual("original slow code", Slow.Code, 4441);
		TestEqual("slow strength is never multiplied", Slow.Value, Index == 4 ? 3 : 2);
		TestEqual("source slow duration", Slow.Until, Until);

		std::vector<FVormekStatus> List;
		for (int32 Repeat = 0; Repeat < 5; ++Repeat)
		{
			UpsertTimedEffect(List, Slow);
		}
		TestEqual("five slows renew one state", int32(List.size()), 1);

		// Covers zero, every count up to the cap and one blow past it. On the first level three
		// blows give 3 * 60 / 5 = 36, and six give 60, the same as five. The slow is not among
		// these states; it comes from the generic pass above.
		for (int32 Landed = 0; Landed <= 6; ++Landed)
		{
			FVormekSkillLevelDef Adjusted;
			VormekSkills::AdjustLevelForCast(Adjusted, 3206, Source, Landed);
			const std::vector<FVormekStatus> States = CollectSkillLevelEffects(3206, Adjusted, 100.0, Stream);
			TestEqual("zero eligible hits do not create accumulated states", int32(States.size()), Landed == 0 ? 0 : 2);
			for (const FVormekStatus& State : States)
			{
				TestTrue("only records two and three accumulate", State.Code == 4311 || State.Code == 4301);
				TestEqual("accumulate by processed blows, capped at source hit count", State.Value,
					std::min(Landed, 5) * B / 5);
				TestEqual("duration is not multiplied", State.Until, Until);
				TestEqual("accuracy/evasion records feed the corresponding native rating",
					ClassifyEffectCode(State.Code),
					State.Code == 4301 ? EVormekTimedEffectKind::Accuracy : EVormekTimedEffectKind::Evasion);
			}
		}

		// List already holds the slow, and each cast brings 4311 and 4301. The cast at 101.0
		// replaces the records of the one at 100.0, so three remain.
		FVormekSkillLevelDef Full;
		VormekSkills::AdjustLevelForCast(Full, 3206, Source, 5);
		for (const double Now : {100.0, 101.0})
		{
			for (const FVormekStatus& State : CollectSkillLevelEffects(3206, Full, Now, Stream))
			{
				UpsertTimedEffect(List, State);
			}
		}
		TestEqual("recast replaces records, never permanently stacks", int32(List.size()), 3);

		// AdjustLevelForCast must write to its output alone, as Source belongs to the shared
		// catalog. The fallback of -1 cannot equal B / 5, so a missing row fails the check instead
		// of being read.
		TestEqual("source strength remains unchanged", Source.Effects.size() > 1 ? Source.Effects[1].Value : -1, B / 5);
		TestEqual("source duration remains unchanged", Source.GetDurationMs(1), 2000 * Index + 10000);

		FVormekSkillLevelDef Other;
		VormekSkills::AdjustLevelForCast(Other, 9999, Source, 5);
		TestEqual("other skills retain ordinary final application",
			Other.Effects.size() > 1 ? Other.Effects[1].Value : -1, B / 5);
		// Works on a copy to leave the catalog alone. With the first function at 0, five landed
		// blows keep the row at its source value.
		FVormekSkillLevelDef NoFunction = Source;
		if (!NoFunction.Functions.empty())
		{
			NoFunction.Functions[0] = 0;
		}
		FVormekSkillLevelDef Unaccumulated;
		VormekSkills::AdjustLevelForCast(Unaccumulated, 3206, NoFunction, 5);
		TestEqual("Function0 does not accumulate",
			Unaccumulated.Effects.size() > 1 ? Unaccumulated.Effects[1].Value : -1, B / 5);

		// The recast ends at 111.0 + 2 * Index and the slow a second earlier, so this time is past
		// both.
		TestTrue("all states expire at the original duration", PurgeExpiredTimedEffects(List, 112.0 + 2.0 * Index));
		TestEqual("no residual records", int32(List.size()), 0);
	}
	return true;
}
