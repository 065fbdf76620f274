/*
 * Tests the character models shown behind the front end, from a single preview actor up to clicks
 * on the drawn screen. The fixture swaps process-wide state (project folder, rig folder, clock,
 * armor and appearance functions) for its own in SetUp and puts it back in TearDown. The tests
 * write small JSON rigs to disk, ask a preview, the intro scene or the HUD for them, then read the
 * actors' state, the recorded dressing calls and the recorded canvas items. A frame has to be
 * drawn before its items, pad boxes or scene can be checked, because drawing is what fills them.
 */
#include "Entry/VormekIntroScene.h"
#include "Entry/VormekPreviewCharacter.h"
#include "Entry/VormekPreviewLook.h"
#include "Hud/VormekHUD.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Canvas/Font.h"
#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Render/RenderMath.h"
#include "Render/SceneRenderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <unistd.h>

namespace
{
// Rigs written into a folder of the test's own (a loaded asset stays for the process), on a clock
// the test sets.
struct FCharacterPreviewFixture : ::testing::Test
{
	void SetUp() override
	{
		// The process id and the test name together keep test processes that run side by side out
		// of each other's folders.
		Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
			(std::string("CharacterPreview-") + std::to_string(::getpid()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::create_directories(Project / "Content");
		// The engine font lives in the project too: load it before moving the project.
		ASSERT_NE(AVormekHUD::GetHudFont(), nullptr);
		FPaths::SetProjectDirOverride(Project.string());
		// Relative to the content folder: WriteRig joins it to Project/Content on disk, while the
		// preview gets the same folder as a /Game/ path. The two must stay in step or no rig is
		// found.
		RigFolder = std::string("PreviewTests/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
		VormekPreview::OverrideRigFolder("/Game/" + RigFolder);
		// The clock and the two functions below capture this fixture, so they must be replaced
		// before it is destroyed; TearDown does that.
		FPlatformTime::SetSecondsOverride([this] { return Now; });
		SavedArmor = VormekPreviewLook::GetArmorFunction();
		SavedAppearance = VormekPreviewLook::GetAppearanceFunction();
		VormekPreviewLook::SetArmorFunction(
			[this](USkeletalMeshComponent*, const std::string& Tribe, const std::vector<int32>& Items)
			{ ArmorCalls.emplace_back(Tribe, Items); });
		VormekPreviewLook::SetAppearanceFunction([this](USkeletalMeshComponent*, int32 Tribe, int32 Face, int32 Hair)
			{ AppearanceCalls.emplace_back(Tribe, Face, Hair); });
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		// Spawned after the functions are swapped, so that every dressing call this preview makes
		// is recorded.
		Preview = World->SpawnActor<AVormekCharacterPreview>();
	}
	void TearDown() override
	{
		// The world goes first, while the overrides still stand, so whatever its actors do as they
		// end still meets the test's clock and functions.
		World->DestroyWorld(false);
		VormekPreviewLook::SetArmorFunction(SavedArmor);
		VormekPreviewLook::SetAppearanceFunction(SavedAppearance);
		FPlatformTime::SetSecondsOverride(nullptr);
		VormekPreview::OverrideRigFolder("");
		FPaths::SetProjectDirOverride("");
		// With an error code, remove_all reports a failure instead of throwing, so a file that
		// can't be deleted does not fail the test.
		std::error_code Ignored;
		std::filesystem::remove_all(Project, Ignored);
	}

	VormekPreviewLook::FArmorFunction SavedArmor;
	VormekPreviewLook::FAppearanceFunction SavedAppearance;

	// A rig of the tribe with the given bounds, its skeleton and its standing clip.
	void WriteRig(int32 Tribe, const FVector& Min, const FVector& Max)
	{
		// For tribe 6 this writes SKEL_Gandharva, SK_PC_Gandharva and SK_PC_GandharvaSTD into the
		// folder Gandharva. Mesh and clip name the same skeleton path.
		const std::string Name = GetName(Tribe);
		const std::filesystem::path Folder = Project / "Content" / RigFolder / Name;
		std::filesystem::create_directories(Folder);
		const std::string Skeleton = Printf("/Game/%s/%s/SKEL_%s.SKEL_%s", RigFolder, Name, Name, Name);
		Save(Folder / ("SKEL_" + Name + ".json"), R"({"class":"Skeleton","bones":[{"name":"root"}]})");
		Save(Folder / ("SK_PC_" + Name + ".json"),
			Printf(R"({"class":"SkeletalMesh","skeleton":"%s","bounds":{"min":[%f,%f,%f],"max":[%f,%f,%f]},)"
				   R"("materials":[{"slot":"M_Body_up"},{"slot":"A_Chest"}]})",
				Skeleton, Min.X, Min.Y, Min.Z, Max.X, Max.Y, Max.Z));
		Save(Folder / ("SK_PC_" + Name + "STD.json"),
			Printf(R"({"class":"AnimSequence","skeleton":"%s","length":1.5})", Skeleton));
	}
	static std::string GetName(int32 Tribe)
	{
		// The position is the tribe number, 0 to 7, and is not range-checked. The names are also
		// what the armor function receives, as the test for tribe 5 expects "Rakshasa".
		static const char* const Names[] = {
			"Naga", "Asura", "Yaksa", "Deva", "Kimnara", "Rakshasa", "Gandharva", "Garuda"};
		return Names[Tribe];
	}
	static void Save(const std::filesystem::path& File, const std::string& Text)
	{
		// A failed ASSERT returns from this function only: the test is marked as failed, but its
		// caller carries on.
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, File.string()));
	}
	// The HUD's frame drawn on a 1024x768 canvas, into Recorder.
	void DrawHudFrame(AVormekHUD* Hud)
	{
		// Without the reset, items of earlier frames would stay in and the tile counts and label
		// searches below would include them.
		Recorder.Reset();
		Canvas.Init(1024, 768, &Recorder);
		Hud->PostRender(&Canvas);
	}
	static bool RigIsLoaded(int32 Tribe)
	{
		// Loads past the preview, so that the check neither starts a preview's pause nor sets its
		// FailedTribe.
		return LoadObject<USkeletalMesh>(nullptr, VormekPreview::GetRigPath(Tribe), nullptr, LOAD_Quiet) != nullptr;
	}

	std::filesystem::path Project;
	// A folder of rigs of each test's own.
	std::string RigFolder;
	// Seconds. Time stands still unless a test adds to it, so pauses are exact and nothing sleeps.
	double Now = 100.0;
	std::vector<std::pair<std::string, std::vector<int32>>> ArmorCalls;
	std::vector<std::tuple<int32, int32, int32>> AppearanceCalls;
	UWorld* World = nullptr;
	AVormekCharacterPreview* Preview = nullptr;
	FCanvasRecorder Recorder;
	UCanvas Canvas;
};
} // namespace

TEST_F(FCharacterPreviewFixture, AMissingRigIsAskedForAgainOnlyAfterThePauseAndThenFitsTheModel)
{
	// Guards the premise: a rig loaded earlier in this process would stay loaded and the first
	// request would succeed.
	ASSERT_FALSE(RigIsLoaded(6));
	FScopedLogCapture Log(ELogVerbosity::Warning);
	EXPECT_FALSE(Preview->GetActorEnableCollision());
	Preview->SetPreviewVisible(true);
	// The failed request starts the pause, remembers the tribe and logs the one warning checked
	// below.
	EXPECT_FALSE(Preview->ShowCharacter(6, {}));
	EXPECT_TRUE(Preview->IsHidden());
	EXPECT_EQ(Preview->FailedTribe, 6);
	ASSERT_EQ(
		Log.Messages(), std::vector<std::string>{"Character preview unavailable: " + VormekPreview::GetRigPath(6)});

	// Still missing after the pause, then there but damaged: asked for after each pause by this
	// preview and a second one, it stays hidden and the file is named once more only, by the
	// loader, when the damaged file appears.
	AVormekCharacterPreview* Other = World->SpawnActor<AVormekCharacterPreview>();
	Other->SetPreviewVisible(true);
	for (int32 Pause = 0; Pause < 4; ++Pause)
	{
		// Passes 0 and 1 find no file and passes 2 and 3 a damaged one, so the expected line
		// counts are 1, 1, 2, 2.
		if (Pause == 2)
		{
			const std::filesystem::path Rig = Project / "Content" / RigFolder / "Gandharva/SK_PC_Gandharva.json";
			std::filesystem::create_directories(Rig.parent_path());
			// The length is given because the text holds a zero byte, where a plain C string would
			// end: 24 readable characters, the zero and one byte that is not valid UTF-8 make 26.
			Save(Rig, std::string("{\"class\":\"SkeletalMesh\",\0\x91", 26));
		}
		Now += 2.0;
		EXPECT_FALSE(Preview->ShowCharacter(6, {}));
		// The second preview asks at the same moment and must not add a line of its own; the count
		// below covers both.
		EXPECT_FALSE(Other->ShowCharacter(6, {}));
		EXPECT_TRUE(Preview->IsHidden());
		EXPECT_TRUE(Other->IsHidden());
		EXPECT_EQ(Log.Lines.size(), Pause < 2 ? 1u : 2u) << Pause;
	}

	// Restored on disk: still not asked for before the pause ends, whatever the front end asks.
	WriteRig(6, FVector(-60.0, -20.0, -211.0), FVector(60.0, 20.0, 211.0));
	// The last refusal was at 108.0, so 109.9 is still inside the two-second pause and the 0.1
	// added further down ends it.
	Now += 1.9;
	EXPECT_FALSE(Preview->ShowCharacter(6, {}));
	EXPECT_EQ(Log.Lines.size(), 2u) << "a gated request loads nothing and logs nothing";
	Now += 0.1;
	ASSERT_TRUE(Preview->ShowCharacter(6, {}));
	EXPECT_FALSE(Preview->IsHidden());
	// -1 stands for no failed tribe; success clears the 6 set by the first failure.
	EXPECT_EQ(Preview->FailedTribe, -1);
	EXPECT_NE(Preview->Body->GetPlayingAnimation(), nullptr);
	EXPECT_TRUE(Preview->Body->IsLooping());
	// 422 high: halved to 211; the lowest point stands at the actor.
	EXPECT_TRUE(Preview->Body->GetRelativeScale3D().Equals(FVector(0.5)));
	// The lowest point, -211, becomes -105.5 at half scale, so the body is raised by 105.5.
	EXPECT_NEAR(Preview->Body->GetRelativeLocation().Z, 211.0 * 0.5, 1e-9);
	EXPECT_NEAR(Preview->Body->GetComponentBounds().Min.Z, 0.0, 1e-6);
}

TEST_F(FCharacterPreviewFixture, TheSameTribeRedressesWithoutReloadingAndAnInvalidTribeDropsTheModel)
{
	WriteRig(5, FVector(-30.0, -20.0, 0.0), FVector(30.0, 20.0, 150.0));
	// Face and hair start at 1, so 0 and -3 both become 1. No tribe is shown yet, which is why the
	// first recorded appearance call carries tribe -1.
	Preview->SetFaceHair(0, -3);
	EXPECT_EQ(Preview->Face, 1);
	EXPECT_EQ(Preview->Hair, 1);
	ASSERT_TRUE(Preview->ShowCharacter(5, {}));
	EXPECT_TRUE(Preview->IsHidden()) << "shown only once the owner wants it";
	EXPECT_TRUE(Preview->Body->GetRelativeScale3D().Equals(FVector(1.0))) << "small models are never enlarged";
	USkeletalMesh* Rig = Preview->Body->GetSkeletalMeshAsset();
	EXPECT_EQ(ArmorCalls.size(), 1u);

	// The first show made call 1, this one makes call 2, its repeat none, and the empty list call
	// 3, which takes the armor off again.
	EXPECT_TRUE(Preview->ShowCharacter(5, {5026}));
	EXPECT_TRUE(Preview->ShowCharacter(5, {5026}));
	EXPECT_TRUE(Preview->ShowCharacter(5, {}));
	ASSERT_EQ(ArmorCalls.size(), 3u) << "the same list twice does nothing";
	EXPECT_EQ(ArmorCalls[1], std::make_pair(std::string("Rakshasa"), std::vector<int32>{5026}));
	EXPECT_TRUE(ArmorCalls[2].second.empty());
	EXPECT_EQ(Preview->Body->GetSkeletalMeshAsset(), Rig);
	Preview->SetFaceHair(2, 3);
	// Changing armor adds no appearance call: the three come from SetFaceHair without a tribe,
	// from putting on the rig, and from the second SetFaceHair.
	EXPECT_EQ(AppearanceCalls, (std::vector<std::tuple<int32, int32, int32>>{{-1, 1, 1}, {5, 1, 1}, {5, 2, 3}}));

	// The values just outside the valid range of 0 to 7.
	for (const int32 Invalid : {8, -1})
	{
		EXPECT_FALSE(Preview->ShowCharacter(Invalid, {}));
		EXPECT_EQ(Preview->Body->GetSkeletalMeshAsset(), nullptr);
		EXPECT_TRUE(Preview->IsHidden());
		// The wish to be visible is kept while there is no model, so the next valid tribe appears
		// without a second call. The clock has not moved either: an invalid tribe does not hold
		// back a valid one.
		Preview->SetPreviewVisible(true);
		EXPECT_TRUE(Preview->IsHidden()) << "nothing to show";
		EXPECT_TRUE(Preview->ShowCharacter(5, {}));
		EXPECT_FALSE(Preview->IsHidden());
	}
}

TEST_F(FCharacterPreviewFixture, TheCreationPreviewIsReusedOnPadZeroAndLitOnItsOwnChannel)
{
	WriteRig(4, FVector(-30.0, -20.0, 0.0), FVector(30.0, 20.0, 180.0));
	AVormekIntroScene* Scene = World->SpawnActor<AVormekIntroScene>();
	Scene->UpdateCharacterPreview(4, true, {});
	EXPECT_FALSE(Scene->CharacterPreview.IsValid()) << "no character stage yet";

	// True enters the creation stage and false, further down, the selection stage. Until one is
	// entered, UpdateCharacterPreview creates nothing.
	Scene->EnterCharacterStage(true);
	Scene->UpdateCharacterPreview(4, true, {});
	AVormekCharacterPreview* Creation = Scene->CharacterPreview.Get();
	ASSERT_NE(Creation, nullptr);
	EXPECT_FALSE(Creation->IsHidden());
	EXPECT_EQ(Creation->GetAttachParentActor(), Scene);
	// Only the second channel is on, so lights on the first do not reach the model.
	EXPECT_EQ(Creation->Body->LightingChannels, (std::array<bool, 3>{false, true, false}));
	EXPECT_TRUE(Creation->GetRootComponent()->GetRelativeLocation().Equals(FVector(205.0, -60.0, 106.4)));
	Scene->SetCreationAppearance(3, 4);
	EXPECT_EQ(Creation->Face, 3);

	// The close-up stands 190 preview units from the model instead of 570.
	Scene->UpdateCamera(0.0, true);
	const double Near = FVector::Dist(Scene->Camera->GetRelativeLocation(), Scene->PreviewLocation);
	Scene->UpdateCamera(0.0, false);
	const double Far = FVector::Dist(Scene->Camera->GetRelativeLocation(), Scene->PreviewLocation);
	// 190 against 570 is a third, so asking for less than half leaves room for the camera's
	// offsets.
	EXPECT_LT(Near, Far / 2.0);

	Scene->EnterCharacterStage(false);
	EXPECT_TRUE(Creation->IsHidden());
	Scene->UpdatePadPreviews({}, {});
	EXPECT_TRUE(Scene->PadPreviews.empty()) << "an account without characters shows nobody";
	// The first list holds a tribe for each pad and the second the items worn there. Two entries
	// leave pad 2 empty, and pad 0 takes over the creation preview instead of spawning another
	// actor.
	Scene->UpdatePadPreviews({4, 4}, {{}, {5026}});
	EXPECT_EQ(Scene->GetPreviewForPad(0), Creation);
	ASSERT_NE(Scene->GetPreviewForPad(1), nullptr);
	EXPECT_EQ(Scene->GetPreviewForPad(2), nullptr);
	EXPECT_EQ(Scene->GetPreviewForPad(1)->WornItems, std::vector<int32>{5026});
	EXPECT_TRUE(Scene->GetPreviewForPad(1)->GetRootComponent()->GetRelativeLocation().Equals(
		VormekIntroScene::GetSelectionPadPositions()[1]));

	Scene->Destroy();
	EXPECT_TRUE(Creation->IsActorBeingDestroyed()) << "the scene's end of play takes its preview along";
}

TEST_F(FCharacterPreviewFixture, TheFrontEndFrameDrivesTheIntroSceneAndItsPads)
{
	WriteRig(4, FVector(-30.0, -20.0, 0.0), FVector(30.0, 20.0, 180.0));
	const std::string SavedCommandLine = FCommandLine::Get();
	// Cleared so that switches given to the test program cannot steer the front end; the old line
	// is put back at the end.
	FCommandLine::Set("");
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->SetViewportSize(1024, 768);
	Controller->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Hud = Controller->GetHUD<AVormekHUD>();
	ASSERT_NE(Hud, nullptr);
	const auto DrawFrame = [&]
	{
		DrawHudFrame(Hud);
	};

	DrawFrame();
	AVormekIntroScene* Scene = Cast<AVormekIntroScene>(Controller->GetViewTarget());
	ASSERT_NE(Scene, nullptr) << "the registered scene is the view behind the front end";
	EXPECT_FALSE(Scene->bCharacterStage);

	FVormekAccountClient& F = Hud->FrontEnd;
	// The account's state is filled in directly, so no login or server is involved. Faces 2, 3 and
	// 4 differ so that a mix-up between pads would show.
	F.Characters.resize(3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		F.Characters[size_t(Index)].CharacterId = 10 + Index;
		F.Characters[size_t(Index)].ClassId = 4;
		F.Characters[size_t(Index)].Face = 2 + Index;
		F.Characters[size_t(Index)].Hair = 3;
		F.Characters[size_t(Index)].Name = Printf("Kim%d", Index);
	}
	F.Characters[1].WornItems = {5026};
	F.SelectedIndex = 0;
	F.Screen = EVormekIntroScreen::CharacterSelect;
	DrawFrame();
	// The recorder is reset with each frame, so the labels read below belong to this second one.
	DrawFrame();
	EXPECT_TRUE(Scene->bCharacterStage);
	EXPECT_FALSE(Scene->bCreationStage);
	ASSERT_NE(Scene->GetPreviewForPad(2), nullptr);
	EXPECT_EQ(Scene->GetPreviewForPad(1)->WornItems, std::vector<int32>{5026});
	EXPECT_EQ(Scene->GetPreviewForPad(2)->Face, 4) << "each pad wears its character's face";
	// Tribe 4, face 4, hair 3: the third character, whose look must have reached the appearance
	// function and not only the preview's fields.
	EXPECT_NE(
		std::find(AppearanceCalls.begin(), AppearanceCalls.end(), std::make_tuple(4, 4, 3)), AppearanceCalls.end());
	ASSERT_EQ(F.PadCharacterIndices, (std::array<int32, 3>{0, 1, 2}));
	// A backing is an untextured black tile at 0.7 opacity; text items and textured tiles do not
	// match.
	const auto IsBacking = [&](int32 Index)
	{
		const FCanvasTileItem* Tile = Recorder.Get<FCanvasTileItem>(Index);
		return Tile != nullptr && Tile->Texture == nullptr && Tile->Color == FLinearColor(0.0f, 0.0f, 0.0f, 0.7f);
	};
	// Each pad's name, centred 16 units above the top of its model's box.
	for (size_t Pad = 0; Pad < 3; ++Pad)
	{
		SCOPED_TRACE(Pad);
		const FVormekHudRect& PadBox = F.PadScreenBoxes[Pad];
		const std::string Name = Printf("Kim%d", int32(Pad));
		const FCanvasTextItem* Label = nullptr;
		for (int32 Index = 0; Index < Recorder.Num() && !Label; ++Index)
		{
			const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index);
			Label = Text && Text->Text == Name ? Text : nullptr;
		}
		ASSERT_NE(Label, nullptr);
		float Width = 0.0f;
		float Height = 0.0f;
		AVormekHUD::GetHudFont()->GetStringSize(Name, Width, Height);
		// GetStringSize measures at full scale while the label is drawn at 0.7, so half its drawn
		// width is Width * 0.7 / 2.
		EXPECT_NEAR(Label->Position.X + Width * 0.7f / 2.0f, PadBox.X + PadBox.W / 2.0, 0.01);
		EXPECT_NEAR(Label->Position.Y, PadBox.Y - 16.0, 0.01);
		EXPECT_NEAR(Label->Scale.X, 0.7, 1e-6);
		EXPECT_EQ(Label->Color, FLinearColor::White);
	}

	// A click on the middle of pad 2's model selects its character and turns the camera to it.
	const FVormekHudRect Box = F.PadScreenBoxes[2];
	Hud->HandleCharacterSelectClick(FVector2D(Box.X + Box.W / 2.0, Box.Y + Box.H / 2.0), 1.0f, FVector2D(), 1024.0f);
	EXPECT_EQ(F.SelectedIndex, 2);
	EXPECT_EQ(Scene->FocusedPad, 2);
	// Its information panel: a dark tile under each value and each chakra caption (a framed box is
	// a fill and four edges).
	DrawFrame();
	int32 PanelBackings = 0;
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		PanelBackings += IsBacking(Index) ? 1 : 0;
	}
	// Eleven boxes of five tiles each, 55 in all. A value or caption added to the panel changes
	// this count.
	EXPECT_EQ(PanelBackings, 11 * 5);

	F.CreateClassId = 4;
	F.Screen = EVormekIntroScreen::CharacterCreate;
	DrawFrame();
	EXPECT_TRUE(Scene->bCreationStage);
	EXPECT_FALSE(Scene->CharacterPreview->IsHidden());
	// The create screen's captions in the panel's ink, its dark backing tiles, and the tribe's
	// description wrapped over its 94-unit box.
	std::vector<std::string> Captions;
	bool bWrapped = false;
	int32 Backings = 0;
	for (int32 Index = 0; Index < Recorder.Num(); ++Index)
	{
		if (const FCanvasTextItem* Text = Recorder.Get<FCanvasTextItem>(Index))
		{
			// Only near-black text counts as a caption, which leaves out white text such as the
			// pad names.
			if (Text->Color.R < 0.1f && Text->Color.G < 0.1f && Text->Color.B < 0.1f)
			{
				Captions.push_back(Text->Text);
			}
			// A line break inside a text that names the tribe shows that the description was
			// wrapped.
			bWrapped = bWrapped ||
				(Text->Text.find('\n') != std::string::npos && Text->Text.find("Kimnara") != std::string::npos);
		}
		else if (IsBacking(Index))
		{
			++Backings;
		}
	}
	// Compared as a list, so the order in which the captions are drawn matters too.
	EXPECT_EQ(Captions, (std::vector<std::string>{"Tribo", "Explicacao", "Nome", "Chakra", "Face", "Cabelo"}));
	EXPECT_TRUE(bWrapped);
	// Each framed box draws its fill and four edges in the tile colour: 17 boxes.
	EXPECT_EQ(Backings, 17 * 5);
	FCommandLine::Set(SavedCommandLine);
}

TEST_F(FCharacterPreviewFixture, AClickWhereAPadsModelIsDrawnSelectsItAt1024x768)
{
	// The player's viewport is 1024x768 before the entry world's controller exists, as at start.
	WriteRig(4, FVector(-30.0, -20.0, 0.0), FVector(30.0, 20.0, 180.0));
	const std::string SavedCommandLine = FCommandLine::Get();
	FCommandLine::Set("");
	// The root set keeps the instance from being garbage collected during the test; it is taken
	// out again at the end.
	UGameInstance* Instance =
		NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
	UGameViewportClient* Viewport = NewObject<UGameViewportClient>(Instance);
	Viewport->Init(Instance);
	Viewport->SetViewportSize(FVector2D(1024.0, 768.0));
	// Set before the controller is spawned, so that the size comes from the game viewport and not
	// from a SetViewportSize call on the controller, as in the test above.
	World->SetGameInstance(Instance);
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Hud = Controller->GetHUD<AVormekHUD>();
	ASSERT_NE(Hud, nullptr);
	const auto DrawFrame = [&]
	{
		DrawHudFrame(Hud);
	};
	FVormekAccountClient& F = Hud->FrontEnd;
	F.Characters.resize(3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		F.Characters[size_t(Index)].CharacterId = 10 + Index;
		F.Characters[size_t(Index)].ClassId = 4;
	}
	// The middle character starts selected, so the clicks on pads 2 and 0 each have to change the
	// selection.
	F.SelectedIndex = 1;
	F.Screen = EVormekIntroScreen::CharacterSelect;
	DrawFrame();
	DrawFrame();
	const AVormekIntroScene* Scene = Cast<AVormekIntroScene>(Controller->GetViewTarget());
	ASSERT_NE(Scene, nullptr);

	// Where the renderer draws a pad's model in the 1024x768 view: a click there picks it.
	FSceneView View;
	ASSERT_TRUE(FSceneRenderer::GetPlayerView(World, 1024, 768, View));
	// The view matrix is applied first and the projection second. The aspect ratio must match the
	// canvas, or the computed pixels drift sideways from the drawn model.
	const FMatrix44f ViewProjection = FMatrix44f::Perspective(View.FieldOfView, 1024.0f / 768.0f, 10.0f, 100000.0f) *
		FMatrix44f::LookFrom(View.Location, View.Rotation);
	for (const int32 Pad : {2, 0})
	{
		const AActor* Model = Scene->GetPreviewForPad(Pad);
		ASSERT_NE(Model, nullptr);
		const FVector Drawn = ViewProjection.TransformPosition(Model->GetComponentsBoundingBox(true).GetCenter());
		// Turns the -1 to 1 range into pixels, with Y flipped because screen rows grow downwards:
		// (0, 0) gives (512, 384) and (0.5, 0.5) gives (768, 192).
		const FVector2D Pixel((Drawn.X + 1.0) * 512.0, (1.0 - Drawn.Y) * 384.0);
		Hud->HandleCharacterSelectClick(Pixel, 1.0f, FVector2D(), 1024.0f);
		EXPECT_EQ(F.SelectedIndex, F.PadCharacterIndices[size_t(Pad)])
			<< "pad " << Pad << " drawn at " << Pixel.X << "," << Pixel.Y;
		EXPECT_TRUE(F.bInfoPanelOpen);
		// Closed again, so that the next click has to open the panel itself.
		F.bInfoPanelOpen = false;
		DrawFrame();
	}
	// The world lets go of the instance before it is released, because TearDown destroys the world
	// only afterwards.
	World->SetGameInstance(nullptr);
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	FCommandLine::Set(SavedCommandLine);
}
