#pragma once

// The rules of an inventory list: one flat list of entries for the bag, the worn equipment and the
// storage. Its order means nothing except where a search takes the first match. Every function
// here is all or nothing: on false the list is as it was.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <vector>

namespace VormekItems
{
constexpr int32 MaxInventoryEntries = 200;
constexpr int32 MaxSlotQuantity = 9999;
// In UTF-16 units.
constexpr int32 MaxPropsJsonLength = 4096;
constexpr int32 MaxSlotIndex = 32767;
constexpr int32 BagPlaces = 24;
constexpr int32 ExpandedBagPlaces = 48;
constexpr int32 EquipmentPlaces = 16;
constexpr int32 StoragePlaces = 48;

// Container 0..2, Slot 0..32767, ItemId >= 1, Quantity 1..9999 and PropsJson one JSON object of at
// most 4096 characters.
bool IsValidInventorySlot(const FVormekInventorySlot& Entry);
// At most 200 valid entries, no two at the same place.
bool IsValidInventory(const std::vector<FVormekInventorySlot>& Slots);
// The same test, except that an entry's PropsJson equal to that of the entry at the same index of
// Known, a list that passed this test, is not parsed again (most requests change places only).
bool IsValidInventory(const std::vector<FVormekInventorySlot>& Slots, const std::vector<FVormekInventorySlot>* Known);

// Tops up the bag stacks of the item below MaxStack, then opens new stacks at the free bag places
// below Capacity, lowest first. On success the list is sorted by container and slot with the new
// stacks after it; it fails when not every unit fits or the list would pass 200 entries.
bool AddItemToBag(
	std::vector<FVormekInventorySlot>& Slots, int32 ItemId, int32 Quantity, int32 MaxStack, int32 Capacity);
// Units of the item in the bag, at any place (also beyond the current capacity).
int32 CountItemInBag(const std::vector<FVormekInventorySlot>& Slots, int32 ItemId);
// Takes Count units of the item from the bag, last entries first, and drops emptied entries.
bool ConsumeBagItems(std::vector<FVormekInventorySlot>& Slots, int32 ItemId, int32 Count);

// Appends a valid entry to a list of fewer than 200 entries when its place is free.
bool AddSlotEntry(std::vector<FVormekInventorySlot>& Slots, const FVormekInventorySlot& Entry);
// Removes the first entry at that place; false when there is none.
bool RemoveSlotEntry(std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot);

// The first entry at that place, or null.
FVormekInventorySlot* FindSlotEntry(std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot);
const FVormekInventorySlot* FindSlotEntry(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot);
// The lowest place 0..Places-1 of the container that holds no entry, or -1.
int32 FindFreePlace(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Places);

// 48 places while the bag expansion runs (NowUnix before BagUntilUnix), else 24.
int32 GetBagCapacity(const FVormekItemState& ItemState, int64 NowUnix);
} // namespace VormekItems
