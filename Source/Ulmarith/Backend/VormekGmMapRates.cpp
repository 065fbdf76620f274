/*
 * Checks a rate document entry by entry into a fresh table, swaps that table into the bridge's
 * cache, and applies the cached multipliers to XP amounts and drop chances. The world functions
 * reach the cache through the world's bridge, and the kill prana and drop roll are thin
 * compositions of those lookups. The scaling functions check the multiplier again themselves, so
 * they also hold for rates that did not come from the cache.
 */
#include "Backend/VormekGmMapRates.h"

#include "Backend/VormekGmBridgeProtocol.h"
#include "Backend/VormekGmBridgeSubsystem.h"
#include "Items/VormekItems.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int32 MaxMapRateZones = 200;
constexpr double MaxMultiplier = 1000.0;

bool IsValidMultiplier(double Rate)
{
	// Zero is a valid rate: it leaves a zone without XP or without drops, unlike a missing zone,
	// which counts as 1.
	return std::isfinite(Rate) && Rate >= 0.0 && Rate <= MaxMultiplier;
}

bool ReadMultiplier(const FJsonObject& Entry, std::string_view Key, double& OutValue)
{
	const std::shared_ptr<FJsonValue> Value = Entry.TryGetField(Key);
	double Number = 0.0;
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !IsValidMultiplier(Number))
	{
		return false;
	}
	OutValue = Number;
	return true;
}

bool ReadRevision(const FJsonObject& Document, int64& OutRevision)
{
	const std::shared_ptr<FJsonValue> Value = Document.TryGetField("revision");
	std::string Text;
	// The revision must be a JSON string of decimal text. A JSON number held as a double would
	// lose exact values above 2^53, and the newer-than test needs exact ones.
	return Value && Value->Type == EJson::String && Value->TryGetString(Text) && ParseGmDecimalText(Text, OutRevision);
}

const FVormekMapRates* GetLiveWorldRates(const UWorld* World)
{
	const UVormekGmBridgeSubsystem* Bridge = GetWorldGmBridge(World);
	// Points into the bridge's own cache, so use it at once and do not keep it.
	return Bridge && !Bridge->IsShuttingDown() ? &Bridge->GetMapRates() : nullptr;
}
} // namespace

double FVormekMapRates::GetXpMultiplier(int32 ZoneId) const
{
	const auto Found = Rates.find(ZoneId);
	return Found == Rates.end() ? 1.0 : Found->second.XpMultiplier;
}

double FVormekMapRates::GetDropMultiplier(int32 ZoneId) const
{
	const auto Found = Rates.find(ZoneId);
	return Found == Rates.end() ? 1.0 : Found->second.DropMultiplier;
}

bool ApplyMapRates(FVormekMapRates& Rates, const std::shared_ptr<FJsonObject>& Document)
{
	if (!Document)
	{
		return false;
	}
	int64 Revision = 0;
	if (!ReadRevision(*Document, Revision))
	{
		return false;
	}
	const std::shared_ptr<FJsonValue> MapsValue = Document->TryGetField("maps");
	const FJsonValueArray* Maps = nullptr;
	if (!MapsValue || MapsValue->Type != EJson::Array || !MapsValue->TryGetArray(Maps) ||
		Maps->size() > size_t(MaxMapRateZones))
	{
		return false;
	}

	// The whole snapshot is checked before the revision, so an invalid one is refused whatever its
	// revision; the values are copied, so later changes to the JSON do not reach the cache.
	std::unordered_map<int32, FVormekMapRate> Table;
	Table.reserve(Maps->size());
	for (const std::shared_ptr<FJsonValue>& Element : *Maps)
	{
		const std::shared_ptr<FJsonObject>* Entry = nullptr;
		if (!Element || Element->Type != EJson::Object || !Element->TryGetObject(Entry) || !*Entry)
		{
			return false;
		}
		int32 ZoneId = 0;
		FVormekMapRate Rate;
		// A failed emplace means the zone was already listed: two entries for zone 7 refuse the
		// whole document instead of letting one win.
		if (!ReadGmIntInRange(*Entry, "zoneId", 1, INT32_MAX, ZoneId) ||
			!ReadMultiplier(**Entry, "xpMultiplier", Rate.XpMultiplier) ||
			!ReadMultiplier(**Entry, "dropMultiplier", Rate.DropMultiplier) || !Table.emplace(ZoneId, Rate).second)
		{
			return false;
		}
	}

	// With revision 5 cached, 5 and 4 are refused and 6 is taken. False therefore means stale as
	// well as malformed.
	if (Rates.bHasRevision && Revision <= Rates.Revision)
	{
		return false;
	}
	Rates.Rates = std::move(Table);
	Rates.Revision = Revision;
	Rates.bHasRevision = true;
	return true;
}

double GetWorldXpMultiplier(const UWorld* World, int32 ZoneId)
{
	const FVormekMapRates* Rates = GetLiveWorldRates(World);
	return Rates ? Rates->GetXpMultiplier(ZoneId) : 1.0;
}

double GetWorldDropMultiplier(const UWorld* World, int32 ZoneId)
{
	const FVormekMapRates* Rates = GetLiveWorldRates(World);
	return Rates ? Rates->GetDropMultiplier(ZoneId) : 1.0;
}

int32 ScaleXpByRate(int32 Xp, double Rate)
{
	if (Xp < 1)
	{
		return 0;
	}
	if (!IsValidMultiplier(Rate))
	{
		Rate = 1.0;
	}
	// A rate with at most three decimals is applied in integers, so that 100 x 0.29 gives 29 and
	// not 28 from the binary fraction.
	const double Thousandths = Rate * 1000.0;
	const double Rounded = std::floor(Thousandths + 0.5);
	if (std::fabs(Thousandths - Rounded) <= 1e-9)
	{
		// Widened before multiplying: the largest int32 times 1,000,000 still fits an int64. The
		// division drops the fraction, so 5 XP at 1.5 is 7500 / 1000 = 7.
		const int64 Scaled = int64(Xp) * int64(Rounded) / 1000;
		return int32(std::min<int64>(Scaled, INT32_MAX));
	}
	// Finer rates such as 0.3333 land here: 10 XP gives 3. The limit is tested before the cast
	// because converting an out-of-range double to int32 is undefined.
	const double Product = double(Xp) * Rate;
	if (Product >= double(INT32_MAX))
	{
		return INT32_MAX;
	}
	return int32(std::floor(Product));
}

double ScaleDropChanceByRate(double Chance, double Rate)
{
	if (!std::isfinite(Chance))
	{
		return 0.0;
	}
	if (!IsValidMultiplier(Rate))
	{
		Rate = 1.0;
	}
	// The chance is clamped before scaling too: 1.5 at rate 0.5 gives 0.5, not 0.75. The outer
	// clamp turns 0.4 at rate 3 into 1.
	return std::clamp(std::clamp(Chance, 0.0, 1.0) * Rate, 0.0, 1.0);
}

int32 GetWorldKillPrana(const UWorld* World, int32 ZoneId, int32 MonsterPrana)
{
	return ScaleXpByRate(MonsterPrana, GetWorldXpMultiplier(World, ZoneId));
}

std::vector<int32> RollWorldMonsterDrops(
	const UWorld* World, int32 ZoneId, const FVormekItemCatalog& Catalog, int32 MonsterId, FRandomStream& Stream)
{
	return Catalog.RollDrops(MonsterId, Stream, GetWorldDropMultiplier(World, ZoneId));
}
