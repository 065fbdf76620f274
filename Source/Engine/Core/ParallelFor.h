#pragma once

// Work spread over a few threads kept for it: Body(Index, Worker) runs once for every Index in
// [0, Count), on at most MaxWorkers threads at once, the calling one among them, and the call returns
// when all have run. Worker is below MaxWorkers and no two calls with the same Worker overlap, so
// that each thread may write to scratch of its own. A call made while another is running (from a
// body, or from a second thread) runs everything on the calling thread as Worker 0. Idle threads
// sleep; the calling thread starts at once and the others join it as they wake. A call takes no
// more threads than the cores the rest of the machine leaves free, so on a machine whose cores
// are all taken it runs on the caller alone.

#include "Core/CoreTypes.h"

#include <functional>

void ParallelFor(int32 Count, int32 MaxWorkers, const std::function<void(int32 Index, int32 Worker)>& Body);
// How many threads ParallelFor may use at most: the machine's hardware threads.
int32 ParallelForMaxWorkers();
// Whether calls take only the cores the rest of the machine leaves free (the default). Tests that
// compare the work of several threads with one's hold it off, so that a busy test machine does
// not run both on one.
void SetParallelForFollowsMachineLoad(bool bFollows);
struct FParallelForAtFullWidth
{
	FParallelForAtFullWidth() { SetParallelForFollowsMachineLoad(false); }
	~FParallelForAtFullWidth() { SetParallelForFollowsMachineLoad(true); }
	FParallelForAtFullWidth(const FParallelForAtFullWidth&) = delete;
	FParallelForAtFullWidth& operator=(const FParallelForAtFullWidth&) = delete;
};
