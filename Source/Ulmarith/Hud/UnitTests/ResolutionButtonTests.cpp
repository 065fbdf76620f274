// The resolution button steps through the listed sizes and applies each to the game viewport,
// saved in the user settings; the login screen's button reports the change.
#include "Hud/VormekHUD.h"
#include "Presentation/VormekGraphics.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Core/CommandLine.h"
#include "Core/Config.h"
#include "Core/Paths.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Each test gets its own game instance, viewport, world and HUD, and its own saved directory, so a
// size saved by one test cannot be the starting size of another.
class ResolutionButtonTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The process id and the test name in the path keep test processes that run side by side
		// from sharing a settings file.
		SavedDir = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
			("ResolutionButton-" + std::to_string(::getpid()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		FPaths::SetSavedDirOverride(SavedDir.string());
		// The root flag holds the instance until TearDown calls RemoveFromRoot after Shutdown.
		Instance = NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Viewport = NewObject<UGameViewportClient>(Instance);
		Viewport->Init(Instance);
		Instance->SetGameViewportClient(Viewport);
		Instance->InitializeStandalone(FName("Entry"));
		Hud = Instance->GetWorld()->SpawnActor<AVormekHUD>();
	}
	void TearDown() override
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		// The loaded settings are dropped before the directory override is cleared, so the next
		// test does not start from this test's values.
		GConfig->Unload(GGameUserSettingsIni);
		FPaths::SetSavedDirOverride("");
		// The error code overload keeps a failed delete from throwing out of TearDown.
		std::error_code Ignored;
		std::filesystem::remove_all(SavedDir, Ignored);
	}
	static FIntPoint SavedOnDisk()
	{
		// Unloading first makes the settings be read again, so the checks see what was saved and
		// not a value still held in memory.
		GConfig->Unload(GGameUserSettingsIni);
		return UGameUserSettings::Get().GetScreenResolution();
	}

	std::filesystem::path SavedDir;
	UGameInstance* Instance = nullptr;
	UGameViewportClient* Viewport = nullptr;
	AVormekHUD* Hud = nullptr;
};
} // namespace

TEST_F(ResolutionButtonTest, EachClickAppliesTheNextListedSizeToTheViewportAndSavesIt)
{
	Viewport->SetViewportSize(FVector2D(1366.0, 768.0));
	EXPECT_EQ(Hud->GetResolutionText(), "1366x768");
	EXPECT_EQ(Hud->CycleResolution(), "1600x900");
	EXPECT_EQ(Viewport->GetViewportSizeVector(), FVector2D(1600.0, 900.0));
	EXPECT_EQ(SavedOnDisk(), FIntPoint(1600, 900));
	EXPECT_EQ(Hud->CycleResolution(), "1920x1080");
	EXPECT_EQ(Hud->CycleResolution(), "1024x768") << "the list wraps";
	EXPECT_EQ(Hud->GetResolutionText(), "1024x768");
	EXPECT_EQ(SavedOnDisk(), FIntPoint(1024, 768));

	// An unlisted screen starts the list from its first size.
	AVormekHUD* Other = Instance->GetWorld()->SpawnActor<AVormekHUD>();
	Viewport->SetViewportSize(FVector2D(2560.0, 1440.0));
	EXPECT_EQ(Other->CycleResolution(), "1024x768");
}

TEST_F(ResolutionButtonTest, TheLoginScreensButtonAppliesTheNextSizeAndSaysSo)
{
	// The command line belongs to the whole process, so it is put back at the end for the tests
	// that follow.
	const std::string SavedCommandLine = FCommandLine::Get();
	FCommandLine::Set("");
	Viewport->SetViewportSize(FVector2D(1024.0, 768.0));
	APlayerController* Controller = Instance->GetWorld()->SpawnActor<APlayerController>();
	Controller->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Login = Controller->GetHUD<AVormekHUD>();
	FCanvasRecorder Recorder;
	UCanvas Canvas;
	const auto DrawFrame = [&]
	{
		Recorder.Reset();
		Canvas.Init(1024, 768, &Recorder);
		Login->PostRender(&Canvas);
	};
	// One frame is drawn before the press, so the click meets a login screen that has been laid
	// out. The results are checked after a second frame.
	DrawFrame();
	Controller->SetMousePosition(900.0f, 740.0f);
	Controller->InputKey(EKeys::LeftMouseButton, IE_Pressed);
	DrawFrame();
	EXPECT_EQ(Login->FrontEnd.StatusText, "Resolucao alterada para 1280x720.");
	EXPECT_EQ(Viewport->GetViewportSizeVector(), FVector2D(1280.0, 720.0));
	FCommandLine::Set(SavedCommandLine);
}
