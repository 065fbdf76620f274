/*
 * Links a controller to at most one pawn, and holds the control rotation itself, so it does not
 * depend on a pawn being there.
 */
#pragma once

#include "GameFramework/Actor.h"

class APawn;

class AController : public AActor
{
	DECLARE_CLASS(AController, AActor)

public:
	AController();

	// Takes control of the pawn (releasing any other): sets the pawn's controller and calls its Restart.
	virtual void Possess(APawn* InPawn);
	virtual void UnPossess();
	APawn* GetPawn() const;
	// Null also when the pawn is not a T.
	template <typename T>
	T* GetPawn() const
	{
		return Cast<T>(GetPawn());
	}

	virtual FRotator GetControlRotation() const { return ControlRotation; }
	virtual void SetControlRotation(const FRotator& NewRotation) { ControlRotation = NewRotation; }
	virtual bool IsLocalController() const;
	bool IsLocalPlayerController() const;
	bool IsPlayerController() const;

	void PostInitializeComponents() override;
	void EndPlay(EEndPlayReason::Type Reason) override;

protected:
	virtual void OnPossess(APawn* InPawn);
	virtual void OnUnPossess();
	FRotator ControlRotation;

private:
	// Weak, so this link does not keep a destroyed pawn alive.
	TWeakObjectPtr<APawn> Pawn;
};
