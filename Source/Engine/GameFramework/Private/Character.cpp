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
	RootComponent = CapsuleComponent;

	Mesh = CreateDefaultSubobject<USkeletalMeshComponent>(MeshComponentName);
	Mesh->SetupAttachment(CapsuleComponent);
	Mesh->SetCollisionProfileName(FName("CharacterMesh"));

	CharacterMovement = CreateDefaultSubobject<UCharacterMovementComponent>(CharacterMovementComponentName);
	bUseControllerRotationYaw = true;
}

void ACharacter::Jump()
{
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
	return CharacterMovement && CharacterMovement->IsMovingOnGround();
}

FVector ACharacter::GetVelocity() const
{
	return CharacterMovement ? CharacterMovement->Velocity : FVector::ZeroVector;
}

UCharacterMovementComponent::UCharacterMovementComponent()
{
	PrimaryComponentTick.bCanEverTick = true;
}

ACharacter* UCharacterMovementComponent::GetCharacterOwner() const
{
	return Cast<ACharacter>(GetOwner());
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

void UCharacterMovementComponent::PerformMovement(float DeltaTime)
{
	ACharacter* Character = GetCharacterOwner();
	if (!Character || DeltaTime <= 0.0f)
	{
		return;
	}
	const FVector Input = Character->ConsumeMovementInputVector();
	if (MovementMode == MOVE_None)
	{
		return;
	}
	// Accelerate along the input (capped at 1), brake without it.
	FVector Acceleration = FVector(Input.X, Input.Y, 0.0).GetClampedToMaxSize(1.0) * double(MaxAcceleration);
	FVector Horizontal(Velocity.X, Velocity.Y, 0.0);
	if (!Acceleration.IsNearlyZero())
	{
		Horizontal += Acceleration * double(DeltaTime);
		Horizontal = Horizontal.GetClampedToMaxSize(GetMaxSpeed());
	}
	else
	{
		const double Speed = Horizontal.Size();
		const double Drop = double(BrakingDecelerationWalking) * DeltaTime;
		Horizontal = Speed > Drop ? Horizontal * ((Speed - Drop) / Speed) : FVector::ZeroVector;
	}
	Velocity.X = Horizontal.X;
	Velocity.Y = Horizontal.Y;
	if (MovementMode == MOVE_Falling)
	{
		Velocity.Z -= 980.0 * GravityScale * DeltaTime;
	}
	else
	{
		Velocity.Z = 0.0;
	}
	Character->SetActorLocation(Character->GetActorLocation() + Velocity * double(DeltaTime));
	if (bOrientRotationToMovement && Horizontal.SizeSquared() > 1e-4)
	{
		const double TargetYaw = Horizontal.Rotation().Yaw;
		const FRotator Current = Character->GetActorRotation();
		const double Delta = FMath::FindDeltaAngleDegrees(Current.Yaw, TargetYaw);
		const double Step = RotationRate.Yaw * DeltaTime;
		const double NewYaw = Current.Yaw + FMath::Clamp(Delta, -Step, Step);
		Character->SetActorRotation(FRotator(Current.Pitch, NewYaw, Current.Roll));
	}
}
