#pragma once

#include "Canvas/CanvasItem.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string_view>

class UFont;

// Where a canvas's items go: a recording for layout tests (FCanvasRecorder) or the software
// rasteriser (FSoftwareCanvasRenderer). Items arrive in draw order, already checked by the canvas
// (no null font or empty text, no texture without a render resource, no item off the numbers).
class ICanvasBackEnd
{
public:
	virtual ~ICanvasBackEnd() = default;
	virtual void DrawTile(const FCanvasTileItem& Item) = 0;
	virtual void DrawText(const FCanvasTextItem& Item) = 0;
	virtual void DrawLine(const FCanvasLineItem& Item) = 0;
	virtual void DrawBox(const FCanvasBoxItem& Item) = 0;
};

// The HUD's drawing surface for one frame: canvas pixels from the top left, ClipX by ClipY.
// Measuring works with or without a back end; drawing without one does nothing.
//
// Plain engine class for now: it joins the object model (and reaches AHUD through the viewport)
// once that exists; its interface already follows the engine's.
class UCanvas
{
public:
	// Starts a frame of InSizeX x InSizeY pixels drawn into InBackEnd (may be null).
	void Init(int32 InSizeX, int32 InSizeY, ICanvasBackEnd* InBackEnd);
	ICanvasBackEnd* GetBackEnd() const { return BackEnd; }

	void DrawItem(const FCanvasTileItem& Item);
	void DrawItem(const FCanvasTextItem& Item);
	void DrawItem(const FCanvasLineItem& Item);
	void DrawItem(const FCanvasBoxItem& Item);

	// Text in DrawColor without a shadow; returns the height drawn (lines times line height,
	// scaled), 0 when nothing was drawn.
	float DrawText(
		const UFont* Font, std::string_view Text, float X, float Y, float XScale = 1.0f, float YScale = 1.0f);
	void K2_DrawLine(const FVector2D& ScreenPositionA, const FVector2D& ScreenPositionB, float Thickness = 1.0f,
		const FLinearColor& RenderColor = FLinearColor::White);
	void K2_DrawBox(const FVector2D& ScreenPosition, const FVector2D& ScreenSize, float Thickness = 1.0f,
		const FLinearColor& RenderColor = FLinearColor::White);

	// The size of a text at scale 1: the widest line, and the lines times the font's line height.
	void StrLen(const UFont* Font, std::string_view Text, float& XL, float& YL) const;
	// The same times a scale.
	void TextSize(
		const UFont* Font, std::string_view Text, float& XL, float& YL, float ScaleX = 1.0f, float ScaleY = 1.0f) const;

	int32 SizeX = 0;
	int32 SizeY = 0;
	float ClipX = 0.0f;
	float ClipY = 0.0f;
	FColor DrawColor = FColor::White;

private:
	ICanvasBackEnd* BackEnd = nullptr;
};
