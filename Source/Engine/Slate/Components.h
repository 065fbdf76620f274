#pragma once

#include "CoreUObject/Delegates.h"
#include "Slate/Widget.h"

#include <string>

// A child of a canvas panel: hung from anchors, placed by offsets (a position and size for point
// anchors) and aligned on its own size.
class UCanvasPanelSlot : public UPanelSlot
{
	DECLARE_CLASS(UCanvasPanelSlot, UPanelSlot)

public:
	void SetAnchors(const FAnchors& InAnchors);
	const FAnchors& GetAnchors() const { return Anchors; }
	void SetAlignment(const FVector2D& InAlignment);
	const FVector2D& GetAlignment() const { return Alignment; }
	void SetPosition(const FVector2D& InPosition);
	FVector2D GetPosition() const { return FVector2D(Offsets.Left, Offsets.Top); }
	void SetSize(const FVector2D& InSize);
	FVector2D GetSize() const { return FVector2D(Offsets.Right, Offsets.Bottom); }
	void SetOffsets(const FMargin& InOffsets);
	const FMargin& GetOffsets() const { return Offsets; }
	void SetAutoSize(bool bInAutoSize);
	bool GetAutoSize() const { return bAutoSize; }
	void SetZOrder(int32 InZOrder);
	int32 GetZOrder() const { return ZOrder; }

private:
	FMargin Offsets = FMargin(0.0f, 0.0f, 100.0f, 30.0f);
	FAnchors Anchors;
	FVector2D Alignment;
	bool bAutoSize = false;
	int32 ZOrder = 0;
};

// Children placed freely by their canvas slots; lets the pointer through where it has no child.
class UCanvasPanel : public UPanelWidget
{
	DECLARE_CLASS(UCanvasPanel, UPanelWidget)

public:
	UCanvasPanel() { Visibility = ESlateVisibility::SelfHitTestInvisible; }
	UCanvasPanelSlot* AddChildToCanvas(UWidget* Content) { return Cast<UCanvasPanelSlot>(AddChild(Content)); }

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;
	UClass* GetSlotClass() const override { return UCanvasPanelSlot::StaticClass(); }
	void ApplySlots() override;
};

// The core style's white brush tinted by BrushColor under one child, with padding.
class UBorder : public UContentWidget
{
	DECLARE_CLASS(UBorder, UContentWidget)

public:
	void SetBrushColor(const FLinearColor& InBrushColor);
	const FLinearColor& GetBrushColor() const { return BrushColor; }
	void SetPadding(const FMargin& InPadding);
	const FMargin& GetPadding() const { return Padding; }
	void SetHorizontalAlignment(EHorizontalAlignment InAlignment);
	void SetVerticalAlignment(EVerticalAlignment InAlignment);
	void SynchronizeProperties() override;

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;
	void ApplySlots() override;

private:
	FLinearColor BrushColor = FLinearColor::White;
	FMargin Padding = FMargin(4.0f, 2.0f);
	EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
	EVerticalAlignment VerticalAlignment = VAlign_Fill;
};

// A child of a vertical or horizontal box.
class UBoxSlot : public UPanelSlot
{
	DECLARE_CLASS(UBoxSlot, UPanelSlot)

public:
	void SetPadding(const FMargin& InPadding);
	const FMargin& GetPadding() const { return Padding; }
	// Automatic (the child's desired size) or Fill (a share of the room left, by Value).
	void SetSize(const FSlateChildSize& InSize);
	const FSlateChildSize& GetSize() const { return Size; }
	void SetHorizontalAlignment(EHorizontalAlignment InAlignment);
	EHorizontalAlignment GetHorizontalAlignment() const { return HorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InAlignment);
	EVerticalAlignment GetVerticalAlignment() const { return VerticalAlignment; }

private:
	FMargin Padding;
	FSlateChildSize Size;
	EHorizontalAlignment HorizontalAlignment = HAlign_Fill;
	EVerticalAlignment VerticalAlignment = VAlign_Fill;
};

class UVerticalBoxSlot : public UBoxSlot
{
	DECLARE_CLASS(UVerticalBoxSlot, UBoxSlot)
};

class UHorizontalBoxSlot : public UBoxSlot
{
	DECLARE_CLASS(UHorizontalBoxSlot, UBoxSlot)
};

// Children one under the other.
class UVerticalBox : public UPanelWidget
{
	DECLARE_CLASS(UVerticalBox, UPanelWidget)

public:
	UVerticalBox() { Visibility = ESlateVisibility::SelfHitTestInvisible; }
	UVerticalBoxSlot* AddChildToVerticalBox(UWidget* Content) { return Cast<UVerticalBoxSlot>(AddChild(Content)); }

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;
	UClass* GetSlotClass() const override { return UVerticalBoxSlot::StaticClass(); }
	void ApplySlots() override;
};

// Children side by side, left to right.
class UHorizontalBox : public UPanelWidget
{
	DECLARE_CLASS(UHorizontalBox, UPanelWidget)

public:
	UHorizontalBox() { Visibility = ESlateVisibility::SelfHitTestInvisible; }
	UHorizontalBoxSlot* AddChildToHorizontalBox(UWidget* Content)
	{
		return Cast<UHorizontalBoxSlot>(AddChild(Content));
	}

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;
	UClass* GetSlotClass() const override { return UHorizontalBoxSlot::StaticClass(); }
	void ApplySlots() override;
};

// A text in the default font (12 points) and white, unless set.
class UTextBlock : public UWidget
{
	DECLARE_CLASS(UTextBlock, UWidget)

public:
	UTextBlock() { Visibility = ESlateVisibility::SelfHitTestInvisible; }
	void SetText(const std::string& InText);
	const std::string& GetText() const { return Text; }
	void SetFont(const FSlateFontInfo& InFont);
	const FSlateFontInfo& GetFont() const { return Font; }
	void SetColorAndOpacity(const FLinearColor& InColorAndOpacity);
	const FLinearColor& GetColorAndOpacity() const { return ColorAndOpacity; }
	void SynchronizeProperties() override;

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;

private:
	std::string Text;
	FSlateFontInfo Font;
	FLinearColor ColorAndOpacity = FLinearColor::White;
};

// A one-line text field with a hint and a password mode (see SEditableTextBox).
class UEditableTextBox : public UWidget
{
	DECLARE_CLASS(UEditableTextBox, UWidget)

public:
	void SetText(const std::string& InText);
	// What the field holds, typed characters included (never the bullets of password mode).
	const std::string& GetText() const { return Text; }
	void SetHintText(const std::string& InHintText);
	const std::string& GetHintText() const { return HintText; }
	void SetIsPassword(bool bInIsPassword);
	bool GetIsPassword() const { return bIsPassword; }
	void SetFont(const FSlateFontInfo& InFont);
	void SynchronizeProperties() override;

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;

private:
	std::string Text;
	std::string HintText;
	FSlateFontInfo Font;
	bool bIsPassword = false;
};

// A clickable box around one child; OnClicked runs when a left press inside is released inside.
class UButton : public UContentWidget
{
	DECLARE_CLASS(UButton, UContentWidget)

public:
	TMulticastDelegate<> OnClicked;

protected:
	std::shared_ptr<SWidget> RebuildWidget() override;
	void ApplySlots() override;
};
