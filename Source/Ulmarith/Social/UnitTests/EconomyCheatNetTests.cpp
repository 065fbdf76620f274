// Three players joined over the loopback network, each client calling its character's server
// requests as a modified client may: with any arguments and in the same tick as another player.
// Every trick is refused with a text, and nobody's items or Rupiah change; the honest deals still
// go through.
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"
#include "Items/UnitTests/ItemNetWorlds.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "World/VormekNpc.h"

#include "Core/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint8 Bag = uint8(EVormekItemContainer::Bag);
constexpr int32 Sword = 4001;
constexpr int32 Potion = 7001;
// Has no price and no sell value in the table below; it serves only as what the exchanges take.
constexpr int32 Horn = 7101;
// Priced 0 by the catalog but bought back for 4 a unit.
constexpr int32 Herb = 7500;
constexpr int32 NearNpc = 1001;
constexpr int32 FarNpc = 1002;
// An NPC of another zone: no actor of it stands in this one.
constexpr int32 AbsentNpc = 7001;
// The one thing that tells Alice's better sword from her plain one: item id and quantity are the
// same, so a swap can be noticed only by comparing properties.
const char* const Upgraded = R"({"refine":5})";

const char* const ItemsDocument = R"json({"drops":{},"items":{
"4001":{"name":"Old Sword","slot":"Arma","category":"Arma","kind":"Espada (1 mão)","price":100,"sell":10},
"7001":{"name":"Life Potion","stack":50,"price":20,"sell":5},
"7101":{"name":"Small Horn","stack":250},
"7500":{"name":"Free Herb","stack":50,"price":0,"sell":4}}})json";
// Exchange 7 asks for the five horns that Carol's kit holds, so the missing NPC is the reason left
// to refuse her.
const char* const QuestsDocument = R"json({"quests":[
{"id":1,"explanation":"5 Small Horn por 1 Life Potion","npcs":[1001],"need":[{"itemId":7101,"count":5}],"reward":[{"type":1,"itemId":7001,"count":1}]},
{"id":7,"explanation":"5 Small Horn por 500 Rupiah","npcs":[7001],"need":[{"itemId":7101,"count":5}],"reward":[{"type":2,"count":500},{"type":1,"itemId":7001,"count":1}]}]})json";

// Builds a bag stack; without Props it gets an empty property object, as the plain items of the
// kits have.
FVormekInventorySlot Stack(int32 Slot, int32 ItemId, int32 Quantity, const char* Props = "{}")
{
	return {int32(Bag), Slot, ItemId, Quantity, Props};
}

class EconomyCheatNetTest : public ::testing::Test
{
protected:
	// One player seen from both ends. Server is the character in the server world, used to set up
	// state and to check results; Own is the same character in the client's world, through which
	// requests are sent. The pointers do not own anything and are of no use once Worlds is reset.
	struct FPlayer
	{
		UGameInstance* Client = nullptr;
		AVormekCharacter* Server = nullptr;
		AVormekCharacter* Own = nullptr;
		AVormekHUD* Hud = nullptr;
	};

	void SetUp() override
	{
		// The running test's name goes into the folder name, so the two tests do not write their
		// rule files over each other.
		const std::string Name =
			std::string("EconomyCheat") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
		ItemNet::UseTestContent(Name);
		const std::filesystem::path Rules =
			std::filesystem::temp_directory_path() / "UlmarithItemNet" / Name / "Content" / "Rules";
		FFileHelper::SaveStringToFile(ItemsDocument, (Rules / "Items.json").string());
		FFileHelper::SaveStringToFile(QuestsDocument, (Rules / "Quests.json").string());
		// Only the test's own NPC actors stand in the zone.
		FFileHelper::SaveStringToFile(
			R"({"npcs":[{"id":1001,"name":"Guarda","role":"Guarda","model":"NPC_Test","zone":99,"world":{"x":0,"y":0}}]})",
			(Rules / "Npcs.json").string());
		// Comes after the files are written and before the worlds are made, so that tables read
		// earlier in this process are not used in place of these.
		VormekProcessTables::ResetAll();
		Worlds = std::make_unique<ItemNet::FWorlds>();

		const char* const Names[3] = {"Alice", "Bob", "Carol"};
		for (int32 Index = 0; Index < 3; ++Index)
		{
			FPlayer& Player = Players[Index];
			Player.Client = Worlds->AddClient();
			// Joining takes several steps; the pointers below are taken only once the server has
			// the character and the client has its HUD.
			ASSERT_TRUE(Worlds->StepUntil([&] { return Worlds->ServerCharacter(Player.Client) && HudOf(Player); }));
			Player.Server = Worlds->ServerCharacter(Player.Client);
			Player.Own = ItemNet::FWorlds::OwnCharacter(Player.Client);
			Player.Hud = HudOf(Player);
			Player.Server->CharacterName = Names[Index];
			// Places the players at x 0, 300 and 600, close enough to trade with and buy from one
			// another.
			Player.Server->SetActorLocation(
				FVector(300.0 * Index, 0.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
		}
		// 150 units from Alice and Bob and 450 from Carol in the plane.
		AddNpc(NearNpc, FVector(150.0, 0.0, 50.0));
		AddNpc(FarNpc, FVector(127000.0, 0.0, 50.0));
		// A request names another player's character by the sender's own copy of it, so the copies
		// have to arrive before a test can send one.
		ASSERT_TRUE(
			Worlds->StepUntil([&] { return CopyOn(Bob, Alice) && CopyOn(Alice, Carol) && CopyOn(Carol, Alice); }));
	}

	void TearDown() override
	{
		// The worlds go first, while the tables they use are still in place; the tables are then
		// reset so the next test does not start with this one's.
		Worlds.reset();
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}

	static AVormekHUD* HudOf(const FPlayer& Player)
	{
		APlayerController* Controller = ItemNet::FWorlds::LocalController(Player.Client);
		// Null until the client has a local controller with a HUD, which lets SetUp use this as a
		// wait condition.
		return Controller ? Controller->GetHUD<AVormekHUD>() : nullptr;
	}

	void AddNpc(int32 NpcId, const FVector& At)
	{
		AVormekNpc* Npc = Worlds->ServerWorld->SpawnActor<AVormekNpc>(At, FRotator::ZeroRotator);
		Npc->NpcId = NpcId;
		// A row price of 0 stands for the catalog price. Potion therefore costs 20, while Herb has
		// 0 in both places and ends up with no price at all.
		Npc->Shop = {{Potion, 0}, {Herb, 0}};
	}

	// Viewer's copy of Other's character.
	AVormekCharacter* CopyOn(const FPlayer& Viewer, const FPlayer& Other) const
	{
		return Worlds->CopyOf(Viewer.Client, Other.Server);
	}

	// Every player back to the same kit, with no trade, shop or letter under way.
	void Reset()
	{
		for (FPlayer& Player : Players)
		{
			// The request bodies are called directly on the server's characters, so they act at
			// once and without the network.
			Player.Server->ServerCancelTrade_Implementation();
			Player.Server->ServerClosePersonalShop_Implementation();
			Player.Server->PendingTradeInviteFrom = nullptr;
			// Forgets the letters sent in an earlier case, which would otherwise count towards the
			// limit on sending.
			Player.Server->RecentMailTimes.clear();
			Player.Server->Gold = 1000;
		}
		// The upgraded sword lies in slot 0 and the plain one in slot 1. Moving slot 1 onto slot 0
		// thus leaves a sword with the same id and quantity where the upgraded one was listed or
		// offered.
		ASSERT_TRUE(Alice.Server->Inventory->ReplaceSlots(
			{Stack(0, Sword, 1, Upgraded), Stack(1, Sword, 1), Stack(2, Potion, 3)}));
		ASSERT_TRUE(Bob.Server->Inventory->ReplaceSlots({Stack(0, Potion, 5)}));
		ASSERT_TRUE(Carol.Server->Inventory->ReplaceSlots({Stack(0, Potion, 5), Stack(1, Horn, 5)}));
		// The server has changed already but the clients follow by replication; waiting here keeps
		// the next case from acting on what the last one left.
		ASSERT_TRUE(Worlds->StepUntil(
			[&]
			{
				return Alice.Own->GetInventorySlots().size() == 3 && Carol.Own->GetInventorySlots().size() == 2 &&
					!Alice.Own->TradePartner.IsValid() && !Carol.Own->TradePartner.IsValid() &&
					!CopyOn(Bob, Alice)->bPersonalShopOpen && !CopyOn(Carol, Alice)->bPersonalShopOpen;
			}));
	}

	// What a player owns, wherever it lies: each stack with its properties, and the Rupiah.
	static std::vector<std::string> Holdings(const AVormekCharacter* Character)
	{
		std::vector<std::string> Result;
		for (const FVormekInventorySlot& Entry : Character->GetInventorySlots())
		{
			Result.push_back(Printf("%d x%d %s", Entry.ItemId, Entry.Quantity, Entry.PropsJson));
		}
		// Sorting takes the slot order out of the comparison: the two swords changing places in
		// the bag is no loss, while a stack gained, lost or altered still shows.
		std::sort(Result.begin(), Result.end());
		// Added after the sort, so the money line is last, where the expected lists of the honest
		// test have it.
		Result.push_back(
			Printf("gold %lld storage %lld", (long long)Character->Gold, (long long)Character->StorageGold));
		return Result;
	}

	static bool WasTold(const FPlayer& Player, const std::string& Text, size_t Since)
	{
		const std::vector<FVormekHudMessage>& Log = Player.Hud->MessageLog;
		// Looks only at lines added after the log had Since entries, so the same refusal from an
		// earlier case does not count. The min keeps the start inside the log if it is now shorter
		// than that.
		return std::any_of(Log.begin() + std::min(Since, Log.size()), Log.end(),
			[&](const FVormekHudMessage& Line) { return Line.Text == Text; });
	}

	// Opens a trade between Asker and Answerer through their clients.
	void OpenTrade(FPlayer& Asker, FPlayer& Answerer)
	{
		// Each step waits for the other client to see the one before: the answer is sent only when
		// the invitation has arrived, and the helper ends when the asker sees a partner.
		Asker.Own->ServerRequestTrade(CopyOn(Asker, Answerer));
		ASSERT_TRUE(Worlds->StepUntil([&] { return Answerer.Own->PendingTradeInviteFrom.IsValid(); }));
		Answerer.Own->ServerRespondTrade(true);
		ASSERT_TRUE(Worlds->StepUntil([&] { return Asker.Own->TradePartner.IsValid(); }));
	}

	// Lists one stack in the player's shop and waits until the other players see it.
	void OpenShop(FPlayer& Seller, const FVormekPersonalShopEntry& Entry)
	{
		// Taken before the request, so a viewer must show a changed revision as well as an open
		// shop; a listing seen earlier does not end the wait.
		const uint32 Before = Seller.Server->PersonalShopRevision;
		Seller.Own->ServerOpenPersonalShop("Loja", {Entry});
		for (const FPlayer& Viewer : Players)
		{
			if (&Viewer != &Seller)
			{
				ASSERT_TRUE(Worlds->StepUntil(
					[&]
					{
						const AVormekCharacter* Seen = CopyOn(Viewer, Seller);
						return Seen->bPersonalShopOpen && Seen->PersonalShopRevision != Before;
					}));
			}
		}
	}

	std::unique_ptr<ItemNet::FWorlds> Worlds;
	FPlayer Players[3];
	// Names for the array's elements, so that &Alice, &Bob and &Carol can be turned back into an
	// index by subtracting Players.
	FPlayer& Alice = Players[0];
	FPlayer& Bob = Players[1];
	FPlayer& Carol = Players[2];
};

TEST_F(EconomyCheatNetTest, EveryTrickIsRefusedAndNobodysItemsOrRupiahChange)
{
	// One row of the table. A null Prepare means the kit from Reset is enough.
	struct FTrick
	{
		const char* Name;
		// The honest state the trick starts from.
		std::function<void()> Prepare;
		// The requests of the modified clients, all sent in one tick.
		std::function<void()> Send;
		// The player whose log must show Refusal. That need not be the sender: in the trade swap
		// Alice sends both requests and Bob is the one checked.
		FPlayer* Told;
		const char* Refusal;
	};
	const FTrick Tricks[] = {
		{"a buy pinned to the listing seen, while the seller lists the slot again at 900",
			[&] {
				OpenShop(Alice, {0, Sword, 1, 50});
			},
			[&]
			{
				AVormekCharacter* Shop = CopyOn(Bob, Alice);
				// Read before Alice's request leaves, so it belongs to the listing at 50. Bob owns
				// 1000 and could pay 900; the revision is what stops him from paying a price he
				// has not seen.
				const uint32 Seen = Shop->PersonalShopRevision;
				Alice.Own->ServerOpenPersonalShop("Loja", {{0, Sword, 1, 900}});
				Bob.Own->ServerBuyFromPersonalShop(Shop, 0, Seen);
			},
			&Bob, "A loja mudou; confira os itens e compre de novo"},
		{"a plain sword swapped into the listed slot of the upgraded one",
			[&] {
				OpenShop(Alice, {0, Sword, 1, 50});
			},
			[&]
			{
				AVormekCharacter* Shop = CopyOn(Bob, Alice);
				// The listing itself is untouched and a sword of the same id and quantity still
				// lies in slot 0, so the buy has to be refused on the stack's properties.
				Alice.Own->ServerMoveItem(Bag, 1, Bag, 0);
				Bob.Own->ServerBuyFromPersonalShop(Shop, 0, Shop->PersonalShopRevision);
			},
			&Bob, "Item indisponivel na loja"},
		{"a plain sword swapped into the offered slot after both locked and the partner confirmed",
			[&]
			{
				OpenTrade(Alice, Bob);
				// Offers go in before the locks, because a new offer takes both locks off again.
				Alice.Own->ServerSetTradeOffer({{0, Sword, 1}}, 0);
				Bob.Own->ServerSetTradeOffer({}, 300);
				ASSERT_TRUE(Worlds->StepUntil([&] { return Alice.Own->PartnerTradeGold == 300; }));
				Alice.Own->ServerSetTradeLock(true);
				Bob.Own->ServerSetTradeLock(true);
				ASSERT_TRUE(Worlds->StepUntil([&] { return Bob.Own->bPartnerTradeLocked; }));
				// Bob confirms first, which leaves Alice's confirmation as the last thing the
				// trade waits for.
				Bob.Own->ServerConfirmTrade();
				ASSERT_TRUE(Worlds->StepUntil([&] { return Alice.Own->bPartnerTradeConfirmed; }));
			},
			[&]
			{
				// The swap and the final confirmation go out together, so there is no wait between
				// them in which the change could be noticed.
				Alice.Own->ServerMoveItem(Bag, 1, Bag, 0);
				Alice.Own->ServerConfirmTrade();
			},
			&Bob, "Troca cancelada: bolsa cheia ou itens alterados"},
		{"an NPC buy 127,000 units away", nullptr, [&] { Carol.Own->ServerBuyFromNpc(FarNpc, Potion); }, &Carol,
			"Chegue mais perto do NPC"},
		{"an NPC sale 127,000 units away", nullptr, [&] { Carol.Own->ServerSellToNpc(FarNpc, 0); }, &Carol,
			"Chegue mais perto do NPC"},
		{"an exchange of an NPC of another zone", nullptr, [&] { Carol.Own->ServerTradeWithNpc(AbsentNpc, 7); }, &Carol,
			"Chegue mais perto do NPC"},
		{"a shop row without a price for an item the catalog prices at 0", nullptr,
			[&] { Carol.Own->ServerBuyFromNpc(NearNpc, Herb); }, &Carol, "Este NPC nao vende esse item"},
		{"a trade accepted while the accepting player's shop is open",
			[&]
			{
				// The invitation has to be sent while both shops are closed, since asking with an
				// open shop is already refused; the shop opens between the invitation and the
				// answer.
				Alice.Own->ServerRequestTrade(CopyOn(Alice, Carol));
				ASSERT_TRUE(Worlds->StepUntil([&] { return Carol.Own->PendingTradeInviteFrom.IsValid(); }));
				OpenShop(Carol, {0, Potion, 5, 10});
			},
			[&] { Carol.Own->ServerRespondTrade(true); }, &Carol, "Jogador ocupado no momento"},
		{"a trade accepted from a player whose shop is open",
			[&]
			{
				Alice.Own->ServerRequestTrade(CopyOn(Alice, Carol));
				ASSERT_TRUE(Worlds->StepUntil([&] { return Carol.Own->PendingTradeInviteFrom.IsValid(); }));
				// Here it is the asker who becomes busy, so the answer must check both players and
				// not only the one who sends it.
				OpenShop(Alice, {2, Potion, 3, 10});
			},
			[&] { Carol.Own->ServerRespondTrade(true); }, &Carol, "Jogador ocupado no momento"},
		{"2000 letters in one tick", nullptr,
			[&]
			{
				for (int32 Letter = 0; Letter < 2000; ++Letter)
				{
					Alice.Own->ServerSendMail("Bob", "oi", Printf("carta %d", Letter));
				}
			},
			&Alice, "Espere um pouco para enviar outra carta"},
	};

	for (const FTrick& Trick : Tricks)
	{
		SCOPED_TRACE(Trick.Name);
		Reset();
		if (Trick.Prepare)
		{
			Trick.Prepare();
		}
		// Reset leaves delivered letters in the mailbox, so the limit below is counted from this
		// size.
		const size_t Letters = Bob.Hud->Mailbox.size();
		std::vector<std::vector<std::string>> Before;
		std::vector<size_t> LogSizes;
		for (const FPlayer& Player : Players)
		{
			// Taken after Prepare, so only what Send causes can make a difference.
			Before.push_back(Holdings(Player.Server));
			LogSizes.push_back(Player.Hud->MessageLog.size());
		}
		Trick.Send();
		// Told points into Players: for &Bob the difference is 1, the index of his log size.
		const size_t ToldIndex = size_t(Trick.Told - Players);
		EXPECT_TRUE(Worlds->StepUntil([&] { return WasTold(*Trick.Told, Trick.Refusal, LogSizes[ToldIndex]); }, 90));
		// Runs on after the refusal, so that a late effect of the other requests would show before
		// the holdings are compared.
		Worlds->Step(15);
		for (size_t Index = 0; Index < 3; ++Index)
		{
			EXPECT_EQ(Holdings(Players[Index].Server), Before[Index]) << Players[Index].Server->CharacterName;
		}
		// Carol's tricks must not have opened a trade, and the trade of Alice and Bob must have
		// dropped its locks when it was cancelled.
		EXPECT_FALSE(Carol.Server->TradePartner.IsValid());
		EXPECT_FALSE(Alice.Server->bMyTradeLocked || Bob.Server->bMyTradeLocked);
		// Of the 2000 letters at most one may have reached Bob.
		EXPECT_LE(Bob.Hud->Mailbox.size(), Letters + 1);
	}
}

// The deals build on one another from 1000 Rupiah each. Alice goes 1050, 1030, 1040, Bob 950, 850,
// and Carol ends at 1100, so changing one price or amount moves the later sums too.
TEST_F(EconomyCheatNetTest, HonestShopTradeAndNpcDealsStillGoThrough)
{
	Reset();
	// A shop buy of the upgraded sword, as listed.
	OpenShop(Alice, {0, Sword, 1, 50});
	AVormekCharacter* Shop = CopyOn(Bob, Alice);
	Bob.Own->ServerBuyFromPersonalShop(Shop, 0, Shop->PersonalShopRevision);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Bob.Server->Gold == 950; }));
	EXPECT_EQ(Alice.Server->Gold, 1050);
	// Bob's slot 0 holds his potions, so the bought sword lands in slot 1, from where he offers it
	// below.
	ASSERT_NE(VormekItems::FindSlotEntry(Bob.Server->GetInventorySlots(), Bag, 1), nullptr);
	EXPECT_EQ(VormekItems::FindSlotEntry(Bob.Server->GetInventorySlots(), Bag, 1)->PropsJson, Upgraded);
	// The sold stack was the only row, and a shop with nothing left closes.
	EXPECT_FALSE(Alice.Server->bPersonalShopOpen);

	// A trade of stacks with properties both ways, and Rupiah.
	ASSERT_TRUE(Carol.Server->Inventory->ReplaceSlots({Stack(0, Potion, 5, R"({"roll":3})"), Stack(1, Horn, 5)}));
	ASSERT_TRUE(Worlds->StepUntil(
		[&] { return Carol.Own->GetInventorySlots().size() == 2 && Bob.Own->GetInventorySlots().size() == 2; }));
	OpenTrade(Bob, Carol);
	Bob.Own->ServerSetTradeOffer({{1, Sword, 1}}, 100);
	Carol.Own->ServerSetTradeOffer({{0, Potion, 5}, {1, Horn, 5}}, 0);
	ASSERT_TRUE(Worlds->StepUntil(
		[&] { return Bob.Own->PartnerTradeItems.size() == 2 && Carol.Own->PartnerTradeGold == 100; }));
	Bob.Own->ServerSetTradeLock(true);
	Carol.Own->ServerSetTradeLock(true);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Bob.Own->bPartnerTradeLocked && Carol.Own->bPartnerTradeLocked; }));
	Bob.Own->ServerConfirmTrade();
	Carol.Own->ServerConfirmTrade();
	// Bob is checked as soon as Carol's gold arrives, so both sides have to be settled in the same
	// step.
	ASSERT_TRUE(Worlds->StepUntil([&] { return Carol.Server->Gold == 1100; }));
	EXPECT_EQ(Bob.Server->Gold, 850);
	// The two potion stacks stay apart because their properties differ. The one with roll sorts
	// first, as a quote comes before a closing brace.
	EXPECT_EQ(Holdings(Bob.Server),
		(std::vector<std::string>{R"(7001 x5 {"roll":3})", "7001 x5 {}", "7101 x5 {}", "gold 850 storage 0"}));
	EXPECT_EQ(Holdings(Carol.Server), (std::vector<std::string>{R"(4001 x1 {"refine":5})", "gold 1100 storage 0"}));

	// Next to the NPC: a buy at the catalog price, a sale and an exchange.
	Alice.Own->ServerBuyFromNpc(NearNpc, Potion);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Alice.Server->Gold == 1030; }));
	// Three from the kit and the one just bought.
	EXPECT_EQ(VormekItems::CountItemInBag(Alice.Server->GetInventorySlots(), Potion), 4);
	Bob.Own->ServerTradeWithNpc(NearNpc, 1);
	ASSERT_TRUE(
		Worlds->StepUntil([&] { return VormekItems::CountItemInBag(Bob.Server->GetInventorySlots(), Horn) == 0; }));
	// His own 5, Carol's 5 and 1 from the exchange.
	EXPECT_EQ(VormekItems::CountItemInBag(Bob.Server->GetInventorySlots(), Potion), 11);
	// Slot 1 holds the plain sword, which sells for 10: 1030 becomes 1040.
	Alice.Own->ServerSellToNpc(NearNpc, 1);
	ASSERT_TRUE(Worlds->StepUntil([&] { return Alice.Server->Gold == 1040; }));
}
} // namespace
