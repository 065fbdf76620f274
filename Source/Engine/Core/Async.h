#pragma once

// Work handed to the game thread from any thread: it runs at the start of the next core tick
// (FTSTicker::GetCoreTicker().Tick), in the order it was posted.

#include <functional>

namespace ENamedThreads
{
enum Type
{
	GameThread
};
} // namespace ENamedThreads

void AsyncTask(ENamedThreads::Type Thread, std::function<void()> Task);
// Runs what was posted so far; the core ticker calls it on the game thread.
void ProcessGameThreadTasks();
