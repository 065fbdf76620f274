#pragma once

#include "GameFramework/Actor.h"

#include <functional>

class APlayerController;
class UCanvas;

// Draws over the view of its owning player once per frame. The viewport gives it a canvas for
// the frame; outside a frame Canvas is null.
class AHUD : public AActor
{
	DECLARE_CLASS(AHUD, AActor)

public:
	AHUD();

	APlayerController* PlayerOwner = nullptr;
	APlayerController* GetOwningPlayerController() const { return PlayerOwner; }
	class APawn* GetOwningPawn() const;

	UCanvas* Canvas = nullptr;
	// Called by the viewport each frame with the frame's canvas.
	void PostRender(UCanvas* InCanvas);
	virtual void DrawHUD() {}
	bool bShowHUD = true;

	// A world point on the screen (X, Y in canvas pixels, Z the depth; Z <= 0 behind the view).
	// The projection is the owning player's (APlayerController::ProjectWorldLocationToScreen-
	// WithDistance); without an owner the point maps to the origin.
	FVector Project(const FVector& Location, bool bClampToZeroPlane = true) const;
	// Replaces the owner's projection when set (tests and tools).
	static std::function<bool(const APlayerController*, const FVector&, FVector&)>& GetProjector();
};
