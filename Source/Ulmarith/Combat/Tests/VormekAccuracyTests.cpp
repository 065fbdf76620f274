/*
 * Checks the accuracy rules without spawning actors: how ratings are scaled and modified, which
 * band a value falls in, how outcome decks are drawn and how the judgment catalog answers lookups.
 * The first three cases work on values written in the tests, with fixed seeds where a random
 * stream is needed; the last one reads the shipped catalog. Outcome codes are 0 for normal, 1 for
 * critical and 2 for a miss.
 */
#include "Combat/VormekAccuracy.h"
#include "Skills/VormekSkills.h"

#include "Automation/AutomationTest.h"
#include "Core/Paths.h"
namespace
{
constexpr uint32 AccuracyCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
// Declared early because the cases use it before its definition at the end; both unnamed namespace
// blocks are the same namespace within this file.
FVormekRatingModifiers MakeModifiers(std::initializer_list<FIntVector> Rows);
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAccuracyRatingsTest, "Vormek.Combat.AccuracyRatings", AccuracyCaseFlags)
bool FVormekAccuracyRatingsTest::RunTest(const std::string&)
{
	using namespace VormekAccuracy;
	// Rows are code, function, value. Function 0 is a flat amount and 1 a percentage; 4300 and
	// 4301 raise and lower accuracy, 4310 and 4311 do the same for evasion.
	const FVormekRatingModifiers Gear = MakeModifiers({{4300, 0, 13}, {4310, 0, 7}, {4300, 1, 99}});
	const FVormekRatingModifiers Passive = MakeModifiers({{4300, 0, 5}, {4310, 0, 3}});
	const FVormekRatingModifiers Timed = MakeModifiers({{4301, 0, 60}, {4311, 0, 60}, {4300, 1, 50}});
	const FVormekCombatRatings Base{17, 25, 1000};
	FVormekCombatRatings Out;
	ScaleRatingsByNerve(Out, 14, Base, Gear, Passive, Timed);
	// Accuracy is 63 + 13 + 5 = 81, half of that rounds from 40.5 to 41, and 122 - 60 = 62. The 99
	// percent in Gear adds nothing. Evasion has no percentage: 93 + 7 + 3 - 60 = 43.
	TestEqual("truncated sqrt14*17=63;slot0+13,slot2+5 before+50percent,slot1-60 after", Out.AR, 62);
	TestEqual("truncated sqrt14*25=93;fixed gear/passive then timed reduction", Out.DR, 43);
	TestEqual("original coefficient dodge time", Out.DodgeTimeMs, 1000);
	// Only a result below zero is lifted to 1 (92 - 380 here); a result of exactly 0 is kept, as
	// the next check shows.
	TestEqual("negative prepared rating becomes one", CombineRating(92, 0, 0, 0, -380), 1);
	TestEqual("exact zero stays zero", CombineRating(60, 0, 0, 0, -60), 0);
	// Minus 50 percent of 5 is -2.5, which rounds to -3 and leaves 2.
	TestEqual("signed half away from zero before adding flat", CombineRating(5, 0, 0, -50, 0), 2);

	// With nerve 12, the square root times 17 is about 58.9, cut to 58.
	TestEqual("invalid prepared nerve uses native12 fallback", ScaleRatingsByNerve(Out, 0, Base, {}, {}, {}).AR, 58);
	// The states store a positive 60; it is the code, 4301 or 4311, that makes the sum negative.
	const std::vector<FVormekStatus> Pauba = {{3206, 4301, 60, 60, 110.0, 0}, {3206, 4311, 60, 60, 110.0, 0}};
	TestEqual("live PAUBA accuracy state", SumStatusRatingModifiers(Pauba, 109.0).AccuracyFlat, -60);
	TestEqual("live PAUBA evasion state", SumStatusRatingModifiers(Pauba, 109.0).EvasionFlat, -60);
	TestEqual("state expires exactly at deadline", SumStatusRatingModifiers(Pauba, 110.0).AccuracyFlat, 0);

	// Function 1 has to travel from the skill level into the state. If it were lost, the 50 would
	// be summed as flat points instead of a percentage.
	const FVormekSkillLevelDef Level{.Effects = {{4301, 50, 0}}, .DurationsMs = {10000}, .Functions = {1}};
	FRandomStream Stream(7);
	const std::vector<FVormekStatus> States = CollectSkillLevelEffects(9999, Level, 100.0, Stream);
	TestEqual("original Function survives state serialization", States.empty() ? -1 : States[0].Function, 1);
	TestEqual("percent debuff stays in percent slot", SumStatusRatingModifiers(States, 101.0).AccuracyPercent, -50);
	TestEqual("percent debuff is not a fixed50-point loss", SumStatusRatingModifiers(States, 101.0).AccuracyFlat, 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAccuracyBandsTest, "Vormek.Combat.AccuracyBands", AccuracyCaseFlags)
bool FVormekAccuracyBandsTest::RunTest(const std::string&)
{
	// Nine falling limits divide the values into ten bands, 0 to 9. A limit belongs to the band
	// below it: 291 is band 0 and 290 is band 1, while 0 falls in band 4.
	const int32 Thresholds[] = {290, 200, 120, 50, -50, -120, -200, -290, -390};
	for (int32 Band = 0; Band < 9; ++Band)
	{
		TestEqual("strict upper side of native boundary", VormekAccuracy::GetJudgmentBand(Thresholds[Band] + 1), Band);
		TestEqual("equality belongs to the next band", VormekAccuracy::GetJudgmentBand(Thresholds[Band]), Band + 1);
	}

	double Deadline = 10.0;
	uint8 Outcome = VormekAccuracy::ApplyDodgeWindow(2, true, 9.0, 500, Deadline);
	TestEqual("first-entry miss inside defender window becomes normal", int32(Outcome), 0);
	TestEqual("suppression does not extend active window", Deadline, 10.0, 0.0001);
	// A later blow ignores the open window, stays a miss and sets the deadline to 9.0 + 0.5 = 9.5,
	// even though that is earlier than the old 10.0.
	Outcome = VormekAccuracy::ApplyDodgeWindow(2, false, 9.0, 500, Deadline);
	TestEqual("later multi-hit entry retains miss", int32(Outcome), 2);
	TestEqual("later entry renews deadline even inside old window", Deadline, 9.5, 0.0001);
	// Put back to 10.0 so that the next call lands exactly on the deadline, where the window no
	// longer counts as open.
	Deadline = 10.0;
	Outcome = VormekAccuracy::ApplyDodgeWindow(2, true, 10.0, 500, Deadline);
	TestEqual("equality no longer suppresses", int32(Outcome), 2);
	TestEqual("new native deadline", Deadline, 10.5, 0.0001);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAccuracyBagTest, "Vormek.Combat.AccuracyBags", AccuracyCaseFlags)
bool FVormekAccuracyBagTest::RunTest(const std::string&)
{
	FRandomStream Stream(3197);
	FVormekOutcomeBag Bag;
	// Shares are listed as critical, normal, miss, which is not the order of the outcome codes,
	// and must add up to 100. These make 101 and are refused.
	const int32 Incomplete[3] = {5, 75, 21};
	const int32 Balanced[3] = {5, 75, 20};
	const int32 AllNormal[3] = {0, 100, 0};
	TestFalse("reject incomplete probability bag", VormekAccuracy::BuildOutcomeDeck(Bag, Incomplete, Stream));
	TestTrue("original balanced bag builds", VormekAccuracy::BuildOutcomeDeck(Bag, Balanced, Stream));
	// A deck holds 100 entries, so every run of 100 draws must use up exactly one deck and match
	// the shares precisely. Three passes also cover the refills between decks.
	for (int32 Pass = 0; Pass < 3; ++Pass)
	{
		int32 Counts[3] = {0, 0, 0};
		for (int32 Draw = 0; Draw < 100; ++Draw)
		{
			// The cap keeps the index inside Counts; a code above 2 would be counted as a miss.
			++Counts[std::min<uint8>(DrawJudgment(Bag, Stream), 2)];
		}
		TestEqual("each depleted bag has exactly75 normal outcomes", Counts[0], 75);
		TestEqual("each depleted bag has exactly5 critical outcomes", Counts[1], 5);
		TestEqual("each depleted bag has exactly20 misses", Counts[2], 20);
	}
	TestTrue("all-normal bag", VormekAccuracy::BuildOutcomeDeck(Bag, AllNormal, Stream));
	// 201 draws empty two decks and begin a third, so the refill is covered too.
	for (int32 Draw = 0; Draw < 201; ++Draw)
	{
		const uint8 Outcome = DrawJudgment(Bag, Stream);
		if (Outcome != 0)
		{
			TestEqual("native run adjustments preserve homogeneous bag", Outcome, uint8(0));
		}
	}
	return true;
}

// Reads the shipped "Rules/CombatJudgment.json": its rows are requirements on the content.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAccuracyCatalogTest, "Vormek.Combat.AccuracyCatalog", AccuracyCaseFlags)
bool FVormekAccuracyCatalogTest::RunTest(const std::string&)
{
	const FVormekCombatJudgmentCatalog& Shipped = VormekAccuracy::GetCombatJudgmentCatalog();
	FVormekCombatRatings Out;
	TestTrue("original Yaksa Prabarta coefficient row", Shipped.ResolveJobRatings(0, 2, 14, {}, {}, Out));
	TestEqual("original prepared accuracy", Out.AR, 63);
	TestEqual("original prepared evasion", Out.DR, 93);
	TestTrue("original Mlecchas Caura profile", Shipped.ResolveMonsterRatings(2005, {}, Out));
	TestEqual("source monster accuracy", Out.AR, 107);
	TestEqual("source monster evasion", Out.DR, 92);
	TestEqual("actual native binding to canonical sMuscle zero", Out.DodgeTimeMs, 0);
	FIntVector Shares;
	TestTrue("PC-to-monster middle band", Shipped.GetJudgmentShares(1, 4, Shares));
	TestEqual("PC-to-monster critical/normal/miss", Shares, FIntVector(5, 75, 20));
	TestTrue("monster-to-PC lower band", Shipped.GetJudgmentShares(2, 5, Shares));
	TestEqual("monster normal attacks have zero table critical", Shares, FIntVector(0, 70, 30));
	// 777 is a marker: finding it afterwards proves that the failed lookup did not write to Out.
	Out.AR = 777;
	TestFalse("missing monster is not silently given guessed ratings", Shipped.ResolveMonsterRatings(999999, {}, Out));
	TestEqual("failed lookup preserves output", Out.AR, 777);

	// A local catalog keeps these parses away from the shared one. The order matters: the bad text
	// is tried once on the empty catalog and again after a good parse, so that the lookup that
	// follows can show the loaded rows survived.
	FVormekCombatJudgmentCatalog Fresh;
	const char* const Incomplete = "{\"schema_version\":1}";
	TestFalse("reject incomplete catalog", VormekAccuracy::ParseCombatJudgment(Fresh, Incomplete));
	std::string Text;
	const std::string Path = FPaths::ProjectContentDir() + "Rules/CombatJudgment.json";
	TestTrue("source catalog readable", FFileHelper::LoadFileToString(Text, Path));
	TestTrue("source catalog parses", VormekAccuracy::ParseCombatJudgment(Fresh, Text));
	TestFalse("invalid reparse rejected", VormekAccuracy::ParseCombatJudgment(Fresh, Incomplete));
	TestTrue("failed parse preserves prior catalog atomically", Fresh.ResolveMonsterRatings(2005, {}, Out));
	TestEqual("preserved source rating", Out.AR, 107);

	const FVormekRatingModifiers AccuracyDown = MakeModifiers({{4301, 1, 50}});
	TestTrue("percentage target state resolves", Shipped.ResolveMonsterRatings(2005, AccuracyDown, Out));
	// Half of 107 is 53.5, rounded away from zero to 54, which leaves 53.
	TestEqual("negative half-away percent is applied to source107", Out.AR, 53);
	for (const int32 SkillId : {3007, 3141, 3162, 3202, 3226})
	{
		TestFalse("original100percent physical skills bypass AR/DR", VormekSkills::RequiresAccuracyJudgment(SkillId));
	}
	// 3206 and 3245 must stay in this list, since the actor tests rely on their blows being judged
	// by the stacked deck.
	for (const int32 SkillId : {3011, 3012, 3026, 3109, 3116, 3124, 3128, 3142, 3206, 3245})
	{
		TestTrue("original zero-rate physical sets use AR/DR", VormekSkills::RequiresAccuracyJudgment(SkillId));
	}
	return true;
}

namespace
{
// A modifier set from (code, function, value) rows.
FVormekRatingModifiers MakeModifiers(std::initializer_list<FIntVector> Rows)
{
	FVormekRatingModifiers Modifiers;
	for (const FIntVector& Row : Rows)
	{
		VormekAccuracy::AddRatingModifier(Modifiers, Row.X, Row.Y, Row.Z);
	}
	return Modifiers;
}
} // namespace
