// The player's HUD actions on a client joined to a zone server over the loopback network: a skill
// put on the quick bar and used from it, an item dragged onto its equipment slot, a chat line typed
// and submitted; and the quick bar's store when its file cannot be written.
#include "Character/VormekVitals.h"
#include "Framework/UnitTests/LoopbackZone.h"
#include "Hud/VormekGameViewportClient.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDLayout.h"
#include "Items/VormekInventoryComponent.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "GameFramework/GameViewportClient.h"
#include "Input/InputCoreTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{
// Keeps the quick-bar files of a test in a directory of their own.
class FSavedDir
{
public:
	// Whatever an earlier run left under this name is deleted first, so a HUD built afterwards
	// finds no stored quick bar. Each test passes a name of its own, which keeps their files
	// apart.
	explicit FSavedDir(const std::string& Name)
		: Dir(std::filesystem::temp_directory_path() / "UlmarithHudActions" / Name)
	{
		std::filesystem::remove_all(Dir);
		std::filesystem::create_directories(Dir);
		FPaths::SetSavedDirOverride(Dir.string());
	}
	~FSavedDir()
	{
		FPaths::SetSavedDirOverride("");
		std::filesystem::remove_all(Dir);
	}
	std::string File(const std::string& Name) const { return (Dir / Name).string(); }

private:
	std::filesystem::path Dir;
};

// Compares container, slot and item id only; the entry's other fields do not matter. A null
// character simply has no entry, so the check can be polled with pointers that may be null.
bool HasEntry(const AVormekCharacter* Character, int32 Container, int32 Slot, int32 ItemId)
{
	if (Character == nullptr)
	{
		return false;
	}
	const std::vector<FVormekInventorySlot>& Slots = Character->GetInventorySlots();
	return std::any_of(Slots.begin(), Slots.end(),
		[&](const FVormekInventorySlot& Entry)
		{ return Entry.Container == Container && Entry.Slot == Slot && Entry.ItemId == ItemId; });
}

// Searches the whole log for a substring, so an older line satisfies it as well. Look for text
// that no earlier step of the test can have logged.
bool LogHas(const AVormekHUD* Hud, const std::string& Part)
{
	return Hud != nullptr &&
		std::any_of(Hud->MessageLog.begin(), Hud->MessageLog.end(),
			[&](const FVormekHudMessage& Line) { return Line.Text.find(Part) != std::string::npos; });
}

// The point 10 pixels into a rectangle of the vertical bar at the origin.
FVector2D IntoQuickSlot(int32 Slot)
{
	// Slots count from 0 while messages and keys count from 1: index 2 is "atalho 3" and key 3.
	const FVormekHudRect Rect = VormekHUD::GetQuickSlotRect(Slot, false);
	return FVector2D(Rect.X + 10.0, Rect.Y + 10.0);
}

// Two views of one character: Own is the client's copy and OnServer the server's. Tests prepare
// state on OnServer, act through Viewport and then watch either side. The pointers are borrowed
// from the joined worlds and can be null after a failed join, so each test asserts the ones it
// needs first.
struct FJoinedPlayer
{
	UGameInstance* Client = nullptr;
	UGameViewportClient* Viewport = nullptr;
	AVormekCharacter* Own = nullptr;
	AVormekCharacter* OnServer = nullptr;
	AVormekHUD* Hud = nullptr;

	// One frame of the player's window on a recording canvas: the drawers record what presses hit
	// and the drag upkeep runs.
	void DrawFrame() const
	{
		FCanvasRecorder Recorder;
		UCanvas Canvas;
		// The same size as Join gives the viewport, so drawn rectangles and mouse positions share
		// one coordinate system.
		Canvas.Init(1920, 1080, &Recorder);
		Viewport->Draw(&Canvas);
	}
	void Tap(const FKey& Key) const
	{
		Viewport->InputKey(Key, IE_Pressed);
		Viewport->InputKey(Key, IE_Released);
	}
	void Type(const std::string& Text) const
	{
		for (const char Character : Text)
		{
			// Going through unsigned char stops a byte above 127 from being sign-extended into a
			// huge code point. Each byte becomes one character, so multi-byte UTF-8 text would
			// arrive split; the tests type plain ASCII.
			Viewport->InputChar(char32_t(static_cast<unsigned char>(Character)));
		}
	}
	void MoveMouse(const FVector2D& Point) const { Viewport->SetMousePosition(Point); }
	void LeftButton(EInputEvent Event) const { Viewport->InputKey(EKeys::LeftMouseButton, Event); }
};

// A client joined to the zone with the game's viewport client in its window.
FJoinedPlayer Join(VormekTest::FLoopbackZone& Worlds)
{
	FJoinedPlayer Player;
	Player.Client = Worlds.AddClient();
	Player.Viewport =
		NewObject<UGameViewportClient>(Player.Client, UVormekGameViewportClient::StaticClass(), FName("GameViewport"));
	Player.Viewport->Init(Player.Client);
	Player.Viewport->SetViewportSize(FVector2D(1920.0, 1080.0));
	// The pointers below are read only after this wait, because there is no character before the
	// join completes. The outcome is not checked here; the caller's assertion on OnServer does
	// that.
	Worlds.StepUntil([&] { return Worlds.ServerCharacter(Player.Client) != nullptr; });
	APlayerController* Controller = VormekTest::FLoopbackZone::LocalController(Player.Client);
	Player.Own = VormekTest::FLoopbackZone::OwnCharacter(Player.Client);
	Player.OnServer = Worlds.ServerCharacter(Player.Client);
	Player.Hud = Controller != nullptr ? Controller->GetHUD<AVormekHUD>() : nullptr;
	return Player;
}
} // namespace

TEST(HudActionsNet, AnItemDraggedOntoItsSlotIsWornAndASkillDroppedOnTheBarCastsFromItsKey)
{
	// Declared before the worlds so that it is destroyed after them: the directory stays in place
	// while HUDs still exist.
	const FSavedDir Saved("Play");
	VormekTest::FLoopbackZone Worlds;
	const FJoinedPlayer Player = Join(Worlds);
	ASSERT_TRUE(Player.OnServer && Player.Own && Player.Hud && Player.Client->GetGameViewportClient());
	AVormekCharacter* Server = Player.OnServer;
	Server->bStateReady = true;
	Server->ClassId = 2;
	Server->Level = 120;
	SetFullVitals(Server->Tp, 1000);
	Server->Skills.Learned = {{3247, 1}};
	ASSERT_TRUE(Server->Inventory->ReplaceSlots({FVormekInventorySlot{0, 0, 4039, 1, "{}"}}));
	// The drag starts from what the client sees, so the bag must have replicated before any input.
	ASSERT_TRUE(Worlds.StepUntil([&] { return HasEntry(Player.Own, 0, 0, 4039); }));

	// I opens the inventory; the weapon is dragged from bag cell 0 onto the weapon outline.
	AVormekHUD* Hud = Player.Hud;
	Player.DrawFrame();
	Player.Tap(EKeys::I);
	// The window's rectangle is read below, after a frame has been drawn with the window open.
	Player.DrawFrame();
	ASSERT_EQ(Hud->MainWindow, std::optional<uint8>(32));
	const FVector2D Origin(Hud->MainWindowRect.X, Hud->MainWindowRect.Y);
	Player.MoveMouse(Origin + VormekHUD::GetBagCellPosition(0) + FVector2D(10.0, 10.0));
	Player.LeftButton(IE_Pressed);
	EXPECT_TRUE(Hud->bItemDragging);
	Player.MoveMouse(Origin + VormekHUD::GetEquipSlotPosition(6) + FVector2D(10.0, 10.0));
	Player.DrawFrame();
	// Gives a request sent too early time to reach the server; without these steps the next check
	// would pass whatever the client did.
	Worlds.Step(2);
	EXPECT_FALSE(HasEntry(Server, 1, 6, 4039)) << "nothing is sent while the button is held";
	Player.LeftButton(IE_Released);
	Player.DrawFrame();
	EXPECT_FALSE(Hud->bItemDragging);
	EXPECT_TRUE(Worlds.StepUntil([&] { return HasEntry(Server, 1, 6, 4039); }));

	// K opens the skills window; its row dragged onto slot 3 assigns the skill and writes the
	// character's slot file without casting.
	Player.Tap(EKeys::K);
	Player.DrawFrame();
	ASSERT_EQ(Hud->MainWindow, std::optional<uint8>(34));
	const FVector2D Row(Hud->MainWindowRect.X + 40.0, Hud->MainWindowRect.Y + 60.0);
	// The row is set by hand after the frame, since drawing records the press targets itself. The
	// rectangle runs from 10 pixels before Row to 22 after it on both axes, so the press lands
	// inside.
	Hud->SkillRows = {{3247, FVormekHudRect(Row.X - 10.0, Row.Y - 10.0, 32.0, 32.0)}};
	Player.MoveMouse(Row);
	Player.LeftButton(IE_Pressed);
	EXPECT_TRUE(Hud->bSkillDragging);
	Player.MoveMouse(IntoQuickSlot(2));
	Player.DrawFrame();
	Player.LeftButton(IE_Released);
	Player.DrawFrame();
	// The bar stores the skill id plus 1000000: 3247 becomes 1003247. The first argument, 0, is
	// the bar that the message calls "barra 1".
	EXPECT_EQ(Hud->QuickBar.GetSlot(0, 2), 1003247);
	EXPECT_TRUE(LogHas(Hud, " no atalho 3 (barra 1)"));
	FVormekQuickBarSlots Stored;
	std::string Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(
		Text, Saved.File("QuickBar_" + std::to_string(Player.Own->CharacterId) + ".json")));
	ASSERT_TRUE(Stored.FromJson(Text));
	EXPECT_EQ(Stored.GetSlot(0, 2), 1003247);
	// Read before stepping, so that a cast sent by the drop would still show up as a lower value.
	const int32 TpBefore = Server->Tp.Health;
	Worlds.Step(2);
	EXPECT_EQ(Server->Tp.Health, TpBefore) << "a drag only assigns";

	// With the window closed, the key 2 finds an empty slot and the key 3 casts on the server.
	Player.Tap(EKeys::K);
	ASSERT_FALSE(Hud->MainWindow.has_value());
	Player.Tap(EKeys::Two);
	EXPECT_TRUE(LogHas(Hud, "Atalho vazio"));
	Player.Tap(EKeys::Three);
	// Waits for the exact cost: from a full 1000 the cast leaves 820.
	EXPECT_TRUE(Worlds.StepUntil([&] { return Server->Tp.Health == TpBefore - 180; }));
	EXPECT_GT(Server->BaranaEndsAt, 0.0);
}

TEST(HudActionsNet, ASubmittedChatLineReachesTheOtherPlayerAndARefusedOneIsAnsweredLocally)
{
	const FSavedDir Saved("Chat");
	VormekTest::FLoopbackZone Worlds;
	const FJoinedPlayer Alice = Join(Worlds);
	const FJoinedPlayer Bob = Join(Worlds);
	ASSERT_TRUE(Alice.Hud && Bob.Hud && Alice.OnServer && Bob.OnServer);
	Alice.OnServer->bStateReady = true;
	Bob.OnServer->bStateReady = true;

	// Enter opens the line, Enter again submits what was typed.
	Alice.Tap(EKeys::Enter);
	ASSERT_TRUE(Alice.Hud->bChatInputOpen);
	Alice.Type("/w");
	Alice.Tap(EKeys::Enter);
	EXPECT_FALSE(Alice.Hud->bChatInputOpen);
	EXPECT_TRUE(LogHas(Alice.Hud, "Use /w Nome mensagem"));

	Alice.Tap(EKeys::Enter);
	Alice.Type("ola a todos");
	Alice.Tap(EKeys::Enter);
	EXPECT_TRUE(Alice.Hud->ChatInputText.empty());
	EXPECT_TRUE(Worlds.StepUntil([&] { return LogHas(Bob.Hud, ": ola a todos"); }));
	// Checked after a later line has arrived, so a "/w" sent to the zone before it has had its
	// chance to show up.
	EXPECT_FALSE(LogHas(Bob.Hud, "/w"));
}

TEST(HudQuickBarStore, AnAssignmentWhoseFileCannotBeWrittenIsReportedInsteadOfConfirmed)
{
	const FSavedDir Saved("Store");
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	ASSERT_NE(World, nullptr);
	AVormekHUD* Hud = World->SpawnActor<AVormekHUD>();
	ASSERT_NE(Hud, nullptr);
	Hud->QuickBarCharacterId = 77;
	// No frame is drawn in this test, so the size is set by hand.
	Hud->LastViewportSize = FVector2D(1920.0, 1080.0);
	// A directory where the file belongs makes every write fail.
	const std::string Path = Saved.File("QuickBar_77.json");
	// Unlike removed write permission, this also stops a run as root.
	std::filesystem::create_directories(Path);
	// Puts the HUD straight into the middle of a drag, with a start point far from the bar, and
	// performs only the drop.
	const auto DropSkill = [&](int32 Slot)
	{
		Hud->bSkillDragging = true;
		Hud->DragSkillId = 3247;
		Hud->SkillDragStart = FVector2D(900.0, 900.0);
		Hud->DropDraggedSkill(IntoQuickSlot(Slot));
	};
	DropSkill(4);
	ASSERT_FALSE(Hud->MessageLog.empty());
	EXPECT_NE(Hud->MessageLog.back().Text.find("Falha ao gravar a barra rapida"), std::string::npos);
	EXPECT_FALSE(LogHas(Hud, "no atalho 5 (barra 1)"));
	EXPECT_EQ(Hud->QuickBar.GetSlot(0, 4), 1003247) << "the slot still works for this session";

	std::filesystem::remove_all(Path);
	// Index 9 is the tenth slot, labelled 0 as on the keyboard's number row.
	DropSkill(9);
	EXPECT_TRUE(LogHas(Hud, " no atalho 0 (barra 1)"));
	std::string Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	FVormekQuickBarSlots Stored;
	ASSERT_TRUE(Stored.FromJson(Text));
	// Comparing the whole bar shows that this write also stored slot index 4, whose own write had
	// failed.
	EXPECT_EQ(Stored, Hud->QuickBar);
	World->DestroyWorld(false);
}

TEST(HudQuickBarStore, ThePlacementFileKeepsWhatItHoldsAndOnlyAnUnlockedBarIsDragged)
{
	const FSavedDir Saved("Layout");
	const std::string Path = Saved.File("QuickBarLayout.txt");
	// Fields are x, y, locked, horizontal, extra open. Two fields change nothing; three are
	// enough, and missing flags keep their defaults. In the third case the blank first field is
	// skipped, so 30.25 becomes x, and the trailing 9 is ignored. In the fourth, "x" is a field
	// that reads as 0.
	struct FCase
	{
		const char* Text;
		FVector2D Position;
		bool bLocked;
		bool bHorizontal;
		bool bExtraOpen;
	};
	// A fresh HUD is at (0, 0), locked, vertical and collapsed.
	const FCase Cases[] = {
		{"12.5,40.0,0", FVector2D(12.5, 40.0), false, false, false},
		{"12.5,40.0", FVector2D(0.0, 0.0), true, false, false},
		{" ,30.25,7,1,1,0,9 \r\n", FVector2D(30.25, 7.0), true, true, false},
		{"x,8,0,1,1", FVector2D(0.0, 8.0), false, true, true},
	};
	for (const FCase& Case : Cases)
	{
		// A new HUD per case, so a value the text leaves out shows the default and not the
		// previous case's.
		UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
		AVormekHUD* Hud = World->SpawnActor<AVormekHUD>();
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, Path));
		Hud->LoadQuickBarLayout();
		EXPECT_EQ(Hud->QuickBarPosition, Case.Position) << Case.Text;
		EXPECT_EQ(Hud->bQuickBarLocked, Case.bLocked) << Case.Text;
		EXPECT_EQ(Hud->bQuickBarHorizontal, Case.bHorizontal) << Case.Text;
		EXPECT_EQ(Hud->bQuickBarExtraOpen, Case.bExtraOpen) << Case.Text;
		World->DestroyWorld(false);
	}

	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Hud = Controller->GetHUD<AVormekHUD>();
	ASSERT_NE(Hud, nullptr);
	Hud->LastViewportSize = FVector2D(1280.0, 720.0);
	// The last case's file would otherwise make the check that a locked bar writes nothing fail.
	IFileManager::Get().Delete(Path);
	const FVormekHudRect Rail = VormekHUD::GetQuickBarRailRect(false, false);
	// The bar is held by its rail, wherever it stands.
	const FVector2D Grab(Rail.X + 5.0, Rail.Y + 200.0);
	// The first update moves the bar while the button is held, the second sees the release and
	// ends the drag. The grabbed point stays under the cursor, so an unlocked bar ends at To minus
	// Grab.
	const auto Drag = [&](const FVector2D& To)
	{
		const FVector2D From = Hud->GetQuickBarOrigin() + Grab;
		Controller->SetMousePosition(float(From.X), float(From.Y));
		Controller->InputKey(EKeys::LeftMouseButton, IE_Pressed);
		// Holds for the locked bar too: it takes the press but does not start moving.
		EXPECT_TRUE(Hud->HandleQuickBarPress(From, 2)) << "the body takes the press";
		Controller->SetMousePosition(float(To.X), float(To.Y));
		Hud->UpdateQuickBarDrag();
		Controller->InputKey(EKeys::LeftMouseButton, IE_Released);
		Hud->UpdateQuickBarDrag();
		EXPECT_FALSE(Hud->bQuickBarDragging);
	};
	Drag(FVector2D(400.0, 300.0));
	EXPECT_EQ(Hud->GetQuickBarOrigin(), FVector2D(0.0, 0.0)) << "a locked bar stays";
	EXPECT_FALSE(FPaths::FileExists(Path));
	Hud->bQuickBarLocked = false;
	Drag(FVector2D(400.0, 300.0));
	EXPECT_EQ(Hud->QuickBarPosition, FVector2D(400.0, 300.0) - Grab);
	std::string Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	// Positions are saved with one decimal, then the flags in loading order: unlocked, vertical,
	// collapsed.
	EXPECT_EQ(Text, Printf("%.1f,%.1f,0,0,0", 400.0 - Grab.X, 300.0 - Grab.Y));
	Drag(FVector2D(5000.0, 5000.0));
	// The grab offset is subtracted before clamping, so the limit applies to the bar's corner and
	// not to the cursor.
	EXPECT_EQ(Hud->QuickBarPosition,
		VormekHUD::ClampQuickBarPosition(FVector2D(1280.0, 720.0), FVector2D(5000.0, 5000.0) - Grab, false, false));
	World->DestroyWorld(false);
}
