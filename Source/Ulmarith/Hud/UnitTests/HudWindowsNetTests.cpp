// Joined clients on the loopback network playing through the NPC-side and the economy windows:
// each client's HUD draws its frame into a recording canvas and takes presses at the places its
// windows drew, and the server's state shows what the presses did.
#include "Character/VormekCharacter.h"
#include "Hud/VormekGameViewportClient.h"
#include "Hud/VormekHUD.h"
#include "Items/UnitTests/ItemNetWorlds.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "World/VormekNpc.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "GameFramework/GameViewportClient.h"
#include "Input/InputCoreTypes.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace
{
constexpr int32 Bag = int32(EVormekItemContainer::Bag);
// Drawn in the trade lists as Life Potion, and 7101 as Small Horn.
constexpr int32 Potion = 7001;
constexpr int32 Horn = 7101;
// Must be the id in the Npcs.json that SetUp writes.
constexpr int32 NpcId = 1001;

FVector2D Centre(const FVormekHudRect& Rect)
{
	return FVector2D(Rect.X + Rect.W / 2.0, Rect.Y + Rect.H / 2.0);
}

// The pointer leads into the HUD's own list, so use it or copy its rect before the next frame is
// drawn. nullptr means the id was not drawn, which the scrolling tests rely on.
const FVormekHudHitRegion* FindRegion(const std::vector<FVormekHudHitRegion>& Regions, int32 Id)
{
	const auto Found = std::find_if(
		Regions.begin(), Regions.end(), [Id](const FVormekHudHitRegion& Region) { return Region.Id == Id; });
	return Found != Regions.end() ? &*Found : nullptr;
}

// A server and its clients in one process, stepped by hand. A test changes the server's
// characters, steps until the client's copies show it, draws, and then clicks where that frame put
// its buttons.
class HudWindowsNetTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Taken before UseTestContent, as the link below has to lead to the shipped folder and not
		// to the test's.
		const std::filesystem::path Shipped = FPaths::ProjectContentDir();
		// A content folder per test, as ctest runs them side by side.
		const std::string Name =
			std::string("HudWindows") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
		ItemNet::UseTestContent(Name);
		// The shipped fonts, so that the windows draw their texts.
		const std::filesystem::path Content =
			std::filesystem::temp_directory_path() / "UlmarithItemNet" / Name / "Content";
		std::error_code Ignored;
		// The link can only be made once nothing stands at its place. Errors go to Ignored, so a
		// failure here does not throw.
		std::filesystem::remove(Content / "Engine", Ignored);
		std::filesystem::create_directory_symlink(Shipped / "Engine", Content / "Engine", Ignored);
		// One NPC of a zone this server does not run, so that only the test's own actor stands.
		const std::filesystem::path Rules = Content / "Rules";
		FFileHelper::SaveStringToFile(
			R"({"npcs":[{"id":1001,"name":"Guarda","role":"Guarda","model":"NPC_Test","zone":99,"world":{"x":0,"y":0}}]})",
			(Rules / "Npcs.json").string());
		// These tables outlive a single test, so they are reset once the rules file is written and
		// before the worlds start.
		VormekProcessTables::ResetAll();
		Worlds = std::make_unique<ItemNet::FWorlds>();
	}

	void TearDown() override
	{
		// The worlds go first, so that none is alive while the project folder and the tables
		// change under it.
		Worlds.reset();
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}

	// A joined client with its own viewport, its character standing at At facing +X.
	struct FPlayer
	{
		UGameInstance* Client = nullptr;
		UGameViewportClient* Viewport = nullptr;
		// Stays null when the join did not finish; the tests assert on it before using the rest.
		AVormekHUD* Hud = nullptr;
		// The server's copy of the character: tests set gold and items here and read the outcome
		// here.
		AVormekCharacter* Server = nullptr;
		// The client's copy, which follows the server's after some steps and which the HUD is
		// drawn from.
		AVormekCharacter* Own = nullptr;
	};

	// Adds a client and steps until the server has its character and the client its HUD. If that
	// does not happen, the player comes back with a null Hud.
	FPlayer Join(const FVector& At)
	{
		FPlayer Player;
		Player.Client = Worlds->AddClient();
		Player.Viewport = NewObject<UGameViewportClient>(Player.Client, UVormekGameViewportClient::StaticClass());
		Player.Viewport->Init(Player.Client);
		UGameInstance* Client = Player.Client;
		auto Controller = [Client]
		{
			return ItemNet::FWorlds::LocalController(Client);
		};
		if (!Worlds->StepUntil([&] { return Worlds->ServerCharacter(Client) && Controller()->GetHUD<AVormekHUD>(); }))
		{
			return Player;
		}
		Player.Viewport->SetViewportSize(FVector2D(1280.0, 720.0));
		Player.Server = Worlds->ServerCharacter(Client);
		Player.Own = ItemNet::FWorlds::OwnCharacter(Client);
		Player.Server->SetActorLocation(At, false, nullptr, ETeleportType::TeleportPhysics);
		// The move is made on the server, so the client's copy needs steps to arrive. X alone is
		// compared, to within one unit.
		Worlds->StepUntil([&] { return std::abs(Player.Own->GetActorLocation().X - At.X) < 1.0; });
		// Yaw 0 looks along +X, where the tests put the NPC or the other player, and the pitch of
		// -15 tilts the view down a little.
		Controller()->SetControlRotation(FRotator(-15.0, 0.0, 0.0));
		Worlds->Step(10);
		// Filled in last, so a non-null Hud tells the caller that the join went through.
		Player.Hud = Controller()->GetHUD<AVormekHUD>();
		return Player;
	}

	// A left click at a point of the player's screen, through its viewport.
	void Click(const FPlayer& Player, const FVector2D& Screen)
	{
		// The position is set first because the key event carries none. Press and release each get
		// a step, so the worlds run in between.
		Player.Viewport->SetMousePosition(Screen);
		Player.Viewport->InputKey(EKeys::LeftMouseButton, IE_Pressed);
		Worlds->Step();
		Player.Viewport->InputKey(EKeys::LeftMouseButton, IE_Released);
		Worlds->Step();
	}

	// The wheel comes through here too, as the key MouseScrollDown.
	void Key(const FPlayer& Player, const FKey& Pressed)
	{
		Player.Viewport->InputKey(Pressed, IE_Pressed);
		Worlds->Step();
		Player.Viewport->InputKey(Pressed, IE_Released);
		Worlds->Step();
	}

	// A click where the player sees a point of the world.
	void ClickAt(const FPlayer& Player, const FVector& World)
	{
		FVector2D Screen;
		// A failed ASSERT leaves just this helper without clicking; the calling test runs on to
		// its own next check.
		ASSERT_TRUE(ItemNet::FWorlds::LocalController(Player.Client)->ProjectWorldLocationToScreen(World, Screen));
		Click(Player, Screen);
	}

	// Returns the texts of the frame in drawing order. The recorder keeps the items until the next
	// call, so a test can also look at a text's colour.
	std::vector<std::string> DrawFrame(AVormekHUD* Hud)
	{
		Recorder.Reset();
		Canvas.Init(1280, 720, &Recorder);
		Hud->PostRender(&Canvas);
		std::vector<std::string> Texts;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
			{
				Texts.push_back(Text->Text);
			}
		}
		return Texts;
	}

	// Compares whole texts, so a line with anything before or after the wanted words does not
	// count.
	static bool Has(const std::vector<std::string>& Texts, const std::string& Text)
	{
		return std::find(Texts.begin(), Texts.end(), Text) != Texts.end();
	}

	std::unique_ptr<ItemNet::FWorlds> Worlds;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(HudWindowsNetTest, TheFrameRateLineShowsTheMeasuredRoundTripAndWarnsAboveAHundredAndFifty)
{
	const FPlayer Player = Join(FVector(0.0, 0.0, 100.0));
	ASSERT_NE(Player.Hud, nullptr);
	const UGameNetConnection* Server = ItemNet::FWorlds::ClientDriver(Player.Client)->GetServerConnection();
	ASSERT_NE(Server, nullptr);
	// Finds the line by its fixed part, as the numbers before it change. The pointer belongs to
	// the recorder and ends with the next frame drawn.
	const auto Line = [&]() -> const FCanvasTextItem*
	{
		DrawFrame(Player.Hud);
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
			if (Text != nullptr && Text->Text.find(" ms   H: ajuda") != std::string::npos)
			{
				return Text;
			}
		}
		return nullptr;
	};
	const auto Shows = [&](const FCanvasTextItem* Text)
	{
		// The cast cuts the fraction off, so 0.0169 s is looked for as 16 ms. The two spaces in
		// front keep 16 from matching inside 116. No step lies between the drawing and this check,
		// so both read the same measurement.
		return Text != nullptr &&
			Text->Text.find(Printf("  %d ms", int32(Server->GetRoundTripSeconds() * 1000.0))) != std::string::npos;
	};
	// Until a first round trip is measured there is no number to compare.
	ASSERT_TRUE(Worlds->StepUntil([&] { return Server->HasRoundTrip(); }));
	const FCanvasTextItem* Quick = Line();
	EXPECT_TRUE(Shows(Quick));
	EXPECT_FLOAT_EQ(Quick->Color.R, 0.75f) << "grey up to 150 ms";

	// Each way 0.1 s: the measured round trip climbs past 150 ms.
	Worlds->Network->SetConditions(0.1, 0.0, 0.0f);
	// 0.1 s each way makes about 200 ms, and the measured value climbs towards it. Waiting for 160
	// puts the line clearly past the limit of 150.
	ASSERT_TRUE(Worlds->StepUntil([&] { return Server->GetRoundTripSeconds() > 0.16; }, 900));
	const FCanvasTextItem* Slow = Line();
	EXPECT_TRUE(Shows(Slow));
	EXPECT_EQ(Slow->Color, FLinearColor(1.0f, 0.5f, 0.3f, 1.0f)) << "the warning colour above 150 ms";
	Worlds->Network->SetConditions(0.0, 0.0, 0.0f);
}

TEST_F(HudWindowsNetTest, BuyingFromAnNpcShopThroughTheDialogAndTheShopDrawnOverIt)
{
	const FPlayer Player = Join(FVector(0.0, 0.0, 100.0));
	ASSERT_NE(Player.Hud, nullptr);
	// Enough for one potion at 30, which leaves 70.
	Player.Server->Gold = 100;
	const FVector NpcAt(300.0, 0.0, 50.0);
	AVormekNpc* Npc = Worlds->ServerWorld->SpawnActor<AVormekNpc>(NpcAt, FRotator::ZeroRotator);
	Npc->NpcId = NpcId;
	Npc->Shop = {{Horn, 5}, {Potion, 30}};
	// The wares are set on the server; the dialog offers [Comprar] once the client's copy of the
	// NPC has them.
	ASSERT_TRUE(Worlds->StepUntil(
		[&]
		{
			const AVormekNpc* Seen = VormekNpc::FindNpcActor(Player.Client->GetWorld(), NpcId);
			return Seen != nullptr && Seen->Shop.size() == 2;
		}));

	DrawFrame(Player.Hud);
	// Aims 90 units above the actor's location, at the body rather than the ground.
	ClickAt(Player, NpcAt + FVector(0.0, 0.0, 90.0));
	ASSERT_EQ(Player.Hud->DialogNpcId, NpcId) << "a click on the NPC opens its dialog";
	DrawFrame(Player.Hud);
	const auto Buy = std::find_if(Player.Hud->DialogCommandHits.begin(), Player.Hud->DialogCommandHits.end(),
		[](const FVormekHudHitRow& Row) { return Row.Value == 1; });
	ASSERT_NE(Buy, Player.Hud->DialogCommandHits.end()) << "an NPC with wares offers [Comprar]";
	Click(Player, Centre(Buy->Rect));
	EXPECT_TRUE(Player.Hud->bNpcShopOpen);

	DrawFrame(Player.Hud);
	// Both stand where the layout puts an undragged dialog and shop at 1280 x 720.
	const FVector2D Viewport(1280.0, 720.0);
	EXPECT_EQ(
		FVector2D(Player.Hud->NpcDialogRect.X, Player.Hud->NpcDialogRect.Y), VormekHUD::GetNpcDialogOrigin(Viewport));
	EXPECT_EQ(
		FVector2D(Player.Hud->NpcShopRect.X, Player.Hud->NpcShopRect.Y), VormekHUD::GetShopWindowOrigin(Viewport));
	ASSERT_EQ(Player.Hud->ShopCellHits.size(), 2u);
	// The cells keep the order of the wares, so the second is the potion.
	const FVormekHudHitRow Cell = Player.Hud->ShopCellHits[1];
	EXPECT_EQ(Cell.Value, Potion);
	// The cell also lies inside the dialog, so the click below shows which of the two windows
	// takes a press they share.
	EXPECT_TRUE(VormekHUD::ContainsWithTitleStrip(Player.Hud->NpcDialogRect, Centre(Cell.Rect)))
		<< "the shop opens over the dialog";
	Click(Player, Centre(Cell.Rect));
	// The purchase is the server's to make: 100 - 30 = 70.
	ASSERT_TRUE(Worlds->StepUntil([&] { return Player.Server->Gold == 70; }));
	EXPECT_EQ(VormekItems::CountItemInBag(Player.Server->GetInventorySlots(), Potion), 1);
	EXPECT_TRUE(Player.Hud->bNpcShopOpen) << "a press on the shop drawn on top is the shop's, not the dialog's";
}

TEST_F(HudWindowsNetTest, ATradeThroughTheWindowsListsEveryEntryOfBothOffers)
{
	const FPlayer A = Join(FVector(0.0, 0.0, 100.0));
	const FPlayer B = Join(FVector(400.0, 0.0, 100.0));
	ASSERT_TRUE(A.Hud && B.Hud);
	A.Server->Gold = 5000;
	B.Server->Gold = 3000;
	// Each stack has its own size, so that every line of the offers can be told apart: A holds 1
	// to 6 horns, 21 in all, and B 1 to 5 potions, 15 in all.
	for (int32 Slot = 0; Slot < 6; ++Slot)
	{
		ASSERT_TRUE(A.Server->Inventory->AddSlotEntry(ItemNet::Entry(Bag, Slot, Horn, Slot + 1)));
	}
	for (int32 Slot = 0; Slot < 5; ++Slot)
	{
		ASSERT_TRUE(B.Server->Inventory->AddSlotEntry(ItemNet::Entry(Bag, Slot, Potion, Slot + 1)));
	}
	// The windows work from the client's copies, so the bags and the gold have to arrive before
	// anything is offered.
	ASSERT_TRUE(Worlds->StepUntil(
		[&] {
			return A.Own->GetInventorySlots().size() == 6 && B.Own->GetInventorySlots().size() == 5 &&
				A.Own->Gold == 5000;
		}));

	// A picks B, then asks with the inventory's trade button; B accepts on the invitation prompt.
	DrawFrame(A.Hud);
	ClickAt(A, B.Server->GetActorLocation() + FVector(0.0, 0.0, 75.0));
	ASSERT_TRUE(A.Own->SelectedPlayer.IsValid());
	Key(A, EKeys::I);
	DrawFrame(A.Hud);
	// The trade button of the inventory, as an offset from the window's corner; the button for the
	// own shop sits 24 pixels above it.
	Click(A, FVector2D(A.Hud->MainWindowRect.X + 218.0, A.Hud->MainWindowRect.Y + 199.0));
	// The asking side's window opens at once, before B has answered.
	EXPECT_TRUE(A.Hud->bTradeOpen);
	ASSERT_TRUE(Worlds->StepUntil([&] { return B.Own->PendingTradeInviteFrom.IsValid(); }));
	DrawFrame(B.Hud);
	const FVormekHudHitRegion* Accept = FindRegion(B.Hud->InviteRegions, 1);
	ASSERT_NE(Accept, nullptr);
	Click(B, Centre(Accept->Rect));
	EXPECT_TRUE(B.Hud->bTradeOpen);
	// Both clients must know their partner before items are offered.
	ASSERT_TRUE(Worlds->StepUntil([&] { return A.Own->TradePartner.IsValid() && B.Own->TradePartner.IsValid(); }));

	// The bag's double clicks put the items on the offers.
	for (int32 Slot = 0; Slot < 6; ++Slot)
	{
		A.Hud->ToggleTradeOfferItem(A.Own, Slot);
	}
	for (int32 Slot = 0; Slot < 5; ++Slot)
	{
		B.Hud->ToggleTradeOfferItem(B.Own, Slot);
	}
	DrawFrame(A.Hud);
	Click(A, Centre(FindRegion(A.Hud->TradeRegions, 1)->Rect));
	EXPECT_EQ(A.Hud->TradeOfferGold, 1000) << "+1k R";
	// The counts cross over: A waits for B's five entries, B for A's six and the gold.
	ASSERT_TRUE(Worlds->StepUntil(
		[&]
		{
			return A.Own->PartnerTradeItems.size() == 5 && B.Own->PartnerTradeItems.size() == 6 &&
				B.Own->PartnerTradeGold == 1000;
		}));

	const std::vector<std::string> SeenByA = DrawFrame(A.Hud);
	const std::vector<std::string> SeenByB = DrawFrame(B.Hud);
	for (int32 Quantity = 1; Quantity <= 6; ++Quantity)
	{
		// Entries of the own offer have ids from 100 on, so the stack of 1 is region 100 and the
		// stack of 6 is region 105.
		EXPECT_NE(FindRegion(A.Hud->TradeRegions, 100 + Quantity - 1), nullptr) << "A's own entry " << Quantity;
		EXPECT_TRUE(Has(SeenByB, Printf("- Small Horn x%d", Quantity))) << "B sees what it receives " << Quantity;
	}
	for (int32 Quantity = 1; Quantity <= 5; ++Quantity)
	{
		EXPECT_TRUE(Has(SeenByA, Printf("- Life Potion x%d", Quantity))) << "A sees what it receives " << Quantity;
		EXPECT_NE(FindRegion(B.Hud->TradeRegions, 100 + Quantity - 1), nullptr) << "B's own entry " << Quantity;
	}
	// The buttons move down below the longer lists and still lie inside the window.
	const FVormekHudRect Lock = FindRegion(A.Hud->TradeRegions, 5)->Rect;
	EXPECT_LT(Lock.Y + Lock.H, A.Hud->TradeRect.Y + A.Hud->TradeRect.H);

	// Region 5 locks an offer. Each player's frame is drawn again just before its click, as the
	// button's place depends on the lists.
	for (const FPlayer* Player : {&A, &B})
	{
		DrawFrame(Player->Hud);
		Click(*Player, Centre(FindRegion(Player->Hud->TradeRegions, 5)->Rect));
	}
	// The confirming presses on region 6 wait until both locks have come back from the server.
	ASSERT_TRUE(Worlds->StepUntil([&] { return A.Own->bMyTradeLocked && A.Own->bPartnerTradeLocked; }));
	for (const FPlayer* Player : {&A, &B})
	{
		DrawFrame(Player->Hud);
		Click(*Player, Centre(FindRegion(Player->Hud->TradeRegions, 6)->Rect));
	}
	// A pays 1000 of 5000 and B adds it to 3000, so both end at 4000. The partner is cleared when
	// the trade is over.
	ASSERT_TRUE(Worlds->StepUntil([&] { return !A.Server->TradePartner.IsValid() && A.Server->Gold == 4000; }));
	EXPECT_EQ(B.Server->Gold, 4000);
	EXPECT_EQ(VormekItems::CountItemInBag(A.Server->GetInventorySlots(), Potion), 15);
	EXPECT_EQ(VormekItems::CountItemInBag(B.Server->GetInventorySlots(), Horn), 21);
	EXPECT_EQ(VormekItems::CountItemInBag(A.Server->GetInventorySlots(), Horn), 0);
}

TEST_F(HudWindowsNetTest, ABuyerReachesAShopEntryPastTheFirstRows)
{
	// The seller stands at +X, in front of the buyer, who has to click on it later.
	const FPlayer Seller = Join(FVector(400.0, 0.0, 100.0));
	const FPlayer Buyer = Join(FVector(0.0, 0.0, 100.0));
	ASSERT_TRUE(Seller.Hud && Buyer.Hud);
	Buyer.Server->Gold = 1000;
	// Slot 8 holds nine horns, so the count bought tells that it was the ninth entry.
	for (int32 Slot = 0; Slot < 9; ++Slot)
	{
		ASSERT_TRUE(Seller.Server->Inventory->AddSlotEntry(ItemNet::Entry(Bag, Slot, Horn, Slot + 1)));
	}
	ASSERT_TRUE(Worlds->StepUntil([&] { return Seller.Own->GetInventorySlots().size() == 9; }));

	// The seller opens its own window from the inventory, lists all nine at 100 each and opens.
	Key(Seller, EKeys::I);
	DrawFrame(Seller.Hud);
	Click(Seller, FVector2D(Seller.Hud->MainWindowRect.X + 218.0, Seller.Hud->MainWindowRect.Y + 175.0));
	ASSERT_TRUE(Seller.Hud->bOwnShopOpen);
	DrawFrame(Seller.Hud);
	// Region 1 changes the unit price, which is 1000 if left alone, to 100.
	Click(Seller, Centre(FindRegion(Seller.Hud->OwnShopRegions, 1)->Rect));
	EXPECT_EQ(Seller.Hud->ShopUnitPrice, 100);
	for (int32 Slot = 0; Slot < 9; ++Slot)
	{
		Seller.Hud->TogglePersonalShopItem(Seller.Own, Slot);
	}
	DrawFrame(Seller.Hud);
	// Ids start at 100, so the ninth entry is 108. Six rows show 100 to 105, and 9 - 6 = 3 turns
	// of the wheel bring the last one in.
	EXPECT_EQ(FindRegion(Seller.Hud->OwnShopRegions, 108), nullptr) << "six rows at a time";
	// The wheel acts on the window under the pointer, so the pointer is put there first.
	Seller.Viewport->SetMousePosition(Centre(Seller.Hud->OwnShopRect));
	for (int32 Step = 0; Step < 3; ++Step)
	{
		Key(Seller, EKeys::MouseScrollDown);
	}
	DrawFrame(Seller.Hud);
	EXPECT_NE(FindRegion(Seller.Hud->OwnShopRegions, 108), nullptr) << "the wheel reaches the last entry";
	// Region 10 opens the shop to others.
	Click(Seller, Centre(FindRegion(Seller.Hud->OwnShopRegions, 10)->Rect));
	// The buyer's client has its own copy of the seller, and that copy is what its HUD refers to.
	AVormekCharacter* SellerSeen = Worlds->CopyOf(Buyer.Client, Seller.Server);
	ASSERT_TRUE(
		Worlds->StepUntil([&] { return SellerSeen->bPersonalShopOpen && SellerSeen->PersonalShopItems.size() == 9; }));

	// A click on the seller shows the shop; the mail window drawn over it takes the presses there.
	DrawFrame(Buyer.Hud);
	ClickAt(Buyer, Seller.Server->GetActorLocation() + FVector(0.0, 0.0, 75.0));
	ASSERT_EQ(Buyer.Hud->ViewedShopSeller.Get(), SellerSeen);
	// Set directly, since all that is needed is a window lying over the shop's arrow.
	Buyer.Hud->bMailOpen = true;
	DrawFrame(Buyer.Hud);
	EXPECT_EQ(FindRegion(Buyer.Hud->ViewedShopRegions, 8), nullptr) << "seven rows at a time";
	// Kept by value: the lists are rebuilt by later frames, and the same place is clicked again
	// once the mail is closed. Region 1001 is the arrow down.
	const FVormekHudRect Down = FindRegion(Buyer.Hud->ViewedShopRegions, 1001)->Rect;
	Click(Buyer, Centre(Down));
	DrawFrame(Buyer.Hud);
	// Still 0, as the mail window took the press.
	EXPECT_EQ(Buyer.Hud->ViewedShopScroll, 0);

	Buyer.Hud->bMailOpen = false;
	DrawFrame(Buyer.Hud);
	// Seven rows show entries 0 to 6, so two presses bring up 7 and 8. Here the ids are the
	// entries' own indices.
	Click(Buyer, Centre(Down));
	Click(Buyer, Centre(Down));
	DrawFrame(Buyer.Hud);
	const FVormekHudHitRegion* Last = FindRegion(Buyer.Hud->ViewedShopRegions, 8);
	ASSERT_NE(Last, nullptr) << "the arrows reach the ninth entry";
	Click(Buyer, Centre(Last->Rect));
	// The price is for the whole entry: 1000 - 100 = 900 buys all nine horns.
	ASSERT_TRUE(Worlds->StepUntil([&] { return Buyer.Server->Gold == 900; }));
	EXPECT_EQ(VormekItems::CountItemInBag(Buyer.Server->GetInventorySlots(), Horn), 9);
	EXPECT_EQ(VormekItems::FindSlotEntry(Seller.Server->GetInventorySlots(), Bag, 8), nullptr);
}

TEST_F(HudWindowsNetTest, ABagItemDraggedOntoTheTradeWindowIsTradedAndADoubleClickListsOneInTheShop)
{
	const FPlayer A = Join(FVector(0.0, 0.0, 100.0));
	const FPlayer B = Join(FVector(400.0, 0.0, 100.0));
	ASSERT_TRUE(A.Hud && B.Hud);
	ASSERT_TRUE(A.Server->Inventory->AddSlotEntry(ItemNet::Entry(Bag, 0, Horn, 4)));
	ASSERT_TRUE(A.Server->Inventory->AddSlotEntry(ItemNet::Entry(Bag, 1, Potion, 2)));
	ASSERT_TRUE(Worlds->StepUntil([&] { return A.Own->GetInventorySlots().size() == 2; }));

	DrawFrame(A.Hud);
	ClickAt(A, B.Server->GetActorLocation() + FVector(0.0, 0.0, 75.0));
	ASSERT_TRUE(A.Own->SelectedPlayer.IsValid());
	Key(A, EKeys::I);
	DrawFrame(A.Hud);
	const FVector2D Inventory(A.Hud->MainWindowRect.X, A.Hud->MainWindowRect.Y);
	// A cell's position is relative to the window's corner; 10 pixels further lies inside the
	// cell.
	const FVector2D Cell0 = Inventory + VormekHUD::GetBagCellPosition(0) + FVector2D(10.0, 10.0);
	const FVector2D Cell1 = Inventory + VormekHUD::GetBagCellPosition(1) + FVector2D(10.0, 10.0);

	// Two quick presses on a bag item with the own shop open list it at the unit price.
	Click(A, Inventory + FVector2D(218.0, 175.0));
	ASSERT_TRUE(A.Hud->bOwnShopOpen);
	DrawFrame(A.Hud);
	Click(A, Cell1);
	DrawFrame(A.Hud);
	EXPECT_TRUE(A.Hud->ShopEntries.empty()) << "one press only starts a drag";
	Click(A, Cell1);
	ASSERT_EQ(A.Hud->ShopEntries.size(), 1u);
	// Bag slot 1, the item, the whole stack of 2 and the unit price left at its first value.
	EXPECT_EQ(A.Hud->ShopEntries[0], (FVormekPersonalShopEntry{1, Potion, 2, 1000}));

	// The trade: asked for with the inventory's button, accepted by B.
	DrawFrame(A.Hud);
	Click(A, Inventory + FVector2D(218.0, 199.0));
	ASSERT_TRUE(Worlds->StepUntil([&] { return B.Own->PendingTradeInviteFrom.IsValid(); }));
	DrawFrame(B.Hud);
	const FVormekHudHitRegion* Accept = FindRegion(B.Hud->InviteRegions, 1);
	ASSERT_NE(Accept, nullptr);
	Click(B, Centre(Accept->Rect));
	ASSERT_TRUE(Worlds->StepUntil([&] { return A.Own->TradePartner.IsValid() && B.Own->TradePartner.IsValid(); }));

	// The horns are pressed, carried over the trade window while the button is held and let go
	// there, where it is drawn over the own shop.
	DrawFrame(A.Hud);
	ASSERT_TRUE(A.Hud->TradeRect.IsPresent());
	// The drop point lies in both windows, so the drawing order decides which one gets the item.
	EXPECT_TRUE(VormekHUD::IsPointInHudRect(Centre(A.Hud->TradeRect), A.Hud->OwnShopRect));
	A.Viewport->SetMousePosition(Cell0);
	// Not Click, which would let go at once: the button has to stay down over the move and a drawn
	// frame.
	A.Viewport->InputKey(EKeys::LeftMouseButton, IE_Pressed);
	ASSERT_TRUE(A.Hud->bItemDragging);
	A.Viewport->SetMousePosition(Centre(A.Hud->TradeRect));
	DrawFrame(A.Hud);
	EXPECT_TRUE(A.Hud->TradeOfferEntries.empty()) << "nothing is offered while the button is held";
	A.Viewport->InputKey(EKeys::LeftMouseButton, IE_Released);
	DrawFrame(A.Hud);
	EXPECT_FALSE(A.Hud->bItemDragging);
	// The offer goes out on release, and B's copy shows it after some steps.
	ASSERT_TRUE(Worlds->StepUntil([&] { return B.Own->PartnerTradeItems.size() == 1; }));
	EXPECT_EQ(B.Own->PartnerTradeItems[0].ItemId, Horn);
	EXPECT_EQ(A.Hud->ShopEntries.size(), 1u) << "the shop beneath is left as it was";

	// Both players lock with region 5 before either confirms with region 6. The wait's result is
	// not checked, because after the second round the trade may be over and the locks gone.
	for (const int32 Region : {5, 6})
	{
		for (const FPlayer* Player : {&A, &B})
		{
			DrawFrame(Player->Hud);
			Click(*Player, Centre(FindRegion(Player->Hud->TradeRegions, Region)->Rect));
		}
		Worlds->StepUntil([&] { return A.Own->bMyTradeLocked && A.Own->bPartnerTradeLocked; });
	}
	ASSERT_TRUE(Worlds->StepUntil([&] { return !A.Server->TradePartner.IsValid(); }));
	EXPECT_EQ(VormekItems::CountItemInBag(B.Server->GetInventorySlots(), Horn), 4);
	EXPECT_EQ(VormekItems::CountItemInBag(A.Server->GetInventorySlots(), Horn), 0);
	// The potions are listed in the shop but were not offered, so they stay.
	EXPECT_EQ(VormekItems::CountItemInBag(A.Server->GetInventorySlots(), Potion), 2);
}

TEST_F(HudWindowsNetTest, TheCommandFileDrivesTheHudFrameByFrameAndIsGoneOnceRead)
{
	const FPlayer Player = Join(FVector(0.0, 0.0, 100.0));
	ASSERT_NE(Player.Hud, nullptr);
	AVormekNpc* Npc = Worlds->ServerWorld->SpawnActor<AVormekNpc>(FVector(300.0, 0.0, 50.0), FRotator::ZeroRotator);
	Npc->NpcId = NpcId;
	ASSERT_TRUE(Worlds->StepUntil([&] { return VormekNpc::FindNpcActor(Player.Client->GetWorld(), NpcId); }));

	// The command line belongs to the whole process, so it is kept here and put back at the end.
	const std::string SavedCommandLine = FCommandLine::Get();
	const std::string Path =
		(std::filesystem::temp_directory_path() / "UlmarithItemNet" / "HudCommands" / "commands.txt").string();
	// An earlier run may have left a file or a folder at this path.
	std::filesystem::remove_all(Path);
	FCommandLine::Set("-VormekQaNpcCmd=" + Path);
	VormekProcessTables::ResetAll();
	AVormekHUD* Hud = Player.Hud;

	// A file that cannot be read is left where it is and tried again on the next frame.
	std::filesystem::create_directories(Path);
	DrawFrame(Hud);
	EXPECT_TRUE(std::filesystem::is_directory(Path));
	// The folder has to go before the cases can save a file under this name.
	std::filesystem::remove(Path);

	const FVector2D Status = Centre(VormekHUD::GetMenuButtonRect(FVector2D(1280.0, 720.0), 1));
	const auto At = [](const FVector2D& Point)
	{
		return Printf("%.0f %.0f", Point.X, Point.Y);
	};
	// A reference, so that the checks below see the window as it is after each frame.
	const FVormekHudWindow& Dialog = Hud->NpcWindows.GetWindow(uint8(EVormekNpcWindow::NpcDialog));
	struct FCase
	{
		const char* What;
		// A function and not a string, because some commands need places known only when their
		// turn comes, such as the dialog's text area.
		std::function<std::string()> Text;
		std::function<bool()> Holds;
	};
	// The cases run in order on one HUD, and later ones build on the state left by earlier ones:
	// the wheel needs the dialog and the long text opened before it.
	const FCase Cases[] = {
		{"the inventory toggles", [] { return "inventory\n"; },
			[&]
			{
				return Hud->MainWindow == 32;
			}},
		{"short lines and unknown commands do nothing",
			[&] { return "\n  click 1044\r\nwheel 1 2\ndance " + At(Status) + "\n\n"; },
			[&]
			{
				// The click lacks its Y, the wheel its steps, and dance is unknown, so the
				// inventory, 32, stays open.
				return Hud->MainWindow == 32;
			}},
		{"CLICK runs a press of the dispatch", [&] { return "CLICK " + At(Status); },
			[&]
			{
				// Capitals are accepted and the last line needs no line end. The status button
				// puts window 31 in place of 32.
				return Hud->MainWindow == 31;
			}},
		{"the nearest NPC's dialog opens and the bar expands", [] { return "Npc_Nearest\n\texpand_quickbar"; },
			[&]
			{
				return Hud->DialogNpcId == NpcId && Dialog.bOpen && Hud->bQuickBarExtraOpen;
			}},
		{"a long text and the catalog's wares stand in for the NPC's", [] { return "longtext\nseed_shop"; },
			[&]
			{
				return Hud->QaDialogText.rfind("Saudacoes, guerreiro de Rovidez!", 0) == 0 &&
					Hud->QaShopItems.size() == 6 && Hud->QaShopItems.front() == FVormekNpcShopEntry{4001, 250} &&
					Hud->QaShopItems.back() == FVormekNpcShopEntry{7101, 250};
			}},
		{"the wheel scrolls the dialog's text", [&] { return "wheel " + At(Centre(Dialog.Areas[0])) + " 1"; },
			[&]
			{
				// One step down from 0; without the long text there might be nothing to scroll.
				return Dialog.Scrolls[0].Value == 1;
			}},
		{"a hover point", [] { return "hover 300 200"; },
			[&]
			{
				return Hud->GetPointerPosition() == FVector2D(300.0, 200.0);
			}},
		{"no hover point", [] { return "HOVEROFF"; },
			[&]
			{
				return !Hud->bPointerHeld;
			}},
		{"the stand-ins are cleared", [] { return "clear_longtext\nclear_shop"; },
			[&]
			{
				// The dialog itself stays open, so that the next case has something to close.
				return Hud->QaDialogText.empty() && Hud->QaShopItems.empty() && Dialog.bOpen;
			}},
		{"close shuts the NPC windows", [] { return "seed_shop\nclose"; },
			[&]
			{
				return Hud->DialogNpcId == 0 && Hud->QaShopItems.empty() && Hud->NpcWindows.ZOrder.empty();
			}},
		{"a touch press and release on the menu", [&] { return "touch 0 " + At(Status) + "\ntouch 2 " + At(Status); },
			[&]
			{
				// Window 31 is still open from the CLICK case, so the touch on the same button
				// closes it. 0 is the press and 2 the release, after which no pointer is held.
				return !Hud->MainWindow.has_value() && !Hud->bPointerHeld;
			}},
	};
	for (const FCase& Case : Cases)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text(), Path)) << Case.What;
		// The file is read, carried out and deleted within this one frame.
		DrawFrame(Hud);
		EXPECT_FALSE(std::filesystem::exists(Path)) << Case.What;
		EXPECT_TRUE(Case.Holds()) << Case.What;
		// One more frame without a file lets the windows record their new places, which the next
		// case's text may ask for.
		DrawFrame(Hud);
	}
	FCommandLine::Set(SavedCommandLine);
	VormekProcessTables::ResetAll();
}
