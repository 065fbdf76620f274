#include "Character/VormekCharacter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CameraHeight, IsAThirdOfTheZoomDistanceWithinItsBounds)
{
	EXPECT_NEAR(CameraHeightForDistance(150.0f), 50.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(300.0f), 100.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(0.0f), 45.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(135.0f), 45.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(451.0f), 150.0f, 1e-4f);
}

TEST(ScreenPick, TheLaterOfTwoEquallyNearPointsWins)
{
	const std::vector<FVector2D> Points = {FVector2D(90.0, 100.0), FVector2D(110.0, 100.0), FVector2D(100.0, 90.0)};
	EXPECT_EQ(FindNearestPointIndex2D(FVector2D(100.0, 100.0), Points, 40.0f), 2);
	// A point exactly at the radius still counts.
	EXPECT_EQ(FindNearestPointIndex2D(FVector2D(50.0, 100.0), Points, 40.0f), 0);
	EXPECT_EQ(FindNearestPointIndex2D(FVector2D(49.0, 100.0), Points, 40.0f), -1);
}
