/*
 * Admits players to a zone server by join ticket, fetches the matching connection key on the
 * client, and turns connection failures into texts for the player. On the server a hello's ticket
 * is answered from PendingJoins, queued in ConsumptionWaiters, or sent to the persistence API,
 * whose completion handler stores the key and answers the sender and the queue. On the client
 * SetJoinCredentials has to run before the handshake, which spends the ticket on one key request.
 * A failed fetch raises bKeyFetchFailed, which HandleNetworkFailure reads to pick its text. That
 * text stays in PendingFailureText until a front end shows or takes it.
 */
#include "Framework/VormekGameInstance.h"

#include "Backend/VormekPersistenceSubsystem.h"
#include "Backend/VormekZoneRules.h"
#include "Entry/VormekAccountApi.h"
#include "Entry/VormekConnectWidget.h"
#include "Entry/VormekLoadingScreenSubsystem.h"
#include "Framework/VormekPlayerController.h"
#include "Hud/VormekHUD.h"
#include "Presentation/VormekGraphics.h"
#include "World/VormekZones.h"

#include "Core/Check.h"
#include "Core/CommandLine.h"
#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Json/JsonObject.h"
#include "Json/JsonSerializer.h"

#include <fstream>

namespace
{
// Appended to the base URL as it stands, so the leading slash belongs here and a base URL that
// ends in a slash would give a double one.
const char* const ConsumePath = "/internal/game/join-tickets/consume";
constexpr float KeyRequestTimeoutSeconds = 10.0f;
const char* const InvalidTicketText = "Invalid join ticket.";
const char* const ServiceUnavailableText = "Authentication service unavailable.";
const char* const TicketRejectedText = "Join ticket rejected.";
const char* const NoPendingTicketText = "No pending join ticket.";
// Also serves as a marker: HandleNetworkFailure compares the connection's error string with this
// constant, so the answers of a failed key fetch must carry exactly this text.
const char* const KeyFetchFailedText = "Could not fetch the DTLS key.";
const char* const KeyFetchFailedPlayerText =
	"O servico de login nao entregou a chave de conexao. Tente de novo em instantes.";

// The response pointer is tested before it is read, since a failed request may carry none. Other
// success codes do not count: a 204 has no body and so no key.
bool IsOkAnswer(const FHttpResponsePtr& Response, bool bConnectedSuccessfully)
{
	return bConnectedSuccessfully && Response && Response->GetResponseCode() == 200;
}

// The ticket's outcome for the zone server's log; the ticket and the key themselves never appear.
void LogTicketRefused(const std::string& Why)
{
	UE_LOG(LogTemp, Warning, "Vormek admission: join ticket refused: %s", Why);
}

// Ends one consumption: the hello that sent the request and those queued meanwhile get the same
// answer. The answer starts as a failure and turns into a success only when the status, the parsed
// key and the ticket's identity all hold.
void OnConsumeJoinTicketResponse(TWeakObjectPtr<UVormekGameInstance> WeakInstance, const std::string& Ticket,
	const FOnEncryptionKeyResponse& Delegate, const FHttpRequestPtr& Request, const FHttpResponsePtr& Response,
	bool bConnectedSuccessfully)
{
	UVormekGameInstance* Instance = WeakInstance.Get();
	// The instance was destroyed while the request was in flight: its maps are gone, and none of
	// the hellos is answered.
	if (!Instance)
	{
		return;
	}
	// The queue is taken out of the map before any delegate runs. A delegate that leads to another
	// hello could otherwise change the vector while it is being walked, and an entry left behind
	// would make later hellos wait for an answer that has already come.
	std::vector<FOnEncryptionKeyResponse> Waiters;
	if (const auto Found = Instance->ConsumptionWaiters.find(Ticket); Found != Instance->ConsumptionWaiters.end())
	{
		Waiters = std::move(Found->second);
		Instance->ConsumptionWaiters.erase(Found);
	}
	FEncryptionKeyResponse Answer(EEncryptionResponse::Failure, TicketRejectedText);
	FEncryptionData Data;
	int64 CharacterId = 0;
	// The order matters: the body is parsed only for a 200, and Data and CharacterId are read only
	// after a successful parse. The identifier is compared without regard to case, as the waiters'
	// map does with its keys.
	if (IsOkAnswer(Response, bConnectedSuccessfully) &&
		ParseJoinTicketKey(Response->GetContentAsString(), Data, &CharacterId) &&
		Str::Equals(Data.Identifier, Ticket, ESearchCase::IgnoreCase))
	{
		// Has to come before Data is moved into the answer below; afterwards the pending join
		// would be stored with an emptied key.
		VormekJoinTicket::AddPendingJoin(Instance->PendingJoins, Ticket, CharacterId, FPlatformTime::Seconds(), Data);
		Answer.Response = EEncryptionResponse::Success;
		Answer.ErrorMsg.clear();
		Answer.EncryptionData = std::move(Data);
		UE_LOG(LogTemp, Display, "Vormek admission: join ticket accepted for character %lld", CharacterId);
	}
	else if (!IsOkAnswer(Response, bConnectedSuccessfully))
	{
		LogTicketRefused("its consumption at the persistence API gave " + DescribeHttpOutcome(Request, Response));
	}
	else
	{
		// Reached with a 200 whose body does not parse or names another ticket; a 503, say, took
		// the branch above.
		LogTicketRefused("the persistence API's answer is no key of this ticket for a character");
	}
	if (Delegate)
	{
		Delegate(Answer);
	}
	for (const FOnEncryptionKeyResponse& Waiter : Waiters)
	{
		Waiter(Answer);
	}
}

void OnDtlsKeyResponse(TWeakObjectPtr<UVormekGameInstance> WeakInstance, const FOnEncryptionKeyResponse& Delegate,
	const FHttpRequestPtr& Request, const FHttpResponsePtr& Response, bool bConnectedSuccessfully)
{
	// Failure is the starting value, so an outcome that is not recognised as a key can't pass for
	// one.
	FEncryptionKeyResponse Answer(EEncryptionResponse::Failure, KeyFetchFailedText);
	FEncryptionData Data;
	if (IsOkAnswer(Response, bConnectedSuccessfully) && ParseJoinTicketKey(Response->GetContentAsString(), Data))
	{
		Answer.Response = EEncryptionResponse::Success;
		Answer.ErrorMsg.clear();
		Answer.EncryptionData = std::move(Data);
	}
	else
	{
		UE_LOG(LogTemp, Warning, "Vormek account: key fetch of the join failed: %s%s",
			DescribeHttpOutcome(Request, Response),
			IsOkAnswer(Response, bConnectedSuccessfully) ? " (the answer is not a key)" : "");
		if (UVormekGameInstance* Instance = WeakInstance.Get())
		{
			// Raised before the delegate runs, because the failure answer may end the connection,
			// and HandleNetworkFailure needs the flag by then to name the account service.
			Instance->bKeyFetchFailed = true;
		}
	}
	if (Delegate)
	{
		Delegate(Answer);
	}
}
} // namespace

void VormekServices::ApplyCertificateAuthoritySetting()
{
	const std::string File = FPlatformMisc::GetEnvironmentVariable(CertificateAuthorityVariable);
	// An empty value is handed over too, so the module's setting follows the environment at every
	// Init.
	FHttpModule::Get().SetCertificateAuthorityFile(File);
	if (File.empty())
	{
		return;
	}
	if (!std::ifstream(File).good())
	{
		// The unreadable file stays set in the HTTP module. Falling back to the system's store
		// here would quietly trust authorities the operator meant to replace.
		UE_LOG(LogTemp, Error, "Vormek services: %s names %s, which cannot be read: every https request will fail",
			CertificateAuthorityVariable, File);
		return;
	}
	UE_LOG(LogTemp, Display, "Vormek services: https requests trust the certificate authorities in %s", File);
}

void UVormekGameInstance::Init()
{
	Super::Init();
	VormekServices::ApplyCertificateAuthoritySetting();
	LoadGraphicsPreset();
	// A zone server on empty tables or a flat floor would restore characters wrongly and save that
	// back. Every fault is reported, so that one start names each file to mend.
	if (IsDedicatedServerInstance())
	{
		VormekPersistence::ReportZoneServerSettings();
		const int32 Zone = ReadZoneSwitch(FCommandLine::Get());
		ReportZoneEndpoints(Zone, FCommandLine::Get());
		// Both results are stored before they are tested. Called inside the condition itself, a
		// failed catalog check would short-circuit the terrain check and its report would be
		// missing from the log.
		const bool bRules = ReportZoneRuleCatalogs(CheckZoneRuleCatalogs());
		const bool bTerrain = CheckZoneTerrain(Zone);
		if (!bRules || !bTerrain)
		{
			RefuseStart();
		}
	}
	// A dedicated server has no player to show a text to, so it binds no failure handlers.
	if (!GEngine || IsDedicatedServerInstance())
	{
		return;
	}
	GEngine->OnNetworkFailure().AddUObject(this, &UVormekGameInstance::HandleNetworkFailure);
	GEngine->OnTravelFailure().AddUObject(this, &UVormekGameInstance::HandleTravelFailure);
}

void UVormekGameInstance::Shutdown()
{
	// Undoes the bindings of Init, so that the engine's delegates do not call into an instance
	// that has shut down.
	if (GEngine)
	{
		GEngine->OnNetworkFailure().RemoveAll(this);
		GEngine->OnTravelFailure().RemoveAll(this);
	}
	Super::Shutdown();
}

// Chooses the text in two steps: first by the type of failure, then a reason given by the server
// replaces it. The result is handed to ReportEntryFailure.
void UVormekGameInstance::HandleNetworkFailure(
	UWorld* World, UNetDriver* /*NetDriver*/, ENetworkFailure::Type Failure, const std::string& ErrorString)
{
	// The engine's delegates are shared by the game instances of a process, as in tests that run
	// several clients, so a failure in another instance's world is ignored. A failure without a
	// world is taken as this one's.
	if (World && World->GetGameInstance() != this)
	{
		return;
	}
	// The connection ended on this client's own key fetch: the account service is what failed, not
	// the game server.
	const bool bKeyFetch =
		bKeyFetchFailed && Failure == ENetworkFailure::PendingConnectionFailure && ErrorString == KeyFetchFailedText;
	// Cleared for every type of failure once bKeyFetch has been worked out, so that a later
	// failure is not blamed on an old key fetch.
	bKeyFetchFailed = false;
	switch (Failure)
	{
		// A timeout gets the game server's text even if the flag was up, because bKeyFetch also
		// requires PendingConnectionFailure.
		case ENetworkFailure::ConnectionTimeout:
		case ENetworkFailure::PendingConnectionFailure:
			PendingFailureText =
				bKeyFetch ? KeyFetchFailedPlayerText : "O servidor do jogo nao respondeu. Tente de novo em instantes.";
			break;
		case ENetworkFailure::OutdatedClient:
		case ENetworkFailure::OutdatedServer:
		case ENetworkFailure::NetChecksumMismatch:
			PendingFailureText = "Este cliente e de uma versao diferente da do servidor. Atualize o jogo.";
			break;
		default:
			PendingFailureText = "A conexao com o servidor do jogo foi encerrada.";
			break;
	}
	// A player the server turned away reads why (a character that could not be restored, a GM
	// kick) rather than that the connection ended.
	if (!ServerKickReason.empty())
	{
		PendingFailureText = std::move(ServerKickReason);
		// A moved-from string has no guaranteed content; left as it is, the reason could turn up
		// again at the next failure.
		ServerKickReason.clear();
	}
	ReportEntryFailure(World);
}

void UVormekGameInstance::HandleTravelFailure(
	UWorld* World, ETravelFailure::Type /*Failure*/, const std::string& /*ErrorString*/)
{
	if (World && World->GetGameInstance() != this)
	{
		return;
	}
	PendingFailureText = "Nao foi possivel entrar no servidor do jogo. Tente de novo.";
	ReportEntryFailure(World);
}

// The loading screen gets the text but does not count as having shown it: only a true result of
// ShowEntryFailure clears the pending text.
void UVormekGameInstance::ReportEntryFailure(UWorld* World)
{
	// Outside an entry the loading screen ignores it.
	if (UVormekLoadingScreenSubsystem* Loading = GetSubsystem<UVormekLoadingScreenSubsystem>())
	{
		Loading->FailLoading(PendingFailureText);
	}
	// A front end on screen shows the text now: it is not kept for the entry map's next front
	// end, which would show it again for a later failure.
	if (ShowEntryFailure(World ? World : GetWorld(), PendingFailureText))
	{
		PendingFailureText.clear();
	}
}

bool UVormekGameInstance::ShowEntryFailure(UWorld* World, const std::string& Text)
{
	APlayerController* Controller = World ? World->GetFirstPlayerController() : nullptr;
	if (!Controller)
	{
		return false;
	}
	bool bShown = false;
	if (AVormekHUD* Hud = Cast<AVormekHUD>(Controller->GetHUD()))
	{
		// Called even if the front end has not started, to end a join request; only a started
		// front end counts as showing the text.
		Hud->FrontEnd.FinishJoinRequest(Text);
		bShown = Hud->FrontEnd.bFrontEndStarted;
	}
	// Tried as well as the HUD, not instead of it: either one is enough for a true result.
	if (const AVormekPlayerController* Vormek = Cast<AVormekPlayerController>(Controller))
	{
		if (UVormekConnectWidget* Panel = Cast<UVormekConnectWidget>(Vormek->ConnectWidget))
		{
			Panel->FinishConnectAttempt(Text);
			bShown = true;
		}
	}
	return bShown;
}

// Empties the store as it reads, so a second call returns an empty string and a failure is shown
// once.
std::string UVormekGameInstance::TakePendingFailureText()
{
	std::string Text = std::move(PendingFailureText);
	PendingFailureText.clear();
	return Text;
}

// Keeps two copies of the token and base URL: the handshake uses up the pending ticket and token,
// while the account copies last until ClearAccountCredentials or the next call.
void UVormekGameInstance::SetJoinCredentials(
	const std::string& Ticket, const std::string& AccessToken, const std::string& ApiBaseUrl)
{
	PendingJoinTicket = Ticket;
	PendingAccessToken = AccessToken;
	AccountAccessToken = AccessToken;
	PendingApiBaseUrl = ApiBaseUrl;
	AccountApiBaseUrl = ApiBaseUrl;
}

// Clears the stored strings only. A key request already sent carries its own URL and header and is
// not recalled.
void UVormekGameInstance::ClearAccountCredentials()
{
	PendingJoinTicket.clear();
	PendingAccessToken.clear();
	PendingApiBaseUrl.clear();
	AccountAccessToken.clear();
	AccountApiBaseUrl.clear();
	JoinedCharacterName.clear();
}

// Uses the same clock as the time stored by AddPendingJoin, as the two lookups below do; a
// different clock would make the age of an entry meaningless.
void UVormekGameInstance::PruneExpiredPendingJoins()
{
	VormekJoinTicket::PruneExpiredPendingJoins(PendingJoins, FPlatformTime::Seconds());
}

bool UVormekGameInstance::FindPendingJoin(const std::string& Ticket, int64& OutCharacterId)
{
	return VormekJoinTicket::FindPendingJoin(PendingJoins, Ticket, FPlatformTime::Seconds(), OutCharacterId);
}

bool UVormekGameInstance::ConsumePendingJoin(const std::string& Ticket, FVormekPendingJoin& OutJoin)
{
	return VormekJoinTicket::ConsumePendingJoin(PendingJoins, Ticket, FPlatformTime::Seconds(), OutJoin);
}

void UVormekGameInstance::ReceivedNetworkEncryptionToken(
	const std::string& EncryptionToken, const FOnEncryptionKeyResponse& Delegate)
{
	// PendingJoins and ConsumptionWaiters are used without a lock, which holds only while
	// everything runs on the game thread.
	check(IsInGameThread());
	const std::string BearerToken = FPlatformMisc::GetEnvironmentVariable(VormekPersistence::TokenVariable);
	// A bearer token shorter than MinTokenLength is treated like a missing one, and no request is
	// made.
	if (!IsValidJoinTicket(EncryptionToken) || int32(BearerToken.size()) < VormekPersistence::MinTokenLength)
	{
		// The ticket is tested again to tell which condition failed; when both did, the log names
		// the ticket.
		LogTicketRefused(IsValidJoinTicket(EncryptionToken)
				? Printf("%s is not set, so no ticket is accepted", VormekPersistence::TokenVariable)
				: std::string("the connection offered no join ticket of the right form"));
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::InvalidToken, InvalidTicketText));
		return;
	}
	// A ticket consumed moments ago is not consumed again: the hello is checked against the key its
	// consumption gave, or waits for the consumption in flight.
	FEncryptionKeyResponse Known(EEncryptionResponse::Success, std::string());
	if (VormekJoinTicket::FindPendingJoinKey(
			PendingJoins, EncryptionToken, FPlatformTime::Seconds(), Known.EncryptionData))
	{
		Delegate(Known);
		return;
	}
	if (const auto Found = ConsumptionWaiters.find(EncryptionToken); Found != ConsumptionWaiters.end())
	{
		// With three hellos for one ticket in quick succession, one POST is sent: the first is
		// answered through the request's own delegate, the other two from this list.
		Found->second.push_back(Delegate);
		return;
	}
	// Unlike the character requests, the base URL is taken as it stands.
	std::string BaseUrl = FPlatformMisc::GetEnvironmentVariable(VormekPersistence::UrlVariable);
	if (BaseUrl.empty())
	{
		BaseUrl = VormekPersistence::DefaultBaseUrl;
	}
	VormekPersistence::ReportInsecureBaseUrl(BaseUrl);
	FJsonObject Body;
	Body.SetStringField("ticket", EncryptionToken);
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb("POST");
	Request->SetURL(BaseUrl + ConsumePath);
	Request->SetHeader("Content-Type", "application/json");
	Request->SetHeader("Authorization", "Bearer " + BearerToken);
	Request->SetContentAsString(FJsonSerializer::Serialize(Body));
	Request->SetTimeout(KeyRequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekPersistence::MaxSmallAnswerBytes);
	// The lambda may run after this object is gone, so it holds a weak pointer. Ticket and
	// delegate are captured by value because the references passed in do not outlast this call.
	const TWeakObjectPtr<UVormekGameInstance> WeakThis(this);
	Request->OnProcessRequestComplete().BindLambda([WeakThis, Ticket = EncryptionToken, Delegate](FHttpRequestPtr Sent,
													   FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{ OnConsumeJoinTicketResponse(WeakThis, Ticket, Delegate, Sent, Response, bConnectedSuccessfully); });
	if (!Request->ProcessRequest())
	{
		LogTicketRefused("the consumption request was not sent");
		// Unbound so that this delegate can't be answered a second time. No waiters' entry exists
		// yet on this path, so the next hello with the ticket tries afresh.
		Request->OnProcessRequestComplete().Unbind();
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::Failure, ServiceUnavailableText));
		return;
	}
	// In flight: a later hello with the ticket waits for this answer.
	ConsumptionWaiters.try_emplace(EncryptionToken);
}

void UVormekGameInstance::ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate)
{
	check(IsInGameThread());
	// Drops what an earlier connection may have left, so that the flag speaks for this handshake
	// alone.
	bKeyFetchFailed = false;
	// The account copies are no substitute: a second connection without a new SetJoinCredentials
	// finds the ticket empty and gets NoKey.
	if (PendingJoinTicket.empty() || PendingAccessToken.empty() || PendingApiBaseUrl.empty())
	{
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::NoKey, NoPendingTicketText));
		return;
	}
	// The credentials are used once, whatever follows.
	const std::string Ticket = std::move(PendingJoinTicket);
	// PendingApiBaseUrl is not moved out with these two, as the request's URL below still reads
	// it.
	const std::string AccessToken = std::move(PendingAccessToken);
	PendingJoinTicket.clear();
	PendingAccessToken.clear();
	// The ticket becomes part of the URL's path: only the ticket form may go there.
	if (!IsValidJoinTicket(Ticket))
	{
		// The flag and KeyFetchFailedText go together here as in a failed fetch, since
		// HandleNetworkFailure needs both to blame the login service.
		bKeyFetchFailed = true;
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::Failure, KeyFetchFailedText));
		return;
	}
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb("GET");
	Request->SetURL(Printf("%s/public/v1/join-tickets/%s/dtls-key", PendingApiBaseUrl, Ticket));
	Request->SetHeader("Authorization", "Bearer " + AccessToken);
	Request->SetTimeout(KeyRequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekAccountApi::MaxAnswerBytes);
	const TWeakObjectPtr<UVormekGameInstance> WeakThis(this);
	Request->OnProcessRequestComplete().BindLambda(
		[WeakThis, Delegate](FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{ OnDtlsKeyResponse(WeakThis, Delegate, Sent, Response, bConnectedSuccessfully); });
	if (!Request->ProcessRequest())
	{
		Request->OnProcessRequestComplete().Unbind();
		// Without its handler the request can no longer raise the flag, so it is raised here,
		// before the delegate reports the failure.
		bKeyFetchFailed = true;
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::Failure, KeyFetchFailedText));
	}
}

bool IsIntroFlowActive()
{
	IConsoleVariable* IntroFlow = IConsoleManager::Get().FindConsoleVariable("vormek.IntroFlow");
	// A variable that is not registered counts as on. With it missing or at 1 the flow runs, at 0
	// it does not, and the VormekOfflineWorld switch turns it off in either case.
	const bool bFlowOn = !IntroFlow || IntroFlow->GetInt() != 0;
	return bFlowOn && !FParse::Param(FCommandLine::Get(), "VormekOfflineWorld");
}
