#pragma once

#include "Core/CoreTypes.h"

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
} // namespace VormekCombat
