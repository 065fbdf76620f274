#include "Framework/VormekStrictJson.h"
#include "Json/JsonSerializer.h"

#include "Core/Format.h"

#include <benchmark/benchmark.h>

namespace
{
// A document shaped like a character snapshot: scalars and 200 inventory entries.
std::string MakeSnapshotText()
{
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
