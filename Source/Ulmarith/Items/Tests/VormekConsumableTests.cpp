/*
 * Tests drinking potions from a bag and the quick bar's slot store, using a small catalog written
 * in this file. The drink test is one continuous story: bag, life, TP and cooldown carry over from
 * step to step, so moving a check changes what the later ones see. The quick bar test needs no HUD
 * and works on the store alone, then checks the item count of a bag.
 */
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Hud/VormekQuickBar.h"
#include "Items/VormekInventory.h"
#include "Items/VormekItemUse.h"
#include "Items/VormekItems.h"

#include "Automation/AutomationTest.h"
#include "Core/Str.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint32 EditorAndClient =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// Each item serves a case: two potions within level 1, one that needs level 7, and a sword that
// cannot be drunk.
const char* const PotionDocument = R"json({
	"drops": {},
	"items": {
		"7001": {"name": "Dahara Amrita", "stack": 20, "level": 1, "cooldown": 2000, "codes": [[3080, 50, 0]]},
		"7003": {"name": "Amrita", "stack": 20, "level": 7, "cooldown": 2000, "codes": [[3080, 200, 0]]},
		"7006": {"name": "Dahara Panaka", "stack": 20, "level": 1, "cooldown": 2000, "codes": [[3085, 50, 0]]},
		"4002": {"name": "Long Sword", "slot": "Arma", "codes": [[1, 6, 7]]}
	}
})json";

FVormekInventorySlot BagEntry(int32 Slot, int32 ItemId, int32 Quantity)
{
	FVormekInventorySlot Entry;
	Entry.Container = 0;
	Entry.Slot = Slot;
	Entry.ItemId = ItemId;
	Entry.Quantity = Quantity;
	Entry.PropsJson = "{}";
	return Entry;
}

bool HoldsItem(const std::vector<FVormekInventorySlot>& Slots, int32 ItemId)
{
	return std::any_of(
		Slots.begin(), Slots.end(), [ItemId](const FVormekInventorySlot& Entry) { return Entry.ItemId == ItemId; });
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekDrinkTest, "Vormek.Items.Drink", EditorAndClient)
bool FVormekDrinkTest::RunTest(const std::string&)
{
	FVormekItemCatalog Catalog;
	VormekItems::ParseItemCatalog(Catalog, PotionDocument);
	std::vector<FVormekInventorySlot> Bag = {
		BagEntry(0, 7001, 2), BagEntry(1, 7006, 1), BagEntry(2, 4002, 1), BagEntry(3, 7003, 1)};
	FVormekVitals Life;
	SetFullVitals(Life, 200);
	// Leaves 80 of 200 life, so the first potion has room for its full 50 and ends at 130.
	VormekCombat::ApplyDamage(Life.Health, 120);
	FVormekVitals Tp;
	SetFullVitals(Tp, 100);
	double ReadyAt = 0.0;
	std::string Message;
	// Captures everything by reference, so each call changes the shared state. The fixed 1 is the
	// drinker's level, which the level 7 potion exceeds.
	const auto Use = [&](int32 BagSlot, double Now)
	{
		return VormekItems::UseConsumable(Bag, BagSlot, 1, Now, ReadyAt, Life, Tp, Catalog, Message, nullptr);
	};

	TestTrue("a potion heals", Use(0, 10.0));
	TestEqual("by its amount", Life.Health, 130);
	TestEqual("one is gone from the stack", Bag.empty() ? 0 : Bag[0].Quantity, 1);
	// Drunk at 10.0 with a cooldown of 2000 ms, so the next use is due at 12.0: 11.0 is refused
	// and 12.5 accepted.
	TestEqual("the next sip waits for the cooldown", ReadyAt, 12.0, 1e-4);
	TestFalse("too soon", Use(0, 11.0));
	TestTrue("after the cooldown", Use(0, 12.5));
	TestFalse("the empty stack is gone", HoldsItem(Bag, 7001));
	// By 20.0 the cooldown from 12.5 has run out, so only the full TP can cause this refusal.
	TestFalse("full TP keeps the TP potion", Use(1, 20.0));
	TestTrue("and says so", Str::Contains(Message, "TP"));
	TestTrue("the TP potion is kept", HoldsItem(Bag, 7006));
	// TP drops from 100 to 30, and the potion's 50 brings it to 80.
	VormekCombat::ApplyDamage(Tp.Health, 70);
	TestTrue("spent TP: the TP potion works", Use(1, 20.0));
	TestEqual("TP back", Tp.Health, 80);
	// The TP potion has just started a new cooldown at 20.0. Resetting it makes the next two
	// refusals depend on the item and the level instead.
	ReadyAt = 0.0;
	TestFalse("a sword is not drunk", Use(2, 20.0));
	TestFalse("a potion above the level waits", Use(3, 20.0));
	SetFullVitals(Life, 200);
	// The first stack was used up, so a fresh potion goes into slot 4 for the full life case.
	Bag.push_back(BagEntry(4, 7001, 1));
	TestFalse("full life keeps the potion", Use(4, 30.0));
	TestTrue("and says so", Str::Contains(Message, "cheia"));
	const FVormekItemDef* Potion = Catalog.FindItem(7001);
	TestTrue("it is a consumable", Potion && Potion->IsUsableConsumable());
	const FVormekItemDef* Sword = Catalog.FindItem(4002);
	TestFalse("a sword is not", Sword && Sword->IsUsableConsumable());
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekQuickBarTest, "Vormek.Client.QuickBar", EditorAndClient)
bool FVormekQuickBarTest::RunTest(const std::string&)
{
	FVormekQuickBarSlots Slots;
	// Nothing has been written yet, so this reads from a store of length zero.
	TestEqual("empty", Slots.GetSlot(0, 0), 0);
	Slots.SetSlot(0, 0, 7001);
	// Indices count from 0: bar 2, slot 9 is the third bar's key 0, kept at index 29.
	Slots.SetSlot(2, 9, 7006);
	TestEqual("bar 1, slot 1", Slots.GetSlot(0, 0), 7001);
	TestEqual("bar 3, slot 0", Slots.GetSlot(2, 9), 7006);
	TestEqual("out of range is empty", Slots.GetSlot(7, 0), 0);
	FVormekQuickBarSlots ReadBack;
	TestTrue("saved and read back", ReadBack.FromJson(Slots.ToJson()));
	TestEqual("same slots", ReadBack.GetSlot(2, 9), 7006);
	// The text fails to parse, so FromJson returns before it touches the slots already read.
	TestFalse("a broken file is refused", ReadBack.FromJson("{"));
	Slots.SetSlot(0, 0, 0);
	TestEqual("assigning nothing clears", Slots.GetSlot(0, 0), 0);
	const std::vector<FVormekInventorySlot> Bag = {BagEntry(0, 7001, 3), BagEntry(5, 7001, 2), BagEntry(1, 7006, 1)};
	// The two stacks of 7001 add up, 3 + 2 = 5, and the 7006 entry is left out.
	TestEqual("total of an item in the bag", VormekItems::CountItemInBag(Bag, 7001), 5);
	return true;
}
