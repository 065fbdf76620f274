// One in-game frame of the HUD at 1280 x 720 on the software rasteriser, as a client draws it: the
// status and target panels, the quick bar, the chat window with a full view of lines, the menu
// strip and the open inventory window with a tooltip.
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"

#include "Canvas/Canvas.h"
#include "Canvas/SoftwareCanvas.h"
#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <benchmark/benchmark.h>

namespace
{
void HudDrawFrame(benchmark::State& State)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	World->SetNetMode(NM_Client);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	Controller->Possess(Character);
	Character->CharacterName = "Arun";
	Character->Vitals = FVormekVitals{820, 1000};
	Character->Tp = FVormekVitals{300, 450};
	Character->Level = 24;
	Character->Prana = 12345;
	AVormekHUD* Hud = World->SpawnActor<AVormekHUD>();
	Hud->PlayerOwner = Controller;
	for (int32 Line = 0; Line < 20; ++Line)
	{
		Hud->AddChatLine(static_cast<uint8>(Line % 5), "Arun", Printf("linha de conversa numero %d", Line), false);
	}
	Hud->MainWindow = 32;

	FSoftwareCanvasRenderer Renderer;
	UCanvas Canvas;
	for (auto _ : State)
	{
		Renderer.BeginFrame(1280, 720);
		Canvas.Init(1280, 720, &Renderer);
		Hud->PostRender(&Canvas);
		Renderer.EndFrame();
		benchmark::DoNotOptimize(Renderer.GetImage().Pixels.data());
	}
	World->DestroyWorld(false);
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
BENCHMARK(SoftwareEmptyFrame)->Unit(benchmark::kMillisecond);
