// How the owning client uses a skill: a ranged skill casts from where the character stands when the
// target is in reach and otherwise waits for the approach, and a bow lengthens the basic reach.
// How the HUD's clicks reach the character: a quick slot drinks one potion or casts once, a skills
// window click casts while a drag only assigns, and a window over the bar takes its click; the
// server list, the resolution button, the camera distance and a stack split; the quick bar's own
// buttons and the NPC windows' placement, touch drag, right click and wheel.
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDLayout.h"
#include "Items/VormekItemMoves.h"
#include "Skills/Tests/VormekSkillCaseSetup.h"

#include "Core/Format.h"
#include "Core/Paths.h"
#include "GameFramework/PlayerController.h"

using namespace VormekSkillCases;

// Follows one ranged skill through the client's choice and the server's cast. The monster stands
// first inside the reach and then beyond it, and neither position may start a melee chase.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekRangedSkillTest, "Vormek.Interaction.RangedSkillReach", VormekSkillCases::Flags)

bool FVormekRangedSkillTest::RunTest(const std::string&)
{
	FSkillWorld World;
	if (!World.Get())
	{
		return false;
	}
	AVormekCharacter* Character = World.SpawnCharacter(FVector::ZeroVector);
	// 1000 cm from the character at the origin, inside the 1300 cm reach checked below.
	const FVector MonsterPlace(1000.0, 0.0, 0.0);
	AVormekMonster* Monster = World.SpawnMonster(&MonsterPlace);
	// A spawn that failed ends the case instead of reading a missing actor.
	if (!Character || !Monster)
	{
		return false;
	}
	Character->bStateReady = true;
	Character->ClassId = 3;
	Character->Level = 1;
	SetPool(Character->Tp, 100, 100);
	SetPool(Monster->Vitals, 500, 500);
	PlaceMonster(Monster, MonsterPlace);

	std::string Message;
	// The skill must be learned before its reach, use and cast are tried; the class and level
	// passed here match the ones set on the character.
	TestTrue("deva learns ranged skill 3301",
		Character->Skills.TryLearnSkill(VormekSkills::GetSkillCatalog(), 3, 1, 3301, Message, Character->Job, nullptr));
	TestEqual("3301 reach is 1300 cm", Character->GetSkillRangeCm(3301), 1300.0, 1e-4);

	Character->SelectedTarget = Monster;
	Character->UseSkill(3301);
	TestFalse("ranged cast in range does not trigger melee chase", Character->bAttackRequested);
	TestEqual("ranged cast in range has no pending walk", Character->PendingSkillId, 0);

	Cast(Character, 3301, Monster);
	// 100 - 3 = 97 after both UseSkill and Cast, so the cost was taken once over the two calls.
	TestEqual("ranged cast spends 3 TP", Character->Tp.Health, 97);
	TestNull("ranged server cast keeps melee AttackTarget null", Character->AttackTarget.Get());

	// 1800 cm is 500 cm beyond the reach. The skill now has to be remembered as pending, together
	// with the distance at which the approach may end.
	PlaceMonster(Monster, FVector(1800.0, 0.0, 0.0));
	Character->UseSkill(3301);
	TestFalse("out-of-range ranged cast does not set melee attack", Character->bAttackRequested);
	TestEqual("out-of-range ranged cast queues skill 3301", Character->PendingSkillId, 3301);
	TestEqual("approach reach respects 1300 cm skill range", Character->PendingSkillRange, 1300.0, 1e-4);

	// The entry reads container, slot, item id, quantity and extra data. The bow goes into
	// container 1, slot 6, and changes the basic attack's reach, which is separate from the skill
	// range above.
	Character->Inventory->AddSlotEntry({1, 6, 4601, 1, "{}"});
	TestEqual("bow extends basic attack reach to 2100 cm", Character->GetAttackReachCm(), 2100.0, 1e-4);
	return true;
}

// One economic and social sequence between two characters through the bodies of their server
// requests: storage and its purse, a personal shop, a trade whose edit releases both locks, a
// party, the Ashram and Union names, and the HUD's mailbox, party window and chat log.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekLot3EconomySocialTest, "Vormek.Interaction.Lot3EconomySocial", VormekSkillCases::Flags)

namespace
{
// A Quantity of 0 matches a stack of any size, and the first match wins. The result points at an
// inventory entry, so callers read its Slot before the next request that moves items, and must
// check for null.
const FVormekInventorySlot* FindSlot(
	const AVormekCharacter* Character, int32 Container, int32 ItemId, int32 Quantity = 0)
{
	for (const FVormekInventorySlot& Entry : Character->Inventory->GetSlots())
	{
		if (Entry.Container == Container && Entry.ItemId == ItemId && (Quantity == 0 || Entry.Quantity == Quantity))
		{
			return &Entry;
		}
	}
	return nullptr;
}
} // namespace

bool FVormekLot3EconomySocialTest::RunTest(const std::string&)
{
	// This case makes its world by hand and so has to destroy it at the end. The server bodies are
	// called directly through their _Implementation names, which runs them here without a network
	// connection.
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	const FRotator Rotation = FRotator::ZeroRotator;
	const FVector AliceAt(0.0, 0.0, 0.0);
	const FVector BobAt(150.0, 0.0, 0.0);
	AVormekCharacter* Alice = World->SpawnActor<AVormekCharacter>(nullptr, &AliceAt, &Rotation);
	AVormekCharacter* Bob = World->SpawnActor<AVormekCharacter>(nullptr, &BobAt, &Rotation);
	AVormekHUD* Hud = World->SpawnActor<AVormekHUD>(nullptr, &AliceAt, &Rotation);
	Alice->bStateReady = true;
	Bob->bStateReady = true;
	Alice->CharacterName = "Alice";
	Bob->CharacterName = "Bob";
	// The purses run through the whole case: each gold check below builds on the sums left by the
	// step before it.
	Alice->Gold = 2000;
	Bob->Gold = 1000;

	constexpr int32 Bag = 0;
	constexpr int32 Storage = 2;
	Alice->Inventory->AddSlotEntry({Bag, 25, 7001, 3, "{}"});
	Alice->ServerQuickTransferStorage_Implementation(Bag, 25);
	const FVormekInventorySlot* Stored = FindSlot(Alice, Storage, 7001);
	TestNotNull("bag II item transfers to storage container 2", Stored);
	if (Stored != nullptr)
	{
		// Slot is passed as a number, so the entry it came from may move during the transfer.
		Alice->ServerQuickTransferStorage_Implementation(Storage, Stored->Slot);
	}
	TestNotNull("storage item returns to bag", FindSlot(Alice, Bag, 7001));

	// A positive amount deposits and a negative one withdraws: 2000 - 500 = 1500 in the bag, then
	// 1500 + 200 = 1700 with 300 left in storage.
	Alice->ServerStorageGold_Implementation(500);
	TestEqual("storage gold deposited", Alice->StorageGold, int64(500));
	TestEqual("bag gold reduced after deposit", Alice->Gold, int64(1500));
	Alice->ServerStorageGold_Implementation(-200);
	TestEqual("storage gold withdrawn", Alice->StorageGold, int64(300));
	TestEqual("bag gold restored after withdraw", Alice->Gold, int64(1700));

	const FVormekInventorySlot* ShopItem = FindSlot(Alice, Bag, 7001);
	TestNotNull("alice owns bag item for shop", ShopItem);
	// Kept as a number because the sale removes the entry that ShopItem points to. With no item
	// found the case goes on with slot 0, and the checks that follow report it.
	const int32 ShopSlot = ShopItem != nullptr ? ShopItem->Slot : 0;
	// The row holds slot, item id, quantity and price. The 400 is for the whole stack of three,
	// not for each piece: the buyer falls from 1000 to 600 and the seller rises from 1700 to 2100.
	Alice->ServerOpenPersonalShop_Implementation("BazarAlice", {{ShopSlot, 7001, 3, 400}});
	TestTrue("personal shop opens", Alice->bPersonalShopOpen);

	// The buyer passes the shop's current revision along with the slot.
	Bob->ServerBuyFromPersonalShop_Implementation(Alice, ShopSlot, Alice->PersonalShopRevision);
	TestEqual("buyer pays shop price", Bob->Gold, int64(600));
	TestEqual("seller receives shop price", Alice->Gold, int64(2100));
	TestNotNull("buyer receives shop item", FindSlot(Bob, Bag, 7001, 3));
	TestFalse("personal shop closes automatically once empty", Alice->bPersonalShopOpen);

	// Placed in slot 1 by hand, so the trade offers below can name that slot directly.
	Alice->Inventory->AddSlotEntry({Bag, 1, 7002, 2, "{}"});
	// The trade runs in a fixed order: request, answer, offers, both locks, both confirmations.
	// Partners are set on both sides only once Bob accepts.
	Alice->ServerRequestTrade_Implementation(Bob);
	TestEqual("bob receives pending trade invite", Bob->PendingTradeInviteFrom.Get(), Alice);
	Bob->ServerRespondTrade_Implementation(true);
	TestEqual("alice trade partner is bob", Alice->TradePartner.Get(), Bob);
	TestEqual("bob trade partner is alice", Bob->TradePartner.Get(), Alice);

	const FVormekInventorySlot* BobItem = FindSlot(Bob, Bag, 7001);
	// The bought stack lands in a slot the shop chose, so it is looked up instead of assumed.
	const int32 BobSlot = BobItem != nullptr ? BobItem->Slot : 0;
	Alice->ServerSetTradeOffer_Implementation({{1, 7002, 2}}, 250);
	Bob->ServerSetTradeOffer_Implementation({{BobSlot, 7001, 3}}, 50);
	Alice->ServerSetTradeLock_Implementation(true);
	Bob->ServerSetTradeLock_Implementation(true);
	TestTrue("both locked", Alice->bMyTradeLocked && Bob->bMyTradeLocked);

	// Only Alice's gold changes, from 250 to 300, yet both locks must fall. Otherwise Bob would
	// stay bound to terms he had not agreed to.
	Alice->ServerSetTradeOffer_Implementation({{1, 7002, 2}}, 300);
	TestFalse("offer edit resets alice lock", Alice->bMyTradeLocked);
	TestFalse("offer edit resets bob lock", Bob->bMyTradeLocked);

	// The edit released the locks, so both sides lock again before either confirms.
	Alice->ServerSetTradeLock_Implementation(true);
	Bob->ServerSetTradeLock_Implementation(true);
	Alice->ServerConfirmTrade_Implementation();
	Bob->ServerConfirmTrade_Implementation();
	TestNull("trade clears alice partner", Alice->TradePartner.Get());
	// Alice gives 300 and gets 50: 2100 - 300 + 50 = 1850. Bob goes the other way, 600 + 300 - 50
	// = 850. The first offer of 250 would have left 1900 and 800, so these sums also prove that
	// the edited offer was the one used.
	TestEqual("alice net gold after trade (-250)", Alice->Gold, int64(1850));
	TestEqual("bob net gold after trade (+250)", Bob->Gold, int64(850));
	TestNotNull("alice received 7001 in trade", FindSlot(Alice, Bag, 7001, 3));
	TestNotNull("bob received 7002 in trade", FindSlot(Bob, Bag, 7002, 2));

	// The invitation goes by character name, which is why both names were set at the start.
	// Membership changes only after Bob answers.
	Alice->ServerInviteParty_Implementation("Bob");
	TestEqual("bob received party invite", Bob->PendingPartyInviteFrom, "Alice");
	Bob->ServerRespondPartyInvite_Implementation(true);
	TestEqual("party has 2 members", static_cast<int32>(Alice->PartyMembers.size()), 2);
	TestEqual("bob sees alice as leader", Bob->PartyLeaderName, "Alice");

	Alice->ServerSetAshram_Implementation("VormekGuild", "UnionX");
	TestEqual("ashram saved", Alice->AshramName, "VormekGuild");
	TestEqual("union saved", Alice->UnionName, "UnionX");

	Hud->ReceiveMail("Bob", "Ola", "Tudo bem");
	TestEqual("hud inbox stores mail", static_cast<int32>(Hud->Mailbox.size()), 1);
	Hud->HandleShortcutAction(30);
	TestTrue("Y shortcut opens party window", Hud->bPartyOpen);
	Hud->AddChatLine(4, "Alice", "Uniao ativa", true);
	TestTrue("chat log stores union line", !Hud->MessageLog.empty());
	// Last step, since the characters and the HUD belong to this world and must not be touched
	// after it.
	World->DestroyWorld(false);
	return true;
}

namespace
{
// A press at a quick-bar slot of the vertical bar at the origin: its corner plus 12.
FVector2D QuickSlotPoint(int32 Slot)
{
	const FVormekHudRect Rect = VormekHUD::GetQuickSlotRect(Slot, false);
	return FVector2D(Rect.X + 12.0, Rect.Y + 12.0);
}

// Reads only the first entry, which is enough while the case holds a single stack; an empty
// inventory counts as 0.
int32 FirstQuantity(const AVormekCharacter* Character)
{
	const std::vector<FVormekInventorySlot>& Slots = Character->GetInventorySlots();
	return Slots.empty() ? 0 : Slots.front().Quantity;
}
} // namespace

// Each press is judged by what it costs: health and stack size for the potion, TP for the skill.
// Resources are reset between steps, so a changed number belongs to the press just made.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekQuickClickTest, "Vormek.Interaction.QuickClick", VormekSkillCases::Flags)

bool FVormekQuickClickTest::RunTest(const std::string&)
{
	FSkillWorld World;
	World.Get()->BeginPlay();
	AVormekCharacter* Character = World.SpawnCharacter();
	APlayerController* Controller = World.Get()->SpawnActor<APlayerController>();
	Controller->Possess(Character);
	FActorSpawnParameters Parameters;
	// The HUD is tied to the controller both as its owner and through PlayerOwner, and the
	// controller possesses the character, so a press can reach it.
	Parameters.Owner = Controller;
	AVormekHUD* Hud = World.Get()->SpawnActor<AVormekHUD>(nullptr, nullptr, nullptr, Parameters);
	Hud->PlayerOwner = Controller;
	// The bar's owner is the character already, so no file is read.
	Hud->QuickBarCharacterId = Character->CharacterId;
	Hud->LastViewportSize = FVector2D(1920.0, 1080.0);

	SetFullVitals(Character->Vitals, 200);
	// 200 - 120 leaves 80 health, room for the potion's full 50. The expected 130 would not show
	// the amount if the drink ran into the maximum.
	VormekCombat::ApplyDamage(Character->Vitals.Health, 120);
	Character->Inventory->ReplaceSlots({{0, 0, 7001, 2, "{}"}});
	Hud->QuickBar.SetSlot(0, 0, 7001);
	TestTrue("quick slot consumes the click", Hud->HandlePointerPress(QuickSlotPoint(0)));
	TestEqual("click actually drinks potion", Character->Vitals.Health, 130);
	TestEqual("click consumes only one potion", FirstQuantity(Character), 1);
	// Slot 1 was never assigned, so the remaining potion must stay.
	Hud->HandlePointerPress(QuickSlotPoint(1));
	TestEqual("empty slot does not drink", FirstQuantity(Character), 1);

	Character->ClassId = 2;
	Character->Level = 120;
	SetFullVitals(Character->Tp, 1000);
	Learn(Character, {{3247, 1}});
	// Replaces the whole inventory, so the potion stack is gone from here on.
	Character->Inventory->ReplaceSlots({{1, 6, 4039, 1, "{}"}});
	// The bar stores a skill as its id plus 1000000, so 3247 becomes 1003247, while an item such
	// as 7001 is stored as it is.
	Hud->QuickBar.SetSlot(0, 2, 1003247);
	Hud->HandlePointerPress(QuickSlotPoint(2));
	// 1000 - 820 is one cost of 180; a second cast from the same click would leave 640.
	TestEqual("quick skill click spends TP once", Character->Tp.Health, 820);
	TestTrue("quick skill click applies buff", Character->BaranaEndsAt > 0.0);

	// Without the cleared cooldown and the refilled TP, the 820 below could be left over from the
	// quick slot's cast.
	Character->SkillCooldowns.clear();
	Character->Tp.Health = 1000;
	Hud->MainWindow = 34;
	Hud->MainWindowRect = FVormekHudRect(350.0, 150.0, 338.0, 475.0);
	// The window's rectangle and its icon row are written by hand, as nothing is drawn here. The
	// press at 410, 210 falls inside the icon, which covers 400 to 432 across and 200 to 232 down.
	Hud->SkillRows = {FVormekSkillHit{3247, FVormekHudRect(400.0, 200.0, 32.0, 32.0)}};
	const FVector2D OnIcon(410.0, 210.0);
	TestTrue("skill icon accepts press", Hud->HandlePointerPress(OnIcon));
	// Released where it was pressed, so it counts as a click and casts.
	Hud->DropDraggedSkill(OnIcon);
	TestEqual("simple tree click casts learned skill", Character->Tp.Health, 820);

	Character->Tp.Health = 1000;
	Character->SkillCooldowns.clear();
	Hud->HandlePointerPress(OnIcon);
	// The bar's file is named after the character id. A negative id with no file yet keeps the
	// drag from overwriting a bar that someone has saved; the loop counts down until such an id is
	// found.
	int64 Throwaway = -9000000001LL;
	const auto FileOf = [](int64 Id)
	{
		return FPaths::Combine(FPaths::ProjectSavedDir(), Printf("QuickBar_%lld.json", static_cast<long long>(Id)));
	};
	while (FPaths::FileExists(FileOf(Throwaway)))
	{
		--Throwaway;
	}
	// Swapped in only for the drop and put back after the file is deleted, so the later presses
	// again see the character as the bar's owner.
	Hud->QuickBarCharacterId = Throwaway;
	Hud->DropDraggedSkill(QuickSlotPoint(3));
	TestEqual("drag assigns the skill to its destination", Hud->QuickBar.GetSlot(0, 3), 1003247);
	TestEqual("drag does not cast the skill", Character->Tp.Health, 1000);
	IFileManager::Get().Delete(FileOf(Throwaway));
	Hud->QuickBarCharacterId = Character->CharacterId;

	Hud->MainWindow = 35;
	// Laid over the quick slot that cast the skill earlier. TP is full and the cooldowns were
	// cleared before the drag, so only the window can be what stops the cast.
	Hud->MainWindowRect = FVormekHudRect(3.0, 90.0, 160.0, 80.0);
	Hud->HandlePointerPress(QuickSlotPoint(2));
	TestEqual("window prevents casting a quick slot behind it", Character->Tp.Health, 1000);
	return true;
}

// Groups small independent checks: the server screen's default, the resolution button, the network
// distance, the camera limits and the stack split.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekFlowResolutionTest, "Vormek.Interaction.FlowAndResolution", VormekSkillCases::Flags)

bool FVormekFlowResolutionTest::RunTest(const std::string&)
{
	TestFalse("single server skips ServerSelect by default", ShouldShowServerScreen());
	FSkillWorld World;
	AVormekHUD* Hud = World.Get()->SpawnActor<AVormekHUD>();
	const std::string First = Hud->CycleResolution();
	const std::string Second = Hud->CycleResolution();
	TestFalse("resolution label is non-empty", First.empty());
	TestNotEqual("cycling changes resolution selection", First, Second);

	AVormekCharacter* Character = World.SpawnCharacter();
	// The value is a squared distance in centimetres: 2.5e7 is 5000 squared, or 50 m, whereas 150
	// m would be 2.25e8.
	TestTrue("player net cull distance reduced from 150m default", Character->NetCullDistanceSquared <= 2.5e7f);
	Character->ZoomCamera(2.0f);
	// Negative steps move the camera out and positive ones in. The steps of 100 are far larger
	// than the range from 150 to 1200, so they run into the limits.
	Character->ZoomCamera(-100.0f);
	TestTrue("zoom stays clamped", Character->CameraDistance <= 1200.0);
	Character->ZoomCamera(100.0f);
	TestTrue("zoom in stays clamped", Character->CameraDistance >= 150.0);

	std::vector<FVormekInventorySlot> Slots = {{0, 0, 7001, 10, "{}"}};
	std::string Error;
	// Takes 5 from slot 0 into the free slot 3. The source keeps its entry and the new stack is
	// appended after it, which the indexes below rely on.
	TestTrue("stack of 10 splits into 5 and 5", VormekItems::SplitStack(Slots, 0, 3, 5, 24, Error));
	TestEqual("two stacks exist after split", int32(Slots.size()), 2);
	// A failed check does not end the case, so the size is tested again before Slots[1] is read.
	if (Slots.size() == 2)
	{
		TestEqual("source keeps 5", Slots[0].Quantity, 5);
		TestEqual("target gets 5", Slots[1].Quantity, 5);
		TestEqual("target uses requested slot", Slots[1].Slot, 3);
	}
	// Slot 3 now holds the same item, yet the split is refused: it needs an empty target and does
	// not merge stacks.
	TestFalse("splitting into occupied slot fails", VormekItems::SplitStack(Slots, 0, 3, 2, 24, Error));
	return true;
}

// Presses the quick bar's own buttons, then puts two NPC windows on one HUD to check centering,
// front order, dragging, right click and wheel. The steps build on each other, so their order
// matters.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekQuickBarLockTest, "Vormek.Interaction.QuickBarLock", VormekSkillCases::Flags)

bool FVormekQuickBarLockTest::RunTest(const std::string&)
{
	FSkillWorld World;
	AVormekHUD* Hud = World.Get()->SpawnActor<AVormekHUD>();
	Hud->LastViewportSize = FVector2D(1920.0, 1080.0);
	// The presses rewrite the bar's placement file; it is put back at the end.
	const std::string LayoutPath = FPaths::Combine(FPaths::ProjectSavedDir(), "QuickBarLayout.txt");
	std::string SavedLayout;
	// Remembers whether a file existed at all, because the end of the case either rewrites the old
	// text or deletes the new file.
	const bool bHadLayout = FFileHelper::LoadFileToString(SavedLayout, LayoutPath);

	TestTrue("quickbar starts locked", Hud->bQuickBarLocked);
	TestFalse("quickbar starts vertical", Hud->bQuickBarHorizontal);
	TestFalse("quickbar starts collapsed", Hud->bQuickBarExtraOpen);
	// Aims 8 units inside a button's corner, clear of its edge.
	const auto Corner = [](const FVormekHudRect& Rect)
	{
		return FVector2D(Rect.X + 8.0, Rect.Y + 8.0);
	};
	// The flag given to the rectangle functions must match the bar's present direction, since the
	// buttons move with it. It is false here, true after the first swap, and false again after the
	// second.
	TestTrue("swap button consumes click", Hud->HandlePointerPress(Corner(VormekHUD::GetQuickBarSwitchRect(false))));
	TestTrue("clicking swap switches to horizontal", Hud->bQuickBarHorizontal);
	TestTrue("page box consumes click", Hud->HandlePointerPress(Corner(VormekHUD::GetQuickBarNumberRect(true))));
	TestTrue("clicking page opens extra slots", Hud->bQuickBarExtraOpen);
	TestTrue("horizontal swap button returns to vertical",
		Hud->HandlePointerPress(Corner(VormekHUD::GetQuickBarSwitchRect(true))));
	TestFalse("quickbar is back to vertical", Hud->bQuickBarHorizontal);
	TestTrue("clicking page again closes extra slots",
		Hud->HandlePointerPress(Corner(VormekHUD::GetQuickBarNumberRect(false))));
	TestFalse("extra slots closed", Hud->bQuickBarExtraOpen);
	// Comes after the swap and page presses, which shows that those buttons also work while the
	// bar is locked.
	TestTrue("lock button consumes click", Hud->HandlePointerPress(Corner(VormekHUD::GetQuickBarLockRect(false))));
	TestFalse("clicking lock unlocks quickbar", Hud->bQuickBarLocked);

	Hud->QuickBarPosition = FVector2D(300.0, 120.0);
	TestEqual("offset stays within screen", Hud->GetQuickBarOrigin(), FVector2D(300.0, 120.0));
	const FVector2D Clamped =
		VormekHUD::ClampQuickBarPosition(FVector2D(1280.0, 720.0), FVector2D(5000.0, 5000.0), false, false);
	TestTrue("extreme offset clamps inside viewport", Clamped.X < 1280.0 && Clamped.Y < 720.0);

	const FVector2D Viewport(1440.0, 900.0);
	// The centering and the drag limits below are worked out for this size, not for the 1920 by
	// 1080 used above.
	Hud->LastViewportSize = Viewport;
	FVormekHudWindowTable& Windows = Hud->NpcWindows;
	const uint8 Dialog = uint8(EVormekNpcWindow::NpcDialog);
	const uint8 Shop = uint8(EVormekNpcWindow::NpcShop);
	Windows.SetWindowOpen(Dialog, true);
	const FVector2D DialogSize = VormekHUD::GetNpcDialogSize(Viewport);
	const FVector2D DialogOrigin = Windows.GetWindowOrigin(Dialog, Viewport, DialogSize);
	TestEqual("NPC dialog opens horizontally centered", DialogOrigin.X + DialogSize.X / 2.0, 720.0);
	// With a size of 490 by 486 the centered corner is (1440 - 490) / 2 = 475 and (900 - 486) / 2
	// = 207. The frame is set by hand because nothing is drawn.
	Windows.GetWindow(Dialog).Frame = FVormekHudRect(475.0, 207.0, 490.0, 486.0);
	// An NPC's dialog with its shop is open.
	Hud->DialogNpcId = 1;
	Hud->bNpcShopOpen = true;
	if (!Windows.GetWindow(Shop).bOpen)
	{
		Windows.SetWindowOpen(Shop, true);
	}
	Windows.GetWindow(Shop).Frame = FVormekHudRect(572.0, 216.0, 296.0, 468.0);
	// The shop opened after the dialog, so it must come first in the list, which runs from front
	// to back.
	TestEqual("newly opened shop brings itself to front", int32(Windows.GetWindowsTopFirst().front()), int32(Shop));

	// This is 495, 213, on the dialog but left of the shop, whose frame starts at 572. The press
	// can therefore only raise the dialog.
	const FVector2D Header(DialogOrigin.X + 20.0, DialogOrigin.Y + 6.0);
	// The second argument is the touch phase: 0 begins, 1 moves and 2 ends.
	TestTrue("touch began on header starts drag", Hud->RoutePointerEvent(Header, 0));
	TestTrue("dragging window blocks camera", Hud->DraggedMainWindow.has_value() || Windows.bDragging);
	TestEqual("clicked dialog rises to front", int32(Windows.GetWindowsTopFirst().front()), int32(Dialog));
	// Exactly 3000 further each way, which would put the window's corner at 3475, 3207 without a
	// limit. To stay on screen it may go no further than 950, 414.
	const FVector2D FarAway(3495.0, 3213.0);
	TestTrue("touch moved drags window", Hud->RoutePointerEvent(FarAway, 1));
	const FVector2D Dragged = Windows.GetWindowOrigin(Dialog, Viewport, DialogSize);
	TestTrue("dragged window never leaves screen bounds", Dragged.X + 490.0 <= 1440.0 && Dragged.Y + 486.0 <= 900.0);
	TestTrue("touch end releases drag", Hud->RoutePointerEvent(FarAway, 2));
	TestFalse("drag stopped", Hud->DraggedMainWindow.has_value() || Windows.bDragging);

	// Closing must forget the dragged place, so the next opening is centered again.
	Windows.CloseHudWindow(Dialog);
	Windows.SetWindowOpen(Dialog, true);
	TestEqual("reopening restores centered origin", Windows.GetWindowOrigin(Dialog, Viewport, DialogSize),
		FVector2D(475.0, 207.0));
	FVormekHudWindow& DialogEntry = Windows.GetWindow(Dialog);
	DialogEntry.Frame = FVormekHudRect(475.0, 207.0, 490.0, 486.0);
	// Gives the text room to scroll; with a maximum of 0 the wheel could not reach the value of 1
	// expected below.
	DialogEntry.Scrolls[0].Max = 5;
	int32 BagSlot = 0;
	uint8 EquipSlot = 0;
	// The point is 60 units in from the dialog's corner both ways and still left of the shop's
	// frame, so the dialog is the window that has to take it.
	TestTrue("right click inside NPC window consumes event",
		Hud->HandleRightClick(FVector2D(535.0, 267.0), BagSlot, EquipSlot));
	TestTrue("wheel inside scrollable NPC window consumes zoom", Hud->ScrollWindowAt(FVector2D(535.0, 267.0), 1));
	TestEqual("wheel scrolled dialog text", Windows.GetWindow(Dialog).Scrolls[0].Value, 1);

	// Runs after failed checks too, since those do not return early; a return added above would
	// leave the test's layout on disk.
	if (bHadLayout)
	{
		FFileHelper::SaveStringToFile(SavedLayout, LayoutPath);
	}
	else
	{
		IFileManager::Get().Delete(LayoutPath);
	}
	return true;
}
