// A dedicated server process and clients over UDP on the loopback interface: the test starts
// `Ulmarith -server` itself, joins it with two clients in this process, moves one player's pawn,
// sees the move on the other client, leaves and stops the server.
#include "Core/Ticker.h"
#include "GameFramework/Character.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Launch/TestSupport/ChildProcess.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"
#include "Net/TestSupport/ForgedRequests.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

// The server process, which admits anonymous joins, on the port the system gives it.
class FServerProcess
{
public:
	bool Start(const std::string& LogPath)
	{
		return Process.Start(
			{std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-Port=0", "-NoLogFile", "-RunSeconds=60"},
			{"VORMEK_ALLOW_ANONYMOUS_JOIN=1"}, LogPath);
	}

	// 0 when it does not listen within Seconds.
	uint16 WaitForListenPort(double Seconds) const { return Process.WaitForListenPort(Seconds); }

	// The exit code after SIGTERM, -1 when it had to be killed.
	int Stop() { return Process.Stop(); }

private:
	FChildProcess Process;
};

struct FClient
{
	UGameInstance* Instance = nullptr;
	APlayerController* Controller() const
	{
		ULocalPlayer* Player = Instance->GetFirstGamePlayer();
		return Player ? Player->PlayerController : nullptr;
	}
	UGameNetDriver* Driver() const { return Instance->GetSubsystem<UNetTravelSubsystem>()->GetActiveDriver(); }
	ACharacter* Pawn() const { return Controller() ? Cast<ACharacter>(Controller()->GetPawn()) : nullptr; }
	bool Joined() const { return Instance->GetWorld()->GetNetMode() == NM_Client && Pawn(); }
};

// Frames at 60 Hz in real time until the condition holds or the time runs out.
bool RunUntil(std::vector<FClient>& Clients, const std::function<bool()>& Condition, double Seconds,
	const std::function<void()>& EachFrame = nullptr)
{
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	while (std::chrono::steady_clock::now() < Deadline)
	{
		if (Condition())
		{
			return true;
		}
		if (EachFrame)
		{
			EachFrame();
		}
		for (FClient& Client : Clients)
		{
			Client.Instance->GetWorld()->Tick(1.0f / 60.0f);
		}
		FTSTicker::GetCoreTicker().Tick(1.0f / 60.0f);
		std::this_thread::sleep_for(std::chrono::milliseconds(16));
	}
	return Condition();
}
} // namespace

TEST(LaunchNetwork, DedicatedServerAndClientsOverUdp)
{
	const std::string LogDir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved";
	std::filesystem::create_directories(LogDir);
	// Per process: the port is read from this log, which the same test run beside this one must not share.
	const std::string LogPath = LogDir + "/LaunchNetworkServer-" + std::to_string(::getpid()) + ".log";
	FServerProcess Server;
	if (!Server.Start(LogPath))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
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
	std::vector<FClient> Clients(2);
	for (FClient& Client : Clients)
	{
		Client.Instance =
			NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Client.Instance->InitializeStandalone(FName("Entry"));
		StartGameWorld(Client.Instance, NM_Standalone);
	}

	// Travel and anonymous login: each player is given a pawn it controls.
	for (FClient& Client : Clients)
	{
		Client.Controller()->ClientTravel("127.0.0.1:" + std::to_string(Port), ETravelType::TRAVEL_Absolute);
	}
	ASSERT_TRUE(RunUntil(
		Clients, [&] { return Clients[0].Joined() && Clients[1].Joined(); }, 20.0))
		<< ServerLog();
	ACharacter* Mover = Clients[0].Pawn();
	EXPECT_EQ(Mover->GetLocalRole(), ROLE_AutonomousProxy);
	const uint32 MoverId = Clients[0].Driver()->GetNetIdForObject(Mover);
	ASSERT_TRUE(RunUntil(
		Clients, [&] { return Clients[1].Driver()->GetObjectFromNetId(MoverId) != nullptr; }, 10.0));
	ACharacter* Seen = Cast<ACharacter>(Clients[1].Driver()->GetObjectFromNetId(MoverId));
	ASSERT_TRUE(Seen);
	EXPECT_EQ(Seen->GetLocalRole(), ROLE_SimulatedProxy);
	const FVector Start = Mover->GetActorLocation();

	// One player walks (in a world without a floor it falls and steers); the other player sees the
	// pawn where its owner has it, give or take what it covers in the time a state takes to arrive.
	// (Both pawns start in one spot, so the server may correct a move or two.)
	int32 Frames = 0;
	RunUntil(
		Clients, [&] { return Frames >= 60; }, 10.0,
		[&]
		{
			Mover->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
			++Frames;
		});
	auto SeenNearMover = [&]
	{
		const double Slack = 5.0 + Mover->GetVelocity().Size() * 0.1;
		return FVector::Dist(Seen->GetActorLocation(), Mover->GetActorLocation()) < Slack;
	};
	ASSERT_TRUE(RunUntil(Clients, SeenNearMover, 10.0))
		<< Seen->GetActorLocation().ToString() << " / " << Mover->GetActorLocation().ToString();
	EXPECT_GT(FVector::Dist2D(Mover->GetActorLocation(), Start), 20.0);
	EXPECT_TRUE(Clients[1].Instance->GetWorld()->GetGameState() &&
		Clients[1].Instance->GetWorld()->GetGameState()->HasServerTime());

	// Both leave; the server sees them go and stops cleanly.
	for (FClient& Client : Clients)
	{
		Client.Instance->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
	}
	ASSERT_TRUE(RunUntil(
		Clients,
		[&]
		{
			const std::string Log = ServerLog();
			size_t Left = 0;
			for (size_t At = Log.find(" left"); At != std::string::npos; At = Log.find(" left", At + 1))
			{
				++Left;
			}
			return Left >= 2 && Clients[0].Instance->GetWorld()->GetNetMode() == NM_Standalone &&
				Clients[1].Instance->GetWorld()->GetNetMode() == NM_Standalone;
		},
		10.0))
		<< ServerLog();
	EXPECT_EQ(Server.Stop(), 0) << ServerLog();
	for (FClient& Client : Clients)
	{
		Client.Instance->Shutdown();
		Client.Instance->RemoveFromRoot();
		Client.Instance->MarkAsGarbage();
	}
	CollectGarbage();
}

// Connection requests from 200 loopback addresses that never answer (ten a second from each, as
// forged addresses would send them) get no peer on the server, while a player joins as usual.
TEST(LaunchNetwork, ForgedRequestsFromManyAddressesGetNoPeerWhileAPlayerJoins)
{
	const std::string LogDir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved";
	std::filesystem::create_directories(LogDir);
	// Per process: the port is read from this log, which the same test run beside this one must not share.
	const std::string LogPath = LogDir + "/LaunchForgedRequestsServer-" + std::to_string(::getpid()) + ".log";
	FServerProcess Server;
	if (!Server.Start(LogPath))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
	auto ServerLog = [&LogPath]
	{
		return ChildProcess::ReadFile(LogPath);
	};
	const uint16 Port = Server.WaitForListenPort(20.0);
	ASSERT_NE(Port, 0) << ServerLog();
	FForgedRequests Flood(200, 0);
	if (Flood.NumSockets() < 200)
	{
		GTEST_SKIP() << "cannot bind the loopback addresses 127.0.0.2 on";
	}
	if (!GEngine)
	{
		CreateEngineObject();
	}
	std::vector<FClient> Clients(1);
	Clients[0].Instance =
		NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
	Clients[0].Instance->InitializeStandalone(FName("Entry"));
	StartGameWorld(Clients[0].Instance, NM_Standalone);

	int32 Frames = 0;
	auto FloodEvery100Ms = [&]
	{
		if (Frames++ % 6 == 0)
		{
			Flood.SendRound(Port);
		}
	};
	// The flood runs for a while first, then the player comes.
	RunUntil(
		Clients, [&] { return Frames >= 60; }, 5.0, FloodEvery100Ms);
	Clients[0].Controller()->ClientTravel("127.0.0.1:" + std::to_string(Port), ETravelType::TRAVEL_Absolute);
	EXPECT_TRUE(RunUntil(
		Clients, [&] { return Clients[0].Joined(); }, 20.0, FloodEvery100Ms))
		<< ServerLog();

	// The only peer the server made was the player's.
	const std::string Log = ServerLog();
	std::vector<std::string> Peers;
	for (size_t At = Log.find("Net: connection from "); At != std::string::npos;
		 At = Log.find("Net: connection from ", At + 1))
	{
		Peers.push_back(Log.substr(At + 21, Log.find(':', At + 21) - (At + 21)));
	}
	EXPECT_EQ(Peers, std::vector<std::string>{"127.0.0.1"}) << Log;
	Clients[0].Instance->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
	EXPECT_EQ(Server.Stop(), 0) << ServerLog();
	Clients[0].Instance->Shutdown();
	Clients[0].Instance->RemoveFromRoot();
	Clients[0].Instance->MarkAsGarbage();
	CollectGarbage();
}
