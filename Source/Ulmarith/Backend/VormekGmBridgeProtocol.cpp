/*
 * Turns the JSON of GM poll answers into checked structs and builds the JSON bodies of polls and
 * acknowledgements. Small field readers test the JSON type first and the value second; the
 * envelope and summon parsers chain them with ||, so the first bad field ends the read. Results
 * are gathered in locals and handed over at the end, so a refused element leaves the caller's
 * command or summon as it was. Nothing is kept between calls, and an element is judged by its form
 * only: whether a zone, item or character exists is not asked here.
 */
#include "Backend/VormekGmBridgeProtocol.h"

#include "Backend/VormekGmMapRates.h"

#include "Core/Format.h"
#include "Core/Guid.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <cmath>
#include <cstdint>

namespace
{
// Inclusive and applied to the absolute value, so -10000000 and 10000000 both pass ReadGmNumber.
constexpr double MaxGmCoordinate = 10000000.0;
// The limit of one drop entry, not of a whole summon: 20 entries of 9999 make 199980 items and are
// still accepted.
constexpr int32 MaxGmQuantity = 9999;
const char* const InvalidEnvelopeText = "Invalid GM command envelope.";

// Only a JSON string: the object model would also hand out a number or a boolean as text.
bool ReadGmString(const FJsonObject& Object, std::string_view Key, std::string& OutValue)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
	return Value && Value->Type == EJson::String && Value->TryGetString(OutValue);
}

bool IsHexDigit(char C)
{
	return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

// Exactly the hyphenated 8-4-4-4-12 form, letters of either case, not all zero.
bool IsGmCommandId(std::string_view Text)
{
	// With the length fixed at 36, the loop only has to check what stands at each index; braces or
	// a form without hyphens fail here.
	if (Text.size() != 36)
	{
		return false;
	}
	bool bNonZero = false;
	for (size_t Index = 0; Index < Text.size(); ++Index)
	{
		const char C = Text[Index];
		// The hyphens follow from the group lengths: 8, then 8+1+4 = 13, 13+1+4 = 18 and 18+1+4 =
		// 23, which leaves 12 digits at the end.
		if (Index == 8 || Index == 13 || Index == 18 || Index == 23)
		{
			if (C != '-')
			{
				return false;
			}
			continue;
		}
		if (!IsHexDigit(C))
		{
			return false;
		}
		bNonZero = bNonZero || C != '0';
	}
	return bNonZero;
}

bool IsGmCommandKind(std::string_view Kind)
{
	// "summon_monster" is missing on purpose of form: it is announced as a capability, but summons
	// come in their own poll answer and go through ParseGmSummon, so as a command kind it is
	// refused.
	for (const char* Known : {"kick", "teleport", "give_item", "remove_item"})
	{
		if (Str::Equals(Kind, Known))
		{
			return true;
		}
	}
	return false;
}

// Takes the list whole or not at all. An empty list is valid, while a missing key, a null or any
// other type is refused. Two entries with the same itemId stay separate, since nothing merges
// them.
bool ReadSummonDrops(const FJsonObject& Object, std::vector<FVormekGmSummonDrop>& OutDrops)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField("drops");
	if (!Value)
	{
		return false;
	}
	const FJsonValueArray* Elements = nullptr;
	// Declared outside the branches because Elements may point at it until the loop below has
	// finished.
	FJsonValueArray FromText;
	if (Value->Type == EJson::Array)
	{
		Value->TryGetArray(Elements);
	}
	else if (Value->Type == EJson::String)
	{
		// The service may send the list as the text of a JSON array.
		std::string Text;
		if (Value->TryGetString(Text) && FJsonSerializer::Deserialize(Text, FromText))
		{
			Elements = &FromText;
		}
	}
	// Elements is still null when the field had another type or its text did not parse as an
	// array. Exactly 20 entries pass, 21 refuse the summon.
	if (!Elements || Elements->size() > size_t(GmBridgeProtocol::MaxSummonDrops))
	{
		return false;
	}
	std::vector<FVormekGmSummonDrop> Drops;
	Drops.reserve(Elements->size());
	for (const std::shared_ptr<FJsonValue>& Element : *Elements)
	{
		const std::shared_ptr<FJsonObject>* Entry = nullptr;
		FVormekGmSummonDrop Drop;
		// Element and its type are tested before Entry is dereferenced, so the order of these
		// conditions matters. One bad entry refuses the whole list rather than being skipped.
		if (!Element || Element->Type != EJson::Object || !Element->TryGetObject(Entry) ||
			!ReadGmIntInRange(*Entry, "itemId", 1, INT32_MAX, Drop.ItemId) ||
			!ReadGmIntInRange(*Entry, "quantity", 1, MaxGmQuantity, Drop.Quantity))
		{
			return false;
		}
		Drops.push_back(Drop);
	}
	OutDrops = std::move(Drops);
	return true;
}

std::string DecimalText(int64 Value)
{
	return Printf("%lld", static_cast<long long>(Value));
}
} // namespace

bool ParseGmDecimalText(std::string_view Text, int64& OutValue)
{
	// INT64_MAX, 9223372036854775807, has 19 digits, so a longer text is refused even if it only
	// has leading zeros.
	if (Text.empty() || Text.size() > 19)
	{
		return false;
	}
	int64 Value = 0;
	for (const char C : Text)
	{
		if (C < '0' || C > '9')
		{
			return false;
		}
		const int64 Digit = C - '0';
		// Tested before the multiplication, because signed overflow is undefined. After
		// 922337203685477580 a digit 7 gives the limit 922337203685477580 and passes, reaching
		// INT64_MAX exactly; a digit 8 gives the limit 922337203685477579 and is refused.
		if (Value > (INT64_MAX - Digit) / 10)
		{
			return false;
		}
		Value = Value * 10 + Digit;
	}
	OutValue = Value;
	return true;
}

bool ReadGmNumber(const std::shared_ptr<FJsonObject>& Object, std::string_view Key, double& OutValue)
{
	if (!Object)
	{
		return false;
	}
	const std::shared_ptr<FJsonValue> Value = Object->TryGetField(Key);
	double Number = 0.0;
	// The finite test cannot be left to the range test: a NaN compares false with everything and
	// would pass it.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number) ||
		std::fabs(Number) > MaxGmCoordinate)
	{
		return false;
	}
	OutValue = Number;
	return true;
}

bool ReadGmIntInRange(
	const std::shared_ptr<FJsonObject>& Object, std::string_view Key, int32 Min, int32 Max, int32& OutValue)
{
	if (!Object)
	{
		return false;
	}
	const std::shared_ptr<FJsonValue> Value = Object->TryGetField(Key);
	double Number = 0.0;
	// The range is checked before the cast below, as converting a double outside int32 is
	// undefined. Each int32 is exact in a double, so the bounds lose nothing; 2.0 passes the floor
	// test and 2.5 does not.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number) ||
		Number < double(Min) || Number > double(Max) || std::floor(Number) != Number)
	{
		return false;
	}
	OutValue = int32(Number);
	return true;
}

// Leading zeros are dropped by the value, so "007" yields 7, while "0" fails the test for at least
// 1.
bool ReadGmIdText(const std::shared_ptr<FJsonObject>& Object, std::string_view Key, int64& OutValue)
{
	std::string Text;
	int64 Value = 0;
	if (!Object || !ReadGmString(*Object, Key, Text) || !ParseGmDecimalText(Text, Value) || Value < 1)
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool ReadGmCommandId(const std::shared_ptr<FJsonObject>& Object, std::string& OutId)
{
	std::string Id;
	if (!Object || !ReadGmString(*Object, "id", Id) || !IsGmCommandId(Id))
	{
		return false;
	}
	OutId = std::move(Id);
	return true;
}

bool ReadGmSummonId(const std::shared_ptr<FJsonObject>& Object, std::string& OutId)
{
	std::string Id;
	FGuid Guid;
	// Guid serves only as a test of the text; the caller gets the id as it was received, so the
	// acknowledgement repeats the service's own spelling.
	if (!Object || !ReadGmString(*Object, "id", Id) || !FGuid::Parse(Id, Guid))
	{
		return false;
	}
	OutId = std::move(Id);
	return true;
}

bool ParseGmCommandEnvelope(
	const std::shared_ptr<FJsonObject>& Object, FVormekGmCommand& OutCommand, std::string& OutError)
{
	OutError.clear();
	FVormekGmCommand Command;
	std::string ExpiresText;
	const std::shared_ptr<FJsonObject>* Payload = nullptr;
	// ReadGmCommandId must stay first: it refuses a null Object, and the later conditions
	// dereference it.
	if (!ReadGmCommandId(Object, Command.Id) || !ReadGmString(*Object, "kind", Command.Kind) ||
		!IsGmCommandKind(Command.Kind) || !ReadGmIdText(Object, "characterId", Command.CharacterId) ||
		!ReadGmString(*Object, "expiresAt", ExpiresText) || !FDateTime::ParseIso8601(ExpiresText, Command.ExpiresAt) ||
		!Object->HasTypedField("payload", EJson::Object) || !Object->TryGetObjectField("payload", Payload) || !*Payload)
	{
		OutError = InvalidEnvelopeText;
		return false;
	}
	// The command shares ownership of the payload object, which therefore outlives the parsed
	// answer. Its fields have not been checked at this point.
	Command.Payload = *Payload;
	OutCommand = std::move(Command);
	return true;
}

bool ParseGmSummon(const std::shared_ptr<FJsonObject>& Object, FVormekGmSummon& OutSummon, std::string& OutError)
{
	OutError.clear();
	FVormekGmSummon Summon;
	// Also the null check for Object, which ReadSummonDrops below takes by reference.
	if (!ReadGmSummonId(Object, Summon.Id))
	{
		OutError = "id";
		return false;
	}
	if (!ReadGmIntInRange(Object, "zoneId", 1, INT32_MAX, Summon.ZoneId) ||
		!ReadGmIntInRange(Object, "monsterId", 1, INT32_MAX, Summon.MonsterId) ||
		!ReadGmNumber(Object, "x", Summon.Location.X) || !ReadGmNumber(Object, "y", Summon.Location.Y) ||
		!ReadGmNumber(Object, "z", Summon.Location.Z))
	{
		OutError = "fields";
		return false;
	}
	if (!ReadSummonDrops(*Object, Summon.Drops))
	{
		OutError = "drops";
		return false;
	}
	OutSummon = std::move(Summon);
	return true;
}

std::shared_ptr<FJsonObject> MakeGmPollRequest(std::string_view InstanceId, double UptimeSeconds,
	const FVormekMapRates& MapRates, int32 WorldZoneId, const std::vector<FVormekGmCharacterReport>& Characters)
{
	auto Body = std::make_shared<FJsonObject>();
	Body->SetStringField("instanceId", InstanceId);
	Body->SetNumberField("uptimeSeconds", UptimeSeconds);
	Body->SetNumberField("rulesProtocol", 1);
	// The revision is sent as text, or as null while no revision is held, so the key is present in
	// both cases.
	Body->SetField(
		"rulesRevision", MapRates.bHasRevision ? MakeJsonString(DecimalText(MapRates.Revision)) : MakeJsonNull());
	// A zone id below 1 means no zone is set and travels as null. MakeGmSummonsPollRequest has no
	// such case; PollSummons does not call it without a zone.
	Body->SetField("worldZoneId", WorldZoneId >= 1 ? MakeJsonNumber(WorldZoneId) : MakeJsonNull());
	FJsonValueArray Capabilities;
	for (const char* Capability : {"kick", "teleport", "give_item", "remove_item", "summon_monster"})
	{
		Capabilities.push_back(MakeJsonString(Capability));
	}
	Body->SetArrayField("capabilities", std::move(Capabilities));
	FJsonValueArray Entries;
	Entries.reserve(Characters.size());
	for (const FVormekGmCharacterReport& Character : Characters)
	{
		auto Entry = std::make_shared<FJsonObject>();
		Entry->SetStringField("characterId", DecimalText(Character.CharacterId));
		Entry->SetNumberField("zoneId", Character.ZoneId);
		Entry->SetBoolField("ready", Character.bReady);
		Entry->SetNumberField("x", Character.Location.X);
		Entry->SetNumberField("y", Character.Location.Y);
		Entry->SetNumberField("z", Character.Location.Z);
		Entry->SetNumberField("yaw", Character.Yaw);
		Entry->SetNumberField("classId", Character.ClassId);
		Entries.push_back(MakeJsonObject(std::move(Entry)));
	}
	Body->SetArrayField("characters", std::move(Entries));
	return Body;
}

std::shared_ptr<FJsonObject> MakeGmSummonsPollRequest(std::string_view InstanceId, int32 WorldZoneId)
{
	auto Body = std::make_shared<FJsonObject>();
	Body->SetStringField("instanceId", InstanceId);
	Body->SetNumberField("worldZoneId", WorldZoneId);
	Body->SetArrayField("capabilities", {MakeJsonString("summon_monster")});
	return Body;
}

std::shared_ptr<FJsonObject> MakeGmCommandAck(
	std::string_view InstanceId, const FVormekGmCommand& Command, const FVormekGmCommandResult& Result)
{
	auto Body = std::make_shared<FJsonObject>();
	Body->SetStringField("instanceId", InstanceId);
	// Only the id is taken from the command, so one whose other fields could not be read can be
	// acknowledged too.
	Body->SetStringField("commandId", Command.Id);
	Body->SetStringField("status", Result.Status);
	Body->SetStringField("message", Result.Message);
	Body->SetStringField("persistence", Result.Persistence);
	return Body;
}

std::shared_ptr<FJsonObject> MakeGmSummonAck(
	std::string_view InstanceId, const FVormekGmSummon& Summon, const FVormekGmCommandResult& Result)
{
	auto Body = std::make_shared<FJsonObject>();
	Body->SetStringField("instanceId", InstanceId);
	Body->SetStringField("summonId", Summon.Id);
	Body->SetStringField("status", Result.Status);
	// The message is cut here only; MakeGmCommandAck sends its message at full length.
	Body->SetStringField("message", Str::Left16(Result.Message, GmBridgeProtocol::MaxSummonAckMessage));
	Body->SetStringField("persistence", Result.Persistence);
	return Body;
}
