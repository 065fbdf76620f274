#include "Backend/VormekCharacterStateCodec.h"
#include "Backend/VormekPersistenceSubsystem.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/World.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{
const char* const Token = "0123456789abcdef0123456789abcdef-secret";

FVormekCharacterSaveRequest MakeState(double X = 150.0)
{
	FVormekCharacterSaveRequest State;
	State.ZoneId = 7;
	State.X = X;
	State.Level = 3;
	State.Gold = 9007199254740993;
	State.Inventory = {{0, 1, 100, 5, R"({"serial":9007199254740993})"}};
	return State;
}

// The load answer of the persistence API for that state.
std::string StateAnswer(int64 CharacterId, const FVormekCharacterSaveRequest& State)
{
	std::string Body;
	EXPECT_TRUE(EncodeCharacterSnapshot(State, Body));
	return "{\"characterId\":" + std::to_string(CharacterId) + "," + Body.substr(1);
}

struct FLoadResult
{
	bool bSuccess = false;
	FVormekCharacterSaveRequest State;
};

class PersistenceSubsystemTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, Token);
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "https://persist.test:8081/");
		Instance = NewObject<UGameInstance>();
		Instance->AddToRoot();
		Instance->InitializeStandalone(FName("PersistenceTestWorld"));
		Instance->GetWorld()->SetNetMode(NM_DedicatedServer);
		Subsystem = Instance->GetSubsystem<UVormekPersistenceSubsystem>();
		ASSERT_NE(Subsystem, nullptr);
	}

	void TearDown() override
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
	}

	// Starts a load whose result lands in the returned slot.
	std::shared_ptr<std::optional<FLoadResult>> Load(int64 CharacterId)
	{
		auto Result = std::make_shared<std::optional<FLoadResult>>();
		Subsystem->LoadCharacter(CharacterId,
			[Result](bool bSuccess, const FVormekCharacterSaveRequest& State) {
				*Result = FLoadResult{bSuccess, State};
			});
		return Result;
	}

	static void Tick() { FHttpModule::Get().Tick(0.0f); }

	FScopedFakeHttpTransport Fake;
	UGameInstance* Instance = nullptr;
	UVormekPersistenceSubsystem* Subsystem = nullptr;
};
} // namespace

TEST_F(PersistenceSubsystemTest, LoadAndSaveRequestsHaveTheirVerbUrlHeadersAndBody)
{
	const FVormekCharacterSaveRequest State = MakeState();
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, StateAnswer(77, State)));
	const auto Loaded = Load(77);
	EXPECT_TRUE(Subsystem->SaveCharacter(78, State));
	Tick();

	ASSERT_EQ(Fake->Num(), 2);
	EXPECT_EQ((*Fake)[0].Verb, "GET");
	EXPECT_EQ((*Fake)[0].Url, "https://persist.test:8081/internal/characters/77/state");
	EXPECT_EQ((*Fake)[0].Body, "");
	EXPECT_EQ((*Fake)[1].Verb, "POST");
	EXPECT_EQ((*Fake)[1].Url, "https://persist.test:8081/internal/characters/78/save");
	std::string Body;
	ASSERT_TRUE(EncodeCharacterSnapshot(State, Body));
	EXPECT_EQ((*Fake)[1].Body, Body);
	for (const FFakeHttpTransport::FRecordedRequest& Request : Fake->GetRequests())
	{
		EXPECT_EQ(Request.GetHeader("Content-Type"), "application/json");
		EXPECT_EQ(Request.GetHeader("Authorization"), std::string("Bearer ") + Token);
		EXPECT_FLOAT_EQ(Request.TimeoutSeconds, 15.0f);
	}
	EXPECT_EQ((*Fake)[0].MaxResponseBytes, VormekPersistence::MaxStateAnswerBytes);
	EXPECT_EQ((*Fake)[1].MaxResponseBytes, VormekPersistence::MaxSmallAnswerBytes);

	ASSERT_TRUE(Loaded->has_value());
	EXPECT_TRUE((*Loaded)->bSuccess);
	EXPECT_EQ((*Loaded)->State.Gold, 9007199254740993);
	EXPECT_EQ((*Loaded)->State.Inventory, State.Inventory);
}

TEST_F(PersistenceSubsystemTest, LoadFailsOnAnythingButAValidDocumentForTheRequestedId)
{
	const std::vector<FFakeHttpAnswer> Answers = {
		FFakeHttpAnswer::Respond(204, StateAnswer(77, MakeState())),
		FFakeHttpAnswer::Respond(500, StateAnswer(77, MakeState())),
		FFakeHttpAnswer::Respond(200, StateAnswer(78, MakeState())),
		FFakeHttpAnswer::Respond(200, "{\"characterId\":77,"),
		FFakeHttpAnswer::Respond(200, "[]"),
		// A valid document, but a longer answer than a character's state may be.
		FFakeHttpAnswer::Respond(
			200, StateAnswer(77, MakeState()) + std::string(VormekPersistence::MaxStateAnswerBytes, ' ')),
		FFakeHttpAnswer::ConnectionFailure(),
		FFakeHttpAnswer::RefuseStart(),
	};
	for (size_t Index = 0; Index < Answers.size(); ++Index)
	{
		Fake->Enqueue(Answers[Index]);
		const auto Loaded = Load(77);
		Tick();
		ASSERT_TRUE(Loaded->has_value()) << Index;
		EXPECT_FALSE((*Loaded)->bSuccess) << Index;
		EXPECT_EQ((*Loaded)->State, FVormekCharacterSaveRequest()) << Index;
	}
	EXPECT_EQ(Subsystem->GetNumActiveRequests(), 0);
}

// The zone server's log has one line for each load and save: its outcome, the HTTP status or why no
// answer came. A load that brought a state is left to its receiver, which may still refuse it.
TEST_F(PersistenceSubsystemTest, EachLoadAndSaveOutcomeIsOneLogLine)
{
	FVormekCharacterSaveRequest Named = MakeState();
	std::string Answer = StateAnswer(77, Named);
	Answer.insert(1, R"("name":"Naga01",)");
	struct FCase
	{
		bool bLoad;
		// Null for a load that the failed save before it keeps from being sent.
		std::optional<FFakeHttpAnswer> Answer;
		// Null: no line.
		const char* Line;
	};
	const FCase Cases[] = {
		{true, FFakeHttpAnswer::Respond(200, Answer), nullptr},
		{false, FFakeHttpAnswer::Respond(204), "Character save succeeded for 77 (HTTP 204)."},
		{true, FFakeHttpAnswer::Respond(500), "Character load failed for 77 (HTTP 500)."},
		{true, FFakeHttpAnswer::Respond(200, "<html>"),
			"Character load failed for 77 (HTTP 200). The character state is not JSON: invalid value at offset 0."},
		{true, FFakeHttpAnswer::ConnectionFailure(),
			"Character load failed for 77 (HTTP 0). No answer: connection refused."},
		{false, FFakeHttpAnswer::ConnectionFailure("TLS failure (certificate has expired)"),
			"Character save failed for 77 (HTTP 0). No answer: TLS failure (certificate has expired)."},
		{true, std::nullopt,
			"Character load failed for 77 (HTTP 0). Not sent: a save of this character failed since, so no older "
			"state is loaded until a save succeeds."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Line ? Case.Line : "a load that brought a state");
		FScopedLogCapture Log(ELogVerbosity::Display);
		if (Case.Answer)
		{
			Fake->Enqueue(*Case.Answer);
		}
		if (Case.bLoad)
		{
			Load(77);
		}
		else
		{
			Subsystem->SaveCharacter(77, Named);
		}
		Tick();
		EXPECT_EQ(Log.Messages(), Case.Line ? std::vector<std::string>{Case.Line} : std::vector<std::string>());
	}
}

TEST_F(PersistenceSubsystemTest, ReconnectLoadWaitsForTheSaveBeforeIt)
{
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	const auto Loaded = Load(77);
	const auto Other = Load(88);
	Tick();
	// The save of 77 and the load of 88 are out; the load of 77 waits.
	ASSERT_EQ(Fake->Num(), 2);
	EXPECT_EQ((*Fake)[1].Url, "https://persist.test:8081/internal/characters/88/state");

	Fake->Enqueue(FFakeHttpAnswer::Respond(200, StateAnswer(77, MakeState())));
	ASSERT_TRUE(Fake->Release(0, FFakeHttpAnswer::Respond(204)));
	Tick();
	Tick();
	ASSERT_EQ(Fake->Num(), 3);
	EXPECT_EQ((*Fake)[2].Url, "https://persist.test:8081/internal/characters/77/state");
	ASSERT_TRUE(Loaded->has_value());
	EXPECT_TRUE((*Loaded)->bSuccess);
	EXPECT_DOUBLE_EQ((*Loaded)->State.X, 150.0);
	EXPECT_FALSE(Other->has_value());
}

TEST_F(PersistenceSubsystemTest, FailedSaveBlocksLaterLoadsUntilTheNewestSaveSucceeds)
{
	for (const FFakeHttpAnswer& Failure : {FFakeHttpAnswer::Respond(503), FFakeHttpAnswer::ConnectionFailure()})
	{
		Fake->Enqueue(Failure);
		ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
		Tick();
		EXPECT_TRUE(Subsystem->IsSaveBarrierSet(77));
		const int32 Sent = Fake->Num();
		const auto Blocked = Load(77);
		// Failed at once, without a request.
		ASSERT_TRUE(Blocked->has_value());
		EXPECT_FALSE((*Blocked)->bSuccess);
		EXPECT_EQ(Fake->Num(), Sent);
	}

	// Another character is not affected.
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, StateAnswer(88, MakeState())));
	const auto Other = Load(88);
	Tick();
	ASSERT_TRUE(Other->has_value());
	EXPECT_TRUE((*Other)->bSuccess);

	// The newest save's success clears it, and loads work again.
	Fake->Enqueue(FFakeHttpAnswer::Respond(206));
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	Tick();
	EXPECT_FALSE(Subsystem->IsSaveBarrierSet(77));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, StateAnswer(77, MakeState())));
	const auto Loaded = Load(77);
	Tick();
	ASSERT_TRUE(Loaded->has_value());
	EXPECT_TRUE((*Loaded)->bSuccess);

	// A success of an older save after a newer one was rejected does not clear it.
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	EXPECT_FALSE(Subsystem->SaveCharacter(77, MakeState(1.0e8)));
	ASSERT_TRUE(Fake->Release(Fake->Num() - 1, FFakeHttpAnswer::Respond(200)));
	Tick();
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(77));
}

TEST_F(PersistenceSubsystemTest, ExchangePartnersShareTheBarrierUntilBothHaveSaved)
{
	const auto LoadFails = [this](int64 CharacterId)
	{
		const int32 Sent = Fake->Num();
		const auto Blocked = Load(CharacterId);
		return Blocked->has_value() && !(*Blocked)->bSuccess && Fake->Num() == Sent;
	};

	// 77 and 88 traded: 88's save lands, 77's is lost, so neither may come back.
	Subsystem->LinkExchangeSaves(77, 88);
	Fake->Enqueue(FFakeHttpAnswer::Respond(503));
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	Fake->Enqueue(FFakeHttpAnswer::Respond(204));
	ASSERT_TRUE(Subsystem->SaveCharacter(88, MakeState()));
	Tick();
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(77));
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(88));
	EXPECT_TRUE(LoadFails(88));
	EXPECT_FALSE(Subsystem->IsSaveBarrierSet(99));

	// 77's next save lands: both are free, and the link is gone with it.
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	Tick();
	EXPECT_FALSE(Subsystem->IsSaveBarrierSet(77));
	EXPECT_FALSE(Subsystem->IsSaveBarrierSet(88));
	Fake->Enqueue(FFakeHttpAnswer::ConnectionFailure());
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	Tick();
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(77));
	EXPECT_FALSE(Subsystem->IsSaveBarrierSet(88));

	// A link holds while the partner's save is still out, even after one side has settled.
	Subsystem->LinkExchangeSaves(88, 99);
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	ASSERT_TRUE(Subsystem->SaveCharacter(88, MakeState()));
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	ASSERT_TRUE(Subsystem->SaveCharacter(99, MakeState()));
	Tick();
	EXPECT_FALSE(Subsystem->IsSaveBarrierSet(88));
	ASSERT_TRUE(Fake->Release(Fake->Num() - 1, FFakeHttpAnswer::Respond(500)));
	Tick();
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(99));
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(88));
}

TEST_F(PersistenceSubsystemTest, MissingEndpointRefusesAtOnce)
{
	struct FCase
	{
		const char* Token;
		ENetMode NetMode;
		int64 CharacterId;
	};
	const std::string ShortToken(31, 'x');
	const FCase Cases[] = {
		{"", NM_DedicatedServer, 77},
		{ShortToken.c_str(), NM_DedicatedServer, 77},
		{Token, NM_Client, 77},
		{Token, NM_DedicatedServer, 0},
	};
	for (const FCase& Case : Cases)
	{
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, Case.Token);
		Instance->GetWorld()->SetNetMode(Case.NetMode);
		const auto Loaded = Load(Case.CharacterId);
		ASSERT_TRUE(Loaded->has_value());
		EXPECT_FALSE((*Loaded)->bSuccess);
		EXPECT_FALSE(Subsystem->SaveCharacter(Case.CharacterId, MakeState()));
	}
	EXPECT_EQ(Fake->Num(), 0);
	EXPECT_TRUE(Subsystem->IsSaveBarrierSet(77));
}

TEST_F(PersistenceSubsystemTest, DefaultBaseUrlIsTheLoopbackService)
{
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
	EXPECT_EQ(VormekPersistence::ReadBaseUrl(), "http://127.0.0.1:8081");
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "https://a.test//");
	EXPECT_EQ(VormekPersistence::ReadBaseUrl(), "https://a.test/");
}

TEST_F(PersistenceSubsystemTest, PlainHttpToAnotherHostIsRefusedWithTheSettingNamed)
{
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "http://127.0.0.1.persist.test:8081");
	FScopedLogCapture Log;
	const auto Loaded = Load(77);
	Tick();
	ASSERT_TRUE(Loaded->has_value());
	EXPECT_FALSE((*Loaded)->bSuccess);
	EXPECT_EQ(Fake->Num(), 0);
	const std::vector<std::string> Lines = Log.Messages();
	EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(),
		[](const std::string& Line)
		{ return Line.find("Vormek persistence: VORMEK_PERSISTENCE_URL must be an https URL") == 0; }));
}

TEST_F(PersistenceSubsystemTest, ShutdownDropsQueuedAndCancelsInFlightWork)
{
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	ASSERT_TRUE(Subsystem->SaveCharacter(77, MakeState()));
	const auto Waiting = Load(77);
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	const auto InFlight = Load(88);
	Tick();
	ASSERT_EQ(Fake->Num(), 2);

	Subsystem->Deinitialize();
	EXPECT_TRUE((*Fake)[0].bCancelled);
	EXPECT_TRUE((*Fake)[1].bCancelled);
	Fake->Release(1, FFakeHttpAnswer::Respond(200, StateAnswer(88, MakeState())));
	Tick();
	const auto Late = Load(77);
	EXPECT_FALSE(Subsystem->SaveCharacter(77, MakeState()));
	Tick();
	EXPECT_FALSE(Waiting->has_value());
	EXPECT_FALSE(InFlight->has_value());
	EXPECT_FALSE(Late->has_value());
	EXPECT_EQ(Fake->Num(), 2);
}

TEST_F(PersistenceSubsystemTest, AStopWaitsForUnansweredSavesAndNamesEveryStateNotSaved)
{
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	Fake->Enqueue(FFakeHttpAnswer::Respond(503));
	Fake->Enqueue(FFakeHttpAnswer::Respond(204));
	for (const int64 CharacterId : {77, 78, 79})
	{
		ASSERT_TRUE(Subsystem->SaveCharacter(CharacterId, MakeState()));
	}
	EXPECT_TRUE(Subsystem->HasWorkBeforeExit());
	Tick();
	// 78 failed and 79 is saved; 77 still waits for its answer.
	EXPECT_TRUE(Subsystem->HasWorkBeforeExit());
	{
		FScopedLogCapture Log;
		EXPECT_EQ(Subsystem->ReportWorkLostAtExit(), 2);
		EXPECT_EQ(Log.Messages(),
			(std::vector<std::string>{
				"Character 77 was not saved before the server stopped: its save was still unanswered.",
				"Character 78 was not saved before the server stopped: its last save failed."}));
	}
	Fake->Release(0, FFakeHttpAnswer::Respond(200));
	Tick();
	EXPECT_FALSE(Subsystem->HasWorkBeforeExit());
	EXPECT_EQ(Subsystem->ReportWorkLostAtExit(), 1);
}

TEST_F(PersistenceSubsystemTest, FailureLogsNeverCarryTheToken)
{
	FScopedLogCapture Capture;
	Fake->Enqueue(FFakeHttpAnswer::Respond(503, Token));
	Subsystem->SaveCharacter(77, MakeState());
	Subsystem->SaveCharacter(78, MakeState(1.0e8));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, Token));
	Load(79);
	Tick();
	const std::vector<std::string> Messages = Capture.Messages();
	EXPECT_NE(std::find(Messages.begin(), Messages.end(), "Character save failed for 77 (HTTP 503)."), Messages.end());
	EXPECT_NE(std::find(Messages.begin(), Messages.end(),
				  "Character save rejected: unavailable persistence, invalid snapshot, or body exceeds 64 KiB "
				  "(character 78)."),
		Messages.end());
	for (const std::string& Message : Messages)
	{
		EXPECT_EQ(Message.find("0123456789abcdef"), std::string::npos) << Message;
	}
}

TEST_F(PersistenceSubsystemTest, NpcRequestsSendTheBearerOnlyAndReadTheirLists)
{
	Fake->Enqueue(FFakeHttpAnswer::Respond(
		200, R"({"npcs":[{"npcId":7,"x":1,"y":2,"z":3},{"npcId":0,"x":5},7,{"npcId":7.9,"x":4},{"npcId":9}]})"));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, R"({"items":[{"itemId":100,"price":250},{"itemId":-1,"price":5}]})"));
	std::optional<std::pair<bool, VormekPersistence::FNpcPlacement>> Placement;
	std::optional<std::pair<bool, std::vector<FVormekNpcShopEntry>>> Shop;
	Subsystem->FetchNpcPlacement(
		[&](bool bOk, const VormekPersistence::FNpcPlacement& Result) { Placement.emplace(bOk, Result); });
	Subsystem->FetchNpcShop(
		12, [&](bool bOk, const std::vector<FVormekNpcShopEntry>& Result) { Shop.emplace(bOk, Result); });
	Tick();

	ASSERT_EQ(Fake->Num(), 2);
	EXPECT_EQ((*Fake)[0].Url, "https://persist.test:8081/internal/npcs/placement");
	EXPECT_EQ((*Fake)[1].Url, "https://persist.test:8081/internal/npcs/12/shop");
	for (const FFakeHttpTransport::FRecordedRequest& Request : Fake->GetRequests())
	{
		EXPECT_EQ(Request.Verb, "GET");
		EXPECT_FALSE(Request.HasHeader("Content-Type"));
		EXPECT_EQ(Request.GetHeader("Authorization"), std::string("Bearer ") + Token);
		EXPECT_FLOAT_EQ(Request.TimeoutSeconds, 3.0f);
		EXPECT_EQ(Request.MaxResponseBytes, VormekPersistence::MaxNpcAnswerBytes);
	}
	ASSERT_TRUE(Placement && Shop);
	EXPECT_TRUE(Placement->first);
	const VormekPersistence::FNpcPlacement ExpectedPlacement = {{7, {4, 0, 0}}, {9, {0, 0, 0}}};
	EXPECT_EQ(Placement->second, ExpectedPlacement);
	EXPECT_TRUE(Shop->first);
	EXPECT_EQ(Shop->second, (std::vector<FVormekNpcShopEntry>{{100, 250}}));
}

TEST_F(PersistenceSubsystemTest, NpcRequestFailuresGiveEmptyResults)
{
	const std::vector<FFakeHttpAnswer> Failures = {FFakeHttpAnswer::Respond(404, "{}"),
		FFakeHttpAnswer::Respond(200, "[]"), FFakeHttpAnswer::Respond(200, "{\"items\":"),
		FFakeHttpAnswer::ConnectionFailure(), FFakeHttpAnswer::RefuseStart()};
	for (const FFakeHttpAnswer& Failure : Failures)
	{
		Fake->Enqueue(Failure);
		std::optional<bool> Result;
		Subsystem->FetchNpcShop(
			3, [&](bool bOk, const std::vector<FVormekNpcShopEntry>& Items) { Result = bOk || !Items.empty(); });
		Tick();
		EXPECT_EQ(Result, std::optional<bool>(false));
	}

	// A failed placement says why; the NPCs then stand at the catalog's positions.
	const struct
	{
		FFakeHttpAnswer Answer;
		const char* Line;
	} Placements[] = {
		{FFakeHttpAnswer::Respond(404, "{}"),
			"Vormek NPCs: the placement request failed (HTTP 404); the NPCs stand where the catalog puts them"},
		{FFakeHttpAnswer::Respond(200, "[]"),
			"Vormek NPCs: the placement request failed (HTTP 200, the answer is not a JSON object); the NPCs stand "
			"where the catalog puts them"},
		{FFakeHttpAnswer::ConnectionFailure(),
			"Vormek NPCs: the placement request failed (no answer, connection "
			"refused); the NPCs stand where the catalog puts them"},
		{FFakeHttpAnswer::RefuseStart(),
			"Vormek NPCs: the placement request was not sent; the NPCs stand where the catalog puts them"},
	};
	for (const auto& Placement : Placements)
	{
		FScopedLogCapture Log;
		Fake->Enqueue(Placement.Answer);
		std::optional<bool> Result;
		Subsystem->FetchNpcPlacement([&](bool bOk, const VormekPersistence::FNpcPlacement&) { Result = bOk; });
		Tick();
		EXPECT_EQ(Result, std::optional<bool>(false));
		EXPECT_EQ(Log.Messages(), std::vector<std::string>{Placement.Line});
	}

	// Refused before any request: no id, no token.
	std::optional<bool> NoId;
	Subsystem->FetchNpcShop(0, [&](bool bOk, const std::vector<FVormekNpcShopEntry>&) { NoId = bOk; });
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
	std::optional<bool> NoToken;
	Subsystem->FetchNpcPlacement([&](bool bOk, const VormekPersistence::FNpcPlacement&) { NoToken = bOk; });
	EXPECT_EQ(NoId, std::optional<bool>(false));
	EXPECT_EQ(NoToken, std::optional<bool>(false));
	EXPECT_EQ(Fake->Num(), int32(Failures.size() + std::size(Placements)));
}

// A zone server says at start what it loads and saves where, and warns when it cannot.
TEST(PersistenceZoneServerStart, SaysWhereCharactersAreKeptOrWarnsOnce)
{
	const struct
	{
		const char* Token;
		const char* Url;
		std::vector<std::string> Lines;
	} Cases[] = {
		{"", "https://persist.test",
			{"Vormek persistence: VORMEK_PERSISTENCE_TOKEN is not set or shorter than 32 characters: this zone server "
			 "loads and saves no character, refuses every join ticket, and its NPCs stand where the catalog puts them "
			 "and sell nothing"}},
		{Token, "",
			{"Vormek persistence: VORMEK_PERSISTENCE_URL is not set: characters are loaded and saved at "
			 "http://127.0.0.1:8081",
				"Vormek persistence: join tickets are consumed and characters loaded and saved at "
				"http://127.0.0.1:8081"}},
		{Token, "https://ops:hunter2@persist.test/",
			{"Vormek persistence: join tickets are consumed and characters loaded and saved at "
			 "https://***@persist.test"}},
	};
	for (const auto& Case : Cases)
	{
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, Case.Token);
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, Case.Url);
		FScopedLogCapture Log(ELogVerbosity::Display);
		VormekPersistence::ReportZoneServerSettings();
		EXPECT_EQ(Log.Messages(), Case.Lines) << Case.Url;
	}
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
}

TEST(PersistenceNpcAnswers, EmptyObjectIsAnEmptySuccessAndHugeValuesAreSkipped)
{
	VormekPersistence::FNpcPlacement Placement = {{1, {}}};
	ASSERT_TRUE(VormekPersistence::ParseNpcPlacement("{}", Placement));
	EXPECT_TRUE(Placement.empty());
	ASSERT_TRUE(VormekPersistence::ParseNpcPlacement(R"({"npcs":[{"npcId":1e12},{"npcId":2147483647}]})", Placement));
	EXPECT_EQ(Placement.size(), 1u);
	EXPECT_EQ(Placement.count(2147483647), 1u);

	std::vector<FVormekNpcShopEntry> Items = {{1, 1}};
	ASSERT_TRUE(VormekPersistence::ParseNpcShop("{}", Items));
	EXPECT_TRUE(Items.empty());
	ASSERT_TRUE(VormekPersistence::ParseNpcShop(
		R"({"items":[{"itemId":5,"price":1e30},{"itemId":6,"price":-3.7},{"itemId":7}]})", Items));
	EXPECT_EQ(Items, (std::vector<FVormekNpcShopEntry>{{6, -3}, {7, 0}}));
	EXPECT_FALSE(VormekPersistence::ParseNpcShop("[]", Items));
	EXPECT_EQ(Items.size(), 2u);
}
