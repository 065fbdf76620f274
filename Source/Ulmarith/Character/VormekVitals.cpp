/*
 * Fills or heals a vitals pool in place, widening the heal to int64 so that a huge amount reaches
 * the cap without overflowing.
 */
#include "Character/VormekVitals.h"

#include <algorithm>

void SetFullVitals(FVormekVitals& Pool, int32 Value)
{
	Pool.Health = std::max(Value, 1);
	Pool.MaxHealth = Pool.Health;
}

void HealVitals(FVormekVitals& Pool, int32 Amount)
{
	if (Pool.Health > 0 && Amount > 0)
	{
		Pool.Health = int32(std::min<int64>(int64(Pool.Health) + Amount, Pool.MaxHealth));
	}
}
