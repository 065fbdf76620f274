// The HUD drawn by the GPU canvas looks like the software rasteriser's frame: the login screen of
// the front end and an in-game frame with the status and target panels, the quick bar, the chat
// window and the open inventory.
#include "Hud/UnitTests/HudFrame.h"
#include "Hud/VormekHUD.h"

#include "Canvas/Canvas.h"
#include "Canvas/SoftwareCanvas.h"
#include "Canvas/TestSupport/ImageCompare.h"
#include "Core/Format.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/NetTravel.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
class FHudGpuCanvasTest : public ::testing::Test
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
	void TearDown() override { Gpu.reset(); }

	// The frame on both canvases (the GPU's read back) and how far they agree.
	void ExpectSameFrame(int32 Width, int32 Height, const std::function<void(UCanvas&)>& Draw, const char* Name)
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
		FRgbaImage GpuFrame;
		Gpu->ReadPixels(GpuFrame);
		if (const char* Dump = std::getenv("ULMARITH_CANVAS_DUMP"))
		{
			FImageUtils::SavePng(GpuFrame, Printf("%s/%s-gpu.png", Dump, Name));
			FImageUtils::SavePng(Software.GetImage(), Printf("%s/%s-software.png", Dump, Name));
		}
		ASSERT_EQ(GpuFrame.Width, Width);
		const int32 Pixels = Width * Height;
		EXPECT_LE(CountDifferingPixels(GpuFrame, Software.GetImage(), 3), Pixels / 1000) << Name;
		EXPECT_LE(CountDifferingPixels(GpuFrame, Software.GetImage(), 60), Pixels / 10000) << Name;
		EXPECT_LE(Gpu->GetDrawCalls(), 64) << Name;
	}

	std::unique_ptr<FGLContext> Context;
	std::unique_ptr<FGLCanvasRenderer> Gpu;
	FSoftwareCanvasRenderer Software;
};
} // namespace

TEST_F(FHudGpuCanvasTest, TheLoginScreenLooksTheSame)
{
	if (!GEngine)
	{
		CreateEngineObject();
	}
	FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
	UClass* InstanceClass = Settings.GameInstanceClass ? Settings.GameInstanceClass : UGameInstance::StaticClass();
	UGameInstance* Instance = NewObject<UGameInstance>(nullptr, InstanceClass, NAME_None, EObjectFlags::RootSet);
	UClass* ViewportClass =
		Settings.GameViewportClientClass ? Settings.GameViewportClientClass : UGameViewportClient::StaticClass();
	UGameViewportClient* Viewport = NewObject<UGameViewportClient>(Instance, ViewportClass);
	Viewport->Init(Instance);
	Viewport->SetViewportSize(FVector2D(1280.0, 720.0));
	Instance->InitializeStandalone(FName("Entry"));
	StartGameWorld(Instance, NM_Standalone);
	const auto Draw = [Viewport](UCanvas& Canvas)
	{
		Viewport->Draw(&Canvas);
	};
	// The first frame loads the art; the caret's blink is the same within one test run.
	ExpectSameFrame(1280, 720, Draw, "login");
	ExpectSameFrame(1280, 720, Draw, "login");
	Instance->Shutdown();
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	CollectGarbage();
}

TEST_F(FHudGpuCanvasTest, AnInGameFrameWithTheInventoryOpenLooksTheSame)
{
	// The frame the HUD benchmarks draw.
	FHudFrame Frame;
	AVormekHUD* Hud = Frame.Hud;
	ExpectSameFrame(
		1280, 720, [Hud](UCanvas& Canvas) { Hud->PostRender(&Canvas); }, "ingame");
}
