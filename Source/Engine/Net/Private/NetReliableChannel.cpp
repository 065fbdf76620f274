#include "Net/NetReliableChannel.h"

#include "Core/Format.h"
#include "Net/NetSerialization.h"

namespace
{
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

void AppendVarUInt(std::vector<uint8>& Out, uint64 Value)
{
	while (Value >= 0x80)
	{
		Out.push_back(uint8(Value & 0x7F) | 0x80);
		Value >>= 7;
	}
	Out.push_back(uint8(Value));
}

// Little-endian, as FNetWriter writes it.
void AppendUInt32(std::vector<uint8>& Out, uint32 Value)
{
	const uint8 Bytes[4] = {uint8(Value), uint8(Value >> 8), uint8(Value >> 16), uint8(Value >> 24)};
	Out.insert(Out.end(), Bytes, Bytes + 4);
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

bool FNetReliableChannel::QueueMessage(std::vector<uint8>&& Message)
{
	if (Message.size() > Settings.MaxMessageBytes)
	{
		return false;
	}
	BytesQueued += Message.size();
	UnsentFragments += std::max<size_t>(1, (Message.size() + Settings.FragmentBytes - 1) / Settings.FragmentBytes);
	Unsent.push_back(FUnsent{std::move(Message), 0});
	return true;
}

void FNetReliableChannel::BuildPayloads(double Now, std::vector<std::vector<uint8>>& OutPayloads)
{
	uint32 AckBits = 0;
	for (auto It = Received.upper_bound(NextExpected); It != Received.end() && It->first - NextExpected <= 32; ++It)
	{
		AckBits |= 1u << (It->first - NextExpected - 1);
	}

	// The payload being filled: written in place, its fragment count patched when it is done.
	std::vector<uint8>* Payload = nullptr;
	uint32 Count = 0;
	const size_t Limit = Settings.MaxPayloadBytes;
	auto Start = [&]()
	{
		Payload = &OutPayloads.emplace_back();
		Payload->reserve(Limit + PayloadHeadroomBytes);
		AppendUInt32(*Payload, NextExpected);
		AppendUInt32(*Payload, AckBits);
		Payload->push_back(0);
		Count = 0;
	};
	auto Finish = [&]()
	{
		if (Count < 0x80)
		{
			(*Payload)[8] = uint8(Count);
		}
		else
		{
			std::vector<uint8> Encoded;
			AppendVarUInt(Encoded, Count);
			(*Payload)[8] = Encoded[0];
			Payload->insert(Payload->begin() + 9, Encoded.begin() + 1, Encoded.end());
		}
		Payload = nullptr;
		bAckOwed = false;
	};
	// Room left in the payload for one more fragment, counting the growth of the count.
	auto Free = [&]() -> size_t
	{
		const size_t Used = Payload->size() + VarUIntBytes(Count + 1) - 1;
		return Used < Limit ? Limit - Used : 0;
	};
	auto Append = [&](uint32 Sequence, const FFragment& Fragment)
	{
		AppendUInt32(*Payload, Sequence);
		Payload->push_back(Fragment.bLast ? 1 : 0);
		AppendVarUInt(*Payload, Fragment.Bytes.size());
		Payload->insert(Payload->end(), Fragment.Bytes.begin(), Fragment.Bytes.end());
		++Count;
	};

	// Fragments in flight that are due again.
	for (FInFlight& InFlight : Outgoing)
	{
		FFragment& Fragment = InFlight.Fragment;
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
			Start();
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
			Start();
		}
		if (Count > 0 && FragmentBytesOnWire(Take) > Free())
		{
			const size_t Room = Free();
			const size_t Header = 4 + 1 + VarUIntBytes(Room);
			const size_t Fits = Room > Header ? Room - Header : 0;
			if (Fits >= MinSplitBytes)
			{
				Take = Fits;
			}
			else
			{
				Finish();
				Start();
			}
		}
		FInFlight& InFlight = Outgoing.emplace_back();
		InFlight.Sequence = NextSequence++;
		FFragment& Fragment = InFlight.Fragment;
		const size_t NominalBefore = (Remaining + Settings.FragmentBytes - 1) / Settings.FragmentBytes;
		if (Take == Remaining && Next.Offset == 0)
		{
			Fragment.Bytes = std::move(Next.Bytes);
		}
		else
		{
			Fragment.Bytes.assign(Next.Bytes.begin() + Next.Offset, Next.Bytes.begin() + Next.Offset + Take);
		}
		Next.Offset += Take;
		Fragment.bLast = Take == Remaining;
		const size_t NominalAfter = (Remaining - Take + Settings.FragmentBytes - 1) / Settings.FragmentBytes;
		UnsentFragments -= std::min(UnsentFragments, std::max<size_t>(NominalBefore, 1) - NominalAfter);
		if (Fragment.bLast)
		{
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
		Start();
		Finish();
	}
}

bool FNetReliableChannel::ReceivePayload(
	const uint8* Data, size_t Size, std::vector<std::vector<uint8>>& OutMessages, std::string& OutError)
{
	FNetReader Reader(Data, Size);
	const uint32 PeerExpects = Reader.ReadUInt32();
	const uint32 PeerAckBits = Reader.ReadUInt32();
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
		OutgoingLive -= Outgoing.front().bAcked ? 0 : 1;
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
		FInFlight& InFlight = Outgoing[Sequence - Front];
		if (InFlight.Sequence == Sequence && !InFlight.bAcked)
		{
			InFlight.bAcked = true;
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
				OutMessages.emplace_back(Fragment.Data, Fragment.Data + Fragment.Size);
			}
			else
			{
				Assembling.insert(Assembling.end(), Fragment.Data, Fragment.Data + Fragment.Size);
				if (Fragment.bLast)
				{
					OutMessages.push_back(std::move(Assembling));
					Assembling.clear();
				}
			}
			++NextExpected;
			continue;
		}
		Received.emplace(Fragment.Sequence,
			FFragment{std::vector<uint8>(Fragment.Data, Fragment.Data + Fragment.Size), Fragment.bLast, 0.0});
	}
	while (true)
	{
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
			OutMessages.push_back(std::move(Assembling));
			Assembling.clear();
		}
		Received.erase(Next);
		++NextExpected;
	}
	return true;
}
