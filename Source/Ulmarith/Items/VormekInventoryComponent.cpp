/*
 * Wraps the list rules of VormekInventory.h around one replicated list held by an actor component.
 * Those rules decide whether a change fits; this code adds who may make it and when it is sent.
 * ReplaceSlots and AddItem ask for a network update at once, the other changes wait for ordinary
 * replication.
 */
#include "Items/VormekInventoryComponent.h"

#include "Items/VormekInventory.h"

#include "GameFramework/Actor.h"

UVormekInventoryComponent::UVormekInventoryComponent()
{
	PrimaryComponentTick.bCanEverTick = false;
	SetComponentTickEnabled(false);
	SetIsReplicated(true);
}

void UVormekInventoryComponent::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_CONDITION(UVormekInventoryComponent, Slots, COND_OwnerOnly);
}

// False without an owner too, so ReplaceSlots and AddItem may use GetOwner() unchecked once this
// has passed.
bool UVormekInventoryComponent::HasAuthorityOwner() const
{
	const AActor* Owner = GetOwner();
	return Owner && Owner->GetLocalRole() == ROLE_Authority;
}

bool UVormekInventoryComponent::ReplaceSlots(const std::vector<FVormekInventorySlot>& NewSlots)
{
	if (!HasAuthorityOwner() || !VormekItems::IsValidInventory(NewSlots))
	{
		return false;
	}
	Slots = NewSlots;
	GetOwner()->ForceNetUpdate();
	return true;
}

bool UVormekInventoryComponent::AddSlotEntry(const FVormekInventorySlot& Entry)
{
	// The authority test stands first so that && keeps the list rule from changing Slots on a
	// client.
	return HasAuthorityOwner() && VormekItems::AddSlotEntry(Slots, Entry);
}

bool UVormekInventoryComponent::AddItem(int32 ItemId, int32 Quantity, int32 MaxStack, int32 Capacity)
{
	if (!HasAuthorityOwner() || !VormekItems::AddItemToBag(Slots, ItemId, Quantity, MaxStack, Capacity))
	{
		return false;
	}
	GetOwner()->ForceNetUpdate();
	return true;
}

bool UVormekInventoryComponent::RemoveSlotEntry(int32 Container, int32 Slot)
{
	return HasAuthorityOwner() && VormekItems::RemoveSlotEntry(Slots, Container, Slot);
}

bool UVormekInventoryComponent::ConsumeBagItems(int32 ItemId, int32 Count)
{
	return VormekItems::ConsumeBagItems(Slots, ItemId, Count);
}
