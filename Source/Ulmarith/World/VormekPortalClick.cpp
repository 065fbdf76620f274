/*
 * Decides whether a press opens the portal the character is standing in. The character's position
 * alone selects the portal; the press then has to confirm it, either by a view ray passing near
 * its focus or by a ground hit inside its area. A failed test answers 0.
 */
#include "World/VormekPortalClick.h"

#include "Character/VormekCharacter.h"
#include "World/VormekPortals.h"

#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

namespace
{
constexpr double CrystalPickRadius = 100.0;
} // namespace

int32 VormekPortals::FindClickedPortal(
	const AVormekCharacter& Character, const APlayerController& Controller, const FVector2D& ScreenPoint)
{
	// The travelling latch lives on the server; on a client it stays clear.
	if (Character.IsTravelling())
	{
		return 0;
	}
	const FVector Location = Character.GetActorLocation();
	const FVormekPortalDef* Portal =
		GetPortalCatalog().FindActivePortalAt(Character.ZoneId, FVector2D(Location.X, Location.Y), 0.0);
	const UWorld* World = Character.GetWorld();
	if (!Portal || !World)
	{
		return 0;
	}
	if (Portal->bHasFocus)
	{
		FVector Origin;
		FVector Direction;
		if (!Controller.DeprojectScreenPositionToWorld(float(ScreenPoint.X), float(ScreenPoint.Y), Origin, Direction))
		{
			return 0;
		}
		const FVector Focus = Portal->Focus;
		// Distance along the ray to its point nearest the focus; zero or less means not in front
		// of the camera. A focus 1000 ahead and 60 aside gives 1000 and passes, 120 aside fails.
		const double Along = FVector::DotProduct(Focus - Origin, Direction);
		if (Along <= 0.0 || FVector::Dist(Focus, Origin + Direction * Along) > CrystalPickRadius)
		{
			return 0;
		}
		FCollisionQueryParams Params(FName("VormekPortalClick"), false, &Character);
		FHitResult Hit;
		// The trace aims at the focus, not along the press. With Along at 1000, a hit at 850
		// blocks the press but one at 950 does not, which tolerates geometry around the crystal
		// itself.
		if (World->LineTraceSingleByChannel(Hit, Origin, Focus, ECC_Visibility, Params) &&
			Hit.Distance < Along - CrystalPickRadius)
		{
			return 0;
		}
		return Portal->Id;
	}
	FHitResult Hit;
	if (!Controller.GetHitResultUnderCursor(ECC_Visibility, false, Hit) ||
		!Portal->ContainsPoint(FVector2D(Hit.ImpactPoint.X, Hit.ImpactPoint.Y), 0.0))
	{
		return 0;
	}
	return Portal->Id;
}
