#include "Net/NetTransport.h"

#include "Core/Log.h"

#include <enet/enet.h>

#include <map>
#include <mutex>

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

class FUdpTransport : public INetTransport
{
public:
	~FUdpTransport() override
	{
		if (Host)
		{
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
		Found->second->data = nullptr;
		Peers.erase(Found);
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
		if (Host)
		{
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
	uint16 ListenPort = 0;
	FNetConnectionId NextId = 1;
	std::map<FNetConnectionId, ENetPeer*> Peers;
};
} // namespace

std::unique_ptr<INetTransport> CreateUdpTransport()
{
	return std::make_unique<FUdpTransport>();
}
