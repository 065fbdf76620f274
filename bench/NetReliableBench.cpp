// Reliable messages between two processes' worth of transport on loopback UDP: the project's
// reliable channel over its ENet transport (what a reliable remote call travels through below the
// driver: queueing, fragments, acknowledgements, datagrams) beside raw ENet's own reliable packets
// with the same payloads. Each iteration sends 200 messages (a busy tick's worth) and waits until all have arrived.
#include "Net/NetCipher.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetTransport.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <chrono>

namespace
{
constexpr int32 BatchMessages = 200;

double Seconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct FChannelEnd
{
	std::unique_ptr<INetTransport> Transport = CreateUdpTransport();
	FNetConnectionId Peer = InvalidNetConnection;
	FNetReliableChannel Channel;
	FNetCipher Cipher;
	int64 Delivered = 0;

	void Pump()
	{
		std::vector<FNetTransportEvent> Events;
		Transport->Poll(Events);
		for (const FNetTransportEvent& Event : Events)
		{
			if (Event.Type == FNetTransportEvent::EType::Connected)
			{
				Peer = Event.Connection;
			}
			if (Event.Type != FNetTransportEvent::EType::Received)
			{
				continue;
			}
			std::vector<uint8> Payload;
			std::vector<std::vector<uint8>> Messages;
			std::string Error;
			if (Cipher.Open(Event.Data.data(), Event.Data.size(), Payload, false))
			{
				Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
			}
			Delivered += int64(Messages.size());
		}
		std::vector<std::vector<uint8>> Payloads;
		Channel.BuildPayloads(Seconds(), Payloads);
		for (const std::vector<uint8>& Payload : Payloads)
		{
			Transport->Send(Peer, Cipher.Seal(Payload));
		}
		Transport->Flush();
	}
};

void BM_ReliableChannelOverUdp(benchmark::State& State)
{
	const std::vector<uint8> Message(size_t(State.range(0)), 7);
	FChannelEnd Server, Client;
	if (!Server.Transport->Listen(0))
	{
		State.SkipWithError("cannot listen");
		return;
	}
	Client.Peer = Client.Transport->Connect("127.0.0.1", Server.Transport->GetListenPort());
	const double Deadline = Seconds() + 5.0;
	while (Server.Peer == InvalidNetConnection && Seconds() < Deadline)
	{
		Client.Pump();
		Server.Pump();
	}
	for (auto _ : State)
	{
		const int64 Target = Server.Delivered + BatchMessages;
		for (int32 Index = 0; Index < BatchMessages; ++Index)
		{
			Client.Channel.QueueMessage(Message);
		}
		const double Give = Seconds() + 10.0;
		while (Server.Delivered < Target && Seconds() < Give)
		{
			Client.Pump();
			Server.Pump();
		}
	}
	State.SetItemsProcessed(int64(State.iterations()) * BatchMessages);
}
BENCHMARK(BM_ReliableChannelOverUdp)->ArgName("bytes")->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_RawEnetReliable(benchmark::State& State)
{
	const std::vector<uint8> Message(size_t(State.range(0)), 7);
	static const bool bStarted = enet_initialize() == 0;
	if (!bStarted)
	{
		State.SkipWithError("no ENet");
		return;
	}
	ENetAddress Address{};
	enet_address_set_host(&Address, "127.0.0.1");
	Address.port = 0;
	ENetHost* Server = enet_host_create(&Address, 4, 1, 0, 0);
	ENetHost* Client = enet_host_create(nullptr, 1, 1, 0, 0);
	ENetAddress Bound{};
	enet_socket_get_address(Server->socket, &Bound);
	enet_address_set_host(&Bound, "127.0.0.1");
	ENetPeer* Peer = enet_host_connect(Client, &Bound, 1, 0);
	int64 Delivered = 0;
	bool bConnected = false;
	auto Service = [&](ENetHost* Host)
	{
		ENetEvent Event;
		while (enet_host_service(Host, &Event, 0) > 0)
		{
			if (Event.type == ENET_EVENT_TYPE_CONNECT && Host == Server)
			{
				bConnected = true;
			}
			if (Event.type == ENET_EVENT_TYPE_RECEIVE)
			{
				++Delivered;
				enet_packet_destroy(Event.packet);
			}
		}
	};
	const double Deadline = Seconds() + 5.0;
	while (!bConnected && Seconds() < Deadline)
	{
		Service(Client);
		Service(Server);
	}
	for (auto _ : State)
	{
		const int64 Target = Delivered + BatchMessages;
		for (int32 Index = 0; Index < BatchMessages; ++Index)
		{
			enet_peer_send(Peer, 0, enet_packet_create(Message.data(), Message.size(), ENET_PACKET_FLAG_RELIABLE));
		}
		const double Give = Seconds() + 10.0;
		while (Delivered < Target && Seconds() < Give)
		{
			Service(Client);
			Service(Server);
		}
	}
	State.SetItemsProcessed(int64(State.iterations()) * BatchMessages);
	enet_peer_reset(Peer);
	enet_host_destroy(Client);
	enet_host_destroy(Server);
}
BENCHMARK(BM_RawEnetReliable)->ArgName("bytes")->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
} // namespace
