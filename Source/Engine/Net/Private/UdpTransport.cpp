#include "Net/NetTransport.h"

#include "Core/Format.h"
#include "Core/Log.h"

#include <enet/enet.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, All);

namespace
{
// ENet needs one process-wide initialisation.
bool EnsureEnet()
{
	static const bool bInitialised = []
	{
		// Cookies and their keys come from libsodium.
		if (sodium_init() < 0 || enet_initialize() != 0)
		{
			return false;
		}
		std::atexit(enet_deinitialize);
		return true;
	}();
	return bInitialised;
}

constexpr size_t MaxPeers = 512;
// What one source address may ask of a listening host: connection requests (a client repeats its
// request a few times while it waits) per window, and peers in any state at once. The rest is
// dropped before ENet gives it a peer slot, so one socket cannot fill the slots of real players.
constexpr int32 MaxConnectRequestsPerAddress = 40;
constexpr enet_uint32 ConnectWindowMs = 10000;
constexpr int32 MaxPeersPerAddress = 16;
// A peer whose connection request ENet answered holds its slot until the client acknowledges the
// answer, which a real client does within a round trip or two. One that receives at its address
// but never acknowledges would otherwise hold the slot until ENet's own time-out (15 to 30 s), and
// a few hundred such addresses fill every slot. So such peers have a short time-out and a share of
// the slots; when the share is taken, the one waiting longest gives way to a newcomer, once it has
// had the time a real client needs to answer (a burst of requests must not push out the player
// whose request came amid it; that player's client asks again and gets a place then).
constexpr enet_uint32 HandshakeTimeoutMs = 3000;
constexpr enet_uint32 HandshakeAnswerMs = 500;
constexpr size_t MaxHandshakePeers = MaxPeers / 4;
constexpr enet_uint32 HandshakeScanMs = 250;
// While peers are given up, one line a minute says how many.
constexpr enet_uint32 GiveUpLineMs = 60000;

// Before ENet gives a connection request a peer slot, the client shows that it receives at its
// address: it asks for a cookie, the server answers with a keyed hash of the client's address,
// port and the current time step, keeping nothing, and the client's connection request carries the
// cookie (ENet's connect data). A forged source address never sees its cookie, so its requests
// cost the server one hash and no state. The two messages are datagrams of their own that ENet
// never sees: their first two bytes read as a peer id no host has. A request is longer than its
// answer, so the server never sends more than it was sent.
constexpr uint8 ChallengeMagic[4] = {0x0F, 0xFE, 'V', 'k'};
constexpr uint8 ChallengeVersion = 1;
constexpr uint8 CookieRequestKind = 'Q';
constexpr uint8 CookieAnswerKind = 'C';
constexpr size_t NonceBytes = 8;
// Magic, kind, version, the client's nonce, padding.
constexpr size_t CookieRequestBytes = 32;
// Magic, kind, version, the nonce echoed, the cookie.
constexpr size_t CookieAnswerBytes = 4 + 2 + NonceBytes + 4;
static_assert(CookieAnswerBytes < CookieRequestBytes);
// A cookie is good for the time step it was made in and the next one.
constexpr int64 CookieStepSeconds = 10;
// A client asks again this often, and gives up (as ENet does on a connection) after this long.
constexpr double CookieRetrySeconds = 0.25;
constexpr double CookieGiveUpSeconds = 10.0;

double SteadySeconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsChallengeDatagram(const uint8* Data, size_t Size, uint8 Kind, size_t Bytes)
{
	return Size == Bytes && std::memcmp(Data, ChallengeMagic, sizeof(ChallengeMagic)) == 0 && Data[4] == Kind &&
		Data[5] == ChallengeVersion;
}

uint32 ReadBigEndian32(const uint8* Data)
{
	return (uint32(Data[0]) << 24) | (uint32(Data[1]) << 16) | (uint32(Data[2]) << 8) | uint32(Data[3]);
}

void WriteBigEndian32(uint8* Out, uint32 Value)
{
	Out[0] = uint8(Value >> 24);
	Out[1] = uint8(Value >> 16);
	Out[2] = uint8(Value >> 8);
	Out[3] = uint8(Value);
}

bool SendRaw(ENetHost* Host, const ENetAddress& To, const uint8* Data, size_t Size)
{
	ENetBuffer Buffer;
	Buffer.data = const_cast<uint8*>(Data);
	Buffer.dataLength = Size;
	return enet_socket_send(Host->socket, &To, &Buffer, 1) > 0;
}

// The connect data of a datagram that opens a connection (no peer id, one CONNECT command first);
// false for anything else (another command first, a compressed or short datagram).
bool ReadConnectData(const uint8* Data, size_t Size, uint32& OutData)
{
	const uint16 Flags = uint16((Data[0] << 8) | Data[1]);
	if ((Flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0)
	{
		return false;
	}
	const size_t Header = (Flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0 ? sizeof(ENetProtocolHeader) : 2;
	if (Size < Header + sizeof(ENetProtocolConnect) ||
		(Data[Header] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
	{
		return false;
	}
	OutData = ReadBigEndian32(Data + Header + offsetof(ENetProtocolConnect, data));
	return true;
}

class FUdpTransport;

// ENet's intercept hook carries no user pointer: the hosts of the transports, listening or not.
std::mutex& HostsMutex()
{
	static std::mutex Mutex;
	return Mutex;
}
std::unordered_map<const ENetHost*, FUdpTransport*>& Hosts()
{
	static std::unordered_map<const ENetHost*, FUdpTransport*> Map;
	return Map;
}
int InterceptDatagram(ENetHost* Host, ENetEvent* Event);

class FUdpTransport : public INetTransport
{
public:
	explicit FUdpTransport(std::string InLocalAddress) : LocalAddress(std::move(InLocalAddress)) {}

	~FUdpTransport() override
	{
		if (Host)
		{
			{
				std::lock_guard Lock(HostsMutex());
				Hosts().erase(Host);
			}
			for (auto& [Id, Peer] : Peers)
			{
				enet_peer_disconnect_now(Peer, 0);
			}
			enet_host_flush(Host);
			enet_host_destroy(Host);
		}
	}

	bool Listen(uint16 Port) override
	{
		if (!EnsureEnet() || Host)
		{
			return false;
		}
		ENetAddress Address;
		Address.host = ENET_HOST_ANY;
		Address.port = Port;
		Host = enet_host_create(&Address, MaxPeers, 1, 0, 0);
		if (!Host)
		{
			return false;
		}
		LimitHost();
		bListening = true;
		HandshakeSeen.assign(Host->peerCount, FHandshakeSeen{});
		randombytes_buf(CookieKey.data(), CookieKey.size());
		ListenPort = Host->address.port;
		if (ListenPort == 0)
		{
			ENetAddress Bound;
			if (enet_socket_get_address(Host->socket, &Bound) == 0)
			{
				ListenPort = Bound.port;
			}
		}
		return true;
	}

	uint16 GetListenPort() const override { return ListenPort; }

	FNetConnectionId Connect(const std::string& HostName, uint16 Port) override
	{
		if (!EnsureEnet())
		{
			return InvalidNetConnection;
		}
		if (!Host)
		{
			ENetAddress Local{};
			if (!LocalAddress.empty() && enet_address_set_host_ip(&Local, LocalAddress.c_str()) != 0)
			{
				return InvalidNetConnection;
			}
			Host = enet_host_create(LocalAddress.empty() ? nullptr : &Local, 8, 1, 0, 0);
			if (!Host)
			{
				return InvalidNetConnection;
			}
			LimitHost();
		}
		ENetAddress Address;
		if (enet_address_set_host(&Address, HostName.c_str()) != 0)
		{
			return InvalidNetConnection;
		}
		Address.port = Port;
		// The connection itself waits for the server's cookie (Poll).
		FCookieWait Wait;
		Wait.Address = Address;
		randombytes_buf(Wait.Nonce.data(), Wait.Nonce.size());
		Wait.GiveUpAt = SteadySeconds() + CookieGiveUpSeconds;
		const FNetConnectionId Id = NextId++;
		AskForCookie(CookieWaits.emplace(Id, Wait).first->second);
		return Id;
	}

	bool Send(FNetConnectionId Connection, const std::vector<uint8>& Datagram) override
	{
		const auto Found = Peers.find(Connection);
		if (Found == Peers.end() || Datagram.size() > MaxDatagramBytes)
		{
			return false;
		}
		// Reliability and order are the channel's job above; ENet only carries the datagram.
		ENetPacket* Packet = enet_packet_create(Datagram.data(), Datagram.size(), ENET_PACKET_FLAG_UNSEQUENCED);
		if (!Packet)
		{
			return false;
		}
		if (enet_peer_send(Found->second, 0, Packet) != 0)
		{
			enet_packet_destroy(Packet);
			return false;
		}
		bQueued = true;
		return true;
	}

	void Disconnect(FNetConnectionId Connection) override
	{
		CookieWaits.erase(Connection);
		const auto Found = Peers.find(Connection);
		if (Found == Peers.end())
		{
			return;
		}
		enet_peer_disconnect_later(Found->second, 0);
		bQueued = true;
		Found->second->data = nullptr;
		Peers.erase(Found);
	}

	void Refuse(FNetConnectionId Connection) override
	{
		CookieWaits.erase(Connection);
		const auto Found = Peers.find(Connection);
		if (Found == Peers.end())
		{
			return;
		}
		// Frees the peer's slot now instead of after a graceful close.
		Found->second->data = nullptr;
		enet_peer_disconnect_now(Found->second, 0);
		bQueued = true;
		Peers.erase(Found);
	}

	// Server: the cookie of the request's source, made and sent without keeping anything.
	void AnswerCookieRequest(const uint8* Data, size_t Size, const ENetAddress& From)
	{
		if (!IsChallengeDatagram(Data, Size, CookieRequestKind, CookieRequestBytes))
		{
			return;
		}
		std::array<uint8, CookieAnswerBytes> Answer{};
		std::memcpy(Answer.data(), ChallengeMagic, sizeof(ChallengeMagic));
		Answer[4] = CookieAnswerKind;
		Answer[5] = ChallengeVersion;
		std::memcpy(Answer.data() + 6, Data + 6, NonceBytes);
		WriteBigEndian32(Answer.data() + 6 + NonceBytes, MakeCookie(From, CurrentCookieStep()));
		SendRaw(Host, From, Answer.data(), Answer.size());
	}

	// Server: a datagram without a peer id. A connection request must carry the cookie of its
	// source before it counts against the address's limits and may reach ENet; anything else
	// without a peer is dropped. True when ENet is to see the datagram.
	bool AdmitConnectRequest(const uint8* Data, size_t Size, const ENetAddress& From)
	{
		uint32 Cookie = 0;
		if (!ReadConnectData(Data, Size, Cookie))
		{
			return false;
		}
		const int64 Step = CurrentCookieStep();
		if (Cookie != MakeCookie(From, Step) && Cookie != MakeCookie(From, Step - 1))
		{
			return false;
		}
		return AllowConnectRequest(From);
	}

	// Client: a cookie answer to one of our requests, from the server it was sent to.
	void TakeCookieAnswer(const uint8* Data, size_t Size, const ENetAddress& From)
	{
		if (!IsChallengeDatagram(Data, Size, CookieAnswerKind, CookieAnswerBytes))
		{
			return;
		}
		for (auto& [Id, Wait] : CookieWaits)
		{
			if (Wait.Address.host == From.host && Wait.Address.port == From.port &&
				std::memcmp(Wait.Nonce.data(), Data + 6, NonceBytes) == 0)
			{
				Wait.Cookie = ReadBigEndian32(Data + 6 + NonceBytes);
				Wait.bAnswered = true;
			}
		}
	}

	bool IsListening() const { return bListening; }

	// True when a connection request from Address may reach ENet.
	bool AllowConnectRequest(const ENetAddress& Address)
	{
		const enet_uint32 Now = enet_time_get();
		if (Now - ConnectPrunedAt >= ConnectWindowMs)
		{
			for (auto It = ConnectRequests.begin(); It != ConnectRequests.end();)
			{
				It = Now - It->second.first >= ConnectWindowMs ? ConnectRequests.erase(It) : std::next(It);
			}
			ConnectPrunedAt = Now;
		}
		std::pair<enet_uint32, int32>& Entry = ConnectRequests.try_emplace(Address.host, Now, 0).first->second;
		if (Now - Entry.first >= ConnectWindowMs)
		{
			Entry = {Now, 0};
		}
		if (++Entry.second > MaxConnectRequestsPerAddress)
		{
			return false;
		}
		int32 PeersOfAddress = 0;
		size_t Handshakes = 0;
		ENetPeer* Oldest = nullptr;
		enet_uint32 OldestSince = 0;
		for (size_t Index = 0; Index < Host->peerCount; ++Index)
		{
			ENetPeer& Peer = Host->peers[Index];
			PeersOfAddress += Peer.state != ENET_PEER_STATE_DISCONNECTED && Peer.address.host == Address.host ? 1 : 0;
			if (IsInHandshake(Index, Now))
			{
				++Handshakes;
				const enet_uint32 Since = HandshakeSeen[Index].Since;
				if (!Oldest || Now - Since > Now - OldestSince)
				{
					Oldest = &Peer;
					OldestSince = Since;
				}
			}
		}
		if (PeersOfAddress >= MaxPeersPerAddress)
		{
			return false;
		}
		if (Handshakes >= MaxHandshakePeers)
		{
			if (!Oldest || Now - OldestSince < HandshakeAnswerMs)
			{
				++TurnedAway;
				bHandshakesFull = true;
				return false;
			}
			// Silently: a peer that never acknowledged would not hear a goodbye either.
			enet_peer_reset(Oldest);
			++GivenUp;
		}
		return true;
	}

	std::string GetRemoteAddress(FNetConnectionId Connection) const override
	{
		const auto Found = Peers.find(Connection);
		if (Found == Peers.end())
		{
			return std::string();
		}
		char Ip[64] = {};
		if (enet_address_get_host_ip(&Found->second->address, Ip, sizeof(Ip)) != 0)
		{
			return std::string();
		}
		return std::string(Ip) + ":" + std::to_string(Found->second->address.port);
	}

	void Poll(std::vector<FNetTransportEvent>& OutEvents) override
	{
		if (!Host)
		{
			return;
		}
		ENetEvent Event;
		while (enet_host_service(Host, &Event, 0) > 0)
		{
			switch (Event.type)
			{
				case ENET_EVENT_TYPE_CONNECT:
				{
					const FNetConnectionId Id = Event.peer->data ? IdOf(Event.peer) : Track(Event.peer, NextId++);
					OutEvents.push_back(FNetTransportEvent{FNetTransportEvent::EType::Connected, Id, {}});
					break;
				}
				case ENET_EVENT_TYPE_DISCONNECT:
					if (Event.peer->data)
					{
						const FNetConnectionId Id = IdOf(Event.peer);
						Peers.erase(Id);
						Event.peer->data = nullptr;
						OutEvents.push_back(FNetTransportEvent{FNetTransportEvent::EType::Disconnected, Id, {}});
					}
					break;
				case ENET_EVENT_TYPE_RECEIVE:
					if (Event.peer->data)
					{
						OutEvents.push_back(FNetTransportEvent{FNetTransportEvent::EType::Received, IdOf(Event.peer),
							Buffers.Copy(Event.packet->data, Event.packet->dataLength)});
					}
					enet_packet_destroy(Event.packet);
					break;
				case ENET_EVENT_TYPE_NONE:
					break;
			}
		}
		// Cookie answers came in while the host was serviced; the connections they allow start now.
		if (!CookieWaits.empty())
		{
			StartAnsweredConnections(OutEvents);
		}
		if (bListening)
		{
			GiveUpStaleHandshakes();
		}
	}

	void Flush() override
	{
		// A flush visits every peer of the host; with nothing queued since the last one (the
		// service has sent what it queued itself) it has nothing to send.
		if (Host && bQueued)
		{
			bQueued = false;
			enet_host_flush(Host);
		}
	}

	void Recycle(std::vector<FNetTransportEvent>& Events) override { Buffers.GiveAll(Events); }

private:
	// Server: when a peer slot's handshake was first seen, and for which connection.
	struct FHandshakeSeen
	{
		bool bSeen = false;
		enet_uint32 ConnectId = 0;
		enet_uint32 Since = 0;
	};

	// A connection waiting for the server's cookie.
	struct FCookieWait
	{
		ENetAddress Address{};
		std::array<uint8, NonceBytes> Nonce{};
		double NextAskAt = 0.0;
		double GiveUpAt = 0.0;
		uint32 Cookie = 0;
		bool bAnswered = false;
	};

	// A peer cannot make ENet reassemble or hold more than a datagram's worth of data. Every
	// datagram passes the intercept first.
	void LimitHost()
	{
		Host->maximumPacketSize = MaxDatagramBytes;
		Host->maximumWaitingData = 64 * MaxDatagramBytes;
		{
			std::lock_guard Lock(HostsMutex());
			Hosts()[Host] = this;
		}
		Host->intercept = InterceptDatagram;
	}

	void AskForCookie(FCookieWait& Wait)
	{
		std::array<uint8, CookieRequestBytes> Request{};
		std::memcpy(Request.data(), ChallengeMagic, sizeof(ChallengeMagic));
		Request[4] = CookieRequestKind;
		Request[5] = ChallengeVersion;
		std::memcpy(Request.data() + 6, Wait.Nonce.data(), NonceBytes);
		SendRaw(Host, Wait.Address, Request.data(), Request.size());
		Wait.NextAskAt = SteadySeconds() + CookieRetrySeconds;
	}

	// Answered waits become ENet connections under their ids; the others ask again, or give up as
	// a connection that was never answered.
	void StartAnsweredConnections(std::vector<FNetTransportEvent>& OutEvents)
	{
		const double Now = SteadySeconds();
		for (auto It = CookieWaits.begin(); It != CookieWaits.end();)
		{
			FCookieWait& Wait = It->second;
			if (Wait.bAnswered)
			{
				if (ENetPeer* Peer = enet_host_connect(Host, &Wait.Address, 1, Wait.Cookie))
				{
					Track(Peer, It->first);
					bQueued = true;
				}
				else
				{
					OutEvents.push_back(FNetTransportEvent{FNetTransportEvent::EType::Disconnected, It->first, {}});
				}
				It = CookieWaits.erase(It);
				continue;
			}
			if (Now >= Wait.GiveUpAt)
			{
				OutEvents.push_back(FNetTransportEvent{FNetTransportEvent::EType::Disconnected, It->first, {}});
				It = CookieWaits.erase(It);
				continue;
			}
			if (Now >= Wait.NextAskAt)
			{
				AskForCookie(Wait);
			}
			++It;
		}
	}

	// Server: true when the peer at Index waits for the client to acknowledge ENet's answer to its
	// connection request; the first time a peer is seen so, its wait starts.
	bool IsInHandshake(size_t Index, enet_uint32 Now)
	{
		const ENetPeer& Peer = Host->peers[Index];
		FHandshakeSeen& Seen = HandshakeSeen[Index];
		if (Peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT)
		{
			Seen.bSeen = false;
			return false;
		}
		if (!Seen.bSeen || Seen.ConnectId != Peer.connectID)
		{
			Seen = {true, Peer.connectID, Now};
		}
		return true;
	}

	// Server: gives up the peers that have waited out the handshake's time-out, and says how many
	// were given up since the last line and how many requests were turned away because every place
	// was too young to give way, once a minute at most. A flood's requests are mostly turned away,
	// so the given-up count alone would hide its size; and while every place is taken and none was
	// given up, the burst is still on, so the line waits for its end or a give-up.
	void GiveUpStaleHandshakes()
	{
		const enet_uint32 Now = enet_time_get();
		if (Now - HandshakeScannedAt >= HandshakeScanMs)
		{
			HandshakeScannedAt = Now;
			size_t Waiting = 0;
			for (size_t Index = 0; Index < Host->peerCount; ++Index)
			{
				if (!IsInHandshake(Index, Now))
				{
					continue;
				}
				if (Now - HandshakeSeen[Index].Since >= HandshakeTimeoutMs)
				{
					enet_peer_reset(&Host->peers[Index]);
					HandshakeSeen[Index].bSeen = false;
					++GivenUp;
				}
				else
				{
					++Waiting;
				}
			}
			bHandshakesFull = Waiting >= MaxHandshakePeers;
		}
		const bool bToSay = GivenUp > 0 || (TurnedAway > 0 && !bHandshakesFull);
		if (bToSay && (!bGiveUpLogged || Now - GiveUpLoggedAt >= GiveUpLineMs))
		{
			const std::string TurnedAwayText = TurnedAway == 0
				? std::string()
				: Printf(" and turned away %d connection request%s while all %d places were younger than %.1f s",
					  TurnedAway, TurnedAway == 1 ? "" : "s", int32(MaxHandshakePeers), HandshakeAnswerMs / 1000.0);
			UE_LOG(LogNet, Warning,
				"Net: gave up %d half-open connection%s (no answer within %.0f s, or a newer one needed the place; "
				"%d may wait at once)%s",
				GivenUp, GivenUp == 1 ? "" : "s", HandshakeTimeoutMs / 1000.0, int32(MaxHandshakePeers),
				TurnedAwayText);
			GivenUp = 0;
			TurnedAway = 0;
			bGiveUpLogged = true;
			GiveUpLoggedAt = Now;
		}
	}

	int64 CurrentCookieStep() const { return int64(SteadySeconds()) / CookieStepSeconds; }

	uint32 MakeCookie(const ENetAddress& Address, int64 Step) const
	{
		uint8 Input[4 + 2 + 8];
		std::memcpy(Input, &Address.host, 4);
		std::memcpy(Input + 4, &Address.port, 2);
		std::memcpy(Input + 6, &Step, 8);
		uint8 Hash[crypto_shorthash_BYTES];
		crypto_shorthash(Hash, Input, sizeof(Input), CookieKey.data());
		uint32 Cookie = 0;
		std::memcpy(&Cookie, Hash, sizeof(Cookie));
		return Cookie;
	}

	FNetConnectionId Track(ENetPeer* Peer, FNetConnectionId Id)
	{
		Peers[Id] = Peer;
		// The id is stored in the peer's user pointer as an integer, never dereferenced.
		Peer->data = reinterpret_cast<void*>(uintptr_t(Id));
		return Id;
	}

	static FNetConnectionId IdOf(const ENetPeer* Peer) { return FNetConnectionId(uintptr_t(Peer->data)); }

	std::string LocalAddress;
	ENetHost* Host = nullptr;
	bool bListening = false;
	// Server: the key of its cookies, new for every listening transport.
	std::array<uint8, crypto_shorthash_KEYBYTES> CookieKey{};
	// Client: connections waiting for their cookie, by id.
	std::map<FNetConnectionId, FCookieWait> CookieWaits;
	// Something was handed to ENet since the last flush.
	bool bQueued = false;
	uint16 ListenPort = 0;
	// Connection requests by source host: the start of its window and the count in it.
	std::unordered_map<enet_uint32, std::pair<enet_uint32, int32>> ConnectRequests;
	enet_uint32 ConnectPrunedAt = 0;
	// Server: by peer slot.
	std::vector<FHandshakeSeen> HandshakeSeen;
	enet_uint32 HandshakeScannedAt = 0;
	// Peers given up, and connection requests dropped while every half-open place was too young to
	// give way, since the last line about them.
	int32 GivenUp = 0;
	int32 TurnedAway = 0;
	// Every place for a half-open peer was taken at the last scan or turn-away.
	bool bHandshakesFull = false;
	bool bGiveUpLogged = false;
	enet_uint32 GiveUpLoggedAt = 0;
	FNetConnectionId NextId = 1;
	std::map<FNetConnectionId, ENetPeer*> Peers;
	// Received datagrams are copied out of ENet's packets into these.
	FNetDatagramPool Buffers{1024};
};

int InterceptDatagram(ENetHost* Host, ENetEvent* /*Event*/)
{
	if (!Host || Host->receivedDataLength < 2)
	{
		return 0;
	}
	const uint8* Data = Host->receivedData;
	const size_t Size = Host->receivedDataLength;
	FUdpTransport* Transport = nullptr;
	{
		std::lock_guard Lock(HostsMutex());
		const auto Found = Hosts().find(Host);
		Transport = Found != Hosts().end() ? Found->second : nullptr;
	}
	if (!Transport)
	{
		return 0;
	}
	if (!Transport->IsListening())
	{
		// A client's host: cookie answers are ours, everything else ENet's.
		if (Size >= sizeof(ChallengeMagic) && std::memcmp(Data, ChallengeMagic, sizeof(ChallengeMagic)) == 0)
		{
			Transport->TakeCookieAnswer(Data, Size, Host->receivedAddress);
			return 1;
		}
		return 0;
	}
	// A datagram without a peer id opens a connection; every other one belongs to a slot already.
	const enet_uint16 PeerId = enet_uint16((Data[0] << 8) | Data[1]) &
		enet_uint16(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
	if (PeerId == ENET_PROTOCOL_MAXIMUM_PEER_ID)
	{
		return Transport->AdmitConnectRequest(Data, Size, Host->receivedAddress) ? 0 : 1;
	}
	// Cookie requests read as peer 0xFFE, which no host has.
	if (Size >= sizeof(ChallengeMagic) && std::memcmp(Data, ChallengeMagic, sizeof(ChallengeMagic)) == 0)
	{
		Transport->AnswerCookieRequest(Data, Size, Host->receivedAddress);
		return 1;
	}
	return 0;
}
} // namespace

std::unique_ptr<INetTransport> CreateUdpTransport(const std::string& LocalAddress)
{
	return std::make_unique<FUdpTransport>(LocalAddress);
}
