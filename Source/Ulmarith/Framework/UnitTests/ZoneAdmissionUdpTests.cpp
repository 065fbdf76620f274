// A ticketed join against a real zone server process over UDP on the loopback interface: the test
// starts `Ulmarith -server` with its persistence API pointed at a small HTTP server in this
// process, which also plays the account API for the client. While the player's key fetch is held
// back (its hello waits for the key), a second client presents the same ticket on a plain
// connection, as someone who read it off the wire would: it is refused, and the player then joins.
// A player with a ticket also joins while a flood of half-open connections asks for every place.
#include "Character/VormekCharacter.h"
#include "Framework/UnitTests/ZoneClientTestSupport.h"
#include "Framework/VormekGameInstance.h"
#include "Launch/TestSupport/ChildProcess.h"

#include "Core/Format.h"
#include "GameFramework/Engine.h"
#include "GameFramework/World.h"
#include "Http/TestServer/HttpTestServer.h"
#include "Net/NetTravel.h"
#include "Net/TestSupport/ForgedRequests.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace
{
const std::string Ticket = "Tq7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
const std::string PersistenceToken = "udp-test-persistence-token-0123456789";
const std::string AccountToken = "udp-test-account-token";
const char* const Key16 = "MDEyMzQ1Njc4OWFiY2RlZg==";

// The zone server process, run without the test's own VORMEK_ settings, on the port the system
// gives it and with its log in a file of this test process.
class FZoneServerProcess
{
public:
	std::string LogPath;

	// False when the executable is not built.
	bool Start(const std::string& BackendUrl, const char* LogName)
	{
		const std::string LogDir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved/" + std::to_string(::getpid());
		std::filesystem::create_directories(LogDir);
		LogPath = LogDir + "/" + LogName;
		return Process.Start(
			{std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-Port=0", "-NoLogFile", "-RunSeconds=60",
				"-SavedDir=" + std::string(ULMARITH_BINARY_DIR) + "/TestSaved/ZoneAdmissionUdp-" +
					std::to_string(::getpid())},
			{"VORMEK_PERSISTENCE_TOKEN=" + PersistenceToken, "VORMEK_PERSISTENCE_URL=" + BackendUrl}, LogPath,
			"VORMEK_");
	}

	// 0 when it does not listen within Seconds.
	uint16 WaitForListenPort(double Seconds) const { return Process.WaitForListenPort(Seconds); }

private:
	FChildProcess Process;
};
} // namespace

using namespace ZoneClientTest;

TEST(ZoneAdmissionUdp, ATicketSeenOnTheWireDoesNotTakeOverTheCharacter)
{
	// The backends: the ticket's consumption, the character's state, and the client's key fetch,
	// which waits until the stranger has been turned away.
	std::atomic<bool> bKeyReleased{false};
	std::atomic<bool> bKeyAsked{false};
	FHttpTestServer Backend;
	Backend.SetHandler(
		[&](const FHttpTestServer::FRequest& Request) -> FHttpTestServer::FResponse
		{
			const std::string KeyAnswer = Printf(R"({"identifier":"%s","key":"%s")", Ticket, Key16);
			if (Request.Path == "/internal/game/join-tickets/consume" &&
				Request.GetHeader("Authorization") == "Bearer " + PersistenceToken)
			{
				return {200, KeyAnswer + R"(,"characterId":77})"};
			}
			if (Request.Path == "/public/v1/join-tickets/" + Ticket + "/dtls-key")
			{
				bKeyAsked = true;
				for (int32 Wait = 0; Wait < 200 && !bKeyReleased; ++Wait)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(50));
				}
				return {200, KeyAnswer + "}"};
			}
			if (Request.Path == "/internal/characters/77/state")
			{
				return {200,
					R"({"characterId":77,"classId":1,"name":"Owner77","zoneId":1,"x":0,"y":0,"z":0,)"
					R"("yaw":0,"level":3,"prana":0,"gold":5,"inventory":[]})"};
			}
			return {Request.Method == "POST" ? 204 : 404, "{}"};
		});
	ASSERT_TRUE(Backend.Start());

	FZoneServerProcess Server;
	if (!Server.Start(Backend.GetBaseUrl(), "ZoneAdmissionUdpServer.log"))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
	const std::string& LogPath = Server.LogPath;
	auto ServerLog = [&LogPath]
	{
		return ChildProcess::ReadFile(LogPath);
	};
	const uint16 Port = Server.WaitForListenPort(20.0);
	ASSERT_NE(Port, 0) << ServerLog();
	if (!GEngine)
	{
		CreateEngineObject();
	}
	std::vector<std::pair<UWorld*, std::string>> Failures;
	const FDelegateHandle FailureHandle = GEngine->OnNetworkFailure().AddLambda(
		[&Failures](UWorld* World, UNetDriver*, ENetworkFailure::Type, const std::string& Reason)
		{ Failures.emplace_back(World, Reason); });

	UVormekGameInstance* Player = Cast<UVormekGameInstance>(MakeClient(UVormekGameInstance::StaticClass()));
	UGameInstance* Stranger = MakeClient(UGameInstance::StaticClass());
	const std::vector<UGameInstance*> Clients = {Player, Stranger};

	// The player travels with its ticket and fetches its key before it says hello.
	const std::string Address = "127.0.0.1:" + std::to_string(Port);
	Player->SetJoinCredentials(Ticket, AccountToken, Backend.GetBaseUrl());
	LocalController(Player)->ClientTravel(
		Address + "?JoinTicket=" + Ticket + "?EncryptionToken=" + Ticket, ETravelType::TRAVEL_Absolute);
	ASSERT_TRUE(RunUntil(
		Clients, [&] { return bKeyAsked.load(); }, 20.0))
		<< ServerLog();

	// The stranger's plain connection with the same ticket is refused like an invalid ticket.
	LocalController(Stranger)->ClientTravel(Address + "?JoinTicket=" + Ticket, ETravelType::TRAVEL_Absolute);
	ASSERT_TRUE(RunUntil(
		Clients, [&] { return !Failures.empty(); }, 20.0))
		<< ServerLog();
	EXPECT_EQ(Failures[0].first, Stranger->GetWorld());
	EXPECT_NE(Failures[0].second.find("A valid join ticket is required."), std::string::npos) << Failures[0].second;

	// The ticket stayed pending for its owner, who now joins and is restored as character 77.
	bKeyReleased = true;
	auto PlayerJoined = [&]
	{
		APlayerController* Controller = LocalController(Player);
		return Player->GetWorld()->GetNetMode() == NM_Client && Controller && Controller->GetPawn();
	};
	ASSERT_TRUE(RunUntil(Clients, PlayerJoined, 20.0)) << ServerLog();
	auto StateLoaded = [&]
	{
		for (const FHttpTestServer::FRequest& Request : Backend.GetRequests())
		{
			if (Request.Path == "/internal/characters/77/state")
			{
				return true;
			}
		}
		return false;
	};
	EXPECT_TRUE(RunUntil(Clients, StateLoaded, 10.0)) << ServerLog();
	EXPECT_EQ(Failures.size(), 1u);

	Player->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
	RunUntil(
		Clients, [&] { return Player->GetWorld()->GetNetMode() == NM_Standalone; }, 5.0);
	GEngine->OnNetworkFailure().Remove(FailureHandle);
	for (UGameInstance* Client : Clients)
	{
		DestroyClient(Client);
	}
	CollectGarbage();
}

// 40 addresses take their cookie, send 14 connection requests each with it and never acknowledge
// the server's answers, again every 4 s: more than the server has peer slots. A player with a
// ticket still joins and is restored, and the server says that it gave connections up.
TEST(ZoneAdmissionUdp, ATicketedPlayerJoinsDuringAFloodOfHalfOpenConnections)
{
	FHttpTestServer Backend;
	Backend.SetHandler(
		[&](const FHttpTestServer::FRequest& Request) -> FHttpTestServer::FResponse
		{
			const std::string KeyAnswer = Printf(R"({"identifier":"%s","key":"%s")", Ticket, Key16);
			if (Request.Path == "/internal/game/join-tickets/consume" &&
				Request.GetHeader("Authorization") == "Bearer " + PersistenceToken)
			{
				return {200, KeyAnswer + R"(,"characterId":78})"};
			}
			if (Request.Path == "/public/v1/join-tickets/" + Ticket + "/dtls-key")
			{
				return {200, KeyAnswer + "}"};
			}
			if (Request.Path == "/internal/characters/78/state")
			{
				return {200,
					R"({"characterId":78,"classId":1,"name":"Owner78","zoneId":1,"x":56000,"y":-79100,"z":1215,)"
					R"("yaw":0,"level":3,"prana":0,"gold":5,"inventory":[]})"};
			}
			return {Request.Method == "POST" ? 204 : 404, "{}"};
		});
	ASSERT_TRUE(Backend.Start());
	FZoneServerProcess Server;
	if (!Server.Start(Backend.GetBaseUrl(), "ZoneAdmissionHalfOpenServer.log"))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
	const std::string& LogPath = Server.LogPath;
	auto ServerLog = [&LogPath]
	{
		return ChildProcess::ReadFile(LogPath);
	};
	const uint16 Port = Server.WaitForListenPort(20.0);
	ASSERT_NE(Port, 0) << ServerLog();
	if (!GEngine)
	{
		CreateEngineObject();
	}
	UVormekGameInstance* Player = Cast<UVormekGameInstance>(MakeClient(UVormekGameInstance::StaticClass()));
	const std::vector<UGameInstance*> Clients = {Player};

	FForgedRequests Flood(40, 60);
	if (Flood.NumSockets() < 40)
	{
		DestroyClient(Player);
		GTEST_SKIP() << "cannot bind the loopback addresses 127.0.60.2 on";
	}
	std::atomic<bool> bStop{false};
	std::atomic<int32> Rounds{0};
	std::thread Flooder(
		[&]
		{
			while (!bStop)
			{
				const auto Round = std::chrono::steady_clock::now();
				Flood.SendHalfOpenRound(Port, 14);
				++Rounds;
				while (!bStop && std::chrono::steady_clock::now() < Round + std::chrono::seconds(4))
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(20));
				}
			}
		});
	// Two rounds ask for more places than the server has; then the player comes.
	RunUntil(
		Clients, [&] { return Rounds >= 2; }, 15.0);
	Player->SetJoinCredentials(Ticket, AccountToken, Backend.GetBaseUrl());
	TravelWithTicket(Player, Port, Ticket);
	auto Restored = [&]
	{
		return IsRestored(Player);
	};
	EXPECT_TRUE(RunUntil(Clients, Restored, 10.0)) << ServerLog();
	bStop = true;
	Flooder.join();
	EXPECT_NE(ServerLog().find("Net: gave up "), std::string::npos) << ServerLog();

	Player->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
	RunUntil(
		Clients, [&] { return Player->GetWorld()->GetNetMode() == NM_Standalone; }, 5.0);
	DestroyClient(Player);
	CollectGarbage();
}
