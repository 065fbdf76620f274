#include "Entry/VormekIntroFrontEnd.h"

#include "Entry/VormekCharacterSummary.h"
#include "Entry/VormekIntroScene.h"

#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <algorithm>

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

AVormekIntroScene* VormekIntroFrontEnd::SpawnIntroScene(
	UWorld* World, APlayerController* Controller, bool& bOutViewTargetSet)
{
	bOutViewTargetSet = false;
	if (!World)
	{
		return nullptr;
	}
	FActorSpawnParameters Parameters;
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AVormekIntroScene* Scene = World->SpawnActor<AVormekIntroScene>(FVector(), FRotator(), Parameters);
	if (Scene && Scene->Camera && Controller)
	{
		Controller->SetViewTargetWithBlend(Scene, 0.0f);
		bOutViewTargetSet = true;
	}
	return Scene;
}

bool VormekIntroFrontEnd::ShowStage(AVormekIntroScene& Scene, EVormekIntroStage Stage, std::string& InOutHallStage)
{
	const std::string Name = GetStageName(Stage);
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
	Scene.UpdateCharacterPreview(ClassId, true, {});
	Scene.SetCreationAppearance(Face, Hair);
	Scene.UpdateCamera(CameraYaw, bCloseUp);
	Scene.SetAuraLightVisible(false);
}

std::array<int32, 3> VormekIntroFrontEnd::SyncOtherScreen(AVormekIntroScene& Scene, EVormekIntroStage Stage,
	const std::vector<FVormekCharacterSummary>& Characters, int32 SelectedIndex)
{
	std::array<int32, 3> PadCharacters{-1, -1, -1};
	const bool bSelected = SelectedIndex >= 0 && size_t(SelectedIndex) < Characters.size();
	const bool bSelectScreen = Stage == EVormekIntroStage::CharacterSelect;
	static const std::vector<int32> NoItems;
	Scene.UpdateCharacterPreview(bSelected ? Characters[SelectedIndex].ClassId : 0, bSelectScreen && bSelected,
		bSelected ? Characters[SelectedIndex].WornItems : NoItems);
	if (bSelectScreen)
	{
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
