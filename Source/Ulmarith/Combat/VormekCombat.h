#pragma once

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/RandomStream.h"

#include <vector>

// The sums of the item buffs that still run, as combat, movement and the HUD read them.
struct FVormekBuffTotals
{
	int32 DamagePercentLow = 0;
	int32 DamagePercentHigh = 0;
	int32 FirePercent = 0;
	int32 IcePercent = 0;
	int32 LightningPercent = 0;
	int32 FourthElementPercent = 0;
	int32 Defense = 0;
	int32 FireResist = 0;
	int32 IceResist = 0;
	int32 LightningResist = 0;
	int32 Speed = 0;

	bool operator==(const FVormekBuffTotals&) const = default;
};

namespace VormekCombat
{
// Value * Percent / 100, rounded half away from zero.
int64 RoundedPercent(int64 Value, int32 Percent);

// The movement factor of a speed buff: (Base + max(SpeedBuff, 0)) / Base, with Base 4 for the
// tribe bits 64 and 128 (Deva, Garuda) and 5 for every other tribe.
float GetSpeedBuffFactor(int32 SpeedBuff, int32 TribeBit);

// Takes Amount from a living pool, down to 0 at most; nothing when Health or Amount is below 1.
// True when this hit leaves the pool below 1.
bool ApplyDamage(int32& Health, int32 Amount);

// Damage * 100 / (Defense + 100) rounded half up, a negative Defense counting as 0; a blow that
// hurts at all hurts at least 1, and nothing below 1 hurts.
int32 ReduceByDefense(int32 Damage, int32 Defense);
// A bare-hand blow: 6..12, one draw.
int32 RollUnarmedDamage(FRandomStream& Stream);
// Horizontal distance of at most 250 units; height does not count.
bool IsWithinMeleeReach(const FVector& A, const FVector& B);

// The plain forms of the attribute-derived stats, without items, passives or buffs.
int32 MaxHealthFromAttributes(const FVormekAttributes& Sheet, int32 Level);
int32 MaxTpFromAttributes(const FVormekAttributes& Sheet, int32 Level);
// One point of damage per 4 points of Muscle.
int32 MuscleDamageBonus(const FVormekAttributes& Sheet);
// BaseSeconds * 100 / (Nerve + 100), never below half a second.
float AttackIntervalFromAttributes(const FVormekAttributes& Sheet, float BaseSeconds);

// The item buffs active at Time (Time before their Until; the start is not tested). Only the
// code and function pairs that the items give are counted; every other buff adds nothing.
FVormekBuffTotals SumTimedBuffs(const std::vector<FVormekStatus>& Buffs, double Time);
} // namespace VormekCombat
