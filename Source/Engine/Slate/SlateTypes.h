#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/Name.h"

#include <memory>

class UFont;
class UTexture2D;

// Space around a widget or inside a box, in slate units (pixels at scale 1).
struct FMargin
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	constexpr FMargin() = default;
	constexpr FMargin(float Uniform) : Left(Uniform), Top(Uniform), Right(Uniform), Bottom(Uniform) {}
	constexpr FMargin(float Horizontal, float Vertical)
		: Left(Horizontal)
		, Top(Vertical)
		, Right(Horizontal)
		, Bottom(Vertical)
	{
	}
	constexpr FMargin(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft)
		, Top(InTop)
		, Right(InRight)
		, Bottom(InBottom)
	{
	}
	// Left + Right by Top + Bottom.
	FVector2D GetDesiredSize() const { return FVector2D(Left + Right, Top + Bottom); }
	constexpr bool operator==(const FMargin&) const = default;
};

enum class ESlateBrushDrawType : uint8
{
	// Draws nothing.
	NoDrawType,
	// Both stretch the resource over the whole rectangle (there is no nine-slice drawing).
	Box,
	Image
};

// How a rectangle is filled: a texture (stretched over it) or, without one, plain white, either
// way times TintColor. The brush keeps its texture alive.
struct FSlateBrush
{
	FVector2D ImageSize = FVector2D(32.0, 32.0);
	ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;
	FLinearColor TintColor = FLinearColor::White;

	void SetResourceObject(std::shared_ptr<UTexture2D> InResource) { ResourceObject = std::move(InResource); }
	// Null for a brush without a texture.
	UTexture2D* GetResourceObject() const { return ResourceObject.get(); }
	void SetImageSize(const FVector2D& InImageSize) { ImageSize = InImageSize; }
	const FVector2D& GetImageSize() const { return ImageSize; }

private:
	std::shared_ptr<UTexture2D> ResourceObject;
};

// A brush that draws nothing.
struct FSlateNoResource : FSlateBrush
{
	FSlateNoResource() { DrawAs = ESlateBrushDrawType::NoDrawType; }
};

// A font by typeface and size. Sizes are points at 96 DPI, as in the engine's widgets: a size of
// 15 draws with a 20-pixel font. Every typeface is the engine's one face (a "Bold" looks regular).
struct FSlateFontInfo
{
	FName TypefaceFontName = FName("Regular");
	float Size = 12.0f;

	FSlateFontInfo() = default;
	FSlateFontInfo(FName InTypefaceFontName, float InSize) : TypefaceFontName(InTypefaceFontName), Size(InSize) {}

	// The font's em height in pixels at scale 1.
	float GetPixelSize() const { return Size * 96.0f / 72.0f; }
	// The canvas font that measures and draws it; null without the engine's font file.
	const UFont* GetCanvasFont() const;
	bool operator==(const FSlateFontInfo& Other) const
	{
		return TypefaceFontName == Other.TypefaceFontName && Size == Other.Size;
	}
};

// Whether a widget is painted, takes room and is found under the pointer.
enum class EVisibility : uint8
{
	// Painted and hit by the pointer.
	Visible,
	// Neither painted nor given room.
	Collapsed,
	// Given room, not painted, never hit.
	Hidden,
	// Painted; neither it nor its children are hit.
	HitTestInvisible,
	// Painted; its children can be hit, itself not.
	SelfHitTestInvisible
};

enum EHorizontalAlignment : uint8
{
	HAlign_Fill,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right
};

enum EVerticalAlignment : uint8
{
	VAlign_Fill,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom
};

namespace ESlateSizeRule
{
enum Type : uint8
{
	// The child's desired size.
	Automatic,
	// A share (by Value) of the room the automatic children leave.
	Fill
};
} // namespace ESlateSizeRule

struct FSlateChildSize
{
	ESlateSizeRule::Type SizeRule = ESlateSizeRule::Automatic;
	float Value = 1.0f;

	FSlateChildSize() = default;
	FSlateChildSize(ESlateSizeRule::Type InSizeRule, float InValue = 1.0f) : SizeRule(InSizeRule), Value(InValue) {}
};

// Where a canvas-panel child hangs from its parent, as fractions of the parent's size: equal minimum
// and maximum give a point, different ones stretch the child between them.
struct FAnchors
{
	FVector2D Minimum;
	FVector2D Maximum;

	FAnchors() = default;
	FAnchors(float Uniform) : Minimum(Uniform, Uniform), Maximum(Uniform, Uniform) {}
	FAnchors(float Horizontal, float Vertical) : Minimum(Horizontal, Vertical), Maximum(Horizontal, Vertical) {}
	FAnchors(float MinX, float MinY, float MaxX, float MaxY) : Minimum(MinX, MinY), Maximum(MaxX, MaxY) {}
	bool IsStretchedHorizontal() const { return Minimum.X != Maximum.X; }
	bool IsStretchedVertical() const { return Minimum.Y != Maximum.Y; }
};

// A scale and then a translation, in the parent's local space.
struct FSlateLayoutTransform
{
	float Scale = 1.0f;
	FVector2D Translation;

	FSlateLayoutTransform() = default;
	explicit FSlateLayoutTransform(const FVector2D& InTranslation) : Translation(InTranslation) {}
	FSlateLayoutTransform(float InScale, const FVector2D& InTranslation) : Scale(InScale), Translation(InTranslation) {}
};

// Where a draw element lands: canvas pixels of its top left and size, and the scale it is drawn
// at (fonts grow with it).
struct FPaintGeometry
{
	FVector2D DrawPosition;
	FVector2D DrawSize;
	float DrawScale = 1.0f;

	FPaintGeometry() = default;
	FPaintGeometry(const FVector2D& InDrawPosition, const FVector2D& InDrawSize, float InDrawScale)
		: DrawPosition(InDrawPosition)
		, DrawSize(InDrawSize)
		, DrawScale(InDrawScale)
	{
	}
	FVector2D GetLocalSize() const { return DrawSize / double(DrawScale); }
};

// The space a widget is given: a local size, placed at an absolute (canvas pixel) position with a
// uniform scale. Children get geometries made from their parent's.
class FGeometry
{
public:
	FGeometry() = default;
	// The root of a window or viewport: LocalSize at the origin.
	static FGeometry MakeRoot(const FVector2D& LocalSize, float Scale = 1.0f);

	FGeometry MakeChild(const FVector2D& ChildOffset, const FVector2D& ChildSize, float ChildScale = 1.0f) const;
	FGeometry MakeChild(const FVector2D& ChildSize, const FSlateLayoutTransform& LayoutTransform) const;

	const FVector2D& GetLocalSize() const { return Size; }
	const FVector2D& GetAbsolutePosition() const { return AbsolutePosition; }
	FVector2D GetAbsoluteSize() const { return Size * double(Scale); }
	float GetScale() const { return Scale; }
	FVector2D LocalToAbsolute(const FVector2D& LocalPoint) const
	{
		return AbsolutePosition + LocalPoint * double(Scale);
	}
	FVector2D AbsoluteToLocal(const FVector2D& AbsolutePoint) const
	{
		return (AbsolutePoint - AbsolutePosition) / double(Scale);
	}
	// Inside the rectangle, its left and top edges included.
	bool IsUnderLocation(const FVector2D& AbsoluteCoordinate) const;

	// The whole geometry.
	FPaintGeometry ToPaintGeometry() const;
	// A rectangle of LocalSize placed by LayoutTransform inside this geometry.
	FPaintGeometry ToPaintGeometry(const FVector2D& LocalSize, const FSlateLayoutTransform& LayoutTransform) const;
	// A rectangle at LocalOffset of LocalSize inside this geometry.
	FPaintGeometry ToPaintGeometry(const FVector2D& LocalOffset, const FVector2D& LocalSize) const;

private:
	FVector2D Size;
	FVector2D AbsolutePosition;
	float Scale = 1.0f;
};

// A rectangle by its edges, in canvas pixels.
struct FSlateRect
{
	float Left = 0.0f;
	float Top = 0.0f;
	float Right = 0.0f;
	float Bottom = 0.0f;

	FSlateRect() = default;
	FSlateRect(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft)
		, Top(InTop)
		, Right(InRight)
		, Bottom(InBottom)
	{
	}
};

// What a parent passes down while painting: a tint its children multiply into their colours.
struct FWidgetStyle
{
	FLinearColor ColorAndOpacityTint = FLinearColor::White;

	const FLinearColor& GetColorAndOpacityTint() const { return ColorAndOpacityTint; }
	FWidgetStyle& BlendColorAndOpacityTint(const FLinearColor& InTint)
	{
		ColorAndOpacityTint = ColorAndOpacityTint * InTint;
		return *this;
	}
};

// The frame being painted.
struct FPaintArgs
{
	double CurrentTime = 0.0;

	FPaintArgs() = default;
	explicit FPaintArgs(double InCurrentTime) : CurrentTime(InCurrentTime) {}
	double GetCurrentTime() const { return CurrentTime; }
};

enum class ESlateDrawEffect : uint8
{
	None
};
