/*
 * Logs failed checks, then aborts or returns false so that the caller can go on, and remembers
 * which thread counts as the game thread.
 */
#include "Core/Check.h"

#include "Core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
std::atomic<std::thread::id>& GameThreadId()
{
	// Until MarkGameThread is called, the thread that first gets here is taken for the game
	// thread.
	static std::atomic<std::thread::id> Id{std::this_thread::get_id()};
	return Id;
}
} // namespace

namespace CoreCheck
{
void Fail(const char* Expression, const char* File, int Line, const char* Message)
{
	UE_LOG(LogCore, Error, "Assertion failed: %s [%s:%d] %s", Expression, File, Line, Message ? Message : "");
	std::fflush(stderr);
	std::abort();
}

bool EnsureFailed(const char* Expression, const char* File, int Line)
{
	UE_LOG(LogCore, Error, "Ensure condition failed: %s [%s:%d]", Expression, File, Line);
	return false;
}
} // namespace CoreCheck

bool IsInGameThread()
{
	return GameThreadId().load() == std::this_thread::get_id();
}

void MarkGameThread()
{
	GameThreadId().store(std::this_thread::get_id());
}
