// Real players joining a zone server process over UDP while strangers flood it from many loopback
// addresses (the server is `Ulmarith -server`, anonymous joins allowed; the players and the flood
// run in this process):
// - BM_NetJoinDuringFlood/0: no flood, for comparison.
// - BM_NetJoinDuringFlood/1: 2,000 source addresses (127.0.1.2 on) each send a connection
//   request every second and never answer what comes back, as forged addresses would.
// - BM_NetJoinDuringFlood/2: 500 peers from 500 addresses (127.0.10.2 on) connect at the transport
//   and never send a hello; each connects again as soon as the server drops it.
// - BM_NetJoinDuringFlood/3: 500 addresses (127.0.20.2 on) each take the server's cookie, send a
//   connection request with it and never acknowledge the answer, again every 4 s.
// Twenty players (from 127.0.0.1) start a join every 0.5 s once the flood has run for 3 s; a join
// counts when the server's welcome arrives within 10 s. With "ticketed" the server admits only join
// tickets (consumed at a persistence API in this process, which also hands the players their keys)
// and every player joins with a ticket of its own. Reported: joins that succeeded, the median and
// slowest join, and what the flood sent; each join's time is printed.
#include "Framework/VormekGameInstance.h"
#include "Launch/TestSupport/ChildProcess.h"
#include "Net/TestSupport/ForgedRequests.h"

#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"
#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"
#include "Net/NetDriver.h"
#include "Net/NetTransport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int32 Players = 20;
constexpr double PlayerIntervalSeconds = 0.5;
constexpr double JoinLimitSeconds = 10.0;
constexpr double FloodLeadSeconds = 3.0;

// 2,000 addresses, each sending a request a second; nothing is read.
void RunForgedRequests(uint16 Port, std::atomic<bool>& bStop, std::atomic<int64>& Sent)
{
	FForgedRequests Flood(2000, 1);
	while (!bStop)
	{
		const auto Round = std::chrono::steady_clock::now();
		Sent += Flood.SendRound(Port);
		std::this_thread::sleep_until(Round + std::chrono::seconds(1));
	}
}

// 500 peers of 500 addresses that connect and say nothing, again whenever they are dropped.
void RunSilentPeers(uint16 Port, std::atomic<bool>& bStop, std::atomic<int64>& Sent)
{
	constexpr int32 Peers = 500;
	std::vector<std::unique_ptr<INetTransport>> Transports;
	for (int32 Index = 0; Index < Peers; ++Index)
	{
		Transports.push_back(CreateUdpTransport(FForgedRequests::Address(10, Index)));
		Sent += Transports.back()->Connect("127.0.0.1", Port) != InvalidNetConnection ? 1 : 0;
	}
	std::vector<FNetTransportEvent> Events;
	while (!bStop)
	{
		for (const std::unique_ptr<INetTransport>& Transport : Transports)
		{
			Events.clear();
			Transport->Poll(Events);
			for (const FNetTransportEvent& Event : Events)
			{
				if (Event.Type == FNetTransportEvent::EType::Disconnected)
				{
					Sent += Transport->Connect("127.0.0.1", Port) != InvalidNetConnection ? 1 : 0;
				}
			}
			Transport->Flush();
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

// 500 addresses that take their cookie and send a connection request with it every 4 s, and never
// acknowledge what comes back.
void RunHalfOpenRequests(uint16 Port, std::atomic<bool>& bStop, std::atomic<int64>& Sent)
{
	FForgedRequests Flood(500, 20);
	while (!bStop)
	{
		const auto Round = std::chrono::steady_clock::now();
		Sent += Flood.SendHalfOpenRound(Port);
		while (!bStop && std::chrono::steady_clock::now() < Round + std::chrono::seconds(4))
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
	}
}

const std::string PersistenceToken = "bench-persistence-token-0123456789abcdef";
const char* const Key16 = "MDEyMzQ1Njc4OWFiY2RlZg==";

// A ticket of 43 URL-safe characters for each player.
std::string PlayerTicket(int32 Index)
{
	return Printf("BenchTicket%032d", Index);
}

// The persistence API of the zone server and the account API of the players: every bench ticket
// is consumed for a character of its own and its key is handed to the player.
FHttpTestServer::FResponse AnswerTicketed(const FHttpTestServer::FRequest& Request)
{
	for (int32 Index = 0; Index < Players; ++Index)
	{
		const std::string Ticket = PlayerTicket(Index);
		const std::string KeyAnswer = Printf(R"({"identifier":"%s","key":"%s")", Ticket, Key16);
		if (Request.Path == "/internal/game/join-tickets/consume" && Request.Body.find(Ticket) != std::string::npos)
		{
			return {200, KeyAnswer + Printf(R"(,"characterId":%d})", 100 + Index)};
		}
		if (Request.Path == "/public/v1/join-tickets/" + Ticket + "/dtls-key")
		{
			return {200, KeyAnswer + "}"};
		}
		if (Request.Path == Printf("/internal/characters/%d/state", 100 + Index))
		{
			return {200,
				Printf(R"({"characterId":%d,"classId":1,"name":"Bench%d","zoneId":1,"x":56000,"y":-79100,)"
					   R"("z":1215,"yaw":0,"level":3,"prana":0,"gold":5,"inventory":[]})",
					100 + Index, Index)};
		}
	}
	return {Request.Method == "POST" ? 204 : 404, "{}"};
}

struct FPlayer
{
	UGameInstance* Instance = nullptr;
	UGameNetDriver* Driver = nullptr;
	double StartedAt = 0.0;
	double JoinSeconds = -1.0;
	bool bDone = false;
};
} // namespace

static void BM_NetJoinDuringFlood(benchmark::State& State)
{
	const int64 Flood = State.range(0);
	const bool bTicketed = State.range(1) != 0;
	for (auto _ : State)
	{
		FHttpTestServer Backend;
		Backend.SetHandler(AnswerTicketed);
		if (bTicketed && !Backend.Start())
		{
			State.SkipWithError("the test backend does not start");
			return;
		}
		if (!GEngine)
		{
			CreateEngineObject();
		}
		GLog->SetConsoleOutput(false);
		const std::string Saved = std::string(ULMARITH_BINARY_DIR_FOR_BENCH) + "/TestSaved/NetFloodBench";
		std::filesystem::create_directories(Saved);
		const std::string LogPath = Saved + "/Server-" + std::to_string(::getpid()) + ".log";
		FChildProcess Server;
		const std::vector<std::string> Environment = bTicketed
			? std::vector<std::string>{"VORMEK_PERSISTENCE_TOKEN=" + PersistenceToken,
				  "VORMEK_PERSISTENCE_URL=" + Backend.GetBaseUrl()}
			: std::vector<std::string>{"VORMEK_ALLOW_ANONYMOUS_JOIN=1"};
		if (!Server.Start({std::string(ULMARITH_BINARY_DIR_FOR_BENCH) + "/Ulmarith", "-server", "-Port=0", "-NoLogFile",
							  "-RunSeconds=120", "-SavedDir=" + Saved},
				Environment, LogPath, "VORMEK_"))
		{
			State.SkipWithError("the Ulmarith executable is not built");
			return;
		}
		const uint16 Port = Server.WaitForListenPort(60.0);
		if (Port == 0)
		{
			State.SkipWithError("the server does not listen");
			return;
		}

		std::atomic<bool> bStop{false};
		std::atomic<int64> Sent{0};
		std::thread Flooder;
		if (Flood == 1)
		{
			Flooder = std::thread([&] { RunForgedRequests(Port, bStop, Sent); });
		}
		else if (Flood == 2)
		{
			Flooder = std::thread([&] { RunSilentPeers(Port, bStop, Sent); });
		}
		else if (Flood == 3)
		{
			Flooder = std::thread([&] { RunHalfOpenRequests(Port, bStop, Sent); });
		}
		const double Start = FPlatformTime::Seconds();
		while (Flood != 0 && FPlatformTime::Seconds() < Start + FloodLeadSeconds)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}

		UGameInstance* Instance =
			NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		std::vector<FPlayer> Joins(Players);
		const double First = FPlatformTime::Seconds();
		int32 Started = 0;
		while (std::any_of(Joins.begin(), Joins.end(), [](const FPlayer& Player) { return !Player.bDone; }))
		{
			const double Now = FPlatformTime::Seconds();
			if (Started < Players && Now >= First + Started * PlayerIntervalSeconds)
			{
				const int32 Index = Started++;
				FPlayer& Player = Joins[size_t(Index)];
				Player.StartedAt = Now;
				std::string Options;
				UGameInstance* Owner = Instance;
				if (bTicketed)
				{
					UVormekGameInstance* Ticketed = NewObject<UVormekGameInstance>(
						nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
					Ticketed->SetJoinCredentials(PlayerTicket(Index), "bench-account-token", Backend.GetBaseUrl());
					Player.Instance = Owner = Ticketed;
					Options = Printf("?JoinTicket=%s?EncryptionToken=%s", PlayerTicket(Index), PlayerTicket(Index));
				}
				Player.Driver = UGameNetDriver::CreateClient(Owner, CreateUdpTransport(), "127.0.0.1", Port, Options);
				if (!Player.Driver)
				{
					Player.bDone = true;
				}
				else
				{
					Player.Driver->OnWelcomed = [&Player](UGameNetDriver*, const std::string&)
					{
						Player.JoinSeconds = FPlatformTime::Seconds() - Player.StartedAt;
						Player.bDone = true;
					};
					Player.Driver->OnConnectionFailed = [&Player](
															UGameNetDriver*, ENetworkFailure::Type, const std::string&)
					{
						Player.bDone = true;
					};
				}
			}
			FHttpModule::Get().Tick(1.0f / 60.0f);
			for (FPlayer& Player : Joins)
			{
				if (Player.Driver && !Player.bDone)
				{
					Player.Driver->TickDispatch(1.0f / 60.0f);
					Player.Driver->TickFlush(1.0f / 60.0f);
					Player.bDone = Player.bDone || Now - Player.StartedAt > JoinLimitSeconds;
				}
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(16));
		}
		bStop = true;
		if (Flooder.joinable())
		{
			Flooder.join();
		}

		std::vector<double> Times;
		std::string Each;
		for (FPlayer& Player : Joins)
		{
			if (Player.JoinSeconds >= 0.0)
			{
				Times.push_back(Player.JoinSeconds * 1000.0);
			}
			Each += Player.JoinSeconds >= 0.0 ? Printf(" %.0f", Player.JoinSeconds * 1000.0) : std::string(" -");
			if (Player.Driver)
			{
				Player.Driver->Shutdown("The bench is over.");
				Player.Driver->MarkAsGarbage();
			}
			if (Player.Instance)
			{
				Player.Instance->RemoveFromRoot();
				Player.Instance->MarkAsGarbage();
			}
		}
		std::fprintf(stderr, "flood %d%s: each join in ms (- failed):%s\n", int32(Flood), bTicketed ? " ticketed" : "",
			Each.c_str());
		std::sort(Times.begin(), Times.end());
		State.counters["joined"] = double(Times.size());
		State.counters["of"] = double(Players);
		State.counters["median_join_ms"] = Times.empty() ? -1.0 : Times[Times.size() / 2];
		State.counters["slowest_join_ms"] = Times.empty() ? -1.0 : Times.back();
		State.counters["flood_sent"] = double(Sent.load());
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		Server.Stop();
		Backend.Stop();
		GLog->SetConsoleOutput(true);
	}
}
BENCHMARK(BM_NetJoinDuringFlood)
	->Args({0, 0})
	->Args({1, 0})
	->Args({2, 0})
	->Args({0, 1})
	->Args({3, 1})
	->ArgNames({"flood", "ticketed"})
	->Iterations(1)
	->Unit(benchmark::kSecond);
