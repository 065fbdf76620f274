#include "GameFramework/CharacterMovementComponent.h"

#include "GameFramework/Character.h"
#include "GameFramework/Controller.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"
#include "GameFramework/WorldCollision.h"

#include <cmath>

namespace
{
constexpr double Gravity = 980.0;
constexpr double TerminalSpeed = 4000.0;
// How far short of a hit a move stops, so that the next sweep does not start inside.
constexpr double PullBack = 0.1;
// The floor sweep starts this far above the capsule, so that a capsule that dipped a little into
// its floor still finds it.
constexpr double FloorLift = 10.0;
} // namespace

UCharacterMovementComponent::UCharacterMovementComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

ACharacter* UCharacterMovementComponent::GetCharacterOwner() const
{
	if (!CharacterOwner)
	{
		CharacterOwner = Cast<ACharacter>(GetOwner());
	}
	return CharacterOwner;
}

UCapsuleComponent* UCharacterMovementComponent::GetCapsule() const
{
	const ACharacter* Character = GetCharacterOwner();
	return Character ? Character->GetCapsuleComponent() : nullptr;
}

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMode)
{
	if (NewMode == MovementMode)
	{
		return;
	}
	const EMovementMode Previous = MovementMode;
	MovementMode = NewMode;
	if (NewMode == MOVE_None)
	{
		Velocity = FVector::ZeroVector;
		CurrentFloor.Clear();
	}
	else if (IsMovingOnGround())
	{
		// Walking moves in the plane and needs to know its floor.
		Velocity.Z = 0.0;
		if (const UCapsuleComponent* Capsule = GetCapsule())
		{
			FindFloor(Capsule->GetComponentLocation(), CurrentFloor);
		}
	}
	else
	{
		CurrentFloor.Clear();
	}
	OnMovementModeChanged(Previous);
}

float UCharacterMovementComponent::GetMaxSpeed() const
{
	switch (MovementMode)
	{
		case MOVE_Walking:
		case MOVE_NavWalking:
		case MOVE_Falling:
			return MaxWalkSpeed;
		default:
			return 0.0f;
	}
}

bool UCharacterMovementComponent::IsWalkable(const FHitResult& Hit) const
{
	return Hit.IsValidBlockingHit() && Hit.ImpactNormal.Z >= double(WalkableFloorZ) - 1e-9;
}

bool UCharacterMovementComponent::DoJump()
{
	if (!IsMovingOnGround())
	{
		return false;
	}
	Velocity.Z = FMath::Max(Velocity.Z, double(JumpZVelocity));
	SetMovementMode(MOVE_Falling);
	return true;
}

void UCharacterMovementComponent::TickComponent(float DeltaTime)
{
	PerformMovement(DeltaTime);
}

const FCollisionQueryParams& UCharacterMovementComponent::MoveQueryParams() const
{
	if (!MoveParams)
	{
		MoveParams = std::make_unique<FCollisionQueryParams>(SCENE_QUERY_STAT(CharacterMovement), false, GetOwner());
	}
	return *MoveParams;
}

const FCollisionQueryParams& UCharacterMovementComponent::FloorQueryParams() const
{
	if (!FloorParams)
	{
		FloorParams = std::make_unique<FCollisionQueryParams>(SCENE_QUERY_STAT(CharacterFloor), false, GetOwner());
	}
	return *FloorParams;
}

bool UCharacterMovementComponent::SweepCapsule(const UCapsuleComponent& Capsule, UWorld& World, const FVector& Start,
	const FVector& End, float Radius, FHitResult& OutHit) const
{
	FWorldCollisionScene::FQuery Query;
	Query.Channel = Capsule.GetCollisionObjectType();
	Query.Params = &MoveQueryParams();
	Query.bSkipLeaving = true;
	return World.GetCollisionScene().Sweep(Start, End, Capsule.GetComponentQuat(),
		FCollisionShape::MakeCapsule(Radius, Capsule.GetScaledCapsuleHalfHeight()), Query, OutHit);
}

bool UCharacterMovementComponent::SafeMove(const FVector& Delta, FHitResult& OutHit)
{
	OutHit = FHitResult();
	ACharacter* Character = GetCharacterOwner();
	UCapsuleComponent* Capsule = Character ? Character->GetCapsuleComponent() : nullptr;
	UWorld* World = Character ? Character->GetWorld() : nullptr;
	if (!Character || !Capsule || Delta.IsNearlyZero(1e-8) || Delta.ContainsNaN())
	{
		return false;
	}
	if (!World)
	{
		// Nothing to hit: the whole move.
		Character->SetActorLocation(Capsule->GetComponentLocation() + Delta);
		return true;
	}
	const float Radius = Capsule->GetScaledCapsuleRadius();
	FVector Start = Capsule->GetComponentLocation();
	const double Length = Delta.Size();
	if (SweepCapsule(*Capsule, *World, Start, Start + Delta, Radius, OutHit) && OutHit.bStartPenetrating)
	{
		// Stuck in something that the move goes into: step out of it first, then try again.
		Start += OutHit.Normal * (double(OutHit.PenetrationDepth) + 0.125);
		Character->SetActorLocation(Start);
		if (SweepCapsule(*Capsule, *World, Start, Start + Delta, Radius, OutHit) && OutHit.bStartPenetrating)
		{
			return false;
		}
	}
	const double Time = OutHit.bBlockingHit ? FMath::Max(double(OutHit.Time) - PullBack / Length, 0.0) : 1.0;
	Character->SetActorLocation(Start + Delta * Time);
	return true;
}

void UCharacterMovementComponent::FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult) const
{
	OutFloorResult.Clear();
	const UCapsuleComponent* Capsule = GetCapsule();
	UWorld* World = GetWorld();
	if (!Capsule || !World)
	{
		return;
	}
	const double HalfHeight = Capsule->GetScaledCapsuleHalfHeight();
	const double Radius = Capsule->GetScaledCapsuleRadius();
	const double Reach = double(MaxStepHeight) + MAX_FLOOR_DIST;
	// Going straight down a capsule meets things with its bottom sphere first, so that sphere
	// (a little thinner, so that a wall the character leans on is not taken for a floor) finds
	// the floor.
	const double FloorRadius = FMath::Max(Radius - 0.5, Radius * 0.5);
	const FVector Bottom = CapsuleLocation - FVector(0.0, 0.0, HalfHeight - FloorRadius);
	FWorldCollisionScene::FQuery Query;
	Query.Channel = Capsule->GetCollisionObjectType();
	Query.Params = &FloorQueryParams();
	Query.bSkipLeaving = true;
	FHitResult Hit;
	const FVector Start = CapsuleLocation + FVector(0.0, 0.0, FloorLift);
	if (World->GetCollisionScene().Sweep(Bottom + FVector(0.0, 0.0, FloorLift), Bottom - FVector(0.0, 0.0, Reach),
			FQuat::Identity, FCollisionShape::MakeSphere(float(FloorRadius)), Query, Hit) &&
		!Hit.bStartPenetrating)
	{
		OutFloorResult.bBlockingHit = true;
		OutFloorResult.FloorDist = float(Hit.Distance - FloorLift);
		OutFloorResult.HitResult = Hit;
		if (IsWalkable(Hit))
		{
			OutFloorResult.bWalkableFloor = true;
			return;
		}
	}
	// The capsule's rim rests on an edge or a steep face: the floor is what lies straight under
	// the centre, when it is walkable and within reach.
	Query.bSkipLeaving = false;
	FHitResult Line;
	if (World->GetCollisionScene().LineTrace(
			Start, CapsuleLocation - FVector(0.0, 0.0, HalfHeight + Reach), Query, Line) &&
		!Line.bStartPenetrating && IsWalkable(Line))
	{
		OutFloorResult.bBlockingHit = true;
		OutFloorResult.bWalkableFloor = true;
		OutFloorResult.bLineTrace = true;
		OutFloorResult.FloorDist = float((CapsuleLocation.Z - HalfHeight) - Line.ImpactPoint.Z);
		OutFloorResult.HitResult = Line;
	}
}

void UCharacterMovementComponent::PerformMovement(float DeltaTime)
{
	ACharacter* Character = GetCharacterOwner();
	if (!Character || !GetCapsule() || !(DeltaTime > 0.0f) || !std::isfinite(DeltaTime))
	{
		return;
	}
	FVector Input = Character->ConsumeMovementInputVector();
	// Input or a velocity that is not a number (set from outside) would carry the character off.
	if (Input.ContainsNaN())
	{
		Input = FVector::ZeroVector;
	}
	if (Velocity.ContainsNaN())
	{
		Velocity = FVector::ZeroVector;
	}
	if (MovementMode == MOVE_None || (!Character->GetController() && !bRunPhysicsWithNoController))
	{
		Acceleration = FVector::ZeroVector;
		return;
	}
	// Input moves in the plane; its length (at most 1) is how hard it pushes.
	Acceleration = FVector(Input.X, Input.Y, 0.0).GetClampedToMaxSize(1.0) * double(MaxAcceleration);
	float Remaining = DeltaTime;
	for (int32 Iteration = 1; Remaining > 1e-6f && Iteration <= MaxSimulationIterations; ++Iteration)
	{
		const float Step =
			Iteration == MaxSimulationIterations ? Remaining : FMath::Min(Remaining, MaxSimulationTimeStep);
		Remaining -= Step;
		if (IsMovingOnGround())
		{
			PhysWalking(Step);
		}
		else if (IsFalling())
		{
			PhysFalling(Step);
		}
		else
		{
			break;
		}
	}
	PhysicsRotation(DeltaTime);
}

void UCharacterMovementComponent::CalcVelocity(float DeltaTime, float Friction, float BrakingDeceleration)
{
	const double MaxSpeed = GetMaxSpeed();
	const double AccelerationSize = Acceleration.Size();
	const bool bZeroAcceleration = AccelerationSize < 1e-4;
	const bool bOverMax = Velocity.SizeSquared() > FMath::Square(MaxSpeed * 1.01);
	if (bZeroAcceleration || bOverMax)
	{
		const FVector Old = Velocity;
		ApplyVelocityBraking(DeltaTime, Friction * BrakingFrictionFactor, BrakingDeceleration);
		// Braking from above the limit while still pushing stops at the limit.
		if (bOverMax && !bZeroAcceleration && Velocity.SizeSquared() < FMath::Square(MaxSpeed) &&
			(Acceleration | Old) > 0.0)
		{
			Velocity = Old.GetSafeNormal() * MaxSpeed;
		}
	}
	else
	{
		// Friction turns the velocity towards the push.
		const FVector Direction = Acceleration / AccelerationSize;
		Velocity -= (Velocity - Direction * Velocity.Size()) * FMath::Min(double(DeltaTime) * Friction, 1.0);
	}
	if (!bZeroAcceleration)
	{
		// Up to the speed the push asks for (a full push asks for MaxSpeed); a character already
		// faster keeps what braking left it.
		const double InputSpeed = MaxSpeed * FMath::Clamp(AccelerationSize / GetMaxAcceleration(), 0.0, 1.0);
		const double Limit = bOverMax ? FMath::Max(InputSpeed, Velocity.Size()) : InputSpeed;
		Velocity += Acceleration * double(DeltaTime);
		Velocity = Velocity.GetClampedToMaxSize(Limit);
	}
}

void UCharacterMovementComponent::ApplyVelocityBraking(float DeltaTime, float Friction, float BrakingDeceleration)
{
	if (Velocity.IsZero() || (Friction <= 0.0f && BrakingDeceleration <= 0.0f))
	{
		return;
	}
	const FVector Old = Velocity;
	const FVector Reverse = Velocity.GetSafeNormal() * -double(BrakingDeceleration);
	// In short pieces, so that a long frame brakes as several short ones do.
	double Remaining = DeltaTime;
	while (Remaining > 1e-6)
	{
		const double Step = Remaining > 1.0 / 33.0 ? FMath::Min(1.0 / 33.0, Remaining * 0.5) : Remaining;
		Remaining -= Step;
		Velocity += (Velocity * -double(Friction) + Reverse) * Step;
		if ((Velocity | Old) <= 0.0)
		{
			Velocity = FVector::ZeroVector;
			return;
		}
	}
	if (Velocity.SizeSquared() < 1e-2)
	{
		Velocity = FVector::ZeroVector;
	}
}

void UCharacterMovementComponent::PhysWalking(float DeltaTime)
{
	const UCapsuleComponent* Capsule = GetCapsule();
	if (!CurrentFloor.bBlockingHit)
	{
		FindFloor(Capsule->GetComponentLocation(), CurrentFloor);
	}
	Velocity.Z = 0.0;
	CalcVelocity(DeltaTime, GroundFriction, BrakingDecelerationWalking);
	Velocity.Z = 0.0;
	const FVector Old = Capsule->GetComponentLocation();
	const FVector Delta = Velocity * double(DeltaTime);
	if (!Delta.IsNearlyZero(1e-6))
	{
		MoveAlongFloor(Delta);
	}
	FindFloor(Capsule->GetComponentLocation(), CurrentFloor);
	if (!CurrentFloor.IsWalkableFloor())
	{
		SetMovementMode(MOVE_Falling);
		return;
	}
	AdjustFloorHeight();
	// What the character really covered, walls and all, is its speed.
	const FVector Moved = Capsule->GetComponentLocation() - Old;
	Velocity = FVector(Moved.X, Moved.Y, 0.0) / double(DeltaTime);
}

void UCharacterMovementComponent::MoveAlongFloor(const FVector& Delta)
{
	// Along the floor's slope, keeping the horizontal move.
	auto AlongFloor = [this](const FVector& Move, const FHitResult& Floor, bool bLineTrace)
	{
		const FVector Normal = Floor.ImpactNormal;
		if (bLineTrace || !IsWalkable(Floor) || Normal.Z >= 1.0 - 1e-9 || Normal.Z <= 1e-4)
		{
			return Move;
		}
		return FVector(Move.X, Move.Y, -(Normal.X * Move.X + Normal.Y * Move.Y) / Normal.Z);
	};
	FHitResult Hit;
	SafeMove(AlongFloor(Delta, CurrentFloor.HitResult, CurrentFloor.bLineTrace), Hit);
	if (!Hit.IsValidBlockingHit())
	{
		return;
	}
	float Done = Hit.Time;
	if (Hit.Time > 0.0f && Hit.Normal.Z > 1e-4 && IsWalkable(Hit))
	{
		// The start of a ramp: go on up it.
		const float Rest = 1.0f - Done;
		SafeMove(AlongFloor(Delta * double(Rest), Hit, false), Hit);
		Done += Hit.Time * Rest;
		if (!Hit.IsValidBlockingHit())
		{
			return;
		}
	}
	const FVector Rest = Delta * double(1.0f - Done);
	if (!StepUp(Rest, Hit))
	{
		SlideAlongSurface(Delta, 1.0f - Done, Hit.Normal, Hit);
	}
}

bool UCharacterMovementComponent::StepUp(const FVector& Delta, const FHitResult& Blocked)
{
	ACharacter* Character = GetCharacterOwner();
	const UCapsuleComponent* Capsule = GetCapsule();
	const FVector Old = Capsule->GetComponentLocation();
	const double HalfHeight = Capsule->GetScaledCapsuleHalfHeight();
	const double FloorZ = Old.Z - HalfHeight - (CurrentFloor.IsWalkableFloor() ? CurrentFloor.FloorDist : 0.0);
	const FVector Horizontal(Delta.X, Delta.Y, 0.0);
	// Only what the lower part of the capsule meets can be a step.
	if (!Blocked.IsValidBlockingHit() || Blocked.ImpactPoint.Z - FloorZ > MaxStepHeight ||
		Horizontal.IsNearlyZero(1e-6))
	{
		return false;
	}
	auto Revert = [&]
	{
		Character->SetActorLocation(Old);
		return false;
	};
	FHitResult Hit;
	SafeMove(FVector(0.0, 0.0, MaxStepHeight), Hit);
	if (Hit.bStartPenetrating)
	{
		return Revert();
	}
	const double Raised = Capsule->GetComponentLocation().Z - Old.Z;
	const FVector BeforeForward = Capsule->GetComponentLocation();
	SafeMove(Horizontal, Hit);
	if (Hit.bStartPenetrating || (Capsule->GetComponentLocation() - BeforeForward).Size2D() < 0.01)
	{
		return Revert();
	}
	SafeMove(FVector(0.0, 0.0, -(Raised + MAX_FLOOR_DIST + 1.0)), Hit);
	if (Hit.bStartPenetrating)
	{
		return Revert();
	}
	if (Hit.IsValidBlockingHit())
	{
		// Too high, or onto a face that slopes against the move: not a step.
		if (Hit.ImpactPoint.Z - FloorZ > MaxStepHeight || (!IsWalkable(Hit) && (Horizontal | Hit.ImpactNormal) < 0.0))
		{
			return Revert();
		}
	}
	return true;
}

void UCharacterMovementComponent::SlideAlongSurface(
	const FVector& Delta, float Time, const FVector& InNormal, FHitResult& Hit)
{
	// Walking never climbs what it cannot walk on, nor pushes itself into the floor.
	auto Plane = [this](const FVector& Normal, const FHitResult& Against)
	{
		if (IsMovingOnGround() && (Normal.Z < -1e-4 || (Normal.Z > 0.0 && !IsWalkable(Against))))
		{
			const FVector Flat = FVector(Normal.X, Normal.Y, 0.0).GetSafeNormal();
			return Flat.IsZero() ? Normal : Flat;
		}
		return Normal;
	};
	const FVector Normal = Plane(InNormal, Hit);
	FVector Slide = (Delta - Normal * (Delta | Normal)) * double(Time);
	if ((Slide | Delta) <= 0.0)
	{
		return;
	}
	SafeMove(Slide, Hit);
	if (!Hit.IsValidBlockingHit())
	{
		return;
	}
	// A second wall: follow it, or the crease between the two when they face each other.
	const FVector Second = Plane(Hit.Normal, Hit);
	FVector Rest = Slide * double(1.0f - Hit.Time);
	if ((Normal | Second) <= 0.0)
	{
		const FVector Crease = (Normal ^ Second).GetSafeNormal();
		Rest = Crease * (Rest | Crease);
	}
	else
	{
		Rest -= Second * (Rest | Second);
	}
	if ((Rest | Delta) > 0.0)
	{
		SafeMove(Rest, Hit);
	}
}

void UCharacterMovementComponent::AdjustFloorHeight()
{
	if (!CurrentFloor.IsWalkableFloor())
	{
		return;
	}
	const float Distance = CurrentFloor.FloorDist;
	if (Distance >= MIN_FLOOR_DIST && Distance <= MAX_FLOOR_DIST)
	{
		return;
	}
	const UCapsuleComponent* Capsule = GetCapsule();
	const double OldZ = Capsule->GetComponentLocation().Z;
	FHitResult Hit;
	SafeMove(FVector(0.0, 0.0, 0.5 * (MIN_FLOOR_DIST + MAX_FLOOR_DIST) - Distance), Hit);
	CurrentFloor.FloorDist = float(Distance + (Capsule->GetComponentLocation().Z - OldZ));
}

void UCharacterMovementComponent::PhysFalling(float DeltaTime)
{
	const UCapsuleComponent* Capsule = GetCapsule();
	const FVector OldVelocity = Velocity;
	// A little steering in the air, no braking.
	FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
	Horizontal += Acceleration * double(AirControl) * double(DeltaTime);
	if (!Acceleration.IsNearlyZero(1e-4))
	{
		Horizontal = Horizontal.GetClampedToMaxSize(
			FMath::Max(double(MaxWalkSpeed), FVector(OldVelocity.X, OldVelocity.Y, 0.0).Size()));
	}
	Velocity = FVector(Horizontal.X, Horizontal.Y,
		FMath::Max(Velocity.Z - Gravity * GravityScale * double(DeltaTime), -TerminalSpeed));
	const FVector Delta = (OldVelocity + Velocity) * (0.5 * double(DeltaTime));
	FHitResult Hit;
	SafeMove(Delta, Hit);
	if (Hit.IsValidBlockingHit())
	{
		// Landed, or slid along what was hit (losing the speed into it).
		FFindFloorResult Floor;
		FindFloor(Capsule->GetComponentLocation(), Floor);
		if (Hit.Normal.Z > 1e-4 && Velocity.Z <= 0.0 && Floor.IsWalkableFloor() && Floor.FloorDist <= MAX_FLOOR_DIST)
		{
			CurrentFloor = Floor;
			ProcessLanded();
			return;
		}
		const double Into = Velocity | Hit.Normal;
		if (Into < 0.0)
		{
			Velocity -= Hit.Normal * Into;
		}
		SlideAlongSurface(Delta, 1.0f - Hit.Time, Hit.Normal, Hit);
	}
	if (Velocity.Z <= 0.0)
	{
		FFindFloorResult Floor;
		FindFloor(Capsule->GetComponentLocation(), Floor);
		if (Floor.IsWalkableFloor() && Floor.FloorDist <= MAX_FLOOR_DIST)
		{
			CurrentFloor = Floor;
			ProcessLanded();
		}
	}
}

void UCharacterMovementComponent::ProcessLanded()
{
	const FFindFloorResult Floor = CurrentFloor;
	Velocity.Z = 0.0;
	MovementMode = MOVE_Walking;
	CurrentFloor = Floor;
	OnMovementModeChanged(MOVE_Falling);
	AdjustFloorHeight();
}

void UCharacterMovementComponent::PhysicsRotation(float DeltaTime)
{
	ACharacter* Character = GetCharacterOwner();
	if (!Character || !(bOrientRotationToMovement || bUseControllerDesiredRotation))
	{
		return;
	}
	const FRotator Current = Character->GetActorRotation();
	double TargetYaw = Current.Yaw;
	if (bOrientRotationToMovement)
	{
		if (Acceleration.SizeSquared() < 1e-8)
		{
			return;
		}
		TargetYaw = Acceleration.Rotation().Yaw;
	}
	else if (const AController* Controller = Character->GetController())
	{
		TargetYaw = Controller->GetControlRotation().Yaw;
	}
	const double Delta = FMath::FindDeltaAngleDegrees(Current.Yaw, TargetYaw);
	const double Step = RotationRate.Yaw < 0.0 ? 360.0 : RotationRate.Yaw * double(DeltaTime);
	if (std::fabs(Delta) < 1e-6)
	{
		return;
	}
	Character->SetActorRotation(FRotator(0.0, Current.Yaw + FMath::Clamp(Delta, -Step, Step), 0.0));
}
