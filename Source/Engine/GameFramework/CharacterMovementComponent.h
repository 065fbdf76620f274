#pragma once

#include "GameFramework/ActorComponent.h"

class ACharacter;
class UPrimitiveComponent;

// What the floor under a walking character is.
struct FFindFloorResult
{
	bool bBlockingHit = false;
	bool bWalkableFloor = false;
	float FloorDist = 0.0f;
	FHitResult HitResult;
	bool IsWalkableFloor() const { return bBlockingHit && bWalkableFloor; }
};

// Moves its character: acceleration from the pending movement input towards MaxWalkSpeed and
// rotation towards the movement when bOrientRotationToMovement. Walking on floors and stopping at
// walls need the world's collision queries; without them the character moves freely at its height.
class UCharacterMovementComponent : public UActorComponent
{
	DECLARE_CLASS(UCharacterMovementComponent, UActorComponent)

public:
	UCharacterMovementComponent();

	float MaxWalkSpeed = 600.0f;
	float MaxAcceleration = 2048.0f;
	float BrakingDecelerationWalking = 2048.0f;
	float GroundFriction = 8.0f;
	float GravityScale = 1.0f;
	float JumpZVelocity = 420.0f;
	float AirControl = 0.05f;
	float MaxStepHeight = 45.0f;
	// The lowest Z of a floor's normal that can be walked on (45 degrees).
	float WalkableFloorZ = 0.71f;
	bool bOrientRotationToMovement = false;
	bool bUseControllerDesiredRotation = false;
	FRotator RotationRate = FRotator(0.0, 360.0, 0.0);
	bool bConstrainToPlane = false;
	bool bSnapToPlaneAtStart = false;

	FVector Velocity;
	EMovementMode MovementMode = MOVE_Walking;
	FFindFloorResult CurrentFloor;

	ACharacter* GetCharacterOwner() const;
	void SetMovementMode(EMovementMode NewMode);
	void StopMovementImmediately() { Velocity = FVector::ZeroVector; }
	void DisableMovement() { SetMovementMode(MOVE_None); }
	bool IsMovingOnGround() const { return MovementMode == MOVE_Walking || MovementMode == MOVE_NavWalking; }
	bool IsFalling() const { return MovementMode == MOVE_Falling; }
	float GetMaxSpeed() const;
	virtual bool DoJump();
	FVector GetLastUpdateVelocity() const { return Velocity; }

	void TickComponent(float DeltaTime) override;
	// One movement step of DeltaTime seconds (tests and the network layer drive it by hand).
	virtual void PerformMovement(float DeltaTime);

protected:
	virtual void OnMovementModeChanged(EMovementMode /*PreviousMode*/) {}
};
