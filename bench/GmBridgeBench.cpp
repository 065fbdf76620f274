// GM command latency on a zone server that runs at the launch loop's 30 Hz: from the moment the
// loopback GM service answers a poll with a command to the moment the command's acknowledgement
// reaches the service.

#include "Backend/UnitTests/GmBridgeTestWorld.h"

#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace GmBridgeTest;

// Steps the server by hand on this thread and takes the latency from the service's own time stamps
// of the two requests, so the loop's polling of Seen does not set the figure.
static void BM_GmCommandLatencyAt30Hz(benchmark::State& State)
{
	GLog->SetConsoleOutput(false);
	FGmService Service;
	if (!Service.Start())
	{
		State.SkipWithError("the loopback GM service does not start");
		return;
	}
	SetBridgeEnvironment(Service.GetBaseUrl(), Token);
	FTestWorld Server(true, Service.GetBaseUrl());
	if (!Server.Bridge || !Server.Bridge->IsEnabled() || !Server.SpawnReadyCharacter(77))
	{
		State.SkipWithError("no GM bridge on the test server");
		return;
	}
	using FClock = FGmService::FClock;
	const auto FrameTime = std::chrono::microseconds(33333);
	// Frames are due at absolute times 33,333 us apart, so the work done in Frame does not
	// lengthen the period; after an overrun the next sleeps return at once until the schedule is
	// met again.
	auto NextFrame = FClock::now();
	double Worst = 0.0;
	int32 Command = 0;
	for (auto _ : State)
	{
		++Command;
		const std::string Expires = FDateTime(FDateTime::UtcNow().GetTicks() + 120LL * 10000000LL).ToIso8601();
		// The counter goes into both the id and x, so no two commands are alike: the first has an
		// id starting 00000001 and x 1.
		Service.Queue("/poll",
			Printf(R"({"commands":[{"id":"%08x-1111-4222-8333-444455556666","kind":"teleport","characterId":"77",)"
				   R"("expiresAt":"%s","payload":{"zoneId":1,"x":%d,"y":0,"z":500,"yaw":0}}]})",
				Command, Expires, Command));
		// The service's list keeps earlier acknowledgements, so a new one shows only as growth
		// past this count.
		const size_t AcksBefore = Service.Seen("/ack").size();
		const auto Deadline = FClock::now() + std::chrono::seconds(10);
		while (Service.Seen("/ack").size() <= AcksBefore && FClock::now() < Deadline)
		{
			Server.Frame();
			NextFrame += FrameTime;
			std::this_thread::sleep_until(NextFrame);
		}
		const std::vector<FGmService::FSeen> Acks = Service.Seen("/ack");
		const std::vector<FGmService::FSeen> Polls = Service.Seen("/poll");
		// Searched from the back, because scripted polls of earlier iterations are still in the
		// list.
		const auto Answered =
			std::find_if(Polls.rbegin(), Polls.rend(), [](const FGmService::FSeen& Poll) { return Poll.bScripted; });
		if (Acks.size() <= AcksBefore || Answered == Polls.rend())
		{
			State.SkipWithError("the command was not acknowledged within 10 s");
			break;
		}
		const double Seconds = std::chrono::duration<double>(Acks.back().At - Answered->At).count();
		Worst = std::max(Worst, Seconds);
		// UseManualTime needs this call in each iteration.
		State.SetIterationTime(Seconds);
	}
	State.counters["worst_ms"] = Worst * 1000.0;
	SetBridgeEnvironment("", "");
	GLog->SetConsoleOutput(true);
}
BENCHMARK(BM_GmCommandLatencyAt30Hz)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
