#pragma once

// Item sets ("Rules/ItemSets.json"): the bonus rows a character earns while it wears every piece
// of a set, and the equipment totals that add them to the worn items' own.

#include "Items/VormekItems.h"

#include "Core/CoreTypes.h"

#include <string>
#include <unordered_set>
#include <vector>

struct FVormekItemSetDef
{
	// 1 or more.
	int32 Id = 0;
	std::string Label;
	// The item ids that make the set; never empty in a read catalog.
	std::vector<int32> Pieces;
	// Item ids whose texts describe the set's effect.
	std::vector<int32> EffectItems;
	// Granted while the whole set is worn.
	std::vector<FVormekEffectRow> Bonus;

	bool operator==(const FVormekItemSetDef&) const = default;
};

struct FVormekItemSetCatalog
{
	// In file order.
	std::vector<FVormekItemSetDef> Sets;

	// The bonus rows of every complete set, set after set in catalog order. A set is complete
	// when it has pieces and each of them is worn; further worn items do not matter.
	std::vector<FVormekEffectRow> CollectCompleteSetBonuses(const std::unordered_set<int32>& WornItemIds) const;
	// The label of the first complete set, or an empty text.
	std::string FindCompleteSetLabel(const std::unordered_set<int32>& WornItemIds) const;
	// The sets that hold the item among their pieces, in catalog order.
	std::vector<const FVormekItemSetDef*> FindSetsWithPiece(int32 ItemId) const;

	bool operator==(const FVormekItemSetCatalog&) const = default;
};

namespace VormekItemSets
{
// The process-wide catalog, read from "Rules/ItemSets.json" on first use. A missing or refused
// file logs one warning and leaves the catalog empty: sets then give no bonus.
const FVormekItemSetCatalog& GetItemSetCatalog();
// Reads a whole set document. On success Out is replaced; on failure it is left as it was.
bool ParseItemSetCatalog(FVormekItemSetCatalog& Out, const std::string& Json);

// Adds the bonus rows of the complete sets among the worn entries of the list.
void AddCompleteSetBonuses(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemSetCatalog& Sets, FVormekEquipmentStats& Stats);

// Every effect row of the worn items of the catalog, then the bonus rows of the complete sets.
// The second form uses the process-wide catalogs.
std::vector<FVormekEffectRow> CollectWornEffectRows(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemCatalog& Items, const FVormekItemSetCatalog& Sets);
std::vector<FVormekEffectRow> CollectWornEffectRows(const std::vector<FVormekInventorySlot>& Slots);

// The totals a character holds after an equipment change: the worn items' own totals followed by
// the bonuses of the complete sets. The second form uses the process-wide catalogs.
FVormekEquipmentStats RecomputeEquipmentStats(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemCatalog& Items, const FVormekItemSetCatalog& Sets);
FVormekEquipmentStats RecomputeEquipmentStats(const std::vector<FVormekInventorySlot>& Slots);
} // namespace VormekItemSets
