#pragma once

// The item catalog ("Rules/Items.json": its "items" and "drops") and the equipment totals of the
// worn items. The inventory list rules, moves, item use and item texts have files of their own.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/RandomStream.h"

#include <string>
#include <unordered_map>
#include <vector>

// One item; the catalog's key is its id. Codes, EffectMs and EffectFunctions run in parallel.
struct FVormekItemDef
{
	std::string Name;
	// Largest quantity of one inventory entry, 1..9999.
	int32 Stack = 1;
	std::string Icon;
	std::string Category;
	std::string Kind;
	// Bit 0x200 marks a two-handed weapon; any bit marks a held weapon.
	int32 LegacyType = 0;
	// Weapon range; 15 or more makes a weapon two-handed.
	int32 Range = 0;
	// Tribe mask; 0 or less allows every tribe.
	int32 Tribes = 0;
	// Character level needed to equip, use or open the item.
	int32 Level = 0;
	// Level the item texts show as required, when positive.
	int32 LimitLevel = 0;
	// Muscle, Nerve, Heart, Spirit: empty or exactly four entries.
	std::vector<int32> ReqChakras;
	int32 Durability = 0;
	// NPC buying and selling prices.
	int32 Price = 0;
	int32 Sell = 0;
	// Ready-made effect lines for display, such as "Dano 4-5".
	std::vector<std::string> Effects;
	// Equipment slot text, such as "Arma" or "Anel".
	std::string Slot;
	std::vector<FVormekEffectRow> Codes;
	// Duration of each row in milliseconds; 0 = instant.
	std::vector<int32> EffectMs;
	std::vector<int32> EffectFunctions;
	// Use cooldown of a consumable in milliseconds; for a weapon ("Arma") its attack interval.
	int32 Cooldown = 0;

	// 0 for a row without a duration or function entry.
	int32 GetEffectMs(size_t Row) const { return Row < EffectMs.size() ? EffectMs[Row] : 0; }
	int32 GetEffectFunction(size_t Row) const { return Row < EffectFunctions.size() ? EffectFunctions[Row] : 0; }
	bool HasCode(int32 Code) const;
	// The sum of Value over the rows with that code; 0 when there is none.
	int32 SumCodeValue(int32 Code) const;

	// VormekItemMoves.cpp.
	bool IsTwoHanded() const;
	// True when TribeBit is 0 or less, Tribes is 0 or less, or the two share a bit.
	bool AllowsTribeBit(int32 TribeBit) const;
	// VormekItemUse.cpp: life and TP rows at any duration, and the supported timed buff rows.
	bool IsUsableConsumable() const;

	bool operator==(const FVormekItemDef&) const = default;
};

// One possible drop of a monster.
struct FVormekItemDrop
{
	int32 ItemId = 0;
	// 0..1.
	double Chance = 0.0;

	bool operator==(const FVormekItemDrop&) const = default;
};

struct FVormekItemCatalog
{
	std::unordered_map<int32, FVormekItemDef> Items;
	// Monster id to its drop list, in file order.
	std::unordered_map<int32, std::vector<FVormekItemDrop>> Drops;

	// Null when the id is not in the catalog.
	const FVormekItemDef* FindItem(int32 ItemId) const;
	// The name, or "Item %d" when the item is unknown or unnamed.
	std::string GetItemName(int32 ItemId) const;
	// Every item of the monster's drop list in file order, whatever its chance.
	std::vector<int32> GetDropItemIds(int32 MonsterId) const;
	// The items that drop this time, in file order. Each entry takes exactly one draw from
	// Stream; DropRate is the zone's drop multiplier.
	std::vector<int32> RollDrops(int32 MonsterId, FRandomStream& Stream, double DropRate) const;

	bool operator==(const FVormekItemCatalog&) const = default;
};

// The totals of the worn items and complete item sets, recomputed after every equipment change.
struct FVormekEquipmentStats
{
	bool bArmed = false;
	int32 DamageMin = 0;
	int32 DamageMax = 0;
	int32 Defense = 0;
	int32 MaxHpBonus = 0;
	int32 MaxTpBonus = 0;
	int32 AttackRate = 0;
	int32 WeaponRefine = 0;
	int32 CastSpeedPercent = 0;
	int32 StunResist = 0;
	int32 SleepResist = 0;
	int32 BlindResist = 0;
	int32 ChayaResist = 0;

	// Adds one bonus row (of a complete set); codes without a total change nothing.
	void ApplyEffect(const FVormekEffectRow& Row);
	void ApplyEffects(const std::vector<FVormekEffectRow>& Rows);

	bool operator==(const FVormekEquipmentStats&) const = default;
};

namespace VormekItems
{
// Effect codes with a meaning of their own in the item rules.
constexpr int32 BagExpansionCode = 2900;
constexpr int32 GambleBagCode = 5000;
constexpr int32 LifeCode = 3080;
constexpr int32 TpCode = 3085;

// The process-wide catalog, read from "Rules/Items.json" on first use. A missing or refused file
// logs one error and leaves the catalog empty for the life of the process.
const FVormekItemCatalog& GetItemCatalog();
// Reads a whole item document. On success Out is replaced; on failure it is left as it was.
bool ParseItemCatalog(FVormekItemCatalog& Out, const std::string& Json);

// The totals of the worn items alone: the weapon's damage, defense, life and TP bonuses.
FVormekEquipmentStats ComputeEquipmentStats(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemCatalog& Catalog);
} // namespace VormekItems
