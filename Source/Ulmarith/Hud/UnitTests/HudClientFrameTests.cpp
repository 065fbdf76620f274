// A player's client joined to a dedicated zone server over UDP on the loopback interface: the test
// starts `Ulmarith -server` itself, joins it with a client in this process whose viewport draws
// with the software rasteriser, takes the frame with the "shot" command and reads the HUD's status
// panel back from the PNG.
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekHUDLayout.h"
#include "Launch/TestSupport/ChildProcess.h"

#include "Canvas/Canvas.h"
#include "Canvas/ImageUtils.h"
#include "Canvas/SoftwareCanvas.h"
#include "Core/Console.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/NetTravel.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

std::vector<uint8> ReadBytes(const std::string& Path)
{
	std::ifstream File(Path, std::ios::binary);
	return std::vector<uint8>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The zone server, which admits anonymous joins, on the port the system gives it.
class FZoneServer
{
public:
	bool Start(const std::string& LogPath)
	{
		return Process.Start(
			{std::string(ULMARITH_BINARY_DIR) + "/Ulmarith", "-server", "-Port=0", "-VormekZone=1", "-NoLogFile",
				"-RunSeconds=60",
				"-SavedDir=" + std::string(ULMARITH_BINARY_DIR) + "/TestSaved/HudServer-" + std::to_string(::getpid())},
			{"VORMEK_ALLOW_ANONYMOUS_JOIN=1"}, LogPath);
	}

	// 0 when it does not listen within Seconds.
	uint16 WaitForListenPort(double Seconds) const { return Process.WaitForListenPort(Seconds); }

	void Stop() { Process.Stop(); }

private:
	FChildProcess Process;
};

class FHudClientFrameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		FCanvasScreenshots::RegisterConsoleCommands();
		FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
		UClass* InstanceClass = Settings.GameInstanceClass ? Settings.GameInstanceClass : UGameInstance::StaticClass();
		Instance = NewObject<UGameInstance>(nullptr, InstanceClass, NAME_None, EObjectFlags::RootSet);
		UClass* ViewportClass =
			Settings.GameViewportClientClass ? Settings.GameViewportClientClass : UGameViewportClient::StaticClass();
		Viewport = NewObject<UGameViewportClient>(Instance, ViewportClass);
		Viewport->Init(Instance);
		Viewport->SetViewportSize(FVector2D(1280.0, 720.0));
		Instance->InitializeStandalone(FName("Entry"));
		StartGameWorld(Instance, NM_Standalone);
	}

	void TearDown() override
	{
		if (Instance != nullptr)
		{
			Instance->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
			Instance->Shutdown();
			Instance->RemoveFromRoot();
			Instance->MarkAsGarbage();
			CollectGarbage();
		}
	}

	APlayerController* Controller() const
	{
		ULocalPlayer* Player = Instance->GetFirstGamePlayer();
		return Player ? Player->PlayerController : nullptr;
	}

	AVormekCharacter* Character() const
	{
		return Controller() ? Cast<AVormekCharacter>(Controller()->GetPawn()) : nullptr;
	}

	// Frames at 60 Hz in real time until the condition holds or the time runs out.
	bool RunUntil(const std::function<bool()>& Condition, double Seconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (std::chrono::steady_clock::now() < Deadline)
		{
			if (Condition())
			{
				return true;
			}
			Instance->GetWorld()->Tick(1.0f / 60.0f);
			FTSTicker::GetCoreTicker().Tick(1.0f / 60.0f);
			std::this_thread::sleep_for(std::chrono::milliseconds(16));
		}
		return Condition();
	}

	// One frame of the viewport, drawn as the client's main loop draws it.
	void DrawFrame()
	{
		const FVector2D Size = Viewport->GetViewportSizeVector();
		Renderer.BeginFrame(int32(Size.X), int32(Size.Y));
		Canvas.Init(int32(Size.X), int32(Size.Y), &Renderer);
		Viewport->Draw(&Canvas);
		Renderer.EndFrame();
	}

	UGameInstance* Instance = nullptr;
	UGameViewportClient* Viewport = nullptr;
	FSoftwareCanvasRenderer Renderer;
	UCanvas Canvas;
};

// Grey level of a pixel (the frame's pixels are grey or black where the HUD draws no colour).
int32 Brightness(const FColor& Pixel)
{
	return std::max({int32(Pixel.R), int32(Pixel.G), int32(Pixel.B)});
}
} // namespace

TEST_F(FHudClientFrameTest, JoinedClientShotShowsTheStatusPanel)
{
	const std::string LogDir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved";
	std::filesystem::create_directories(LogDir);
	// Per process: the whole-suite run may run this test beside its own run.
	const std::string LogPath = LogDir + "/HudClientFrameServer-" + std::to_string(::getpid()) + ".log";
	FZoneServer Server;
	if (!Server.Start(LogPath))
	{
		GTEST_SKIP() << "the Ulmarith executable is not built";
	}
	const uint16 Port = Server.WaitForListenPort(20.0);
	ASSERT_NE(Port, 0) << ChildProcess::ReadFile(LogPath);

	Controller()->ClientTravel("127.0.0.1:" + std::to_string(Port), ETravelType::TRAVEL_Absolute);
	ASSERT_TRUE(RunUntil(
		[&]
		{
			const AVormekCharacter* Player = Character();
			return Instance->GetWorld()->GetNetMode() == NM_Client && Player != nullptr &&
				Player->Vitals.MaxHealth > 0 && Controller()->GetHUD<AVormekHUD>() != nullptr;
		},
		20.0))
		<< ChildProcess::ReadFile(LogPath);
	AVormekHUD* Hud = Controller()->GetHUD<AVormekHUD>();
	AVormekCharacter* Player = Character();

	// A request the server refuses comes back as a notice in the message log.
	Player->ServerLearnSkill(999999);
	ASSERT_TRUE(RunUntil([&] { return !Hud->MessageLog.empty(); }, 10.0)) << ChildProcess::ReadFile(LogPath);
	EXPECT_EQ(Hud->MessageLog.back().Channel, 5);

	DrawFrame();
	EXPECT_EQ(Hud->LastViewportSize, FVector2D(1280.0, 720.0)) << "the in-game frame ran";
	const std::string ShotDir = FPaths::ScreenShotDir();
	std::error_code Ignored;
	std::filesystem::remove_all(ShotDir, Ignored);
	ASSERT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("shot"));
	const std::string ShotPath = FPaths::Combine(ShotDir, "Shot00000.png");
	FRgbaImage Shot;
	ASSERT_TRUE(FImageUtils::DecodePng(ReadBytes(ShotPath), Shot)) << ShotPath;
	std::filesystem::remove_all(ShotDir, Ignored);
	ASSERT_EQ(Shot.Width, 1280);
	ASSERT_EQ(Shot.Height, 720);

	// The panel's translucent background shows in its left margin; beside the panel the view is
	// untouched.
	const FVector2D Size(1280.0, 720.0);
	const FVormekHudRect Panel = VormekHUD::GetTopPanelRect(Size);
	EXPECT_EQ(Panel.X, 554.0);
	EXPECT_GT(Brightness(Shot.GetPixel(int32(Panel.X) + 1, 44)), 10);
	EXPECT_EQ(Brightness(Shot.GetPixel(int32(Panel.X) - 20, 44)), 0);
	EXPECT_EQ(Brightness(Shot.GetPixel(int32(Panel.X + Panel.W) + 300, 44)), 0);

	// The life bar carries the character's "%d/%d" in white: bright text pixels inside the bar,
	// on its dark background.
	const FVormekHudRect Bar = VormekHUD::GetHpBarRect(Size);
	int32 BrightPixels = 0;
	for (int32 Y = int32(Bar.Y); Y < int32(Bar.Y + Bar.H); ++Y)
	{
		for (int32 X = int32(Bar.X); X < int32(Bar.X + Bar.W); ++X)
		{
			BrightPixels += Brightness(Shot.GetPixel(X, Y)) > 160 ? 1 : 0;
		}
	}
	EXPECT_GT(BrightPixels, 20) << Player->Vitals.Health << "/" << Player->Vitals.MaxHealth;
	EXPECT_LT(Brightness(Shot.GetPixel(int32(Bar.X) + 1, int32(Bar.Y) + 1)), 10) << "the bar's dark background";

	// The notice is the newest chat line, in its pink, at the bottom left.
	const FVector2D Line = VormekHUD::GetChatLinePosition(Size, 0);
	int32 PinkPixels = 0;
	for (int32 Y = int32(Line.Y); Y < int32(Line.Y) + 12; ++Y)
	{
		for (int32 X = int32(Line.X); X < int32(Line.X) + 200; ++X)
		{
			const FColor Pixel = Shot.GetPixel(X, Y);
			PinkPixels += Pixel.R > 180 && Pixel.B > 180 && Pixel.G + 30 < Pixel.R ? 1 : 0;
		}
	}
	EXPECT_GT(PinkPixels, 20) << Hud->MessageLog.back().Text;
}
