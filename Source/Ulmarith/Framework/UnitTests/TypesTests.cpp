/*
 * Pins the values that new framework structs start with, and which fields count when two item
 * states are compared.
 */
#include "Framework/VormekTypes.h"

#include <gtest/gtest.h>

TEST(VormekTypes, NewValuesHoldTheirDefaults)
{
	EXPECT_EQ(FVormekVitals().Health, 1);
	EXPECT_EQ(FVormekVitals().MaxHealth, 1);

	const FVormekInventorySlot Slot;
	EXPECT_EQ(Slot.Quantity, 1);
	EXPECT_EQ(Slot.PropsJson, "{}");

	EXPECT_EQ(FVormekTradeOfferItem().BagSlot, -1);
	EXPECT_EQ(FVormekTradeOfferItem().Quantity, 1);
	EXPECT_EQ(FVormekPersonalShopEntry().BagSlot, -1);
	EXPECT_EQ(FVormekPersonalShopEntry().Quantity, 1);
	EXPECT_EQ(FVormekPartyMemberView().Level, 1);
	EXPECT_EQ(FVormekPartyMemberView().MaxHealth, 1);

	const FVormekCharacterSaveRequest Save;
	EXPECT_EQ(Save.ZoneId, 1);
	EXPECT_EQ(Save.Level, 1);
	EXPECT_EQ(Save.Health, -1);

	EXPECT_EQ(FVormekItemRow().MaxStack, 1);
	EXPECT_EQ(FVormekMonsterRow().Level, 1);
}

TEST(VormekTypes, ItemStateComparesWhatClientsSee)
{
	FVormekItemState A;
	FVormekItemState B;
	// The ready time differs from the default and the states must still be equal, so equality
	// leaves it out. The added buff then makes them differ.
	B.ItemReadyAt = 12.5;
	EXPECT_EQ(A, B);
	B.Buffs.push_back(FVormekStatus{});
	EXPECT_NE(A, B);
}
