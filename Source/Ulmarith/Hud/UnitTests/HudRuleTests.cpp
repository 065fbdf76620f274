/*
 * Checks HUD rules that need no world or canvas: the quick bar's number store and its JSON text,
 * the rounding of buff times, the key table and letter case. The store is one flat list addressed
 * by bar and slot, written by SetSlot and saved and read back by ToJson and FromJson.
 */
#include "Hud/VormekHUDLayout.h"
#include "Hud/VormekQuickBar.h"
#include "Hud/VormekTextInput.h"

#include "Core/Format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(QuickBarSlots, AddressesOutsideTheBarReadZeroAndAreNotStored)
{
	FVormekQuickBarSlots Slots;
	EXPECT_EQ(Slots.GetSlot(0, 0), 0);
	for (const auto& [Bar, Slot] : std::vector<std::pair<int32, int32>>{{5, 0}, {0, 10}, {-1, 0}, {0, -1}})
	{
		Slots.SetSlot(Bar, Slot, 7);
		EXPECT_EQ(Slots.GetSlot(Bar, Slot), 0);
	}
	// A refused write does not even create the list; reads give 0 while it is empty.
	EXPECT_TRUE(Slots.SlotValues.empty());
	Slots.SetSlot(2, 3, -7);
	ASSERT_EQ(Slots.SlotValues.size(), 50u);
	// Bar 2, slot 3 lies at 2 * 10 + 3 = 23, and -7 was stored as 0.
	EXPECT_EQ(Slots.SlotValues[23], 0);
	Slots.SetSlot(4, 9, 1003001);
	EXPECT_EQ(Slots.SlotValues[49], 1003001);
	// A list of the wrong length is cut back to fifty by the next write.
	Slots.SlotValues.resize(60, 5);
	Slots.SetSlot(0, 0, 1);
	EXPECT_EQ(Slots.SlotValues.size(), 50u);
}

TEST(QuickBarSlots, FileTextIsTheIndentedFiftyNumbers)
{
	FVormekQuickBarSlots Slots;
	Slots.SetSlot(0, 0, 7001);
	const std::string Text = Slots.ToJson();
	EXPECT_EQ(Text.rfind("{\r\n\t\"slots\": [\r\n\t\t7001,\r\n\t\t0,\r\n", 0), 0u) << Text;
	EXPECT_NE(Text.find("\t\t0\r\n\t]\r\n}"), std::string::npos) << Text;
	// An empty store still writes every slot.
	FVormekQuickBarSlots ReadBack;
	ASSERT_TRUE(ReadBack.FromJson(FVormekQuickBarSlots().ToJson()));
	EXPECT_EQ(ReadBack.SlotValues, std::vector<int32>(50, 0));
}

TEST(QuickBarSlots, ReadingTakesFiftyWholeNonNegativeNumbers)
{
	FVormekQuickBarSlots Slots;
	// 2.9 is cut to 2, -4 and a number above int32's 2147483647 become 0, and the slots left out
	// read 0.
	ASSERT_TRUE(Slots.FromJson(R"({"slots": [2.9, -4, 3000000000, 7]})"));
	ASSERT_EQ(Slots.SlotValues.size(), 50u);
	EXPECT_EQ(Slots.GetSlot(0, 0), 2);
	EXPECT_EQ(Slots.GetSlot(0, 1), 0);
	EXPECT_EQ(Slots.GetSlot(0, 2), 0);
	EXPECT_EQ(Slots.GetSlot(0, 3), 7);
	EXPECT_EQ(Slots.GetSlot(4, 9), 0);

	std::string Sixty = R"({"slots": [)";
	for (int32 Index = 0; Index < 60; ++Index)
	{
		Sixty += Printf(Index ? ",%d" : "%d", Index + 1);
	}
	ASSERT_TRUE(Slots.FromJson(Sixty + "]}"));
	EXPECT_EQ(Slots.SlotValues.size(), 50u);
	EXPECT_EQ(Slots.GetSlot(4, 9), 50);

	// A refused text must leave the bar as it was, not half read.
	const FVormekQuickBarSlots Before = Slots;
	for (const char* Refused : {"[1, 2]", "{}", R"({"slots": 5})", "{"})
	{
		EXPECT_FALSE(Slots.FromJson(Refused)) << Refused;
		EXPECT_EQ(Slots, Before) << Refused;
	}
}

TEST(BuffTime, RoundsUpAndSwitchesToMinutesAtSixty)
{
	EXPECT_EQ(VormekHUD::FormatBuffTime(0.0), "0s");
	EXPECT_EQ(VormekHUD::FormatBuffTime(0.01), "1s");
	EXPECT_EQ(VormekHUD::FormatBuffTime(59.0), "59s");
	// 59.5 is rounded up to 60 before the form is chosen, hence 1:00 and not 60s.
	EXPECT_EQ(VormekHUD::FormatBuffTime(59.5), "1:00");
	EXPECT_EQ(VormekHUD::FormatBuffTime(600.0), "10:00");
	EXPECT_EQ(VormekHUD::FormatBuffTime(3601.0), "60:01");
}

TEST(KeyCharacters, TableHoldsLettersDigitsAndKeypad)
{
	const std::vector<FVormekKeyCharacter>& Table = VormekHUD::GetKeyCharacterTable();
	ASSERT_EQ(Table.size(), 46u);
	EXPECT_EQ(Table.front().Key, EKeys::A);
	EXPECT_EQ(Table.front().Character, U'a');
	EXPECT_EQ(Table[25].Character, U'z');
	EXPECT_EQ(Table[26].Key, EKeys::Zero);
	EXPECT_EQ(Table.back().Key, EKeys::NumPadNine);
	EXPECT_EQ(Table.back().Character, U'9');
	// The same address twice: the table is handed out by reference, not built per call.
	EXPECT_EQ(&Table, &VormekHUD::GetKeyCharacterTable());
}

TEST(KeyCharacters, OnlyLowerCaseAsciiLettersChangeCase)
{
	EXPECT_EQ(VormekHUD::ApplyLetterCase(U'a', true, false), U'A');
	EXPECT_EQ(VormekHUD::ApplyLetterCase(U'z', false, true), U'Z');
	EXPECT_EQ(VormekHUD::ApplyLetterCase(U'T', true, false), U'T');
	EXPECT_EQ(VormekHUD::ApplyLetterCase(U'\u00e1', true, false), U'\u00e1');
	EXPECT_EQ(VormekHUD::ApplyLetterCase(U'-', false, true), U'-');
}
