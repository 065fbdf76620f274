/*
 * Links a controller to the pawn it drives and tells whether that controller is run locally.
 * Possess breaks the links either side already has before OnPossess makes the new one, and
 * UnPossess does its work only while a pawn is held. The controller stays on its world's list from
 * PostInitializeComponents until EndPlay.
 */
#include "GameFramework/Controller.h"

#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

AController::AController() = default;

void AController::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	if (UWorld* World = GetWorld())
	{
		World->AddController(this);
	}
}

void AController::EndPlay(EEndPlayReason::Type Reason)
{
	if (UWorld* World = GetWorld())
	{
		World->RemoveController(this);
	}
	Super::EndPlay(Reason);
}

APawn* AController::GetPawn() const
{
	return Pawn.Get();
}

void AController::Possess(APawn* InPawn)
{
	if (!InPawn || InPawn->IsActorBeingDestroyed())
	{
		return;
	}
	if (GetPawn() == InPawn)
	{
		return;
	}
	if (GetPawn())
	{
		UnPossess();
	}
	// A pawn changes hands through its current controller, so that the old one does not go on
	// pointing at it.
	if (AController* Previous = InPawn->GetController())
	{
		Previous->UnPossess();
	}
	OnPossess(InPawn);
}

void AController::OnPossess(APawn* InPawn)
{
	Pawn = InPawn;
	InPawn->PossessedBy(this);
	SetControlRotation(InPawn->GetActorRotation());
	InPawn->Restart();
}

void AController::UnPossess()
{
	if (GetPawn())
	{
		OnUnPossess();
	}
}

void AController::OnUnPossess()
{
	// The pawn is told first, while Pawn still leads to it; after the reset GetPawn would give
	// nothing to notify.
	if (APawn* Current = GetPawn())
	{
		Current->UnPossessed();
	}
	Pawn.Reset();
}

bool AController::IsLocalController() const
{
	const ENetMode Mode = GetNetMode();
	if (Mode == NM_Standalone)
	{
		return true;
	}
	if (Mode == NM_Client)
	{
		return GetLocalRole() == ROLE_AutonomousProxy || GetLocalRole() == ROLE_Authority;
	}
	// A server: only non-player controllers and listen hosts are local.
	return GetRemoteRole() != ROLE_AutonomousProxy && GetLocalRole() == ROLE_Authority;
}

bool AController::IsLocalPlayerController() const
{
	return IsPlayerController() && IsLocalController();
}

bool AController::IsPlayerController() const
{
	return IsA(APlayerController::StaticClass());
}
