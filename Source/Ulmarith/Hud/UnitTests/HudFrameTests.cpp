// The in-game frame of the HUD driven as a client draws it: a HUD owned by a player controller
// that possesses the player's character, drawing into a recording canvas.
#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDWindows.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekNpc.h"
#include "World/VormekNpcs.h"
#include "World/VormekPortals.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Canvas/Font.h"
#include "Canvas/Texture2D.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Gives each test a new client world in which a controller with a 1280 x 720 viewport possesses a
// character and holds the HUD under test. A test changes the character, the HUD or the world
// clock, calls DrawFrame, and then reads what was drawn from Recorder, directly or through Texts
// and Drew. Rules about the message log are read from the HUD itself through LogTexts, which needs
// no frame.
class FHudFrameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		ASSERT_NE(World, nullptr);
		World->SetNetMode(NM_Client);
		Controller = World->SpawnActor<APlayerController>();
		Controller->SetViewportSize(1280, 720);
		Character = World->SpawnActor<AVormekCharacter>();
		Controller->Possess(Character);
		Character->Vitals = FVormekVitals{500, 800};
		// The HUD is made through the controller and asked back from it, because the tests send
		// messages to the character and expect them in this HUD's log. A character without a
		// controller reaches no log, as the end of the message log test shows.
		Controller->ClientSetHUD(AVormekHUD::StaticClass());
		Hud = Controller->GetHUD<AVormekHUD>();
		ASSERT_NE(Hud, nullptr);
	}

	void TearDown() override
	{
		// A failed assertion in SetUp skips the test body but not TearDown, so the world may still
		// be null here.
		if (World != nullptr)
		{
			World->DestroyWorld(false);
		}
	}

	// Draws one whole frame. The reset comes first so that the recorder holds this frame alone;
	// otherwise a text of an earlier frame would satisfy Drew. Fetch item pointers from the
	// recorder again after each call.
	void DrawFrame()
	{
		Recorder.Reset();
		// The canvas has the size given to the controller's viewport in SetUp. The expected
		// rectangles and the pointer positions of the tests are reckoned in these pixels, so the
		// two sizes must change together.
		Canvas.Init(1280, 720, &Recorder);
		Hud->PostRender(&Canvas);
	}

	// Copies the texts in the order they were drawn. Get gives null for an item of another kind,
	// such as a tile, and those are skipped.
	std::vector<std::string> Texts() const
	{
		std::vector<std::string> Result;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
			{
				Result.push_back(Text->Text);
			}
		}
		return Result;
	}

	// Compares whole texts, not parts of them: Drew("7") is not satisfied by a tooltip that ends
	// in "x7".
	bool Drew(const std::string& Text) const
	{
		const std::vector<std::string> All = Texts();
		return std::find(All.begin(), All.end(), Text) != All.end();
	}

	// Reads the log in its stored order, oldest first, so back() is the newest line.
	std::vector<std::string> LogTexts() const
	{
		std::vector<std::string> Result;
		for (const FVormekHudMessage& Line : Hud->MessageLog)
		{
			Result.push_back(Line.Text);
		}
		return Result;
	}

	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
	AVormekCharacter* Character = nullptr;
	AVormekHUD* Hud = nullptr;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(FHudFrameTest, DrawsTheInGameFrameOnlyForTheCharacterOfAClient)
{
	DrawFrame();
	EXPECT_TRUE(Drew("500/800")) << "the life bar of the status panel";
	EXPECT_TRUE(Drew("All")) << "the chat tabs";
	EXPECT_EQ(Hud->LastViewportSize, FVector2D(1280.0, 720.0));

	// The net mode changes under a HUD that already exists, so the HUD has to choose between front
	// end and game on each draw and not once when it is made.
	World->SetNetMode(NM_Standalone);
	DrawFrame();
	EXPECT_TRUE(Drew("ULMARITH  -  reconstrucao do cliente 5.1  -  PT-BR")) << "a standalone game draws the front end";
	EXPECT_FALSE(Drew("500/800"));

	World->SetNetMode(NM_Client);
	APawn* Spectator = World->SpawnActor<APawn>();
	Controller->Possess(Spectator);
	DrawFrame();
	// Counts items of every kind, so a stray tile would fail this as much as a text.
	EXPECT_EQ(Recorder.Num(), 0) << "a pawn that is no player character draws nothing";
}

TEST_F(FHudFrameTest, DroppedItemsAndNpcsNearThePlayerAreLabelled)
{
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	const std::vector<FVormekNpcDef>& Npcs = VormekNpcs::GetNpcCatalog().Npcs;
	ASSERT_FALSE(Npcs.empty());
	// Ahead of the player, who looks along +X at the height of its capsule's centre.
	const struct
	{
		double Distance;
		const char* Label;
		bool bGold;
	} Cases[] = {{300.0, "  [F]", true}, {301.0, "", false}};
	const FVector At = Character->GetActorLocation();
	for (const auto& Case : Cases)
	{
		AVormekDroppedItem* Item =
			World->SpawnActor<AVormekDroppedItem>(At + FVector(Case.Distance, 0.0, 0.0), FRotator::ZeroRotator);
		Item->ItemId = 100;
		DrawFrame();
		// The name is taken from the catalog, so the test does not depend on the item's wording.
		// Since whole texts are compared, the case at 301 units also proves that the "  [F]" hint
		// is gone.
		const std::string Expected = Items.GetItemName(100) + Case.Label;
		const FCanvasTextItem* Label = nullptr;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
			Label = Text != nullptr && Text->Text == Expected ? Text : Label;
		}
		ASSERT_NE(Label, nullptr) << Expected;
		// One comparison serves both cases: gold means a red above 0.99 with a blue below 0.5, and
		// that result must equal bGold. The label at 300 units has to pass it and the one at 301
		// has to fail it.
		EXPECT_EQ(Label->Color.R > 0.99f && Label->Color.B < 0.5f, Case.bGold) << Expected;
		// Without this the item at 301 units would still be labelled with the bare name, and the
		// check of the item at 3001 units below would find that label.
		Item->Destroy();
	}
	AVormekDroppedItem* Far =
		World->SpawnActor<AVormekDroppedItem>(At + FVector(3001.0, 0.0, 0.0), FRotator::ZeroRotator);
	Far->ItemId = 100;
	AVormekNpc* Npc = World->SpawnActor<AVormekNpc>(At + FVector(1000.0, 0.0, -90.0), FRotator::ZeroRotator);
	Npc->NpcId = Npcs.front().Id;
	// Nothing is asserted of this NPC. It stands nearer than the known one with an id not meant to
	// be in the catalog, and the frame has to get past it and still name the other.
	AVormekNpc* Stranger = World->SpawnActor<AVormekNpc>(At + FVector(900.0, 0.0, -90.0), FRotator::ZeroRotator);
	Stranger->NpcId = 999999;
	DrawFrame();
	EXPECT_FALSE(Drew(Items.GetItemName(100))) << "an item beyond 3000 units has no label";
	EXPECT_TRUE(Drew(Npcs.front().Name));
	// 6001 units along X alone are beyond the limit, whatever the difference in height adds.
	Npc->SetActorLocation(At + FVector(6001.0, 0.0, 0.0));
	DrawFrame();
	EXPECT_FALSE(Drew(Npcs.front().Name)) << "an NPC beyond 6000 units has no name";
}

TEST_F(FHudFrameTest, LettersGoToTheMailboxNewestFirstAndAtMostForty)
{
	// An empty subject is replaced in the mailbox but not in the log line, which therefore ends
	// right after the colon and space.
	Character->ClientReceiveMail_Implementation("Deva02", "", "oi");
	ASSERT_EQ(Hud->Mailbox.size(), 1u);
	EXPECT_EQ(Hud->Mailbox[0].Subject, "(sem assunto)");
	EXPECT_EQ(LogTexts().back(), "Nova carta de Deva02: ");
	// With the letter above, 41 arrive. The one without a subject is dropped, which leaves "Carta
	// 40" in front and "Carta 1" at the back.
	for (int32 Letter = 1; Letter <= 40; ++Letter)
	{
		Hud->ReceiveMail("Deva02", Printf("Carta %d", Letter), "texto");
	}
	ASSERT_EQ(Hud->Mailbox.size(), 40u);
	EXPECT_EQ(Hud->Mailbox.front().Subject, "Carta 40");
	EXPECT_EQ(Hud->Mailbox.back().Subject, "Carta 1") << "the 41st letter pushes the oldest out";
}

TEST_F(FHudFrameTest, HiddenInterfaceLeavesOnlyTheDeathAndLevelTexts)
{
	// Action 42 is the shortcut that hides the interface.
	Hud->HandleShortcutAction(42);
	Character->Vitals.Health = 0;
	Character->Level = 7;
	// The effect starts at the present world time, so the text's 3 seconds run from this moment.
	Character->LevelUpEffectAt = World->GetTimeSeconds();
	DrawFrame();
	// The full list is compared, order included, so any further text drawn while the interface is
	// hidden fails the test.
	EXPECT_EQ(Texts(), (std::vector<std::string>{"Voce caiu. Renascendo na vila...", "Nivel 7!"}));

	// The clock stops exactly 3 seconds after the level-up, so the limit itself already counts as
	// over. Health above 0 takes the death text away as well, which leaves an empty frame.
	World->Tick(3.0f);
	Character->Vitals.Health = 10;
	DrawFrame();
	EXPECT_EQ(Recorder.Num(), 0) << "the level-up text lasts 3 seconds";
}

TEST_F(FHudFrameTest, ServerMessagesAndChatReachTheMessageLog)
{
	Character->ClientShowMessage_Implementation("Este NPC nao vende esse item");
	Character->ClientShowMessage_Implementation("este npc NAO vende esse item");
	EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Este NPC nao vende esse item"}))
		<< "a repeat within 2 seconds is dropped, the letters A to Z compared without case";
	// Exactly 2 seconds is enough: a repeat is dropped while less time than that has passed.
	World->Tick(2.0f);
	Character->ClientShowMessage_Implementation("Este NPC nao vende esse item");
	EXPECT_EQ(Hud->MessageLog.size(), 2u) << "after a pause it is added again";
	EXPECT_EQ(Hud->MessageLog.back().Channel, 5);
	// "OK" becomes the third line and "Ok" is dropped, so the count goes from 2 to 3. The null
	// speaker does not keep the line out of the log.
	Character->ClientChat_Implementation(0, nullptr, "Luna", "OK", false);
	Character->ClientChat_Implementation(0, nullptr, "Luna", "Ok", false);
	EXPECT_EQ(Hud->MessageLog.size(), 3u) << "\"Ok\" after \"OK\" is a repeat";
	// The two texts are UTF-8 and differ in the case of an accented letter, bytes C3 89 against C3
	// A9. "JA" and "ja" would match, but those bytes do not, so both lines are added and the count
	// goes from 3 to 5.
	Hud->AddHudMessage("JA \xC3\x89", FLinearColor::White, 0);
	Hud->AddHudMessage("ja \xC3\xA9", FLinearColor::White, 0);
	EXPECT_EQ(Hud->MessageLog.size(), 5u) << "letters beyond A to Z keep their case";

	Hud->ChatScrollOffset = 3;
	Character->ClientChat_Implementation(1, nullptr, "Luna", "oi", false);
	EXPECT_EQ(Hud->MessageLog.back().Text, "[De Luna] oi");
	EXPECT_EQ(Hud->WhisperReplyTarget, "Luna");
	EXPECT_EQ(Hud->ChatScrollOffset, 0) << "a new line shows the newest";
	// The last argument marks a whisper the player sent. It must not replace the reply target, or
	// the next reply would go to Kai instead of Luna.
	Character->ClientChat_Implementation(1, nullptr, "Kai", "tchau", true);
	EXPECT_EQ(Hud->WhisperReplyTarget, "Luna") << "a whisper sent is no one to reply to";
	Character->ClientChat_Implementation(9, nullptr, "", "fora da lista", false);
	EXPECT_EQ(Hud->MessageLog.back().Channel, 5) << "a channel above 5 is a system line";

	// A normal line floats over its speaker for six seconds; other channels do not.
	AVormekCharacter* Speaker = World->SpawnActor<AVormekCharacter>();
	std::string Bubble;
	Character->ClientChat_Implementation(2, Speaker, "Luna", "so o grupo", false);
	EXPECT_FALSE(Speaker->GetChatBubbleText(Bubble));
	Character->ClientChat_Implementation(0, Speaker, "Luna", "bom dia", false);
	ASSERT_TRUE(Speaker->GetChatBubbleText(Bubble));
	EXPECT_EQ(Bubble, "bom dia");
	World->Tick(6.5f);
	EXPECT_FALSE(Speaker->GetChatBubbleText(Bubble));

	// An empty text is never a line but restarts the repeat window.
	Hud->AddHudMessage("x", FLinearColor::White, 0);
	// The second "x" comes 3 seconds after the first and would be added on its own. The empty text
	// at 1.5 seconds starts the window again, so only 1.5 seconds count and the "x" is dropped,
	// leaving one in the log.
	World->Tick(1.5f);
	Hud->AddHudMessage("", FLinearColor::White, 0);
	World->Tick(1.5f);
	Hud->AddHudMessage("x", FLinearColor::White, 0);
	const std::vector<std::string> Log = LogTexts();
	EXPECT_EQ(Log.back(), "x");
	EXPECT_EQ(std::count(Log.begin(), Log.end(), "x"), 1);

	// Neighbouring numbers differ, so no line is dropped as a repeat. The log holds 100 lines: of
	// 0 to 119 it keeps 20 to 119.
	for (int32 Line = 0; Line < 120; ++Line)
	{
		Hud->AddHudMessage(std::to_string(Line), FLinearColor::White, 0);
	}
	EXPECT_EQ(Hud->MessageLog.size(), 100u);
	EXPECT_EQ(Hud->MessageLog.front().Text, "20");

	// This character has no controller and so no HUD to pass the message to; the call must still
	// return cleanly.
	AVormekCharacter* Uncontrolled = World->SpawnActor<AVormekCharacter>();
	Uncontrolled->ClientShowMessage_Implementation("perdida");
	EXPECT_NE(Hud->MessageLog.back().Text, "perdida") << "without the game's HUD the message is dropped";
}

TEST_F(FHudFrameTest, ChatTabsAndFiltersChooseTheLines)
{
	// One line for each channel, its digit being the channel number. The texts differ, so the
	// repeat rule drops none.
	for (uint8 Channel = 0; Channel <= 6; ++Channel)
	{
		Hud->AddHudMessage(Printf("c%d", Channel), FLinearColor::White, Channel);
	}
	// Joins the channel digits of the lines the tab lets through, for example "25" for channels 2
	// and 5. It asks the HUD directly, not the canvas, so the limit of eight drawn lines plays no
	// part.
	auto Shown = [this]
	{
		std::string Channels;
		for (const FVormekHudMessage* Line : Hud->CollectVisibleChatLines())
		{
			Channels += Line->Text.substr(1);
		}
		return Channels;
	};
	// FilterOff is the channel switched off, or -1 for none. Tabs 2 to 4 show their own channel
	// and the system lines of channel 5. Switching channel 5 off on tab 1 hides channel 6 too,
	// which has no switch of its own. Tab 6 ignores the filters.
	const struct
	{
		int32 Tab;
		int32 FilterOff;
		const char* Expected;
	} Cases[] = {
		{1, -1, "0123456"},
		{2, -1, "25"},
		{3, -1, "35"},
		{4, -1, "45"},
		{5, -1, "0123456"},
		{2, 2, "5"},
		{1, 5, "01234"},
		{6, 5, "0123456"},
	};
	for (const auto& Case : Cases)
	{
		Hud->ChatTab = Case.Tab;
		// Switches all channels back on, so that one case's filter does not carry into the next.
		Hud->ChatChannelFilters.fill(true);
		if (Case.FilterOff >= 0)
		{
			Hud->ChatChannelFilters[static_cast<size_t>(Case.FilterOff)] = false;
		}
		EXPECT_EQ(Shown(), Case.Expected) << "tab " << Case.Tab << ", filter off " << Case.FilterOff;
	}

	// The window shows the newest eight and keeps an old offset within what the tab shows.
	Hud->ChatTab = 1;
	Hud->ChatChannelFilters.fill(true);
	// Seven lines fit into a window of eight, so there is nothing to scroll back to and the draw
	// has to bring 40 down to 0.
	Hud->ChatScrollOffset = 40;
	DrawFrame();
	EXPECT_EQ(Hud->ChatScrollOffset, 0);
	EXPECT_TRUE(Drew("c0") && Drew("c6"));
	Hud->ChatInputText = "/Party oi";
	Hud->bChatInputOpen = true;
	DrawFrame();
	EXPECT_TRUE(Drew("Pty"));

	// Every tab's label stays on its 64-pixel tab.
	int32 Labels = 0;
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
		if (Text != nullptr && (Text->Text == "Chatting log" || Text->Text == "Address" || Text->Text == "Chat Set"))
		{
			++Labels;
			// The font gives the width at scale 1, so it is multiplied by the scale the label was
			// drawn with. The 0.01 allows for rounding.
			EXPECT_LE(AVormekHUD::GetHudFont()->GetStringWidth(Text->Text) * Text->Scale.X, 58.01) << Text->Text;
		}
	}
	// The width check above passes if no label is found, so the count makes sure that it ran for
	// all three.
	EXPECT_EQ(Labels, 3);

	// The "Chat Set" tab opens the filter window; a press on a row switches that channel and is
	// the HUD's, as is a press elsewhere on the window.
	Hud->bChatInputOpen = false;
	const FVormekHudRect ChatSet = VormekHUD::GetChatTabRect(FVector2D(1280.0, 720.0), 0);
	ASSERT_TRUE(Hud->HandlePointerPress(FVector2D(ChatSet.X + 5.0, ChatSet.Y + 5.0)));
	ASSERT_TRUE(Hud->bChatFilterOpen);
	// Drawing fills ChatFilterRegions with one row for each of the channels 0 to 5. The press
	// below is tested against these rows, so the window must be drawn before it.
	DrawFrame();
	ASSERT_EQ(Hud->ChatFilterRegions.size(), 6u);
	// An offset other than 0 makes it visible that switching a channel scrolls back to the newest
	// line.
	Hud->ChatScrollOffset = 2;
	const FVormekHudRect Party = Hud->ChatFilterRegions[2];
	EXPECT_TRUE(Hud->HandlePointerPress(FVector2D(Party.X + 10.0, Party.Y + 5.0)));
	EXPECT_FALSE(Hud->ChatChannelFilters[2]);
	EXPECT_EQ(Hud->ChatScrollOffset, 0);
	EXPECT_EQ(Shown(), "013456");
	DrawFrame();
	EXPECT_TRUE(Drew("[ ] Party"));
	// The point is 4 pixels inside the window's corner, above the rows. The press is taken, but
	// channel 2 stays switched off.
	EXPECT_TRUE(Hud->HandlePointerPress(FVector2D(Hud->ChatFilterRect.X + 4.0, Hud->ChatFilterRect.Y + 4.0)))
		<< "the window's heading is no way through to the world";
	EXPECT_FALSE(Hud->ChatChannelFilters[2]);
}

TEST_F(FHudFrameTest, ChatWindowShowsEightLinesFromTheOffset)
{
	for (int32 Line = 0; Line < 10; ++Line)
	{
		Hud->AddHudMessage("linha " + std::to_string(Line), FLinearColor::White, 0);
	}
	// Picks the test's own lines out of the frame by their prefix and keeps the number after it,
	// in drawing order. The tabs and other panels draw texts too.
	auto ShownLines = [this]
	{
		std::vector<std::string> Lines;
		for (const std::string& Text : Texts())
		{
			if (Text.rfind("linha ", 0) == 0)
			{
				Lines.push_back(Text.substr(6));
			}
		}
		return Lines;
	};
	DrawFrame();
	EXPECT_EQ(ShownLines(), (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2"})) << "newest first";
	Hud->ChatScrollOffset = 5;
	DrawFrame();
	EXPECT_EQ(Hud->ChatScrollOffset, 2) << "no further back than the oldest line";
	EXPECT_EQ(ShownLines(), (std::vector<std::string>{"7", "6", "5", "4", "3", "2", "1", "0"}));
}

TEST_F(FHudFrameTest, MainWindowsDrawAndRecordTheirPlace)
{
	// Places expected in a 1280 x 720 viewport. Windows 32 and 43 end 4 pixels from the right edge
	// (1022 + 254 = 1276, 876 + 400 = 1276); 34 and 35 are centred on 640 (471 + 169, 440 + 200).
	const struct
	{
		uint8 Window;
		FVormekHudRect Rect;
	} Cases[] = {
		{32, FVormekHudRect(1022.0, 10.0, 254.0, 446.0)},
		{34, FVormekHudRect(471.0, 108.0, 338.0, 475.0)},
		{43, FVormekHudRect(876.0, 10.0, 400.0, 430.0)},
		{35, FVormekHudRect(440.0, 108.0, 400.0, 185.0)},
	};
	for (const auto& Case : Cases)
	{
		Hud->MainWindow = Case.Window;
		DrawFrame();
		// The window's number is cast because a uint8 would be printed as a character.
		EXPECT_EQ(Hud->MainWindowRect, Case.Rect) << int32(Case.Window);
	}
	// Window 35 from the last case is still open: its bottom is at 108 + 185 = 293, so the button
	// starts at 259.
	EXPECT_EQ(Hud->QuitButtonRect.Y + 34.0, Hud->MainWindowRect.Y + Hud->MainWindowRect.H);
	EXPECT_TRUE(Drew("Sair do jogo"));
	// The action of the window that is already open closes it and returns false. The left side
	// runs first, so MainWindow is looked at after the action.
	EXPECT_TRUE(Hud->HandleShortcutAction(35) == false && !Hud->MainWindow.has_value());

	Hud->MainWindow = 31;
	Character->Attributes.FreePoints = 0;
	DrawFrame();
	EXPECT_FALSE(Hud->bCanSpendPoints);
	EXPECT_TRUE(Drew("6 - 12")) << "an unarmed character without bonuses";
	Character->Prana = 1234567;
	DrawFrame();
	EXPECT_TRUE(Drew("1.234.567"));

	// The value drawn in a 60 x 17 value box of the window, and its text.
	const auto ValueIn = [this](float BoxX, float RowY) -> const FCanvasTextItem*
	{
		// Finds the first nearly opaque text whose top left corner lies in the box, with both
		// offsets counted from the window's corner. It relies on the rectangle recorded by the
		// last draw and gives null when the box is empty.
		const FVormekHudRect& Window = Hud->MainWindowRect;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
			if (Text != nullptr && Text->Color.A > 0.99f && Text->Position.X >= Window.X + BoxX &&
				Text->Position.X < Window.X + BoxX + 60.0 && Text->Position.Y >= Window.Y + RowY &&
				Text->Position.Y < Window.Y + RowY + 17.0)
			{
				return Text;
			}
		}
		return nullptr;
	};
	// The rows show what combat reckons with: muscle and a flat buff on the damage, the running
	// defense buff on the worn defense, the resist buff on each element.
	const double Now = World->GetTimeSeconds();
	// Damage was 6 - 12 before this. The flat buff adds 5 and the remaining 10 come with the
	// muscle, which gives 21 - 27.
	Character->Attributes.Muscle = 40;
	Character->SetAttackFlatBuffWindow(3017, Now, Now + 60.0, 5);
	// The worn 100 and the buff's 50 make the 150 expected below.
	Character->EquipmentStats.Defense = 100;
	Character->SetDefenseBuffWindow(3016, Now, Now + 60.0, 50);
	// The last value counts for each element shown: 17 + 3 = 20 in the first resist row and 0 + 3
	// = 3 in the two others.
	Character->SetResistBuffWindow(3010, Now, Now + 60.0, 17, 0, 0, 3);
	DrawFrame();
	const struct
	{
		float BoxX;
		float RowY;
		const char* Text;
	} Rows[] = {{273.0f, 168.0f, "21 - 27"}, {110.0f, 210.0f, "150"}, {110.0f, 375.0f, "20"}, {273.0f, 375.0f, "3"},
		{110.0f, 396.0f, "3"}};
	for (const auto& Row : Rows)
	{
		const FCanvasTextItem* Text = ValueIn(Row.BoxX, Row.RowY);
		ASSERT_NE(Text, nullptr) << Row.Text;
		EXPECT_EQ(Text->Text, Row.Text);
	}
	// A value wider than its box is drawn smaller, so that it stays inside.
	const FCanvasTextItem* Life = ValueIn(110.0f, 168.0f);
	ASSERT_NE(Life, nullptr);
	EXPECT_EQ(Life->Text, "500 / 800");
	float Width = 0.0f;
	float Height = 0.0f;
	AVormekHUD::GetHudFont()->GetStringSize(Life->Text, Width, Height);
	// The text may take 50 of the box's 60 pixels. Starting at least 5 pixels in, at 115, it
	// leaves the same margin on the right when it fills the limit.
	EXPECT_LE(Width * Life->Scale.X, 50.01);
	EXPECT_GE(Life->Position.X, Hud->MainWindowRect.X + 115.0) << "clear of the label cell";
	Hud->MainWindow = 33;
	DrawFrame();
	EXPECT_TRUE(Drew("Ainda nao disponivel nesta versao."));
	EXPECT_FALSE(Hud->ResolutionButtonRect.IsPresent());
}

TEST_F(FHudFrameTest, InventoryShowsStacksAndThePageState)
{
	// Seven pieces of item 7101 in cell 3, the cell the pointer is put on below.
	ASSERT_TRUE(Character->Inventory->ReplaceSlots({{0, 3, 7101, 7, "{}"}}));
	Hud->MainWindow = 32;
	DrawFrame();
	EXPECT_TRUE(Drew("7")) << "a stack shows its size";
	EXPECT_TRUE(Drew("Personal Inventory (I)  Armazem: 0"));
	const std::string Name = VormekItems::GetItemCatalog().GetItemName(7101);
	EXPECT_TRUE(Drew(Str::Left16(Name, 2))) << "an item without an icon shows its lettered square";

	// Hovered, its tooltip lines stand one font line apart, so that none runs into the next.
	const FVector2D Cell = FVector2D(Hud->MainWindowRect.X, Hud->MainWindowRect.Y) + VormekHUD::GetBagCellPosition(3);
	// The cell's position is relative to the window, whose place is known from the draw above. The
	// point lies 10 pixels inside the cell, and the tooltip appears in the next frame.
	Controller->SetMousePosition(float(Cell.X + 10.0), float(Cell.Y + 10.0));
	DrawFrame();
	std::vector<double> Tops;
	bool bInTooltip = false;
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
		// The tooltip begins at its heading, the name with "  x7". Texts drawn earlier in the
		// frame are passed over, and from there on the scale of 0.68 picks out its lines.
		bInTooltip = bInTooltip || (Text != nullptr && Text->Text == Name + "  x7");
		if (bInTooltip && Text != nullptr && std::abs(Text->Scale.X - 0.68) < 1e-6)
		{
			Tops.push_back(Text->Position.Y);
		}
	}
	// With fewer than two lines the loop below would compare nothing and still pass.
	ASSERT_GE(Tops.size(), 2u);
	const double LineHeight = AVormekHUD::GetHudFont()->GetMaxCharHeight() * 0.68;
	for (size_t Line = 1; Line < Tops.size(); ++Line)
	{
		EXPECT_GE(Tops[Line] - Tops[Line - 1], LineHeight) << Line;
	}
	Hud->BagPage = 1;
	// An end time of 0 lies long in the past, so the second bag page counts as locked.
	Character->ItemState.BagUntilUnix = 0;
	DrawFrame();
	EXPECT_TRUE(Drew("Personal Inventory (II - Travada)  Armazem: 0"));
}

TEST_F(FHudFrameTest, ViewsOnlyAnOpenPersonalShop)
{
	AVormekCharacter* Seller = World->SpawnActor<AVormekCharacter>();
	// Storage is open beforehand so that both outcomes can be seen: a refused view leaves it open,
	// a successful one closes it.
	Hud->bStorageOpen = true;
	Hud->ViewPersonalShop(Seller);
	EXPECT_FALSE(Hud->ViewedShopSeller.IsValid()) << "a player without an open shop changes nothing";
	EXPECT_TRUE(Hud->bStorageOpen);
	Seller->bPersonalShopOpen = true;
	Seller->PersonalShopTitle = "Pocoes";
	Hud->ViewPersonalShop(Seller);
	EXPECT_EQ(Hud->ViewedShopSeller.Get(), Seller);
	EXPECT_FALSE(Hud->bStorageOpen);
	DrawFrame();
	EXPECT_TRUE(Drew("[Loja: Pocoes]")) << "the shop label over the seller's plate";
}

TEST_F(FHudFrameTest, ADialogThatClosesItselfGivesThePortalItsHintInTheSameFrame)
{
	const std::vector<FVormekPortalDef>& Portals = VormekPortals::GetPortalCatalog().Portals;
	// Takes the first portal in the catalog that has both a focus point and somewhere to go, so
	// the test is not tied to one id.
	const auto Portal = std::find_if(Portals.begin(), Portals.end(),
		[](const FVormekPortalDef& Entry) { return Entry.bHasFocus && !Entry.Links.empty(); });
	ASSERT_NE(Portal, Portals.end());
	const FVector2D Centre = Portal->Area.GetCenter();
	Character->ZoneId = Portal->Zone;
	Character->SetActorLocation(FVector(Centre.X, Centre.Y, Portal->Focus.Z));
	// Looking up at the crystal's hint.
	Controller->SetControlRotation(FRotator(80.0, 0.0, 0.0));
	// The NPC of the dialog is not in this world: the NPC windows close the dialog.
	Hud->DialogNpcId = 999999;
	// The frame starts with a dialog open and must end with the portal's hint drawn. That works
	// only if the dialog is closed before the same frame decides on the hint; in the other order
	// the hint would come one frame late.
	DrawFrame();
	EXPECT_EQ(Hud->DialogNpcId, 0);
	EXPECT_TRUE(Drew("Clique no cristal para ver os portais"));

	// Teleport rows keep a long destination name clear of its cost, and a cost with its level
	// inside the row.
	for (const int32 PortalId : {101, 132})
	{
		const FVormekPortalDef* Standing = VormekPortals::GetPortalCatalog().FindPortal(PortalId);
		ASSERT_NE(Standing, nullptr);
		Character->ZoneId = Standing->Zone;
		const FVector2D Middle = Standing->Area.GetCenter();
		Character->SetActorLocation(FVector(Middle.X, Middle.Y, Standing->Focus.Z));
		Hud->TeleportPortalId = PortalId;
		DrawFrame();
		ASSERT_GE(Hud->TeleportRows.size(), 2u) << PortalId;
		// Skips to the heading of the teleport window. Texts drawn before it may stand at the same
		// height as a row and would be counted as part of it. Without a heading no spans are
		// gathered and the count check below fails.
		int32 First = 0;
		while (First < Recorder.Num() &&
			!(Recorder.Get<FCanvasTextItem>(First) && Recorder.Get<FCanvasTextItem>(First)->Text == "Teleporte"))
		{
			++First;
		}
		for (const FVormekHudHitRow& Row : Hud->TeleportRows)
		{
			std::vector<std::pair<double, double>> Spans;
			for (int32 Index = First; Index < Recorder.Num(); ++Index)
			{
				const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
				// A text belongs to the row that holds its top edge. The lower bound is included
				// and the upper one is not, so a text on the border of two touching rows counts
				// for one of them.
				if (Text != nullptr && Text->Position.Y >= Row.Rect.Y && Text->Position.Y < Row.Rect.Y + Row.Rect.H)
				{
					float Width = 0.0f;
					float Height = 0.0f;
					AVormekHUD::GetHudFont()->GetStringSize(Text->Text, Width, Height);
					Spans.emplace_back(Text->Position.X, Text->Position.X + Width * Text->Scale.X);
				}
			}
			// Sorted by left edge, the name comes first and the cost second, in whatever order
			// they were drawn.
			std::sort(Spans.begin(), Spans.end());
			// A row whose value is 0 has a single text; the others have a name and a cost.
			ASSERT_EQ(Spans.size(), Row.Value == 0 ? 1u : 2u) << PortalId << " row " << Row.Value;
			EXPECT_GE(Spans.front().first, Row.Rect.X) << Row.Value;
			EXPECT_LE(Spans.back().second, Row.Rect.X + Row.Rect.W) << Row.Value;
			if (Spans.size() == 2)
			{
				EXPECT_LE(Spans[0].second, Spans[1].first) << "the name ends before the cost, row " << Row.Value;
			}
		}
	}
}

TEST_F(FHudFrameTest, StatusAndTargetPanelsShowRunningEffects)
{
	const double Now = World->GetTimeSeconds();
	// Remaining time is rounded up to whole seconds: 4.2 shows as 5s, 65.2 becomes 66 and shows as
	// 1:06, and 0.3 shows as 1s, so a running effect never reads as zero.
	Character->StunEndsAt = Now + 4.2;
	Character->StunCode = 2020;
	Character->SlowEndsAt = Now + 65.2;
	Character->ClassId = 2;
	Character->Level = 9;
	Character->CharacterName = "Yaksa9";
	FVormekStatus Elixir;
	Elixir.SkillId = 100;
	// The time is held at the greatest int32, 2147483647 seconds. That is 35791394 full minutes
	// and 7 seconds, the 35791394:07 expected below.
	Elixir.Until = Now + 1.0e12;
	Character->ItemState.Buffs = {Elixir};
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>();
	Monster->DisplayName = "Lobo";
	Monster->Level = 12;
	FVormekStatus Poison;
	Poison.SkillId = 3245;
	Poison.Until = Now + 0.3;
	// Ended one second ago but still in the monster's list, so the panel itself has to leave it
	// out.
	FVormekStatus Gone;
	Gone.SkillId = 3246;
	Gone.Until = Now - 1.0;
	Monster->Statuses = {Poison, Gone};
	Character->SelectedTarget = Monster;
	DrawFrame();
	EXPECT_TRUE(Drew("Dormindo  5s"));
	EXPECT_TRUE(Drew("Lento  1:06"));
	EXPECT_TRUE(Drew("Lobo  Nv 12"));
	EXPECT_TRUE(Drew("1s")) << "a status with 0.3 s left";
	EXPECT_TRUE(Drew(Printf("%s  35791394:07", VormekItems::GetItemCatalog().GetItemName(100))))
		<< "an end time far ahead is held at the longest time the panel can show";
	EXPECT_TRUE(Drew("Yaksa  Nv 9")) << "without a joined name the row shows the tribe and level";
	UVormekGameInstance* Instance = NewObject<UVormekGameInstance>();
	Instance->JoinedCharacterName = "Entrou01";
	World->SetGameInstance(Instance);
	DrawFrame();
	// The instance is taken off the world again right after the draw. The checks that follow read
	// the recorded frame and no longer need it.
	World->SetGameInstance(nullptr);
	EXPECT_TRUE(Drew("Entrou01")) << "the name row shows the name the player entered the game with";
	const std::vector<std::string> All = Texts();
	EXPECT_EQ(std::count(All.begin(), All.end(), "Efeitos no alvo"), 1) << "an ended status is not shown";
	// The first effect line stands right of the panel, the next one 26 pixels lower.
	const FCanvasTextItem* Stun = nullptr;
	const FCanvasTextItem* Slow = nullptr;
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
		{
			Stun = Text->Text == "Dormindo  5s" ? Text : Stun;
			Slow = Text->Text == "Lento  1:06" ? Text : Slow;
		}
	}
	ASSERT_TRUE(Stun != nullptr && Slow != nullptr);
	EXPECT_EQ(Stun->Position, FVector2D(732.0, 3.0));
	EXPECT_EQ(Slow->Position, FVector2D(732.0, 29.0));
}

TEST_F(FHudFrameTest, TheCursorPictureSaysWhatAClickOnTheWorldUnderItWouldDo)
{
	enum class EThing
	{
		None,
		Npc,
		Monster,
		DeadMonster,
		Item
	};
	// Each thing stands ahead of the player; the pointer goes to its point on the screen (an NPC's
	// head, an item's point, a monster's middle), and with a window open there, onto the window.
	const struct
	{
		// Raise goes from the actor's location to the aimed point. For the NPC (-90 + 90) and the
		// item (-40 + 40) it comes out level with the player. The monster with a window open
		// stands 800 units to the side, so that it falls under the inventory at the right of the
		// screen.
		EThing Thing;
		FVector Offset;
		double Raise;
		std::optional<uint8> Window;
		const char* Picture;
		FVector2D Size;
	} Cases[] = {
		{EThing::Npc, FVector(600.0, 0.0, -90.0), 90.0, {}, "Cursor_Npc", FVector2D(36.0, 36.0)},
		{EThing::Monster, FVector(600.0, 0.0, 0.0), 0.0, {}, "Cursor_Sword", FVector2D(36.0, 36.0)},
		{EThing::DeadMonster, FVector(600.0, 0.0, 0.0), 0.0, {}, "Cursor_Normal", FVector2D(24.0, 48.0)},
		{EThing::Item, FVector(600.0, 0.0, -40.0), 40.0, {}, "Cursor_Hand", FVector2D(44.0, 44.0)},
		{EThing::Monster, FVector(600.0, 800.0, 0.0), 0.0, uint8(32), "Cursor_Normal", FVector2D(24.0, 48.0)},
		{EThing::None, FVector(600.0, 0.0, -80.0), 0.0, {}, "Cursor_Normal", FVector2D(24.0, 48.0)},
	};
	Controller->bShowMouseCursor = true;
	const FVector At = Character->GetActorLocation();
	for (const auto& Case : Cases)
	{
		const FVector Location = At + Case.Offset;
		AActor* Thing = nullptr;
		switch (Case.Thing)
		{
			case EThing::Npc:
				Thing = World->SpawnActor<AVormekNpc>(Location, FRotator::ZeroRotator);
				break;
			case EThing::Monster:
			case EThing::DeadMonster:
			{
				AVormekMonster* Monster = World->SpawnActor<AVormekMonster>(Location, FRotator::ZeroRotator);
				Monster->Vitals.Health = Case.Thing == EThing::DeadMonster ? 0 : 100;
				Thing = Monster;
				break;
			}
			case EThing::Item:
				Thing = World->SpawnActor<AVormekDroppedItem>(Location, FRotator::ZeroRotator);
				break;
			case EThing::None:
				break;
		}
		FVector2D Screen;
		ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Location + FVector(0.0, 0.0, Case.Raise), Screen));
		// Whole pixels convert to float and back without loss, so the cursor's position can be
		// compared exactly below.
		const FVector2D Pointer(std::round(Screen.X), std::round(Screen.Y));
		Controller->SetMousePosition(static_cast<float>(Pointer.X), static_cast<float>(Pointer.Y));
		// A case without a window assigns an empty value, which also closes the window of the case
		// before it.
		Hud->MainWindow = Case.Window;
		DrawFrame();
		if (Case.Window.has_value())
		{
			// Checked after the draw, which records the window's place. If the window missed the
			// pointer, the case would no longer test that a window hides the monster.
			ASSERT_TRUE(Hud->IsPointOverHud(Pointer)) << "the window lies over the monster";
		}
		// The cursor is the frame's last picture, on top of every window.
		const FCanvasTileItem* Cursor = Recorder.Get<FCanvasTileItem>(Recorder.Num() - 1);
		ASSERT_TRUE(Cursor != nullptr && Cursor->Texture != nullptr) << Case.Picture;
		EXPECT_EQ(Cursor->Texture->GetName(), Case.Picture);
		EXPECT_EQ(Cursor->Position, Pointer) << Case.Picture;
		EXPECT_EQ(Cursor->Size, Case.Size) << Case.Picture;
		EXPECT_EQ(Controller->CurrentMouseCursor, EMouseCursor::None) << "the picture takes the system cursor's place";
		if (Thing != nullptr)
		{
			// The next thing stands at much the same point of the screen; one left behind could
			// decide its cursor.
			Thing->Destroy();
		}
	}
}

// Works on the window table alone, without a world or a HUD. The steps build on each other: the
// windows opened and placed first are the ones later dragged and closed.
TEST(HudWindowTable, OpensStacksAndAnswersNoWindowApartFromTheDialog)
{
	FVormekHudWindowTable Table;
	const uint8 Dialog = static_cast<uint8>(EVormekNpcWindow::NpcDialog);
	const uint8 Shop = static_cast<uint8>(EVormekNpcWindow::NpcShop);
	EXPECT_EQ(Table.GetWindowAt(FVector2D(50.0, 50.0)), FVormekHudWindowTable::NoWindow);
	Table.SetWindowOpen(Dialog, true);
	Table.GetWindow(Dialog).Frame = FVormekHudRect(10.0, 20.0, 100.0, 100.0);
	EXPECT_EQ(Table.GetWindowAt(FVector2D(50.0, 50.0)), Dialog) << "the dialog is told from no window";
	// y = 12 is 8 pixels above the frame's top at 20 and still counts as the window.
	EXPECT_EQ(Table.GetWindowAt(FVector2D(50.0, 12.0)), Dialog) << "the strip above the frame";
	EXPECT_EQ(Table.GetWindowAt(FVector2D(500.0, 500.0)), FVormekHudWindowTable::NoWindow);

	Table.SetWindowOpen(Shop, true);
	Table.GetWindow(Shop).Frame = FVormekHudRect(40.0, 40.0, 100.0, 100.0);
	// The two frames overlap from (40, 40) to (110, 120), so the point lies in both and the one
	// opened later must answer. ZOrder lists the windows from back to front.
	EXPECT_EQ(Table.GetWindowAt(FVector2D(60.0, 60.0)), Shop) << "the window on top";
	Table.SetWindowOpen(Dialog, true);
	EXPECT_EQ(Table.ZOrder, (std::vector<uint8>{Dialog, Shop})) << "opening an open window does not raise it";

	// The grab point is 5 pixels above the shop's frame, in its strip. Moving the pointer from
	// (45, 35) to (55, 45) gives the offset of (10, 10).
	EXPECT_TRUE(Table.BeginWindowDrag(Shop, FVector2D(45.0, 35.0), false));
	Table.UpdateWindowDrag(FVector2D(55.0, 45.0));
	EXPECT_EQ(Table.GetWindow(Shop).DragOffset, FVector2D(10.0, 10.0));
	Table.CloseHudWindow(Dialog);
	EXPECT_TRUE(Table.bDragging) << "closing another window keeps the drag";
	Table.CloseHudWindow(Shop);
	EXPECT_FALSE(Table.bDragging);
	EXPECT_TRUE(Table.ZOrder.empty());
	EXPECT_EQ(Table.GetWindow(Shop).Frame, FVormekHudRect());

	// Centred in the viewport and kept inside its margins.
	EXPECT_EQ(Table.GetWindowOrigin(Shop, FVector2D(1280.0, 720.0), FVector2D(296.0, 468.0)), FVector2D(492.0, 126.0));
	// Centring gives (1280 - 296) / 2 = 492 and (720 - 468) / 2 = 126 in the large viewport. In
	// this one it would give -48 and -134, so the window is held at the margins, 4 from the left
	// and 14 from the top.
	EXPECT_EQ(Table.GetWindowOrigin(Shop, FVector2D(200.0, 200.0), FVector2D(296.0, 468.0)), FVector2D(4.0, 14.0));
}

TEST(HudSkillTooltip, LevelBlocksUseTheSkillsOwnWording)
{
	FVormekSkillDef Skill;
	FVormekSkillLevelDef Level;
	Level.Req = 20;
	Level.Tp = 35;
	Level.Cd = 1500;
	// Effects, DurationsMs and Functions go together by index. The first mask, 0x300, has two bits
	// set and yields two names. The two equal defense effects differ in the rest: function 1 with
	// 30000 ms reads "+15% por 30 s", function 0 with no duration reads "+15".
	Level.Effects = {{2241, 0x300, 0}, {4330, 15, 0}, {4330, 15, 0}};
	Level.DurationsMs = {12000, 30000, 0};
	Level.Functions = {0, 1, 0};
	Skill.Levels = {Level, Level};
	const FVormekSkillCatalog Catalog;
	std::vector<std::string> Lines;
	// The last argument is an index from 0, so 1 is the second entry of Levels and is written as
	// level 2. The recharge of 1500 ms is written as 1.5 s.
	AVormekHUD::AppendSkillLevelLines(Lines, Skill, 3247, Catalog, "Proximo", 1);
	EXPECT_EQ(Lines,
		(std::vector<std::string>{"Proximo (nivel 2, requer nivel 20)", "  Protecao original (12s): atordoamento, sono",
			"  Defesa +15% por 30 s", "  Defesa +15", "  TP 35   Recarga 1.5 s"}));

	Skill.bPassive = true;
	Skill.Levels[0].Tp = 0;
	Skill.Levels[0].Cd = 0;
	// The durations and functions stay filled, but without effects they add no lines. With TP and
	// recharge at 0 the cost line goes too, and the heading is left alone.
	Skill.Levels[0].Effects = {};
	// The function appends to the list it is given, so the lines of the first block must be
	// cleared.
	Lines.clear();
	AVormekHUD::AppendSkillLevelLines(Lines, Skill, 1, Catalog, "Atual", 0);
	EXPECT_EQ(Lines, (std::vector<std::string>{"Atual (nivel 1, requer nivel 20)"})) << "a free passive has no cost";
}
