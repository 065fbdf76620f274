#pragma once

// The skill catalog ("Rules/Skills.json"), the effect-code rules that classify skills by the rows
// of their first level, and the small sums and rolls over the rows of one level.

#include "Combat/VormekAccuracy.h"
#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/RandomStream.h"

#include <string>
#include <unordered_map>
#include <vector>

// One level of a skill. Effects, DurationsMs and Functions run in parallel, one entry per row; a
// missing duration or function reads as 0.
struct FVormekSkillLevelDef
{
	// Character level needed to learn this level.
	int32 Req = 1;
	int32 Tp = 0;
	int32 Hp = 0;
	// Cooldown in milliseconds.
	int32 Cd = 0;
	// Metres; -1 takes the reach of the worn weapon.
	int32 Range = -1;
	// Radius in metres of a party skill's reach.
	int32 Area = 0;
	int32 Ready = 0;
	int32 Casting = 0;
	int32 Apply = 0;
	std::vector<FVormekEffectRow> Effects;
	// 0 = instant row, 1 or more = timed row.
	std::vector<int32> DurationsMs;
	std::vector<int32> Functions;

	int32 GetDurationMs(size_t Row) const { return Row < DurationsMs.size() ? DurationsMs[Row] : 0; }
	int32 GetFunction(size_t Row) const { return Row < Functions.size() ? Functions[Row] : 0; }

	bool operator==(const FVormekSkillLevelDef&) const = default;
};

struct FVormekSkillDef
{
	std::string Name;
	std::string Icon;
	// Tribe mask with the bits 1, 4, 16, 64, 2, 8, 32, 128 for tribes 0 to 7.
	int32 Tribes = 0;
	// 1 the caster, 2 another player, 4 a monster, 5 the caster's party, 8 a fallen party member,
	// 12 the caster or another player for some buffs.
	int32 Target = 0;
	// Weapon-type mask; 0 accepts any weapon.
	int32 Weapon = 0;
	int32 NeedsSkillId = 0;
	int32 NeedsLevel = 0;
	int32 Needs2SkillId = 0;
	int32 Needs2Level = 0;
	// Non-zero marks a god skill, which cannot be learned.
	int32 ReqClass = 0;
	bool bPassive = false;
	// Level n is element n - 1.
	std::vector<FVormekSkillLevelDef> Levels;
	// Derived at load: the skill opens a status-protection window.
	bool bBarana = false;

	bool operator==(const FVormekSkillDef&) const = default;
};

struct FVormekSkillCatalog
{
	std::unordered_map<int32, FVormekSkillDef> Skills;

	// Null when the id is not in the table.
	const FVormekSkillDef* FindSkill(int32 SkillId) const;

	bool operator==(const FVormekSkillCatalog&) const = default;
};

namespace VormekSkills
{
// The process-wide catalog, read from "Rules/Skills.json" on first use. A missing or refused
// file logs one error and leaves the catalog empty for the life of the process.
const FVormekSkillCatalog& GetSkillCatalog();
// Reads a whole skill document. On success Out is replaced; on failure it is left as it was.
// OutNotes, when given, receives a line for each number too large for its field (the field keeps
// its default; a number of an effect row or prerequisite is held at the nearer end of the range);
// the catalog is still accepted.
bool ParseSkillCatalog(FVormekSkillCatalog& Out, const std::string& Json, std::vector<std::string>* OutNotes = nullptr);

// The first level has a row with Code, with Function (any when negative), timed (1 ms or more)
// when bTimed or instant otherwise, and with Value >= 1 when bPositiveValue.
bool HasLevelOneEffect(
	const std::vector<FVormekSkillLevelDef>& Levels, int32 Code, int32 Function, bool bTimed, bool bPositiveValue);

// Support effects, each from the skill's target and the rows of its first level.
bool IsHealOverTimeSkill(const FVormekSkillDef& Skill);
bool IsInstantHealSkill(const FVormekSkillDef& Skill);
bool IsDefenseBuffSkill(const FVormekSkillDef& Skill);
bool IsRegenBuffSkill(const FVormekSkillDef& Skill);
bool IsSpeedBuffSkill(const FVormekSkillDef& Skill);
bool IsPurifySkill(const FVormekSkillDef& Skill);
bool IsResistBuffSkill(const FVormekSkillDef& Skill);
bool IsMaxHpBuffSkill(const FVormekSkillDef& Skill);
bool IsTpCostBuffSkill(const FVormekSkillDef& Skill);
bool IsAttackSpeedBuffSkill(const FVormekSkillDef& Skill);
bool IsTpRecoverySkill(const FVormekSkillDef& Skill);
bool IsTpRegenBuffSkill(const FVormekSkillDef& Skill);
bool IsAttackFlatBuffSkill(const FVormekSkillDef& Skill);
bool IsElemBuffSkill(const FVormekSkillDef& Skill);
bool IsReflectBuffSkill(const FVormekSkillDef& Skill);
bool IsAbsorbBuffSkill(const FVormekSkillDef& Skill);
bool IsBlockBuffSkill(const FVormekSkillDef& Skill);
bool IsEnergyShieldSkill(const FVormekSkillDef& Skill);
bool IsManaShieldSkill(const FVormekSkillDef& Skill);
bool IsNullifyShieldSkill(const FVormekSkillDef& Skill);
bool IsInvulnSkill(const FVormekSkillDef& Skill);
bool IsKatinSkill(const FVormekSkillDef& Skill);
bool IsAtmaratiSkill(const FVormekSkillDef& Skill);
bool IsKarmanSkill(const FVormekSkillDef& Skill);
bool IsRamasSkill(const FVormekSkillDef& Skill);
bool IsSummonAllySkill(const FVormekSkillDef& Skill);
bool IsStealthSkill(const FVormekSkillDef& Skill);
bool IsSeeInvisSkill(const FVormekSkillDef& Skill);
bool IsMaxTpBuffSkill(const FVormekSkillDef& Skill);
bool IsUtaSkill(const FVormekSkillDef& Skill);
bool IsReviveSkill(const FVormekSkillDef& Skill);

bool IsDamageSkill(const FVormekSkillDef& Skill);
bool IsHostileStatusSkill(const FVormekSkillDef& Skill);
bool IsImplementedSupportSkill(const FVormekSkillDef& Skill);
// What a cast accepts, and what the HUD lets a player put on the quick bar.
bool IsImplementedSkill(const FVormekSkillDef& Skill);

// The skills whose blows a monster's evasion can turn into misses (its judgment bags).
bool RequiresAccuracyJudgment(int32 SkillId);

// Blows of one cast: the first 3040 row's value, kept within 1..16; 1 without such a row.
int32 GetHitCount(const FVormekSkillLevelDef& Level);
// HP the caster recovers from the life the target lost, by the level's instant 3000 rows.
int32 GetLifeStealHealing(const FVormekSkillLevelDef& Level, int32 HealthBefore, int32 HealthAfter);
// The healing of the 3080 rows, instant or per tick of a heal over time.
int32 SumHealRows(const FVormekSkillLevelDef& Level, bool bTimed);
int32 GetInstantHealAmount(const FVormekSkillLevelDef& Level);
int32 GetHealPerTick(const FVormekSkillLevelDef& Level);
// Over the level's timed rows (1 ms or more) with Code and Function (any when negative): the largest
// Value (from 0, so never negative) and the largest duration; both 0 when no row matches.
void FindSkillEffectRow(
	const FVormekSkillLevelDef& Level, int32 Code, int32 Function, int32& OutValue, int32& OutDurationMs);

// -1 for a level outside 0..200; L^2 / 39 up to 100, 3L - 45 to 105, 4L - 150 above.
int32 GetLevelPower(int32 Level);
// Per mille of status applications the target resists: 1000 when either level has no power,
// else ten times the power the target has over the caster, within 0..980.
int32 GetStatusResistPerMille(int32 CasterLevel, int32 TargetLevel);
// The physical state that skill 3245 may leave on a monster it hit, drawn from the caster's
// chance deck (built from the code-18 row's function when it is not) and a resistance roll.
bool RollSpuraPhysicalState(const FVormekSkillLevelDef& Level, int32 CasterLevel, int32 TargetLevel, double Now,
	FVormekOutcomeBag& Deck, FRandomStream& Stream, FVormekStatus& Out);

// The Portuguese wording of one row, as the skill tooltip shows it.
std::string DescribeEffectRow(const FVormekEffectRow& Row);
} // namespace VormekSkills

// The timed statuses a cast of this level puts on its target; control rows land by chance.
std::vector<FVormekStatus> CollectSkillLevelEffects(
	int32 SkillId, const FVormekSkillLevelDef& Level, double Now, FRandomStream& Stream);
