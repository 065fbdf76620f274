/*
 * Runs callbacks on a clock that Tick moves forward by DeltaTime. Elements holds the strong
 * references while callers get a handle they must lock. Removal just sets bRemoved, and Tick
 * erases marked elements after its loop, so a callback may remove itself or others.
 */
#include "Core/Ticker.h"

#include "Core/Async.h"

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker Instance;
	return Instance;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(FTickerDelegate Delegate, float Delay)
{
	auto Element = std::make_shared<FElement>();
	Element->Delegate = std::move(Delegate);
	Element->Delay = Delay;
	Element->FireTime = CurrentTime + Delay;
	Elements.push_back(Element);
	return Element;
}

void FTSTicker::RemoveTicker(const FDelegateHandle& Handle)
{
	if (const std::shared_ptr<FElement> Element = Handle.lock())
	{
		Element->bRemoved = true;
	}
}

void FTSTicker::Tick(float DeltaTime)
{
	if (this == &GetCoreTicker())
	{
		ProcessGameThreadTasks();
	}
	CurrentTime += DeltaTime;
	// Callbacks added during this tick wait for the next one.
	const std::vector<std::shared_ptr<FElement>> Current = Elements;
	for (const std::shared_ptr<FElement>& Element : Current)
	{
		if (Element->bRemoved || Element->FireTime > CurrentTime)
		{
			continue;
		}
		// With Delay 0.5 the callback receives 0.5 even when the frame overshot; without a delay
		// it receives DeltaTime.
		const float Elapsed = Element->Delay > 0.0f ? Element->Delay : DeltaTime;
		if (!Element->Delegate(Elapsed))
		{
			Element->bRemoved = true;
		}
		else
		{
			// Counting from the present time means a long frame causes one call, not several to
			// catch up.
			Element->FireTime = CurrentTime + Element->Delay;
		}
	}
	std::erase_if(Elements, [](const std::shared_ptr<FElement>& Element) { return Element->bRemoved; });
}

int32 FTSTicker::Num() const
{
	int32 Count = 0;
	for (const std::shared_ptr<FElement>& Element : Elements)
	{
		Count += Element->bRemoved ? 0 : 1;
	}
	return Count;
}
