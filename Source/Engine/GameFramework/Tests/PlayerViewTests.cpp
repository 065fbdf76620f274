/*
 * Checks how a player controller turns world points into screen points and back. One test
 * possesses a pawn whose camera hangs behind it on a boom, compares the view point with
 * hand-computed values, then projects, deprojects and picks a wall under the mouse through that
 * same view. A HUD and a second view target then go through the same controller. The steps build
 * on each other: the eye and control rotation found first place the later points.
 */
#include "Assets/AssetLoading.h"
#include "Core/RandomStream.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/HUD.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

namespace
{
// A pawn seen from behind through a boom and a camera, as a player's character is.
class AViewTestPawn : public APawn
{
	DECLARE_CLASS(AViewTestPawn, APawn)

public:
	AViewTestPawn()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		Boom = CreateDefaultSubobject<USpringArmComponent>(FName("CameraBoom"));
		Boom->SetupAttachment(RootComponent);
		Boom->TargetArmLength = 450.0f;
		Boom->SocketOffset = FVector(0, 0, 150);
		// The boom turns with the controller's rotation, not the pawn's own, which stays zero in
		// the test.
		Boom->bUsePawnControlRotation = true;
		Camera = CreateDefaultSubobject<UCameraComponent>(FName("FollowCamera"));
		// Attaching to the boom's socket puts the camera at the arm's far end, where length and
		// offset apply.
		Camera->SetupAttachment(Boom, USpringArmComponent::SocketName);
	}
	USpringArmComponent* Boom = nullptr;
	UCameraComponent* Camera = nullptr;
};

// A bare actor whose root gives it a place in the world and something to attach to.
class AViewTestActor : public AActor
{
	DECLARE_CLASS(AViewTestActor, AActor)

public:
	AViewTestActor() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};
} // namespace

TEST(PlayerView, ProjectsAndPicksThroughThePlayersCamera)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AViewTestPawn* Pawn = World->SpawnActor<AViewTestPawn>(FVector(0, 0, 100), FRotator::ZeroRotator);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->Possess(Pawn);
	Controller->SetControlRotation(FRotator(-15, 30, 0));
	// The size fixes the expected pixels: the middle of 1280 by 720 is (640, 360).
	Controller->SetViewportSize(1280, 720);

	// The camera sits at the end of the boom and looks along the control rotation.
	FVector Eye;
	FRotator Look;
	// No world tick runs before this query, so the view must already reflect the new control
	// rotation.
	Controller->GetPlayerViewPoint(Eye, Look);
	const FRotator Control(-15, 30, 0);
	const FVector Expected = FVector(0, 0, 100) - Control.Vector() * 450.0 + Control.RotateVector(FVector(0, 0, 150));
	EXPECT_TRUE(Eye.Equals(Expected, 1e-6));
	EXPECT_TRUE(Look.Equals(Control, 1e-6));

	FVector2D Screen;
	ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Eye + Control.Vector() * 700.0, Screen));
	EXPECT_NEAR(Screen.X, 640, 1e-6);
	EXPECT_NEAR(Screen.Y, 360, 1e-6);
	EXPECT_FALSE(Controller->ProjectWorldLocationToScreen(Eye - Control.Vector() * 50.0, Screen));

	// Deprojecting a projected point gives a ray through it, from the near plane.
	const FRandomStream Random(7);
	for (int32 Trial = 0; Trial < 50; ++Trial)
	{
		// Depth stays at 100 or more, so the point is in front of the eye, though it may land
		// beyond the viewport's edges.
		const FVector Point = Eye +
			Control.RotateVector(
				FVector(Random.FRandRange(100, 3000), Random.FRandRange(-500, 500), Random.FRandRange(-300, 300)));
		ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Point, Screen));
		FVector Origin, Direction;
		ASSERT_TRUE(Controller->DeprojectScreenPositionToWorld(float(Screen.X), float(Screen.Y), Origin, Direction));
		EXPECT_NEAR(Direction.Size(), 1.0, 1e-9);
		// The ray starts 10 ahead of the eye, measured along the view direction.
		EXPECT_NEAR((Origin - Eye) | Control.Vector(), 10.0, 1e-6);
		const FVector ToPoint = Point - Origin;
		// What remains after removing the part along the ray is the point's distance from it. The
		// screen position was narrowed to float, so the tolerance is wider here.
		EXPECT_LT((ToPoint - Direction * (ToPoint | Direction)).Size(), 0.05) << Trial;
	}

	// A click on a wall's face picks the wall there.
	AActor* WallActor = World->SpawnActor<AViewTestActor>();
	UStaticMeshComponent* Wall = NewObject<UStaticMeshComponent>(WallActor, nullptr, FName("Wall"));
	Wall->SetupAttachment(WallActor->GetRootComponent());
	Wall->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
	Wall->SetWorldTransform(FTransform(FRotator::ZeroRotator, FVector(1500, 800, 0), FVector(1, 10, 10)));
	Wall->SetCollisionProfileName(FName("BlockAll"));
	Wall->RegisterComponent();
	// The cube is 100 wide unscaled, so the wall spans X 1450..1550 and Y 300..1300; this point
	// lies on its near face.
	const FVector OnFace(1450, 850, 120);
	FHitResult Hit;
	// The wall already stands, but no mouse position has been set, so nothing is picked.
	EXPECT_FALSE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
	ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(OnFace, Screen));
	Controller->SetMousePosition(float(Screen.X), float(Screen.Y));
	ASSERT_TRUE(Controller->GetHitResultUnderCursor(ECC_Visibility, false, Hit));
	EXPECT_EQ(Hit.GetComponent(), Wall);
	EXPECT_TRUE(Hit.ImpactPoint.Equals(OnFace, 0.1));

	// The HUD projects through its owner's view, with the depth in front of it.
	AHUD* Hud = World->SpawnActor<AHUD>();
	Hud->PlayerOwner = Controller;
	const FVector Projected = Hud->Project(Eye + Control.Vector() * 700.0);
	EXPECT_TRUE(Projected.Equals(FVector(640, 360, 700), 1e-6));
	// A point behind the view is reported by a depth of zero.
	EXPECT_EQ(Hud->Project(Eye - Control.Vector() * 50.0).Z, 0.0);

	// Any other actor as view target looks from its place along its rotation, 90 degrees wide.
	AActor* Spot = World->SpawnActor<AViewTestActor>(FVector(0, 0, 500), FRotator(0, 90, 0));
	Controller->SetViewTargetWithBlend(Spot);
	// Looking along +Y, the point is 100 ahead and 100 to the left. That is 45 degrees, half of
	// the 90 degree view, so it falls on the left edge.
	ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(FVector(100, 100, 500), Screen));
	EXPECT_NEAR(Screen.X, 0, 1e-6);
	EXPECT_NEAR(Screen.Y, 360, 1e-6);
	World->DestroyWorld(false);
}
