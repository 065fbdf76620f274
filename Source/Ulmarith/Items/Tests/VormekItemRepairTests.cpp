#include "Automation/AutomationTest.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekCharacter.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Core/DateTime.h"
#include "Core/Str.h"
#include "Framework/VormekStrictJson.h"
#include "GameFramework/World.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Json/JsonObject.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr uint32 RepairCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

FVormekInventorySlot Entry(EVormekItemContainer Container, int32 Slot, int32 ItemId)
{
	FVormekInventorySlot Result;
	Result.Container = int32(Container);
	Result.Slot = Slot;
	Result.ItemId = ItemId;
	Result.Quantity = 1;
	Result.PropsJson = "{}";
	return Result;
}

bool HoldsItem(const AVormekCharacter& Character, int32 ItemId)
{
	for (const FVormekInventorySlot& Slot : Character.GetInventorySlots())
	{
		if (Slot.ItemId == ItemId)
		{
			return true;
		}
	}
	return false;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekItemRepairActorTest, "Vormek.Items.RepairActor", RepairCaseFlags)

bool FVormekItemRepairActorTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("authoritative item regression world", World))
	{
		return false;
	}
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	if (!TestNotNull("real character", Character))
	{
		World->DestroyWorld(false);
		return false;
	}
	UVormekInventoryComponent* Inventory = Character->Inventory;
	Character->Level = 120;
	Character->Attributes = MakeBaseAttributes(3);
	SetFullVitals(Character->Vitals, 1000);

	TestTrue(
		"restore one expansion bag", Inventory && Inventory->ReplaceSlots({Entry(EVormekItemContainer::Bag, 0, 6302)}));
	Character->UseInventoryItem(0);
	TestFalse("activating an expansion consumes exactly one bag, not an equipment slot", HoldsItem(*Character, 6302));

	Character->CharacterId = 10001;
	Character->bStateReady = true;
	FVormekCharacterSaveRequest FirstSave;
	TestTrue("expanded state can be captured for persistence", Character->BuildSaveRequest(FirstSave));
	std::shared_ptr<FJsonObject> Stats;
	const std::shared_ptr<FJsonObject>* Found = nullptr;
	const std::shared_ptr<FJsonObject> ItemState =
		ParseStrictJsonObject(FirstSave.StatsJson, Stats) && Stats->TryGetObjectField("item_state", Found) && Found
		? *Found
		: nullptr;
	TestTrue("inventory entitlement is part of the authoritative save", ItemState != nullptr);
	if (ItemState)
	{
		double BagUntil = 0.0;
		const std::shared_ptr<FJsonValue> Value = ItemState->TryGetField("bag_until");
		TestTrue("saved expansion expiration exists",
			Value && Value->Type == EJson::Number && Value->TryGetNumber(BagUntil));
		const double Expected = double(FDateTime::UtcNow().ToUnixTimestamp()) + 2592000.0;
		TestTrue("the chosen original entitlement lasts thirty days", std::abs(BagUntil - Expected) <= 2.0);
	}

	const int32 BareMaxTp = Character->GetMaxTp();
	TestTrue("restore original staff",
		Inventory && Inventory->ReplaceSlots({Entry(EVormekItemContainer::Equipment, 6, 4122)}));
	Character->RecomputeEquipmentStats();
	FVormekAttributes Effective;
	Character->GetEffectiveAttributes(Effective);
	TestEqual("direct TP bonus is added after spirit, not omitted or counted twice", Character->Tp.MaxHealth,
		VormekCombat::MaxTpFromAttributes(Effective, 120) + 20);

	std::vector<FVormekInventorySlot> FullPage;
	for (int32 Slot = 0; Slot < 24; ++Slot)
	{
		FullPage.push_back(Entry(EVormekItemContainer::Bag, Slot, 7101));
	}
	FullPage.push_back(Entry(EVormekItemContainer::Equipment, 6, 4122));
	TestTrue("first page full, second page empty, staff equipped", Inventory && Inventory->ReplaceSlots(FullPage));
	Character->ServerUnequip_Implementation(6);
	const FVormekInventorySlot* Unequipped =
		VormekItems::FindSlotEntry(Character->GetInventorySlots(), int32(EVormekItemContainer::Bag), 24);
	TestTrue("unequip uses the available second inventory page", Unequipped && Unequipped->ItemId == 4122);
	TestEqual("removing equipment removes spirit and direct TP bonus", Character->Tp.MaxHealth, BareMaxTp);

	TestTrue("seed amulet and gamble box",
		Inventory &&
			Inventory->ReplaceSlots(
				{Entry(EVormekItemContainer::Bag, 0, 7014), Entry(EVormekItemContainer::Bag, 1, 8726)}));
	Character->UseInventoryItem(0);
	TestFalse("amulet was consumed into an active buff", HoldsItem(*Character, 7014));
	TestEqual("active timed item buff recorded", int32(Character->ItemState.Buffs.size()), 1);
	Character->UseInventoryItem(1);
	TestFalse("gamble box opened with free space", HoldsItem(*Character, 8726));

	FVormekCharacterSaveRequest SecondSave;
	TestTrue("save captures active item_state buffs and bag_until", Character->BuildSaveRequest(SecondSave));
	TestTrue("saved StatsJson contains serialized item_state buffs",
		Str::Contains(SecondSave.StatsJson, R"("buffs":[{"item":7014)"));

	AVormekCharacter* Restored = World->SpawnActor<AVormekCharacter>();
	if (TestNotNull("restore target actor", Restored))
	{
		Restored->Level = 120;
		TestTrue("begin restore", Restored->BeginCharacterRestore(10002));
		TestTrue("complete restore with saved item_state", Restored->ApplyRestoredSnapshot(10002, SecondSave));
		const int32 BagSize = FDateTime::UtcNow().ToUnixTimestamp() < Restored->ItemState.BagUntilUnix ? 48 : 24;
		TestEqual("restored preserves 48-slot bag expansion", BagSize, 48);
		TestEqual("restored preserves active timed item buff", int32(Restored->ItemState.Buffs.size()), 1);
	}
	World->DestroyWorld(false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekInventoryCapacityBoundsTest, "Vormek.Items.ExpansionCapacityBounds",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekInventoryCapacityBoundsTest::RunTest(const std::string&)
{
	std::vector<FVormekInventorySlot> Slots;
	for (int32 Cell = 0; Cell < 24; ++Cell)
	{
		FVormekInventorySlot Sword;
		Sword.Container = 0;
		Sword.Slot = Cell;
		Sword.ItemId = 4001;
		Sword.Quantity = 1;
		Sword.PropsJson = "{}";
		Slots.push_back(Sword);
	}
	FVormekInventorySlot Horns;
	Horns.Container = 0;
	Horns.Slot = 24;
	Horns.ItemId = 7101;
	Horns.Quantity = 2;
	Horns.PropsJson = "{}";
	Slots.push_back(Horns);

	TestFalse("an expired second page cannot receive new items into an existing stack",
		VormekItems::AddItemToBag(Slots, 7101, 1, 20, 24));
	TestEqual("existing second-page items remain untouched", Slots.back().Quantity, 2);
	TestTrue("a renewed second page can stack normally", VormekItems::AddItemToBag(Slots, 7101, 1, 20, 48));
	TestEqual("renewal permits the addition", Slots.back().Quantity, 3);
	return true;
}
