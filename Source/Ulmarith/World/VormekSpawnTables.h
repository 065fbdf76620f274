#pragma once

// A zone's spawn table ("Terrain/<map name>Spawns.json"): its monster groups with model, identity,
// statistics, rewards, respawn delay, chase speed, blocked navigation flags and spawn points. The
// file is read on every placement and summon, but parsed only when its text changed.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/Name.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FVormekSpawnGroupDef
{
	// Never empty in a stored group.
	FName Asset;
	std::string Name;
	int32 MonsterId = 0;
	// At least 1 in a stored group.
	int32 Count = 0;
	int32 Level = 1;
	int32 Hp = 1;
	int32 DamageMin = 1;
	int32 DamageMax = 2;
	int32 Prana = 0;
	int32 Gold = 0;
	// Seconds; 1 <= RespawnMin <= RespawnMax.
	float RespawnMin = 10.0f;
	float RespawnMax = 10.0f;
	// Chase speed factor, 1 to 20.
	int32 Run = 2;
	// Navigation flags the monster may not enter; all 32 bits count.
	uint32 BlockedMask = 17;
	// File order; at least one in a stored group.
	std::vector<FVormekSpawnPoint> Points;

	bool operator==(const FVormekSpawnGroupDef&) const = default;
};

struct FVormekSpawnTable
{
	std::vector<FVormekSpawnGroupDef> Groups;
	int32 ZoneId = 1;
};

namespace VormekMonster
{
// Reads a whole spawn table. On true Groups holds its valid groups (an invalid group is dropped
// without a word) and OutZoneId, when given, its zone (1 without "zone"); on false (broken JSON,
// no "spawns" array, an invalid "zone") neither is changed.
bool ParseSpawnTable(std::string_view Json, std::vector<FVormekSpawnGroupDef>& Groups, int32* OutZoneId = nullptr);

// The table in the file at Path, or null when the file is missing or its table invalid. The last
// table parsed from each path is kept with its text and reused while the file holds that text.
std::shared_ptr<const FVormekSpawnTable> LoadSpawnTable(const std::string& Path);

// The first group of MonsterId in file order, or null.
const FVormekSpawnGroupDef* FindSpawnGroup(const std::vector<FVormekSpawnGroupDef>& Groups, int32 MonsterId);
} // namespace VormekMonster
