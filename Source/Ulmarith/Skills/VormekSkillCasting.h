#pragma once

// The checks between a learned skill and its cast: the use check, the weapon rule and the reach of
// a skill level.

#include "Framework/VormekTypes.h"
#include "Skills/VormekSkills.h"

#include "Core/CoreTypes.h"

#include <string>

namespace VormekSkills
{
// The common use check of a cast, tested in order: learned at a level the skill has, castable,
// ready (Now at or after ReadyAt), enough TP for the level's cost less TpCostReductionPercent
// (0..90), and, unless CurrentHealth is negative, an HP cost below the current life. On success
// OutLevel is the learned level's row; on failure it is null and OutMessage tells why.
bool CheckSkillUse(const FVormekSkillCatalog& Catalog, const FVormekSkillBook& Book, int32 SkillId, int32 CurrentTp,
	double Now, double ReadyAt, const FVormekSkillLevelDef*& OutLevel, std::string& OutMessage,
	int32 TpCostReductionPercent, int32 CurrentHealth);

// A skill's weapon mask accepts the held weapon when it is 0 or shares a bit with the weapon's
// type flags (the item's legacy type; 0 with empty hands).
bool IsWeaponAllowed(int32 SkillWeaponMask, int32 WeaponFlags);

// The reach of a level in centimetres: a "range" of exactly -1 takes WeaponRange (metres); below
// 1 gives 250; otherwise max(range x 100, 250).
double GetLevelRangeCm(const FVormekSkillLevelDef& Level, int32 WeaponRange);
} // namespace VormekSkills
