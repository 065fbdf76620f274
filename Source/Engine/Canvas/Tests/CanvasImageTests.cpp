/*
 * Checks the way from PNG bytes to texture, to drawn frame, to saved screenshot. Two tests encode
 * a generated picture, import it, draw it through a UCanvas into a software renderer and read back
 * the file that the "shot" console command wrote; the third feeds unusable input to the importer
 * and expects null. The drawing tests depend on the order BeginFrame, Init, DrawItem, EndFrame,
 * "shot", because the command saves the last ended frame. That frame is reached through static
 * functions, whereas the fixture gives each test its own files.
 */
#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Canvas/ImageUtils.h"
#include "Canvas/SoftwareCanvas.h"
#include "Canvas/Texture2D.h"

#include "Core/Console.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Gives the test a Saved directory of its own, without old screenshots.
class CanvasImageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
		SavedDir = FPaths::Combine(FPaths::ProjectSavedDir(), Name);
		// Screenshots take the lowest free number, so files left from an earlier run would shift
		// the names Shot00000 and Shot00001 that the tests expect.
		std::filesystem::remove_all(SavedDir);
		FPaths::SetSavedDirOverride(SavedDir);
		FCanvasScreenshots::RegisterConsoleCommands();
	}
	void TearDown() override { FPaths::SetSavedDirOverride(std::string()); }

	std::string SavedDir;
};

// A picture with a different colour in every pixel and a few translucent ones.
FRgbaImage MakeGradient(int32 Width, int32 Height)
{
	FRgbaImage Image(Width, Height);
	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const bool bChecker = ((X / 8) + (Y / 8)) % 2 == 0;
			// Both sides must be at least 2, since the divisors are Width - 1 and Height - 1. The
			// ramps reach the full range: at width 48, X = 47 gives 47 * 255 / 47 = 255. Blue
			// alternates between 200 and 40 in 8-pixel squares, and alpha is 255 throughout, so a
			// test that needs translucency sets such pixels itself.
			Image.SetPixel(X, Y,
				FColor(static_cast<uint8>(X * 255 / (Width - 1)), static_cast<uint8>(Y * 255 / (Height - 1)),
					bChecker ? 200 : 40, 255));
		}
	}
	return Image;
}
} // namespace

TEST_F(CanvasImageTest, APngRoundTripsThroughImportAndScreenshot)
{
	FRgbaImage Source = MakeGradient(48, 32);
	// Colour under zero alpha must survive too: the byte comparison after the import would fail if
	// the PNG code premultiplied or cleared it.
	Source.SetPixel(0, 0, FColor(10, 20, 30, 0));
	Source.SetPixel(1, 0, FColor(10, 20, 30, 99));
	// The test does not create UI/Hud, so SavePng has to make the missing directories.
	const std::string Path = FPaths::Combine(SavedDir, "UI/Hud/Gradient.png");
	ASSERT_TRUE(FImageUtils::SavePng(Source, Path));

	std::shared_ptr<UTexture2D> Texture = FImageUtils::ImportFileAsTexture2D(Path);
	ASSERT_TRUE(Texture);
	EXPECT_EQ(Texture->GetSizeX(), 48);
	EXPECT_EQ(Texture->GetSizeY(), 32);
	// The name comes from the file name, without directory or extension.
	EXPECT_EQ(Texture->GetName(), "Gradient");
	EXPECT_TRUE(Texture->HasRenderResource());
	EXPECT_EQ(Texture->GetPixels(), Source.Pixels) << "alpha included";

	// Drawn 1:1 in white onto an opaque frame, the opaque pixels come out as they went in.
	FSoftwareCanvasRenderer Renderer;
	Renderer.BeginFrame(64, 48, FLinearColor(0, 0, 0, 1));
	UCanvas Canvas;
	Canvas.Init(64, 48, &Renderer);
	// The tile covers columns 5 to 52 and rows 7 to 38, wholly inside the 64 x 48 frame, so no
	// source pixel is clipped.
	Canvas.DrawItem(FCanvasTileItem(FVector2D(5, 7), Texture.get(), FVector2D(48, 32), FLinearColor::White));
	Renderer.EndFrame();
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("shot"));
	// A second shot of the same frame must take the next number instead of overwriting the first
	// file.
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("shot"));

	const std::string First = FPaths::Combine(FPaths::ScreenShotDir(), "Shot00000.png");
	EXPECT_TRUE(FPaths::FileExists(FPaths::Combine(FPaths::ScreenShotDir(), "Shot00001.png")));
	std::vector<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, First));
	FRgbaImage Shot;
	ASSERT_TRUE(FImageUtils::DecodePng(Bytes, Shot));
	ASSERT_EQ(Shot.Width, 64);
	ASSERT_EQ(Shot.Height, 48);
	int32 Mismatches = 0;
	for (int32 Y = 0; Y < 32; ++Y)
	{
		for (int32 X = 0; X < 48; ++X)
		{
			// The tile's offset is added to find each source pixel in the shot. The two
			// translucent pixels are passed over because blending with the black frame changes
			// them.
			if (Source.GetPixel(X, Y).A == 255 && Shot.GetPixel(X + 5, Y + 7) != Source.GetPixel(X, Y))
			{
				++Mismatches;
			}
		}
	}
	EXPECT_EQ(Mismatches, 0);
	EXPECT_EQ(Shot.GetPixel(5, 7), FColor(0, 0, 0, 255)) << "a transparent texel leaves the frame as it was";
	// One pixel left of the tile, which shows that it does not spill over its edge.
	EXPECT_EQ(Shot.GetPixel(4, 7), FColor(0, 0, 0, 255));
}

TEST_F(CanvasImageTest, AMalformedPngGivesNull)
{
	std::vector<uint8> Valid;
	ASSERT_TRUE(FImageUtils::EncodePng(MakeGradient(16, 16), Valid));
	std::vector<uint8> Truncated(Valid.begin(), Valid.begin() + static_cast<ptrdiff_t>(Valid.size() / 2));
	std::vector<uint8> Corrupted = Valid;
	// A PNG opens with an 8-byte signature and a 25-byte header chunk and closes with a 12-byte
	// end chunk. Starting at 40 and stopping 12 short leaves those intact, so the decoder gets
	// past the header before it meets the damage.
	for (size_t Index = 40; Index < Corrupted.size() - 12; Index += 7)
	{
		Corrupted[Index] ^= 0x5A;
	}
	std::vector<uint8> TooWide;
	// 8193 x 1 encodes as a valid PNG, so its size is the only reason for the import to refuse it.
	ASSERT_TRUE(FImageUtils::EncodePng(FRgbaImage(UTexture2D::MaxDimension + 1, 1), TooWide));
	const std::vector<uint8> NotAnImage = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};

	struct FCase
	{
		// Serves both as the trace label and as the file name.
		const char* Name;
		std::vector<uint8> Bytes;
	};
	const FCase Cases[] = {
		{"empty", {}},
		{"truncated", Truncated},
		{"corrupted data", Corrupted},
		{"wider than a texture may be", TooWide},
		{"not a PNG", NotAnImage},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case goes through the buffer import and the file import, since both have to report
		// failure as null.
		EXPECT_FALSE(FImageUtils::ImportBufferAsTexture2D(Case.Bytes));
		const std::string Path = FPaths::Combine(SavedDir, std::string(Case.Name) + ".png");
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Case.Bytes, Path));
		EXPECT_FALSE(FImageUtils::ImportFileAsTexture2D(Path));
	}
	EXPECT_FALSE(FImageUtils::ImportFileAsTexture2D(FPaths::Combine(SavedDir, "missing.png")));
	EXPECT_TRUE(FImageUtils::ImportBufferAsTexture2D(Valid)) << "the fixture itself is fine";
}

// Draws a frame with boxes, images and text and saves it, for a person to look at:
// <build>/TestSaved/EngineCanvas/ASampleFrameIsSavedAsAScreenshot/Screenshots/Shot00000.png
TEST_F(CanvasImageTest, ASampleFrameIsSavedAsAScreenshot)
{
	const UFont* Small = FEngineFonts::GetSmallFont();
	const UFont* Medium = FEngineFonts::GetMediumFont();
	const UFont* Large = FEngineFonts::GetLargeFont();
	ASSERT_TRUE(Small && Medium && Large);
	FRgbaImage Picture = MakeGradient(64, 64);
	std::vector<uint8> Png;
	ASSERT_TRUE(FImageUtils::EncodePng(Picture, Png));
	std::shared_ptr<UTexture2D> Texture = FImageUtils::ImportBufferAsTexture2D(Png, "Gradient");
	ASSERT_TRUE(Texture);

	FSoftwareCanvasRenderer Renderer;
	Renderer.BeginFrame(640, 400, FLinearColor(0.02f, 0.02f, 0.03f, 1.0f));
	UCanvas Canvas;
	Canvas.Init(640, 400, &Renderer);
	// Captures the canvas by reference and draws at once, so the calls below keep their painting
	// order: later items cover earlier ones.
	const auto Text = [&Canvas](const UFont* Font, const std::string& Line, double X, double Y,
						  const FLinearColor& Color, double Scale)
	{
		FCanvasTextItem Item(FVector2D(X, Y), Line, Font, Color);
		Item.Scale = FVector2D(Scale, Scale);
		Item.EnableShadow(FLinearColor(0, 0, 0, 1));
		Canvas.DrawItem(Item);
	};
	// A window: fill, border, title bar, close knob.
	Canvas.DrawItem(
		FCanvasTileItem(FVector2D(20, 40), FVector2D(300, 220), FLinearColor(0.004f, 0.004f, 0.004f, 0.75f)));
	Canvas.K2_DrawBox(FVector2D(20, 40), FVector2D(300, 220), 1.0f, FLinearColor(0.5f, 0.5f, 0.5f, 0.9f));
	Canvas.DrawItem(FCanvasTileItem(FVector2D(20, 22), FVector2D(300, 18), FLinearColor(0.45f, 0.37f, 0.25f, 0.8f)));
	Text(Medium, "Inventario", 30, 22, FLinearColor(0.93f, 0.93f, 0.9f, 1), 0.72);
	Canvas.DrawItem(FCanvasTileItem(FVector2D(302, 24), FVector2D(14, 14), FLinearColor(0.8f, 0.2f, 0.15f, 1)));
	// Images: whole, stretched with a bright tint, a cut-out of its middle, and an additive glow.
	Canvas.DrawItem(FCanvasTileItem(FVector2D(36, 56), Texture.get(), FVector2D(64, 64), FLinearColor::White));
	Canvas.DrawItem(
		FCanvasTileItem(FVector2D(112, 56), Texture.get(), FVector2D(96, 64), FLinearColor(1.6f, 1.2f, 1, 1)));
	// UVs 0.25 to 0.75 pick texels 16 to 47 of 64; stretched over 64 pixels, each texel becomes
	// two pixels wide and high.
	Canvas.DrawItem(FCanvasTileItem(FVector2D(220, 56), Texture.get(), FVector2D(64, 64), FVector2D(0.25, 0.25),
		FVector2D(0.75, 0.75), FLinearColor::White));
	// Spans x 60 to 260 and y 80 to 100, so it crosses all three images and the window fill
	// between them.
	FCanvasTileItem Glow(FVector2D(60, 80), FVector2D(200, 20), FLinearColor(0.3f, 0.6f, 1.0f, 0.5f));
	Glow.BlendMode = SE_BLEND_Additive;
	Canvas.DrawItem(Glow);
	// Text in the three fonts, multi-line, with accents.
	Text(Small, "Pequena: Ação, coração e você", 36, 132, FLinearColor::White, 1.0);
	Text(Medium, "Media: Conta autenticada.", 36, 150, FLinearColor(1.0f, 0.85f, 0.4f, 1), 1.0);
	Text(Medium, "Duas linhas\ncom sombra", 36, 180, FLinearColor(0.8f, 0.8f, 0.78f, 1), 0.8);
	Text(Large, "Nivel 12!", 360, 40, FLinearColor(1.0f, 0.85f, 0.4f, 1), 1.0);
	Text(Large, "Voce caiu.", 360, 90, FLinearColor(1.0f, 0.4f, 0.3f, 1), 1.6);
	// A bar that is cut, not squeezed, and the frame-rate line.
	Canvas.DrawItem(FCanvasTileItem(FVector2D(360, 180), FVector2D(164, 12), FLinearColor(0, 0, 0, 0.85f)));
	// Width and U range shrink by the same 0.6, which keeps the picture's scale: 98.4 pixels show
	// the left 60% of the texture, where a full U range would squeeze all of it in.
	Canvas.DrawItem(FCanvasTileItem(FVector2D(360, 180), Texture.get(), FVector2D(164 * 0.6, 12), FVector2D(0, 0),
		FVector2D(0.6, 1), FLinearColor::White));
	Text(Medium, "60 FPS  35 ms   H: ajuda", 360, 200, FLinearColor(0.75f, 0.75f, 0.75f, 1), 0.62);
	// Lines.
	Canvas.K2_DrawLine(FVector2D(360, 240), FVector2D(620, 380), 1.0f, FLinearColor(0.2f, 1.0f, 0.3f, 1));
	Canvas.K2_DrawLine(FVector2D(360, 380), FVector2D(620, 240), 3.0f, FLinearColor(1.0f, 0.3f, 0.9f, 0.7f));
	Canvas.K2_DrawBox(FVector2D(20, 280), FVector2D(300, 100), 4.0f, FLinearColor(0.62f, 0.5f, 0.28f, 0.9f));
	Text(Medium, "Caixa com borda de 4 px", 36, 318, FLinearColor::White, 0.9);
	Renderer.EndFrame();

	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("shot"));
	const std::string Path = FPaths::Combine(FPaths::ScreenShotDir(), "Shot00000.png");
	std::shared_ptr<UTexture2D> Shot = FImageUtils::ImportFileAsTexture2D(Path);
	ASSERT_TRUE(Shot) << Path;
	EXPECT_EQ(Shot->GetSizeX(), 640);
	EXPECT_EQ(Shot->GetSizeY(), 400);
	// Neither saving nor importing may change a byte, so the file must equal the renderer's image
	// exactly.
	EXPECT_EQ(Shot->GetPixels(), Renderer.GetImage().Pixels);
}
