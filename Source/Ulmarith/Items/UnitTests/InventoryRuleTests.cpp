/*
 * Checks the rules that edit and judge a plain list of inventory slots: whole-list validity,
 * adding to the bag, counting, consuming, and single entries, plus the bag capacity at a given
 * time. The functions change the list in place and report success as a bool, and the tests then
 * compare the whole list, so the order of entries counts as much as their contents. A refused
 * change must leave the list as it was.
 */
#include "Items/UnitTests/ItemTestData.h"
#include "Items/VormekInventory.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace ItemTestData;
using FSlots = std::vector<FVormekInventorySlot>;

namespace
{
// Entries spread over the three containers, all at distinct places.
FSlots DistinctEntries(int32 Count)
{
	FSlots Slots;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		// Index 0, 1 and 2 take slot 0 of containers 0, 1 and 2, and index 3 starts slot 1 of the
		// bag. Even 201 entries reach only slot 66, so the entry count alone can make such a list
		// invalid.
		Slots.push_back({Index % 3, Index / 3, Horn, 1, "{}"});
	}
	return Slots;
}

FVormekInventorySlot WithProps(std::string Props)
{
	FVormekInventorySlot Entry = InBag(0, Horn);
	Entry.PropsJson = std::move(Props);
	return Entry;
}

// An object text of exactly Length UTF-16 units, padded with Filler (one unit each).
std::string PropsOfLength(int32 Length, const std::string& Filler = "a")
{
	std::string Text = "{\"k\":\"";
	// Counting starts at 8 because the frame around the filler is 6 characters before it and 2
	// after. Length 4096 therefore adds 4088 fillers.
	for (int32 Unit = 8; Unit < Length; ++Unit)
	{
		Text += Filler;
	}
	return Text + "\"}";
}
} // namespace

TEST(InventoryRules, ListLimits)
{
	struct FCase
	{
		const char* Name;
		FSlots Slots;
		bool bValid;
	};
	// Pairs of neighbouring values pin each limit from both sides. The last two length cases tell
	// UTF-16 units from bytes and from whole characters: 4096 units with "é" pass although they
	// take more bytes, while 4087 emoji at two units each make 8 + 8174 = 8182 units and fail,
	// though they would pass if counted once each.
	const FCase Cases[] = {
		{"an empty list", {}, true},
		{"200 entries", DistinctEntries(200), true},
		{"201 entries", DistinctEntries(201), false},
		{"storage", {{2, 0, Horn, 1, "{}"}}, true},
		{"container 3", {{3, 0, Horn, 1, "{}"}}, false},
		{"container -1", {{-1, 0, Horn, 1, "{}"}}, false},
		{"slot 32767", {InBag(32767, Horn)}, true},
		{"slot 32768", {InBag(32768, Horn)}, false},
		{"slot -1", {InBag(-1, Horn)}, false},
		{"item 0", {InBag(0, 0)}, false},
		{"quantity 0", {InBag(0, Horn, 0)}, false},
		{"quantity 9999", {InBag(0, Horn, 9999)}, true},
		{"quantity 10000", {InBag(0, Horn, 10000)}, false},
		{"empty properties", {WithProps("")}, false},
		{"properties that are no object", {WithProps("[]")}, false},
		{"properties with trailing text", {WithProps("{} {}")}, false},
		{"4096 characters of properties", {WithProps(PropsOfLength(4096))}, true},
		{"4097 characters of properties", {WithProps(PropsOfLength(4097))}, false},
		{"4096 two-byte characters count once each", {WithProps(PropsOfLength(4096, "é"))}, true},
		{"a character beyond U+FFFF counts twice", {WithProps(PropsOfLength(4095, "😀"))}, false},
		{"two entries at one place", {InBag(4, Horn), InBag(4, Sword)}, false},
		{"one place number in two containers", {InBag(4, Horn), Stored(4, Horn)}, true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(VormekItems::IsValidInventory(Case.Slots), Case.bValid) << Case.Name;
	}
}

TEST(InventoryRules, AddItemToBag)
{
	FSlots Slots;
	ASSERT_TRUE(VormekItems::AddItemToBag(Slots, Horn, 300, 250, 24));
	// Of 300 horns the first free place gets a full stack of 250 and the next one the remaining
	// 50.
	EXPECT_EQ(Slots, (FSlots{InBag(0, Horn, 250), InBag(1, Horn, 50)}));

	// A stack beyond the capacity is neither topped up nor given new stacks; the list comes back
	// sorted with the new stacks after it.
	Slots = {InBag(30, Horn, 5), Stored(0, Sword), InBag(1, Horn, 249)};
	// The stack at place 1 takes one horn to reach 250. The five at place 30 have room but lie
	// outside 0..23, so the other two horns open a new stack at place 0, the lowest free one.
	ASSERT_TRUE(VormekItems::AddItemToBag(Slots, Horn, 3, 250, 24));
	EXPECT_EQ(Slots, (FSlots{InBag(1, Horn, 250), InBag(30, Horn, 5), Stored(0, Sword), InBag(0, Horn, 2)}));

	// A capacity beyond 24 takes the free place 24 once 0..23 are full.
	Slots = FullBag();
	ASSERT_TRUE(VormekItems::AddItemToBag(Slots, Sword, 1, 1, 48));
	EXPECT_EQ(Slots.back(), InBag(24, Sword));

	// Refusals leave the list as it was.
	const FSlots AtLimit = DistinctEntries(199);
	for (const auto& [Name, ItemId, Quantity, Stack] : std::vector<std::tuple<const char*, int32, int32, int32>>{
			 {"item 0", 0, 1, 1}, {"quantity 0", Horn, 0, 1}, {"stack 0", Horn, 1, 0}, {"a 201st entry", Sword, 2, 1}})
	{
		// Each refusal starts from a fresh copy, so one case cannot influence the next.
		FSlots Copy = AtLimit;
		EXPECT_FALSE(VormekItems::AddItemToBag(Copy, ItemId, Quantity, Stack, 48)) << Name;
		EXPECT_EQ(Copy, AtLimit) << Name;
	}
	FSlots Copy = AtLimit;
	// The 199 entries already hold bag places 0 to 66, so a capacity of 100 is needed to leave a
	// free place for this one.
	EXPECT_TRUE(VormekItems::AddItemToBag(Copy, Sword, 1, 1, 100)) << "the 200th entry fits";
}

TEST(InventoryRules, CountAndConsume)
{
	FSlots Slots = {InBag(0, Horn, 3), Stored(1, Horn, 50), InBag(7, Horn, 4), InBag(30, Horn, 2), InBag(2, Sword)};
	// 3 + 4 + 2 = 9: the 50 in storage do not count, but the two at place 30 do, whatever the
	// bag's capacity is.
	EXPECT_EQ(VormekItems::CountItemInBag(Slots, Horn), 9);

	const FSlots Before = Slots;
	EXPECT_FALSE(VormekItems::ConsumeBagItems(Slots, Horn, 10));
	EXPECT_FALSE(VormekItems::ConsumeBagItems(Slots, Horn, 0));
	EXPECT_FALSE(VormekItems::ConsumeBagItems(Slots, 0, 1));
	EXPECT_EQ(Slots, Before);

	// Taken from the last entries first; emptied entries go, the rest keep their order.
	ASSERT_TRUE(VormekItems::ConsumeBagItems(Slots, Horn, 7));
	// The 7 are made of 2 from place 30, 4 from place 7 and 1 from place 0, which keeps 2.
	EXPECT_EQ(Slots, (FSlots{InBag(0, Horn, 2), Stored(1, Horn, 50), InBag(2, Sword)}));
}

TEST(InventoryRules, EntriesOneByOne)
{
	FSlots Slots;
	EXPECT_TRUE(VormekItems::AddSlotEntry(Slots, InBag(4, Horn)));
	EXPECT_FALSE(VormekItems::AddSlotEntry(Slots, InBag(4, Sword))) << "a taken place";
	EXPECT_FALSE(VormekItems::AddSlotEntry(Slots, InBag(5, Horn, 0))) << "an invalid entry";
	// A place is container and slot together, so storage 4 is free although bag 4 is taken.
	EXPECT_TRUE(VormekItems::AddSlotEntry(Slots, Stored(4, Sword)));
	EXPECT_TRUE(VormekItems::RemoveSlotEntry(Slots, 0, 4));
	EXPECT_FALSE(VormekItems::RemoveSlotEntry(Slots, 0, 4));
	EXPECT_EQ(Slots, (FSlots{Stored(4, Sword)}));

	FSlots Full = DistinctEntries(200);
	// Slot 32000 is in range and free, which leaves the limit of 200 entries as the reason to
	// refuse.
	EXPECT_FALSE(VormekItems::AddSlotEntry(Full, InBag(32000, Horn))) << "a 201st entry";
}

TEST(InventoryRules, BagCapacity)
{
	FVormekItemState State;
	State.BagUntilUnix = 1000;
	// The end time itself no longer counts: at 999 the expansion still runs, at 1000 it is over.
	EXPECT_EQ(VormekItems::GetBagCapacity(State, 999), 48);
	EXPECT_EQ(VormekItems::GetBagCapacity(State, 1000), 24);
}
