// One in-game frame of the HUD at 1280 x 720 as a client draws it, on the software rasteriser and
// on the GPU canvas: the status and target panels, the quick bar, the chat window with a full view
// of lines, the menu strip and the open inventory window.
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"

#include "Canvas/Canvas.h"
#include "Canvas/SoftwareCanvas.h"
#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"

#include <benchmark/benchmark.h>

namespace
{
// The in-game HUD of the benchmarks: a level-24 character, twenty chat lines, the inventory open.
struct FHudFrame
{
	FHudFrame()
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->SetNetMode(NM_Client);
		APlayerController* Controller = World->SpawnActor<APlayerController>();
		AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
		Controller->Possess(Character);
		Character->CharacterName = "Arun";
		Character->Vitals = FVormekVitals{820, 1000};
		Character->Tp = FVormekVitals{300, 450};
		Character->Level = 24;
		Character->Prana = 12345;
		Hud = World->SpawnActor<AVormekHUD>();
		Hud->PlayerOwner = Controller;
		for (int32 Line = 0; Line < 20; ++Line)
		{
			Hud->AddChatLine(static_cast<uint8>(Line % 5), "Arun", Printf("linha de conversa numero %d", Line), false);
		}
		Hud->MainWindow = 32;
	}
	~FHudFrame() { World->DestroyWorld(false); }

	UWorld* World = nullptr;
	AVormekHUD* Hud = nullptr;
};

void HudDrawFrame(benchmark::State& State)
{
	FHudFrame Frame;
	FSoftwareCanvasRenderer Renderer;
	UCanvas Canvas;
	for (auto _ : State)
	{
		Renderer.BeginFrame(1280, 720);
		Canvas.Init(1280, 720, &Renderer);
		Frame.Hud->PostRender(&Canvas);
		Renderer.EndFrame();
		benchmark::DoNotOptimize(Renderer.GetImage().Pixels.data());
	}
}

// The same frame on the GPU canvas (a headless context; llvmpipe where there is no GPU), until
// the GPU has finished it.
void HudDrawFrameGpu(benchmark::State& State)
{
	std::unique_ptr<FGLContext> Context = FGLContext::CreateHeadless();
	if (!Context)
	{
		State.SkipWithError("no headless OpenGL context");
		return;
	}
	FHudFrame Frame;
	FGLCanvasRenderer Renderer;
	if (!Renderer.Initialize())
	{
		State.SkipWithError("the canvas shaders do not build");
		return;
	}
	UCanvas Canvas;
	for (auto _ : State)
	{
		Renderer.BeginFrame(1280, 720);
		Canvas.Init(1280, 720, &Renderer);
		Frame.Hud->PostRender(&Canvas);
		Renderer.EndFrame();
		Renderer.Finish();
	}
	State.counters["draw_calls"] = double(Renderer.GetDrawCalls());
}

// The same frame without the HUD: what clearing and keeping a 1280 x 720 image costs by itself.
void SoftwareEmptyFrame(benchmark::State& State)
{
	FSoftwareCanvasRenderer Renderer;
	for (auto _ : State)
	{
		Renderer.BeginFrame(1280, 720);
		Renderer.EndFrame();
		benchmark::DoNotOptimize(Renderer.GetImage().Pixels.data());
	}
}
} // namespace

BENCHMARK(HudDrawFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(HudDrawFrameGpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SoftwareEmptyFrame)->Unit(benchmark::kMillisecond);
