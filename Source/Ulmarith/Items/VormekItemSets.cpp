/*
 * Reads the item sets from JSON and works out which of them a character's worn items complete. The
 * equipment entries of the inventory list are gathered into a set of item ids, each catalog set is
 * tested against it, and the bonus rows of the complete ones go either into the equipment totals
 * or into a flat list of rows. The short overloads only supply the process-wide catalogs to the
 * long ones, which hold the logic.
 */
#include "Items/VormekItemSets.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Log.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>

namespace
{
// A missing or non-numeric value reads as 0 and not as an error; a fraction is cut towards zero,
// so 2.9 gives 2.
int32 TruncatedNumber(const std::shared_ptr<FJsonValue>& Value)
{
	double Number = 0.0;
	if (!Value || !Value->TryGetNumber(Number))
	{
		return 0;
	}
	return FMath::TruncToInt(Number);
}

std::vector<int32> ReadIds(const FJsonObject& Object, const char* Name)
{
	std::vector<int32> Ids;
	const FJsonValueArray* Values = nullptr;
	if (Object.TryGetArrayField(Name, Values))
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Values)
		{
			// An unreadable id stays in the list as 0. Valid entries have ids from 1, so such a
			// piece keeps its set from ever being complete; skipping it would make the set easier
			// to earn.
			Ids.push_back(TruncatedNumber(Value));
		}
	}
	return Ids;
}

bool IsComplete(const FVormekItemSetDef& Set, const std::unordered_set<int32>& WornItemIds)
{
	// all_of is true for an empty range, so without the first test a set with no pieces would be
	// complete for everyone.
	return !Set.Pieces.empty() &&
		std::all_of(
			Set.Pieces.begin(), Set.Pieces.end(), [&WornItemIds](int32 Piece) { return WornItemIds.count(Piece) > 0; });
}
} // namespace

std::vector<FVormekEffectRow> FVormekItemSetCatalog::CollectCompleteSetBonuses(
	const std::unordered_set<int32>& WornItemIds) const
{
	std::vector<FVormekEffectRow> Rows;
	for (const FVormekItemSetDef& Set : Sets)
	{
		if (IsComplete(Set, WornItemIds))
		{
			// Rows are strung together, not summed: two complete sets with the same code give two
			// rows.
			Rows.insert(Rows.end(), Set.Bonus.begin(), Set.Bonus.end());
		}
	}
	return Rows;
}

std::string FVormekItemSetCatalog::FindCompleteSetLabel(const std::unordered_set<int32>& WornItemIds) const
{
	for (const FVormekItemSetDef& Set : Sets)
	{
		if (IsComplete(Set, WornItemIds))
		{
			return Set.Label;
		}
	}
	return std::string();
}

std::vector<const FVormekItemSetDef*> FVormekItemSetCatalog::FindSetsWithPiece(int32 ItemId) const
{
	std::vector<const FVormekItemSetDef*> Found;
	for (const FVormekItemSetDef& Set : Sets)
	{
		if (std::find(Set.Pieces.begin(), Set.Pieces.end(), ItemId) != Set.Pieces.end())
		{
			// The pointers lead into Sets, so they last only while the catalog lives and its list
			// is not changed.
			Found.push_back(&Set);
		}
	}
	return Found;
}

const FVormekItemSetCatalog& VormekItemSets::GetItemSetCatalog()
{
	static TVormekProcessTable<FVormekItemSetCatalog> Catalog(
		+[]
		{
			FVormekItemSetCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/ItemSets.json");
			std::string Text;
			// ParseItemSetCatalog writes to Loaded only on success, so after a failure the catalog
			// returned is empty and never half read.
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseItemSetCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek item sets: invalid or missing %s; sets give no bonus", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekItemSets::ParseItemSetCatalog(FVormekItemSetCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Elements = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetArrayField("sets", Elements))
	{
		return false;
	}
	// The sets gather in a local list that replaces Out.Sets at the very end. One element that is
	// not an object refuses the whole document.
	std::vector<FVormekItemSetDef> Sets;
	for (const std::shared_ptr<FJsonValue>& Value : *Elements)
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		if (!Value || !Value->TryGetObject(Object) || !*Object)
		{
			return false;
		}
		FVormekItemSetDef Set;
		(*Object)->TryGetNumberField("id", Set.Id);
		(*Object)->TryGetStringField("label", Set.Label);
		Set.Pieces = ReadIds(**Object, "pieces");
		Set.EffectItems = ReadIds(**Object, "effects");
		const FJsonValueArray* Bonus = nullptr;
		if ((*Object)->TryGetArrayField("bonus", Bonus))
		{
			for (const std::shared_ptr<FJsonValue>& RowValue : *Bonus)
			{
				const FJsonValueArray* Row = nullptr;
				// A row that is not an array of exactly three elements is skipped and the set
				// keeps its others: [1, 2] is dropped, [1, 2, 3] stays.
				if (RowValue && RowValue->TryGetArray(Row) && Row->size() == 3)
				{
					Set.Bonus.push_back(
						{TruncatedNumber((*Row)[0]), TruncatedNumber((*Row)[1]), TruncatedNumber((*Row)[2])});
				}
			}
		}
		// Sets without an id or pieces are dropped, not errors.
		if (Set.Id >= 1 && !Set.Pieces.empty())
		{
			Sets.push_back(std::move(Set));
		}
	}
	Out.Sets = std::move(Sets);
	return true;
}

void VormekItemSets::AddCompleteSetBonuses(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemSetCatalog& Sets, FVormekEquipmentStats& Stats)
{
	// A set of ids, so the same item worn at two places counts as one piece.
	std::unordered_set<int32> Worn;
	for (const FVormekInventorySlot& Entry : Slots)
	{
		if (Entry.Container == int32(EVormekItemContainer::Equipment))
		{
			Worn.insert(Entry.ItemId);
		}
	}
	Stats.ApplyEffects(Sets.CollectCompleteSetBonuses(Worn));
}

FVormekEquipmentStats VormekItemSets::RecomputeEquipmentStats(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemCatalog& Items, const FVormekItemSetCatalog& Sets)
{
	// The totals are built anew from the list each time, so a set broken by taking off a piece
	// needs no subtraction.
	FVormekEquipmentStats Stats = VormekItems::ComputeEquipmentStats(Slots, Items);
	AddCompleteSetBonuses(Slots, Sets, Stats);
	return Stats;
}

FVormekEquipmentStats VormekItemSets::RecomputeEquipmentStats(const std::vector<FVormekInventorySlot>& Slots)
{
	return RecomputeEquipmentStats(Slots, VormekItems::GetItemCatalog(), GetItemSetCatalog());
}

std::vector<FVormekEffectRow> VormekItemSets::CollectWornEffectRows(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemCatalog& Items, const FVormekItemSetCatalog& Sets)
{
	std::vector<FVormekEffectRow> Rows;
	std::unordered_set<int32> Worn;
	for (const FVormekInventorySlot& Entry : Slots)
	{
		if (Entry.Container != int32(EVormekItemContainer::Equipment))
		{
			continue;
		}
		// Entered before the catalog lookup: an item the item catalog lacks still counts as a set
		// piece, though it adds no rows of its own. An item worn twice gives its own rows twice.
		Worn.insert(Entry.ItemId);
		if (const FVormekItemDef* Item = Items.FindItem(Entry.ItemId))
		{
			Rows.insert(Rows.end(), Item->Codes.begin(), Item->Codes.end());
		}
	}
	const std::vector<FVormekEffectRow> Bonus = Sets.CollectCompleteSetBonuses(Worn);
	Rows.insert(Rows.end(), Bonus.begin(), Bonus.end());
	return Rows;
}

std::vector<FVormekEffectRow> VormekItemSets::CollectWornEffectRows(const std::vector<FVormekInventorySlot>& Slots)
{
	return CollectWornEffectRows(Slots, VormekItems::GetItemCatalog(), GetItemSetCatalog());
}
