// The GM bridge's configuration, schedule and acknowledgement queues, with the service answered by
// a fake HTTP transport and the platform clock stepped by hand.

#include "Backend/UnitTests/GmBridgeTestWorld.h"
#include "Backend/VormekGmCommands.h"
#include "Backend/VormekLoopbackUrl.h"
#include "Framework/VormekStrictJson.h"
#include "World/VormekTerrain.h"
#include "World/VormekZoneGround.h"

#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Core/Str.h"
#include "Http/FakeHttpTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace GmBridgeTest;

TEST(GmLoopbackUrl, OnlyTheParsedHostCounts)
{
	const struct
	{
		const char* Url;
		bool bLoopback;
		const char* Host;
	} Cases[] = {
		{"http://127.0.0.1:8082/vormekgm/api/bridge", true, "127.0.0.1"},
		{"HTTP://127.0.0.1:9000", true, "127.0.0.1"},
		{"http://127.200.3.4:1", true, "127.200.3.4"},
		{"http://localhost:8082/x", true, "localhost"},
		{"http://LocalHost", true, "LocalHost"},
		{"http://[::1]:8082/x", true, "::1"},
		{"http://[0:0:0:0:0:0:0:1]:8082", true, "0:0:0:0:0:0:0:1"},
		{"http://127.0.0.1:8082@evil.example/", false, "evil.example"},
		{"http://127.0.0.1.evil.example:8082", false, "127.0.0.1.evil.example"},
		{"http://10.0.0.5:8082", false, "10.0.0.5"},
		{"http://128.0.0.1:8082", false, "128.0.0.1"},
		{"http://2130706433:8082", false, "2130706433"},
		{"http://[::2]:8082", false, "::2"},
		{"http://[::ffff:127.0.0.1]:8082", false, "::ffff:127.0.0.1"},
		{"https://127.0.0.1:8082", false, ""},
		{"http://127.0.0.1:0", false, "127.0.0.1"},
		{"http://127.0.0.1:65536", false, "127.0.0.1"},
		{"http://127.0.0.1:80x", false, "127.0.0.1"},
		{"http://:8082", false, ""},
		{"127.0.0.1:8082", false, ""},
	};
	for (const auto& Case : Cases)
	{
		std::string Host;
		EXPECT_EQ(IsLoopbackHttpUrl(Case.Url, &Host), Case.bLoopback) << Case.Url;
		EXPECT_EQ(Host, Case.Host) << Case.Url;
	}
}

TEST(GmBridgeConfiguration, OnlyALoopbackUrlAndALongTokenEnableTheBridgeAndTheTokenIsNeverLogged)
{
	const std::string Token31(31, 't');
	const std::string Token32(32, 't');
	const struct
	{
		const char* Url;
		std::string Token;
		bool bEnabled;
		const char* BaseUrl;
		bool bHostError;
	} Cases[] = {
		{"", "", false, VormekGmBridge::DefaultUrl, false},
		{"", Token32, true, VormekGmBridge::DefaultUrl, false},
		{"HTTP://127.0.0.1:9000/api//", Token32, true, "HTTP://127.0.0.1:9000/api/", false},
		{"http://[::1]:8082/", Token32, true, "http://[::1]:8082", false},
		{"http://127.0.0.1:8082", Token31, false, "http://127.0.0.1:8082", false},
		{"http://127.0.0.1:8082@gm.example.com", Token32, false, "http://127.0.0.1:8082@gm.example.com", true},
		{"http://192.168.1.20:8082", Token32, false, "http://192.168.1.20:8082", true},
	};
	for (const auto& Case : Cases)
	{
		SetBridgeEnvironment(Case.Url, Case.Token);
		FScopedLogCapture Log;
		FTestWorld Server;
		ASSERT_NE(Server.Bridge, nullptr) << Case.Url;
		EXPECT_EQ(Server.Bridge->IsEnabled(), Case.bEnabled) << Case.Url;
		EXPECT_EQ(Server.Bridge->GetBaseUrl(), Case.BaseUrl) << Case.Url;
		const std::vector<std::string> Lines = Log.Messages();
		bool bDisabledWarning = false;
		bool bHostError = false;
		for (const std::string& Line : Lines)
		{
			EXPECT_FALSE(!Case.Token.empty() && Str::Contains(Line, Case.Token, ESearchCase::CaseSensitive)) << Line;
			bDisabledWarning =
				bDisabledWarning || Line == "Vormek GM bridge disabled: loopback URL and dedicated token are required.";
			bHostError = bHostError || Str::StartsWith(Line, "Vormek GM bridge disabled: VORMEK_GM_URL must be");
		}
		EXPECT_EQ(bDisabledWarning, !Case.bEnabled) << Case.Url;
		EXPECT_EQ(bHostError, Case.bHostError) << Case.Url;
		if (Case.bEnabled)
		{
			EXPECT_EQ(Server.Bridge->GetInstanceId().size(), 36U);
			EXPECT_EQ(Server.Bridge->GetInstanceId(), Str::ToLower(Server.Bridge->GetInstanceId()));
		}
	}
}

TEST(GmBridgeConfiguration, WithoutTheOperatorsSwitchNoProcessHasABridge)
{
	SetBridgeEnvironment("http://127.0.0.1:8082", std::string(40, 't'));
	FTestWorld Server(false);
	EXPECT_EQ(Server.Bridge, nullptr);
	EXPECT_EQ(GetWorldGmBridge(Server.World), nullptr);
	EXPECT_EQ(GetWorldXpMultiplier(Server.World, 1), 1.0);
}

namespace
{
const char* const BaseUrl = "http://127.0.0.1:8082/bridge";

std::string CommandJson(const std::string& Id, const char* Kind = "kick", int64 CharacterId = 901)
{
	return Printf(R"({"id":"%s","kind":"%s","characterId":"%lld","expiresAt":"%s","payload":{}})", Id, Kind,
		(long long)CharacterId, FDateTime(FDateTime::UtcNow().GetTicks() + 600LL * 10000000LL).ToIso8601());
}

std::string SummonJson(const std::string& Id, int32 Zone = 1)
{
	return Printf(R"({"id":"%s","zoneId":%d,"monsterId":2001,"x":0,"y":0,"z":0,"drops":[]})", Id, Zone);
}

std::string GuidText(int32 N)
{
	return Printf("%08x-2222-4333-8444-555555555555", N);
}

// A bridge on a dedicated server, a fake service and a clock that moves only when told.
class GmBridgeScheduleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FPlatformTime::SetSecondsOverride([this] { return Now; });
		SetBridgeEnvironment(BaseUrl, Token);
		Http->SetResponder([this](const FFakeHttpTransport::FRecordedRequest& Request) { return Answer(Request); });
		Server = std::make_unique<FTestWorld>();
		ASSERT_NE(Server->Bridge, nullptr);
		ASSERT_TRUE(Server->Bridge->IsEnabled());
		Bridge = Server->Bridge;
	}

	void TearDown() override
	{
		Server.reset();
		FPlatformTime::SetSecondsOverride(nullptr);
	}

	// Moves the clock to At and runs one bridge tick and the HTTP completions it caused.
	void TickAt(double At)
	{
		Now = At;
		Bridge->TickGmBridge(0.5f);
		// Answers to requests that completions started arrive at later HTTP ticks.
		for (int32 Pass = 0; Pass < 4; ++Pass)
		{
			FHttpModule::Get().Tick(0.0f);
		}
	}

	FFakeHttpAnswer Answer(const FFakeHttpTransport::FRecordedRequest& Request)
	{
		const std::string Path = Request.Url.substr(std::string(BaseUrl).size());
		if (const auto Found = Scripted.find(Path); Found != Scripted.end() && !Found->second.empty())
		{
			FFakeHttpAnswer Next = Found->second.front();
			Found->second.erase(Found->second.begin());
			return Next;
		}
		if (Path == "/poll")
		{
			return FFakeHttpAnswer::Respond(200, R"({"commands":[]})");
		}
		if (Path == "/summons/poll")
		{
			return FFakeHttpAnswer::Respond(200, R"({"summons":[]})");
		}
		return FFakeHttpAnswer::Respond(204);
	}

	std::vector<const FFakeHttpTransport::FRecordedRequest*> RequestsTo(const char* Path) const
	{
		std::vector<const FFakeHttpTransport::FRecordedRequest*> Found;
		for (const FFakeHttpTransport::FRecordedRequest& Request : Http->GetRequests())
		{
			if (Request.Url == std::string(BaseUrl) + Path)
			{
				Found.push_back(&Request);
			}
		}
		return Found;
	}

	static std::string AckedId(const FFakeHttpTransport::FRecordedRequest* Request, const char* Key)
	{
		std::shared_ptr<FJsonObject> Body;
		std::string Id;
		if (Request && ParseStrictJsonObject(Request->Body, Body))
		{
			Body->TryGetStringField(Key, Id);
		}
		return Id;
	}

	double Now = 1000.0;
	FScopedFakeHttpTransport Http;
	std::map<std::string, std::vector<FFakeHttpAnswer>> Scripted;
	std::unique_ptr<FTestWorld> Server;
	UVormekGmBridgeSubsystem* Bridge = nullptr;
};
} // namespace

TEST_F(GmBridgeScheduleTest, PollsCarryTheContractAndAnOversizedOrIncompleteAnswerWaitsTenSeconds)
{
	FScopedLogCapture Log(ELogVerbosity::Warning);
	// The poll warnings since the last call.
	const auto PollWarnings = [&Log]
	{
		std::vector<std::string> Lines;
		for (const std::string& Line : Log.Messages())
		{
			if (Str::StartsWith(Line, "Vormek GM bridge: the "))
			{
				Lines.push_back(Line);
			}
		}
		Log.Lines.clear();
		return Lines;
	};
	const auto CommandPollFailed = [](const std::string& Cause)
	{
		return std::vector<std::string>{
			"Vormek GM bridge: the command poll failed (" + Cause + "); the next one waits 10 s."};
	};

	TickAt(1001.5);
	EXPECT_TRUE(RequestsTo("/poll").empty()) << "the first command poll waits 2 s";
	EXPECT_TRUE(RequestsTo("/summons/poll").empty()) << "no summons before the world's zone is known";

	std::string Five;
	for (int32 N = 1; N <= 5; ++N)
	{
		Five += (N > 1 ? "," : "") + CommandJson(GuidText(N));
	}
	Scripted["/poll"] = {FFakeHttpAnswer::Respond(200, "{\"commands\":[" + Five + "]}"),
		FFakeHttpAnswer::Respond(200,
			R"({"mapRates":{"revision":"3","maps":[{"zoneId":1,"xpMultiplier":2,)"
			R"("dropMultiplier":0.5}]}})")};
	TickAt(1002.0);
	const auto Polls = RequestsTo("/poll");
	ASSERT_EQ(Polls.size(), 1U);
	EXPECT_EQ(Polls[0]->Verb, "POST");
	EXPECT_EQ(Polls[0]->GetHeader("Authorization"), std::string("Bearer ") + Token);
	EXPECT_EQ(Polls[0]->GetHeader("Content-Type"), "application/json");
	EXPECT_FLOAT_EQ(Polls[0]->TimeoutSeconds, 4.0f);
	EXPECT_EQ(Polls[0]->MaxResponseBytes, VormekGmBridge::MaxAnswerBytes);
	EXPECT_TRUE(Str::StartsWith(Polls[0]->Body, "{\"instanceId\":\"" + Bridge->GetInstanceId() + "\""));
	EXPECT_TRUE(Str::Contains(Polls[0]->Body, "\"rulesRevision\":null,\"worldZoneId\":null"));
	EXPECT_EQ(Bridge->NumPendingCommandAcks(), 0) << "five commands run none";
	EXPECT_DOUBLE_EQ(Bridge->GetNextCommandPollSeconds(), 1012.0);
	EXPECT_EQ(PollWarnings(), CommandPollFailed("the answer carries 5 commands, more than the 4 taken at once"));

	TickAt(1011.9);
	EXPECT_EQ(RequestsTo("/poll").size(), 1U);
	TickAt(1012.0);
	ASSERT_EQ(RequestsTo("/poll").size(), 2U);
	EXPECT_EQ(Bridge->GetMapRates().GetXpMultiplier(1), 2.0) << "rates without commands still apply";
	EXPECT_DOUBLE_EQ(Bridge->GetNextCommandPollSeconds(), 1022.0);
	EXPECT_EQ(PollWarnings(), CommandPollFailed("the answer has no \"commands\" array"));

	ASSERT_EQ(SetGmBridgeWorldZoneId(Server->World, 1), Bridge);
	TickAt(1022.0);
	const auto Third = RequestsTo("/poll");
	ASSERT_EQ(Third.size(), 3U);
	EXPECT_TRUE(Str::Contains(Third[2]->Body, "\"rulesRevision\":\"3\",\"worldZoneId\":1"));
	EXPECT_DOUBLE_EQ(Bridge->GetNextCommandPollSeconds(), 1024.0) << "a good answer keeps the 2 s rhythm";
	const auto Summons = RequestsTo("/summons/poll");
	ASSERT_EQ(Summons.size(), 1U);
	EXPECT_EQ(Summons[0]->Body,
		Printf(R"({"instanceId":"%s","worldZoneId":1,"capabilities":["summon_monster"]})", Bridge->GetInstanceId()));

	// Every answer that cannot be used names its cause, again only when the cause changes or a
	// minute has passed, and at once after a good answer (Silent: nothing said at that poll).
	const std::string NineSummons = []
	{
		std::string List;
		for (int32 N = 1; N <= 9; ++N)
		{
			List += (N > 1 ? "," : "") + SummonJson(GuidText(40 + N));
		}
		return "{\"summons\":[" + List + "]}";
	}();
	Scripted["/summons/poll"] = {FFakeHttpAnswer::Respond(200, NineSummons)};
	TickAt(1024.0);
	EXPECT_EQ(PollWarnings(),
		std::vector<std::string>{"Vormek GM bridge: the summon poll failed (the answer carries 9 summons, more than "
								 "the 8 taken at once); the next one follows in 2 s."});
	const std::string Deep = "{\"commands\":[],\"x\":" + std::string(600, '[') + std::string(600, ']') + "}";
	const struct
	{
		double At;
		FFakeHttpAnswer Answer;
		const char* Cause;
	} Answers[] = {
		{1026.0, FFakeHttpAnswer::Respond(500), "HTTP 500"},
		{1036.0, FFakeHttpAnswer::Respond(500), nullptr},
		{1046.0, FFakeHttpAnswer::Respond(200, "<html>"), "the body is not JSON: invalid value at offset 0"},
		{1056.0, FFakeHttpAnswer::Respond(200, Deep), "the body nests deeper than 512 levels"},
		{1066.0, FFakeHttpAnswer::Respond(200, R"({"commands":[],"x":1e999})"),
			"the body holds a number out of range at offset 19"},
		{1076.0, FFakeHttpAnswer::Respond(200, "[]"), "the body is not a JSON object"},
		{1086.0, FFakeHttpAnswer::ConnectionFailure(), "no answer, connection refused"},
		{1096.0, FFakeHttpAnswer::ConnectionFailure(), nullptr},
		{1136.0, FFakeHttpAnswer::ConnectionFailure(), nullptr},
		{1146.0, FFakeHttpAnswer::ConnectionFailure(), "no answer, connection refused"},
		{1156.0, FFakeHttpAnswer::Respond(200, R"({"commands":[]})"), nullptr},
		{1158.0, FFakeHttpAnswer::ConnectionFailure(), "no answer, connection refused"},
	};
	for (const auto& Case : Answers)
	{
		Scripted["/poll"] = {Case.Answer};
		TickAt(Case.At);
		EXPECT_EQ(RequestsTo("/poll").size(), size_t(5 + (&Case - Answers))) << Case.At;
		EXPECT_EQ(PollWarnings(), Case.Cause ? CommandPollFailed(Case.Cause) : std::vector<std::string>()) << Case.At;
	}
}

TEST_F(GmBridgeScheduleTest, EachIdRunsOnceWhateverItsCaseOrKind)
{
	const std::string Id = "abcdef01-2222-4333-8444-555555555555";
	Scripted["/poll"] = {FFakeHttpAnswer::Respond(200,
		"{\"commands\":[" + CommandJson(Id) + "," + CommandJson(Str::ToUpper(Id)) + "," + CommandJson(GuidText(2)) +
			",7]}")};
	Scripted["/summons/poll"] = {
		FFakeHttpAnswer::Respond(200, "{\"summons\":[" + SummonJson(Id) + "," + SummonJson(GuidText(3), 2) + "]}")};
	Scripted["/ack"] = {FFakeHttpAnswer::Defer()};
	TickAt(1002.0);
	EXPECT_EQ(Bridge->NumPendingCommandAcks(), 2) << "the repeated id and the non-object are skipped";
	const auto Acks = RequestsTo("/ack");
	ASSERT_EQ(Acks.size(), 1U) << "one acknowledgement in flight";
	EXPECT_EQ(Acks[0]->Body,
		Printf(
			R"({"instanceId":"%s","commandId":"%s","status":"failed","message":"%s","persistence":"not_applicable"})",
			Bridge->GetInstanceId(), Id, VormekGmText::CharacterNotReady));

	SetGmBridgeWorldZoneId(Server->World, 1);
	TickAt(1004.0);
	const auto SummonAcks = RequestsTo("/summons/ack");
	ASSERT_EQ(SummonAcks.size(), 1U) << "the command's id does not run again as a summon";
	EXPECT_EQ(AckedId(SummonAcks[0], "summonId"), GuidText(3));
	EXPECT_TRUE(Str::Contains(SummonAcks[0]->Body, "\"message\":\"Mapa diferente do mundo em execução.\""));
	EXPECT_EQ(RequestsTo("/ack").size(), 1U) << "the deferred acknowledgement is still in flight";
}

TEST_F(GmBridgeScheduleTest, RefusedAcknowledgementsAreDroppedAndFailedOnesWaitLongerEachTime)
{
	SetGmBridgeWorldZoneId(Server->World, 1);
	Scripted["/poll"] = {FFakeHttpAnswer::Respond(
		200, "{\"commands\":[" + CommandJson(GuidText(1)) + "," + CommandJson(GuidText(2)) + "]}")};
	Scripted["/ack"] = {FFakeHttpAnswer::Respond(404), FFakeHttpAnswer::Respond(409), FFakeHttpAnswer::Respond(400),
		FFakeHttpAnswer::Respond(503), FFakeHttpAnswer::ConnectionFailure(), FFakeHttpAnswer::Respond(500)};
	Scripted["/summons/poll"] = {FFakeHttpAnswer::Respond(
		200, "{\"summons\":[" + SummonJson(GuidText(7), 2) + "," + SummonJson(GuidText(8), 2) + "]}")};
	Scripted["/summons/ack"] = {FFakeHttpAnswer::Respond(404)};
	FScopedLogCapture Log(ELogVerbosity::Warning);

	TickAt(1002.0);
	const auto SummonAcks = RequestsTo("/summons/ack");
	ASSERT_EQ(SummonAcks.size(), 2U) << "a refused summon acknowledgement gives way at once";
	EXPECT_EQ(AckedId(SummonAcks[1], "summonId"), GuidText(8));
	EXPECT_EQ(Bridge->NumPendingSummonAcks(), 0);

	// The first command acknowledgement is refused three times, then dropped.
	TickAt(1002.5);
	TickAt(1003.0);
	auto Acks = RequestsTo("/ack");
	ASSERT_EQ(Acks.size(), 4U);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		EXPECT_EQ(AckedId(Acks[Index], "commandId"), GuidText(1));
	}
	EXPECT_EQ(AckedId(Acks[3], "commandId"), GuidText(2)) << "the next one follows the drop at once";
	EXPECT_EQ(Bridge->NumPendingCommandAcks(), 1);
	const std::vector<std::string> Warnings = Log.Messages();
	EXPECT_NE(
		std::find(Warnings.begin(), Warnings.end(),
			Printf("Vormek GM bridge: command acknowledgement %s dropped after 3 refusal(s) (HTTP 400).", GuidText(1))),
		Warnings.end());
	EXPECT_NE(
		std::find(Warnings.begin(), Warnings.end(),
			Printf("Vormek GM bridge: summon acknowledgement %s dropped after 1 refusal(s) (HTTP 404).", GuidText(7))),
		Warnings.end());

	// 503 at 1003: waits 1 s; no answer at 1004: 2 s; 500 at 1006: 4 s; then accepted at 1010.
	const std::vector<std::pair<double, size_t>> Steps = {
		{1003.5, 4}, {1004.0, 5}, {1005.5, 5}, {1006.0, 6}, {1009.5, 6}, {1010.0, 7}};
	for (const auto& [At, Expected] : Steps)
	{
		TickAt(At);
		EXPECT_EQ(RequestsTo("/ack").size(), Expected) << At;
	}
	EXPECT_EQ(Bridge->NumPendingCommandAcks(), 0);
}

TEST_F(GmBridgeScheduleTest, ABacklogOfResultsPausesPollingAndAnotherRoleSendsNothing)
{
	Scripted["/ack"] = std::vector<FFakeHttpAnswer>(70, FFakeHttpAnswer::Respond(503));
	FVormekGmCommand Command;
	for (int32 N = 0; N < 64; ++N)
	{
		Command.Id = GuidText(100 + N);
		Bridge->QueueCommandAck(Command, FVormekGmCommandResult());
	}
	TickAt(1002.0);
	EXPECT_TRUE(RequestsTo("/poll").empty()) << "64 waiting results hold the command poll back";

	Server->World->SetNetMode(NM_ListenServer);
	const size_t Before = Http->GetRequests().size();
	TickAt(1100.0);
	EXPECT_EQ(Http->GetRequests().size(), Before) << "only a dedicated zone server talks to the service";
}

TEST_F(GmBridgeScheduleTest, ShutdownCancelsWhatIsInFlightAndLateAnswersChangeNothing)
{
	SetGmBridgeWorldZoneId(Server->World, 1);
	Scripted["/poll"] = {FFakeHttpAnswer::Defer()};
	Scripted["/summons/poll"] = {FFakeHttpAnswer::Defer()};
	TickAt(1002.0);
	ASSERT_EQ(Http->GetRequests().size(), 2U);
	Bridge->Deinitialize();
	EXPECT_TRUE(Bridge->IsShuttingDown());
	EXPECT_TRUE(Http->GetRequests()[0].bCancelled);
	EXPECT_TRUE(Http->GetRequests()[1].bCancelled);
	EXPECT_FALSE(Bridge->TickGmBridge(0.5f)) << "the ticker registration ends";
	EXPECT_EQ(GetWorldXpMultiplier(Server->World, 1), 1.0);
	TickAt(1010.0);
	EXPECT_EQ(Http->GetRequests().size(), 2U);
}

namespace
{
// A zone's ground with a flat terrain at height 0, on the map from 20,000 to 80,000 (X) and from
// -80,000 to -20,000 (Y), its spawn at (40000, -40000); nothing to trace a floor on.
class AGmTestGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(AGmTestGround, AActor)

public:
	AGmTestGround()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		EXPECT_TRUE(VormekGround::ParseTerrainMeta(Terrain,
			R"({"size": 6, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 0, "cellCm": 20000,
				"cmPerUnit": 1, "spawnX": 40000, "spawnY": -40000})",
			std::vector<uint8>(72, 0)));
	}

	int32 GetGroundZoneId() const override { return 1; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

FVormekGmCommand MakeCommand(const char* Kind, int64 CharacterId, const char* Payload)
{
	FVormekGmCommand Command;
	Command.Id = GuidText(1);
	Command.Kind = Kind;
	Command.CharacterId = CharacterId;
	Command.ExpiresAt = FDateTime(FDateTime::UtcNow().GetTicks() + 600LL * 10000000LL);
	ParseStrictJsonObject(Payload, Command.Payload);
	return Command;
}
} // namespace

TEST(GmCommands, TeleportAndKickActOnlyOnAReadyPlayerAndRefuseBadPayloadsUnchanged)
{
	FTestWorld Server(false);
	AVormekCharacter* Player = Server.SpawnReadyCharacter(77);
	AVormekCharacter* Detached = Server.SpawnReadyCharacter(79, false);
	ASSERT_NE(Player, nullptr);
	ASSERT_NE(Detached, nullptr);
	const FVector Start = Player->GetActorLocation();

	const struct
	{
		const char* Kind;
		int64 Id;
		const char* Payload;
		const char* Message;
	} Refused[] = {
		{"teleport", 79, R"({"zoneId":1,"x":1,"y":2,"z":3,"yaw":0})", VormekGmText::CharacterNotReady},
		{"teleport", 80, R"({"zoneId":1,"x":1,"y":2,"z":3,"yaw":0})", VormekGmText::CharacterNotReady},
		{"teleport", 77, R"({"zoneId":2,"x":1,"y":2,"z":3,"yaw":0})", VormekGmText::TeleportBadPayload},
		{"teleport", 77, R"({"zoneId":1,"x":1,"y":2,"z":3})", VormekGmText::TeleportBadPayload},
		{"teleport", 77, R"({"zoneId":1,"x":1e8,"y":2,"z":3,"yaw":0})", VormekGmText::TeleportBadPayload},
		{"teleport", 77, R"({"zoneId":"1","x":1,"y":2,"z":3,"yaw":0})", VormekGmText::TeleportBadPayload},
		{"dance", 77, R"({"container":0,"slot":1})", VormekGmText::BadItemPlace},
		{"dance", 77, R"({"container":0,"slot":1,"quantity":1})", VormekGmText::Unsupported},
	};
	for (const auto& Case : Refused)
	{
		const FVormekGmCommandResult Result =
			ExecuteGmCommand(Server.World, MakeCommand(Case.Kind, Case.Id, Case.Payload));
		EXPECT_EQ(Result.Status, "failed") << Case.Payload;
		EXPECT_EQ(Result.Message, Case.Message) << Case.Payload;
		EXPECT_EQ(Result.Persistence, "not_applicable") << Case.Payload;
	}
	EXPECT_TRUE(Player->GetActorLocation().Equals(Start, 1e-9)) << "no refusal moved the player";

	const FVormekGmCommandResult Moved =
		ExecuteGmCommand(Server.World, MakeCommand("Teleport", 77, R"({"zoneId":1,"x":10,"y":20,"z":30,"yaw":-45})"));
	EXPECT_EQ(Moved.Status, "applied");
	EXPECT_EQ(Moved.Persistence, "requested_unconfirmed");
	EXPECT_TRUE(Player->GetActorLocation().Equals(FVector(10, 20, 30), 1e-9));
	EXPECT_DOUBLE_EQ(Player->GetController()->GetControlRotation().Yaw, -45.0);

	// On a zone's ground the character is set down where a restored one would stand: a point under
	// the ground comes up onto it (500 above it, with no floor to trace here), and one off the map
	// goes to the map's spawn.
	Server.World->SpawnActor<AGmTestGround>();
	const std::pair<const char*, FVector> SetDown[] = {
		{R"({"zoneId":1,"x":30000,"y":-50000,"z":-5000,"yaw":0})", FVector(30000, -50000, 620)},
		{R"({"zoneId":1,"x":1500,"y":800,"z":0,"yaw":0})", FVector(40000, -40000, 620)},
	};
	for (const auto& [Payload, Expected] : SetDown)
	{
		EXPECT_EQ(ExecuteGmCommand(Server.World, MakeCommand("teleport", 77, Payload)).Status, "applied") << Payload;
		EXPECT_TRUE(Player->GetActorLocation().Equals(Expected, 1e-9))
			<< Payload << " " << Player->GetActorLocation().ToString();
	}

	// A character that made its final save takes no more changes.
	AVormekCharacter* Leaving = Server.SpawnReadyCharacter(81);
	ASSERT_NE(Leaving, nullptr);
	Leaving->RequestFinalSave();
	EXPECT_EQ(ExecuteGmCommand(Server.World, MakeCommand("teleport", 81, R"({"zoneId":1,"x":1,"y":2,"z":3,"yaw":0})"))
				  .Message,
		VormekGmText::StateLocked);

	// Kicks: the default reason, and a long one cut to 200 characters.
	APlayerController* PlayerController = Cast<APlayerController>(Player->GetController());
	const FVormekGmCommandResult Kicked = ExecuteGmCommand(Server.World, MakeCommand("kick", 77, "{}"));
	EXPECT_EQ(Kicked.Status, "applied");
	EXPECT_EQ(Kicked.Message, VormekGmText::KickDone);
	EXPECT_EQ(PlayerController->LastKickReason, VormekGmText::DefaultKickReason);
	EXPECT_EQ(ExecuteGmCommand(Server.World, MakeCommand("kick", 77, "{}")).Message, VormekGmText::CharacterNotReady)
		<< "a kicked player has no controller left";
	APlayerController* LeavingController = Cast<APlayerController>(Leaving->GetController());
	const std::string Long(300, 'x');
	ExecuteGmCommand(Server.World, MakeCommand("kick", 81, ("{\"message\":\"" + Long + "\"}").c_str()));
	EXPECT_EQ(LeavingController->LastKickReason, Long.substr(0, 200));
	AVormekCharacter* Numbered = Server.SpawnReadyCharacter(82);
	ASSERT_NE(Numbered, nullptr);
	APlayerController* NumberedController = Cast<APlayerController>(Numbered->GetController());
	ExecuteGmCommand(Server.World, MakeCommand("kick", 82, R"({"message":5})"));
	EXPECT_EQ(NumberedController->LastKickReason, VormekGmText::DefaultKickReason) << "only a text is a reason";
}

TEST(GmCommands, GrantsAndSummonDropsNameItemsOfTheCatalog)
{
	FTestWorld Server(false);
	AVormekCharacter* Player = Server.SpawnReadyCharacter(77);
	ASSERT_NE(Player, nullptr);
	const struct
	{
		const char* Payload;
		const char* Status;
		const char* Message;
	} Grants[] = {
		{R"({"itemId":2147483647,"quantity":1,"container":0,"slot":0})", "failed", VormekGmText::BadGrant},
		{R"({"itemId":999,"quantity":1,"container":0,"slot":0})", "failed", VormekGmText::BadGrant},
		{R"({"itemId":7101,"quantity":3,"container":0,"slot":0})", "applied", VormekGmText::Applied},
	};
	for (const auto& Case : Grants)
	{
		const FVormekGmCommandResult Result =
			ExecuteGmCommand(Server.World, MakeCommand("give_item", 77, Case.Payload));
		EXPECT_EQ(Result.Status, Case.Status) << Case.Payload;
		EXPECT_EQ(Result.Message, Case.Message) << Case.Payload;
	}
	ASSERT_EQ(Player->GetInventorySlots().size(), 1u) << "only the catalog's item was granted";
	EXPECT_EQ(Player->GetInventorySlots()[0].ItemId, 7101);

	// A summon's drops are checked before any monster is made.
	FVormekGmSummon Summon;
	Summon.Drops = {{7101, 2}, {2147483647, 1}};
	EXPECT_EQ(ExecuteGmSummon(nullptr, Summon).Message, "O item 2147483647 não existe no catálogo.");
	Summon.Drops = {{7101, 2}};
	EXPECT_EQ(ExecuteGmSummon(nullptr, Summon).Message, "Mundo indisponível.");
}

TEST_F(GmBridgeScheduleTest, MalformedElementsAreAcknowledgedByTheirIdOrLoggedOnce)
{
	const std::string Named = GuidText(5);
	const std::string BadSummon = GuidText(6);
	Scripted["/poll"] = {FFakeHttpAnswer::Respond(200,
		"{\"commands\":[" + CommandJson(Named, "shell") + R"(,{"kind":"kick"},7,)" + CommandJson(Named, "shell") +
			"]}")};
	Scripted["/summons/poll"] = {
		FFakeHttpAnswer::Respond(200, Printf(R"({"summons":[{"id":"%s","zoneId":0},{"zoneId":1}]})", BadSummon))};
	SetGmBridgeWorldZoneId(Server->World, 1);
	FScopedLogCapture Log;
	TickAt(1002.0);

	const auto Acks = RequestsTo("/ack");
	ASSERT_EQ(Acks.size(), 1U) << "one acknowledgement for the command that names its id";
	EXPECT_EQ(Acks[0]->Body,
		Printf(
			R"({"instanceId":"%s","commandId":"%s","status":"failed","message":"%s","persistence":"not_applicable"})",
			Bridge->GetInstanceId(), Named, VormekGmText::MalformedCommand));
	const auto SummonAcks = RequestsTo("/summons/ack");
	ASSERT_EQ(SummonAcks.size(), 1U);
	EXPECT_EQ(AckedId(SummonAcks[0], "summonId"), BadSummon);
	EXPECT_TRUE(Str::Contains(SummonAcks[0]->Body, "\"status\":\"failed\",\"message\":\"Invocação malformada.\""));
	const std::vector<std::string> Lines = Log.Messages();
	EXPECT_EQ(
		std::count(Lines.begin(), Lines.end(), "Vormek GM bridge: a command without a readable id is dropped."), 2);
	EXPECT_EQ(
		std::count(Lines.begin(), Lines.end(), "Vormek GM bridge: a summon without a readable id is dropped."), 1);
}
