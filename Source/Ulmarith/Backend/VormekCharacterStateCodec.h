#pragma once

// The character state document: the JSON object that is the body of a save and the answer to a
// load at the persistence API, and in memory an FVormekCharacterSaveRequest. A document is taken
// whole or not at all, integers travel as their exact decimal digits (ids and money above 2^53
// survive), and nothing is accepted on load that could not be saved again.
//
// Save body, keys in this order: "zoneId", "x", "y", "z", "yaw", "level", "prana", "gold",
// "stats" (when StatsJson is not empty), "health" (when not negative) and "inventory" (entries
// of "container", "slot", "itemId", "quantity" and "props"). A load answer also carries
// "characterId" and may carry "classId" and "name"; its keys may come in any order.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>

class FJsonObject;

namespace VormekCharacterState
{
// The persistence API refuses larger bodies (UTF-8 bytes).
constexpr size_t MaxBodyBytes = 65536;
// The longest "stats" object a load accepts, in UTF-16 units of its compact text.
constexpr int32 MaxStatsJsonLength = 4096;
constexpr int32 MaxLevel = 219;
constexpr int32 MaxHealth = 10000000;
constexpr double MaxCoordinate = 10000000.0;
} // namespace VormekCharacterState

// The storage bounds: ZoneId at least 1, Level 1..219, Prana and Gold not negative, Health at most
// 10,000,000 (negative means unknown), X, Y, Z finite within 10,000,000, Yaw finite and an
// inventory that VormekItems::IsValidInventory accepts. ClassId, StatsJson and Name are not
// checked.
bool ValidateCharacterSnapshot(const FVormekCharacterSaveRequest& State);

// The compact save body. False, OutBody untouched, when the state is out of bounds, when
// StatsJson (if not empty) or a PropsJson is not one strict JSON object, when the "stats" object
// is longer than a load accepts, or when the body would pass 64 KiB of UTF-8.
bool EncodeCharacterSnapshot(const FVormekCharacterSaveRequest& State, std::string& OutBody);

// Reads a load answer for the character CharacterId. OutError is emptied first; on failure it
// gives the reason and OutState is untouched. A text that is no JSON object is refused with its
// fault ("The character state holds a number out of range at offset 57."). Unknown keys are ignored, a "name" that is not a
// valid character name is left out, and a "health" of null means unknown.
bool DecodeCharacterSnapshot(
	int64 CharacterId, std::string_view Text, FVormekCharacterSaveRequest& OutState, std::string& OutError);

// A member that must be a JSON number written as decimal digits only (no sign, point or
// exponent; leading zeros allowed) whose value lies in Min..Max. Read from the number's own
// token, never through a double; a number without a token is refused. OutValue is set only on
// success.
bool ReadSnapshotInteger(const FJsonObject& Object, std::string_view Key, int64 Min, int64 Max, int64& OutValue);

// The attributes of the "stats" object: "m", "n", "h", "s", "p", "face" and "hair" over the
// class's base sheet (MakeBaseAttributes). False, Out untouched, when the text is not one JSON
// object, when one of those keys holds a number that is no int32, or when a value is negative.
bool ReadSnapshotStats(FVormekAttributes& Out, const std::string& Text, int32 ClassId);
// The compact object with "m", "n", "h", "s", "p" and, when above 0, "face" and "hair".
std::string WriteSnapshotStats(const FVormekAttributes& Attributes);
