// What strangers cost a zone server before and after they join, over the loopback transport with
// the game's own server classes (an anonymous dedicated zone server):
// - BM_NetPeersWithoutHello: 500 peers connect and never send a hello; each sends as many reorder
//   window fragments (never the first) as the server will hold (a full window of 1,023 with the
//   default settings; with "uncapped" the caps on pending peers are lifted and each peer sends
//   what its pre-hello window holds without being closed). Reported: the server's heap in use
//   with them, in all and per peer, and how many are still connected when the time-outs have run.
// - BM_NetJoinLeave: 4,800 players join (hello, login, join) and leave, 50 at a time. Reported: the
//   heap in use after every 1,200 and the growth per join from the first to the last 1,200.
#include "Framework/VormekGameInstance.h"

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetCipher.h"
#include "Net/NetDriver.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetTravel.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
constexpr float TickSeconds = 1.0f / 30.0f;

double HeapInUseMegabytes()
{
	const struct mallinfo2 Info = mallinfo2();
	return double(Info.uordblks + Info.hblkhd) / (1024.0 * 1024.0);
}

// A peer speaking the wire protocol by hand.
struct FRawPeer
{
	std::unique_ptr<FLoopbackTransport> Transport;
	FNetConnectionId Id = InvalidNetConnection;
	FNetReliableChannel Channel;
	FNetCipher Plain;
	bool bWelcomed = false;
	bool bClosed = false;

	FRawPeer(FLoopbackNetwork& Network, uint16 Port) : Transport(Network.CreateTransport())
	{
		Id = Transport->Connect("loopback", Port);
	}

	void Queue(const std::vector<uint8>& Message) { Channel.QueueMessage(Message); }

	void Pump(double Now)
	{
		std::vector<FNetTransportEvent> Events;
		Transport->Poll(Events);
		for (const FNetTransportEvent& Event : Events)
		{
			if (Event.Type == FNetTransportEvent::EType::Disconnected)
			{
				bClosed = true;
				continue;
			}
			std::vector<uint8> Payload;
			if (Event.Type != FNetTransportEvent::EType::Received ||
				!Plain.Open(Event.Data.data(), Event.Data.size(), Payload, false))
			{
				continue;
			}
			std::vector<std::vector<uint8>> Messages;
			std::string Error;
			Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
			for (const std::vector<uint8>& Message : Messages)
			{
				if (!Message.empty() && Message[0] == NetMessage::Welcome && !bWelcomed)
				{
					bWelcomed = true;
					Queue({NetMessage::Join});
				}
			}
		}
		std::vector<std::vector<uint8>> Payloads;
		Channel.BuildPayloads(Now, Payloads);
		for (const std::vector<uint8>& Payload : Payloads)
		{
			Transport->Send(Id, Plain.Seal(Payload));
		}
	}

	// Fragments 1.. of a message whose first fragment never comes: a reorder window to fill.
	void SendWindowFragments(uint32 Count)
	{
		const std::vector<uint8> Bytes(1024, 0x5A);
		for (uint32 Sequence = 1; Sequence <= Count; ++Sequence)
		{
			FNetWriter Writer;
			Writer.WriteUInt32(0);
			Writer.WriteUInt32(0);
			Writer.WriteVarUInt(1);
			Writer.WriteUInt32(Sequence);
			Writer.WriteUInt8(0);
			Writer.WriteVarUInt(Bytes.size());
			Writer.WriteBytes(Bytes.data(), Bytes.size());
			Transport->Send(Id, Plain.Seal(Writer.GetBytes()));
		}
	}
};

// An anonymous dedicated zone server of the game's classes.
struct FBenchZoneServer
{
	std::shared_ptr<FLoopbackNetwork> Network = FLoopbackNetwork::Create(5);
	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
	UGameNetDriver* Server = nullptr;
	double Now = 0.0;

	explicit FBenchZoneServer(const FNetDriverSettings& Settings)
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		GLog->SetConsoleOutput(false);
		FPlatformMisc::SetEnvironmentVar("VORMEK_ALLOW_ANONYMOUS_JOIN", "1");
		Instance =
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Instance->SetDedicatedServer(true);
		Instance->InitializeStandalone(FName("Zone"));
		World = Instance->GetWorld();
		StartGameWorld(Instance, NM_DedicatedServer);
		Server = UGameNetDriver::CreateServer(World, Network->CreateTransport(), 0, Settings);
	}

	~FBenchZoneServer()
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		FPlatformMisc::SetEnvironmentVar("VORMEK_ALLOW_ANONYMOUS_JOIN", "");
		GLog->SetConsoleOutput(true);
	}

	void Step(std::vector<std::unique_ptr<FRawPeer>>& Peers, bool bPumpPeers = true)
	{
		World->Tick(TickSeconds);
		Network->Advance(0.001);
		if (bPumpPeers)
		{
			for (const std::unique_ptr<FRawPeer>& Peer : Peers)
			{
				Peer->Pump(Now);
			}
		}
		Network->Advance(TickSeconds - 0.001);
		Now += TickSeconds;
		CollectGarbage();
	}
};
} // namespace

static void BM_NetPeersWithoutHello(benchmark::State& State)
{
	constexpr int32 PeerCount = 500;
	// Argument 1 lifts the caps on pending peers (all of them come from the one loopback address),
	// so every peer is let in and holds what its pre-hello window allows.
	FNetDriverSettings Settings;
	if (State.range(0) != 0)
	{
		Settings.MaxPendingConnections = 1000;
		Settings.MaxPendingConnectionsPerAddress = 1000;
		Settings.MaxConnectionAttemptsPerAddress = 1000000;
	}
	for (auto _ : State)
	{
		FBenchZoneServer Zone(Settings);
		std::vector<std::unique_ptr<FRawPeer>> Peers;
		Zone.Step(Peers);
		const double Before = HeapInUseMegabytes();
		for (int32 Index = 0; Index < PeerCount; ++Index)
		{
			Peers.push_back(std::make_unique<FRawPeer>(*Zone.Network, Zone.Server->GetListenPort()));
		}
		Zone.Network->Advance(0.0);
		Zone.Step(Peers, false);
		State.counters["peers_accepted"] = double(Zone.Server->GetClientConnections().size());
		for (const std::unique_ptr<FRawPeer>& Peer : Peers)
		{
			Peer->SendWindowFragments(State.range(0) != 0 ? Settings.PreHelloWindowFragments - 1 : 1023);
			Zone.Network->Advance(0.0);
			Zone.World->Tick(0.0f);
		}
		Zone.Step(Peers, false);
		const double Held = HeapInUseMegabytes() - Before;
		State.counters["peers_still_connected"] = double(Zone.Server->GetClientConnections().size());
		State.counters["held_MB"] = Held;
		State.counters["held_KB_per_peer"] = Held * 1024.0 / PeerCount;
		// Until the time-outs have run (35 s of server time).
		for (int32 Frame = 0; Frame < 35 * 30; ++Frame)
		{
			Zone.Step(Peers, false);
		}
		State.counters["peers_after_35s"] = double(Zone.Server->GetClientConnections().size());
		State.counters["held_after_35s_MB"] = HeapInUseMegabytes() - Before;
	}
}
BENCHMARK(BM_NetPeersWithoutHello)->Arg(0)->Arg(1)->ArgName("uncapped")->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_NetJoinLeave(benchmark::State& State)
{
	constexpr int32 Joins = 4800;
	constexpr int32 Batch = 50;
	for (auto _ : State)
	{
		// Every player comes from the one loopback address: lift the per-address limits.
		FNetDriverSettings Settings;
		Settings.MaxPendingConnections = 1000;
		Settings.MaxPendingConnectionsPerAddress = 1000;
		Settings.MaxConnectionAttemptsPerAddress = 1000000;
		FBenchZoneServer Zone(Settings);
		std::vector<std::unique_ptr<FRawPeer>> Peers;
		Zone.Step(Peers);
		const double Start = HeapInUseMegabytes();
		double AtFirstQuarter = Start;
		int32 Joined = 0;
		for (int32 Done = 0; Done < Joins; Done += Batch)
		{
			Peers.clear();
			for (int32 Index = 0; Index < Batch; ++Index)
			{
				auto Peer = std::make_unique<FRawPeer>(*Zone.Network, Zone.Server->GetListenPort());
				FNetWriter Hello;
				Hello.WriteUInt8(NetMessage::Hello);
				Hello.WriteUInt16(NetMessage::ProtocolVersion);
				Hello.WriteString("");
				Peer->Queue(Hello.GetBytes());
				Peer->Queue({NetMessage::Login});
				Peers.push_back(std::move(Peer));
			}
			for (int32 Frame = 0; Frame < 6; ++Frame)
			{
				Zone.Step(Peers);
			}
			for (const std::unique_ptr<FRawPeer>& Peer : Peers)
			{
				Joined += Peer->bWelcomed ? 1 : 0;
				Peer->Transport->Disconnect(Peer->Id);
			}
			Peers.clear();
			for (int32 Frame = 0; Frame < 3; ++Frame)
			{
				Zone.Step(Peers);
			}
			if (Done + Batch == Joins / 4)
			{
				AtFirstQuarter = HeapInUseMegabytes();
			}
		}
		const double End = HeapInUseMegabytes();
		State.counters["joined"] = double(Joined);
		State.counters["heap_growth_MB"] = End - Start;
		State.counters["growth_B_per_join_after_first_1200"] =
			(End - AtFirstQuarter) * 1024.0 * 1024.0 / (Joins * 3 / 4);
		State.counters["connections_left"] = double(Zone.Server->GetClientConnections().size());
	}
}
BENCHMARK(BM_NetJoinLeave)->Iterations(1)->Unit(benchmark::kMillisecond);
