#pragma once

#include "Slate/DrawElements.h"
#include "Slate/Events.h"
#include "Slate/SlateTypes.h"

#include <memory>
#include <vector>

class SWidget;

// A widget together with the geometry its parent gave it this frame.
struct FArrangedWidget
{
	std::shared_ptr<SWidget> Widget;
	FGeometry Geometry;
};

// The base of every widget: shared ownership (parents and the viewport hold their children by
// shared pointer), a visibility, a desired size, the arrangement of its children, painting into an
// element list and the input events. Layout is computed when asked (no caching): trees are small.
// Painting and hit tests use the same ArrangeChildren, so what is hit is what was painted.
class SWidget : public std::enable_shared_from_this<SWidget>
{
public:
	SWidget() = default;
	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;
	virtual ~SWidget() = default;

	// Paints the widget (nothing while collapsed or hidden); returns the highest layer it used.
	int32 Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const;
	// Paints the widget's own elements and its children's; returns the highest layer used.
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const = 0;

	// The size the widget would like, in slate units; zero while collapsed.
	FVector2D GetDesiredSize() const;
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const = 0;
	// The children that take part this frame (collapsed ones are left out), with their geometry.
	virtual void ArrangeChildren(
		const FGeometry& /*AllottedGeometry*/, std::vector<FArrangedWidget>& /*ArrangedChildren*/) const
	{
	}

	// Input. The application offers pointer events to the widgets under the pointer, the innermost
	// first, and key events to the widget with the keyboard focus and then its parents, until one
	// answers Handled.
	virtual FReply OnMouseButtonDown(const FGeometry& /*MyGeometry*/, const FPointerEvent& /*MouseEvent*/)
	{
		return FReply::Unhandled();
	}
	virtual FReply OnMouseButtonUp(const FGeometry& /*MyGeometry*/, const FPointerEvent& /*MouseEvent*/)
	{
		return FReply::Unhandled();
	}
	virtual FReply OnMouseMove(const FGeometry& /*MyGeometry*/, const FPointerEvent& /*MouseEvent*/)
	{
		return FReply::Unhandled();
	}
	virtual FReply OnKeyDown(const FGeometry& /*MyGeometry*/, const FKeyEvent& /*InKeyEvent*/)
	{
		return FReply::Unhandled();
	}
	virtual FReply OnKeyUp(const FGeometry& /*MyGeometry*/, const FKeyEvent& /*InKeyEvent*/)
	{
		return FReply::Unhandled();
	}
	virtual FReply OnKeyChar(const FGeometry& /*MyGeometry*/, const FCharacterEvent& /*InCharacterEvent*/)
	{
		return FReply::Unhandled();
	}
	virtual bool SupportsKeyboardFocus() const { return false; }
	virtual void OnFocusReceived() {}
	virtual void OnFocusLost() {}
	// The pointer capture was taken away (the widget left the viewport, the application shut down).
	virtual void OnMouseCaptureLost() {}
	bool HasKeyboardFocus() const;
	bool HasMouseCapture() const;

	void SetVisibility(EVisibility InVisibility) { Visibility = InVisibility; }
	EVisibility GetVisibility() const { return Visibility; }
	// The geometry of the widget's last paint (empty before it was painted).
	const FGeometry& GetCachedGeometry() const { return CachedGeometry; }

protected:
	template <typename T>
	std::shared_ptr<T> SharedThis(T* This)
	{
		return std::static_pointer_cast<T>(This->shared_from_this());
	}
	template <typename T>
	std::shared_ptr<const T> SharedThis(const T* This) const
	{
		return std::static_pointer_cast<const T>(This->shared_from_this());
	}

private:
	EVisibility Visibility = EVisibility::Visible;
	mutable FGeometry CachedGeometry;
};

// The arguments every widget takes in its declaration.
template <typename ArgsType>
struct TSlateBaseNamedArgs
{
	EVisibility _Visibility = EVisibility::Visible;

	ArgsType& Visibility(EVisibility InVisibility)
	{
		_Visibility = InVisibility;
		return static_cast<ArgsType&>(*this);
	}
};

// Declares a widget's construction arguments:
//
//     SLATE_BEGIN_ARGS(SVormekLoadingScreen) {}
//         SLATE_ARGUMENT(TWeakObjectPtr<UVormekLoadingScreenSubsystem>, Owner)
//     SLATE_END_ARGS()
//     void Construct(const FArguments& InArgs); // reads InArgs._Owner
//
// and SNew(SVormekLoadingScreen).Owner(this) makes one (a std::shared_ptr).
#define SLATE_BEGIN_ARGS(WidgetType)                                                                                   \
public:                                                                                                                \
	struct FArguments : public TSlateBaseNamedArgs<FArguments>                                                         \
	{                                                                                                                  \
		using WidgetArgsType = FArguments;                                                                             \
		FArguments()

#define SLATE_ARGUMENT(ArgType, ArgName)                                                                               \
	ArgType _##ArgName{};                                                                                              \
	WidgetArgsType& ArgName(ArgType InArg)                                                                             \
	{                                                                                                                  \
		_##ArgName = std::move(InArg);                                                                                 \
		return *this;                                                                                                  \
	}

#define SLATE_END_ARGS()                                                                                               \
	}                                                                                                                  \
	;

template <typename WidgetType>
struct TSlateDecl
{
	// Lower precedence than the argument calls, so SNew(W).A(1).B(2) builds the arguments first.
	std::shared_ptr<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) const
	{
		std::shared_ptr<WidgetType> Widget = std::make_shared<WidgetType>();
		Widget->SetVisibility(InArgs._Visibility);
		Widget->Construct(InArgs);
		return Widget;
	}
};

#define SNew(WidgetType) TSlateDecl<WidgetType>() <<= typename WidgetType::FArguments()

// A widget with one child slot, the base of widgets built from others or that only paint.
// Without a child its desired size is its slot's padding, and it paints nothing of its own.
class SCompoundWidget : public SWidget
{
public:
	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;
	FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	void ArrangeChildren(
		const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const override;

protected:
	struct FCompoundSlot
	{
		std::shared_ptr<SWidget> Widget;
		FMargin SlotPadding;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;

		FCompoundSlot& operator[](std::shared_ptr<SWidget> InWidget)
		{
			Widget = std::move(InWidget);
			return *this;
		}
		FCompoundSlot& Padding(const FMargin& InPadding)
		{
			SlotPadding = InPadding;
			return *this;
		}
		FCompoundSlot& HAlign(EHorizontalAlignment InAlignment)
		{
			HAlignment = InAlignment;
			return *this;
		}
		FCompoundSlot& VAlign(EVerticalAlignment InAlignment)
		{
			VAlignment = InAlignment;
			return *this;
		}
	};
	FCompoundSlot ChildSlot;
};
