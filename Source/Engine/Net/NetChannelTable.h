#pragma once

#include "Core/CoreTypes.h"

#include <vector>

// What a connection knows of one replicated actor (by the server's slot for it).
struct FNetActorChannel
{
	bool bOpen = false;
	uint8 SentMask = 0;
	uint32 SentVersion = 0;
	double LastRelevantTime = 0.0;
};

// A connection's channels by actor slot. Only open channels are held (a closed one is all
// defaults), side by side in slot order: a connection has the few hundred actors near it, a
// replication pass looks them up in slot order (so a walking hint finds each next to the last),
// and a server's connections together would otherwise hold a channel for every (connection,
// actor) pair. size() and resize() keep the number of slots the table covers, like the array it
// stands for.
class FNetChannelTable
{
public:
	// The channel of Slot; a closed one when it is not open.
	const FNetActorChannel& operator[](uint32 Slot) const
	{
		size_t Hint = 0;
		const FNetActorChannel* Found = const_cast<FNetChannelTable*>(this)->Find(Slot, Hint);
		return Found ? *Found : Closed();
	}
	FNetActorChannel* Find(uint32 Slot)
	{
		size_t Hint = 0;
		return Find(Slot, Hint);
	}
	// Hint: where the last look-up ended; quick when slots are looked up in increasing order.
	FNetActorChannel* Find(uint32 Slot, size_t& Hint)
	{
		// A pass asks for the channel at the hint, or the one after it, most of the time.
		if (Hint < Entries.size() && Entries[Hint].Slot == Slot)
		{
			return &Entries[Hint].Channel;
		}
		if (Hint + 1 < Entries.size() && Entries[Hint + 1].Slot == Slot && Entries[Hint].Slot < Slot)
		{
			return &Entries[++Hint].Channel;
		}
		return FindFrom(Slot, Hint);
	}
	// For a walk over slots in increasing order: Cursor starts at 0 and only moves forward (every
	// channel before it is of a lower slot than the one asked for). Adding or removing the channel
	// of the slot just asked for keeps it right.
	FNetActorChannel* FindForward(uint32 Slot, size_t& Cursor)
	{
		while (Cursor < Entries.size() && Entries[Cursor].Slot < Slot)
		{
			++Cursor;
		}
		return Cursor < Entries.size() && Entries[Cursor].Slot == Slot ? &Entries[Cursor].Channel : nullptr;
	}
	// The channel of Slot, added closed when absent (the caller opens it). Other channels'
	// addresses may change.
	FNetActorChannel& Add(uint32 Slot);
	// Closes the channel of Slot (it is forgotten).
	void Remove(uint32 Slot);

	size_t NumOpen() const { return Entries.size(); }
	size_t size() const { return Covered; }
	void resize(size_t Slots);
	void clear();

private:
	struct FEntry
	{
		uint32 Slot = 0;
		FNetActorChannel Channel;
	};
	static const FNetActorChannel& Closed()
	{
		static const FNetActorChannel Channel;
		return Channel;
	}
	FNetActorChannel* FindFrom(uint32 Slot, size_t& Hint);
	// The first entry whose slot is not below Slot.
	size_t LowerBound(uint32 Slot) const;

	std::vector<FEntry> Entries;
	size_t Covered = 0;
};
