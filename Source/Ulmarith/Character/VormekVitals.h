#pragma once

// The two operations on an FVormekVitals pool (life or TP of a character, life of a monster).

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

// Both the current and the maximum value become max(Value, 1).
void SetFullVitals(FVormekVitals& Pool, int32 Value);
// Adds Amount to a living pool, capped at its maximum; a pool at 0 is not healed.
void HealVitals(FVormekVitals& Pool, int32 Amount);
