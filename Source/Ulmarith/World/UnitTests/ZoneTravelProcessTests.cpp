// A zone change between two zone server processes: a ticketed player on Rovidez uses the portal
// to Zevezazo, is saved with its arrival point, and once the save is confirmed fetches a ticket
// for the other zone, travels there over UDP and is restored at the destination portal. The
// persistence and account services are one loopback HTTP backend in this process.
#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "Launch/TestSupport/ChildProcess.h"

#include "Core/Format.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"
#include "Net/NetTravel.h"
#include "Json/JsonSerializer.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
const char* const PersistenceToken = "sample-mock-value-sample-mock-value-z-";
const char* const AccountToken = "account-access-token";
const std::string FirstTicket = "Rq7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
const std::string SecondTicket = "Zx9Lm2Qp7Wv4Ns8Kd3Hf6Jb1Tc5Gy0Ra_Ue-Io2Pl3w";
const char* const Key16 = "MDEyMzQ1Njc4OWFiY2RlZg==";

// The persistence API (tickets, state, saves) and the account API (join tickets, keys) for
// character 77. Called on the server's threads.
class FLoopbackServices
{
public:
	FLoopbackServices()
	{
		State = R"({"characterId":77,"classId":2,"name":"Yaksa77","zoneId":1,"x":56000,"y":-79100,"z":1215,)"
				R"("yaw":0,"level":4,"prana":10,"gold":20,"health":50,"inventory":[]})";
		Unused.insert(FirstTicket);
		Server.SetHandler([this](const FHttpTestServer::FRequest& Request) { return Answer(Request); });
	}

	std::vector<std::string> GetSaves()
	{
		std::lock_guard Lock(Mutex);
		return Saves;
	}

	FHttpTestServer Server;

private:
	FHttpTestServer::FResponse Answer(const FHttpTestServer::FRequest& Request)
	{
		std::lock_guard Lock(Mutex);
		const bool bService = Request.GetHeader("Authorization") == std::string("Bearer ") + PersistenceToken;
		const bool bAccount = Request.GetHeader("Authorization") == std::string("Bearer ") + AccountToken;
		if (bService && Request.Method == "POST" && Request.Path == "/internal/game/join-tickets/consume")
		{
			std::shared_ptr<FJsonObject> Body;
			std::string Ticket;
			if (!FJsonSerializer::Deserialize(Request.Body, Body) || !Body ||
				!Body->TryGetStringField("ticket", Ticket) || Unused.erase(Ticket) == 0)
			{
				return {404, "{}"};
			}
			return {200, Printf(R"({"identifier":"%s","key":"%s","characterId":77})", Ticket, Key16)};
		}
		if (bService && Request.Method == "GET" && Request.Path == "/internal/characters/77/state")
		{
			return {200, State};
		}
		if (bService && Request.Method == "POST" && Request.Path == "/internal/characters/77/save")
		{
			Saves.push_back(Request.Body);
			State = R"({"characterId":77,"classId":2,"name":"Yaksa77",)" + Request.Body.substr(1);
			return {204, ""};
		}
		if (bAccount && Request.Method == "POST" && Request.Path == "/public/v1/characters/77/join-ticket")
		{
			Unused.insert(SecondTicket);
			return {200, Printf(R"({"ticket":"%s"})", SecondTicket)};
		}
		for (const std::string& Ticket : {FirstTicket, SecondTicket})
		{
			if (bAccount && Request.Method == "GET" &&
				Request.Path == "/public/v1/join-tickets/" + Ticket + "/dtls-key")
			{
				return {200, Printf(R"({"identifier":"%s","key":"%s"})", Ticket, Key16)};
			}
		}
		return {404, "{}"};
	}

	std::mutex Mutex;
	std::string State;
	std::vector<std::string> Saves;
	std::set<std::string> Unused;
};

// One zone server, run without the test's own VORMEK_ settings.
class FZoneServerProcess
{
public:
	bool Start(const std::vector<std::string>& Options, const std::string& PersistenceUrl, const std::string& LogPath)
	{
		std::vector<std::string> Arguments = {
			std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-NoLogFile", "-RunSeconds=60"};
		Arguments.insert(Arguments.end(), Options.begin(), Options.end());
		return Process.Start(std::move(Arguments),
			{"VORMEK_PERSISTENCE_URL=" + PersistenceUrl, std::string("VORMEK_PERSISTENCE_TOKEN=") + PersistenceToken},
			LogPath, "VORMEK_");
	}

	// 0 when it does not listen within Seconds.
	uint16 WaitForListenPort(double Seconds) const { return Process.WaitForListenPort(Seconds); }

	void Stop() { Process.Stop(); }

private:
	FChildProcess Process;
};

// Frames at 60 Hz in real time, with the client's HTTP, until the condition holds or time runs out.
bool RunUntil(UGameInstance* Client, const std::function<bool()>& Condition, double Seconds)
{
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	while (std::chrono::steady_clock::now() < Deadline)
	{
		if (Condition())
		{
			return true;
		}
		FHttpModule::Get().Tick(1.0f / 60.0f);
		Client->GetWorld()->Tick(1.0f / 60.0f);
		FTSTicker::GetCoreTicker().Tick(1.0f / 60.0f);
		std::this_thread::sleep_for(std::chrono::milliseconds(16));
	}
	return Condition();
}

AVormekCharacter* ReadyPawn(UGameInstance* Client, int32 Zone)
{
	ULocalPlayer* Player = Client->GetFirstGamePlayer();
	APlayerController* Controller = Player ? Player->PlayerController : nullptr;
	AVormekCharacter* Pawn = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr;
	return Client->GetWorld()->GetNetMode() == NM_Client && Pawn && Pawn->bStateReady && Pawn->ZoneId == Zone ? Pawn
																											  : nullptr;
}
} // namespace

TEST(ZoneTravelProcess, APortalToAnotherZoneSavesTravelsAndArrivesAtTheTargetPortal)
{
	FLoopbackServices Services;
	ASSERT_TRUE(Services.Server.Start());
	const std::string LogDir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved/ZoneTravel-" + std::to_string(::getpid());
	std::filesystem::create_directories(LogDir);
	const std::string RovidezLog = LogDir + "/Rovidez.log";
	const std::string ZevezazoLog = LogDir + "/Zevezazo.log";
	const auto Logs = [&]
	{
		return "Rovidez:\n" + ChildProcess::ReadFile(RovidezLog) + "\nZevezazo:\n" +
			ChildProcess::ReadFile(ZevezazoLog);
	};
	// Each server listens on the port the system gives it. The destination starts first, so that
	// Rovidez is given its address; the player never goes back, so Zevezazo needs no addresses.
	FZoneServerProcess Zevezazo;
	FZoneServerProcess Rovidez;
	if (!Zevezazo.Start(
			{"-Port=0", "-VormekZone=2", "-SavedDir=" + LogDir + "/2"}, Services.Server.GetBaseUrl(), ZevezazoLog))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
	const uint16 ZevezazoPort = Zevezazo.WaitForListenPort(30.0);
	ASSERT_NE(ZevezazoPort, 0) << Logs();
	ASSERT_TRUE(
		Rovidez.Start({"-Port=0", "-VormekZone=1", Printf("-VormekZoneEndpoints=2=127.0.0.1:%d", int32(ZevezazoPort)),
						  "-SavedDir=" + LogDir + "/1"},
			Services.Server.GetBaseUrl(), RovidezLog));
	const uint16 RovidezPort = Rovidez.WaitForListenPort(30.0);
	ASSERT_NE(RovidezPort, 0) << Logs();
	if (!GEngine)
	{
		CreateEngineObject();
	}
	UVormekGameInstance* Client = Cast<UVormekGameInstance>(
		NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
	Client->InitializeStandalone(FName("Entry"));
	StartGameWorld(Client, NM_Standalone);

	// The player enters Rovidez with its first ticket and is restored on the portal altar.
	Client->SetJoinCredentials(FirstTicket, AccountToken, Services.Server.GetBaseUrl());
	Client->GetFirstGamePlayer()->PlayerController->ClientTravel(
		Printf("127.0.0.1:%d?JoinTicket=%s?EncryptionToken=%s", int32(RovidezPort), FirstTicket, FirstTicket),
		ETravelType::TRAVEL_Absolute);
	ASSERT_TRUE(RunUntil(
		Client, [&] { return ReadyPawn(Client, 1) != nullptr; }, 30.0))
		<< Logs();

	// It takes the portal to Zevezazo: saved with its arrival point, then on the other server.
	ReadyPawn(Client, 1)->ServerUsePortal(101, 121);
	ASSERT_TRUE(RunUntil(
		Client, [&] { return ReadyPawn(Client, 2) != nullptr; }, 30.0))
		<< Logs();
	const FVector Arrived = ReadyPawn(Client, 2)->GetActorLocation();
	EXPECT_TRUE(Arrived.X >= 11800.0 && Arrived.X <= 13200.0 && Arrived.Y >= -50200.0 && Arrived.Y <= -49000.0)
		<< Arrived.ToString();

	const std::vector<std::string> Saves = Services.GetSaves();
	ASSERT_EQ(Saves.size(), 1u) << "only the pre-travel save, none at the logout that follows";
	EXPECT_NE(Saves[0].find("\"zoneId\":2"), std::string::npos) << Saves[0];
	// The servers write their logs as they go: a line may reach the file a moment after the client
	// has seen its effect.
	const char* const PortalLine = "Vormek portals: character 77 takes 101 -> 121 (zone 1 -> 2), fee 0";
	RunUntil(
		Client, [&] { return Logs().find(PortalLine) != std::string::npos; }, 10.0);
	const std::string Log = Logs();
	EXPECT_NE(Log.find(PortalLine), std::string::npos) << Log;
	EXPECT_NE(Log.find("Vormek map: zone 2 (Zevezazo)"), std::string::npos);

	Client->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
	RunUntil(
		Client, [&] { return Client->GetWorld()->GetNetMode() == NM_Standalone; }, 10.0);
	Rovidez.Stop();
	Zevezazo.Stop();
	Client->Shutdown();
	Client->RemoveFromRoot();
	Client->MarkAsGarbage();
	CollectGarbage();
	Services.Server.Stop();
}
