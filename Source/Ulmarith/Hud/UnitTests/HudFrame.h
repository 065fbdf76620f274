#pragma once

// The in-game HUD that the benchmarks draw and the GPU canvas test compares, in a client world of
// its own.

#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"

#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

// A level-24 character, twenty chat lines, the inventory open.
struct FHudFrame
{
	FHudFrame()
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->SetNetMode(NM_Client);
		APlayerController* Controller = World->SpawnActor<APlayerController>();
		Controller->SetViewportSize(1280, 720);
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
