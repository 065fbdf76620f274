#pragma once

#include "CoreUObject/Object.h"
#include "Slate/SWidget.h"

#include <memory>
#include <vector>

class UPanelSlot;
class UPanelWidget;

// A widget object's visibility; the same values as EVisibility.
enum class ESlateVisibility : uint8
{
	Visible,
	Collapsed,
	Hidden,
	HitTestInvisible,
	SelfHitTestInvisible
};

inline EVisibility ToSlateVisibility(ESlateVisibility Visibility)
{
	return static_cast<EVisibility>(Visibility);
}

// The object side of a widget: it keeps the properties, builds its slate widget the first time it
// is asked (TakeWidget) and pushes every later property change into it. Widgets are owned by their
// widget tree (their outer); a panel refers to its children through slots.
class UWidget : public UObject
{
	DECLARE_CLASS(UWidget, UObject)

public:
	// The slate widget, built on the first call.
	std::shared_ptr<SWidget> TakeWidget();
	// Null until built.
	const std::shared_ptr<SWidget>& GetCachedWidget() const { return MyWidget; }

	// The slot in the parent panel; null for a root.
	UPanelSlot* Slot = nullptr;
	UPanelWidget* GetParent() const;
	virtual void RemoveFromParent();

	void SetVisibility(ESlateVisibility InVisibility);
	ESlateVisibility GetVisibility() const { return Visibility; }

	// Gives the keyboard focus to the widget (builds it); nothing for a widget that cannot take it.
	void SetKeyboardFocus();
	bool HasKeyboardFocus() const;

	// Pushes the properties into the built widget.
	virtual void SynchronizeProperties();

protected:
	virtual std::shared_ptr<SWidget> RebuildWidget() = 0;

	ESlateVisibility Visibility = ESlateVisibility::Visible;
	std::shared_ptr<SWidget> MyWidget;
};

// Where a child sits in its panel; the panel's kind of slot adds the layout properties.
class UPanelSlot : public UObject
{
	DECLARE_CLASS(UPanelSlot, UObject)

public:
	UPanelWidget* Parent = nullptr;
	UWidget* Content = nullptr;

protected:
	// After a layout property changed.
	void SynchronizeParent();
};

// A widget with children, each in a slot of the panel's kind (owned by the panel).
class UPanelWidget : public UWidget
{
	DECLARE_CLASS(UPanelWidget, UWidget)

public:
	// Moves Content here from any panel it was in. Null for a null widget, for the panel itself or
	// one of its parents, or when the panel holds one child only and has it already.
	UPanelSlot* AddChild(UWidget* Content);
	bool RemoveChild(UWidget* Content);
	void ClearChildren();
	int32 GetChildrenCount() const { return static_cast<int32>(Slots.size()); }
	UWidget* GetChildAt(int32 Index) const;
	std::vector<UWidget*> GetAllChildren() const;
	bool HasChild(const UWidget* Content) const;
	const std::vector<UPanelSlot*>& GetSlots() const { return Slots; }
	bool CanHaveMultipleChildren() const { return bCanHaveMultipleChildren; }

	// Rebuilds the built widget's children from the slots.
	void SynchronizeSlots();
	void SynchronizeProperties() override;

protected:
	virtual UClass* GetSlotClass() const = 0;
	// A panel inside its own child would lay itself out for ever.
	bool IsSelfOrParent(const UWidget* Widget) const;
	// Called with the widget built: replace its children by the slots' widgets.
	virtual void ApplySlots() = 0;

	std::vector<UPanelSlot*> Slots;
	bool bCanHaveMultipleChildren = true;
};

// A panel of one child, its content.
class UContentWidget : public UPanelWidget
{
	DECLARE_CLASS(UContentWidget, UPanelWidget)

public:
	UContentWidget() { bCanHaveMultipleChildren = false; }
	// Replaces the content (null removes it); refused like AddChild.
	UPanelSlot* SetContent(UWidget* Content);
	UWidget* GetContent() const { return Slots.empty() ? nullptr : Slots.front()->Content; }
	UPanelSlot* GetContentSlot() const { return Slots.empty() ? nullptr : Slots.front(); }

protected:
	UClass* GetSlotClass() const override { return UPanelSlot::StaticClass(); }
};
