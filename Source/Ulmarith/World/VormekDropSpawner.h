#pragma once

// Where a dead monster's loot goes into the world. The monster chooses the items and their places;
// the spawner makes a dropped-item actor of each (VormekItems::SpawnDroppedItem) unless a test
// puts another one in.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

class UWorld;

namespace VormekDrops
{
// Spawns one dropped item of Quantity (at least 1) at Location; null when the world has no
// item actor.
using FDroppedItemSpawner = void (*)(UWorld* World, const FVector& Location, int32 ItemId, int32 Quantity);

// The spawner in use; the previous one is returned, so a test can put it back.
FDroppedItemSpawner SetDroppedItemSpawner(FDroppedItemSpawner Spawner);
FDroppedItemSpawner GetDroppedItemSpawner();
} // namespace VormekDrops
