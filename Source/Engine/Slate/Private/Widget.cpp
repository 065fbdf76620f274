/*
 * Keeps the tree of UWidget objects and their slate widgets in step. TakeWidget builds the slate
 * widget on first demand; until then changes to visibility and slots are only stored, and
 * afterwards they are passed on at once. A parent link has two ends, the panel's Slots and the
 * child's Slot, and AddChild and RemoveChild change both together.
 */
#include "Slate/Widget.h"

#include "Slate/SlateApplication.h"

#include <algorithm>

// UWidget

std::shared_ptr<SWidget> UWidget::TakeWidget()
{
	if (!MyWidget)
	{
		MyWidget = RebuildWidget();
		// Must follow the assignment, because it does nothing while MyWidget is null. For a panel
		// it also applies the slots.
		SynchronizeProperties();
	}
	return MyWidget;
}

UPanelWidget* UWidget::GetParent() const
{
	return Slot ? Slot->Parent : nullptr;
}

void UWidget::RemoveFromParent()
{
	if (UPanelWidget* Parent = GetParent())
	{
		Parent->RemoveChild(this);
	}
}

void UWidget::SetVisibility(ESlateVisibility InVisibility)
{
	Visibility = InVisibility;
	if (MyWidget)
	{
		MyWidget->SetVisibility(ToSlateVisibility(Visibility));
	}
}

void UWidget::SetKeyboardFocus()
{
	FSlateApplication::Get().SetKeyboardFocus(TakeWidget());
}

bool UWidget::HasKeyboardFocus() const
{
	return MyWidget && MyWidget->HasKeyboardFocus();
}

void UWidget::SynchronizeProperties()
{
	if (MyWidget)
	{
		MyWidget->SetVisibility(ToSlateVisibility(Visibility));
	}
}

// UPanelSlot

void UPanelSlot::SynchronizeParent()
{
	if (Parent)
	{
		Parent->SynchronizeSlots();
	}
}

// UPanelWidget

bool UPanelWidget::IsSelfOrParent(const UWidget* Widget) const
{
	// Starts at the panel itself and climbs, so AddChild can refuse content that would close a
	// loop.
	for (const UWidget* Ancestor = this; Ancestor; Ancestor = Ancestor->GetParent())
	{
		if (Ancestor == Widget)
		{
			return true;
		}
	}
	return false;
}

UPanelSlot* UPanelWidget::AddChild(UWidget* Content)
{
	// A refusal here comes before Content is detached, so it keeps its old place.
	if (!Content || (!bCanHaveMultipleChildren && !Slots.empty()) || IsSelfOrParent(Content))
	{
		return nullptr;
	}
	// A widget has a single Slot, so it leaves its old panel first. Adding a child of this same
	// panel again moves it to the end.
	Content->RemoveFromParent();
	UPanelSlot* NewSlot = NewObject<UPanelSlot>(this, GetSlotClass());
	if (!NewSlot)
	{
		return nullptr;
	}
	NewSlot->Parent = this;
	NewSlot->Content = Content;
	Content->Slot = NewSlot;
	Slots.push_back(NewSlot);
	SynchronizeSlots();
	return NewSlot;
}

bool UPanelWidget::RemoveChild(UWidget* Content)
{
	const auto Found = std::find_if(
		Slots.begin(), Slots.end(), [Content](const UPanelSlot* Slot) { return Slot->Content == Content; });
	if (!Content || Found == Slots.end())
	{
		return false;
	}
	// Saved first, since erasing invalidates the iterator.
	UPanelSlot* Removed = *Found;
	Slots.erase(Found);
	Content->Slot = nullptr;
	Removed->Parent = nullptr;
	Removed->Content = nullptr;
	Removed->MarkAsGarbage();
	SynchronizeSlots();
	return true;
}

void UPanelWidget::ClearChildren()
{
	while (!Slots.empty())
	{
		// Taking the last one each time spares the vector from shifting the rest.
		RemoveChild(Slots.back()->Content);
	}
}

UWidget* UPanelWidget::GetChildAt(int32 Index) const
{
	return Index >= 0 && Index < GetChildrenCount() ? Slots[static_cast<size_t>(Index)]->Content : nullptr;
}

std::vector<UWidget*> UPanelWidget::GetAllChildren() const
{
	std::vector<UWidget*> Children;
	for (const UPanelSlot* Slot : Slots)
	{
		Children.push_back(Slot->Content);
	}
	return Children;
}

bool UPanelWidget::HasChild(const UWidget* Content) const
{
	// Reads the child's own link instead of searching Slots; only direct children count.
	return Content && Content->Slot && Content->Slot->Parent == this;
}

void UPanelWidget::SynchronizeSlots()
{
	if (MyWidget)
	{
		ApplySlots();
	}
}

void UPanelWidget::SynchronizeProperties()
{
	UWidget::SynchronizeProperties();
	SynchronizeSlots();
}

// UContentWidget

UPanelSlot* UContentWidget::SetContent(UWidget* Content)
{
	if (Content && IsSelfOrParent(Content))
	{
		return nullptr;
	}
	if (UWidget* Previous = GetContent())
	{
		if (Previous == Content)
		{
			// Setting the same content again keeps its slot, and with it the slot's settings.
			return GetContentSlot();
		}
		RemoveChild(Previous);
	}
	return Content ? AddChild(Content) : nullptr;
}
