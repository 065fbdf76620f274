#include "Net/NetReliableChannel.h"

#include "Core/Format.h"
#include "Net/NetSerialization.h"

bool FNetReliableChannel::QueueMessage(const std::vector<uint8>& Message)
{
	if (Message.size() > Settings.MaxMessageBytes)
	{
		return false;
	}
	size_t Offset = 0;
	do
	{
		const size_t Count = std::min<size_t>(Settings.FragmentBytes, Message.size() - Offset);
		FFragment Fragment;
		Fragment.Bytes.assign(Message.begin() + Offset, Message.begin() + Offset + Count);
		Offset += Count;
		Fragment.bLast = Offset >= Message.size();
		Unsent.emplace_back(NextSequence++, std::move(Fragment));
	} while (Offset < Message.size());
	BytesQueued += Message.size();
	return true;
}

bool FNetReliableChannel::QueueMessage(std::vector<uint8>&& Message)
{
	if (Message.size() > Settings.FragmentBytes || Message.empty())
	{
		return QueueMessage(static_cast<const std::vector<uint8>&>(Message));
	}
	BytesQueued += Message.size();
	FFragment Fragment;
	Fragment.Bytes = std::move(Message);
	Fragment.bLast = true;
	Unsent.emplace_back(NextSequence++, std::move(Fragment));
	return true;
}

void FNetReliableChannel::BuildPayloads(double Now, std::vector<std::vector<uint8>>& OutPayloads)
{
	// Fragments allowed into flight by the window.
	while (!Unsent.empty() && Unsent.front().first < OldestUnacked + Settings.WindowFragments)
	{
		Outgoing.push_back(FInFlight{Unsent.front().first, false, std::move(Unsent.front().second)});
		++OutgoingLive;
		Unsent.pop_front();
	}

	uint32 AckBits = 0;
	for (uint32 Bit = 0; Bit < 32; ++Bit)
	{
		if (Received.count(NextExpected + 1 + Bit))
		{
			AckBits |= 1u << Bit;
		}
	}

	auto StartPayload = [&](FNetWriter& Writer)
	{
		Writer.Reset();
		Writer.WriteUInt32(NextExpected);
		Writer.WriteUInt32(AckBits);
	};

	FNetWriter Body;
	FNetWriter Writer;
	uint32 Count = 0;
	auto FlushPayload = [&]()
	{
		StartPayload(Writer);
		Writer.WriteVarUInt(Count);
		Writer.WriteBytes(Body.GetBytes().data(), Body.Num());
		OutPayloads.push_back(std::move(Writer.GetMutableBytes()));
		Body.Reset();
		Count = 0;
		bAckOwed = false;
	};

	// 8 bytes of acks and up to 5 of count ahead of the fragments.
	const size_t Room = Settings.MaxPayloadBytes - 13;
	for (FInFlight& InFlight : Outgoing)
	{
		if (InFlight.bAcked)
		{
			continue;
		}
		const uint32 Sequence = InFlight.Sequence;
		FFragment& Fragment = InFlight.Fragment;
		if (Fragment.LastSent >= 0.0 && Now - Fragment.LastSent < Settings.ResendSeconds)
		{
			continue;
		}
		const size_t Needed = 4 + 1 + 5 + Fragment.Bytes.size();
		if (Body.Num() + Needed > Room && Count > 0)
		{
			FlushPayload();
		}
		Body.WriteUInt32(Sequence);
		Body.WriteUInt8(Fragment.bLast ? 1 : 0);
		Body.WriteVarUInt(Fragment.Bytes.size());
		Body.WriteBytes(Fragment.Bytes.data(), Fragment.Bytes.size());
		Fragment.LastSent = Now;
		++Count;
	}
	if (Count > 0 || bAckOwed)
	{
		FlushPayload();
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
	const uint32 SentUpTo = Unsent.empty() ? NextSequence : Unsent.front().first;
	if (PeerExpects > SentUpTo)
	{
		OutError = "acknowledgement of a fragment that was never sent";
		return false;
	}

	struct FIncoming
	{
		uint32 Sequence;
		bool bLast;
		std::vector<uint8> Bytes;
	};
	std::vector<FIncoming> Incoming;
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
		Fragment.Bytes.resize(size_t(Length));
		Reader.ReadBytes(Fragment.Bytes.data(), Fragment.Bytes.size());
		if (Fragment.Sequence >= NextExpected + (ReceiveWindow ? ReceiveWindow : Settings.WindowFragments))
		{
			OutError = "fragment outside the receive window";
			return false;
		}
		Incoming.push_back(std::move(Fragment));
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
	OldestUnacked =
		Outgoing.empty() ? (Unsent.empty() ? NextSequence : Unsent.front().first) : Outgoing.front().Sequence;

	const uint32 Limit = ReceiveMessageLimit ? ReceiveMessageLimit
		: Settings.MaxReceiveMessageBytes    ? Settings.MaxReceiveMessageBytes
											 : Settings.MaxMessageBytes;
	for (FIncoming& Fragment : Incoming)
	{
		bAckOwed = true;
		if (Fragment.Sequence < NextExpected || Received.count(Fragment.Sequence))
		{
			continue;
		}
		// The next one in order with nothing held back (the usual case): taken at once, as the
		// loop below would take it, without a stop in the held set.
		if (Fragment.Sequence == NextExpected && Received.empty() && Assembling.size() + Fragment.Bytes.size() <= Limit)
		{
			if (Fragment.bLast && Assembling.empty())
			{
				OutMessages.push_back(std::move(Fragment.Bytes));
			}
			else
			{
				Assembling.insert(Assembling.end(), Fragment.Bytes.begin(), Fragment.Bytes.end());
				if (Fragment.bLast)
				{
					OutMessages.push_back(std::move(Assembling));
					Assembling.clear();
				}
			}
			++NextExpected;
			continue;
		}
		Received.emplace(Fragment.Sequence, FFragment{std::move(Fragment.Bytes), Fragment.bLast, 0.0});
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
