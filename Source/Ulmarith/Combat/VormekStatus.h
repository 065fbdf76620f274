#pragma once

// Timed states: the statuses that skills leave on monsters and the item buffs of characters, kept
// as lists of FVormekStatus. The kinds of effect codes, the list operations, the ticks of damage
// over time and of the physical state, slows, cuts of a monster's own damage and the status texts.
// Everything here works on plain lists; the actors own the timers, sources and net updates.

#include "Combat/VormekSkillDefense.h"
#include "Framework/VormekTypes.h"
#include "Skills/VormekSkills.h"

#include "Core/CoreTypes.h"
#include "Core/RandomStream.h"

#include <string>
#include <vector>

enum class EVormekTimedEffectKind : uint8
{
	// 2000, 2010, 2020: the target can neither move nor attack.
	Control = 0,
	// 1..99.
	DamageOverTime = 1,
	// 4441.
	Slow = 2,
	// 4101: a cut of the target's own damage.
	DamageReduction = 3,
	// 4300, 4301.
	Accuracy = 4,
	// 4310, 4311.
	Evasion = 5,
	Unsupported = 6
};

EVormekTimedEffectKind ClassifyEffectCode(int32 Code);

// A record with PhysicalDurationMs above 0 is a physical state, which only its own tick and
// expiry touch; every other record is an ordinary status.
bool IsPhysicalState(const FVormekStatus& Status);

// Overwrites the first record with the same SkillId and Code, else appends. Two skills with the
// same code stack as separate records.
void UpsertTimedEffect(std::vector<FVormekStatus>& Statuses, const FVormekStatus& Status);
// Removes the ordinary records that have ended at Time (Time >= Until), keeping the order of the
// rest; physical states stay. Returns the number removed.
int32 RemoveExpiredTimedEffects(std::vector<FVormekStatus>& Statuses, double Time);
// Whether RemoveExpiredTimedEffects removed anything.
bool PurgeExpiredTimedEffects(std::vector<FVormekStatus>& Statuses, double Time);

// Takes only a code-1 record with a physical duration. The first code-1 record is overwritten
// unless it is a physical state with the same Function, Value and Value2 that lasts at least as
// long; without one the record is appended. Returns whether the list changed.
bool UpsertPhysicalTimedEffect(std::vector<FVormekStatus>& Statuses, const FVormekStatus& Status);
// Removes the physical states that have ended at Time. Returns the number removed.
int32 RemoveExpiredPhysicalStates(std::vector<FVormekStatus>& Statuses, double Time);

// A record of that kind is active (Time < Until).
bool HasActiveTimedEffectOfKind(const std::vector<FVormekStatus>& Statuses, EVormekTimedEffectKind Kind, double Time);
// One second of the active ordinary damage-over-time records: each adds Value plus one draw over
// its range, in list order.
int32 RollDamageOverTimeTick(const std::vector<FVormekStatus>& Statuses, double Time, FRandomStream& Stream);
// The share of BaseSpeed that the active slows leave, never below one unit; 1 for a base below 1.
float GetSlowSpeedFactor(const std::vector<FVormekStatus>& Statuses, double Time, int32 BaseSpeed);
// Cuts a damage range by the active 4101 records (percent sums clamped to 0..100): the low end by
// the Values, the high end by the Value2s, and the high end never below the low end.
void ApplyDamageReductionEffects(const std::vector<FVormekStatus>& Statuses, double Time, int32& Low, int32& High);

// The one-line Portuguese text of a status, as the target panel lists it.
std::string DescribeTimedEffect(const FVormekStatus& Status);

// What one physical tick did to a monster's list.
struct FVormekPhysicalTickResult
{
	// False when the monster has no skill defense: then the list was not touched.
	bool bHasDefense = false;
	// Damage of all physical states together, after armor.
	int32 Damage = 0;
	// The armor the ticks met.
	int32 Armor = 0;
	int32 Removed = 0;
	// A physical state is still on the list.
	bool bPhysicalLeft = false;
};

namespace VormekStatus
{
// The statuses that a cast of the level leaves on the monster: collected from the level (control
// rows by their chance), those the monster is immune to dropped, the rest upserted into the list.
// Returns the number kept.
int32 AddSkillStatuses(std::vector<FVormekStatus>& Statuses, const FVormekSkillDefenseTable& Defense, int32 MonsterId,
	int32 SkillId, const FVormekSkillLevelDef& Level, double Now, FRandomStream& Stream);
// Puts the physical state of skill 3245 on the monster's list. False when the status is not such
// a state, the monster has no skill defense or is physically immune, or an equal or longer state
// stays.
bool AddPhysicalState(std::vector<FVormekStatus>& Statuses, const FVormekSkillDefenseTable& Defense, int32 MonsterId,
	const FVormekStatus& Status);
// One half-second tick of the monster's physical states: their damage against the monster's
// armor at levels 1 and 1, then the expiry of the states that have ended.
FVormekPhysicalTickResult TickPhysicalStates(std::vector<FVormekStatus>& Statuses,
	const FVormekSkillDefenseTable& Defense, int32 MonsterId, double Now, FRandomStream& Stream);
} // namespace VormekStatus
