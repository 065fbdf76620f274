// Where a dragged item lands: the drop rules of the inventory window and the double click on a bag
// item, on a character that records the item requests its HUD sends.
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDLayout.h"
#include "Items/UnitTests/ItemNetWorlds.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItemMoves.h"
#include "Items/VormekItems.h"

#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace
{
// Replaces the bodies of four server requests without calling the base versions, so a request ends
// as one line of text in Requests and its normal handling does not run. The tests compare that
// text, which checks container, slot and amount together.
class ARequestRecordingCharacter : public AVormekCharacter
{
	DECLARE_CLASS(ARequestRecordingCharacter, AVormekCharacter)

public:
	// In sending order. Nothing here empties it, so a test that looks at more than one action
	// clears it in between.
	std::vector<std::string> Requests;

protected:
	void ServerMoveItem_Implementation(uint8 FromContainer, int32 FromSlot, uint8 ToContainer, int32 ToSlot) override
	{
		Requests.push_back(Printf("move %d:%d -> %d:%d", FromContainer, FromSlot, ToContainer, ToSlot));
	}
	void ServerSplitItem_Implementation(int32 FromSlot, int32 ToSlot, int32 Amount) override
	{
		// A split names no source container, only two slots and an amount. The drop cases
		// accordingly expect a move, not a split, for a Shift drag out of container 1.
		Requests.push_back(Printf("split %d -> %d x%d", FromSlot, ToSlot, Amount));
	}
	void ServerQuickTransferStorage_Implementation(uint8 FromContainer, int32 FromSlot) override
	{
		Requests.push_back(Printf("storage %d:%d", FromContainer, FromSlot));
	}
	void ServerSellToNpc_Implementation(int32 NpcId, int32 BagSlot) override
	{
		Requests.push_back(Printf("sell %d:%d", NpcId, BagSlot));
	}
};

// Gives each test a possessed character, its HUD and an inventory window at a known place. The
// window's position and the viewport size are written straight into the HUD, so drops can be
// tested without drawing a frame first.
class FHudDragTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ItemNet::UseTestContent("HudDrag");
		World = UWorld::CreateWorld(EWorldType::Game, false);
		ASSERT_NE(World, nullptr);
		Controller = World->SpawnActor<APlayerController>();
		Character = World->SpawnActor<ARequestRecordingCharacter>();
		Controller->Possess(Character);
		Controller->ClientSetHUD(AVormekHUD::StaticClass());
		Hud = Controller->GetHUD<AVormekHUD>();
		ASSERT_NE(Hud, nullptr);
		Hud->LastViewportSize = FVector2D(1920.0, 1080.0);
		Hud->MainWindow = 32;
		// Cell and Equip add the same 600, 100 to reach screen coordinates; moving the window here
		// means changing both.
		Hud->MainWindowRect = FVormekHudRect(600.0, 100.0, 254.0, 440.0);
		// Entries read container, slot, item, count: stacks of 7 and 2 in bag slots 0 and 1,
		// armour 5001 in bag slot 2, and weapon 4001 worn in slot 6. The expected requests depend
		// on these places and counts.
		ASSERT_TRUE(Character->Inventory->ReplaceSlots({ItemNet::Entry(0, 0, 7101, 7), ItemNet::Entry(0, 1, 7101, 2),
			ItemNet::Entry(0, 2, 5001), ItemNet::Entry(1, 6, 4001)}));
	}

	void TearDown() override
	{
		// TearDown also runs after a failed assertion in SetUp, when there may be no world yet.
		if (World != nullptr)
		{
			World->DestroyWorld(false);
		}
		// The directory override and the process tables outlive the fixture, so they are reset
		// here or the next test in the same process would inherit them.
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}

	// Ten units in from the cell's corner, so that the point falls inside the cell and not on a
	// shared edge.
	FVector2D Cell(int32 Index) const
	{
		return FVector2D(600.0, 100.0) + VormekHUD::GetBagCellPosition(Index) + FVector2D(10.0, 10.0);
	}
	FVector2D Equip(uint8 Slot) const
	{
		return FVector2D(600.0, 100.0) + VormekHUD::GetEquipSlotPosition(Slot) + FVector2D(10.0, 10.0);
	}

	// One drop: what is dragged from where, with or without Shift, the request sent and the notice.
	struct FCase
	{
		const char* What;
		int32 Container;
		int32 Slot;
		int32 ItemId;
		bool bShift;
		FVector2D Point;
		// An empty string means that no request may be sent.
		std::string Request;
		// Null means that the message log must stay empty.
		const char* Notice;
	};
	void RunCases(std::span<const FCase> Cases);

	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
	ARequestRecordingCharacter* Character = nullptr;
	AVormekHUD* Hud = nullptr;
};
} // namespace

TEST_F(FHudDragTest, ADropMovesSplitsEquipsOrRefusesByWhereItLands)
{
	const FVormekItemDef* Armor = VormekItems::GetItemCatalog().FindItem(5001);
	ASSERT_NE(Armor, nullptr);
	// The catalog supplies the armour's places, so the case follows the data. The refusal case
	// still needs 6 not to be among them.
	const std::vector<int32> ArmorSlots = VormekItems::GetEquipSlots(*Armor);
	ASSERT_FALSE(ArmorSlots.empty());
	// Shift halves a stack rounding down: 7 / 2 gives a split of 3, and 4 stay behind. It only
	// splits from the bag onto an empty cell; the other Shift cases expect a plain move.
	const FCase Cases[] = {
		{"a stack onto an empty cell", 0, 0, 7101, false, Cell(5), "move 0:0 -> 0:5", nullptr},
		{"half a stack of 7 with Shift", 0, 0, 7101, true, Cell(5), "split 0 -> 5 x3", nullptr},
		{"Shift onto an occupied cell moves", 0, 0, 7101, true, Cell(1), "move 0:0 -> 0:1", nullptr},
		{"Shift from equipment moves", 1, 6, 4001, true, Cell(5), "move 1:6 -> 0:5", nullptr},
		{"the same cell sends nothing", 0, 0, 7101, false, Cell(0), "", nullptr},
		{"armour onto its place", 0, 2, 5001, false, Equip(uint8(ArmorSlots.front())),
			Printf("move 0:2 -> 1:%d", ArmorSlots.front()), nullptr},
		{"armour onto the weapon place", 0, 2, 5001, false, Equip(6), "", "Este item nao vai nesse lugar"},
		{"the weapon onto its own place", 1, 6, 4001, false, Equip(6), "", nullptr},
	};
	RunCases(Cases);
}

TEST_F(FHudDragTest, ADropOutsideTheInventoryGoesToTheStorageOrTheSellWindowBelowIt)
{
	Hud->DialogNpcId = 7;
	Hud->bNpcSellOpen = true;
	Hud->NpcWindows.SetWindowOpen(uint8(EVormekNpcWindow::NpcSell), true);
	// The inventory covers 600 to 854 across and 100 to 540 down, so neither this window nor the
	// storage overlaps it.
	Hud->NpcSellRect = FVormekHudRect(1000.0, 600.0, 200.0, 200.0);
	Hud->bStorageOpen = true;
	Hud->StorageRect = FVormekHudRect(100.0, 600.0, 254.0, 310.0);
	const FVector2D OnSell(1050.0, 650.0);
	// Exactly the far corner, 100 + 254 and 600 + 310: the right and bottom edges still count as
	// inside.
	const FVector2D OnStorage(354.0, 910.0);
	const FCase Cases[] = {
		{"a stored item onto a bag cell", 2, 3, 7101, false, Cell(5), "move 2:3 -> 0:5", nullptr},
		{"a bag item onto the sell window", 0, 1, 7101, false, OnSell, "sell 7:1", nullptr},
		{"a worn item onto the sell window", 1, 6, 4001, false, OnSell, "", "Tire o item antes de vender"},
		{"a stored item onto the sell window", 2, 3, 7101, false, OnSell, "", "Tire o item antes de vender"},
		{"a bag item onto the storage's corner", 0, 1, 7101, false, OnStorage, "storage 0:1", nullptr},
		{"a stored item back onto the storage", 2, 3, 7101, false, OnStorage, "", nullptr},
	};
	RunCases(Cases);
}

TEST_F(FHudDragTest, APressOnAStoredItemReleasedInPlaceDropsNothing)
{
	ASSERT_TRUE(Character->Inventory->ReplaceSlots({ItemNet::Entry(2, 3, 7101)}));
	// The storage window lies over bag cell 5 of the inventory window.
	Hud->bStorageOpen = true;
	// Starts 20 units before the press point, so the same point hits both the storage and bag cell
	// 5 beneath it.
	Hud->StorageRect = FVormekHudRect(Cell(5).X - 20.0, Cell(5).Y - 20.0, 254.0, 310.0);
	Hud->StorageRegions = {{103, FVormekHudRect(Cell(5).X - 10.0, Cell(5).Y - 10.0, 32.0, 32.0)}};
	Controller->SetMousePosition(float(Cell(5).X), float(Cell(5).Y));
	ASSERT_TRUE(Hud->HandleSocialWindowPress(Cell(5)));
	ASSERT_TRUE(Hud->bItemDragging);
	// The controller was never given a mouse button press, so the update finds the button up and
	// ends the drag where it began.
	Hud->UpdateItemDrag();
	EXPECT_FALSE(Hud->bItemDragging);
	EXPECT_TRUE(Character->Requests.empty()) << "a click is not a drop onto the bag cell below";
}

// Writes the drag state directly instead of pressing on an item, so a case may drag a stored item
// that the character does not hold.
void FHudDragTest::RunCases(std::span<const FCase> Cases)
{
	for (const FCase& Case : Cases)
	{
		Character->Requests.clear();
		Hud->MessageLog.clear();
		Hud->DragContainer = Case.Container;
		Hud->DragSlot = Case.Slot;
		Hud->DragItemId = Case.ItemId;
		// The release is sent too, or Shift would stay down from the case before.
		Controller->InputKey(EKeys::LeftShift, Case.bShift ? IE_Pressed : IE_Released);
		Hud->DropDraggedItem(Case.Point);
		EXPECT_EQ(Character->Requests.empty() ? std::string() : Character->Requests.front(), Case.Request) << Case.What;
		// The line above compares just the first request; this one rules out a second.
		EXPECT_LE(Character->Requests.size(), 1u) << Case.What;
		EXPECT_EQ(Hud->MessageLog.empty() ? std::string() : Hud->MessageLog.back().Text,
			Case.Notice != nullptr ? Case.Notice : "")
			<< Case.What;
	}
}

TEST_F(FHudDragTest, TwoPressesWithinTheDoubleClickTimeSendABagItemToTheFirstOpenWindowThatTakesIt)
{
	// Forgets the last clicked slot first, so that the first press cannot pair with the second
	// press of an earlier call. Each press starts a drag, which is dropped by hand before the
	// next.
	const auto PressTwice = [&](double Gap)
	{
		Character->Requests.clear();
		Hud->LastBagClickSlot = -1;
		World->RealTimeSeconds = 100.0;
		EXPECT_TRUE(Hud->HandleItemPress(Cell(1)));
		Hud->bItemDragging = false;
		World->RealTimeSeconds += Gap;
		EXPECT_TRUE(Hud->HandleItemPress(Cell(1)));
		Hud->bItemDragging = false;
	};
	PressTwice(0.3);
	EXPECT_TRUE(Character->Requests.empty()) << "no window takes a double click";
	Hud->bStorageOpen = true;
	PressTwice(0.3);
	EXPECT_EQ(Character->Requests, std::vector<std::string>{"storage 0:1"});
	// 0.3 seconds counts as a double click and 0.5 no longer does.
	PressTwice(0.5);
	EXPECT_TRUE(Character->Requests.empty());
	EXPECT_EQ(Hud->DragSlot, 1) << "the second press starts a drag of its own";
	EXPECT_FALSE(Hud->HandleItemPress(Cell(10))) << "an empty cell is no item press";

	// The storage comes before the own shop, the own shop before the trade; each toggles its list.
	Hud->bOwnShopOpen = true;
	Hud->bTradeOpen = true;
	PressTwice(0.3);
	EXPECT_EQ(Character->Requests, std::vector<std::string>{"storage 0:1"});
	EXPECT_TRUE(Hud->ShopEntries.empty());
	Hud->bStorageOpen = false;
	PressTwice(0.3);
	// Bag slot 1, item 7101, count 2. The last value starts at 1000 in the shop list and at 0 in
	// the trade list.
	EXPECT_EQ(Hud->ShopEntries, (std::vector<FVormekPersonalShopEntry>{{1, 7101, 2, 1000}}));
	EXPECT_TRUE(Hud->TradeOfferEntries.empty());
	PressTwice(0.3);
	EXPECT_TRUE(Hud->ShopEntries.empty()) << "a second double click takes it off again";
	Hud->bOwnShopOpen = false;
	PressTwice(0.3);
	EXPECT_EQ(Hud->TradeOfferEntries, (std::vector<FVormekPersonalShopEntry>{{1, 7101, 2, 0}}));
	EXPECT_TRUE(Character->Requests.empty());
}
