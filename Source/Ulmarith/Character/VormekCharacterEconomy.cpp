// The character's economy: NPC shops and exchanges, personal shops, trade between two players and
// the Rupiah storage. Every change of items or money goes through the inventory component whole
// or not at all, and never while a latch (zone change, final save) holds the character.
#include "Character/VormekCharacter.h"

#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"
#include "Social/VormekChat.h"
#include "Social/VormekQuests.h"
#include "World/VormekNpc.h"

#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int32 BagContainer = int32(EVormekItemContainer::Bag);
const char* const ChangedOfferText = "Troca cancelada: bolsa cheia ou itens alterados";

bool IsLive(const AVormekCharacter* Character)
{
	return IsValid(Character) && !Character->IsActorBeingDestroyed();
}

bool IsHalfRestored(const AVormekCharacter* Character)
{
	return Character->bRestoreStarted && !Character->bStateReady;
}

// Same zone and within Range in the horizontal plane.
bool AreNear(const AVormekCharacter* A, const AVormekCharacter* B, double Range)
{
	if (A->ZoneId != B->ZoneId)
	{
		return false;
	}
	const FVector Delta = A->GetActorLocation() - B->GetActorLocation();
	return Delta.X * Delta.X + Delta.Y * Delta.Y <= Range * Range;
}

int32 CatalogStack(int32 ItemId)
{
	const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(ItemId);
	return Item ? std::max(Item->Stack, 1) : 1;
}

bool HasOwnProperties(const FVormekInventorySlot& Entry)
{
	return !Entry.PropsJson.empty() && Entry.PropsJson != "{}";
}

// Puts stacks taken from another inventory into a bag copy. Plain stacks top up stacks of the
// same item first; a stack with properties of its own keeps them and takes the lowest free place,
// so that no item loses what makes it itself when it changes hands.
bool PlaceReceivedItems(
	std::vector<FVormekInventorySlot>& Slots, const std::vector<FVormekInventorySlot>& Stacks, int32 Capacity)
{
	for (const FVormekInventorySlot& Stack : Stacks)
	{
		if (!HasOwnProperties(Stack))
		{
			if (!VormekItems::AddItemToBag(Slots, Stack.ItemId, Stack.Quantity, CatalogStack(Stack.ItemId), Capacity))
			{
				return false;
			}
			continue;
		}
		const int32 Place = VormekItems::FindFreePlace(Slots, BagContainer, Capacity);
		FVormekInventorySlot Moved = Stack;
		Moved.Container = BagContainer;
		Moved.Slot = Place;
		if (Place < 0 || !VormekItems::AddSlotEntry(Slots, Moved))
		{
			return false;
		}
	}
	return true;
}

// The bag stack at BagSlot when it holds that item and quantity, else null.
const FVormekInventorySlot* FindBagStack(
	const std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 ItemId, int32 Quantity)
{
	const FVormekInventorySlot* Entry = VormekItems::FindSlotEntry(Slots, BagContainer, BagSlot);
	return Entry && Entry->ItemId == ItemId && Entry->Quantity == Quantity ? Entry : nullptr;
}

// Whether each stack of Stacks still lies in the bag of Slots exactly as it was, properties included.
bool HoldsStacks(const std::vector<FVormekInventorySlot>& Slots, const std::vector<FVormekInventorySlot>& Stacks)
{
	return std::all_of(Stacks.begin(), Stacks.end(),
		[&](const FVormekInventorySlot& Stack)
		{
			const FVormekInventorySlot* Entry = VormekItems::FindSlotEntry(Slots, BagContainer, Stack.Slot);
			return Entry && *Entry == Stack;
		});
}

// Takes the offered stacks, whole entries as they were offered, out of a slot list copy; false as
// soon as one is missing or changed.
bool RemoveOfferedItems(std::vector<FVormekInventorySlot>& Slots, const std::vector<FVormekInventorySlot>& Offered)
{
	for (const FVormekInventorySlot& Stack : Offered)
	{
		const auto Found = std::find(Slots.begin(), Slots.end(), Stack);
		if (Found == Slots.end())
		{
			return false;
		}
		Slots.erase(Found);
	}
	return true;
}

} // namespace

// ---- NPC shops and exchanges ----

void AVormekCharacter::ServerBuyFromNpc_Implementation(int32 NpcId, int32 ItemId)
{
	if (!CanChangeItems() || Vitals.Health <= 0 || NpcId < 1 || ItemId < 1)
	{
		return;
	}
	const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(ItemId);
	if (!Item)
	{
		return;
	}
	const AVormekNpc* Npc = VormekNpc::FindNpcActorNear(GetWorld(), NpcId, GetActorLocation());
	if (!Npc)
	{
		ClientShowMessage("Chegue mais perto do NPC");
		return;
	}
	const auto Entry = std::find_if(
		Npc->Shop.begin(), Npc->Shop.end(), [&](const FVormekNpcShopEntry& Offer) { return Offer.ItemId == ItemId; });
	const int64 Price = Entry == Npc->Shop.end() ? 0 : Entry->Price >= 1 ? Entry->Price : int64(Item->Price);
	// A row without a price for an item the catalog prices at 0 is not for sale: it would give the
	// item away, and selling it back would make Rupiah from nothing.
	if (Price < 1)
	{
		ClientShowMessage("Este NPC nao vende esse item");
		return;
	}
	if (Gold < Price)
	{
		ClientShowMessage("Ouro insuficiente");
		return;
	}
	if (!Inventory->AddItem(ItemId, 1, Item->Stack, GetBagCapacity()))
	{
		ClientShowMessage("Inventario cheio");
		return;
	}
	Gold -= Price;
	RequestCharacterSave();
	ClientShowMessage(Printf("Comprado: %s", Item->Name));
}

void AVormekCharacter::ServerSellToNpc_Implementation(int32 NpcId, int32 BagSlot)
{
	if (!CanChangeItems() || Vitals.Health <= 0 || NpcId < 1 || BagSlot < 0)
	{
		return;
	}
	const AVormekNpc* Npc = VormekNpc::FindNpcActorNear(GetWorld(), NpcId, GetActorLocation());
	if (!Npc)
	{
		ClientShowMessage("Chegue mais perto do NPC");
		return;
	}
	if (Npc->Shop.empty())
	{
		ClientShowMessage("Este NPC nao compra itens");
		return;
	}
	const FVormekInventorySlot* Found = VormekItems::FindSlotEntry(Inventory->GetSlots(), BagContainer, BagSlot);
	if (!Found || Found->ItemId <= 0)
	{
		ClientShowMessage("Nada para vender nesse slot");
		return;
	}
	const FVormekInventorySlot Sold = *Found;
	const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(Sold.ItemId);
	const std::string Name = Item ? Item->Name : Printf("Item %d", Sold.ItemId);
	const int64 UnitPrice = Item ? Item->Sell : 0;
	if (!Inventory->RemoveSlotEntry(BagContainer, BagSlot))
	{
		ClientShowMessage("Nao foi possivel vender");
		return;
	}
	const int64 Earned = int64(std::max(Sold.Quantity, 1)) * UnitPrice;
	Gold += Earned;
	RequestCharacterSave();
	ClientShowMessage(Printf("Vendido: %s (+%lld)", Name, (long long)Earned));
}

void AVormekCharacter::ServerTradeWithNpc_Implementation(int32 NpcId, int32 TradeId)
{
	if (!CanChangeItems() || Vitals.Health <= 0 || NpcId < 1 || TradeId < 1)
	{
		return;
	}
	if (!VormekNpc::FindNpcActorNear(GetWorld(), NpcId, GetActorLocation()))
	{
		ClientShowMessage("Chegue mais perto do NPC");
		return;
	}
	const std::vector<FVormekQuestDef> Offered = VormekQuests::GetQuestCatalog().FindQuestsForNpc(NpcId);
	const auto Exchange = std::find_if(
		Offered.begin(), Offered.end(), [&](const FVormekQuestDef& Record) { return Record.Id == TradeId; });
	if (Exchange == Offered.end())
	{
		ClientShowMessage("Este NPC nao faz essa troca");
		return;
	}
	// Worked on a copy, so that a reward that does not fit leaves the bag exactly as it was.
	std::vector<FVormekInventorySlot> Slots = Inventory->GetSlots();
	if (Exchange->NeedItemId <= 0 || Exchange->NeedCount <= 0 ||
		!VormekItems::ConsumeBagItems(Slots, Exchange->NeedItemId, Exchange->NeedCount))
	{
		ClientShowMessage("Itens insuficientes para a troca");
		return;
	}
	if (Exchange->RewardItemId > 0 &&
		!VormekItems::AddItemToBag(Slots, Exchange->RewardItemId, std::max(Exchange->RewardCount, 1),
			CatalogStack(Exchange->RewardItemId), GetBagCapacity()))
	{
		ClientShowMessage("Inventario cheio para a recompensa");
		return;
	}
	if (!Inventory->ReplaceSlots(Slots))
	{
		ClientShowMessage("Itens insuficientes para a troca");
		return;
	}
	if (Exchange->RewardGold > 0)
	{
		Gold += Exchange->RewardGold;
	}
	RequestCharacterSave();
	ClientShowMessage(Printf("Troca feita: %s", Exchange->Explanation));
}

// ---- Personal shops ----

void AVormekCharacter::ServerOpenPersonalShop_Implementation(
	const std::string& Title, const std::vector<FVormekPersonalShopEntry>& Entries)
{
	if (!CanChangeItems() || Vitals.Health < 1 || TradePartner.IsValid())
	{
		return;
	}
	if (Entries.empty() || Entries.size() > 24)
	{
		ClientShowMessage("Adicione de 1 a 24 itens para abrir a loja");
		return;
	}
	std::vector<FVormekInventorySlot> Stacks;
	for (const FVormekPersonalShopEntry& Entry : Entries)
	{
		const bool bPriceOk = uint64(Entry.Price) - 1 <= 999999999999ull;
		const bool bSlotRepeated = std::any_of(Stacks.begin(), Stacks.end(),
			[&](const FVormekInventorySlot& Listed) { return Listed.Slot == Entry.BagSlot; });
		if (!bPriceOk || bSlotRepeated)
		{
			ClientShowMessage("Preco ou slot invalido na loja");
			return;
		}
		const FVormekInventorySlot* Stack =
			FindBagStack(Inventory->GetSlots(), Entry.BagSlot, Entry.ItemId, Entry.Quantity);
		if (!Stack)
		{
			ClientShowMessage("Item da loja nao esta mais na bolsa");
			return;
		}
		Stacks.push_back(*Stack);
	}
	AttackTarget = nullptr;
	bAttackRequested = false;
	std::string ShopTitle = SanitizeChatText(Title);
	if (ShopTitle.empty())
	{
		ShopTitle = Printf("Loja de %s", GetDisplayName());
	}
	PersonalShopTitle = Str::Left16(ShopTitle, 32);
	PersonalShopItems = Entries;
	PersonalShopStacks = std::move(Stacks);
	++PersonalShopRevision;
	bPersonalShopOpen = true;
	ClientShowMessage(Printf("Loja aberta: %s", PersonalShopTitle));
	ForceNetUpdate();
}

void AVormekCharacter::ServerClosePersonalShop_Implementation()
{
	if (!HasAuthority())
	{
		return;
	}
	bPersonalShopOpen = false;
	PersonalShopItems.clear();
	PersonalShopTitle.clear();
	ClientShowMessage("Loja pessoal fechada");
	ForceNetUpdate();
}

void AVormekCharacter::ServerBuyFromPersonalShop_Implementation(
	AVormekCharacter* Seller, int32 BagSlot, uint32 ShopRevision)
{
	if (!CanChangeItems() || Vitals.Health < 1 || !IsLive(Seller) || Seller == this || IsHalfRestored(Seller) ||
		!Seller->bPersonalShopOpen || !Seller->CanChangeItems())
	{
		return;
	}
	if (!AreNear(this, Seller, 1200.0))
	{
		ClientShowMessage("Chegue mais perto da loja");
		return;
	}
	// The seller opened the shop again since the buyer looked: any entry may differ from the one
	// shown, its price included.
	if (ShopRevision != Seller->PersonalShopRevision)
	{
		ClientShowMessage("A loja mudou; confira os itens e compre de novo");
		return;
	}
	const auto Listed = std::find_if(Seller->PersonalShopItems.begin(), Seller->PersonalShopItems.end(),
		[&](const FVormekPersonalShopEntry& Entry) { return Entry.BagSlot == BagSlot; });
	if (Listed == Seller->PersonalShopItems.end())
	{
		ClientShowMessage("Este item ja foi vendido");
		return;
	}
	const FVormekPersonalShopEntry Entry = *Listed;
	if (Gold < Entry.Price)
	{
		ClientShowMessage("Rupiah insuficiente");
		return;
	}
	// Only the stack that was listed is sold: one of the same item and quantity put in its place
	// since (a plain sword for an upgraded one) is not it.
	const FVormekInventorySlot* Stack =
		VormekItems::FindSlotEntry(Seller->Inventory->GetSlots(), BagContainer, Entry.BagSlot);
	const auto Pinned = std::find_if(Seller->PersonalShopStacks.begin(), Seller->PersonalShopStacks.end(),
		[&](const FVormekInventorySlot& Listed) { return Listed.Slot == Entry.BagSlot; });
	if (!Stack || Pinned == Seller->PersonalShopStacks.end() || !(*Stack == *Pinned))
	{
		Seller->PersonalShopItems.erase(Listed);
		if (Seller->PersonalShopItems.empty())
		{
			Seller->bPersonalShopOpen = false;
		}
		Seller->ForceNetUpdate();
		ClientShowMessage("Item indisponivel na loja");
		return;
	}
	std::vector<FVormekInventorySlot> BuyerSlots = Inventory->GetSlots();
	std::vector<FVormekInventorySlot> SellerSlots = Seller->Inventory->GetSlots();
	const FVormekInventorySlot Sold = *Stack;
	if (!PlaceReceivedItems(BuyerSlots, {Sold}, GetBagCapacity()))
	{
		ClientShowMessage("Sua bolsa esta cheia");
		return;
	}
	// Both lists change together: the seller's removal cannot fail once the stack was found, and
	// the buyer's list was built and checked before either is stored.
	if (!VormekItems::RemoveSlotEntry(SellerSlots, BagContainer, Entry.BagSlot) ||
		!VormekItems::IsValidInventory(BuyerSlots) || !VormekItems::IsValidInventory(SellerSlots))
	{
		ClientShowMessage("Sua bolsa esta cheia");
		return;
	}
	const std::vector<FVormekInventorySlot> BuyerBefore = Inventory->GetSlots();
	if (!Inventory->ReplaceSlots(BuyerSlots))
	{
		ClientShowMessage("Sua bolsa esta cheia");
		return;
	}
	if (!Seller->Inventory->ReplaceSlots(SellerSlots))
	{
		Inventory->ReplaceSlots(BuyerBefore);
		ClientShowMessage("Item indisponivel na loja");
		return;
	}
	Gold -= Entry.Price;
	Seller->Gold += Entry.Price;
	Seller->PersonalShopItems.erase(std::find_if(Seller->PersonalShopItems.begin(), Seller->PersonalShopItems.end(),
		[&](const FVormekPersonalShopEntry& Other) { return Other.BagSlot == BagSlot; }));
	if (Seller->PersonalShopItems.empty())
	{
		Seller->bPersonalShopOpen = false;
	}
	const std::string ItemName = VormekItems::GetItemCatalog().GetItemName(Entry.ItemId);
	ClientShowMessage(Printf("Comprou %dx %s por %lld Rupiah", Entry.Quantity, ItemName, (long long)Entry.Price));
	Seller->ClientShowMessage(
		Printf("%s comprou %dx %s (+%lld Rupiah)", GetDisplayName(), Entry.Quantity, ItemName, (long long)Entry.Price));
	ForceNetUpdate();
	Seller->ForceNetUpdate();
	RequestExchangeSave(*Seller);
}

// ---- Trade ----

void AVormekCharacter::ServerRequestTrade_Implementation(AVormekCharacter* Target)
{
	if (!HasAuthority() || Vitals.Health < 1 || !IsLive(Target) || Target == this || IsHalfRestored(Target) ||
		Target->Vitals.Health < 1)
	{
		return;
	}
	if (bPersonalShopOpen || Target->bPersonalShopOpen || TradePartner.IsValid() || Target->TradePartner.IsValid())
	{
		ClientShowMessage("Jogador ocupado no momento");
		return;
	}
	if (!AreNear(this, Target, 1200.0))
	{
		ClientShowMessage("Chegue mais perto para trocar");
		return;
	}
	Target->PendingTradeInviteFrom = this;
	Target->ClientShowMessage(Printf("%s quer trocar com voce (abra Troca para aceitar)", GetDisplayName()));
	ClientShowMessage(Printf("Pedido de troca enviado para %s", Target->GetDisplayName()));
	Target->ForceNetUpdate();
}

void AVormekCharacter::ServerRespondTrade_Implementation(bool bAccept)
{
	if (!HasAuthority())
	{
		return;
	}
	AVormekCharacter* Inviter = PendingTradeInviteFrom.Get();
	const bool bHadInvite = PendingTradeInviteFrom.IsValid() || PendingTradeInviteFrom.IsStale();
	PendingTradeInviteFrom = nullptr;
	if (bHadInvite)
	{
		const bool bPossible = bAccept && IsLive(Inviter) && Inviter != this && !TradePartner.IsValid() &&
			!Inviter->TradePartner.IsValid() && Vitals.Health > 0 && Inviter->Vitals.Health > 0 &&
			AreNear(this, Inviter, 1200.0);
		if (bPossible && (bPersonalShopOpen || Inviter->bPersonalShopOpen))
		{
			// An open shop keeps its owner's bag for buyers: neither side may trade meanwhile.
			ClientShowMessage("Jogador ocupado no momento");
		}
		else if (bPossible)
		{
			for (AVormekCharacter* Side : {this, Inviter})
			{
				Side->TradePartner = Side == this ? Inviter : this;
				Side->MyTradeItems.clear();
				Side->MyTradeStacks.clear();
				Side->MyTradeGold = 0;
				Side->bMyTradeLocked = false;
				Side->bMyTradeConfirmed = false;
			}
			SyncTradeViews();
			ClientShowMessage(Printf("Troca iniciada com %s", Inviter->GetDisplayName()));
			Inviter->ClientShowMessage(Printf("Troca iniciada com %s", GetDisplayName()));
			return;
		}
		else if (!bAccept && IsLive(Inviter))
		{
			Inviter->ClientShowMessage(Printf("%s recusou a troca", GetDisplayName()));
		}
	}
	ForceNetUpdate();
}

void AVormekCharacter::ServerSetTradeOffer_Implementation(
	const std::vector<FVormekTradeOfferItem>& Items, int64 OfferGold)
{
	AVormekCharacter* Partner = TradePartner.Get();
	if (!HasAuthority() || !Inventory || !IsLive(Partner) || Partner->TradePartner.Get() != this || Vitals.Health <= 0)
	{
		return;
	}
	if (OfferGold < 0 || OfferGold > Gold || Items.size() > 12)
	{
		ClientShowMessage("Oferta invalida");
		return;
	}
	std::vector<FVormekInventorySlot> Stacks;
	for (const FVormekTradeOfferItem& Item : Items)
	{
		if (std::any_of(Stacks.begin(), Stacks.end(),
				[&](const FVormekInventorySlot& Offered) { return Offered.Slot == Item.BagSlot; }))
		{
			return;
		}
		const FVormekInventorySlot* Stack =
			FindBagStack(Inventory->GetSlots(), Item.BagSlot, Item.ItemId, Item.Quantity);
		if (!Stack)
		{
			ClientShowMessage("Item ofertado nao encontrado na bolsa");
			return;
		}
		Stacks.push_back(*Stack);
	}
	MyTradeItems = Items;
	MyTradeStacks = std::move(Stacks);
	MyTradeGold = OfferGold;
	bMyTradeLocked = false;
	bMyTradeConfirmed = false;
	Partner->bMyTradeLocked = false;
	Partner->bMyTradeConfirmed = false;
	SyncTradeViews();
}

void AVormekCharacter::ServerSetTradeLock_Implementation(bool bLocked)
{
	const AVormekCharacter* Partner = TradePartner.Get();
	if (!HasAuthority() || !IsLive(Partner) || Partner->TradePartner.Get() != this)
	{
		return;
	}
	bMyTradeLocked = bLocked;
	if (!bLocked)
	{
		bMyTradeConfirmed = false;
	}
	SyncTradeViews();
}

void AVormekCharacter::ServerConfirmTrade_Implementation()
{
	AVormekCharacter* Partner = TradePartner.Get();
	if (!HasAuthority() || !Inventory || !IsLive(Partner) || Partner->TradePartner.Get() != this || !Partner->Inventory)
	{
		return;
	}
	if (!bMyTradeLocked || !Partner->bMyTradeLocked)
	{
		ClientShowMessage("Os dois jogadores precisam travar a troca primeiro");
		return;
	}
	// Both locked on stacks that must still be there as offered, properties included.
	if (!HoldsStacks(Inventory->GetSlots(), MyTradeStacks) ||
		!HoldsStacks(Partner->Inventory->GetSlots(), Partner->MyTradeStacks))
	{
		CancelTrade(ChangedOfferText);
		return;
	}
	bMyTradeConfirmed = true;
	SyncTradeViews();
	if (!Partner->bMyTradeConfirmed)
	{
		return;
	}
	if (Gold < MyTradeGold || Partner->Gold < Partner->MyTradeGold)
	{
		CancelTrade("Troca cancelada: Rupiah insuficiente");
		return;
	}
	// A latch on either side (a zone change in progress) ends the trade untouched: its saved state
	// must stay the only copy of its items.
	std::vector<FVormekInventorySlot> Mine = Inventory->GetSlots();
	std::vector<FVormekInventorySlot> Theirs = Partner->Inventory->GetSlots();
	const bool bMoved = CanChangeItems() && Partner->CanChangeItems() && RemoveOfferedItems(Mine, MyTradeStacks) &&
		RemoveOfferedItems(Theirs, Partner->MyTradeStacks) &&
		PlaceReceivedItems(Mine, Partner->MyTradeStacks, GetBagCapacity()) &&
		PlaceReceivedItems(Theirs, MyTradeStacks, Partner->GetBagCapacity()) && VormekItems::IsValidInventory(Mine) &&
		VormekItems::IsValidInventory(Theirs);
	const std::vector<FVormekInventorySlot> MineBefore = Inventory->GetSlots();
	if (!bMoved || !Inventory->ReplaceSlots(Mine))
	{
		CancelTrade(ChangedOfferText);
		return;
	}
	if (!Partner->Inventory->ReplaceSlots(Theirs))
	{
		Inventory->ReplaceSlots(MineBefore);
		CancelTrade(ChangedOfferText);
		return;
	}
	const int64 MyGold = MyTradeGold;
	const int64 PartnerGold = Partner->MyTradeGold;
	Gold += PartnerGold - MyGold;
	Partner->Gold += MyGold - PartnerGold;
	CancelTrade("Troca concluida com sucesso");
	RequestExchangeSave(*Partner);
}

void AVormekCharacter::ServerCancelTrade_Implementation()
{
	if (HasAuthority())
	{
		CancelTrade("Troca cancelada");
	}
}

void AVormekCharacter::CancelTrade(const std::string& Message)
{
	AVormekCharacter* Partner = TradePartner.Get();
	PendingTradeInviteFrom = nullptr;
	const auto Clear = [&Message](AVormekCharacter* Side)
	{
		Side->TradePartner = nullptr;
		Side->MyTradeItems.clear();
		Side->MyTradeStacks.clear();
		Side->PartnerTradeItems.clear();
		Side->MyTradeGold = 0;
		Side->PartnerTradeGold = 0;
		Side->bMyTradeLocked = false;
		Side->bMyTradeConfirmed = false;
		Side->bPartnerTradeLocked = false;
		Side->bPartnerTradeConfirmed = false;
		if (!Message.empty())
		{
			Side->ClientShowMessage(Message);
		}
		Side->ForceNetUpdate();
	};
	Clear(this);
	if (IsLive(Partner) && Partner->TradePartner.Get() == this)
	{
		Clear(Partner);
	}
}

void AVormekCharacter::TickTrade()
{
	// Only a trade never opened is skipped: a partner destroyed but not yet collected reads as
	// null, and counts as gone.
	if (TradePartner == TWeakObjectPtr<AVormekCharacter>())
	{
		return;
	}
	AVormekCharacter* Partner = TradePartner.Get();
	bool bTooFar = !Partner || Partner->IsActorBeingDestroyed() || Partner->ZoneId != ZoneId;
	if (!bTooFar)
	{
		const FVector Delta = Partner->GetActorLocation() - GetActorLocation();
		bTooFar = Delta.X * Delta.X + Delta.Y * Delta.Y > 2250000.0;
	}
	if (bTooFar)
	{
		CancelTrade("Troca cancelada: distancia excedida");
		return;
	}
	// Each side watches its own offer: a swap, a top-up or a sale of an offered stack after a lock
	// voids what the sides locked on, and the trade ends as a completion on it would.
	if ((bMyTradeLocked || bPartnerTradeLocked) && Inventory && Partner->TradePartner.Get() == this &&
		!HoldsStacks(Inventory->GetSlots(), MyTradeStacks))
	{
		CancelTrade(ChangedOfferText);
	}
}

void AVormekCharacter::SyncTradeViews()
{
	AVormekCharacter* Partner = TradePartner.Get();
	if (!IsLive(Partner) || Partner->TradePartner.Get() != this)
	{
		return;
	}
	Partner->PartnerTradeItems = MyTradeItems;
	Partner->PartnerTradeGold = MyTradeGold;
	Partner->bPartnerTradeLocked = bMyTradeLocked;
	Partner->bPartnerTradeConfirmed = bMyTradeConfirmed;
	PartnerTradeItems = Partner->MyTradeItems;
	PartnerTradeGold = Partner->MyTradeGold;
	bPartnerTradeLocked = Partner->bMyTradeLocked;
	bPartnerTradeConfirmed = Partner->bMyTradeConfirmed;
	ForceNetUpdate();
	Partner->ForceNetUpdate();
}

// ---- Storage money ----

void AVormekCharacter::ServerStorageGold_Implementation(int64 Delta)
{
	if (!HasAuthority() || Vitals.Health < 1 || Delta == 0 || bPersonalShopOpen || TradePartner.IsValid() ||
		!CanChangeItems())
	{
		return;
	}
	if (Delta > 0)
	{
		const int64 Amount = std::min(Delta, Gold);
		if (Amount <= 0)
		{
			ClientShowMessage("Rupiah insuficiente na bolsa");
			return;
		}
		StorageGold += Amount;
		Gold -= Amount;
		ClientShowMessage(Printf("Depositado %lld Rupiah no armazem", (long long)Amount));
	}
	else
	{
		const int64 Wanted = Delta == std::numeric_limits<int64>::min() ? StorageGold : -Delta;
		const int64 Amount = std::min(Wanted, StorageGold);
		if (Amount <= 0)
		{
			ClientShowMessage("Rupiah insuficiente no armazem");
			return;
		}
		Gold += Amount;
		StorageGold -= Amount;
		ClientShowMessage(Printf("Sacado %lld Rupiah para a bolsa", (long long)Amount));
	}
	ForceNetUpdate();
	RequestCharacterSave();
}
