/*
 * Carries messages whole and in order over datagrams that may be lost, repeated or reordered.
 * QueueMessage puts a message in Unsent; BuildPayloads cuts it into numbered fragments, which stay
 * in Outgoing and are sent again until the peer acknowledges them. ReceivePayload first applies
 * the peer's acknowledgements to Outgoing, then joins the fragments in sequence order, parking
 * early ones in Received until the gap closes. Every payload built carries the acknowledgements
 * for the other direction. Buffers that are done with circulate through Spare to save allocations.
 */
#include "Net/NetReliableChannel.h"

#include "Core/Format.h"
#include "Net/NetSerialization.h"

#include <algorithm>
#include <cstring>

namespace
{
// Seven bits go in each byte, so 127 takes one byte and 128 takes two. It must agree with
// PutVarUInt, since room is reckoned with this and written with that.
size_t VarUIntBytes(uint64 Value)
{
	size_t Bytes = 1;
	while (Value >= 0x80)
	{
		Value >>= 7;
		++Bytes;
	}
	return Bytes;
}

// Low bits first, with the top bit set on each byte but the last: 300 becomes 0xAC 0x02. The
// caller provides the room, up to ten bytes.
uint8* PutVarUInt(uint8* Out, uint64 Value)
{
	while (Value >= 0x80)
	{
		*Out++ = uint8(Value & 0x7F) | 0x80;
		Value >>= 7;
	}
	*Out++ = uint8(Value);
	return Out;
}

// Little-endian, as FNetWriter writes it.
uint8* PutUInt32(uint8* Out, uint32 Value)
{
	Out[0] = uint8(Value);
	Out[1] = uint8(Value >> 8);
	Out[2] = uint8(Value >> 16);
	Out[3] = uint8(Value >> 24);
	return Out + 4;
}

// A fragment's sequence, flags and length ahead of its bytes.
size_t FragmentBytesOnWire(size_t Length)
{
	return 4 + 1 + VarUIntBytes(Length) + Length;
}

// The ack header and a one-byte fragment count; BuildPayloads widens the count when it needs more.
constexpr size_t PayloadHeaderBytes = 4 + 4 + 1;
// A message is cut to fill the rest of a datagram only when at least this much of it fits there:
// smaller pieces would spend their header for little.
constexpr size_t MinSplitBytes = 64;
} // namespace

bool FNetReliableChannel::QueueMessage(const std::vector<uint8>& Message)
{
	return QueueMessage(std::vector<uint8>(Message));
}

// A message over the limit is refused and nothing is queued.
bool FNetReliableChannel::QueueMessage(std::vector<uint8>&& Message)
{
	if (Message.size() > Settings.MaxMessageBytes)
	{
		return false;
	}
	BytesQueued += Message.size();
	// An estimate at full fragment size; an empty message still counts as one, because it travels
	// as one empty fragment.
	UnsentFragments += std::max<size_t>(1, (Message.size() + Settings.FragmentBytes - 1) / Settings.FragmentBytes);
	Unsent.push_back(FUnsent{std::move(Message), 0});
	return true;
}

// Picks the smallest spare that holds Room, or the last one when none does: of capacities 500, 300
// and 100, a Room of 200 gets 300. The buffer comes back empty, since KeepSpare clears what it
// stores.
std::vector<uint8> FNetReliableChannel::TakeSpareBuffer(size_t Room)
{
	if (Spare.empty())
	{
		return std::vector<uint8>();
	}
	size_t Best = Spare.size() - 1;
	for (size_t Index = 0; Index < Spare.size(); ++Index)
	{
		const size_t Capacity = Spare[Index].capacity();
		if (Capacity >= Room && (Spare[Best].capacity() < Room || Capacity < Spare[Best].capacity()))
		{
			Best = Index;
		}
	}
	std::vector<uint8> Buffer = std::move(Spare[Best]);
	Spare.erase(Spare.begin() + ptrdiff_t(Best));
	return Buffer;
}

void FNetReliableChannel::KeepSpare(std::vector<uint8>&& Bytes)
{
	// Both the number and the size of kept buffers are bounded. A buffer that is not kept stays
	// with the caller.
	if (Spare.size() < MaxSpareBuffers && Bytes.capacity() > 0 && Bytes.capacity() <= MaxSpareBytes)
	{
		Bytes.clear();
		Spare.push_back(std::move(Bytes));
	}
}

void FNetReliableChannel::CopyInto(std::vector<uint8>& Out, const uint8* Data, size_t Size)
{
	// Swaps the buffer only if a spare is large enough; otherwise the spares stay for others and
	// assign allocates.
	if (Out.capacity() < Size &&
		std::any_of(
			Spare.begin(), Spare.end(), [Size](const std::vector<uint8>& Kept) { return Kept.capacity() >= Size; }))
	{
		Out = TakeSpareBuffer(Size);
	}
	Out.assign(Data, Data + Size);
}

// The view points into Assembled, which the next ReceivePayload clears, so it must be used or
// copied before then.
void FNetReliableChannel::TakeAssembled(std::vector<FMessageView>& OutMessages)
{
	Assembled.push_back(std::move(Assembling));
	Assembling.clear();
	OutMessages.push_back(FMessageView{Assembled.back().data(), Assembled.back().size()});
}

void FNetReliableChannel::BuildPayloads(double Now, std::vector<std::vector<uint8>>& OutPayloads)
{
	// Starting at the current size appends new payloads after those already in the list.
	size_t Count = OutPayloads.size();
	BuildPayloads(Now, OutPayloads, Count, 0);
}

// Built counts the buffers in use; those beyond it are refilled before new ones are added. The
// first FrontBytes of each payload are left for the caller to fill.
void FNetReliableChannel::BuildPayloads(
	double Now, std::vector<std::vector<uint8>>& Buffers, size_t& Built, size_t FrontBytes)
{
	uint32 AckBits = 0;
	for (auto It = Received.upper_bound(NextExpected); It != Received.end() && It->first - NextExpected <= 32; ++It)
	{
		// Bit 0 stands for the fragment after NextExpected, as NextExpected itself is the one
		// missing. Expecting 10 while holding 11 and 13 gives binary 101.
		AckBits |= 1u << (It->first - NextExpected - 1);
	}

	// The payload being filled: written in place up to Used (FrontBytes in), its fragment count
	// patched when it is done. It is sized for the largest payload at the start (and for a fragment
	// larger than that, which goes alone) and cut to what was written at the end.
	std::vector<uint8>* Payload = nullptr;
	size_t Used = 0;
	uint32 Count = 0;
	const size_t Limit = Settings.MaxPayloadBytes;
	auto Start = [&](size_t FirstFragmentBytes)
	{
		if (Built == Buffers.size())
		{
			Buffers.emplace_back();
		}
		// Taken after emplace_back, which may move the buffers; Payload is therefore null or
		// points into the list as it now stands.
		Payload = &Buffers[Built++];
		const size_t Size = FrontBytes + std::max(Limit, PayloadHeaderBytes + FirstFragmentBytes);
		Payload->reserve(Size + PayloadHeadroomBytes);
		Payload->resize(Size);
		uint8* Out = Payload->data() + FrontBytes;
		Out = PutUInt32(Out, NextExpected);
		Out = PutUInt32(Out, AckBits);
		*Out = 0;
		Used = FrontBytes + PayloadHeaderBytes;
		Count = 0;
	};
	auto Finish = [&]()
	{
		Payload->resize(Used);
		if (Count < 0x80)
		{
			(*Payload)[FrontBytes + 8] = uint8(Count);
		}
		else
		{
			// A count of 200 needs two bytes, 0xC8 0x01: the first replaces the placeholder and
			// the second is inserted, pushing the fragments back by one.
			uint8 Encoded[10];
			const size_t Length = size_t(PutVarUInt(Encoded, Count) - Encoded);
			(*Payload)[FrontBytes + 8] = Encoded[0];
			Payload->insert(Payload->begin() + ptrdiff_t(FrontBytes) + 9, Encoded + 1, Encoded + Length);
		}
		Payload = nullptr;
		bAckOwed = false;
	};
	// Room left in the payload for one more fragment, counting the growth of the count.
	auto Free = [&]() -> size_t
	{
		const size_t Taken = Used - FrontBytes + VarUIntBytes(Count + 1) - 1;
		// A lone oversized fragment takes more than Limit; the result is then zero, not a wrapped
		// huge number.
		return Taken < Limit ? Limit - Taken : 0;
	};
	auto Append = [&](uint32 Sequence, const FFragment& Fragment)
	{
		uint8* Out = Payload->data() + Used;
		Out = PutUInt32(Out, Sequence);
		*Out++ = Fragment.bLast ? 1 : 0;
		Out = PutVarUInt(Out, Fragment.Bytes.size());
		if (!Fragment.Bytes.empty())
		{
			std::memcpy(Out, Fragment.Bytes.data(), Fragment.Bytes.size());
		}
		Used = size_t(Out - Payload->data()) + Fragment.Bytes.size();
		++Count;
	};

	// Fragments in flight that are due again.
	for (size_t Index = 0; Index < Outgoing.size(); ++Index)
	{
		FInFlight& InFlight = Outgoing[Index];
		FFragment& Fragment = InFlight.Fragment;
		// A negative LastSent is due at once. Resends come before new fragments, because the
		// oldest gap is what holds up the peer's delivery and this side's window.
		if (InFlight.bAcked || (Fragment.LastSent >= 0.0 && Now - Fragment.LastSent < Settings.ResendSeconds))
		{
			continue;
		}
		const size_t Needed = FragmentBytesOnWire(Fragment.Bytes.size());
		if (Payload && Count > 0 && Needed > Free())
		{
			Finish();
		}
		if (!Payload)
		{
			Start(Needed);
		}
		Append(InFlight.Sequence, Fragment);
		Fragment.LastSent = Now;
	}

	// New fragments, cut from the queued messages as far as the window allows.
	while (!Unsent.empty() && NextSequence < OldestUnacked + Settings.WindowFragments)
	{
		FUnsent& Next = Unsent.front();
		const size_t Remaining = Next.Bytes.size() - Next.Offset;
		size_t Take = std::min<size_t>(Remaining, Settings.FragmentBytes);
		if (!Payload)
		{
			Start(FragmentBytesOnWire(Take));
		}
		if (Count > 0 && FragmentBytesOnWire(Take) > Free())
		{
			const size_t Room = Free();
			const size_t Header = 4 + 1 + VarUIntBytes(Room);
			// A Room of 100 has a header of 6 and fits 94 bytes, so the message is cut there; a
			// Room of 60 fits only 54, so a new payload is started. Fits is below Take here, so
			// the cut stays inside the message.
			const size_t Fits = Room > Header ? Room - Header : 0;
			if (Fits >= MinSplitBytes)
			{
				Take = Fits;
			}
			else
			{
				Finish();
				Start(FragmentBytesOnWire(Take));
			}
		}
		FInFlight& InFlight = Outgoing.emplace_back();
		InFlight.Sequence = NextSequence++;
		FFragment& Fragment = InFlight.Fragment;
		const size_t NominalBefore = (Remaining + Settings.FragmentBytes - 1) / Settings.FragmentBytes;
		// An uncut message hands over its buffer without a copy. Remaining was read beforehand
		// because Next.Bytes can't be measured after the move.
		if (Take == Remaining && Next.Offset == 0)
		{
			Fragment.Bytes = std::move(Next.Bytes);
		}
		else
		{
			CopyInto(Fragment.Bytes, Next.Bytes.data() + Next.Offset, Take);
		}
		Next.Offset += Take;
		Fragment.bLast = Take == Remaining;
		const size_t NominalAfter = (Remaining - Take + Settings.FragmentBytes - 1) / Settings.FragmentBytes;
		// Keeps the estimate in step with odd cuts. With fragments of 1000, a message of 2500
		// counts as 3; cutting 700 leaves 1800, or 2, so one is taken off, while cutting 400
		// leaves 2100, still 3, so none is.
		UnsentFragments -= std::min(UnsentFragments, std::max<size_t>(NominalBefore, 1) - NominalAfter);
		if (Fragment.bLast)
		{
			// A message cut into fragments leaves its room to the next ones.
			KeepSpare(std::move(Next.Bytes));
			Unsent.pop_front();
		}
		++OutgoingLive;
		Append(InFlight.Sequence, Fragment);
		Fragment.LastSent = Now;
	}

	if (Payload)
	{
		Finish();
	}
	else if (bAckOwed)
	{
		// With no fragment to carry it, the acknowledgement goes out as a bare header with a count
		// of zero.
		Start(0);
		Finish();
	}
}

bool FNetReliableChannel::ReceivePayload(
	const uint8* Data, size_t Size, std::vector<std::vector<uint8>>& OutMessages, std::string& OutError)
{
	Views.clear();
	const bool bRead = ReceivePayload(Data, Size, Views, OutError);
	for (const FMessageView& View : Views)
	{
		// Messages completed before an error are handed over too, even though the result is false.
		OutMessages.emplace_back(View.Data, View.Data + View.Size);
	}
	Views.clear();
	return bRead;
}

// The views point into Data or into Assembled, so they last only as long as Data does and until
// the next call. Fragments are all parsed and checked before any acknowledgement or fragment is
// applied, so a malformed datagram leaves the sequence state as it was.
bool FNetReliableChannel::ReceivePayload(
	const uint8* Data, size_t Size, std::vector<FMessageView>& OutMessages, std::string& OutError)
{
	Assembled.clear();
	FNetReader Reader(Data, Size);
	const uint32 PeerExpects = Reader.ReadUInt32();
	const uint32 PeerAckBits = Reader.ReadUInt32();
	// The smallest fragment takes 6 bytes: 4 of sequence, 1 of flags and 1 of length.
	const uint32 Count = Reader.ReadCount(Settings.WindowFragments, 6);
	if (Reader.IsError())
	{
		OutError = Printf("malformed packet header (%s)", Reader.GetErrorReason());
		return false;
	}
	// Sequences are given as fragments are cut, and every cut one has gone out.
	if (PeerExpects > NextSequence)
	{
		OutError = "acknowledgement of a fragment that was never sent";
		return false;
	}

	Incoming.clear();
	Incoming.reserve(Count);
	for (uint32 Index = 0; Index < Count; ++Index)
	{
		FIncoming Fragment;
		Fragment.Sequence = Reader.ReadUInt32();
		const uint8 Flags = Reader.ReadUInt8();
		const uint64 Length = Reader.ReadVarUInt();
		if (Reader.IsError() || Length > Settings.FragmentBytes || Length > Reader.Remaining() || (Flags & ~1u) != 0)
		{
			OutError = "malformed fragment";
			return false;
		}
		Fragment.bLast = (Flags & 1u) != 0;
		Fragment.Size = size_t(Length);
		Fragment.Data = Reader.ReadView(Fragment.Size);
		// Only the upper end is checked; fragments below NextExpected are ordinary repeats and are
		// dropped later. A ReceiveWindow of zero means the window in Settings.
		if (Fragment.Sequence >= NextExpected + (ReceiveWindow ? ReceiveWindow : Settings.WindowFragments))
		{
			OutError = "fragment outside the receive window";
			return false;
		}
		Incoming.push_back(Fragment);
	}
	if (!Reader.AtEnd())
	{
		OutError = "trailing bytes after the fragments";
		return false;
	}

	// The whole datagram checked out; apply it.
	while (!Outgoing.empty() && Outgoing.front().Sequence < PeerExpects)
	{
		// OutgoingLive was already lowered for a fragment acknowledged earlier by a bit.
		OutgoingLive -= Outgoing.front().bAcked ? 0 : 1;
		KeepSpare(std::move(Outgoing.front().Fragment.Bytes));
		Outgoing.pop_front();
	}
	for (uint32 Bit = 0; Bit < 32 && !Outgoing.empty(); ++Bit)
	{
		const uint32 Sequence = PeerExpects + 1 + Bit;
		const uint32 Front = Outgoing.front().Sequence;
		if (!(PeerAckBits & (1u << Bit)) || Sequence < Front || Sequence - Front >= Outgoing.size())
		{
			continue;
		}
		// Sequences in Outgoing are consecutive, so the distance from the front is the index: with
		// 10 in front, 13 is at 3. That is why a fragment acknowledged out of order stays as an
		// empty entry until it reaches the front.
		FInFlight& InFlight = Outgoing[Sequence - Front];
		if (InFlight.Sequence == Sequence && !InFlight.bAcked)
		{
			InFlight.bAcked = true;
			KeepSpare(std::move(InFlight.Fragment.Bytes));
			InFlight.Fragment = FFragment();
			--OutgoingLive;
		}
	}
	while (!Outgoing.empty() && Outgoing.front().bAcked)
	{
		Outgoing.pop_front();
	}
	OldestUnacked = Outgoing.empty() ? NextSequence : Outgoing.front().Sequence;

	const uint32 Limit = ReceiveMessageLimit ? ReceiveMessageLimit
		: Settings.MaxReceiveMessageBytes    ? Settings.MaxReceiveMessageBytes
											 : Settings.MaxMessageBytes;
	for (const FIncoming& Fragment : Incoming)
	{
		// Owed for repeats as well: the peer sends again when our acknowledgement was lost, and
		// would go on doing so without a new one.
		bAckOwed = true;
		if (Fragment.Sequence < NextExpected || Received.count(Fragment.Sequence))
		{
			continue;
		}
		// The next one in order with nothing held back (the usual case): taken at once, as the
		// loop below would take it, without a stop in the held set.
		if (Fragment.Sequence == NextExpected && Received.empty() && Assembling.size() + Fragment.Size <= Limit)
		{
			if (Fragment.bLast && Assembling.empty())
			{
				// A message in a single fragment is passed on as a view of the datagram, with no
				// copy.
				OutMessages.push_back(FMessageView{Fragment.Data, Fragment.Size});
			}
			else
			{
				Assembling.insert(Assembling.end(), Fragment.Data, Fragment.Data + Fragment.Size);
				if (Fragment.bLast)
				{
					TakeAssembled(OutMessages);
				}
			}
			++NextExpected;
			continue;
		}
		// Also reached by the expected fragment when others are held or when it would exceed
		// Limit; the loop below then joins it or reports the error.
		FFragment& Held = Received[Fragment.Sequence];
		CopyInto(Held.Bytes, Fragment.Data, Fragment.Size);
		Held.bLast = Fragment.bLast;
		Held.LastSent = 0.0;
	}
	while (true)
	{
		// Runs until the next gap: with 6 and 7 held, the arrival of 5 delivers all three and
		// leaves NextExpected at 8.
		const auto Next = Received.find(NextExpected);
		if (Next == Received.end())
		{
			break;
		}
		if (Assembling.size() + Next->second.Bytes.size() > Limit)
		{
			OutError = "message larger than the limit";
			return false;
		}
		Assembling.insert(Assembling.end(), Next->second.Bytes.begin(), Next->second.Bytes.end());
		if (Next->second.bLast)
		{
			TakeAssembled(OutMessages);
		}
		KeepSpare(std::move(Next->second.Bytes));
		Received.erase(Next);
		++NextExpected;
	}
	return true;
}
