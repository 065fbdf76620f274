/*
 * Turns the front end's actions into HTTP requests to the account API and writes the answers back
 * into the client's public state. A Request method checks its guards, raises an in-flight flag and
 * sends through Start; the matching completion reads the answer and updates the character list,
 * the status line and the screen. Login comes first, because its token is the bearer credential of
 * the other requests. A serial number lets login, create, delete and join make a pending list
 * answer obsolete. A join goes on past its answer: the ticket is handed to the host, which travels
 * to the zone server.
 */
#include "Entry/VormekAccountApi.h"

#include "Backend/VormekJoinTicket.h"
#include "Character/VormekAttributes.h"
#include "Framework/VormekTribes.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "Http/HttpModule.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <utility>

namespace
{
const char* const LoginUnavailableText = "Servico de login indisponivel.";
const char* const ListFailedText = "Falha ao atualizar personagens. A lista anterior foi mantida.";
const char* const DeleteFailedText = "Nao foi possivel excluir o personagem.";
const char* const JoinFailedText = "Nao foi possivel obter o ticket de entrada.";
// A failed join shows two texts: JoinFailedText on the status line and this one on the loading
// screen.
const char* const JoinFailedLoadingText = "Nao foi possivel obter o ticket de entrada. Tente de novo.";

std::string ReadCommandLineValue(const char* Key, const char* Default)
{
	std::string Value;
	if (!FParse::Value(FCommandLine::Get(), Key, Value) || Value.empty())
	{
		Value = Default;
	}
	return Str::Trim(Value);
}

// The answer's body as one JSON object; null when there is no answer or it is not an object.
std::shared_ptr<FJsonObject> ReadAnswerObject(const FHttpResponsePtr& Response)
{
	std::shared_ptr<FJsonObject> Object;
	// The null test has to come first, since the body is read through Response. Failure returns
	// null rather than Object, so nothing a failed parse may have left there reaches a caller.
	if (!Response || !FJsonSerializer::Deserialize(Response->GetContentAsString(), Object))
	{
		return nullptr;
	}
	return Object;
}

FHttpRequestRef MakeRequest(std::string_view Verb, const std::string& Url)
{
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(Verb);
	Request->SetURL(Url);
	// The completions lower the in-flight flags, and those flags turn away further requests.
	// Without a time limit, a server that never answers could block an action for good.
	Request->SetTimeout(VormekAccountApi::RequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekAccountApi::MaxAnswerBytes);
	return Request;
}

void SetBearer(const FHttpRequestRef& Request, const std::string& AccessToken)
{
	Request->SetHeader("Authorization", "Bearer " + AccessToken);
}

void SetJsonBody(const FHttpRequestRef& Request, const std::string& Body)
{
	Request->SetHeader("Content-Type", "application/json");
	Request->SetContentAsString(Body);
}

// The reason a request of the account API failed, for the player's log: a certificate that is
// not trusted, a refused connection and an HTTP status otherwise all show the same status line.
// The line names neither the URL nor the request, so no token, ticket or password reaches it.
void LogAccountFailure(const char* Operation, const FHttpRequestPtr& Request, const FHttpResponsePtr& Response,
	const std::string& Detail = std::string())
{
	UE_LOG(LogTemp, Warning, "Vormek account: %s failed: %s%s", Operation, DescribeHttpOutcome(Request, Response),
		Detail.empty() ? std::string() : " (" + Detail + ")");
}
} // namespace

std::string GetApiBaseUrl()
{
	std::string BaseUrl = ReadCommandLineValue("VormekApiUrl=", VormekAccountApi::DefaultApiBaseUrl);
	if (!BaseUrl.empty() && BaseUrl.back() == '/')
	{
		BaseUrl.pop_back();
	}
	return BaseUrl;
}

std::string GetZoneServerEndpoint()
{
	return ReadCommandLineValue("VormekEndpoint=", VormekAccountApi::DefaultZoneServerEndpoint);
}

std::string MakeCreateCharacterBody(
	const std::string& TrimmedName, int32 ClassId, int32 Face, int32 Hair, const std::array<int32, 4>& Points)
{
	const FVormekAttributes Base = MakeBaseAttributes(ClassId);
	const int32 BaseChakras[4] = {Base.Muscle, Base.Nerve, Base.Heart, Base.Spirit};
	FJsonValueArray Chakras;
	int64 PointsAdded = 0;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		// The sum is made in 64 bits, so adding two int32 values cannot overflow before the
		// conversion to double. The body carries totals, not the added points: a base of 10 with 3
		// points added is sent as 13.
		Chakras.push_back(std::make_shared<FJsonValueNumber>(double(int64(BaseChakras[Index]) + Points[Index])));
		PointsAdded += Points[Index];
	}
	FJsonObject Body;
	Body.SetStringField("name", TrimmedName);
	Body.SetNumberField("classId", ClassId);
	Body.SetNumberField("face", Face);
	Body.SetNumberField("hair", Hair);
	Body.SetArrayField("chakras", std::move(Chakras));
	// Points {2, 1, 0, 0} leave 7 - 3 = 4 to send. {5, 4, 0, 0} would leave -2, which is sent as
	// 0.
	Body.SetNumberField("points", double(std::max<int64>(7 - PointsAdded, 0)));
	return FJsonSerializer::Serialize(Body);
}

// Lifetime is a shared cell holding this client's address; it does not own the client. The address
// is fixed here, which is why the class cannot be copied: a copy would share a cell that points at
// the first object.
FVormekAccountClient::FVormekAccountClient(IVormekAccountHost* InHost)
	: Host(InHost)
	, Lifetime(std::make_shared<FVormekAccountClient*>(this))
{
}

// Binds the completion before sending and returns whether the request could be started; on false,
// each caller lowers its flag and sets a status text. The completion receives the client as an
// argument instead of capturing "this", so it can reach it only after the lock succeeds. The lock
// keeps the address cell alive, not the client, so the client must not be destroyed while a
// completion is running.
template <typename FunctionType>
bool FVormekAccountClient::Start(const FHttpRequestRef& Request, FunctionType&& OnComplete)
{
	std::weak_ptr<FVormekAccountClient*> Weak = Lifetime;
	Request->OnProcessRequestComplete().BindLambda(
		[Weak, OnComplete = std::forward<FunctionType>(OnComplete)](
			FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			if (const std::shared_ptr<FVormekAccountClient*> Client = Weak.lock())
			{
				OnComplete(**Client, std::move(Request), std::move(Response), bConnectedSuccessfully);
			}
		});
	return Request->ProcessRequest();
}

// Makes a list answer still under way obsolete: if it was sent with serial 4, the value is now 5
// and OnCharacterListResponse drops it. The flag must be lowered here too, because a dropped
// answer returns without touching it and RefreshCharacterList would then stay blocked.
void FVormekAccountClient::AdvanceListSerial()
{
	++ListRequestSerial;
	bListInFlight = false;
}

// An index outside the list becomes -1, so the list must be filled before this is called.
// Disarming on each call keeps a deletion armed for one character from carrying over to the next.
void FVormekAccountClient::SetSelectedCharacterIndex(int32 Index)
{
	bDeleteArmed = false;
	SelectedIndex = Index >= 0 && Index < int32(Characters.size()) ? Index : -1;
}

// The range is checked again because SelectedIndex and Characters are public and can change
// separately. RequestDeleteCharacter relies on the 0 for "none" when it rejects ids below 1.
int64 FVormekAccountClient::GetSelectedCharacterId() const
{
	return SelectedIndex >= 0 && SelectedIndex < int32(Characters.size())
		? Characters[size_t(SelectedIndex)].CharacterId
		: 0;
}

void FVormekAccountClient::RequestLogin()
{
	if (bQaPreview)
	{
		StatusText = "Previa visual QA: login e gravacao desativados.";
		return;
	}
	// A repeated press returns without a message, so the "Entrando..." of the running login stays
	// on the status line.
	if (bLoginInFlight)
	{
		return;
	}
	if (AccountText.empty() || PasswordText.empty())
	{
		StatusText = "Informe conta e senha.";
		return;
	}
	// The rule of every service: https to any host, plain http only to this machine.
	const std::string BaseUrl = GetApiBaseUrl();
	// Runs before the password is put into a body. The other requests do not repeat the test: they
	// build on the same command-line value and need the token that a login brings.
	if (!IsSecureOrLoopbackUrl(BaseUrl))
	{
		StatusText = "O servico de login precisa usar HTTPS.";
		UE_LOG(LogTemp, Warning,
			"Vormek account: login not sent: VormekApiUrl= must be an https URL (plain http only to a loopback host)");
		return;
	}
	FJsonObject Body;
	Body.SetStringField("username", AccountText);
	Body.SetStringField("password", PasswordText);
	const FHttpRequestRef Request = MakeRequest("POST", BaseUrl + "/public/v1/auth/login");
	SetJsonBody(Request, FJsonSerializer::Serialize(Body));

	// The flag goes up before Start, so a completion that ran inside the call would not have its
	// clearing overwritten. The other requests keep the same order.
	bLoginInFlight = true;
	StatusText = "Entrando...";
	if (!Start(Request,
			[](FVormekAccountClient& Client, FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected)
			{ Client.OnLoginResponse(Sent, std::move(Response), bConnected); }))
	{
		bLoginInFlight = false;
		StatusText = LoginUnavailableText;
	}
}

void FVormekAccountClient::OnLoginResponse(
	const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	bLoginInFlight = false;
	if (!bConnectedSuccessfully || !Response)
	{
		LogAccountFailure("login", Request, nullptr);
		StatusText = LoginUnavailableText;
		return;
	}
	if (Response->GetResponseCode() == 401)
	{
		LogAccountFailure("login", Request, Response, "wrong account or password");
		StatusText = "Conta ou senha invalida.";
		return;
	}

	// The answer is read into locals and moved into the client only once the token and the list
	// are both good. A failed login therefore leaves the token, list and selection as they were.
	std::string Token;
	std::vector<FVormekCharacterSummary> List;
	std::string ListError;
	const std::shared_ptr<FJsonObject> Answer =
		Response->GetResponseCode() == 200 ? ReadAnswerObject(Response) : nullptr;
	// The order matters for the message: the list is parsed only after a token was found, so a
	// ListError means the token was there and the list was at fault.
	const bool bOk = Answer && Answer->TryGetStringField("accessToken", Token) && !Token.empty() &&
		ParseCharacterList(Answer, List, ListError);
	if (!bOk)
	{
		std::string Detail;
		if (Response->GetResponseCode() == 200)
		{
			Detail = ListError.empty() ? "the answer holds no access token or no character list" : ListError;
		}
		LogAccountFailure("login", Request, Response, Detail);
		StatusText = ListError.empty() ? "Falha no login." : ListError;
		return;
	}

	// A list answer still under way belongs to the account state before this login.
	AdvanceListSerial();
	AccessToken = std::move(Token);
	Characters = std::move(List);
	// Must follow the move of the list, since the index is checked against Characters.
	SetSelectedCharacterIndex(Characters.empty() ? -1 : 0);
	bSignedIn = true;
	const bool bPreferencesSaved = !Host || Host->SaveLoginPreferences();
	// Cleared only on success; after a failed login the password stays in its field for another
	// try. The caret returns to 0 because no text is left for it to stand in.
	PasswordText.clear();
	PasswordCaret = 0;

	if (!Characters.empty())
	{
		StatusText = bSkipServerSelect ? "Conta autenticada." : "Conta autenticada. Escolha o servidor.";
	}
	else
	{
		StatusText = bSkipServerSelect ? "Conta sem personagens. Crie um para jogar."
									   : "Conta sem personagens. Escolha o servidor e crie um.";
	}
	// The player would otherwise find the ID forgotten at the next start without knowing why.
	if (!bPreferencesSaved)
	{
		// Appended last because both branches above assign StatusText and would overwrite it.
		StatusText += " Nao foi possivel salvar o ID neste computador.";
	}
	Screen = bSkipServerSelect ? EVormekIntroScreen::CharacterSelect : EVormekIntroScreen::ServerSelect;
	RefreshCharacterList();
}

// Does nothing, and says nothing, while a create, delete or join is running, as those change the
// list or leave the screen. Callers inside a completion must lower their own flag first.
void FVormekAccountClient::RefreshCharacterList()
{
	if (bQaPreview || AccessToken.empty() || bListInFlight || bCreateInFlight || bDeleteInFlight || bJoinInFlight)
	{
		return;
	}
	const int32 Serial = ++ListRequestSerial;
	const FHttpRequestRef Request = MakeRequest("GET", GetApiBaseUrl() + "/public/v1/characters");
	SetBearer(Request, AccessToken);

	bListInFlight = true;
	if (!Start(Request,
			[Serial](FVormekAccountClient& Client, FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected)
			{ Client.OnCharacterListResponse(Serial, Sent, std::move(Response), bConnected); }))
	{
		bListInFlight = false;
		StatusText = ListFailedText;
	}
}

void FVormekAccountClient::OnCharacterListResponse(
	int32 Serial, const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	// An obsolete answer leaves before bListInFlight is touched, because that flag may by now
	// belong to a newer request.
	if (Serial != ListRequestSerial)
	{
		return;
	}
	bListInFlight = false;
	if (!bConnectedSuccessfully || !Response || Response->GetResponseCode() != 200)
	{
		LogAccountFailure("character list", Request, Response);
		StatusText = ListFailedText;
		return;
	}
	std::vector<FVormekCharacterSummary> List;
	std::string Error;
	const std::shared_ptr<FJsonObject> Answer = ReadAnswerObject(Response);
	if (!Answer || !ParseCharacterList(Answer, List, Error))
	{
		LogAccountFailure("character list", Request, Response,
			Error.empty() ? std::string("the answer is not a JSON object") : Error);
		StatusText = "Resposta invalida ao atualizar. A lista anterior foi mantida.";
		return;
	}
	// The id is read while the old list is still in place, since the index may mean another entry
	// in the new one. If id 42 moves from index 2 to 0, the selection follows it to 0; if it is
	// gone, the first entry is selected, or -1 in an empty list.
	const int64 SelectedId = GetSelectedCharacterId();
	Characters = std::move(List);
	int32 Index = FindCharacterIndex(Characters, SelectedId);
	if (Index < 0)
	{
		Index = Characters.empty() ? -1 : 0;
	}
	SetSelectedCharacterIndex(Index);
}

void FVormekAccountClient::RequestCreateCharacter()
{
	if (bQaPreview)
	{
		StatusText = "Previa visual QA: criacao desativada; nenhum dado sera gravado.";
		return;
	}
	if (bCreateInFlight)
	{
		return;
	}
	if (!bSignedIn || AccessToken.empty())
	{
		StatusText = "Entre na conta antes de criar um personagem.";
		return;
	}
	const std::string Name = Str::Trim(NewCharacterName);
	if (!IsValidCharacterName(Name) || !IsValidClassId(CreateClassId))
	{
		StatusText = "Nome invalido: use de 3 a 16 letras A-Z ou numeros.";
		return;
	}
	// A list requested before the creation may lack the new character, and applying it afterwards
	// would remove the entry the completion adds.
	AdvanceListSerial();
	const FHttpRequestRef Request = MakeRequest("POST", GetApiBaseUrl() + "/public/v1/characters");
	SetJsonBody(Request, MakeCreateCharacterBody(Name, CreateClassId, CreateFace, CreateHair, CreatePoints));
	SetBearer(Request, AccessToken);

	bCreateInFlight = true;
	StatusText = "Criando personagem...";
	if (!Start(Request,
			[](FVormekAccountClient& Client, FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected)
			{ Client.OnCreateCharacterResponse(Sent, std::move(Response), bConnected); }))
	{
		bCreateInFlight = false;
		StatusText = "Servico de personagens indisponivel.";
	}
}

void FVormekAccountClient::OnCreateCharacterResponse(
	const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	// Lowered before anything else because RefreshCharacterList, called below, returns at once
	// while this flag is set.
	bCreateInFlight = false;
	if (!bConnectedSuccessfully || !Response)
	{
		LogAccountFailure("character creation", Request, nullptr);
		StatusText = "Servico de personagens indisponivel. Atualize a lista antes de tentar novamente.";
		// Without an answer it is unknown whether the server created the character, so the list is
		// fetched to find out.
		RefreshCharacterList();
		return;
	}
	const int32 Status = Response->GetResponseCode();
	if (Status == 201)
	{
		FVormekCharacterSummary Summary;
		std::string Error;
		const std::shared_ptr<FJsonObject> Answer = ReadAnswerObject(Response);
		if (!Answer || !ParseCharacterSummary(Answer, Summary, Error))
		{
			LogAccountFailure("character creation", Request, Response,
				Error.empty() ? std::string("the answer is not a JSON object") : Error);
			StatusText = "Personagem criado, mas a resposta e invalida. Atualizando a lista.";
		}
		else
		{
			// The id may already be in the list; replacing that entry avoids showing the character
			// twice.
			const int32 Existing = FindCharacterIndex(Characters, Summary.CharacterId);
			if (Existing >= 0)
			{
				Characters[size_t(Existing)] = Summary;
			}
			else
			{
				Characters.push_back(Summary);
			}
			SetSelectedCharacterIndex(FindCharacterIndex(Characters, Summary.CharacterId));
			StatusText = Printf("Personagem %s criado.", Summary.Name);
			NewCharacterName.clear();
			Screen = EVormekIntroScreen::CharacterSelect;
		}
		RefreshCharacterList();
		return;
	}
	// For the log only. Other statuses give an empty text, which makes LogAccountFailure leave out
	// the parentheses.
	const char* Refusal = Status == 409  ? "the name is taken"
		: Status == 400 || Status == 401 ? "the name or the tribe was refused"
										 : "";
	LogAccountFailure("character creation", Request, Response, Refusal);
	if (Status == 409)
	{
		StatusText = "Esse nome de personagem ja existe.";
	}
	else if (Status == 400 || Status == 401)
	{
		StatusText = "Nome ou tribo recusados pelo servidor.";
	}
	else
	{
		StatusText = Printf("Falha ao criar personagem (HTTP %d).", Status);
	}
}

// Sends at once when the guards pass: bDeleteArmed is not tested here, so asking for confirmation
// is up to the caller.
void FVormekAccountClient::RequestDeleteCharacter()
{
	if (bQaPreview)
	{
		StatusText = "Previa visual QA: exclusao desativada; nenhum dado sera apagado.";
		bDeleteArmed = false;
		return;
	}
	const int64 CharacterId = GetSelectedCharacterId();
	if (bDeleteInFlight || bJoinInFlight || CharacterId < 1 || AccessToken.empty())
	{
		return;
	}
	const FHttpRequestRef Request =
		MakeRequest("DELETE", Printf("%s/public/v1/characters/%lld", GetApiBaseUrl(), CharacterId));
	SetBearer(Request, AccessToken);

	AdvanceListSerial();
	bDeleteInFlight = true;
	if (!Start(Request,
			[CharacterId](
				FVormekAccountClient& Client, FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected)
			{
				const bool bOk = bConnected && Response;
				if (!bOk || Response->GetResponseCode() != 204)
				{
					LogAccountFailure("character deletion", Sent, bOk ? Response : nullptr);
				}
				// Passes on plain values, so the failure is logged above, where the request and
				// response are still at hand. Without a response the status is 0, which can never
				// pass for 204.
				Client.OnDeleteCharacterResponse(CharacterId, bOk, Response ? Response->GetResponseCode() : 0);
			}))
	{
		bDeleteArmed = false;
		bDeleteInFlight = false;
		StatusText = DeleteFailedText;
	}
}

void FVormekAccountClient::OnDeleteCharacterResponse(int64 CharacterId, bool bOk, int32 Status)
{
	bDeleteArmed = false;
	bDeleteInFlight = false;
	if (!bOk || Status != 204)
	{
		StatusText = DeleteFailedText;
		return;
	}
	// Removal goes by id, not by index, as the selection may have moved meanwhile. The first
	// remaining character is then selected; no new list is requested.
	std::erase_if(
		Characters, [CharacterId](const FVormekCharacterSummary& Entry) { return Entry.CharacterId == CharacterId; });
	SelectedIndex = Characters.empty() ? -1 : 0;
	bInfoPanelOpen = false;
	if (Host)
	{
		Host->ClearIntroFocusedPad();
	}
	StatusText = "Personagem excluido.";
}

void FVormekAccountClient::RequestJoinTicket()
{
	if (bQaPreview)
	{
		StatusText = "Previa visual QA: nao entra no jogo nem altera a conta.";
		return;
	}
	if (bJoinInFlight || bDeleteInFlight)
	{
		return;
	}
	if (!bSignedIn || AccessToken.empty())
	{
		StatusText = "Entre na conta para continuar.";
		return;
	}
	if (SelectedIndex < 0 || SelectedIndex >= int32(Characters.size()))
	{
		StatusText = "Selecione ou crie um personagem.";
		return;
	}
	const FVormekCharacterSummary& Selected = Characters[size_t(SelectedIndex)];
	const int64 CharacterId = Selected.CharacterId;
	if (Host)
	{
		// The loading screen opens before the request is sent, so each later failure with a host
		// present has to end it through FailLoading.
		Host->BeginLoadingForCharacter(Selected);
	}
	const FHttpRequestRef Request =
		MakeRequest("POST", Printf("%s/public/v1/characters/%lld/join-ticket", GetApiBaseUrl(), CharacterId));
	SetBearer(Request, AccessToken);

	AdvanceListSerial();
	bJoinInFlight = true;
	StatusText = "Solicitando ticket...";
	if (!Start(Request,
			[](FVormekAccountClient& Client, FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnected)
			{ Client.OnJoinTicketResponse(Sent, std::move(Response), bConnected); }))
	{
		bJoinInFlight = false;
		StatusText = JoinFailedText;
		if (Host)
		{
			Host->FailLoading(JoinFailedLoadingText);
		}
	}
}

// Unlike the other completions, this one does not lower its flag on entry: the failure paths each
// do so themselves, and success leaves it up so that refresh, delete and a second join stay
// blocked during the travel.
void FVormekAccountClient::OnJoinTicketResponse(
	const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	std::string Ticket;
	const std::shared_ptr<FJsonObject> Answer =
		bConnectedSuccessfully && Response && Response->GetResponseCode() == 200 ? ReadAnswerObject(Response) : nullptr;
	// The ticket rides in the travel URL's options and in the key fetch's path: a ticket of any
	// other form could add options or path segments, and the zone server refuses it anyway.
	if (!Answer || !Answer->TryGetStringField("ticket", Ticket) || !IsValidJoinTicket(Ticket))
	{
		LogAccountFailure("join ticket request", Request, Response,
			Response && Response->GetResponseCode() == 200 ? "the answer holds no valid join ticket" : "");
		bJoinInFlight = false;
		StatusText = JoinFailedText;
		if (Host)
		{
			Host->FailLoading(JoinFailedLoadingText);
		}
		return;
	}
	if (!Host || !Host->HasOwningPlayerController())
	{
		bJoinInFlight = false;
		if (Host)
		{
			Host->FailLoading("A conexao com o servidor foi encerrada.");
		}
		return;
	}
	StatusText = "Conectando...";
	Host->AdvanceLoadingToConnect();
	const std::string Name = SelectedIndex >= 0 && SelectedIndex < int32(Characters.size())
		? Characters[size_t(SelectedIndex)].Name
		: std::string();
	// Stored before the travel begins, so the host already holds the credentials when the
	// connection needs them.
	Host->SetJoinCredentials(Ticket, AccessToken, GetApiBaseUrl(), Name);
	Host->ClientTravel(VormekTravelUrl::MakeEntryUrl(GetZoneServerEndpoint(), Ticket));
	// bJoinInFlight stays set while the client connects; a failure report of the game instance
	// clears it (FinishJoinRequest).
}

void FVormekAccountClient::FinishJoinRequest(const std::string& Status)
{
	bJoinInFlight = false;
	StatusText = Status;
}

// Without a token, RefreshCharacterList and RequestDeleteCharacter return silently, while create
// and join ask for a login. The status line is emptied last, so a caller that wants to show a
// reason must set it after this call, for example through FinishJoinRequest.
void FVormekAccountClient::SignOut()
{
	bSignedIn = false;
	AccessToken.clear();
	if (Host)
	{
		Host->ClearAccountCredentials();
	}
	Screen = EVormekIntroScreen::Login;
	FocusedField = 0;
	StatusText.clear();
}
