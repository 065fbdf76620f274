// The renderer on llvmpipe (Mesa's software rasteriser, on every core), off-screen at 1280x720
// under the default preset (Balanced): the Rovidez plaza from the player's camera with its
// terrain, objects, sky and monsters and 50, 200 or 800 characters around the player, under the
// in-game HUD drawn by the GPU canvas; and the front end's select screen (the hall and three
// previews, without the front end's HUD). Each iteration waits for the frame to finish.
// Counters: draw calls, drawn instances, culled ones and triangles submitted per frame, and per
// output pixel the fragments the view's pixel stage runs for and those that pass the depth test
// (counted on one more frame after the timed ones).
// Each scene also has a floor row: the renderer's floor frame (the same draw calls, instances
// and triangles in the same order, with one textured lit shader, and the same screen pass and
// HUD), so that any run, however loaded the machine, gives the frame's ratio to it.
#include "Hud/UnitTests/HudFrame.h"

#include "Entry/UnitTests/FrontEndHallScene.h"
#include "World/UnitTests/OfflineZoneScene.h"

#include "Presentation/VormekGraphics.h"

#include "Canvas/Canvas.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"
#include "Render/SceneRenderer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace
{
double ProcessCpuSeconds()
{
	rusage Usage{};
	getrusage(RUSAGE_SELF, &Usage);
	return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
		double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
}

// The frames' CPU time over every thread (llvmpipe's too): what a frame costs the machine,
// whatever else runs on it.
void ReportFrame(benchmark::State& State, const FSceneRenderer& Renderer, double CpuStart)
{
	State.counters["cpu_ms_all_threads"] =
		(ProcessCpuSeconds() - CpuStart) * 1000.0 / double(std::max<int64_t>(State.iterations(), 1));
	const FRenderStats& Stats = Renderer.GetStats();
	State.counters["fragments_per_pixel"] = double(Stats.FragmentsShaded) / (1280.0 * 720.0);
	State.counters["depth_passed_per_pixel"] = double(Stats.FragmentsPassed) / (1280.0 * 720.0);
	State.counters["draw_calls"] = Stats.DrawCalls;
	State.counters["instances"] = Stats.Instances;
	State.counters["culled"] = Stats.Culled;
	State.counters["triangles"] = double(Stats.Triangles);
}

// Frames of the world from its first player's view (or its floor frames), each waited for, with
// the in-game HUD drawn by the GPU canvas and laid over them when given; skipped without a context.
void TimeFrames(benchmark::State& State, UWorld* World, FHudFrame* Hud, bool bFloor)
{
	std::unique_ptr<FGLContext> Context = FGLContext::CreateHeadless();
	if (!Context)
	{
		State.SkipWithError("no OpenGL context");
		return;
	}
	FSceneRenderer Renderer;
	FGLCanvasRenderer HudCanvas;
	FSceneView View;
	if (!Renderer.Initialize() || !HudCanvas.Initialize() || !FSceneRenderer::GetPlayerView(World, 1280, 720, View))
	{
		State.SkipWithError("no renderer or no player");
		return;
	}
	UCanvas Canvas;
	const auto DrawFrame = [&]
	{
		uint32 Overlay = 0;
		if (Hud != nullptr)
		{
			// Drawn again every frame, as when its texts change.
			HudCanvas.BeginFrame(1280, 720, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
			Canvas.Init(1280, 720, &HudCanvas);
			Hud->Hud->PostRender(&Canvas);
			HudCanvas.EndFrame();
			Overlay = HudCanvas.GetTarget().GetColorTexture();
		}
		bFloor ? Renderer.RenderFloor(World, View, Overlay) : Renderer.RenderWorld(World, View, Overlay);
		Context->Finish();
	};
	const double CpuStart = ProcessCpuSeconds();
	for (auto _ : State)
	{
		DrawFrame();
	}
	const double CpuEnd = ProcessCpuSeconds();
	Renderer.SetCountFragments(true);
	DrawFrame();
	ReportFrame(State, Renderer, CpuStart + (ProcessCpuSeconds() - CpuEnd));
	State.SetLabel(Context->GetRendererName());
}

void TimePlaza(benchmark::State& State, bool bFloor)
{
	ApplyGraphicsPreset(EVormekGraphicsPreset::Balanced, false);
	FOfflineZoneScene Scene("-VormekQaCamera=900,-25,0");
	Scene.AddCharacters(int32(State.range(0)) - 1);
	FHudFrame Hud;
	TimeFrames(State, Scene.World, &Hud, bFloor);
}

void TimeFrontEnd(benchmark::State& State, bool bFloor)
{
	ApplyGraphicsPreset(EVormekGraphicsPreset::Balanced, false);
	FFrontEndHallScene Hall;
	Hall.Controller->SetViewportSize(1280, 720);
	TimeFrames(State, Hall.World, nullptr, bFloor);
}

void BM_RenderPlazaFrame(benchmark::State& State)
{
	TimePlaza(State, false);
}
BENCHMARK(BM_RenderPlazaFrame)->Arg(50)->Arg(200)->Arg(800)->ArgName("characters")->Unit(benchmark::kMillisecond);

void BM_RenderPlazaFloor(benchmark::State& State)
{
	TimePlaza(State, true);
}
BENCHMARK(BM_RenderPlazaFloor)->Arg(50)->Arg(200)->Arg(800)->ArgName("characters")->Unit(benchmark::kMillisecond);

void BM_RenderFrontEndFrame(benchmark::State& State)
{
	TimeFrontEnd(State, false);
}
BENCHMARK(BM_RenderFrontEndFrame)->Unit(benchmark::kMillisecond);

void BM_RenderFrontEndFloor(benchmark::State& State)
{
	TimeFrontEnd(State, true);
}
BENCHMARK(BM_RenderFrontEndFloor)->Unit(benchmark::kMillisecond);
} // namespace
