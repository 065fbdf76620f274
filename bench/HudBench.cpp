// One in-game frame of the HUD at 1280 x 720 as a client draws it, on the software rasteriser and
// on the GPU canvas: the status and target panels, the quick bar, the chat window with a full view
// of lines, the menu strip and the open inventory window.
#include "Hud/UnitTests/HudFrame.h"

#include "Canvas/Canvas.h"
#include "Canvas/SoftwareCanvas.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"

#include <benchmark/benchmark.h>

namespace
{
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
