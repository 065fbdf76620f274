#pragma once

// The skill-defense catalog ("Rules/SkillDefense.json"): per monster kind the armor that skills
// and physical ticks meet and the statuses it ignores, and the armor adjustment by level gap.

#include "Core/CoreTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

struct FVormekSkillDefenseMonster
{
	// 1..32767.
	int32 Armor = 0;
	// Statuses the monster ignores; all bits set means every status.
	uint32 Immunity = 0;

	bool operator==(const FVormekSkillDefenseMonster&) const = default;
};

// What a blow on a monster is mitigated against.
struct FVormekMonsterDefense
{
	// Already adjusted for the level gap between player and monster.
	int32 Armor = 0;
	bool bPhysicalImmune = false;

	bool operator==(const FVormekMonsterDefense&) const = default;
};

struct FVormekSkillDefenseTable
{
	std::unordered_map<int32, FVormekSkillDefenseMonster> Monsters;
	// Armor adjustment in percent; entry k applies when monster level - player level is k - 20.
	std::vector<int32> PcToMonster;

	// False for a monster that is not in the table.
	bool IsMonsterImmune(int32 MonsterId, int32 StatusCode) const;
	// Needs the monster, all 201 level-gap entries and both levels in 1..255.
	bool GetMonsterDefense(int32 MonsterId, int32 PlayerLevel, int32 MonsterLevel, FVormekMonsterDefense& Out) const;

	bool operator==(const FVormekSkillDefenseTable&) const = default;
};

namespace VormekSkillDefense
{
// The process-wide table, read from "Rules/SkillDefense.json" on first use. A missing or refused
// file logs one warning and leaves the table empty for the life of the process.
FVormekSkillDefenseTable& GetSkillDefenseTable();
// Reads a whole document. On success Out is replaced; on failure it is left as it was.
bool ParseSkillDefenseTable(FVormekSkillDefenseTable& Out, const std::string& Json);

// Code 1 tests bit 0, 2000 bit 7, 2010 bit 8, 2020 bit 9, 4441 bit 24; other codes are never blocked.
bool IsImmuneTo(uint32 Mask, int32 Code);
// Damage * 150 / (kept armor + 150), the kept armor being what the ignore percent leaves.
int32 MitigatePhysicalDamage(const FVormekMonsterDefense& Defense, int32 Damage, int32 ArmorIgnorePercent);
} // namespace VormekSkillDefense
