// The character's items: the inventory, the item state, the worn totals and the item requests.
// Every request copies the inventory, lets one rule function change the copy and commits the
// whole copy through the component, so a refusal leaves everything as it was.
#include "Character/VormekCharacter.h"

#include "Combat/VormekStatus.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekGamble.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItemMoves.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItemUse.h"

#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// Carries out item requests and then applies what follows from them: totals, life, timers,
// replication and a save, each only after the inventory change has gone through. CanChangeItems
// guards the requests and is asked again inside CommitInventory. UseInventoryItem decides by the
// item's definition what using it means and passes wearable items on to the equip request. Picking
// up adds straight to the component and removes the dropped item only afterwards.
constexpr int64 BagExpansionSeconds = 2592000;
// Reach of a pick-up: horizontal distance and height difference.
constexpr double PickUpReachSquared = 90000.0;
constexpr double PickUpHeight = 250.0;

int64 NowUnixSeconds()
{
	return FDateTime::UtcNow().ToUnixTimestamp();
}

// Distances stay squared, so the limit of 90000 means 300 units. An item 200 away on both X and Y
// gives 80000 and is in reach; 220 on both gives 96800 and is not. The squared distance is filled
// in either way.
bool IsWithinPickUpReach(const FVector& From, const FVector& Item, double& OutDistanceSquared)
{
	const double DX = Item.X - From.X;
	const double DY = Item.Y - From.Y;
	OutDistanceSquared = DX * DX + DY * DY;
	return OutDistanceSquared <= PickUpReachSquared && std::abs(Item.Z - From.Z) <= PickUpHeight;
}
} // namespace

// Two clocks run here: timed effects end by Now, while the bag expansion ends by UTC seconds. A
// bag time of 0 means no expansion, and a set one ends in the very second it names. Nothing is
// sent or saved unless something ended.
void AVormekCharacter::TickItemState(double Now)
{
	bool bChanged = RemoveExpiredTimedEffects(ItemState.Buffs, Now) > 0;
	if (ItemState.BagUntilUnix >= 1 && FDateTime::UtcNow().ToUnixTimestamp() >= ItemState.BagUntilUnix)
	{
		ItemState.BagUntilUnix = 0;
		bChanged = true;
	}
	if (bChanged)
	{
		UpdateMovementSpeed();
		ForceNetUpdate();
		RequestCharacterSave();
	}
}

const std::vector<FVormekInventorySlot>& AVormekCharacter::GetInventorySlots() const
{
	// The method returns a reference, so the empty list has to be static to outlive the call.
	static const std::vector<FVormekInventorySlot> None;
	return Inventory ? Inventory->GetSlots() : None;
}

int32 AVormekCharacter::GetBagCapacity() const
{
	// The current time goes into the answer, so callers ask for it afresh with each request rather
	// than keeping it.
	return VormekItems::GetBagCapacity(ItemState, NowUnixSeconds());
}

bool AVormekCharacter::CanChangeItems() const
{
	// During a zone change the state already sent to the next zone must stay the only copy, and
	// after the final save nothing would carry a change any more.
	if (!HasAuthority() || !Inventory || bTravelling || bFinalSaveMade || bRestoreBlocked || IsActorBeingDestroyed())
	{
		return false;
	}
	// A character whose restore has begun must wait until its state is ready; one that never began
	// a restore may change items at once.
	return !bRestoreStarted || bStateReady;
}

bool AVormekCharacter::CommitInventory(const std::vector<FVormekInventorySlot>& Slots)
{
	// The gate comes first and also proves that Inventory is not null. Callers must hold back
	// every side effect until this returns true.
	return CanChangeItems() && Inventory->ReplaceSlots(Slots);
}

void AVormekCharacter::RecomputeEquipmentStats()
{
	// The totals are renewed before the speed and the maximums are worked out again below.
	EquipmentStats = VormekItemSets::RecomputeEquipmentStats(GetInventorySlots());
	UpdateHeldItemsFromInventory();
	UpdateMovementSpeed();
	Vitals.MaxHealth = GetMaxHp();
	// Life is cut to the new maximum but never raised. At 500 of 500, taking off an item worth 100
	// leaves 400 of 400, and wearing it again gives 400 of 500. The Tp pair follows the same rule
	// in its own Health fields.
	Vitals.Health = std::min(Vitals.Health, Vitals.MaxHealth);
	Tp.MaxHealth = GetMaxTp();
	Tp.Health = std::min(Tp.Health, Tp.MaxHealth);
	UE_LOG(LogTemp, Display, "Vormek items: character %lld wears damage %d-%d, defense %d, life +%d", CharacterId,
		EquipmentStats.DamageMin, EquipmentStats.DamageMax, EquipmentStats.Defense, EquipmentStats.MaxHpBonus);
	// Replication notifies do not run on the server by themselves, so it is called by hand.
	OnRep_Vitals();
	ForceNetUpdate();
}

// An entry in the weapon slot decides alone, even when its item is unknown and the answer is 0.
// Only without such an entry does the first held item with a nonzero LegacyType count.
int32 AVormekCharacter::GetWeaponRange() const
{
	const FVormekItemCatalog& Catalog = VormekItems::GetItemCatalog();
	if (Inventory)
	{
		if (const FVormekInventorySlot* Weapon = VormekItems::FindSlotEntry(
				GetInventorySlots(), int32(EVormekItemContainer::Equipment), int32(EVormekEquipSlot::Weapon)))
		{
			const FVormekItemDef* Item = Catalog.FindItem(Weapon->ItemId);
			return Item ? Item->Range : 0;
		}
	}
	for (const int32 Held : HeldItems)
	{
		if (const FVormekItemDef* Item = Catalog.FindItem(Held); Item && Item->LegacyType != 0)
		{
			return Item->Range;
		}
	}
	return 0;
}

void AVormekCharacter::ServerEquip_Implementation(int32 BagSlot)
{
	if (!Inventory || Vitals.Health <= 0 || !CanChangeItems())
	{
		return;
	}
	// This is a copy: if the rule or the commit refuses, it is simply dropped and the worn items
	// stay as they were.
	std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
	std::string Error;
	if (VormekItems::EquipFromBag(
			Slots, BagSlot, Level, VormekItems::GetItemCatalog(), Error, VormekItems::GetTribeMaskBit(ClassId)) &&
		CommitInventory(Slots))
	{
		RecomputeEquipmentStats();
		RequestCharacterSave();
		return;
	}
	// Error is empty when the rule agreed but the commit refused, hence the general message.
	ClientShowMessage(Error.empty() ? std::string("Nao foi possivel equipar") : Error);
}

void AVormekCharacter::ServerUnequip_Implementation(uint8 EquipSlot)
{
	// EquipSlot is unsigned, so the upper bound is the only one to check before it is used as a
	// place.
	if (!Inventory || Vitals.Health <= 0 || EquipSlot >= VormekItems::EquipmentPlaces || !CanChangeItems())
	{
		return;
	}
	std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
	std::string Error;
	if (VormekItems::UnequipToBag(Slots, EquipSlot, GetBagCapacity(), Error) && CommitInventory(Slots))
	{
		RecomputeEquipmentStats();
		RequestCharacterSave();
		return;
	}
	ClientShowMessage(Error.empty() ? std::string("Nao foi possivel tirar") : Error);
}

void AVormekCharacter::ServerMoveItem_Implementation(
	uint8 FromContainer, int32 FromSlot, uint8 ToContainer, int32 ToSlot)
{
	if (!Inventory || Vitals.Health <= 0 || !CanChangeItems())
	{
		return;
	}
	std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
	std::string Error;
	if (VormekItems::MoveItem(Slots, FromContainer, FromSlot, ToContainer, ToSlot, Level, GetBagCapacity(),
			VormekItems::GetItemCatalog(), Error, VormekItems::GetTribeMaskBit(ClassId)) &&
		CommitInventory(Slots))
	{
		const uint8 Worn = uint8(EVormekItemContainer::Equipment);
		// A move between other containers cannot change what is worn, so the totals are worked out
		// again only when equipment is on one side.
		if (FromContainer == Worn || ToContainer == Worn)
		{
			RecomputeEquipmentStats();
		}
		ForceNetUpdate();
		RequestCharacterSave();
		return;
	}
	// Unlike equipping, a refusal without a text stays silent here, and so it does for splitting
	// and storage transfers.
	if (!Error.empty())
	{
		ClientShowMessage(Error);
	}
}

void AVormekCharacter::ServerSplitItem_Implementation(int32 FromSlot, int32 ToSlot, int32 Amount)
{
	if (!Inventory || Vitals.Health <= 0 || !CanChangeItems())
	{
		return;
	}
	std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
	std::string Error;
	if (VormekItems::SplitStack(Slots, FromSlot, ToSlot, Amount, GetBagCapacity(), Error) && CommitInventory(Slots))
	{
		ForceNetUpdate();
		RequestCharacterSave();
		return;
	}
	if (!Error.empty())
	{
		ClientShowMessage(Error);
	}
}

void AVormekCharacter::ServerQuickTransferStorage_Implementation(uint8 FromContainer, int32 FromSlot)
{
	// Quick transfers do nothing, without a message, while the personal shop is open or a trade
	// partner is set.
	if (!Inventory || Vitals.Health <= 0 || bPersonalShopOpen || TradePartner.Get() || !CanChangeItems())
	{
		return;
	}
	std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
	std::string Error;
	if (VormekItems::TransferBagStorage(
			Slots, FromContainer, FromSlot, GetBagCapacity(), VormekItems::StoragePlaces, Error) &&
		CommitInventory(Slots))
	{
		ForceNetUpdate();
		RequestCharacterSave();
		return;
	}
	if (!Error.empty())
	{
		ClientShowMessage(Error);
	}
}

void AVormekCharacter::ServerUseBagItem_Implementation(int32 BagSlot)
{
	UseInventoryItem(BagSlot);
}

void AVormekCharacter::ServerUseItem_Implementation(int32 ItemId)
{
	if (Inventory)
	{
		for (const FVormekInventorySlot& Entry : GetInventorySlots())
		{
			if (Entry.Container == int32(EVormekItemContainer::Bag) && Entry.ItemId == ItemId)
			{
				UseInventoryItem(Entry.Slot);
				// The loop has to end here, since using the item may replace the very slots it is
				// walking through.
				return;
			}
		}
	}
	ClientShowMessage("Acabou esse item");
}

// The item's definition chooses the branch: bag expansion, gamble bag, consumable, then wearable.
// Anything else is refused and not used up.
void AVormekCharacter::UseInventoryItem(int32 BagSlot)
{
	if (!Inventory || Vitals.Health <= 0 || !CanChangeItems())
	{
		return;
	}
	const FVormekItemCatalog& Catalog = VormekItems::GetItemCatalog();
	const FVormekInventorySlot* Entry =
		VormekItems::FindSlotEntry(GetInventorySlots(), int32(EVormekItemContainer::Bag), BagSlot);
	// Item points into the catalog and stays usable after a commit; Entry points into the live
	// slots and must not be read after one.
	const FVormekItemDef* Item = Entry ? Catalog.FindItem(Entry->ItemId) : nullptr;
	const int32 Capacity = GetBagCapacity();
	// A slot beyond the present capacity cannot be used, which keeps items on an expired page out
	// of play until they are moved or the bag is renewed.
	if (BagSlot < 0 || BagSlot >= Capacity)
	{
		ClientShowMessage("A expansao expirou; mova o item para a primeira pagina ou renove a bolsa");
		return;
	}

	if (Item && Item->HasCode(VormekItems::BagExpansionCode))
	{
		if (Level < Item->Level)
		{
			ClientShowMessage(Printf("Precisa do nivel %d", Item->Level));
			return;
		}
		std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
		FVormekInventorySlot* Bag = VormekItems::FindSlotEntry(Slots, int32(EVormekItemContainer::Bag), BagSlot);
		// Bag cannot be null: Item was found through an entry in this same slot, and Slots is a
		// fresh copy of the same list.
		if (--Bag->Quantity <= 0)
		{
			VormekItems::RemoveSlotEntry(Slots, int32(EVormekItemContainer::Bag), BagSlot);
		}
		if (CommitInventory(Slots))
		{
			// Adds 30 days of 86400 seconds to the later of now and the present end. With 10 days
			// left the result is 40 days; a lapsed or unset time starts from now. It follows the
			// commit, so time is granted only once the item is paid.
			ItemState.BagUntilUnix = std::max(NowUnixSeconds(), ItemState.BagUntilUnix) + BagExpansionSeconds;
			ForceNetUpdate();
			RequestCharacterSave();
			ClientShowMessage("Bolsa ativada: 48 espacos por mais 30 dias");
		}
		return;
	}

	if (Item && Item->HasCode(VormekItems::GambleBagCode))
	{
		std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
		FVormekGamblePrize Prize;
		std::string Error;
		// The rule works on the copy, so the prize is announced only after the commit has made it
		// real.
		if (GetGambleRules().OpenGambleBag(Slots, BagSlot, Level, Capacity, Catalog, RandomStream, Prize, Error) &&
			CommitInventory(Slots))
		{
			ForceNetUpdate();
			RequestCharacterSave();
			ClientShowMessage(Printf("Recebido: %s x%d", Catalog.GetItemName(Prize.ItemId), Prize.Quantity));
			return;
		}
		ClientShowMessage(Error.empty() ? std::string("Nao foi possivel abrir esta caixa") : Error);
		return;
	}

	if (Item && Item->IsUsableConsumable())
	{
		std::vector<FVormekInventorySlot> Slots = GetInventorySlots();
		// Life, TP, cooldown and effects are worked on as copies too, so a refused commit leaves
		// no healing and no cooldown behind.
		FVormekVitals Life = Vitals;
		FVormekVitals Mana = Tp;
		double CooldownEnd = ItemCooldownUntil;
		std::vector<FVormekStatus> Buffs = ItemState.Buffs;
		std::string Error;
		if (VormekItems::UseConsumable(
				Slots, BagSlot, Level, GetWorldSeconds(), CooldownEnd, Life, Mana, Catalog, Error, &Buffs) &&
			CommitInventory(Slots))
		{
			const FVormekVitals LifeBefore = Vitals;
			const FVormekVitals TpBefore = Tp;
			Vitals = Life;
			Tp = Mana;
			ItemCooldownUntil = CooldownEnd;
			ItemState.ItemReadyAt = CooldownEnd;
			ItemState.Buffs = std::move(Buffs);
			UpdateMovementSpeed();
			UE_LOG(LogTemp, Display, "Vormek items: character %lld used %s, life %d -> %d, tp %d -> %d", CharacterId,
				Item->Name, LifeBefore.Health, Vitals.Health, TpBefore.Health, Tp.Health);
			// Only one gain is reported, life before TP: an item giving 30 HP and 20 TP shows just
			// +30 HP.
			if (Vitals.Health > LifeBefore.Health)
			{
				ClientShowMessage(Printf("+%d HP", Vitals.Health - LifeBefore.Health));
			}
			else if (Tp.Health > TpBefore.Health)
			{
				ClientShowMessage(Printf("+%d TP", Tp.Health - TpBefore.Health));
			}
			else
			{
				ClientShowMessage(Printf("%s: efeito ativado", Item->Name));
			}
			OnRep_Vitals();
			ForceNetUpdate();
			RequestCharacterSave();
			return;
		}
		ClientShowMessage(Error.empty() ? std::string("Nao foi possivel usar") : Error);
		return;
	}

	// An empty slot or an unknown item comes here as well, and the equip rule then answers for it.
	// The implementation is called directly because this code is already carrying out the request.
	if (!Item || !VormekItems::GetEquipSlots(*Item).empty())
	{
		ServerEquip_Implementation(BagSlot);
		return;
	}
	ClientShowMessage("Este item exige uma mecanica especifica e nao foi consumido");
}

// Looks for any item in reach first, so an idle press costs no request. It does not say which item
// it found; the server searches again from its own position.
void AVormekCharacter::RequestPickUp()
{
	const FVector Here = GetActorLocation();
	for (TActorIterator<AVormekDroppedItem> It(GetWorld()); It; ++It)
	{
		double DistanceSquared = 0.0;
		if (IsWithinPickUpReach(Here, It->GetActorLocation(), DistanceSquared))
		{
			ServerPickUp();
			return;
		}
	}
	ClientShowMessage_Implementation("Nada para pegar aqui");
}

void AVormekCharacter::ServerPickUp_Implementation()
{
	if (Vitals.Health < 1 || (bRestoreStarted && !bStateReady) || IsActorBeingDestroyed() || !Inventory ||
		!CanChangeItems())
	{
		return;
	}
	const FVector Here = GetActorLocation();
	AVormekDroppedItem* Nearest = nullptr;
	double NearestSquared = 0.0;
	for (TActorIterator<AVormekDroppedItem> It(GetWorld()); It; ++It)
	{
		double DistanceSquared = 0.0;
		// Items already being destroyed are passed over, and of two equally near ones the later
		// wins.
		if (!It->IsActorBeingDestroyed() && IsWithinPickUpReach(Here, It->GetActorLocation(), DistanceSquared) &&
			(!Nearest || DistanceSquared <= NearestSquared))
		{
			Nearest = *It;
			NearestSquared = DistanceSquared;
		}
	}
	if (!Nearest)
	{
		return;
	}
	const FVormekItemCatalog& Catalog = VormekItems::GetItemCatalog();
	const FVormekItemDef* Item = Catalog.FindItem(Nearest->ItemId);
	// An item missing from the catalog gets a stack size of 1. If there is no room, the dropped
	// item stays in the world.
	if (!Inventory->AddItem(Nearest->ItemId, Nearest->Quantity, Item ? Item->Stack : 1, GetBagCapacity()))
	{
		ClientShowMessage("Inventario cheio");
		return;
	}
	// Name and quantity are read before Destroy, because the message is built after the dropped
	// item is gone.
	const std::string Name = Catalog.GetItemName(Nearest->ItemId);
	const int32 Quantity = Nearest->Quantity;
	UE_LOG(LogTemp, Display, "Vormek items: character %lld picked up %s", CharacterId, Name);
	Nearest->Destroy();
	ClientShowMessage(Quantity < 2 ? Printf("+ %s", Name) : Printf("+ %s x%d", Name, Quantity));
	RequestCharacterSave();
}
