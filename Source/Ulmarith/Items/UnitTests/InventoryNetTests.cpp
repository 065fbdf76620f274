// The character's item requests: over the loopback network (the owner asks, the server changes
// the list, only the owner sees it) and called directly on a character of an isolated world.
#include "Items/UnitTests/ItemNetWorlds.h"

#include "Backend/VormekGmBridgeProtocol.h"
#include "Backend/VormekGmCommands.h"
#include "Backend/VormekPersistenceSubsystem.h"
#include "Framework/VormekStrictJson.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"

#include "Core/DateTime.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using ItemNet::Entry;
// Requests and slot entries carry the container as a plain int32, so the enum is cast once here.
constexpr int32 Bag = int32(EVormekItemContainer::Bag);
constexpr int32 Worn = int32(EVormekItemContainer::Equipment);
constexpr int32 Storage = int32(EVormekItemContainer::Storage);
// These ids must exist in the content that UseTestContent loads. The tests also rely on its
// details: the sword is worn at place 6, the belt at 5 and the ring at 13, and the armor needs
// level 2.
constexpr int32 Sword = 4001;
constexpr int32 Armor = 5001;
constexpr int32 Belt = 5100;
constexpr int32 Ring = 6449;
constexpr int32 Horn = 7101;
constexpr int32 Potion = 7001;

// A character that keeps the messages meant for its player.
class ATestItemCharacter : public AVormekCharacter
{
	DECLARE_CLASS(ATestItemCharacter, AVormekCharacter)

public:
	// Replaces the delivery to a client, so the texts can be read without a connection.
	void ClientShowMessage_Implementation(const std::string& Text) override { Messages.push_back(Text); }
	using AVormekCharacter::SetTravelling;
	// Returns an empty text when nothing was sent, which lets a case expect silence by expecting
	// "".
	std::string LastMessage() const { return Messages.empty() ? std::string() : Messages.back(); }
	std::vector<std::string> Messages;
};

// An isolated world that never begins play, with one character of full life holding Slots.
class ItemRequestTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ItemNet::UseTestContent("Requests");
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Character = World->SpawnActor<ATestItemCharacter>();
		// Current value first, then maximum. Both pools start full, so a test that wants to see
		// healing lowers the health itself.
		Character->Vitals = {200, 200};
		Character->Tp = {50, 50};
	}
	void TearDown() override { World->DestroyWorld(false); }

	// Refers to the live list, so a test that compares before and after has to take a copy first.
	const std::vector<FVormekInventorySlot>& Slots() const { return Character->GetInventorySlots(); }

	UWorld* World = nullptr;
	ATestItemCharacter* Character = nullptr;
};
} // namespace

TEST(InventoryNet, TheOwnerChangesItsItemsAndOnlyTheOwnerSeesTheList)
{
	ItemNet::UseTestContent("Net");
	ItemNet::FWorlds Worlds;
	UGameInstance* Owner = Worlds.AddClient();
	UGameInstance* Other = Worlds.AddClient();
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.ServerCharacter(Owner) && Worlds.ServerCharacter(Other); }));
	AVormekCharacter* Character = Worlds.ServerCharacter(Owner);
	// The same character exists three times in this test: Character on the server, Own on its
	// player's client, and Seen on the other client. Changes are made on the first and have to
	// show up only on the second.
	AVormekCharacter* Own = ItemNet::FWorlds::OwnCharacter(Owner);
	ASSERT_TRUE(Character->Inventory);
	ASSERT_TRUE(
		Character->Inventory->ReplaceSlots({Entry(Bag, 0, Sword), Entry(Bag, 1, Horn, 10), Entry(Bag, 2, Armor)}));
	// The list reaches the client some steps after the server changes it, so the test waits for it
	// rather than reading at once.
	ASSERT_TRUE(Worlds.StepUntil([&] { return Own->GetInventorySlots().size() == 3; }));
	AVormekCharacter* Seen = Worlds.CopyOf(Other, Character);
	ASSERT_TRUE(Seen);
	EXPECT_TRUE(Seen->GetInventorySlots().empty());
	// A client's copy is only a replica: it changes nothing itself.
	EXPECT_FALSE(Own->Inventory->ReplaceSlots({}));
	EXPECT_FALSE(Own->Inventory->AddItem(Horn, 1, 250, 24));
	EXPECT_FALSE(Own->Inventory->RemoveSlotEntry(Bag, 0));
	EXPECT_EQ(Own->GetInventorySlots().size(), 3u);

	Own->ServerEquip(0);
	// The request names bag place 0, and the sword arrives at equipment place 6. Waiting on the
	// client's list covers both the request and the answer.
	ASSERT_TRUE(Worlds.StepUntil([&] { return VormekItems::FindSlotEntry(Own->GetInventorySlots(), Worn, 6); }));
	EXPECT_TRUE(Character->EquipmentStats.bArmed);
	EXPECT_EQ(Character->EquipmentStats.DamageMax, 5);
	EXPECT_EQ(Character->GetWeaponRange(), 2);

	// Another player's copy cannot move the owner's items; a refused move changes nothing.
	const std::vector<FVormekInventorySlot> Before = Character->GetInventorySlots();
	Seen->ServerMoveItem(Bag, 1, Bag, 5);
	// The armor does not belong at the weapon's place 6, and the split below names its own source
	// as the target. Both are refused on the server.
	Own->ServerMoveItem(Bag, 2, Worn, 6);
	Own->ServerSplitItem(1, 1, 3);
	// A refusal gives nothing to wait for, so a fixed number of steps lets the requests arrive
	// before the lists are compared.
	Worlds.Step(20);
	EXPECT_EQ(Character->GetInventorySlots(), Before);

	// The order decides the places. Bag place 0 is free since the sword was equipped, and the
	// target -1 picks a free place, so 3 horns go there and 7 stay at place 1. The armor then
	// leaves place 2 for storage, and the sword, taken off last, lands in place 2.
	Own->ServerSplitItem(1, -1, 3);
	Own->ServerQuickTransferStorage(Bag, 2);
	Own->ServerUnequip(6);
	// The count alone is not enough: right after the split there are already four entries, with
	// the sword still worn. The second condition waits for the last request.
	ASSERT_TRUE(Worlds.StepUntil(
		[&]
		{
			return Own->GetInventorySlots().size() == 4 && !Own->GetInventorySlots().empty() &&
				!VormekItems::FindSlotEntry(Own->GetInventorySlots(), Worn, 6);
		}));
	const std::vector<FVormekInventorySlot>& Mine = Own->GetInventorySlots();
	EXPECT_EQ(Mine, Character->GetInventorySlots());
	ASSERT_TRUE(VormekItems::FindSlotEntry(Mine, Bag, 0));
	EXPECT_EQ(VormekItems::FindSlotEntry(Mine, Bag, 0)->Quantity, 3);
	EXPECT_EQ(VormekItems::FindSlotEntry(Mine, Bag, 1)->Quantity, 7);
	ASSERT_TRUE(VormekItems::FindSlotEntry(Mine, Storage, 0));
	EXPECT_EQ(VormekItems::FindSlotEntry(Mine, Storage, 0)->ItemId, Armor);
	EXPECT_EQ(VormekItems::FindSlotEntry(Mine, Bag, 2)->ItemId, Sword);
	EXPECT_FALSE(Character->EquipmentStats.bArmed);
	EXPECT_TRUE(Seen->GetInventorySlots().empty());
}

TEST(InventoryNet, DroppedItemsReachNearbyClientsArePickedUpByTheServerAndVanishAfterAMinute)
{
	ItemNet::UseTestContent("Drops");
	ItemNet::FWorlds Worlds;
	UGameInstance* Owner = Worlds.AddClient();
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.ServerCharacter(Owner); }));
	AVormekCharacter* Character = Worlds.ServerCharacter(Owner);
	AVormekCharacter* Own = ItemNet::FWorlds::OwnCharacter(Owner);
	// On the floor, so that it stays where the items lie.
	Character->SetActorLocation(FVector(0.0, 0.0, 100.0), false, nullptr, ETeleportType::TeleportPhysics);
	// The character is placed at height 100 and settles near 90. Its position is read only after
	// that, because the items are placed relative to it.
	ASSERT_TRUE(Worlds.StepUntil([&] { return std::abs(Own->GetActorLocation().Z - 90.0) < 5.0; }));
	Worlds.Step(10);
	const FVector Here = Character->GetActorLocation();

	AVormekDroppedItem* Near =
		VormekItems::SpawnDroppedItem(Worlds.ServerWorld, Here + FVector(100.0, 0.0, -20.0), Horn, 3);
	// 800 units away is out of reach for the pick-up but still near enough to be sent to the
	// client. The quantity 0 given here is raised to 1.
	AVormekDroppedItem* Lasting =
		VormekItems::SpawnDroppedItem(Worlds.ServerWorld, Here + FVector(800.0, 0.0, -20.0), Sword, 0);
	ASSERT_TRUE(Near && Lasting);
	EXPECT_EQ(Lasting->Quantity, 1);
	EXPECT_FLOAT_EQ(Near->GetLifeSpan(), 60.0f);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.CopyOf(Owner, Near) && Worlds.CopyOf(Owner, Lasting); }));
	EXPECT_EQ(Worlds.CopyOf(Owner, Near)->ItemId, Horn);
	EXPECT_EQ(Worlds.CopyOf(Owner, Near)->Quantity, 3);

	// Asked on the client, but the server picks the item, adds it to the list and destroys the
	// actor.
	Own->RequestPickUp();
	ASSERT_TRUE(Worlds.StepUntil([&] { return Own->GetInventorySlots().size() == 1; }));
	EXPECT_EQ(Own->GetInventorySlots()[0].ItemId, Horn);
	EXPECT_EQ(Own->GetInventorySlots()[0].Quantity, 3);
	EXPECT_TRUE(Near->IsActorBeingDestroyed());

	// Nothing else lies within reach; the far item goes when its minute is over.
	Own->RequestPickUp();
	Worlds.Step(10);
	EXPECT_EQ(Character->GetInventorySlots().size(), 1u);
	// The far item has to live out its 60 seconds, so the wait is given a larger limit of 30 * 62
	// = 1860 steps.
	ASSERT_TRUE(Worlds.StepUntil([&] { return !Worlds.CopyOf(Owner, Lasting); }, 30 * 62));
	EXPECT_TRUE(Lasting->IsActorBeingDestroyed());
}

TEST_F(ItemRequestTest, RefusalsSayWhyAndLeaveTheListAsItWas)
{
	ASSERT_TRUE(Character->Inventory->ReplaceSlots({Entry(Bag, 0, Horn, 10), Entry(Bag, 1, Armor)}));
	const std::vector<FVormekInventorySlot> Before = Slots();
	struct FCase
	{
		std::function<void()> Request;
		std::string Message;
	};
	// Each request fails on a different rule. Place 24 is the first beyond the basic page, and
	// place 30 lies in an expansion that is not active. Splitting off all 10 horns would leave
	// nothing behind. ServerUseItem takes an item id, not a place, so a potion that is not carried
	// counts as used up. The last two do nothing and stay silent.
	const std::vector<FCase> Cases = {
		{[&] { Character->ServerEquip_Implementation(0); }, "Este item nao se equipa"},
		{[&] { Character->ServerEquip_Implementation(1); }, "Precisa do nivel 2"},
		{[&] { Character->ServerUnequip_Implementation(3); }, "Nada equipado aqui"},
		{[&] { Character->ServerMoveItem_Implementation(Bag, 5, Bag, 6); }, "Nada para mover"},
		{[&] { Character->ServerMoveItem_Implementation(Bag, 0, Bag, 24); }, "Lugar invalido"},
		{[&] { Character->ServerSplitItem_Implementation(0, -1, 10); }, "Quantidade invalida para dividir"},
		{[&] { Character->ServerQuickTransferStorage_Implementation(Worn, 0); }, "Tire o equipamento antes de guardar"},
		{[&] { Character->ServerUseItem_Implementation(Potion); }, "Acabou esse item"},
		{[&] { Character->UseInventoryItem(30); },
			"A expansao expirou; mova o item para a primeira pagina ou renove a bolsa"},
		{[&] { Character->ServerPickUp_Implementation(); }, ""},
		{[&] { Character->ServerMoveItem_Implementation(Bag, 0, Bag, 0); }, ""},
	};
	for (const FCase& Case : Cases)
	{
		// Without this, a silent case would still see the message of the case before it.
		Character->Messages.clear();
		Case.Request();
		EXPECT_EQ(Character->LastMessage(), Case.Message);
		EXPECT_EQ(Slots(), Before);
	}

	// A dead character is not answered at all.
	Character->Vitals.Health = 0;
	Character->Messages.clear();
	// A living character would be told that the horn cannot be equipped, so silence here comes
	// from being dead.
	Character->ServerEquip_Implementation(0);
	Character->UseInventoryItem(0);
	EXPECT_TRUE(Character->Messages.empty());
}

TEST_F(ItemRequestTest, WornAttributeRowsAndCompleteSetsCountInTheMaxima)
{
	Character->Level = 1;
	// The third number is Heart and the fourth is Spirit.
	Character->Attributes = {14, 8, 12, 6, 0, 0, 0};
	Character->RecomputeEquipmentStats();
	// Heart 12 and Spirit 6 at level 1.
	EXPECT_EQ(Character->Vitals.MaxHealth, 94 + 10 + 96);
	// Each point of Spirit is worth 6 here, so 6 * 6 = 36. Each point of Heart is worth 8, so 12 *
	// 8 = 96 in the line above.
	EXPECT_EQ(Character->Tp.MaxHealth, 45 + 36);

	ASSERT_TRUE(Character->Inventory->ReplaceSlots({Entry(Bag, 0, Ring), Entry(Bag, 1, Belt)}));
	Character->ServerEquip_Implementation(0);
	// The ring's Heart +5 and life +10.
	EXPECT_EQ(Character->Vitals.MaxHealth, 200 + 40 + 10);
	// Equipping raises the maximum to 250 but does not heal, so the current health stays at 200.
	EXPECT_EQ(Character->Vitals.Health, 200);
	// The belt is still at bag place 1, because taking the ring out does not move the other
	// entries.
	Character->ServerEquip_Implementation(1);
	// The complete set adds Spirit +3 and defense 7 to the belt's 1.
	EXPECT_EQ(Character->Tp.MaxHealth, 81 + 18);
	EXPECT_EQ(Character->EquipmentStats.Defense, 8);

	// Removing the ring also breaks the set. The belt stays on, yet the 18 points from the set's
	// Spirit go with the ring.
	Character->ServerUnequip_Implementation(13);
	EXPECT_EQ(Character->Vitals.MaxHealth, 200);
	EXPECT_EQ(Character->Tp.MaxHealth, 81);

	// A Naga restored wearing the ring and the belt starts with the full maxima of both.
	AVormekCharacter* Restored = World->SpawnActor<AVormekCharacter>();
	FVormekCharacterSaveRequest State;
	State.Inventory = {Entry(Worn, 13, Ring), Entry(Worn, 5, Belt)};
	// The restore is opened for an id, and the snapshot is then applied under that same id.
	ASSERT_TRUE(Restored->BeginCharacterRestore(9));
	ASSERT_TRUE(Restored->ApplyRestoredSnapshot(9, State));
	EXPECT_EQ(Restored->Vitals.MaxHealth, 250);
	// Unlike equipping by hand, a restore fills the health up to the maximum with the worn items
	// counted, 250 and not 200.
	EXPECT_EQ(Restored->Vitals.Health, 250);
	EXPECT_EQ(Restored->Tp.MaxHealth, 99);
	EXPECT_EQ(Restored->EquipmentStats.Defense, 8);
}

TEST_F(ItemRequestTest, PotionsHealAndPickUpTakesTheNearestItemWithinReach)
{
	ASSERT_TRUE(Character->Inventory->ReplaceSlots({Entry(Bag, 3, Potion, 2)}));
	Character->Vitals.Health = 120;
	Character->ServerUseItem_Implementation(Potion);
	EXPECT_EQ(Character->LastMessage(), "+50 HP");
	EXPECT_EQ(Character->Vitals.Health, 170);
	// The cooldown is kept in two places, on the character and in its item state, and both have to
	// agree.
	EXPECT_DOUBLE_EQ(Character->ItemCooldownUntil, 2.0);
	EXPECT_DOUBLE_EQ(Character->ItemState.ItemReadyAt, 2.0);
	// This request names the bag place instead of the item id, and it meets the same cooldown. The
	// refusal must not spend the one potion left.
	Character->ServerUseBagItem_Implementation(3);
	EXPECT_EQ(Character->LastMessage(), "Aguarde para usar de novo");
	EXPECT_EQ(VormekItems::FindSlotEntry(Slots(), Bag, 3)->Quantity, 1);

	// 299 away and 200 below is within reach, 301 away or 251 below is not; the nearer goes first.
	AVormekDroppedItem* Edge = VormekItems::SpawnDroppedItem(World, FVector(299.0, 0.0, -220.0), Horn, 3);
	// Spawned after the farther one, so taking it first shows that distance decides and not the
	// order of spawning.
	AVormekDroppedItem* Nearer = VormekItems::SpawnDroppedItem(World, FVector(0.0, 100.0, -20.0), Sword, 1);
	VormekItems::SpawnDroppedItem(World, FVector(301.0, 0.0, -20.0), Horn, 1);
	VormekItems::SpawnDroppedItem(World, FVector(0.0, 0.0, -271.0), Horn, 1);
	Character->ServerPickUp_Implementation();
	// A single item is announced without a count; the three horns below get "x3".
	EXPECT_EQ(Character->LastMessage(), "+ Old Sword");
	EXPECT_TRUE(Nearer->IsActorBeingDestroyed());
	Character->ServerPickUp_Implementation();
	EXPECT_EQ(Character->LastMessage(), "+ Small Horn x3");
	EXPECT_TRUE(Edge->IsActorBeingDestroyed());
	Character->Messages.clear();
	Character->ServerPickUp_Implementation();
	EXPECT_TRUE(Character->Messages.empty());
	// The server's handler stays silent when nothing is near, while RequestPickUp tells the player
	// so itself.
	Character->RequestPickUp();
	EXPECT_EQ(Character->LastMessage(), "Nada para pegar aqui");

	// A full bag leaves the item lying.
	std::vector<FVormekInventorySlot> Full;
	// Armor in each bag place leaves neither a free place nor a sword entry for the new sword to
	// join.
	for (int32 Slot = 0; Slot < VormekItems::BagPlaces; ++Slot)
	{
		Full.push_back(Entry(Bag, Slot, Armor));
	}
	ASSERT_TRUE(Character->Inventory->ReplaceSlots(Full));
	AVormekDroppedItem* Left = VormekItems::SpawnDroppedItem(World, FVector(10.0, 0.0, -20.0), Sword, 1);
	Character->ServerPickUp_Implementation();
	EXPECT_EQ(Character->LastMessage(), "Inventario cheio");
	EXPECT_FALSE(Left->IsActorBeingDestroyed());
}

TEST_F(ItemRequestTest, NoItemChangesWhileTravellingOrAfterTheFinalSave)
{
	ASSERT_TRUE(Character->Inventory->ReplaceSlots({Entry(Bag, 0, Sword), Entry(Bag, 1, Potion, 3)}));
	// Health is below the maximum and a horn lies within reach, so the potion and the pick-up
	// would have a visible effect if they were let through.
	Character->Vitals.Health = 100;
	const std::vector<FVormekInventorySlot> Before = Slots();
	VormekItems::SpawnDroppedItem(World, FVector(10.0, 0.0, -20.0), Horn, 1);
	// Runs the same requests in both blocked states, calling the handlers directly so that no
	// network step can hide a change.
	const auto TryEverything = [&]
	{
		Character->ServerEquip_Implementation(0);
		Character->ServerMoveItem_Implementation(Bag, 0, Storage, 0);
		Character->ServerSplitItem_Implementation(1, -1, 1);
		Character->ServerQuickTransferStorage_Implementation(Bag, 1);
		Character->ServerUseBagItem_Implementation(1);
		Character->ServerPickUp_Implementation();
	};

	Character->SetTravelling(true);
	EXPECT_FALSE(Character->CanChangeItems());
	TryEverything();
	EXPECT_EQ(Slots(), Before);
	EXPECT_EQ(Character->Vitals.Health, 100);
	EXPECT_TRUE(Character->Messages.empty());

	// Lifts the first block, so the second round is refused because of the final save alone.
	Character->SetTravelling(false);
	Character->RequestFinalSave();
	TryEverything();
	EXPECT_EQ(Slots(), Before);
}

TEST(InventoryPersistence, AFailedSaveAfterAnItemChangeBlocksTheNextLoadAndNoChangeFollowsTheFinalSave)
{
	ItemNet::UseTestContent("Barrier");
	FScopedFakeHttpTransport Fake;
	// Both variables are set before the instance starts its subsystems.
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "0123456789abcdef0123456789abcdef-secret");
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "https://persist.test:8081");
	UGameInstance* Instance = NewObject<UGameInstance>();
	// Rooted so that garbage collection cannot take the instance while the test uses it;
	// RemoveFromRoot at the end undoes this.
	Instance->AddToRoot();
	Instance->InitializeStandalone(FName("BarrierWorld"));
	UWorld* World = Instance->GetWorld();
	World->SetNetMode(NM_DedicatedServer);
	UVormekPersistenceSubsystem* Persistence = Instance->GetSubsystem<UVormekPersistenceSubsystem>();
	ASSERT_TRUE(Persistence);

	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	FVormekCharacterSaveRequest State;
	State.ZoneId = 1;
	State.Inventory = {Entry(Bag, 0, Sword)};
	ASSERT_TRUE(Character->BeginCharacterRestore(77));
	ASSERT_TRUE(Character->ApplyRestoredSnapshot(77, State));

	// Queued before the equip, because the equip sends a save at once and this 503 is the answer
	// to it.
	Fake->Enqueue(FFakeHttpAnswer::Respond(503, ""));
	Character->ServerEquip_Implementation(0);
	ASSERT_EQ(Fake->Num(), 1);
	EXPECT_EQ((*Fake)[0].Verb, "POST");
	// The posted body already has the sword in container 1, place 6, so the save carries the state
	// after the change.
	EXPECT_NE((*Fake)[0].Body.find(R"("container":1,"slot":6,"itemId":4001)"), std::string::npos);
	// The answer is delivered only on a tick, so the save counts as failed from here on.
	FHttpModule::Get().Tick(0.0f);
	// Starts as true, so a false result shows that the callback really ran.
	bool bLoaded = true;
	Persistence->LoadCharacter(77, [&](bool bSuccess, const FVormekCharacterSaveRequest&) { bLoaded = bSuccess; });
	FHttpModule::Get().Tick(0.0f);
	EXPECT_FALSE(bLoaded);
	// Still only the save was sent: the load was refused without asking the backend, which does
	// not hold the newest state.
	EXPECT_EQ(Fake->Num(), 1);

	// After the final save nothing could carry a change, so none is made.
	Character->RequestFinalSave();
	// Counted after the final save, which may send a request of its own. Only requests made after
	// this point would be wrong.
	const int32 Requests = Fake->Num();
	Character->ServerUnequip_Implementation(6);
	EXPECT_TRUE(VormekItems::FindSlotEntry(Character->GetInventorySlots(), Worn, 6));
	EXPECT_EQ(Fake->Num(), Requests);

	Instance->Shutdown();
	Instance->RemoveFromRoot();
	// Environment variables belong to the whole process, so they are cleared for the tests that
	// follow.
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
}

TEST(InventoryGm, GrantsAndRemovalsAreRefusedDuringAZoneChange)
{
	ItemNet::UseTestContent("Gm");
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	ATestItemCharacter* Character = World->SpawnActor<ATestItemCharacter>();
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->Possess(Character);
	// The restore gives the character the id 77 that the command names as its target.
	ASSERT_TRUE(Character->BeginCharacterRestore(77));
	FVormekCharacterSaveRequest State;
	ASSERT_TRUE(Character->ApplyRestoredSnapshot(77, State));

	// A tick is 100 nanoseconds, so 1200000000 ticks put the expiry 120 seconds ahead.
	const std::string Envelope =
		Printf(R"({"id":"11111111-2222-4333-8444-555555555555","kind":"give_item","characterId":"77",)"
			   R"("payload":{"itemId":%d,"quantity":1,"container":0,"slot":0},"expiresAt":"%s"})",
			Horn, FDateTime(FDateTime::UtcNow().GetTicks() + 1200000000LL).ToIso8601());
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(ParseStrictJsonObject(Envelope, Object));
	FVormekGmCommand Command;
	std::string Error;
	ASSERT_TRUE(ParseGmCommandEnvelope(Object, Command, Error));

	Character->SetTravelling(true);
	const FVormekGmCommandResult Refused = ExecuteGmCommand(World, Command);
	EXPECT_EQ(Refused.Status, "failed");
	EXPECT_EQ(Refused.Persistence, "not_applicable");
	EXPECT_EQ(Refused.Message, "Personagem nao permite alterar estado agora.");
	EXPECT_TRUE(Character->GetInventorySlots().empty());
	Character->SetTravelling(false);
	// The same command goes through once travelling ends, so a refusal does not use it up.
	EXPECT_EQ(ExecuteGmCommand(World, Command).Status, "applied");
	EXPECT_EQ(Character->GetInventorySlots().size(), 1u);

	// A grant to an equipment place is worn at once.
	Object->GetObjectField("payload")->SetNumberField("container", 1);
	// Only the payload is changed and parsed again; the envelope keeps its id and is still
	// applied. Container 1, place 13 is where the ring is worn.
	Object->GetObjectField("payload")->SetNumberField("slot", 13);
	Object->GetObjectField("payload")->SetNumberField("itemId", Ring);
	ASSERT_TRUE(ParseGmCommandEnvelope(Object, Command, Error));
	const int32 MaxBefore = Character->Vitals.MaxHealth;
	EXPECT_EQ(ExecuteGmCommand(World, Command).Status, "applied");
	// The ring's Heart +5 gives 5 * 8 = 40 and its life adds 10, so the maximum rises by 50
	// without a separate equip request.
	EXPECT_EQ(Character->Vitals.MaxHealth, MaxBefore + 50);
	World->DestroyWorld(false);
}

TEST(InventoryRules, AKnownListSparesOnlyTheTextsItAlreadyHeldAtTheSameIndex)
{
	const std::vector<FVormekInventorySlot> Known = {{Bag, 0, Horn, 2, R"({"a":1})"}, {Bag, 1, Horn, 2, "{}"}};
	// Texts taken over from the known list are not checked again, so that list must itself have
	// passed the full check.
	ASSERT_TRUE(VormekItems::IsValidInventory(Known));
	std::vector<FVormekInventorySlot> Moved = Known;
	// Only the place changes and the text at index 0 stays the same, so the entry is accepted.
	Moved[0].Slot = 5;
	EXPECT_TRUE(VormekItems::IsValidInventory(Moved, &Known));
	// Texts at other indexes, and the places and counts of every entry, are still checked.
	Moved[1].PropsJson = R"({"a":})";
	EXPECT_FALSE(VormekItems::IsValidInventory(Moved, &Known));
	// The entries swap places before one text is broken, so the check has to compare texts by
	// index.
	Moved = {Known[1], Known[0]};
	Moved[0].PropsJson = R"({"a":})";
	EXPECT_FALSE(VormekItems::IsValidInventory(Moved, &Known));
	Moved = Known;
	// The text still matches the known one, but that does not excuse a quantity of 0.
	Moved[0].Quantity = 0;
	EXPECT_FALSE(VormekItems::IsValidInventory(Moved, &Known));
	Moved = Known;
	// Puts both entries at bag place 0, and a place may hold only one entry.
	Moved[1].Slot = 0;
	EXPECT_FALSE(VormekItems::IsValidInventory(Moved, &Known));
}
