/*
 * Tests how a character is saved and loaded: the JSON snapshot codec, the per-character operation
 * queue, a barrier that stops a load after a failed save, and the all-or-nothing replacement of an
 * inventory. The codec cases alter one compact reference document by exact text, so its spelling
 * and the replacement strings must stay in step. The malformed and oversized cases put marker
 * values in their outputs first and check that they survive. The queue cases record the order in
 * which callbacks run, and the inventory case needs a world and an actor to hold the component.
 */
#include "Backend/VormekCharacterOperationQueue.h"
#include "Backend/VormekCharacterStateCodec.h"

#include "Items/VormekInventoryComponent.h"

#include "Automation/AutomationTest.h"
#include "Core/Str.h"
#include "GameFramework/Actor.h"
#include "GameFramework/World.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr uint32 CodecFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
// This is 2^53 + 1, the first positive integer a double cannot hold. Read through a double it
// would become 9007199254740992, so an exact match proves that the id stays an integer.
constexpr int64 ExpectedCharacterId = 9007199254740993;

// The malformed cases search for exactly this text, prefixed with its key, to swap the whole props
// member.
const char* const ReferenceProps = R"({"nested":{"large":9007199254740993,"flag":true},"array":[null,2,"x"]})";

std::string MakeReferenceDocument()
{
	// Written without spaces, since the replacement cases match its pieces literally. Slot 32767
	// is accepted here and 32768 is refused in the malformed cases, which fixes the upper bound
	// from both sides.
	return std::string(R"({"characterId":9007199254740993,"zoneId":7,"x":12.5,"y":-42,"z":80,"yaw":123,)") +
		R"("inventory":[{"container":1,"slot":32767,"itemId":100,"quantity":3,"props":)" + ReferenceProps + "}]}";
}

// The document without its closing brace, a comma, the members and a new closing brace.
std::string AppendMembers(const std::string& Document, const std::string& Members)
{
	// Drops the last character unchecked, so Document must end in its closing brace and already
	// hold a member, or the added comma would make invalid JSON. For example {"a":1} with "b":2
	// becomes {"a":1,"b":2}.
	return Document.substr(0, Document.size() - 1) + "," + Members + "}";
}

// When From does not occur, the document comes back unchanged and still decodes, so a rejection
// case built on it fails instead of passing for the wrong reason.
std::string ReplacePiece(const std::string& Document, const std::string& From, const std::string& To)
{
	return Str::Replace(Document, From, To, ESearchCase::IgnoreCase);
}

// Zone 99 differs from the zones in the test documents, 7 and 1, so a decoder that writes before
// it has accepted everything is noticed.
FVormekCharacterSaveRequest MakeMarkedState()
{
	FVormekCharacterSaveRequest State;
	State.ZoneId = 99;
	return State;
}

// Each of the 2000 characters takes two bytes in UTF-8, so the whole object is 4011 bytes but 2011
// characters. That gap lets the size test tell a byte count from a character count.
std::string MakeBodyLimitProps()
{
	std::string Text;
	for (int32 Index = 0; Index < 2000; ++Index)
	{
		Text += "\xC3\xA9";
	}
	return "{\"text\":\"" + Text + "\"}";
}

// Thirty entries of about 4 KB exceed 120,000 bytes, well over 65,536, while the slots stay
// distinct at 0 to 29 and each entry is small enough by itself.
std::vector<FVormekInventorySlot> MakeBodyLimitInventory()
{
	std::vector<FVormekInventorySlot> Inventory;
	const std::string Props = MakeBodyLimitProps();
	for (int32 Slot = 0; Slot < 30; ++Slot)
	{
		Inventory.push_back({int32(EVormekItemContainer::Bag), Slot, 100, 1, Props});
	}
	return Inventory;
}

// Written as text because the encoder refuses a state this large. The result has about 62,000
// characters but about 122,000 bytes, so it exceeds 64 KiB only when bytes are counted.
std::string MakeBodyLimitDocument()
{
	std::string Document = R"({"characterId":77,"zoneId":1,"x":0,"y":0,"z":0,"yaw":0,"inventory":[)";
	const std::string Props = MakeBodyLimitProps();
	for (int32 Slot = 0; Slot < 30; ++Slot)
	{
		Document += Slot > 0 ? "," : "";
		Document +=
			R"({"container":0,"slot":)" + std::to_string(Slot) + R"(,"itemId":100,"quantity":1,"props":)" + Props + "}";
	}
	return Document + "]}";
}
} // namespace

// Decodes the reference document, encodes the result and searches the saved text itself. Parsing
// that text again could round both sides alike and hide a lost digit.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterStateRoundTripTest, "Vormek.Persistence.StateCodecRoundTrip", CodecFlags)

bool FVormekCharacterStateRoundTripTest::RunTest(const std::string&)
{
	FVormekCharacterSaveRequest State;
	std::string Error;
	TestTrue("A complete snapshot preserves a character identity above double precision",
		DecodeCharacterSnapshot(ExpectedCharacterId, MakeReferenceDocument(), State, Error));
	TestEqual("Zone is restored", State.ZoneId, 7);
	TestEqual("Fractional coordinates are restored", State.X, 12.5, 1e-4);
	TestEqual("Inventory is complete", int32(State.Inventory.size()), 1);

	std::string Body;
	TestTrue("The parsed snapshot can be saved", EncodeCharacterSnapshot(State, Body));
	TestTrue(
		"Large nested numbers retain their exact numeric token", Str::Contains(Body, R"("large":9007199254740993)"));
	TestTrue("Boolean props remain booleans", Str::Contains(Body, R"("flag":true)"));
	TestTrue("Arrays and null remain JSON", Str::Contains(Body, R"("array":[null,2,"x"])"));
	return true;
}

// Covers the optional members: absent ones leave defaults, valid ones survive decoding and
// encoding, and bad ones refuse the whole document. The reference document has none of them, so
// each case appends just what it examines.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterProgressionCodecTest, "Vormek.Persistence.StateCodecProgression", CodecFlags)

bool FVormekCharacterProgressionCodecTest::RunTest(const std::string&)
{
	const std::string Reference = MakeReferenceDocument();
	std::string Error;

	FVormekCharacterSaveRequest Plain;
	TestTrue("a state from an API without progression is accepted",
		DecodeCharacterSnapshot(ExpectedCharacterId, Reference, Plain, Error));
	TestEqual("it starts at level 1", Plain.Level, 1);
	TestEqual("with no prana", Plain.Prana, int64(0));
	// A negative Health stands for unknown, so the check is for the sign and not for zero.
	TestTrue("and unknown life (full)", Plain.Health < 0);

	FVormekCharacterSaveRequest Progressed;
	if (!TestTrue("progression is read",
			DecodeCharacterSnapshot(ExpectedCharacterId,
				AppendMembers(Reference, R"("level":12,"prana":34,"gold":9007199254740993,"health":180)"), Progressed,
				Error)))
	{
		return false;
	}
	TestEqual("level", Progressed.Level, 12);
	TestEqual("prana", Progressed.Prana, int64(34));
	TestEqual("gold keeps its exact value", Progressed.Gold, int64(9007199254740993));
	TestEqual("health", Progressed.Health, 180);

	std::string TextA;
	TestTrue("saved again", EncodeCharacterSnapshot(Progressed, TextA));
	TestTrue("level is sent", Str::Contains(TextA, R"("level":12)"));
	TestTrue("prana is sent", Str::Contains(TextA, R"("prana":34)"));
	TestTrue("health is sent", Str::Contains(TextA, R"("health":180)"));

	FVormekCharacterSaveRequest WithStats;
	TestTrue("stats are read",
		DecodeCharacterSnapshot(
			ExpectedCharacterId, AppendMembers(Reference, R"("stats":{"m":16,"p":5})"), WithStats, Error));
	TestTrue("kept as JSON", Str::Contains(WithStats.StatsJson, R"("m":16)"));

	std::string TextB;
	TestTrue("saved", EncodeCharacterSnapshot(WithStats, TextB));
	TestTrue("sent back as an object", Str::Contains(TextB, R"("stats":{)"));
	// TextA came from a document without stats, so it shows that the encoder leaves the key out
	// instead of sending an empty object.
	TestFalse("no stats, none sent", Str::Contains(TextA, R"("stats")"));

	FVormekCharacterSaveRequest ArrayStats;
	TestFalse("stats must be an object",
		DecodeCharacterSnapshot(ExpectedCharacterId, AppendMembers(Reference, R"("stats":[1])"), ArrayStats, Error));

	// Levels 0 and 220 lie on either side of the accepted range, prana may not go below zero, and
	// health must be a number.
	for (const char* Members : {R"("level":0)", R"("level":220)", R"("prana":-1)", R"("health":"x")"})
	{
		FVormekCharacterSaveRequest OutOfRange;
		TestFalse("out-of-range progression is rejected",
			DecodeCharacterSnapshot(ExpectedCharacterId, AppendMembers(Reference, Members), OutOfRange, Error));
	}
	return true;
}

// Each document differs from the valid reference in one place, so a refusal can be traced to that
// change.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterStateMalformedTest, "Vormek.Persistence.StateCodecRejectsMalformed", CodecFlags)

bool FVormekCharacterStateMalformedTest::RunTest(const std::string&)
{
	const std::string Reference = MakeReferenceDocument();
	const std::string Props = std::string(R"("props":)") + ReferenceProps;
	// The first entry lowers the id to the value a double would round the expected one to, so a
	// comparison as doubles would wrongly accept it. Others cover a wrong type, a fraction in an
	// integer, a missing member, a coordinate out of range and 1e999, which is too large for a
	// double. The broken props check that nested text is parsed and not just copied. The last
	// three are an unknown broken member, a second object after the first and an entry without
	// props.
	const std::string Documents[] = {
		ReplacePiece(Reference, R"("characterId":9007199254740993)", R"("characterId":9007199254740992)"),
		ReplacePiece(Reference, R"("zoneId":7)", R"("zoneId":"7")"),
		ReplacePiece(Reference, R"("zoneId":7)", R"("zoneId":7.5)"),
		ReplacePiece(Reference, R"("zoneId":7,)", ""),
		ReplacePiece(Reference, R"("x":12.5)", R"("x":10000001)"),
		ReplacePiece(Reference, R"("yaw":123)", R"("yaw":1e999)"),
		ReplacePiece(Reference, R"("inventory")", R"("other")"),
		ReplacePiece(Reference, R"("slot":32767)", R"("slot":32768)"),
		ReplacePiece(Reference, R"("quantity":3)", R"("quantity":false)"),
		ReplacePiece(Reference, Props, R"("props":[])"),
		ReplacePiece(Reference, Props, R"("props":null)"),
		ReplacePiece(Reference, Props, R"("props":{"broken":})"),
		ReplacePiece(Reference, Props, R"("props":{"nested":{"broken":}})"),
		ReplacePiece(Reference, Props, R"("props":{"array":[1,]})"),
		Reference.substr(0, Reference.size() - 1) + R"(,"broken":})",
		Reference + "{}",
		ReplacePiece(Reference, R"("props")", R"("other")"),
	};
	for (const std::string& Document : Documents)
	{
		// Both markers differ from the document's 7 and 12.5. Many cases are wrong only in the
		// inventory, which follows zone and position in the text, so they would expose values
		// stored along the way.
		FVormekCharacterSaveRequest State = MakeMarkedState();
		State.X = 987.0;
		std::string Error;
		TestFalse(
			"An invalid snapshot is rejected", DecodeCharacterSnapshot(ExpectedCharacterId, Document, State, Error));
		TestEqual("Parser rejection is atomic", State.ZoneId, 99);
		TestEqual("Parser rejection preserves existing transform", State.X, 987.0, 1e-4);
		TestFalse("The parser explains rejection", Error.empty());
	}
	return true;
}

// ValidateCharacterSnapshot accepts the state first, so the refusal that follows comes from the
// total size and not from a bad entry.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterStateBodyLimitTest, "Vormek.Persistence.StateCodecBodyLimit", CodecFlags)

bool FVormekCharacterStateBodyLimitTest::RunTest(const std::string&)
{
	FVormekCharacterSaveRequest State;
	State.Inventory = MakeBodyLimitInventory();
	TestTrue("Every entry separately meets storage constraints", ValidateCharacterSnapshot(State));

	std::string Text = "unchanged";
	TestFalse("The UTF-8 save body cannot exceed the API's 64 KiB limit", EncodeCharacterSnapshot(State, Text));
	TestEqual("An oversized snapshot is never partially serialized", Text, "unchanged");

	FVormekCharacterSaveRequest Loaded = MakeMarkedState();
	std::string Error;
	// The expected id equals the 77 in the document, so identity cannot be the cause of the
	// refusal.
	TestFalse("A snapshot that cannot later be saved cannot activate gameplay",
		DecodeCharacterSnapshot(77, MakeBodyLimitDocument(), Loaded, Error));
	TestEqual("Oversized load rejection remains atomic", Loaded.ZoneId, 99);
	return true;
}

// Operations for one character run one at a time, in order, while other characters go on. An
// operation gets a token when it starts and holds its character until CompleteOperation is called
// with that token. The log grows as save, other, load, later.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterOperationQueueTest, "Vormek.Persistence.OperationQueueOrdering", CodecFlags)

bool FVormekCharacterOperationQueueTest::RunTest(const std::string&)
{
	FVormekCharacterOperationQueue Queue;
	std::vector<std::string> Log;
	// Zero means not started: a slot is filled when its callback runs.
	uint64 Tokens[3] = {0, 0, 0};

	Queue.EnqueueOperation(1,
		[&](int64 Token)
		{
			Tokens[0] = uint64(Token);
			Log.push_back("save");
		});
	Queue.EnqueueOperation(1,
		[&](int64 Token)
		{
			Tokens[1] = uint64(Token);
			Log.push_back("load");
		});
	Queue.EnqueueOperation(2,
		[&](int64 Token)
		{
			Tokens[2] = uint64(Token);
			Log.push_back("other");
		});
	TestEqual("A different character progresses while the save is pending", int32(Log.size()), 2);
	TestEqual("The reconnect GET waits for the save", Tokens[1], uint64(0));

	Queue.CompleteOperation(1, int64(Tokens[0]));
	TestEqual("Completion or failure releases the next operation", Log.back(), "load");

	// Queued while the load still holds the character, so it waits. It then completes itself
	// inside its own callback, so the queue must cope with being called again while it is starting
	// an operation.
	Queue.EnqueueOperation(1,
		[&](int64 Token)
		{
			Log.push_back("later");
			Queue.CompleteOperation(1, Token);
		});
	// The save's token is spent and the load now holds character 1. If the queue looked at the
	// character alone, this call would start "later" too early and the log would reach 4.
	Queue.CompleteOperation(1, int64(Tokens[0]));
	TestEqual("A stale completion cannot release a different operation", int32(Log.size()), 3);

	Queue.CompleteOperation(1, int64(Tokens[1]));
	TestEqual("Synchronous and reentrant completion is safe", Log.back(), "later");

	// Character 2 is still held by "other", whose token has not been completed, so this operation
	// is waiting when shutdown comes.
	Queue.EnqueueOperation(2, [&](int64) { Log.push_back("cancelled"); });
	Queue.ShutdownOperationQueue();
	Queue.CompleteOperation(2, int64(Tokens[2]));
	TestEqual("Shutdown discards pending operations", int32(Log.size()), 4);

	TestFalse("A shut-down queue rejects new operations", Queue.EnqueueOperation(3, [](int64) {}));
	return true;
}

// Combines the queue with a barrier modelled here by a map and four lambdas. The queue makes the
// load wait for the save, and the barrier decides whether it may go ahead. Both are needed,
// because the queue releases the next operation after a failure too.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCharacterFailedSaveBarrierTest, "Vormek.Persistence.FailedSaveBlocksReconnect", CodecFlags)

bool FVormekCharacterFailedSaveBarrierTest::RunTest(const std::string&)
{
	struct FSaveState
	{
		uint64 Generation = 0;
		bool bFailed = false;
	};
	FVormekCharacterOperationQueue Queue;
	std::unordered_map<int64, FSaveState> Barrier;
	uint64 LastGeneration = 0;
	// Starts true so that the later check for false also proves that the load callback ran.
	bool bLoadResult = true;

	// Raises the generation but leaves bFailed as it is, so starting a new save does not lift the
	// barrier.
	auto BeginSave = [&](int64 CharacterId)
	{
		Barrier[CharacterId].Generation = ++LastGeneration;
		return LastGeneration;
	};
	auto FailSave = [&](int64 CharacterId)
	{
		Barrier[CharacterId].bFailed = true;
	};
	auto SucceedSave = [&](int64 CharacterId, uint64 Generation)
	{
		FSaveState& Entry = Barrier[CharacterId];
		// Only the newest save may clear the failure. In the last case below the older save has
		// generation 4 and the newer one 5, so the success of 4 is ignored and the character stays
		// blocked.
		if (Entry.Generation == Generation)
		{
			Entry.bFailed = false;
		}
	};
	auto MayLoad = [&](int64 CharacterId)
	{
		const auto Found = Barrier.find(CharacterId);
		return Found == Barrier.end() || !Found->second.bFailed;
	};

	BeginSave(77);
	int64 SaveToken = 0;
	Queue.EnqueueOperation(77, [&](int64 Token) { SaveToken = Token; });
	Queue.EnqueueOperation(77,
		[&](int64 Token)
		{
			bLoadResult = MayLoad(77);
			Queue.CompleteOperation(77, Token);
		});

	// Must come before CompleteOperation, which runs the waiting load at once. In the other order
	// MayLoad would see bFailed still false and let it through.
	FailSave(77);
	Queue.CompleteOperation(77, SaveToken);
	TestFalse("A reconnect cannot activate stale state after the preceding POST failed", bLoadResult);
	TestTrue("A different character is unaffected", MayLoad(78));

	BeginSave(77);
	FailSave(77);
	TestFalse("Another failed save cannot clear the barrier", MayLoad(77));

	SucceedSave(77, BeginSave(77));
	TestTrue("A later confirmed successful save permits loading again", MayLoad(77));

	const uint64 Older = BeginSave(77);
	BeginSave(77);
	FailSave(77);
	SucceedSave(77, Older);
	TestFalse("An older in-flight success cannot clear a newer rejected final snapshot", MayLoad(77));
	return true;
}

// ReplaceSlots must check the complete list before it touches the current one. Item 100 is put in
// place first, so a refused replacement that cleared or changed it would be seen.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekInventoryAtomicRestoreTest, "Vormek.Persistence.InventoryAtomicRestore", CodecFlags)

bool FVormekInventoryAtomicRestoreTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AActor* Owner = World ? World->SpawnActor<AActor>() : nullptr;
	UVormekInventoryComponent* Inventory = Owner ? NewObject<UVormekInventoryComponent>(Owner) : nullptr;
	if (!Inventory)
	{
		if (World)
		{
			World->DestroyWorld(false);
		}
		return false;
	}

	FVormekInventorySlot Old;
	Old.Container = 0;
	Old.Slot = 0;
	Old.ItemId = 100;
	Old.Quantity = 1;
	Old.PropsJson = "{}";
	TestTrue("A valid initial item is accepted", Inventory->AddSlotEntry(Old));

	// Copied from Old, so it has the same container and slot. Listed twice it is a duplicate,
	// although the entry alone is valid, as the accepted call further down shows.
	FVormekInventorySlot Replacement = Old;
	Replacement.ItemId = 200;
	Replacement.PropsJson = R"({"large":9007199254740993})";
	TestFalse("A duplicate slot rejects the complete replacement", Inventory->ReplaceSlots({Replacement, Replacement}));
	TestEqual("Failed restoration keeps the old item",
		Inventory->GetSlots().empty() ? 0 : Inventory->GetSlots()[0].ItemId, 100);

	Replacement.PropsJson = R"({"broken":})";
	TestFalse("Malformed props reject the complete replacement", Inventory->ReplaceSlots({Replacement}));
	TestEqual("Malformed props cannot clear the old inventory", int32(Inventory->GetSlots().size()), 1);

	Replacement.PropsJson = R"({"nested":{"broken":}})";
	TestFalse("Malformed nested props reject the complete replacement", Inventory->ReplaceSlots({Replacement}));

	// Two complete objects in a row: a parser that stops after the first value would accept this,
	// so the end of the text must be checked as well.
	Replacement.PropsJson = "{}{}";
	TestFalse("Trailing JSON cannot enter the inventory", Inventory->ReplaceSlots({Replacement}));

	Replacement.PropsJson = R"({"large":9007199254740993})";
	TestTrue("A valid replacement applies in one operation", Inventory->ReplaceSlots({Replacement}));
	TestEqual(
		"The new item replaces the old item", Inventory->GetSlots().empty() ? 0 : Inventory->GetSlots()[0].ItemId, 200);

	TestTrue("An explicitly empty snapshot clears inventory", Inventory->ReplaceSlots({}));
	TestEqual("The inventory is empty", int32(Inventory->GetSlots().size()), 0);

	World->DestroyWorld(false);
	return true;
}
