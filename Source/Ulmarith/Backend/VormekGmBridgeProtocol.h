#pragma once

// The messages that the GM bridge exchanges with the GM service: the decoded forms of commands and
// summons, their readers, and the request bodies the bridge sends. Character ids and the map-rate
// revision travel as decimal text, so 64-bit values never pass through a double.

#include "Core/CoreTypes.h"
#include "Core/DateTime.h"
#include "Core/Math.h"
#include "Json/JsonObject.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FVormekMapRates;

// One item that a GM-summoned monster drops instead of its catalog drops.
struct FVormekGmSummonDrop
{
	int32 ItemId = 0;
	int32 Quantity = 0;

	bool operator==(const FVormekGmSummonDrop& Other) const = default;
};

// One decoded element of a summons answer.
struct FVormekGmSummon
{
	std::string Id; // as received
	int32 ZoneId = 0;
	FVector Location;
	int32 MonsterId = 0;
	std::vector<FVormekGmSummonDrop> Drops; // in message order
};

// One decoded element of a command poll answer.
struct FVormekGmCommand
{
	std::string Id;   // the GUID text as received
	std::string Kind; // as received; compared without regard to case
	int64 CharacterId = 0;
	FDateTime ExpiresAt; // UTC
	std::shared_ptr<FJsonObject> Payload;
};

// The result of a command or summon, as the acknowledgement reports it.
struct FVormekGmCommandResult
{
	std::string Status = "failed";
	std::string Message;
	std::string Persistence = "not_applicable";
};

// What a command poll reports of one player character present in the world.
struct FVormekGmCharacterReport
{
	int64 CharacterId = 0;
	int32 ZoneId = 0;
	bool bReady = false;
	FVector Location;
	double Yaw = 0.0;
	int32 ClassId = -1;
};

namespace GmBridgeProtocol
{
// The longest summon acknowledgement message, in characters.
constexpr int32 MaxSummonAckMessage = 500;
constexpr int32 MaxSummonDrops = 20;
} // namespace GmBridgeProtocol

// 1 to 19 decimal digits (no sign, blank, point or exponent; leading zeros allowed) whose value
// fits a signed 64-bit integer. OutValue is untouched on false.
bool ParseGmDecimalText(std::string_view Text, int64& OutValue);

// The field is a JSON number, finite, of absolute value at most 10000000.
bool ReadGmNumber(const std::shared_ptr<FJsonObject>& Object, std::string_view Key, double& OutValue);
// The field is a JSON number, finite, whole and within [Min, Max]. Text such as "1" is refused.
bool ReadGmIntInRange(
	const std::shared_ptr<FJsonObject>& Object, std::string_view Key, int32 Min, int32 Max, int32& OutValue);
// The field is a JSON string of decimal digits (ParseGmDecimalText) whose value is above 0.
bool ReadGmIdText(const std::shared_ptr<FJsonObject>& Object, std::string_view Key, int64& OutValue);

// The "id" of an element of "commands" (the GUID form the envelope requires) or of "summons" (a
// text the GUID parser takes), read on its own so that an element whose other fields cannot be
// read is still acknowledged. OutId is untouched on false.
bool ReadGmCommandId(const std::shared_ptr<FJsonObject>& Object, std::string& OutId);
bool ReadGmSummonId(const std::shared_ptr<FJsonObject>& Object, std::string& OutId);

// Decodes one element of "commands". On false the command is untouched and OutError is
// "Invalid GM command envelope."; on true every member is set and OutError is empty.
bool ParseGmCommandEnvelope(
	const std::shared_ptr<FJsonObject>& Object, FVormekGmCommand& OutCommand, std::string& OutError);

// Decodes one element of "summons". On false the summon is untouched and OutError names the part
// that failed: "id", "fields" or "drops"; on true every member is set and OutError is empty.
bool ParseGmSummon(const std::shared_ptr<FJsonObject>& Object, FVormekGmSummon& OutSummon, std::string& OutError);

// Request bodies, keys in the order the service expects.
std::shared_ptr<FJsonObject> MakeGmPollRequest(std::string_view InstanceId, double UptimeSeconds,
	const FVormekMapRates& MapRates, int32 WorldZoneId, const std::vector<FVormekGmCharacterReport>& Characters);
std::shared_ptr<FJsonObject> MakeGmSummonsPollRequest(std::string_view InstanceId, int32 WorldZoneId);
std::shared_ptr<FJsonObject> MakeGmCommandAck(
	std::string_view InstanceId, const FVormekGmCommand& Command, const FVormekGmCommandResult& Result);
// The message is cut to MaxSummonAckMessage characters.
std::shared_ptr<FJsonObject> MakeGmSummonAck(
	std::string_view InstanceId, const FVormekGmSummon& Summon, const FVormekGmCommandResult& Result);
