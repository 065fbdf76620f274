// A ticketed player's whole road on a zone server, over the loopback network with the services
// answered by a fake HTTP transport: the key handshake consumes the ticket, the character is
// restored from the persistence API's state and saved when the player leaves.
#include "Backend/VormekGmCommands.h"
#include "Backend/VormekPersistenceSubsystem.h"
#include "Character/VormekCharacter.h"
#include "Framework/UnitTests/LoopbackZone.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekStrictJson.h"

#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string Ticket = "Rq7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
const char* const PersistenceToken = "sample-mock-value-sample-mock-value-z-";
const char* const PersistenceUrl = "https://persistence.test";
const char* const AccountUrl = "https://account.test";
const char* const AccountToken = "account-access-token";
// "0123456789abcdef" and one byte less.
const char* const Key16 = "MDEyMzQ1Njc4OWFiY2RlZg==";
const char* const Key15 = "MDEyMzQ1Njc4OWFiY2Rl";

// On the town ground of Rovidez, the zone the server runs.
const char* const StoredState =
	R"({"characterId":77,"classId":2,"name":"Yaksa77","zoneId":1,"x":50500,"y":-76500,"z":1100,"yaw":135,"level":4,)"
	R"("prana":10,"gold":20,"health":50,"inventory":[{"container":0,"slot":3,"itemId":100,"quantity":5,)"
	R"("props":{"roll":{"value":9007199254740993}}}]})";

std::string KeyAnswer(const char* Key, bool bWithCharacter)
{
	return Printf(R"({"identifier":"%s","key":"%s"%s})", Ticket, Key, bWithCharacter ? R"(,"characterId":77)" : "");
}

// The fake HTTP transport and the persistence settings, set up before the zone and torn down after
// it, so the final saves of the shutdown still reach the fake.
struct FRestoreServices
{
	explicit FRestoreServices(std::function<FFakeHttpAnswer(const FFakeHttpTransport::FRecordedRequest&)> Answer)
	{
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, PersistenceUrl);
		Http->SetResponder(std::move(Answer));
	}
	~FRestoreServices()
	{
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
	}
	FScopedFakeHttpTransport Http;
};

VormekTest::FLoopbackZoneOptions TicketedZone()
{
	VormekTest::FLoopbackZoneOptions Options;
	Options.bAllowAnonymous = false;
	return Options;
}

// A dedicated zone server that requires tickets and one client with join credentials; every
// request of either goes to the services' answer.
class FRestoreWorlds : public FRestoreServices, public VormekTest::FLoopbackZone
{
public:
	using FAnswer = std::function<FFakeHttpAnswer(const FFakeHttpTransport::FRecordedRequest&)>;

	explicit FRestoreWorlds(FAnswer Answer) : FRestoreServices(std::move(Answer)), FLoopbackZone(TicketedZone())
	{
		FailureHandle = GEngine->OnNetworkFailure().AddLambda(
			[this](UWorld*, UNetDriver*, ENetworkFailure::Type, const std::string& Reason)
			{ Failures.push_back(Reason); });
		Client = Cast<UVormekGameInstance>(
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
		Client->SetJoinCredentials(Ticket, AccountToken, AccountUrl);
		TravelClient(Client, Printf("?JoinTicket=%s?EncryptionToken=%s", Ticket, Ticket));
	}

	~FRestoreWorlds() override { GEngine->OnNetworkFailure().Remove(FailureHandle); }

	bool StepUntil(const std::function<bool()>& Condition, int32 MaxFrames = 300)
	{
		for (int32 Frame = 0; Frame < MaxFrames && !Condition(); ++Frame)
		{
			FHttpModule::Get().Tick(1.0f / 30.0f);
			Step();
		}
		return Condition();
	}

	// Another client, without credentials, that travels with Options.
	void AddPlainClient(const std::string& Options) { AddClient(Options); }

	APlayerController* LocalController() const { return FLoopbackZone::LocalController(Client); }
	// The server's only player character, whether or not its client has seen it.
	AVormekCharacter* ServerCharacter() const
	{
		for (AController* Controller : ServerWorld->GetControllers())
		{
			if (AVormekCharacter* Character = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr)
			{
				return Character;
			}
		}
		return nullptr;
	}
	const FFakeHttpTransport::FRecordedRequest* FindRequest(std::string_view UrlPart) const
	{
		for (const FFakeHttpTransport::FRecordedRequest& Request : Http->GetRequests())
		{
			if (Str::Contains(Request.Url, UrlPart, ESearchCase::CaseSensitive))
			{
				return &Request;
			}
		}
		return nullptr;
	}

	UVormekGameInstance* Client = nullptr;
	std::vector<std::string> Failures;

private:
	FDelegateHandle FailureHandle;
};

// The services as they should answer; the cases below spoil one answer each.
FFakeHttpAnswer AnswerServices(const FFakeHttpTransport::FRecordedRequest& Request)
{
	if (Request.Url == std::string(PersistenceUrl) + "/internal/game/join-tickets/consume")
	{
		return FFakeHttpAnswer::Respond(200, KeyAnswer(Key16, true));
	}
	if (Request.Url == Printf("%s/public/v1/join-tickets/%s/dtls-key", AccountUrl, Ticket))
	{
		return FFakeHttpAnswer::Respond(200, KeyAnswer(Key16, false));
	}
	if (Request.Url == std::string(PersistenceUrl) + "/internal/characters/77/state")
	{
		return FFakeHttpAnswer::Respond(200, StoredState);
	}
	if (Request.Url == std::string(PersistenceUrl) + "/internal/characters/77/save")
	{
		return FFakeHttpAnswer::Respond(204);
	}
	return FFakeHttpAnswer::Respond(404, "{}");
}
} // namespace

TEST(CharacterRestoreNet, ATicketedPlayerIsRestoredFromTheBackendAndSavedWhenItLeaves)
{
	FScopedLogCapture Log;
	FRestoreWorlds Worlds(AnswerServices);
	ASSERT_TRUE(Worlds.StepUntil(
		[&]
		{
			AVormekCharacter* Character = Worlds.ServerCharacter();
			return Character && Character->bStateReady;
		}));
	AVormekCharacter* Character = Worlds.ServerCharacter();
	EXPECT_EQ(Character->CharacterId, 77);
	EXPECT_EQ(Character->ZoneId, 1);
	EXPECT_EQ(Character->ClassId, 2);
	EXPECT_EQ(Character->CharacterName, "Yaksa77");
	EXPECT_EQ(Character->Level, 4);
	EXPECT_EQ(Character->Gold, 20);
	EXPECT_EQ(Character->Vitals.Health, 50);
	EXPECT_NEAR(Character->GetActorLocation().X, 50500.0, 1e-3);
	EXPECT_NEAR(Character->GetActorLocation().Y, -76500.0, 1e-3);
	EXPECT_NEAR(Character->GetActorRotation().Yaw, 135.0, 1e-3);
	ASSERT_EQ(Character->GetInventorySlots().size(), 1u);
	EXPECT_EQ(Character->GetInventorySlots()[0].PropsJson, R"({"roll":{"value":9007199254740993}})");
	// The ticket was used up by the login.
	EXPECT_TRUE(Worlds.ServerInstance->PendingJoins.empty());
	// The player's own view turns with the restored character.
	EXPECT_TRUE(Worlds.StepUntil(
		[&]
		{
			const APlayerController* Local = Worlds.LocalController();
			return Local && std::abs(Local->GetControlRotation().Yaw - 135.0) < 1e-3;
		},
		60));

	// What the two key requests carried.
	const FFakeHttpTransport::FRecordedRequest* Consume = Worlds.FindRequest("/join-tickets/consume");
	ASSERT_TRUE(Consume);
	EXPECT_EQ(Consume->Verb, "POST");
	EXPECT_EQ(Consume->Body, "{\"ticket\":\"" + Ticket + "\"}");
	EXPECT_EQ(Consume->GetHeader("Authorization"), std::string("Bearer ") + PersistenceToken);
	EXPECT_EQ(Consume->GetHeader("Content-Type"), "application/json");
	const FFakeHttpTransport::FRecordedRequest* KeyFetch = Worlds.FindRequest("/dtls-key");
	ASSERT_TRUE(KeyFetch);
	EXPECT_EQ(KeyFetch->Verb, "GET");
	EXPECT_EQ(KeyFetch->GetHeader("Authorization"), std::string("Bearer ") + AccountToken);
	EXPECT_FALSE(KeyFetch->HasHeader("Content-Type"));
	// The credentials went with that one fetch.
	EXPECT_TRUE(Worlds.Client->PendingJoinTicket.empty());
	EXPECT_TRUE(Worlds.Client->PendingAccessToken.empty());

	// The player leaves: its final save carries where it is now and what it holds.
	Character->SetActorLocation(FVector(400.0, 500.0, 100.0));
	Worlds.Client->GetSubsystem<UNetTravelSubsystem>()->Disconnect("leaving");
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.FindRequest("/characters/77/save") != nullptr; }));
	const FFakeHttpTransport::FRecordedRequest* Save = Worlds.FindRequest("/characters/77/save");
	EXPECT_EQ(Save->Verb, "POST");
	EXPECT_TRUE(Str::Contains(Save->Body, R"("zoneId":1,"x":400,"y":500)", ESearchCase::CaseSensitive)) << Save->Body;
	EXPECT_TRUE(Str::Contains(Save->Body, "9007199254740993", ESearchCase::CaseSensitive)) << Save->Body;
	EXPECT_TRUE(Worlds.StepUntil([&] { return Worlds.ServerCharacter() == nullptr; }));
	EXPECT_EQ(Worlds.Http->GetRequests().size(), 4u);
	const std::vector<std::string> Lines = Log.Messages();
	EXPECT_EQ(
		std::count(Lines.begin(), Lines.end(), "Character load succeeded for 77 (HTTP 200): Yaksa77 in zone 1."), 1);

	// Neither the ticket nor the key reached the log.
	for (const std::string& Line : Log.Messages())
	{
		EXPECT_FALSE(Str::Contains(Line, Ticket)) << Line;
		EXPECT_FALSE(Str::Contains(Line, Key16)) << Line;
	}
}

// A state the zone server cannot take turns the player away, and the log says why, with no line of
// a load that succeeded.
TEST(CharacterRestoreNet, ARefusedStateIsLoggedWithItsReasonAndTurnsThePlayerAway)
{
	const struct
	{
		std::string State;
		const char* Logged;
	} Cases[] = {
		{Str::Replace(StoredState, R"("health":50,)", R"("health":50,"stats":{"item_state":{"v":2}},)"),
			"Character load failed for 77 (HTTP 200). The item state cannot be restored: its \"v\" is not the number "
			"1."},
		{Str::Replace(StoredState, R"("yaw":135)", R"("yaw":1e999)"),
			"Character load failed for 77 (HTTP 200). The character state holds a number out of range at offset 94."},
	};
	for (const auto& Case : Cases)
	{
		FScopedLogCapture Log(ELogVerbosity::Display);
		FRestoreWorlds Worlds(
			[&Case](const FFakeHttpTransport::FRecordedRequest& Request)
			{
				return Str::Contains(Request.Url, "/characters/77/state") ? FFakeHttpAnswer::Respond(200, Case.State)
																		  : AnswerServices(Request);
			});
		ASSERT_TRUE(Worlds.StepUntil([&] { return !Worlds.Failures.empty(); })) << Case.Logged;
		std::vector<std::string> Lines;
		for (const std::string& Line : Log.Messages())
		{
			if (Str::StartsWith(Line, "Character "))
			{
				Lines.push_back(Line);
			}
		}
		EXPECT_EQ(Lines,
			(std::vector<std::string>{
				Case.Logged, "Character 77 could not be restored; connection rejected without saving."}));
		EXPECT_EQ(Worlds.FindRequest("/characters/77/save"), nullptr) << "nothing is saved";
	}
}

// A GM kick of a connected player: the game mode logs the player out (one final save), the
// connection closes with the GM's reason, which the player reads, and the character leaves the zone.
TEST(CharacterRestoreNet, AGmKickSavesThePlayerAndClosesItsConnectionWithTheReason)
{
	FRestoreWorlds Worlds(AnswerServices);
	ASSERT_TRUE(Worlds.StepUntil(
		[&]
		{
			AVormekCharacter* Character = Worlds.ServerCharacter();
			return Character && Character->bStateReady;
		}));
	FVormekGmCommand Kick;
	Kick.Id = "0b9c6d1e-1111-4222-8333-444455557777";
	Kick.Kind = "kick";
	Kick.CharacterId = 77;
	Kick.ExpiresAt = FDateTime(FDateTime::UtcNow().GetTicks() + 600LL * 10000000LL);
	ParseStrictJsonObject(R"({"message":"Manutencao"})", Kick.Payload);
	const FVormekGmCommandResult Result = ExecuteGmCommand(Worlds.ServerWorld, Kick);
	EXPECT_EQ(Result.Status, "applied");
	EXPECT_EQ(Result.Message, "Desconexao solicitada.");
	EXPECT_EQ(Result.Persistence, "not_applicable");

	ASSERT_TRUE(Worlds.StepUntil([&] { return !Worlds.Failures.empty(); }));
	EXPECT_TRUE(Str::Contains(Worlds.Failures[0], "Manutencao")) << Worlds.Failures[0];
	// The player reads the GM's reason, not that the connection ended.
	EXPECT_EQ(Worlds.Client->PendingFailureText, "Manutencao");
	EXPECT_TRUE(Worlds.StepUntil([&] { return Worlds.Server->GetClientConnections().empty(); }, 60));
	EXPECT_EQ(Worlds.ServerCharacter(), nullptr);
	int32 Saves = 0;
	for (const FFakeHttpTransport::FRecordedRequest& Request : Worlds.Http->GetRequests())
	{
		Saves += Str::Contains(Request.Url, "/characters/77/save") ? 1 : 0;
	}
	EXPECT_EQ(Saves, 1);
}

TEST(CharacterRestoreNet, ATicketSeenOnTheWireDoesNotAdmitAPlainConnection)
{
	// The player's key fetch waits (and its hello with it) while a stranger presents its ticket.
	FRestoreWorlds Worlds([](const FFakeHttpTransport::FRecordedRequest& Request)
		{ return Str::Contains(Request.Url, "/dtls-key") ? FFakeHttpAnswer::Defer() : AnswerServices(Request); });
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.FindRequest("/dtls-key") != nullptr; }));
	Worlds.AddPlainClient("?JoinTicket=" + Ticket);
	ASSERT_TRUE(Worlds.StepUntil([&] { return !Worlds.Failures.empty(); }));
	EXPECT_TRUE(Str::Contains(Worlds.Failures[0], "A valid join ticket is required.")) << Worlds.Failures[0];
	EXPECT_EQ(Worlds.ServerCharacter(), nullptr);
	EXPECT_TRUE(Worlds.ServerInstance->PendingJoins.empty());

	// The player it belongs to then joins with it.
	const auto& Requests = Worlds.Http->GetRequests();
	int32 KeyFetch = -1;
	for (int32 Index = 0; Index < int32(Requests.size()); ++Index)
	{
		KeyFetch = Str::Contains(Requests[size_t(Index)].Url, "/dtls-key") ? Index : KeyFetch;
	}
	ASSERT_GE(KeyFetch, 0);
	ASSERT_TRUE(Worlds.Http->Release(KeyFetch, FFakeHttpAnswer::Respond(200, KeyAnswer(Key16, false))));
	ASSERT_TRUE(Worlds.StepUntil(
		[&]
		{
			AVormekCharacter* Character = Worlds.ServerCharacter();
			return Character && Character->bStateReady;
		}));
	EXPECT_EQ(Worlds.ServerCharacter()->CharacterId, 77);
	EXPECT_EQ(Worlds.Failures.size(), 1u);
}

TEST(CharacterRestoreNet, ARefusedKeyClosesTheConnectionBeforeAnyLoad)
{
	struct FCase
	{
		const char* What;
		const char* UrlPart;
		FFakeHttpAnswer Answer;
		const char* Reason;
		// What the log says of it, the ticket itself left out.
		const char* Logged;
		// What the player reads of it.
		const char* Shown;
	};
	const char* const NoAnswer = "O servidor do jogo nao respondeu. Tente de novo em instantes.";
	const char* const NotAKey =
		"Vormek admission: join ticket refused: the persistence API's answer is no key of this ticket for a character";
	const FCase Cases[] = {
		{"the persistence API refuses the ticket", "/join-tickets/consume", FFakeHttpAnswer::Respond(403, "{}"),
			"Join ticket rejected.",
			"Vormek admission: join ticket refused: its consumption at the persistence API gave HTTP 403", NoAnswer},
		{"the consumed key is too short", "/join-tickets/consume",
			FFakeHttpAnswer::Respond(200, KeyAnswer(Key15, true)), "Join ticket rejected.", NotAKey, NoAnswer},
		{"the answer names another ticket", "/join-tickets/consume",
			FFakeHttpAnswer::Respond(200,
				R"({"identifier":"Aq7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0","key":"MDEyMzQ1Njc4OWFiY2RlZg==",)"
				R"("characterId":77})"),
			"Join ticket rejected.", NotAKey, NoAnswer},
		{"the persistence API cannot be reached", "/join-tickets/consume", FFakeHttpAnswer::RefuseStart(),
			"Authentication service unavailable.",
			"Vormek admission: join ticket refused: the consumption request was not sent", NoAnswer},
		{"the account API has no key for the client", "/dtls-key", FFakeHttpAnswer::Respond(404, "{}"),
			"Could not fetch the DTLS key.", "Vormek account: key fetch of the join failed: HTTP 404",
			"O servico de login nao entregou a chave de conexao. Tente de novo em instantes."},
	};
	for (const FCase& Case : Cases)
	{
		FScopedLogCapture Log(ELogVerbosity::Warning);
		FRestoreWorlds Worlds([&Case](const FFakeHttpTransport::FRecordedRequest& Request)
			{ return Str::Contains(Request.Url, Case.UrlPart) ? Case.Answer : AnswerServices(Request); });
		ASSERT_TRUE(Worlds.StepUntil([&] { return !Worlds.Failures.empty(); })) << Case.What;
		EXPECT_TRUE(Str::Contains(Worlds.Failures[0], Case.Reason)) << Case.What << ": " << Worlds.Failures[0];
		EXPECT_EQ(Worlds.Client->PendingFailureText, Case.Shown) << Case.What;
		const std::vector<std::string> Lines = Log.Messages();
		EXPECT_NE(std::find(Lines.begin(), Lines.end(), Case.Logged), Lines.end()) << Case.What;
		for (const std::string& Line : Lines)
		{
			EXPECT_FALSE(Str::Contains(Line, Ticket)) << Line;
		}
		Worlds.StepUntil([&] { return Worlds.Server->GetClientConnections().empty(); }, 60);
		EXPECT_TRUE(Worlds.Server->GetClientConnections().empty()) << Case.What;
		EXPECT_EQ(Worlds.ServerCharacter(), nullptr) << Case.What;
		EXPECT_EQ(Worlds.FindRequest("/characters/77/state"), nullptr) << Case.What;
	}
}

TEST(CharacterRestoreNet, TheHandshakeRefusesAtOnceWhatMayNotBeSent)
{
	FScopedFakeHttpTransport Http;
	UVormekGameInstance* Instance = Cast<UVormekGameInstance>(
		NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
	std::vector<FEncryptionKeyResponse> Answers;
	const FOnEncryptionKeyResponse Keep = [&Answers](const FEncryptionKeyResponse& Answer)
	{
		Answers.push_back(Answer);
	};

	// The server: a ticket outside the form, or no usable bearer token.
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
	Instance->ReceivedNetworkEncryptionToken(Ticket.substr(0, 42) + "?", Keep);
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
	Instance->ReceivedNetworkEncryptionToken(Ticket, Keep);
	// The client: no credentials; a second acknowledgement after the first used them; a stored
	// ticket that would change the key fetch's path. The one fetch sent is answered 404.
	Http->Enqueue(FFakeHttpAnswer::Respond(404, "{}"));
	Instance->ReceivedNetworkEncryptionAck(Keep);
	Instance->SetJoinCredentials(Ticket, AccountToken, AccountUrl);
	Instance->ReceivedNetworkEncryptionAck(Keep);
	Instance->ReceivedNetworkEncryptionAck(Keep);
	Instance->SetJoinCredentials("../../admin?x=" + Ticket.substr(0, 29), AccountToken, AccountUrl);
	Instance->ReceivedNetworkEncryptionAck(Keep);
	FHttpModule::Get().Tick(0.0f);

	ASSERT_EQ(Answers.size(), 6u);
	const struct
	{
		EEncryptionResponse Response;
		const char* Text;
	} Expected[] = {
		{EEncryptionResponse::InvalidToken, "Invalid join ticket."},
		{EEncryptionResponse::InvalidToken, "Invalid join ticket."},
		{EEncryptionResponse::NoKey, "No pending join ticket."},
		{EEncryptionResponse::NoKey, "No pending join ticket."},
		{EEncryptionResponse::Failure, "Could not fetch the DTLS key."},
		{EEncryptionResponse::Failure, "Could not fetch the DTLS key."},
	};
	for (size_t Index = 0; Index < Answers.size(); ++Index)
	{
		EXPECT_EQ(Answers[Index].Response, Expected[Index].Response) << Index;
		EXPECT_EQ(Answers[Index].ErrorMsg, Expected[Index].Text) << Index;
		EXPECT_TRUE(Answers[Index].EncryptionData.Key.empty()) << Index;
	}
	// Only the one well-formed fetch went out.
	ASSERT_EQ(Http->Num(), 1);
	EXPECT_EQ((*Http)[0].Url, Printf("%s/public/v1/join-tickets/%s/dtls-key", AccountUrl, Ticket));
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	CollectGarbage();
}

// A ticket consumed once answers every later hello with its key until its login uses it up, also
// hellos that come while the consumption is in flight: a copy that reaches the server first does
// not spend its owner's ticket, and only the owner's proof of the key then counts.
TEST(CharacterRestoreNet, AConsumedTicketAnswersEveryHelloWithItsKeyUntilItsLogin)
{
	FScopedFakeHttpTransport Http;
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, PersistenceUrl);
	UVormekGameInstance* Instance = Cast<UVormekGameInstance>(
		NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
	std::vector<FEncryptionKeyResponse> Answers;
	const FOnEncryptionKeyResponse Keep = [&Answers](const FEncryptionKeyResponse& Answer)
	{
		Answers.push_back(Answer);
	};
	Http->Enqueue(FFakeHttpAnswer::Defer());
	Instance->ReceivedNetworkEncryptionToken(Ticket, Keep);
	Instance->ReceivedNetworkEncryptionToken(Str::ToLower(Ticket), Keep);
	ASSERT_EQ(Http->Num(), 1) << "one consumption for both hellos";
	ASSERT_TRUE(Http->Release(0, FFakeHttpAnswer::Respond(200, KeyAnswer(Key16, true))));
	FHttpModule::Get().Tick(0.0f);
	Instance->ReceivedNetworkEncryptionToken(Ticket, Keep);
	EXPECT_EQ(Http->Num(), 1) << "answered from the pending join";
	ASSERT_EQ(Answers.size(), 3u);
	for (const FEncryptionKeyResponse& Answer : Answers)
	{
		EXPECT_EQ(Answer.Response, EEncryptionResponse::Success);
		EXPECT_EQ(Answer.EncryptionData.Identifier, Ticket);
		EXPECT_EQ(Answer.EncryptionData.Key, Answers[0].EncryptionData.Key);
	}
	EXPECT_EQ(Answers[0].EncryptionData.Key.size(), 16u);

	// The login uses the ticket up: a hello with it is consumed again, which the API refuses.
	FVormekPendingJoin Join;
	ASSERT_TRUE(Instance->ConsumePendingJoin(Ticket, Join));
	EXPECT_EQ(Join.CharacterId, 77);
	Http->Enqueue(FFakeHttpAnswer::Respond(404, "{}"));
	Instance->ReceivedNetworkEncryptionToken(Ticket, Keep);
	FHttpModule::Get().Tick(0.0f);
	EXPECT_EQ(Http->Num(), 2);
	ASSERT_EQ(Answers.size(), 4u);
	EXPECT_EQ(Answers[3].ErrorMsg, "Join ticket rejected.");
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
	FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
}
