#pragma once

// The replicated inventory of a player character: one flat list of bag, equipment and storage
// entries. Only the server changes it, and only whole and valid: every operation is all or
// nothing. The owning client sees the list through replication.

#include "Framework/VormekNetTypes.h"
#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "GameFramework/ActorComponent.h"
#include "Net/Replication.h"

#include <vector>

class UVormekInventoryComponent : public UActorComponent
{
	DECLARE_CLASS(UVormekInventoryComponent, UActorComponent)

public:
	UVormekInventoryComponent();

	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;

	const std::vector<FVormekInventorySlot>& GetSlots() const { return Slots; }

	// The operations below need an owner with authority; on a client they return false.
	// Takes the whole list when VormekItems::IsValidInventory accepts it and sends it at once.
	bool ReplaceSlots(const std::vector<FVormekInventorySlot>& NewSlots);
	// Appends one valid entry at a free place of a list under 200 entries (restores, one by one).
	bool AddSlotEntry(const FVormekInventorySlot& Entry);
	// VormekItems::AddItemToBag on the list; a success is sent at once.
	bool AddItem(int32 ItemId, int32 Quantity, int32 MaxStack, int32 Capacity);
	// Removes the first entry at that place.
	bool RemoveSlotEntry(int32 Container, int32 Slot);
	// Takes Count units of the item from the bag, last entries first. Its caller holds authority.
	bool ConsumeBagItems(int32 ItemId, int32 Count);

protected:
	// Replicated to the owning client only.
	std::vector<FVormekInventorySlot> Slots;

private:
	bool HasAuthorityOwner() const;
};
