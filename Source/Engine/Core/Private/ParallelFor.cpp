#include "Core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// The worker of the body this thread runs, if any: a call from inside a body stays on its thread.
thread_local int32 CurrentWorker = -1;

// Waking a sleeping thread costs more than a whole small job: a thread watches for the next job
// for a while before it sleeps again, briefly after a job (for one that follows at once) and
// longer when it was woken ahead of one. Every moment of watching is CPU time the process spends
// for nothing, so both are short: a job that finds a thread asleep starts on the calling thread,
// and the woken ones join it.
constexpr std::chrono::microseconds WatchAfterJob(20);
constexpr std::chrono::microseconds WatchAfterWake(200);

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
	_mm_pause();
#else
	std::this_thread::yield();
#endif
}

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
		Generation.fetch_add(1);
		WakeSleepers();
		Work(0);
		// Threads that come from now on find no opening; those that took one finish their index.
		Openings.exchange(0);
		while (Active.load(std::memory_order_acquire) != 0)
		{
			Relax();
		}
		Job = nullptr;
		return true;
	}

	void Wake(int32 Threads)
	{
		std::unique_lock<std::mutex> Running(RunMutex, std::try_to_lock);
		if (!Running.owns_lock())
		{
			return;
		}
		StartThreads(Threads);
		WakeCount.fetch_add(1);
		WakeSleepers();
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

	void WakeSleepers()
	{
		if (Sleepers.load() > 0)
		{
			// Taken so that no thread is between its last look and its wait.
			{
				std::lock_guard<std::mutex> Lock(SleepMutex);
			}
			WakeUp.notify_all();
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

	// Waits until a job is posted after Seen: watching for a while, then asleep until a job or a
	// wake ahead of one, which starts the watch again.
	void WaitForJob(uint64 Seen, uint64& SeenWake)
	{
		std::chrono::microseconds Watch = WatchAfterJob;
		for (;;)
		{
			const auto Until = std::chrono::steady_clock::now() + Watch;
			for (uint32 Round = 1;; ++Round)
			{
				if (Generation.load(std::memory_order_acquire) != Seen)
				{
					return;
				}
				if (Round % 64 == 0 && std::chrono::steady_clock::now() > Until)
				{
					break;
				}
				Relax();
			}
			std::unique_lock<std::mutex> Lock(SleepMutex);
			Sleepers.fetch_add(1);
			WakeUp.wait(Lock, [&] { return Generation.load() != Seen || WakeCount.load() != SeenWake; });
			Sleepers.fetch_sub(1);
			SeenWake = WakeCount.load();
			Watch = WatchAfterWake;
		}
	}

	void Loop()
	{
		uint64 Seen = 0;
		uint64 SeenWake = WakeCount.load();
		for (;;)
		{
			WaitForJob(Seen, SeenWake);
			Seen = Generation.load(std::memory_order_acquire);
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
			Active.fetch_sub(1, std::memory_order_release);
		}
	}

	std::mutex RunMutex;
	int32 Started = 0;
	std::mutex SleepMutex;
	std::condition_variable WakeUp;
	std::atomic<int32> Sleepers{0};
	std::atomic<uint64> Generation{0};
	std::atomic<uint64> WakeCount{0};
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

void ParallelFor(int32 Count, int32 MaxWorkers, const std::function<void(int32 Index, int32 Worker)>& Body)
{
	if (Count <= 0)
	{
		return;
	}
	const int32 Workers = std::min({MaxWorkers, ParallelForMaxWorkers(), Count});
	if (CurrentWorker >= 0 || Workers <= 1 || !FWorkerPool::Get().TryRun(Count, Workers, Body))
	{
		RunHere(Count, CurrentWorker >= 0 ? CurrentWorker : 0, Body);
	}
}

void ParallelForWake(int32 MaxWorkers)
{
	const int32 Threads = std::min(MaxWorkers, ParallelForMaxWorkers()) - 1;
	if (Threads > 0 && CurrentWorker < 0)
	{
		FWorkerPool::Get().Wake(Threads);
	}
}
