#pragma once

// Consumables: potions restore life or TP, and their timed rows start item buffs on the character.

#include "VormekItems.h"

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

// Inserts a timed effect into a list or replaces the one with the same SkillId and Code: the
// status-effect list operation, passed in so that item use depends on nothing else of it.
using FVormekTimedEffectUpsert = void (*)(std::vector<FVormekStatus>& Effects, const FVormekStatus& Effect);

namespace VormekItems
{
// Uses one unit of the consumable at BagSlot at world time Now: heals Life and Tp up to their
// maximums, adds or renews one item buff per timed row (SkillId = the item, Until = Now + the
// row's duration) through Upsert, and starts the shared cooldown. Items with timed rows need
// Buffs and Upsert. On false only OutError changes.
bool UseConsumable(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level, double Now,
	double& CooldownEnd, FVormekVitals& Life, FVormekVitals& Tp, const FVormekItemCatalog& Catalog,
	std::string& OutError, std::vector<FVormekStatus>* Buffs, FVormekTimedEffectUpsert Upsert);
} // namespace VormekItems
