/*
 * Builds a walking character from a capsule, a mesh and a movement component, and hands jumping
 * and velocity over to the movement component.
 */
#include "GameFramework/Character.h"

#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

const FName ACharacter::CapsuleComponentName("CollisionCylinder");
const FName ACharacter::MeshComponentName("CharacterMesh0");
const FName ACharacter::CharacterMovementComponentName("CharMoveComp");

ACharacter::ACharacter()
{
	CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>(CapsuleComponentName);
	CapsuleComponent->InitCapsuleSize(34.0f, 88.0f);
	CapsuleComponent->SetCollisionProfileName(FName("Pawn"));
	// The capsule is the root, so moving the actor moves the capsule that the movement component
	// sweeps, and the attached mesh follows.
	RootComponent = CapsuleComponent;

	Mesh = CreateDefaultSubobject<USkeletalMeshComponent>(MeshComponentName);
	Mesh->SetupAttachment(CapsuleComponent);
	Mesh->SetCollisionProfileName(FName("CharacterMesh"));

	CharacterMovement = CreateDefaultSubobject<UCharacterMovementComponent>(CharacterMovementComponentName);
	bUseControllerRotationYaw = true;
}

void ACharacter::Jump()
{
	// Records the press even when no jump follows; it stays set until StopJumping.
	bPressedJump = true;
	if (CharacterMovement && CanJump())
	{
		CharacterMovement->DoJump();
	}
}

void ACharacter::StopJumping()
{
	bPressedJump = false;
}

bool ACharacter::CanJump() const
{
	// A jump switches the movement to falling, so another is refused until the character lands.
	return CharacterMovement && CharacterMovement->IsMovingOnGround();
}

FVector ACharacter::GetVelocity() const
{
	return CharacterMovement ? CharacterMovement->Velocity : FVector::ZeroVector;
}
