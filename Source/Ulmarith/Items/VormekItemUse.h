#pragma once

// Consumables: potions restore life or TP, and their timed rows start item buffs on the character.

#include "Items/VormekItems.h"

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

namespace VormekItems
{
// Uses one unit of the consumable at BagSlot at world time Now: heals Life and Tp up to their
// maximums, adds or renews one item buff per timed row (SkillId = the item, Until = Now + the
// row's duration) with the status-effect upsert, and starts the shared cooldown. Items with timed
// rows need Buffs. On false only OutError changes.
bool UseConsumable(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level, double Now,
	double& CooldownEnd, FVormekVitals& Life, FVormekVitals& Tp, const FVormekItemCatalog& Catalog,
	std::string& OutError, std::vector<FVormekStatus>* Buffs);
} // namespace VormekItems
