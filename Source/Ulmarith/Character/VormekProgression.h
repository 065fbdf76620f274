#pragma once

// The level table ("Rules/LevelUp.json"): the prana each level needs, and the award of prana
// with its level-ups.

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

struct FVormekLevelTable
{
	// Entry i is the prana needed to rise from level i + 1 to level i + 2, so the top level is
	// the number of entries + 1.
	std::vector<int64> Prana;

	// The process-wide table, read from "Rules/LevelUp.json" on first use. A missing or refused
	// file logs one error and leaves the table empty for the life of the process: nobody levels up.
	static const FVormekLevelTable& Get();

	// Reads a whole document {"prana": [...]}. On success the table is replaced; on failure it
	// is left as it was.
	bool ParseJson(const std::string& Json);
	// Prana needed from Level to Level + 1; 0 outside the table.
	int64 GetPranaForLevel(int32 Level) const;
	// Adds Amount (taken as at least 0) and raises Level while the prana covers the next step.
	// At the top level prana is dropped to 0. Returns the levels gained.
	int32 AddPrana(int32& Level, int64& InOutPrana, int64 Amount) const;

	bool operator==(const FVormekLevelTable&) const = default;
};

// Life of a bare character of that level: (level + 9) * 20, and 200 below level 1.
int32 BaseMaxHealthForLevel(int32 Level);
