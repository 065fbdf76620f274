#pragma once

#include "Core/CoreTypes.h"
#include "CoreUObject/Object.h"

#include <functional>
#include <unordered_map>
#include <vector>

// Names one timer of a timer manager. Arming a handle that already names a timer replaces that
// timer; a cleared or finished handle names nothing.
class FTimerHandle
{
public:
	bool IsValid() const { return Handle != 0; }
	void Invalidate() { Handle = 0; }
	bool operator==(const FTimerHandle& Other) const { return Handle == Other.Handle; }

private:
	friend class FTimerManager;
	uint64 Handle = 0;
};

// Timers run in world time, as the world ticks (after its actors). Rules:
// - SetTimer(Handle, Callback, Rate, bLoop, FirstDelay): the first call comes FirstDelay seconds
//   from now (Rate when FirstDelay is negative); a looping timer then comes every Rate seconds.
//   A Rate of 0 or less clears the handle instead.
// - A looping timer whose period passed several times during one long frame runs once for every
//   period that elapsed, in that frame, so a long frame catches up (as the engine does).
// - Timers fire in the order of their due time (ties in the order they were set).
// - A timer bound to an object never fires once that object is destroyed (it is dropped).
// - Inside its own callback a timer may clear itself or re-arm its handle; the manager then
//   follows the new state.
class FTimerManager
{
public:
	using FCallback = std::function<void()>;

	void SetTimer(FTimerHandle& InOutHandle, FCallback Callback, float Rate, bool bLoop, float FirstDelay = -1.0f);
	template <typename T>
	void SetTimer(
		FTimerHandle& InOutHandle, T* Object, void (T::*Method)(), float Rate, bool bLoop, float FirstDelay = -1.0f)
	{
		TWeakObjectPtr<T> Weak(Object);
		SetTimerForObject(
			InOutHandle, Object,
			[Weak, Method]
			{
				if (T* Target = Weak.Get())
				{
					(Target->*Method)();
				}
			},
			Rate, bLoop, FirstDelay);
	}
	// A callback bound to Object's lifetime.
	void SetTimerForObject(FTimerHandle& InOutHandle, const UObject* Object, FCallback Callback, float Rate, bool bLoop,
		float FirstDelay = -1.0f);
	// Runs the callback on the next tick.
	FTimerHandle SetTimerForNextTick(FCallback Callback);

	void ClearTimer(FTimerHandle& InOutHandle);
	// Clears every timer bound to Object.
	void ClearAllTimersForObject(const UObject* Object);
	bool IsTimerActive(FTimerHandle Handle) const;
	bool TimerExists(FTimerHandle Handle) const;
	// Seconds until the timer fires next; -1 when it does not exist.
	float GetTimerRemaining(FTimerHandle Handle) const;
	float GetTimerRate(FTimerHandle Handle) const;
	float GetTimerElapsed(FTimerHandle Handle) const;

	// Advances time and runs what came due.
	void Tick(double DeltaSeconds);
	double GetTime() const { return Now; }
	int32 NumTimers() const;

private:
	struct FTimer
	{
		uint64 Order = 0;
		uint64 Version = 0;
		double DueTime = 0.0;
		float Rate = 0.0f;
		bool bLoop = false;
		bool bBound = false;
		FWeakObjectPtr Object;
		FCallback Callback;
	};
	// Due times in a min-heap; an entry whose version no longer matches its timer is stale.
	struct FQueued
	{
		double DueTime;
		uint64 Order;
		uint64 Handle;
		uint64 Version;
	};
	void Arm(FTimerHandle& InOutHandle, FTimer Timer, float FirstDelay);
	void Push(uint64 Handle, const FTimer& Timer);
	void Erase(uint64 Handle);
	void Erase(std::unordered_map<uint64, FTimer>::iterator Found);

	std::unordered_map<uint64, FTimer> Timers;
	// The timers bound to each object, so that an object's end clears them without a full scan.
	std::unordered_map<FWeakObjectPtr, std::vector<uint64>> TimersByObject;
	std::vector<FQueued> Queue;
	double Now = 0.0;
	uint64 NextHandle = 1;
	uint64 NextOrder = 1;
};
