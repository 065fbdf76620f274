/*
 * Checks the item catalog and the stacking rules of the bag. One JSON document supplies both item
 * definitions and monster drop tables; the catalog is read back field by field and rolled for
 * drops, and the display texts are checked beside it. The stacking test works without a catalog,
 * as the caller hands over the stack limit and the bag capacity with each call.
 */
#include "Items/VormekInventory.h"
#include "Items/VormekItemTexts.h"
#include "Items/VormekItems.h"

#include "Automation/AutomationTest.h"
#include "Core/RandomStream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint32 ItemCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// The horn has chance 1.0 and the sword 0.0, so the roll for monster 2001 has one possible outcome
// whatever the random numbers are. Monster 2002 is listed with an empty table, which is a
// different case from a monster that is not listed.
const char* const ItemDocument =
	R"({"items":{"7101":{"name":"Small Horn","stack":250,"icon":"7101.png","category":"Material","kind":"Coleta",)"
	R"("level":1,"limit_level":6,"durability":5500,"tribes":48,"cooldown":900,"req_chakras":[12,0,5,0],)"
	R"("effects":["Dano 4-5","Defesa +2"]},"4001":{"name":"Old Sword","stack":1}},)"
	R"("drops":{"2001":[[7101,1.0],[4001,0.0]],"2002":[]}})";

FVormekInventorySlot BagEntry(int32 Slot, int32 ItemId, int32 Quantity)
{
	return {int32(EVormekItemContainer::Bag), Slot, ItemId, Quantity, "{}"};
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekItemCatalogTest, "Vormek.Items.Catalog", ItemCaseFlags)

bool FVormekItemCatalogTest::RunTest(const std::string&)
{
	FVormekItemCatalog Catalog;
	TestFalse("broken file", VormekItems::ParseItemCatalog(Catalog, "{"));
	if (!TestTrue("catalog", VormekItems::ParseItemCatalog(Catalog, ItemDocument)))
	{
		return false;
	}

	const FVormekItemDef* Horn = Catalog.FindItem(7101);
	if (TestNotNull("known item", Horn))
	{
		TestEqual("name", Horn->Name, "Small Horn");
		TestEqual("stack", Horn->Stack, 250);
		TestEqual("icon", Horn->Icon, "7101.png");
		TestEqual("kind", Horn->Kind, "Coleta");
		TestEqual("level", Horn->Level, 1);
		TestEqual("limit level", Horn->LimitLevel, 6);
		TestEqual("durability", Horn->Durability, 5500);
		TestEqual("req chakras", Horn->ReqChakras, std::vector<int32>{12, 0, 5, 0});
		TestEqual("effects", Horn->Effects, std::vector<std::string>{"Dano 4-5", "Defesa +2"});
	}

	// 48 is 32 + 16, two bits and so two names joined by a slash. 255 has all eight bits set, and
	// a mask that shuts nobody out gives an empty text.
	TestEqual("tribes format", VormekItems::DescribeTribeMask(48), "Yaksa/Gandharva");
	TestEqual("all tribes omitted", VormekItems::DescribeTribeMask(255), "");
	TestEqual("attack speed fast", VormekItems::DescribeAttackSpeed(900), "Velocidade de ataque rapida");
	// The last argument selects the form: 0 writes a plain amount, 1 a percentage.
	TestEqual("set effect 4250", VormekItems::DescribeEffectRow({4250, 30, 0}, 0), "Todos os Chakras +30");
	TestEqual("set effect 4260 pct", VormekItems::DescribeEffectRow({4260, 10, 0}, 1), "Ataque +10%");
	TestEqual("an unknown item is named by its number", Catalog.GetItemName(9999), "Item 9999");
	const FVormekItemDef* Sword = Catalog.FindItem(4001);
	TestEqual("items without an icon have none", Sword ? Sword->Icon.c_str() : nullptr, "");

	FRandomStream Stream(11);
	for (int32 Roll = 0; Roll < 20; ++Roll)
	{
		if (!TestEqual("a sure drop always falls and an impossible one never", Catalog.RollDrops(2001, Stream, 1.0),
				std::vector<int32>{7101}))
		{
			return false;
		}
	}
	TestEqual("the whole table, chances aside", Catalog.GetDropItemIds(2001), std::vector<int32>{7101, 4001});
	TestEqual("a monster without drops drops nothing", int32(Catalog.RollDrops(2002, Stream, 1.0).size()), 0);
	TestEqual("an unknown monster drops nothing", int32(Catalog.RollDrops(7, Stream, 1.0).size()), 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekInventoryStackTest, "Vormek.Items.InventoryStacking", ItemCaseFlags)

bool FVormekInventoryStackTest::RunTest(const std::string&)
{
	std::vector<FVormekInventorySlot> Slots = {BagEntry(0, 4001, 1)};
	TestTrue("a new item takes the first free slot", VormekItems::AddItemToBag(Slots, 7101, 3, 250, 24));
	const auto Horns = std::find_if(
		Slots.begin(), Slots.end(), [](const FVormekInventorySlot& Entry) { return Entry.ItemId == 7101; });
	// The end iterator must not be dereferenced, so a missing entry becomes null and fails the
	// check. Horns is used only before the next add, which may grow the vector and invalidate it.
	if (TestNotNull("horns", Horns == Slots.end() ? nullptr : &*Horns))
	{
		TestEqual("slot", Horns->Slot, 1);
		TestEqual("quantity", Horns->Quantity, 3);
	}
	TestTrue("more of the same stacks", VormekItems::AddItemToBag(Slots, 7101, 2, 250, 24));
	// The count is checked first because the next step indexes the second entry.
	if (!TestEqual("still two slots", int32(Slots.size()), 2))
	{
		return false;
	}
	TestEqual("stacked", Slots[1].Quantity, 5);
	// The stack limit is 1 here, so the sword already in cell 0 cannot take another.
	TestTrue("unstackable items take a slot each", VormekItems::AddItemToBag(Slots, 4001, 1, 1, 24));
	TestEqual("three slots", int32(Slots.size()), 3);

	std::vector<FVormekInventorySlot> Full;
	for (int32 Slot = 0; Slot < 24; ++Slot)
	{
		Full.push_back(BagEntry(Slot, 4001, 1));
	}
	std::vector<FVormekInventorySlot> NearlyFull = Full;
	// One horn short of the limit of 250, with the other 23 cells full: the first add reaches 250
	// and the second finds neither room in the stack nor a free cell.
	NearlyFull.back() = BagEntry(23, 7101, 249);

	TestFalse("a full bag takes nothing", VormekItems::AddItemToBag(Full, 7101, 1, 250, 24));
	TestEqual("and stays as it was", int32(Full.size()), 24);
	TestTrue("the last free unit of a stack still fits", VormekItems::AddItemToBag(NearlyFull, 7101, 1, 250, 24));
	TestFalse("but not one more", VormekItems::AddItemToBag(NearlyFull, 7101, 1, 250, 24));
	return true;
}
