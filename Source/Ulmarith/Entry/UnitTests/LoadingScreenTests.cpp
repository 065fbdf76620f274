// The loading screen of a client's game instance, driven by the real callers (the zone change, the
// game instance's failure handlers) and by the world it watches, on a test clock; and its drawing
// through the widget layer into a recording canvas.
#include "Character/VormekCharacter.h"
#include "Entry/VormekCharacterSummary.h"
#include "Entry/VormekLoadingScreenSubsystem.h"
#include "Entry/VormekLoadingScreenWidget.h"
#include "Framework/VormekGameInstance.h"
#include "Hud/VormekHUD.h"
#include "World/VormekGround.h"

#include "Canvas/CanvasRecorder.h"
#include "Canvas/ImageUtils.h"
#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "Core/DateTime.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"
#include "Slate/CoreStyle.h"
#include "Slate/SlateApplication.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace
{
const char* const Ticket = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG";
const char* const ConnectionLost = "A conexao com o servidor foi encerrada.";

// Runs a client's game instance without network, server or real time. Clock is the time, Http
// answers the requests, and journeys to other servers are noted in Travels instead of made. A test
// calls StartClient once it has set the command line it wants, starts an entry, and moves on with
// Frame; the loading stage is then read from the subsystem. TearDown undoes the process-wide
// overrides.
class LoadingScreenTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The engine object is made if no earlier test made it, and stays for later ones.
		if (!GEngine)
		{
			CreateEngineObject();
		}
		SavedCommandLine = FCommandLine::Get();
		FCommandLine::Set("");
		// The callback reads this fixture's Clock, so TearDown must remove it before the fixture
		// is gone.
		FPlatformTime::SetSecondsOverride([this]() { return Clock; });
		Project = std::filesystem::temp_directory_path() /
			("vormek-loading-" + std::to_string(getpid()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(Project);
		// The engine font lives in the project too: load it before moving the project.
		for (const float Size : {15.0f, 21.0f})
		{
			ASSERT_NE(FCoreStyle::GetDefaultFontStyle(FName("Regular"), Size).GetCanvasFont(), nullptr);
		}
		const FRgbaImage Image(8, 8, FColor(200, 180, 120, 255));
		// Just the backgrounds 1, 5 and 9 exist, which leaves others to stand for a picture that
		// cannot be found. The last three pictures are shared by all zones.
		for (const char* Name : {"load_type_01.png", "load_type_05.png", "load_type_09.png", "load_text.png",
				 "load_mark.png", "load_point.png"})
		{
			ASSERT_TRUE(FImageUtils::SavePng(Image, (Project / "Content/UI/Loading" / Name).string()));
		}
		FPaths::SetProjectDirOverride(Project.string());
		SavedTravelHandler = APlayerController::GetTravelHandler();
		// Replaces the real journey, so a test can count the travels and the world stays the same
		// one.
		APlayerController::GetTravelHandler() = [this](APlayerController*, const std::string& Url, ETravelType)
		{
			Travels.push_back(Url);
		};
	}

	void TearDown() override
	{
		// The instance was made as a root object. It must leave the root set before it is marked,
		// or the collection would not free it.
		if (Instance)
		{
			Instance->Shutdown();
			Instance->RemoveFromRoot();
			Instance->MarkAsGarbage();
			CollectGarbage();
		}
		// Just the drawing tests start Slate, hence the check.
		if (FSlateApplication::IsInitialized())
		{
			FSlateApplication::Shutdown();
		}
		APlayerController::GetTravelHandler() = SavedTravelHandler;
		FPaths::SetProjectDirOverride("");
		std::filesystem::remove_all(Project);
		FPlatformTime::SetSecondsOverride({});
		FCommandLine::Set(SavedCommandLine);
	}

	// A client's game instance with a 1024 x 768 game viewport.
	void StartClient(bool bDedicated = false)
	{
		Instance = Cast<UVormekGameInstance>(
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
		// Comes before the initialisation, where the subsystems are created: a dedicated server
		// must end up without a loading screen.
		Instance->SetDedicatedServer(bDedicated);
		Viewport = NewObject<UGameViewportClient>(Instance);
		Viewport->Init(Instance);
		Viewport->SetViewportSize(FVector2D(1024.0, 768.0));
		// The viewport is also in place before the initialisation, as the preview entry already
		// begins during it.
		Instance->SetGameViewportClient(Viewport);
		Instance->InitializeStandalone(FName("Entry"));
		World = Instance->GetWorld();
		// Null on a dedicated server, so client tests assert on it before use.
		Loading = Instance->GetSubsystem<UVormekLoadingScreenSubsystem>();
	}

	// The owning client's character, possessed by the world's player controller.
	AVormekCharacter* SpawnPlayer(int64 CharacterId)
	{
		APlayerController* Controller = World->SpawnActor<APlayerController>();
		AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
		Character->CharacterId = CharacterId;
		Controller->Possess(Character);
		return Character;
	}

	void Frame(double Seconds = 0.016)
	{
		// The clock moves first, then HTTP delivers its answers, then the ticker runs. An answer
		// that arrives in a frame can thus move the stage in that same frame.
		Clock += Seconds;
		FHttpModule::Get().Tick(float(Seconds));
		FTSTicker::GetCoreTicker().Tick(float(Seconds));
	}

	EVormekLoadingStage Stage() const { return Loading->GetLoadingState().Stage; }

	int32 CountLoadingWidgets() const
	{
		int32 Count = 0;
		for (const UGameViewportClient::FWidgetEntry& Entry : Viewport->GetViewportWidgets())
		{
			// Counts the loading screen's own widget on layer 1000, so a second copy or a wrong
			// layer shows up as a count other than 1.
			Count += Entry.Widget == Loading->GetWidget() && Entry.ZOrder == 1000 ? 1 : 0;
		}
		return Count;
	}

	double Clock = 1000.0;
	std::filesystem::path Project;
	std::string SavedCommandLine;
	std::function<void(APlayerController*, const std::string&, ETravelType)> SavedTravelHandler;
	std::vector<std::string> Travels;
	FScopedFakeHttpTransport Http;
	UVormekGameInstance* Instance = nullptr;
	UGameViewportClient* Viewport = nullptr;
	UWorld* World = nullptr;
	UVormekLoadingScreenSubsystem* Loading = nullptr;
};

TEST_F(LoadingScreenTest, OnlyClientsHaveOneAndItShowsNothingOutsideAnEntryOrWhenSwitchedOff)
{
	StartClient(true);
	EXPECT_EQ(Loading, nullptr);
	// Shut down by hand, as the next StartClient overwrites the pointer and TearDown would then
	// reach the second instance alone.
	Instance->Shutdown();
	Instance->RemoveFromRoot();
	Instance = nullptr;

	StartClient();
	ASSERT_NE(Loading, nullptr);
	EXPECT_EQ(UVormekLoadingScreenSubsystem::Get(World), Loading);
	Frame();
	// A failure while no entry is running must not bring the screen up.
	Instance->HandleNetworkFailure(World, nullptr, ENetworkFailure::ConnectionTimeout, "");
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Idle);
	EXPECT_FALSE(Loading->IsWidgetShown());
	EXPECT_TRUE(Viewport->GetViewportWidgets().empty());

	IConsoleVariable* Switch = IConsoleManager::Get().FindConsoleVariable("vormek.LoadingScreen");
	ASSERT_NE(Switch, nullptr);
	// Switched off, the zone change still travels, as the count of one shows; it merely has no
	// loading screen.
	Switch->Set(0);
	AVormekCharacter* Character = SpawnPlayer(0);
	Character->ClientTravelToZone_Implementation("127.0.0.1:7778", 2, 132);
	Frame();
	// The switch is shared by the process, so it goes back on before the checks.
	Switch->Set(1);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Idle);
	EXPECT_TRUE(Viewport->GetViewportWidgets().empty());
	EXPECT_EQ(Travels.size(), 1U);
}

TEST_F(LoadingScreenTest, AZoneChangeWithATicketRunsItsStagesInOrderAndOnlyForItsOwnCharacter)
{
	StartClient();
	ASSERT_NE(Loading, nullptr);
	// With an access token and an address the zone change first asks for a ticket, which the
	// queued answer grants.
	Instance->AccountAccessToken = "access";
	Instance->AccountApiBaseUrl = "https://account.test";
	Http->Enqueue(FFakeHttpAnswer::Respond(200, std::string("{\"ticket\":\"") + Ticket + "\"}"));
	AVormekCharacter* Character = SpawnPlayer(77);

	Character->ClientTravelToZone_Implementation("127.0.0.1:7778", 2, 132);
	// The answer is not delivered until HTTP ticks, so the ticket stage can be seen here.
	EXPECT_EQ(Stage(), EVormekLoadingStage::Ticket);
	EXPECT_EQ(Loading->GetLoadingState().ZoneName, "Zevezazo");
	EXPECT_EQ(Loading->GetLoadedArtIndex(), 9);
	EXPECT_EQ(CountLoadingWidgets(), 1);
	// The widget is drawn but takes no clicks.
	EXPECT_EQ(Loading->GetWidget()->GetVisibility(), EVisibility::HitTestInvisible);

	// One frame delivers the ticket, moves the stage and starts the journey.
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Connect);
	ASSERT_EQ(Travels.size(), 1U);

	// Nothing moves on before the world is a network client, nor before the zone's map is built.
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Connect);
	World->SetNetMode(NM_Client);
	AVormekGround* Ground = World->SpawnActor<AVormekGround>();
	// The ground is the one for zone 2, but its map has not begun to load, so being a client is
	// not enough to leave the connect stage.
	Ground->ZoneId = 2;
	// An id other than the 77 that started the entry. It holds the map stage back until the right
	// character is there.
	Character->CharacterId = 5;
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Connect);

	Ground->bMapLoadStarted = true;
	Frame();
	// Another character is not ours.
	EXPECT_EQ(Stage(), EVormekLoadingStage::Map);
	// The expected id moves the entry on to Restore, and the character's ready flag then to Ready.
	// Each condition is met one frame at a time, so a stage that waited for the wrong one would
	// show.
	Character->CharacterId = 77;
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Restore);
	Character->bStateReady = true;
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Ready);
	EXPECT_EQ(CountLoadingWidgets(), 1);

	// The frame whose fade-out ends the entry takes the widget off.
	while (Stage() != EVormekLoadingStage::Idle && Clock < 1010.0)
	{
		// Small steps find the very frame in which the fade ends. The clock limit in the loop
		// makes a screen that never goes away fail the test instead of hanging it.
		Frame(0.05);
		EXPECT_EQ(CountLoadingWidgets(), Stage() == EVormekLoadingStage::Idle ? 0 : 1);
	}
	EXPECT_EQ(Stage(), EVormekLoadingStage::Idle);
	EXPECT_FALSE(Loading->IsWidgetShown());
}

TEST_F(LoadingScreenTest, FailuresShowTheirTextAndALaterOneReplacesIt)
{
	StartClient();
	ASSERT_NE(Loading, nullptr);
	Instance->AccountAccessToken = "access";
	Instance->AccountApiBaseUrl = "https://account.test";
	// The server refuses the ticket, so the zone change must fail and not travel.
	Http->Enqueue(FFakeHttpAnswer::Respond(500, "{}"));
	AVormekCharacter* Character = SpawnPlayer(77);
	// An older failure's text still waits (a key fetch that failed before a good entry).
	Instance->PendingFailureText = "O servico de login nao entregou a chave de conexao. Tente de novo em instantes.";
	Character->ClientTravelToZone_Implementation("127.0.0.1:7778", 7, 132);
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Failed);
	EXPECT_EQ(Loading->GetLoadingState().GetStatusText(),
		"Nao foi possivel entrar no servidor da outra zona. Entre de novo.");
	// The front end the player returns to shows the zone change's own text.
	EXPECT_EQ(Instance->TakePendingFailureText(), "Nao foi possivel entrar no servidor da outra zona. Entre de novo.");
	// Without a ticket no journey may start.
	EXPECT_TRUE(Travels.empty());

	// Entering the game, connected, then fallen back to the entry map.
	FVormekCharacterSummary Summary;
	Summary.CharacterId = 77;
	Summary.Name = "Naga77";
	Summary.ZoneId = 1;
	Loading->BeginLoadingForCharacter(Summary);
	// Plays the caller's part once the ticket is there, without a request.
	Loading->AdvanceToConnect();
	World->SetNetMode(NM_Client);
	// This frame lets the loading screen see the client connected. Without it, the change back to
	// standalone below would not read as a lost connection.
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Connect);
	World->SetNetMode(NM_Standalone);
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Failed);
	EXPECT_EQ(Loading->GetLoadingState().GetStatusText(), ConnectionLost);

	// The second failure comes one second after the first, and replaces its text.
	Frame(1.0);
	Instance->HandleTravelFailure(World, ETravelFailure::TravelFailure, "");
	EXPECT_EQ(
		Loading->GetLoadingState().GetStatusText(), "Nao foi possivel entrar no servidor do jogo. Tente de novo.");
	// The new report restarts the hold: still fully shown after the first one's would have ended.
	Frame(1.0);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Failed);
	// Two seconds after the first failure, but one after the second: full opacity shows that the
	// hold began again.
	EXPECT_FLOAT_EQ(Loading->GetLoadingState().Alpha, 1.0f);
	EXPECT_EQ(CountLoadingWidgets(), 1);

	// A reason reported while still connected (the server's, through the game instance) stays
	// when the client then falls back to the entry map.
	Loading->BeginLoadingForCharacter(Summary);
	Loading->AdvanceToConnect();
	World->SetNetMode(NM_Client);
	Frame();
	// Reported before the connection drops. The general text for a lost connection must not cover
	// this more exact one.
	Loading->FailLoading("Nao foi possivel carregar o personagem. Tente novamente.");
	World->SetNetMode(NM_Standalone);
	Frame();
	EXPECT_EQ(Stage(), EVormekLoadingStage::Failed);
	EXPECT_EQ(Loading->GetLoadingState().GetStatusText(), "Nao foi possivel carregar o personagem. Tente novamente.");
}

TEST_F(LoadingScreenTest, BackgroundsAreReadOnlyWhenTheZoneNumberChanges)
{
	StartClient();
	ASSERT_NE(Loading, nullptr);
	Loading->BeginLoadingForZone("Naga77", 2, 77);
	EXPECT_EQ(Loading->GetLoadedArtIndex(), 9);
	const int32 FirstReads = Loading->GetArtReadCount();
	// Four reads: the background for the zone and the three shared pictures.
	EXPECT_EQ(FirstReads, 4);
	Loading->BeginLoadingForZone("Naga77", 2, 77);
	// The same zone again needs no file.
	EXPECT_EQ(Loading->GetArtReadCount(), FirstReads);
	Loading->BeginLoadingForZone("Naga77", 7, 77);
	EXPECT_EQ(Loading->GetLoadedArtIndex(), 5);
	// A new zone reads its own background and nothing else, so the count goes from 4 to 5.
	EXPECT_EQ(Loading->GetArtReadCount(), FirstReads + 1);
	// A missing background leaves none loaded and is tried again next time.
	Loading->BeginLoadingForZone("Naga77", 3, 77);
	EXPECT_EQ(Loading->GetLoadedArtIndex(), 0);
	// A background that cannot be loaded does not stop the entry, which still starts at its first
	// stage.
	EXPECT_EQ(Stage(), EVormekLoadingStage::Ticket);
}

TEST_F(LoadingScreenTest, ThePreviewRunsItsFixedEntryAndFadesOutAfterTheMapTimeout)
{
	// Set before the client starts, as the switch is looked at during the initialisation.
	FCommandLine::Set("-VormekLoadingPreview");
	StartClient();
	ASSERT_NE(Loading, nullptr);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Ticket);
	EXPECT_EQ(Loading->GetLoadingState().ZoneName, "Rovidez");
	EXPECT_EQ(Loading->GetLoadingState().ArtIndex, 1);
	// At 1.1 seconds the ticket stage still holds, at 1.3 it is over, and 1.4 seconds later the
	// map stage has begun.
	Frame(1.1);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Ticket);
	Frame(0.2);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Connect);
	Frame(1.4);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Map);
	// The map stage is still on after 39.9 seconds and has failed after 40.1, which puts the
	// timeout between the two.
	Frame(39.9);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Map);
	Frame(0.2);
	EXPECT_EQ(Stage(), EVormekLoadingStage::Failed);
	EXPECT_EQ(Loading->GetLoadingState().GetStatusText(), "O mapa demorou para carregar. Tente entrar de novo.");
	while (Stage() != EVormekLoadingStage::Idle && Clock < 1100.0)
	{
		Frame(0.1);
	}
	EXPECT_EQ(Stage(), EVormekLoadingStage::Idle);
	EXPECT_TRUE(Viewport->GetViewportWidgets().empty());
}

class LoadingScreenDrawingTest : public LoadingScreenTest
{
protected:
	void Draw(int32 Width, int32 Height)
	{
		// The viewport and the canvas get the same size, as the layout is scaled to the viewport
		// but recorded on the canvas.
		Viewport->SetViewportSize(FVector2D(Width, Height));
		Recorder.Reset();
		Canvas.Init(Width, Height, &Recorder);
		Viewport->Draw(&Canvas);
	}

	// Keeps the order in which the tiles were drawn, so a test can name a tile by its index. The
	// recorder gives null for an item of another type, and those are skipped.
	std::vector<const FCanvasTileItem*> Tiles() const
	{
		std::vector<const FCanvasTileItem*> Result;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			if (const FCanvasTileItem* Tile = Recorder.Get<FCanvasTileItem>(Index))
			{
				Result.push_back(Tile);
			}
		}
		return Result;
	}

	// The status line is drawn twice, first its shadow and then the text itself, so index 1 is the
	// readable line.
	std::vector<const FCanvasTextItem*> Texts() const
	{
		std::vector<const FCanvasTextItem*> Result;
		for (int32 Index = 0; Index < Recorder.Num(); ++Index)
		{
			if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
			{
				Result.push_back(Text);
			}
		}
		return Result;
	}

	FCanvasRecorder Recorder;
	UCanvas Canvas;
};

TEST_F(LoadingScreenDrawingTest, TheDesignCanvasIsScaledToTheHeightAndCentred)
{
	FSlateApplication::Initialize();
	StartClient();
	ASSERT_NE(Loading, nullptr);
	Loading->BeginLoadingForZone("Naga77", 1, 77);
	// One second is past the fade-in, as the next line makes sure: the opacities below hold at
	// full alpha.
	Frame(1.0);
	ASSERT_FLOAT_EQ(Loading->GetLoadingState().Alpha, 1.0f);
	// The ticket stage lights 2 points; a second in, the bright point is at index 6.
	Draw(1024, 768);
	std::vector<const FCanvasTileItem*> Boxes = Tiles();
	// One backdrop, one background, two pictures of 256 x 64 and 30 points: 34 tiles, with the
	// points at 4 to 33.
	ASSERT_EQ(Boxes.size(), 34U);
	EXPECT_EQ(Boxes[0]->Texture, nullptr);
	EXPECT_DOUBLE_EQ(Boxes[0]->Size.X, 1024.0);
	EXPECT_FLOAT_EQ(Boxes[0]->Color.R, 0.0f);
	EXPECT_FLOAT_EQ(Boxes[0]->Color.A, 1.0f);
	// At 1024 x 768 the scale is 1, so these are design positions. The last two are the first and
	// last point: 29 steps of 12 lead from 147 to 495.
	const std::vector<std::vector<double>> Places = {
		{0, 0, 1024, 768}, {8, 704, 256, 64}, {755, 696, 256, 64}, {147, 745, 8, 8}, {495, 745, 8, 8}};
	const std::vector<size_t> Indexes = {1, 2, 3, 4, 33};
	for (size_t Place = 0; Place < Places.size(); ++Place)
	{
		const FCanvasTileItem* Box = Boxes[Indexes[Place]];
		EXPECT_NE(Box->Texture, nullptr);
		EXPECT_DOUBLE_EQ(Box->Position.X, Places[Place][0]) << Place;
		EXPECT_DOUBLE_EQ(Box->Position.Y, Places[Place][1]) << Place;
		EXPECT_DOUBLE_EQ(Box->Size.X, Places[Place][2]) << Place;
		EXPECT_DOUBLE_EQ(Box->Size.Y, Places[Place][3]) << Place;
	}
	// The first two points are lit at 0.95. Around the bright one at index 6 the light falls off
	// to 0.43 and 0.31 on both sides, and the rest stay at 0.16.
	const std::vector<float> Opacities = {0.95f, 0.95f, 0.16f, 0.16f, 0.31f, 0.43f, 1.0f, 0.43f, 0.31f, 0.16f};
	for (size_t Point = 0; Point < Opacities.size(); ++Point)
	{
		EXPECT_NEAR(Boxes[4 + Point]->Color.A, Opacities[Point], 0.001f) << Point;
	}
	std::vector<const FCanvasTextItem*> Lines = Texts();
	ASSERT_EQ(Lines.size(), 2U);
	EXPECT_EQ(Lines[1]->Text, "Solicitando ticket de entrada...");
	EXPECT_FLOAT_EQ(Lines[0]->Color.A, 0.9f);
	EXPECT_FLOAT_EQ(Lines[1]->Color.G, 0.816f);
	EXPECT_DOUBLE_EQ(Lines[1]->Position.Y, 706.0);
	// The shadow stands one pixel to the right of the text.
	EXPECT_DOUBLE_EQ(Lines[0]->Position.X, Lines[1]->Position.X + 1.0);
	// Centred on the row's centre: the renderer measures the line in the same font.
	const FVector2D Measured = FSlateApplication::Get().GetRenderer()->GetFontMeasureService()->Measure(
		Lines[1]->Text, FCoreStyle::GetDefaultFontStyle(FName("Regular"), 15.0f));
	EXPECT_NEAR(Lines[1]->Position.X + Measured.X / 2.0, 321.0, 0.01);
	// Clicks pass to what lies below.
	EXPECT_TRUE(FSlateApplication::Get().LocateWidgetsUnderPoint(*Viewport, FVector2D(500.0, 400.0)).empty());

	// Wider: 1.40625 times, the canvas 1440 wide from x 240, the line in red once failed.
	Loading->FailLoading("");
	// The scale is 1080 / 768 = 1.40625. The canvas is then 1024 * 1.40625 = 1440 wide, which
	// leaves (1920 - 1440) / 2 = 240 on each side.
	Draw(1920, 1080);
	Boxes = Tiles();
	ASSERT_EQ(Boxes.size(), 34U);
	EXPECT_DOUBLE_EQ(Boxes[1]->Position.X, 240.0);
	EXPECT_DOUBLE_EQ(Boxes[1]->Size.X, 1440.0);
	EXPECT_DOUBLE_EQ(Boxes[4]->Position.X, 240.0 + 147.0 * 1.40625);
	Lines = Texts();
	ASSERT_EQ(Lines.size(), 2U);
	// An empty reason falls back to the text for a lost connection.
	EXPECT_EQ(Lines[1]->Text, ConnectionLost);
	EXPECT_FLOAT_EQ(Lines[1]->Color.G, 0.42f);

	// A line too long to stay centred on the row at 1024 x 768 moves right so that it starts on
	// the screen, at its usual size; where there is room it stays centred.
	const std::string KeyFetch = "O servico de login nao entregou a chave de conexao. Tente de novo em instantes.";
	Loading->FailLoading(KeyFetch);
	// A centre of -1 marks the size where the line cannot be centred. At the larger one the font
	// is 15 * 1.40625, taken as 21, and the row's centre lies at 240 + 321 * 1.40625 = 691.40625.
	for (const auto& [Width, Height, Size, Centre] :
		{std::tuple(1024, 768, 15.0f, -1.0), std::tuple(1920, 1080, 21.0f, 240.0 + 321.0 * 1.40625)})
	{
		Draw(Width, Height);
		Lines = Texts();
		ASSERT_EQ(Lines.size(), 2U);
		ASSERT_EQ(Lines[1]->Text, KeyFetch);
		const double Long = FSlateApplication::Get()
								.GetRenderer()
								->GetFontMeasureService()
								->Measure(KeyFetch, FCoreStyle::GetDefaultFontStyle(FName("Regular"), Size))
								.X;
		if (Centre < 0.0)
		{
			// Kept 8 pixels from the left edge; the measured width is printed if this fails.
			EXPECT_DOUBLE_EQ(Lines[1]->Position.X, 8.0) << Long;
		}
		else
		{
			EXPECT_NEAR(Lines[1]->Position.X + Long / 2.0, Centre, 0.01);
		}
	}

	// Faded out: nothing at all, also no backdrop.
	Loading->GetMutableLoadingState().Alpha = 0.0005f;
	// The alpha is just above zero, so the drawing must stop at a small threshold and not at
	// exactly 0.
	Draw(1024, 768);
	EXPECT_EQ(Recorder.Num(), 0);
}
TEST_F(LoadingScreenDrawingTest, TheFrontEndsStatusLineWaitsWhileTheLoadingScreenFadesIn)
{
	FSlateApplication::Initialize();
	StartClient();
	ASSERT_NE(Loading, nullptr);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Hud = Controller->GetHUD<AVormekHUD>();
	ASSERT_NE(Hud, nullptr);
	// Draws the HUD alone, not the viewport, so the loading screen's own text cannot be mistaken
	// for the front end's line.
	const auto DrawsStatus = [&]
	{
		Recorder.Reset();
		Canvas.Init(1024, 768, &Recorder);
		Hud->PostRender(&Canvas);
		for (const FCanvasTextItem* Text : Texts())
		{
			if (Text->Text == "Entrando no jogo...")
			{
				return true;
			}
		}
		return false;
	};
	// Puts the front end straight on the character screen, with no login needed.
	Hud->FrontEnd.bFrontEndStarted = true;
	Hud->FrontEnd.Screen = EVormekIntroScreen::CharacterSelect;
	Hud->FrontEnd.StatusText = "Entrando no jogo...";
	// Shows first that the line is drawn at all; its absence below would prove nothing otherwise.
	EXPECT_TRUE(DrawsStatus());
	// The loading screen's own line stands at the same height: the front end's waits under it.
	Loading->BeginLoadingForZone("Naga77", 1, 77);
	// A tenth of a second in, the screen is still partly transparent, which is when both lines
	// could be seen over each other.
	Frame(0.1);
	ASSERT_GT(Loading->GetLoadingState().Alpha, 0.0f);
	ASSERT_LT(Loading->GetLoadingState().Alpha, 1.0f);
	EXPECT_FALSE(DrawsStatus());
	// Failing is the short way out: the text is held, the screen fades, and the stage returns to
	// idle without a map or a character.
	Loading->FailLoading("Servidor offline");
	while (Stage() != EVormekLoadingStage::Idle && Clock < 1100.0)
	{
		Frame(0.1);
	}
	EXPECT_TRUE(DrawsStatus()) << "and comes back once the loading screen is gone";
}
} // namespace
