/*
 * Builds the entry scene from small generated meshes in a private project folder and checks its
 * hall, camera, lights and character pads over simulated time. The fixture writes the mesh files,
 * then creates a world and spawns the scene; a test that needs the hall writes its mesh list
 * before entering a stage. Tests then set state on the scene directly or go through the front-end
 * functions, tick the world, and read the scene's public fields. The project folder, rig folder,
 * tuning path and one environment variable are shared by the whole process, so each override is
 * undone afterwards.
 */
#include "Entry/VormekCharacterSummary.h"
#include "Entry/VormekIntroFrontEnd.h"
#include "Entry/VormekIntroScene.h"
#include "Entry/VormekPreviewCharacter.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/LightComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Every tick in these tests has this length, so 1800 ticks make 60 seconds.
constexpr float Frame = 1.0f / 30.0f;

// A small hall of our own in a project folder of the test's own; the mesh names are used by no
// other test, as assets stay loaded for the process.
struct FIntroSceneFixture : ::testing::Test
{
	void SetUp() override
	{
		// The process id and the test name keep runs side by side out of each other's files.
		Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
			(std::string("IntroScene-") + std::to_string(::getpid()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(Project / "Content" / "UI");
		std::filesystem::create_directories(Project / "Content" / "Generated");
		FPaths::SetProjectDirOverride(Project.string());
		// No rigs here: the previews stay empty whatever other tests loaded.
		VormekPreview::OverrideRigFolder("/Game/IntroSceneTestsHaveNoRigs");
		// One name has "yong" in small letters and one in capitals: both must count as lava, so
		// the match may not depend on case.
		for (const char* Name :
			{"SM_UnitHall_floor", "SM_UnitHall_yong_02_a", "SM_UnitHall_YONG_03_a", "SM_UnitHall_vishnu_a"})
		{
			// The shape measures 100 x 100 x 300 with its corner, not its middle, at the origin.
			// The framing test relies on both facts.
			WriteFile(std::string("Generated/") + Name + ".json",
				R"({"class":"StaticMesh","vertices":[0,0,0, 100,0,0, 0,100,0, 0,0,300],"triangles":[0,1,2, 0,2,3]})");
		}
		// Comes after the folder overrides and the mesh files, so whatever the scene loads is
		// found in the test's project.
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		Scene = World->SpawnActor<AVormekIntroScene>();
	}
	void TearDown() override
	{
		// These overrides outlive the fixture unless taken back, and would reach the next test in
		// the process.
		VormekIntroScene::OverrideTuneFilePath(std::nullopt);
		VormekPreview::OverrideRigFolder("");
		World->DestroyWorld(false);
		FPaths::SetProjectDirOverride("");
		// With an error code the removal reports a failure instead of throwing out of the
		// teardown.
		std::error_code Ignored;
		std::filesystem::remove_all(Project, Ignored);
	}

	void WriteFile(const std::string& Relative, const std::string& Text)
	{
		// A fatal assertion leaves just this helper: the test is marked as failed but its body
		// runs on.
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, (Project / "Content" / Relative).string()));
	}
	void WriteHallList()
	{
		// Six lines for four parts: one name is padded with spaces, one line is blank and one
		// names a mesh that does not exist. None of these may stop the lines after it.
		WriteFile("UI/intro_hall_meshes.txt",
			"SM_UnitHall_floor\n  SM_UnitHall_yong_02_a  \n\nSM_UnitHall_NotThere\nSM_UnitHall_YONG_03_a\n"
			"SM_UnitHall_vishnu_a\n");
	}
	void Run(float Seconds)
	{
		// Whole frames are ticked until the sum reaches Seconds, so a run may overshoot by part of
		// a frame but does not stop short.
		for (float Time = 0.0f; Time < Seconds; Time += Frame)
		{
			World->Tick(Frame);
		}
	}
	// Gives what the scene still shows, which must be nothing once it is hidden.
	std::vector<USceneComponent*> VisibleComponents() const
	{
		std::vector<USceneComponent*> Components;
		Scene->GetComponents(Components);
		// The root and the camera show nothing themselves.
		std::erase_if(Components,
			[this](USceneComponent* Component)
			{ return !Component->IsVisible() || Component == Scene->Root || Component == Scene->Camera; });
		return Components;
	}

	std::filesystem::path Project;
	UWorld* World = nullptr;
	AVormekIntroScene* Scene = nullptr;
};
} // namespace

TEST_F(FIntroSceneFixture, LoginHallDriftsInsideItsBoxAndTheLavaFlickers)
{
	WriteHallList();
	Scene->BuildHall(1.0f);
	ASSERT_TRUE(Scene->bHallBuilt);
	EXPECT_EQ(Scene->HallParts.size(), 4u);
	ASSERT_EQ(Scene->LavaParts.size(), 2u);
	// The lava sits on the third channel alone and the character light on the second alone, so
	// that light does not reach the lava.
	EXPECT_EQ(Scene->LavaParts[0]->LightingChannels, (std::array<bool, 3>{false, false, true}));
	EXPECT_EQ(Scene->StatueParts.size(), 1u);
	EXPECT_TRUE(Scene->StatueGlow->IsVisible());
	EXPECT_FALSE(Scene->AuraLight->IsVisible());
	EXPECT_EQ(Scene->CharacterLight->LightingChannels, (std::array<bool, 3>{false, true, false}));
	EXPECT_FLOAT_EQ(Scene->Camera->FieldOfView, 68.0f);
	EXPECT_TRUE(Scene->Camera->GetRelativeLocation().Equals(FVector(0.0, -600.0, 210.0)));

	// Both start values lie outside the expected range on the wrong side, so the first tick
	// replaces them.
	float LowestLava = 10.0f;
	float HighestLava = 0.0f;
	bool bMoved = false;
	for (int32 Step = 0; Step < 1800; ++Step)
	{
		World->Tick(Frame);
		const FVector Offset = Scene->Camera->GetRelativeLocation() - Scene->CameraBaseLocation;
		// The drift is measured from the base location, with a limit per axis; the small extra
		// allows for rounding.
		ASSERT_LE(std::abs(Offset.X), 5.0 + 1e-6);
		ASSERT_LE(std::abs(Offset.Y), 3.0 + 1e-6);
		ASSERT_LE(std::abs(Offset.Z), 2.0 + 1e-6);
		// Staying inside the box would also hold for a camera that never moves, so some real
		// movement is asked for too.
		bMoved |= std::abs(Offset.X) > 1.0;
		LowestLava = std::min(LowestLava, Scene->LavaLight->Intensity);
		HighestLava = std::max(HighestLava, Scene->LavaLight->Intensity);
	}
	EXPECT_TRUE(bMoved);
	// The range is 0.5 plus or minus 0.085. The check below 0.45 then proves that the light does
	// flicker, as a constant 0.5 would pass the first two.
	EXPECT_GE(LowestLava, 0.415f);
	EXPECT_LE(HighestLava, 0.585f);
	EXPECT_LT(LowestLava, 0.45f);

	Scene->HideScene();
	EXPECT_TRUE(VisibleComponents().empty());
	// Hiding must also stop the drift, so the camera is compared with itself a second later.
	const FVector Still = Scene->Camera->GetRelativeLocation();
	Run(1.0f);
	EXPECT_TRUE(Scene->Camera->GetRelativeLocation().Equals(Still));
}

TEST_F(FIntroSceneFixture, StagesReuseTheHallAndTheAuraShowsOnTheServerListOnly)
{
	WriteHallList();
	Scene->EnterServerStage();
	// The component count and two pointers are kept from the first stage. If a later stage built
	// the hall again instead of reusing it, the count or the pointers would differ.
	const size_t Components = Scene->GetComponents().size();
	UStaticMeshComponent* FirstPart = Scene->HallParts[0];
	UDirectionalLightComponent* Sun = Scene->SunLight;
	Scene->SetAuraLightVisible(true);
	EXPECT_TRUE(Scene->AuraLight->IsVisible());
	EXPECT_LT(Scene->Camera->GetRelativeRotation().Pitch, -15.0);
	EXPECT_NEAR(Scene->Camera->FieldOfView, 45.91, 0.01);
	const FVector Still = Scene->Camera->GetRelativeLocation();
	Run(1.0f);
	EXPECT_TRUE(Scene->Camera->GetRelativeLocation().Equals(Still)) << "the server view is still";

	// Goes to the login view and back, so the server stage is entered a second time with the hall
	// already built.
	Scene->BuildHall(1.0f);
	Scene->SetAuraLightVisible(false);
	EXPECT_FALSE(Scene->AuraLight->IsVisible());
	Scene->EnterServerStage();
	EXPECT_EQ(Scene->GetComponents().size(), Components);
	EXPECT_EQ(Scene->HallParts[0], FirstPart);
	EXPECT_EQ(Scene->SunLight, Sun);
	EXPECT_FALSE(Scene->AuraLight->IsVisible()) << "stage changes hide it until the front end asks";
}

TEST_F(FIntroSceneFixture, AMissingListLeavesAnEmptySceneButTheCharacterViewsStillPlaceTheirCamera)
{
	FScopedLogCapture Log(ELogVerbosity::Warning);
	Scene->BuildHall(1.0f);
	EXPECT_FALSE(Scene->bHallBuilt);
	EXPECT_FALSE(Scene->bSceneActive);
	// The absent list gives one warning line and no more, and the scene stays inactive instead of
	// showing half a hall.
	ASSERT_EQ(Log.Lines.size(), 1u);
	EXPECT_TRUE(Str::StartsWith(Log.Lines[0].second, "Lista da sala ausente: "));
	Scene->EnterServerStage();
	EXPECT_FALSE(Scene->bSceneActive);

	// The character views do not depend on the hall list: this stage makes the scene active even
	// after the hall failed.
	Scene->EnterCharacterStage(false);
	EXPECT_TRUE(Scene->bSceneActive);
	// The sums come to y -96.6 and z 121.4. The camera is already there without a tick, as the
	// first view is not glided to.
	EXPECT_TRUE(Scene->Camera->GetRelativeLocation().Equals(FVector(0.0, -17.6 - 79.0, 105.4 + 16.0), 1e-6));
}

TEST_F(FIntroSceneFixture, TheSelectionCameraGlidesToTheFocusedPadWhichTurnsItsCharacter)
{
	Scene->EnterCharacterStage(false);
	// The second argument is empty, yet the pads still get previews, each pad its own.
	Scene->UpdatePadPreviews({0, 1, 2}, {});
	ASSERT_NE(Scene->GetPreviewForPad(2), nullptr);
	EXPECT_NE(Scene->GetPreviewForPad(0), Scene->GetPreviewForPad(2));

	Scene->FocusedPad = 2;
	// Setting the field moves nothing by itself. This call works out the new target at once, while
	// the camera follows in later ticks.
	Scene->UpdateCamera(0.0, false);
	const FVector Target = Scene->CameraTargetLocation;
	EXPECT_GT(FVector::Dist(Scene->Camera->GetRelativeLocation(), Target), 10.0) << "no jump after the first view";
	Run(0.1f);
	// After a tenth of a second the camera must still be on its way; three seconds are enough to
	// arrive.
	const double Halfway = FVector::Dist(Scene->Camera->GetRelativeLocation(), Target);
	EXPECT_GT(Halfway, 0.5);
	Run(3.0f);
	EXPECT_LT(FVector::Dist(Scene->Camera->GetRelativeLocation(), Target), 0.01);
	// The yaw is checked both in the scene's own number and on the preview actor, so a value that
	// is computed but not applied would fail.
	EXPECT_NEAR(Scene->PadYaw[2], 30.0f, 0.01f);
	EXPECT_NEAR(Scene->GetPreviewForPad(2)->GetRootComponent()->GetRelativeRotation().Yaw, 30.0, 0.01);
	EXPECT_NEAR(Scene->PadYaw[0], 0.0f, 0.01f);

	Scene->FocusedPad = 0;
	Scene->UpdateCamera(0.0, false);
	Run(3.0f);
	// Pad 0 turns the other way from pad 2, -30 against 30, and the pad that lost the focus goes
	// back to 0.
	EXPECT_NEAR(Scene->PadYaw[0], -30.0f, 0.01f);
	EXPECT_NEAR(Scene->PadYaw[2], 0.0f, 0.01f);

	Scene->EnterCharacterStage(true);
	EXPECT_EQ(Scene->GetPreviewForPad(0), nullptr) << "no pads on the create screen";
	EXPECT_NEAR(Scene->Camera->FieldOfView, 40.0, 0.01);
}

TEST_F(FIntroSceneFixture, TheTuningFileFixesTheCameraAndLightsUntilItsLineGoes)
{
	WriteHallList();
	const std::string TuneFile = (Project / "tune.txt").string();
	VormekIntroScene::OverrideTuneFilePath(TuneFile);
	// Four cases in one file: a full camera line, a key in capitals that still counts, a key
	// without a value, and a colour with too few numbers. The last two leave the scene's values as
	// they are.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("cam=0,-500,300,90,-10,55\nCHARACTER=3\nsun=\nnight=1,2\n", TuneFile));
	Scene->BuildHall(1.0f);
	// The file is picked up while the world ticks, so it needs some simulated time to take effect;
	// the same goes for the rewrite below.
	Run(0.6f);
	EXPECT_TRUE(Scene->bCameraTuned);
	EXPECT_TRUE(Scene->Camera->GetRelativeLocation().Equals(FVector(0.0, -500.0, 300.0)));
	EXPECT_NEAR(Scene->Camera->GetRelativeRotation().Yaw, 90.0, 1e-6);
	EXPECT_NEAR(Scene->Camera->GetRelativeRotation().Pitch, -10.0, 1e-6);
	EXPECT_FLOAT_EQ(Scene->Camera->FieldOfView, 55.0f);
	EXPECT_FLOAT_EQ(Scene->CharacterLight->Intensity, 3.0f);
	EXPECT_FLOAT_EQ(Scene->SunIntensity, 3.4f) << "a key without a value is skipped";
	EXPECT_EQ(Scene->NightTint, FLinearColor(0.365f, 0.427f, 0.478f, 1.0f));
	// A tuned camera must not drift, so a further second leaves it on the same spot.
	Run(1.0f);
	EXPECT_TRUE(Scene->Camera->GetRelativeLocation().Equals(FVector(0.0, -500.0, 300.0)));

	// Three numbers do not make a camera line, which takes six here. It counts as no line at all,
	// and the camera returns to its drift around the base location.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("cam=1,2,3\n", TuneFile));
	Run(0.6f);
	EXPECT_FALSE(Scene->bCameraTuned);
	EXPECT_LT(FVector::Dist(Scene->Camera->GetRelativeLocation(), Scene->CameraBaseLocation), 6.0);
}

TEST_F(FIntroSceneFixture, TheFrontEndTellsEachStageOnceAndFillsThePadsAroundTheSelection)
{
	WriteHallList();
	std::string HallStage;
	// HallStage is the caller's memory of the last stage. The call compares against it, updates it
	// and returns true on a change, so the same stage again returns false.
	EXPECT_TRUE(VormekIntroFrontEnd::ShowStage(*Scene, EVormekIntroStage::ServerSelect, HallStage));
	EXPECT_EQ(HallStage, "HALL_SERVER");
	EXPECT_FALSE(VormekIntroFrontEnd::ShowStage(*Scene, EVormekIntroStage::ServerSelect, HallStage));
	VormekIntroFrontEnd::SyncOtherScreen(*Scene, EVormekIntroStage::ServerSelect, {}, -1);
	EXPECT_TRUE(Scene->AuraLight->IsVisible());

	std::vector<FVormekCharacterSummary> Characters(5);
	for (int32 Index = 0; Index < 5; ++Index)
	{
		Characters[Index].CharacterId = 100 + Index;
		Characters[Index].ClassId = Index;
		Characters[Index].WornItems = {5000 + Index};
		// Face carries the character's index, which lets the checks below read from a preview
		// which character stands on a pad.
		Characters[Index].Face = Index;
	}
	EXPECT_TRUE(VormekIntroFrontEnd::ShowStage(*Scene, EVormekIntroStage::CharacterSelect, HallStage));
	const std::array<int32, 3> Pads =
		VormekIntroFrontEnd::SyncOtherScreen(*Scene, EVormekIntroStage::CharacterSelect, Characters, 3);
	// The selected character 3 takes the middle pad with its neighbours at its sides: 2, 3, 4.
	EXPECT_EQ(Pads, (std::array<int32, 3>{2, 3, 4}));
	EXPECT_FALSE(Scene->AuraLight->IsVisible());
	ASSERT_NE(Scene->GetPreviewForPad(2), nullptr);
	EXPECT_TRUE(Scene->GetPreviewForPad(2)->GetRootComponent()->GetRelativeLocation().Equals(
		VormekIntroScene::GetSelectionPadPositions()[2]));
	EXPECT_EQ(Scene->GetPreviewForPad(1)->Face, 3);
	EXPECT_EQ(Scene->GetPreviewForPad(0)->Face, 2);

	// Takes the character count and the selected index. Of five characters, index 3 stands on pad
	// 1, so that pad gets the focus.
	VormekIntroFrontEnd::FocusCharacter(*Scene, 5, 3);
	EXPECT_EQ(Scene->FocusedPad, 1);
	// Synced again after the focus change, then given time to glide and turn before the checks.
	VormekIntroFrontEnd::SyncOtherScreen(*Scene, EVormekIntroStage::CharacterSelect, Characters, 3);
	Run(3.0f);
	EXPECT_LT(FVector::Dist(Scene->Camera->GetRelativeLocation(), Scene->CameraTargetLocation), 0.01);
	EXPECT_NEAR(Scene->PadYaw[1], -30.0f, 0.01f);
	VormekIntroFrontEnd::ClearFocus(*Scene);
	EXPECT_EQ(Scene->FocusedPad, -1);

	EXPECT_TRUE(VormekIntroFrontEnd::ShowStage(*Scene, EVormekIntroStage::CharacterCreate, HallStage));
	VormekIntroFrontEnd::SyncCreateScreen(*Scene, 7, 2, 0, 45.0, false);
	EXPECT_EQ(Scene->GetPreviewForPad(1), nullptr);
	ASSERT_TRUE(Scene->CharacterPreview.IsValid());
	EXPECT_EQ(Scene->CharacterPreview.Get()->Hair, 1);
	// The preview's yaw is the 45 degrees passed in plus a fixed 70.
	EXPECT_NEAR(Scene->CharacterPreview.Get()->GetRootComponent()->GetRelativeRotation().Yaw, 45.0 + 70.0, 1e-9);
	EXPECT_TRUE(VormekIntroFrontEnd::ShowStage(*Scene, EVormekIntroStage::Login, HallStage));
	// Going back to the login hides the created character but keeps the actor, so the pointer is
	// still good to read.
	EXPECT_TRUE(Scene->CharacterPreview.Get()->IsHidden());
}

TEST_F(FIntroSceneFixture, TheHallCameraOverrideNeedsThreeNumbers)
{
	WriteHallList();
	// Environment variables belong to the process, so the old value is kept and put back at the
	// end.
	const std::string Saved = FPlatformMisc::GetEnvironmentVariable("VORMEK_HALL_CAM");
	FPlatformMisc::SetEnvironmentVar("VORMEK_HALL_CAM", "10,20");
	// Two numbers are too few: the override is ignored as a whole and the normal base location
	// stays.
	Scene->BuildHall(1.0f);
	EXPECT_TRUE(Scene->CameraBaseLocation.Equals(FVector(0.0, -600.0, 210.0)));
	FPlatformMisc::SetEnvironmentVar("VORMEK_HALL_CAM", "10, 20,30");
	Scene->BuildHall(1.0f);
	EXPECT_TRUE(Scene->CameraBaseLocation.Equals(FVector(10.0, 20.0, 30.0)));
	// With yaw and pitch 0 the look-at point lies 1000 units along x from the camera: 10 + 1000 =
	// 1010.
	EXPECT_TRUE(Scene->CameraBaseLookAt.Equals(FVector(1010.0, 20.0, 30.0), 1e-6)) << "yaw and pitch read as 0";
	FPlatformMisc::SetEnvironmentVar("VORMEK_HALL_CAM", Saved);
}

TEST_F(FIntroSceneFixture, TheSingleMeshToolsFrameAMeshAndBuildTheLavaDisc)
{
	FScopedLogCapture Log(ELogVerbosity::Warning);
	Scene->ShowSceneMesh("SM_UnitHall_NotThere", 1.0f);
	EXPECT_EQ(Log.Messages(),
		std::vector<std::string>{
			"Cenario de entrada ausente: /Game/Generated/SM_UnitHall_NotThere.SM_UnitHall_NotThere"});
	EXPECT_FALSE(Scene->bSceneActive);

	Scene->ShowSceneMesh("SM_UnitHall_floor", 2.0f);
	ASSERT_TRUE(Scene->bSceneActive);
	EXPECT_TRUE(Scene->Mesh->IsVisible());
	// At scale 2 the mesh is 200 x 200 x 600. Moving it by -100 in x and y centres it on the
	// origin, and its foot stays at height 0.
	EXPECT_TRUE(Scene->Mesh->GetRelativeLocation().Equals(FVector(-100.0, -100.0, 0.0)));
	// 600 high: the camera stands 1170 in front at 312.
	EXPECT_TRUE(Scene->CameraBaseLocation.Equals(FVector(0.0, -1170.0, 312.0), 1e-6));

	Scene->BuildLavaDisc(5.0f, 300.0f);
	const FProcMeshSection* Disc = Scene->LavaMesh->GetProcMeshSection(0);
	ASSERT_NE(Disc, nullptr);
	// One centre vertex and 18 rings of 64 make 1 + 18 * 64 = 1153.
	EXPECT_EQ(Disc->Vertices.size(), 1153u);
	// The innermost ring is a fan of 64 triangles and each of the other 17 has 64 quads of two: 64
	// + 17 * 128 = 2240, with three indices each.
	EXPECT_EQ(Disc->Triangles.size(), 2240u * 3u);
	// The highest index is the last vertex, so no triangle points past the array.
	EXPECT_EQ(*std::max_element(Disc->Triangles.begin(), Disc->Triangles.end()), 1152);
	// Index 64 * 18 = 1152 is the last vertex of the outer ring: full radius 300, at 63/64 of a
	// turn, at height 5.
	EXPECT_TRUE(Disc->Vertices[64 * 18].Equals(
		FVector(300.0 * std::cos(2.0 * UE_DOUBLE_PI * 63 / 64), 300.0 * std::sin(2.0 * UE_DOUBLE_PI * 63 / 64), 5.0)));
	EXPECT_EQ(Disc->VertexColors[0], FColor(255, 230, 80, 255));
	EXPECT_NE(Scene->LavaMesh->GetMaterial(0), nullptr) << "the vertex-colour material stands in";
}
