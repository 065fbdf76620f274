#include "Combat/VormekCombat.h"

#include "Core/MathUtility.h"

#include <algorithm>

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

float VormekCombat::GetSpeedBuffFactor(int32 SpeedBuff, int32 TribeBit)
{
	const float Base = TribeBit == 64 || TribeBit == 128 ? 4.0f : 5.0f;
	return (Base + float(std::max(SpeedBuff, 0))) / Base;
}

bool VormekCombat::ApplyDamage(int32& Health, int32 Amount)
{
	if (Health < 1 || Amount < 1)
	{
		return false;
	}
	Health = std::max(Health - Amount, 0);
	return Health < 1;
}

int32 VormekCombat::MaxHealthFromAttributes(const FVormekAttributes& Sheet, int32 Level)
{
	return Sheet.Heart * 8 + std::max(Level, 1) * 10 + 94;
}

int32 VormekCombat::MaxTpFromAttributes(const FVormekAttributes& Sheet, int32 Level)
{
	return std::max(Level, 1) * 5 + 40 + Sheet.Spirit * 6;
}
