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
// defaults), side by side in slot order: a connection has the few hundred actors near it, and a
// server's connections together would otherwise hold a channel for every (connection, actor)
// pair. They are kept in four lists by slot modulo 4, as a replication pass re-checks one such
// quarter of the idle actors at a time: it walks that list and jumps through the others. size()
// and resize() keep the number of slots the table covers, like the array it stands for.
class FNetChannelTable
{
public:
	// Where a walk over slots in increasing order is in each list.
	struct FCursor
	{
		size_t Next[4] = {};
	};

	// The channel of Slot; a closed one when it is not open.
	const FNetActorChannel& operator[](uint32 Slot) const
	{
		const FNetActorChannel* Found = const_cast<FNetChannelTable*>(this)->Find(Slot);
		return Found ? *Found : Closed();
	}
	FNetActorChannel* Find(uint32 Slot);
	// For a walk over slots in increasing order: the cursor starts empty and only moves forward.
	// Adding or removing the channel of the slot just asked for keeps it right.
	FNetActorChannel* FindForward(uint32 Slot, FCursor& Cursor)
	{
		const size_t At = PlaceForward(Slot, Cursor);
		return At != NoPlace ? &Lists[Slot & 3].Channels[At] : nullptr;
	}
	// The same walk, for a look later: where the channel of Slot is in its list (NoPlace when it is
	// not open), with the channel fetched meanwhile. ChannelAt(Slot, Place) is the channel while
	// nothing was added or removed since (NumChanges() tells).
	static constexpr size_t NoPlace = ~size_t(0);
	size_t PlaceForward(uint32 Slot, FCursor& Cursor)
	{
		const FList& List = Lists[Slot & 3];
		const std::vector<uint32>& Slots = List.Slots;
		size_t& At = Cursor.Next[Slot & 3];
		// Most of the time the one at the cursor or the next.
		if (At < Slots.size() && Slots[At] < Slot)
		{
			++At;
			if (At < Slots.size() && Slots[At] < Slot)
			{
				At = SearchFrom(Slots, At, Slot);
			}
		}
		if (At < Slots.size() && Slots[At] == Slot)
		{
			__builtin_prefetch(&List.Channels[At]);
			return At;
		}
		return NoPlace;
	}
	FNetActorChannel& ChannelAt(uint32 Slot, size_t Place) { return Lists[Slot & 3].Channels[Place]; }
	// The open channels of the slots that are List modulo 4, in slot order, and their slots.
	const std::vector<uint32>& ListSlots(uint32 List) const { return Lists[List & 3].Slots; }
	FNetActorChannel* ListChannels(uint32 List) { return Lists[List & 3].Channels.data(); }
	// Counts every channel added or removed.
	uint64 NumChanges() const { return Changes; }
	// Fetches the slots of each list (a walk reads them all) and where its channels start.
	void Prefetch() const
	{
		for (const FList& List : Lists)
		{
			const char* Slots = reinterpret_cast<const char*>(List.Slots.data());
			for (size_t Line = 0; Line < List.Slots.size() * sizeof(uint32); Line += 64)
			{
				__builtin_prefetch(Slots + Line);
			}
			__builtin_prefetch(List.Channels.data());
		}
	}
	// The channel of Slot, added closed when absent (the caller opens it). Other channels'
	// addresses may change.
	FNetActorChannel& Add(uint32 Slot);
	// Closes the channel of Slot (it is forgotten).
	void Remove(uint32 Slot);

	size_t NumOpen() const { return Open; }
	size_t size() const { return Covered; }
	void resize(size_t Slots);
	void clear();

private:
	// The slots apart from their channels: a walk reads many slots and few channels.
	struct FList
	{
		std::vector<uint32> Slots;
		std::vector<FNetActorChannel> Channels;
	};
	static const FNetActorChannel& Closed()
	{
		static const FNetActorChannel Channel;
		return Channel;
	}
	// The first entry from At on (List[At] is below Slot) whose slot is not below Slot.
	static size_t SearchFrom(const std::vector<uint32>& Slots, size_t At, uint32 Slot);
	static size_t LowerBound(const std::vector<uint32>& Slots, uint32 Slot);

	FList Lists[4];
	uint64 Changes = 0;
	size_t Open = 0;
	size_t Covered = 0;
};
