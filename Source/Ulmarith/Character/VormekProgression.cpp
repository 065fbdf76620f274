/*
 * Turns a list of prana steps into level-ups. The shared table is filled once through the JSON
 * parser, and awards then read its steps while changing only the level and prana that the caller
 * passes in.
 */
#include "Character/VormekProgression.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// 2^63: the first double that no longer fits an int64.
constexpr double Int64Limit = 9223372036854775808.0;

// Any overflow returns the maximum, which fits upward overflow only; AddPrana keeps B at 0 or
// more, so the sum cannot run below the range.
int64 SaturatingAdd(int64 A, int64 B)
{
	int64 Sum = 0;
	return __builtin_add_overflow(A, B, &Sum) ? std::numeric_limits<int64>::max() : Sum;
}
} // namespace

const FVormekLevelTable& FVormekLevelTable::Get()
{
	static TVormekProcessTable<FVormekLevelTable> Table(
		+[]
		{
			FVormekLevelTable Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/LevelUp.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !Loaded.ParseJson(Text))
			{
				UE_LOG(LogTemp, Error, "Vormek progression: invalid or missing %s; nobody levels up", Path);
			}
			return Loaded;
		});
	return Table.Get();
}

bool FVormekLevelTable::ParseJson(const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root)
	{
		return false;
	}
	const FJsonValueArray* Entries = nullptr;
	if (!Root->TryGetArrayField("prana", Entries) || Entries->empty())
	{
		return false;
	}
	std::vector<int64> Table;
	Table.reserve(Entries->size());
	for (const std::shared_ptr<FJsonValue>& Entry : *Entries)
	{
		double Number = 0.0;
		if (!Entry || Entry->Type != EJson::Number || !Entry->TryGetNumber(Number))
		{
			return false;
		}
		// A step too large for 64 bits would truncate to nonsense; it is refused like a bad one.
		if (!std::isfinite(Number) || Number < 1.0 || Number >= Int64Limit)
		{
			return false;
		}
		Table.push_back(int64(Number));
	}
	// Assigned only after every entry has passed, so a bad entry halfway leaves the old steps
	// untouched.
	Prana = std::move(Table);
	return true;
}

int64 FVormekLevelTable::GetPranaForLevel(int32 Level) const
{
	// Widened first, so even the lowest int32 level can be reduced by one without overflow.
	const int64 Index = int64(Level) - 1;
	return Index >= 0 && Index < int64(Prana.size()) ? Prana[size_t(Index)] : 0;
}

int32 FVormekLevelTable::AddPrana(int32& Level, int64& InOutPrana, int64 Amount) const
{
	const int64 TopLevel = int64(Prana.size()) + 1;
	InOutPrana = SaturatingAdd(InOutPrana, std::max<int64>(Amount, 0));
	int32 Gained = 0;
	// With steps 2, 4, 6, a level 1 character holding 7 pays 2 and 4, then stops at level 3 with 1
	// left.
	while (Level < TopLevel)
	{
		const int64 Need = GetPranaForLevel(Level);
		if (InOutPrana < Need)
		{
			break;
		}
		InOutPrana -= Need;
		++Level;
		++Gained;
	}
	if (Level >= TopLevel)
	{
		InOutPrana = 0;
	}
	return Gained;
}

int32 BaseMaxHealthForLevel(int32 Level)
{
	// The int64 sum keeps very high levels from overflowing before the cap applies.
	return Level >= 1 ? int32(std::min<int64>((int64(Level) + 9) * 20, std::numeric_limits<int32>::max())) : 200;
}
