// The front end and the scene behind it: one stage call per screen change, the scene as the view
// target, and pad clicks that reach the character on the pad's projected box.
#include "Entry/VormekFrontEndScene.h"
#include "Hud/VormekHUD.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Core/CommandLine.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the real scene so that a test can read what the HUD told it: each stage call is
// kept in order, while pad classes and focus hold just the latest value.
struct FRecordingScene final : IVormekFrontEndScene
{
	AActor* GetViewTarget() override { return Target; }
	void EnterScreenStage(EVormekIntroScreen Screen) override { Stages.push_back(Screen); }
	void SyncCreation(int32, int32, int32, float, bool) override {}
	void SyncSelection(EVormekIntroScreen, int32, bool, const std::vector<int32>&, const std::array<int32, 3>& Classes,
		const std::array<std::vector<int32>, 3>&, const std::array<int32, 3>&, const std::array<int32, 3>&) override
	{
		PadClasses = Classes;
	}
	std::array<int32, 3> GetVisiblePadIndices(int32 Count, int32) const override
	{
		// Pads are filled from the first character on and ignore the selection, so three
		// characters give 0, 1, 2 and one gives 0, -1, -1.
		return {Count > 0 ? 0 : -1, Count > 1 ? 1 : -1, Count > 2 ? 2 : -1};
	}
	bool GetPadScreenBox(int32 Pad, const APlayerController&, FVormekHudRect& OutBox) const override
	{
		// Boxes stand 200 apart. Pad 2 starts at x 300 + 200 * 2 = 700, so a click at (750, 400)
		// falls in it and in no other.
		OutBox = FVormekHudRect(300.0 + 200.0 * Pad, 300.0, 100.0, 200.0);
		return true;
	}
	void SetFocusedPad(int32 Pad) override { FocusedPad = Pad; }

	AActor* Target = nullptr;
	std::vector<EVormekIntroScreen> Stages;
	std::array<int32, 3> PadClasses{-1, -1, -1};
	// Starts at -2, which is neither a pad nor the -1 of a cleared focus, so a focus call that
	// never came can be told apart.
	int32 FocusedPad = -2;
};

class FrontEndSceneTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedCommandLine = FCommandLine::Get();
		FCommandLine::Set("");
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Controller = World->SpawnActor<APlayerController>();
		Scene->Target = World->SpawnActor<AActor>();
		SavedFactory = VormekFrontEndScene::GetFactory();
		// Goes in before the HUD exists, so the HUD gets this scene whenever it asks for one.
		// TearDown puts the saved factory back.
		VormekFrontEndScene::GetFactory() = [this](UWorld&)
		{
			return Scene;
		};
		Controller->ClientSetHUD(AVormekHUD::StaticClass());
		Hud = Controller->GetHUD<AVormekHUD>();
	}
	void TearDown() override
	{
		VormekFrontEndScene::GetFactory() = SavedFactory;
		World->DestroyWorld(false);
		FCommandLine::Set(SavedCommandLine);
	}
	void DrawFrame()
	{
		// Each frame starts from an empty record.
		Recorder.Reset();
		Canvas.Init(1024, 768, &Recorder);
		Hud->PostRender(&Canvas);
	}

	std::string SavedCommandLine;
	VormekFrontEndScene::FFactory SavedFactory;
	std::shared_ptr<FRecordingScene> Scene = std::make_shared<FRecordingScene>();
	UWorld* World = nullptr;
	APlayerController* Controller = nullptr;
	AVormekHUD* Hud = nullptr;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(FrontEndSceneTest, EachScreenChangeTellsTheSceneOnceAndPadsSelectTheirCharacters)
{
	// Two frames on the same screen must add one Login entry, not two.
	DrawFrame();
	DrawFrame();
	EXPECT_EQ(Controller->GetViewTarget(), Scene->Target);
	EXPECT_TRUE(Hud->FrontEnd.bIntroViewTargetSet);
	// Writing the field tells the scene nothing; the next drawn frame notices the change.
	Hud->FrontEnd.Screen = EVormekIntroScreen::ServerSelect;
	DrawFrame();
	Hud->FrontEnd.Screen = EVormekIntroScreen::Login;
	DrawFrame();
	DrawFrame();
	EXPECT_EQ(Scene->Stages,
		(std::vector<EVormekIntroScreen>{
			EVormekIntroScreen::Login, EVormekIntroScreen::ServerSelect, EVormekIntroScreen::Login}));

	FVormekAccountClient& F = Hud->FrontEnd;
	F.Characters.resize(3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		F.Characters[size_t(Index)].CharacterId = 10 + Index;
		// Classes 4 to 6 differ from the indices 0 to 2, so mixing up the two arrays would show.
		F.Characters[size_t(Index)].ClassId = Index + 4;
	}
	F.SelectedIndex = 0;
	F.Screen = EVormekIntroScreen::CharacterSelect;
	DrawFrame();
	EXPECT_EQ(Scene->PadClasses, (std::array<int32, 3>{4, 5, 6}));
	EXPECT_EQ(F.PadCharacterIndices, (std::array<int32, 3>{0, 1, 2}));
	// A click on pad 2's model (canvas 750, 400) selects its character and focuses that pad.
	Hud->HandleCharacterSelectClick(FVector2D(750.0, 400.0), 1.0f, FVector2D(0.0, 0.0), 1024.0f);
	EXPECT_EQ(F.SelectedIndex, 2);
	EXPECT_TRUE(F.bInfoPanelOpen);
	EXPECT_EQ(Scene->FocusedPad, 2);
	// Cancelling also drops the pad focus, here from 2 to -1.
	Hud->CancelDeleteConfirmation();
	EXPECT_EQ(Scene->FocusedPad, -1);
}
