#pragma once

// Where an item may sit, and the player's item moves: equip from the bag, take off, move or swap
// between any two places, split a stack, and the quick transfer between bag and storage. Each rule
// clears OutError first; on false it leaves the list as it was and says why (a move onto its own
// place fails without a word).

#include "Items/VormekItems.h"

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

namespace VormekItems
{
// The equipment places of the item in order of preference; empty for an item that is not worn.
std::vector<int32> GetEquipSlots(const FVormekItemDef& Item);
// Tribe 0..7 gives 1, 4, 16, 64, 2, 8, 32, 128; anything else 0.
int32 GetTribeMaskBit(int32 Tribe);

// Whether the entry may go to that place. Bag and storage take anything; an equipment place wants
// an item of the catalog that goes there, the tribe, the level and a single unit.
bool CanPlaceEntry(const FVormekInventorySlot& Entry, int32 Container, int32 Slot, const FVormekItemCatalog& Catalog,
	std::string& OutError, int32 TribeBit, int32 Level);

// Wears the bag entry at BagSlot at the first free place of the item (else its first place); an
// item worn there comes back to BagSlot.
bool EquipFromBag(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level,
	const FVormekItemCatalog& Catalog, std::string& OutError, int32 TribeBit);
// Moves the worn entry to the lowest free bag place below Capacity.
bool UnequipToBag(std::vector<FVormekInventorySlot>& Slots, int32 EquipSlot, int32 Capacity, std::string& OutError);
// Moves an entry to another place, swapping with what is there (stacks never merge).
bool MoveItem(std::vector<FVormekInventorySlot>& Slots, int32 FromContainer, int32 FromSlot, int32 ToContainer,
	int32 ToSlot, int32 Level, int32 Capacity, const FVormekItemCatalog& Catalog, std::string& OutError,
	int32 TribeBit);
// Moves Amount units of a bag stack to a free bag place; ToSlot -1 takes the lowest free one.
bool SplitStack(std::vector<FVormekInventorySlot>& Slots, int32 FromSlot, int32 ToSlot, int32 Amount, int32 Capacity,
	std::string& OutError);
// Sends a whole bag entry to the lowest free storage place, or a storage entry to the lowest free
// bag place. The source place is not checked against the capacity, so entries left beyond an
// expired expansion can still be stored.
bool TransferBagStorage(std::vector<FVormekInventorySlot>& Slots, int32 FromContainer, int32 FromSlot,
	int32 BagCapacity, int32 StorageCapacity, std::string& OutError);
} // namespace VormekItems
