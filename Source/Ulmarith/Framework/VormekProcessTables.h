#pragma once
// The rule catalogs the game reads once per process, on first use, from the project's content.
// ResetProcessTables marks every one of them stale so that the next use reads the content again,
// into the same object: a reference taken earlier stays valid. Tests that point the project at
// content of their own reset the tables so that no test sees another's catalog.

#include <atomic>
#include <mutex>

namespace VormekProcessTables
{
void ResetAll();
void Register(std::atomic<bool>& bStale);
} // namespace VormekProcessTables

template <typename T>
class TVormekProcessTable
{
public:
	using FLoader = T (*)();

	explicit TVormekProcessTable(FLoader InLoader) : Loader(InLoader) { VormekProcessTables::Register(bStale); }
	TVormekProcessTable(const TVormekProcessTable&) = delete;
	TVormekProcessTable& operator=(const TVormekProcessTable&) = delete;

	T& Get()
	{
		if (bStale.load(std::memory_order_acquire))
		{
			// A loader may read other tables (never its own), so the lock is per table.
			std::lock_guard<std::mutex> Lock(Mutex);
			if (bStale.load(std::memory_order_relaxed))
			{
				Value = Loader();
				bStale.store(false, std::memory_order_release);
			}
		}
		return Value;
	}

private:
	FLoader Loader;
	T Value{};
	std::atomic<bool> bStale{true};
	std::mutex Mutex;
};
