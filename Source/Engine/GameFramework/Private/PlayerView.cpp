/*
 * Turns a player's view into numbers and converts between world points and screen pixels with
 * them. GetPlayerViewPoint picks the eye, FViewProjection combines it with the viewport size and
 * field of view, and the project and deproject methods apply that projection in opposite
 * directions. The hit-result methods deproject a pixel and trace the resulting ray through the
 * world. A projection is built afresh on each call, so nothing here goes stale when the camera or
 * the window changes.
 */
#include "GameFramework/CameraComponents.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <cmath>

namespace
{
// The near plane that deprojected rays start on.
constexpr double NearClipPlane = 10.0;

// The first active camera in component order wins, so an actor with several should keep one
// active. Location, rotation and field of view all come through here and so agree on the camera.
const UCameraComponent* FindActiveCamera(const AActor* Target)
{
	if (!Target)
	{
		return nullptr;
	}
	for (UActorComponent* Component : Target->GetComponents())
	{
		const UCameraComponent* Camera = Cast<UCameraComponent>(Component);
		if (Camera && Camera->IsActive() && !Camera->IsGarbage())
		{
			return Camera;
		}
	}
	return nullptr;
}

// A perspective view: the field of view spans the longer side of the viewport.
struct FViewProjection
{
	FVector Origin;
	FVector Forward, Right, Up;
	double HalfWidth = 0.0, HalfHeight = 0.0;
	double Scale = 0.0;

	explicit FViewProjection(const APlayerController& Controller)
	{
		FRotator Rotation;
		Controller.GetPlayerViewPoint(Origin, Rotation);
		const FQuat Quat = Rotation.Quaternion();
		Forward = Quat.GetForwardVector();
		Right = Quat.GetRightVector();
		Up = Quat.GetUpVector();
		int32 Width = 0, Height = 0;
		Controller.GetViewportSize(Width, Height);
		HalfWidth = 0.5 * Width;
		HalfHeight = 0.5 * Height;
		// The clamp keeps the tangent positive and finite, so Scale can be divided by later.
		const double Fov = FMath::Clamp(double(Controller.GetViewFieldOfView()), 0.001, 179.0);
		// Scale is the distance in pixels from the eye to the screen plane. A 1920x1080 viewport
		// at 90 degrees gives 960 / tan(45) = 960; a 1080x1920 one gives the same, because the
		// longer side counts.
		Scale = FMath::Max(HalfWidth, HalfHeight) / std::tan(FMath::DegreesToRadians(Fov) * 0.5);
	}

	bool IsValid() const { return HalfWidth > 0.0 && HalfHeight > 0.0; }
};
} // namespace

void APlayerController::GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const
{
	const AActor* Target = GetViewTarget();
	// The order of preference is an active camera, the pawn's eyes, this controller itself, then
	// the bare transform of another actor.
	if (const UCameraComponent* Camera = FindActiveCamera(Target))
	{
		OutLocation = Camera->GetComponentLocation();
		const APawn* Pawn = Cast<APawn>(Target);
		OutRotation = Camera->bUsePawnControlRotation && Pawn && Pawn->GetController() ? Pawn->GetControlRotation()
																					   : Camera->GetComponentRotation();
		return;
	}
	if (const APawn* Pawn = Cast<APawn>(Target))
	{
		OutLocation = Pawn->GetPawnViewLocation();
		// Our own pawn follows this controller's rotation; a pawn we merely watch supplies its own
		// aim.
		OutRotation = Pawn == GetPawn() ? GetControlRotation() : Pawn->GetBaseAimRotation();
		return;
	}
	if (Target == this || !Target)
	{
		OutLocation = GetActorLocation();
		OutRotation = GetControlRotation();
		return;
	}
	OutLocation = Target->GetActorLocation();
	OutRotation = Target->GetActorRotation();
}

float APlayerController::GetViewFieldOfView() const
{
	const UCameraComponent* Camera = FindActiveCamera(GetViewTarget());
	return Camera ? Camera->FieldOfView : 90.0f;
}

bool APlayerController::ProjectWorldLocationToScreenWithDistance(
	const FVector& WorldLocation, FVector& ScreenLocation, bool) const
{
	const FViewProjection View(*this);
	if (!View.IsValid() || WorldLocation.ContainsNaN())
	{
		ScreenLocation = FVector::ZeroVector;
		return false;
	}
	const FVector Offset = WorldLocation - View.Origin;
	const double Depth = Offset | View.Forward;
	// Points on the view's plane have no place on the screen; keep the numbers finite.
	const double Divisor = std::fabs(Depth) < 1e-6 ? (Depth < 0.0 ? -1e-6 : 1e-6) : Depth;
	// Screen Y grows downwards, hence the minus. With Scale 960 and a 1920x1080 viewport, a point
	// 100 ahead, 50 right and 50 up lands at (1440, 60). Z carries the signed depth, and a point
	// behind the eye still gets coordinates although the result is false.
	ScreenLocation = FVector(View.HalfWidth + (Offset | View.Right) / Divisor * View.Scale,
		View.HalfHeight - (Offset | View.Up) / Divisor * View.Scale, Depth);
	return Depth > 0.0;
}

bool APlayerController::ProjectWorldLocationToScreen(
	const FVector& WorldLocation, FVector2D& ScreenLocation, bool bPlayerViewportRelative) const
{
	FVector Screen;
	if (!ProjectWorldLocationToScreenWithDistance(WorldLocation, Screen, bPlayerViewportRelative))
	{
		// ScreenLocation keeps the caller's value on failure.
		return false;
	}
	ScreenLocation = FVector2D(Screen.X, Screen.Y);
	return true;
}

bool APlayerController::DeprojectScreenPositionToWorld(
	float ScreenX, float ScreenY, FVector& WorldLocation, FVector& WorldDirection) const
{
	const FViewProjection View(*this);
	if (!View.IsValid() || !std::isfinite(ScreenX) || !std::isfinite(ScreenY))
	{
		WorldLocation = FVector::ZeroVector;
		WorldDirection = FVector::ZeroVector;
		return false;
	}
	// Undoes the projection for a depth of 1: pixel X 1440 gives (1440 - 960) / 960 = 0.5 to the
	// right.
	const double Across = (double(ScreenX) - View.HalfWidth) / View.Scale;
	const double Along = (View.HalfHeight - double(ScreenY)) / View.Scale;
	WorldDirection = (View.Forward + View.Right * Across + View.Up * Along).GetSafeNormal();
	// Dividing by the cosine to the forward axis puts the start on the near plane itself, not on a
	// sphere around the eye. The cosine is above zero because the unnormalised direction has a
	// forward part of 1.
	WorldLocation = View.Origin + WorldDirection * (NearClipPlane / (WorldDirection | View.Forward));
	return true;
}

bool APlayerController::DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const
{
	float X = 0.0f, Y = 0.0f;
	return GetMousePosition(X, Y) && DeprojectScreenPositionToWorld(X, Y, WorldLocation, WorldDirection);
}

bool APlayerController::GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
	const FCollisionQueryParams& CollisionQueryParams, FHitResult& HitResult) const
{
	// Cleared first, so a failed call leaves no earlier hit behind.
	HitResult = FHitResult();
	const UWorld* World = GetWorld();
	FVector Origin, Direction;
	if (!World || !DeprojectScreenPositionToWorld(float(ScreenPosition.X), float(ScreenPosition.Y), Origin, Direction))
	{
		return false;
	}
	return World->LineTraceSingleByChannel(HitResult, Origin, Origin + Direction * double(HitResultTraceDistance),
			   TraceChannel, CollisionQueryParams) &&
		HitResult.bBlockingHit;
}

bool APlayerController::GetHitResultAtScreenPosition(
	const FVector2D& ScreenPosition, ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const
{
	const FCollisionQueryParams Params(SCENE_QUERY_STAT(ClickableTrace), bTraceComplex);
	return GetHitResultAtScreenPosition(ScreenPosition, TraceChannel, Params, HitResult);
}

bool APlayerController::GetHitResultUnderCursor(
	ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const
{
	float X = 0.0f, Y = 0.0f;
	if (!GetMousePosition(X, Y))
	{
		// This path returns before the screen-position overload could clear the result.
		HitResult = FHitResult();
		return false;
	}
	return GetHitResultAtScreenPosition(FVector2D(X, Y), TraceChannel, bTraceComplex, HitResult);
}
