#pragma once

#include "Slate/Widget.h"

class APlayerController;
class UGameViewportClient;

// The widgets of one user widget: they are created in it (it owns them) and RootWidget is the top
// of the hierarchy the user widget shows.
class UWidgetTree : public UObject
{
	DECLARE_CLASS(UWidgetTree, UObject)

public:
	// Null when the class is not a T.
	template <typename T>
	T* ConstructWidget(UClass* WidgetClass = T::StaticClass(), FName WidgetName = NAME_None)
	{
		return NewObject<T>(this, WidgetClass, WidgetName);
	}

	UWidget* RootWidget = nullptr;

	// A widget of this tree by name; null when none has it.
	UWidget* FindWidget(FName Name) const;
};

// A widget made of other widgets, built in code in NativeOnInitialized and shown over the game
// viewport with AddToViewport:
//
//     UVormekConnectWidget* Panel = CreateWidget<UVormekConnectWidget>(this);
//     Panel->AddToViewport(20);
//
// It lets the pointer through where none of its widgets lies (SelfHitTestInvisible). It leaves
// the viewport when removed, when its owner goes or when it is destroyed.
class UUserWidget : public UWidget
{
	DECLARE_CLASS(UUserWidget, UWidget)

public:
	UUserWidget() { Visibility = ESlateVisibility::SelfHitTestInvisible; }

	UWidgetTree* WidgetTree = nullptr;

	// Creates the tree and runs NativeOnInitialized, once; CreateWidget does this.
	bool Initialize();

	// Shows the widget over the viewport of its game instance at that Z order (higher is on top and
	// takes the pointer first). Nothing (a warning) without a viewport or when it is shown already
	// or sits in a panel.
	void AddToViewport(int32 ZOrder = 0);
	// Takes it off the viewport (or out of its panel).
	void RemoveFromParent() override;
	bool IsInViewport() const;

	APlayerController* GetOwningPlayer() const;
	void SetOwningPlayer(APlayerController* InOwningPlayer);
	// Whether the widget itself can take the keyboard focus (off by default; its fields can).
	void SetIsFocusable(bool bInIsFocusable) { bIsFocusable = bInIsFocusable; }
	bool IsFocusable() const { return bIsFocusable; }

	void BeginDestroy() override;

protected:
	// Runs once, after the tree exists; the place to build the widgets.
	virtual void NativeOnInitialized() {}
	std::shared_ptr<SWidget> RebuildWidget() override;

private:
	UGameViewportClient* FindGameViewport() const;

	TWeakObjectPtr<APlayerController> OwningPlayer;
	TWeakObjectPtr<UGameViewportClient> ShownIn;
	bool bInitialized = false;
	bool bIsFocusable = false;
};

// A new user widget of UserWidgetClass, initialised. The owner is a player controller (which then
// owns it and is its owning player), a game instance, a world (its game instance owns it) or
// another object. Null, with a warning, for a null owner or a class that is not a user widget.
UUserWidget* CreateWidgetOfClass(UObject* OwningObject, UClass* UserWidgetClass, FName WidgetName = NAME_None);

template <typename T = UUserWidget>
T* CreateWidget(UObject* OwningObject, UClass* UserWidgetClass = T::StaticClass(), FName WidgetName = NAME_None)
{
	if (!UserWidgetClass || !UserWidgetClass->IsChildOf(T::StaticClass()))
	{
		return nullptr;
	}
	return static_cast<T*>(CreateWidgetOfClass(OwningObject, UserWidgetClass, WidgetName));
}
