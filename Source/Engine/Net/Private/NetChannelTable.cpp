#include "Net/NetChannelTable.h"

FNetActorChannel& FNetChannelTable::Add(uint32 Slot)
{
	if (FNetActorChannel* Found = Find(Slot))
	{
		return *Found;
	}
	if ((Count + 1) * 2 > Entries.size())
	{
		Grow();
	}
	size_t Place = Home(Slot);
	while (Entries[Place].Slot != Empty)
	{
		Place = (Place + 1) & Mask;
	}
	Entries[Place].Slot = Slot;
	Entries[Place].Channel = FNetActorChannel();
	++Count;
	return Entries[Place].Channel;
}

void FNetChannelTable::Remove(uint32 Slot)
{
	if (Count == 0)
	{
		return;
	}
	size_t Hole = Home(Slot);
	while (Entries[Hole].Slot != Slot)
	{
		if (Entries[Hole].Slot == Empty)
		{
			return;
		}
		Hole = (Hole + 1) & Mask;
	}
	--Count;
	// Linear probing without markers: pull back the entries after the hole that may fill it.
	for (size_t Next = (Hole + 1) & Mask; Entries[Next].Slot != Empty; Next = (Next + 1) & Mask)
	{
		const size_t Wanted = Home(Entries[Next].Slot);
		const bool bStays = Hole <= Next ? (Hole < Wanted && Wanted <= Next) : (Hole < Wanted || Wanted <= Next);
		if (!bStays)
		{
			Entries[Hole] = Entries[Next];
			Hole = Next;
		}
	}
	Entries[Hole] = FEntry();
}

void FNetChannelTable::Grow()
{
	std::vector<FEntry> Old;
	Old.swap(Entries);
	const size_t Size = Old.empty() ? 16 : Old.size() * 2;
	Entries.assign(Size, FEntry());
	Mask = Size - 1;
	Shift = 64;
	for (size_t Bits = Size; Bits > 1; Bits >>= 1)
	{
		--Shift;
	}
	for (const FEntry& Entry : Old)
	{
		if (Entry.Slot != Empty)
		{
			size_t Place = Home(Entry.Slot);
			while (Entries[Place].Slot != Empty)
			{
				Place = (Place + 1) & Mask;
			}
			Entries[Place] = Entry;
		}
	}
}

void FNetChannelTable::resize(size_t Slots)
{
	if (Slots < Covered)
	{
		for (const FEntry& Entry : std::vector<FEntry>(Entries))
		{
			if (Entry.Slot != Empty && Entry.Slot >= Slots)
			{
				Remove(Entry.Slot);
			}
		}
	}
	Covered = Slots;
}

void FNetChannelTable::clear()
{
	Entries.clear();
	Mask = 0;
	Shift = 63;
	Count = 0;
	Covered = 0;
}
