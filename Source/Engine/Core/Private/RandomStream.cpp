/*
 * Seeds a stream from the clock and draws random directions.
 */
#include "Core/RandomStream.h"

#include <chrono>
#include <cstring>

float FRandomStream::FloatFromBits(uint32 Bits)
{
	float Result;
	std::memcpy(&Result, &Bits, sizeof(Result));
	return Result;
}

void FRandomStream::GenerateNewSeed()
{
	const auto Now = std::chrono::steady_clock::now().time_since_epoch().count();
	// Folds the upper half of the clock count into the lower, so both affect the 32-bit seed.
	Initialize(int32(uint32(uint64(Now) ^ (uint64(Now) >> 32))));
}

FVector FRandomStream::GetUnitVector() const
{
	FVector Result;
	double Length;
	do
	{
		Result.X = GetFraction() * 2.0f - 1.0f;
		Result.Y = GetFraction() * 2.0f - 1.0f;
		Result.Z = GetFraction() * 2.0f - 1.0f;
		// Length is still squared here. Points outside the unit ball are redrawn, as cube corners
		// would favour the diagonals; tiny ones would spoil the division.
		Length = Result.SizeSquared();
	} while (Length > 1.0 || Length < KINDA_SMALL_NUMBER);
	return Result * (1.0 / FMath::Sqrt(Length));
}
