// Start-up of the shipped program on the Rovidez content: the process from its start until it has
// run its first frame and left (-RunSeconds ends the run after that frame), as an offline world
// (whose first frame's floor probe builds the terrain's collision) and as a zone server. Each
// iteration starts a new process, so nothing is loaded before it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
void RunToFirstFrame(benchmark::State& State, std::vector<std::string> Arguments)
{
	const std::string Program = std::string(ULMARITH_BINARY_DIR_FOR_BENCH) + "/Ulmarith";
	Arguments.insert(Arguments.begin(), Program);
	Arguments.push_back("-RunSeconds=0.001");
	std::vector<char*> Argv;
	for (std::string& Argument : Arguments)
	{
		Argv.push_back(Argument.data());
	}
	Argv.push_back(nullptr);
	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
	for (auto _ : State)
	{
		const auto Start = std::chrono::steady_clock::now();
		pid_t Child = 0;
		int Status = 0;
		if (posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), environ) != 0 ||
			waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
		{
			State.SkipWithError("the program did not run to its end");
			break;
		}
		State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
	}
	posix_spawn_file_actions_destroy(&Actions);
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
