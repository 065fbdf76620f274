#pragma once

#include "Slate/SWidget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Children placed by anchors, offsets and alignment, painted in Z order (then in the order added),
// each over the ones before it.
class SConstraintCanvas : public SWidget
{
public:
	struct FSlot
	{
		std::shared_ptr<SWidget> Widget;
		// With point anchors: Left, Top = position and Right, Bottom = size. With stretched
		// anchors: the distances from the anchors to the edges.
		FMargin Offset = FMargin(0.0f, 0.0f, 100.0f, 30.0f);
		FAnchors Anchors;
		// The fraction of the child's size that lies before its position.
		FVector2D Alignment;
		// Takes the child's desired size instead of the offsets' size.
		bool bAutoSize = false;
		int32 ZOrder = 0;
	};

	SLATE_BEGIN_ARGS(SConstraintCanvas) {}
	SLATE_END_ARGS()
	void Construct(const FArguments&) {}

	FSlot& AddSlot(std::shared_ptr<SWidget> Widget);
	void ClearChildren() { Slots.clear(); }
	int32 NumSlots() const { return static_cast<int32>(Slots.size()); }

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;
	FVector2D ComputeDesiredSize(float) const override;
	void ArrangeChildren(
		const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const override;

private:
	std::vector<std::unique_ptr<FSlot>> Slots;
};

// A brush under one child, with padding around the child.
class SBorder : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBorder) {}
	SLATE_END_ARGS()
	void Construct(const FArguments& InArgs);

	void SetContent(std::shared_ptr<SWidget> InContent) { ChildSlot[std::move(InContent)]; }
	void SetPadding(const FMargin& InPadding) { ChildSlot.Padding(InPadding); }
	void SetHAlign(EHorizontalAlignment InAlignment) { ChildSlot.HAlign(InAlignment); }
	void SetVAlign(EVerticalAlignment InAlignment) { ChildSlot.VAlign(InAlignment); }
	// Copied; the default is the core style's "WhiteBrush".
	void SetBorderImage(const FSlateBrush& InBrush) { BorderImage = InBrush; }
	void SetBorderBackgroundColor(const FLinearColor& InColor) { BorderBackgroundColor = InColor; }
	const FLinearColor& GetBorderBackgroundColor() const { return BorderBackgroundColor; }

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;

private:
	FSlateBrush BorderImage;
	FLinearColor BorderBackgroundColor = FLinearColor::White;
};

// Children side by side along one axis: automatic ones get their desired size, filling ones share
// what is left by weight; across the axis each child is aligned in the box's full thickness.
class SBoxPanel : public SWidget
{
public:
	struct FSlot
	{
		std::shared_ptr<SWidget> Widget;
		FMargin SlotPadding;
		FSlateChildSize SizeParam;
		EHorizontalAlignment HAlignment = HAlign_Fill;
		EVerticalAlignment VAlignment = VAlign_Fill;

		FSlot& operator[](std::shared_ptr<SWidget> InWidget)
		{
			Widget = std::move(InWidget);
			return *this;
		}
		FSlot& Padding(const FMargin& InPadding)
		{
			SlotPadding = InPadding;
			return *this;
		}
		FSlot& HAlign(EHorizontalAlignment InAlignment)
		{
			HAlignment = InAlignment;
			return *this;
		}
		FSlot& VAlign(EVerticalAlignment InAlignment)
		{
			VAlignment = InAlignment;
			return *this;
		}
		FSlot& AutoSize()
		{
			SizeParam = FSlateChildSize(ESlateSizeRule::Automatic);
			return *this;
		}
		FSlot& FillSize(float Weight)
		{
			SizeParam = FSlateChildSize(ESlateSizeRule::Fill, Weight);
			return *this;
		}
	};

	FSlot& AddSlot();
	void ClearChildren() { Slots.clear(); }
	int32 NumSlots() const { return static_cast<int32>(Slots.size()); }

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;
	FVector2D ComputeDesiredSize(float) const override;
	void ArrangeChildren(
		const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& ArrangedChildren) const override;

protected:
	explicit SBoxPanel(bool bInVertical) : bVertical(bInVertical) {}

private:
	bool bVertical;
	std::vector<std::unique_ptr<FSlot>> Slots;
};

class SVerticalBox : public SBoxPanel
{
public:
	SVerticalBox() : SBoxPanel(true) {}
	SLATE_BEGIN_ARGS(SVerticalBox) {}
	SLATE_END_ARGS()
	void Construct(const FArguments&) {}
};

class SHorizontalBox : public SBoxPanel
{
public:
	SHorizontalBox() : SBoxPanel(false) {}
	SLATE_BEGIN_ARGS(SHorizontalBox) {}
	SLATE_END_ARGS()
	void Construct(const FArguments&) {}
};

// One text in one font and colour, as big as it measures.
class STextBlock : public SWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock) : _Font(FSlateFontInfo()), _ColorAndOpacity(FLinearColor::White) {}
	SLATE_ARGUMENT(std::string, Text)
	SLATE_ARGUMENT(FSlateFontInfo, Font)
	SLATE_ARGUMENT(FLinearColor, ColorAndOpacity)
	SLATE_END_ARGS()
	void Construct(const FArguments& InArgs);

	void SetText(std::string InText) { Text = std::move(InText); }
	const std::string& GetText() const { return Text; }
	void SetFont(const FSlateFontInfo& InFont) { Font = InFont; }
	const FSlateFontInfo& GetFont() const { return Font; }
	void SetColorAndOpacity(const FLinearColor& InColor) { ColorAndOpacity = InColor; }

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;
	// The measured text; an empty text is one line high.
	FVector2D ComputeDesiredSize(float) const override;

private:
	std::string Text;
	FSlateFontInfo Font;
	FLinearColor ColorAndOpacity = FLinearColor::White;
};

// A one-line text field: a click gives it the keyboard focus; typed characters (32 and above,
// except 127) go in at the caret; BackSpace, Delete, Left, Right, Home and End edit and move the
// caret. While focused it also takes the presses of the keys that type (letters, digits,
// punctuation, space), so no game binding fires while the player types; Enter, Escape, Tab,
// function keys and every release go on. The hint shows while the text is empty. In password mode
// every character is painted as a bullet; the text itself is unchanged. A text wider than the
// field shows the part around the caret.
class SEditableTextBox : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox) : _Font(FSlateFontInfo()), _IsPassword(false) {}
	SLATE_ARGUMENT(std::string, Text)
	SLATE_ARGUMENT(std::string, HintText)
	SLATE_ARGUMENT(FSlateFontInfo, Font)
	SLATE_ARGUMENT(bool, IsPassword)
	SLATE_END_ARGS()
	void Construct(const FArguments& InArgs);

	// Puts the caret at the end.
	void SetText(std::string InText);
	// UTF-8.
	std::string GetText() const;
	void SetHintText(std::string InHintText) { HintText = std::move(InHintText); }
	const std::string& GetHintText() const { return HintText; }
	void SetIsPassword(bool bInIsPassword) { bIsPassword = bInIsPassword; }
	bool IsPassword() const { return bIsPassword; }
	void SetFont(const FSlateFontInfo& InFont) { Font = InFont; }
	// Code points before the caret.
	int32 GetCaretIndex() const { return Caret; }
	// Runs after every change the player makes (typing or deleting).
	void SetOnTextChanged(std::function<void(const std::string&)> InHandler) { OnTextChanged = std::move(InHandler); }

	static constexpr float MinDesiredWidth = 64.0f;
	static constexpr FMargin TextPadding = FMargin(6.0f, 4.0f);

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;
	FVector2D ComputeDesiredSize(float) const override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent) override;
	bool SupportsKeyboardFocus() const override { return true; }

private:
	// What is painted: the text, or one bullet per character in password mode.
	std::u32string GetDisplayedCodePoints() const;
	void NotifyChanged();

	std::u32string Text;
	std::string HintText;
	FSlateFontInfo Font;
	bool bIsPassword = false;
	int32 Caret = 0;
	std::function<void(const std::string&)> OnTextChanged;
};

// A clickable box around one child: a left press inside captures the pointer, and releasing it
// inside runs OnClicked (releasing it outside does not).
class SButton : public SCompoundWidget
{
public:
	using FOnClicked = std::function<FReply()>;

	SLATE_BEGIN_ARGS(SButton) {}
	SLATE_ARGUMENT(FOnClicked, OnClicked)
	SLATE_END_ARGS()
	void Construct(const FArguments& InArgs);

	void SetContent(std::shared_ptr<SWidget> InContent) { ChildSlot[std::move(InContent)]; }
	void SetContentPadding(const FMargin& InPadding) { ChildSlot.Padding(InPadding); }
	void SetOnClicked(FOnClicked InOnClicked) { OnClicked = std::move(InOnClicked); }
	void SetButtonColorAndOpacity(const FLinearColor& InColor) { ButtonColor = InColor; }
	bool IsPressed() const { return bIsPressed; }

	int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect,
		FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle,
		bool bParentEnabled) const override;
	FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	void OnMouseCaptureLost() override { bIsPressed = false; }

private:
	FOnClicked OnClicked;
	FLinearColor ButtonColor = FLinearColor(0.05f, 0.16f, 0.42f, 1.0f);
	bool bIsPressed = false;
};
