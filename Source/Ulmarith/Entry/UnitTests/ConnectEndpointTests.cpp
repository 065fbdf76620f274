/*
 * Tests the connect panel at two levels: its endpoint validator against a table of inputs, and the
 * whole panel in a standalone game world. There a fake HTTP transport answers the login and ticket
 * requests as the module ticks, and a replaced travel handler records the URL that results. The
 * fixture changes process-wide state before the world starts and sets it again in TearDown.
 * Answers must be queued before the ticks that deliver them.
 */
#include "Entry/VormekConnectWidget.h"
#include "Framework/VormekPlayerController.h"

#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"
#include "Net/NetTravel.h"
#include "Slate/Components.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(ConnectEndpoint, ReasonsAndNormalisation)
{
	const char* const HostPort = "Enter a host and port, for example 127.0.0.1:7777.";
	const char* const TooLong = "The server host name is too long.";
	const char* const Characters = "The server host may contain only letters, numbers, dots, and hyphens.";
	const char* const Label = "Enter a valid DNS host name or IPv4 address.";
	const char* const IPv4 = "Enter a valid IPv4 address.";
	const char* const Port = "The server port must be a number from 1 to 65535.";
	const std::string Label63 = std::string(63, 'a');
	// A null Error marks an accepted input, and Expected is then its normalised form.
	struct FCase
	{
		std::string Input;
		std::string Expected;
		const char* Error;
	};
	// Outer white space and leading zeros of the port are dropped. The 254-letter host is also one
	// overlong label, yet the length error is the one reported. A numeric host without exactly
	// four parts gets the label error, while 1.2.3.0256 has four and fails on its last value. The
	// port 99999999999 exceeds 32 bits and must not wrap into range.
	const FCase Cases[] = {
		{"  localhost:007777 \t", "localhost:7777", nullptr},
		{Label63 + "." + Label63 + ".com:1", Label63 + "." + Label63 + ".com:1", nullptr},
		{"a-b.c:1", "a-b.c:1", nullptr},
		{":7777", "", HostPort},
		{"host:", "", HostPort},
		{"host:77:77", "", HostPort},
		{std::string(254, 'a') + ":1", "", TooLong},
		{"h\xC3\xA9st:1", "", Characters},
		{"host name:1", "", Characters},
		{std::string(64, 'a') + ".com:1", "", Label},
		{"a..b:1", "", Label},
		{"host.:1", "", Label},
		{"-host:1", "", Label},
		{"host-.com:1", "", Label},
		{"1.2.3:1", "", Label},
		{"1.2.3.4.5:1", "", Label},
		{"1.2.3.0256:1", "", IPv4},
		{"1.2.3.4:99999999999", "", Port},
		{"1.2.3.4:-1", "", Port},
		{"1.2.3.4:0000", "", Port},
	};
	for (const FCase& Case : Cases)
	{
		std::string Endpoint = "kept";
		std::string Error = "old";
		const bool bValid = VormekConnectWidget::ValidateServerEndpoint(Case.Input, Endpoint, Error);
		EXPECT_EQ(bValid, Case.Error == nullptr) << Case.Input;
		// A refusal replaces the old error but leaves the endpoint alone; a success clears the
		// error.
		EXPECT_EQ(Endpoint, Case.Error ? "kept" : Case.Expected) << Case.Input;
		EXPECT_EQ(Error, Case.Error ? Case.Error : "") << Case.Input;
	}
}

// The panel of a client started with the intro flow off: built by its controller, it signs in,
// takes the first character's join ticket and travels with it, and stays busy until the travel
// leaves the map or fails, so a second press cannot replace the ticket in use.
class ConnectPanelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedCommandLine = FCommandLine::Get();
		FCommandLine::Set("-VormekApiUrl=https://accounts.test");
		SavedTravel = APlayerController::GetTravelHandler();
		// Recording the URL instead of travelling means no connection is opened, and the attempt
		// stays pending until the test ends it.
		APlayerController::GetTravelHandler() = [this](APlayerController*, const std::string& Url, ETravelType)
		{
			Travels.push_back(Url);
		};
		IntroFlow = IConsoleManager::Get().FindConsoleVariable("vormek.IntroFlow");
		IntroFlow->Set(0);
		if (!GEngine)
		{
			CreateEngineObject();
		}
		FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
		// The root set keeps the instance alive through garbage collection, since the fixture
		// holds just a raw pointer; TearDown has to take it out before collecting.
		Instance = NewObject<UGameInstance>(nullptr, Settings.GameInstanceClass, NAME_None, EObjectFlags::RootSet);
		UGameViewportClient* Viewport = NewObject<UGameViewportClient>(Instance,
			Settings.GameViewportClientClass ? Settings.GameViewportClientClass : UGameViewportClient::StaticClass());
		Viewport->Init(Instance);
		Instance->InitializeStandalone(FName("Entry"));
		StartGameWorld(Instance, NM_Standalone);
	}
	void TearDown() override
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		IntroFlow->Set(1);
		APlayerController::GetTravelHandler() = SavedTravel;
		FCommandLine::Set(SavedCommandLine);
	}

	std::string SavedCommandLine;
	std::function<void(APlayerController*, const std::string&, ETravelType)> SavedTravel;
	IConsoleVariable* IntroFlow = nullptr;
	UGameInstance* Instance = nullptr;
	std::vector<std::string> Travels;
	// As a member it exists before SetUp and outlives TearDown, so requests made during start or
	// shutdown meet the fake too.
	FScopedFakeHttpTransport Fake;
};

TEST_F(ConnectPanelTest, SignsInTravelsWithTheFirstCharactersTicketAndStaysBusyUntilTheTravelEnds)
{
	AVormekPlayerController* Controller =
		Cast<AVormekPlayerController>(Instance->GetFirstGamePlayer()->PlayerController);
	ASSERT_NE(Controller, nullptr);
	UVormekConnectWidget* Panel = Cast<UVormekConnectWidget>(Controller->ConnectWidget);
	ASSERT_NE(Panel, nullptr) << "the intro flow is off: the controller shows the panel";
	const std::string Ticket(43, 'T');
	// Answers are queued in the order of the requests, login then ticket. The character has only
	// an ID, less than ParseCharacterSummary requires, and the panel still uses it.
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, R"({"accessToken":"tok","characters":[{"characterId":7}]})"));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, R"({"ticket":")" + Ticket + R"("})"));
	Panel->ServerEndpoint->SetText(" 127.0.0.1:07777 ");
	Panel->AccountUsername->SetText("hero");
	Panel->AccountPassword->SetText("secret");
	Panel->HandleConnectClicked();
	EXPECT_EQ(Panel->ConnectionStatus->GetText(), "Signing in...");
	EXPECT_EQ(Panel->AccountPassword->GetText(), "") << "the password box empties once the login is sent";
	// One tick for each answer: the ticket request needs the access token and character ID from
	// the login's answer.
	FHttpModule::Get().Tick(0.0f);
	FHttpModule::Get().Tick(0.0f);
	ASSERT_EQ(Fake->Num(), 2);
	EXPECT_EQ((*Fake)[1].Url, "https://accounts.test/public/v1/characters/7/join-ticket");
	EXPECT_EQ((*Fake)[1].GetHeader("Authorization"), "Bearer tok");
	ASSERT_EQ(Travels.size(), 1u);
	// The ticket travels twice, as join ticket and as encryption token, behind the normalised
	// endpoint.
	EXPECT_EQ(Travels[0], "127.0.0.1:7777?JoinTicket=" + Ticket + "?EncryptionToken=" + Ticket);
	EXPECT_EQ(Panel->ConnectionStatus->GetText(), "Connecting...");

	// A second press while the first connection fetches its key changes nothing.
	Panel->AccountPassword->SetText("secret");
	Panel->HandleConnectClicked();
	EXPECT_EQ(Fake->Num(), 2);
	EXPECT_EQ(Travels.size(), 1u);

	// A failed connection frees the panel with the failure's text.
	Panel->FinishConnectAttempt("A conexao com o servidor do jogo foi encerrada.");
	EXPECT_FALSE(Panel->bRequestInFlight);
	EXPECT_EQ(Panel->ConnectionStatus->GetText(), "A conexao com o servidor do jogo foi encerrada.");
}
