/*
 * Works out where widgets lie and records what they draw. Painting enters at SWidget::Paint, which
 * turns hidden widgets away, remembers the geometry and calls OnPaint. A compound widget's OnPaint
 * asks ArrangeChildren for its child's place, found per axis by AlignChild and nested through
 * FGeometry::MakeChild, then paints the child with the same element list. MakeBox and MakeText
 * append to such a list. Desired sizes travel the other way, from child to parent, and are
 * computed again on each request.
 */
#include "Slate/CoreStyle.h"
#include "Slate/DrawElements.h"
#include "Slate/SWidget.h"
#include "Slate/SlateApplication.h"
#include "Slate/SlateTypes.h"

#include "Canvas/Font.h"
#include "Core/Str.h"

#include "SlatePrivate.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogSlate, Log);

namespace SlatePrivate
{
FAxisPlacement AlignChild(double Available, double PadStart, double PadEnd, double Desired, int32 Alignment)
{
	// Padding wider than the space leaves no room instead of a negative size; the offset still
	// starts at PadStart.
	const double Room = std::max(0.0, Available - PadStart - PadEnd);
	if (Alignment == 0)
	{
		return {PadStart, Room};
	}
	// Kept between zero and Room, so the offsets below never fall before PadStart or push the
	// child past the end padding.
	const double Size = std::min(std::max(0.0, Desired), Room);
	switch (Alignment)
	{
		case 2:
			// With Available 100, padding 10 and 20 and Desired 30, Room is 70: centred gives
			// offset 10 + 20 = 30, end-aligned gives 10 + 70 - 30 = 50, both with size 30.
			return {PadStart + (Room - Size) * 0.5, Size};
		case 3:
			return {PadStart + Room - Size, Size};
		default:
			return {PadStart, Size};
	}
}

std::string EncodeUtf8(std::u32string_view CodePoints)
{
	std::string Out;
	// One byte per code point is the least UTF-8 needs; text beyond ASCII makes the string grow
	// further.
	Out.reserve(CodePoints.size());
	for (const char32_t C : CodePoints)
	{
		Str::AppendUtf8(C, Out);
	}
	return Out;
}
} // namespace SlatePrivate

const UFont* FSlateFontInfo::GetCanvasFont() const
{
	return FEngineFonts::GetFontOfSize(GetPixelSize());
}

FGeometry FGeometry::MakeRoot(const FVector2D& LocalSize, float Scale)
{
	FGeometry Geometry;
	Geometry.Size = LocalSize;
	Geometry.Scale = Scale;
	return Geometry;
}

// ChildOffset is in this geometry's local units, while ChildSize stays in the child's own. Scales
// multiply down the tree: a child scale of 0.5 under a scale of 2 gives 1.
FGeometry FGeometry::MakeChild(const FVector2D& ChildOffset, const FVector2D& ChildSize, float ChildScale) const
{
	FGeometry Child;
	Child.Size = ChildSize;
	Child.AbsolutePosition = LocalToAbsolute(ChildOffset);
	Child.Scale = Scale * ChildScale;
	return Child;
}

FGeometry FGeometry::MakeChild(const FVector2D& ChildSize, const FSlateLayoutTransform& LayoutTransform) const
{
	return MakeChild(LayoutTransform.Translation, ChildSize, LayoutTransform.Scale);
}

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border between two adjoining geometries belongs to one of them. A zero size contains no point.
bool FGeometry::IsUnderLocation(const FVector2D& AbsoluteCoordinate) const
{
	const FVector2D AbsoluteSize = GetAbsoluteSize();
	return AbsoluteCoordinate.X >= AbsolutePosition.X && AbsoluteCoordinate.Y >= AbsolutePosition.Y &&
		AbsoluteCoordinate.X < AbsolutePosition.X + AbsoluteSize.X &&
		AbsoluteCoordinate.Y < AbsolutePosition.Y + AbsoluteSize.Y;
}

FPaintGeometry FGeometry::ToPaintGeometry() const
{
	return FPaintGeometry(AbsolutePosition, GetAbsoluteSize(), Scale);
}

FPaintGeometry FGeometry::ToPaintGeometry(
	const FVector2D& LocalSize, const FSlateLayoutTransform& LayoutTransform) const
{
	// The size takes both scales, the translation only this geometry's: with Scale 2 and a layout
	// scale of 1.5, a local size of 10 by 20 is drawn as 30 by 60.
	const float DrawScale = Scale * LayoutTransform.Scale;
	return FPaintGeometry(LocalToAbsolute(LayoutTransform.Translation), LocalSize * double(DrawScale), DrawScale);
}

FPaintGeometry FGeometry::ToPaintGeometry(const FVector2D& LocalOffset, const FVector2D& LocalSize) const
{
	return ToPaintGeometry(LocalSize, FSlateLayoutTransform(LocalOffset));
}

void FSlateDrawElement::MakeBox(FSlateWindowElementList& ElementList, int32 InLayer,
	const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush, ESlateDrawEffect, const FLinearColor& InTint)
{
	// Tested before the list grows, so a brush that draws nothing leaves no blank element behind.
	if (!InBrush || InBrush->DrawAs == ESlateBrushDrawType::NoDrawType)
	{
		return;
	}
	FSlateDrawElement& Element = ElementList.AddUninitialized();
	Element.ElementType = EElementType::Box;
	Element.Layer = InLayer;
	Element.Geometry = PaintGeometry;
	Element.Brush = *InBrush;
	// The brush's own tint and the caller's are multiplied, so white on either side leaves the
	// other unchanged.
	Element.Tint = InBrush->TintColor * InTint;
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& ElementList, int32 InLayer,
	const FPaintGeometry& PaintGeometry, std::string_view InText, const FSlateFontInfo& InFontInfo, ESlateDrawEffect,
	const FLinearColor& InTint)
{
	if (InText.empty())
	{
		return;
	}
	FSlateDrawElement& Element = ElementList.AddUninitialized();
	Element.ElementType = EElementType::Text;
	Element.Layer = InLayer;
	Element.Geometry = PaintGeometry;
	// The element gets its own string, because the view's characters may be gone by the time the
	// list is drawn.
	Element.Text = std::string(InText);
	Element.Font = InFontInfo;
	Element.Tint = InTint;
}

int32 SWidget::Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
	bool bParentEnabled) const
{
	// Returning before the cache is written keeps the geometry of the last real paint. Hidden
	// differs from collapsed only in layout: it still asks for its desired size.
	if (Visibility == EVisibility::Collapsed || Visibility == EVisibility::Hidden)
	{
		return LayerId;
	}
	CachedGeometry = AllottedGeometry;
	// An OnPaint that returns less than LayerId cannot lower the layer the caller counts on.
	return std::max(LayerId,
		OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
}

FVector2D SWidget::GetDesiredSize() const
{
	return Visibility == EVisibility::Collapsed ? FVector2D::ZeroVector : ComputeDesiredSize(1.0f);
}

bool SWidget::HasKeyboardFocus() const
{
	return FSlateApplication::Get().GetKeyboardFocusedWidget().get() == this;
}

bool SWidget::HasMouseCapture() const
{
	return FSlateApplication::Get().GetMouseCaptor().get() == this;
}

int32 SCompoundWidget::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry,
	const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	int32 MaxLayer = LayerId;
	std::vector<FArrangedWidget> Children;
	ArrangeChildren(AllottedGeometry, Children);
	for (const FArrangedWidget& Child : Children)
	{
		// Every child starts from the same LayerId, and the highest layer reached by any of them
		// is reported upwards.
		MaxLayer = std::max(MaxLayer,
			Child.Widget->Paint(
				Args, Child.Geometry, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled));
	}
	return MaxLayer;
}

FVector2D SCompoundWidget::ComputeDesiredSize(float) const
{
	// A collapsed child counts as zero, but the slot's padding is still added.
	const FVector2D Content = ChildSlot.Widget ? ChildSlot.Widget->GetDesiredSize() : FVector2D::ZeroVector;
	return Content + ChildSlot.SlotPadding.GetDesiredSize();
}

void SCompoundWidget::ArrangeChildren(
	const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const
{
	// A hidden child passes this test and keeps its place; its own Paint then draws nothing.
	if (!ChildSlot.Widget || ChildSlot.Widget->GetVisibility() == EVisibility::Collapsed)
	{
		return;
	}
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const FVector2D Desired = ChildSlot.Widget->GetDesiredSize();
	const FMargin& Pad = ChildSlot.SlotPadding;
	const SlatePrivate::FAxisPlacement X =
		SlatePrivate::AlignChild(Size.X, Pad.Left, Pad.Right, Desired.X, ChildSlot.HAlignment);
	const SlatePrivate::FAxisPlacement Y =
		SlatePrivate::AlignChild(Size.Y, Pad.Top, Pad.Bottom, Desired.Y, ChildSlot.VAlignment);
	ArrangedChildren.push_back(
		{ChildSlot.Widget, AllottedGeometry.MakeChild(FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size))});
}

namespace
{
class FCoreStyleSet final : public ISlateStyle
{
public:
	const FSlateBrush* GetBrush(FName PropertyName) const override
	{
		if (PropertyName == FName("WhiteBrush"))
		{
			return &WhiteBrush;
		}
		// An unknown name gets a brush rather than null, so callers can dereference the result
		// untested.
		return &NoBrush;
	}

private:
	FSlateBrush WhiteBrush;
	FSlateNoResource NoBrush;
};
} // namespace

const ISlateStyle& FCoreStyle::Get()
{
	// Built on the first call and kept until the program ends, so brush pointers taken from it
	// stay valid while the program runs.
	static const FCoreStyleSet Style;
	return Style;
}

FSlateFontInfo FCoreStyle::GetDefaultFontStyle(FName TypefaceFontName, float Size)
{
	return FSlateFontInfo(TypefaceFontName, Size);
}
