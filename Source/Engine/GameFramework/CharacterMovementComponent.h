#pragma once

#include "GameFramework/ActorComponent.h"
#include "GameFramework/CollisionQueryParams.h"

#include <memory>

class ACharacter;
class UCapsuleComponent;
class UPrimitiveComponent;

// What is under a character's capsule.
struct FFindFloorResult
{
	bool bBlockingHit = false;
	bool bWalkableFloor = false;
	// The floor came from the straight trace under the centre, not from the capsule's sweep.
	bool bLineTrace = false;
	// From the capsule's bottom down to the floor (negative when the capsule dips into it).
	float FloorDist = 0.0f;
	// The floor's component, impact point and normals.
	FHitResult HitResult;

	bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
	float GetDistanceToFloor() const { return FloorDist; }
	void Clear() { *this = FFindFloorResult(); }
};

// Moves its character's capsule through the world's collision. Walking: the pending movement
// input (AddMovementInput, at most 1 long) accelerates the character along the floor towards
// MaxWalkSpeed (braking without input), the capsule slides along walls, climbs steps up to
// MaxStepHeight and follows floors whose normal has a Z of at least WalkableFloorZ, and it hovers
// between 1.9 and 2.4 units (2.15 when it has to adjust) above the floor found under it. Without
// a walkable floor within a step's reach the character falls under gravity until it lands.
// Without a controller it moves only when bRunPhysicsWithNoController is set.
//
// TickComponent runs one step of the frame's time; PerformMovement is that step, and tests and
// the network layer may call it by hand with a fixed time step. Long steps are cut into pieces of
// at most MaxSimulationTimeStep, so that a slow frame walks the path that several quick ones walk;
// only what lies beyond MaxSimulationIterations pieces (0.5 s, the longest frame a running program
// steps by) goes into the last piece.
class UCharacterMovementComponent : public UActorComponent
{
	DECLARE_CLASS(UCharacterMovementComponent, UActorComponent)

public:
	UCharacterMovementComponent();

	static constexpr float MIN_FLOOR_DIST = 1.9f;
	static constexpr float MAX_FLOOR_DIST = 2.4f;

	float MaxWalkSpeed = 600.0f;
	float MaxAcceleration = 2048.0f;
	float BrakingDecelerationWalking = 2048.0f;
	float BrakingDecelerationFalling = 0.0f;
	float GroundFriction = 8.0f;
	float BrakingFrictionFactor = 2.0f;
	float GravityScale = 1.0f;
	float JumpZVelocity = 420.0f;
	float AirControl = 0.05f;
	float MaxStepHeight = 45.0f;
	// The lowest Z of a floor's normal that can be walked on (45 degrees).
	float WalkableFloorZ = 0.70710678f;
	bool bOrientRotationToMovement = false;
	bool bUseControllerDesiredRotation = false;
	// Degrees per second; a negative rate turns at once.
	FRotator RotationRate = FRotator(0.0, 360.0, 0.0);
	bool bRunPhysicsWithNoController = false;
	float MaxSimulationTimeStep = 0.05f;
	int32 MaxSimulationIterations = 10;
	bool bConstrainToPlane = false;
	bool bSnapToPlaneAtStart = false;

	FVector Velocity;
	EMovementMode MovementMode = MOVE_Walking;
	FFindFloorResult CurrentFloor;

	ACharacter* GetCharacterOwner() const;
	UCapsuleComponent* GetCapsule() const;
	void SetMovementMode(EMovementMode NewMode);
	void StopMovementImmediately() { Velocity = FVector::ZeroVector; }
	void DisableMovement() { SetMovementMode(MOVE_None); }
	bool IsMovingOnGround() const { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
	bool IsWalking() const { return IsMovingOnGround(); }
	bool IsFalling() const { return MovementMode == MOVE_Falling; }
	float GetMaxSpeed() const;
	float GetMaxAcceleration() const { return MaxAcceleration; }
	// The acceleration the last step took from the movement input.
	FVector GetCurrentAcceleration() const { return Acceleration; }
	FVector GetLastUpdateVelocity() const { return Velocity; }
	bool IsWalkable(const FHitResult& Hit) const;
	// The floor under a capsule standing at CapsuleLocation, within MaxStepHeight (plus the
	// hover) below its bottom.
	void FindFloor(const FVector& CapsuleLocation, FFindFloorResult& OutFloorResult) const;
	virtual bool DoJump();

	void TickComponent(float DeltaTime) override;
	// One movement step of DeltaTime seconds.
	virtual void PerformMovement(float DeltaTime);

protected:
	virtual void OnMovementModeChanged(EMovementMode /*PreviousMode*/) {}

private:
	void PhysWalking(float DeltaTime);
	void PhysFalling(float DeltaTime);
	void PhysicsRotation(float DeltaTime);
	void CalcVelocity(float DeltaTime, float Friction, float BrakingDeceleration);
	void ApplyVelocityBraking(float DeltaTime, float Friction, float BrakingDeceleration);
	void MoveAlongFloor(const FVector& Delta);
	bool StepUp(const FVector& Delta, const FHitResult& Blocked);
	void SlideAlongSurface(const FVector& Delta, float Time, const FVector& Normal, FHitResult& Hit);
	void AdjustFloorHeight();
	void ProcessLanded();
	// Sweeps the capsule by Delta and moves it to where it stops (a little short of what it hit).
	bool SafeMove(const FVector& Delta, FHitResult& OutHit);
	bool SweepCapsule(const UCapsuleComponent& Capsule, UWorld& World, const FVector& Start, const FVector& End,
		float Radius, FHitResult& OutHit) const;
	// The filters of the move and floor sweeps (which pass through the owner), made on first use.
	const FCollisionQueryParams& MoveQueryParams() const;
	const FCollisionQueryParams& FloorQueryParams() const;

	FVector Acceleration;
	// Looked up once: a component keeps its outer, and so its character, for life.
	mutable ACharacter* CharacterOwner = nullptr;
	mutable std::unique_ptr<FCollisionQueryParams> MoveParams;
	mutable std::unique_ptr<FCollisionQueryParams> FloorParams;
};
