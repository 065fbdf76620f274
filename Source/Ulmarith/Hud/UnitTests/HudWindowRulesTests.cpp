// The NPC-side and trade windows of a client's HUD drawn into a recording canvas, on a character
// of a client world without a server: what the windows offer and how their buttons change what
// the HUD will send.
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"
#include "World/VormekNpc.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr uint8 ShopWindow = static_cast<uint8>(EVormekNpcWindow::NpcShop);

// A client world with one possessed character and its HUD. Drawing a frame fills the hit lists, so
// a test draws before it looks up a button or presses it.
class FHudWindowRulesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->SetNetMode(NM_Client);
		APlayerController* Controller = World->SpawnActor<APlayerController>();
		Controller->SetViewportSize(1280, 720);
		Character = World->SpawnActor<AVormekCharacter>();
		Controller->Possess(Character);
		Controller->ClientSetHUD(AVormekHUD::StaticClass());
		Hud = Controller->GetHUD<AVormekHUD>();
		ASSERT_NE(Hud, nullptr);
	}

	void TearDown() override { World->DestroyWorld(false); }

	// The recorder is emptied so that it holds one frame. A change to the character or the HUD
	// shows in the hit lists after the next call.
	void DrawFrame()
	{
		Recorder.Reset();
		Canvas.Init(1280, 720, &Recorder);
		Hud->PostRender(&Canvas);
	}

	bool HasCommand(int32 Value) const
	{
		return std::any_of(Hud->DialogCommandHits.begin(), Hud->DialogCommandHits.end(),
			[Value](const FVormekHudHitRow& Row) { return Row.Value == Value; });
	}

	// Looks the button up by its id among the regions last drawn, so a moved layout does not break
	// the tests. A missing id is recorded as a failure and gives a point off the screen.
	FVector2D RegionCentre(int32 Id) const
	{
		for (const FVormekHudHitRegion& Region : Hud->TradeRegions)
		{
			if (Region.Id == Id)
			{
				return FVector2D(Region.Rect.X + Region.Rect.W / 2.0, Region.Rect.Y + Region.Rect.H / 2.0);
			}
		}
		ADD_FAILURE() << "no trade region " << Id;
		return FVector2D(-1.0, -1.0);
	}

	UWorld* World = nullptr;
	AVormekCharacter* Character = nullptr;
	AVormekHUD* Hud = nullptr;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(FHudWindowRulesTest, TheDialogOffersTheShopOnlyForWaresAndClosesWhenItsNpcGoes)
{
	// NPC 1001 of the shipped catalog, with no wares yet.
	AVormekNpc* Npc = World->SpawnActor<AVormekNpc>();
	Npc->NpcId = 1001;
	Hud->DialogNpcId = 1001;
	Hud->bNpcShopOpen = true;
	DrawFrame();
	EXPECT_FALSE(HasCommand(1));
	EXPECT_FALSE(HasCommand(2));
	EXPECT_TRUE(HasCommand(4)) << "[Sair]";
	EXPECT_FALSE(Hud->NpcWindows.GetWindow(ShopWindow).bOpen) << "no shop window without wares";

	// These wares go into the HUD's own list, not the NPC's, and count for the dialog all the
	// same.
	for (int32 Entry = 0; Entry < 13; ++Entry)
	{
		Hud->QaShopItems.push_back({7001, 10});
	}
	DrawFrame();
	EXPECT_TRUE(HasCommand(1) && HasCommand(2));
	EXPECT_TRUE(Hud->NpcWindows.GetWindow(ShopWindow).bOpen);
	EXPECT_EQ(Hud->ShopCellHits.size(), 13u) << "three rows of a 468-pixel shop, nothing to scroll";
	EXPECT_EQ(Hud->NpcWindows.GetWindow(ShopWindow).Scrolls[2].Max, 0);

	// The HUD notices the missing NPC while drawing, so the dialog and the shop close with the
	// next frame.
	Npc->Destroy();
	DrawFrame();
	EXPECT_EQ(Hud->DialogNpcId, 0);
	EXPECT_FALSE(Hud->bNpcShopOpen);
	EXPECT_TRUE(Hud->NpcWindows.ZOrder.empty());
}

TEST_F(FHudWindowRulesTest, TradeRupiahButtonsNeverOfferMoreThanTheBagHolds)
{
	AVormekCharacter* Partner = World->SpawnActor<AVormekCharacter>();
	Character->TradePartner = Partner;
	Character->Gold = 7500;
	DrawFrame();
	ASSERT_TRUE(Hud->bTradeOpen) << "a partner opens the window";
	// From an offer of 0, button 2 reaches the whole 7500, button 3 takes 1000 off, button 1 puts
	// 1000 back and button 4 clears it. The last step takes 1000 from 0 and must stay at 0, not go
	// negative.
	const struct
	{
		int32 Button;
		int64 Offer;
	} Steps[] = {{2, 7500}, {3, 6500}, {1, 7500}, {4, 0}, {3, 0}};
	for (const auto& Step : Steps)
	{
		EXPECT_TRUE(Hud->HandleSocialWindowPress(RegionCentre(Step.Button)));
		EXPECT_EQ(Hud->TradeOfferGold, Step.Offer) << "button " << Step.Button;
	}

	// The press between the rows is the window's, and the knob cancels the trade, not only the window.
	EXPECT_TRUE(Hud->HandleSocialWindowPress(FVector2D(Hud->TradeRect.X + 5.0, Hud->TradeRect.Y + 5.0)));
	const FVormekHudRect Knob = VormekHUD::GetCloseButtonRect(Hud->TradeRect);
	EXPECT_TRUE(Hud->HandleSocialWindowPress(FVector2D(Knob.X + 7.0, Knob.Y + 7.0)));
	EXPECT_FALSE(Hud->bTradeOpen);

	// No server is there to end the trade, so the partner is cleared by hand and the next frame
	// draws without the window.
	Character->TradePartner.Reset();
	DrawFrame();
	EXPECT_FALSE(Hud->IsPointOverSocialWindow(FVector2D(Hud->TradeRect.X + 5.0, 100.0)))
		<< "an ended trade leaves nothing on screen";
}
