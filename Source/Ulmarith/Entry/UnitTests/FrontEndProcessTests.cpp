// The whole way into a zone as a player takes it: a client in this process draws the canvas front
// end, signs in at a loopback account API, enters with the selected character, shows the loading
// screen and travels with its join ticket to a zone server process over UDP, which consumes the
// ticket and restores the character from a loopback persistence API. The first login is refused,
// the first ticket too, and the state of the second entry cannot be loaded; each ends on the front
// end with its text, and the zone server's log says which ticket it refused, which load failed and
// which character joined and left.
#include "Character/VormekCharacter.h"
#include "Entry/VormekLoadingScreenSubsystem.h"
#include "Framework/VormekGameInstance.h"
#include "Hud/VormekHUD.h"
#include "Launch/TestSupport/ChildProcess.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"
#include "Input/InputCoreTypes.h"
#include "Net/NetTravel.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
const char* const PersistenceToken = "sample-mock-value-sample-mock-value-f-";
const char* const AccountToken = "front-end-access-token";
const char* const Password = "right-horse";
const std::string RefusedTicket = "Fe7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
const std::string UnloadedTicket = "Fe3Xk8Vn1Qb6Zr4Lm9Wc2Hs7Jd0Tg5Py_Ua-Oe8Ki1q";
const std::string GoodTicket = "Fe9Lm2Qp7Wv4Ns8Kd3Hf6Jb1Tc5Gy0Ra_Ue-Io2Pl3w";
const std::string Tickets[] = {RefusedTicket, UnloadedTicket, GoodTicket};
const char* const Key16 = "MDEyMzQ1Njc4OWFiY2RlZg==";
const char* const Character =
	R"({"characterId":88,"name":"Garuda88","classId":7,"level":3,"zoneId":1,"wornItems":[],"face":1,"hair":1})";

// The account API (login, list, join tickets, keys) and the persistence API (ticket consumption,
// state, saves) for character 88. The first join ticket is one the persistence API refuses; the
// first state load fails with HTTP 500.
class FLoopbackServices
{
public:
	FLoopbackServices()
	{
		Server.SetHandler([this](const FHttpTestServer::FRequest& Request) { return Answer(Request); });
	}

	FHttpTestServer Server;

private:
	FHttpTestServer::FResponse Answer(const FHttpTestServer::FRequest& Request)
	{
		std::lock_guard Lock(Mutex);
		const bool bService = Request.GetHeader("Authorization") == std::string("Bearer ") + PersistenceToken;
		const bool bAccount = Request.GetHeader("Authorization") == std::string("Bearer ") + AccountToken;
		std::shared_ptr<FJsonObject> Body;
		FJsonSerializer::Deserialize(Request.Body, Body);
		std::string Field;
		if (Request.Method == "POST" && Request.Path == "/public/v1/auth/login")
		{
			if (!Body || !Body->TryGetStringField("password", Field) || Field != Password)
			{
				return {401, "{}"};
			}
			return {200, Printf(R"({"accessToken":"%s","characters":[%s]})", AccountToken, Character)};
		}
		if (bAccount && Request.Method == "GET" && Request.Path == "/public/v1/characters")
		{
			return {200, Printf(R"({"characters":[%s]})", Character)};
		}
		if (bAccount && Request.Method == "POST" && Request.Path == "/public/v1/characters/88/join-ticket")
		{
			const std::string& Ticket = Tickets[std::min(IssuedTickets++, int32(std::size(Tickets)) - 1)];
			return {200, Printf(R"({"ticket":"%s"})", Ticket)};
		}
		for (const std::string& Ticket : Tickets)
		{
			if (bAccount && Request.Method == "GET" &&
				Request.Path == "/public/v1/join-tickets/" + Ticket + "/dtls-key")
			{
				return {200, Printf(R"({"identifier":"%s","key":"%s"})", Ticket, Key16)};
			}
		}
		if (bService && Request.Method == "POST" && Request.Path == "/internal/game/join-tickets/consume")
		{
			if (!Body || !Body->TryGetStringField("ticket", Field) || Field == RefusedTicket ||
				!Consumed.insert(Field).second)
			{
				return {404, "{}"};
			}
			return {200, Printf(R"({"identifier":"%s","key":"%s","characterId":88})", Field, Key16)};
		}
		if (bService && Request.Method == "GET" && Request.Path == "/internal/characters/88/state")
		{
			if (++Loads == 1)
			{
				return {500, "{}"};
			}
			return {200,
				R"({"characterId":88,"classId":7,"name":"Garuda88","zoneId":1,"x":56000,"y":-79100,)"
				R"("z":1215,"yaw":0,"level":3,"prana":0,"gold":0,"health":40,"inventory":[]})"};
		}
		if (bService && Request.Method == "POST" && Request.Path == "/internal/characters/88/save")
		{
			return {204, ""};
		}
		return {404, "{}"};
	}

	std::mutex Mutex;
	int32 IssuedTickets = 0;
	std::set<std::string> Consumed;
	int32 Loads = 0;
};

class FrontEndProcessTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		if (Instance)
		{
			Instance->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
			Instance->Shutdown();
			Instance->RemoveFromRoot();
			Instance->MarkAsGarbage();
			CollectGarbage();
		}
		FCommandLine::Set(SavedCommandLine);
		FPaths::SetSavedDirOverride(SavedDir);
		Zone.Stop();
		Services.Server.Stop();
	}

	APlayerController* Controller() const
	{
		ULocalPlayer* Player = Instance->GetFirstGamePlayer();
		return Player ? Player->PlayerController : nullptr;
	}
	AVormekHUD* Hud() const { return Controller() ? Cast<AVormekHUD>(Controller()->GetHUD()) : nullptr; }
	EVormekLoadingStage Stage() const
	{
		return Instance->GetSubsystem<UVormekLoadingScreenSubsystem>()->GetLoadingState().Stage;
	}

	// Frames at 60 Hz in real time, drawn as the client's loop draws them, until the condition
	// holds or time runs out; every loading stage seen is recorded once, in order.
	bool RunUntil(const std::function<bool()>& Condition, double Seconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (std::chrono::steady_clock::now() < Deadline)
		{
			if (Condition())
			{
				return true;
			}
			FHttpModule::Get().Tick(1.0f / 60.0f);
			Instance->GetWorld()->Tick(1.0f / 60.0f);
			FTSTicker::GetCoreTicker().Tick(1.0f / 60.0f);
			const EVormekLoadingStage Now = Stage();
			if (Stages.empty() || Stages.back() != Now)
			{
				Stages.push_back(Now);
			}
			Recorder = FCanvasRecorder();
			Canvas.Init(1024, 768, &Recorder);
			Viewport->Draw(&Canvas);
			std::this_thread::sleep_for(std::chrono::milliseconds(16));
		}
		return Condition();
	}

	// The player presses a key and lets go a few frames later.
	void Press(const FKey& Key)
	{
		Controller()->InputKey(Key, IE_Pressed);
		RunUntil([] { return false; }, 0.1);
		Controller()->InputKey(Key, IE_Released);
		RunUntil([] { return false; }, 0.05);
	}

	std::string Logs() const { return ChildProcess::ReadFile(ZoneLog); }

	FLoopbackServices Services;
	FChildProcess Zone;
	std::string ZoneLog;
	std::string SavedCommandLine = FCommandLine::Get();
	std::string SavedDir = FPaths::ProjectSavedDir();
	UGameInstance* Instance = nullptr;
	UGameViewportClient* Viewport = nullptr;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
	std::vector<EVormekLoadingStage> Stages;
};
} // namespace

TEST_F(FrontEndProcessTest, LoginSelectAndJoinReachTheZoneAfterARefusedLoginAndARefusedTicket)
{
	ASSERT_TRUE(Services.Server.Start());
	const std::string Dir =
		std::string(ULMARITH_BINARY_DIR) + "/TestSaved/FrontEndProcess-" + std::to_string(::getpid());
	std::filesystem::create_directories(Dir);
	ZoneLog = Dir + "/Zone.log";
	if (!Zone.Start({std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-NoLogFile", "-RunSeconds=60",
						"-Port=0", "-VormekZone=1", "-SavedDir=" + Dir + "/Zone"},
			{"VORMEK_PERSISTENCE_URL=" + Services.Server.GetBaseUrl(),
				std::string("VORMEK_PERSISTENCE_TOKEN=") + PersistenceToken},
			ZoneLog, "VORMEK_"))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
	// The client is pointed at the zone once the zone listens on the port the system gave it.
	const uint16 Port = Zone.WaitForListenPort(30.0);
	ASSERT_NE(Port, 0) << Logs();
	// The account API is plain http on this machine, as an operator's stand-in service may be.
	const std::string ApiBase = Services.Server.GetBaseUrl();
	// The first login uses a wrong password.
	FCommandLine::Set(Printf("-VormekAutoLogin=hero:wrong-horse -VormekApiUrl=%s -VormekEndpoint=127.0.0.1:%d "
							 "-SavedDir=%s/Client",
		ApiBase, int32(Port), Dir));
	FPaths::SetSavedDirOverride(Dir + "/Client");

	FScopedLogCapture Log;
	if (!GEngine)
	{
		CreateEngineObject();
	}
	FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
	Instance = NewObject<UGameInstance>(nullptr, Settings.GameInstanceClass, NAME_None, EObjectFlags::RootSet);
	Viewport = NewObject<UGameViewportClient>(Instance,
		Settings.GameViewportClientClass ? Settings.GameViewportClientClass : UGameViewportClient::StaticClass());
	Viewport->Init(Instance);
	Viewport->SetViewportSize(FVector2D(1024.0, 768.0));
	Instance->InitializeStandalone(FName("Entry"));
	StartGameWorld(Instance, NM_Standalone);

	// The automatic login is refused and says so on the login screen.
	ASSERT_TRUE(RunUntil([&] { return Hud() && Hud()->FrontEnd.StatusText == "Conta ou senha invalida."; }, 15.0))
		<< (Hud() ? Hud()->FrontEnd.StatusText : "no HUD");
	FVormekAccountClient* F = &Hud()->FrontEnd;
	EXPECT_EQ(F->Screen, EVormekIntroScreen::Login);
	EXPECT_FALSE(F->bSignedIn);

	// The player types the right password and presses Enter: one server, so character select.
	F->FocusedField = 1;
	F->PasswordText.clear();
	F->PasswordCaret = 0;
	for (const char Letter : std::string(Password))
	{
		ASSERT_TRUE(Hud()->HandleTextFieldChar(uint16(Letter)));
	}
	Press(EKeys::Enter);
	ASSERT_TRUE(RunUntil([&] { return F->Screen == EVormekIntroScreen::CharacterSelect && !F->bListInFlight; }, 15.0))
		<< F->StatusText;
	ASSERT_EQ(F->Characters.size(), 1u);
	EXPECT_EQ(F->SelectedIndex, 0);
	// A front end that starts again after a failure signs in no more by itself, so that it shows
	// the failure's text.
	FCommandLine::Set(Printf("-VormekApiUrl=%s -VormekEndpoint=127.0.0.1:%d", ApiBase, int32(Port)));

	// Enter joins with the first ticket, which the zone server refuses: back on the front end (a
	// new entry world) with the failure text, and the loading screen failed.
	Stages.clear();
	Press(EKeys::Enter);
	ASSERT_TRUE(RunUntil([&] { return Stage() == EVormekLoadingStage::Failed; }, 30.0)) << Logs();
	ASSERT_TRUE(RunUntil(
		[&]
		{
			return Instance->GetWorld()->GetNetMode() == NM_Standalone && Hud() &&
				Hud()->FrontEnd.StatusText == "O servidor do jogo nao respondeu. Tente de novo em instantes.";
		},
		15.0))
		<< (Hud() ? Hud()->FrontEnd.StatusText : "no HUD");
	EXPECT_NE(std::find(Stages.begin(), Stages.end(), EVormekLoadingStage::Ticket), Stages.end());
	EXPECT_FALSE(Hud()->FrontEnd.bJoinInFlight);

	// Back on character select when the entry world stayed; a new entry world starts at the login.
	const auto SignInAgainIfSignedOut = [&]
	{
		F = &Hud()->FrontEnd;
		if (!F->bSignedIn)
		{
			F->FocusedField = 0;
			for (const char Letter : std::string("hero"))
			{
				ASSERT_TRUE(Hud()->HandleTextFieldChar(uint16(Letter)));
			}
			F->PasswordText = Password;
			Press(EKeys::Enter);
		}
		ASSERT_TRUE(
			RunUntil([&] { return F->Screen == EVormekIntroScreen::CharacterSelect && !F->bListInFlight; }, 15.0))
			<< F->StatusText;
	};
	SignInAgainIfSignedOut();

	// The second ticket is consumed but the state cannot be loaded: the zone server turns the
	// player away, and the loading screen and then the login screen of the new entry world say why.
	const char* const NotLoaded = "Nao foi possivel carregar o personagem. Tente novamente.";
	Press(EKeys::Enter);
	ASSERT_TRUE(RunUntil([&] { return Logs().find("Character 88 could not be restored") != std::string::npos; }, 30.0))
		<< Logs();
	ASSERT_TRUE(RunUntil([&] { return Instance->GetWorld()->GetNetMode() == NM_Standalone && Hud(); }, 15.0));
	EXPECT_EQ(Stage(), EVormekLoadingStage::Failed);
	EXPECT_EQ(Instance->GetSubsystem<UVormekLoadingScreenSubsystem>()->GetLoadingState().GetStatusText(), NotLoaded);
	ASSERT_TRUE(RunUntil([&] { return Hud() && Hud()->FrontEnd.bFrontEndStarted; }, 5.0));
	EXPECT_EQ(Hud()->FrontEnd.StatusText, NotLoaded);
	EXPECT_EQ(Hud()->FrontEnd.Screen, EVormekIntroScreen::Login);
	SignInAgainIfSignedOut();

	// The second ticket is consumed: the character is restored in the zone, the loading screen
	// having gone through its stages in order.
	Stages.clear();
	Press(EKeys::Enter);
	const auto InZone = [&]
	{
		APlayerController* Player = Controller();
		AVormekCharacter* Pawn = Player ? Cast<AVormekCharacter>(Player->GetPawn()) : nullptr;
		return Instance->GetWorld()->GetNetMode() == NM_Client && Pawn && Pawn->bStateReady && Pawn->CharacterId == 88;
	};
	ASSERT_TRUE(RunUntil(InZone, 30.0)) << Logs();
	ASSERT_TRUE(RunUntil([&] { return Stage() == EVormekLoadingStage::Ready; }, 10.0));
	std::vector<EVormekLoadingStage> Seen;
	for (const EVormekLoadingStage Each : Stages)
	{
		if (Each != EVormekLoadingStage::Failed && Each != EVormekLoadingStage::Idle)
		{
			Seen.push_back(Each);
		}
	}
	ASSERT_FALSE(Seen.empty());
	EXPECT_EQ(Seen.front(), EVormekLoadingStage::Ticket);
	EXPECT_EQ(Seen.back(), EVormekLoadingStage::Ready);
	EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end())) << "stages went back";
	EXPECT_NE(std::find(Seen.begin(), Seen.end(), EVormekLoadingStage::Connect), Seen.end());
	EXPECT_EQ(Cast<UVormekGameInstance>(Instance)->JoinedCharacterName, "Garuda88");
	EXPECT_NE(Logs().find("Vormek map: zone 1"), std::string::npos) << Logs();

	// The zone server's log tells the refused ticket, the state loaded, the character that joined,
	// and when the player leaves, the character that left and its final save.
	Instance->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
	ASSERT_TRUE(RunUntil([&] { return Logs().find("Character save succeeded for 88") != std::string::npos; }, 20.0))
		<< Logs();
	const std::string ZoneLines = Logs();
	for (const char* Line :
		{"Vormek admission: join ticket refused: its consumption at the persistence API gave HTTP 404",
			"Vormek admission: join ticket accepted for character 88", "Character load failed for 88 (HTTP 500).\n",
			"Vormek admission: character 88 (not restored) left zone 1 from 127.0.0.1:",
			"Character load succeeded for 88 (HTTP 200): Garuda88 in zone 1.",
			"Vormek admission: character 88 (Garuda88) joined zone 1 from 127.0.0.1:",
			"Vormek admission: character 88 (Garuda88) left zone 1 from 127.0.0.1:",
			"Character save succeeded for 88 (HTTP 204)."})
	{
		EXPECT_NE(ZoneLines.find(Line), std::string::npos) << Line;
	}
	for (const std::string& Secret :
		{std::string(PersistenceToken), std::string(AccountToken), RefusedTicket, UnloadedTicket, GoodTicket})
	{
		EXPECT_EQ(ZoneLines.find(Secret), std::string::npos) << Secret;
	}

	// Neither password, the token nor a ticket reached the client's log or its Saved directory.
	for (const std::string& Line : Log.Messages())
	{
		for (const std::string& Secret : {std::string("wrong-horse"), std::string(Password), std::string(AccountToken),
				 RefusedTicket, UnloadedTicket, GoodTicket})
		{
			EXPECT_EQ(Line.find(Secret), std::string::npos) << Line;
		}
	}
	for (const auto& Entry : std::filesystem::recursive_directory_iterator(Dir + "/Client"))
	{
		const std::string Text = Entry.is_regular_file() ? ChildProcess::ReadFile(Entry.path().string()) : "";
		EXPECT_EQ(Text.find("horse"), std::string::npos) << Entry.path();
		EXPECT_EQ(Text.find(AccountToken), std::string::npos) << Entry.path();
	}
}
