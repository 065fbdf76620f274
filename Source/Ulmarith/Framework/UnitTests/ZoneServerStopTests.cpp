// A zone server process stopped by SIGTERM (or by SIGHUP, as a closed terminal sends it) while a
// player is joined: its final save goes to a slow loopback persistence API in this process. The server waits for the answer before it exits; a
// save that outlasts the wait, or a second signal, is named by its character and makes the exit
// code say that something was lost.
#include "Character/VormekCharacter.h"
#include "Framework/UnitTests/ZoneClientTestSupport.h"
#include "Framework/VormekGameInstance.h"
#include "Launch/TestSupport/ChildProcess.h"

#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"
#include "Http/TestServer/HttpTestServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace ZoneClientTest;

namespace
{
const std::string Ticket = "Sv4rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
const std::string PersistenceToken = "stop-test-persistence-token-0123456789";
const std::string AccountToken = "stop-test-account-token";
const char* const Key16 = "MDEyMzQ1Njc4OWFiY2RlZg==";

struct FStopCase
{
	const char* What;
	// How long the persistence API takes to answer the save.
	double SaveSeconds;
	// "-StopWaitSeconds=" of the server; empty for the default.
	std::string StopWait;
	bool bSecondSignal;
	int Signal;
	int ExpectedExitCode;
	bool bSaveAnswered;
	const char* ExpectedLine;
};
} // namespace

TEST(ZoneServerStop, TheFinalSaveOfAJoinedPlayerIsAwaited)
{
	const FStopCase Cases[] = {
		{"a slow save is awaited", 1.5, "", false, SIGTERM, 0, true, "Waiting up to 20.0 s for the work in flight"},
		{"a hang-up stops the same way", 1.5, "", false, SIGHUP, 0, true,
			"Waiting up to 20.0 s for the work in flight"},
		{"a save that outlasts the wait is named", 6.0, "1", false, SIGTERM, 2, false,
			"Character 77 was not saved before the server stopped: its save was still unanswered."},
		{"a second signal ends the wait", 20.0, "30", true, SIGTERM, 2, false,
			"A further stop signal: no longer waiting for the work in flight"},
	};
	if (!GEngine)
	{
		CreateEngineObject();
	}
	for (const FStopCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		std::atomic<bool> bRelease{false};
		std::atomic<bool> bSaveAnswered{false};
		FHttpTestServer Backend;
		Backend.SetHandler(
			[&](const FHttpTestServer::FRequest& Request) -> FHttpTestServer::FResponse
			{
				const std::string KeyAnswer = Printf(R"({"identifier":"%s","key":"%s")", Ticket, Key16);
				const bool bService = Request.GetHeader("Authorization") == "Bearer " + PersistenceToken;
				if (bService && Request.Path == "/internal/game/join-tickets/consume")
				{
					return {200, KeyAnswer + R"(,"characterId":77})"};
				}
				if (Request.Path == "/public/v1/join-tickets/" + Ticket + "/dtls-key")
				{
					return {200, KeyAnswer + "}"};
				}
				if (bService && Request.Path == "/internal/characters/77/state")
				{
					return {200,
						R"({"characterId":77,"classId":1,"name":"Owner77","zoneId":1,"x":56000,"y":-79100,"z":1215,)"
						R"("yaw":0,"level":3,"prana":0,"gold":5,"inventory":[]})"};
				}
				if (bService && Request.Path == "/internal/characters/77/save")
				{
					const auto Until =
						std::chrono::steady_clock::now() + std::chrono::duration<double>(Case.SaveSeconds);
					while (!bRelease && std::chrono::steady_clock::now() < Until)
					{
						std::this_thread::sleep_for(std::chrono::milliseconds(20));
					}
					bSaveAnswered = !bRelease;
					return {204, ""};
				}
				return {404, "{}"};
			});
		ASSERT_TRUE(Backend.Start());

		const std::string LogDir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved/" + std::to_string(::getpid());
		std::filesystem::create_directories(LogDir);
		const std::string LogPath = LogDir + "/ZoneServerStop.log";
		std::vector<std::string> Arguments = {std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-Port=0",
			"-NoLogFile", "-SavedDir=" + LogDir + "/ZoneServerStop"};
		if (!Case.StopWait.empty())
		{
			Arguments.push_back("-StopWaitSeconds=" + Case.StopWait);
		}
		FChildProcess Server;
		if (!Server.Start(Arguments,
				{"VORMEK_PERSISTENCE_TOKEN=" + PersistenceToken, "VORMEK_PERSISTENCE_URL=" + Backend.GetBaseUrl()},
				LogPath, "VORMEK_"))
		{
			GTEST_SKIP() << "the Ulmarith executable is not built";
		}
		auto ServerLog = [&LogPath]
		{
			return ChildProcess::ReadFile(LogPath);
		};
		const uint16 Port = Server.WaitForListenPort(30.0);
		ASSERT_NE(Port, 0) << ServerLog();
		UVormekGameInstance* Player = Cast<UVormekGameInstance>(MakeClient(UVormekGameInstance::StaticClass()));
		const std::vector<UGameInstance*> Clients = {Player};

		// The player joins and is restored: from now on the server saves it.
		Player->SetJoinCredentials(Ticket, AccountToken, Backend.GetBaseUrl());
		TravelWithTicket(Player, Port, Ticket);
		auto Restored = [&]
		{
			return IsRestored(Player);
		};
		ASSERT_TRUE(RunUntil(Clients, Restored, 30.0)) << ServerLog();

		// Stopped: the player is let go, and its final save goes out.
		ASSERT_TRUE(Server.Signal(Case.Signal));
		if (Case.bSecondSignal)
		{
			ASSERT_TRUE(RunUntil(
				Clients, [&] { return Str::Contains(ServerLog(), "for the work in flight before stopping"); }, 10.0))
				<< ServerLog();
			// Well before the save's 20 s or the wait's 30 s.
			ASSERT_TRUE(Server.Signal(SIGTERM));
			EXPECT_EQ(Server.WaitForExit(10.0), Case.ExpectedExitCode) << ServerLog();
		}
		else
		{
			EXPECT_EQ(Server.WaitForExit(15.0), Case.ExpectedExitCode) << ServerLog();
		}
		const std::string Log = ServerLog();
		EXPECT_TRUE(Str::Contains(Log, Case.ExpectedLine)) << Log;
		EXPECT_TRUE(Str::Contains(Log, Printf("Exiting with code %d", Case.ExpectedExitCode))) << Log;
		EXPECT_EQ(bSaveAnswered.load(), Case.bSaveAnswered);
		EXPECT_FALSE(Str::Contains(Log, PersistenceToken));
		EXPECT_FALSE(Str::Contains(Log, Ticket));

		bRelease = true;
		DestroyClient(Player);
		CollectGarbage();
		Backend.Stop();
	}
}
