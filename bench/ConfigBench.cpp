// Reading an ini file of many keys in one section (a damaged or hostile user settings file): the
// read must grow with the file, not with its square.
#include "Core/Config.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_ParseIniOfManyKeys(benchmark::State& State)
{
	const int64 Keys = State.range(0);
	std::string Text = "[Section]\n";
	for (int64 Index = 0; Index < Keys; ++Index)
	{
		Text += "Key" + std::to_string(Index) + "=Value\n";
	}
	for (auto _ : State)
	{
		FConfigFile Config;
		Config.ParseText(Text);
		benchmark::DoNotOptimize(Config);
	}
	State.SetItemsProcessed(State.iterations() * Keys);
}
BENCHMARK(BM_ParseIniOfManyKeys)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
