#pragma once

// What the front end, the chat and the state reader share about characters of an account.

#include "Core/CoreTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FJsonObject;

// One character of the account as the account API lists it.
struct FVormekCharacterSummary
{
	int64 CharacterId = 0;
	// As the API sent it, not trimmed.
	std::string Name;
	int32 ClassId = 0;
	int32 Level = 1;
	int32 ZoneId = 1;
	// Item ids the character wears (at most 32), to dress its preview.
	std::vector<int32> WornItems;
	// Empty when the API sent none, else Muscle, Nerve, Heart, Spirit.
	std::vector<int32> Chakras;
	// 1 to 64; 0 when the API did not send the value.
	int32 Face = 0;
	int32 Hair = 0;
};

// True when Key holds a finite whole number from Min to Max; OutValue is untouched otherwise.
bool ReadJsonIntInRange(
	const std::shared_ptr<FJsonObject>& Object, std::string_view Key, double Min, double Max, int64& OutValue);

// Reads one character object of the account API. All-or-nothing for the required keys (Summary
// untouched); a bad optional list fails after Summary was overwritten, so callers use Summary only
// on true. OutError holds the Portuguese reason on false and is emptied on true. Never logs.
bool ParseCharacterSummary(
	const std::shared_ptr<FJsonObject>& Object, FVormekCharacterSummary& Summary, std::string& OutError);

// Reads {"characters": [...]} in the API's order; refuses bad entries and repeated ids. OutList is
// replaced only on true.
bool ParseCharacterList(
	const std::shared_ptr<FJsonObject>& Object, std::vector<FVormekCharacterSummary>& OutList, std::string& OutError);

// Index of the first entry with that id, -1 when none.
int32 FindCharacterIndex(const std::vector<FVormekCharacterSummary>& List, int64 CharacterId);

// 3 to 16 UTF-16 units, each an ASCII letter or digit; nothing is trimmed.
bool IsValidCharacterName(std::string_view Name);
