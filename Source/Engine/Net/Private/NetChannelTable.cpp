#include "Net/NetChannelTable.h"

#include <algorithm>

size_t FNetChannelTable::LowerBound(const std::vector<uint32>& Slots, uint32 Slot)
{
	return size_t(std::lower_bound(Slots.begin(), Slots.end(), Slot) - Slots.begin());
}

size_t FNetChannelTable::SearchFrom(const std::vector<uint32>& Slots, size_t At, uint32 Slot)
{
	// Steps that double until one goes past, then a search of the last step: a walk that skips
	// few entries looks at few, one that skips many does not look at them all.
	size_t Low = At;
	size_t Step = 1;
	while (Low + Step < Slots.size() && Slots[Low + Step] < Slot)
	{
		Low += Step;
		Step *= 2;
	}
	const size_t High = std::min(Low + Step, Slots.size());
	return size_t(
		std::lower_bound(Slots.begin() + std::ptrdiff_t(Low) + 1, Slots.begin() + std::ptrdiff_t(High), Slot) -
		Slots.begin());
}

FNetActorChannel* FNetChannelTable::Find(uint32 Slot)
{
	FList& List = Lists[Slot & 3];
	const size_t Index = LowerBound(List.Slots, Slot);
	return Index < List.Slots.size() && List.Slots[Index] == Slot ? &List.Channels[Index] : nullptr;
}

FNetActorChannel& FNetChannelTable::Add(uint32 Slot)
{
	FList& List = Lists[Slot & 3];
	const size_t Index = LowerBound(List.Slots, Slot);
	if (Index < List.Slots.size() && List.Slots[Index] == Slot)
	{
		return List.Channels[Index];
	}
	++Open;
	++Changes;
	List.Slots.insert(List.Slots.begin() + std::ptrdiff_t(Index), Slot);
	return *List.Channels.insert(List.Channels.begin() + std::ptrdiff_t(Index), FNetActorChannel());
}

void FNetChannelTable::Remove(uint32 Slot)
{
	FList& List = Lists[Slot & 3];
	const size_t Index = LowerBound(List.Slots, Slot);
	if (Index < List.Slots.size() && List.Slots[Index] == Slot)
	{
		List.Slots.erase(List.Slots.begin() + std::ptrdiff_t(Index));
		List.Channels.erase(List.Channels.begin() + std::ptrdiff_t(Index));
		--Open;
		++Changes;
		// A list that fell to a quarter of its room gives the rest back: a crowd the connection
		// once saw (a join among many) is not held for good.
		if (List.Slots.capacity() >= 64 && List.Slots.size() * 4 < List.Slots.capacity())
		{
			List.Slots.shrink_to_fit();
			List.Channels.shrink_to_fit();
		}
	}
}

void FNetChannelTable::resize(size_t Slots)
{
	if (Slots < Covered)
	{
		const uint32 Limit = uint32(std::min<size_t>(Slots, 0xFFFFFFFFu));
		for (FList& List : Lists)
		{
			const size_t Keep = LowerBound(List.Slots, Limit);
			Open -= List.Slots.size() - Keep;
			Changes += List.Slots.size() - Keep;
			List.Slots.resize(Keep);
			List.Channels.resize(Keep);
		}
	}
	Covered = Slots;
}

void FNetChannelTable::clear()
{
	for (FList& List : Lists)
	{
		List.Slots.clear();
		List.Channels.clear();
	}
	Changes += Open;
	Open = 0;
	Covered = 0;
}
