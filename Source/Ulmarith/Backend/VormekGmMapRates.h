#pragma once

// Per-zone rate multipliers from the GM service, and the arithmetic that applies them. A zone
// without a configured rate, and a server without a GM bridge, use 1.

#include "Core/CoreTypes.h"
#include "Json/JsonObject.h"

#include <memory>
#include <unordered_map>
#include <vector>

class UWorld;

struct FVormekMapRate
{
	double XpMultiplier = 1.0;
	double DropMultiplier = 1.0;
};

// The last accepted map-rate snapshot. A new snapshot replaces the table whole.
struct FVormekMapRates
{
	// Tells a cache that never received rates from one at revision 0.
	bool bHasRevision = false;
	int64 Revision = 0;
	std::unordered_map<int32, FVormekMapRate> Rates;

	double GetXpMultiplier(int32 ZoneId) const;
	double GetDropMultiplier(int32 ZoneId) const;
};

// Replaces the cache with the "mapRates" document when the whole document is valid and its
// revision is newer than the cache's (or the cache has none). False leaves the cache unchanged.
bool ApplyMapRates(FVormekMapRates& Rates, const std::shared_ptr<FJsonObject>& Document);

// The zone's multiplier on the world's GM bridge; 1 without a world, a bridge, or a configured
// rate, and while the bridge shuts down.
double GetWorldXpMultiplier(const UWorld* World, int32 ZoneId);
double GetWorldDropMultiplier(const UWorld* World, int32 ZoneId);

// The XP amount scaled by a zone's multiplier. An amount below 1 gives 0; a multiplier that is
// not finite, below 0 or above 1000 counts as 1. Saturates at the largest int32.
int32 ScaleXpByRate(int32 Xp, double Rate);

// The chance scaled by a zone's drop multiplier, in 0..1. A chance that is not finite gives 0; a
// multiplier that is not finite, below 0 or above 1000 counts as 1.
double ScaleDropChanceByRate(double Chance, double Rate);

struct FVormekItemCatalog;
class FRandomStream;

// The prana that killing a monster of ZoneId gives in this world: the monster's reward scaled by
// the zone's XP multiplier. What the monster's death hands to AVormekCharacter::GrantPranaAndRupiah.
int32 GetWorldKillPrana(const UWorld* World, int32 ZoneId, int32 MonsterPrana);

// A monster's catalog drops rolled with the zone's drop multiplier (chances only, never
// quantities); what the monster's death spawns when it carries no summon drops.
std::vector<int32> RollWorldMonsterDrops(
	const UWorld* World, int32 ZoneId, const FVormekItemCatalog& Catalog, int32 MonsterId, FRandomStream& Stream);
