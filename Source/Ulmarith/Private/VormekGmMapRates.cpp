/*
 * Scales a drop probability after clamping it, so 1.5 at rate 0.5 gives 0.5, not 0.75.
 */
#include "VormekGmMapRates.h"

#include <algorithm>
#include <cmath>

double ScaleDropChanceByRate(double Chance, double Rate)
{
	if (!std::isfinite(Chance))
	{
		return 0.0;
	}
	if (!std::isfinite(Rate) || Rate < 0.0 || Rate > 1000.0)
	{
		Rate = 1.0;
	}
	return std::clamp(std::clamp(Chance, 0.0, 1.0) * Rate, 0.0, 1.0);
}
