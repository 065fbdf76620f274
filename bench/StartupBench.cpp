// Start-up of the shipped program on the Rovidez content: the process from its start until it has
// run its first frame and left (-RunSeconds ends the run after that frame), as an offline world
// (whose first frame's floor probe builds the terrain's collision) and as a zone server. Each
// iteration starts a new process, so nothing is loaded before it. The program gets no display
// (DISPLAY is left out): a headless start, as a server's or a machine's without a screen.
#include "Launch/TestSupport/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
void RunToFirstFrame(benchmark::State& State, std::vector<std::string> Arguments)
{
	Arguments.insert(Arguments.begin(), std::string(ULMARITH_BINARY_DIR_FOR_BENCH) + "/Ulmarith");
	Arguments.push_back("-RunSeconds=0.001");
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		FChildProcess Child;
		if (!Child.Start(Arguments, {}, "/dev/null", "DISPLAY") || Child.Wait() != 0)
		{
			State.SkipWithError("the program did not run to its end");
			break;
		}
		State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
	}
}
} // namespace

static void BM_OfflineWorldFirstFrame(benchmark::State& State)
{
	RunToFirstFrame(State, {"-VormekOfflineWorld"});
}
BENCHMARK(BM_OfflineWorldFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

static void BM_ZoneServerFirstFrame(benchmark::State& State)
{
	RunToFirstFrame(State, {"-server", "-Port=0"});
}
BENCHMARK(BM_ZoneServerFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
