/*
 * Drives a real pawn in a throwaway world through restoring a saved character, saving it again and
 * leaving. BeginCharacterRestore ties the pawn to one id and locks it, ApplyRestoredSnapshot with
 * the same id unlocks it, and from then on BuildSaveRequest succeeds. AbortCharacterRestore,
 * RequestFinalSave and Destroy close that path. The codec joins in where a snapshot built by a
 * ready pawn is refused for encoding, and a last test checks the inventory's slot bound.
 */
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekCharacter.h"
#include "Items/VormekInventoryComponent.h"

#include "Automation/AutomationTest.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/World.h"

#include <string>

namespace
{
constexpr uint32 RestoreCaseFlags = uint32(EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter);

// A null character or a missing movement component also reads as MOVE_None, the value expected
// during a load, so the MOVE_Walking check after the restore is the one that needs a real
// component.
EMovementMode GetMovementMode(const AVormekCharacter* Character)
{
	const UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
	return Movement ? Movement->MovementMode : MOVE_None;
}

// Zone 7 at (120, 220, 330) facing 135, with one bag stack whose properties hold an integer that a
// double cannot carry.
FVormekCharacterSaveRequest MakeRestoreSnapshot()
{
	FVormekCharacterSaveRequest Snapshot;
	Snapshot.ClassId = 0;
	Snapshot.ZoneId = 7;
	Snapshot.X = 120.0;
	Snapshot.Y = 220.0;
	Snapshot.Z = 330.0;
	Snapshot.Yaw = 135.0;
	Snapshot.Level = 1;
	Snapshot.Prana = 0;
	Snapshot.Gold = 0;
	// -1 is also what the decoder yields when a load answer has a null health.
	Snapshot.Health = -1;
	FVormekInventorySlot Entry;
	Entry.Container = 0;
	Entry.Slot = 3;
	Entry.ItemId = 100;
	Entry.Quantity = 5;
	// 9007199254740993 is 2^53 + 1; passing through a double would turn it into 9007199254740992
	// and the later text comparison of PropsJson would fail.
	Entry.PropsJson = R"({"upgrade":7,"bound":true,"roll":{"value":9007199254740993}})";
	Snapshot.Inventory.push_back(Entry);
	return Snapshot;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterRestoreLifecycleTest, "Vormek.Persistence.CharacterRestoreLifecycle", RestoreCaseFlags)

bool FVormekCharacterRestoreLifecycleTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("An isolated world is available", World))
	{
		return false;
	}
	const FVormekCharacterSaveRequest Snapshot = MakeRestoreSnapshot();
	FVormekCharacterSaveRequest FirstSave;
	FVormekCharacterSaveRequest ReconnectSave;
	FVormekCharacterSaveRequest InvalidSave;

	AVormekCharacter* Pawn = World->SpawnActor<AVormekCharacter>();
	TestFalse("An uninitialized pawn cannot produce a save", Pawn->BuildSaveRequest(FirstSave));

	TestTrue("An authenticated identity begins one restoration", Pawn->BeginCharacterRestore(77));
	TestEqual("Loading prevents movement", GetMovementMode(Pawn), MOVE_None);
	TestFalse("Loading prevents collision", Pawn->GetActorEnableCollision());
	TestTrue("Loading hides the provisional pawn", Pawn->IsHidden());
	TestFalse("Loading prevents a save", Pawn->BuildSaveRequest(FirstSave));

	// A stock Unreal character returns to its default movement mode in Restart, and possession can
	// call that while the load is still pending, so the lock has to survive it.
	Pawn->Restart();
	TestEqual("Possession restart cannot release movement during a load", GetMovementMode(Pawn), MOVE_None);
	TestFalse("A second identity cannot replace an in-flight load", Pawn->BeginCharacterRestore(78));

	// The refusal must leave the pending load for 77 intact, since the matching answer is applied
	// right after it.
	TestFalse("Another character's response cannot initialize this pawn", Pawn->ApplyRestoredSnapshot(78, Snapshot));

	TestTrue("The complete validated state initializes this pawn", Pawn->ApplyRestoredSnapshot(77, Snapshot));
	TestTrue("Ready state is explicit", Pawn->bStateReady);
	TestEqual("The persisted zone replaces the provisional default", Pawn->ZoneId, 7);
	TestTrue("The persisted location is applied",
		Pawn->GetActorLocation().Equals(FVector(120.0, 220.0, 330.0), KINDA_SMALL_NUMBER));
	TestEqual("The persisted yaw is applied", Pawn->GetActorRotation().Yaw, 135.0, 0.001);
	TestFalse("The ready pawn becomes visible", Pawn->IsHidden());
	TestTrue("The ready pawn enables collision", Pawn->GetActorEnableCollision());
	TestEqual("The ready pawn can move", GetMovementMode(Pawn), MOVE_Walking);

	TestTrue("A loaded pawn can produce a save", Pawn->BuildSaveRequest(FirstSave));
	const int32 SavedEntries = int32(FirstSave.Inventory.size());
	TestEqual("Existing items survive restoration", SavedEntries, 1);
	// TestEqual records a failure without stopping the test, so this guard keeps the index below
	// off an empty list.
	if (SavedEntries == 1)
	{
		TestEqual("Item properties preserve their JSON and large integer", FirstSave.Inventory[0].PropsJson,
			Snapshot.Inventory[0].PropsJson);
	}

	// Moving from X 120 to 150 makes a rewind visible: had the repeated answer been applied, the
	// next save would hold 120 again.
	Pawn->SetActorLocation(FVector(150.0, 250.0, 350.0));
	TestFalse("A duplicate callback cannot rewind an active character", Pawn->ApplyRestoredSnapshot(77, Snapshot));
	TestTrue("The next save uses current movement", Pawn->BuildSaveRequest(FirstSave));
	TestEqual("Current position is saved", FirstSave.X, 150.0);

	// The first pawn is still alive and ready under id 77, so a restore belongs to the pawn and is
	// not blocked by another holder of the same id. FirstSave carries the moved position, X 150,
	// and serves as the input here.
	AVormekCharacter* Reconnected = World->SpawnActor<AVormekCharacter>();
	TestTrue("A fresh pawn can reconnect", Reconnected->BeginCharacterRestore(77));
	TestTrue("The saved snapshot restores on reconnect", Reconnected->ApplyRestoredSnapshot(77, FirstSave));
	TestTrue("Reconnected character can save", Reconnected->BuildSaveRequest(ReconnectSave));
	TestEqual("Reconnect preserves position", ReconnectSave.X, FirstSave.X);
	TestEqual("Reconnect preserves zone", ReconnectSave.ZoneId, 7);
	TestEqual("Reconnect preserves inventory", int32(ReconnectSave.Inventory.size()), 1);

	// One unit past 10000000, which the codec accepts as a coordinate. BuildSaveRequest still
	// succeeds; the bound is enforced by EncodeCharacterSnapshot, so its result has to be checked
	// before anything is sent.
	Pawn->SetActorLocation(FVector(10000001.0, 0.0, 0.0));
	const bool bInvalidSaveBuilt = Pawn->BuildSaveRequest(InvalidSave);
	TestTrue("A ready pawn passes invalid snapshots to centralized save rejection", bInvalidSaveBuilt);
	if (bInvalidSaveBuilt)
	{
		std::string Body;
		TestFalse("Invalid movement cannot be sent as a save", EncodeCharacterSnapshot(InvalidSave, Body));
	}

	World->DestroyWorld(false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterRestoreFailureTest, "Vormek.Persistence.CharacterRestoreFailures", RestoreCaseFlags)

bool FVormekCharacterRestoreFailureTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("An isolated world is available", World))
	{
		return false;
	}
	FVormekCharacterSaveRequest NoZone;
	NoZone.ZoneId = 0;
	FVormekCharacterSaveRequest SaveTarget;
	FVormekCharacterSaveRequest ValidSnapshot;
	// A usable zone leaves the pawn's own state as the reason for the refusals below.
	ValidSnapshot.ZoneId = 7;

	AVormekCharacter* Failed = World->SpawnActor<AVormekCharacter>();
	Failed->BeginCharacterRestore(77);
	TestFalse("An invalid snapshot is not applied", Failed->ApplyRestoredSnapshot(77, NoZone));
	TestFalse("An invalid snapshot cannot enable saving", Failed->BuildSaveRequest(SaveTarget));

	// Aborting is final for this pawn: neither a late answer nor a new begin with the same id gets
	// it going again. A retry needs a fresh pawn, like the reconnect in the lifecycle test.
	Failed->AbortCharacterRestore(77);
	TestFalse("A late success cannot revive a failed load", Failed->ApplyRestoredSnapshot(77, ValidSnapshot));
	TestFalse("Failed pawns cannot start another generation", Failed->BeginCharacterRestore(77));

	// A repeated exit request must not open saving on a pawn that never held loaded state.
	Failed->RequestFinalSave();
	Failed->RequestFinalSave();
	TestFalse("Exit after failed load never enables a save", Failed->BuildSaveRequest(SaveTarget));

	AVormekCharacter* Exited = World->SpawnActor<AVormekCharacter>();
	// Here the final save comes before any restore, which closes the pawn to a later begin.
	Exited->RequestFinalSave();
	TestFalse("An exited pawn cannot start a restoration", Exited->BeginCharacterRestore(99));

	AVormekCharacter* Destroyed = World->SpawnActor<AVormekCharacter>();
	Destroyed->BeginCharacterRestore(88);
	// The object outlives Destroy until garbage collection, so a late callback can still reach it
	// and has to be refused.
	Destroyed->Destroy();
	TestFalse("A destroyed pawn ignores a late response", Destroyed->ApplyRestoredSnapshot(88, ValidSnapshot));

	World->DestroyWorld(false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekInventoryStorageBoundsTest, "Vormek.Persistence.InventoryStorageBounds", RestoreCaseFlags)

bool FVormekInventoryStorageBoundsTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekCharacter* Character = World ? World->SpawnActor<AVormekCharacter>() : nullptr;
	// Spawning can fail, or the inventory be missing, after the world exists, so this path
	// destroys the world before failing the test.
	if (!Character || !Character->Inventory)
	{
		if (World)
		{
			World->DestroyWorld(false);
		}
		return false;
	}
	FVormekInventorySlot Entry;
	Entry.Container = 0;
	// smallint ends at 32767, so 32768 is the first slot that does not fit; the other fields are
	// ordinary, leaving the slot as the cause.
	Entry.Slot = 32768;
	Entry.ItemId = 100;
	Entry.Quantity = 1;
	Entry.PropsJson = "{}";
	TestFalse(
		"A slot outside PostgreSQL smallint cannot enter the inventory", Character->Inventory->AddSlotEntry(Entry));
	TestEqual(
		"Rejecting an invalid slot leaves the inventory empty", int32(Character->Inventory->GetSlots().size()), 0);
	World->DestroyWorld(false);
	return true;
}
