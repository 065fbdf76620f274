/*
 * Tests the canvas against two back ends. A recorder keeps the submitted items, which shows what
 * the canvas passes on and what it drops; the software renderer turns items into pixels, which are
 * compared with text measurements and with blend results worked out here. The helpers find the
 * drawn area of an image and convert between linear light and sRGB bytes, because blending is
 * linear while the image stores sRGB. Each renderer needs BeginFrame before items are drawn, and
 * the canvas must be given its back end through Init first; pixels are then read straight from the
 * image.
 */
#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Canvas/Font.h"
#include "Canvas/SoftwareCanvas.h"
#include "Canvas/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Half-open bounds of the drawn pixels. The minimums start at the largest value and the maximums
// at -1, so the first pixel found sets all four; any ink makes MaxX at least 1, which is why a
// negative MaxX means empty.
struct FInkBox
{
	int32 MinX = INT32_MAX;
	int32 MinY = INT32_MAX;
	int32 MaxX = -1; // exclusive
	int32 MaxY = -1;
	bool IsEmpty() const { return MaxX < 0; }
};

// The pixels that differ from the background.
FInkBox FindInk(const FRgbaImage& Image, const FColor& Background)
{
	FInkBox Box;
	for (int32 Y = 0; Y < Image.Height; ++Y)
	{
		for (int32 X = 0; X < Image.Width; ++X)
		{
			if (Image.GetPixel(X, Y) != Background)
			{
				Box.MinX = std::min(Box.MinX, X);
				Box.MinY = std::min(Box.MinY, Y);
				Box.MaxX = std::max(Box.MaxX, X + 1);
				Box.MaxY = std::max(Box.MaxY, Y + 1);
			}
		}
	}
	return Box;
}

// The sRGB encoding curve: linear near black, a power curve above. Clamping first keeps sums and
// tints above 1 at 255. Linear 0.5 gives about 0.7354, times 255 is 187.5, rounded to 188.
uint8 LinearToSrgbByte(double Linear)
{
	const double L = std::clamp(Linear, 0.0, 1.0);
	const double C = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
	return static_cast<uint8>(std::lround(C * 255.0));
}

// The inverse curve, needed because a texel must be decoded before it is tinted or blended. Byte
// 100 decodes to about 0.127, far below 100 / 255 = 0.39.
double SrgbByteToLinear(uint8 Byte)
{
	const double C = Byte / 255.0;
	return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}
} // namespace

TEST(Canvas, ARecordedFrameListsItsItemsInDrawOrder)
{
	FCanvasRecorder Recorder;
	UCanvas Canvas;
	Canvas.Init(1440, 900, &Recorder);
	EXPECT_FLOAT_EQ(Canvas.ClipX, 1440.0f);
	EXPECT_FLOAT_EQ(Canvas.ClipY, 900.0f);

	std::shared_ptr<UTexture2D> Ready = UTexture2D::CreateTransient(79, 19, "UI_Box02_79X19");
	Ready->UpdateResource();
	// Left without UpdateResource on purpose, so that the tile using it has to be dropped.
	std::shared_ptr<UTexture2D> NotReady = UTexture2D::CreateTransient(8, 8);
	const UFont* Font = FEngineFonts::GetMediumFont();
	ASSERT_TRUE(Font);

	Canvas.DrawItem(FCanvasTileItem(FVector2D(10, 20), FVector2D(300, 10), FLinearColor(0, 0, 0, 0.9f)));
	FCanvasTileItem Slice(FVector2D(10, 20), Ready.get(), FVector2D(4, 19), FVector2D(0, 0), FVector2D(4.0 / 79.0, 1),
		FLinearColor(2.0f, 1.5f, 1.0f, 1.0f));
	// Relies on additive directly following translucent in the enum; the check on the recorded
	// item's blend mode below would catch a reordering.
	Slice.BlendMode = static_cast<ESimpleElementBlendMode>(SE_BLEND_Translucent + 1);
	Canvas.DrawItem(Slice);
	Canvas.DrawItem(FCanvasTileItem(FVector2D(0, 0), NotReady.get(), FVector2D(8, 8), FLinearColor::White));
	FCanvasTextItem Text(FVector2D(57, 3), "60 FPS  12 ms\nH: ajuda", Font, FLinearColor(0.75f, 0.75f, 0.75f, 1.0f));
	Text.Scale = FVector2D(0.62, 0.62);
	Text.EnableShadow(FLinearColor(0, 0, 0, 1));
	Canvas.DrawItem(Text);
	// Neither this item nor the next may take a slot in the recording, or the indices read below
	// would shift.
	Canvas.DrawItem(FCanvasTextItem(FVector2D(0, 0), "", Font, FLinearColor::White));
	Canvas.DrawItem(FCanvasTextItem(FVector2D(0, 0), "no font", nullptr, FLinearColor::White));
	Canvas.K2_DrawLine(FVector2D(1, 2), FVector2D(30, 40), 2.0f, FLinearColor::Red);
	Canvas.K2_DrawBox(FVector2D(5, 6), FVector2D(70, 80), 3.0f, FLinearColor::Green);
	// DrawText takes its colour from this sRGB member rather than from an argument; byte 255
	// decodes to linear 1, hence the comparison with linear red below.
	Canvas.DrawColor = FColor(255, 0, 0);
	EXPECT_GT(Canvas.DrawText(Font, "Nivel 5!", 100, 200, 2.0f, 2.0f), 0.0f);

	// Items that cannot draw (a texture without its render resource, empty text, no font) are left out.
	ASSERT_EQ(Recorder.Num(), 6);
	const FCanvasTileItem* Fill = Recorder.Get<FCanvasTileItem>(0);
	ASSERT_TRUE(Fill);
	EXPECT_EQ(Fill->Texture, nullptr);
	EXPECT_EQ(Fill->Size, FVector2D(300, 10));
	EXPECT_EQ(Fill->BlendMode, SE_BLEND_Translucent);
	const FCanvasTileItem* Recorded = Recorder.Get<FCanvasTileItem>(1);
	ASSERT_TRUE(Recorded);
	EXPECT_EQ(Recorded->Texture, Ready.get());
	EXPECT_EQ(Recorded->UV1, FVector2D(4.0 / 79.0, 1));
	// Tints above 1 must reach the back end unclamped, since they brighten a texture.
	EXPECT_FLOAT_EQ(Recorded->Color.R, 2.0f);
	EXPECT_EQ(Recorded->BlendMode, SE_BLEND_Additive);
	const FCanvasTextItem* RecordedText = Recorder.Get<FCanvasTextItem>(2);
	ASSERT_TRUE(RecordedText);
	EXPECT_EQ(RecordedText->Text, "60 FPS  12 ms\nH: ajuda");
	EXPECT_EQ(RecordedText->Font, Font);
	EXPECT_EQ(RecordedText->Scale, FVector2D(0.62, 0.62));
	EXPECT_TRUE(RecordedText->bDropShadow);
	// The offset stays one pixel each way although the text is scaled by 0.62.
	EXPECT_EQ(RecordedText->ShadowOffset, FVector2D(1, 1));
	ASSERT_TRUE(Recorder.Get<FCanvasLineItem>(3));
	EXPECT_FLOAT_EQ(Recorder.Get<FCanvasLineItem>(3)->LineThickness, 2.0f);
	ASSERT_TRUE(Recorder.Get<FCanvasBoxItem>(4));
	EXPECT_EQ(Recorder.Get<FCanvasBoxItem>(4)->Size, FVector2D(70, 80));
	const FCanvasTextItem* Drawn = Recorder.Get<FCanvasTextItem>(5);
	ASSERT_TRUE(Drawn);
	EXPECT_TRUE(Drawn->Color.Equals(FLinearColor::Red));
	EXPECT_FALSE(Drawn->bDropShadow);
	EXPECT_EQ(Recorder.Get<FCanvasTileItem>(5), nullptr) << "wrong kind";
}

TEST(Canvas, TextMeasurementIsWhatTheRasteriserDraws)
{
	const UFont* Small = FEngineFonts::GetSmallFont();
	const UFont* Medium = FEngineFonts::GetMediumFont();
	const UFont* Large = FEngineFonts::GetLargeFont();
	ASSERT_TRUE(Small && Medium && Large);
	EXPECT_LT(Small->GetMaxCharHeight(), Medium->GetMaxCharHeight());
	EXPECT_LT(Medium->GetMaxCharHeight(), Large->GetMaxCharHeight());
	EXPECT_EQ(FEngineFonts::GetMediumFont(), Medium) << "one font object per size";

	// Measuring works before Init, as it needs only the font and no back end.
	UCanvas Canvas;
	float W = 0;
	float H = 0;
	Canvas.StrLen(Medium, "", W, H);
	EXPECT_EQ(W, 0.0f);
	// Empty text has no height at all, not that of one line.
	EXPECT_EQ(H, 0.0f);
	float Narrow = 0;
	float Wide = 0;
	Canvas.StrLen(Medium, "iiii", Narrow, H);
	Canvas.StrLen(Medium, "WWWW", Wide, H);
	EXPECT_GT(Narrow, 0.0f);
	EXPECT_GT(Wide, 2.0f * Narrow) << "real glyph widths, not a fixed pitch";
	EXPECT_FLOAT_EQ(H, Medium->GetMaxCharHeight());
	// Widths add up, so a part of a text measures as the text up to there.
	float Head = 0;
	float Tail = 0;
	float Whole = 0;
	Canvas.StrLen(Medium, "Inventa", Head, H);
	Canvas.StrLen(Medium, "rio", Tail, H);
	Canvas.StrLen(Medium, "Inventario", Whole, H);
	// Holds only if widths are plain sums of advances, with no kerning across the split; the
	// tolerance allows for float rounding.
	EXPECT_NEAR(Head + Tail, Whole, 1e-3);
	float Lines = 0;
	Canvas.StrLen(Medium, "Conta autenticada.\nOK\n", Lines, H);
	float First = 0;
	// W receives the height here so that H keeps the three-line result for the check below.
	Canvas.StrLen(Medium, "Conta autenticada.", First, W);
	EXPECT_FLOAT_EQ(Lines, First);
	// The trailing newline opens a third, empty line that counts towards the height, while the
	// width is that of the widest line.
	EXPECT_FLOAT_EQ(H, 3.0f * Medium->GetMaxCharHeight());
	float Scaled = 0;
	Canvas.TextSize(Medium, "Conta autenticada.", Scaled, H, 0.5f, 0.5f);
	EXPECT_FLOAT_EQ(Scaled, 0.5f * First);
	EXPECT_FLOAT_EQ(H, 0.5f * Medium->GetMaxCharHeight());

	struct FCase
	{
		const char* Text;
		const UFont* Font;
		float Scale;
	};
	const FCase Cases[] = {
		{"Voce caiu. Renascendo na vila...", Medium, 1.0f},
		{"Voce caiu. Renascendo na vila...", Medium, 1.6f},
		{"Nivel 12! Ação", Large, 0.62f},
		{"Teclas rapidas\nMapa", Small, 2.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text);
		FSoftwareCanvasRenderer Renderer;
		Renderer.BeginFrame(640, 200);
		// The canvas outlives each pass's renderer, so it must be pointed at the new one before
		// anything is drawn.
		Canvas.Init(640, 200, &Renderer);
		FCanvasTextItem Item(FVector2D(20.0, 30.0), Case.Text, Case.Font, FLinearColor::White);
		Item.Scale = FVector2D(Case.Scale, Case.Scale);
		Canvas.DrawItem(Item);
		float MeasuredW = 0;
		float MeasuredH = 0;
		Canvas.TextSize(Case.Font, Case.Text, MeasuredW, MeasuredH, Case.Scale, Case.Scale);

		// BeginFrame's default clear colour is opaque black, so any other pixel is text; no shadow
		// is enabled that could widen the ink.
		const FInkBox Ink = FindInk(Renderer.GetImage(), FColor(0, 0, 0, 255));
		ASSERT_FALSE(Ink.IsEmpty());
		// The ink lies in the measured box (a pixel of anti-aliasing aside) and fills most of its width.
		EXPECT_GE(Ink.MinX, 20 - 1);
		EXPECT_GE(Ink.MinY, 30 - 1);
		EXPECT_LE(Ink.MaxX, 20 + MeasuredW + 1);
		EXPECT_LE(Ink.MaxY, 30 + MeasuredH + 1);
		// Without lower limits, an oversized measurement would pass the checks above. Height gets
		// the looser one because glyphs rarely fill the whole line height.
		EXPECT_GE(Ink.MaxX - Ink.MinX, 0.9 * MeasuredW);
		EXPECT_GE(Ink.MaxY - Ink.MinY, 0.5 * MeasuredH);
	}

	EXPECT_FALSE(UFont::LoadFromFile("/nonexistent/Missing.ttf", 20.0f));
}

TEST(Canvas, BlendModesTintsAndClipping)
{
	std::shared_ptr<UTexture2D> Texture = UTexture2D::CreateTransient(2, 1);
	// The new contents must keep SizeX * SizeY * 4 = 8 bytes, because GetPixel computes its
	// offsets from the stored size.
	Texture->GetMutablePixels() = {100, 100, 100, 255, 200, 0, 0, 128};
	Texture->UpdateResource();

	FSoftwareCanvasRenderer Renderer;
	Renderer.BeginFrame(8, 4);
	UCanvas Canvas;
	Canvas.Init(8, 4, &Renderer);
	// (0,0): half-transparent white over black.  (1,0): two additive quarters.  (2,0)-(3,0): the
	// texture's first texel tinted by 2, then its second (half alpha) in white.  (4,0): masked with
	// alpha 0.4 draws nothing.  Row 1: a tile that starts off the canvas.
	Canvas.DrawItem(FCanvasTileItem(FVector2D(0, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 0.5f)));
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		FCanvasTileItem Glow(FVector2D(1, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 0.25f));
		Glow.BlendMode = SE_BLEND_Additive;
		Canvas.DrawItem(Glow);
	}
	Canvas.DrawItem(FCanvasTileItem(
		FVector2D(2, 0), Texture.get(), FVector2D(1, 1), FVector2D(0, 0), FVector2D(0.5, 1), FLinearColor(2, 2, 2, 1)));
	// U from 0.5 to 1 selects the second texel alone, as 0 to 0.5 selected the first.
	Canvas.DrawItem(FCanvasTileItem(
		FVector2D(3, 0), Texture.get(), FVector2D(1, 1), FVector2D(0.5, 0), FVector2D(1, 1), FLinearColor::White));
	FCanvasTileItem Masked(FVector2D(4, 0), FVector2D(1, 1), FLinearColor(1, 1, 1, 0.4f));
	Masked.BlendMode = SE_BLEND_Masked;
	Canvas.DrawItem(Masked);
	Canvas.DrawItem(FCanvasTileItem(FVector2D(-100, 1), FVector2D(102.4, 1), FLinearColor(0, 1, 0, 1)));
	// The box is only two pixels high, so its 1-pixel top and bottom borders fill rows 2 and 3 and
	// leave no interior.
	Canvas.K2_DrawBox(FVector2D(4, 2), FVector2D(4, 2), 1.0f, FLinearColor(0, 0, 1, 1));

	const FRgbaImage& Image = Renderer.GetImage();
	const uint8 Half = LinearToSrgbByte(0.5);
	// Half coverage mixes to linear 0.5, stored as 188; blending the sRGB bytes directly would
	// give about 128.
	EXPECT_EQ(Image.GetPixel(0, 0), FColor(Half, Half, Half, 255));
	EXPECT_EQ(Image.GetPixel(1, 0), FColor(Half, Half, Half, 255)) << "additive = sum";
	// Byte 100 is about 0.127 linear; doubled to 0.255 it encodes to 138, not to 200.
	const uint8 Brightened = LinearToSrgbByte(2.0 * SrgbByteToLinear(100));
	EXPECT_EQ(Image.GetPixel(2, 0), FColor(Brightened, Brightened, Brightened, 255)) << "a tint above 1 brightens";
	// Byte 200 is about 0.578 linear; times 128 / 255 that is 0.290, which encodes to 147. The
	// alpha stays 255 because the frame beneath is opaque.
	const uint8 HalfRed = LinearToSrgbByte(SrgbByteToLinear(200) * 128.0 / 255.0);
	EXPECT_EQ(Image.GetPixel(3, 0), FColor(HalfRed, 0, 0, 255));
	EXPECT_EQ(Image.GetPixel(4, 0), FColor(0, 0, 0, 255));
	EXPECT_EQ(Image.GetPixel(0, 1), FColor(0, 255, 0, 255));
	EXPECT_EQ(Image.GetPixel(1, 1), FColor(0, 255, 0, 255));
	EXPECT_EQ(Image.GetPixel(2, 1), FColor(0, 0, 0, 255)) << "pixel centre 2.5 lies past the tile's end 2.4";
	for (int32 X = 4; X < 8; ++X)
	{
		EXPECT_EQ(Image.GetPixel(X, 2), FColor(0, 0, 255, 255));
		EXPECT_EQ(Image.GetPixel(X, 3), FColor(0, 0, 255, 255));
	}
}
