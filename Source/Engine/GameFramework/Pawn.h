#pragma once

#include "GameFramework/Actor.h"

class AController;
class UInputComponent;

// An actor a controller can possess.
class APawn : public AActor
{
	DECLARE_CLASS(APawn, AActor)

public:
	APawn();

	bool bUseControllerRotationPitch = false;
	bool bUseControllerRotationYaw = true;
	bool bUseControllerRotationRoll = false;
	float BaseEyeHeight = 64.0f;

	AController* GetController() const;
	template <typename T>
	T* GetController() const
	{
		return Cast<T>(GetController());
	}
	// Set by Possess/UnPossess.
	void SetController(AController* NewController);
	virtual void PossessedBy(AController* NewController);
	virtual void UnPossessed();
	// Called when possessed (on the machine that runs the controller).
	virtual void Restart();
	virtual void SetupPlayerInputComponent(UInputComponent* /*PlayerInputComponent*/) {}
	UInputComponent* GetInputComponent() const { return InputComponent; }
	// Creates the input component and calls SetupPlayerInputComponent (for local players).
	void CreatePlayerInputComponent();
	void DestroyPlayerInputComponent();

	bool IsLocallyControlled() const;
	bool IsPlayerControlled() const;
	FRotator GetControlRotation() const;
	FRotator GetBaseAimRotation() const;
	FVector GetPawnViewLocation() const { return GetActorLocation() + FVector(0.0, 0.0, BaseEyeHeight); }

	// Movement input accumulates until the movement component consumes it.
	virtual void AddMovementInput(const FVector& WorldDirection, float ScaleValue = 1.0f, bool bForce = false);
	FVector ConsumeMovementInputVector();
	FVector GetPendingMovementInputVector() const { return ControlInputVector; }
	FVector GetLastMovementInputVector() const { return LastControlInputVector; }
	void AddControllerYawInput(float Value);
	void AddControllerPitchInput(float Value);
	virtual FVector GetVelocity() const { return FVector::ZeroVector; }

	void Tick(float DeltaSeconds) override;

protected:
	UInputComponent* InputComponent = nullptr;

private:
	TWeakObjectPtr<AController> Controller;
	FVector ControlInputVector;
	FVector LastControlInputVector;
};
