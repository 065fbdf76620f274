/*
 * Provides stateless scalar helpers as static functions, so there is nothing to set up and no
 * order of calls to keep. The conversions to integers round in double first and then pass through
 * a private saturating cast, which keeps huge values and NaN away from an undefined cast. The
 * angle, interpolation and range helpers build on Clamp, Lerp and the tolerance tests, so a change
 * to one of those reaches them too.
 */
#pragma once

#include "Core/CoreTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The engine's scalar math helpers with its rounding rules.
struct FMath
{
	// Tests Min before Max, so Min wins if the bounds are crossed. A NaN X fails both comparisons
	// and comes out as Max.
	template <typename T>
	static constexpr T Clamp(const T X, const T Min, const T Max)
	{
		return X < Min ? Min : (X < Max ? X : Max);
	}
	template <typename T>
	static constexpr T Min(const T A, const T B)
	{
		return A < B ? A : B;
	}
	template <typename T>
	static constexpr T Max(const T A, const T B)
	{
		return A < B ? B : A;
	}
	template <typename T>
	static constexpr T Abs(const T A)
	{
		return A < T(0) ? -A : A;
	}
	template <typename T>
	static constexpr T Sign(const T A)
	{
		return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0));
	}
	template <typename T>
	static constexpr T Square(const T A)
	{
		return A * A;
	}
	// Alpha is not clamped, so values outside 0 to 1 extrapolate. The cast back to T truncates for
	// integer types: Lerp(0, 5, 0.5) computes 2.5 and returns 2.
	template <typename T, typename U>
	static constexpr T Lerp(const T& A, const T& B, const U& Alpha)
	{
		return T(A + Alpha * (B - A));
	}

	// Float-to-integer conversions saturate at the int32 range; NaN gives 0.
	static int32 TruncToInt(double F) { return SaturateToInt32(std::trunc(F)); }
	static int32 FloorToInt(double F) { return SaturateToInt32(std::floor(F)); }
	static int32 CeilToInt(double F) { return SaturateToInt32(std::ceil(F)); }
	// The engine's RoundToInt rounds half up: floor(F + 0.5), so -2.5 gives -2.
	static int32 RoundToInt(double F) { return SaturateToInt32(std::floor(F + 0.5)); }
	static int64 FloorToInt64(double F) { return SaturateToInt64(std::floor(F)); }
	static int64 TruncToInt64(double F) { return SaturateToInt64(std::trunc(F)); }
	static int64 RoundToInt64(double F) { return SaturateToInt64(std::floor(F + 0.5)); }
	static float TruncToFloat(float F) { return std::trunc(F); }
	static double TruncToDouble(double F) { return std::trunc(F); }
	static float FloorToFloat(float F) { return std::floor(F); }
	static double FloorToDouble(double F) { return std::floor(F); }
	// Single precision on purpose: callers that round a float product up rely on float arithmetic.
	static float CeilToFloat(float F) { return std::ceil(F); }
	static double CeilToDouble(double F) { return std::ceil(F); }
	static float RoundToFloat(float F) { return std::floor(F + 0.5f); }
	static double RoundToDouble(double F) { return std::floor(F + 0.5); }
	// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
	static double RoundHalfFromZero(double F) { return std::round(F); }
	static float RoundHalfFromZero(float F) { return std::round(F); }
	// Measures from the floor, so negative input still gives a fraction from the number below:
	// -0.25 gives 0.75, not -0.25.
	static float Frac(float F) { return F - std::floor(F); }
	static double Frac(double F) { return F - std::floor(F); }
	// A zero divisor gives 0 where std::fmod would give NaN. Otherwise the result takes the sign
	// of X: Fmod(-5, 3) is -2.
	static double Fmod(double X, double Y) { return Y == 0.0 ? 0.0 : std::fmod(X, Y); }
	static float Fmod(float X, float Y) { return Y == 0.0f ? 0.0f : std::fmod(X, Y); }

	static bool IsFinite(double F) { return std::isfinite(F); }
	static bool IsNaN(double F) { return std::isnan(F); }
	// The tolerance is absolute and inclusive, not scaled to the size of A and B. A NaN on either
	// side compares as not equal.
	static bool IsNearlyEqual(double A, double B, double Tolerance = KINDA_SMALL_NUMBER)
	{
		return Abs(A - B) <= Tolerance;
	}
	static bool IsNearlyZero(double A, double Tolerance = KINDA_SMALL_NUMBER) { return Abs(A) <= Tolerance; }

	static double Sqrt(double F) { return std::sqrt(F); }
	static float Sqrt(float F) { return std::sqrt(F); }
	static double InvSqrt(double F) { return 1.0 / std::sqrt(F); }
	static double Pow(double A, double B) { return std::pow(A, B); }
	static double Exp(double F) { return std::exp(F); }
	static double Loge(double F) { return std::log(F); }
	static double Sin(double F) { return std::sin(F); }
	static double Cos(double F) { return std::cos(F); }
	static double Tan(double F) { return std::tan(F); }
	// Rounding can push a computed sine or cosine just past 1, where std::asin and std::acos
	// return NaN; the clamp pulls it back into their domain.
	static double Asin(double F) { return std::asin(Clamp(F, -1.0, 1.0)); }
	static double Acos(double F) { return std::acos(Clamp(F, -1.0, 1.0)); }
	static double Atan(double F) { return std::atan(F); }
	static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	static void SinCos(double* S, double* C, double Value)
	{
		*S = std::sin(Value);
		*C = std::cos(Value);
	}
	static constexpr double DegreesToRadians(double Degrees) { return Degrees * (UE_DOUBLE_PI / 180.0); }
	static constexpr double RadiansToDegrees(double Radians) { return Radians * (180.0 / UE_DOUBLE_PI); }

	// Brings an angle in degrees into (-180, 180].
	static double UnwindDegrees(double A)
	{
		// The remainder keeps the sign of A and lies strictly between -360 and 360, so a single
		// turn added or subtracted below is enough. 270 becomes -90, and -180 becomes 180 because
		// the lower bound is excluded.
		A = std::fmod(A, 360.0);
		if (A > 180.0)
		{
			A -= 360.0;
		}
		else if (A <= -180.0)
		{
			A += 360.0;
		}
		return A;
	}
	// Gives the signed shorter way from A1 to A2: from 350 to 10 the raw difference of -340
	// unwinds to 20.
	static double FindDeltaAngleDegrees(double A1, double A2) { return UnwindDegrees(A2 - A1); }

	// Moves Current towards Target at a speed that eases out; InterpSpeed <= 0 jumps to Target.
	static double FInterpTo(double Current, double Target, double DeltaTime, double InterpSpeed)
	{
		if (InterpSpeed <= 0.0)
		{
			return Target;
		}
		const double Dist = Target - Current;
		// Snaps once the gap is tiny; covering just a fraction of the rest per call would
		// otherwise approach Target without a definite arrival.
		if (Square(Dist) < SMALL_NUMBER)
		{
			return Target;
		}
		// The step is a share of the remaining distance. From 0 to 10 with DeltaTime 0.1 and
		// InterpSpeed 5 the share is 0.5, giving 5, then 7.5 on the next call. The clamp keeps a
		// long frame from overshooting.
		return Current + Dist * Clamp(DeltaTime * InterpSpeed, 0.0, 1.0);
	}
	// Moves by a fixed amount per second instead of a share of the distance. Unlike FInterpTo, a
	// speed of 0 leaves Current where it is unless it is already within the snapping distance.
	static double FInterpConstantTo(double Current, double Target, double DeltaTime, double InterpSpeed)
	{
		const double Dist = Target - Current;
		if (Square(Dist) < SMALL_NUMBER)
		{
			return Target;
		}
		const double Step = InterpSpeed * DeltaTime;
		// Clamping the distance to one step handles both directions and stops at Target: from 0 to
		// 10 at speed 20 and DeltaTime 0.1 it moves 2, while a remaining gap of 1 is covered
		// whole.
		return Current + Clamp(Dist, -Step, Step);
	}
	static double GetRangePct(double MinValue, double MaxValue, double Value)
	{
		const double Divisor = MaxValue - MinValue;
		// A range with almost no width would divide by nearly zero, so it acts as a threshold at
		// MaxValue instead.
		if (IsNearlyZero(Divisor))
		{
			return Value >= MaxValue ? 1.0 : 0.0;
		}
		return (Value - MinValue) / Divisor;
	}
	static double GetMappedRangeValueClamped(double InMin, double InMax, double OutMin, double OutMax, double Value)
	{
		// Clamping the fraction, not the output, lets either range run downwards. Mapping 2.5 from
		// 0..10 to 100..200 gives 0.25 and then 125.
		const double Pct = Clamp(GetRangePct(InMin, InMax, Value), 0.0, 1.0);
		return Lerp(OutMin, OutMax, Pct);
	}

private:
	static int32 SaturateToInt32(double F)
	{
		if (std::isnan(F))
		{
			return 0;
		}
		// Casting a double outside the integer's range is undefined, so both limits are handled
		// before the cast.
		if (F >= 2147483647.0)
		{
			return std::numeric_limits<int32>::max();
		}
		if (F <= -2147483648.0)
		{
			return std::numeric_limits<int32>::min();
		}
		return static_cast<int32>(F);
	}
	static int64 SaturateToInt64(double F)
	{
		if (std::isnan(F))
		{
			return 0;
		}
		// The literal is not representable as a double and rounds up to 2^63, one past the largest
		// int64. The test must therefore include equality, or 2^63 itself would reach the cast.
		if (F >= 9223372036854775807.0)
		{
			return std::numeric_limits<int64>::max();
		}
		if (F <= -9223372036854775808.0)
		{
			return std::numeric_limits<int64>::min();
		}
		return static_cast<int64>(F);
	}
};
