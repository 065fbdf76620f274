/*
 * Draws a player's HUD and turns world points into screen points. The canvas is held only while
 * PostRender runs, so drawing code must work inside DrawHUD. Project prefers an installed
 * projector over the owning controller.
 */
#include "GameFramework/HUD.h"

#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"

AHUD::AHUD()
{
	PrimaryActorTick.bCanEverTick = true;
}

APawn* AHUD::GetOwningPawn() const
{
	return PlayerOwner ? PlayerOwner->GetPawn() : nullptr;
}

void AHUD::PostRender(UCanvas* InCanvas)
{
	Canvas = InCanvas;
	if (bShowHUD && Canvas)
	{
		DrawHUD();
	}
	Canvas = nullptr;
}

std::function<bool(const APlayerController*, const FVector&, FVector&)>& AHUD::GetProjector()
{
	static std::function<bool(const APlayerController*, const FVector&, FVector&)> Projector;
	return Projector;
}

FVector AHUD::Project(const FVector& Location, bool bClampToZeroPlane) const
{
	FVector Screen;
	if (GetProjector())
	{
		// A projector that reports failure gives the zero vector.
		if (!GetProjector()(PlayerOwner, Location, Screen))
		{
			return FVector::ZeroVector;
		}
	}
	else if (!PlayerOwner)
	{
		return FVector::ZeroVector;
	}
	else
	{
		// Behind the view the depth comes back at or below 0; the caller checks it.
		PlayerOwner->ProjectWorldLocationToScreenWithDistance(Location, Screen);
	}
	// Only the depth is clamped: -3 becomes 0, while X and Y stay.
	if (bClampToZeroPlane && Screen.Z < 0.0)
	{
		Screen.Z = 0.0;
	}
	return Screen;
}
