// The persistence path of a zone server over real HTTP against a disposable loopback backend:
// saves and reconnect loads of one character never overtake each other, exact large integers
// survive, and a rejected or failed save blocks the next load.

#include "Backend/VormekCharacterStateCodec.h"
#include "Backend/VormekPersistenceSubsystem.h"

#include "Core/CommandLine.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace
{
const char* const DummyToken = "sample-mock-value-sample-mock-value-z-";

// Answers the persistence API from stored documents; saves of 88 get 503.
class FLoopbackBackend
{
public:
	FLoopbackBackend()
	{
		States[77] = R"({"characterId":77,"classId":2,"name":"Yaksa77","zoneId":7,"x":1,"y":2,"z":3,"yaw":0,)"
					 R"("level":4,"prana":10,"gold":20,"inventory":[{"container":0,"slot":1,"itemId":100,)"
					 R"("quantity":5,"props":{"nested":{"serial":9007199254740993}}}]})";
		States[88] = R"({"characterId":88,"zoneId":1,"x":0,"y":0,"z":0,"yaw":0,"level":1,"prana":0,"gold":0,)"
					 R"("inventory":[]})";
		Server.SetHandler([this](const FHttpTestServer::FRequest& Request) { return Answer(Request); });
	}

	FHttpTestServer Server;

private:
	FHttpTestServer::FResponse Answer(const FHttpTestServer::FRequest& Request)
	{
		if (Request.GetHeader("Authorization") != std::string("Bearer ") + DummyToken)
		{
			return {401, "{}"};
		}
		long long Id = 0;
		char Resource[16] = {};
		if (std::sscanf(Request.Path.c_str(), "/internal/characters/%lld/%15s", &Id, Resource) != 2)
		{
			return {404, "{}"};
		}
		std::lock_guard Lock(Mutex);
		if (Request.Method == "GET" && std::string(Resource) == "state" && States.count(Id))
		{
			return {200, States[Id]};
		}
		if (Request.Method == "POST" && std::string(Resource) == "save")
		{
			if (Id == 88)
			{
				return {503, "{}"};
			}
			States[Id] = "{\"characterId\":" + std::to_string(Id) + "," + Request.Body.substr(1);
			return {204, ""};
		}
		return {404, "{}"};
	}

	std::mutex Mutex;
	std::map<int64, std::string> States;
};

class PersistenceHttpTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(Backend.Server.Start());
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, Backend.Server.GetBaseUrl());
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, DummyToken);
		Instance = NewObject<UGameInstance>();
		Instance->AddToRoot();
		Instance->InitializeStandalone(FName("VormekCharacterStateQaWorld"));
		Subsystem = Instance->GetSubsystem<UVormekPersistenceSubsystem>();
		ASSERT_NE(Subsystem, nullptr);
	}

	void TearDown() override
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
		Backend.Server.Stop();
	}

	// Loads and ticks HTTP until the completion ran (or 20 s passed).
	std::optional<std::pair<bool, FVormekCharacterSaveRequest>> LoadAndWait(int64 CharacterId)
	{
		std::optional<std::pair<bool, FVormekCharacterSaveRequest>> Result;
		Subsystem->LoadCharacter(CharacterId,
			[&Result](bool bSuccess, const FVormekCharacterSaveRequest& State) { Result.emplace(bSuccess, State); });
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!Result && std::chrono::steady_clock::now() < Deadline)
		{
			FHttpModule::Get().Tick(0.01f);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return Result;
	}

	FLoopbackBackend Backend;
	UGameInstance* Instance = nullptr;
	UVormekPersistenceSubsystem* Subsystem = nullptr;
};
} // namespace

TEST_F(PersistenceHttpTest, SaveThenReconnectReturnsTheSavedStateAndFailedSavesBlockTheNextLoad)
{
	auto First = LoadAndWait(77);
	ASSERT_TRUE(First && First->first);
	FVormekCharacterSaveRequest State = First->second;
	ASSERT_EQ(State.Inventory.size(), 1u);
	EXPECT_EQ(State.ZoneId, 7);

	// What the pawn gained comes back on the reconnect, which is queued before the save ended.
	State.X = 150.0;
	State.Y = 250.0;
	State.Z = 350.0;
	State.Inventory.push_back({0, 4, 200, 2, R"({"newItem":true})"});
	ASSERT_TRUE(Subsystem->SaveCharacter(77, State));
	auto Reconnect = LoadAndWait(77);
	ASSERT_TRUE(Reconnect && Reconnect->first);
	const FVormekCharacterSaveRequest& Loaded = Reconnect->second;
	EXPECT_NEAR(Loaded.X, 150.0, 1e-4);
	EXPECT_EQ(Loaded.ZoneId, 7);
	ASSERT_EQ(Loaded.Inventory.size(), 2u);
	EXPECT_NE(Loaded.Inventory[0].PropsJson.find("9007199254740993"), std::string::npos);
	EXPECT_EQ(Loaded.Inventory[0].Quantity, 5);
	EXPECT_EQ(Loaded.Inventory[1].Quantity, 2);

	// A final save out of bounds is refused before it is sent and blocks the next load.
	State = Loaded;
	State.X = 10000001.0;
	EXPECT_FALSE(Subsystem->SaveCharacter(77, State));
	auto Blocked = LoadAndWait(77);
	ASSERT_TRUE(Blocked);
	EXPECT_FALSE(Blocked->first);

	// A save that the backend answers with 503 blocks the next load as well.
	auto Other = LoadAndWait(88);
	ASSERT_TRUE(Other && Other->first);
	EXPECT_TRUE(Subsystem->SaveCharacter(88, Other->second));
	auto AfterFailure = LoadAndWait(88);
	ASSERT_TRUE(AfterFailure);
	EXPECT_FALSE(AfterFailure->first);

	// The order the backend saw: the reconnect GET only after the POST, and nothing for the
	// blocked loads.
	std::vector<std::string> Seen;
	for (const FHttpTestServer::FRequest& Request : Backend.Server.GetRequests())
	{
		Seen.push_back(Request.Method + " " + Request.Path);
		EXPECT_EQ(Request.GetHeader("Content-Type"), "application/json");
	}
	const std::vector<std::string> Expected = {"GET /internal/characters/77/state", "POST /internal/characters/77/save",
		"GET /internal/characters/77/state", "GET /internal/characters/88/state", "POST /internal/characters/88/save"};
	EXPECT_EQ(Seen, Expected);
}
