/*
 * Builds a sign-in form in code, as a known widget tree for the layout, input and screenshot
 * tests. NativeOnInitialized creates the widgets, nests them and binds the button, whose click
 * raises Clicks and fills the status line. The sizes and paddings set here are the source of the
 * coordinates those tests expect, so the two must change together.
 */
#pragma once

#include "Slate/Components.h"
#include "Slate/UserWidget.h"

// A sign-in form like the game's older connect panel: a centred 560 x 320 border with a title, a
// line of text, account and password fields, a row of an address field and a button, and a status.
class UTestSignInPanel : public UUserWidget
{
	DECLARE_CLASS(UTestSignInPanel, UUserWidget)

public:
	// These stay null until NativeOnInitialized has run. They are public so that tests can reach
	// the widgets directly.
	UCanvasPanel* Canvas = nullptr;
	UBorder* Panel = nullptr;
	UTextBlock* Title = nullptr;
	UTextBlock* Description = nullptr;
	UEditableTextBox* Account = nullptr;
	UEditableTextBox* Password = nullptr;
	UEditableTextBox* Address = nullptr;
	UButton* Connect = nullptr;
	UTextBlock* Status = nullptr;
	int32 Clicks = 0;

	void HandleConnectClicked()
	{
		++Clicks;
		Status->SetText("Signing in...");
	}

protected:
	void NativeOnInitialized() override
	{
		UUserWidget::NativeOnInitialized();
		Canvas = WidgetTree->ConstructWidget<UCanvasPanel>(UCanvasPanel::StaticClass(), FName("Canvas"));
		Panel = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("Panel"));
		UVerticalBox* Layout = WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("Layout"));
		Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Title"));
		Description = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Description"));
		Account = WidgetTree->ConstructWidget<UEditableTextBox>(UEditableTextBox::StaticClass(), FName("Account"));
		Password = WidgetTree->ConstructWidget<UEditableTextBox>(UEditableTextBox::StaticClass(), FName("Password"));
		UHorizontalBox* Row = WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("Row"));
		Address = WidgetTree->ConstructWidget<UEditableTextBox>(UEditableTextBox::StaticClass(), FName("Address"));
		Connect = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("Connect"));
		UTextBlock* Label = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Label"));
		Status = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("Status"));

		WidgetTree->RootWidget = Canvas;
		UCanvasPanelSlot* PanelSlot = Canvas->AddChildToCanvas(Panel);
		// A point anchor at the parent's middle and an alignment of one half centre the panel: in
		// 800 x 600 the anchor is (400, 300), and half of 560 x 320 less gives a top left of (120,
		// 140).
		PanelSlot->SetAnchors(FAnchors(0.5f, 0.5f));
		PanelSlot->SetAlignment(FVector2D(0.5, 0.5));
		PanelSlot->SetPosition(FVector2D(0.0, 0.0));
		PanelSlot->SetSize(FVector2D(560.0, 320.0));
		Panel->SetBrushColor(FLinearColor(0.025f, 0.035f, 0.055f, 0.94f));
		// Leaves 560 - 2 * 24 = 512 units of width for the content, which starts at (144, 164) in
		// an 800 x 600 viewport.
		Panel->SetPadding(FMargin(24.0f));
		Panel->SetContent(Layout);
		Layout->AddChildToVerticalBox(Title);
		Layout->AddChildToVerticalBox(Description);
		Layout->AddChildToVerticalBox(Account);
		Layout->AddChildToVerticalBox(Password);
		Layout->AddChildToVerticalBox(Row);
		Layout->AddChildToVerticalBox(Status);
		Title->SetText("Game server");
		Description->SetText("Sign in to connect.");
		Account->SetHintText("Account");
		Password->SetHintText("Password");
		Password->SetIsPassword(true);
		UHorizontalBoxSlot* AddressSlot = Row->AddChildToHorizontalBox(Address);
		// The address field takes the width that the automatically sized button and the paddings
		// leave.
		AddressSlot->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 1.0f));
		// No left padding, so the field lines up with the ones above. Its 8 on the right and the
		// button's 8 on the left make a gap of 16.
		AddressSlot->SetPadding(FMargin(0.0f, 8.0f, 8.0f, 8.0f));
		Address->SetText("127.0.0.1:7777");
		Address->SetHintText("host:port");
		UHorizontalBoxSlot* ButtonSlot = Row->AddChildToHorizontalBox(Connect);
		ButtonSlot->SetPadding(FMargin(8.0f));
		Connect->SetContent(Label);
		Label->SetText("Connect");
		Connect->OnClicked.AddUObject(this, &UTestSignInPanel::HandleConnectClicked);
	}
};
