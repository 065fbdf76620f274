/*
 * Runs callbacks at set times on a clock that Tick advances. Timers owns the live timers by
 * handle, TimersByObject lists the handles bound to an object, and Queue is a heap ordered by due
 * time. Removing or re-arming a timer leaves its old heap entry in place; Tick recognises it by a
 * missing handle or a different version and skips it. Each live timer therefore has one current
 * entry in the heap, possibly among stale ones.
 */
#include "GameFramework/TimerManager.h"

#include <algorithm>

namespace
{
// The standard heap puts the largest element in front, so the comparison is reversed to bring up
// the earliest. Equal times run in the order in which the timers were armed.
struct FLater
{
	template <typename T>
	bool operator()(const T& A, const T& B) const
	{
		return A.DueTime > B.DueTime || (A.DueTime == B.DueTime && A.Order > B.Order);
	}
};
} // namespace

void FTimerManager::Push(uint64 Handle, const FTimer& Timer)
{
	Queue.push_back(FQueued{Timer.DueTime, Timer.Order, Handle, Timer.Version});
	std::push_heap(Queue.begin(), Queue.end(), FLater());
}

// Unlinks the handle from its object before erasing the timer, because Found is invalid
// afterwards. Empty lists are dropped so that the index does not grow with objects that have no
// timers left.
void FTimerManager::Erase(std::unordered_map<uint64, FTimer>::iterator Found)
{
	if (Found->second.bBound)
	{
		const auto Owned = TimersByObject.find(Found->second.Object);
		if (Owned != TimersByObject.end())
		{
			std::erase(Owned->second, Found->first);
			if (Owned->second.empty())
			{
				TimersByObject.erase(Owned);
			}
		}
	}
	Timers.erase(Found);
}

void FTimerManager::Erase(uint64 Handle)
{
	const auto Found = Timers.find(Handle);
	if (Found != Timers.end())
	{
		Erase(Found);
	}
}

// Common end of the setters. A rate of zero or less, or an empty callback, clears the timer
// instead of arming one.
void FTimerManager::Arm(FTimerHandle& InOutHandle, FTimer Timer, float FirstDelay)
{
	if (Timer.Rate <= 0.0f || !Timer.Callback)
	{
		ClearTimer(InOutHandle);
		return;
	}
	// A negative first delay means one full rate; zero means due at once.
	Timer.DueTime = Now + (FirstDelay >= 0.0f ? FirstDelay : Timer.Rate);
	Timer.Order = NextOrder++;
	const auto Existing = Timers.find(InOutHandle.Handle);
	uint64 Version = 0;
	if (InOutHandle.IsValid() && Existing != Timers.end())
	{
		// The handle stays the same, so the higher version is what tells the new heap entry from
		// the old. It must be read before Erase destroys the timer.
		Version = Existing->second.Version + 1;
		Erase(Existing);
	}
	else
	{
		InOutHandle.Handle = NextHandle++;
	}
	Timer.Version = Version;
	if (Timer.bBound)
	{
		// Done while Timer still holds its object; the move below takes the contents away.
		TimersByObject[Timer.Object].push_back(InOutHandle.Handle);
	}
	auto& Stored = Timers[InOutHandle.Handle];
	Stored = std::move(Timer);
	Push(InOutHandle.Handle, Stored);
}

void FTimerManager::SetTimer(FTimerHandle& InOutHandle, FCallback Callback, float Rate, bool bLoop, float FirstDelay)
{
	FTimer Timer;
	Timer.Rate = Rate;
	Timer.bLoop = bLoop;
	Timer.Callback = std::move(Callback);
	Arm(InOutHandle, std::move(Timer), FirstDelay);
}

void FTimerManager::SetTimerForObject(
	FTimerHandle& InOutHandle, const UObject* Object, FCallback Callback, float Rate, bool bLoop, float FirstDelay)
{
	FTimer Timer;
	Timer.Rate = Rate;
	Timer.bLoop = bLoop;
	Timer.bBound = true;
	Timer.Object = FWeakObjectPtr(Object);
	Timer.Callback = std::move(Callback);
	Arm(InOutHandle, std::move(Timer), FirstDelay);
}

FTimerHandle FTimerManager::SetTimerForNextTick(FCallback Callback)
{
	FTimerHandle Handle;
	FTimer Timer;
	// The rate serves only to pass the check for a positive rate in Arm; the timer does not loop
	// and its first delay is zero.
	Timer.Rate = 1.0f;
	Timer.Callback = std::move(Callback);
	Arm(Handle, std::move(Timer), 0.0f);
	return Handle;
}

void FTimerManager::ClearTimer(FTimerHandle& InOutHandle)
{
	if (InOutHandle.IsValid())
	{
		Erase(InOutHandle.Handle);
	}
	// The caller's handle is reset even when the timer had already run out.
	InOutHandle.Invalidate();
}

void FTimerManager::ClearAllTimersForObject(const UObject* Object)
{
	if (!Object)
	{
		return;
	}
	const auto Owned = TimersByObject.find(FWeakObjectPtr(Object));
	if (Owned == TimersByObject.end())
	{
		return;
	}
	// The list is taken out and its index entry dropped first, so the timers can then be erased
	// directly without searching the index for each.
	const std::vector<uint64> Handles = std::move(Owned->second);
	TimersByObject.erase(Owned);
	for (const uint64 Handle : Handles)
	{
		Timers.erase(Handle);
	}
}

bool FTimerManager::IsTimerActive(FTimerHandle Handle) const
{
	return Handle.IsValid() && Timers.count(Handle.Handle) > 0;
}

bool FTimerManager::TimerExists(FTimerHandle Handle) const
{
	return IsTimerActive(Handle);
}

float FTimerManager::GetTimerRemaining(FTimerHandle Handle) const
{
	const auto Found = Timers.find(Handle.Handle);
	// -1 stands for an unknown handle. During Tick an overdue timer can also give a negative
	// value.
	return Handle.IsValid() && Found != Timers.end() ? float(Found->second.DueTime - Now) : -1.0f;
}

float FTimerManager::GetTimerRate(FTimerHandle Handle) const
{
	const auto Found = Timers.find(Handle.Handle);
	return Handle.IsValid() && Found != Timers.end() ? Found->second.Rate : -1.0f;
}

float FTimerManager::GetTimerElapsed(FTimerHandle Handle) const
{
	const float Remaining = GetTimerRemaining(Handle);
	// A timer with rate 5 and 2 seconds remaining has 3 elapsed.
	return Remaining < 0.0f ? -1.0f : GetTimerRate(Handle) - Remaining;
}

int32 FTimerManager::NumTimers() const
{
	return int32(Timers.size());
}

void FTimerManager::Tick(double DeltaSeconds)
{
	// The clock never runs backwards; a negative step counts as zero.
	Now += DeltaSeconds > 0.0 ? DeltaSeconds : 0.0;
	while (!Queue.empty() && Queue.front().DueTime <= Now)
	{
		std::pop_heap(Queue.begin(), Queue.end(), FLater());
		const FQueued Entry = Queue.back();
		Queue.pop_back();
		const auto Found = Timers.find(Entry.Handle);
		if (Found == Timers.end() || Found->second.Version != Entry.Version)
		{
			continue;
		}
		FTimer& Timer = Found->second;
		// The bound object is gone, so the timer is dropped without calling into it.
		if (Timer.bBound && !Timer.Object.IsValid())
		{
			Erase(Found);
			continue;
		}
		// The callback may clear or re-arm timers (itself included), so it runs on a copy.
		const FCallback Callback = Timer.Callback;
		if (Timer.bLoop)
		{
			// Counted from the due time, not from Now, so lateness does not add up. A rate of 0.5
			// armed at time 0 and one Tick of 2 seconds gives four calls, at 0.5, 1, 1.5 and 2.
			Timer.DueTime = Entry.DueTime + Timer.Rate;
			Push(Entry.Handle, Timer);
		}
		else
		{
			// A one-shot timer is gone before its callback runs, so the callback sees it as
			// inactive.
			Erase(Found);
		}
		// Timer and Found must not be used after this call, since the callback may have erased
		// them.
		Callback();
	}
	// Stale entries pile up when timers are re-armed often; rebuild the heap now and then.
	if (Queue.size() > 64 && Queue.size() > 4 * Timers.size())
	{
		Queue.clear();
		for (const auto& [Handle, Timer] : Timers)
		{
			Queue.push_back(FQueued{Timer.DueTime, Timer.Order, Handle, Timer.Version});
		}
		std::make_heap(Queue.begin(), Queue.end(), FLater());
	}
}
