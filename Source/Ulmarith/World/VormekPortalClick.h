#pragma once

// Which portal a click opens: the HUD turns a press that no window took into a portal click, and
// the portal's teleport window opens when the character stands in the portal and the click picks
// its crystal (or, for a portal without one, its area on the ground).

#include "Core/CoreTypes.h"
#include "Core/Math.h"

class APlayerController;
class AVormekCharacter;

namespace VormekPortals
{
// The id of the portal the press at ScreenPoint opens, 0 for none: the character must stand in an
// active portal of its zone and not be travelling. With a crystal, the view ray through the point
// must pass within 100 units of it, in front of the camera, with nothing closer than 100 short of
// it on the visibility channel; without one, the ground under the cursor must lie in its area.
int32 FindClickedPortal(
	const AVormekCharacter& Character, const APlayerController& Controller, const FVector2D& ScreenPoint);
} // namespace VormekPortals
