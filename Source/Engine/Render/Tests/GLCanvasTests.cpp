#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Canvas/SoftwareCanvas.h"
#include "Canvas/TestSupport/ImageCompare.h"
#include "Canvas/Texture2D.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{

std::shared_ptr<UTexture2D> MakeChecker(int32 Size)
{
	FRgbaImage Image(Size, Size);
	for (int32 Y = 0; Y < Size; ++Y)
	{
		for (int32 X = 0; X < Size; ++X)
		{
			const bool bOn = ((X / 2) + (Y / 2)) % 2 == 0;
			Image.SetPixel(X, Y, bOn ? FColor(200, 60, 30, 255) : FColor(20, 90, 220, 128));
		}
	}
	std::shared_ptr<UTexture2D> Texture = UTexture2D::CreateTransient(Size, Size);
	Texture->GetMutablePixels() = Image.Pixels;
	Texture->UpdateResource();
	return Texture;
}

class GLCanvasTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Context = FGLContext::CreateHeadless();
		if (!Context)
		{
			GTEST_SKIP() << "no headless OpenGL context here";
		}
		Gpu = std::make_unique<FGLCanvasRenderer>();
		ASSERT_TRUE(Gpu->Initialize());
	}

	// The same drawing on both canvases; the GPU's frame comes back as sRGB bytes.
	void DrawBoth(int32 Width, int32 Height, const std::function<void(UCanvas&)>& Draw, FRgbaImage& OutGpu)
	{
		UCanvas Canvas;
		Software.BeginFrame(Width, Height);
		Canvas.Init(Width, Height, &Software);
		Draw(Canvas);
		Software.EndFrame();
		Gpu->BeginFrame(Width, Height);
		Canvas.Init(Width, Height, Gpu.get());
		Draw(Canvas);
		Gpu->EndFrame();
		Gpu->ReadPixels(OutGpu);
	}

	void TearDown() override { Gpu.reset(); }

	std::unique_ptr<FGLContext> Context;
	FSoftwareCanvasRenderer Software;
	std::unique_ptr<FGLCanvasRenderer> Gpu;
};
} // namespace

TEST_F(GLCanvasTest, DrawsWhatTheSoftwareCanvasDrawsInFewCalls)
{
	const std::shared_ptr<UTexture2D> Checker = MakeChecker(8);
	const UFont* Font = FEngineFonts::GetMediumFont();
	ASSERT_NE(Font, nullptr);
	FRgbaImage GpuFrame;
	DrawBoth(
		320, 200,
		[&](UCanvas& Canvas)
		{
			Canvas.DrawItem(
				FCanvasTileItem(FVector2D(0.0, 0.0), FVector2D(320.0, 200.0), FLinearColor(0.05f, 0.04f, 0.03f, 1.0f)));
			// A texture stretched, repeated past 1 and tinted above 1; a translucent plain tile over it.
			Canvas.DrawItem(FCanvasTileItem(FVector2D(10.5, 12.25), Checker.get(), FVector2D(97.0, 61.0),
				FVector2D(0.0, 0.0), FVector2D(2.5, 1.75), FLinearColor(1.4f, 1.2f, 0.8f, 1.0f)));
			Canvas.DrawItem(
				FCanvasTileItem(FVector2D(40.0, 30.0), FVector2D(90.0, 50.0), FLinearColor(0.2f, 0.8f, 0.3f, 0.45f)));
			FCanvasTileItem Glow(
				FVector2D(150.0, 20.0), Checker.get(), FVector2D(60.0, 60.0), FLinearColor(1.0f, 0.9f, 0.6f, 0.7f));
			Glow.BlendMode = SE_BLEND_Additive;
			Canvas.DrawItem(Glow);
			// Texts at three scales, with and without the shadow.
			FCanvasTextItem Title(
				FVector2D(12.0, 90.0), "Inventario  Habilidades", Font, FLinearColor(1.0f, 0.816f, 0.447f, 1.0f));
			Title.EnableShadow(FLinearColor::Black);
			Canvas.DrawItem(Title);
			FCanvasTextItem Small(FVector2D(15.3, 118.6), "Rupiah 1.234.567\nsegunda linha", Font,
				FLinearColor(0.94f, 0.94f, 0.94f, 0.9f));
			Small.Scale = FVector2D(0.62, 0.62);
			Canvas.DrawItem(Small);
			FCanvasTextItem Large(FVector2D(160.0, 120.0), "Caca", Font, FLinearColor(0.45f, 0.85f, 1.0f, 1.0f));
			Large.Scale = FVector2D(1.4, 1.4);
			Canvas.DrawItem(Large);
			// Lines and a box.
			Canvas.K2_DrawLine(
				FVector2D(230.0, 30.0), FVector2D(310.0, 90.0), 3.0f, FLinearColor(1.0f, 0.2f, 0.2f, 0.8f));
			Canvas.K2_DrawLine(FVector2D(230.0, 100.0), FVector2D(310.0, 100.0), 1.0f, FLinearColor::White);
			Canvas.K2_DrawBox(
				FVector2D(220.5, 130.5), FVector2D(80.0, 50.0), 2.0f, FLinearColor(0.9f, 0.8f, 0.2f, 1.0f));
		},
		GpuFrame);
	const FRgbaImage& SoftwareFrame = Software.GetImage();
	if (const char* Dump = std::getenv("ULMARITH_CANVAS_DUMP"))
	{
		FImageUtils::SavePng(GpuFrame, std::string(Dump) + "/gpu.png");
		FImageUtils::SavePng(SoftwareFrame, std::string(Dump) + "/software.png");
	}
	ASSERT_EQ(GpuFrame.Width, SoftwareFrame.Width);
	ASSERT_EQ(GpuFrame.Height, SoftwareFrame.Height);
	// Colour math agrees to a step or two; a few pixels whose centres lie exactly on an edge (a
	// texel's, a line's round end) may fall the other way in single precision.
	EXPECT_LE(CountDifferingPixels(GpuFrame, SoftwareFrame, 3), 320 * 200 / 200);
	EXPECT_LE(CountDifferingPixels(GpuFrame, SoftwareFrame, 60), 320 * 200 / 2000);
	// Texture changes and the additive tile end calls; everything else shares them.
	EXPECT_LE(Gpu->GetDrawCalls(), 5);
}
