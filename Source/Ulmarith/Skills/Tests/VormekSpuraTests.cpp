/*
 * Pins how skill 3245 deals damage, both as direct blows and as a timed physical state, with fixed
 * seeds so that exact numbers can be expected. The first test rolls five blows for each level
 * against armor; the second follows a chance draw into a state, then ticks, renews and replaces
 * it. Both read the shared skill catalog, so a change to its data shifts the results. Streams,
 * decks and states carry over from check to check, so the order of calls matters.
 */
#include "Combat/VormekAccuracy.h"
#include "Combat/VormekSkillDamage.h"
#include "Combat/VormekSkillDefense.h"
#include "Combat/VormekStatus.h"
#include "Skills/VormekSkills.h"

#include "Automation/AutomationTest.h"
#include "Core/RandomStream.h"

#include <vector>

namespace
{
constexpr uint32 EditorOnly = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

FVormekMonsterDefense MakeDefense(int32 Armor, bool bImmune)
{
	FVormekMonsterDefense Defense;
	Defense.Armor = Armor;
	Defense.bPhysicalImmune = bImmune;
	return Defense;
}

// The tick clock starts at 100000 ms, so an Until of 105.0 seconds agrees with the 5000 ms
// duration.
FVormekStatus MakePhysicalState(int32 Value, int32 Value2, double Until)
{
	FVormekStatus State;
	State.SkillId = 3245;
	State.Code = 1;
	State.Value = Value;
	State.Value2 = Value2;
	State.Until = Until;
	State.Function = 30;
	State.PhysicalDurationMs = 5000;
	State.LastPhysicalTickMs = 100000;
	return State;
}

// With 100 equal entries the outcome of a draw is known in advance, and cursor 0 leaves the whole
// deck to use.
void FillDeck(FVormekJudgmentDeck& Deck, uint8 Entry)
{
	Deck.Entries.assign(100, Entry);
	Deck.Cursor = 0;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSpuraPhysicalTest, "Vormek.Skills.SpuraPhysical", EditorOnly)
bool FVormekSpuraPhysicalTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Spura = VormekSkills::GetSkillCatalog().FindSkill(3245);
	if (!TestNotNull("SPURA original source", Spura))
	{
		return false;
	}
	if (!TestEqual("ten original levels", int32(Spura->Levels.size()), 10))
	{
		return false;
	}
	TestTrue("zero success rate requires the AR gate", VormekSkills::RequiresAccuracyJudgment(3245));

	// The prepared blows of each level: (10 + one draw over 19) / 2 against armor 150.
	const int32 PreparedDamage[10][5] = {
		{10, 7, 13, 11, 14},
		{10, 13, 14, 6, 14},
		{10, 11, 5, 10, 14},
		{11, 8, 6, 5, 14},
		{11, 5, 7, 10, 13},
		{12, 12, 9, 14, 13},
		{12, 9, 10, 9, 13},
		{13, 6, 11, 13, 13},
		{13, 13, 12, 8, 13},
		{13, 10, 13, 13, 13},
	};
	// Armor 150 halves a blow here: 100 becomes 50. The range 3 to 17 with 25 percent and 7 flat
	// becomes 10 to 28 (3.75 cut to 3, plus 7; 21.25 cut to 21, plus 7), which are the 19 values
	// behind the table. Adding the 7 before the percentage would give other endpoints.
	const FVormekMonsterDefense Defense = MakeDefense(150, false);
	const FVormekComboHistory NoHistory;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		const FVormekSkillLevelDef& Level = Spura->Levels[size_t(Index)];
		FRandomStream Plain(3211 + Index);
		// The five blows share this stream, so a blow that took an extra draw would shift the
		// later table values.
		FRandomStream Prepared(3245 + Index);
		TestEqual("five original blows", VormekSkills::GetHitCount(Level), 5);
		for (int32 Blow = 0; Blow < 5; ++Blow)
		{
			// Starting at true shows that the roll itself writes false.
			bool bCritical = true;
			TestEqual("each SPURA blow mitigates physical damage",
				VormekSkills::RollSkillDamage(3245, Level, {100, 100}, 0, 0, Plain, NoHistory, &bCritical, &Defense, 0),
				50);
			TestFalse("no invented critical", bCritical);
			TestEqual("prepare endpoints before sampling;3040Param2 is not a multiplier",
				VormekSkills::RollSkillDamage(3245, Level, {3, 17}, 25, 7, Prepared, NoHistory, nullptr, &Defense, 0),
				PreparedDamage[Index][Blow]);
		}
		TestEqual("generic status path must not bypass effect18 probability and physical rules",
			int32(CollectSkillLevelEffects(3245, Level, 100.0, Prepared).size()), 0);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSpuraTimedTest, "Vormek.Status.SpuraTimed", EditorOnly)
bool FVormekSpuraTimedTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Spura = VormekSkills::GetSkillCatalog().FindSkill(3245);
	if (!TestNotNull("original SPURA", Spura))
	{
		return false;
	}
	FRandomStream Stream(3245);
	FVormekJudgmentDeck Deck;
	Deck.Cursor = 100;
	TestTrue("binary bag builds", VormekAccuracy::BuildChanceDeck(Deck, 30, Stream));
	// The deck is built once for 300 draws, so DrawJudgment has to refill it with the same 30
	// successes when it runs out.
	for (int32 Round = 0; Round < 3; ++Round)
	{
		int32 Successes = 0;
		for (int32 Draw = 0; Draw < 100; ++Draw)
		{
			Successes += DrawJudgment(Deck, Stream);
		}
		TestEqual("exactly thirty successes per depleted bag", Successes, 30);
	}

	const int32 Powers[][2] = {
		{0, 0}, {1, 0}, {35, 31}, {100, 256}, {101, 258}, {105, 270}, {106, 274}, {120, 330}, {200, 650}};
	for (const auto& Power : Powers)
	{
		TestEqual("native generated RS boundaries", VormekSkills::GetLevelPower(Power[0]), Power[1]);
	}
	TestEqual("same or lower target has no additional RS roll", VormekSkills::GetStatusResistPerMille(120, 9), 0);
	// Level 101 has power 258 and level 100 has 256; the gap of 2 gives 20 per thousand.
	TestEqual("positive RS difference in per-thousand units", VormekSkills::GetStatusResistPerMille(100, 101), 20);
	TestEqual("RS rejection capped at980", VormekSkills::GetStatusResistPerMille(9, 120), 980);
	TestEqual("unsupported table entry is rejected", VormekSkills::GetStatusResistPerMille(201, 9), 1000);

	// Sure successes, and a level 120 caster whose level 9 target gets no resist roll, leave the
	// level data alone to decide the outcome.
	FillDeck(Deck, 1);
	for (int32 Index = 0; Index < int32(Spura->Levels.size()) && Index < 10; ++Index)
	{
		const int32 CursorBefore = Deck.Cursor;
		FVormekStatus State;
		const bool bMade =
			VormekSkills::RollSpuraPhysicalState(Spura->Levels[size_t(Index)], 120, 9, 100.25, Deck, Stream, State);
		TestEqual("timed effect starts at learned level6", bMade, Index > 4);
		TestEqual("no proc draw without source effect18", Deck.Cursor - CursorBefore, Index > 4 ? 1 : 0);
		if (bMade)
		{
			TestEqual("18 converts to physical code1", State.Code, 1);
			TestEqual("Function30 survives conversion", State.Function, 30);
			TestEqual("original interval minimum", State.Value, 110 + 30 * Index);
			TestEqual("original interval maximum", State.Value2, 130 + 30 * Index);
			TestEqual("five second deadline", State.Until, 105.25);
		}
	}

	FillDeck(Deck, 0);
	if (Spura->Levels.size() > 5)
	{
		FVormekStatus State;
		TestFalse("failed proc does not create state",
			VormekSkills::RollSpuraPhysicalState(Spura->Levels[5], 120, 9, 100.0, Deck, Stream, State));
		TestEqual("one application attempt consumed", Deck.Cursor, 1);
	}

	// A fixed 100 halved by armor is 50 per second. At 100.5 no second is complete; at 102.25 two
	// are, giving 100, and the spare 250 ms stay pending; at 106.0 the clamp to 105.0 leaves
	// three, giving 150. Together that is five seconds' worth, 250.
	FVormekStatus Ticking = MakePhysicalState(100, 100, 105.0);
	const FVormekMonsterDefense Armor150 = MakeDefense(150, false);
	TestEqual("fractional second deals nothing", Ticking.ConsumePhysicalTickDamage(100.5, Armor150, Stream), 0);
	TestEqual("two delayed seconds are rolled once then multiplied",
		Ticking.ConsumePhysicalTickDamage(102.25, Armor150, Stream), 100);
	TestEqual("only whole seconds advance the clock", Ticking.LastPhysicalTickMs, int64(102000));
	TestEqual("final catch-up clamps to deadline and includes fifth second",
		Ticking.ConsumePhysicalTickDamage(106.0, Armor150, Stream), 150);
	TestEqual("no duplicate tick after deadline", Ticking.ConsumePhysicalTickDamage(107.0, Armor150, Stream), 0);
	// The clock has reached the deadline, so it is wound back to give the immunity check five
	// seconds that would otherwise deal damage.
	Ticking.LastPhysicalTickMs = 100000;
	TestEqual("physical immunity applies to timed channel",
		Ticking.ConsumePhysicalTickDamage(105.0, MakeDefense(150, true), Stream), 0);
	Ticking.Value = 260;
	Ticking.Value2 = 280;
	Ticking.LastPhysicalTickMs = 100000;
	FRandomStream CatchUp(901);
	// The one draw from 260 to 280 is 268, and three seconds make it 804.
	TestEqual("delayed catch-up samples one interval, not one sample per second",
		Ticking.ConsumePhysicalTickDamage(103.0, MakeDefense(0, false), CatchUp), 804);
	// One step of the stream from seed 901 gives exactly this seed, so an extra draw would show
	// here even if the damage matched.
	TestEqual("single catch-up consumes one draw", uint32(CatchUp.GetCurrentSeed()), uint32(1693037044u));

	std::vector<FVormekStatus> List;
	FVormekStatus Offer = MakePhysicalState(260, 280, 105.0);
	TestTrue("first physical record inserts", UpsertPhysicalTimedEffect(List, Offer));
	if (!List.empty())
	{
		// Stands for one second already dealt; taking the offer's 100000 again would deal it
		// twice.
		List[0].LastPhysicalTickMs = 101000;
		TestFalse("same deadline does not reset pending tick", UpsertPhysicalTimedEffect(List, Offer));
		TestEqual("same deadline keeps last tick", List[0].LastPhysicalTickMs, int64(101000));
		Offer.Until = 107.5;
		Offer.LastPhysicalTickMs = 102500;
		TestTrue("later deadline renews and resets fractional time", UpsertPhysicalTimedEffect(List, Offer));
		TestEqual("renewed clock", List[0].LastPhysicalTickMs, int64(102500));
	}
	// This is earlier than the stored 107.5, so the replacement comes from the changed parameters
	// and not from a longer deadline.
	Offer.Until = 106.0;
	Offer.SkillId = 9999;
	Offer.Value = 290;
	Offer.Value2 = 310;
	TestTrue("different parameters replace same code, independent of skill identity",
		UpsertPhysicalTimedEffect(List, Offer));
	TestEqual("physical code1 never stacks", int32(List.size()), 1);
	// The deadline is long past at 200.0, yet the entry stays, because a purge here would lose
	// damage that ConsumePhysicalTickDamage still has to pay out.
	TestFalse(
		"generic expiry must leave final physical pulse to its own scheduler", PurgeExpiredTimedEffects(List, 200.0));
	TestEqual("generic ticker cannot double physical damage", RollDamageOverTimeTick(List, 103.0, Stream), 0);

	FVormekMonsterDefense Timed;
	TestTrue("constant index20 timed defense",
		VormekSkillDefense::GetSkillDefenseTable().GetMonsterDefense(2001, 1, 1, Timed));
	TestEqual("timed path retains original AC, not caster120 level reduction", Timed.Armor, 26);
	return true;
}
