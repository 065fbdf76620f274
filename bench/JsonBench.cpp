/*
 * Measures the throughput of turning JSON text into an object tree, on a small snapshot and on two
 * larger catalogs. The snapshot goes through the project's general reader and its strict one, the
 * catalogs through the general reader and RapidJSON. Each text is ready before its timed loop
 * starts, and each pass parses into a fresh tree, so no pass reuses the nodes of the one before.
 */
#include "Framework/VormekStrictJson.h"
#include "Json/JsonSerializer.h"

#include "Core/Format.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <fstream>
#include <sstream>

namespace
{
// A document shaped like a character snapshot: scalars and 200 inventory entries.
std::string MakeSnapshotText()
{
	// The characterId is 2^53 + 1, the first whole number a double cannot hold: it would round to
	// 9007199254740992.
	std::string Text = "{\"characterId\":9007199254740993,\"zoneId\":1,\"x\":100.5,\"y\":-200.25,\"z\":50,"
					   "\"gold\":123456789012,\"inventory\":[";
	for (int32 Index = 0; Index < 200; ++Index)
	{
		Text += Printf("%s{\"container\":0,\"slot\":%d,\"itemId\":%d,\"quantity\":%d,\"props\":\"{}\"}",
			Index ? "," : "", Index, 1000 + Index, 1 + Index % 50);
	}
	return Text + "]}";
}
} // namespace

static void BM_JsonReadSnapshot(benchmark::State& State)
{
	const std::string Text = MakeSnapshotText();
	for (auto _ : State)
	{
		std::shared_ptr<FJsonObject> Object;
		// Numbers are kept as text here, so the large characterId is not rounded through a double.
		benchmark::DoNotOptimize(FJsonSerializer::Deserialize(Text, Object, EJsonReadFlags::StoreNumbersAsStrings));
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_JsonReadSnapshot);

static void BM_StrictJsonSnapshot(benchmark::State& State)
{
	const std::string Text = MakeSnapshotText();
	for (auto _ : State)
	{
		std::shared_ptr<FJsonObject> Object;
		benchmark::DoNotOptimize(ParseStrictJsonObject(Text, Object));
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_StrictJsonSnapshot);

namespace
{
// Binary mode keeps the file's bytes as they are, so the throughput counts its real size. A file
// that does not open gives an empty string.
std::string ReadShippedSkills()
{
	std::ifstream File(std::string(ULMARITH_SOURCE_DIR) + "/Content/Rules/Skills.json", std::ios::binary);
	std::stringstream Text;
	Text << File.rdbuf();
	return Text.str();
}

// An item catalog of 20,000 entries shaped like the shipped Items.json.
std::string MakeItemCatalog()
{
	std::string Text = "{\"items\":{";
	for (int32 Index = 0; Index < 20000; ++Index)
	{
		Text += Printf("%s\"%d\":{\"name\":\"Item number %d\",\"category\":\"Arma\",\"kind\":\"Espada (1 m\u00e3o)\","
					   "\"slot\":\"Arma\",\"legacy_type\":%d,\"range\":1,\"tribes\":3,\"level\":%d,"
					   "\"durability\":4000,\"price\":%d,\"sell\":%d,\"cooldown\":1600,"
					   "\"effects\":[\"Dano 4-6\"],\"codes\":[[1,4,6],[%d,%d,0]]}",
			Index ? "," : "", 4001 + Index, Index, Index % 60, Index % 100, 100 + Index, 25 + Index / 4, Index % 9,
			Index % 13);
	}
	return Text + "}}";
}

// Both texts are built on the first call, whichever is asked for, and live until the program ends,
// so the returned reference stays valid. Callers fetch it before their timed loop.
const std::string& Document(int64 Which)
{
	static const std::string Skills = ReadShippedSkills();
	static const std::string Catalog = MakeItemCatalog();
	return Which == 0 ? Skills : Catalog;
}
} // namespace

// The project's reader: text to object model and back to nothing (the tree freed in the loop).
static void BM_JsonReadCatalog(benchmark::State& State)
{
	const std::string& Text = Document(State.range(0));
	for (auto _ : State)
	{
		std::shared_ptr<FJsonObject> Object;
		benchmark::DoNotOptimize(FJsonSerializer::Deserialize(Text, Object));
		benchmark::DoNotOptimize(Object.get());
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_JsonReadCatalog)->ArgName("skills0_items1")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The baseline: a RapidJSON document parsed and freed, with the same validation of UTF-8.
static void BM_RapidJsonDomCatalog(benchmark::State& State)
{
	const std::string& Text = Document(State.range(0));
	for (auto _ : State)
	{
		rapidjson::Document Dom;
		// RapidJSON checks the encoding only when this flag is set. This form of Parse leaves its
		// input unchanged, so the shared text can be parsed again.
		Dom.Parse<rapidjson::kParseValidateEncodingFlag>(Text.data(), Text.size());
		benchmark::DoNotOptimize(Dom.HasParseError());
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_RapidJsonDomCatalog)->ArgName("skills0_items1")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
