/*
 * Takes a percentage of an integer through a double: 5 at 50 percent gives 2.5, then 3.
 */
#include "VormekCombat.h"

#include "Core/MathUtility.h"

int64 VormekCombat::RoundedPercent(int64 Value, int32 Percent)
{
	const double C = double(Value) * double(Percent) * 0.01;
	if (C > 0.0)
	{
		return FMath::TruncToInt64(C + 0.5);
	}
	if (C < 0.0)
	{
		return FMath::TruncToInt64(C - 0.5);
	}
	return 0;
}
