/*
 * Exercises the account client for login, character list, creation, deletion and joining against a
 * fake HTTP transport and a host that records its calls. An answer is queued, a Request call sends
 * the request, and Tick delivers the answer to the client's completion code; a request with no
 * queued answer stays pending until Release answers it by its index. The tests then compare the
 * recorded requests, the client's public state, the status text, the host calls and the log.
 * Command line and transport are shared by the whole process, so the fixture sets them up for each
 * test.
 */
#include "Entry/VormekAccountApi.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"
#include "Json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Made of letters, digits, "-" and "_", so it can stand in the travel URL as it is; a ticket
// holding "?" is refused in the join failure test.
const char* const Ticket = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_abcde";
const char* const Secret = "s3cr3t-pass";
const char* const AccessToken = "tok-1234567890";

// Name is pasted in without escaping, so it must not contain quotes or backslashes.
std::string CharacterJson(int64 Id, const std::string& Name = "Hero")
{
	return R"({"characterId":)" + std::to_string(Id) + R"(,"name":")" + Name + R"(","classId":1,"level":5,"zoneId":2})";
}

// Names follow from the ids: id 5 becomes "Hero5", which is the name the join tests expect in the
// host calls.
std::string ListJson(const std::vector<int64>& Ids)
{
	std::string Body = R"({"characters":[)";
	for (size_t Index = 0; Index < Ids.size(); ++Index)
	{
		Body += Index ? "," : "";
		Body += CharacterJson(Ids[Index], "Hero" + std::to_string(Ids[Index]));
	}
	return Body + "]}";
}

// Joins two objects into one: substr(1) drops the opening brace of the list, so the "characters"
// member follows the access token and the list's closing brace ends the whole text.
std::string LoginJson(const std::vector<int64>& Ids)
{
	return R"({"accessToken":")" + std::string(AccessToken) + R"(",)" + ListJson(Ids).substr(1);
}

// Stands in for the game side of the client. Most calls are written to Calls as one line with
// their arguments, so a test can compare order and content at once; preference saves are counted
// apart in Saves and the controller query leaves no trace.
struct FRecordingHost : IVormekAccountHost
{
	bool SaveLoginPreferences() override
	{
		++Saves;
		return bSaveWorks;
	}
	void BeginLoadingForCharacter(const FVormekCharacterSummary& Summary) override
	{
		Calls.push_back("begin " + Summary.Name);
	}
	void AdvanceLoadingToConnect() override { Calls.push_back("connect"); }
	void FailLoading(const std::string& Text) override { Calls.push_back("fail " + Text); }
	bool HasOwningPlayerController() const override { return bController; }
	void SetJoinCredentials(const std::string& InTicket, const std::string& Token, const std::string& BaseUrl,
		const std::string& Name) override
	{
		Calls.push_back("credentials " + InTicket + " " + Token + " " + BaseUrl + " " + Name);
	}
	void ClientTravel(const std::string& Url) override { Calls.push_back("travel " + Url); }
	void ClearIntroFocusedPad() override { Calls.push_back("pad"); }
	void ClearAccountCredentials() override { Calls.push_back("forget"); }

	int32 Saves = 0;
	// Set this or bController to false before a request to make the host fail at that point.
	bool bSaveWorks = true;
	bool bController = true;
	std::vector<std::string> Calls;
};

class AccountApiTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedCommandLine = FCommandLine::Get();
		// The trailing slash is deliberate: the URLs expected below have a single slash before
		// "public", so the client has to remove this one.
		FCommandLine::Set("-VormekApiUrl=https://accounts.test/ -VormekEndpoint=zone.test:7777");
		Client.AccountText = "player";
		Client.PasswordText = Secret;
	}
	// The command line is global, so leaving it changed would leak into the tests that run next.
	void TearDown() override { FCommandLine::Set(SavedCommandLine); }

	// Completions run inside this call and not when the request is made, so the checks between a
	// request and Tick see the in-flight state.
	static void Tick() { FHttpModule::Get().Tick(0.0f); }

	// Signs in with the given characters; the list refresh that follows stays deferred.
	void SignIn(const std::vector<int64>& Ids)
	{
		// The login is request 0 and the refresh it triggers is request 1, which is why other
		// tests call Release(1, ...) right after signing in.
		Fake->Enqueue(FFakeHttpAnswer::Respond(200, LoginJson(Ids)));
		Client.RequestLogin();
		Tick();
		// A failed ASSERT leaves this helper but not the calling test, which then continues signed
		// out.
		ASSERT_TRUE(Client.bSignedIn);
	}

	// Needs at least one recorded request. After Tick it may already be a refresh that the
	// completion sent by itself.
	const FFakeHttpTransport::FRecordedRequest& Last() const { return (*Fake)[Fake->Num() - 1]; }

	std::string SavedCommandLine;
	// Members are destroyed in reverse order, so the client goes first, while the host it points
	// to and the transport still exist.
	FScopedFakeHttpTransport Fake;
	FRecordingHost Host;
	FVormekAccountClient Client{&Host};
};
} // namespace

TEST_F(AccountApiTest, AFailedSaveOfThePreferencesIsShownAndSigningOutForgetsTheAccount)
{
	// Saving the preferences is a side step: when it fails, the sign-in still stands and the
	// failure is just added to the status text.
	Host.bSaveWorks = false;
	SignIn({5});
	EXPECT_EQ(Host.Saves, 1);
	EXPECT_EQ(
		Client.StatusText, "Conta autenticada. Escolha o servidor. Nao foi possivel salvar o ID neste computador.");

	// Moved off its default, so that the check below proves SignOut resets the focus.
	Client.FocusedField = 1;
	Client.SignOut();
	EXPECT_FALSE(Client.bSignedIn);
	EXPECT_EQ(Client.AccessToken, "");
	EXPECT_EQ(Client.Screen, EVormekIntroScreen::Login);
	EXPECT_EQ(Client.FocusedField, 0);
	EXPECT_EQ(Client.StatusText, "");
	EXPECT_EQ(Host.Calls.back(), "forget");
}

TEST(AccountApiAddresses, CommandLineValuesAreTrimmedAndLoseOneTrailingSlash)
{
	// This test has no fixture, so it restores the command line itself. The loop uses EXPECT and
	// not ASSERT, so a failed case cannot skip the restore at the end.
	const std::string Saved = FCommandLine::Get();
	struct FCase
	{
		const char* CommandLine;
		const char* BaseUrl;
		const char* Endpoint;
	};
	const FCase Cases[] = {
		{"", VormekAccountApi::DefaultApiBaseUrl, VormekAccountApi::DefaultZoneServerEndpoint},
		{"-VormekApiUrl= -VormekEndpoint=", VormekAccountApi::DefaultApiBaseUrl,
			VormekAccountApi::DefaultZoneServerEndpoint},
		{"-VormekApiUrl=https://a.test// -VormekEndpoint=z:1", "https://a.test/", "z:1"},
		{"-VormekApiUrl=\" https://a.test/ \" -VormekEndpoint=\" z:1 \"", "https://a.test", "z:1"},
	};
	for (const FCase& Case : Cases)
	{
		FCommandLine::Set(Case.CommandLine);
		EXPECT_EQ(GetApiBaseUrl(), Case.BaseUrl) << Case.CommandLine;
		EXPECT_EQ(GetZoneServerEndpoint(), Case.Endpoint) << Case.CommandLine;
	}
	FCommandLine::Set(Saved);
}

TEST_F(AccountApiTest, LoginSendsTheFieldsAndSignsInThenRefreshes)
{
	// The spaces and the quote show that the account name is sent as typed, without trimming, and
	// that it is escaped in the JSON.
	Client.AccountText = " pla\"yer ";
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, LoginJson({5, 9})));
	Client.RequestLogin();
	EXPECT_TRUE(Client.bLoginInFlight);
	EXPECT_EQ(Client.StatusText, "Entrando...");
	ASSERT_EQ(Fake->Num(), 1);
	EXPECT_EQ((*Fake)[0].Verb, "POST");
	EXPECT_EQ((*Fake)[0].Url, "https://accounts.test/public/v1/auth/login");
	EXPECT_EQ((*Fake)[0].GetHeader("Content-Type"), "application/json");
	// There is no token yet, so the login must go out without a bearer header.
	EXPECT_FALSE((*Fake)[0].HasHeader("Authorization"));
	EXPECT_FLOAT_EQ((*Fake)[0].TimeoutSeconds, 15.0f);
	EXPECT_EQ((*Fake)[0].MaxResponseBytes, VormekAccountApi::MaxAnswerBytes);
	// The body is parsed and not compared as text, so neither the order of its members nor the
	// style of escaping matters.
	std::shared_ptr<FJsonObject> Body;
	ASSERT_TRUE(FJsonSerializer::Deserialize((*Fake)[0].Body, Body));
	std::string Field;
	EXPECT_TRUE(Body->TryGetStringField("username", Field) && Field == " pla\"yer ");
	EXPECT_TRUE(Body->TryGetStringField("password", Field) && Field == Secret);

	// One Tick delivers the login answer, and its completion sends the list request at once, so
	// two requests are recorded afterwards.
	Tick();
	EXPECT_FALSE(Client.bLoginInFlight);
	EXPECT_TRUE(Client.bSignedIn);
	EXPECT_EQ(Client.AccessToken, AccessToken);
	ASSERT_EQ(Client.Characters.size(), 2u);
	EXPECT_EQ(Client.SelectedIndex, 0);
	// After a successful login the typed password is wiped and its caret is set back with it, as a
	// caret past the end of the text would be invalid.
	EXPECT_EQ(Client.PasswordText, "");
	EXPECT_EQ(Client.PasswordCaret, 0);
	EXPECT_EQ(Host.Saves, 1);
	EXPECT_EQ(Client.StatusText, "Conta autenticada. Escolha o servidor.");
	EXPECT_EQ(Client.Screen, EVormekIntroScreen::ServerSelect);

	// The refresh: the bearer and nothing else.
	ASSERT_EQ(Fake->Num(), 2);
	EXPECT_EQ(Last().Verb, "GET");
	EXPECT_EQ(Last().Url, "https://accounts.test/public/v1/characters");
	EXPECT_EQ(Last().GetHeader("Authorization"), std::string("Bearer ") + AccessToken);
	EXPECT_FALSE(Last().HasHeader("Content-Type"));
	EXPECT_TRUE(Client.bListInFlight);
}

TEST_F(AccountApiTest, LoginAnswersThatFailKeepTheAccountSignedOut)
{
	struct FCase
	{
		FFakeHttpAnswer Answer;
		const char* Status;
		// The reason the player's log gives, after "Vormek account: login failed: ".
		const char* Logged;
	};
	// Both entries carry id 4. Selection, deletion and joining work by id, so a list with
	// duplicates is refused as a whole.
	const std::string Duplicated =
		R"({"accessToken":"t","characters":[)" + CharacterJson(4) + "," + CharacterJson(4) + "]}";
	const char* const NoList = "HTTP 200 (the answer holds no access token or no character list)";
	// The 401 and 403 answers carry a complete login body, which shows that the HTTP status is
	// judged before the content. A valid body followed by an extra "x" is refused as well. The
	// last case never starts, and there no warning is expected, hence the null.
	const FCase Cases[] = {
		{FFakeHttpAnswer::Respond(401, LoginJson({1})), "Conta ou senha invalida.",
			"HTTP 401 (wrong account or password)"},
		{FFakeHttpAnswer::Respond(403, LoginJson({1})), "Falha no login.", "HTTP 403"},
		{FFakeHttpAnswer::Respond(500), "Falha no login.", "HTTP 500"},
		{FFakeHttpAnswer::Respond(200, Duplicated), "Lista de personagens contem IDs duplicados.",
			"HTTP 200 (Lista de personagens contem IDs duplicados.)"},
		{FFakeHttpAnswer::Respond(200, R"({"accessToken":"t"})"), "Lista de personagens invalida.",
			"HTTP 200 (Lista de personagens invalida.)"},
		{FFakeHttpAnswer::Respond(200, R"({"accessToken":"","characters":[]})"), "Falha no login.", NoList},
		{FFakeHttpAnswer::Respond(200, LoginJson({1}) + "x"), "Falha no login.", NoList},
		{FFakeHttpAnswer::ConnectionFailure(), "Servico de login indisponivel.", "no answer, connection refused"},
		{FFakeHttpAnswer::ConnectionFailure("TLS failure (SSL certificate problem: self-signed certificate)"),
			"Servico de login indisponivel.",
			"no answer, TLS failure (SSL certificate problem: self-signed certificate)"},
		{FFakeHttpAnswer::RefuseStart(), "Servico de login indisponivel.", nullptr},
	};
	// One client goes through all the cases, so each failure also has to leave it ready for the
	// next attempt, with the password still filled in.
	for (const FCase& Case : Cases)
	{
		FScopedLogCapture Log(ELogVerbosity::Warning);
		Fake->Enqueue(Case.Answer);
		Client.RequestLogin();
		Tick();
		EXPECT_EQ(Client.StatusText, Case.Status);
		EXPECT_EQ(Log.Messages(),
			Case.Logged ? std::vector<std::string>{std::string("Vormek account: login failed: ") + Case.Logged}
						: std::vector<std::string>());
		EXPECT_FALSE(Client.bSignedIn) << Case.Status;
		EXPECT_FALSE(Client.bLoginInFlight) << Case.Status;
		EXPECT_EQ(Client.PasswordText, Secret);
	}
	// One request per case: a failed login must not trigger the list refresh that follows a good
	// one.
	EXPECT_EQ(Fake->Num(), int32(std::size(Cases)));
	EXPECT_EQ(Host.Saves, 0);
}

TEST_F(AccountApiTest, LoginIsRefusedBeforeSendingWithoutFieldsOrHttps)
{
	Client.PasswordText.clear();
	Client.RequestLogin();
	EXPECT_EQ(Client.StatusText, "Informe conta e senha.");

	Client.PasswordText = Secret;
	// Plain HTTP is refused before anything is sent, so the password never reaches the transport.
	FCommandLine::Set("-VormekApiUrl=http://accounts.test");
	Client.RequestLogin();
	EXPECT_EQ(Client.StatusText, "O servico de login precisa usar HTTPS.");
	EXPECT_EQ(Fake->Num(), 0);

	// The scheme is compared without regard to case, and the URL keeps the spelling it was given.
	FCommandLine::Set("-VormekApiUrl=HTTPS://accounts.test");
	Client.RequestLogin();
	// No answer is queued, so this login stays pending and the next press meets the in-flight
	// guard.
	ASSERT_EQ(Fake->Num(), 1);
	EXPECT_EQ((*Fake)[0].Url, "HTTPS://accounts.test/public/v1/auth/login");
	// A second press while the first is under way changes nothing.
	Client.RequestLogin();
	EXPECT_EQ(Fake->Num(), 1);

	Client.bQaPreview = true;
	// Cleared by hand, so that the preview flag and not the in-flight guard is what stops the
	// login below.
	Client.bLoginInFlight = false;
	Client.RequestLogin();
	Client.RequestCreateCharacter();
	Client.RequestDeleteCharacter();
	Client.RequestJoinTicket();
	EXPECT_EQ(Client.StatusText, "Previa visual QA: nao entra no jogo nem altera a conta.");
	// None of the four requests got out; the one counted is the HTTPS login from before.
	EXPECT_EQ(Fake->Num(), 1);
}

TEST_F(AccountApiTest, ListAndCreateFailuresLogTheirReason)
{
	SignIn({5});
	// Answers the refresh left over from signing in, so the first case starts with no list request
	// pending.
	Fake->Release(1, FFakeHttpAnswer::Respond(200, ListJson({5})));
	Tick();
	struct FCase
	{
		bool bCreate;
		FFakeHttpAnswer Answer;
		const char* Logged;
	};
	// The log names the operation and the cause, such as a TLS error, an HTTP status or an
	// unreadable body. A creation that gets no answer also starts a refresh; nothing is queued for
	// it, so it stays pending while the next creations receive their own answers.
	const FCase Cases[] = {
		{false, FFakeHttpAnswer::ConnectionFailure("TLS failure (certificate has expired)"),
			"Vormek account: character list failed: no answer, TLS failure (certificate has expired)"},
		{false, FFakeHttpAnswer::Respond(503), "Vormek account: character list failed: HTTP 503"},
		{false, FFakeHttpAnswer::Respond(200, "[]"),
			"Vormek account: character list failed: HTTP 200 (the answer is not a JSON object)"},
		{true, FFakeHttpAnswer::ConnectionFailure(),
			"Vormek account: character creation failed: no answer, connection refused"},
		{true, FFakeHttpAnswer::Respond(409),
			"Vormek account: character creation failed: HTTP 409 (the name is taken)"},
		{true, FFakeHttpAnswer::Respond(500), "Vormek account: character creation failed: HTTP 500"},
	};
	for (const FCase& Case : Cases)
	{
		FScopedLogCapture Log(ELogVerbosity::Warning);
		Fake->Enqueue(Case.Answer);
		if (Case.bCreate)
		{
			Client.NewCharacterName = "Nova1";
			Client.RequestCreateCharacter();
		}
		else
		{
			Client.RefreshCharacterList();
		}
		Tick();
		ASSERT_FALSE(Log.Messages().empty()) << Case.Logged;
		// The comparison covers the first warning of each case; further ones are not looked at.
		EXPECT_EQ(Log.Messages()[0], Case.Logged);
	}
}

TEST_F(AccountApiTest, ListAnswersKeepTheSelectionByIdAndDropStaleOnes)
{
	SignIn({5, 9, 12});
	// Index 1 is the character with id 9, which the next answers keep, lose or leave alone.
	Client.SetSelectedCharacterIndex(1);
	// The new list drops id 5 and moves 12 to the front, and the selection has to stay on id 9.
	ASSERT_TRUE(Fake->Release(1, FFakeHttpAnswer::Respond(200, ListJson({12, 9}))));
	Tick();
	EXPECT_FALSE(Client.bListInFlight);
	EXPECT_EQ(Client.GetSelectedCharacterId(), 9);
	EXPECT_EQ(Client.SelectedIndex, 1);

	// Failures keep the list.
	for (const FFakeHttpAnswer& Failure : {FFakeHttpAnswer::Respond(500, ListJson({})),
			 FFakeHttpAnswer::Respond(200, R"({"characters":[{}]})"), FFakeHttpAnswer::Respond(200, "[]")})
	{
		// The three failures are a 500 whose body is a valid empty list, an entry without fields,
		// and an array in place of the object. Taking the first at face value would empty the
		// list.
		Fake->Enqueue(Failure);
		Client.RefreshCharacterList();
		Tick();
		EXPECT_EQ(Client.Characters.size(), 2u);
		EXPECT_EQ(Client.GetSelectedCharacterId(), 9);
	}
	EXPECT_EQ(Client.StatusText, "Resposta invalida ao atualizar. A lista anterior foi mantida.");

	// The selected id is gone: the first entry; then an empty list selects none.
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, ListJson({3, 4})));
	Client.RefreshCharacterList();
	Tick();
	EXPECT_EQ(Client.GetSelectedCharacterId(), 3);
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, ListJson({})));
	Client.RefreshCharacterList();
	Tick();
	// With no entries there is no valid index, and -1 stands for that.
	EXPECT_EQ(Client.SelectedIndex, -1);

	// A list requested before a create is dropped when it arrives after it.
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	Client.RefreshCharacterList();
	// The index is kept because the creation adds another request, after which the list request is
	// no longer the last.
	const int32 StaleIndex = Fake->Num() - 1;
	Client.NewCharacterName = "Novo";
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	Client.RequestCreateCharacter();
	// Starting a creation already disowns the pending list request, before either answer has
	// arrived.
	EXPECT_FALSE(Client.bListInFlight);
	// Ids 50 and 51 would appear if the old answer were applied; the list was emptied above, so it
	// has to stay empty.
	ASSERT_TRUE(Fake->Release(StaleIndex, FFakeHttpAnswer::Respond(200, ListJson({50, 51}))));
	Tick();
	EXPECT_TRUE(Client.Characters.empty());
}

TEST_F(AccountApiTest, CreateSendsTheTrimmedNameAndChakrasAndReadsTheAnswer)
{
	SignIn({5});
	Fake->Release(1, FFakeHttpAnswer::Respond(200, ListJson({5})));
	Tick();

	// Trimming removes the outer spaces, but the one inside "Nova 1" remains and makes the name
	// invalid.
	Client.NewCharacterName = "  Nova 1 ";
	Client.RequestCreateCharacter();
	EXPECT_EQ(Client.StatusText, "Nome invalido: use de 3 a 16 letras A-Z ou numeros.");
	Client.NewCharacterName = "Nova";
	// The name is valid this time, so class 8 is what gets refused; the message is the same for
	// both errors.
	Client.CreateClassId = 8;
	Client.RequestCreateCharacter();
	EXPECT_EQ(Client.StatusText, "Nome invalido: use de 3 a 16 letras A-Z ou numeros.");
	// Still the login and the first refresh, so neither refused attempt was sent.
	EXPECT_EQ(Fake->Num(), 2);

	Client.NewCharacterName = "  Nova ";
	Client.CreateClassId = 0;
	Client.CreateFace = 3;
	Client.CreateHair = 4;
	// These points are added to the starting chakras of the class. The body below sends 19, 8, 14,
	// 7, which without 5, 0, 2, 1 leaves 14, 8, 12, 6 for class 0.
	Client.CreatePoints = {5, 0, 2, 1};
	Fake->Enqueue(FFakeHttpAnswer::Respond(201, CharacterJson(5, "Nova")));
	Client.RequestCreateCharacter();
	EXPECT_EQ(Client.StatusText, "Criando personagem...");
	EXPECT_EQ(Last().Verb, "POST");
	EXPECT_EQ(Last().Url, "https://accounts.test/public/v1/characters");
	EXPECT_EQ(Last().GetHeader("Content-Type"), "application/json");
	EXPECT_EQ(Last().GetHeader("Authorization"), std::string("Bearer ") + AccessToken);
	EXPECT_EQ(Last().Body, R"({"name":"Nova","classId":0,"face":3,"hair":4,"chakras":[19,8,14,7],"points":0})");

	// An id already listed is replaced in place; then a refresh follows.
	Tick();
	ASSERT_EQ(Client.Characters.size(), 1u);
	EXPECT_EQ(Client.Characters[0].Name, "Nova");
	EXPECT_EQ(Client.SelectedIndex, 0);
	EXPECT_EQ(Client.StatusText, "Personagem Nova criado.");
	EXPECT_EQ(Client.NewCharacterName, "");
	EXPECT_EQ(Client.Screen, EVormekIntroScreen::CharacterSelect);
	EXPECT_EQ(Last().Verb, "GET");
	EXPECT_TRUE(Client.bListInFlight);
	// Answered here so that the first case below does not start with a refresh in flight.
	ASSERT_TRUE(Fake->Release(Fake->Num() - 1, FFakeHttpAnswer::Respond(200, ListJson({5}))));
	Tick();

	struct FCase
	{
		FFakeHttpAnswer Answer;
		const char* Status;
		bool bRefresh;
	};
	// A clear refusal changes nothing on the server, so no refresh follows. After an unreadable
	// 201 or a lost connection the character may exist although the client cannot tell, so these
	// two fetch the list again.
	const FCase Cases[] = {
		{FFakeHttpAnswer::Respond(409), "Esse nome de personagem ja existe.", false},
		{FFakeHttpAnswer::Respond(400), "Nome ou tribo recusados pelo servidor.", false},
		{FFakeHttpAnswer::Respond(401), "Nome ou tribo recusados pelo servidor.", false},
		{FFakeHttpAnswer::Respond(500), "Falha ao criar personagem (HTTP 500).", false},
		{FFakeHttpAnswer::Respond(201, "{}"), "Personagem criado, mas a resposta e invalida. Atualizando a lista.",
			true},
		{FFakeHttpAnswer::ConnectionFailure(),
			"Servico de personagens indisponivel. Atualize a lista antes de tentar novamente.", true},
	};
	for (const FCase& Case : Cases)
	{
		Client.NewCharacterName = "Outra";
		// The first creation spent 5 + 0 + 2 + 1 = 8 points and this one spends 9, yet the body
		// must still report 0 points left.
		Client.CreatePoints = {9, 0, 0, 0};
		Fake->Enqueue(Case.Answer);
		Client.RequestCreateCharacter();
		EXPECT_NE(Last().Body.find(R"("points":0})"), std::string::npos);
		Tick();
		EXPECT_EQ(Client.StatusText, Case.Status);
		EXPECT_EQ(Client.bListInFlight, Case.bRefresh) << Case.Status;
		EXPECT_EQ(Client.Characters.size(), 1u);
		// Without this the flag would stay set and spoil the bRefresh check of the next case.
		if (Case.bRefresh)
		{
			Fake->Release(Fake->Num() - 1, FFakeHttpAnswer::Respond(200, ListJson({5})));
			Tick();
		}
	}
}

TEST_F(AccountApiTest, DeleteAndJoinUseTheSelectedId)
{
	SignIn({5, 9});
	Fake->Release(1, FFakeHttpAnswer::Respond(200, ListJson({5, 9})));
	Tick();
	Client.SetSelectedCharacterIndex(1);
	Client.bInfoPanelOpen = true;

	// A 200 is not enough for a deletion: it is reported as a failure and the list keeps both
	// entries. The 204 further down is what counts as done.
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	Client.bDeleteArmed = true;
	Client.RequestDeleteCharacter();
	EXPECT_EQ(Last().Verb, "DELETE");
	EXPECT_EQ(Last().Url, "https://accounts.test/public/v1/characters/9");
	EXPECT_FALSE(Last().HasHeader("Content-Type"));
	EXPECT_TRUE(Client.bDeleteInFlight);
	Tick();
	EXPECT_EQ(Client.StatusText, "Nao foi possivel excluir o personagem.");
	EXPECT_EQ(Client.Characters.size(), 2u);
	// A finished attempt disarms the button even when it failed. The next RequestDeleteCharacter
	// still sends, so the armed flag is not checked by the request itself.
	EXPECT_FALSE(Client.bDeleteArmed);

	Fake->Enqueue(FFakeHttpAnswer::Respond(204));
	Client.RequestDeleteCharacter();
	Tick();
	EXPECT_EQ(Client.StatusText, "Personagem excluido.");
	ASSERT_EQ(Client.Characters.size(), 1u);
	// The deleted entry was the last one, so the selection moves back to the entry that remains.
	EXPECT_EQ(Client.GetSelectedCharacterId(), 5);
	EXPECT_FALSE(Client.bInfoPanelOpen);
	EXPECT_EQ(Host.Calls, std::vector<std::string>{"pad"});
	// Emptied so that the comparison at the end sees the calls of the join and nothing else.
	Host.Calls.clear();

	Fake->Enqueue(FFakeHttpAnswer::Respond(200, std::string(R"({"ticket":")") + Ticket + "\"}"));
	Client.RequestJoinTicket();
	EXPECT_EQ(Last().Verb, "POST");
	EXPECT_EQ(Last().Url, "https://accounts.test/public/v1/characters/5/join-ticket");
	EXPECT_FALSE(Last().HasHeader("Content-Type"));
	EXPECT_EQ(Last().Body, "");
	EXPECT_EQ(Client.StatusText, "Solicitando ticket...");
	// A delete or another join waits for the join.
	Client.RequestDeleteCharacter();
	Client.RequestJoinTicket();
	const int32 Sent = Fake->Num();
	Tick();
	// A granted ticket sends no further HTTP request; from here on the host takes over.
	EXPECT_EQ(Fake->Num(), Sent);
	EXPECT_EQ(Client.StatusText, "Conectando...");
	// The flag stays set after the travel call, since the join is still going on.
	EXPECT_TRUE(Client.bJoinInFlight);
	// The order matters: the loading screen opens before the ticket is known, and the credentials
	// are handed over before the travel starts. The same ticket is used twice in the URL, as
	// JoinTicket and as EncryptionToken.
	const std::vector<std::string> Expected = {"begin Hero5", "connect",
		std::string("credentials ") + Ticket + " " + AccessToken + " https://accounts.test Hero5",
		std::string("travel zone.test:7777?JoinTicket=") + Ticket + "?EncryptionToken=" + Ticket};
	EXPECT_EQ(Host.Calls, Expected);
}

TEST_F(AccountApiTest, JoinFailuresReleaseTheSelectScreen)
{
	// The refresh that follows the sign-in is left pending, so this also shows that joining does
	// not wait for the list.
	SignIn({5});
	const std::string Fail = "fail Nao foi possivel obter o ticket de entrada. Tente de novo.";
	struct FCase
	{
		FFakeHttpAnswer Answer;
		bool bController;
		std::string LoadingCall;
		const char* Status;
	};
	// An empty, missing or malformed ticket ends like an HTTP error. In the last case the ticket
	// is good but there is no player controller to travel with, so the loading screen gets another
	// message and the status text stays as it was.
	const FCase Cases[] = {
		{FFakeHttpAnswer::Respond(200, R"({"ticket":""})"), true, Fail, "Nao foi possivel obter o ticket de entrada."},
		{FFakeHttpAnswer::Respond(200, "{}"), true, Fail, "Nao foi possivel obter o ticket de entrada."},
		// A ticket that would add options to the travel URL.
		{FFakeHttpAnswer::Respond(200, R"({"ticket":"abc?VormekPortal=3"})"), true, Fail,
			"Nao foi possivel obter o ticket de entrada."},
		{FFakeHttpAnswer::Respond(500), true, Fail, "Nao foi possivel obter o ticket de entrada."},
		{FFakeHttpAnswer::RefuseStart(), true, Fail, "Nao foi possivel obter o ticket de entrada."},
		{FFakeHttpAnswer::Respond(200, std::string(R"({"ticket":")") + Ticket + "\"}"), false,
			"fail A conexao com o servidor foi encerrada.", "Solicitando ticket..."},
	};
	for (const FCase& Case : Cases)
	{
		Host.bController = Case.bController;
		// The host is shared by all the cases, so old calls have to go before the next comparison.
		Host.Calls.clear();
		Fake->Enqueue(Case.Answer);
		Client.RequestJoinTicket();
		Tick();
		EXPECT_FALSE(Client.bJoinInFlight) << Case.Status;
		EXPECT_EQ(Client.StatusText, Case.Status);
		// The loading screen opens even when the request cannot start, so each begin needs a
		// matching fail to close it. The extra parentheses keep the macro from splitting the
		// braces at the comma.
		EXPECT_EQ(Host.Calls, (std::vector<std::string>{"begin Hero5", Case.LoadingCall}));
	}

	// Sets up a join in flight by hand, to show that FinishJoinRequest alone clears the flag and
	// shows the given text.
	Client.bJoinInFlight = true;
	Client.FinishJoinRequest("Falhou");
	EXPECT_FALSE(Client.bJoinInFlight);
	EXPECT_EQ(Client.StatusText, "Falhou");
}

TEST_F(AccountApiTest, CompletionsDoNothingOnceTheClientIsGone)
{
	// A client of its own, because the fixture's member cannot be destroyed in the middle of a
	// test.
	auto Doomed = std::make_unique<FVormekAccountClient>(&Host);
	Doomed->AccountText = "a";
	Doomed->PasswordText = "b";
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, LoginJson({1})));
	Doomed->RequestLogin();
	// The login is in flight and its answer is queued, so the completion runs in the next Tick,
	// when its client no longer exists.
	Doomed.reset();
	Tick();
	// The host outlives the client, so a completion that still processed the answer would show up
	// as a save.
	EXPECT_EQ(Host.Saves, 0);
}

TEST_F(AccountApiTest, NothingIsLoggedOfThePasswordOrTheToken)
{
	// Created before signing in, so the messages of login, list and join all fall within the
	// capture.
	FScopedLogCapture Capture;
	SignIn({5});
	Fake->Release(1, FFakeHttpAnswer::Respond(200, ListJson({5})));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, std::string(R"({"ticket":")") + Ticket + "\"}"));
	Client.RequestJoinTicket();
	// One Tick delivers both the list answer and the ticket.
	Tick();
	for (const std::string& Message : Capture.Messages())
	{
		EXPECT_EQ(Message.find(Secret), std::string::npos) << Message;
		EXPECT_EQ(Message.find(AccessToken), std::string::npos) << Message;
	}
}
