#pragma once

#include "Core/CoreTypes.h"

namespace VormekCombat
{
// Value * Percent / 100, rounded half away from zero.
int64 RoundedPercent(int64 Value, int32 Percent);
} // namespace VormekCombat
