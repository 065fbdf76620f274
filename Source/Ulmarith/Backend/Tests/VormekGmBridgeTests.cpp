/*
 * Tests GM commands on the path from JSON text to a change in a running world. ReadEnvelope builds
 * and parses the text, ParseGmCommandEnvelope turns it into a command, and ExecuteGmCommand
 * applies it or refuses it with a status. The first test is mainly about decoding, the second
 * about which characters may be changed, and the third follows one slot from grant to full
 * removal. The runtime tests create their own world and destroy it before returning, and a
 * character must begin its restore before a snapshot is applied to it.
 */
#include "Backend/VormekCharacterStateCodec.h"
#include "Backend/VormekGmBridgeProtocol.h"
#include "Backend/VormekGmCommands.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekStrictJson.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"

#include "Automation/AutomationTest.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <memory>
#include <string>

namespace
{
constexpr uint32 GmBridgeCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
constexpr int64 TicksPerSecond = 10000000;

// Negative seconds give a time already past, which the expiry case uses.
FDateTime UtcNowPlusSeconds(int64 Seconds)
{
	return FDateTime(FDateTime::UtcNow().GetTicks() + Seconds * TicksPerSecond);
}

// A command envelope as the GM service writes it, expiring 120 s from now. CharacterId and Payload
// are JSON texts.
std::shared_ptr<FJsonObject> ReadEnvelope(const char* Kind, const char* CharacterId, const char* Payload)
{
	// The three texts go in unescaped, so the caller decides the JSON type: an id passed with its
	// own quotes arrives as a string, one without them as a number. Payload must be a complete
	// JSON value.
	const std::string Text =
		Printf(R"({"id":"11111111-2222-4333-8444-555555555555","kind":"%s","characterId":%s,"payload":%s,)"
			   R"("expiresAt":"%s"})",
			Kind, CharacterId, Payload, UtcNowPlusSeconds(120).ToIso8601());
	std::shared_ptr<FJsonObject> Object;
	ParseStrictJsonObject(Text, Object);
	return Object;
}

// The restored state of the runtime cases: zone 1 at (0, 0, 500), level 1, full life.
FVormekCharacterSaveRequest MakeGmRestoreState()
{
	FVormekCharacterSaveRequest State;
	State.ClassId = 0;
	State.ZoneId = 1;
	State.X = 0.0;
	State.Y = 0.0;
	State.Z = 500.0;
	State.Yaw = 0.0;
	State.Level = 1;
	State.Prana = 0;
	State.Gold = 0;
	State.Health = -1;
	return State;
}
} // namespace

// Character ids travel as JSON strings. 9007199254740993 is beyond what a double holds exactly, so
// the same digits without quotes are refused although they look valid.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmCommandDecodeTest, "Vormek.Gm.CommandContract", GmBridgeCaseFlags)

bool FVormekGmCommandDecodeTest::RunTest(const std::string&)
{
	FVormekGmCommand Command;
	std::string Error;

	TestTrue("Bigint IDs are read exactly from strings",
		ParseGmCommandEnvelope(
			ReadEnvelope("kick", "\"9007199254740993\"", R"({"message":"Teste GM"})"), Command, Error));
	TestEqual("Character identity retains precision", Command.CharacterId, int64(9007199254740993LL));

	TestFalse("Unsupported commands cannot execute arbitrary code",
		ParseGmCommandEnvelope(ReadEnvelope("shell", "\"77\"", "{}"), Command, Error));
	TestFalse("Numeric IDs are rejected rather than rounded",
		ParseGmCommandEnvelope(ReadEnvelope("kick", "9007199254740993", "{}"), Command, Error));
	TestFalse("Invalid identity cannot reach the game",
		ParseGmCommandEnvelope(ReadEnvelope("kick", "\"-1\"", "{}"), Command, Error));

	// Payload numbers, unlike the id, must stay JSON numbers. The field type is checked on the
	// parsed object first, so a failure there points to the JSON reader and not to the command
	// decoder.
	const std::shared_ptr<FJsonObject> Teleport =
		ReadEnvelope("teleport", "\"77\"", R"({"x":1.5,"y":2,"z":300,"yaw":90,"zoneId":1})");
	const std::shared_ptr<FJsonObject> Payload = Teleport ? Teleport->GetObjectField("payload") : nullptr;
	const std::shared_ptr<FJsonValue> X = Payload ? Payload->TryGetField("x") : nullptr;
	TestTrue("Real poll parser keeps numeric payload fields as Number", X && X->Type == EJson::Number);
	TestTrue("The actual numeric poll shape decodes", ParseGmCommandEnvelope(Teleport, Command, Error));

	// Command still holds the teleport just decoded, and only its expiry moves to one second ago.
	// The world is null, so this message can come back only if expiry is settled before the world
	// matters.
	Command.ExpiresAt = UtcNowPlusSeconds(-1);
	TestEqual("A command delayed beyond its TTL cannot execute", ExecuteGmCommand(nullptr, Command).Message,
		"Comando expirado.");
	return true;
}

// Runs one valid command twice against the same character: first with its restore begun but no
// snapshot applied, then restored but without a controller. The command lives for 120 seconds, so
// expiry should not be what refuses it.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGmRuntimeGuardTest, "Vormek.Gm.AuthoritativeGuards", GmBridgeCaseFlags)

bool FVormekGmRuntimeGuardTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("An isolated GM test world is available", World))
	{
		return false;
	}
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	if (!TestNotNull("An authoritative character can be spawned", Character))
	{
		World->DestroyWorld(false);
		return false;
	}
	Character->BeginCharacterRestore(77);
	FVormekGmCommand Command;
	std::string Error;
	// An item of the shipped catalog, so that only the guards under test can refuse the grant.
	ParseGmCommandEnvelope(
		ReadEnvelope("give_item", "\"77\"", R"({"itemId":7101,"quantity":2,"container":0,"slot":3,"props":{}})"),
		Command, Error);
	TestEqual("An incomplete character cannot receive GM mutations", ExecuteGmCommand(World, Command).Status, "failed");
	Character->ApplyRestoredSnapshot(77, MakeGmRestoreState());
	TestEqual("Detached pawns are not treated as connected players", ExecuteGmCommand(World, Command).Status, "failed");
	// The restored snapshot carried no items, so an entry here could only come from a grant that
	// was reported as failed.
	TestEqual("Rejected commands do not grant items", int32(Character->GetInventorySlots().size()), 0);
	World->DestroyWorld(false);
	return true;
}

// Follows container 2, slot 3 through its whole life: 7 granted, 2 removed leaves 5, removing 6 is
// refused, and removing 5 deletes the slot. An unrelated item must come through all of it
// unchanged.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekGmInventoryMutationTest, "Vormek.Gm.AuthoritativeInventoryMutations", GmBridgeCaseFlags)

bool FVormekGmInventoryMutationTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("An isolated GM test world is available", World))
	{
		return false;
	}
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	if (!TestNotNull("An authoritative character can be spawned", Character) ||
		!TestNotNull("A player controller can be spawned", Controller))
	{
		World->DestroyWorld(false);
		return false;
	}
	// Checked before the first mutation, because an applied command asks for a save.
	TestNull("The test cannot write player data to a persistence service", World->GetGameInstance());
	// The guard test shows that a character without a controller is refused, so this one must be
	// possessed before a command can apply.
	Controller->Possess(Character);
	TestTrue("The character is possessed by the online-player controller", Character->GetController() == Controller);
	TestTrue("The test character has server authority", Character->GetLocalRole() == ROLE_Authority);

	FVormekCharacterSaveRequest State = MakeGmRestoreState();
	FVormekInventorySlot Unrelated;
	// The slot number is the same as the target's but the container is 0, so code that matched on
	// the slot alone would find or change this item instead.
	Unrelated.Container = 0;
	Unrelated.Slot = 3;
	Unrelated.ItemId = 200;
	Unrelated.Quantity = 11;
	Unrelated.PropsJson = R"({"upgrade":7,"bound":true})";
	State.Inventory.push_back(Unrelated);
	const bool bBegun = TestTrue("The character begins restoration", Character->BeginCharacterRestore(77));
	const bool bRestored =
		TestTrue("The possessed character restores a valid snapshot", Character->ApplyRestoredSnapshot(77, State));
	if (!bBegun || !bRestored)
	{
		World->DestroyWorld(false);
		return false;
	}

	// Sends a mutation for character 77 through the command decoder. When decoding fails, the
	// failure is recorded, nothing is executed and a default result is returned.
	const auto Mutate = [&](const char* Kind, const char* Payload)
	{
		FVormekGmCommand Command;
		std::string Error;
		const bool bDecoded = ParseGmCommandEnvelope(ReadEnvelope(Kind, "\"77\"", Payload), Command, Error);
		TestTrue("A native mutation command passes the real poll decoder", bDecoded);
		return bDecoded ? ExecuteGmCommand(World, Command) : FVormekGmCommandResult();
	};
	// Returns the encoded save as text, so comparing two results covers everything the save
	// contains at once. Each call also checks that the character can still be saved.
	const auto Snapshot = [&]
	{
		FVormekCharacterSaveRequest Request;
		TestTrue("A GM-mutated character can still produce a save", Character->BuildSaveRequest(Request));
		std::string Body;
		TestTrue("The current authoritative state remains persistable", EncodeCharacterSnapshot(Request, Body));
		return Body;
	};
	// Looks the entry up anew on each call, so no pointer is kept across a mutation that may move
	// or delete entries.
	const auto Target = [&]
	{
		return VormekItems::FindSlotEntry(Character->GetInventorySlots(), 2, 3);
	};
	const auto Count = [&]
	{
		return int32(Character->GetInventorySlots().size());
	};

	FVormekGmCommandResult Result =
		Mutate("give_item", R"({"itemId":7101,"quantity":7,"container":2,"slot":3,"props":{}})");
	TestEqual("A grant is applied to the authoritative inventory", Result.Status, "applied");
	TestEqual("A grant reports a requested, unconfirmed save honestly", Result.Persistence, "requested_unconfirmed");
	TestEqual("The grant preserves the unrelated container slot", Count(), 2);
	if (const FVormekInventorySlot* Granted = Target())
	{
		TestEqual("The requested item is granted", Granted->ItemId, 7101);
		TestEqual("The entire requested quantity is granted", Granted->Quantity, 7);
		TestEqual("A GM grant has no custom properties", Granted->PropsJson, "{}");
	}
	else
	{
		AddError("The granted item was not placed in the requested container and slot.");
	}
	// Taken after the grant, so the second grant is measured against 7 items in the slot. A
	// refusal that still added its 2 would change the text.
	const std::string SnapshotA = Snapshot();

	// The same catalog item again: only the occupied slot may refuse it.
	Result = Mutate("give_item", R"({"itemId":7101,"quantity":2,"container":2,"slot":3,"props":{}})");
	TestEqual("A grant to an occupied slot fails", Result.Status, "failed");
	TestEqual("A rejected grant does not request persistence", Result.Persistence, "not_applicable");
	TestEqual("An occupied-slot rejection preserves the entire character snapshot", Snapshot(), SnapshotA);

	Result = Mutate("remove_item", R"({"quantity":2,"container":2,"slot":3})");
	TestEqual("A partial removal is applied", Result.Status, "applied");
	TestEqual("A partial removal keeps both occupied slots", Count(), 2);
	if (const FVormekInventorySlot* Left = Target())
	{
		TestEqual("A partial removal keeps the item identity", Left->ItemId, 7101);
		TestEqual("A partial removal subtracts exactly the requested quantity", Left->Quantity, 5);
	}
	else
	{
		AddError("A partial removal unexpectedly deleted the item slot.");
	}
	// A new baseline is needed, since the slot now holds 5 and SnapshotA still describes 7.
	const std::string SnapshotC = Snapshot();

	// One more than the 5 that are left: the command must fail as a whole and not take what it
	// can.
	Result = Mutate("remove_item", R"({"quantity":6,"container":2,"slot":3})");
	TestEqual("Removing more than the remaining quantity fails", Result.Status, "failed");
	TestEqual("An over-removal rejection preserves the entire character snapshot", Snapshot(), SnapshotC);

	Result = Mutate("remove_item", R"({"quantity":5,"container":2,"slot":3})");
	TestEqual("Removing the exact remaining quantity is applied", Result.Status, "applied");
	TestNull("A full removal deletes the target slot", Target());
	TestEqual("A full removal leaves the unrelated item intact", Count(), 1);
	// Guards the access to index 0, since a failed count check above does not stop the test.
	if (Count() == 1)
	{
		const FVormekInventorySlot& Other = Character->GetInventorySlots()[0];
		TestEqual("The other container is retained", Other.Container, 0);
		TestEqual("The other slot is retained", Other.Slot, 3);
		TestEqual("The other item identity is retained", Other.ItemId, 200);
		TestEqual("The other item quantity is retained", Other.Quantity, 11);
		TestEqual("The other item properties are retained", Other.PropsJson, Unrelated.PropsJson);
	}
	// Called for its own checks, to show that the character can still be saved after the slot is
	// gone; the text is not needed.
	Snapshot();
	World->DestroyWorld(false);
	return true;
}
