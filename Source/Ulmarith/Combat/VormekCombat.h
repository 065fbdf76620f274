#pragma once

#include "Framework/VormekTypes.h"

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

// The life and TP maxima of a sheet alone, without items, passives or buffs: Heart x 8 +
// level x 10 + 94, and level x 5 + 40 + Spirit x 6 (a level below 1 counts as 1).
int32 MaxHealthFromAttributes(const FVormekAttributes& Sheet, int32 Level);
int32 MaxTpFromAttributes(const FVormekAttributes& Sheet, int32 Level);
} // namespace VormekCombat
