/*
 * Holds callables queued under one mutex until ProcessGameThreadTasks runs them, in the order they
 * came.
 */
#include "Core/Async.h"

#include <mutex>
#include <vector>

namespace
{
std::mutex& TaskMutex()
{
	static std::mutex Mutex;
	return Mutex;
}

std::vector<std::function<void()>>& PendingTasks()
{
	static std::vector<std::function<void()>> Tasks;
	return Tasks;
}
} // namespace

void AsyncTask(ENamedThreads::Type /*Thread*/, std::function<void()> Task)
{
	if (!Task)
	{
		return;
	}
	std::lock_guard<std::mutex> Lock(TaskMutex());
	PendingTasks().push_back(std::move(Task));
}

void ProcessGameThreadTasks()
{
	std::vector<std::function<void()>> Tasks;
	{
		std::lock_guard<std::mutex> Lock(TaskMutex());
		// Emptying the queue under the lock but running tasks outside it lets a task call
		// AsyncTask without deadlock.
		Tasks.swap(PendingTasks());
	}
	for (std::function<void()>& Task : Tasks)
	{
		Task();
	}
}
