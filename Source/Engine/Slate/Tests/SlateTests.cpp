/*
 * Checks the widget layer from end to end: layout, paint order, text measuring, keyboard focus,
 * clicks and Z order. Most tests put widgets into the fixture's viewport, record a frame, and
 * compare the canvas items or send input at the places where widgets were painted. The viewport's
 * Game list then shows which events the widgets kept and which went on to the game. Expected
 * positions are worked out from the paddings in UTestSignInPanel and the measured font height, so
 * they do not depend on the metrics of one font.
 */
#include "SlateTestFixture.h"
#include "SlateTestPanel.h"

#include "Slate/CoreStyle.h"
#include "Slate/CoreWidgets.h"

#include "Canvas/Font.h"

namespace
{
// Field and button colours as the widgets paint them.
const FLinearColor Edge(0.12f, 0.14f, 0.18f, 1.0f);
const FLinearColor Fill(0.01f, 0.013f, 0.02f, 1.0f);
const FLinearColor Hint(0.22f, 0.23f, 0.26f, 1.0f);
const FLinearColor Typed(0.85f, 0.85f, 0.8f, 1.0f);
const FLinearColor ButtonFace(0.05f, 0.16f, 0.42f, 1.0f);

// One canvas item a frame should hold. W and H are not compared for texts.
struct FExpectedItem
{
	const char* Text;  // null for a tile
	double X, Y, W, H; // tiles: the rectangle; texts: the position
	FLinearColor Color;
};

// Compares number, order, place and colour of all items. A failed ASSERT leaves only this helper,
// so the calling test goes on. Get returns null when the item is of the other kind, which is how a
// text in a tile's place is caught.
void ExpectItems(const FCanvasRecorder& Recorder, const std::vector<FExpectedItem>& Expected)
{
	ASSERT_EQ(Recorder.Num(), static_cast<int32>(Expected.size()));
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		const FExpectedItem& Want = Expected[static_cast<size_t>(Index)];
		SCOPED_TRACE(testing::Message() << "item " << Index << " " << (Want.Text ? Want.Text : "tile"));
		if (Want.Text)
		{
			const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
			ASSERT_NE(Text, nullptr);
			EXPECT_EQ(Text->Text, Want.Text);
			EXPECT_NEAR(Text->Position.X, Want.X, 1e-3);
			EXPECT_NEAR(Text->Position.Y, Want.Y, 1e-3);
			EXPECT_TRUE(Text->Color.Equals(Want.Color, 1e-4f));
		}
		else
		{
			const FCanvasTileItem* Tile = Recorder.Get<FCanvasTileItem>(Index);
			ASSERT_NE(Tile, nullptr);
			EXPECT_NEAR(Tile->Position.X, Want.X, 1e-3);
			EXPECT_NEAR(Tile->Position.Y, Want.Y, 1e-3);
			EXPECT_NEAR(Tile->Size.X, Want.W, 1e-3);
			EXPECT_NEAR(Tile->Size.Y, Want.H, 1e-3);
			EXPECT_TRUE(Tile->Color.Equals(Want.Color, 1e-4f));
		}
	}
}

// The middle of where a widget was painted last.
FVector2D CentreOf(const UWidget* Widget)
{
	// The geometry is cached by painting, so a frame has to be recorded before this is called.
	const FGeometry& Geometry = Widget->GetCachedWidget()->GetCachedGeometry();
	return Geometry.GetAbsolutePosition() + Geometry.GetAbsoluteSize() * 0.5;
}
} // namespace

TEST_F(FSlateFixture, AWidgetTreeIsLaidOutAndPaintedInDrawOrder)
{
	UTestSignInPanel* Panel = CreateWidget<UTestSignInPanel>(Instance);
	ASSERT_NE(Panel, nullptr);
	Panel->AddToViewport(20);
	ASSERT_TRUE(Panel->IsInViewport());

	const FSlateFontInfo Font;
	const FSlateFontMeasure& Measure = *App().GetRenderer()->GetFontMeasureService();
	const double H = Measure.GetMaxCharacterHeight(Font);
	ASSERT_GT(H, 0.0);
	// The label's width plus 12 units on each side of it.
	const double ButtonW = Measure.Measure("Connect", Font).X + 24.0;
	// The content is 512 wide; off it go the address field's right padding, the button's left
	// margin, the button and its right margin.
	const double AddressW = 512.0 - 8.0 - 8.0 - ButtonW - 8.0;
	// The content starts at 140 + 24 = 164. Above the row are two lines of height H and two fields
	// of height H + 8.
	const double RowY = 164.0 + 4 * H + 16.0;
	const double ButtonX = 144.0 + AddressW + 16.0;

	FCanvasRecorder Recorder;
	Record(Recorder);
	// The border, then (one layer up) the texts and the fields' and button's boxes in tree order,
	// then (one more) what lies inside the fields and the button. The empty status draws nothing.
	ExpectItems(Recorder,
		{
			{nullptr, 120, 140, 560, 320, FLinearColor(0.025f, 0.035f, 0.055f, 0.94f)},
			{"Game server", 144, 164, 0, 0, FLinearColor::White},
			{"Sign in to connect.", 144, 164 + H, 0, 0, FLinearColor::White},
			{nullptr, 144, 164 + 2 * H, 512, H + 8, Edge},
			{nullptr, 145, 165 + 2 * H, 510, H + 6, Fill},
			{nullptr, 144, 172 + 3 * H, 512, H + 8, Edge},
			{nullptr, 145, 173 + 3 * H, 510, H + 6, Fill},
			{nullptr, 144, RowY + 8, AddressW, H + 8, Edge},
			{nullptr, 145, RowY + 9, AddressW - 2, H + 6, Fill},
			{nullptr, ButtonX, RowY + 8, ButtonW, H + 8, ButtonFace},
			{"Account", 150, 168 + 2 * H, 0, 0, Hint},
			{"Password", 150, 176 + 3 * H, 0, 0, Hint},
			{"127.0.0.1:7777", 150, RowY + 12, 0, 0, Typed},
			{"Connect", ButtonX + 12, RowY + 12, 0, 0, FLinearColor::White},
		});
	EXPECT_NEAR(ButtonX + ButtonW, 648.0, 1e-3) << "the row ends at the padding less the button's margin";
	EXPECT_EQ(Panel->Connect->SetContent(Panel->Panel), nullptr) << "a panel cannot go inside its own child";
	EXPECT_NE(Panel->Connect->GetContent(), nullptr);

	// Changes after the widget was built show in the next frame.
	Panel->Status->SetText("Signing in...");
	Panel->Description->SetVisibility(ESlateVisibility::Collapsed);
	Record(Recorder);
	// Still 14: the status line is now painted and the description no longer is.
	ASSERT_EQ(Recorder.Num(), 14);
	// Before it come the border, the title, two tiles for each of the three fields and the
	// button's face, which are items 0 to 8.
	const FCanvasTextItem* Status = Recorder.Get<FCanvasTextItem>(9);
	ASSERT_NE(Status, nullptr);
	EXPECT_EQ(Status->Text, "Signing in...");
	// The row has moved up by one line, to RowY - H, and is H + 24 high: a field of H + 8 with
	// margins of 8 above and below.
	EXPECT_NEAR(Status->Position.Y, (RowY - H) + (H + 24), 1e-3) << "the collapsed line takes no room";

	Panel->RemoveFromParent();
	EXPECT_FALSE(Panel->IsInViewport());
	Record(Recorder);
	// This fixture sets no HUD, so without the panel the frame is empty.
	EXPECT_EQ(Recorder.Num(), 0);
}

TEST_F(FSlateFixture, TextIsMeasuredWithTheFontItIsDrawnIn)
{
	const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle("Regular", 15);
	const UFont* CanvasFont = Font.GetCanvasFont();
	ASSERT_NE(CanvasFont, nullptr);
	// 15 * 96 / 72 = 20.
	EXPECT_FLOAT_EQ(CanvasFont->GetSize(), 20.0f) << "points at 96 DPI";
	const FSlateFontMeasure& Measure = *App().GetRenderer()->GetFontMeasureService();
	const std::string Line = "Conectando ao servidor de Rovidez...";
	const FVector2D Size = Measure.Measure(Line, Font);
	EXPECT_GT(Size.X, 0.0);
	EXPECT_DOUBLE_EQ(Measure.Measure(Line, Font, 2.0f).X, Size.X * 2.0);
	EXPECT_DOUBLE_EQ(Size.Y, Measure.GetMaxCharacterHeight(Font));
	// An empty text has no height either, unlike a line with characters in it.
	EXPECT_EQ(Measure.Measure("", Font), FVector2D::ZeroVector);

	std::shared_ptr<STextBlock> Block = SNew(STextBlock).Text(Line).Font(Font);
	EXPECT_EQ(Block->GetDesiredSize(), Size);
	// Drawn at a scale of 2: the canvas measures the item at twice the widget's size.
	Viewport->AddViewportWidgetContent(Block);
	FSlateWindowElementList Elements;
	// Painted directly and not through the viewport, so that the test can choose the scale of the
	// root geometry.
	Block->Paint(FPaintArgs(), FGeometry::MakeRoot(Size, 2.0f), FSlateRect(), Elements, 0, FWidgetStyle(), true);
	FCanvasRecorder Recorder;
	UCanvas Canvas;
	Canvas.Init(800, 600, &Recorder);
	App().GetRenderer()->DrawWindowElements(Elements, Canvas);
	const FCanvasTextItem* Item = Recorder.Get<FCanvasTextItem>(0);
	ASSERT_NE(Item, nullptr);
	float Width = 0.0f, Height = 0.0f;
	// Measures with the font and scale stored in the item, so the check fails if the geometry's
	// scale is lost on the way to the canvas.
	Canvas.TextSize(Item->Font, Item->Text, Width, Height, float(Item->Scale.X), float(Item->Scale.Y));
	EXPECT_FLOAT_EQ(Width, float(Size.X * 2.0));
	EXPECT_FLOAT_EQ(Height, float(Size.Y * 2.0));
}

TEST_F(FSlateFixture, FocusedFieldsTakeTypingAndPasswordsArePaintedMasked)
{
	UTestSignInPanel* Panel = CreateWidget<UTestSignInPanel>(Instance);
	Panel->AddToViewport(20);
	FCanvasRecorder Recorder;
	Record(Recorder);

	// Nothing has the focus: keys and characters go to the game.
	EXPECT_TRUE(App().ProcessKeyCharEvent(*Viewport, U'x'));
	// Characters are noted by their code point, and x is 120.
	EXPECT_EQ(Viewport->Game, (std::vector<std::string>{"char 120"}));
	Viewport->Game.clear();

	// A click gives the field the focus and is the widgets' alone.
	EXPECT_TRUE(Click(CentreOf(Panel->Account)));
	EXPECT_TRUE(Panel->Account->HasKeyboardFocus());
	for (const char32_t Character : std::u32string(U"Nagq\u00e7"))
	{
		// The same key is sent for every character, because the text comes from the character
		// events alone.
		EXPECT_TRUE(App().ProcessKeyDownEvent(*Viewport, EKeys::Q)) << "a typing key does not reach the game";
		EXPECT_TRUE(App().ProcessKeyCharEvent(*Viewport, Character));
	}
	// The caret goes between q and the last letter, so BackSpace removes the q and the a takes its
	// place. End then moves the caret behind the last letter, where the 1 is added.
	App().ProcessKeyDownEvent(*Viewport, EKeys::Left);
	App().ProcessKeyDownEvent(*Viewport, EKeys::BackSpace);
	App().ProcessKeyCharEvent(*Viewport, U'a');
	App().ProcessKeyDownEvent(*Viewport, EKeys::End);
	App().ProcessKeyCharEvent(*Viewport, U'\t');
	App().ProcessKeyCharEvent(*Viewport, U'1');
	EXPECT_EQ(Panel->Account->GetText(), "Naga\u00e71") << "a control character is taken but not typed";
	App().ProcessKeyUpEvent(*Viewport, EKeys::Q);
	App().ProcessKeyDownEvent(*Viewport, EKeys::Escape);
	EXPECT_EQ(Viewport->Game, (std::vector<std::string>{"Q up", "Escape down"}))
		<< "releases and keys that do not type go on to the game";
	Viewport->Game.clear();

	// The password field keeps what was typed and paints one bullet per character.
	Click(CentreOf(Panel->Password));
	EXPECT_TRUE(Panel->Password->HasKeyboardFocus());
	EXPECT_FALSE(Panel->Account->HasKeyboardFocus());
	for (const char32_t Character : std::u32string(U"s3nh@!"))
	{
		App().ProcessKeyCharEvent(*Viewport, Character);
	}
	EXPECT_EQ(Panel->Password->GetText(), "s3nh@!");
	Record(Recorder);
	std::vector<std::string> Texts;
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
		{
			Texts.push_back(Text->Text);
		}
	}
	// The account field shows its text in place of the hint, the password's six characters give
	// six bullets, and the empty status line is missing.
	EXPECT_EQ(Texts,
		(std::vector<std::string>{"Game server", "Sign in to connect.", "Naga\u00e71",
			"\u2022\u2022\u2022\u2022\u2022\u2022", "127.0.0.1:7777", "Connect"}));

	// A click on the game takes the focus away; so does leaving the viewport.
	Click(FVector2D(20, 20));
	// The point (20, 20) is outside the panel, which starts at (120, 140).
	EXPECT_FALSE(Panel->Password->HasKeyboardFocus());
	App().ProcessKeyCharEvent(*Viewport, U'z');
	// The list was last cleared before the click on the password field, so it also shows that
	// neither that click nor the typed password reached the game.
	EXPECT_EQ(Viewport->Game, (std::vector<std::string>{"LeftMouseButton down", "LeftMouseButton up", "char 122"}));
	Panel->Account->SetKeyboardFocus();
	EXPECT_TRUE(Panel->Account->HasKeyboardFocus());
	Panel->RemoveFromParent();
	Viewport->Game.clear();
	App().ProcessKeyCharEvent(*Viewport, U'z');
	EXPECT_EQ(Viewport->Game, (std::vector<std::string>{"char 122"}));
	// The removed panel can still be read, and the z did not end up in its field.
	EXPECT_EQ(Panel->Account->GetText(), "Naga\u00e71");
}

TEST_F(FSlateFixture, AButtonClicksOnAPressAndReleaseInsideIt)
{
	UTestSignInPanel* Panel = CreateWidget<UTestSignInPanel>(Instance);
	Panel->AddToViewport(20);
	FCanvasRecorder Recorder;
	Record(Recorder);
	const FVector2D Button = CentreOf(Panel->Connect);

	EXPECT_TRUE(Click(Button));
	EXPECT_EQ(Panel->Clicks, 1);
	EXPECT_EQ(Panel->Status->GetText(), "Signing in...");

	struct FCase
	{
		const char* Name;
		FVector2D Down;
		FVector2D Up;
	};
	// The button has to see both the press and the release. The point (130, 150) is inside the
	// border but in its padding of 24, where no child lies.
	const FCase NoClick[] = {
		{"released outside", Button, FVector2D(20, 20)},
		{"pressed outside", FVector2D(20, 20), Button},
		{"pressed on the panel's background", FVector2D(130, 150), Button},
	};
	for (const FCase& Case : NoClick)
	{
		SCOPED_TRACE(Case.Name);
		App().ProcessMouseButtonDownEvent(*Viewport, Case.Down);
		App().ProcessMouseButtonUpEvent(*Viewport, Case.Up);
		EXPECT_EQ(Panel->Clicks, 1);
		// The capture must be gone after each case, or the next press would still belong to the
		// button.
		EXPECT_EQ(App().GetMouseCaptor(), nullptr);
	}
	// Only the press and release that began outside the panel reached the game; the panel's own
	// background keeps its press and release from it.
	EXPECT_EQ(Viewport->Game, (std::vector<std::string>{"LeftMouseButton down", "LeftMouseButton up"}));

	// A touch clicks too.
	App().ProcessTouchEvent(*Viewport, 3, 0, Button);
	App().ProcessTouchEvent(*Viewport, 3, 2, Button);
	// One touch pair raises the count by one, from 1 to 2.
	EXPECT_EQ(Panel->Clicks, 2);
}

namespace
{
// Paints one white box over its whole geometry, like a full-screen overlay.
class SFullScreenBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SFullScreenBox) {}
	SLATE_ARGUMENT(FLinearColor, Color)
	SLATE_END_ARGS()
	void Construct(const FArguments& InArgs) { Color = InArgs._Color; }
	// The style passed down by the parent is not used, so Color is painted as given.
	int32 OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle&, bool) const override
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(),
			FCoreStyle::Get().GetBrush("WhiteBrush"), ESlateDrawEffect::None, Color);
		return LayerId + 1;
	}
	FLinearColor Color;
};

// A button at a place of the viewport.
std::shared_ptr<SConstraintCanvas> PlacedButton(const FVector2D& Position, int32& Clicks)
{
	// Clicks is captured by reference, so the caller's counter has to outlive every click on the
	// button.
	std::shared_ptr<SConstraintCanvas> Canvas = SNew(SConstraintCanvas);
	std::shared_ptr<SButton> Button = SNew(SButton).OnClicked(
		[&Clicks]
		{
			++Clicks;
			return FReply::Handled();
		});
	SConstraintCanvas::FSlot& Slot = Canvas->AddSlot(Button);
	// The slot keeps its default point anchor, so Right and Bottom hold the button's width and
	// height here, not distances to the far edges.
	Slot.Offset = FMargin(float(Position.X), float(Position.Y), 100.0f, 40.0f);
	// The canvas covers far more than its button. If it could be hit itself, the upper canvas
	// would take clicks meant for the lower button or the game.
	Canvas->SetVisibility(EVisibility::SelfHitTestInvisible);
	return Canvas;
}
} // namespace

TEST_F(FSlateFixture, HigherZOrdersPaintLaterAndTakeThePointerFirst)
{
	int32 Upper = 0;
	int32 Lower = 0;
	// Added in the other order than their Z orders.
	Viewport->AddViewportWidgetContent(PlacedButton(FVector2D(150, 100), Upper), 30);
	// The buttons cover x from 150 to 250 and from 100 to 200, both with y from 100 to 140, so
	// they overlap between 150 and 200.
	Viewport->AddViewportWidgetContent(PlacedButton(FVector2D(100, 100), Lower), 20);
	// An overlay on top of everything that never takes the pointer.
	Viewport->AddViewportWidgetContent(
		SNew(SFullScreenBox).Color(FLinearColor(0, 0, 0, 0.5f)).Visibility(EVisibility::HitTestInvisible), 1000);

	FCanvasRecorder Recorder;
	Record(Recorder);
	// A button without content paints only its face, so there is one tile for each button and one
	// for the overlay.
	ASSERT_EQ(Recorder.Num(), 3);
	EXPECT_EQ(Recorder.Get<FCanvasTileItem>(0)->Position.X, 100.0);
	EXPECT_EQ(Recorder.Get<FCanvasTileItem>(1)->Position.X, 150.0);
	EXPECT_EQ(Recorder.Get<FCanvasTileItem>(2)->Size, FVector2D(800, 600));

	Click(FVector2D(170, 120)); // where both lie
	EXPECT_EQ(Upper, 1);
	EXPECT_EQ(Lower, 0);
	Click(FVector2D(120, 120)); // the lower one alone
	EXPECT_EQ(Lower, 1);
	Click(FVector2D(600, 400)); // neither: through the overlay to the game
	// Only the last click is listed, so the two on the buttons were kept from the game.
	EXPECT_EQ(Viewport->Game, (std::vector<std::string>{"LeftMouseButton down", "LeftMouseButton up"}));
}
