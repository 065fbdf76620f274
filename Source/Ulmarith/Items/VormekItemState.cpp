/*
 * Saves a character's item buffs, item cooldown and bag expansion in the "item_state" field of the
 * stats JSON and reads them back. In memory, buffs and cooldown end at a world time; saving turns
 * what remains into Unix milliseconds, and loading turns it back against the clocks it is given. A
 * buff is stored as item id and effect row, so its code, values and function come from the catalog
 * again on load. Writing hands back the given text when it cannot be parsed or the result is too
 * long, and one fault in reading refuses the whole state.
 */
#include "Items/VormekItemState.h"

#include "Backend/VormekCharacterStateCodec.h"
#include "Framework/VormekStrictJson.h"
#include "Items/VormekItems.h"

#include "Core/Format.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace VormekItemState;

constexpr double MaxUnixMs = double(MaxUnixSeconds) * 1000.0;

// The Unix millisecond that lies Seconds (at least 0) after NowUnixSeconds, in whole milliseconds.
int64 UnixMsAfter(double Seconds, int64 NowUnixSeconds)
{
	// A time already past, or a NaN, becomes 0 and gives the present moment; the upper bound keeps
	// the rounded value within int64. 2.5 seconds after Unix second 100 gives 102500.
	const double Bounded = Seconds > 0.0 ? std::min(Seconds, double(MaxUnixSeconds)) : 0.0;
	return NowUnixSeconds * 1000 + std::llround(Bounded * 1000.0);
}

// The index of the item's first effect row of that code; -1 when there is none.
int32 FindEffectRow(const FVormekItemDef& Item, int32 Code)
{
	for (size_t Row = 0; Row < Item.Codes.size(); ++Row)
	{
		if (Item.Codes[Row].Code == Code)
		{
			return int32(Row);
		}
	}
	return -1;
}

const FJsonValue* FindNumber(const FJsonObject& Object, std::string_view Key)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
	// The type test keeps out a number written as text, such as "5", whatever TryGetNumber would
	// make of it.
	return Value && Value->Type == EJson::Number ? Value.get() : nullptr;
}

// A finite number within Min..Max, and whole when bIntegral.
bool ReadNumber(const FJsonObject& Object, std::string_view Key, double Min, double Max, bool bIntegral, double& Out)
{
	const FJsonValue* Value = FindNumber(Object, Key);
	double Number = 0.0;
	// The range alone would let a NaN through, since both compares are false for it; hence the
	// isfinite test. Out is written only on success.
	if (!Value || !Value->TryGetNumber(Number) || !std::isfinite(Number) || Number < Min || Number > Max ||
		(bIntegral && Number != std::floor(Number)))
	{
		return false;
	}
	Out = Number;
	return true;
}

// Index counts the buffs from 0, as the document's array does.
bool ReadBuff(const FJsonValue& Value, size_t Index, double NowWorldSeconds, int64 NowUnixSeconds,
	const FVormekItemCatalog& Catalog, FVormekItemState& State, std::string& OutWhy)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	double ItemId = 0.0;
	double Effect = 0.0;
	double UntilMs = 0.0;
	if (!Value.TryGetObject(Object) || !*Object ||
		!ReadNumber(**Object, "item", 1.0, double(std::numeric_limits<int32>::max()), true, ItemId) ||
		!ReadNumber(**Object, "effect", 0.0, double(MaxEffectIndex), true, Effect) ||
		!ReadNumber(**Object, "until_ms", 0.0, MaxUnixMs, false, UntilMs))
	{
		OutWhy = Printf("\"buffs\"[%d] is not an object with a whole \"item\" id, an \"effect\" row of 0 to %d "
						"and an \"until_ms\" up to the year 9999",
			int32(Index), MaxEffectIndex);
		return false;
	}
	const FVormekItemDef* Item = Catalog.FindItem(int32(ItemId));
	const size_t Row = size_t(Effect);
	if (!Item)
	{
		OutWhy = Printf("\"buffs\"[%d] names item %d, which the item catalog lacks", int32(Index), int32(ItemId));
		return false;
	}
	// Codes, EffectMs and EffectFunctions are read at the same row, so each length is tested
	// before EffectMs[Row] is touched.
	if (Row >= Item->Codes.size() || Row >= Item->EffectMs.size() || Row >= Item->EffectFunctions.size() ||
		!Item->IsUsableConsumable() || Item->EffectMs[Row] <= 0)
	{
		OutWhy = Printf("\"buffs\"[%d] names effect row %d of item %d, which gives no timed effect there", int32(Index),
			int32(Row), int32(ItemId));
		return false;
	}
	const double RemainingMs = UntilMs - double(NowUnixSeconds) * 1000.0;
	// A buff that ran out since the save is dropped without an error, but only after its item and
	// row have proved valid.
	if (RemainingMs <= 0.0)
	{
		return true;
	}
	// A saved end cannot stretch a buff: an item that gives 60000 ms is refused with more than
	// 60000 plus DurationSlackMs left.
	if (RemainingMs > double(Item->EffectMs[Row]) + double(DurationSlackMs))
	{
		OutWhy = Printf("\"buffs\"[%d] of item %d runs %g s more, longer than the %g s the item gives", int32(Index),
			int32(ItemId), RemainingMs / 1000.0, Item->EffectMs[Row] / 1000.0);
		return false;
	}
	FVormekStatus Buff;
	Buff.SkillId = int32(ItemId);
	Buff.Code = Item->Codes[Row].Code;
	Buff.Value = Item->Codes[Row].Value;
	Buff.Value2 = Item->Codes[Row].Value2;
	// What remains is added to the present world clock: 90000 ms left at world second 10 ends at
	// 100.
	Buff.Until = NowWorldSeconds + RemainingMs / 1000.0;
	Buff.Function = Item->EffectFunctions[Row];
	State.Buffs.push_back(Buff);
	return true;
}

bool ReadItemStateObject(const FJsonObject& Object, double NowWorldSeconds, int64 NowUnixSeconds,
	const FVormekItemCatalog& Catalog, FVormekItemState& State, std::string& OutWhy)
{
	double Version = 0.0;
	double BagUntil = 0.0;
	if (!ReadNumber(Object, "v", 1.0, 1.0, true, Version))
	{
		OutWhy = "its \"v\" is not the number 1";
		return false;
	}
	if (!ReadNumber(Object, "bag_until", 0.0, double(MaxUnixSeconds), true, BagUntil))
	{
		OutWhy = "its \"bag_until\" is not a whole number of Unix seconds up to the year 9999";
		return false;
	}
	// An expansion that ends at this very second is already over and becomes 0, in line with
	// GetBagCapacity, which wants the present before the end.
	State.BagUntilUnix = int64(BagUntil) > NowUnixSeconds ? int64(BagUntil) : 0;
	// The field may be absent; ItemReadyAt then keeps its default.
	if (Object.HasField("ready_ms"))
	{
		double ReadyMs = 0.0;
		if (!ReadNumber(Object, "ready_ms", 0.0, MaxUnixMs, false, ReadyMs))
		{
			OutWhy = "its \"ready_ms\" is not a Unix time in milliseconds up to the year 9999";
			return false;
		}
		// A moment already past counts as 0 seconds left, so items are ready now. 102500 read at
		// Unix second 101 leaves 1.5 seconds.
		State.ItemReadyAt = NowWorldSeconds + std::max(ReadyMs / 1000.0 - double(NowUnixSeconds), 0.0);
	}
	const FJsonValueArray* Buffs = nullptr;
	if (!Object.TryGetArrayField("buffs", Buffs) || Buffs->size() > size_t(MaxBuffs))
	{
		OutWhy = Printf("its \"buffs\" is not a list of at most %d buffs", MaxBuffs);
		return false;
	}
	for (size_t Index = 0; Index < Buffs->size(); ++Index)
	{
		const std::shared_ptr<FJsonValue>& Buff = (*Buffs)[Index];
		if (!Buff)
		{
			OutWhy = Printf("\"buffs\"[%d] is missing", int32(Index));
			return false;
		}
		if (!ReadBuff(*Buff, Index, NowWorldSeconds, NowUnixSeconds, Catalog, State, OutWhy))
		{
			return false;
		}
	}
	return true;
}
} // namespace

std::string WriteItemStateJson(const FVormekItemState& ItemState, const std::string& StatsJson, double NowWorldSeconds,
	int64 NowUnixSeconds, const FVormekItemCatalog& Catalog)
{
	std::shared_ptr<FJsonObject> Stats;
	if (!ParseStrictJsonObject(StatsJson, Stats))
	{
		// Stats that do not parse go back untouched: the item state is not saved, but the text is
		// not overwritten either.
		return StatsJson;
	}
	auto State = std::make_shared<FJsonObject>();
	// ReadItemStateObject accepts 1 and nothing else, so the two must change together.
	State->SetNumberTokenField("v", "1");
	State->SetNumberTokenField("bag_until", std::to_string(ItemState.BagUntilUnix));
	// ItemReadyAt is a world time and needs converting; BagUntilUnix above is in Unix seconds
	// already.
	State->SetNumberTokenField(
		"ready_ms", std::to_string(UnixMsAfter(ItemState.ItemReadyAt - NowWorldSeconds, NowUnixSeconds)));
	FJsonValueArray Buffs;
	for (const FVormekStatus& Buff : ItemState.Buffs)
	{
		// Leaves out a buff that has ended, and one whose item the catalog lacks, as ReadBuff
		// would refuse the whole state for an unknown item.
		const FVormekItemDef* Item = Buff.Until > NowWorldSeconds ? Catalog.FindItem(Buff.SkillId) : nullptr;
		const int32 Row = Item ? FindEffectRow(*Item, Buff.Code) : -1;
		// A load refuses the whole item state for an index beyond its bound; only this buff is lost.
		if (Row < 0 || Row > MaxEffectIndex)
		{
			continue;
		}
		auto Entry = std::make_shared<FJsonObject>();
		Entry->SetNumberTokenField("item", std::to_string(Buff.SkillId));
		Entry->SetNumberTokenField("effect", std::to_string(Row));
		Entry->SetNumberTokenField(
			"until_ms", std::to_string(UnixMsAfter(Buff.Until - NowWorldSeconds, NowUnixSeconds)));
		Buffs.push_back(MakeJsonObject(std::move(Entry)));
	}
	State->SetArrayField("buffs", std::move(Buffs));
	Stats->SetObjectField("item_state", std::move(State));

	std::string Result = FJsonSerializer::Serialize(*Stats);
	// The length counts UTF-16 units, not bytes. Over the limit the old text goes back, with
	// whatever "item_state" it already held.
	if (Str::Len16(Result) > VormekCharacterState::MaxStatsJsonLength)
	{
		return StatsJson;
	}
	return Result;
}

std::string WriteItemStateJson(
	const FVormekItemState& ItemState, const std::string& StatsJson, double NowWorldSeconds, int64 NowUnixSeconds)
{
	return WriteItemStateJson(ItemState, StatsJson, NowWorldSeconds, NowUnixSeconds, VormekItems::GetItemCatalog());
}

bool ReadItemStateJson(FVormekItemState& Out, const std::string& StatsJson, double NowWorldSeconds,
	int64 NowUnixSeconds, const FVormekItemCatalog& Catalog, std::string* OutWhy)
{
	FVormekItemState State;
	std::string Why;
	bool bRead = true;
	// An empty text, or stats without "item_state", is no fault: the read succeeds and Out becomes
	// a default state.
	if (!StatsJson.empty())
	{
		std::shared_ptr<FJsonObject> Stats;
		std::string Fault;
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		if (!ParseStrictJsonObject(StatsJson, Stats, Fault))
		{
			Why = "the stats text " + Fault;
			bRead = false;
		}
		else if (Stats->HasField("item_state") && (!Stats->TryGetObjectField("item_state", Object) || !*Object))
		{
			Why = "\"item_state\" is not an object";
			bRead = false;
		}
		else if (Object)
		{
			bRead = ReadItemStateObject(**Object, NowWorldSeconds, NowUnixSeconds, Catalog, State, Why);
		}
	}
	if (!bRead)
	{
		if (OutWhy)
		{
			*OutWhy = std::move(Why);
		}
		return false;
	}
	// Reached only when nothing was refused, so buffs read before a later fault never get into
	// Out.
	Out = std::move(State);
	return true;
}
