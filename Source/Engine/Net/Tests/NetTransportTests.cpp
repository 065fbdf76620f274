/*
 * Exercises the networking layers one at a time: bounds-checked reading and writing, the reliable
 * channel, the cipher, and the UDP transport. Channel tests push payloads through a loopback
 * network whose clock moves only with Advance, so loss and delay cost no real waiting. UDP tests
 * use real sockets on one machine and loop against a wall-clock deadline, polling and flushing the
 * server and its peers in turn, because a connection comes up only while both ends are serviced.
 * Poll adds to the event list it is given, so a list that is reused has to be cleared between
 * polls.
 */
#include "Net/LoopbackTransport.h"
#include "Net/NetCipher.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetSerialization.h"
#include "Net/NetTransport.h"
#include "Net/TestSupport/ForgedRequests.h"

#include "Core/DateTime.h"
#include "Core/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>

namespace
{
// The content follows from the index alone, so a receiver can rebuild the expected message without
// keeping the sent one. Index 0 gives 0 bytes, index 7 gives 2779, and index 8 wraps to 3176 -
// 3000 = 176.
std::vector<uint8> MakeMessage(uint32 Index)
{
	// Sizes from empty to several fragments.
	std::vector<uint8> Message((Index * 397) % 3000);
	for (size_t Byte = 0; Byte < Message.size(); ++Byte)
	{
		// The cast wraps at 256, and starting from the index makes neighbouring messages differ in
		// content as well as length.
		Message[Byte] = uint8(Index + Byte);
	}
	return Message;
}

// Moves every due payload of one side through the lossy network to the other side.
void Pump(FNetReliableChannel& From, FLoopbackTransport& FromTransport, FNetConnectionId Connection, double Now)
{
	std::vector<std::vector<uint8>> Payloads;
	// What is due depends on Now: fragments that stay unacknowledged are built again on a later
	// call, which is how a dropped payload gets through in the end.
	From.BuildPayloads(Now, Payloads);
	for (const auto& Payload : Payloads)
	{
		// The channel has to leave room for the cipher's overhead, since a sealed payload must
		// still fit one datagram. A failed ASSERT returns from this helper only; the calling test
		// runs on.
		ASSERT_LE(Payload.size() + FNetCipher::Overhead, INetTransport::MaxDatagramBytes);
		// The result of Send is ignored because recovering from loss is the channel's job.
		FromTransport.Send(Connection, Payload);
	}
}

// One round of a player's transport beside a flood: true once its connection came up.
bool PollPlayer(INetTransport& Player, FNetConnectionId PlayerSide)
{
	std::vector<FNetTransportEvent> Events;
	Player.Poll(Events);
	bool bConnected = false;
	for (const FNetTransportEvent& Happened : Events)
	{
		// Matching the handle keeps another connection's event from counting as the player's.
		bConnected |= Happened.Type == FNetTransportEvent::EType::Connected && Happened.Connection == PlayerSide;
	}
	Player.Flush();
	return bConnected;
}
} // namespace

// Values must come back in the order they were written. After the first bad read the reader
// reports an error instead of reading past its bytes.
TEST(NetSerialization, ReaderStopsAtEveryBound)
{
	FNetWriter Writer;
	Writer.WriteString("abc");
	Writer.WriteVarUInt(300);
	Writer.WriteInt64(-5);
	FNetReader Reader(Writer.GetBytes());
	EXPECT_EQ(Reader.ReadString(), "abc");
	EXPECT_EQ(Reader.ReadVarUInt(), 300u);
	EXPECT_EQ(Reader.ReadInt64(), -5);
	EXPECT_TRUE(Reader.AtEnd());
	// Reading past the end yields zero, which looks like a real value, so callers must check
	// IsError before trusting a result.
	EXPECT_EQ(Reader.ReadUInt32(), 0u);
	EXPECT_TRUE(Reader.IsError());

	struct FCase
	{
		std::vector<uint8> Bytes;
		const char* What;
	};
	// Each entry breaks one bound. 0x05 announces five characters but two follow. Nine 0xFF bytes
	// already fill 63 bits, so the tenth may add only one more, not seven. Both 0x80 bytes promise
	// a further byte. 0x10 announces 16 elements with a single byte left.
	const FCase Cases[] = {
		{{0x05, 'a', 'b'}, "string longer than the packet"},
		{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, "varint beyond 64 bits"},
		{{0x80, 0x80}, "unterminated varint"},
		{{0x02}, "invalid boolean"},
		{{0x10, 0x00}, "count larger than the remaining bytes"},
	};
	for (const FCase& Case : Cases)
	{
		FNetReader Bad(Case.Bytes);
		// The shape of the bytes picks the read to try: a lone byte is read as a boolean, a first
		// byte of 0x10 as a count, 0x05 as a string, and the rest as a varint. A new case must fit
		// this scheme or extend it.
		if (Case.Bytes.size() == 1)
		{
			Bad.ReadBool();
		}
		else if (Case.Bytes[0] == 0x10)
		{
			// 16 is well under the limit of 1000, so the refusal has to come from the remaining
			// bytes.
			Bad.ReadCount(1000, 1);
		}
		else if (Case.Bytes[0] == 0x05)
		{
			Bad.ReadString();
		}
		else
		{
			Bad.ReadVarUInt();
		}
		EXPECT_TRUE(Bad.IsError()) << Case.What;
	}
	FNetWriter Long;
	Long.WriteString(std::string(100, 'x'));
	FNetReader Limited(Long.GetBytes());
	// The string is intact but one character over the caller's limit; it is refused whole, not
	// shortened to 99.
	EXPECT_EQ(Limited.ReadString(99), "");
	EXPECT_TRUE(Limited.IsError());
}

// The sender's messages go one way and the receiver's acknowledgements come back through the same
// lossy network, until both sides have nothing left to do.
TEST(NetReliableChannel, DeliversInOrderOnceUnderLossAndReordering)
{
	auto Network = FLoopbackNetwork::Create(7);
	auto Server = Network->CreateTransport();
	auto Client = Network->CreateTransport();
	ASSERT_TRUE(Server->Listen(0));
	const FNetConnectionId ClientSide = Client->Connect("loopback", Server->GetListenPort());
	std::vector<FNetTransportEvent> Events;
	Server->Poll(Events);
	Client->Poll(Events);
	ASSERT_EQ(Events.size(), 2u);
	// The server was polled first, so the first event is its own; the client's Connected event
	// follows.
	const FNetConnectionId ServerSide = Events[0].Connection;

	// Set only after both ends are connected, so the single poll above is enough to see the two
	// Connected events.
	Network->SetConditions(0.03, 0.05, 0.25f);
	FNetReliableChannel Sender;
	FNetReliableChannel Receiver;
	const uint32 MessageCount = 300;
	for (uint32 Index = 0; Index < MessageCount; ++Index)
	{
		ASSERT_TRUE(Sender.QueueMessage(MakeMessage(Index)));
	}
	std::vector<std::vector<uint8>> Delivered;
	// Delivery alone does not end the loop: the last acknowledgements may be lost too, and the
	// sender must learn that everything arrived. The limit of 4000 steps is 40 seconds of
	// simulated time.
	for (int32 Step = 0; Step < 4000 && (Delivered.size() < MessageCount || Sender.HasUnacknowledged()); ++Step)
	{
		const double Now = Step * 0.01;
		Pump(Sender, *Client, ClientSide, Now);
		// The receiver queues no messages, so its payloads carry acknowledgements only.
		Pump(Receiver, *Server, ServerSide, Now);
		Network->Advance(0.01);
		Events.clear();
		Server->Poll(Events);
		for (const auto& Event : Events)
		{
			// Read in place: each message as it lies in the payload or, cut into fragments, in the
			// channel's buffer until the next payload.
			std::vector<FNetReliableChannel::FMessageView> Views;
			std::string Error;
			ASSERT_TRUE(Receiver.ReceivePayload(Event.Data.data(), Event.Data.size(), Views, Error)) << Error;
			for (const FNetReliableChannel::FMessageView& View : Views)
			{
				// Copied at once, because a view does not outlive the next payload or the clearing
				// of Events.
				Delivered.emplace_back(View.Data, View.Data + View.Size);
			}
		}
		Events.clear();
		Client->Poll(Events);
		for (const auto& Event : Events)
		{
			std::vector<std::vector<uint8>> None;
			std::string Error;
			ASSERT_TRUE(Sender.ReceivePayload(Event.Data.data(), Event.Data.size(), None, Error)) << Error;
			EXPECT_TRUE(None.empty());
		}
	}
	// Guards the test itself: without real losses, the checks below would pass without any
	// resending.
	EXPECT_GT(Network->GetDropped(), 100);
	ASSERT_EQ(Delivered.size(), MessageCount);
	for (uint32 Index = 0; Index < MessageCount; ++Index)
	{
		// Together with the equal count, a match at each index rules out gaps, duplicates and
		// swapped messages.
		EXPECT_EQ(Delivered[Index], MakeMessage(Index)) << Index;
	}
	EXPECT_FALSE(Sender.HasUnacknowledged());
}

TEST(NetReliableChannel, PacksManySmallMessagesAndCutsLargeOnesAcrossPayloads)
{
	// Tiny messages put more than 127 fragments in one payload (a two-byte count); large ones are
	// cut where a payload is full.
	FNetReliableChannel Sender;
	FNetReliableChannel Receiver;
	std::vector<std::vector<uint8>> Sent;
	for (uint32 Index = 0; Index < 400; ++Index)
	{
		// Indexes 199 and 399 are 2500 bytes long; the others cycle through 0, 1 and 2 bytes, so
		// empty messages must survive packing as well.
		Sent.push_back(std::vector<uint8>(Index % 200 == 199 ? 2500 : Index % 3, uint8(Index)));
		ASSERT_TRUE(Sender.QueueMessage(Sent.back()));
	}
	std::vector<std::vector<uint8>> Payloads;
	// A single call without any acknowledgement must hand out all 400 messages, since nothing is
	// built again later.
	Sender.BuildPayloads(0.0, Payloads);
	std::vector<std::vector<uint8>> Delivered;
	for (const std::vector<uint8>& Payload : Payloads)
	{
		ASSERT_LE(Payload.size() + FNetCipher::Overhead, INetTransport::MaxDatagramBytes);
		std::string Error;
		ASSERT_TRUE(Receiver.ReceivePayload(Payload.data(), Payload.size(), Delivered, Error)) << Error;
	}
	// Two 32-bit fields fill bytes 0 to 7, so the varint count starts at byte 8. Its high bit is
	// set only when a second byte follows, that is, from 128 fragments on.
	EXPECT_NE(Payloads.front()[8] & 0x80, 0) << "the first payload holds more than 127 fragments";
	EXPECT_EQ(Delivered, Sent);
}

TEST(NetReliableChannel, RefusesMalformedPayloads)
{
	// Writes a payload by hand with at most one fragment. Length is what the fragment claims and
	// Actual is what really follows, so the two can disagree; Count can likewise promise more
	// fragments than are written.
	auto Build = [](uint32 Expects, uint32 Count, uint32 Sequence, uint8 Flags, uint64 Length, size_t Actual)
	{
		FNetWriter Writer;
		Writer.WriteUInt32(Expects);
		Writer.WriteUInt32(0);
		Writer.WriteVarUInt(Count);
		if (Count)
		{
			Writer.WriteUInt32(Sequence);
			Writer.WriteUInt8(Flags);
			Writer.WriteVarUInt(Length);
			Writer.WriteBytes(std::vector<uint8>(Actual, 1).data(), Actual);
		}
		return Writer.GetBytes();
	};
	struct FCase
	{
		std::vector<uint8> Payload;
		const char* What;
	};
	// Build(0, 1, 0, 1, 1, 1) is the well-formed shape, and the built cases depart from it. A
	// fresh channel has sent nothing, so expecting fragment 5 acknowledges fragments that never
	// existed.
	const FCase Cases[] = {
		{{1, 2, 3}, "truncated header"},
		{Build(5, 0, 0, 0, 0, 0), "ack of a fragment never sent"},
		{Build(0, 1, 0, 1, 10, 4), "fragment longer than the packet"},
		{Build(0, 1, 0, 1, 5000, 0), "fragment longer than the limit"},
		{Build(0, 1, 100000, 1, 1, 1), "fragment outside the window"},
		{Build(0, 1, 0, 0x81, 1, 1), "unknown flags"},
		{Build(0, 3, 0, 1, 1, 1), "count beyond the bytes"},
	};
	for (const FCase& Case : Cases)
	{
		// A new channel per case keeps one refusal from influencing the next. A refused payload
		// must give a reason and deliver no message.
		FNetReliableChannel Channel;
		std::vector<std::vector<uint8>> Messages;
		std::string Error;
		EXPECT_FALSE(Channel.ReceivePayload(Case.Payload.data(), Case.Payload.size(), Messages, Error)) << Case.What;
		EXPECT_FALSE(Error.empty()) << Case.What;
		EXPECT_TRUE(Messages.empty()) << Case.What;
	}
	std::vector<uint8> Trailing = Build(0, 1, 0, 1, 1, 1);
	// The fragment before it is valid, so the one leftover byte alone must cause the refusal.
	Trailing.push_back(9);
	FNetReliableChannel Channel;
	std::vector<std::vector<uint8>> Messages;
	std::string Error;
	EXPECT_FALSE(Channel.ReceivePayload(Trailing.data(), Trailing.size(), Messages, Error));
}

// Server and Client share key and id, while Stranger shares only the key. The last argument of
// Open says whether a sealed payload is required.
TEST(NetCipher, SealsAndRefusesForgeries)
{
	FNetCipher Server;
	FNetCipher Client;
	FNetCipher Stranger;
	const std::vector<uint8> Key(16, 0x42);
	// One byte short of the 16 that the next lines use; a key of the wrong length must be
	// reported, not padded.
	EXPECT_FALSE(Server.SetKey(std::vector<uint8>(15, 1), "id"));
	ASSERT_TRUE(Server.SetKey(Key, "ticket-1"));
	ASSERT_TRUE(Client.SetKey(Key, "ticket-1"));
	ASSERT_TRUE(Stranger.SetKey(Key, "ticket-2"));

	const std::vector<uint8> Payload = {1, 2, 3, 4, 5};
	const std::vector<uint8> Sealed = Client.Seal(Payload);
	EXPECT_EQ(Sealed.size(), Payload.size() + FNetCipher::Overhead);
	std::vector<uint8> Opened;
	ASSERT_TRUE(Server.Open(Sealed.data(), Sealed.size(), Opened, true));
	EXPECT_EQ(Opened, Payload);
	// Sealing the same bytes twice must not give the same result, so the output depends on more
	// than key, id and payload.
	EXPECT_NE(Client.Seal(Payload), Sealed);

	EXPECT_FALSE(Stranger.Open(Sealed.data(), Sealed.size(), Opened, true));
	// Flips one bit in each byte in turn, so the overhead bytes are covered as well as the
	// payload.
	for (size_t Index = 0; Index < Sealed.size(); ++Index)
	{
		std::vector<uint8> Tampered = Sealed;
		Tampered[Index] ^= 0x01;
		EXPECT_FALSE(Server.Open(Tampered.data(), Tampered.size(), Opened, true)) << Index;
	}
	EXPECT_FALSE(Server.Open(Sealed.data(), 10, Opened, true));

	// A cipher without a key seals to a plain form. A keyed cipher takes it only when sealing is
	// not required, and a keyless one cannot open sealed bytes either way.
	const std::vector<uint8> Plain = FNetCipher().Seal(Payload);
	EXPECT_FALSE(Server.Open(Plain.data(), Plain.size(), Opened, true));
	EXPECT_TRUE(Server.Open(Plain.data(), Plain.size(), Opened, false));
	EXPECT_FALSE(FNetCipher().Open(Sealed.data(), Sealed.size(), Opened, false));

	// Sealed around a payload that lies behind the room of its front, a full-sized payload opens to
	// the same bytes, plain or sealed, also where it lies.
	std::vector<uint8> Large(1331);
	for (size_t Index = 0; Index < Large.size(); ++Index)
	{
		Large[Index] = uint8(Index * 7);
	}
	auto WithFront = [&Large](const FNetCipher& Cipher)
	{
		// The front is filled with 0xEE rather than zeros, so a front byte that SealFront fails to
		// write shows up in the comparison with Seal below.
		std::vector<uint8> Buffer(Cipher.FrontBytes(), 0xEE);
		Buffer.insert(Buffer.end(), Large.begin(), Large.end());
		Cipher.SealFront(Buffer);
		return Buffer;
	};
	std::vector<uint8> InPlace = WithFront(Client);
	EXPECT_EQ(InPlace.size(), Large.size() + FNetCipher::Overhead);
	// The copying Open goes first because it leaves the buffer as it was; OpenInPlace works inside
	// the buffer, so InPlace should not be relied on as sealed data afterwards.
	ASSERT_TRUE(Server.Open(InPlace.data(), InPlace.size(), Opened, true));
	EXPECT_EQ(Opened, Large);
	const uint8* Where = nullptr;
	size_t Size = 0;
	ASSERT_TRUE(Server.OpenInPlace(InPlace.data(), InPlace.size(), Where, Size, true));
	EXPECT_EQ(std::vector<uint8>(Where, Where + Size), Large);
	EXPECT_EQ(WithFront(FNetCipher()), FNetCipher().Seal(Large));
	std::vector<uint8> Forged = WithFront(Client);
	Forged[30] ^= 0x01;
	EXPECT_FALSE(Server.OpenInPlace(Forged.data(), Forged.size(), Where, Size, true));
	// Where still pointed into InPlace from the successful call, so null here shows that a refusal
	// clears it.
	EXPECT_EQ(Where, nullptr);
	std::vector<uint8> PlainCopy = Plain;
	EXPECT_FALSE(Server.OpenInPlace(PlainCopy.data(), PlainCopy.size(), Where, Size, true));
}

TEST(NetUdpTransport, ConnectsAndCarriesDatagramsOnLoopback)
{
	auto Server = CreateUdpTransport();
	auto Client = CreateUdpTransport();
	// Port 0 lets the system choose a free port, so parallel test runs do not collide; the real
	// one is read back for the client.
	ASSERT_TRUE(Server->Listen(0));
	ASSERT_NE(Server->GetListenPort(), 0);
	// A valid handle means only that the attempt has started. The Connected event, awaited below,
	// tells when sending makes sense.
	const FNetConnectionId ClientSide = Client->Connect("127.0.0.1", Server->GetListenPort());
	ASSERT_NE(ClientSide, InvalidNetConnection);

	FNetConnectionId ServerSide = InvalidNetConnection;
	bool bClientConnected = false;
	std::vector<uint8> Received;
	const double Deadline = FPlatformTime::Seconds() + 10.0;
	bool bSent = false;
	while (FPlatformTime::Seconds() < Deadline && Received.empty())
	{
		std::vector<FNetTransportEvent> Events;
		Server->Poll(Events);
		for (const auto& Event : Events)
		{
			if (Event.Type == FNetTransportEvent::EType::Connected)
			{
				ServerSide = Event.Connection;
			}
			else if (Event.Type == FNetTransportEvent::EType::Received)
			{
				Received = Event.Data;
			}
		}
		Events.clear();
		Client->Poll(Events);
		for (const auto& Event : Events)
		{
			bClientConnected |= Event.Type == FNetTransportEvent::EType::Connected && Event.Connection == ClientSide;
		}
		if (bClientConnected && !bSent)
		{
			// One byte over the limit is refused by Send itself, and the connection must stay
			// usable for the small datagram that follows.
			EXPECT_FALSE(Client->Send(ClientSide, std::vector<uint8>(INetTransport::MaxDatagramBytes + 1)));
			// If this send fails, bSent stays false and the next round tries again.
			bSent = Client->Send(ClientSide, {7, 8, 9});
			Client->Flush();
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_NE(ServerSide, InvalidNetConnection);
	EXPECT_EQ(Received, (std::vector<uint8>{7, 8, 9}));
}

// Connection requests without the server's cookie, as forged addresses send them, get no peer at
// all; those of one address that has its cookies (32 of them, more than its share) get that address
// a few peers, not all of them. A player from another address still connects meanwhile.
TEST(NetUdpTransport, RequestsWithoutACookieGetNoPeerAndOneAddressOnlyItsShare)
{
	auto Server = CreateUdpTransport();
	ASSERT_TRUE(Server->Listen(0));
	FForgedRequests Forged(20, 0);
	std::vector<std::unique_ptr<INetTransport>> Greedy;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Greedy.push_back(CreateUdpTransport("127.0.1.2"));
		for (int32 Connection = 0; Connection < 8; ++Connection)
		{
			// Machines that do not offer the second loopback address skip the test, since without
			// it there is no separate address to measure a share for.
			if (Greedy.back()->Connect("127.0.0.1", Server->GetListenPort()) == InvalidNetConnection)
			{
				GTEST_SKIP() << "cannot bind 127.0.1.2";
			}
		}
	}

	auto Player = CreateUdpTransport();
	std::map<std::string, int32> ServerPeers;
	bool bPlayerConnected = false;
	FNetConnectionId PlayerSide = InvalidNetConnection;
	const double Start = FPlatformTime::Seconds();
	// A second at least, so that the greedy address gets every peer it may have.
	auto Done = [&]
	{
		return bPlayerConnected && ServerPeers.count("127.0.0.1") && FPlatformTime::Seconds() > Start + 1.0;
	};
	while (FPlatformTime::Seconds() < Start + 10.0 && !Done())
	{
		Forged.SendRound(Server->GetListenPort());
		std::vector<FNetTransportEvent> Events;
		for (const std::unique_ptr<INetTransport>& Transport : Greedy)
		{
			Transport->Poll(Events);
			Transport->Flush();
		}
		// The greedy transports' events are of no interest; polling them only keeps their
		// handshakes moving. They must be dropped before the server's events are counted.
		Events.clear();
		Server->Poll(Events);
		for (const FNetTransportEvent& Happened : Events)
		{
			if (Happened.Type == FNetTransportEvent::EType::Connected)
			{
				const std::string Address = Server->GetRemoteAddress(Happened.Connection);
				// The port is cut off so that connections from many ports of one address add up
				// under one key.
				++ServerPeers[Address.substr(0, Address.find(':'))];
			}
		}
		Server->Flush();
		// The player comes while the flood's requests are still being answered.
		if (PlayerSide == InvalidNetConnection && FPlatformTime::Seconds() > Start + 0.2)
		{
			PlayerSide = Player->Connect("127.0.0.1", Server->GetListenPort());
		}
		bPlayerConnected |= PollPlayer(*Player, PlayerSide);
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_TRUE(bPlayerConnected);
	EXPECT_EQ(ServerPeers["127.0.0.1"], 1);
	EXPECT_GE(ServerPeers["127.0.1.2"], 1);
	EXPECT_LE(ServerPeers["127.0.1.2"], 16);
	// The lookups above insert their two keys even when absent, so a size of 2 means precisely
	// that no third address was seen.
	EXPECT_EQ(ServerPeers.size(), 2u) << "no forged address got a peer";
}

// Addresses that take their cookie, send connection requests with it and never acknowledge the
// server's answer hold a peer slot only for a short while and only a share of the slots: more such
// requests than the server has slots still leave a player a place, and the server says, in one
// line, how many it gave up and how many requests it turned away while every place was young (all
// the flood's but the 128 that took a place, and the player's first asks).
TEST(NetUdpTransport, HalfOpenPeersHoldAShareOfTheSlotsForAShortWhile)
{
	struct FCase
	{
		const char* What;
		int32 Block;
		int32 Addresses;
		int32 ConnectsPerAddress;
		bool bPlayer;
	};
	// The first case makes 20 requests, fewer than the 128 places, so they can only time out. The
	// second makes 40 * 14 = 560, so places run out and the player has to get in regardless.
	const FCase Cases[] = {
		{"a few that never answer time out", 40, 20, 1, false},
		{"more than the server has slots", 41, 40, 14, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		auto Server = CreateUdpTransport();
		ASSERT_TRUE(Server->Listen(0));
		const uint16 Port = Server->GetListenPort();
		FForgedRequests Flood(Case.Addresses, Case.Block);
		if (Flood.NumSockets() < Case.Addresses)
		{
			GTEST_SKIP() << "cannot bind the loopback addresses of block " << Case.Block;
		}
		FScopedLogCapture Log(ELogVerbosity::Warning);
		// -1 means the flood is still running; the thread replaces it with the number of requests
		// sent, which may be 0 or more.
		std::atomic<int32> Sent{-1};
		// The flood waits for its cookies, which the server answers on this thread.
		std::thread Flooder([&] { Sent = Flood.SendHalfOpenRound(Port, Case.ConnectsPerAddress, 5.0); });
		auto GaveUpLines = [&Log]
		{
			std::vector<std::string> Lines;
			for (const std::string& Line : Log.Messages())
			{
				if (Line.rfind("Net: gave up ", 0) == 0)
				{
					Lines.push_back(Line);
				}
			}
			return Lines;
		};
		auto GaveUp = [&]
		{
			return int32(GaveUpLines().size());
		};

		auto Player = CreateUdpTransport();
		FNetConnectionId PlayerSide = InvalidNetConnection;
		bool bPlayerConnected = false;
		int32 FloodPeers = 0;
		const double Start = FPlatformTime::Seconds();
		// Ends early once the flood has finished, the server has logged that it gave peers up, and
		// the player, where the case has one, is connected. Otherwise ten seconds pass and the
		// checks below report what is lacking.
		while (FPlatformTime::Seconds() < Start + 10.0 &&
			!(Sent >= 0 && GaveUp() > 0 && (bPlayerConnected || !Case.bPlayer)))
		{
			std::vector<FNetTransportEvent> Events;
			Server->Poll(Events);
			for (const FNetTransportEvent& Happened : Events)
			{
				// The player connects from the main loopback address, so a Connected event from
				// elsewhere belongs to the flood.
				FloodPeers += Happened.Type == FNetTransportEvent::EType::Connected &&
						Server->GetRemoteAddress(Happened.Connection).rfind("127.0.0.1:", 0) != 0
					? 1
					: 0;
			}
			Server->Flush();
			// The player comes once the flood's requests are in.
			if (Case.bPlayer && PlayerSide == InvalidNetConnection && Sent >= 0)
			{
				PlayerSide = Player->Connect("127.0.0.1", Port);
			}
			bPlayerConnected |= PollPlayer(*Player, PlayerSide);
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		// Must come before the ASSERTs below: they return early, and destroying a thread that was
		// not joined ends the whole program.
		Flooder.join();
		EXPECT_EQ(Sent.load(), Case.Addresses * Case.ConnectsPerAddress);
		EXPECT_EQ(bPlayerConnected, Case.bPlayer);
		EXPECT_EQ(FloodPeers, 0) << "no half-open peer ever connected";
		const std::vector<std::string> Lines = GaveUpLines();
		ASSERT_EQ(Lines.size(), 1u) << "one line, not one per peer given up";
		// The second half of the line is optional. When nobody was turned away its group does not
		// match, and the number is taken as 0.
		const std::regex Counts("Net: gave up ([0-9]+) half-open connections? \\(no answer within 3 s, or a newer "
								"one needed the place; 128 may wait at once\\)(?: and turned away ([0-9]+) "
								"connection requests? while all 128 places were younger than 0\\.5 s)?");
		std::smatch Match;
		ASSERT_TRUE(std::regex_match(Lines[0], Match, Counts)) << Lines[0];
		const int32 GivenUp = std::stoi(Match[1]);
		const int32 TurnedAway = Match[2].matched ? std::stoi(Match[2]) : 0;
		// With 560 requests, 128 are placed and at least 432 turned away, up to 440 with the eight
		// allowed for the player's own early tries. With 20 requests all are placed, so the number
		// turned away must be 0.
		const int32 Placed = std::min(Sent.load(), 128);
		EXPECT_GE(GivenUp, 1) << Lines[0];
		EXPECT_LE(GivenUp, Placed) << Lines[0];
		EXPECT_GE(TurnedAway, Sent - Placed) << Lines[0];
		EXPECT_LE(TurnedAway, Sent - Placed + (Case.bPlayer ? 8 : 0)) << Lines[0];
	}
}
