#pragma once

#include "Core/CoreTypes.h"

#include <utility>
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
// defaults), in a small hash table: a connection has the few hundred actors near it, and a
// server's connections together would otherwise hold a channel for every (connection, actor) pair.
// size() and resize() keep the number of slots the table covers, like the array it stands for.
class FNetChannelTable
{
public:
	// The channel of Slot; a closed one when it is not open.
	const FNetActorChannel& operator[](uint32 Slot) const
	{
		const FNetActorChannel* Found = Find(Slot);
		return Found ? *Found : Closed();
	}
	FNetActorChannel* Find(uint32 Slot) { return const_cast<FNetActorChannel*>(std::as_const(*this).Find(Slot)); }
	const FNetActorChannel* Find(uint32 Slot) const
	{
		if (Count == 0)
		{
			return nullptr;
		}
		for (size_t Place = Home(Slot);; Place = (Place + 1) & Mask)
		{
			const FEntry& Entry = Entries[Place];
			if (Entry.Slot == Slot)
			{
				return &Entry.Channel;
			}
			if (Entry.Slot == Empty)
			{
				return nullptr;
			}
		}
	}
	// The channel of Slot, added closed when absent (the caller opens it). Other channels'
	// addresses may change.
	FNetActorChannel& Add(uint32 Slot);
	// Closes the channel of Slot (it is forgotten).
	void Remove(uint32 Slot);
	void Prefetch(uint32 Slot) const
	{
		if (Count != 0)
		{
			__builtin_prefetch(&Entries[Home(Slot)]);
		}
	}

	size_t NumOpen() const { return Count; }
	size_t size() const { return Covered; }
	void resize(size_t Slots);
	void clear();

private:
	static constexpr uint32 Empty = ~0u;
	struct FEntry
	{
		uint32 Slot = Empty;
		FNetActorChannel Channel;
	};
	static const FNetActorChannel& Closed()
	{
		static const FNetActorChannel Channel;
		return Channel;
	}
	size_t Home(uint32 Slot) const { return size_t((uint64(Slot) * 0x9E3779B97F4A7C15ull) >> Shift) & Mask; }
	void Grow();

	std::vector<FEntry> Entries;
	size_t Mask = 0;
	uint32 Shift = 63;
	size_t Count = 0;
	size_t Covered = 0;
};
