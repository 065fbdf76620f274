/*
 * Checks how worn equipment behaves: putting items on from the bag, taking them off, dragging them
 * between cells and adding up what is worn. The tests build a catalog from a JSON document and an
 * inventory as a flat list of entries, where container and slot together give the cell. The calls
 * under test change that list in place and report refusals through a message, so the steps inside
 * a test build on each other and cannot be reordered freely. Worn pieces sit in fixed slots: armor
 * in 1, weapon in 6, shield in 7, rings in 13 and 14.
 */
#include "Combat/VormekCombat.h"
#include "Items/VormekItemMoves.h"
#include "Items/VormekItems.h"

#include "Automation/AutomationTest.h"
#include "Core/Str.h"

#include <string>
#include <vector>

namespace
{
constexpr uint32 EditorAndClient =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
constexpr int32 Bag = 0;
constexpr int32 Equipment = 1;
constexpr int32 Capacity = 24;
constexpr int32 NoTribeRule = 0;

// Each codes row is a code and two values. The checks below rely on three of them: 1 gives the
// weapon's low and high damage, 4320 adds defense and 4400 adds life. Item 7101 has no slot, which
// makes it the piece that cannot be worn.
const char* const EquipmentDocument = R"json({
	"drops": {},
	"items": {
		"4001": {"name": "Old Sword", "slot": "Arma", "kind": "Espada (1 mão)", "level": 0, "codes": [[1, 4, 5], [4300, 10, 0]]},
		"4100": {"name": "Great Sword", "slot": "Arma", "kind": "Espada (2 mãos)", "level": 10, "codes": [[1, 40, 50]]},
		"5001": {"name": "Chori Armor", "slot": "Corpo", "kind": "Armadura", "level": 2, "codes": [[4320, 20, 0]]},
		"5600": {"name": "Buckler", "slot": "Escudo", "kind": "Escudo", "level": 0, "codes": [[4320, 10, 0]]},
		"6449": {"name": "Ran of Life", "slot": "Anel", "kind": "Anel", "level": 0, "codes": [[4230, 5, 0], [4400, 20, 0]]},
		"7101": {"stack": 250}
	}
})json";

// The bow has a null slot, so its place must come from its other fields. Its tribes value 12 is
// the bits 8 and 4 together, which lets bit 4 through and keeps bit 1 out.
const char* const BowDocument = R"json({
	"drops": {},
	"items": {
		"4670": {"name": "Astra ahjata", "category": "Arma", "kind": "Arma", "slot": null, "level": 0, "tribes": 12, "legacy_type": 576, "range": 21},
		"5600": {"name": "Buckler", "category": "Armadura", "kind": "Escudo", "slot": "Escudo", "level": 0}
	}
})json";

FVormekInventorySlot Entry(int32 Container, int32 Slot, int32 ItemId, int32 Quantity = 1)
{
	FVormekInventorySlot Out;
	Out.Container = Container;
	Out.Slot = Slot;
	Out.ItemId = ItemId;
	Out.Quantity = Quantity;
	Out.PropsJson = "{}";
	return Out;
}

// Returns a pointer into the list, or null when the cell is empty. Equipping and moving may add,
// drop or reorder entries, so look the cell up again after such a call rather than keeping the
// pointer.
const FVormekInventorySlot* FindAt(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	for (const FVormekInventorySlot& Candidate : Slots)
	{
		if (Candidate.Container == Container && Candidate.Slot == Slot)
		{
			return &Candidate;
		}
	}
	return nullptr;
}

int32 ItemAt(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	const FVormekInventorySlot* Found = FindAt(Slots, Container, Slot);
	return Found ? Found->ItemId : 0;
}

int32 QuantityAt(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	const FVormekInventorySlot* Found = FindAt(Slots, Container, Slot);
	return Found ? Found->Quantity : 0;
}

FVormekItemCatalog ReadCatalog(const char* Document)
{
	FVormekItemCatalog Catalog;
	VormekItems::ParseItemCatalog(Catalog, Document);
	return Catalog;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEquipTest, "Vormek.Items.Equip", EditorAndClient)
bool FVormekEquipTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(EquipmentDocument);
	std::vector<FVormekInventorySlot> Slots = {
		Entry(Bag, 0, 4001), Entry(Bag, 1, 5001), Entry(Bag, 2, 7101, 3), Entry(Bag, 3, 6449), Entry(Bag, 4, 6449)};
	std::string Message;
	const auto Equip = [&](int32 BagSlot, int32 Level)
	{
		return VormekItems::EquipFromBag(Slots, BagSlot, Level, Catalog, Message, NoTribeRule);
	};

	TestTrue("a sword goes to the weapon slot", Equip(0, 1));
	TestNull("it left the bag", FindAt(Slots, Bag, 0));
	TestNotNull("and is worn", FindAt(Slots, Equipment, 6));
	TestFalse("too low a level cannot wear the armor", Equip(1, 1));
	TestTrue("the refusal says why", Str::Contains(Message, "2"));
	TestTrue("at level 2 it can", Equip(1, 2));
	TestFalse("a horn is not worn", Equip(2, 50));
	TestTrue("first ring", Equip(3, 1));
	TestTrue("the second ring takes the second finger", Equip(4, 1));
	TestNotNull("ring 1", FindAt(Slots, Equipment, 13));
	TestNotNull("ring 2", FindAt(Slots, Equipment, 14));
	// The weapon slot is already filled, so the worn sword has to come back to the cell that the
	// new one leaves.
	Slots.push_back(Entry(Bag, 5, 4001));
	TestTrue("a second sword swaps", Equip(5, 1));
	TestTrue("the first sword is back in that bag slot", ItemAt(Slots, Bag, 5) == 4001);
	TestTrue("taking the armor off puts it in the bag", VormekItems::UnequipToBag(Slots, 1, Capacity, Message));
	TestNull("no armor worn", FindAt(Slots, Equipment, 1));
	// Cells 0 and 1 were emptied by the sword and the armor, so the lowest free one is 0, not the
	// cell the armor came from.
	TestTrue("the armor is in the first free bag slot", ItemAt(Slots, Bag, 0) == 5001);
	TestFalse("an empty slot has nothing to take off", VormekItems::UnequipToBag(Slots, 1, Capacity, Message));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEquipTwoHandsTest, "Vormek.Items.EquipTwoHands", EditorAndClient)
bool FVormekEquipTwoHandsTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(EquipmentDocument);
	std::vector<FVormekInventorySlot> Slots = {Entry(Bag, 0, 5600), Entry(Bag, 1, 4100)};
	std::string Message;
	const auto Equip = [&](int32 BagSlot)
	{
		return VormekItems::EquipFromBag(Slots, BagSlot, 20, Catalog, Message, NoTribeRule);
	};

	TestTrue("a shield", Equip(0));
	// The rule holds in both directions: the great sword is refused while a shield is worn, and
	// further down the shield is refused while the great sword is worn. Level 20 clears the
	// sword's level 10, so level cannot be the cause.
	TestFalse("a two-handed sword needs the shield off", Equip(1));
	TestTrue("and says so", Str::Contains(Message, "escudo"));
	TestTrue("shield off", VormekItems::UnequipToBag(Slots, 7, Capacity, Message));
	TestTrue("now the two-handed sword", Equip(1));
	// The shield went back to a bag cell that the call chose, so it is found by item id instead of
	// assuming its old cell.
	int32 ShieldSlot = -1;
	for (const FVormekInventorySlot& Candidate : Slots)
	{
		if (Candidate.ItemId == 5600)
		{
			ShieldSlot = Candidate.Slot;
			break;
		}
	}
	TestFalse("and no shield with it", Equip(ShieldSlot));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEquipStatsTest, "Vormek.Items.EquipStats", EditorAndClient)
bool FVormekEquipStatsTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(EquipmentDocument);
	std::vector<FVormekInventorySlot> Slots = {
		Entry(Bag, 0, 4001), Entry(Bag, 1, 5001), Entry(Bag, 2, 6449), Entry(Bag, 3, 5600)};
	const FVormekEquipmentStats Bare = VormekItems::ComputeEquipmentStats(Slots, Catalog);
	TestFalse("nothing worn: bare hands", Bare.bArmed);
	TestEqual("no defense", Bare.Defense, 0);

	std::string Message;
	// Each item has its own worn slot, so nothing is swapped back and the four bag slots can be
	// equipped in order. Level 10 covers the armor's level 2.
	for (int32 BagSlot = 0; BagSlot < 4; ++BagSlot)
	{
		VormekItems::EquipFromBag(Slots, BagSlot, 10, Catalog, Message, NoTribeRule);
	}
	const FVormekEquipmentStats Worn = VormekItems::ComputeEquipmentStats(Slots, Catalog);
	TestTrue("armed", Worn.bArmed);
	TestEqual("weapon damage low", Worn.DamageMin, 4);
	TestEqual("weapon damage high", Worn.DamageMax, 5);
	TestEqual("armor and shield add up", Worn.Defense, 30);
	TestEqual("life from the ring", Worn.MaxHpBonus, 20);
	// Defense comes off the damage point for point, 130 - 30 = 100, with a floor of 1: a hit of 1
	// against 1000 still deals 1.
	TestEqual("damage taken shrinks with defense", VormekCombat::ReduceByDefense(130, 30), 100);
	TestEqual("but always hurts", VormekCombat::ReduceByDefense(1, 1000), 1);
	TestEqual("no defense, full damage", VormekCombat::ReduceByDefense(50, 0), 50);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMoveItemTest, "Vormek.Items.Move", EditorAndClient)
bool FVormekMoveItemTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(EquipmentDocument);
	std::vector<FVormekInventorySlot> Slots = {Entry(Bag, 0, 4001), Entry(Bag, 1, 5001), Entry(Bag, 2, 7101, 3),
		Entry(Bag, 3, 6449), Entry(Bag, 4, 4100), Entry(Bag, 5, 5600)};
	std::string Message;
	// Unlike equipping from the bag, the caller names the target cell. Level defaults to 20,
	// enough for the great sword's 10; the too-low case passes 1 itself.
	const auto Move = [&](int32 FromContainer, int32 FromSlot, int32 ToContainer, int32 ToSlot, int32 Level = 20)
	{
		return VormekItems::MoveItem(
			Slots, FromContainer, FromSlot, ToContainer, ToSlot, Level, Capacity, Catalog, Message, NoTribeRule);
	};

	TestTrue("the sword dropped on the weapon slot is worn", Move(Bag, 0, Equipment, 6));
	TestNotNull("worn", FindAt(Slots, Equipment, 6));
	TestNull("it left its cell", FindAt(Slots, Bag, 0));
	TestFalse("the armor does not go on the weapon slot", Move(Bag, 1, Equipment, 6));
	TestFalse("the refusal says why", Message.empty());
	TestNotNull("the armor stays where it was", FindAt(Slots, Bag, 1));
	TestFalse("a horn is never worn", Move(Bag, 2, Equipment, 1));
	TestFalse("too low a level", Move(Bag, 1, Equipment, 1, 1));
	TestTrue("the armor on the body slot", Move(Bag, 1, Equipment, 1));
	// Ring 1 is free, yet the ring must land on 14, since a drop names its finger and is not
	// redirected to the first free one.
	TestTrue("a ring on the second finger, as dropped", Move(Bag, 3, Equipment, 14));
	TestNotNull("ring 2 holds it", FindAt(Slots, Equipment, 14));
	TestNull("ring 1 stays empty", FindAt(Slots, Equipment, 13));
	TestTrue("from one finger to the other", Move(Equipment, 14, Equipment, 13));
	TestNotNull("now on ring 1", FindAt(Slots, Equipment, 13));
	TestTrue("the worn sword back to an empty cell of choice", Move(Equipment, 6, Bag, 17));
	TestEqual("in cell 17", ItemAt(Slots, Bag, 17), 4001);
	TestNull("the weapon slot is empty", FindAt(Slots, Equipment, 6));
	TestTrue("the old sword back on the weapon slot", Move(Bag, 17, Equipment, 6));
	// The two-handed rule does not stop this swap, since no shield is worn yet.
	TestTrue("the great sword onto the weapon slot swaps the two", Move(Bag, 4, Equipment, 6));
	TestEqual("the old sword took the great sword's cell", ItemAt(Slots, Bag, 4), 4001);
	TestFalse("no shield with a two-handed weapon", Move(Bag, 5, Equipment, 7));
	TestNotNull("the shield stays in the bag", FindAt(Slots, Bag, 5));
	// Dropping on a filled cell means a swap, and the horns in cell 2 cannot be worn in the body
	// slot, so the whole move is refused and both stay.
	TestFalse("a worn piece onto a cell holding what cannot replace it", Move(Equipment, 1, Bag, 2));
	TestNotNull("the armor is still worn", FindAt(Slots, Equipment, 1));
	TestTrue("between bag cells: move", Move(Bag, 2, Bag, 10));
	TestEqual("the horns keep their count", QuantityAt(Slots, Bag, 10), 3);
	TestTrue("between bag cells: swap", Move(Bag, 10, Bag, 4));
	TestEqual("horns in cell 4", ItemAt(Slots, Bag, 4), 7101);
	TestEqual("sword in cell 10", ItemAt(Slots, Bag, 10), 4001);
	// Capacity is 24, so the bag's cells run from 0 to 23 and 24 is the first one outside.
	TestFalse("outside the bag", Move(Bag, 4, Bag, 24));
	TestFalse("nothing to move", Move(Bag, 20, Bag, 21));
	TestFalse("onto itself", Move(Bag, 4, Bag, 4));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEquipBowAndTribeTest, "Vormek.Items.BowAndTribeEquip", EditorAndClient)
bool FVormekEquipBowAndTribeTest::RunTest(const std::string&)
{
	// Single bits tested against the bow's mask of 12: 12 & 4 is 4, so the first may wear it,
	// while 12 & 1 is 0 and the second is refused.
	constexpr int32 AsuraBit = 4;
	constexpr int32 NagaBit = 1;
	FVormekItemCatalog Catalog;
	TestTrue("parsed bow and tribe catalog", VormekItems::ParseItemCatalog(Catalog, BowDocument));
	std::string Message;
	std::vector<FVormekInventorySlot> First = {Entry(Bag, 0, 4670), Entry(Bag, 1, 5600)};
	TestTrue("asura can equip Astra ahjata bow even when slot fallback applies",
		VormekItems::EquipFromBag(First, 0, 1, Catalog, Message, AsuraBit));
	TestNotNull("bow sits in Weapon slot", FindAt(First, Equipment, 6));
	TestFalse("cannot equip shield with Astra ahjata bow",
		VormekItems::EquipFromBag(First, 1, 1, Catalog, Message, AsuraBit));
	std::vector<FVormekInventorySlot> Second = {Entry(Bag, 0, 4670)};
	TestFalse(
		"naga is refused for Asura/Rakshasa bow", VormekItems::EquipFromBag(Second, 0, 1, Catalog, Message, NagaBit));
	return true;
}
