#pragma once

// The "item_state" member of the character stats object: the bag expansion, the consumable
// cooldown and the timed buffs of used items, so that they outlive a logout or a zone change.
//
//   "item_state": {"v": 1, "bag_until": Unix seconds, "ready_ms": Unix milliseconds,
//                  "buffs": [{"item": id, "effect": row index, "until_ms": Unix milliseconds}]}
//
// In memory the times are world seconds of the running zone; they are converted with the world
// time and the UTC Unix time of the moment of writing or reading.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <string>

struct FVormekItemCatalog;

namespace VormekItemState
{
// The latest Unix time either side accepts: the end of the year 9999.
constexpr int64 MaxUnixSeconds = 253402300799;
constexpr int32 MaxBuffs = 64;
// The highest effect row index a stored buff may name.
constexpr int32 MaxEffectIndex = 4;
// How much longer than its item's duration a stored buff may still run.
constexpr int64 DurationSlackMs = 1000;
} // namespace VormekItemState

// StatsJson with "item_state" set (compact), or StatsJson unchanged when it is not one JSON
// object or when the result would pass the 4096 characters of a stats object. Buffs already over,
// of an unknown item, without a row of their code, or whose row lies beyond the index a load
// accepts are left out. ItemState.ItemReadyAt is the consumable cooldown written.
std::string WriteItemStateJson(const FVormekItemState& ItemState, const std::string& StatsJson, double NowWorldSeconds,
	int64 NowUnixSeconds, const FVormekItemCatalog& Catalog);
// The same against the process-wide item catalog.
std::string WriteItemStateJson(
	const FVormekItemState& ItemState, const std::string& StatsJson, double NowWorldSeconds, int64 NowUnixSeconds);

// Reads the item state back. An empty text, or an object without "item_state", gives the empty
// item state. False, Out untouched, for a text that is not a JSON object, a malformed or out of
// range "item_state", or a buff that its item cannot give (unknown, not a usable consumable, no
// timed row at that index) or that claims more than its duration; OutWhy (when given) then says
// why, in words that follow "the item state cannot be restored: ". Buffs already over are
// dropped; a bag expansion already over reads as none.
bool ReadItemStateJson(FVormekItemState& Out, const std::string& StatsJson, double NowWorldSeconds,
	int64 NowUnixSeconds, const FVormekItemCatalog& Catalog, std::string* OutWhy = nullptr);
