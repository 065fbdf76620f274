// NPC shops and exchanges, personal shops, trade and the Rupiah storage between characters of
// one server world, with the shipped item catalog.

#include "Character/VormekCharacter.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Social/UnitTests/RecordingCharacter.h"
#include "World/VormekNpc.h"

#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int32 Bag = int32(EVormekItemContainer::Bag);
// Shipped potions: stack 50, price 20, sell 5.
constexpr int32 Potion = 7001;
constexpr int32 OtherPotion = 7002;

// One server world and no network: the tests call the request bodies directly, so the effect and
// the notice are there when the call returns and nothing has to be waited for.
struct FEconomyFixture : ::testing::Test
{
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
	}
	void TearDown() override { World->DestroyWorld(false); }

	// Characters stand at the origin unless told otherwise, within reach of one another. Tests
	// read the latest text told to a character from the end of its Notices.
	ARecordingCharacter* Add(const std::string& Name, int64 Gold, const FVector& At = FVector::ZeroVector)
	{
		ARecordingCharacter* Character = World->SpawnActor<ARecordingCharacter>(At, FRotator::ZeroRotator);
		Character->CharacterName = Name;
		Character->Gold = Gold;
		return Character;
	}

	// Puts a stack into exactly the given slot, so that a test decides how the bag is laid out and
	// how much room is left.
	static void Give(
		AVormekCharacter* Character, int32 BagSlot, int32 ItemId, int32 Quantity, const std::string& Props = "{}")
	{
		ASSERT_TRUE(Character->Inventory->AddSlotEntry({Bag, BagSlot, ItemId, Quantity, Props}));
	}

	// Null for an empty slot, which is how the tests see that a stack has gone.
	static const FVormekInventorySlot* At(const AVormekCharacter* Character, int32 BagSlot)
	{
		return VormekItems::FindSlotEntry(Character->Inventory->GetSlots(), Bag, BagSlot);
	}

	UWorld* World = nullptr;
};

TEST_F(FEconomyFixture, NpcShopBuysOneUnitAndSellsWholeStacks)
{
	AVormekNpc* Npc = World->SpawnActor<AVormekNpc>(FVector(100.0, 0.0, 0.0), FRotator::ZeroRotator);
	Npc->NpcId = 1001;
	// The potion's row price of 0 means the catalog's 20; the row of 7025 sets its own price, more
	// than the buyer has.
	Npc->Shop = {{Potion, 0}, {7025, 500}};
	// Stands in the same place but has no shop rows, so it neither sells nor buys. Distance cannot
	// be the reason for its refusals.
	AVormekNpc* Empty = World->SpawnActor<AVormekNpc>(FVector(100.0, 0.0, 0.0), FRotator::ZeroRotator);
	Empty->NpcId = 1002;
	ARecordingCharacter* Buyer = Add("Naga01", 100);

	Buyer->ServerBuyFromNpc_Implementation(1001, Potion);
	EXPECT_EQ(Buyer->Notices.back(), "Comprado: Dahara Amrita");
	// 100 less the catalog price of 20.
	EXPECT_EQ(Buyer->Gold, 80);
	EXPECT_EQ(VormekItems::CountItemInBag(Buyer->Inventory->GetSlots(), Potion), 1);

	const struct
	{
		int32 NpcId;
		int32 ItemId;
		// The first row is on sale but costs 500 against the 80 left, the second asks an NPC
		// without a shop, and the third an item that the NPC does not list.
		const char* Answer;
	} Refusals[] = {{1001, 7025, "Ouro insuficiente"}, {1002, Potion, "Este NPC nao vende esse item"},
		{1001, 7002, "Este NPC nao vende esse item"}};
	for (const auto& Refusal : Refusals)
	{
		Buyer->ServerBuyFromNpc_Implementation(Refusal.NpcId, Refusal.ItemId);
		EXPECT_EQ(Buyer->Notices.back(), Refusal.Answer);
	}
	EXPECT_EQ(Buyer->Gold, 80);
	// An item id outside the catalog gets no answer at all, so the number of notices is compared;
	// the last text would still be that of the refusal before.
	const size_t Notices = Buyer->Notices.size();
	Buyer->ServerBuyFromNpc_Implementation(1001, 999999);
	EXPECT_EQ(Buyer->Notices.size(), Notices);

	Give(Buyer, 5, OtherPotion, 5);
	// The refusal comes first and must leave the stack, which the next call sells.
	Buyer->ServerSellToNpc_Implementation(1002, 5);
	EXPECT_EQ(Buyer->Notices.back(), "Este NPC nao compra itens");
	// The whole stack goes in one sale: 5 units at 5 make 25, and 80 becomes 105.
	Buyer->ServerSellToNpc_Implementation(1001, 5);
	EXPECT_EQ(Buyer->Notices.back(), "Vendido: Soma Amrita (+25)");
	EXPECT_EQ(Buyer->Gold, 105);
	EXPECT_EQ(At(Buyer, 5), nullptr);
	Buyer->ServerSellToNpc_Implementation(1001, 5);
	EXPECT_EQ(Buyer->Notices.back(), "Nada para vender nesse slot");
}

TEST_F(FEconomyFixture, NpcExchangeGivesBackWhatItTookWhenTheRewardDoesNotFit)
{
	AVormekNpc* Npc = World->SpawnActor<AVormekNpc>(FVector(100.0, 0.0, 0.0), FRotator::ZeroRotator);
	Npc->NpcId = 1001;
	ARecordingCharacter* Player = Add("Naga01", 0);
	// Exchange 1 of NPC 1001: 5 of item 7101 for one potion.
	Give(Player, 0, 7101, 5);
	Player->ServerTradeWithNpc_Implementation(1001, 1);
	EXPECT_EQ(Player->Notices.back(), "Troca feita: 5 Small Horn por 1 Dahara Amrita");
	EXPECT_EQ(VormekItems::CountItemInBag(Player->Inventory->GetSlots(), 7101), 0);
	EXPECT_EQ(VormekItems::CountItemInBag(Player->Inventory->GetSlots(), Potion), 1);

	Player->ServerTradeWithNpc_Implementation(1001, 1);
	EXPECT_EQ(Player->Notices.back(), "Itens insuficientes para a troca");
	// NPC 1001 stands in reach, so this refusal is about the exchange number and not the distance.
	Player->ServerTradeWithNpc_Implementation(1001, 2);
	EXPECT_EQ(Player->Notices.back(), "Este NPC nao faz essa troca");

	// A full bag: what the exchange takes is given back and the bag is as it was.
	ARecordingCharacter* Full = Add("Deva02", 0);
	// Ten and not five: the exchange takes five and leaves five, so slot 0 stays occupied. With
	// five the slot would come free and the potion would fit.
	Give(Full, 0, 7101, 10);
	// Fills the other 23 of the 24 bag slots with an item the reward cannot stack onto.
	for (int32 Slot = 1; Slot < 24; ++Slot)
	{
		Give(Full, Slot, 7025, 20);
	}
	const std::vector<FVormekInventorySlot> Before = Full->Inventory->GetSlots();
	Full->ServerTradeWithNpc_Implementation(1001, 1);
	EXPECT_EQ(Full->Notices.back(), "Inventario cheio para a recompensa");
	// Compares the slot lists whole, so the returned horns must be back in their old stack and not
	// merely be ten in number.
	EXPECT_EQ(Full->Inventory->GetSlots(), Before);
}

TEST_F(FEconomyFixture, PersonalShopSellsWholeListedStacksWithTheirProperties)
{
	ARecordingCharacter* Seller = Add("Naga01", 2000);
	// Exactly 1200 units away in the plane, the farthest a buyer may stand, and 900 higher.
	ARecordingCharacter* Buyer = Add("Deva02", 1000, FVector(1200.0, 0.0, 900.0));
	Give(Seller, 2, Potion, 3, R"({"roll":7})");
	Give(Seller, 4, OtherPotion, 1);

	// A shop needs at least one row. Prices run from 1 to 1000000000000, a slot may be listed
	// once, and the quantity must be that of the whole stack: 2 of the 3 potions are refused.
	const struct
	{
		std::vector<FVormekPersonalShopEntry> Entries;
		const char* Answer;
	} Refusals[] = {
		{{}, "Adicione de 1 a 24 itens para abrir a loja"},
		{{{2, Potion, 3, 0}}, "Preco ou slot invalido na loja"},
		{{{2, Potion, 3, 1000000000001}}, "Preco ou slot invalido na loja"},
		{{{2, Potion, 3, 400}, {2, Potion, 3, 400}}, "Preco ou slot invalido na loja"},
		{{{2, Potion, 2, 400}}, "Item da loja nao esta mais na bolsa"},
	};
	for (const auto& Refusal : Refusals)
	{
		Seller->ServerOpenPersonalShop_Implementation("Loja", Refusal.Entries);
		EXPECT_EQ(Seller->Notices.back(), Refusal.Answer);
		EXPECT_FALSE(Seller->bPersonalShopOpen);
	}
	// A title of blanks gives way to one made from the seller's name. The second row has the
	// highest price allowed, the counterpart of the refused one that is 1 more.
	Seller->ServerOpenPersonalShop_Implementation(" \t ", {{2, Potion, 3, 400}, {4, OtherPotion, 1, 1000000000000}});
	EXPECT_TRUE(Seller->bPersonalShopOpen);
	EXPECT_EQ(Seller->PersonalShopTitle, "Loja de Naga01");

	// Height does not count; 1201 units in the plane does.
	Buyer->ServerBuyFromPersonalShop_Implementation(Seller, 2, Seller->PersonalShopRevision);
	EXPECT_EQ(Buyer->Notices.back(), "Comprou 3x Dahara Amrita por 400 Rupiah");
	EXPECT_EQ(Seller->Notices.back(), "Deva02 comprou 3x Dahara Amrita (+400 Rupiah)");
	// The price of 400 is for the stack, not for each unit: 1000 becomes 600, and the seller's
	// 2000 becomes 2400.
	EXPECT_EQ(Buyer->Gold, 600);
	EXPECT_EQ(Seller->Gold, 2400);
	ASSERT_NE(At(Buyer, 0), nullptr);
	EXPECT_EQ(At(Buyer, 0)->PropsJson, R"({"roll":7})");
	EXPECT_EQ(At(Seller, 2), nullptr);
	// The shop is still open for its other row, so a row already sold gets its own answer.
	Buyer->ServerBuyFromPersonalShop_Implementation(Seller, 2, Seller->PersonalShopRevision);
	EXPECT_EQ(Buyer->Notices.back(), "Este item ja foi vendido");
	Buyer->ServerBuyFromPersonalShop_Implementation(Seller, 4, Seller->PersonalShopRevision);
	EXPECT_EQ(Buyer->Notices.back(), "Rupiah insuficiente");

	// One unit past the limit, now at the seller's height.
	Buyer->SetActorLocation(FVector(1201.0, 0.0, 0.0));
	Buyer->ServerBuyFromPersonalShop_Implementation(Seller, 4, Seller->PersonalShopRevision);
	EXPECT_EQ(Buyer->Notices.back(), "Chegue mais perto da loja");

	// The seller moved the listed stack: the entry goes and, the list now empty, the shop closes.
	Buyer->SetActorLocation(FVector(100.0, 0.0, 0.0));
	// Enough for the highest price, so that money is no reason to refuse and the missing stack is.
	Buyer->Gold = 2000000000000;
	// The same item goes back into the bag at slot 9. A listing is tied to its slot, so the stack
	// is not looked for elsewhere.
	ASSERT_TRUE(Seller->Inventory->RemoveSlotEntry(Bag, 4));
	Give(Seller, 9, OtherPotion, 1);
	Buyer->ServerBuyFromPersonalShop_Implementation(Seller, 4, Seller->PersonalShopRevision);
	EXPECT_EQ(Buyer->Notices.back(), "Item indisponivel na loja");
	EXPECT_TRUE(Seller->PersonalShopItems.empty());
	EXPECT_FALSE(Seller->bPersonalShopOpen);
	// Closing the shop leaves its title as it was.
	EXPECT_EQ(Seller->PersonalShopTitle, "Loja de Naga01");
}

TEST_F(FEconomyFixture, TradeSwapsOffersOnlyWhenBothLockedAndConfirmed)
{
	ARecordingCharacter* Alice = Add("Alice01", 2000);
	// At exactly 1200 units a trade can still be asked for.
	ARecordingCharacter* Bob = Add("Bob02", 1000, FVector(1200.0, 0.0, 0.0));
	Give(Alice, 0, OtherPotion, 2, R"({"roll":3})");
	Give(Bob, 0, Potion, 3);

	Alice->ServerRequestTrade_Implementation(Bob);
	EXPECT_EQ(Bob->Notices.back(), "Alice01 quer trocar com voce (abra Troca para aceitar)");
	EXPECT_EQ(Alice->Notices.back(), "Pedido de troca enviado para Bob02");
	Bob->ServerRespondTrade_Implementation(true);
	// An open trade is a pair of pointers, one on each character, and both have to be set.
	ASSERT_EQ(Alice->TradePartner.Get(), Bob);
	ASSERT_EQ(Bob->TradePartner.Get(), Alice);
	EXPECT_EQ(Alice->Notices.back(), "Troca iniciada com Bob02");

	Alice->ServerSetTradeOffer_Implementation({{0, OtherPotion, 2}}, 300);
	Bob->ServerSetTradeOffer_Implementation({{0, Potion, 3}}, 50);
	// An offer is copied to the partner's side, where it is kept in the Partner fields.
	EXPECT_EQ(Alice->PartnerTradeGold, 50);
	EXPECT_EQ(Bob->PartnerTradeItems.size(), 1u);

	// Only one side is locked, so the confirmation is refused and must not be remembered for when
	// the other locks.
	Alice->ServerSetTradeLock_Implementation(true);
	Alice->ServerConfirmTrade_Implementation();
	EXPECT_EQ(Alice->Notices.back(), "Os dois jogadores precisam travar a troca primeiro");
	EXPECT_FALSE(Alice->bMyTradeConfirmed);

	// A new offer unlocks both sides; the same bag slot twice changes nothing and says nothing.
	Bob->ServerSetTradeLock_Implementation(true);
	// The offer is the same as before and still takes off both locks, so nobody stays locked on an
	// offer that was sent again.
	Alice->ServerSetTradeOffer_Implementation({{0, OtherPotion, 2}}, 300);
	EXPECT_FALSE(Alice->bMyTradeLocked);
	EXPECT_FALSE(Bob->bMyTradeLocked);
	const size_t Notices = Alice->Notices.size();
	// The gold of 1 shows that a refused offer is dropped whole: the amount stays 300.
	Alice->ServerSetTradeOffer_Implementation({{0, OtherPotion, 2}, {0, OtherPotion, 2}}, 1);
	EXPECT_EQ(Alice->MyTradeGold, 300);
	EXPECT_EQ(Alice->Notices.size(), Notices);

	Alice->ServerSetTradeLock_Implementation(true);
	Bob->ServerSetTradeLock_Implementation(true);
	Alice->ServerConfirmTrade_Implementation();
	// One confirmation moves nothing yet.
	EXPECT_EQ(Alice->Gold, 2000);
	Bob->ServerConfirmTrade_Implementation();
	EXPECT_EQ(Alice->Notices.back(), "Troca concluida com sucesso");
	EXPECT_EQ(Bob->Notices.back(), "Troca concluida com sucesso");
	// Alice pays 300 and gets 50, 2000 to 1750; Bob pays 50 and gets 300, 1000 to 1250.
	EXPECT_EQ(Alice->Gold, 1750);
	EXPECT_EQ(Bob->Gold, 1250);
	EXPECT_EQ(VormekItems::CountItemInBag(Alice->Inventory->GetSlots(), Potion), 3);
	EXPECT_EQ(VormekItems::CountItemInBag(Bob->Inventory->GetSlots(), OtherPotion), 2);
	ASSERT_NE(At(Bob, 0), nullptr);
	// Bob's slot 0 came free with the potions he gave, and the stack that lands there keeps its
	// properties.
	EXPECT_EQ(At(Bob, 0)->PropsJson, R"({"roll":3})");
	EXPECT_EQ(Alice->TradePartner.Get(), nullptr);
}

TEST_F(FEconomyFixture, TradeRefusalsRangeAndAFullBag)
{
	ARecordingCharacter* Alice = Add("Alice01", 10);
	// One unit too far to ask for a trade.
	ARecordingCharacter* Bob = Add("Bob02", 10, FVector(1201.0, 0.0, 0.0));
	Alice->ServerRequestTrade_Implementation(Bob);
	EXPECT_EQ(Alice->Notices.back(), "Chegue mais perto para trocar");
	Bob->SetActorLocation(FVector(1000.0, 0.0, 0.0));
	// The flag alone makes a player busy; no listing is needed. It is cleared below so that the
	// next request goes through.
	Alice->bPersonalShopOpen = true;
	Alice->ServerRequestTrade_Implementation(Bob);
	EXPECT_EQ(Alice->Notices.back(), "Jogador ocupado no momento");
	Alice->bPersonalShopOpen = false;

	Alice->ServerRequestTrade_Implementation(Bob);
	Bob->ServerRespondTrade_Implementation(false);
	EXPECT_EQ(Alice->Notices.back(), "Bob02 recusou a troca");

	// A full bag ends the trade with both inventories as they were.
	Give(Alice, 0, Potion, 1);
	// All 24 slots hold another item and Bob offers nothing, so no slot comes free for Alice's
	// potion.
	for (int32 Slot = 0; Slot < 24; ++Slot)
	{
		Give(Bob, Slot, 7025, 20);
	}
	Alice->ServerRequestTrade_Implementation(Bob);
	Bob->ServerRespondTrade_Implementation(true);
	Alice->ServerSetTradeOffer_Implementation({{0, Potion, 1}}, 0);
	Alice->ServerSetTradeLock_Implementation(true);
	// A side may lock without having made an offer.
	Bob->ServerSetTradeLock_Implementation(true);
	Alice->ServerConfirmTrade_Implementation();
	// Also compared after the topped-up trade further down, as nothing in between may change Bob's
	// bag.
	const std::vector<FVormekInventorySlot> BobBefore = Bob->Inventory->GetSlots();
	Bob->ServerConfirmTrade_Implementation();
	EXPECT_EQ(Alice->Notices.back(), "Troca cancelada: bolsa cheia ou itens alterados");
	EXPECT_EQ(Bob->Inventory->GetSlots(), BobBefore);
	EXPECT_NE(At(Alice, 0), nullptr);

	// Open again, then walk apart: the server tick ends the trade past 1500 units.
	Alice->ServerRequestTrade_Implementation(Bob);
	Bob->ServerRespondTrade_Implementation(true);
	ASSERT_EQ(Alice->TradePartner.Get(), Bob);
	// Farther than the 1200 allowed for opening a trade but within the 1500 allowed for keeping
	// one, so it goes on.
	Bob->SetActorLocation(FVector(1400.0, 0.0, 0.0));
	Alice->Tick(0.03f);
	EXPECT_EQ(Alice->TradePartner.Get(), Bob);
	Bob->SetActorLocation(FVector(1501.0, 0.0, 0.0));
	// Only Alice is ticked, yet Bob is told too: either side's tick ends the trade for both.
	Alice->Tick(0.03f);
	EXPECT_EQ(Alice->TradePartner.Get(), nullptr);
	EXPECT_EQ(Bob->Notices.back(), "Troca cancelada: distancia excedida");

	// An offered stack topped up after both locked ends the trade at the next frame, on both
	// sides, with nothing moved.
	Bob->SetActorLocation(FVector(1000.0, 0.0, 0.0));
	Alice->ServerRequestTrade_Implementation(Bob);
	Bob->ServerRespondTrade_Implementation(true);
	Alice->ServerSetTradeOffer_Implementation({{0, Potion, 1}}, 0);
	Alice->ServerSetTradeLock_Implementation(true);
	Bob->ServerSetTradeLock_Implementation(true);
	// The stack now holds 2 where 1 was offered. There is enough to give, but a locked stack has
	// to match the offer exactly.
	ASSERT_TRUE(Alice->Inventory->ReplaceSlots({{Bag, 0, Potion, 2, "{}"}}));
	Alice->Tick(0.03f);
	EXPECT_EQ(Alice->TradePartner.Get(), nullptr);
	EXPECT_EQ(Bob->TradePartner.Get(), nullptr);
	EXPECT_EQ(Alice->Notices.back(), "Troca cancelada: bolsa cheia ou itens alterados");
	EXPECT_EQ(Bob->Notices.back(), "Troca cancelada: bolsa cheia ou itens alterados");
	EXPECT_EQ(Bob->Inventory->GetSlots(), BobBefore);

	// A partner destroyed but not yet collected is gone, even when its end of play did not reach
	// this side.
	Alice->TradePartner = Bob;
	Bob->Destroy();
	Alice->Tick(0.03f);
	EXPECT_EQ(Alice->Notices.back(), "Troca cancelada: distancia excedida");
	// The pointer must be emptied; one left pointing at the destroyed character would be stale and
	// not merely invalid.
	EXPECT_FALSE(Alice->TradePartner.IsValid() || Alice->TradePartner.IsStale());
}

TEST_F(FEconomyFixture, StorageMovesRupiahBothWays)
{
	ARecordingCharacter* Player = Add("Naga01", 300);
	// A positive amount deposits and a negative one withdraws. Asking for more than there is moves
	// what there is: 300 of the 500.
	Player->ServerStorageGold_Implementation(500);
	EXPECT_EQ(Player->Notices.back(), "Depositado 300 Rupiah no armazem");
	EXPECT_EQ(Player->Gold, 0);
	EXPECT_EQ(Player->StorageGold, 300);
	Player->ServerStorageGold_Implementation(10);
	EXPECT_EQ(Player->Notices.back(), "Rupiah insuficiente na bolsa");
	// The lowest int64 has no positive counterpart, so it cannot simply be negated to get the
	// amount; it has to come out as the 300 in storage.
	Player->ServerStorageGold_Implementation(std::numeric_limits<int64>::min());
	EXPECT_EQ(Player->Notices.back(), "Sacado 300 Rupiah para a bolsa");
	Player->ServerStorageGold_Implementation(-200);
	EXPECT_EQ(Player->Notices.back(), "Rupiah insuficiente no armazem");
	const size_t Notices = Player->Notices.size();
	// With a shop open the storage does nothing and says nothing, so the notice count and the gold
	// are what can be checked.
	Player->bPersonalShopOpen = true;
	Player->ServerStorageGold_Implementation(100);
	EXPECT_EQ(Player->Notices.size(), Notices);
	EXPECT_EQ(Player->Gold, 300);
}
TEST_F(FEconomyFixture, QuestRewardsArePaidWholeOrNotAtAll)
{
	// Quest 6 pays 1500 Rupiah, one item 7025 and ten potions.
	ARecordingCharacter* Player = Add("Naga01", 0);
	// Full stacks of an item the reward does not contain, so nothing can be merged and no slot is
	// free.
	for (int32 Slot = 0; Slot < 24; ++Slot)
	{
		Give(Player, Slot, OtherPotion, 50);
	}
	EXPECT_FALSE(Player->CanTakeQuestReward(6));
	EXPECT_FALSE(Player->GrantQuestReward(6));
	// The Rupiah would have fitted, but it must not be paid when the items do not fit.
	EXPECT_EQ(Player->Gold, 0);

	// Two slots are freed because the reward brings two different items, one 7025 and ten potions
	// in one stack.
	ASSERT_TRUE(Player->Inventory->RemoveSlotEntry(Bag, 23));
	ASSERT_TRUE(Player->Inventory->RemoveSlotEntry(Bag, 22));
	EXPECT_TRUE(Player->GrantQuestReward(6));
	EXPECT_EQ(Player->Gold, 1500);
	EXPECT_EQ(VormekItems::CountItemInBag(Player->Inventory->GetSlots(), 7025), 1);
	EXPECT_EQ(VormekItems::CountItemInBag(Player->Inventory->GetSlots(), Potion), 10);
	// The potions are the last part of the reward to be announced.
	EXPECT_EQ(Player->Notices.back(), "Recompensa: 10x Dahara Amrita");

	// Quest talk needs an NPC of that id within 1000 units.
	AVormekNpc* Npc = World->SpawnActor<AVormekNpc>(FVector(1001.0, 0.0, 0.0), FRotator::ZeroRotator);
	Npc->NpcId = 1001;
	// The NPC has the right id but stands one unit beyond the limit.
	Player->ServerQuestTalk_Implementation(1001, 6, -1);
	EXPECT_EQ(Player->Notices.back(), "Chegue mais perto do NPC");
}
} // namespace
