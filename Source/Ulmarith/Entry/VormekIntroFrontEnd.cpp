/*
 * Drives the intro hall actor behind the front end: spawns it, switches its stages and feeds it
 * the characters to show. The functions in VormekIntroFrontEnd work on a scene passed in by the
 * caller, while FIntroFrontEndScene wraps one scene behind the IVormekFrontEndScene interface and
 * reuses several of them. A stage is entered first and then synced with the class, equipment, face
 * and hair values for the screen. The initializer at the end registers the factory and the preview
 * look functions.
 */
#include "Entry/VormekIntroFrontEnd.h"

#include "Entry/VormekCharacterSummary.h"
#include "Entry/VormekFrontEndScene.h"
#include "Entry/VormekIntroScene.h"
#include "Entry/VormekPreviewCharacter.h"
#include "Entry/VormekPreviewLook.h"
#include "Presentation/VormekCharacterLook.h"

#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <algorithm>

// The names double as the record of the current stage that ShowStage compares. A value outside the
// enum gives an empty string.
const char* VormekIntroFrontEnd::GetStageName(EVormekIntroStage Stage)
{
	switch (Stage)
	{
		case EVormekIntroStage::Login:
			return "HALL_INTRO";
		case EVormekIntroStage::ServerSelect:
			return "HALL_SERVER";
		case EVormekIntroStage::CharacterSelect:
			return "CHARACTER_SELECT";
		case EVormekIntroStage::CharacterCreate:
			return "CHARACTER_CREATE";
	}
	return "";
}

// bOutViewTargetSet is true only when the scene spawned, has a camera and a controller was given.
// A scene without a camera is still returned, so callers must look at the flag and the pointer
// separately.
AVormekIntroScene* VormekIntroFrontEnd::SpawnIntroScene(
	UWorld* World, APlayerController* Controller, bool& bOutViewTargetSet)
{
	bOutViewTargetSet = false;
	if (!World)
	{
		return nullptr;
	}
	FActorSpawnParameters Parameters;
	// Keeps geometry already at the origin from blocking the spawn.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVormekIntroScene* Scene = World->SpawnActor<AVormekIntroScene>(FVector(), FRotator(), Parameters);
	if (Scene && Scene->Camera && Controller)
	{
		Controller->SetViewTargetWithBlend(Scene, 0.0f);
		bOutViewTargetSet = true;
	}
	return Scene;
}

// Returns true only when the stage changed. InOutHallStage is the caller's memory between calls;
// starting it empty makes the first call for a known stage switch.
bool VormekIntroFrontEnd::ShowStage(AVormekIntroScene& Scene, EVormekIntroStage Stage, std::string& InOutHallStage)
{
	const std::string Name = GetStageName(Stage);
	// Lets a caller ask for the same stage repeatedly without building it again.
	if (Name == InOutHallStage)
	{
		return false;
	}
	switch (Stage)
	{
		case EVormekIntroStage::Login:
			Scene.BuildHall(1.0f);
			break;
		case EVormekIntroStage::ServerSelect:
			Scene.EnterServerStage();
			break;
		// Selection and creation share one entry point; the flag tells them apart, true being
		// creation.
		case EVormekIntroStage::CharacterSelect:
			Scene.EnterCharacterStage(false);
			break;
		case EVormekIntroStage::CharacterCreate:
			Scene.EnterCharacterStage(true);
			break;
	}
	InOutHallStage = Name;
	return true;
}

void VormekIntroFrontEnd::SyncCreateScreen(
	AVormekIntroScene& Scene, int32 ClassId, int32 Face, int32 Hair, double CameraYaw, bool bCloseUp)
{
	// The class goes in before its face and hair, so the appearance is applied to the tribe now
	// shown. The empty list means the creation model wears no items.
	Scene.UpdateCharacterPreview(ClassId, true, {});
	Scene.SetCreationAppearance(Face, Hair);
	Scene.UpdateCamera(CameraYaw, bCloseUp);
	Scene.SetAuraLightVisible(false);
}

// Returns which character stands on which pad as indices into Characters, with -1 for an empty
// pad. Away from character select all three stay -1 and the pads are not updated.
std::array<int32, 3> VormekIntroFrontEnd::SyncOtherScreen(AVormekIntroScene& Scene, EVormekIntroStage Stage,
	const std::vector<FVormekCharacterSummary>& Characters, int32 SelectedIndex)
{
	std::array<int32, 3> PadCharacters{-1, -1, -1};
	// The sign is tested before the cast to size_t, and the result guards each
	// Characters[SelectedIndex] below, so -1 or an index left over from a longer list selects
	// nobody.
	const bool bSelected = SelectedIndex >= 0 && size_t(SelectedIndex) < Characters.size();
	const bool bSelectScreen = Stage == EVormekIntroStage::CharacterSelect;
	// A named list, not a temporary, lets the conditional below yield a reference to either list
	// without copying the worn items.
	static const std::vector<int32> NoItems;
	Scene.UpdateCharacterPreview(bSelected ? Characters[SelectedIndex].ClassId : 0, bSelectScreen && bSelected,
		bSelected ? Characters[SelectedIndex].WornItems : NoItems);
	if (bSelectScreen)
	{
		// Holds indices into Characters, one per pad. There must be no more than three, since the
		// pad number also indexes PadCharacters.
		const std::vector<int32> Visible =
			VormekIntroScene::GetVisiblePadIndices(int32(Characters.size()), SelectedIndex);
		std::vector<int32> Tribes;
		std::vector<std::vector<int32>> WornItems;
		for (size_t Pad = 0; Pad < Visible.size(); ++Pad)
		{
			const FVormekCharacterSummary& Entry = Characters[Visible[Pad]];
			PadCharacters[Pad] = Visible[Pad];
			Tribes.push_back(Entry.ClassId);
			WornItems.push_back(Entry.WornItems);
		}
		Scene.UpdatePadPreviews(Tribes, WornItems);
		// A second pass, because the previews have to be updated for their tribes before face and
		// hair are set on them.
		for (size_t Pad = 0; Pad < Visible.size(); ++Pad)
		{
			const FVormekCharacterSummary& Entry = Characters[Visible[Pad]];
			Scene.SetPadAppearance(int32(Pad), Entry.Face, Entry.Hair);
		}
	}
	Scene.UpdateCamera(0.0, false);
	Scene.SetAuraLightVisible(Stage == EVormekIntroStage::ServerSelect);
	return PadCharacters;
}

// Turns a list index into a pad number: with pads showing characters 1, 2 and 3, selecting 2
// focuses pad 1. A selection that is on no pad gives -1, the same value ClearFocus sets.
void VormekIntroFrontEnd::FocusCharacter(AVormekIntroScene& Scene, int32 CharacterCount, int32 SelectedIndex)
{
	const std::vector<int32> Visible = VormekIntroScene::GetVisiblePadIndices(CharacterCount, SelectedIndex);
	const auto Found = std::find(Visible.begin(), Visible.end(), SelectedIndex);
	Scene.FocusedPad = Found == Visible.end() ? -1 : int32(Found - Visible.begin());
}

void VormekIntroFrontEnd::ClearFocus(AVormekIntroScene& Scene)
{
	Scene.FocusedPad = -1;
}

EVormekIntroStage VormekIntroFrontEnd::GetStageForScreen(EVormekIntroScreen Screen)
{
	switch (Screen)
	{
		case EVormekIntroScreen::Login:
			return EVormekIntroStage::Login;
		case EVormekIntroScreen::ServerSelect:
			return EVormekIntroStage::ServerSelect;
		case EVormekIntroScreen::CharacterSelect:
			return EVormekIntroStage::CharacterSelect;
		case EVormekIntroScreen::CharacterCreate:
			return EVormekIntroStage::CharacterCreate;
	}
	// Reached only by a value outside the four screens, which is then treated as the login.
	return EVormekIntroStage::Login;
}

namespace
{
// The intro scene as the front end sees it. The HUD keeps its own record of the stage it told
// last, so the stage calls here always switch.
class FIntroFrontEndScene final : public IVormekFrontEndScene
{
public:
	explicit FIntroFrontEndScene(AVormekIntroScene* InScene) : Scene(InScene) {}

	AActor* GetViewTarget() override
	{
		AVormekIntroScene* Live = Scene.Get();
		// A scene without a camera counts as no view target, matching the condition in
		// SpawnIntroScene.
		return Live && Live->Camera ? Live : nullptr;
	}
	void EnterScreenStage(EVormekIntroScreen Screen) override
	{
		if (AVormekIntroScene* Live = Scene.Get())
		{
			// Starts empty on each call, so no stage name matches it and ShowStage does not skip
			// the switch.
			std::string Told;
			VormekIntroFrontEnd::ShowStage(*Live, VormekIntroFrontEnd::GetStageForScreen(Screen), Told);
		}
	}
	void SyncCreation(int32 ClassId, int32 Face, int32 Hair, float CameraYaw, bool bCloseUp) override
	{
		if (AVormekIntroScene* Live = Scene.Get())
		{
			VormekIntroFrontEnd::SyncCreateScreen(*Live, ClassId, Face, Hair, CameraYaw, bCloseUp);
		}
	}
	void SyncSelection(EVormekIntroScreen Screen, int32 SelectedClassId, bool bSelectedVisible,
		const std::vector<int32>& SelectedWornItems, const std::array<int32, 3>& PadClassIds,
		const std::array<std::vector<int32>, 3>& PadWornItems, const std::array<int32, 3>& PadFaces,
		const std::array<int32, 3>& PadHairs) override
	{
		AVormekIntroScene* Live = Scene.Get();
		if (!Live)
		{
			return;
		}
		// Runs on all screens handled here. Unlike SyncOtherScreen, this method takes the
		// visibility from the caller instead of working it out.
		Live->UpdateCharacterPreview(SelectedClassId, bSelectedVisible, SelectedWornItems);
		if (Screen == EVormekIntroScreen::CharacterSelect)
		{
			// The occupied pads come first; -1 marks the empty ones.
			size_t Count = 0;
			// Ends as the last occupied pad plus one: class ids {4, 7, -1} give 2, and {-1, -1,
			// -1} give 0, which passes empty lists on.
			for (size_t Pad = 0; Pad < 3; ++Pad)
			{
				if (PadClassIds[Pad] != -1)
				{
					Count = Pad + 1;
				}
			}
			const std::vector<int32> Tribes(PadClassIds.begin(), PadClassIds.begin() + Count);
			const std::vector<std::vector<int32>> WornItems(PadWornItems.begin(), PadWornItems.begin() + Count);
			Live->UpdatePadPreviews(Tribes, WornItems);
			for (size_t Pad = 0; Pad < Count; ++Pad)
			{
				Live->SetPadAppearance(int32(Pad), PadFaces[Pad], PadHairs[Pad]);
			}
		}
		Live->UpdateCamera(0.0, false);
		Live->SetAuraLightVisible(Screen == EVormekIntroScreen::ServerSelect);
	}
	std::array<int32, 3> GetVisiblePadIndices(int32 Count, int32 Selected) const override
	{
		std::array<int32, 3> Result{-1, -1, -1};
		const std::vector<int32> Visible = VormekIntroScene::GetVisiblePadIndices(Count, Selected);
		// Bounded by both sizes: fewer entries leave the remaining pads at -1, and more than three
		// would run past Result.
		for (size_t Pad = 0; Pad < Visible.size() && Pad < 3; ++Pad)
		{
			Result[Pad] = Visible[Pad];
		}
		return Result;
	}
	bool GetPadScreenBox(int32 Pad, const APlayerController& Controller, FVormekHudRect& OutBox) const override
	{
		const AVormekIntroScene* Live = Scene.Get();
		const AVormekCharacterPreview* Preview = Live ? Live->GetPreviewForPad(Pad) : nullptr;
		if (!Preview)
		{
			return false;
		}
		// The argument true also counts components without collision, so parts of the model that
		// only draw are inside the box.
		const FBox Bounds = Preview->GetComponentsBoundingBox(true);
		if (!Bounds.IsValid)
		{
			return false;
		}
		// The box around the corners in front of the camera.
		bool bAny = false;
		double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			// The three low bits of Corner pick minimum or maximum per axis, so 0 to 7 covers the
			// eight corners: 5 is binary 101 and gives Max.X, Min.Y, Max.Z.
			const FVector Point((Corner & 1) ? Bounds.Max.X : Bounds.Min.X, (Corner & 2) ? Bounds.Max.Y : Bounds.Min.Y,
				(Corner & 4) ? Bounds.Max.Z : Bounds.Min.Z);
			FVector2D Screen;
			if (!Controller.ProjectWorldLocationToScreen(Point, Screen))
			{
				continue;
			}
			// The first projected corner sets all four limits and later ones widen them. Without
			// bAny the starting zeros would stretch the box to the screen's top left corner.
			MinX = bAny ? std::min(MinX, Screen.X) : Screen.X;
			MinY = bAny ? std::min(MinY, Screen.Y) : Screen.Y;
			MaxX = bAny ? std::max(MaxX, Screen.X) : Screen.X;
			MaxY = bAny ? std::max(MaxY, Screen.Y) : Screen.Y;
			bAny = true;
		}
		// Fails when no corner could be projected or the box has no width, leaving OutBox
		// untouched.
		if (!bAny || MaxX <= MinX)
		{
			return false;
		}
		// Passed as position and size: corners spanning X 100 to 160 give a left edge of 100 and a
		// width of 60.
		OutBox = FVormekHudRect(MinX, MinY, MaxX - MinX, MaxY - MinY);
		return true;
	}
	void SetFocusedPad(int32 Pad) override
	{
		if (AVormekIntroScene* Live = Scene.Get())
		{
			Live->FocusedPad = Pad;
		}
	}

private:
	// Weak, because the world owns the actor and may destroy it first. The methods therefore fetch
	// the pointer anew and do nothing, or report nothing, once it is gone.
	TWeakObjectPtr<AVormekIntroScene> Scene;
};

// The front end's scene and the previews' look, in place before any client frame.
const bool GVormekIntroSceneRegistered = []
{
	// Runs once during static initialization, as the initializer of a constant whose value only
	// shows that it ran. The factory itself runs later, when it is given a world.
	VormekFrontEndScene::GetFactory() = [](UWorld& World) -> std::shared_ptr<IVormekFrontEndScene>
	{
		bool bViewTargetSet = false;
		// No controller is passed, so spawning does not move the view; the camera is offered
		// through GetViewTarget instead.
		AVormekIntroScene* Spawned = VormekIntroFrontEnd::SpawnIntroScene(&World, nullptr, bViewTargetSet);
		return Spawned ? std::make_shared<FIntroFrontEndScene>(Spawned) : nullptr;
	};
	VormekPreviewLook::SetArmorFunction(&ApplyArmorToMesh);
	VormekPreviewLook::SetAppearanceFunction(&ApplyCharacterAppearance);
	return true;
}();
} // namespace
