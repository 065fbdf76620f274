#pragma once

// An offline world on a shipped zone, started as the launch code starts one (game instance,
// standalone world, the game mode's ground, player and monsters), with more characters standing
// around the player: what the renderer's tests and benchmarks draw.

#include "Character/VormekCharacter.h"
#include "Framework/VormekProcessTables.h"

#include "Core/CommandLine.h"
#include "CoreUObject/Object.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/NetTravel.h"

#include <cmath>
#include <string>
#include <vector>

struct FOfflineZoneScene
{
	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
	AVormekCharacter* Player = nullptr;
	std::vector<AVormekCharacter*> Others;
	std::string SavedCommandLine = FCommandLine::Get();

	// Arguments go after "-VormekOfflineWorld"; the world runs a little over a second, so that the
	// zone, its monsters and the player's look are in place.
	explicit FOfflineZoneScene(const std::string& Arguments)
	{
		FCommandLine::Set("-VormekOfflineWorld " + Arguments);
		VormekProcessTables::ResetAll();
		const FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
		UClass* InstanceClass = Settings.GameInstanceClass ? Settings.GameInstanceClass : UGameInstance::StaticClass();
		Instance = NewObject<UGameInstance>(nullptr, InstanceClass, FName("GameInstance"), EObjectFlags::RootSet);
		Instance->InitializeStandalone(FName(Settings.EntryMapName));
		StartGameWorld(Instance, NM_Standalone);
		World = Instance->GetWorld();
		Tick(1.3);
		const APlayerController* Controller = World->GetFirstPlayerController();
		Player = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr;
	}
	~FOfflineZoneScene()
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		FCommandLine::Set(SavedCommandLine);
		VormekProcessTables::ResetAll();
	}

	void Tick(double Seconds)
	{
		for (double Time = 0.0; Time < Seconds; Time += 1.0 / 30.0)
		{
			World->Tick(1.0f / 30.0f);
		}
	}

	// Count characters of every tribe in rings around the player, Spacing apart, facing it.
	void AddCharacters(int32 Count, double Spacing = 120.0)
	{
		const FVector Center = Player ? Player->GetActorLocation() : FVector::ZeroVector;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const int32 Ring = 1 + int32(std::sqrt(double(Index) / 3.0));
			const double Angle = double(Index) * 2.399963;
			const FVector Where = Center + FVector(std::cos(Angle), std::sin(Angle), 0.0) * (Ring * Spacing);
			AVormekCharacter* Character =
				World->SpawnActor<AVormekCharacter>(Where, FRotator(0.0, Angle * 57.3 + 180.0, 0.0));
			if (Character)
			{
				Character->ClassId = Index % 8;
				Character->OnRep_ClassId();
				Others.push_back(Character);
			}
		}
	}
};
