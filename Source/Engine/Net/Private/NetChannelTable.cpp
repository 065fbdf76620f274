#include "Net/NetChannelTable.h"

#include <algorithm>

size_t FNetChannelTable::LowerBound(const std::vector<FEntry>& List, uint32 Slot)
{
	return size_t(std::lower_bound(List.begin(), List.end(), Slot,
					  [](const FEntry& Entry, uint32 Value) { return Entry.Slot < Value; }) -
		List.begin());
}

size_t FNetChannelTable::SearchFrom(const std::vector<FEntry>& List, size_t At, uint32 Slot)
{
	// Steps that double until one goes past, then a search of the last step: a walk that skips
	// few entries looks at few, one that skips many does not look at them all.
	size_t Low = At;
	size_t Step = 1;
	while (Low + Step < List.size() && List[Low + Step].Slot < Slot)
	{
		Low += Step;
		Step *= 2;
	}
	const size_t High = std::min(Low + Step, List.size());
	return size_t(std::lower_bound(List.begin() + std::ptrdiff_t(Low) + 1, List.begin() + std::ptrdiff_t(High), Slot,
					  [](const FEntry& Entry, uint32 Value) { return Entry.Slot < Value; }) -
		List.begin());
}

FNetActorChannel* FNetChannelTable::Find(uint32 Slot)
{
	std::vector<FEntry>& List = Lists[Slot & 3];
	const size_t Index = LowerBound(List, Slot);
	return Index < List.size() && List[Index].Slot == Slot ? &List[Index].Channel : nullptr;
}

FNetActorChannel& FNetChannelTable::Add(uint32 Slot)
{
	std::vector<FEntry>& List = Lists[Slot & 3];
	const size_t Index = LowerBound(List, Slot);
	if (Index < List.size() && List[Index].Slot == Slot)
	{
		return List[Index].Channel;
	}
	++Open;
	return List.insert(List.begin() + std::ptrdiff_t(Index), FEntry{Slot, FNetActorChannel()})->Channel;
}

void FNetChannelTable::Remove(uint32 Slot)
{
	std::vector<FEntry>& List = Lists[Slot & 3];
	const size_t Index = LowerBound(List, Slot);
	if (Index < List.size() && List[Index].Slot == Slot)
	{
		List.erase(List.begin() + std::ptrdiff_t(Index));
		--Open;
	}
}

void FNetChannelTable::resize(size_t Slots)
{
	if (Slots < Covered)
	{
		const uint32 Limit = uint32(std::min<size_t>(Slots, 0xFFFFFFFFu));
		for (std::vector<FEntry>& List : Lists)
		{
			const size_t Keep = LowerBound(List, Limit);
			Open -= List.size() - Keep;
			List.erase(List.begin() + std::ptrdiff_t(Keep), List.end());
		}
	}
	Covered = Slots;
}

void FNetChannelTable::clear()
{
	for (std::vector<FEntry>& List : Lists)
	{
		List.clear();
	}
	Open = 0;
	Covered = 0;
}
