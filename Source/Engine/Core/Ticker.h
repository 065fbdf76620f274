#pragma once

#include "Core/CoreTypes.h"

#include <functional>
#include <memory>
#include <vector>

// Callbacks run once per engine frame, in the order they were added, until they return false.
class FTSTicker
{
public:
	using FTickerDelegate = std::function<bool(float DeltaTime)>;

	struct FElement;
	using FDelegateHandle = std::weak_ptr<FElement>;

	static FTSTicker& GetCoreTicker();

	// With a delay the callback first runs once that many seconds have passed, then at that interval.
	FDelegateHandle AddTicker(FTickerDelegate Delegate, float Delay = 0.0f);
	// Safe inside a callback, also for the callback that is running.
	static void RemoveTicker(const FDelegateHandle& Handle);
	void Tick(float DeltaTime);
	int32 Num() const;

	struct FElement
	{
		FTickerDelegate Delegate;
		float Delay = 0.0f;
		double FireTime = 0.0;
		bool bRemoved = false;
	};

private:
	std::vector<std::shared_ptr<FElement>> Elements;
	double CurrentTime = 0.0;
};
