/*
 * Exercises the map-rate cache and the reward arithmetic that uses its multipliers. Small helpers
 * build revision and map texts into JSON documents, which ApplyMapRates either takes over as a
 * whole or refuses without touching the cache. The cases run several documents through one cache
 * in sequence, so the revision and rates left by one step are the starting point of the next. The
 * last case needs no cache and checks the scaling functions with tables of inputs and results.
 */
#include "Backend/VormekGmBridgeSubsystem.h"
#include "Backend/VormekGmMapRates.h"
#include "Framework/VormekStrictJson.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "GameFramework/World.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32 GmMapRateCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
// Used for rates and chances, which are doubles; revisions and scaled XP are compared as exact
// integers.
constexpr double RateTolerance = 1e-4;

// One "maps" entry; the values are JSON number tokens.
std::string MapEntry(const char* ZoneId, const char* Xp, const char* Drop)
{
	// The arguments are pasted in unquoted, so a caller can pass a wrong type on purpose: "\"1\""
	// gives a string and "null" a JSON null.
	return Printf(R"({"zoneId":%s,"xpMultiplier":%s,"dropMultiplier":%s})", ZoneId, Xp, Drop);
}

// A map-rate document from its "revision" and "maps" JSON texts, read as the bridge reads one.
std::shared_ptr<FJsonObject> RatesDocument(const std::string& Revision, const std::string& Maps)
{
	std::shared_ptr<FJsonObject> Document;
	ParseStrictJsonObject(Printf(R"({"revision":%s,"maps":%s})", Revision, Maps), Document);
	return Document;
}

// Joins ready-made entries into a JSON array text, with a comma before each one but the first; no
// entries give "[]".
std::string MapsOf(const std::vector<std::string>& Entries)
{
	std::string Text = "[";
	for (size_t Index = 0; Index < Entries.size(); ++Index)
	{
		Text += (Index ? "," : "") + Entries[Index];
	}
	return Text + "]";
}

// Returns null if there is no document, the array is empty or its first element is not an object.
// The result is the document's own entry and not a copy, so setting a field on it changes what a
// later ApplyMapRates call reads from that document.
std::shared_ptr<FJsonObject> FirstMapEntry(const std::shared_ptr<FJsonObject>& Document)
{
	if (!Document)
	{
		return nullptr;
	}
	const FJsonValueArray& Maps = Document->GetArrayField("maps");
	return Maps.empty() || !Maps.front() || Maps.front()->Type != EJson::Object ? nullptr : Maps.front()->AsObject();
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmMapRatesDefaultsTest, "Vormek.Gm.MapRates.Defaults", GmMapRateCaseFlags)

bool FVormekGmMapRatesDefaultsTest::RunTest(const std::string&)
{
	FVormekMapRates Rates;
	// Zero is a valid revision, so a separate flag has to tell "revision 0 received" from "nothing
	// received yet".
	TestFalse("A new cache has no acknowledged revision", Rates.bHasRevision);
	TestEqual("Unconfigured XP remains one times", Rates.GetXpMultiplier(1), 1.0, RateTolerance);
	TestEqual("Unconfigured drops remain one times", Rates.GetDropMultiplier(1), 1.0, RateTolerance);

	TestTrue(
		"An empty revision-zero snapshot initializes defaults", ApplyMapRates(Rates, RatesDocument("\"0\"", "[]")));
	TestTrue("Revision zero is distinguished from never receiving rules", Rates.bHasRevision);
	TestEqual("The first applied revision is zero", Rates.Revision, int64(0));

	// The repeated revision carries rates of 9, so if it were applied, the next check would read 9
	// instead of 1.
	TestFalse("The same revision is ignored once initialized",
		ApplyMapRates(Rates, RatesDocument("\"0\"", MapsOf({MapEntry("1", "9", "9")}))));
	TestEqual("Equal revision cannot replace accepted defaults", Rates.GetXpMultiplier(1), 1.0, RateTolerance);

	TestEqual("A null world uses default XP", GetWorldXpMultiplier(nullptr, 1), 1.0, RateTolerance);
	TestEqual("A null world uses default drops", GetWorldDropMultiplier(nullptr, 1), 1.0, RateTolerance);
	// There is no result to compare: the case only requires that the call returns normally when
	// given no world.
	SetGmBridgeWorldZoneId(nullptr, 1);

	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (TestNotNull("An isolated world is available", World))
	{
		// Setting a zone on a world that has no bridge must leave the lookups at their default of
		// 1.
		SetGmBridgeWorldZoneId(World, 1);
		TestEqual("A world without a bridge uses default XP", GetWorldXpMultiplier(World, 1), 1.0, RateTolerance);
		TestEqual("A world without a bridge uses default drops", GetWorldDropMultiplier(World, 1), 1.0, RateTolerance);
		World->DestroyWorld(false);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekGmMapRatesRevisionTest, "Vormek.Gm.MapRates.RevisionPrecision", GmMapRateCaseFlags)

bool FVormekGmMapRatesRevisionTest::RunTest(const std::string&)
{
	FVormekMapRates Rates;
	// 9007199254740993 is 2^53 + 1, which a double cannot hold: it would round to
	// 9007199254740992. The older revision tried below is exactly that number, so a path through
	// double would make the two look equal.
	TestTrue("A revision beyond double integer precision is accepted as a string",
		ApplyMapRates(Rates, RatesDocument("\"9007199254740993\"", MapsOf({MapEntry("1", "2", "3")}))));
	TestEqual("The complete bigint revision is retained", Rates.Revision, int64(9007199254740993LL));

	TestFalse("An older revision cannot downgrade rewards",
		ApplyMapRates(Rates, RatesDocument("\"9007199254740992\"", "[]")));
	TestFalse("Equal revisions cannot silently alter rewards",
		ApplyMapRates(Rates, RatesDocument("\"9007199254740993\"", "[]")));
	TestEqual("Ignoring old snapshots retains XP rules", Rates.GetXpMultiplier(1), 2.0, RateTolerance);

	// Only one higher than the revision held, which is enough to replace the rates: the comparison
	// is made on exact integers.
	TestTrue("The next exact bigint revision is newer",
		ApplyMapRates(Rates, RatesDocument("\"9007199254740994\"", MapsOf({MapEntry("1", "4", "5")}))));
	TestEqual("Consecutive large revisions are not rounded together", Rates.Revision, int64(9007199254740994LL));

	// The first token is a bare number above the revision held, so only its type can get it
	// refused. The last is a string one above the int64 maximum. Between them stand a null, an
	// empty string, signs, a fraction, an exponent and a leading space, as a revision must be
	// plain digits.
	const char* const RefusedRevisions[] = {"9007199254740995", "null", "\"\"", "\"-1\"", "\"+1\"", "\"1.5\"",
		"\"1e9\"", "\" 9\"", "\"9223372036854775808\""};
	for (const char* Revision : RefusedRevisions)
	{
		TestFalse(
			"An invalid or numeric revision cannot be applied", ApplyMapRates(Rates, RatesDocument(Revision, "[]")));
		TestEqual("Revision rejection keeps the last accepted rules", Rates.GetXpMultiplier(1), 4.0, RateTolerance);
		TestEqual("Revision rejection keeps the exact accepted revision", Rates.Revision, int64(9007199254740994LL));
	}

	// An empty map list is valid, so this step is about the revision alone: the int64 maximum has
	// to pass while the value one above it was refused in the loop.
	TestTrue("The largest signed bigint revision is accepted exactly",
		ApplyMapRates(Rates, RatesDocument("\"9223372036854775807\"", "[]")));
	TestEqual(
		"The maximum revision is not rounded or overflowed", Rates.Revision, int64(std::numeric_limits<int64>::max()));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmMapRatesAtomicTest, "Vormek.Gm.MapRates.AtomicValidation", GmMapRateCaseFlags)

bool FVormekGmMapRatesAtomicTest::RunTest(const std::string&)
{
	FVormekMapRates Rates;
	// A null document is refused like any other bad input, and the flag must stay false so that a
	// first valid snapshot can still be recognized as the first.
	TestFalse("Missing transport data cannot initialize a cache", ApplyMapRates(Rates, nullptr));
	TestFalse("Invalid initial data leaves the revision unacknowledged", Rates.bHasRevision);

	// Two maps with four different rates give the loop below something to lose: a partly applied
	// snapshot would change at least one of the values it reads back.
	TestTrue("A complete starting snapshot applies",
		ApplyMapRates(Rates, RatesDocument("\"7\"", MapsOf({MapEntry("1", "1.5", "0.25"), MapEntry("2", "4", "5")}))));

	// Each text is sent as revision 8 against a held 7, so age cannot be the reason for refusal.
	// The list covers a wrong container, wrong elements, a map listed twice, zone IDs outside 1 to
	// 2147483647 or of the wrong type, missing fields, and rates of the wrong type or outside 0 to
	// 1000, such as -0.001 and 1000.001.
	const std::string InvalidMaps[] = {
		"null",
		"{}",
		"[null]",
		"[1]",
		MapsOf({MapEntry("1", "9", "9"), MapEntry("1", "2", "3")}),
		MapsOf({MapEntry("0", "1", "1")}),
		MapsOf({MapEntry("-1", "1", "1")}),
		MapsOf({MapEntry("1.5", "1", "1")}),
		MapsOf({MapEntry("2147483648", "1", "1")}),
		MapsOf({MapEntry("\"1\"", "1", "1")}),
		R"([{"xpMultiplier":1,"dropMultiplier":1}])",
		MapsOf({MapEntry("1", "-0.001", "1")}),
		MapsOf({MapEntry("1", "1000.001", "1")}),
		MapsOf({MapEntry("1", "\"2\"", "1")}),
		MapsOf({MapEntry("1", "1", "-1")}),
		MapsOf({MapEntry("1", "1", "1001")}),
		MapsOf({MapEntry("1", "1", "null")}),
		R"([{"zoneId":1,"xpMultiplier":1}])",
	};
	for (const std::string& Maps : InvalidMaps)
	{
		TestFalse(
			"One invalid row rejects the complete newer snapshot", ApplyMapRates(Rates, RatesDocument("\"8\"", Maps)));
		// Checked after each refusal, because a revision that moved to 8 without its rates would
		// make the cache ignore the correct revision 8 later.
		TestEqual("Rejected snapshots retain revision", Rates.Revision, int64(7));
		TestEqual("Rejected snapshots retain the first map's XP", Rates.GetXpMultiplier(1), 1.5, RateTolerance);
		TestEqual(
			"Rejected snapshots retain the first map's drop rate", Rates.GetDropMultiplier(1), 0.25, RateTolerance);
		TestEqual("Rejected snapshots retain other map rules", Rates.GetXpMultiplier(2), 4.0, RateTolerance);
	}

	std::shared_ptr<FJsonObject> WithoutMaps;
	// Parsed directly, since RatesDocument always writes a "maps" field and could not leave it
	// out.
	ParseStrictJsonObject(R"({"revision":"8"})", WithoutMaps);
	TestFalse("A missing maps array rejects the complete snapshot", ApplyMapRates(Rates, WithoutMaps));

	// JSON text cannot carry these values, so they are set in the object model.
	for (const double NonFinite : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
	{
		// Built anew for each value, because the steps below change the document in place.
		const std::shared_ptr<FJsonObject> Document = RatesDocument("\"8\"", MapsOf({MapEntry("1", "1", "1")}));
		const std::shared_ptr<FJsonObject> Entry = FirstMapEntry(Document);
		if (Entry)
		{
			Entry->SetNumberField("xpMultiplier", NonFinite);
		}
		TestFalse("Nonfinite XP rates cannot enter the cache", ApplyMapRates(Rates, Document));
		if (Entry)
		{
			// XP goes back to a valid 1 first, so that the drop rate is the only reason left for
			// refusing the document.
			Entry->SetNumberField("xpMultiplier", 1);
			Entry->SetNumberField("dropMultiplier", NonFinite);
		}
		TestFalse("Nonfinite drop rates cannot enter the cache", ApplyMapRates(Rates, Document));
		TestEqual("Nonfinite rejection preserves the last good revision", Rates.Revision, int64(7));
	}

	// Revision 8 is accepted here although many refused documents carried it: a refusal does not
	// use up the number.
	const std::shared_ptr<FJsonObject> Replacement = RatesDocument("\"8\"", MapsOf({MapEntry("3", "0", "1000")}));
	TestTrue("Zero and the upper rate boundary are valid", ApplyMapRates(Rates, Replacement));
	// The new snapshot lists only map 3, so maps 1 and 2 fall back to 1 instead of keeping 1.5 and
	// 5. Snapshots replace the rates and are not merged into them.
	TestEqual("A full replacement removes old XP overrides", Rates.GetXpMultiplier(1), 1.0, RateTolerance);
	TestEqual("A full replacement removes old drop overrides", Rates.GetDropMultiplier(2), 1.0, RateTolerance);
	TestEqual("Zero disables XP for the configured map", Rates.GetXpMultiplier(3), 0.0, RateTolerance);
	TestEqual("The upper drop multiplier is retained", Rates.GetDropMultiplier(3), 1000.0, RateTolerance);

	if (const std::shared_ptr<FJsonObject> Entry = FirstMapEntry(Replacement))
	{
		// Changes the document after it was applied. The cache must go on returning 0, which shows
		// that it holds its own values and does not read the JSON again.
		Entry->SetNumberField("xpMultiplier", 20);
	}
	TestEqual("Accepted values do not alias mutable response JSON", Rates.GetXpMultiplier(3), 0.0, RateTolerance);

	const FVormekMapRates OtherRates;
	TestEqual("Rules do not leak into another instance's cache", OtherRates.GetXpMultiplier(3), 1.0, RateTolerance);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmMapRatesBoundsTest, "Vormek.Gm.MapRates.SnapshotBounds", GmMapRateCaseFlags)

bool FVormekGmMapRatesBoundsTest::RunTest(const std::string&)
{
	// Builds a list of maps numbered 1 to Count, all with XP 2 and drop 3. These differ from the
	// default of 1, so a lookup shows whether a map was stored.
	const auto ManyMaps = [](int32 Count)
	{
		std::vector<std::string> Entries;
		for (int32 ZoneId = 1; ZoneId <= Count; ++ZoneId)
		{
			Entries.push_back(MapEntry(Printf("%d", ZoneId).c_str(), "2", "3"));
		}
		return MapsOf(Entries);
	};

	FVormekMapRates Rates;
	TestTrue(
		"A snapshot with 200 different maps is accepted", ApplyMapRates(Rates, RatesDocument("\"1\"", ManyMaps(200))));
	TestEqual("The last allowed map is included", Rates.GetXpMultiplier(200), 2.0, RateTolerance);

	TestFalse(
		"A snapshot with 201 maps is rejected in full", ApplyMapRates(Rates, RatesDocument("\"2\"", ManyMaps(201))));
	TestEqual("An oversized snapshot cannot advance the revision", Rates.Revision, int64(1));
	// Map 201 reads 1 and not 3, and map 200 keeps its 3, so the list is refused as a whole and
	// not cut off after 200 entries.
	TestEqual("An oversized snapshot cannot add a partial map", Rates.GetDropMultiplier(201), 1.0, RateTolerance);
	TestEqual("An oversized snapshot keeps last good rules", Rates.GetDropMultiplier(200), 3.0, RateTolerance);

	// Revision 2 can be used again, because the refused list of 201 maps left the cache at
	// revision 1.
	TestTrue("The largest positive int32 map ID is valid",
		ApplyMapRates(Rates, RatesDocument("\"2\"", MapsOf({MapEntry("2147483647", "1.125", "0.001")}))));
	TestEqual("Maximum map identity is retained exactly", Rates.GetXpMultiplier(2147483647), 1.125, RateTolerance);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmMapRatesMathTest, "Vormek.Gm.MapRates.RewardMath", GmMapRateCaseFlags)

bool FVormekGmMapRatesMathTest::RunTest(const std::string&)
{
	struct FXpRow
	{
		int32 Base;
		double Multiplier;
		int32 Expected;
		const char* Description;
	};
	// XP is rounded down: 7 * 0.25 = 1.75 gives 1, and 7 * 1.5 = 10.5 gives 10. The 0.29 row
	// guards the rounding itself: in doubles 100 * 0.29 comes out just below 29, so a bare floor
	// would pay 28. Results stop at the int32 maximum, and a negative base gives 0.
	const FXpRow XpRows[] = {
		{17, 1, 17, "One times leaves XP unchanged"},
		{17, 0, 0, "Zero disables XP"},
		{7, 0.25, 1, "Fractional XP is floored"},
		{7, 1.5, 10, "A boosted fractional product is floored"},
		{100, 0.29, 29, "Three-decimal configured rates do not lose XP to binary rounding"},
		{10, 1000, 10000, "The largest configured multiplier scales small XP safely"},
		{2147483647, 1000, 2147483647, "Boosted XP saturates instead of overflowing"},
		{2147483647, 1, 2147483647, "One times preserves the maximum XP value"},
		{-1, 2, 0, "An invalid negative base cannot create negative XP"},
	};
	for (const FXpRow& Row : XpRows)
	{
		TestEqual(Row.Description, ScaleXpByRate(Row.Base, Row.Multiplier), Row.Expected);
	}

	struct FDropRow
	{
		double Chance;
		double Multiplier;
		double Expected;
		const char* Description;
	};
	// Both the base and the product are kept within 0 to 1: 0.5 * 1000 = 500 becomes 1, a base of
	// 2 counts as 1, and a base of -0.5 counts as 0 whatever the multiplier.
	const FDropRow DropRows[] = {
		{0.03, 1, 0.03, "One times leaves a drop chance unchanged"},
		{0.03, 0, 0, "Zero disables drops"},
		{0.03, 2, 0.06, "A multiplier scales an independent drop chance"},
		{0.5, 0.25, 0.125, "A fractional multiplier scales drops"},
		{0.5, 1000, 1, "Boosted drop chances cap at one hundred percent"},
		{0, 1000, 0, "A zero base chance stays zero"},
		{-0.5, 2, 0, "Negative base chances are clamped safely"},
		{2, 1, 1, "Base chances above one are clamped safely"},
	};
	for (const FDropRow& Row : DropRows)
	{
		TestEqual(Row.Description, ScaleDropChanceByRate(Row.Chance, Row.Multiplier), Row.Expected, RateTolerance);
	}

	// The scaling functions take a multiplier outside 0 to 1000, or one that is not finite, as 1.
	// So 17 XP stays 17 and a 0.25 chance stays 0.25, while ApplyMapRates refuses such rates
	// outright.
	for (const double Invalid :
		{-1.0, 1000.001, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
	{
		TestEqual("Invalid multipliers fall back to one times XP", ScaleXpByRate(17, Invalid), 17);
		TestEqual("Invalid multipliers fall back to one times drops", ScaleDropChanceByRate(0.25, Invalid), 0.25,
			RateTolerance);
	}
	// An infinite base gives 0 and not the cap of 1, unlike the finite base of 2 in the table
	// above.
	TestEqual("A nonfinite base cannot create a drop",
		ScaleDropChanceByRate(std::numeric_limits<double>::infinity(), 1), 0.0, RateTolerance);
	return true;
}
