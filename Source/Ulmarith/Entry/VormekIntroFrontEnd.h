#pragma once

// How the canvas front end drives its intro scene: one stage per screen, told once per change,
// and the per-frame synchronisation of the camera, the aura light and the character previews.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <array>
#include <string>
#include <vector>

class AVormekIntroScene;
class APlayerController;
class UWorld;
struct FVormekCharacterSummary;

// The scene's view for each front-end screen.
enum class EVormekIntroStage : uint8
{
	Login,
	ServerSelect,
	CharacterSelect,
	CharacterCreate,
};

namespace VormekIntroFrontEnd
{
// The scene's view for a front-end screen.
EVormekIntroStage GetStageForScreen(EVormekIntroScreen Screen);

// "HALL_INTRO", "HALL_SERVER", "CHARACTER_SELECT", "CHARACTER_CREATE".
const char* GetStageName(EVormekIntroStage Stage);

// Spawns the scene at the origin (whatever collides) and, when it has its camera, makes it the
// controller's view target at once; bOutViewTargetSet says whether it did. Null without a world.
AVormekIntroScene* SpawnIntroScene(UWorld* World, APlayerController* Controller, bool& bOutViewTargetSet);

// Switches the scene to the stage when its name differs from InOutHallStage (the name the front
// end set last), which then takes the new name. True when the scene was told.
bool ShowStage(AVormekIntroScene& Scene, EVormekIntroStage Stage, std::string& InOutHallStage);

// Every frame on the create screen: the chosen tribe, face and hair, the model's turn and the
// close-up toggle.
void SyncCreateScreen(AVormekIntroScene& Scene, int32 ClassId, int32 Face, int32 Hair, double CameraYaw, bool bCloseUp);

// Every frame on the other screens: the pads of the select screen (characters around the
// selection) and its selected character, the aura light of the server list. The entries of
// Characters on pads 0, 1 and 2 (-1 where none).
std::array<int32, 3> SyncOtherScreen(AVormekIntroScene& Scene, EVormekIntroStage Stage,
	const std::vector<FVormekCharacterSummary>& Characters, int32 SelectedIndex);

// Selecting a character: the camera looks at its pad (-1 when it is not on one).
void FocusCharacter(AVormekIntroScene& Scene, int32 CharacterCount, int32 SelectedIndex);
// Closing the information panel or a deletion: the camera stands back.
void ClearFocus(AVormekIntroScene& Scene);
} // namespace VormekIntroFrontEnd
