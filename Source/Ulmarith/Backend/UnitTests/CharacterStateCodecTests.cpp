/*
 * Fixes the contract between the save body and the load answer of a character.
 * EncodeCharacterSnapshot turns a state into JSON and DecodeCharacterSnapshot reads it back; both
 * apply bounds, so that what is saved can be loaded again, and a refusal leaves the output as it
 * was. ReadSnapshotInteger is tested on its own for exact integers, and ReadSnapshotStats with
 * WriteSnapshotStats for the attribute sheet inside the stats object.
 */
#include "Backend/VormekCharacterStateCodec.h"
#include "Framework/VormekStrictJson.h"

#include "Core/Str.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Members without braces, with characterId first: the decoder cases below cut the document at a
// fixed offset and rely on that place and on the one-digit id.
const char* const Identity = R"("characterId":5,"zoneId":3,"x":1,"y":2,"z":3,"yaw":4)";

// Members goes in as raw text between the identity and the inventory, and its comma is added only
// when it is not empty, so Document("") stays valid JSON.
std::string Document(const std::string& Members, const std::string& Inventory = "[]")
{
	return std::string("{") + Identity + (Members.empty() ? "" : ",") + Members + ",\"inventory\":" + Inventory + "}";
}

// Props is pasted in unquoted, so a case can pass an object of any size.
std::string Entry(int32 Slot, const std::string& Props = "{}")
{
	return R"({"container":0,"slot":)" + std::to_string(Slot) + R"(,"itemId":7,"quantity":1,"props":)" + Props + "}";
}
} // namespace

TEST(CharacterStateCodec, EncodesTheSaveBodyInItsKeyOrderWithExactDigits)
{
	FVormekCharacterSaveRequest State;
	State.ClassId = 3;
	State.Name = "Deva02";
	State.ZoneId = 2;
	State.X = 12.5;
	State.Y = -42.0;
	State.Z = 0.125;
	State.Yaw = -90.0;
	State.Level = 219;
	// The largest int64, followed by 2^53 + 1 for gold and 2^64 inside the stats. None of them
	// would keep its digits through a double, and the last does not even fit an int64, so the
	// stats must travel as text.
	State.Prana = 9223372036854775807;
	State.Gold = 9007199254740993;
	State.Health = 0;
	State.StatsJson = R"({"m":16,"big":18446744073709551616})";
	// Container 1 stands before container 0, and the expected body keeps that order: entries are
	// not sorted.
	State.Inventory = {{1, 6, 4001, 1, "{}"}, {0, 3, 7001, 20, R"({"a":[true,null]})"}};

	std::string Body;
	ASSERT_TRUE(EncodeCharacterSnapshot(State, Body));
	EXPECT_EQ(Body,
		R"({"zoneId":2,"x":12.5,"y":-42,"z":0.125,"yaw":-90,"level":219,"prana":9223372036854775807,)"
		R"("gold":9007199254740993,"stats":{"m":16,"big":18446744073709551616},"health":0,"inventory":[)"
		R"({"container":1,"slot":6,"itemId":4001,"quantity":1,"props":{}},)"
		R"({"container":0,"slot":3,"itemId":7001,"quantity":20,"props":{"a":[true,null]}}]})");

	// The body read back as a load answer (with the id the URL carries) is the same state, save
	// for the class and name that only a load answer supplies.
	FVormekCharacterSaveRequest Loaded;
	std::string Error;
	// substr(1) drops the opening brace of the body so that the characterId member can be put in
	// front.
	ASSERT_TRUE(DecodeCharacterSnapshot(5, "{\"characterId\":5," + Body.substr(1), Loaded, Error)) << Error;
	State.ClassId = 0;
	State.Name.clear();
	EXPECT_EQ(Loaded, State);
}

TEST(CharacterStateCodec, EncoderRefusesWhatTheNextLoadWouldRefuseAndLeavesTheBody)
{
	// Each case changes a default state and hands the encoder a body that already holds text,
	// which must still read "kept" after the refusal. The parameter is a plain function pointer,
	// so the lambdas passed in cannot capture anything.
	auto Refused = [](void (*Change)(FVormekCharacterSaveRequest&))
	{
		FVormekCharacterSaveRequest State;
		Change(State);
		std::string Body = "kept";
		return !EncodeCharacterSnapshot(State, Body) && Body == "kept";
	};
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.ZoneId = 0; }));
	// 219 is encoded in the test above, so 220 is the first level out of range.
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.Level = 220; }));
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.Gold = -1; }));
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.Health = 10000001; }));
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.Z = -10000000.5; }));
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.Yaw = std::numeric_limits<double>::quiet_NaN(); }));
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.StatsJson = "[1]"; }));
	// A valid object followed by a second one: the whole text has to be one object, since it is
	// pasted into the body as it is.
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.StatsJson = "{\"a\":1}{}"; }));
	EXPECT_TRUE(Refused([](FVormekCharacterSaveRequest& S) { S.Inventory = {{0, 0, 7, 1, "{\"a\":}"}}; }));
	EXPECT_TRUE(Refused(
		[](FVormekCharacterSaveRequest& S) {
			// Two different items claim container 0, slot 0; the pair of container and slot has to
			// be unique.
			S.Inventory = {{0, 0, 7, 1, "{}"}, {0, 0, 8, 1, "{}"}};
		}));
	// A stats object longer than a load accepts would lock the character out for good.
	EXPECT_TRUE(
		Refused([](FVormekCharacterSaveRequest& S) { S.StatsJson = "{\"t\":\"" + std::string(4090, 'a') + "\"}"; }));

	FVormekCharacterSaveRequest Edge;
	Edge.X = 10000000.0;
	Edge.Health = 10000000;
	// The wrapping {"t":""} takes 8 characters, so 4088 letters make 4096, which is accepted,
	// while the 4090 letters above make 4098 and are refused.
	Edge.StatsJson = "{\"t\":\"" + std::string(4088, 'a') + "\"}";
	std::string Body;
	EXPECT_TRUE(EncodeCharacterSnapshot(Edge, Body));
	EXPECT_FALSE(Str::Contains(Body, "\"name\"")) << "the body never carries the name";
}

TEST(CharacterStateCodec, DecoderExplainsEachRefusalAndAcceptsTheOptionalForms)
{
	const std::string Many = []
	{
		std::string Entries;
		// Slots 0 to 200 make 201 entries, one more than the limit; as the slots differ, the count
		// is the reason for the refusal and not a duplicate.
		for (int32 Slot = 0; Slot < 201; ++Slot)
		{
			Entries += Slot ? "," : "";
			Entries += Entry(Slot);
		}
		return "[" + Entries + "]";
	}();
	const char* const IdentityError = "Invalid or incomplete character identity or transform.";
	const char* const ProgressionError = "Invalid level, prana, gold or health.";
	const char* const FieldError = "Invalid inventory slot, quantity, item, or props object.";
	struct FCase
	{
		std::string Text;
		const char* Error; // Empty: accepted.
	};
	// Document("").substr(16) skips {"characterId":5, which is 16 characters, so a case can put
	// another id in front. Offsets in the messages count from 0: without its brace the text starts
	// with a 13-character string, so the stray colon sits at 13, and the yaw value starts at 52.
	// Numeric cases sit just past a limit, such as zone 2147483648 for int32 and prana
	// 9223372036854775808 for int64.
	const FCase Cases[] = {
		{Document(""), ""},
		{Document(R"("unknown":{"x":[1]},"name":5,"health":null)"), ""},
		{Document(R"("prana":9223372036854775807,"gold":0,"classId":7)"), ""},
		{"{\"characterId\":\"5\"" + Document("").substr(16), IdentityError},
		{"{\"characterId\":-5" + Document("").substr(16), IdentityError},
		{"{\"characterId\":5.0" + Document("").substr(16), IdentityError},
		{Str::Replace(Document(""), "\"x\":1", "\"x\":\"1\""), IdentityError},
		{Str::Replace(Document(""), ",\"yaw\":4", ""), IdentityError},
		{Str::Replace(Document(""), "\"zoneId\":3", "\"zoneId\":2147483648"), IdentityError},
		// A text that is no JSON object is refused with its fault, before any member is read.
		{"<html>", "The character state is not JSON: invalid value at offset 0."},
		{Document("").substr(1),
			"The character state is not JSON: the document root must not be followed by other values at offset 13."},
		{"[" + Document("") + "]", "The character state is not a JSON object."},
		{Document("\"deep\":" + std::string(600, '[') + std::string(600, ']')),
			"The character state nests deeper than 512 levels."},
		{Str::Replace(Document(""), "\"yaw\":4", "\"yaw\":1e999"),
			"The character state holds a number out of range at offset 52."},
		{Document("\"classId\":8"), "Invalid character class."},
		{Document("\"classId\":\"1\""), "Invalid character class."},
		{Document("\"prana\":9223372036854775808"), ProgressionError},
		{Document("\"health\":10000001"), ProgressionError},
		{Document("\"gold\":1e3"), ProgressionError},
		{Document("\"stats\":null"), "Invalid stats object."},
		{Document("\"stats\":{\"t\":\"" + std::string(4090, 'a') + "\"}"), "Invalid stats object."},
		{Str::Replace(Document(""), "\"inventory\":[]", "\"inventory\":{}"),
			"A complete inventory snapshot is required (maximum 200 entries)."},
		{Document("", Many), "A complete inventory snapshot is required (maximum 200 entries)."},
		{Document("", "[null]"), "Invalid inventory entry."},
		{Document("", "[5]"), "Invalid inventory entry."},
		{Document("", "[" + Str::Replace(Entry(0), "\"itemId\":7", "\"itemId\":0") + "]"), FieldError},
		{Document("", "[" + Str::Replace(Entry(0), "\"container\":0", "\"container\":3") + "]"), FieldError},
		{Document("", "[" + Str::Replace(Entry(0), "\"quantity\":1", "\"quantity\":10000") + "]"), FieldError},
		{Document("", "[" + Entry(4) + "," + Entry(4) + "]"),
			"Character snapshot exceeds storage bounds or contains duplicate slots."},
		{Document("", "[" + Entry(0, "{\"t\":\"" + std::string(4100, 'a') + "\"}") + "]"),
			"Character snapshot exceeds storage bounds or contains duplicate slots."},
	};
	for (const FCase& Case : Cases)
	{
		FVormekCharacterSaveRequest State;
		// 99 differs from the zone 3 in the documents, so a partly applied refusal would show. The
		// stale error text likewise proves that success clears the message.
		State.ZoneId = 99;
		std::string Error = "stale";
		const bool bAccepted = DecodeCharacterSnapshot(5, Case.Text, State, Error);
		EXPECT_EQ(Error, Case.Error) << Case.Text.substr(0, 200);
		EXPECT_EQ(bAccepted, *Case.Error == '\0') << Case.Text.substr(0, 200);
		if (!bAccepted)
		{
			EXPECT_EQ(State.ZoneId, 99) << "a refusal leaves the state alone";
		}
	}

	FVormekCharacterSaveRequest State;
	std::string Error;
	EXPECT_FALSE(DecodeCharacterSnapshot(0, Document(""), State, Error)) << "no character below 1";
	ASSERT_TRUE(DecodeCharacterSnapshot(5, Document(R"("name":"Naga01","health":null,"classId":4)"), State, Error));
	EXPECT_EQ(State.Name, "Naga01");
	EXPECT_EQ(State.Health, -1);
	EXPECT_EQ(State.ClassId, 4);
	// State still holds "Naga01" from the decode before, so the empty name shows that the decoder
	// overwrites the old one.
	ASSERT_TRUE(DecodeCharacterSnapshot(5, Document(R"("name":"<b>x</b>")"), State, Error));
	EXPECT_EQ(State.Name, "") << "an invalid name is left out without refusing the state";
}

TEST(CharacterStateCodec, SnapshotIntegersAreDigitTokensWithinTheirBounds)
{
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(ParseStrictJsonObject(R"({"zero":0,"max":9223372036854775807,"over":9223372036854775808,)"
									  R"("neg":-1,"point":1.0,"exp":1e2,"text":"5","flag":true})",
		Object));
	constexpr int64 Max = std::numeric_limits<int64>::max();
	int64 Value = 42;
	EXPECT_TRUE(ReadSnapshotInteger(*Object, "zero", 0, 10, Value));
	EXPECT_EQ(Value, 0);
	// Both bounds are inclusive: the largest int64 passes when it is itself the maximum.
	EXPECT_TRUE(ReadSnapshotInteger(*Object, "max", 1, Max, Value));
	EXPECT_EQ(Value, Max);
	Value = 42;
	// With a minimum of -10, -1 lies in range and is refused for its sign; 1.0 and 1e2 are whole
	// numbers refused for their spelling, and "over" is one past int64.
	for (const char* Key : {"over", "neg", "point", "exp", "text", "flag", "missing"})
	{
		EXPECT_FALSE(ReadSnapshotInteger(*Object, Key, -10, Max, Value)) << Key;
	}
	EXPECT_FALSE(ReadSnapshotInteger(*Object, "zero", 1, 10, Value)) << "below the minimum";
	EXPECT_FALSE(ReadSnapshotInteger(*Object, "max", 0, Max - 1, Value)) << "above the maximum";
	EXPECT_EQ(Value, 42) << "a refusal leaves the output alone";

	// SetNumberField stores a double and no source text, so 5 is refused although it lies within 0
	// to 10.
	FJsonObject Built;
	Built.SetNumberField("plain", 5.0);
	EXPECT_FALSE(ReadSnapshotInteger(Built, "plain", 0, 10, Value)) << "a number without digits of its own";
}

TEST(CharacterStateCodec, StatsAttributesStartFromTheClassBase)
{
	FVormekAttributes Sheet;
	ASSERT_TRUE(ReadSnapshotStats(Sheet, "{}", 7));
	EXPECT_EQ(Sheet, (FVormekAttributes{6, 8, 10, 16, 0, 0, 0})) << "Garuda shares the Deva row";
	// A class id of -1 is no error; the sheet starts from a base row all the same.
	ASSERT_TRUE(ReadSnapshotStats(Sheet, "{}", -1));
	EXPECT_EQ(Sheet, (FVormekAttributes{14, 8, 12, 6, 0, 0, 0}));
	// "h" is a string, so the 6 of the base row stays; 7.4 becomes 7, and the unknown "k" is
	// ignored.
	ASSERT_TRUE(ReadSnapshotStats(Sheet, R"({"m":20,"n":9,"h":"x","s":7.4,"p":3,"face":2,"hair":1,"k":{}})", 5));
	EXPECT_EQ(Sheet, (FVormekAttributes{20, 9, 6, 7, 3, 2, 1})) << "numbers only, over the Rakshasa row";

	// Sheet now differs from the base rows checked above, so a refusal that had already reset it
	// to a class base would be noticed.
	const FVormekAttributes Before = Sheet;
	EXPECT_FALSE(ReadSnapshotStats(Sheet, R"({"m":-5})", 0));
	EXPECT_FALSE(ReadSnapshotStats(Sheet, R"({"p":1e20})", 0));
	EXPECT_FALSE(ReadSnapshotStats(Sheet, "[]", 0));
	EXPECT_FALSE(ReadSnapshotStats(Sheet, "", 0));
	EXPECT_EQ(Sheet, Before);

	// face and hair are left out when both are 0, whereas p is written even at 0, as the next line
	// shows.
	EXPECT_EQ(WriteSnapshotStats({14, 8, 12, 6, 5, 0, 0}), R"({"m":14,"n":8,"h":12,"s":6,"p":5})");
	EXPECT_EQ(WriteSnapshotStats({1, 2, 3, 4, 0, 2, 3}), R"({"m":1,"n":2,"h":3,"s":4,"p":0,"face":2,"hair":3})");
	// With only hair set, the written text still reads back as the same sheet, and the base of
	// class 2 does not show through.
	ASSERT_TRUE(ReadSnapshotStats(Sheet, WriteSnapshotStats({1, 2, 3, 4, 0, 0, 9}), 2));
	EXPECT_EQ(Sheet, (FVormekAttributes{1, 2, 3, 4, 0, 0, 9}));
}
