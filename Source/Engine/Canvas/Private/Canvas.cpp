/*
 * Checks draw requests and passes the acceptable ones on to the back end given to Init. The text,
 * line and box helpers build an item and send it through the matching DrawItem, so each kind of
 * item has one gate for missing, non-finite and out-of-range values. A request that fails is
 * dropped without a report. Measuring goes straight to the font and needs no back end, so layout
 * can run without drawing.
 */
#include "Canvas/Canvas.h"

#include "Canvas/Font.h"
#include "Canvas/Texture2D.h"

#include "Core/MathUtility.h"

namespace
{
bool IsFinite(const FVector2D& V)
{
	return FMath::IsFinite(V.X) && FMath::IsFinite(V.Y);
}
} // namespace

void UCanvas::Init(int32 InSizeX, int32 InSizeY, ICanvasBackEnd* InBackEnd)
{
	// Negative sizes count as 0, so the clip limits taken from them below are never negative.
	SizeX = InSizeX > 0 ? InSizeX : 0;
	SizeY = InSizeY > 0 ? InSizeY : 0;
	ClipX = static_cast<float>(SizeX);
	ClipY = static_cast<float>(SizeY);
	DrawColor = FColor::White;
	BackEnd = InBackEnd;
}

void UCanvas::DrawItem(const FCanvasTileItem& Item)
{
	// A texture that is not ready (or failed to load) draws nothing, never white.
	if (!BackEnd || (Item.Texture && !Item.Texture->HasRenderResource()) || !IsFinite(Item.Position) ||
		!IsFinite(Item.Size) || !IsFinite(Item.UV0) || !IsFinite(Item.UV1) || Item.BlendMode >= SE_BLEND_MAX)
	{
		return;
	}
	BackEnd->DrawTile(Item);
}

void UCanvas::DrawItem(const FCanvasTextItem& Item)
{
	// Written as "not greater than zero" so that a NaN scale is rejected along with zero and
	// negative ones; infinity needs its own test.
	if (!BackEnd || !Item.Font || Item.Text.empty() || !IsFinite(Item.Position) || !IsFinite(Item.ShadowOffset) ||
		!(Item.Scale.X > 0.0) || !(Item.Scale.Y > 0.0) || !FMath::IsFinite(Item.Scale.X) ||
		!FMath::IsFinite(Item.Scale.Y) || Item.BlendMode >= SE_BLEND_MAX)
	{
		return;
	}
	BackEnd->DrawText(Item);
}

void UCanvas::DrawItem(const FCanvasLineItem& Item)
{
	if (!BackEnd || !IsFinite(Item.Origin) || !IsFinite(Item.EndPos) || !FMath::IsFinite(Item.LineThickness))
	{
		return;
	}
	BackEnd->DrawLine(Item);
}

void UCanvas::DrawItem(const FCanvasBoxItem& Item)
{
	if (!BackEnd || !IsFinite(Item.Position) || !IsFinite(Item.Size) || !FMath::IsFinite(Item.LineThickness))
	{
		return;
	}
	BackEnd->DrawBox(Item);
}

float UCanvas::DrawText(const UFont* Font, std::string_view Text, float X, float Y, float XScale, float YScale)
{
	if (!BackEnd || !Font || Text.empty() || !(XScale > 0.0f) || !(YScale > 0.0f))
	{
		return 0.0f;
	}
	FCanvasTextItem Item(FVector2D(X, Y), std::string(Text), Font, FLinearColor(DrawColor));
	// DrawColor is in sRGB bytes, like the engine's; the item takes it as a linear colour.
	Item.Scale = FVector2D(XScale, YScale);
	DrawItem(Item);
	// The returned height is measured, not reported by the back end: two lines of height 14 at a
	// YScale of 2 give 56.
	float Width = 0.0f;
	float Height = 0.0f;
	TextSize(Font, Text, Width, Height, XScale, YScale);
	return Height;
}

void UCanvas::K2_DrawLine(const FVector2D& ScreenPositionA, const FVector2D& ScreenPositionB, float Thickness,
	const FLinearColor& RenderColor)
{
	FCanvasLineItem Item(ScreenPositionA, ScreenPositionB, RenderColor);
	Item.LineThickness = Thickness;
	DrawItem(Item);
}

void UCanvas::K2_DrawBox(
	const FVector2D& ScreenPosition, const FVector2D& ScreenSize, float Thickness, const FLinearColor& RenderColor)
{
	FCanvasBoxItem Item(ScreenPosition, ScreenSize, RenderColor);
	Item.LineThickness = Thickness;
	DrawItem(Item);
}

void UCanvas::StrLen(const UFont* Font, std::string_view Text, float& XL, float& YL) const
{
	// Zeroed first so that a null font measures 0 by 0, which TextSize can then scale.
	XL = 0.0f;
	YL = 0.0f;
	if (Font)
	{
		Font->GetStringSize(Text, XL, YL);
	}
}

void UCanvas::TextSize(const UFont* Font, std::string_view Text, float& XL, float& YL, float ScaleX, float ScaleY) const
{
	StrLen(Font, Text, XL, YL);
	XL *= ScaleX;
	YL *= ScaleY;
}
