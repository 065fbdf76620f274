#pragma once

// Per-zone rate multipliers from the GM service, and the arithmetic that applies them.

// The chance scaled by a zone's drop multiplier, in 0..1. A chance that is not finite gives 0; a
// multiplier that is not finite, below 0 or above 1000 counts as 1.
double ScaleDropChanceByRate(double Chance, double Rate);
