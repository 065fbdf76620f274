// Reliable messages between two processes' worth of transport on loopback UDP, beside raw ENet's
// own reliable packets with the same payloads: the project's reliable channel over its ENet
// transport (queueing, fragments, acknowledgements, datagrams), and whole remote calls from a
// server's pawn to its joined client (the call's encoding, the driver, the channel and the
// transport; the client only counts them). Each iteration sends 200 messages (a busy tick's worth) and waits until all have arrived.
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/SceneComponent.h"
#include "GameFramework/World.h"
#include "Net/NetCipher.h"
#include "Net/NetDriver.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetTransport.h"
#include "Net/RemoteFunctions.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace
{
// Each benchmark waits for its own arrival counter to rise by this much and reports the same
// number as items per iteration, so the rates of the three are in messages and can be compared.
constexpr int32 BatchMessages = 200;

// One iteration's work, kept out of line so that an instruction profile can count just the
// iterations: valgrind --tool=callgrind --toggle-collect='*RunBatch*'.
[[gnu::noinline]] void RunBatch(const std::function<void()>& Body)
{
	Body();
}

// The epoch of the steady clock is arbitrary, so only differences between two readings mean
// anything. Deadlines and the channels' send times share this clock.
double Seconds()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One end of the channel with its transport and cipher. The channel benchmark uses two of them
// through Pump; the remote call benchmark uses one as its client and pumps it with a loop of its
// own, because it has to look inside the messages.
struct FChannelEnd
{
	std::unique_ptr<INetTransport> Transport = CreateUdpTransport();
	// A connecting end sets this from Connect; a listening end learns it from the Connected event
	// in Pump, so there it stays invalid until a client has come in.
	FNetConnectionId Peer = InvalidNetConnection;
	FNetReliableChannel Channel;
	FNetCipher Cipher;
	// Counts whole messages, not datagrams, and never goes back, so a wait compares it with a
	// target taken beforehand.
	int64 Delivered = 0;

	// Receiving comes before building payloads, so that what goes out already reflects what has
	// just come in.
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
			// When a datagram does not open, Messages stays empty and the count below adds
			// nothing.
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
	// Port 0 lets the system choose a free port, which the client then reads from GetListenPort.
	if (!Server.Transport->Listen(0))
	{
		State.SkipWithError("cannot listen");
		return;
	}
	Client.Peer = Client.Transport->Connect("127.0.0.1", Server.Transport->GetListenPort());
	const double Deadline = Seconds() + 5.0;
	// Both ends live on this one thread, so each has to be pumped in turn for the connection to
	// come about.
	while (Server.Peer == InvalidNetConnection && Seconds() < Deadline)
	{
		Client.Pump();
		Server.Pump();
	}
	for (auto _ : State)
	{
		RunBatch(
			[&]
			{
				// The target is relative because the counter runs on across iterations: with 400
				// delivered so far, this batch is done at 600.
				const int64 Target = Client.Delivered + BatchMessages;
				for (int32 Index = 0; Index < BatchMessages; ++Index)
				{
					Server.Channel.QueueMessage(Message);
				}
				const double Give = Seconds() + 10.0;
				// The server's pump sends the batch and the client's receives it and answers; the
				// server reads those answers on the next turn. The time limit keeps lost progress
				// from hanging the run.
				while (Client.Delivered < Target && Seconds() < Give)
				{
					Server.Pump();
					Client.Pump();
				}
			});
	}
	State.SetItemsProcessed(int64(State.iterations()) * BatchMessages);
}
BENCHMARK(BM_ReliableChannelOverUdp)->ArgName("bytes")->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_RawEnetReliable(benchmark::State& State)
{
	const std::vector<uint8> Message(size_t(State.range(0)), 7);
	// The library calls this function several times, for each size and while it settles the
	// iteration count; the static initializes ENet once per process and remembers the result.
	static const bool bStarted = enet_initialize() == 0;
	if (!bStarted)
	{
		State.SkipWithError("no ENet");
		return;
	}
	ENetAddress Address{};
	enet_address_set_host(&Address, "127.0.0.1");
	Address.port = 0;
	// As many peers as the project's server host has: ENet's service visits each of them.
	ENetHost* Server = enet_host_create(&Address, 512, 1, 0, 0);
	ENetHost* Client = enet_host_create(nullptr, 1, 1, 0, 0);
	ENetAddress Bound{};
	// The server was bound to port 0, so the port actually chosen has to be read back from its
	// socket before the client can connect.
	enet_socket_get_address(Server->socket, &Bound);
	enet_address_set_host(&Bound, "127.0.0.1");
	// This only starts the handshake, which completes as both hosts are serviced. The returned
	// peer is not kept, since the messages go from server to client.
	enet_host_connect(Client, &Bound, 1, 0);
	ENetPeer* Peer = nullptr;
	int64 Delivered = 0;
	bool bConnected = false;
	// A timeout of 0 makes the call return at once when nothing is pending. The same call also
	// sends queued packets and acknowledgements, so no separate flush is needed.
	auto Service = [&](ENetHost* Host)
	{
		ENetEvent Event;
		while (enet_host_service(Host, &Event, 0) > 0)
		{
			if (Event.type == ENET_EVENT_TYPE_CONNECT && Host == Server)
			{
				bConnected = true;
				Peer = Event.peer;
			}
			if (Event.type == ENET_EVENT_TYPE_RECEIVE && Host == Client)
			{
				++Delivered;
				// A received packet belongs to the receiver, so it is destroyed here once counted.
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
	if (!Peer)
	{
		// There is no return here, so that the hosts are still destroyed at the end; the loop
		// below leaves when Peer is null.
		State.SkipWithError("no connection");
	}
	for (auto _ : State)
	{
		if (!Peer)
		{
			break;
		}
		RunBatch(
			[&]
			{
				const int64 Target = Delivered + BatchMessages;
				for (int32 Index = 0; Index < BatchMessages; ++Index)
				{
					// ENet copies the bytes into the packet, so Message can be reused for every
					// send. The packet is only queued until the server is serviced.
					enet_peer_send(
						Peer, 0, enet_packet_create(Message.data(), Message.size(), ENET_PACKET_FLAG_RELIABLE));
				}
				const double Give = Seconds() + 10.0;
				while (Delivered < Target && Seconds() < Give)
				{
					Service(Server);
					Service(Client);
				}
			});
	}
	State.SetItemsProcessed(int64(State.iterations()) * BatchMessages);
	if (Peer)
	{
		// Drops the connection at once without telling the client, whose host is destroyed next
		// anyway.
		enet_peer_reset(Peer);
	}
	enet_host_destroy(Client);
	enet_host_destroy(Server);
}
BENCHMARK(BM_RawEnetReliable)->ArgName("bytes")->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

class ARpcBenchPawn : public APawn
{
	DECLARE_CLASS(ARpcBenchPawn, APawn)

public:
	ARpcBenchPawn() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
	void ClientData(const std::string& Bytes) { CALL_RPC(ClientData, Bytes); }
	// Empty because the bench's client is a bare channel without a pawn: it recognizes the call by
	// its message type and runs nothing.
	virtual void ClientData_Implementation(const std::string&) {}
	void GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const override
	{
		Super::GetRemoteFunctions(OutFunctions);
		REGISTER_CLIENT_RPC(ARpcBenchPawn, ClientData);
	}
};

// Makes a joining player's pawn an ARpcBenchPawn, which the cast in the join loop depends on.
class ARpcBenchGameMode : public AGameModeBase
{
	DECLARE_CLASS(ARpcBenchGameMode, AGameModeBase)

public:
	ARpcBenchGameMode() { DefaultPawnClass = ARpcBenchPawn::StaticClass(); }
};

void BM_ReliableClientCallsOverUdp(benchmark::State& State)
{
	const std::string Payload(size_t(State.range(0)), 'x');
	UGameInstance* Instance = NewObject<UGameInstance>(nullptr, nullptr, NAME_None, EObjectFlags::RootSet);
	Instance->InitializeStandalone(FName("Zone"));
	UWorld* World = Instance->GetWorld();
	World->SetNetMode(NM_DedicatedServer);
	World->SetGameMode(ARpcBenchGameMode::StaticClass());
	World->GetAuthGameMode()->StartPlay();
	UGameNetDriver* Server = UGameNetDriver::CreateServer(World, CreateUdpTransport(), 0);
	FNetReliableChannel::FSettings Settings;
	Settings.MaxMessageBytes = 8 * 1024 * 1024;
	FChannelEnd Client;
	// Replaces the default channel before anything is queued; done later, it would discard the
	// queued hello.
	Client.Channel = FNetReliableChannel(Settings);
	Client.Peer = Client.Transport->Connect("127.0.0.1", Server->GetListenPort());
	int64 Calls = 0;
	bool bJoined = false;
	// Works like FChannelEnd::Pump but counts by message type, since the server also sends
	// messages that are not calls and these would end a batch too early.
	auto PumpClient = [&]
	{
		std::vector<FNetTransportEvent> Events;
		Client.Transport->Poll(Events);
		for (const FNetTransportEvent& Event : Events)
		{
			if (Event.Type != FNetTransportEvent::EType::Received)
			{
				continue;
			}
			std::vector<uint8> Plain;
			std::vector<std::vector<uint8>> Messages;
			std::string Error;
			if (Client.Cipher.Open(Event.Data.data(), Event.Data.size(), Plain, false))
			{
				Client.Channel.ReceivePayload(Plain.data(), Plain.size(), Messages, Error);
			}
			for (const std::vector<uint8>& Message : Messages)
			{
				Calls += !Message.empty() && Message[0] == NetMessage::ClientCall ? 1 : 0;
			}
		}
		std::vector<std::vector<uint8>> Payloads;
		Client.Channel.BuildPayloads(Seconds(), Payloads);
		for (const std::vector<uint8>& Payload : Payloads)
		{
			Client.Transport->Send(Client.Peer, Client.Cipher.Seal(Payload));
		}
	};
	FNetWriter Hello;
	Hello.WriteUInt8(NetMessage::Hello);
	Hello.WriteUInt16(NetMessage::ProtocolVersion);
	Hello.WriteString("");
	// All three are queued up front, in the order the server handles a join, without waiting for
	// its answers.
	Client.Channel.QueueMessage(Hello.GetBytes());
	Client.Channel.QueueMessage({NetMessage::Login});
	Client.Channel.QueueMessage({NetMessage::Join});
	ARpcBenchPawn* Pawn = nullptr;
	// The server's clock follows the wall clock, as the client's does.
	double LastTick = Seconds();
	auto TickServer = [&]
	{
		const double Now = Seconds();
		// The lower bound keeps the step above zero when two readings are equal: 0.25 ms apart
		// gives 0.00025, no difference gives 0.000001.
		World->Tick(float(std::max(Now - LastTick, 1e-6)));
		LastTick = Now;
	};
	const double Deadline = Seconds() + 5.0;
	while (!bJoined && Seconds() < Deadline)
	{
		PumpClient();
		TickServer();
		for (UGameNetConnection* Connection : Server->GetClientConnections())
		{
			APlayerController* Player = Connection->GetPlayerController();
			Pawn = Player ? Cast<ARpcBenchPawn>(Player->GetPawn()) : nullptr;
			// The joined state alone is not enough, because the batches call through Pawn. With a
			// single client, the last connection visited is the only one.
			bJoined = Connection->GetState() == ENetConnectionState::Joined && Pawn;
		}
	}
	if (!bJoined)
	{
		// Runs on to the clean-up at the end, as the rooted game instance would otherwise outlive
		// this benchmark.
		State.SkipWithError("the client did not join");
	}
	for (auto _ : State)
	{
		if (!bJoined)
		{
			break;
		}
		RunBatch(
			[&]
			{
				const int64 Target = Calls + BatchMessages;
				for (int32 Index = 0; Index < BatchMessages; ++Index)
				{
					// Each call goes through the server's own driver, so encoding the arguments is
					// part of the measured time.
					Pawn->ClientData(Payload);
				}
				const double Give = Seconds() + 10.0;
				while (Calls < Target && Seconds() < Give)
				{
					TickServer();
					PumpClient();
				}
			});
	}
	State.SetItemsProcessed(int64(State.iterations()) * BatchMessages);
	Instance->Shutdown();
	// The root flag has kept the instance alive with only local pointers to it; it has to go
	// before the collection can free the instance.
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	CollectGarbage();
}
// The size is that of the string argument alone; the call's encoding comes on top of it.
BENCHMARK(BM_ReliableClientCallsOverUdp)->ArgName("bytes")->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
} // namespace
