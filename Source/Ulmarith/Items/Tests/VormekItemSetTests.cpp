/*
 * Checks the equipment set catalog, which tells from a group of worn item ids which kit is
 * complete and which bonus rows it gives. A kit counts when its pieces are all among the worn ids,
 * so these lookups work on plain id sets and need no inventory. The last part applies single rows
 * to equipment stats, the step that turns such bonuses into numbers.
 */
#include "Items/VormekItemSets.h"
#include "Items/VormekItems.h"

#include "Automation/AutomationTest.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace
{
constexpr uint32 ItemSetCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

const char* const SetDocument =
	R"({"sets":[{"id":1,"label":"Kit A","pieces":[11,12,13],"effects":[7464],"bonus":[[4250,5,0],[4270,150,0]]}]})";
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekItemSetBonusTest, "Vormek.Items.SetBonus", ItemSetCaseFlags)

bool FVormekItemSetBonusTest::RunTest(const std::string&)
{
	FVormekItemSetCatalog Sets;
	TestTrue("a kit parses", VormekItemSets::ParseItemSetCatalog(Sets, SetDocument));
	TestEqual("one kit", int32(Sets.Sets.size()), 1);
	TestEqual("sets containing piece 12", int32(Sets.FindSetsWithPiece(12).size()), 1);
	TestEqual("sets containing missing piece", int32(Sets.FindSetsWithPiece(999).size()), 0);
	// The empty check keeps a failed parse from indexing into an empty list; the comparison then
	// fails instead.
	TestEqual("parsed effect item id", Sets.Sets.empty() ? std::vector<int32>() : Sets.Sets[0].EffectItems,
		std::vector<int32>{7464});

	const std::unordered_set<int32> Complete = {11, 12, 13};
	const std::unordered_set<int32> Incomplete = {11, 12};
	const std::unordered_set<int32> WithExtra = {11, 12, 13, 99};
	// Two is the number of bonus rows in the kit, not of pieces or kits.
	TestEqual("complete kit gives both bonuses", int32(Sets.CollectCompleteSetBonuses(Complete).size()), 2);
	TestEqual("complete kit has a label", Sets.FindCompleteSetLabel(Complete), "Kit A");
	TestEqual("missing a piece gives nothing", int32(Sets.CollectCompleteSetBonuses(Incomplete).size()), 0);
	TestTrue("no active label while incomplete", Sets.FindCompleteSetLabel(Incomplete).empty());
	TestEqual("extra worn pieces do not break the kit", int32(Sets.CollectCompleteSetBonuses(WithExtra).size()), 2);

	FVormekItemSetCatalog Refused;
	TestFalse("a document without sets is refused", VormekItemSets::ParseItemSetCatalog(Refused, "{}"));
	TestTrue("the refused document changed nothing", Refused.Sets.empty());

	// An empty inventory gives stats with nothing worn, so the values read after each effect are
	// that effect's own amount.
	FVormekEquipmentStats Stats =
		VormekItems::ComputeEquipmentStats(std::vector<FVormekInventorySlot>(), VormekItems::GetItemCatalog());
	Stats.ApplyEffect({4270, 150, 0});
	TestEqual("defense bonus", Stats.Defense, 150);
	Stats.ApplyEffect({4250, 5, 0});
	TestEqual("attack bonus", Stats.DamageMin, 5);
	Stats.ApplyEffect({4400, 100, 0});
	TestEqual("life bonus", Stats.MaxHpBonus, 100);
	return true;
}
