#pragma once

#include "CoreUObject/Object.h"

#include <string>

// The project's choice of game classes, which the launch code creates. A game module sets them
// from a static initialiser (the engine's defaults stand where it sets none).
struct FGameFrameworkSettings
{
	UClass* GameInstanceClass = nullptr;
	UClass* GameViewportClientClass = nullptr;
	UClass* GameModeClass = nullptr;
	// The map the client starts in.
	std::string EntryMapName = "Entry";

	static FGameFrameworkSettings& Get()
	{
		static FGameFrameworkSettings Instance;
		return Instance;
	}
};
