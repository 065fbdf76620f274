#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"

// The engine's seeded random stream. Each draw first advances the seed with
// Seed = Seed * 196314165 + 907633515 (32-bit unsigned), then reads from it. Game rules depend on
// this exact sequence, so the arithmetic here must not change.
class FRandomStream
{
public:
	FRandomStream() = default;
	explicit FRandomStream(int32 InSeed) : InitialSeed(InSeed), Seed(uint32(InSeed)) {}

	void Initialize(int32 InSeed)
	{
		InitialSeed = InSeed;
		Seed = uint32(InSeed);
	}
	// Back to the initial seed.
	void Reset() { Seed = uint32(InitialSeed); }
	int32 GetInitialSeed() const { return InitialSeed; }
	int32 GetCurrentSeed() const { return int32(Seed); }
	// Generates a new initial seed from the wall clock, for streams that need no repeatability.
	void GenerateNewSeed();

	// A fraction in [0, 1): the float with bits 0x3F800000 | (seed >> 9), minus 1.
	float GetFraction() const
	{
		MutateSeed();
		return FloatFromBits(0x3F800000U | (Seed >> 9)) - 1.0f;
	}
	float FRand() const { return GetFraction(); }
	uint32 GetUnsignedInt() const
	{
		MutateSeed();
		return Seed;
	}
	// 0 .. A-1 for A > 0, else 0.
	int32 RandHelper(int32 A) const { return A > 0 ? int32(FMath::TruncToFloat(GetFraction() * float(A))) : 0; }
	// Min .. Max inclusive; an inverted range gives Min.
	int32 RandRange(int32 Min, int32 Max) const
	{
		const int32 Range = (Max - Min) + 1;
		return Min + RandHelper(Range);
	}
	// Min + (Max - Min) * FRand(), in single precision.
	float FRandRange(float Min, float Max) const { return Min + (Max - Min) * FRand(); }
	// A unit vector, by rejection inside the unit cube.
	FVector GetUnitVector() const;
	FVector VRand() const { return GetUnitVector(); }

private:
	static float FloatFromBits(uint32 Bits);
	void MutateSeed() const { Seed = (Seed * 196314165U) + 907633515U; }

	int32 InitialSeed = 0;
	mutable uint32 Seed = 0;
};
