/*
 * Decides where an item may sit and carries out the player's rearrangements of the one flat
 * inventory list. A move rewrites Container and Slot of existing entries; only SplitStack adds
 * one. EquipFromBag and MoveItem change a copy and move it over the list at the end, while the
 * other moves finish their checks before the first write, so a refusal changes nothing. Pointers
 * from FindSlotEntry point into the list itself and must not be used after it grows or is
 * replaced.
 */
#include "Items/VormekItemMoves.h"

#include "Items/VormekInventory.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int32 Bag = int32(EVormekItemContainer::Bag);
constexpr int32 Equipment = int32(EVormekItemContainer::Equipment);
constexpr int32 Storage = int32(EVormekItemContainer::Storage);
constexpr int32 WeaponPlace = int32(EVormekEquipSlot::Weapon);
constexpr int32 ShieldPlace = int32(EVormekEquipSlot::Shield);

// One slot text and the equipment places it allows, the preferred place first.
struct FSlotPlaces
{
	const char* Text;
	std::vector<int32> Places;
};

// Slot texts compare folding A-Z only, as the engine does: "PÉS" is not "Pés".
const std::vector<FSlotPlaces>& GetSlotTable()
{
	static const std::vector<FSlotPlaces> Table = {
		{"Cabeça", {0}},
		{"Corpo", {1}},
		{"Calça", {2}},
		{"Luvas", {3}},
		{"Pés", {4}},
		{"Cinto", {5}},
		{"Arma", {6}},
		{"Escudo", {7}},
		{"Brinco", {8, 9}},
		{"Colar", {10}},
		{"Bracelete", {11, 12}},
		{"Anel", {13, 14}},
		{"Totem", {15}},
	};
	return Table;
}

// An item the catalog lacks counts as one-handed, so it never blocks a shield.
bool IsTwoHandedItem(const FVormekItemCatalog& Catalog, int32 ItemId)
{
	const FVormekItemDef* Item = Catalog.FindItem(ItemId);
	return Item && Item->IsTwoHanded();
}

// Bag places below the capacity, equipment 0..15, storage 0..47.
bool IsValidPlace(int32 Container, int32 Slot, int32 Capacity)
{
	switch (Container)
	{
		case Bag:
			// A signed compare, because Capacity is a parameter: zero or less leaves no valid
			// place, where an unsigned compare would turn a negative one into a huge bound.
			return Slot >= 0 && Slot < Capacity;
		case Equipment:
			// The cast turns a negative slot into a huge number, -1 into 4294967295, so one
			// compare covers both ends.
			return uint32(Slot) < uint32(VormekItems::EquipmentPlaces);
		case Storage:
			return uint32(Slot) < uint32(VormekItems::StoragePlaces);
		default:
			return false;
	}
}
} // namespace

bool FVormekItemDef::IsTwoHanded() const
{
	// Any one of the four signs is enough: a Range of 15 makes the item two-handed by itself, 14
	// does not. Nothing here asks whether the item is a weapon, so callers apply it to what goes
	// to or sits at the weapon place.
	return Str::Contains(Kind, "2 mãos") || Str::Equals(Kind, "Arco") || (LegacyType & 0x200) != 0 || Range >= 15;
}

bool FVormekItemDef::AllowsTribeBit(int32 TribeBit) const
{
	// An unset side means no restriction: a TribeBit of 0, as GetTribeMaskBit gives outside 0..7,
	// or a Tribes of 0 or less. With Tribes 5 the bits 1 and 4 pass and 2 does not.
	return TribeBit <= 0 || Tribes <= 0 || (Tribes & TribeBit) != 0;
}

std::vector<int32> VormekItems::GetEquipSlots(const FVormekItemDef& Item)
{
	for (const FSlotPlaces& Entry : GetSlotTable())
	{
		if (Str::Equals(Item.Slot, Entry.Text))
		{
			return Entry.Places;
		}
	}
	// Reached only when the slot text matches no row of the table; the category, and for shields
	// the kind, then decides.
	if (Str::Equals(Item.Category, "Arma"))
	{
		return {WeaponPlace};
	}
	if (Str::Equals(Item.Category, "Armadura") && Str::Contains(Item.Kind, "Escudo"))
	{
		return {ShieldPlace};
	}
	return {};
}

int32 VormekItems::GetTribeMaskBit(int32 Tribe)
{
	// The bits do not follow the tribe index, so a shift cannot replace the table: tribe 1 is bit
	// 4 and tribe 4 is bit 2.
	static constexpr int32 Bits[] = {1, 4, 16, 64, 2, 8, 32, 128};
	return Tribe >= 0 && Tribe < 8 ? Bits[Tribe] : 0;
}

// Judges the entry alone: whether the place is taken and whether a shield meets a two-handed
// weapon is left to the caller. It does not clear OutError. EquipFromBag holds the same tribe,
// level and quantity tests of its own, so a changed rule belongs in both.
bool VormekItems::CanPlaceEntry(const FVormekInventorySlot& Entry, int32 Container, int32 Slot,
	const FVormekItemCatalog& Catalog, std::string& OutError, int32 TribeBit, int32 Level)
{
	if (Container != Equipment)
	{
		return true;
	}
	const FVormekItemDef* Item = Catalog.FindItem(Entry.ItemId);
	if (!Item)
	{
		OutError = "Este item nao vai nesse lugar";
		return false;
	}
	const std::vector<int32> Places = GetEquipSlots(*Item);
	if (std::find(Places.begin(), Places.end(), Slot) == Places.end())
	{
		OutError = "Este item nao vai nesse lugar";
		return false;
	}
	if (!Item->AllowsTribeBit(TribeBit))
	{
		OutError = "Sua classe nao pode usar este item";
		return false;
	}
	if (Level < Item->Level)
	{
		OutError = Printf("Precisa do nivel %d", Item->Level);
		return false;
	}
	if (Entry.Quantity > 1)
	{
		OutError = "Separe a pilha antes de equipar";
		return false;
	}
	return true;
}

bool VormekItems::EquipFromBag(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level,
	const FVormekItemCatalog& Catalog, std::string& OutError, int32 TribeBit)
{
	OutError.clear();
	const FVormekInventorySlot* Entry = FindSlotEntry(Slots, Bag, BagSlot);
	const FVormekItemDef* Item = Entry ? Catalog.FindItem(Entry->ItemId) : nullptr;
	const std::vector<int32> Places = Item ? GetEquipSlots(*Item) : std::vector<int32>();
	// An empty bag place, an item the catalog lacks and an item that is not worn all end here with
	// no places. Past this test Entry and Item are both set.
	if (Places.empty())
	{
		OutError = "Este item nao se equipa";
		return false;
	}
	if (!Item->AllowsTribeBit(TribeBit))
	{
		OutError = "Sua classe nao pode usar este item";
		return false;
	}
	if (Level < Item->Level)
	{
		OutError = Printf("Precisa do nivel %d", Item->Level);
		return false;
	}
	if (Entry->Quantity > 1)
	{
		OutError = "Separe a pilha antes de equipar";
		return false;
	}
	const FVormekInventorySlot* Weapon = FindSlotEntry(Slots, Equipment, WeaponPlace);
	// Either half of the pair may be put on last, so both directions are tested: the two-handed
	// weapon against a worn shield here, the shield against a worn two-handed weapon below.
	if (Places.front() == WeaponPlace && Item->IsTwoHanded() && FindSlotEntry(Slots, Equipment, ShieldPlace))
	{
		OutError = "Tire o escudo para usar uma arma de duas maos";
		return false;
	}
	if (Places.front() == ShieldPlace && Weapon && IsTwoHandedItem(Catalog, Weapon->ItemId))
	{
		OutError = "A arma de duas maos nao deixa usar escudo";
		return false;
	}

	// The first place is the answer when all are taken. With places {13, 14} a first item goes to
	// 13, a second to 14, and a third changes places with the one at 13.
	int32 Target = Places.front();
	for (const int32 Place : Places)
	{
		if (!FindSlotEntry(Slots, Equipment, Place))
		{
			Target = Place;
			break;
		}
	}
	std::vector<FVormekInventorySlot> Copy = Slots;
	// Entry points into Slots; the copy has the same order, so its index finds the same entry
	// there.
	const size_t EntryIndex = size_t(Entry - Slots.data());
	// The worn entry has to be found before the bag entry is written to Target. Otherwise two
	// entries would share that place and the search could send the wrong one back to the bag.
	if (FVormekInventorySlot* Worn = FindSlotEntry(Copy, Equipment, Target))
	{
		Worn->Container = Bag;
		Worn->Slot = BagSlot;
	}
	Copy[EntryIndex].Container = Equipment;
	Copy[EntryIndex].Slot = Target;
	Slots = std::move(Copy);
	return true;
}

bool VormekItems::UnequipToBag(
	std::vector<FVormekInventorySlot>& Slots, int32 EquipSlot, int32 Capacity, std::string& OutError)
{
	OutError.clear();
	FVormekInventorySlot* Worn = FindSlotEntry(Slots, Equipment, EquipSlot);
	if (!Worn)
	{
		OutError = "Nada equipado aqui";
		return false;
	}
	// The search only reads the list, so Worn still points at the entry when it is rewritten
	// below.
	const int32 Place = FindFreePlace(Slots, Bag, Capacity);
	if (Place < 0)
	{
		OutError = "Inventario cheio";
		return false;
	}
	Worn->Container = Bag;
	Worn->Slot = Place;
	return true;
}

bool VormekItems::MoveItem(std::vector<FVormekInventorySlot>& Slots, int32 FromContainer, int32 FromSlot,
	int32 ToContainer, int32 ToSlot, int32 Level, int32 Capacity, const FVormekItemCatalog& Catalog,
	std::string& OutError, int32 TribeBit)
{
	OutError.clear();
	if (!IsValidPlace(FromContainer, FromSlot, Capacity) || !IsValidPlace(ToContainer, ToSlot, Capacity))
	{
		OutError = "Lugar invalido";
		return false;
	}
	if (FromContainer == ToContainer && FromSlot == ToSlot)
	{
		return false;
	}
	const FVormekInventorySlot* Moving = FindSlotEntry(Slots, FromContainer, FromSlot);
	if (!Moving)
	{
		OutError = "Nada para mover";
		return false;
	}
	const FVormekInventorySlot* Target = FindSlotEntry(Slots, ToContainer, ToSlot);
	// A swap is two moves, so the entry at the target must also be allowed where the moving one
	// came from: dragging a worn item onto a bag item asks whether that bag item can be worn
	// there.
	if (!CanPlaceEntry(*Moving, ToContainer, ToSlot, Catalog, OutError, TribeBit, Level) ||
		(Target && !CanPlaceEntry(*Target, FromContainer, FromSlot, Catalog, OutError, TribeBit, Level)))
	{
		return false;
	}

	std::vector<FVormekInventorySlot> Copy = Slots;
	const size_t MovingIndex = size_t(Moving - Slots.data());
	if (Target)
	{
		// Both entries are reached by index and not by place, because between the two writes they
		// share the source place.
		FVormekInventorySlot& Swapped = Copy[size_t(Target - Slots.data())];
		Swapped.Container = FromContainer;
		Swapped.Slot = FromSlot;
	}
	Copy[MovingIndex].Container = ToContainer;
	Copy[MovingIndex].Slot = ToSlot;

	// The finished copy is tested, so one check covers a weapon or a shield arriving by move or by
	// swap. Returning without handing the copy over undoes the move.
	const FVormekInventorySlot* Weapon = FindSlotEntry(Copy, Equipment, WeaponPlace);
	if (Weapon && IsTwoHandedItem(Catalog, Weapon->ItemId) && FindSlotEntry(Copy, Equipment, ShieldPlace))
	{
		OutError = ToContainer == Equipment && ToSlot == ShieldPlace ? "A arma de duas maos nao deixa usar escudo"
																	 : "Tire o escudo para usar uma arma de duas maos";
		return false;
	}
	Slots = std::move(Copy);
	return true;
}

bool VormekItems::SplitStack(std::vector<FVormekInventorySlot>& Slots, int32 FromSlot, int32 ToSlot, int32 Amount,
	int32 Capacity, std::string& OutError)
{
	OutError.clear();
	if (FromSlot < 0 || FromSlot >= Capacity)
	{
		OutError = "Lugar invalido";
		return false;
	}
	FVormekInventorySlot* Source = FindSlotEntry(Slots, Bag, FromSlot);
	if (!Source || Source->Quantity <= 1)
	{
		OutError = "Esse item nao pode ser dividido";
		return false;
	}
	// Both halves must keep at least one unit: a stack of 10 splits at 1 to 9.
	if (Amount <= 0 || Amount >= Source->Quantity)
	{
		OutError = "Quantidade invalida para dividir";
		return false;
	}
	if (ToSlot == -1)
	{
		// The lowest free place other than the source, which is taken anyway.
		ToSlot = FindFreePlace(Slots, Bag, Capacity);
		if (ToSlot < 0)
		{
			OutError = "Inventario cheio";
			return false;
		}
	}
	else if (ToSlot < 0 || ToSlot >= Capacity || ToSlot == FromSlot || FindSlotEntry(Slots, Bag, ToSlot))
	{
		OutError = "Escolha um espaco vazio na bolsa";
		return false;
	}
	FVormekInventorySlot Split = *Source;
	Split.Slot = ToSlot;
	Split.Quantity = Amount;
	// Source has to be reduced before the append, since push_back may move the list's memory and
	// leave the pointer dangling. The total stays the same: 10 split by 3 leaves 7 and adds 3.
	Source->Quantity -= Amount;
	Slots.push_back(std::move(Split));
	return true;
}

bool VormekItems::TransferBagStorage(std::vector<FVormekInventorySlot>& Slots, int32 FromContainer, int32 FromSlot,
	int32 BagCapacity, int32 StorageCapacity, std::string& OutError)
{
	OutError.clear();
	if (FromContainer != Bag && FromContainer != Storage)
	{
		OutError = "Tire o equipamento antes de guardar";
		return false;
	}
	FVormekInventorySlot* Entry = FindSlotEntry(Slots, FromContainer, FromSlot);
	if (!Entry)
	{
		OutError = "Nada para mover";
		return false;
	}
	const bool bStoring = FromContainer == Bag;
	const int32 ToContainer = bStoring ? Storage : Bag;
	// Only the destination is bounded. With a bag capacity of 24 an entry at bag place 30 can go
	// to storage, but would come back to a place from 0 to 23.
	const int32 Place = FindFreePlace(Slots, ToContainer, bStoring ? StorageCapacity : BagCapacity);
	if (Place < 0)
	{
		OutError = bStoring ? "Armazem cheio" : "Bolsa cheia";
		return false;
	}
	Entry->Container = ToContainer;
	Entry->Slot = Place;
	return true;
}
