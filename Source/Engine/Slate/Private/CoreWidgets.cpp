/*
 * Implements the basic widgets: two panels that place children in slots, a border, a text block,
 * an editable text field and a button. The panels and the text widgets compute a desired size from
 * their content, and a panel's ArrangeChildren turns the children's sizes and the slot settings
 * into geometries. Panel painting goes through that same ArrangeChildren, so drawing and
 * arrangement agree. Painting adds elements to a shared list under a layer number, and the layer
 * returned tells the caller where it can stack more on top. The field and the button answer input
 * with an FReply that asks for focus or mouse capture; the application carries out the request.
 */
#include "Slate/CoreWidgets.h"

#include "Slate/CoreStyle.h"
#include "Slate/SlateApplication.h"

#include "Canvas/Font.h"

#include "SlatePrivate.h"

#include <algorithm>

namespace
{
// Paints the children in list order and returns the highest layer reached, or LayerId itself when
// the list is empty. With bEachAboveThePrevious a child starts one above everything painted so
// far: from LayerId 5 the first child starts at 6, and if it returns 7 the second starts at 8.
// Without it they all start at LayerId, which suits siblings that do not overlap.
int32 PaintArranged(const std::vector<FArrangedWidget>& Children, const FPaintArgs& Args,
	const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled, bool bEachAboveThePrevious)
{
	int32 MaxLayer = LayerId;
	for (const FArrangedWidget& Child : Children)
	{
		const int32 ChildLayer = bEachAboveThePrevious ? MaxLayer + 1 : LayerId;
		MaxLayer = std::max(MaxLayer,
			Child.Widget->Paint(
				Args, Child.Geometry, MyCullingRect, OutDrawElements, ChildLayer, InWidgetStyle, bParentEnabled));
	}
	return MaxLayer;
}

const FSlateBrush* WhiteBrush()
{
	return FCoreStyle::Get().GetBrush("WhiteBrush");
}
} // namespace

// SConstraintCanvas

SConstraintCanvas::FSlot& SConstraintCanvas::AddSlot(std::shared_ptr<SWidget> Widget)
{
	// Slots are held by pointer, so the reference returned here stays valid when later calls make
	// the container grow.
	Slots.push_back(std::make_unique<FSlot>());
	Slots.back()->Widget = std::move(Widget);
	return *Slots.back();
}

// Appends the children in the order they must be painted, lowest first. Hit testing reads the same
// list backwards, so the order also decides which of two overlapping children gets the pointer.
void SConstraintCanvas::ArrangeChildren(
	const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const
{
	std::vector<const FSlot*> Ordered;
	for (const auto& Slot : Slots)
	{
		// Only Collapsed takes a widget out of the layout; with any other visibility it still gets
		// a geometry.
		if (Slot->Widget && Slot->Widget->GetVisibility() != EVisibility::Collapsed)
		{
			Ordered.push_back(Slot.get());
		}
	}
	// The sort has to be stable: among slots of equal ZOrder the one added later then stays on
	// top.
	std::stable_sort(
		Ordered.begin(), Ordered.end(), [](const FSlot* A, const FSlot* B) { return A->ZOrder < B->ZOrder; });
	const FVector2D Parent = AllottedGeometry.GetLocalSize();
	for (const FSlot* Slot : Ordered)
	{
		const FVector2D Desired = Slot->Widget->GetDesiredSize();
		// Solves one axis. Both axes use it separately, so a child can be pinned to a point
		// horizontally and stretched vertically.
		const auto Place = [&](double ParentSize, double AnchorMin, double AnchorMax, double OffsetStart,
							   double OffsetEnd, double Alignment, double DesiredSize, double& OutPos, double& OutSize)
		{
			if (AnchorMin == AnchorMax)
			{
				// Equal anchors pin the child to a point, and OffsetEnd is then its size rather
				// than a margin. With parent 800, anchor 0.5, offset 10, size 100 and alignment
				// 0.5 the position is 400 + 10 - 50 = 360.
				OutSize = Slot->bAutoSize ? DesiredSize : OffsetEnd;
				OutPos = ParentSize * AnchorMin + OffsetStart - Alignment * OutSize;
			}
			else
			{
				// Differing anchors stretch the child between them, and both offsets are then
				// margins; alignment, desired size and bAutoSize play no part. With parent 800,
				// anchors 0 and 1 and offsets 20 and 30 the child runs from 20 to 770, a size of
				// 750. Margins that leave no room give size 0, not a negative one.
				const double Start = ParentSize * AnchorMin + OffsetStart;
				const double End = ParentSize * AnchorMax - OffsetEnd;
				OutSize = std::max(0.0, End - Start);
				OutPos = Start;
			}
		};
		double X = 0.0, Y = 0.0, W = 0.0, H = 0.0;
		Place(Parent.X, Slot->Anchors.Minimum.X, Slot->Anchors.Maximum.X, Slot->Offset.Left, Slot->Offset.Right,
			Slot->Alignment.X, Desired.X, X, W);
		Place(Parent.Y, Slot->Anchors.Minimum.Y, Slot->Anchors.Maximum.Y, Slot->Offset.Top, Slot->Offset.Bottom,
			Slot->Alignment.Y, Desired.Y, Y, H);
		ArrangedChildren.push_back({Slot->Widget, AllottedGeometry.MakeChild(FVector2D(X, Y), FVector2D(W, H))});
	}
}

FVector2D SConstraintCanvas::ComputeDesiredSize(float) const
{
	// The extent of the children placed from the top left; the others follow the parent's size.
	FVector2D Extent;
	for (const auto& Slot : Slots)
	{
		if (!Slot->Widget || Slot->Widget->GetVisibility() == EVisibility::Collapsed ||
			Slot->Anchors.Minimum != FVector2D::ZeroVector || Slot->Anchors.Maximum != FVector2D::ZeroVector)
		{
			continue;
		}
		// These slots have equal anchors, so Right and Bottom hold a width and a height, as in
		// ArrangeChildren. A Left of 10 and a Right of 100 ask for an extent of 110.
		const FVector2D Size =
			Slot->bAutoSize ? Slot->Widget->GetDesiredSize() : FVector2D(Slot->Offset.Right, Slot->Offset.Bottom);
		Extent.X = std::max(Extent.X, Slot->Offset.Left + Size.X);
		Extent.Y = std::max(Extent.Y, Slot->Offset.Top + Size.Y);
	}
	return Extent;
}

int32 SConstraintCanvas::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry,
	const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	std::vector<FArrangedWidget> Children;
	ArrangeChildren(AllottedGeometry, Children);
	// Canvas children may overlap, so each one is painted above all that the previous one drew.
	return PaintArranged(Children, Args, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled, true);
}

// SBorder

void SBorder::Construct(const FArguments&)
{
	// The brush is copied, so changing this border's image leaves the shared style brush alone.
	// The pointer is dereferenced unchecked: the core style must provide this brush.
	BorderImage = *WhiteBrush();
	ChildSlot.Padding(FMargin(4.0f, 2.0f));
}

int32 SBorder::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
	bool bParentEnabled) const
{
	// The background takes LayerId and the content starts one above it. BorderBackgroundColor
	// tints only this box, since the style is handed to the content unchanged.
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), &BorderImage,
		ESlateDrawEffect::None, BorderBackgroundColor * InWidgetStyle.GetColorAndOpacityTint());
	return SCompoundWidget::OnPaint(
		Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bParentEnabled);
}

// SBoxPanel

SBoxPanel::FSlot& SBoxPanel::AddSlot()
{
	// The caller fills in the slot through the returned reference. Until its Widget is set, sizing
	// and arranging skip it.
	Slots.push_back(std::make_unique<FSlot>());
	return *Slots.back();
}

// Sums the children along the stacking direction and takes the largest across it: a vertical panel
// with unpadded children of 100x20 and 60x30 wants 100x50. Fill slots count here with their
// desired size too, although ArrangeChildren later gives them a share of the free space instead.
FVector2D SBoxPanel::ComputeDesiredSize(float) const
{
	double Along = 0.0;
	double Across = 0.0;
	for (const auto& Slot : Slots)
	{
		if (!Slot->Widget || Slot->Widget->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D Child = Slot->Widget->GetDesiredSize() + Slot->SlotPadding.GetDesiredSize();
		Along += bVertical ? Child.Y : Child.X;
		Across = std::max(Across, bVertical ? Child.X : Child.Y);
	}
	return bVertical ? FVector2D(Across, Along) : FVector2D(Along, Across);
}

// Works in two passes. The first adds up the space that is already spoken for and the fill
// weights; the second walks a cursor along the panel and gives each slot its place. The weights
// must be complete before any share can be computed.
void SBoxPanel::ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const
{
	// Keeps the desired size read in the first pass, so the second pass places the child with the
	// same figure that went into Fixed.
	struct FEntry
	{
		const FSlot* Slot;
		FVector2D Desired;
	};
	std::vector<FEntry> Entries;
	double Fixed = 0.0;
	double Weights = 0.0;
	for (const auto& Slot : Slots)
	{
		if (!Slot->Widget || Slot->Widget->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D Desired = Slot->Widget->GetDesiredSize();
		const FMargin& Pad = Slot->SlotPadding;
		// Padding is taken off before the free space is shared, for fill slots as well.
		Fixed += bVertical ? Pad.Top + Pad.Bottom : Pad.Left + Pad.Right;
		if (Slot->SizeParam.SizeRule == ESlateSizeRule::Fill)
		{
			// A negative weight counts as zero. The share below clamps the same way, which keeps
			// the shares adding up to Left.
			Weights += std::max(0.0f, Slot->SizeParam.Value);
		}
		else
		{
			Fixed += bVertical ? Desired.Y : Desired.X;
		}
		Entries.push_back({Slot.get(), Desired});
	}
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// Space for the fill slots. With height 300, Fixed 100 and weights 1 and 3 they get 50 and
	// 150. When the fixed part is larger than the panel this is 0: fill slots shrink to nothing
	// and the others run on past the end.
	const double Left = std::max(0.0, (bVertical ? Size.Y : Size.X) - Fixed);
	double Cursor = 0.0;
	for (const FEntry& Entry : Entries)
	{
		const FSlot& Slot = *Entry.Slot;
		const FMargin& Pad = Slot.SlotPadding;
		const bool bFill = Slot.SizeParam.SizeRule == ESlateSizeRule::Fill;
		// The test avoids a division by zero when there are no fill slots or their weights are all
		// zero.
		const double Share = Weights > 0.0 ? Left * std::max(0.0f, Slot.SizeParam.Value) / Weights : 0.0;
		FVector2D Offset;
		FVector2D ChildSize;
		if (bVertical)
		{
			Cursor += Pad.Top;
			const double Height = bFill ? Share : Entry.Desired.Y;
			// Across the stacking direction a slot spans the whole panel, so padding and alignment
			// are resolved against the panel's width.
			const SlatePrivate::FAxisPlacement X =
				SlatePrivate::AlignChild(Size.X, Pad.Left, Pad.Right, Entry.Desired.X, Slot.HAlignment);
			double Y = Cursor;
			double H = Height;
			// Alignment along the stacking direction matters only in a fill slot, whose share can
			// differ from the child's desired height; any other slot is exactly that height. The
			// paddings passed are zero because the cursor accounts for them already.
			if (Slot.VAlignment != VAlign_Fill && bFill)
			{
				const SlatePrivate::FAxisPlacement Inner =
					SlatePrivate::AlignChild(Height, 0.0, 0.0, Entry.Desired.Y, Slot.VAlignment);
				Y += Inner.Offset;
				H = Inner.Size;
			}
			Offset = FVector2D(X.Offset, Y);
			ChildSize = FVector2D(X.Size, H);
			// Advances by the slot's Height, not by the child's aligned H; otherwise a small child
			// in a large fill slot would pull the next slot up into the free space.
			Cursor += Height + Pad.Bottom;
		}
		else
		{
			// The same steps as the vertical branch with the axes swapped; a change to one branch
			// needs its counterpart in the other.
			Cursor += Pad.Left;
			const double Width = bFill ? Share : Entry.Desired.X;
			const SlatePrivate::FAxisPlacement Y =
				SlatePrivate::AlignChild(Size.Y, Pad.Top, Pad.Bottom, Entry.Desired.Y, Slot.VAlignment);
			double X = Cursor;
			double W = Width;
			if (Slot.HAlignment != HAlign_Fill && bFill)
			{
				const SlatePrivate::FAxisPlacement Inner =
					SlatePrivate::AlignChild(Width, 0.0, 0.0, Entry.Desired.X, Slot.HAlignment);
				X += Inner.Offset;
				W = Inner.Size;
			}
			Offset = FVector2D(X, Y.Offset);
			ChildSize = FVector2D(W, Y.Size);
			Cursor += Width + Pad.Right;
		}
		ArrangedChildren.push_back({Slot.Widget, AllottedGeometry.MakeChild(Offset, ChildSize)});
	}
}

int32 SBoxPanel::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
	bool bParentEnabled) const
{
	std::vector<FArrangedWidget> Children;
	ArrangeChildren(AllottedGeometry, Children);
	// Slots lie one after another, so the children share a starting layer and a long list does not
	// use up a layer for each child.
	return PaintArranged(Children, Args, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled, false);
}

// STextBlock

void STextBlock::Construct(const FArguments& InArgs)
{
	Text = InArgs._Text;
	Font = InArgs._Font;
	ColorAndOpacity = InArgs._ColorAndOpacity;
}

FVector2D STextBlock::ComputeDesiredSize(float) const
{
	const FSlateFontMeasure Measure;
	if (Text.empty())
	{
		// Empty text still claims the height of a line, so a layout does not jump when the text is
		// filled in later. Measure would return zero for both axes.
		return FVector2D(0.0, Measure.GetMaxCharacterHeight(Font));
	}
	return Measure.Measure(Text, Font);
}

int32 STextBlock::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool) const
{
	FSlateDrawElement::MakeText(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Text, Font,
		ESlateDrawEffect::None, ColorAndOpacity * InWidgetStyle.GetColorAndOpacityTint());
	// Only one layer was used, so a sibling may start from the next one.
	return LayerId;
}

// SEditableTextBox

namespace
{
constexpr char32_t PasswordBullet = U'\u2022';
// Linear colours: a dark field with a lighter edge that turns blue with the focus.
const FLinearColor FieldFill(0.01f, 0.013f, 0.02f, 1.0f);
const FLinearColor FieldEdge(0.12f, 0.14f, 0.18f, 1.0f);
const FLinearColor FieldEdgeFocused(0.3f, 0.5f, 1.0f, 1.0f);
const FLinearColor FieldText(0.85f, 0.85f, 0.8f, 1.0f);
const FLinearColor FieldHint(0.22f, 0.23f, 0.26f, 1.0f);

// Keys whose presses type a character (that arrives as a character event).
bool IsTypingKey(const FKey& Key)
{
	// Built once, on the first call, and reused by later key presses.
	static const std::vector<FKey> Typing = []
	{
		std::vector<FKey> Keys = {EKeys::SpaceBar, EKeys::Add, EKeys::Subtract, EKeys::Multiply, EKeys::Divide,
			EKeys::Decimal, EKeys::Hyphen, EKeys::Equals, EKeys::Comma, EKeys::Period, EKeys::Slash, EKeys::Semicolon,
			EKeys::Apostrophe, EKeys::LeftBracket, EKeys::RightBracket, EKeys::Backslash, EKeys::Tilde};
		for (const FKey& Key :
			{EKeys::A, EKeys::B, EKeys::C, EKeys::D, EKeys::E, EKeys::F, EKeys::G, EKeys::H, EKeys::I, EKeys::J,
				EKeys::K, EKeys::L, EKeys::M, EKeys::N, EKeys::O, EKeys::P, EKeys::Q, EKeys::R, EKeys::S, EKeys::T,
				EKeys::U, EKeys::V, EKeys::W, EKeys::X, EKeys::Y, EKeys::Z, EKeys::Zero, EKeys::One, EKeys::Two,
				EKeys::Three, EKeys::Four, EKeys::Five, EKeys::Six, EKeys::Seven, EKeys::Eight, EKeys::Nine,
				EKeys::NumPadZero, EKeys::NumPadOne, EKeys::NumPadTwo, EKeys::NumPadThree, EKeys::NumPadFour,
				EKeys::NumPadFive, EKeys::NumPadSix, EKeys::NumPadSeven, EKeys::NumPadEight, EKeys::NumPadNine})
		{
			Keys.push_back(Key);
		}
		return Keys;
	}();
	return std::find(Typing.begin(), Typing.end(), Key) != Typing.end();
}
} // namespace

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	SetText(InArgs._Text);
	HintText = InArgs._HintText;
	Font = InArgs._Font;
	bIsPassword = InArgs._IsPassword;
}

// Text comes in and goes out as UTF-8 but is stored as code points, so Caret and the edits below
// count code points and cannot split a multi-byte sequence. The caret goes to the end.
// OnTextChanged is not called, so a handler may set the text without triggering itself.
void SEditableTextBox::SetText(std::string InText)
{
	Text = DecodeUtf8(InText);
	Caret = static_cast<int32>(Text.size());
}

std::string SEditableTextBox::GetText() const
{
	return SlatePrivate::EncodeUtf8(Text);
}

// Gives one bullet for each code point, so a caret index means the same position in the masked and
// in the real text.
std::u32string SEditableTextBox::GetDisplayedCodePoints() const
{
	return bIsPassword ? std::u32string(Text.size(), PasswordBullet) : Text;
}

// Called after an edit, once both Text and Caret are up to date, so a handler that replaces the
// text through SetText has its caret position kept. The handler gets the real text, in a password
// field too.
void SEditableTextBox::NotifyChanged()
{
	if (OnTextChanged)
	{
		OnTextChanged(GetText());
	}
}

FVector2D SEditableTextBox::ComputeDesiredSize(float) const
{
	const FSlateFontMeasure Measure;
	// The hint counts even while there is text, so the field does not change width when the first
	// character replaces it. A password is measured as its bullets, as it is drawn.
	const double Width =
		std::max({double(MinDesiredWidth), Measure.Measure(SlatePrivate::EncodeUtf8(GetDisplayedCodePoints()), Font).X,
			Measure.Measure(HintText, Font).X});
	return FVector2D(Width, Measure.GetMaxCharacterHeight(Font)) + TextPadding.GetDesiredSize();
}

int32 SEditableTextBox::OnPaint(const FPaintArgs&, const FGeometry& AllottedGeometry, const FSlateRect&,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool) const
{
	const FLinearColor& Tint = InWidgetStyle.GetColorAndOpacityTint();
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const bool bFocused = HasKeyboardFocus();
	// A one-pixel edge around the fill.
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), WhiteBrush(),
		ESlateDrawEffect::None, (bFocused ? FieldEdgeFocused : FieldEdge) * Tint);
	// Shares the layer of the edge. The renderer sorts stably by layer, so this box covers the
	// edge only because it is added after it. The size is clamped for fields narrower than the two
	// edge pixels.
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
		AllottedGeometry.ToPaintGeometry(
			FVector2D(1.0, 1.0), FVector2D(std::max(0.0, Size.X - 2.0), std::max(0.0, Size.Y - 2.0))),
		WhiteBrush(), ESlateDrawEffect::None, FieldFill * Tint);

	const UFont* CanvasFont = Font.GetCanvasFont();
	const double Room = std::max(0.0, Size.X - TextPadding.Left - TextPadding.Right);
	const FVector2D TextOrigin(TextPadding.Left, TextPadding.Top);
	// Without a font the height and all character widths are zero, and the code below still runs.
	const double LineHeight = CanvasFont ? CanvasFont->GetMaxCharHeight() : 0.0;
	if (Text.empty())
	{
		FSlateDrawElement::MakeText(OutDrawElements, LayerId + 1,
			AllottedGeometry.ToPaintGeometry(TextOrigin, FVector2D(Room, LineHeight)), HintText, Font,
			ESlateDrawEffect::None, FieldHint * Tint);
		// An empty field still shows a caret, at the start of the hint.
		if (bFocused)
		{
			FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1,
				AllottedGeometry.ToPaintGeometry(TextOrigin, FVector2D(1.0, LineHeight)), WhiteBrush(),
				ESlateDrawEffect::None, FieldText * Tint);
		}
		return LayerId + 1;
	}
	// Widths add up (no kerning), so the window around the caret comes from prefix sums.
	const std::u32string Shown = GetDisplayedCodePoints();
	// Prefix[N] is the width of the first N characters, so the width from A up to B is Prefix[B] -
	// Prefix[A]. Widths 8, 10 and 6 give 0, 8, 18, 24.
	std::vector<double> Prefix(Shown.size() + 1, 0.0);
	for (size_t Index = 0; Index < Shown.size(); ++Index)
	{
		Prefix[Index + 1] = Prefix[Index] + (CanvasFont ? CanvasFont->GetCharWidth(Shown[Index]) : 0.0);
	}
	// Painting is const and cannot correct Caret, so a local copy is brought into range.
	const size_t CaretAt = std::min(static_cast<size_t>(std::max(Caret, 0)), Shown.size());
	size_t First = 0;
	// Drops characters from the left until the text up to the caret fits. With ten characters of
	// width 10, Room 45 and the caret at the end, First stops at 6, as 100 - 60 = 40 fits and 50
	// does not.
	while (First < CaretAt && Prefix[CaretAt] - Prefix[First] > Room)
	{
		++First;
	}
	size_t Last = CaretAt;
	// Fills what room is left with whole characters after the caret. In the same text with the
	// caret at 2, First stays 0 and Last stops at 4.
	while (Last < Shown.size() && Prefix[Last + 1] - Prefix[First] <= Room)
	{
		++Last;
	}
	FSlateDrawElement::MakeText(OutDrawElements, LayerId + 1,
		AllottedGeometry.ToPaintGeometry(TextOrigin, FVector2D(Room, LineHeight)),
		SlatePrivate::EncodeUtf8(Shown.substr(First, Last - First)), Font, ESlateDrawEffect::None, FieldText * Tint);
	if (bFocused)
	{
		// Measured from the first visible character, so the caret moves with the scrolled text.
		const double CaretX = TextPadding.Left + Prefix[CaretAt] - Prefix[First];
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1,
			AllottedGeometry.ToPaintGeometry(FVector2D(CaretX, TextPadding.Top), FVector2D(1.0, LineHeight)),
			WhiteBrush(), ESlateDrawEffect::None, FieldText * Tint);
	}
	return LayerId + 1;
}

FReply SEditableTextBox::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	// The caret goes to the end wherever the click lands; the pointer position is not used.
	Caret = static_cast<int32>(Text.size());
	return FReply::Handled().SetUserFocus(SharedThis(this));
}

// Applies editing keys at the caret. A handled reply keeps the key from the parent widgets and the
// game, and it is given even when the key changes nothing, such as BackSpace at the start;
// OnTextChanged is called only after a real edit.
FReply SEditableTextBox::OnKeyDown(const FGeometry&, const FKeyEvent& InKeyEvent)
{
	const FKey& Key = InKeyEvent.GetKey();
	const int32 Length = static_cast<int32>(Text.size());
	Caret = std::clamp(Caret, 0, Length);
	if (Key == EKeys::BackSpace)
	{
		if (Caret > 0)
		{
			Text.erase(static_cast<size_t>(Caret - 1), 1);
			--Caret;
			NotifyChanged();
		}
	}
	else if (Key == EKeys::Delete)
	{
		if (Caret < Length)
		{
			Text.erase(static_cast<size_t>(Caret), 1);
			NotifyChanged();
		}
	}
	else if (Key == EKeys::Left)
	{
		Caret = std::max(0, Caret - 1);
	}
	else if (Key == EKeys::Right)
	{
		Caret = std::min(Length, Caret + 1);
	}
	else if (Key == EKeys::Home)
	{
		Caret = 0;
	}
	else if (Key == EKeys::End)
	{
		Caret = Length;
	}
	else if (!IsTypingKey(Key))
	{
		// Keys without a use here go on to the parent widgets and then to the game. Typing keys do
		// not come this way: they count as handled, so typing a letter does not also trigger what
		// the game has bound to it, and the letter itself is inserted by OnKeyChar.
		return FReply::Unhandled();
	}
	return FReply::Handled();
}

FReply SEditableTextBox::OnKeyChar(const FGeometry&, const FCharacterEvent& InCharacterEvent)
{
	// The test below also refuses surrogates and values above 0x10FFFF, which are no characters
	// and have no UTF-8 form for GetText to return.
	const char32_t Character = InCharacterEvent.GetCharacter();
	// Control characters are taken but never typed; BackSpace and the rest arrive as keys.
	if (Character >= 32 && Character != 127 && Character <= 0x10FFFF && !(Character >= 0xD800 && Character <= 0xDFFF))
	{
		Caret = std::clamp(Caret, 0, static_cast<int32>(Text.size()));
		Text.insert(static_cast<size_t>(Caret), 1, Character);
		++Caret;
		NotifyChanged();
	}
	return FReply::Handled();
}

// SButton

void SButton::Construct(const FArguments& InArgs)
{
	OnClicked = InArgs._OnClicked;
	ChildSlot.Padding(FMargin(12.0f, 4.0f)).HAlign(HAlign_Center).VAlign(VAlign_Center);
}

int32 SButton::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
	bool bParentEnabled) const
{
	// A pressed button is darkened to 60 percent, so a channel of 0.5 becomes 0.3; alpha stays as
	// it is.
	const FLinearColor Face = bIsPressed
		? FLinearColor(ButtonColor.R * 0.6f, ButtonColor.G * 0.6f, ButtonColor.B * 0.6f, ButtonColor.A)
		: ButtonColor;
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), WhiteBrush(),
		ESlateDrawEffect::None, Face * InWidgetStyle.GetColorAndOpacityTint());
	return SCompoundWidget::OnPaint(
		Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bParentEnabled);
}

FReply SButton::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton)
	{
		return FReply::Unhandled();
	}
	// The press only arms the button. The capture brings the release here even when the pointer
	// has left the button by then, so bIsPressed does not stay set.
	bIsPressed = true;
	return FReply::Handled().CaptureMouse(SharedThis(this));
}

// A click is a press and a release of the left button, both on this widget.
FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	// A release without a press of its own is refused, so dragging onto the button from elsewhere
	// does not click it.
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !bIsPressed)
	{
		return FReply::Unhandled();
	}
	// Reset before OnClicked runs, so the handler finds the button already released.
	bIsPressed = false;
	FReply Reply = FReply::Handled().ReleaseMouseCapture();
	// Letting go outside the button cancels the click, but the capture is given up either way.
	if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()) && OnClicked)
	{
		// The handler may remove this button; the caller holds it for the rest of the event.
		const FReply Clicked = OnClicked();
		// Only the handler's focus request is passed on; other requests in its reply are dropped.
		if (Clicked.ShouldSetFocus())
		{
			Reply.SetUserFocus(Clicked.GetFocusRecipient());
		}
	}
	return Reply;
}
