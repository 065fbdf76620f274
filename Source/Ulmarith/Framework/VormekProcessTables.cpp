/*
 * Keeps a mutex-guarded list of stale flags. Function-local statics let tables register during
 * static initialisation, whatever the file order.
 */
#include "Framework/VormekProcessTables.h"

#include <vector>

namespace
{
std::mutex& RegistryMutex()
{
	static std::mutex Mutex;
	return Mutex;
}

std::vector<std::atomic<bool>*>& Registry()
{
	static std::vector<std::atomic<bool>*> Flags;
	return Flags;
}
} // namespace

void VormekProcessTables::Register(std::atomic<bool>& bStale)
{
	std::lock_guard<std::mutex> Lock(RegistryMutex());
	// The address is never removed, so a table must outlive every ResetAll.
	Registry().push_back(&bStale);
}

void VormekProcessTables::ResetAll()
{
	std::lock_guard<std::mutex> Lock(RegistryMutex());
	for (std::atomic<bool>* Flag : Registry())
	{
		Flag->store(true, std::memory_order_release);
	}
}
