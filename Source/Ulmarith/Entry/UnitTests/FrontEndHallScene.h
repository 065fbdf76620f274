#pragma once

// The front end's scene on the shipped hall, as the select screen shows it: the intro scene as the
// view target of a player controller, at the select stage, with characters of three tribes on
// their pads. What the renderer's tests and benchmarks draw.

#include "Entry/VormekCharacterSummary.h"
#include "Entry/VormekIntroFrontEnd.h"
#include "Entry/VormekIntroScene.h"
#include "Entry/VormekPreviewCharacter.h"

#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <string>
#include <vector>

struct FFrontEndHallScene
{
	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
	AVormekIntroScene* Scene = nullptr;
	std::vector<FVormekCharacterSummary> Characters;

	FFrontEndHallScene()
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		Controller = World->SpawnActor<APlayerController>();
		bool bViewTargetSet = false;
		Scene = VormekIntroFrontEnd::SpawnIntroScene(World, Controller, bViewTargetSet);
		std::string Stage;
		VormekIntroFrontEnd::ShowStage(*Scene, EVormekIntroStage::CharacterSelect, Stage);
		for (const int32 Tribe : {0, 3, 5})
		{
			FVormekCharacterSummary Summary;
			Summary.CharacterId = Tribe + 1;
			Summary.Name = "Pad" + std::to_string(Tribe);
			Summary.ClassId = Tribe;
			Characters.push_back(Summary);
		}
		// The camera settles on the pads over the first frames.
		Tick(3.0);
	}
	~FFrontEndHallScene() { World->DestroyWorld(false); }

	void Tick(double Seconds)
	{
		for (double Time = 0.0; Time < Seconds; Time += 1.0 / 60.0)
		{
			VormekIntroFrontEnd::SyncOtherScreen(*Scene, EVormekIntroStage::CharacterSelect, Characters, 0);
			World->Tick(1.0f / 60.0f);
		}
	}
};
