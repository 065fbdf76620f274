#pragma once

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/RandomStream.h"

#include <vector>

// The sums of the item buffs that still run.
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

// Damage * 100 / (Defense + 100) rounded, at least 1; 0 for damage below 1. A negative defense
// counts as 0.
int32 ReduceByDefense(int32 Damage, int32 Defense);
// A bare-hand blow: 6..12, one draw.
int32 RollUnarmedDamage(FRandomStream& Stream);
// Horizontal distance of at most 250 units; height does not count.
bool IsWithinMeleeReach(const FVector& A, const FVector& B);
// A quarter of a positive Muscle.
int32 MuscleDamageBonus(const FVormekAttributes& Attributes);
// The maxima without items, passives or buffs.
int32 MaxHealthFromAttributes(const FVormekAttributes& Attributes, int32 Level);
int32 MaxTpFromAttributes(const FVormekAttributes& Attributes, int32 Level);
// BaseSeconds * 100 / (Nerve + 100), at least 0.5.
float AttackIntervalFromAttributes(const FVormekAttributes& Attributes, float BaseSeconds);
// The item buffs whose end lies after Time, summed by function and code; the start is not tested.
FVormekBuffTotals SumTimedBuffs(const std::vector<FVormekStatus>& Buffs, double Time);
// A cost less Percent (0..90, 0 below 1) of it: 0 for a Value below 1, else at least 1.
int32 ApplyPercentReduction(int32 Value, int32 Percent);
} // namespace VormekCombat
