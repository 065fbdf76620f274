/*
 * Checks what a ParallelFor body may rely on: each index runs once, and no two bodies hold the
 * same worker number at the same time. That makes the number usable as an index into per-worker
 * data. Nested and concurrent calls must also finish all their work.
 */
#include "Core/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST(CoreParallelFor, EveryIndexOnceAndNoWorkerTwiceAtOnce)
{
	struct FCase
	{
		int32 Count;
		int32 MaxWorkers;
	};
	// Includes no items, more workers than items, and a worker limit of 0.
	const FCase Cases[] = {{0, 4}, {1, 4}, {3, 1}, {5, 8}, {1000, 4}, {1000, 0}};
	for (const FCase& Case : Cases)
	{
		std::vector<std::atomic<int32>> Runs(size_t(Case.Count));
		// A limit of 0 still runs everything, with 0 as the sole valid worker number.
		const int32 Slots = std::max(Case.MaxWorkers, 1);
		std::vector<std::atomic<bool>> Busy(static_cast<size_t>(Slots));
		std::atomic<int32> Overlaps{0};
		std::atomic<int32> OutOfRange{0};
		ParallelFor(Case.Count, Case.MaxWorkers,
			[&](int32 Index, int32 Worker)
			{
				if (Worker < 0 || Worker >= Slots)
				{
					++OutOfRange;
					return;
				}
				// The exchange returns the old value, so true means another body is running under
				// this number.
				if (Busy[size_t(Worker)].exchange(true))
				{
					++Overlaps;
				}
				++Runs[size_t(Index)];
				Busy[size_t(Worker)] = false;
			});
		for (int32 Index = 0; Index < Case.Count; ++Index)
		{
			EXPECT_EQ(Runs[size_t(Index)], 1) << Case.Count << " / " << Case.MaxWorkers << " at " << Index;
		}
		EXPECT_EQ(Overlaps, 0) << Case.Count << " / " << Case.MaxWorkers;
		EXPECT_EQ(OutOfRange, 0) << Case.Count << " / " << Case.MaxWorkers;
	}
}

// A call from inside a body, or while another thread's call runs, still runs everything.
TEST(CoreParallelFor, NestedAndConcurrentCallsComplete)
{
	std::atomic<int32> Inner{0};
	std::atomic<int32> WrongThread{0};
	ParallelFor(8, 4,
		[&](int32, int32 Worker)
		{
			const std::thread::id Here = std::this_thread::get_id();
			ParallelFor(10, 4,
				[&](int32, int32 InnerWorker)
				{
					++Inner;
					// A nested call must stay on its caller's thread and keep its worker number; 8
					// outer times 10 inner bodies give 80.
					if (std::this_thread::get_id() != Here || InnerWorker != Worker)
					{
						++WrongThread;
					}
				});
		});
	EXPECT_EQ(Inner, 80);
	EXPECT_EQ(WrongThread, 0);

	std::atomic<int32> Total{0};
	std::vector<std::thread> Callers;
	for (int32 Caller = 0; Caller < 3; ++Caller)
	{
		Callers.emplace_back(
			[&Total]
			{
				for (int32 Round = 0; Round < 50; ++Round)
				{
					ParallelFor(20, 3, [&Total](int32, int32) { ++Total; });
				}
			});
	}
	for (std::thread& Caller : Callers)
	{
		// Joining makes the total final before it is read, and destroying an unjoined std::thread
		// would end the process.
		Caller.join();
	}
	EXPECT_EQ(Total, 3 * 50 * 20);
}
