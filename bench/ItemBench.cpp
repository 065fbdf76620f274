#include "Items/VormekInventory.h"
#include "Items/VormekItems.h"

#include "Core/Format.h"
#include "Json/JsonSerializer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int32 Horn = 7101;

// A full list of 200 entries: 48 bag places (an expanded bag), 16 worn items with properties of
// their own, and 136 storage places.
std::vector<FVormekInventorySlot> MakeFullInventory()
{
	std::vector<FVormekInventorySlot> Slots;
	for (int32 Slot = 0; Slot < 48; ++Slot)
	{
		Slots.push_back({0, Slot, Slot == 47 ? Horn : 5000 + Slot, Slot == 47 ? 100 : 1, "{}"});
	}
	for (int32 Slot = 0; Slot < 16; ++Slot)
	{
		Slots.push_back({1, Slot, 4000 + Slot, 1, Printf(R"({"durability":%d,"refine":%d})", 5000 + Slot, Slot % 5)});
	}
	for (int32 Slot = 0; Slot < 136; ++Slot)
	{
		Slots.push_back({2, Slot, 6000 + Slot, 1 + Slot % 50, "{}"});
	}
	return Slots;
}

// Items with the keys a shipped item carries, a quarter of them with timed rows, and 2,000
// monsters with five drops each.
std::string MakeItemDocument(int32 ItemCount)
{
	std::string Text = "{\"items\":{";
	for (int32 Item = 0; Item < ItemCount; ++Item)
	{
		Text += Printf(R"(%s"%d":{"name":"Item %d","stack":%d,"icon":"%d.png","category":"Armadura","kind":"Peitoral",)"
					   R"("legacy_type":%d,"range":0,"tribes":%d,"level":%d,"limit_level":%d,"durability":5500,)"
					   R"("req_chakras":[%d,0,5,0],"price":%d,"sell":%d,"effects":["Defesa +%d","HP maximo +%d"],)"
					   R"("slot":"Corpo","cooldown":%d,"codes":[[4320,%d,0],[4400,%d,0],[4100,%d,%d]])",
			Item ? "," : "", 1000 + Item, Item, Item % 3 ? 1 : 250, 1000 + Item, Item % 7, 1 << (Item % 8), Item % 120,
			Item % 120, Item % 30, Item * 10, Item * 5, Item % 40, Item % 90, Item % 4 ? 0 : 2000, Item % 40, Item % 90,
			Item % 20, Item % 25);
		Text += Item % 4 ? "}" : R"(,"effect_ms":[0,0,90000],"effect_functions":[0,0,1]})";
	}
	Text += "},\"drops\":{";
	for (int32 Monster = 0; Monster < 2000; ++Monster)
	{
		Text += Printf(R"(%s"%d":[[%d,0.5],[%d,0.1],[%d,0.05],[%d,0.01],[%d,1.0]])", Monster ? "," : "", 2000 + Monster,
			1000 + Monster, 2000 + Monster, 3000 + Monster, 4000 + Monster, 5000 + Monster);
	}
	return Text + "}}";
}
} // namespace

static void BM_IsValidInventory(benchmark::State& State)
{
	const std::vector<FVormekInventorySlot> Slots = MakeFullInventory();
	for (auto _ : State)
	{
		const bool bValid = VormekItems::IsValidInventory(Slots);
		benchmark::DoNotOptimize(bValid);
		if (!bValid)
		{
			State.SkipWithError("the full list was refused");
			break;
		}
	}
	State.counters["entries"] = double(Slots.size());
}
BENCHMARK(BM_IsValidInventory)->Unit(benchmark::kMicrosecond);

// What an item request copies before a rule runs; the top-up figure below includes it.
static void BM_CopyFullInventory(benchmark::State& State)
{
	const std::vector<FVormekInventorySlot> Slots = MakeFullInventory();
	for (auto _ : State)
	{
		std::vector<FVormekInventorySlot> Copy = Slots;
		benchmark::DoNotOptimize(Copy.data());
	}
}
BENCHMARK(BM_CopyFullInventory)->Unit(benchmark::kMicrosecond);

// One unit onto the existing horn stack of the full list: the list's copy, the sort and the top-up.
static void BM_AddItemToBagTopUp(benchmark::State& State)
{
	const std::vector<FVormekInventorySlot> Slots = MakeFullInventory();
	for (auto _ : State)
	{
		std::vector<FVormekInventorySlot> Copy = Slots;
		const bool bAdded = VormekItems::AddItemToBag(Copy, Horn, 1, 250, 48);
		benchmark::DoNotOptimize(bAdded);
		if (!bAdded)
		{
			State.SkipWithError("the top-up was refused");
			break;
		}
	}
}
BENCHMARK(BM_AddItemToBagTopUp)->Unit(benchmark::kMicrosecond);

// A new item on the full list: refused (no free place, no 201st entry); the list is not touched.
static void BM_AddItemToBagRefused(benchmark::State& State)
{
	std::vector<FVormekInventorySlot> Slots = MakeFullInventory();
	for (auto _ : State)
	{
		const bool bAdded = VormekItems::AddItemToBag(Slots, 9999, 1, 1, 48);
		benchmark::DoNotOptimize(bAdded);
		if (bAdded)
		{
			State.SkipWithError("the full list took a new item");
			break;
		}
	}
}
BENCHMARK(BM_AddItemToBagRefused)->Unit(benchmark::kMicrosecond);

// The shipped size is far below 20,000; the smaller run shows how the read grows with the count.
static void BM_ParseItemCatalog(benchmark::State& State)
{
	const int32 Count = int32(State.range(0));
	const std::string Text = MakeItemDocument(Count);
	for (auto _ : State)
	{
		FVormekItemCatalog Catalog;
		const bool bParsed = VormekItems::ParseItemCatalog(Catalog, Text);
		benchmark::DoNotOptimize(bParsed);
		if (!bParsed || Catalog.Items.size() != size_t(Count))
		{
			State.SkipWithError("the generated catalog was refused");
			break;
		}
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
	State.counters["bytes"] = double(Text.size());
}
BENCHMARK(BM_ParseItemCatalog)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The engine's JSON object model read of the same text alone, to show what the reader adds.
static void BM_ParseItemCatalogJsonOnly(benchmark::State& State)
{
	const std::string Text = MakeItemDocument(int32(State.range(0)));
	for (auto _ : State)
	{
		std::shared_ptr<FJsonObject> Object;
		benchmark::DoNotOptimize(FJsonSerializer::Deserialize(Text, Object));
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_ParseItemCatalogJsonOnly)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
