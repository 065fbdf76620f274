/*
 * Builds skill levels and one-level skills from short rows, so a test names only the numbers it
 * needs and the rest stay 0.
 */
#pragma once

#include "Skills/VormekSkills.h"

#include <initializer_list>

// One effect row with its duration and function, for building skill levels by hand.
struct FTestRow
{
	int32 Code = 0;
	int32 Value = 0;
	int32 Value2 = 0;
	int32 DurationMs = 0;
	int32 Function = 0;
};

inline FVormekSkillLevelDef MakeLevel(std::initializer_list<FTestRow> Rows)
{
	FVormekSkillLevelDef Level;
	for (const FTestRow& Row : Rows)
	{
		// The three lists grow together, one entry each per row, because an effect finds its
		// duration and function by index.
		Level.Effects.push_back({Row.Code, Row.Value, Row.Value2});
		Level.DurationsMs.push_back(Row.DurationMs);
		Level.Functions.push_back(Row.Function);
	}
	return Level;
}

inline FVormekSkillDef MakeSkill(int32 Target, std::initializer_list<FTestRow> FirstLevelRows, bool bPassive = false)
{
	FVormekSkillDef Skill;
	Skill.Target = Target;
	Skill.bPassive = bPassive;
	Skill.Levels.push_back(MakeLevel(FirstLevelRows));
	return Skill;
}
