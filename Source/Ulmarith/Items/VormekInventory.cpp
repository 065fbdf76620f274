/*
 * Implements the rules for lists of inventory entries: validation, adding and consuming items, and
 * finding, placing and removing single entries. A place is a container plus a slot, and a valid
 * list holds each place at most once, in no particular order. Functions that may fail halfway,
 * AddItemToBag and ConsumeBagItems, work on a copy and move it into the caller's list at the end,
 * so a false result leaves the list untouched. The mutating functions do not validate the whole
 * list; a caller that needs this calls IsValidInventory itself, as the gamble rule does.
 */
#include "Items/VormekInventory.h"

#include "Framework/VormekStrictJson.h"

#include "Core/Str.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace
{
constexpr int32 BagContainer = int32(EVormekItemContainer::Bag);

// Gives each place its own number, but only for entries that passed HasValidPlaceAndCount: a slot
// above MaxSlotIndex would run into the next container's numbers.
int32 PlaceKey(const FVormekInventorySlot& Entry)
{
	return Entry.Container * (VormekItems::MaxSlotIndex + 1) + Entry.Slot;
}

// Orders by container, then slot, for any int32 values.
int64 SortKey(const FVormekInventorySlot& Entry)
{
	// Subtracting the int32 minimum shifts the slot into 0..2^32-1, so it cannot spill into the
	// container's part: slot -1 becomes 2147483647 and slot 0 becomes 2147483648.
	return int64(Entry.Container) * (int64(1) << 32) + (int64(Entry.Slot) - std::numeric_limits<int32>::min());
}
} // namespace

namespace
{
bool HasValidPlaceAndCount(const FVormekInventorySlot& Entry)
{
	// Compared as unsigned, so negative containers and slots fail too.
	return uint32(Entry.Container) <= uint32(EVormekItemContainer::Storage) &&
		uint32(Entry.Slot) <= uint32(VormekItems::MaxSlotIndex) && Entry.ItemId >= 1 && Entry.Quantity >= 1 &&
		Entry.Quantity <= VormekItems::MaxSlotQuantity;
}

bool HasValidProps(const FVormekInventorySlot& Entry)
{
	// Nearly every entry holds the empty object of a new stack; it needs no parse.
	if (Entry.PropsJson == "{}")
	{
		return true;
	}
	// A text of at most 4096 bytes cannot hold more than 4096 UTF-16 units; only longer ones are counted.
	if (Entry.PropsJson.size() > size_t(VormekItems::MaxPropsJsonLength) &&
		Str::Len16(Entry.PropsJson) > VormekItems::MaxPropsJsonLength)
	{
		return false;
	}
	std::shared_ptr<FJsonObject> Object;
	// Only the verdict counts; the parsed object is dropped.
	return ParseStrictJsonObject(Entry.PropsJson, Object);
}
} // namespace

bool VormekItems::IsValidInventorySlot(const FVormekInventorySlot& Entry)
{
	return HasValidPlaceAndCount(Entry) && HasValidProps(Entry);
}

bool VormekItems::IsValidInventory(const std::vector<FVormekInventorySlot>& Slots)
{
	return IsValidInventory(Slots, nullptr);
}

// Known spares the parse of property texts and must be a list that has already passed. Place,
// count and duplicates are still checked for every entry. Texts are compared index by index, so an
// entry that moved within the list costs at most another parse.
bool VormekItems::IsValidInventory(
	const std::vector<FVormekInventorySlot>& Slots, const std::vector<FVormekInventorySlot>* Known)
{
	// Must come first: Keys has a fixed size, and a longer list would write past its end.
	if (Slots.size() > size_t(MaxInventoryEntries))
	{
		return false;
	}
	std::array<int32, MaxInventoryEntries> Keys;
	size_t Count = 0;
	for (const FVormekInventorySlot& Entry : Slots)
	{
		// A text equal to the one at the same index of a list that passed has passed already.
		const bool bKnownProps = Known && Count < Known->size() && (*Known)[Count].PropsJson == Entry.PropsJson;
		if (!HasValidPlaceAndCount(Entry) || (!bKnownProps && !HasValidProps(Entry)))
		{
			return false;
		}
		Keys[Count++] = PlaceKey(Entry);
	}
	// Only the first Count keys are filled. Sorting puts equal places side by side, so finding no
	// equal neighbours means no duplicates.
	std::sort(Keys.begin(), Keys.begin() + Count);
	return std::adjacent_find(Keys.begin(), Keys.begin() + Count) == Keys.begin() + Count;
}

// Tops up existing stacks in slot order, then opens new stacks in the lowest free places. It is
// all or nothing: units that do not fit make it return false with Slots unchanged.
bool VormekItems::AddItemToBag(
	std::vector<FVormekInventorySlot>& Slots, int32 ItemId, int32 Quantity, int32 MaxStack, int32 Capacity)
{
	if (ItemId < 1 || Quantity < 1 || MaxStack < 1)
	{
		return false;
	}
	// Sorting (place, position) keys and copying once in that order spares moving the entries'
	// texts around; the position keeps equal places in list order.
	std::vector<std::pair<int64, uint32>> Order(Slots.size());
	for (uint32 Index = 0; Index < uint32(Order.size()); ++Index)
	{
		Order[Index] = {SortKey(Slots[Index]), Index};
	}
	std::sort(Order.begin(), Order.end());
	std::vector<FVormekInventorySlot> Copy;
	Copy.reserve(Slots.size() + 1);
	for (const auto& [Key, Index] : Order)
	{
		Copy.push_back(Slots[Index]);
	}

	int64 Remaining = Quantity;
	std::vector<int32> BagPlacesTaken;
	for (FVormekInventorySlot& Entry : Copy)
	{
		if (Entry.Container != BagContainer)
		{
			continue;
		}
		// Recorded for every bag entry, including those the top-up passes over, so that no new
		// stack lands on an occupied place.
		BagPlacesTaken.push_back(Entry.Slot);
		// Stacks left beyond the capacity (after an expansion ran out) are never topped up.
		if (Remaining > 0 && Entry.ItemId == ItemId && Entry.Slot >= 0 && Entry.Slot < Capacity &&
			Entry.Quantity < MaxStack)
		{
			// With MaxStack 20, a stack of 15 and 8 units remaining, 5 move here and 3 go on to
			// the next stack or place.
			const int64 Moved = std::min<int64>(Remaining, int64(MaxStack) - Entry.Quantity);
			Entry.Quantity = int32(Entry.Quantity + Moved);
			Remaining -= Moved;
		}
	}

	// The bag entries came in slot order, so one walk finds the free places.
	size_t Taken = 0;
	for (int32 Place = 0; Place < Capacity && Remaining > 0; ++Place)
	{
		// Skips places already passed, which also covers negative slots and duplicates in a list
		// that was never validated.
		while (Taken < BagPlacesTaken.size() && BagPlacesTaken[Taken] < Place)
		{
			++Taken;
		}
		if (Taken < BagPlacesTaken.size() && BagPlacesTaken[Taken] == Place)
		{
			continue;
		}
		if (Copy.size() >= size_t(MaxInventoryEntries))
		{
			return false;
		}
		const int32 Units = int32(std::min<int64>(Remaining, MaxStack));
		Copy.push_back({BagContainer, Place, ItemId, Units, "{}"});
		Remaining -= Units;
	}
	if (Remaining > 0)
	{
		return false;
	}
	// The list comes back sorted by place with the new stacks at its end, so indexes and pointers
	// taken before the call no longer hold.
	Slots = std::move(Copy);
	return true;
}

int32 VormekItems::CountItemInBag(const std::vector<FVormekInventorySlot>& Slots, int32 ItemId)
{
	int64 Units = 0;
	for (const FVormekInventorySlot& Entry : Slots)
	{
		if (Entry.Container == BagContainer && Entry.ItemId == ItemId)
		{
			Units += Entry.Quantity;
		}
	}
	// Summed in 64 bits and clamped, so many large stacks cannot wrap into a small or negative
	// count.
	return int32(std::clamp<int64>(Units, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}

bool VormekItems::ConsumeBagItems(std::vector<FVormekInventorySlot>& Slots, int32 ItemId, int32 Count)
{
	if (ItemId < 1 || Count < 1 || CountItemInBag(Slots, ItemId) < Count)
	{
		return false;
	}
	std::vector<FVormekInventorySlot> Copy = Slots;
	std::vector<bool> Emptied(Copy.size(), false);
	int32 Needed = Count;
	// Takes from the end of the list first: with stacks of 20 and 5, consuming 7 empties the
	// second and leaves 18 in the first. The count check above guarantees that Needed reaches 0.
	// Decrementing inside the condition keeps the unsigned index from wrapping at 0.
	for (size_t Index = Copy.size(); Index-- > 0 && Needed > 0;)
	{
		FVormekInventorySlot& Entry = Copy[Index];
		if (Entry.Container != BagContainer || Entry.ItemId != ItemId || Entry.Quantity < 1)
		{
			continue;
		}
		const int32 Taken = std::min(Needed, Entry.Quantity);
		Entry.Quantity -= Taken;
		Needed -= Taken;
		// Marks only what this call emptied; an entry that already had no units was skipped and
		// stays.
		Emptied[Index] = Entry.Quantity == 0;
	}
	size_t Kept = 0;
	for (size_t Index = 0; Index < Copy.size(); ++Index)
	{
		if (!Emptied[Index])
		{
			// Avoids moving an entry onto itself, which could lose its text.
			if (Kept != Index)
			{
				Copy[Kept] = std::move(Copy[Index]);
			}
			++Kept;
		}
	}
	Copy.resize(Kept);
	Slots = std::move(Copy);
	return true;
}

bool VormekItems::AddSlotEntry(std::vector<FVormekInventorySlot>& Slots, const FVormekInventorySlot& Entry)
{
	if (!IsValidInventorySlot(Entry) || Slots.size() >= size_t(MaxInventoryEntries) ||
		FindSlotEntry(Slots, Entry.Container, Entry.Slot))
	{
		return false;
	}
	Slots.push_back(Entry);
	return true;
}

bool VormekItems::RemoveSlotEntry(std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	const auto Found = std::find_if(Slots.begin(), Slots.end(),
		[Container, Slot](const FVormekInventorySlot& Entry)
		{ return Entry.Container == Container && Entry.Slot == Slot; });
	if (Found == Slots.end())
	{
		return false;
	}
	Slots.erase(Found);
	return true;
}

// The pointer refers into the vector and is invalid once an entry is added or removed.
FVormekInventorySlot* VormekItems::FindSlotEntry(std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	for (FVormekInventorySlot& Entry : Slots)
	{
		if (Entry.Container == Container && Entry.Slot == Slot)
		{
			return &Entry;
		}
	}
	return nullptr;
}

const FVormekInventorySlot* VormekItems::FindSlotEntry(
	const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	// The cast is allowed because the other overload only reads; the result becomes const again on
	// return.
	return FindSlotEntry(const_cast<std::vector<FVormekInventorySlot>&>(Slots), Container, Slot);
}

// Returns the lowest free place, or -1 when all are taken or Places is 0. With 0, 1 and 3 taken,
// Place climbs to 2 and the walk stops at 3. A duplicate slot lies below Place by then and is
// passed over.
int32 VormekItems::FindFreePlace(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Places)
{
	std::vector<int32> Taken;
	for (const FVormekInventorySlot& Entry : Slots)
	{
		if (Entry.Container == Container && Entry.Slot >= 0 && Entry.Slot < Places)
		{
			Taken.push_back(Entry.Slot);
		}
	}
	std::sort(Taken.begin(), Taken.end());
	int32 Place = 0;
	for (const int32 Slot : Taken)
	{
		if (Slot > Place)
		{
			break;
		}
		if (Slot == Place)
		{
			++Place;
		}
	}
	return Place < Places ? Place : -1;
}

int32 VormekItems::GetBagCapacity(const FVormekItemState& ItemState, int64 NowUnix)
{
	// The expansion no longer counts at the second BagUntilUnix itself. Entries beyond the smaller
	// capacity are not removed here.
	return NowUnix < ItemState.BagUntilUnix ? ExpandedBagPlaces : BagPlaces;
}
