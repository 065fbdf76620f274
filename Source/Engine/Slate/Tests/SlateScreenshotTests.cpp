/*
 * Draws one 800 x 600 game frame with a HUD, a sign-in panel and a corner badge, and checks both
 * the draw order and the screenshot saved from it. The fixture hands one generated picture to the
 * HUD and the badge, and adds the panel at Z order 20 and the badge at 1000. One test records the
 * frame and looks at its items; the other draws it in software, runs the console command "shot"
 * and compares the saved image with the renderer's pixels.
 */
#include "SlateTestFixture.h"
#include "SlateTestPanel.h"

#include "Slate/CoreStyle.h"

#include "Canvas/Font.h"
#include "Canvas/ImageUtils.h"
#include "Canvas/SoftwareCanvas.h"
#include "Canvas/Texture2D.h"
#include "Core/Console.h"
#include "Core/Paths.h"
#include "GameFramework/Engine.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <filesystem>

namespace
{
// Red grows with X and green with Y, each from 0 to 255, and blue alternates in squares of 8
// pixels, so a flipped copy has different pixels. Both sizes must be at least 2, because the ramps
// divide by Width - 1 and Height - 1. At 64 x 48 the pixel (0, 0) is (0, 0, 200). Returns null if
// the PNG cannot be encoded.
std::shared_ptr<UTexture2D> MakePicture(int32 Width, int32 Height, const std::string& Name)
{
	FRgbaImage Image(Width, Height);
	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const bool bChecker = ((X / 8) + (Y / 8)) % 2 == 0;
			Image.SetPixel(X, Y,
				FColor(static_cast<uint8>(X * 255 / (Width - 1)), static_cast<uint8>(Y * 255 / (Height - 1)),
					bChecker ? 200 : 60, 255));
		}
	}
	std::vector<uint8> Png;
	return FImageUtils::EncodePng(Image, Png) ? FImageUtils::ImportBufferAsTexture2D(Png, Name) : nullptr;
}

// The HUD of the sample frame: a view, a picture, a status box with a text and a bar.
class AScreenshotHUD : public AHUD
{
	DECLARE_CLASS(AScreenshotHUD, AHUD)

public:
	// Records six canvas items when Picture is set. The draw-order test finds the panel's border
	// at index 6, so an item added or removed here moves that index.
	void DrawHUD() override
	{
		Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 0), FVector2D(800, 600), FLinearColor(0.05f, 0.08f, 0.12f, 1)));
		if (Picture)
		{
			Canvas->DrawItem(
				FCanvasTileItem(FVector2D(24, 60), Picture.get(), FVector2D(160, 120), FLinearColor::White));
		}
		Canvas->DrawItem(FCanvasTileItem(FVector2D(314, 0), FVector2D(172, 40), FLinearColor(0, 0, 0, 0.75f)));
		Canvas->K2_DrawBox(FVector2D(314, 0), FVector2D(172, 40), 1.0f, FLinearColor(0.62f, 0.5f, 0.28f, 0.9f));
		FCanvasTextItem Name(
			FVector2D(326, 8), "Naga01  Nivel 12", GEngine->GetMediumFont(), FLinearColor(1.0f, 0.85f, 0.4f, 1));
		Name.Scale = FVector2D(0.8, 0.8);
		Name.EnableShadow(FLinearColor(0, 0, 0, 1));
		Canvas->DrawItem(Name);
		Canvas->DrawItem(FCanvasTileItem(FVector2D(0, 590), FVector2D(800 * 0.4, 10), FLinearColor(0.3f, 0.6f, 1, 1)));
	}
	std::shared_ptr<UTexture2D> Picture;
};

// A corner badge over everything: a picture brush and a shadowed line, never hit by the pointer.
class SCornerBadge : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCornerBadge) {}
	SLATE_ARGUMENT(std::shared_ptr<UTexture2D>, Picture)
	SLATE_END_ARGS()
	void Construct(const FArguments& InArgs)
	{
		Brush.SetResourceObject(InArgs._Picture);
		Brush.SetImageSize(FVector2D(96, 48));
		SetVisibility(EVisibility::HitTestInvisible);
	}
	int32 OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle&, bool) const override
	{
		const FVector2D Size = AllottedGeometry.GetLocalSize();
		// In an 800 x 600 viewport the picture lands at (688, 520), with 16 pixels left free to
		// its right and 32 below.
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
			AllottedGeometry.ToPaintGeometry(Brush.GetImageSize(), FSlateLayoutTransform(Size - FVector2D(112, 80))),
			&Brush);
		const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle("Regular", 15);
		const std::string Text = "Carregando Rovidez...";
		const FVector2D TextSize = FSlateApplication::Get().GetRenderer()->GetFontMeasureService()->Measure(Text, Font);
		// The line ends 16 pixels left of the picture and is centred on the picture's middle,
		// which is at 544 for a height of 600.
		const FVector2D At(Size.X - 128 - TextSize.X, Size.Y - 56 - TextSize.Y / 2);
		// The shadow shares its layer with the line, so it is the order of these two calls that
		// keeps it underneath.
		FSlateDrawElement::MakeText(OutDrawElements, LayerId,
			AllottedGeometry.ToPaintGeometry(TextSize, FSlateLayoutTransform(At + FVector2D(1, 1))), Text, Font,
			ESlateDrawEffect::None, FLinearColor(0, 0, 0, 0.9f));
		FSlateDrawElement::MakeText(OutDrawElements, LayerId,
			AllottedGeometry.ToPaintGeometry(TextSize, FSlateLayoutTransform(At)), Text, Font, ESlateDrawEffect::None,
			FLinearColor(1.0f, 0.816f, 0.447f, 1));
		return LayerId + 1;
	}

private:
	FSlateBrush Brush;
};

// The sample frame's game: a local player with the HUD above, the sign-in panel and the badge.
struct FScreenshotFixture : FSlateFixture
{
	void SetUp() override
	{
		FSlateFixture::SetUp();
		const std::string Name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
		SavedDir = FPaths::Combine(FPaths::ProjectSavedDir(), Name);
		// Clears what an earlier run left, so the Shot00000.png read back later can only come from
		// this run.
		std::filesystem::remove_all(SavedDir);
		FPaths::SetSavedDirOverride(SavedDir);
		FCanvasScreenshots::RegisterConsoleCommands();
		CreateEngineObject();

		Picture = MakePicture(64, 48, "Sample");
		ASSERT_TRUE(Picture);
		APlayerController* Controller = Instance->GetWorld()->SpawnActor<APlayerController>();
		Controller->ClientSetHUD(AScreenshotHUD::StaticClass());
		// ClientSetHUD has to come first, since the result of GetHUD is dereferenced here without
		// a check.
		Controller->GetHUD<AScreenshotHUD>()->Picture = Picture;
		Panel = CreateWidget<UTestSignInPanel>(Controller);
		Panel->AddToViewport(20);
		Viewport->AddViewportWidgetContent(SNew(SCornerBadge).Picture(Picture), 1000);
	}
	void TearDown() override
	{
		FPaths::SetSavedDirOverride(std::string());
		FSlateFixture::TearDown();
	}

	std::string SavedDir;
	std::shared_ptr<UTexture2D> Picture;
	UTestSignInPanel* Panel = nullptr;
};
} // namespace

TEST_F(FScreenshotFixture, TheViewportDrawsItsHudsAndThenItsWidgets)
{
	FCanvasRecorder Recorder;
	Record(Recorder);
	ASSERT_GT(Recorder.Num(), 6);
	const FCanvasTileItem* First = Recorder.Get<FCanvasTileItem>(0);
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->Size, FVector2D(800, 600)) << "the HUD draws first";
	// Items 0 to 5 are the HUD's. The 560 x 320 panel is centred, so its border starts at ((800 -
	// 560) / 2, (600 - 320) / 2).
	const FCanvasTileItem* Border = Recorder.Get<FCanvasTileItem>(6);
	ASSERT_NE(Border, nullptr);
	EXPECT_EQ(Border->Position, FVector2D(120, 140)) << "then the panel";
	const FCanvasTextItem* Last = Recorder.Get<FCanvasTextItem>(Recorder.Num() - 1);
	ASSERT_NE(Last, nullptr);
	EXPECT_EQ(Last->Text, "Carregando Rovidez...") << "and the widget of the highest Z order last";
	// The badge adds a tile, a shadow and a line, in that order, so its tile is third from the
	// end.
	const FCanvasTileItem* Badge = Recorder.Get<FCanvasTileItem>(Recorder.Num() - 3);
	ASSERT_NE(Badge, nullptr);
	EXPECT_EQ(Badge->Texture, Picture.get());
	EXPECT_EQ(Badge->Position, FVector2D(688, 520));
	EXPECT_EQ(Badge->Size, FVector2D(96, 48));
}

// Draws the sample frame with the software canvas and saves it, for a person to look at:
// <build>/TestSaved/EngineSlate/ASampleFrameWithWidgetsIsSavedAsAScreenshot/Screenshots/Shot00000.png
TEST_F(FScreenshotFixture, ASampleFrameWithWidgetsIsSavedAsAScreenshot)
{
	Panel->Account->SetText("Naga01");
	Panel->Password->SetText("segredo");
	Panel->Status->SetText("Signing in...");
	Panel->Address->SetKeyboardFocus();

	FSoftwareCanvasRenderer Renderer;
	Renderer.BeginFrame(800, 600);
	UCanvas Canvas;
	Canvas.Init(800, 600, &Renderer);
	Viewport->Draw(&Canvas);
	Renderer.EndFrame();

	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("shot"));
	const std::string Path = FPaths::Combine(FPaths::ScreenShotDir(), "Shot00000.png");
	std::shared_ptr<UTexture2D> Shot = FImageUtils::ImportFileAsTexture2D(Path);
	ASSERT_TRUE(Shot) << Path;
	// PNG is lossless, so the pixels must match exactly and need no tolerance.
	EXPECT_EQ(Shot->GetPixels(), Renderer.GetImage().Pixels);
	EXPECT_EQ(Renderer.GetImage().GetPixel(688, 520), Picture->GetPixel(0, 0)) << "the badge's picture, untinted";
}
