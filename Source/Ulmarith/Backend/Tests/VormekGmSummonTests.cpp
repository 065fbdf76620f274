/*
 * Checks how a summon order is read from JSON and how its monster is looked up among a map's spawn
 * groups. The texts are parsed into objects and handed to ParseGmSummon, which fills a summon and
 * an error text and reports success. One valid order is compared field by field; the others vary a
 * single part, such as the drops or the position.
 */
#include "Backend/VormekGmBridgeProtocol.h"
#include "World/VormekSpawnTables.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Json/JsonSerializer.h"

#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr uint32 GmSummonCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

const char* const SummonId = "6f1c2a4e-0b7d-4c43-9f0e-2d7f5f3b1a10";

// A summon at (1, 2, 3) for monster 2001 in zone 1 with the given "drops" JSON text.
std::string SummonWithDrops(const std::string& Drops)
{
	// The drops text is inserted without quotes, so a caller can supply either an array or a JSON
	// string that contains one.
	return Printf(R"({"id":"%s","zoneId":1,"x":1,"y":2,"z":3,"monsterId":2001,"drops":%s})", SummonId, Drops);
}

std::shared_ptr<FJsonObject> ReadSummon(const std::string& Text)
{
	std::shared_ptr<FJsonObject> Object;
	FJsonSerializer::Deserialize(Text, Object);
	return Object;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmSummonDecodeTest, "Vormek.Gm.SummonDecode", GmSummonCaseFlags)

bool FVormekGmSummonDecodeTest::RunTest(const std::string&)
{
	FVormekGmSummon Summon;
	std::string Error;

	const std::string Panel = Printf(R"({"id":"%s","zoneId":1,"x":54300.5,"y":-72300,"z":600,"monsterId":2001,)"
									 R"("drops":[{"itemId":7101,"quantity":3},{"itemId":4001,"quantity":1}]})",
		SummonId);
	TestTrue("a panel summon decodes", ParseGmSummon(ReadSummon(Panel), Summon, Error));
	TestEqual("id", Summon.Id, SummonId);
	TestEqual("zone", Summon.ZoneId, 1);
	TestEqual("where", Summon.Location, FVector(54300.5, -72300, 600), 1e-4);
	TestEqual("monster", Summon.MonsterId, 2001);
	TestEqual("two drops", int32(Summon.Drops.size()), 2);
	// A failed size check does not end the case, so this guard keeps the index below from running
	// past the end of the list.
	if (Summon.Drops.size() == 2)
	{
		TestEqual("item and quantity", std::make_pair(Summon.Drops[0].ItemId, Summon.Drops[0].Quantity),
			std::make_pair(7101, 3));
	}

	// Here the drops are a JSON string whose content is itself an array. The parser has to decode
	// that text a second time and must end up with the same kind of list.
	TestTrue("drops given as text",
		ParseGmSummon(ReadSummon(SummonWithDrops(R"("[{\"itemId\":7101,\"quantity\":2}]")")), Summon, Error));
	TestEqual("parsed from text", int32(Summon.Drops.size()), 1);

	TestFalse("no id",
		ParseGmSummon(ReadSummon(R"({"zoneId":1,"x":1,"y":2,"z":3,"monsterId":2001,"drops":[]})"), Summon, Error));

	TestFalse(
		"bad quantity", ParseGmSummon(ReadSummon(SummonWithDrops(R"([{"itemId":7101,"quantity":0}])")), Summon, Error));

	// Builds 21 entries with different items and a valid quantity of 1, so that only their number
	// can be the reason for refusal.
	std::string TooMany = "[";
	for (int32 ItemId = 1; ItemId <= 21; ++ItemId)
	{
		TooMany += Printf(R"(%s{"itemId":%d,"quantity":1})", ItemId > 1 ? "," : "", ItemId);
	}
	TooMany += "]";
	TestFalse("too many drops", ParseGmSummon(ReadSummon(SummonWithDrops(TooMany)), Summon, Error));

	// 1e300 is valid JSON and finite as a double, but far above the float maximum of about 3.4e38.
	// Such a position must be refused.
	const std::string FarAway = Printf(R"({"id":"%s","zoneId":1,"x":1e300,"y":2,"z":3,"monsterId":2001,)"
									   R"("drops":[{"itemId":7101,"quantity":1}]})",
		SummonId);
	TestFalse("not finite", ParseGmSummon(ReadSummon(FarAway), Summon, Error));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterSummonTemplateTest, "Vormek.Monster.SummonTemplate", GmSummonCaseFlags)
bool FVormekMonsterSummonTemplateTest::RunTest(const std::string&)
{
	// The search is for the second group, so a lookup that merely returned the first one would
	// fail the name check.
	std::vector<FVormekSpawnGroupDef> Groups(2);
	Groups[0].MonsterId = 2001;
	Groups[0].Name = "Vasabhum";
	Groups[1].MonsterId = 2002;
	Groups[1].Name = "Mlecchas";
	const FVormekSpawnGroupDef* Found = VormekMonster::FindSpawnGroup(Groups, 2002);
	TestNotNull("a monster of the map is found", Found);
	// The null check is needed because the case carries on after a failed TestNotNull.
	TestEqual("the right one", Found ? Found->Name : std::string(), std::string("Mlecchas"));
	TestNull("a monster the map lacks is not", VormekMonster::FindSpawnGroup(Groups, 9999));
	return true;
}
