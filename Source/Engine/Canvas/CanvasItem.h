#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <algorithm>
#include <string>

class UTexture2D;
class UFont;

// How a canvas item mixes with what is below it. Additive is translucent + 1, so callers may pick
// one with an offset.
enum ESimpleElementBlendMode : uint8
{
	// Replaces the pixels below (alpha included).
	SE_BLEND_Opaque = 0,
	// Replaces them where the item's alpha is at least one half.
	SE_BLEND_Masked,
	// Colour times alpha over the rest times one minus alpha.
	SE_BLEND_Translucent,
	// Colour times alpha added to what is there.
	SE_BLEND_Additive,
	SE_BLEND_MAX
};

// A rectangle filled with a texture (stretched from UV0 to UV1; outside 0..1 it repeats) or, with
// no texture, with white; either way multiplied by Color, whose components may exceed 1 to
// brighten. Positions and sizes are canvas pixels from the top left.
struct FCanvasTileItem
{
	FVector2D Position;
	FVector2D Size;
	FVector2D UV0 = FVector2D(0.0, 0.0);
	FVector2D UV1 = FVector2D(1.0, 1.0);
	const UTexture2D* Texture = nullptr;
	FLinearColor Color = FLinearColor::White;
	ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;

	FCanvasTileItem() = default;
	// The whole texture.
	FCanvasTileItem(
		const FVector2D& InPosition, const UTexture2D* InTexture, const FVector2D& InSize, const FLinearColor& InColor)
		: Position(InPosition)
		, Size(InSize)
		, Texture(InTexture)
		, Color(InColor)
	{
	}
	FCanvasTileItem(const FVector2D& InPosition, const UTexture2D* InTexture, const FVector2D& InSize,
		const FVector2D& InUV0, const FVector2D& InUV1, const FLinearColor& InColor)
		: Position(InPosition)
		, Size(InSize)
		, UV0(InUV0)
		, UV1(InUV1)
		, Texture(InTexture)
		, Color(InColor)
	{
	}
	// A plain colour.
	FCanvasTileItem(const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor)
		: Position(InPosition)
		, Size(InSize)
		, Color(InColor)
	{
	}

	void SetColor(const FLinearColor& InColor) { Color = InColor; }
	bool operator==(const FCanvasTileItem&) const = default;
};

// Text at Position (the top left of its first line), scaled uniformly by Scale (X is used for
// the advance, Y for the glyph size; they are meant to be equal), with an optional drop shadow
// drawn first at Position + ShadowOffset.
struct FCanvasTextItem
{
	FVector2D Position;
	std::string Text;
	const UFont* Font = nullptr;
	FLinearColor Color = FLinearColor::White;
	FVector2D Scale = FVector2D(1.0, 1.0);
	bool bDropShadow = false;
	FLinearColor ShadowColor = FLinearColor::Black;
	FVector2D ShadowOffset = FVector2D(1.0, 1.0);
	ESimpleElementBlendMode BlendMode = SE_BLEND_Translucent;

	FCanvasTextItem() = default;
	FCanvasTextItem(const FVector2D& InPosition, std::string InText, const UFont* InFont, const FLinearColor& InColor)
		: Position(InPosition)
		, Text(std::move(InText))
		, Font(InFont)
		, Color(InColor)
	{
	}

	void SetColor(const FLinearColor& InColor) { Color = InColor; }
	void EnableShadow(const FLinearColor& InColor, const FVector2D& InOffset = FVector2D(1.0, 1.0))
	{
		bDropShadow = true;
		ShadowColor = InColor;
		ShadowOffset = InOffset;
	}
	void DisableShadow() { bDropShadow = false; }
	bool operator==(const FCanvasTextItem&) const = default;
};

// A straight line LineThickness pixels wide (at least 1), drawn translucent.
struct FCanvasLineItem
{
	FVector2D Origin;
	FVector2D EndPos;
	FLinearColor Color = FLinearColor::White;
	float LineThickness = 1.0f;

	FCanvasLineItem() = default;
	FCanvasLineItem(
		const FVector2D& InOrigin, const FVector2D& InEndPos, const FLinearColor& InColor = FLinearColor::White)
		: Origin(InOrigin)
		, EndPos(InEndPos)
		, Color(InColor)
	{
	}
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
	bool operator==(const FCanvasLineItem&) const = default;
};

// The outline of a rectangle, its edges LineThickness pixels wide inside it, drawn translucent.
struct FCanvasBoxItem
{
	FVector2D Position;
	FVector2D Size;
	FLinearColor Color = FLinearColor::White;
	float LineThickness = 1.0f;

	FCanvasBoxItem() = default;
	FCanvasBoxItem(
		const FVector2D& InPosition, const FVector2D& InSize, const FLinearColor& InColor = FLinearColor::White)
		: Position(InPosition)
		, Size(InSize)
		, Color(InColor)
	{
	}
	void SetColor(const FLinearColor& InColor) { Color = InColor; }
	bool operator==(const FCanvasBoxItem&) const = default;

	// Calls Fill(X, Y, Width, Height) for the top, bottom, left and right edge, the thickness held
	// to half the box; nothing for an empty box. Every back end draws the outline the same way.
	template <typename FFill>
	void ForEachEdge(FFill&& Fill) const
	{
		const double X = Position.X;
		const double Y = Position.Y;
		const double W = Size.X;
		const double H = Size.Y;
		if (!(W > 0.0) || !(H > 0.0))
		{
			return;
		}
		const double T = std::min({std::max(1.0, double(LineThickness)), W / 2.0, H / 2.0});
		Fill(X, Y, W, T);
		Fill(X, Y + H - T, W, T);
		Fill(X, Y + T, T, H - 2.0 * T);
		Fill(X + W - T, Y + T, T, H - 2.0 * T);
	}
};
