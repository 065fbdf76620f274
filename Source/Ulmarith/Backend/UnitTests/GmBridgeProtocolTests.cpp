/*
 * Checks the JSON spoken between a zone server and the GM service, in both directions.
 * ParseGmCommandEnvelope and ParseGmSummon turn received objects into commands and summons, or
 * refuse them with an error and leave the target unchanged. The Make functions build the polls and
 * acknowledgements, which are compared as serialized text, so member order counts too. The parsing
 * cases start from one valid object and replace or remove a single member.
 */
#include "Backend/VormekGmBridgeProtocol.h"
#include "Backend/VormekGmMapRates.h"
#include "Framework/VormekStrictJson.h"

#include "Json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Valid as it stands, so a refused case is down to the one member it changes.
const char* const GoodEnvelope = R"({"id":"11111111-2222-4333-8444-555555555555","kind":"give_item",)"
								 R"("characterId":"77","expiresAt":"2030-01-02T03:04:05.678Z","payload":{}})";
const char* const GoodSummon = R"({"id":"6f1c2a4e-0b7d-4c43-9f0e-2d7f5f3b1a10","zoneId":1,"monsterId":2001,)"
							   R"("x":1,"y":2,"z":3,"drops":[]})";

// Parses afresh on each call, so the change made for one case cannot leak into the next.
std::shared_ptr<FJsonObject> Read(const char* Text)
{
	std::shared_ptr<FJsonObject> Object;
	EXPECT_TRUE(ParseStrictJsonObject(Text, Object));
	return Object;
}

// Replaces one member with a JSON value given as text; an empty text removes it.
std::shared_ptr<FJsonObject> With(const char* Base, const char* Key, const std::string& ValueText)
{
	std::shared_ptr<FJsonObject> Object = Read(Base);
	// An empty C++ string means removal; an empty JSON string is written as two quotes and goes
	// through the parser below.
	if (ValueText.empty())
	{
		Object->RemoveField(Key);
		return Object;
	}
	std::shared_ptr<FJsonValue> Value;
	// Numbers keep their source text, so 2147483648 or 1.5 reaches the parser with the digits the
	// case wrote.
	EXPECT_TRUE(FJsonSerializer::Deserialize(ValueText, Value, EJsonReadFlags::StoreNumbersAsStrings)) << ValueText;
	Object->SetField(Key, Value);
	return Object;
}
} // namespace

TEST(GmBridgeProtocol, CommandEnvelopeRules)
{
	struct FCase
	{
		const char* Key;
		std::string Value;
		bool bAccepted;
	};
	// Ids need the hyphenated form and may not be all zeros, while kinds match in any letter case.
	// summon_monster is refused here because summons have their own parser. Leading zeros pass in
	// "0009", but the long run of zeros ending in 1 is refused although its value is small, so
	// length matters as well as the int64 range. A numeric expiresAt is refused: the time has to
	// be text.
	const FCase Cases[] = {
		{"id", R"("ABCDEF01-2222-4333-8444-555555555555")", true},
		{"id", R"("00000000-0000-0000-0000-000000000000")", false},
		{"id", R"("11111111222243338444555555555555")", false},
		{"id", R"("{11111111-2222-4333-8444-555555555555}")", false},
		{"id", R"("11111111-2222-4333-8444-55555555555g")", false},
		{"id", R"("11111111+2222-4333-8444-555555555555")", false},
		{"kind", R"("KICK")", true},
		{"kind", R"("Remove_Item")", true},
		{"kind", R"("summon_monster")", false},
		{"kind", "1", false},
		{"characterId", R"("9223372036854775807")", true},
		{"characterId", R"("0009")", true},
		{"characterId", R"("9223372036854775808")", false},
		{"characterId", R"("00000000000000000001")", false},
		{"characterId", R"("0")", false},
		{"characterId", R"("")", false},
		{"characterId", R"(" 7")", false},
		{"expiresAt", R"("2030-01-02T03:04:05+02:00")", true},
		{"expiresAt", R"("tomorrow")", false},
		{"expiresAt", "1893553445", false},
		{"payload", "[]", false},
		{"payload", "null", false},
		{"payload", "", false},
	};
	for (const FCase& Case : Cases)
	{
		FVormekGmCommand Command;
		// Kind and Error start with marker values: a refusal must leave Kind alone but replace the
		// error, and success must empty the error.
		Command.Kind = "untouched";
		std::string Error = "stale";
		EXPECT_EQ(ParseGmCommandEnvelope(With(GoodEnvelope, Case.Key, Case.Value), Command, Error), Case.bAccepted)
			<< Case.Key << " = " << Case.Value;
		if (Case.bAccepted)
		{
			EXPECT_EQ(Error, "");
			EXPECT_NE(Command.Payload, nullptr);
		}
		else
		{
			EXPECT_EQ(Error, "Invalid GM command envelope.");
			EXPECT_EQ(Command.Kind, "untouched") << Case.Key << " = " << Case.Value;
		}
	}
}

TEST(GmBridgeProtocol, CommandEnvelopeKeepsTextsAndConvertsTimeToUtc)
{
	FVormekGmCommand Command;
	std::string Error;
	ASSERT_TRUE(
		ParseGmCommandEnvelope(With(GoodEnvelope, "expiresAt", R"("2030-01-02T05:04:05.678+02:00")"), Command, Error));
	// 05:04:05.678 at +02:00 is two hours ahead of UTC, hence 03:04:05.678Z, with the milliseconds
	// kept.
	EXPECT_EQ(Command.ExpiresAt.ToIso8601(), "2030-01-02T03:04:05.678Z");
	EXPECT_EQ(Command.Id, "11111111-2222-4333-8444-555555555555");
	EXPECT_EQ(Command.Kind, "give_item");
	EXPECT_EQ(Command.CharacterId, 77);
	// A null object is an ordinary refusal, so callers may pass on a command that was not an
	// object.
	EXPECT_FALSE(ParseGmCommandEnvelope(nullptr, Command, Error));
}

TEST(GmBridgeProtocol, SummonRefusalNamesThePartAndKeepsTheSummon)
{
	struct FCase
	{
		const char* Key;
		std::string Value;
		const char* Error; // empty when accepted
	};
	// Twenty drops of 9999 each are accepted, while a quantity of 10000 is refused in the cases
	// below.
	std::string TwentyDrops = "[";
	for (int32 Index = 1; Index <= 20; ++Index)
	{
		TwentyDrops +=
			std::string(Index > 1 ? "," : "") + R"({"itemId":)" + std::to_string(Index) + R"(,"quantity":9999})";
	}
	TwentyDrops += "]";
	// Rules differ from the command envelope: an all-zero id and one without hyphens both pass.
	// zoneId and the item ids must be numbers, not text. Drops may come as an array or as a string
	// holding one, so "[]" in quotes passes while "{}" and a cut-off array do not. Coordinates
	// include their limit: -10000000 passes and -10000000.5 does not.
	const FCase Cases[] = {
		{"id", R"("00000000-0000-0000-0000-000000000000")", ""},
		{"id", R"("6F1C2A4E0B7D4C439F0E2D7F5F3B1A10")", ""},
		{"id", R"("not-a-guid")", "id"},
		{"id", "7", "id"},
		{"zoneId", R"("1")", "fields"},
		{"zoneId", "0", "fields"},
		{"monsterId", "2147483648", "fields"},
		{"monsterId", "1.5", "fields"},
		{"y", "", "fields"},
		{"z", "-10000000.5", "fields"},
		{"z", "-10000000", ""},
		{"drops", TwentyDrops, ""},
		{"drops", R"("[]")", ""},
		{"drops", "", "drops"},
		{"drops", "{}", "drops"},
		{"drops", R"("{}")", "drops"},
		{"drops", R"("[{\"itemId\":7101")", "drops"},
		{"drops", "[7101]", "drops"},
		{"drops", R"([{"itemId":7101}])", "drops"},
		{"drops", R"([{"itemId":"7101","quantity":1}])", "drops"},
		{"drops", R"([{"itemId":7101,"quantity":10000}])", "drops"},
	};
	for (const FCase& Case : Cases)
	{
		FVormekGmSummon Summon;
		// -5 cannot come from the input, whose monster is 2001, so it shows whether a refusal
		// wrote into the summon.
		Summon.MonsterId = -5;
		std::string Error = "stale";
		const bool bAccepted = ParseGmSummon(With(GoodSummon, Case.Key, Case.Value), Summon, Error);
		EXPECT_EQ(bAccepted, Case.Error[0] == '\0') << Case.Key << " = " << Case.Value;
		EXPECT_EQ(Error, Case.Error) << Case.Key << " = " << Case.Value;
		EXPECT_EQ(Summon.MonsterId, bAccepted ? 2001 : -5) << Case.Key << " = " << Case.Value;
	}
	FVormekGmSummon Summon;
	std::string Error;
	// The id is reported first, so a null summon fails with "id" as well.
	EXPECT_FALSE(ParseGmSummon(nullptr, Summon, Error));
	EXPECT_EQ(Error, "id");
}

TEST(GmBridgeProtocol, RequestBodiesKeepTheServiceOrder)
{
	FVormekMapRates Rates;
	FVormekGmCharacterReport Character;
	// 2^53 + 1 again: the id is sent as a string, which keeps its last digit for a reader that
	// holds numbers as doubles.
	Character.CharacterId = 9007199254740993;
	Character.ZoneId = 2;
	Character.bReady = true;
	Character.Location = FVector(1.5, -2, 300);
	Character.Yaw = 90;
	Character.ClassId = 5;
	const char* const Instance = "0a1b2c3d-0000-4000-8000-00000000000f";
	// Rates without a revision and a world zone of 0 both go out as null instead of as a number.
	EXPECT_EQ(FJsonSerializer::Serialize(*MakeGmPollRequest(Instance, 12.5, Rates, 0, {Character})),
		R"({"instanceId":"0a1b2c3d-0000-4000-8000-00000000000f","uptimeSeconds":12.5,"rulesProtocol":1,)"
		R"("rulesRevision":null,"worldZoneId":null,)"
		R"("capabilities":["kick","teleport","give_item","remove_item","summon_monster"],)"
		R"("characters":[{"characterId":"9007199254740993","zoneId":2,"ready":true,"x":1.5,"y":-2,"z":300,)"
		R"("yaw":90,"classId":5}]})");

	Rates.bHasRevision = true;
	// The largest int64 is sent as a string for the same reason as the character ids.
	Rates.Revision = 9223372036854775807;
	const std::string WithRevision = FJsonSerializer::Serialize(*MakeGmPollRequest(Instance, 0, Rates, 3, {}));
	EXPECT_NE(WithRevision.find(R"("rulesRevision":"9223372036854775807","worldZoneId":3,)"), std::string::npos)
		<< WithRevision;

	EXPECT_EQ(FJsonSerializer::Serialize(*MakeGmSummonsPollRequest(Instance, 4)),
		R"({"instanceId":"0a1b2c3d-0000-4000-8000-00000000000f","worldZoneId":4,"capabilities":["summon_monster"]})");

	// The summon acknowledgement cuts its message at 500 characters (UTF-16 units); the command
	// acknowledgement sends it whole.
	FVormekGmCommandResult Result;
	// Each "\xC3\xA7" is two bytes but one UTF-16 unit, so the message has 501 units in 503 bytes.
	// Cutting at 500 units keeps 499 letters and one whole character; cutting at 500 bytes would
	// split that character and give invalid UTF-8.
	Result.Message = std::string(499, 'a') + "\xC3\xA7\xC3\xA7";
	FVormekGmCommand Command;
	Command.Id = "C0FFEE00-0000-4000-8000-000000000001";
	FVormekGmSummon Summon;
	// The braces come back unchanged in the acknowledgement: the id is echoed as received, not
	// normalized.
	Summon.Id = "{6f1c2a4e-0b7d-4c43-9f0e-2d7f5f3b1a10}";
	// Only the message was set, so "failed" and "not_applicable" are the defaults of a result; an
	// outcome nobody fills in is not reported as applied.
	EXPECT_EQ(FJsonSerializer::Serialize(*MakeGmCommandAck(Instance, Command, Result)),
		R"({"instanceId":"0a1b2c3d-0000-4000-8000-00000000000f","commandId":"C0FFEE00-0000-4000-8000-000000000001",)"
		R"("status":"failed","message":")" +
			Result.Message + R"(","persistence":"not_applicable"})");
	EXPECT_EQ(FJsonSerializer::Serialize(*MakeGmSummonAck(Instance, Summon, Result)),
		R"({"instanceId":"0a1b2c3d-0000-4000-8000-00000000000f","summonId":"{6f1c2a4e-0b7d-4c43-9f0e-2d7f5f3b1a10}",)"
		R"("status":"failed","message":")" +
			std::string(499, 'a') + "\xC3\xA7" + R"(","persistence":"not_applicable"})");
}
