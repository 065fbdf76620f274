/*
 * Checks that the bag capacity passed in limits stacking onto existing items as well as taking
 * free cells.
 */
#include "Items/VormekInventory.h"

#include "Automation/AutomationTest.h"

#include <vector>

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekInventoryCapacityBoundsTest, "Vormek.Items.ExpansionCapacityBounds",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekInventoryCapacityBoundsTest::RunTest(const std::string&)
{
	std::vector<FVormekInventorySlot> Slots;
	for (int32 Cell = 0; Cell < 24; ++Cell)
	{
		FVormekInventorySlot Sword;
		Sword.Container = 0;
		Sword.Slot = Cell;
		Sword.ItemId = 4001;
		Sword.Quantity = 1;
		Sword.PropsJson = "{}";
		Slots.push_back(Sword);
	}
	// Cell 24 is the first one past a capacity of 24, and the cells before it are full, so the
	// only stack with room lies out of reach.
	FVormekInventorySlot Horns;
	Horns.Container = 0;
	Horns.Slot = 24;
	Horns.ItemId = 7101;
	Horns.Quantity = 2;
	Horns.PropsJson = "{}";
	Slots.push_back(Horns);

	TestFalse("an expired second page cannot receive new items into an existing stack",
		VormekItems::AddItemToBag(Slots, 7101, 1, 20, 24));
	TestEqual("existing second-page items remain untouched", Slots.back().Quantity, 2);
	// With 48 cells the stack counts again, and 2 + 1 stays below its limit of 20.
	TestTrue("a renewed second page can stack normally", VormekItems::AddItemToBag(Slots, 7101, 1, 20, 48));
	TestEqual("renewal permits the addition", Slots.back().Quantity, 3);
	return true;
}
