/*
 * Turns the account API's JSON answers into checked character summaries and looks characters up by
 * id or checks a typed name. ParseCharacterList walks the array and hands each element to
 * ParseCharacterSummary, which reads its whole numbers through ReadJsonIntInRange and its lists
 * through ReadWholeArray. Results are built in local variables or a fresh summary, and the list
 * reaches the caller only once the last entry has passed. Error texts are fixed Portuguese
 * sentences that do not name the failing key.
 */
#include "Entry/VormekCharacterSummary.h"

#include "Core/Str.h"
#include "Json/JsonObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace
{
const char* const SummaryError = "Resposta de personagem incompleta ou invalida.";

// Every whole number up to 2^53 - 1 is exact in a double, so ids above it could not be told apart.
constexpr double MaxExactId = 9007199254740991.0;
// Kept as a double so that a JSON number is compared before it is cast, which keeps the int32
// casts below in range.
constexpr double MaxInt32 = 2147483647.0;
constexpr int32 MaxWornItems = 32;
constexpr int32 ChakraCount = 4;
constexpr double MaxChakra = 100000.0;

// NaN and the infinities fail first; a fraction then fails because it differs from its floor, so
// 3.0 passes and 3.5 does not. Both bounds are inclusive.
bool IsWholeInRange(double Value, double Min, double Max)
{
	return std::isfinite(Value) && Value == std::floor(Value) && Value >= Min && Value <= Max;
}

// A whole-number array of at most MaxCount elements from Min to Max; false on any other element.
bool ReadWholeArray(const FJsonValueArray& Array, size_t MaxCount, double Min, double Max, std::vector<int32>& Out)
{
	if (Array.size() > MaxCount)
	{
		return false;
	}
	for (const std::shared_ptr<FJsonValue>& Element : Array)
	{
		double Value = 0.0;
		if (!Element || !Element->TryGetNumber(Value) || !IsWholeInRange(Value, Min, Max))
		{
			// Elements before the bad one stay in Out: with Min 1, [5, 0] returns false but leaves
			// 5 behind.
			return false;
		}
		Out.push_back(int32(Value));
	}
	return true;
}

// A finite number truncated toward zero, clamped to 1..64; a value beyond int32 counts as its
// smallest value and so becomes 1. Anything else keeps 0 ("not sent").
int32 ReadAppearanceChoice(const FJsonObject& Object, std::string_view Key)
{
	double Value = 0.0;
	if (!Object.TryGetNumberField(Key, Value) || !std::isfinite(Value))
	{
		return 0;
	}
	const double Truncated = std::trunc(Value);
	// The range is tested before the cast because converting a double outside int32 is undefined.
	// With the clamp below, 0.4 becomes 1, 70.9 becomes 64 and 3000000000 becomes 1.
	const int32 Choice =
		Truncated < -2147483648.0 || Truncated > MaxInt32 ? std::numeric_limits<int32>::min() : int32(Truncated);
	return std::clamp(Choice, 1, 64);
}
} // namespace

bool ReadJsonIntInRange(
	const std::shared_ptr<FJsonObject>& Object, std::string_view Key, double Min, double Max, int64& OutValue)
{
	double Value = 0.0;
	if (!Object || !Object->TryGetNumberField(Key, Value) || !IsWholeInRange(Value, Min, Max))
	{
		return false;
	}
	OutValue = int64(Value);
	return true;
}

bool ParseCharacterSummary(
	const std::shared_ptr<FJsonObject>& Object, FVormekCharacterSummary& Summary, std::string& OutError)
{
	int64 CharacterId = 0;
	int64 ClassId = 0;
	int64 Level = 0;
	int64 ZoneId = 0;
	// The required keys go into locals so a failure leaves Summary as it was. The first read below
	// also refuses a null Object, and the || chain then stops before Object is dereferenced.
	std::string Name;
	// The class range is exactly the tribe ids 0..7.
	if (!ReadJsonIntInRange(Object, "characterId", 1.0, MaxExactId, CharacterId) ||
		!Object->TryGetStringField("name", Name) || Str::Trim(Name).empty() || Str::Len16(Name) > 64 ||
		!ReadJsonIntInRange(Object, "classId", 0.0, 7.0, ClassId) ||
		!ReadJsonIntInRange(Object, "level", 1.0, MaxInt32, Level) ||
		!ReadJsonIntInRange(Object, "zoneId", 1.0, MaxInt32, ZoneId))
	{
		OutError = SummaryError;
		return false;
	}

	// Clears what an earlier parse left; ReadWholeArray appends, so old list entries would
	// otherwise remain in front of the new ones.
	Summary = FVormekCharacterSummary();
	Summary.CharacterId = CharacterId;
	Summary.Name = std::move(Name);
	Summary.ClassId = int32(ClassId);
	Summary.Level = int32(Level);
	Summary.ZoneId = int32(ZoneId);

	// When no array is found under the key the list stays empty and parsing goes on; only an array
	// with bad contents is an error.
	const FJsonValueArray* WornItems = nullptr;
	if (Object->TryGetArrayField("wornItems", WornItems) &&
		!ReadWholeArray(*WornItems, MaxWornItems, 1.0, MaxInt32, Summary.WornItems))
	{
		OutError = SummaryError;
		return false;
	}

	Summary.Face = ReadAppearanceChoice(*Object, "face");
	Summary.Hair = ReadAppearanceChoice(*Object, "hair");

	const FJsonValueArray* Chakras = nullptr;
	// An empty array counts as not sent. Any other must have exactly four elements, so three valid
	// numbers still fail and Chakras ends up with either none or four.
	if (Object->TryGetArrayField("chakras", Chakras) && !Chakras->empty() &&
		(Chakras->size() != ChakraCount || !ReadWholeArray(*Chakras, ChakraCount, 0.0, MaxChakra, Summary.Chakras)))
	{
		OutError = SummaryError;
		return false;
	}

	OutError.clear();
	return true;
}

bool ParseCharacterList(
	const std::shared_ptr<FJsonObject>& Object, std::vector<FVormekCharacterSummary>& OutList, std::string& OutError)
{
	const FJsonValueArray* Characters = nullptr;
	if (!Object || !Object->TryGetArrayField("characters", Characters))
	{
		OutError = "Lista de personagens invalida.";
		return false;
	}

	std::vector<FVormekCharacterSummary> List;
	List.reserve(Characters->size());
	std::unordered_set<int64> SeenIds;
	for (const std::shared_ptr<FJsonValue>& Element : *Characters)
	{
		const std::shared_ptr<FJsonObject>* Entry = nullptr;
		// A fresh summary per element, so nothing carries over from the previous one, and the move
		// into List below is harmless to the next pass.
		FVormekCharacterSummary Summary;
		std::string EntryError;
		if (!Element || !Element->TryGetObject(Entry) || !ParseCharacterSummary(*Entry, Summary, EntryError))
		{
			OutError = "Lista de personagens contem dados invalidos.";
			return false;
		}
		// insert reports false in second when the id is already in the set, which catches a repeat
		// anywhere in the list, not just next to its twin.
		if (!SeenIds.insert(Summary.CharacterId).second)
		{
			OutError = "Lista de personagens contem IDs duplicados.";
			return false;
		}
		List.push_back(std::move(Summary));
	}

	OutList = std::move(List);
	OutError.clear();
	return true;
}

int32 FindCharacterIndex(const std::vector<FVormekCharacterSummary>& List, int64 CharacterId)
{
	for (size_t Index = 0; Index < List.size(); ++Index)
	{
		if (List[Index].CharacterId == CharacterId)
		{
			return int32(Index);
		}
	}
	return -1;
}

bool IsValidCharacterName(std::string_view Name)
{
	// Every accepted unit is ASCII, so bytes and UTF-16 units count alike here.
	return Name.size() >= 3 && Name.size() <= 16 && std::all_of(Name.begin(), Name.end(), Str::IsAlnum);
}
