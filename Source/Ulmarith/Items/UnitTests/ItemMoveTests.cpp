/*
 * Runs the equip, unequip, move, split and transfer rules through one table. Small helpers bind
 * the arguments of each rule into a closure that takes only the list and the message, so rules
 * with different parameters fit the same loop. For each case the loop compares the result, the
 * message and the complete list with its order. A second test checks how an item's texts and
 * numbers decide its equipment places and whether it needs two hands.
 */
#include "Items/UnitTests/ItemTestData.h"
#include "Items/VormekItemMoves.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ItemTestData;

namespace
{
using FSlots = std::vector<FVormekInventorySlot>;
using FRule = std::function<bool(FSlots&, std::string&)>;

// Built once, read by every equip and move closure and never changed, so the cases stay
// independent of each other.
const FVormekItemCatalog Catalog = MakeCatalog();
// The three container numbers as they stand in an entry; 3 and above serve as unknown containers.
constexpr int32 Bag = 0;
constexpr int32 Equip = 1;
constexpr int32 Store = 2;
// The bag without an expansion: places 0 to 23 can be used, and 24 is the first one refused.
constexpr int32 Capacity = 24;
// Passed where the tribe plays no part in the case.
constexpr int32 AnyTribe = 0;

// The closure copies its arguments because it runs long after this call has returned. The place to
// wear the item at is not given: the rule finds it from the item.
FRule EquipAt(int32 BagSlot, int32 Level = 1, int32 TribeBit = AnyTribe)
{
	return [=](FSlots& Slots, std::string& Error)
	{
		return VormekItems::EquipFromBag(Slots, BagSlot, Level, Catalog, Error, TribeBit);
	};
}
// Names only the worn place. The rule looks for the lowest free bag place below Capacity and
// refuses when there is none.
FRule TakeOff(int32 EquipSlot)
{
	return [=](FSlots& Slots, std::string& Error)
	{
		return VormekItems::UnequipToBag(Slots, EquipSlot, Capacity, Error);
	};
}
// Unlike EquipAt, this names the exact target, so a case can aim at a wrong, taken or impossible
// place. Level matters only when something ends up worn, whether it comes from the bag or from
// storage.
FRule Move(int32 FromContainer, int32 FromSlot, int32 ToContainer, int32 ToSlot, int32 Level = 1)
{
	return [=](FSlots& Slots, std::string& Error)
	{
		return VormekItems::MoveItem(
			Slots, FromContainer, FromSlot, ToContainer, ToSlot, Level, Capacity, Catalog, Error, AnyTribe);
	};
}
// Works within the bag. A ToSlot of -1 leaves the choice to the rule: with places 0 and 2 taken,
// the new stack goes to 1.
FRule Split(int32 FromSlot, int32 ToSlot, int32 Amount)
{
	return [=](FSlots& Slots, std::string& Error)
	{
		return VormekItems::SplitStack(Slots, FromSlot, ToSlot, Amount, Capacity, Error);
	};
}
// Only the source is given; the target is the lowest free place on the other side, with 24 bag
// places and 48 storage places to search.
FRule Transfer(int32 FromContainer, int32 FromSlot)
{
	return [=](FSlots& Slots, std::string& Error)
	{
		return VormekItems::TransferBagStorage(Slots, FromContainer, FromSlot, Capacity, 48, Error);
	};
}

// Takes the list by value, so a ready-made full list can be extended inside the table. The added
// entries come last, and the comparison relies on that order.
FSlots With(FSlots Slots, std::initializer_list<FVormekInventorySlot> More)
{
	Slots.insert(Slots.end(), More);
	return Slots;
}

FSlots FullStorage()
{
	FSlots Slots;
	// Fills all of 0..47, so that storing one more item finds no free place.
	for (int32 Slot = 0; Slot < 48; ++Slot)
	{
		Slots.push_back(Stored(Slot, Horn));
	}
	return Slots;
}

FVormekInventorySlot WithProps(FVormekInventorySlot Entry, const char* Props)
{
	Entry.PropsJson = Props;
	return Entry;
}
} // namespace

// Every rule on a list: its result, its message, and the list after it (unchanged on a refusal).
TEST(ItemMoves, Matrix)
{
	// The bow cases equip the same bow with two different bits: this one is allowed to use it, the
	// next one is not.
	const int32 Asura = VormekItems::GetTribeMaskBit(1);
	const int32 Naga = VormekItems::GetTribeMaskBit(0);
	struct FCase
	{
		const char* Name;
		FSlots Before;
		FRule Rule;
		bool bOk;
		const char* Error;
		// Read only when bOk is true. For a refusal the loop compares with Before, so the {} in
		// those rows does not mean an empty list.
		FSlots After;
	};
	// Moves and swaps rewrite the places of existing entries and keep their position in the list,
	// which is why a swap lists the old weapon first. A split instead appends the new stack at the
	// end: 10 horns split by 3 become 7 in front and 3 behind. Entries beyond the capacity, such
	// as bag place 30, can neither be moved within the bag nor split, but a quick transfer still
	// takes them to storage.
	const FCase Cases[] = {
		// Equipping.
		{"a sword goes to the weapon place", {InBag(3, Sword)}, EquipAt(3), true, "", {Worn(6, Sword)}},
		{"a new weapon swaps the worn one into its bag place", {Worn(6, Sword), InBag(5, GreatSword)}, EquipAt(5, 10),
			true, "", {InBag(5, Sword), Worn(6, GreatSword)}},
		{"armor wants its level", {InBag(0, Armor)}, EquipAt(0, 1), false, "Precisa do nivel 2", {}},
		{"armor at its level", {InBag(0, Armor)}, EquipAt(0, 2), true, "", {Worn(1, Armor)}},
		{"a horn is not worn", {InBag(0, Horn)}, EquipAt(0), false, "Este item nao se equipa", {}},
		{"an empty place equips nothing", {}, EquipAt(0), false, "Este item nao se equipa", {}},
		{"the second ring takes the second ring place", {Worn(13, Ring), InBag(1, Ring)}, EquipAt(1), true, "",
			{Worn(13, Ring), Worn(14, Ring)}},
		{"with both ring places taken the first one swaps", {Worn(13, Ring), Worn(14, Ring), InBag(1, Ring)},
			EquipAt(1), true, "", {InBag(1, Ring), Worn(14, Ring), Worn(13, Ring)}},
		{"a stack is not worn", {InBag(0, Ring, 2)}, EquipAt(0), false, "Separe a pilha antes de equipar", {}},
		{"a two-handed sword beside a shield", {Worn(7, Buckler), InBag(0, GreatSword)}, EquipAt(0, 10), false,
			"Tire o escudo para usar uma arma de duas maos", {}},
		{"a shield beside a two-handed sword", {Worn(6, GreatSword), InBag(0, Buckler)}, EquipAt(0), false,
			"A arma de duas maos nao deixa usar escudo", {}},
		{"a bow of the right tribe", {InBag(0, Bow)}, EquipAt(0, 1, Asura), true, "", {Worn(6, Bow)}},
		{"a bow of another tribe", {InBag(0, Bow)}, EquipAt(0, 1, Naga), false, "Sua classe nao pode usar este item",
			{}},
		{"a bow is two-handed", {Worn(7, Buckler), InBag(0, Bow)}, EquipAt(0), false,
			"Tire o escudo para usar uma arma de duas maos", {}},

		// Taking off.
		{"taken off to the lowest free bag place", {InBag(0, Horn), Worn(1, Armor)}, TakeOff(1), true, "",
			{InBag(0, Horn), InBag(1, Armor)}},
		{"nothing worn there", {}, TakeOff(1), false, "Nada equipado aqui", {}},
		{"no free bag place", With(FullBag(), {Worn(1, Armor)}), TakeOff(1), false, "Inventario cheio", {}},

		// Moving.
		{"armor does not go to the weapon place", {InBag(0, Armor)}, Move(Bag, 0, Equip, 6, 2), false,
			"Este item nao vai nesse lugar", {}},
		{"a horn cannot take the armor's place in a swap", {Worn(1, Armor), InBag(4, Horn)}, Move(Equip, 1, Bag, 4),
			false, "Este item nao vai nesse lugar", {}},
		{"a ring may go to the second ring place", {InBag(0, Ring)}, Move(Bag, 0, Equip, 14), true, "",
			{Worn(14, Ring)}},
		{"and from there to the first", {Worn(14, Ring)}, Move(Equip, 14, Equip, 13), true, "", {Worn(13, Ring)}},
		{"a stack moves whole", {InBag(0, Horn, 10)}, Move(Bag, 0, Bag, 5), true, "", {InBag(5, Horn, 10)}},
		{"two bag entries swap and never merge", {InBag(0, Horn, 10), InBag(5, Horn, 3)}, Move(Bag, 0, Bag, 5), true,
			"", {InBag(5, Horn, 10), InBag(0, Horn, 3)}},
		{"bag to storage", {InBag(0, Horn, 10)}, Move(Bag, 0, Store, 47), true, "", {Stored(47, Horn, 10)}},
		{"a bag place at the capacity", {InBag(0, Horn)}, Move(Bag, 0, Bag, 24), false, "Lugar invalido", {}},
		{"an equipment place beyond 15", {InBag(0, Ring)}, Move(Bag, 0, Equip, 16), false, "Lugar invalido", {}},
		{"a storage place beyond 47", {InBag(0, Horn)}, Move(Bag, 0, Store, 48), false, "Lugar invalido", {}},
		{"a negative storage place", {InBag(0, Horn)}, Move(Bag, 0, Store, -1), false, "Lugar invalido", {}},
		{"an unknown container", {InBag(0, Horn)}, Move(Bag, 0, 3, 0), false, "Lugar invalido", {}},
		{"from an empty place", {}, Move(Bag, 0, Bag, 1), false, "Nada para mover", {}},
		{"onto its own place, without a word", {InBag(0, Horn)}, Move(Bag, 0, Bag, 0), false, "", {}},
		{"wearing from storage wants the level", {Stored(0, GreatSword)}, Move(Store, 0, Equip, 6, 9), false,
			"Precisa do nivel 10", {}},
		{"a stack does not go to an equipment place", {InBag(0, Ring, 2)}, Move(Bag, 0, Equip, 13), false,
			"Separe a pilha antes de equipar", {}},
		{"a shield dropped beside a two-handed sword", {Worn(6, GreatSword), InBag(0, Buckler)}, Move(Bag, 0, Equip, 7),
			false, "A arma de duas maos nao deixa usar escudo", {}},
		{"a two-handed sword dropped beside a shield", {Worn(7, Buckler), InBag(0, GreatSword)},
			Move(Bag, 0, Equip, 6, 10), false, "Tire o escudo para usar uma arma de duas maos", {}},
		{"a stack left beyond an expired expansion", {InBag(30, Horn, 5)}, Move(Bag, 30, Bag, 0), false,
			"Lugar invalido", {}},

		// Splitting.
		{"a split takes the lowest free place", {InBag(0, Horn), InBag(2, Horn, 10)}, Split(2, -1, 3), true, "",
			{InBag(0, Horn), InBag(2, Horn, 7), InBag(1, Horn, 3)}},
		{"a split keeps the properties", {WithProps(InBag(0, Horn, 10), R"({"a":1})")}, Split(0, 9, 4), true, "",
			{WithProps(InBag(0, Horn, 6), R"({"a":1})"), WithProps(InBag(9, Horn, 4), R"({"a":1})")}},
		{"the whole stack is no split", {InBag(0, Horn, 10)}, Split(0, -1, 10), false,
			"Quantidade invalida para dividir", {}},
		{"nothing is no split", {InBag(0, Horn, 10)}, Split(0, -1, 0), false, "Quantidade invalida para dividir", {}},
		{"a single unit", {InBag(0, Horn)}, Split(0, -1, 1), false, "Esse item nao pode ser dividido", {}},
		{"an empty source", {}, Split(0, -1, 1), false, "Esse item nao pode ser dividido", {}},
		{"a source beyond the capacity", {InBag(30, Horn, 10)}, Split(30, -1, 1), false, "Lugar invalido", {}},
		{"an occupied target", {InBag(0, Horn, 10), InBag(1, Horn)}, Split(0, 1, 2), false,
			"Escolha um espaco vazio na bolsa", {}},
		{"the source as target", {InBag(0, Horn, 10)}, Split(0, 0, 2), false, "Escolha um espaco vazio na bolsa", {}},
		{"a target at the capacity", {InBag(0, Horn, 10)}, Split(0, 24, 2), false, "Escolha um espaco vazio na bolsa",
			{}},
		{"a full bag", With(FullBag(23), {InBag(23, Horn, 10)}), Split(23, -1, 2), false, "Inventario cheio", {}},

		// Quick transfer.
		{"stored at the lowest free storage place", {InBag(30, Horn, 5), Stored(0, Horn)}, Transfer(Bag, 30), true, "",
			{Stored(1, Horn, 5), Stored(0, Horn)}},
		{"taken out below the capacity", {Stored(1, Horn, 5), InBag(0, Horn)}, Transfer(Store, 1), true, "",
			{InBag(1, Horn, 5), InBag(0, Horn)}},
		{"equipment is not stored", {Worn(1, Armor)}, Transfer(Equip, 1), false, "Tire o equipamento antes de guardar",
			{}},
		{"nothing to store", {}, Transfer(Bag, 0), false, "Nada para mover", {}},
		{"storage full", With(FullStorage(), {InBag(0, Horn)}), Transfer(Bag, 0), false, "Armazem cheio", {}},
		{"bag full", With(FullBag(), {Stored(0, Horn)}), Transfer(Store, 0), false, "Bolsa cheia", {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The rule works on a copy, as Before is needed again to check that a refusal changed
		// nothing.
		FSlots Slots = Case.Before;
		// The old text must be gone after every rule, including a success and the move onto an
		// item's own place, which fails with an empty message.
		std::string Error = "stale";
		EXPECT_EQ(Case.Rule(Slots, Error), Case.bOk);
		EXPECT_EQ(Error, Case.Error);
		EXPECT_EQ(Slots, Case.bOk ? Case.After : Case.Before);
	}
}

TEST(ItemMoves, EquipPlaces)
{
	struct FCase
	{
		const char* Slot;
		const char* Category;
		const char* Kind;
		std::vector<int32> Places;
	};
	// Upper and lower case are treated alike for plain ASCII letters only: "CABEçA" matches, but
	// the capital "Ç" does not. The category "arma" is enough for the weapon place, while
	// "Armadura" alone names no place. A shield is known by its kind and goes to place 7 even with
	// another slot text. Paired places are compared in order, the lower one first.
	const FCase Cases[] = {
		{"Cabeça", "", "", {0}},
		{"CABEçA", "", "", {0}},
		{"CABEÇA", "", "", {}},
		{"pés", "", "", {4}},
		{"Brinco", "", "", {8, 9}},
		{"Bracelete", "", "", {11, 12}},
		{"totem", "", "", {15}},
		{"", "arma", "", {6}},
		{"Chapeu", "Armadura", "Escudo de ferro", {7}},
		{"", "Armadura", "Peitoral", {}},
		{"", "Material", "Coleta", {}},
	};
	for (const FCase& Case : Cases)
	{
		// A new item for each case, so no text is carried over; fields not set here keep their
		// defaults.
		FVormekItemDef Item;
		Item.Slot = Case.Slot;
		Item.Category = Case.Category;
		Item.Kind = Case.Kind;
		EXPECT_EQ(VormekItems::GetEquipSlots(Item), Case.Places) << Case.Slot << " " << Case.Category;
	}

	// One item is used throughout, so each sign of two-handedness has to be cleared before the
	// next one is tried alone.
	FVormekItemDef Weapon;
	// The "(2 mãos)" in the kind counts whatever weapon it belongs to, and "arco" counts without
	// it.
	for (const char* Kind : {"Espada (2 mãos)", "MACHADO (2 mãos)", "arco"})
	{
		Weapon.Kind = Kind;
		EXPECT_TRUE(Weapon.IsTwoHanded()) << Kind;
	}
	// The capital "Ã" is not matched. This kind stays set from here on, so the checks below depend
	// on LegacyType and Range alone.
	Weapon.Kind = "Espada (2 MÃOS)";
	EXPECT_FALSE(Weapon.IsTwoHanded());
	Weapon.LegacyType = 0x200;
	EXPECT_TRUE(Weapon.IsTwoHanded());
	Weapon.LegacyType = 0;
	// The limit is inclusive: a range of 15 is enough, 14 is not.
	Weapon.Range = 15;
	EXPECT_TRUE(Weapon.IsTwoHanded());
	Weapon.Range = 14;
	EXPECT_FALSE(Weapon.IsTwoHanded());

	// Tribe 7 has the highest bit, 1 << 7 = 128. Numbers outside 0..7 give 0 instead of shifting
	// out of range.
	EXPECT_EQ(VormekItems::GetTribeMaskBit(7), 128);
	EXPECT_EQ(VormekItems::GetTribeMaskBit(8), 0);
	EXPECT_EQ(VormekItems::GetTribeMaskBit(-1), 0);
}
