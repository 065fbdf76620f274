/*
 * Fixes the numeric behaviour that callers depend on: rounding, saturation, the order in which
 * transforms apply, and the exact random sequence for a given seed. Exact comparisons are used
 * where the result must not drift, tolerances where trigonometry is involved.
 */
#include "Core/Math.h"
#include "Core/RandomStream.h"

#include <gtest/gtest.h>

TEST(CoreMath, RoundingRules)
{
	EXPECT_EQ(FMath::RoundToInt(2.5), 3);
	// Halves round upwards, so -2.5 gives -2; RoundHalfFromZero gives -3 for the same input.
	EXPECT_EQ(FMath::RoundToInt(-2.5), -2);
	EXPECT_EQ(FMath::RoundHalfFromZero(-2.5), -3.0);
	EXPECT_EQ(FMath::FloorToInt(-0.5), -1);
	EXPECT_EQ(FMath::CeilToInt(0.1), 1);
	EXPECT_EQ(FMath::TruncToInt(-1.9), -1);
	// Values beyond int32 saturate and NaN becomes 0, where a plain cast would be undefined.
	EXPECT_EQ(FMath::TruncToInt(1e20), INT32_MAX);
	EXPECT_EQ(FMath::TruncToInt(std::nan("")), 0);
	// Single precision: 1.1f * 10 is exactly 11 in float but 11.0000002 in double.
	EXPECT_EQ(FMath::CeilToFloat(1.1f * 10.0f), 11.0f);
	EXPECT_EQ(std::ceil(double(1.1f) * 10.0), 12.0);
	EXPECT_EQ(FMath::Clamp(5, 0, 3), 3);
}

TEST(CoreMath, VectorTextAndRotation)
{
	EXPECT_EQ(FVector(1, -2.5, 1000.12345).ToString(), "X=1.000 Y=-2.500 Z=1000.123");
	// Quantising is the network's business: in memory the value stays exact.
	EXPECT_EQ(FVector_NetQuantize(FVector(1.25, -2, 3)), FVector(1.25, -2, 3));
	const FVector Forward = FRotator(0, 90, 0).Vector();
	EXPECT_NEAR(Forward.X, 0.0, 1e-9);
	EXPECT_NEAR(Forward.Y, 1.0, 1e-9);
	const FRotator Back = FRotator(30, -45, 10).Quaternion().Rotator();
	EXPECT_NEAR(Back.Pitch, 30, 1e-6);
	EXPECT_NEAR(Back.Yaw, -45, 1e-6);
	EXPECT_NEAR(Back.Roll, 10, 1e-6);
	const FTransform Parent(FRotator(0, 90, 0), FVector(100, 0, 0), FVector(2, 2, 2));
	const FVector World = Parent.TransformPosition(FVector(10, 0, 0));
	// Scale comes first (10 becomes 20), then the yaw turns X onto Y, then the translation adds
	// 100 to X.
	EXPECT_NEAR(World.X, 100, 1e-9);
	EXPECT_NEAR(World.Y, 20, 1e-9);
	EXPECT_TRUE(Parent.InverseTransformPosition(World).Equals(FVector(10, 0, 0), 1e-9));
	const FTransform Child(FRotator(0, 0, 0), FVector(5, 0, 0));
	// The left operand applies first, so taking Parent off again leaves Child.
	EXPECT_TRUE((Child * Parent).GetRelativeTransform(Parent).Equals(Child, 1e-9));
}

TEST(CoreRandomStream, MatchesTheEngineSequence)
{
	FRandomStream Zero(0);
	EXPECT_EQ(Zero.GetInitialSeed(), 0);
	// From seed 0 the product vanishes and only the addend remains.
	EXPECT_EQ(FRandomStream(0).GetUnsignedInt(), 907633515u);
	EXPECT_FLOAT_EQ(Zero.FRand(), 0.211324811f);
	EXPECT_FLOAT_EQ(Zero.FRand(), 0.614977121f);
	EXPECT_FLOAT_EQ(Zero.FRand(), 0.957233191f);

	FRandomStream FortyTwo(42);
	// The first fraction from seed 42 is about 0.131, so the result is 1 + trunc(13.1) = 14.
	EXPECT_EQ(FortyTwo.RandRange(1, 100), 14);
	EXPECT_EQ(FortyTwo.RandRange(1, 100), 22);
	EXPECT_EQ(FortyTwo.RandRange(1, 100), 59);

	FRandomStream NineOhOne(901);
	NineOhOne.GetUnsignedInt();
	EXPECT_EQ(uint32(NineOhOne.GetCurrentSeed()), 1693037044u);

	FRandomStream Three(3);
	Three.GetFraction();
	Three.GetFraction();
	EXPECT_FLOAT_EQ(Three.GetFraction(), 0.28812516f);

	FRandomStream Seeded(77);
	EXPECT_EQ(Seeded.GetCurrentSeed(), 77);
	// The range is (4 - 5) + 1 = 0, so RandHelper returns 0 without drawing and Min comes back.
	EXPECT_EQ(Seeded.RandRange(5, 4), 5);
	EXPECT_EQ(Seeded.RandHelper(0), 0);
	Seeded.Reset();
	EXPECT_EQ(Seeded.GetCurrentSeed(), 77);
	EXPECT_NEAR(FRandomStream(5).GetUnitVector().Size(), 1.0, 1e-6);
}
