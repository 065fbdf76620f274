/*
 * Ties a pawn to the controller that possesses it. Possession stores the controller and makes it
 * the owner; Restart then builds the input component for a local player, and UnPossessed takes it
 * down. Movement input adds up in ControlInputVector until it is consumed, look input is handed on
 * to the player controller, and Tick copies the chosen axes of the control rotation back to the
 * actor.
 */
#include "GameFramework/Pawn.h"

#include "GameFramework/Controller.h"
#include "GameFramework/InputComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

APawn::APawn()
{
	PrimaryActorTick.bCanEverTick = true;
}

AController* APawn::GetController() const
{
	return Controller.Get();
}

void APawn::SetController(AController* NewController)
{
	Controller = NewController;
}

void APawn::PossessedBy(AController* NewController)
{
	Controller = NewController;
	// A player-controlled pawn on a server is owned by its controller, so it replicates to that
	// player as an autonomous proxy.
	SetOwner(NewController);
}

void APawn::UnPossessed()
{
	Controller.Reset();
	DestroyPlayerInputComponent();
}

void APawn::Restart()
{
	// Both tests are needed: the first rules out players on other machines, the second controllers
	// that are not players.
	if (IsLocallyControlled() && Cast<APlayerController>(GetController()))
	{
		CreatePlayerInputComponent();
	}
}

void APawn::CreatePlayerInputComponent()
{
	// Restart may run again for the same possession; without this the bindings would be made
	// twice.
	if (InputComponent)
	{
		return;
	}
	InputComponent = NewObject<UInputComponent>(this, UInputComponent::StaticClass(), FName("PawnInputComponent0"));
	InputComponent->RegisterComponent();
	// Comes last, because the bindings are added to the component created above.
	SetupPlayerInputComponent(InputComponent);
}

void APawn::DestroyPlayerInputComponent()
{
	if (InputComponent)
	{
		InputComponent->DestroyComponent();
		InputComponent = nullptr;
	}
}

bool APawn::IsLocallyControlled() const
{
	const AController* Owner = GetController();
	return Owner && Owner->IsLocalController();
}

bool APawn::IsPlayerControlled() const
{
	return Cast<APlayerController>(GetController()) != nullptr;
}

FRotator APawn::GetControlRotation() const
{
	const AController* Owner = GetController();
	return Owner ? Owner->GetControlRotation() : FRotator::ZeroRotator;
}

FRotator APawn::GetBaseAimRotation() const
{
	return GetController() ? GetControlRotation() : GetActorRotation();
}

void APawn::AddMovementInput(const FVector& WorldDirection, float ScaleValue, bool bForce)
{
	if (ScaleValue == 0.0f || WorldDirection.IsZero())
	{
		return;
	}
	const APlayerController* Player = Cast<APlayerController>(GetController());
	if (!bForce && Player && Player->IsMoveInputIgnored())
	{
		return;
	}
	// Calls add up without being normalised: full input along X and along Y leaves (1, 1, 0),
	// whose length is about 1.41.
	ControlInputVector += WorldDirection * double(ScaleValue);
}

FVector APawn::ConsumeMovementInputVector()
{
	// The sum is handed out once and reset, so input does not carry into the next read;
	// LastControlInputVector keeps a copy.
	LastControlInputVector = ControlInputVector;
	ControlInputVector = FVector::ZeroVector;
	return LastControlInputVector;
}

void APawn::AddControllerYawInput(float Value)
{
	if (APlayerController* Player = Cast<APlayerController>(GetController()))
	{
		Player->AddYawInput(Value);
	}
}

void APawn::AddControllerPitchInput(float Value)
{
	if (APlayerController* Player = Cast<APlayerController>(GetController()))
	{
		Player->AddPitchInput(Value);
	}
}

void APawn::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (AController* Owner = GetController())
	{
		const FRotator Control = Owner->GetControlRotation();
		FRotator Rotation = GetActorRotation();
		// Set only on a real difference, so a pawn already aligned skips SetActorRotation, and
		// several changed axes share one call.
		bool bChanged = false;
		if (bUseControllerRotationYaw && Rotation.Yaw != Control.Yaw)
		{
			Rotation.Yaw = Control.Yaw;
			bChanged = true;
		}
		if (bUseControllerRotationPitch && Rotation.Pitch != Control.Pitch)
		{
			Rotation.Pitch = Control.Pitch;
			bChanged = true;
		}
		if (bUseControllerRotationRoll && Rotation.Roll != Control.Roll)
		{
			Rotation.Roll = Control.Roll;
			bChanged = true;
		}
		if (bChanged)
		{
			SetActorRotation(Rotation);
		}
	}
}
