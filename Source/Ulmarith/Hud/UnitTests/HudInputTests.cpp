// The HUD's press dispatch and pointer routing over what a drawn frame recorded: the window drawn
// on top takes the press, and a quit asked for by a touch is answered on the touch's own path.
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDWindows.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint8 Dialog = static_cast<uint8>(EVormekNpcWindow::NpcDialog);

class FHudInputTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->SetNetMode(NM_Client);
		Controller = World->SpawnActor<APlayerController>();
		Controller->SetViewportSize(1280, 720);
		Character = World->SpawnActor<AVormekCharacter>();
		Controller->Possess(Character);
		Controller->ClientSetHUD(AVormekHUD::StaticClass());
		Hud = Controller->GetHUD<AVormekHUD>();
		ASSERT_NE(Hud, nullptr);
	}

	void TearDown() override { World->DestroyWorld(false); }

	// The options window drawn, so that its buttons are where the player sees them.
	void DrawOptions()
	{
		Hud->MainWindow = 35;
		Recorder.Reset();
		Canvas.Init(1280, 720, &Recorder);
		Hud->PostRender(&Canvas);
		ASSERT_TRUE(Hud->QuitButtonRect.IsPresent());
	}

	FVector2D QuitCentre() const
	{
		const FVormekHudRect& Quit = Hud->QuitButtonRect;
		return FVector2D(Quit.X + Quit.W / 2.0, Quit.Y + Quit.H / 2.0);
	}

	// An NPC dialog whose frame lies over Point.
	void OpenDialogOver(const FVector2D& Point)
	{
		Hud->DialogNpcId = 7;
		Hud->NpcWindows.SetWindowOpen(Dialog, true);
		Hud->NpcWindows.GetWindow(Dialog).Frame = FVormekHudRect(Point.X - 100.0, Point.Y - 100.0, 300.0, 300.0);
	}

	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
	AVormekCharacter* Character = nullptr;
	AVormekHUD* Hud = nullptr;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(FHudInputTest, ATouchOnQuitIsAnsweredByTheTouchAndLeavesNoRequestForTheNextMousePress)
{
	DrawOptions();
	EXPECT_TRUE(Hud->RoutePointerEvent(QuitCentre(), 0));
	EXPECT_TRUE(Hud->RoutePointerEvent(QuitCentre(), 2));
	// The next press the HUD takes (on the window's empty part) must not read as a quit.
	const FVormekHudRect& Frame = Hud->MainWindowRect;
	EXPECT_TRUE(Hud->HandlePointerPress(FVector2D(Frame.X + 30.0, Frame.Y + 40.0)));
	EXPECT_FALSE(Hud->ConsumeQuitRequest());

	// The mouse path still leaves the request for its caller, which disconnects.
	EXPECT_TRUE(Hud->HandlePointerPress(QuitCentre()));
	EXPECT_TRUE(Hud->ConsumeQuitRequest());
}

TEST_F(FHudInputTest, WhereWindowsOverlapThePressGoesToTheOneDrawnOnTop)
{
	DrawOptions();
	// The NPC dialog is drawn over the options window: a press on it is the dialog's.
	OpenDialogOver(QuitCentre());
	EXPECT_TRUE(Hud->HandlePointerPress(QuitCentre()));
	EXPECT_FALSE(Hud->ConsumeQuitRequest());
	EXPECT_EQ(Hud->DialogNpcId, 7) << "a press on the dialog keeps it open";
	EXPECT_EQ(Hud->MainWindow, std::optional<uint8>(35));

	// A main window dragged over the menu buttons keeps the presses on them.
	Hud->DialogNpcId = 0;
	Hud->NpcWindows.ResetHudWindows();
	const FVormekHudRect Button = VormekHUD::GetMenuButtonRect(Hud->LastViewportSize, 1);
	Hud->MainWindowRect = FVormekHudRect(Button.X - 50.0, Button.Y - 50.0, 200.0, 120.0);
	EXPECT_TRUE(Hud->HandlePointerPress(FVector2D(Button.X + 16.0, Button.Y + 16.0)));
	EXPECT_EQ(Hud->MainWindow, std::optional<uint8>(35)) << "the status button under the window does not fire";

	// Away from every window the same button works.
	Hud->MainWindow.reset();
	EXPECT_TRUE(Hud->HandlePointerPress(FVector2D(Button.X + 16.0, Button.Y + 16.0)));
	EXPECT_EQ(Hud->MainWindow, std::optional<uint8>(31));
}

TEST_F(FHudInputTest, APressElsewhereClosesTheNpcDialogAndGoesOnToTheWorld)
{
	Hud->LastViewportSize = FVector2D(1280.0, 720.0);
	OpenDialogOver(FVector2D(640.0, 300.0));
	Hud->bNpcShopOpen = true;
	EXPECT_FALSE(Hud->HandlePointerPress(FVector2D(900.0, 120.0)));
	EXPECT_EQ(Hud->DialogNpcId, 0);
	EXPECT_FALSE(Hud->bNpcShopOpen);
	EXPECT_FALSE(Hud->NpcWindows.GetWindow(Dialog).bOpen);

	// A right press on the inventory reports the bag cell of the page shown.
	Hud->MainWindow = 32;
	Hud->MainWindowRect = FVormekHudRect(1022.0, 10.0, 254.0, 430.0);
	Hud->BagPage = 1;
	int32 BagSlot = -1;
	uint8 EquipSlot = 16;
	const FVector2D Cell = VormekHUD::GetBagCellPosition(2);
	EXPECT_TRUE(Hud->HandleRightClick(FVector2D(1022.0 + Cell.X + 5.0, 10.0 + Cell.Y + 5.0), BagSlot, EquipSlot));
	EXPECT_EQ(BagSlot, 26);
	EXPECT_EQ(EquipSlot, 16);
	EXPECT_FALSE(Hud->HandleRightClick(FVector2D(600.0, 600.0), BagSlot, EquipSlot));
	EXPECT_EQ(BagSlot, -1);
}
