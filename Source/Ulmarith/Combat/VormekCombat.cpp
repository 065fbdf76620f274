/*
 * Holds the plain arithmetic of basic combat: percentages, health loss, defense, attribute-derived
 * stats, buff sums, bare-hand rolls and reach. No state is kept between calls; the health value,
 * the buff list and the random stream belong to the caller. The skill-defense code adjusts armor
 * through RoundedPercent, so a change to its rounding also shifts skill damage.
 */
#include "Combat/VormekCombat.h"

#include "Core/MathUtility.h"

#include <algorithm>
#include <cmath>

int64 VormekCombat::RoundedPercent(int64 Value, int32 Percent)
{
	const double C = double(Value) * double(Percent) * 0.01;
	if (C > 0.0)
	{
		// Adding a half before truncating rounds ties outward: 5 percent of 50 is 2.5 and gives 3.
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
	// Both values are at least 1 here, so the subtraction cannot overflow.
	Health = std::max(Health - Amount, 0);
	return Health < 1;
}

int32 VormekCombat::ReduceByDefense(int32 Damage, int32 Defense)
{
	if (Damage < 1)
	{
		return 0;
	}
	const double Reduced = double(Damage) * 100.0 / (double(std::max(Defense, 0)) + 100.0);
	// 10 damage against 50 defense is 1000 / 150 = 6.67 and lands as 7.
	return std::max(int32(std::floor(Reduced + 0.5)), 1);
}

int32 VormekCombat::MaxHealthFromAttributes(const FVormekAttributes& Sheet, int32 Level)
{
	return Sheet.Heart * 8 + std::max(Level, 1) * 10 + 94;
}

int32 VormekCombat::MaxTpFromAttributes(const FVormekAttributes& Sheet, int32 Level)
{
	return std::max(Level, 1) * 5 + 40 + Sheet.Spirit * 6;
}

int32 VormekCombat::MuscleDamageBonus(const FVormekAttributes& Sheet)
{
	return std::max(Sheet.Muscle, 0) / 4;
}

float VormekCombat::AttackIntervalFromAttributes(const FVormekAttributes& Sheet, float BaseSeconds)
{
	return std::max(BaseSeconds * 100.0f / (float(std::max(Sheet.Nerve, 0)) + 100.0f), 0.5f);
}

FVormekBuffTotals VormekCombat::SumTimedBuffs(const std::vector<FVormekStatus>& Buffs, double Time)
{
	FVormekBuffTotals Totals;
	for (const FVormekStatus& Buff : Buffs)
	{
		// A buff has ended at exactly Until; the negated test also skips one whose Until is NaN.
		if (!(Time < Buff.Until))
		{
			continue;
		}
		if (Buff.Function == 1)
		{
			switch (Buff.Code)
			{
				case 4010:
					Totals.FirePercent += Buff.Value;
					Totals.IcePercent += Buff.Value;
					Totals.LightningPercent += Buff.Value;
					Totals.FourthElementPercent += Buff.Value;
					break;
				case 4100:
					Totals.DamagePercentLow += Buff.Value;
					// The one code that reads Value2, as the high end of its range.
					Totals.DamagePercentHigh += Buff.Value2;
					break;
				case 4110:
					Totals.FirePercent += Buff.Value;
					break;
				case 4120:
					Totals.IcePercent += Buff.Value;
					break;
				case 4130:
					Totals.LightningPercent += Buff.Value;
					break;
				default:
					break;
			}
		}
		else if (Buff.Function == 0)
		{
			switch (Buff.Code)
			{
				case 4150:
					Totals.FireResist += Buff.Value;
					break;
				case 4160:
					Totals.IceResist += Buff.Value;
					break;
				case 4170:
					Totals.LightningResist += Buff.Value;
					break;
				case 4330:
					Totals.Defense += Buff.Value;
					break;
				case 4440:
					Totals.Speed += Buff.Value;
					break;
				default:
					break;
			}
		}
	}
	return Totals;
}

int32 VormekCombat::RollUnarmedDamage(FRandomStream& Stream)
{
	// A fraction below 1 floors to 0..6 here; 0.5 gives 3 and a blow of 9.
	return 6 + int32(std::floor(Stream.GetFraction() * 7.0f));
}

bool VormekCombat::IsWithinMeleeReach(const FVector& A, const FVector& B)
{
	const double X = A.X - B.X;
	const double Y = A.Y - B.Y;
	return X * X + Y * Y <= 250.0 * 250.0;
}
