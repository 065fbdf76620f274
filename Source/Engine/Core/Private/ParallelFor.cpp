#include "Core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The worker of the body this thread runs, if any: a call from inside a body stays on its thread.
thread_local int32 CurrentWorker = -1;

void RunHere(int32 Count, int32 Worker, const std::function<void(int32, int32)>& Body)
{
	const int32 Outer = CurrentWorker;
	CurrentWorker = Worker;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Body(Index, Worker);
	}
	CurrentWorker = Outer;
}

// Threads started on first need and kept until the process ends. One call at a time: it sets out
// the job, and its thread runs indices together with the threads that take up the job's openings.
// Nobody watches for work: an idle thread sleeps until a job is posted, and the caller sleeps
// until the last thread that took an index is done with it. On a busy machine a thread that spins
// holds a core that the others (our own late ones among them) need, and its time counts for the
// process. The caller starts on the indices at once, so a job never waits for the others to wake;
// they take what is left when they come.
class FWorkerPool
{
public:
	static FWorkerPool& Get()
	{
		// Never destroyed: its threads wait on it until the process ends.
		static FWorkerPool* Pool = new FWorkerPool();
		return *Pool;
	}

	bool TryRun(int32 Count, int32 Workers, const std::function<void(int32, int32)>& Body)
	{
		std::unique_lock<std::mutex> Running(RunMutex, std::try_to_lock);
		if (!Running.owns_lock())
		{
			return false;
		}
		StartThreads(Workers - 1);
		Job = &Body;
		JobCount = Count;
		Next.store(0, std::memory_order_relaxed);
		NextWorker.store(1, std::memory_order_relaxed);
		Openings.store(Workers - 1, std::memory_order_release);
		Generation.fetch_add(1, std::memory_order_acq_rel);
		Generation.notify_all();
		Work(0);
		// Threads that come from now on find no opening; those that took one finish their index.
		Openings.exchange(0);
		for (int32 Left = Active.load(std::memory_order_acquire); Left != 0;
			 Left = Active.load(std::memory_order_acquire))
		{
			Active.wait(Left, std::memory_order_acquire);
		}
		Job = nullptr;
		return true;
	}

private:
	void StartThreads(int32 Threads)
	{
		while (Started < Threads)
		{
			std::thread([this] { Loop(); }).detach();
			++Started;
		}
	}

	void Work(int32 Worker)
	{
		CurrentWorker = Worker;
		for (;;)
		{
			const int32 Index = Next.fetch_add(1, std::memory_order_relaxed);
			if (Index >= JobCount)
			{
				break;
			}
			(*Job)(Index, Worker);
		}
		CurrentWorker = -1;
	}

	void Loop()
	{
		uint32 Seen = 0;
		for (;;)
		{
			// Asleep until a job is posted after the last one this thread saw.
			Generation.wait(Seen, std::memory_order_acquire);
			const uint32 Posted = Generation.load(std::memory_order_acquire);
			if (Posted == Seen)
			{
				continue;
			}
			Seen = Posted;
			// Counted before it takes an opening, so that the caller waits for it either way.
			Active.fetch_add(1);
			int32 Open = Openings.load();
			while (Open > 0 && !Openings.compare_exchange_weak(Open, Open - 1))
			{
			}
			if (Open > 0)
			{
				Work(NextWorker.fetch_add(1, std::memory_order_relaxed));
			}
			if (Active.fetch_sub(1, std::memory_order_acq_rel) == 1)
			{
				Active.notify_all();
			}
		}
	}

	std::mutex RunMutex;
	int32 Started = 0;
	std::atomic<uint32> Generation{0};
	std::atomic<int32> Openings{0};
	std::atomic<int32> NextWorker{1};
	std::atomic<int32> Active{0};
	// The job, set before its openings are.
	const std::function<void(int32, int32)>* Job = nullptr;
	int32 JobCount = 0;
	alignas(64) std::atomic<int32> Next{0};
};
} // namespace

int32 ParallelForMaxWorkers()
{
	static const int32 Threads = int32(std::max(1u, std::thread::hardware_concurrency()));
	return Threads;
}

namespace
{
std::atomic<bool> bFollowMachineLoad{true};

// The cores that threads of other processes (and our own other running ones) leave us: the
// hardware threads less the kernel's count of runnable threads, sampled at most every 100 ms and
// averaged over the last few samples. Where every core is taken, more threads of ours would only
// queue behind the others and each job behind its slowest index, so the caller runs it alone.
int32 CoresLeftForUs()
{
	using FClock = std::chrono::steady_clock;
	static std::mutex SampleMutex;
	static FClock::time_point NextSample;
	static double OthersRunnable = 0.0;
	static std::atomic<int32> Left{ParallelForMaxWorkers()};
	std::unique_lock<std::mutex> Sampling(SampleMutex, std::try_to_lock);
	const FClock::time_point Now = FClock::now();
	if (Sampling.owns_lock() && Now >= NextSample)
	{
		NextSample = Now + std::chrono::milliseconds(100);
		// "0.52 0.58 0.59 3/1024 4242": the fourth field counts the runnable threads, this one among them.
		if (FILE* Loads = std::fopen("/proc/loadavg", "r"))
		{
			int32 Runnable = 0;
			if (std::fscanf(Loads, "%*f %*f %*f %d/%*d", &Runnable) == 1 && Runnable >= 1)
			{
				OthersRunnable = 0.5 * OthersRunnable + 0.5 * double(Runnable - 1);
				Left.store(
					std::max(1, ParallelForMaxWorkers() - int32(OthersRunnable + 0.5)), std::memory_order_relaxed);
			}
			std::fclose(Loads);
		}
	}
	return Left.load(std::memory_order_relaxed);
}
} // namespace

void SetParallelForFollowsMachineLoad(bool bFollows)
{
	bFollowMachineLoad.store(bFollows, std::memory_order_relaxed);
}

void ParallelFor(int32 Count, int32 MaxWorkers, const std::function<void(int32 Index, int32 Worker)>& Body)
{
	if (Count <= 0)
	{
		return;
	}
	int32 Workers = std::min({MaxWorkers, ParallelForMaxWorkers(), Count});
	if (Workers > 1 && CurrentWorker < 0 && bFollowMachineLoad.load(std::memory_order_relaxed))
	{
		Workers = std::min(Workers, CoresLeftForUs());
	}
	if (CurrentWorker >= 0 || Workers <= 1 || !FWorkerPool::Get().TryRun(Count, Workers, Body))
	{
		RunHere(Count, CurrentWorker >= 0 ? CurrentWorker : 0, Body);
	}
}
