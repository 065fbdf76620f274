/*
 * Tests two inputs that map rates depend on. Item catalogs are parsed from JSON literals and
 * rolled with seeded random streams, so a rate multiplier can be judged against repeatable
 * results. Spawn tables are parsed for the zone they name, with a sentinel in the output variable
 * showing whether the parser wrote to it.
 */
#include "Items/VormekItems.h"
#include "World/VormekSpawnTables.h"

#include "Automation/AutomationTest.h"
#include "Core/RandomStream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint32 GmRateHookCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

const char* const DropCatalogA =
	R"({"items":{"7101":{"name":"Synthetic Horn","stack":250},"4001":{"name":"Synthetic Sword","stack":1},)"
	R"("9":{"name":"Impossible","stack":1}},"drops":{"2001":[[7101,0.5],[4001,1.0],[9,0.0]]}})";
const char* const DropCatalogB = R"({"items":{"9":{"name":"Impossible","stack":1},"7101":{"name":"Horn","stack":1}},)"
								 R"("drops":{"2001":[[9,0.0],[7101,0.5]]}})";
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmDropRateCatalogTest, "Vormek.Gm.MapRates.DropCatalog", GmRateHookCaseFlags)

bool FVormekGmDropRateCatalogTest::RunTest(const std::string&)
{
	FVormekItemCatalog Catalog;
	if (!TestTrue("An isolated catalog loads", VormekItems::ParseItemCatalog(Catalog, DropCatalogA)))
	{
		return false;
	}
	const std::vector<int32> Both = {7101, 4001};
	// Each stream starts from the same seed and serves one multiplier, so the rolls of one check
	// cannot shift the sequence seen by another. A and B must stay in step for all 20 passes,
	// which is why they roll with equal arguments.
	FRandomStream StreamA(41);
	FRandomStream StreamB(41);
	FRandomStream StreamC(41);
	FRandomStream StreamD(41);
	FRandomStream StreamE(41);
	for (int32 Pass = 0; Pass < 20; ++Pass)
	{
		const std::vector<int32> First = Catalog.RollDrops(2001, StreamA, 1.0);
		TestEqual("One times preserves existing seeded rolls", First, Catalog.RollDrops(2001, StreamB, 1.0));
		TestEqual("Zero times suppresses even certain drops", int32(Catalog.RollDrops(2001, StreamC, 0.0).size()), 0);
		// The 0.5 chance of 7101 becomes 1.0 at a multiplier of 2, so both items must come out on
		// each pass, once each and in table order.
		TestEqual("Doubling a half chance guarantees it without multiplying quantity",
			Catalog.RollDrops(2001, StreamD, 2.0), Both);
		TestEqual("Large multipliers cap chances and keep impossible drops impossible",
			Catalog.RollDrops(2001, StreamE, 1000.0), Both);
	}
	TestEqual("The explicit map QA table remains independent of rates", Catalog.GetDropItemIds(2001),
		std::vector<int32>{7101, 4001, 9});

	FVormekItemCatalog ZeroFirst;
	if (!TestTrue("A zero-first catalog loads", VormekItems::ParseItemCatalog(ZeroFirst, DropCatalogB)))
	{
		return false;
	}
	FRandomStream Stream(3);
	const std::vector<int32> Dropped = ZeroFirst.RollDrops(2001, Stream, 1.0);
	TestEqual("A zero-chance entry preserves the next item's seeded outcome",
		std::find(Dropped.begin(), Dropped.end(), 7101) != Dropped.end(), false);
	// The expected fraction fixes the stream's position after the roll: a change in how many
	// numbers RollDrops draws for this table would show up here.
	TestEqual("One times preserves the subsequent shared random stream", Stream.GetFraction(), 0.28812516f, 1e-4f);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekGmSpawnZoneSourceTest, "Vormek.Gm.MapRates.SpawnZoneSource", GmRateHookCaseFlags)
bool FVormekGmSpawnZoneSourceTest::RunTest(const std::string&)
{
	// No accepted table yields this value, as negative zones are refused and a missing zone
	// becomes 1, so finding it afterwards proves that the parser left the output alone.
	constexpr int32 Unset = -17;
	std::vector<FVormekSpawnGroupDef> Groups;
	int32 ZoneId = Unset;
	TestTrue("A zone can be identified even with no monster groups",
		VormekMonster::ParseSpawnTable(R"({"zone": 7, "spawns": []})", Groups, &ZoneId));
	TestEqual("Rules use the spawn table's authoritative map, not a player snapshot", ZoneId, 7);
	// ZoneId still holds 7 from the call before, so reading 1 next means the default was really
	// written.
	TestTrue("Existing tables without zone retain Rovidez compatibility",
		VormekMonster::ParseSpawnTable(R"({"spawns": []})", Groups, &ZoneId));
	TestEqual("The existing map defaults to zone one", ZoneId, 1);
	// The tokens go into the JSON as they stand: zero, a negative, a fraction, a quoted number,
	// one above the int32 maximum, and a null, which unlike an absent zone is refused.
	for (const char* Zone : {"0", "-1", "1.5", "\"7\"", "2147483648", "null"})
	{
		ZoneId = Unset;
		TestFalse("A malformed explicit map cannot silently receive another map's rates",
			VormekMonster::ParseSpawnTable(std::string(R"({"zone": )") + Zone + R"(, "spawns": []})", Groups, &ZoneId));
		TestEqual("A rejected table does not announce a map", ZoneId, Unset);
	}
	return true;
}
