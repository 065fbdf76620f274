/*
 * Checks the HUD's drawing helpers by calling them directly and reading back the canvas items they
 * leave in a recorder. The base fixture spawns a HUD in a bare world and hands it the recording
 * canvas; derived fixtures add a temporary project folder with pictures, or shortcuts for reading
 * a text field. Tests pick items by index, so the order in which a helper draws is part of what is
 * checked. The record grows until it is reset, and counts cover everything drawn since then.
 * Layout, title, money and help text functions are called without a HUD, with fixed numbers.
 */
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDLayout.h"
#include "Hud/VormekShortcuts.h"

#include "Canvas/CanvasRecorder.h"
#include "Canvas/Font.h"
#include "Canvas/ImageUtils.h"
#include "Canvas/Texture2D.h"
#include "Core/DateTime.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace
{
// A HUD in an isolated world, drawing into a recording canvas.
class FHudDrawingTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		ASSERT_NE(World, nullptr);
		Hud = World->SpawnActor<AVormekHUD>();
		ASSERT_NE(Hud, nullptr);
		Canvas.Init(1024, 768, &Recorder);
		// No frame is drawn by the engine here, so the canvas must be set by hand before a helper
		// is called.
		Hud->Canvas = &Canvas;
	}

	void TearDown() override
	{
		// The clock override is process-wide and the text field tests set it. Clearing it before
		// the world check means it is undone even when no world was made.
		FPlatformTime::SetSecondsOverride({});
		if (World != nullptr)
		{
			World->DestroyWorld(false);
		}
	}

	// Get gives null for an item of another type, so this keeps the texts in drawing order. The
	// pointers lead into the recorder: fetch a new list after each Reset.
	std::vector<const FCanvasTextItem*> Texts() const
	{
		std::vector<const FCanvasTextItem*> Result;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
			{
				Result.push_back(Text);
			}
		}
		return Result;
	}

	std::vector<const FCanvasTileItem*> Tiles() const
	{
		std::vector<const FCanvasTileItem*> Result;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			if (const FCanvasTileItem* Tile = Recorder.Get<FCanvasTileItem>(Index))
			{
				Result.push_back(Tile);
			}
		}
		return Result;
	}

	UWorld* World = nullptr;
	AVormekHUD* Hud = nullptr;
	FCanvasRecorder Recorder;
	// The HUD holds a pointer to this member, which in turn writes to Recorder. Both outlive the
	// world, since TearDown destroys it before the fixture's members go.
	UCanvas Canvas;
};

// A project folder of its own with a few interface pictures.
class FHudTextureTest : public FHudDrawingTest
{
protected:
	void SetUp() override
	{
		FHudDrawingTest::SetUp();
		// One folder per process and test: the tests run side by side as separate processes.
		Project = std::filesystem::temp_directory_path() /
			("vormek-hud-" + std::to_string(getpid()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		// Process ids come round again, so a folder left by an earlier run may carry the same
		// name.
		std::filesystem::remove_all(Project);
		// One 79 by 19 image serves all three files, including those named 14X14. The tests tell
		// the pictures apart by texture pointer, not by content.
		const FRgbaImage Image(79, 19, FColor(200, 180, 120, 255));
		ASSERT_TRUE(FImageUtils::SavePng(Image, (Project / "Content/UI/Hud/UI_Box03_79X19.png").string()));
		ASSERT_TRUE(FImageUtils::SavePng(Image, (Project / "Content/UI/Hud/UI_Button24_O_14X14.png").string()));
		ASSERT_TRUE(FImageUtils::SavePng(Image, (Project / "Content/UI/Hud/UI_Button24_N_14X14.png").string()));
		// The engine font lives in the project too: load it before moving the project.
		ASSERT_NE(AVormekHUD::GetHudFont(), nullptr);
		FPaths::SetProjectDirOverride(Project.string());
	}

	void TearDown() override
	{
		// Lifts the override before the folder it points to is deleted.
		FPaths::SetProjectDirOverride("");
		std::filesystem::remove_all(Project);
		FHudDrawingTest::TearDown();
	}

	std::filesystem::path Project;
};

TEST_F(FHudTextureTest, EachPictureIsReadOnceWhateverTheCaseAndAMissOnceWithOneWarning)
{
	// A picture that is there but does not decode (damaged on disk) is named once too.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24),
		(Project / "Content/UI/Hud/UI_Damaged.png").string()));
	FScopedLogCapture Log(ELogVerbosity::Warning);
	UTexture2D* Box = Hud->GetHudTexture("UI_Box03_79X19");
	ASSERT_NE(Box, nullptr);
	EXPECT_EQ(Box->GetSizeX(), 79);
	// With the file gone, the lookup in lower case can only succeed from the cache.
	std::filesystem::remove(Project / "Content/UI/Hud/UI_Box03_79X19.png");
	EXPECT_EQ(Hud->GetHudTexture("ui_box03_79x19"), Box);

	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		EXPECT_EQ(Hud->GetHudTexture("MoveArrow"), nullptr);
		EXPECT_EQ(Hud->GetHudTexture("UI_Damaged"), nullptr);
	}
	// The box, the missing picture and the damaged one. Failures take an entry too, and the
	// lower-case spelling added none.
	EXPECT_EQ(Hud->GetCachedTextureCount(), 3);
	// The HUD of the next visit to the front end tries again and says nothing more.
	AVormekHUD* Next = World->SpawnActor<AVormekHUD>();
	EXPECT_EQ(Next->GetHudTexture("MoveArrow"), nullptr);
	EXPECT_EQ(Next->GetHudTexture("UI_Damaged"), nullptr);
	// Each bad name was looked up four times, three on the first HUD and once on the second, yet
	// is reported once. The list is compared whole, so the order of the first lookups counts as
	// well.
	EXPECT_EQ(Log.Messages(),
		(std::vector<std::string>{"Textura do fluxo de entrada ausente: UI/Hud/MoveArrow.png (na pasta de conteudo)",
			"Textura do fluxo de entrada danificada (nao e um PNG legivel): UI/Hud/UI_Damaged.png (na pasta de "
			"conteudo)"}));
}

TEST_F(FHudTextureTest, ButtonBoxStretchesOnlyTheMiddleAndDrawsItsTileWithoutTheImage)
{
	// Four tiles are expected: a plain backing without texture, then left cap, middle and right
	// cap.
	Hud->DrawButtonBox(10, 20, 100, 19, true);
	std::vector<const FCanvasTileItem*> Drawn = Tiles();
	ASSERT_EQ(Drawn.size(), 4u);
	EXPECT_FLOAT_EQ(Drawn[0]->Color.A, 0.9f);
	EXPECT_EQ(Drawn[0]->Texture, nullptr);
	// A cap is 4 pixels of the 79-pixel image. At a width of 100 the middle is 100 - 2 * 4 = 92
	// wide, and the right cap starts at 10 + 100 - 4 = 106.
	const double U = 4.0 / 79.0;
	EXPECT_EQ(Drawn[1]->Size, FVector2D(4, 19));
	EXPECT_DOUBLE_EQ(Drawn[1]->UV1.X, U);
	EXPECT_EQ(Drawn[2]->Position, FVector2D(14, 20));
	EXPECT_EQ(Drawn[2]->Size, FVector2D(92, 19));
	EXPECT_DOUBLE_EQ(Drawn[2]->UV0.X, U);
	EXPECT_DOUBLE_EQ(Drawn[2]->UV1.X, 1.0 - U);
	EXPECT_EQ(Drawn[3]->Position, FVector2D(106, 20));

	// Narrow: caps of half the width, an empty middle.
	Recorder.Reset();
	Hud->DrawButtonBox(0, 0, 6, 19, true);
	Drawn = Tiles();
	ASSERT_EQ(Drawn.size(), 4u);
	// Half of 6 is less than the usual 4, so the caps shrink to 3 each. The middle is still drawn
	// with width 0, which keeps the count at four.
	EXPECT_EQ(Drawn[1]->Size, FVector2D(3, 19));
	EXPECT_EQ(Drawn[2]->Size, FVector2D(0, 19));

	Recorder.Reset();
	Hud->DrawButtonBox(0, 0, 80, 19, false); // its image is missing
	Drawn = Tiles();
	// Only the backing is left, so a button stays visible when its picture cannot be loaded.
	ASSERT_EQ(Drawn.size(), 1u);
	EXPECT_FLOAT_EQ(Drawn[0]->Color.A, 0.55f);
}

TEST_F(FHudTextureTest, CloseKnobShowsItsHoverPictureAroundTheKnob)
{
	const FVormekHudRect Window(100, 200, 338, 475);
	const FVormekHudRect Knob = VormekHUD::GetCloseButtonRect(Window);
	// The knob sits on top of the frame: 186 + 14 = 200 is the window's upper edge, and 421 + 14 =
	// 435 ends 3 short of its right edge at 438.
	EXPECT_EQ(Knob, FVormekHudRect(421, 186, 14, 14));
	UTexture2D* Hover = Hud->GetHudTexture("UI_Button24_O_14X14");
	UTexture2D* Normal = Hud->GetHudTexture("UI_Button24_N_14X14");
	// Finds the knob by exact position and size, because the frame draws other tiles as well. Null
	// means that no such tile was drawn or that it has no texture.
	const auto KnobPicture = [&]() -> const UTexture2D*
	{
		for (const FCanvasTileItem* Tile : Tiles())
		{
			if (Tile->Position == FVector2D(Knob.X, Knob.Y) && Tile->Size == FVector2D(14, 14))
			{
				return Tile->Texture;
			}
		}
		return nullptr;
	};

	Hud->bPointerHeld = true;
	Hud->PointerPosition = FVector2D(Knob.X - 2, Knob.Y + 5); // outside the knob, inside the margin
	Hud->DrawWindowFrame(100, 200, 338, 475, "Inventario", 3);
	EXPECT_EQ(KnobPicture(), Hover);

	Recorder.Reset();
	// Inside the window but far from the knob, so hovering the window alone must not light it.
	Hud->PointerPosition = FVector2D(300, 400);
	Hud->DrawWindowFrame(100, 200, 338, 475, "Inventario", 3);
	EXPECT_EQ(KnobPicture(), Normal);
	const std::vector<const FCanvasTextItem*> Drawn = Texts();
	ASSERT_EQ(Drawn.size(), 1u);
	EXPECT_EQ(Drawn[0]->Text, "Inventario");
}

TEST_F(FHudTextureTest, VitalBarCutsItsImageToTheFraction)
{
	const FVormekHudRect Bar(10, 20, 164, 15);
	// A part, an overfull bar and an empty one. 0.25 gives a fill 41 wide, 1.5 is held to the full
	// 164, and 0 draws the backing and the label but no fill.
	for (const float Fraction : {0.25f, 1.5f, 0.0f})
	{
		Recorder.Reset();
		Hud->DrawVitalBar("UI_Box03_79X19", Bar, Fraction, "50/200");
		const std::vector<const FCanvasTileItem*> Drawn = Tiles();
		ASSERT_EQ(Drawn.size(), Fraction > 0.0f ? 2u : 1u);
		EXPECT_FLOAT_EQ(Drawn[0]->Color.A, 0.85f);
		if (Fraction > 0.0f)
		{
			const double Cut = std::min(Fraction, 1.0f);
			EXPECT_NEAR(Drawn[1]->Size.X, 164.0 * Cut, 1e-4);
			// The texture is cut by the same fraction as the width, so the picture is cropped and
			// not squeezed.
			EXPECT_NEAR(Drawn[1]->UV1.X, Cut, 1e-6);
		}
		EXPECT_EQ(Texts().size(), 1u);
	}
}

TEST_F(FHudDrawingTest, ScrollingTextBoxScrollsOnlyWhatDoesNotFit)
{
	FVormekHudWindow Window;
	// Stale values that the draw must replace, even though the box turns out too narrow to show
	// any text.
	Window.Scrolls[0] = {3, 7};
	Hud->DrawScrollingTextBox(Window, "um\ndois", 10, 10, 20, 200, FLinearColor::White, 0.7f);
	EXPECT_EQ(Recorder.Num(), 0);
	// The box's own area is recorded although nothing was drawn; the arrow area stays absent.
	EXPECT_EQ(Window.Areas[0], FVormekHudRect(10, 10, 20, 200));
	EXPECT_FALSE(Window.Areas[1].IsPresent());
	EXPECT_EQ(Window.Scrolls[0].Value, 0);
	EXPECT_EQ(Window.Scrolls[0].Max, 0);

	// A box 104 high shows four lines.
	Window.Scrolls[0] = {2, 0};
	Hud->DrawScrollingTextBox(Window, "a\nb\n\nd", 0, 0, 300, 104, FLinearColor::White, 0.7f);
	EXPECT_EQ(Window.Scrolls[0].Max, 0);
	EXPECT_EQ(Window.Scrolls[0].Value, 0);
	EXPECT_FALSE(Window.Areas[1].IsPresent());
	EXPECT_EQ(Texts().size(), 3u); // the empty line keeps its place but draws nothing

	const FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
	// Gives transparent when the glyph was not drawn. Its zero red differs from gold, so a missing
	// arrow reads as an inactive one.
	const auto Arrow = [&](const char* Glyph) -> FLinearColor
	{
		for (const FCanvasTextItem* Text : Texts())
		{
			if (Text->Text == Glyph)
			{
				return Text->Color;
			}
		}
		return FLinearColor::Transparent;
	};
	// Five lines in a box for four leave one step of scrolling. Stored values -4 and 0 become 0,
	// while 1 and 9 become 1, and the corrected value is written back to the window.
	for (const int32 Stored : {-4, 0, 1, 9})
	{
		Recorder.Reset();
		Window.Scrolls[0].Value = Stored;
		Hud->DrawScrollingTextBox(Window, "a\nb\nc\nd\ne", 0, 0, 300, 104, FLinearColor::White, 0.7f);
		const int32 Expected = std::clamp(Stored, 0, 1);
		EXPECT_EQ(Window.Scrolls[0].Max, 1);
		EXPECT_EQ(Window.Scrolls[0].Value, Expected);
		// Both arrows keep 4 units from the edges: 282 + 14 = 296 of 300 across, and the lower one
		// ends at 84 + 16 = 100 of 104.
		EXPECT_EQ(Window.Areas[1], FVormekHudRect(282, 4, 14, 16));
		EXPECT_EQ(Window.Areas[2], FVormekHudRect(282, 84, 14, 16));
		// Gold marks a direction that can still scroll: at 0 only the down arrow is gold, at 1
		// only the up arrow.
		EXPECT_EQ(Arrow("^").R == Gold.R && Arrow("^").B == Gold.B, Expected > 0) << Stored;
		EXPECT_EQ(Arrow("v").R == Gold.R && Arrow("v").B == Gold.B, Expected < 1) << Stored;
	}
}

// A separator is added only after a line that is not one itself. The first call finds an empty
// list and the last finds a separator at its end, so one text and one separator remain.
TEST(HudTooltip, SeparatorsNeverLeadNorRepeat)
{
	std::vector<FVormekTooltipLine> Lines;
	VormekHUD::AddTooltipSeparator(Lines);
	EXPECT_TRUE(Lines.empty());
	VormekHUD::AddTooltipLine(Lines, "Espada", FLinearColor::White);
	VormekHUD::AddTooltipSeparator(Lines);
	VormekHUD::AddTooltipSeparator(Lines);
	ASSERT_EQ(Lines.size(), 2u);
	EXPECT_TRUE(Lines[1].bSeparator);
	EXPECT_FALSE(Lines[0].bSeparator || Lines[0].bTwoColumns);
}

TEST_F(FHudDrawingTest, FramedBoxBorderFollowsTheHeight)
{
	Hud->DrawFramedBox(0, 0, 300, 10, FLinearColor::Black, FLinearColor::White);
	Hud->DrawFramedBox(0, 0, 100, 200, FLinearColor::Black, FLinearColor::White);
	const std::vector<const FCanvasTileItem*> Drawn = Tiles();
	// Five tiles for each box, so the second box begins at index 5 and index 9 is its last. A
	// height of 10 gives a border of 1, a height of 200 one of 4, which puts the right side at 100
	// - 4 = 96.
	ASSERT_EQ(Drawn.size(), 10u);
	EXPECT_EQ(Drawn[1]->Size, FVector2D(300, 1));    // top
	EXPECT_EQ(Drawn[2]->Position, FVector2D(0, 9));  // bottom
	EXPECT_EQ(Drawn[9]->Position, FVector2D(96, 0)); // right of the tall box
	EXPECT_EQ(Drawn[9]->Size, FVector2D(4, 200));
}

TEST_F(FHudDrawingTest, TextsCarryTheShadowAndBoxLabelsKeepTheirInset)
{
	// An empty text records nothing, not even when it is to be centred.
	Hud->DrawTextInBox("", 0, 0, 100, 20, FLinearColor::White, 1.0f, true);
	EXPECT_EQ(Recorder.Num(), 0);
	Hud->DrawTextInBox("Rupiah", 40, 100, 64, 19, FLinearColor::White, 0.66f, false);
	Hud->DrawHudText("Mapa", 200, 50, FLinearColor::White, 0.5f, true);
	const std::vector<const FCanvasTextItem*> Drawn = Texts();
	ASSERT_EQ(Drawn.size(), 2u);
	// A label that is not centred starts 6 units inside its box: 40 + 6.
	EXPECT_EQ(Drawn[0]->Position.X, 46.0);
	EXPECT_TRUE(Drawn[0]->bDropShadow);
	EXPECT_EQ(Drawn[0]->ShadowOffset, FVector2D(1, 1));
	EXPECT_EQ(Drawn[0]->Font, AVormekHUD::GetHudFont());
	float Width = 0;
	float Height = 0;
	Canvas.StrLen(AVormekHUD::GetHudFont(), "Mapa", Width, Height);
	// StrLen measures at full size. At scale 0.5 the text is half as wide, and half of that lies
	// left of the centre, hence a quarter of the measured width.
	EXPECT_NEAR(Drawn[1]->Position.X, 200.0 - Width * 0.25, 1e-4);
	EXPECT_EQ(Drawn[1]->Position.Y, 50.0);
}

TEST_F(FHudDrawingTest, SkillsAndItemsWithoutIconsShowAPlaceholderLabel)
{
	// Items too (the catalog names no icons): a framed square with "?" for an unknown item.
	Hud->DrawItemIcon(987654321, 10, 10, 32, FLinearColor::White);
	ASSERT_EQ(Texts().size(), 1u);
	EXPECT_EQ(Texts()[0]->Text, "?");
	// The five tiles of a framed box, so the place of the icon stays visible.
	EXPECT_EQ(Tiles().size(), 5u);
	Recorder.Reset();

	Hud->DrawSkillIcon(987654321, 10, 10, 32, FLinearColor::White);
	const std::vector<const FCanvasTextItem*> Drawn = Texts();
	ASSERT_EQ(Drawn.size(), 1u);
	EXPECT_EQ(Drawn[0]->Text, "?");
	EXPECT_EQ(Tiles().size(), 5u);

	// Unknown items and skills have no icon and leave the cache alone.
	EXPECT_EQ(Hud->GetItemIcon(987654321), nullptr);
	EXPECT_EQ(Hud->GetSkillIcon(987654321), nullptr);
	EXPECT_EQ(Hud->GetCachedTextureCount(), 0);

	// A catalog skill whose picture is not on disk shows the start of its name.
	Recorder.Reset();
	Hud->DrawSkillIcon(3001, 10, 10, 32, FLinearColor::White);
	ASSERT_EQ(Texts().size(), 1u);
	// Unlike the unknown id above, this one yields two letters. The label has its own colour, with
	// blue at 0.4, although white was passed in.
	EXPECT_EQ(Texts()[0]->Text, "BA");
	EXPECT_NEAR(Texts()[0]->Color.B, 0.4, 1e-6);
}

TEST_F(FHudDrawingTest, WrapKeepsEmptyParagraphsAndNeverCutsAWord)
{
	const std::vector<std::string> Paragraphs = Hud->WrapText("um\n\ndois", 500, 1.0f);
	EXPECT_EQ(Paragraphs, (std::vector<std::string>{"um", "", "dois"}));
	// Far wider than the 20 units allowed and without a space to break at, so it must come back
	// whole on one line.
	const std::string LongWord(40, 'w');
	EXPECT_EQ(Hud->WrapText(LongWord, 20, 1.0f), std::vector<std::string>{LongWord});
	// The limit is taken from the font itself, so the test does not depend on glyph sizes; the
	// extra 0.5 absorbs rounding. The two spaces at the break vanish, and \r\n ends a line without
	// leaving the \r behind.
	const float Width = AVormekHUD::MeasureTextRange("aa bb", AVormekHUD::GetHudFont(), 1.0f, 0, 5);
	EXPECT_EQ(Hud->WrapText("aa bb  cc\r\nd", Width + 0.5f, 1.0f), (std::vector<std::string>{"aa bb", "cc", "d"}));
}

TEST_F(FHudDrawingTest, FrontEndLabelsWrapFromThirtyTwoUnitsAndFitTheirRectangle)
{
	const std::string Paragraph = "A tribo Naga tem o melhor ataque e resistencia, mas e lenta e pouco delicada.";
	const std::string Word(40, 'w');
	// The same paragraph wraps to four lines at height 94 but stays on one at 31, just under the
	// limit of 32, where it has to shrink instead. The long word cannot wrap at any height.
	const struct
	{
		std::string Text;
		float H;
		size_t Lines;
	} Cases[] = {{Paragraph, 94.0f, 4}, {Paragraph, 31.0f, 1}, {Word, 94.0f, 1}, {"OK", 23.0f, 1}};
	for (const auto& Case : Cases)
	{
		Recorder.Reset();
		Hud->DrawFrontEndLabel(
			Case.Text, 698.0f, 187.0f, 219.0f, Case.H, 1.0f, FVector2D(0.0, 0.0), FLinearColor::White, 0.8f);
		ASSERT_EQ(Texts().size(), 1u);
		const FCanvasTextItem& Drawn = *Texts()[0];
		// A wrapped label is a single text item with line breaks inside it, so its lines are
		// counted by those breaks.
		EXPECT_EQ(size_t(std::count(Drawn.Text.begin(), Drawn.Text.end(), '\n')) + 1, Case.Lines) << Case.Text;
		float Width = 0.0f;
		float Height = 0.0f;
		AVormekHUD::GetHudFont()->GetStringSize(Drawn.Text, Width, Height);
		EXPECT_LE(Drawn.Scale.X, 0.8 + 1e-6);
		// The text keeps 3 units free on each side, 219 - 6 = 213, and 2 units of the height in
		// all.
		EXPECT_LE(Width * Drawn.Scale.X, 213.0 + 1e-3) << Case.Text;
		EXPECT_LE(Height * Drawn.Scale.X, Case.H - 2.0 + 1e-3) << Case.Text;
	}
	// Wrapped at the largest scale, the paragraph is read at it.
	Recorder.Reset();
	Hud->DrawFrontEndLabel(
		Paragraph, 698.0f, 187.0f, 219.0f, 94.0f, 1.0f, FVector2D(0.0, 0.0), FLinearColor::White, 0.8f);
	EXPECT_FLOAT_EQ(Texts()[0]->Scale.X, 0.8f);
}

TEST_F(FHudDrawingTest, MeasureTextRangeClampsItsRange)
{
	const UFont* Font = AVormekHUD::GetHudFont();
	const float Whole = AVormekHUD::MeasureTextRange("abcdef", Font, 1.0f, 0, 6);
	EXPECT_GT(Whole, 0.0f);
	EXPECT_FLOAT_EQ(AVormekHUD::MeasureTextRange("abcdef", Font, 2.0f, 0, 6), Whole * 2.0f);
	// A start below zero counts as 0 and an end past the text as its length, so 4 to 99 measures
	// "ef". A start beyond the end, or an end before the start, measures 0.
	EXPECT_FLOAT_EQ(AVormekHUD::MeasureTextRange("abcdef", Font, 1.0f, -5, 3),
		AVormekHUD::MeasureTextRange("abc", Font, 1.0f, 0, 3));
	EXPECT_FLOAT_EQ(AVormekHUD::MeasureTextRange("abcdef", Font, 1.0f, 4, 99),
		AVormekHUD::MeasureTextRange("ef", Font, 1.0f, 0, 2));
	EXPECT_EQ(AVormekHUD::MeasureTextRange("abcdef", Font, 1.0f, 9, 12), 0.0f);
	EXPECT_EQ(AVormekHUD::MeasureTextRange("abcdef", Font, 1.0f, 3, 1), 0.0f);
}

class FHudTextFieldTest : public FHudDrawingTest
{
protected:
	// Null unless exactly one text was recorded, so a field that draws twice, or a forgotten
	// Reset, does not pass for a good one.
	const FCanvasTextItem* FieldText() const
	{
		const std::vector<const FCanvasTextItem*> Drawn = Texts();
		return Drawn.size() == 1 ? Drawn[0] : nullptr;
	}

	// Takes any tile for the caret, which holds only while the field itself draws no other tile.
	bool CaretDrawn() const { return !Tiles().empty(); }
};

TEST_F(FHudTextFieldTest, PlaceholdersMaskAndCaret)
{
	FPlatformTime::SetSecondsOverride([] { return 100.25; }); // caret shown
	Hud->FrontEnd.FocusedField = 1;
	Hud->DrawTextField("", 100, 100, 200, 30, 1, true, 1.0f, FVector2D(0, 0));
	ASSERT_NE(FieldText(), nullptr);
	// The password flag is set, but the hint is shown in plain words: only typed text is masked.
	EXPECT_EQ(FieldText()->Text, "digite a senha");
	EXPECT_FLOAT_EQ(FieldText()->Color.R, 0.784f);
	ASSERT_TRUE(CaretDrawn());
	EXPECT_NEAR(Tiles()[0]->Position.X, FieldText()->Position.X, 1e-4); // at the text's left edge

	Recorder.Reset();
	Hud->FrontEnd.PasswordCaret = 5;
	Hud->DrawTextField("segr3", 100, 100, 200, 30, 1, true, 1.0f, FVector2D(0, 0));
	// One star for each of the five characters, in a lighter colour than the hint.
	EXPECT_EQ(FieldText()->Text, "*****");
	EXPECT_FLOAT_EQ(FieldText()->Color.R, 0.909f);
	EXPECT_LE(FieldText()->Scale.X, 0.85 + 1e-6);

	Recorder.Reset();
	// The clock still says the caret is shown and the field keeps its focus, so the login in
	// progress alone must hide it.
	Hud->FrontEnd.bLoginInFlight = true;
	Hud->DrawTextField("segr3", 100, 100, 200, 30, 1, true, 1.0f, FVector2D(0, 0));
	EXPECT_FALSE(CaretDrawn());
	Hud->FrontEnd.bLoginInFlight = false;

	Recorder.Reset();
	Hud->DrawTextField("conta", 100, 100, 200, 30, 0, false, 1.0f, FVector2D(0, 0));
	EXPECT_FALSE(CaretDrawn()); // not the focused field

	Recorder.Reset();
	FPlatformTime::SetSecondsOverride([] { return 100.75; }); // caret hidden part of the second
	Hud->DrawTextField("segr3", 100, 100, 200, 30, 1, true, 1.0f, FVector2D(0, 0));
	EXPECT_FALSE(CaretDrawn());
}

TEST_F(FHudTextFieldTest, AWideTextFollowsTheCaretWithoutSplittingASurrogatePair)
{
	Hud->FrontEnd.FocusedField = 2;
	// The design rectangle maps to the canvas by scale and origin; the click rectangle follows.
	Hud->DrawTextField("abc", 10, 20, 100, 300, 2, false, 2.0f, FVector2D(5, 7));
	// Scale first, then origin: 10 * 2 + 5 = 25 and 20 * 2 + 7 = 47, with the size doubled to 200
	// by 600.
	EXPECT_EQ(Hud->FrontEnd.TextFieldRects[2], FVormekHudRect(25, 47, 200, 600));
	EXPECT_LE(FieldText()->Scale.X, 0.85 * 2.0 + 1e-6); // never above 0.85 of the design scale

	const std::string Long = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
	Recorder.Reset();
	// Caret positions count UTF-16 units, not bytes, so the end of the text is its Len16.
	Hud->FrontEnd.NewCharacterNameCaret = Str::Len16(Long);
	Hud->DrawTextField(Long, 0, 0, 120, 24, 2, false, 1.0f, FVector2D(0, 0));
	ASSERT_NE(FieldText(), nullptr);
	// A copy, because the item it comes from belongs to the recorder, which is reset below.
	const std::string AtEnd = FieldText()->Text;
	// A text too wide for the field starts at a fixed inset of 4. With the caret at the end it
	// shows the tail of the name, with the caret at 0 its beginning.
	EXPECT_FLOAT_EQ(static_cast<float>(FieldText()->Position.X), 4.0f);
	EXPECT_LT(AtEnd.size(), Long.size());
	EXPECT_EQ(Long.substr(Long.size() - AtEnd.size()), AtEnd);

	Recorder.Reset();
	Hud->FrontEnd.NewCharacterNameCaret = 0;
	Hud->DrawTextField(Long, 0, 0, 120, 24, 2, false, 1.0f, FVector2D(0, 0));
	EXPECT_EQ(Long.substr(0, FieldText()->Text.size()), FieldText()->Text);

	// Emoji are two UTF-16 units each; every window edge falls between whole characters.
	std::string Emoji;
	for (int32 Index = 0; Index < 30; ++Index)
	{
		Emoji += "\xF0\x9F\x98\x80";
	}
	// Thirty emoji make 60 units. Steps of 7 alternate between even carets, which fall between
	// emoji, and odd ones such as 7 and 21, which fall inside a pair.
	for (int32 Caret = 0; Caret <= 60; Caret += 7)
	{
		Recorder.Reset();
		Hud->FrontEnd.NewCharacterNameCaret = Caret;
		Hud->DrawTextField(Emoji, 0, 0, 120, 24, 2, false, 1.0f, FVector2D(0, 0));
		ASSERT_NE(FieldText(), nullptr);
		EXPECT_TRUE(Str::IsValidUtf8(FieldText()->Text));
		// U+FFFD is valid UTF-8, so the check above would not notice half a pair that had been
		// turned into it.
		EXPECT_EQ(FieldText()->Text.find("\xEF\xBF\xBD"), std::string::npos) << "caret " << Caret;
		EXPECT_EQ(FieldText()->Text.size() % 4, 0u);
	}
}

TEST(HudLayout, EdgeCasesOfTheFixedGeometry)
{
	struct FCentred
	{
		FVector2D Viewport;
		FVector2D Expected;
	};
	// Across, the window is centred: (1280 - 338) / 2 = 471. Down, it starts at 15 percent of the
	// height, rounded down, so 720 gives 108 and 768 gives 115; a height of 600 gives 97 instead
	// of 90.
	for (const FCentred& Case : {FCentred{{1280, 720}, {471, 108}}, FCentred{{1024, 768}, {343, 115}},
			 FCentred{{800, 600}, {231, 97}}, FCentred{{1920, 1080}, {791, 162}}})
	{
		EXPECT_EQ(VormekHUD::GetCentredWindowOrigin(Case.Viewport, FVector2D(338, 475)), Case.Expected)
			<< Case.Viewport.X;
	}
	struct FDialog
	{
		FVector2D Viewport;
		FVector2D Size;
	};
	// The size follows the viewport within limits: the widest case stops at 520 by 500, a width of
	// 400 leaves 368, and an empty viewport gives 460 by 460 rather than nothing.
	for (const FDialog& Case : {FDialog{{1440, 900}, {490, 486}}, FDialog{{1280, 720}, {436, 390}},
			 FDialog{{2560, 1080}, {520, 500}}, FDialog{{400, 300}, {368, 320}}, FDialog{{0, 0}, {460, 460}}})
	{
		EXPECT_EQ(VormekHUD::GetNpcDialogSize(Case.Viewport), Case.Size) << Case.Viewport.X;
	}
	// Centred with the capped size: (2560 - 520) / 2 = 1020 and (1080 - 500) / 2 = 290.
	EXPECT_EQ(VormekHUD::GetNpcDialogOrigin(FVector2D(2560, 1080)), FVector2D(1020, 290));
	EXPECT_EQ(VormekHUD::GetShopWindowSize(FVector2D(640, 340)), FVector2D(296, 300));
	EXPECT_EQ(VormekHUD::GetShopWindowOrigin(FVector2D(640, 340)), FVector2D(172, 20));
	EXPECT_EQ(VormekHUD::GetShopCellRect(59, 296), FVormekHudRect(235, 416, 36, 36));
	EXPECT_EQ(VormekHUD::GetDialogChoiceAt(FVector2D(50, 150), 12, 460, 460), 0); // twelve act as ten
	EXPECT_EQ(VormekHUD::GetDialogChoiceAt(FVector2D(50, 150), 0, 460, 460), -1);

	EXPECT_EQ(VormekHUD::GetBagCellAt(FVector2D(56, 308)), 0);
	// Cell 1 is hit 32 units higher up than cell 0, so the numbering does not run downwards from
	// the top.
	EXPECT_EQ(VormekHUD::GetBagCellAt(FVector2D(60, 276)), 1);
	EXPECT_EQ(VormekHUD::GetBagCellAt(FVector2D(240, 276)), -1);
	EXPECT_EQ(VormekHUD::GetEquipSlotAt(FVector2D(144, 22)), 16);
	EXPECT_EQ(VormekHUD::GetEquipSlotPosition(20), FVector2D(67, 22));

	EXPECT_EQ(VormekHUD::ClampQuickBarPosition(FVector2D(1280, 720), FVector2D(5000, 5000), false, false),
		FVector2D(1229, 230));
	EXPECT_EQ(
		VormekHUD::ClampQuickBarPosition(FVector2D(1280, 720), FVector2D(-50, -50), false, false), FVector2D(-3, -8));
	// With an empty viewport there is nothing to clamp to, and the position comes back unchanged,
	// even a negative one.
	EXPECT_EQ(
		VormekHUD::ClampQuickBarPosition(FVector2D(0, 0), FVector2D(5000, -70), true, true), FVector2D(5000, -70));
}

TEST(HudTexts, TitlesMoneyAndPercentages)
{
	// The two dots count towards the limit: six letters and ".." make 8. At a limit of 2 only the
	// dots remain.
	EXPECT_EQ(VormekHUD::ShortenTitle("abcdefghijkl", 8), "abcdef..");
	EXPECT_EQ(VormekHUD::ShortenTitle("abcd", 8), "abcd");
	EXPECT_EQ(VormekHUD::ShortenTitle("abc", 2), "..");
	EXPECT_EQ(VormekHUD::GetWindowTitle(40), "");
	EXPECT_EQ(VormekHUD::GetWindowTitle(43), "Mapa");
	EXPECT_EQ(VormekHUD::FormatRupiah(1000), "1,000 Rupiah");
	// This format shows a negative amount as 0 and groups with commas, while FormatMoneyText keeps
	// the sign and groups with dots.
	EXPECT_EQ(VormekHUD::FormatRupiah(-5), "0 Rupiah");
	EXPECT_EQ(VormekHUD::FormatMoneyText(999), "999");
	EXPECT_EQ(VormekHUD::FormatMoneyText(-1234567), "-1.234.567");
	// The smallest int64 has no positive counterpart, so a formatter that simply negated its input
	// would overflow here.
	EXPECT_EQ(VormekHUD::FormatMoneyText(INT64_MIN), "-9.223.372.036.854.775.808");
	EXPECT_EQ(VormekHUD::GroupDigits(100000, '.'), "100.000");
	EXPECT_EQ(VormekHUD::FormatPranaPercent(29, 100), "29.00%");
	EXPECT_EQ(VormekHUD::FormatPranaPercent(7, 5), "100.00%");
	// One short of full must not round up to 100.00%. Multiplying such a value by 100 would also
	// overflow int64.
	EXPECT_EQ(VormekHUD::FormatPranaPercent(INT64_MAX - 1, INT64_MAX), "99.99%");
}

TEST(HudHelpLines, OneLinePerShortcutAndQuickBarGroup)
{
	const std::vector<std::string> Lines = VormekHUD::BuildHelpLines();
	ASSERT_EQ(GetShortcutTable().size(), 81u);
	// Five quick bar groups of ten shortcuts fold into one line each, which saves 9 lines per
	// group; two lines are added on top: 2 + 81 - 45 = 38.
	ASSERT_EQ(Lines.size(), 2u + 81u - 5u * 9u);
	EXPECT_EQ(Lines[0], "W A S D: andar   Setas: girar   Espaco: pular");
	const auto Has = [&](const std::string& Line)
	{
		return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
	};
	EXPECT_TRUE(Has("1 a 0: Usar os espacos da barra rapida ativa"));
	EXPECT_TRUE(Has("F1 a F10: Usar os espacos da barra rapida 2"));
	EXPECT_TRUE(Has("Shift + 1 a 0: Usar os espacos da barra rapida 4"));
	EXPECT_TRUE(Has("Ctrl + 1 a 0: Usar os espacos da barra rapida 3"));
	EXPECT_TRUE(Has("Alt + 1 a 0: Usar os espacos da barra rapida 5"));
	EXPECT_TRUE(Has("X: Sentar / levantar (em breve)"));
	EXPECT_TRUE(Has("Esc: Fechar a janela atual / opcoes e sair"));
	EXPECT_TRUE(Has("-: Barra rapida anterior"));
	EXPECT_TRUE(Has("=: Proxima barra rapida"));
	// Pins a row by its position, so inserting a shortcut before index 22 breaks this check.
	EXPECT_EQ(GetShortcutTable()[22].HelpText, "Usar o espaco 0 da barra rapida");
	EXPECT_EQ(GetShortcutTable()[22].Action, 27);
}
} // namespace
