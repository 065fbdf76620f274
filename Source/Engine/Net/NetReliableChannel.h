#pragma once

#include "Core/CoreTypes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A first-in first-out queue in one block: a steady stream reuses its room, and a queue that
// drained after a burst gives most of that room back.
template <typename T>
class TNetRingQueue
{
public:
	bool empty() const { return Count == 0; }
	size_t size() const { return Count; }
	T& front() { return Items[Head]; }
	const T& front() const { return Items[Head]; }
	T& operator[](size_t Index) { return Items[(Head + Index) & (Items.size() - 1)]; }
	T& emplace_back()
	{
		if (Count == Items.size())
		{
			Resize(Items.empty() ? MinRoom : Items.size() * 2);
		}
		T& Slot = Items[(Head + Count) & (Items.size() - 1)];
		++Count;
		return Slot;
	}
	void push_back(T&& Value) { emplace_back() = std::move(Value); }
	void pop_front()
	{
		Items[Head] = T();
		Head = (Head + 1) & (Items.size() - 1);
		--Count;
		if (Items.size() > 8 * MinRoom && Count * 8 <= Items.size())
		{
			Resize(Items.size() / 4);
		}
	}

private:
	static constexpr size_t MinRoom = 8;
	void Resize(size_t Room)
	{
		std::vector<T> Moved(Room);
		for (size_t Index = 0; Index < Count; ++Index)
		{
			Moved[Index] = std::move((*this)[Index]);
		}
		Items.swap(Moved);
		Head = 0;
	}
	std::vector<T> Items;
	size_t Head = 0;
	size_t Count = 0;
};

// A reliable, ordered stream of messages over a datagram link that may lose, duplicate or reorder
// datagrams. Messages are cut into numbered fragments as they go out, so that a message that does
// not fit the rest of a datagram fills it and goes on in the next one; each datagram carries a
// cumulative acknowledgement plus a bit field for the 32 fragments after it, and whatever
// fragments are due (new ones, and unacknowledged ones again after ResendSeconds). The receiver
// delivers whole messages in the order they were queued.
//
// Datagram payload: uint32 next expected fragment, uint32 ack bits, varuint fragment count, then
// per fragment uint32 sequence, uint8 flags (bit 0: last fragment of its message), varuint length
// and the bytes. ReceiveDatagram refuses anything malformed (a length past the end, an ack of a
// fragment never sent, a fragment outside the window, an oversized message): the caller then
// closes the connection.
class FNetReliableChannel
{
public:
	// A whole message as ReceivePayload delivers it: in the payload it came in, or (one cut into
	// fragments) in the channel's own buffer, until the next ReceivePayload.
	struct FMessageView
	{
		const uint8* Data = nullptr;
		size_t Size = 0;
	};

	struct FSettings
	{
		double ResendSeconds = 0.2;
		// Fragments in flight (and the receiver's reorder window).
		uint32 WindowFragments = 1024;
		uint32 FragmentBytes = 1024;
		// The largest datagram less the encryption's overhead.
		uint32 MaxPayloadBytes = 1331;
		uint32 MaxMessageBytes = 4 * 1024 * 1024;
		// The largest message the peer may send; 0 takes MaxMessageBytes.
		uint32 MaxReceiveMessageBytes = 0;
	};

	FNetReliableChannel() = default;
	explicit FNetReliableChannel(const FSettings& InSettings) : Settings(InSettings) {}

	// False (nothing queued) when the message exceeds MaxMessageBytes.
	bool QueueMessage(const std::vector<uint8>& Message);
	// The same, taking over the message's bytes when it fits one fragment.
	bool QueueMessage(std::vector<uint8>&& Message);
	// The payloads to send now; an ack-only payload when something arrived that was not acknowledged.
	void BuildPayloads(double Now, std::vector<std::vector<uint8>>& OutPayloads);
	// The same into buffers kept from one send to the next: the payloads go to Buffers[Count] on
	// (reusing the room of those there) and Count ends past the last; each payload starts
	// FrontBytes into its buffer, so that the datagram's header can be put in front of it in place
	// (FNetCipher::SealFront).
	void BuildPayloads(double Now, std::vector<std::vector<uint8>>& Buffers, size_t& Count, size_t FrontBytes);
	bool ReceivePayload(
		const uint8* Data, size_t Size, std::vector<std::vector<uint8>>& OutMessages, std::string& OutError);
	// The same without copying the messages: each view stays valid until the next ReceivePayload
	// (and while Data stays where it is).
	bool ReceivePayload(const uint8* Data, size_t Size, std::vector<FMessageView>& OutMessages, std::string& OutError);

	// A buffer for the next message to queue: one of an acknowledged message when the channel kept
	// one (empty, with its room, the smallest with at least Room when there is one), so that a
	// steady stream of messages allocates nothing.
	std::vector<uint8> TakeSpareBuffer(size_t Room = 0);

	// Narrows what the peer may make this side hold: fragments ahead of the next expected one, and
	// the largest message. Zero restores the settings' values.
	void SetReceiveLimits(uint32 WindowFragments, uint32 MaxMessageBytes)
	{
		ReceiveWindow = WindowFragments;
		ReceiveMessageLimit = MaxMessageBytes;
	}

	// Follows the measured round trip, so that a slow link is not flooded with early resends.
	void SetResendSeconds(double Seconds) { Settings.ResendSeconds = Seconds; }
	// The room of the next payloads: a plain datagram has more of it than a sealed one.
	void SetMaxPayloadBytes(uint32 Bytes) { Settings.MaxPayloadBytes = Bytes; }
	bool HasUnacknowledged() const { return OutgoingLive > 0 || !Unsent.empty(); }
	// Messages not cut yet count as many fragments as they take of FragmentBytes.
	size_t NumUnacknowledgedFragments() const { return OutgoingLive + UnsentFragments; }
	uint64 GetBytesQueued() const { return BytesQueued; }
	// Capacity the payloads of BuildPayloads have beyond MaxPayloadBytes, so that sealing them
	// where they lie (FNetCipher::SealFront) needs no new buffer.
	static constexpr size_t PayloadHeadroomBytes = 48;

private:
	struct FFragment
	{
		std::vector<uint8> Bytes;
		bool bLast = false;
		double LastSent = -1.0;
	};
	// The room of acknowledged messages kept for new ones: a few, none much larger than a datagram.
	static constexpr size_t MaxSpareBuffers = 3;
	static constexpr size_t MaxSpareBytes = 2048;
	void KeepSpare(std::vector<uint8>&& Bytes);
	// Fills Out with Size bytes at Data, in a spare buffer when Out has too little room.
	void CopyInto(std::vector<uint8>& Out, const uint8* Data, size_t Size);
	// The message just put together in Assembling, moved to Assembled and delivered from there.
	void TakeAssembled(std::vector<FMessageView>& OutMessages);

	FSettings Settings;
	// Sending side.
	uint32 NextSequence = 0;
	// In flight, by sequence: consecutive numbers from the oldest unacknowledged one (never an
	// acknowledged one at the front), so a sequence's place is its distance from the front.
	// Acknowledged ones further on are marked and emptied until the front reaches them.
	struct FInFlight
	{
		uint32 Sequence = 0;
		bool bAcked = false;
		FFragment Fragment;
	};
	TNetRingQueue<FInFlight> Outgoing;
	size_t OutgoingLive = 0;
	// Queued messages not cut yet, the front one possibly in part (from Offset on).
	struct FUnsent
	{
		std::vector<uint8> Bytes;
		size_t Offset = 0;
	};
	TNetRingQueue<FUnsent> Unsent;
	size_t UnsentFragments = 0;
	uint32 OldestUnacked = 0;
	uint64 BytesQueued = 0;
	// Receiving side.
	uint32 ReceiveWindow = 0;
	uint32 ReceiveMessageLimit = 0;
	uint32 NextExpected = 0;
	std::map<uint32, FFragment> Received;
	std::vector<uint8> Assembling;
	bool bAckOwed = false;
	// The fragments of the datagram being read, checked before any is applied (kept for its capacity).
	struct FIncoming
	{
		uint32 Sequence;
		bool bLast;
		const uint8* Data;
		size_t Size;
	};
	std::vector<FIncoming> Incoming;
	// Messages of the last ReceivePayload that were put together from fragments, and the views of
	// the copying ReceivePayload.
	std::vector<std::vector<uint8>> Assembled;
	std::vector<FMessageView> Views;
	std::vector<std::vector<uint8>> Spare;
};
