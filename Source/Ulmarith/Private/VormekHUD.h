#pragma once

// The in-game HUD. For now only the chat colours, which the chat rules and their cases need
// before the HUD itself exists.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

namespace VormekHUD
{
// The colour of a chat channel's lines, alpha 1; the normal channel's for any unknown value.
FLinearColor GetChannelColor(uint8 Channel);
} // namespace VormekHUD
