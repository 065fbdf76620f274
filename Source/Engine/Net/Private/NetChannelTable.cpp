#include "Net/NetChannelTable.h"

#include <algorithm>

size_t FNetChannelTable::LowerBound(uint32 Slot) const
{
	return size_t(std::lower_bound(Entries.begin(), Entries.end(), Slot,
					  [](const FEntry& Entry, uint32 Value) { return Entry.Slot < Value; }) -
		Entries.begin());
}

FNetActorChannel* FNetChannelTable::FindFrom(uint32 Slot, size_t& Hint)
{
	size_t Index = Hint;
	if (Index > Entries.size() || (Index > 0 && Entries[Index - 1].Slot >= Slot))
	{
		Index = LowerBound(Slot);
	}
	else
	{
		// A few steps forward, then a search of the rest.
		size_t Steps = 0;
		while (Index < Entries.size() && Entries[Index].Slot < Slot && Steps < 8)
		{
			++Index;
			++Steps;
		}
		if (Index < Entries.size() && Entries[Index].Slot < Slot)
		{
			Index = LowerBound(Slot);
		}
	}
	Hint = Index;
	return Index < Entries.size() && Entries[Index].Slot == Slot ? &Entries[Index].Channel : nullptr;
}

FNetActorChannel& FNetChannelTable::Add(uint32 Slot)
{
	const size_t Index = LowerBound(Slot);
	if (Index < Entries.size() && Entries[Index].Slot == Slot)
	{
		return Entries[Index].Channel;
	}
	return Entries.insert(Entries.begin() + std::ptrdiff_t(Index), FEntry{Slot, FNetActorChannel()})->Channel;
}

void FNetChannelTable::Remove(uint32 Slot)
{
	const size_t Index = LowerBound(Slot);
	if (Index < Entries.size() && Entries[Index].Slot == Slot)
	{
		Entries.erase(Entries.begin() + std::ptrdiff_t(Index));
	}
}

void FNetChannelTable::resize(size_t Slots)
{
	if (Slots < Covered)
	{
		Entries.erase(
			Entries.begin() + std::ptrdiff_t(LowerBound(uint32(std::min<size_t>(Slots, 0xFFFFFFFFu)))), Entries.end());
	}
	Covered = Slots;
}

void FNetChannelTable::clear()
{
	Entries.clear();
	Covered = 0;
}
