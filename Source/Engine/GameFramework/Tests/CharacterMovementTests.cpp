#include "Assets/AssetLoading.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
class AMovementTestBlock : public AActor
{
	DECLARE_CLASS(AMovementTestBlock, AActor)

public:
	AMovementTestBlock() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};

struct FMovementFixture : ::testing::Test
{
	void SetUp() override { World = UWorld::CreateWorld(EWorldType::Game, false); }
	void TearDown() override { World->DestroyWorld(false); }

	// An engine cube stretched into a block between Min and Max.
	UStaticMeshComponent* AddBlock(const char* Name, const FVector& Min, const FVector& Max)
	{
		AActor* Actor = World->SpawnActor<AMovementTestBlock>();
		UStaticMeshComponent* Block = NewObject<UStaticMeshComponent>(Actor, nullptr, FName(Name));
		Block->SetupAttachment(Actor->GetRootComponent());
		Block->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
		Block->SetWorldTransform(FTransform(FRotator::ZeroRotator, (Min + Max) * 0.5, (Max - Min) / 100.0));
		Block->SetCollisionProfileName(FName("BlockAll"));
		Block->RegisterComponent();
		return Block;
	}

	// A character standing with its feet at Feet, walking, driven without a controller.
	ACharacter* SpawnCharacter(const FVector& Feet)
	{
		ACharacter* Character = World->SpawnActor<ACharacter>();
		Movement = Character->GetCharacterMovement();
		Movement->bRunPhysicsWithNoController = true;
		Movement->MaxWalkSpeed = 300.0f;
		HalfHeight = Character->GetCapsuleComponent()->GetScaledCapsuleHalfHeight();
		Character->SetActorLocation(Feet + FVector(0, 0, HalfHeight + 2));
		Movement->SetMovementMode(MOVE_Walking);
		return Character;
	}

	// Frames of 1/60 s, pushing along Direction, until Stop says so (at most Steps frames).
	template <typename FStop>
	void Walk(ACharacter* Character, const FVector& Direction, int32 Steps, FStop&& Stop)
	{
		for (int32 Step = 0; Step < Steps && !Stop(); ++Step)
		{
			Character->AddMovementInput(Direction, 1.0f, true);
			Movement->PerformMovement(1.0f / 60.0f);
		}
	}

	double Feet(const ACharacter* Character) const { return Character->GetActorLocation().Z - HalfHeight; }

	UWorld* World = nullptr;
	UCharacterMovementComponent* Movement = nullptr;
	double HalfHeight = 0.0;
};
} // namespace

TEST_F(FMovementFixture, WalksDownARampOntoABoxAndStopsAtTheWall)
{
	// A ramp falling from 100 to 0 over X 0..400, a box whose top carries on at 0, a wall at 1000.
	AActor* RampActor = World->SpawnActor<AMovementTestBlock>();
	UProceduralMeshComponent* Ramp = NewObject<UProceduralMeshComponent>(RampActor, nullptr, FName("Ramp"));
	Ramp->SetupAttachment(RampActor->GetRootComponent());
	Ramp->CreateMeshSection(
		0, {{0, -200, 100}, {400, -200, 0}, {400, 200, 0}, {0, 200, 100}}, {0, 2, 1, 0, 3, 2}, {}, {}, {}, {}, true);
	Ramp->SetCollisionProfileName(FName("BlockAll"));
	Ramp->RegisterComponent();
	UStaticMeshComponent* Box = AddBlock("Box", FVector(400, -200, -100), FVector(1000, 200, 0));
	AddBlock("Wall", FVector(1000, -200, 0), FVector(1020, 200, 300));

	ACharacter* Character = SpawnCharacter(FVector(40, 0, 90));
	Movement->PerformMovement(1.0f / 60.0f);
	ASSERT_TRUE(Movement->CurrentFloor.IsWalkableFloor());
	EXPECT_EQ(Movement->CurrentFloor.HitResult.GetComponent(), Ramp);
	EXPECT_GE(Movement->CurrentFloor.FloorDist, UCharacterMovementComponent::MIN_FLOOR_DIST);
	bool bAlwaysWalking = true;
	double LastX = -1;
	Walk(Character, FVector(1, 0, 0), 600,
		[&]
		{
			bAlwaysWalking = bAlwaysWalking && Movement->IsMovingOnGround();
			const double X = Character->GetActorLocation().X;
			// Stopped: no progress for a frame.
			const bool bStopped = X - LastX < 1e-3;
			LastX = X;
			return bStopped;
		});
	EXPECT_TRUE(bAlwaysWalking);
	const double Radius = Character->GetCapsuleComponent()->GetScaledCapsuleRadius();
	EXPECT_NEAR(Character->GetActorLocation().X, 1000 - Radius, 0.5);
	EXPECT_NEAR(Feet(Character), 2.15, 0.25);
	EXPECT_EQ(Movement->CurrentFloor.HitResult.GetComponent(), Box);
	EXPECT_NEAR(Movement->CurrentFloor.HitResult.ImpactPoint.Z, 0.0, 1e-6);
	EXPECT_LT(Movement->Velocity.Size(), 1.0);

	// Walking back up the ramp, the feet follow its slope.
	Walk(Character, FVector(-1, 0, 0), 600, [&] { return Character->GetActorLocation().X < 200; });
	EXPECT_EQ(Movement->CurrentFloor.HitResult.GetComponent(), Ramp);
	EXPECT_NEAR(Feet(Character), 100 - Character->GetActorLocation().X / 4, 8.0);
}

TEST_F(FMovementFixture, ClimbsStepsJumpsAndStops)
{
	AddBlock("Floor", FVector(-200, -200, -100), FVector(1900, 200, 0));
	UStaticMeshComponent* Step = AddBlock("Step", FVector(300, -200, 0), FVector(500, 200, 30));
	AddBlock("Block", FVector(700, -200, 0), FVector(900, 200, 60));
	ACharacter* Character = SpawnCharacter(FVector(0, 0, 0));
	Movement->bOrientRotationToMovement = true;

	// Up the 30-unit step and down again; the 60-unit block is too high.
	Walk(Character, FVector(1, 0, 0), 600, [&] { return Character->GetActorLocation().X > 400; });
	EXPECT_EQ(Movement->CurrentFloor.HitResult.GetComponent(), Step);
	EXPECT_NEAR(Feet(Character), 32.15, 0.25);
	double LastX = -1;
	Walk(Character, FVector(1, 0, 0), 600,
		[&]
		{
			const bool bStopped = Character->GetActorLocation().X - LastX < 1e-3;
			LastX = Character->GetActorLocation().X;
			return bStopped;
		});
	EXPECT_NEAR(Character->GetActorLocation().X, 700 - Character->GetCapsuleComponent()->GetScaledCapsuleRadius(), 0.5);
	EXPECT_NEAR(Feet(Character), 2.15, 0.25);
	EXPECT_TRUE(Movement->IsMovingOnGround());

	// Turning towards the push, at most RotationRate per second.
	Walk(Character, FVector(0, 1, 0), 15, [] { return false; });
	EXPECT_NEAR(Character->GetActorRotation().Yaw, 90.0, 1e-6);

	// A jump leaves the ground and comes back down onto it.
	Movement->StopMovementImmediately();
	ASSERT_TRUE(Movement->DoJump());
	EXPECT_TRUE(Movement->IsFalling());
	double Highest = 0;
	for (int32 Frame = 0; Frame < 120 && Movement->IsFalling(); ++Frame)
	{
		Movement->PerformMovement(1.0f / 60.0f);
		Highest = FMath::Max(Highest, Feet(Character));
	}
	EXPECT_TRUE(Movement->IsMovingOnGround());
	EXPECT_NEAR(Highest, 420.0 * 420.0 / (2 * 980.0), 10.0);
	EXPECT_NEAR(Feet(Character), 2.15, 0.25);

	// Without movement nothing moves, whatever the input.
	const FVector Before = Character->GetActorLocation();
	Movement->DisableMovement();
	EXPECT_EQ(Movement->MovementMode, MOVE_None);
	Walk(Character, FVector(-1, 0, 0), 30, [] { return false; });
	EXPECT_EQ(Character->GetActorLocation(), Before);
	Movement->SetMovementMode(MOVE_Walking);
	Walk(Character, FVector(-1, 0, 0), 30, [] { return false; });
	EXPECT_LT(Character->GetActorLocation().X, Before.X - 50);
	// Input or time that is not a number moves nothing.
	const FVector Standing = Character->GetActorLocation();
	Character->AddMovementInput(FVector(std::nan(""), 0, 0), 1.0f, true);
	Movement->PerformMovement(1.0f / 60.0f);
	Movement->PerformMovement(std::numeric_limits<float>::infinity());
	EXPECT_FALSE(Character->GetActorLocation().ContainsNaN());
	EXPECT_LT((Character->GetActorLocation() - Standing).Size(), 10.0);
}

TEST_F(FMovementFixture, WalksUpAndDownStairsOfTriangles)
{
	// Six steps of 20 by 40 between a floor at 0 and a landing at 120, one triangle mesh.
	std::vector<FVector> Vertices;
	std::vector<int32> Triangles;
	auto Quad = [&](const FVector& A, const FVector& B, const FVector& C, const FVector& D)
	{
		const int32 First = int32(Vertices.size());
		Vertices.insert(Vertices.end(), {A, B, C, D});
		Triangles.insert(Triangles.end(), {First, First + 1, First + 2, First, First + 2, First + 3});
	};
	Quad({-600, -200, 0}, {0, -200, 0}, {0, 200, 0}, {-600, 200, 0});
	for (int32 Step = 0; Step < 6; ++Step)
	{
		const double X = 40.0 * Step, Z = 20.0 * Step;
		Quad({X, -200, Z}, {X, -200, Z + 20}, {X, 200, Z + 20}, {X, 200, Z});
		Quad({X, -200, Z + 20}, {X + 40, -200, Z + 20}, {X + 40, 200, Z + 20}, {X, 200, Z + 20});
	}
	Quad({240, -200, 120}, {800, -200, 120}, {800, 200, 120}, {240, 200, 120});
	AActor* Actor = World->SpawnActor<AMovementTestBlock>();
	UProceduralMeshComponent* Stairs = NewObject<UProceduralMeshComponent>(Actor, nullptr, FName("Stairs"));
	Stairs->SetupAttachment(Actor->GetRootComponent());
	Stairs->CreateMeshSection(0, Vertices, Triangles, {}, {}, {}, {}, true);
	Stairs->SetCollisionProfileName(FName("BlockAll"));
	Stairs->RegisterComponent();

	ACharacter* Character = SpawnCharacter(FVector(-300, 0, 0));
	bool bAlwaysWalking = true;
	Walk(Character, FVector(1, 0, 0), 600,
		[&]
		{
			bAlwaysWalking = bAlwaysWalking && Movement->IsMovingOnGround();
			return Character->GetActorLocation().X > 600;
		});
	EXPECT_GT(Character->GetActorLocation().X, 600);
	EXPECT_NEAR(Feet(Character), 122.15, 0.25);
	Walk(Character, FVector(-1, 0, 0), 600,
		[&]
		{
			bAlwaysWalking = bAlwaysWalking && Movement->IsMovingOnGround();
			return Character->GetActorLocation().X < -300;
		});
	EXPECT_LT(Character->GetActorLocation().X, -300);
	EXPECT_NEAR(Feet(Character), 2.15, 0.25);
	EXPECT_TRUE(bAlwaysWalking);
}

TEST_F(FMovementFixture, SlowFramesWalkThePathOfQuickOnes)
{
	// Over a 30-unit step, 2 s of walking at 60, 10, 4 and 2 frames a second (each in a lane of its
	// own, far from the others) end in the same place on the same floor.
	const struct
	{
		float Frame;
		int32 Frames;
	} Rates[] = {{1.0f / 60.0f, 120}, {0.1f, 20}, {0.25f, 8}, {0.5f, 4}};
	std::vector<FVector> Ends;
	for (size_t Lane = 0; Lane < std::size(Rates); ++Lane)
	{
		const double Y = 1000.0 * double(Lane);
		AddBlock("Floor", FVector(-200, Y - 200, -100), FVector(1500, Y + 200, 0));
		AddBlock("Step", FVector(200, Y - 200, 0), FVector(400, Y + 200, 30));
		AddBlock("Wall", FVector(1200, Y - 200, 0), FVector(1300, Y + 200, 200));
		ACharacter* Character = SpawnCharacter(FVector(0, Y, 0));
		for (int32 Frame = 0; Frame < Rates[Lane].Frames; ++Frame)
		{
			Character->AddMovementInput(FVector(1, 0, 0), 1.0f, true);
			Movement->PerformMovement(Rates[Lane].Frame);
		}
		Ends.push_back(Character->GetActorLocation() - FVector(0, Y, 0));
		// 2 s at 300 units a second reach past the step (x 400) but not the wall.
		EXPECT_GT(Ends.back().X, 500.0) << "frames of " << Rates[Lane].Frame << " s";
		EXPECT_TRUE(Movement->IsMovingOnGround());
	}
	for (size_t Lane = 1; Lane < Ends.size(); ++Lane)
	{
		// Pieces of 0.05 s reach full speed a little sooner than frames of 1/60 s do.
		EXPECT_NEAR(Ends[Lane].X, Ends[0].X, 6.0) << "frames of " << Rates[Lane].Frame << " s";
		EXPECT_NEAR(Ends[Lane].Y, Ends[0].Y, 0.01);
		EXPECT_NEAR(Ends[Lane].Z, Ends[0].Z, 0.5);
	}
}
