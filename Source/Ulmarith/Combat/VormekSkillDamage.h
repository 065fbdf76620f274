#pragma once

// The damage of one hit of a damage skill, and the level whose statuses follow the hits of a cast.

#include "Combat/VormekSkillDefense.h"
#include "Skills/VormekSkills.h"

#include "Core/CoreTypes.h"
#include "Core/RandomStream.h"

#include <utility>

// What the caster did last, as the combo rows of a physical skill read it.
struct FVormekComboHistory
{
	int32 LastSkillId = 0;
	// The caster's learned level of that skill.
	int32 LastLevel = 0;
	double SecondsSinceLastCast = 0.0;
	bool bSameTarget = false;

	bool operator==(const FVormekComboHistory&) const = default;
};

namespace VormekSkills
{
// One hit. WeaponDamage is the worn weapon's range {first, second}; MuscleBonus is added to both
// ends after BonusPercent; FlatBonus (taken as at least 0) is added to the result. Physical skills
// roll criticals and combos; skills 3109, 3206 and 3245 are mitigated by Defense (no armor when
// null); every other skill goes through the level's instant damage rows.
int32 RollSkillDamage(int32 SkillId, const FVormekSkillLevelDef& Level, std::pair<int32, int32> WeaponDamage,
	int32 BonusPercent, int32 MuscleBonus, FRandomStream& Stream, const FVormekComboHistory& History, bool* OutCritical,
	const FVormekMonsterDefense* Defense, int32 FlatBonus);
// Base scaled by the instant 4100 rows plus the instant flat rows of codes 1 to 99; at least 1.
int32 RollInstantEffectDamage(const FVormekSkillLevelDef& Level, int32 Base, FRandomStream& Stream);
int32 RollPhysicalSkillDamage(const FVormekSkillLevelDef& Level, int32 Low, int32 High, FRandomStream& Stream,
	const FVormekComboHistory& History, bool* OutCritical);
// The level a cast applies its statuses from once its HitsLanded blows are known.
FVormekSkillLevelDef& AdjustLevelForCast(
	FVormekSkillLevelDef& Out, int32 SkillId, const FVormekSkillLevelDef& In, int32 HitsLanded);

bool IsPhysicalSkill(int32 SkillId);
bool IsSkillDefenseSkill(int32 SkillId);
} // namespace VormekSkills
