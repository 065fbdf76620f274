#include "Slate/Components.h"

#include "Slate/CoreWidgets.h"

// UCanvasPanelSlot

void UCanvasPanelSlot::SetAnchors(const FAnchors& InAnchors)
{
	Anchors = InAnchors;
	SynchronizeParent();
}

void UCanvasPanelSlot::SetAlignment(const FVector2D& InAlignment)
{
	Alignment = InAlignment;
	SynchronizeParent();
}

void UCanvasPanelSlot::SetPosition(const FVector2D& InPosition)
{
	Offsets.Left = float(InPosition.X);
	Offsets.Top = float(InPosition.Y);
	SynchronizeParent();
}

void UCanvasPanelSlot::SetSize(const FVector2D& InSize)
{
	Offsets.Right = float(InSize.X);
	Offsets.Bottom = float(InSize.Y);
	SynchronizeParent();
}

void UCanvasPanelSlot::SetOffsets(const FMargin& InOffsets)
{
	Offsets = InOffsets;
	SynchronizeParent();
}

void UCanvasPanelSlot::SetAutoSize(bool bInAutoSize)
{
	bAutoSize = bInAutoSize;
	SynchronizeParent();
}

void UCanvasPanelSlot::SetZOrder(int32 InZOrder)
{
	ZOrder = InZOrder;
	SynchronizeParent();
}

// UCanvasPanel

std::shared_ptr<SWidget> UCanvasPanel::RebuildWidget()
{
	return SNew(SConstraintCanvas);
}

void UCanvasPanel::ApplySlots()
{
	const auto Canvas = std::static_pointer_cast<SConstraintCanvas>(MyWidget);
	Canvas->ClearChildren();
	for (UPanelSlot* PanelSlot : Slots)
	{
		const UCanvasPanelSlot* CanvasSlot = static_cast<const UCanvasPanelSlot*>(PanelSlot);
		SConstraintCanvas::FSlot& Target = Canvas->AddSlot(PanelSlot->Content->TakeWidget());
		Target.Offset = CanvasSlot->GetOffsets();
		Target.Anchors = CanvasSlot->GetAnchors();
		Target.Alignment = CanvasSlot->GetAlignment();
		Target.bAutoSize = CanvasSlot->GetAutoSize();
		Target.ZOrder = CanvasSlot->GetZOrder();
	}
}

// UBorder

void UBorder::SetBrushColor(const FLinearColor& InBrushColor)
{
	BrushColor = InBrushColor;
	SynchronizeProperties();
}

void UBorder::SetPadding(const FMargin& InPadding)
{
	Padding = InPadding;
	SynchronizeProperties();
}

void UBorder::SetHorizontalAlignment(EHorizontalAlignment InAlignment)
{
	HorizontalAlignment = InAlignment;
	SynchronizeProperties();
}

void UBorder::SetVerticalAlignment(EVerticalAlignment InAlignment)
{
	VerticalAlignment = InAlignment;
	SynchronizeProperties();
}

std::shared_ptr<SWidget> UBorder::RebuildWidget()
{
	return SNew(SBorder);
}

void UBorder::SynchronizeProperties()
{
	if (!MyWidget)
	{
		return;
	}
	UContentWidget::SynchronizeProperties();
	const auto Border = std::static_pointer_cast<SBorder>(MyWidget);
	Border->SetBorderBackgroundColor(BrushColor);
	Border->SetPadding(Padding);
	Border->SetHAlign(HorizontalAlignment);
	Border->SetVAlign(VerticalAlignment);
}

void UBorder::ApplySlots()
{
	UWidget* Content = GetContent();
	std::static_pointer_cast<SBorder>(MyWidget)->SetContent(Content ? Content->TakeWidget() : nullptr);
}

// UBoxSlot

void UBoxSlot::SetPadding(const FMargin& InPadding)
{
	Padding = InPadding;
	SynchronizeParent();
}

void UBoxSlot::SetSize(const FSlateChildSize& InSize)
{
	Size = InSize;
	SynchronizeParent();
}

void UBoxSlot::SetHorizontalAlignment(EHorizontalAlignment InAlignment)
{
	HorizontalAlignment = InAlignment;
	SynchronizeParent();
}

void UBoxSlot::SetVerticalAlignment(EVerticalAlignment InAlignment)
{
	VerticalAlignment = InAlignment;
	SynchronizeParent();
}

namespace
{
void ApplyBoxSlots(SBoxPanel& Box, const std::vector<UPanelSlot*>& Slots)
{
	Box.ClearChildren();
	for (UPanelSlot* PanelSlot : Slots)
	{
		const UBoxSlot* BoxSlot = static_cast<const UBoxSlot*>(PanelSlot);
		SBoxPanel::FSlot& Target = Box.AddSlot()[PanelSlot->Content->TakeWidget()]
									   .Padding(BoxSlot->GetPadding())
									   .HAlign(BoxSlot->GetHorizontalAlignment())
									   .VAlign(BoxSlot->GetVerticalAlignment());
		Target.SizeParam = BoxSlot->GetSize();
	}
}
} // namespace

// UVerticalBox, UHorizontalBox

std::shared_ptr<SWidget> UVerticalBox::RebuildWidget()
{
	return SNew(SVerticalBox);
}

void UVerticalBox::ApplySlots()
{
	ApplyBoxSlots(*std::static_pointer_cast<SBoxPanel>(MyWidget), Slots);
}

std::shared_ptr<SWidget> UHorizontalBox::RebuildWidget()
{
	return SNew(SHorizontalBox);
}

void UHorizontalBox::ApplySlots()
{
	ApplyBoxSlots(*std::static_pointer_cast<SBoxPanel>(MyWidget), Slots);
}

// UTextBlock

void UTextBlock::SetText(const std::string& InText)
{
	Text = InText;
	SynchronizeProperties();
}

void UTextBlock::SetFont(const FSlateFontInfo& InFont)
{
	Font = InFont;
	SynchronizeProperties();
}

void UTextBlock::SetColorAndOpacity(const FLinearColor& InColorAndOpacity)
{
	ColorAndOpacity = InColorAndOpacity;
	SynchronizeProperties();
}

std::shared_ptr<SWidget> UTextBlock::RebuildWidget()
{
	return SNew(STextBlock);
}

void UTextBlock::SynchronizeProperties()
{
	if (!MyWidget)
	{
		return;
	}
	UWidget::SynchronizeProperties();
	const auto Block = std::static_pointer_cast<STextBlock>(MyWidget);
	Block->SetText(Text);
	Block->SetFont(Font);
	Block->SetColorAndOpacity(ColorAndOpacity);
}

// UEditableTextBox

void UEditableTextBox::SetText(const std::string& InText)
{
	Text = InText;
	SynchronizeProperties();
}

void UEditableTextBox::SetHintText(const std::string& InHintText)
{
	HintText = InHintText;
	SynchronizeProperties();
}

void UEditableTextBox::SetIsPassword(bool bInIsPassword)
{
	bIsPassword = bInIsPassword;
	SynchronizeProperties();
}

void UEditableTextBox::SetFont(const FSlateFontInfo& InFont)
{
	Font = InFont;
	SynchronizeProperties();
}

std::shared_ptr<SWidget> UEditableTextBox::RebuildWidget()
{
	std::shared_ptr<SEditableTextBox> Field = SNew(SEditableTextBox);
	// What the player types lands in Text, so GetText and later property pushes agree with it.
	TWeakObjectPtr<UEditableTextBox> Weak(this);
	Field->SetOnTextChanged(
		[Weak](const std::string& NewText)
		{
			if (UEditableTextBox* Box = Weak.Get())
			{
				Box->Text = NewText;
			}
		});
	return Field;
}

void UEditableTextBox::SynchronizeProperties()
{
	if (!MyWidget)
	{
		return;
	}
	UWidget::SynchronizeProperties();
	const auto Field = std::static_pointer_cast<SEditableTextBox>(MyWidget);
	if (Field->GetText() != Text)
	{
		Field->SetText(Text);
	}
	Field->SetHintText(HintText);
	Field->SetIsPassword(bIsPassword);
	Field->SetFont(Font);
}

// UButton

std::shared_ptr<SWidget> UButton::RebuildWidget()
{
	TWeakObjectPtr<UButton> Weak(this);
	return SNew(SButton).OnClicked(
		[Weak]
		{
			if (UButton* Button = Weak.Get())
			{
				Button->OnClicked.Broadcast();
			}
			return FReply::Handled();
		});
}

void UButton::ApplySlots()
{
	UWidget* Content = GetContent();
	std::static_pointer_cast<SButton>(MyWidget)->SetContent(Content ? Content->TakeWidget() : nullptr);
}
