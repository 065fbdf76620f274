#pragma once

// What the canvas front end needs of the scene behind it (the intro hall, its stages, the camera
// and the character previews on the pads). The scene's own code registers a factory; without one
// the front end draws its backdrop and the pads stay empty.

#include "Framework/VormekTypes.h"
#include "Hud/VormekHUDLayout.h"

#include "Core/CoreTypes.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class AActor;
class APlayerController;
class UWorld;

class IVormekFrontEndScene
{
public:
	virtual ~IVormekFrontEndScene() = default;

	// The actor to view the scene through; null when it has no camera (the backdrop is drawn then).
	virtual AActor* GetViewTarget() = 0;
	// Told once each time the screen changes: the hall for the login, the server stage, the
	// selection or the creation stage.
	virtual void EnterScreenStage(EVormekIntroScreen Screen) = 0;
	// Every frame on the create screen: the tribe's model in its face and hair, and the camera.
	virtual void SyncCreation(int32 ClassId, int32 Face, int32 Hair, float CameraYaw, bool bCloseUp) = 0;
	// Every frame on the other screens: the selected character's model (visible on character select
	// only), the pads' characters and the aura light of the server stage.
	virtual void SyncSelection(EVormekIntroScreen Screen, int32 SelectedClassId, bool bSelectedVisible,
		const std::vector<int32>& SelectedWornItems, const std::array<int32, 3>& PadClassIds,
		const std::array<std::vector<int32>, 3>& PadWornItems, const std::array<int32, 3>& PadFaces,
		const std::array<int32, 3>& PadHairs) = 0;
	// The entries of a list of Count characters shown on the three pads around Selected (-1 none).
	virtual std::array<int32, 3> GetVisiblePadIndices(int32 Count, int32 Selected) const = 0;
	// The box of pad Pad's model on the screen in canvas pixels; false when the pad shows nobody.
	virtual bool GetPadScreenBox(int32 Pad, const APlayerController& Controller, FVormekHudRect& OutBox) const = 0;
	// The pad whose character is selected, -1 for none.
	virtual void SetFocusedPad(int32 Pad) = 0;
};

namespace VormekFrontEndScene
{
// Spawns the scene at the world's origin; null when it cannot.
using FFactory = std::function<std::shared_ptr<IVormekFrontEndScene>(UWorld& World)>;
FFactory& GetFactory();
} // namespace VormekFrontEndScene
