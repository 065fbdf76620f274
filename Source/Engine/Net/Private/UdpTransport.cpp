#include "Net/NetTransport.h"

#include "Core/Log.h"

#include <enet/enet.h>

#include <map>
#include <mutex>
#include <unordered_map>

namespace
{
// ENet needs one process-wide initialisation.
bool EnsureEnet()
{
	static const bool bInitialised = []
	{
		if (enet_initialize() != 0)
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

class FUdpTransport;

// ENet's intercept hook carries no user pointer: the listening hosts and their transports.
std::mutex& ListenersMutex()
{
	static std::mutex Mutex;
	return Mutex;
}
std::unordered_map<const ENetHost*, FUdpTransport*>& Listeners()
{
	static std::unordered_map<const ENetHost*, FUdpTransport*> Map;
	return Map;
}
int InterceptDatagram(ENetHost* Host, ENetEvent* Event);

class FUdpTransport : public INetTransport
{
public:
	~FUdpTransport() override
	{
		if (Host)
		{
			{
				std::lock_guard Lock(ListenersMutex());
				Listeners().erase(Host);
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
		{
			std::lock_guard Lock(ListenersMutex());
			Listeners()[Host] = this;
		}
		Host->intercept = InterceptDatagram;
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
			Host = enet_host_create(nullptr, 8, 1, 0, 0);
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
		ENetPeer* Peer = enet_host_connect(Host, &Address, 1, 0);
		if (!Peer)
		{
			return InvalidNetConnection;
		}
		bQueued = true;
		return Track(Peer);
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
		for (size_t Index = 0; Index < Host->peerCount; ++Index)
		{
			const ENetPeer& Peer = Host->peers[Index];
			PeersOfAddress += Peer.state != ENET_PEER_STATE_DISCONNECTED && Peer.address.host == Address.host ? 1 : 0;
		}
		return PeersOfAddress < MaxPeersPerAddress;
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
					const FNetConnectionId Id = Event.peer->data ? IdOf(Event.peer) : Track(Event.peer);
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
						FNetTransportEvent Received{FNetTransportEvent::EType::Received, IdOf(Event.peer), {}};
						Received.Data.assign(Event.packet->data, Event.packet->data + Event.packet->dataLength);
						OutEvents.push_back(std::move(Received));
					}
					enet_packet_destroy(Event.packet);
					break;
				case ENET_EVENT_TYPE_NONE:
					break;
			}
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

private:
	// A peer cannot make ENet reassemble or hold more than a datagram's worth of data.
	void LimitHost()
	{
		Host->maximumPacketSize = MaxDatagramBytes;
		Host->maximumWaitingData = 64 * MaxDatagramBytes;
	}

	FNetConnectionId Track(ENetPeer* Peer)
	{
		const FNetConnectionId Id = NextId++;
		Peers[Id] = Peer;
		// The id is stored in the peer's user pointer as an integer, never dereferenced.
		Peer->data = reinterpret_cast<void*>(uintptr_t(Id));
		return Id;
	}

	static FNetConnectionId IdOf(const ENetPeer* Peer) { return FNetConnectionId(uintptr_t(Peer->data)); }

	ENetHost* Host = nullptr;
	// Something was handed to ENet since the last flush.
	bool bQueued = false;
	uint16 ListenPort = 0;
	// Connection requests by source host: the start of its window and the count in it.
	std::unordered_map<enet_uint32, std::pair<enet_uint32, int32>> ConnectRequests;
	enet_uint32 ConnectPrunedAt = 0;
	FNetConnectionId NextId = 1;
	std::map<FNetConnectionId, ENetPeer*> Peers;
};

int InterceptDatagram(ENetHost* Host, ENetEvent* /*Event*/)
{
	if (!Host || Host->receivedDataLength < 2)
	{
		return 0;
	}
	// A datagram without a peer id opens a connection; every other one belongs to a slot already.
	const enet_uint16 PeerId = enet_uint16((Host->receivedData[0] << 8) | Host->receivedData[1]) &
		enet_uint16(~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
	if (PeerId != ENET_PROTOCOL_MAXIMUM_PEER_ID)
	{
		return 0;
	}
	FUdpTransport* Transport = nullptr;
	{
		std::lock_guard Lock(ListenersMutex());
		const auto Found = Listeners().find(Host);
		Transport = Found != Listeners().end() ? Found->second : nullptr;
	}
	return Transport && !Transport->AllowConnectRequest(Host->receivedAddress) ? 1 : 0;
}
} // namespace

std::unique_ptr<INetTransport> CreateUdpTransport()
{
	return std::make_unique<FUdpTransport>();
}
