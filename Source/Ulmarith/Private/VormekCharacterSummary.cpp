#include "VormekCharacterSummary.h"

#include "Core/Str.h"

#include <algorithm>

bool IsValidCharacterName(std::string_view Name)
{
	// Every accepted unit is ASCII, so bytes and UTF-16 units count alike here.
	return Name.size() >= 3 && Name.size() <= 16 && std::all_of(Name.begin(), Name.end(), Str::IsAlnum);
}
