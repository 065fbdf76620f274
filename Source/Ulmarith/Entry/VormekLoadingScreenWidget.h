#pragma once

// The loading screen's widget: no children, no layout; it hands its geometry to its owner, which
// paints the picture, the captions, the progress row and the status line.

#include "Entry/VormekLoadingScreenSubsystem.h"

#include "CoreUObject/Object.h"
#include "Slate/SWidget.h"

class SVormekLoadingScreen : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SVormekLoadingScreen) {}
	SLATE_ARGUMENT(TWeakObjectPtr<UVormekLoadingScreenSubsystem>, Owner)
	SLATE_END_ARGS()

	~SVormekLoadingScreen() override = default;

	// Never hit by the pointer: clicks reach the front end below.
	void Construct(const FArguments& InArgs);

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;

private:
	TWeakObjectPtr<UVormekLoadingScreenSubsystem> Owner;
};
