/*
 * Declares a pawn that keeps plain pointers to its capsule, mesh and movement component; the
 * walking and falling steps are run by UCharacterMovementComponent, which reaches back to its
 * character through its outer.
 */
#pragma once

#include "GameFramework/Pawn.h"

class UCapsuleComponent;
class USkeletalMeshComponent;
class UCharacterMovementComponent;

// A pawn with a capsule as root, a skeletal mesh and a character movement component.
class ACharacter : public APawn
{
	DECLARE_CLASS(ACharacter, APawn)

public:
	ACharacter();

	UCapsuleComponent* GetCapsuleComponent() const { return CapsuleComponent; }
	USkeletalMeshComponent* GetMesh() const { return Mesh; }
	UCharacterMovementComponent* GetCharacterMovement() const { return CharacterMovement; }

	virtual void Jump();
	virtual void StopJumping();
	bool bPressedJump = false;
	bool CanJump() const;
	FVector GetVelocity() const override;

	static const FName CapsuleComponentName;
	static const FName MeshComponentName;
	static const FName CharacterMovementComponentName;

protected:
	// These start null and the getters return them unchecked, so a caller must allow for null.
	UCapsuleComponent* CapsuleComponent = nullptr;
	USkeletalMeshComponent* Mesh = nullptr;
	UCharacterMovementComponent* CharacterMovement = nullptr;
};
