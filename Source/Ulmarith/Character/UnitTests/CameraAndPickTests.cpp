/*
 * Checks the character's camera and its target picking, first as plain functions on numbers, then
 * on a live character in a small game world. The fixture builds a new world for each of its tests,
 * in which a player controller possesses the character, so input given to the character shows up
 * in the controller's rotation. The tests in that world run in steps that build on each other, so
 * a moved line can change what later checks see.
 */
#include "Character/VormekCharacter.h"
#include "World/VormekMonster.h"

#include "GameFramework/CameraComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CameraHeight, IsAThirdOfTheZoomDistanceWithinItsBounds)
{
	EXPECT_NEAR(CameraHeightForDistance(150.0f), 50.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(300.0f), 100.0f, 1e-4f);
	// A third of 0 is below the floor of 45, which distance 135 just meets; 451 / 3 = 150.33 is
	// cut to the ceiling of 150.
	EXPECT_NEAR(CameraHeightForDistance(0.0f), 45.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(135.0f), 45.0f, 1e-4f);
	EXPECT_NEAR(CameraHeightForDistance(451.0f), 150.0f, 1e-4f);
}

TEST(ScreenPick, TheLaterOfTwoEquallyNearPointsWins)
{
	const std::vector<FVector2D> Points = {FVector2D(90.0, 100.0), FVector2D(110.0, 100.0), FVector2D(100.0, 90.0)};
	// All three points lie 10 from the cursor, so the last index wins the tie.
	EXPECT_EQ(FindNearestPointIndex2D(FVector2D(100.0, 100.0), Points, 40.0f), 2);
	// A point exactly at the radius still counts.
	EXPECT_EQ(FindNearestPointIndex2D(FVector2D(50.0, 100.0), Points, 40.0f), 0);
	// The nearest point is now 41 away, one beyond the radius, and -1 means no hit.
	EXPECT_EQ(FindNearestPointIndex2D(FVector2D(49.0, 100.0), Points, 40.0f), -1);
}

namespace
{
class FCameraTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Character = World->SpawnActor<AVormekCharacter>();
		Controller = World->SpawnActor<APlayerController>();
		Controller->Possess(Character);
		// Projecting a world point to the screen needs a viewport size.
		Controller->SetViewportSize(1280, 720);
	}
	void TearDown() override { World->DestroyWorld(false); }

	// The world owns both actors, so these pointers are good only until TearDown destroys it.
	UWorld* World = nullptr;
	AVormekCharacter* Character = nullptr;
	APlayerController* Controller = nullptr;
};
} // namespace

TEST_F(FCameraTest, ZoomStaysWithinItsBoundsAndFirstPersonKeepsTheDistance)
{
	const struct
	{
		float Distance;
		double Expected;
		double Height;
	} Cases[] = {{100.0f, 150.0, 50.0}, {300.0f, 300.0, 100.0}, {600.0f, 600.0, 150.0}, {5000.0f, 1200.0, 150.0}};
	// Height follows the clamped distance: 100 becomes 150, giving 50, while 600 / 3 = 200 is
	// capped at 150.
	for (const auto& Case : Cases)
	{
		Character->SetCameraDistance(Case.Distance);
		EXPECT_DOUBLE_EQ(Character->CameraDistance, Case.Expected) << Case.Distance;
		EXPECT_FLOAT_EQ(Character->CameraBoom->TargetArmLength, float(Case.Expected));
		EXPECT_NEAR(Character->CameraBoom->SocketOffset.Z, Case.Height, 1e-3);
	}
	Character->SetCameraDistance(300.0f);
	Character->ToggleFirstPerson();
	EXPECT_FLOAT_EQ(Character->CameraBoom->TargetArmLength, 0.0f);
	Character->ZoomCamera(-1.0f);
	EXPECT_DOUBLE_EQ(Character->CameraDistance, 300.0) << "no zoom in first person";
	Character->ToggleFirstPerson();
	EXPECT_FLOAT_EQ(Character->CameraBoom->TargetArmLength, 300.0f);
	EXPECT_NEAR(Character->CameraBoom->SocketOffset.Z, 100.0, 1e-3);
	// The zoom in first person was ignored, so this step starts from 300.
	Character->ZoomCamera(1.0f);
	EXPECT_DOUBLE_EQ(Character->CameraDistance, 225.0) << "a step up comes 75 closer";

	// The distance is 225 here, so the 450 below can only come from the reset.
	Character->ToggleCameraFixed();
	Character->ResetCamera();
	EXPECT_FALSE(Character->bCameraFixed);
	EXPECT_TRUE(Character->CameraBoom->bUsePawnControlRotation);
	EXPECT_DOUBLE_EQ(Character->CameraDistance, 450.0);
	EXPECT_NEAR(Controller->GetControlRotation().Pitch, -15.0, 1e-6);
}

TEST_F(FCameraTest, MouseLookBringsThePitchBackWithinItsBoundsAndTheTargetKeyFindsNothingFar)
{
	// Mouse-look play: the cursor is hidden, so the mouse turns the camera.
	Controller->bShowMouseCursor = false;
	// Each look step brings the pitch, read in (-180, 180], back into -65..10.
	const struct
	{
		double Pitch;
		double Expected;
	} Looks[] = {{40.0, 10.0}, {-80.0, -65.0}, {350.0, -10.0}, {200.0, -65.0}, {5.0, 5.0}};
	for (const auto& Look : Looks)
	{
		Controller->SetControlRotation(FRotator(Look.Pitch, 30.0, 0.0));
		// The tiny step leaves a pitch already in range unchanged within 1e-6. 200 reads as -160
		// and so ends at -65, not at 10.
		Character->LookUp(0.001f);
		const double Pitch = FRotator::NormalizeAxis(Controller->GetControlRotation().Pitch);
		EXPECT_NEAR(Pitch, Look.Expected, 1e-6) << Look.Pitch;
		EXPECT_NEAR(Controller->GetControlRotation().Yaw, 30.0, 1e-6);
	}
	// With the cursor shown the mouse turns only while the right button is held off the HUD.
	Controller->bShowMouseCursor = true;
	EXPECT_FALSE(Character->CanTurnCamera());
	Controller->InputKey(EKeys::RightMouseButton, IE_Pressed);
	EXPECT_TRUE(Character->CanTurnCamera());
	Character->bRightClickOnHud = true;
	EXPECT_FALSE(Character->CanTurnCamera());
	Controller->InputKey(EKeys::RightMouseButton, IE_Released);
	EXPECT_FALSE(Character->CanTurnCamera());
	EXPECT_FALSE(Character->bRightClickOnHud) << "the release ends the HUD press";

	Character->Vitals = {100, 100};
	AVormekMonster* Far = World->SpawnActor<AVormekMonster>(FVector(3100.0, 0.0, 0.0), FRotator::ZeroRotator);
	Far->Vitals = {10, 10};
	// Selecting the monster first shows that a search without a result clears the old target
	// instead of keeping it.
	Character->SelectedTarget = Far;
	Character->CycleTarget();
	EXPECT_EQ(Character->SelectedTarget.Get(), nullptr);
	EXPECT_FALSE(Character->bWeaponDrawn);
}

TEST_F(FCameraTest, OfTwoActorsEquallyNearTheCursorTheEarlierIsPicked)
{
	Controller->SetControlRotation(FRotator(0.0, 0.0, 0.0));
	Character->SetActorLocation(FVector(0.0, 0.0, 0.0));
	AActor* First = World->SpawnActor<AActor>(FVector(500.0, 0.0, 0.0), FRotator::ZeroRotator);
	AActor* Second = World->SpawnActor<AActor>(FVector(500.0, 0.0, 0.0), FRotator::ZeroRotator);
	FVector2D Screen;
	ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(FVector(500.0, 0.0, 35.0), Screen, true));
	// Ties go to the earlier actor here, unlike in FindNearestPointIndex2D. The null entry is
	// skipped but still counts, so First is index 1.
	EXPECT_EQ(FindActorIndexUnderCursor(Controller, Screen, {nullptr, First, Second}, 35.0f), 1);
	EXPECT_EQ(FindActorIndexUnderCursor(Controller, Screen + FVector2D(200.0, 0.0), {First, Second}, 35.0f), -1);
	EXPECT_EQ(FindActorIndexUnderCursor(nullptr, Screen, {First}, 35.0f), -1);
}
