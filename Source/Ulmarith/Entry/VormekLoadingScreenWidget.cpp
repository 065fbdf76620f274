/*
 * Painting is passed to the owning subsystem, which is held weakly: once it is gone, OnPaint draws
 * nothing and still returns a valid layer.
 */
#include "Entry/VormekLoadingScreenWidget.h"

void SVormekLoadingScreen::Construct(const FArguments& InArgs)
{
	Owner = InArgs._Owner;
	SetVisibility(EVisibility::HitTestInvisible);
}

int32 SVormekLoadingScreen::OnPaint(const FPaintArgs& /*Args*/, const FGeometry& AllottedGeometry,
	const FSlateRect& /*MyCullingRect*/, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& /*InWidgetStyle*/, bool /*bParentEnabled*/) const
{
	if (const UVormekLoadingScreenSubsystem* Subsystem = Owner.Get())
	{
		Subsystem->PaintLoadingScreen(AllottedGeometry, OutDrawElements, LayerId);
	}
	// Claims one layer above the one given to the owner.
	return LayerId + 1;
}
