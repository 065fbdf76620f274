#pragma once

// The fixed keyboard shortcut table: each entry ties a key chord to a shortcut action. Bound by the
// character's input set-up, read by the HUD's shortcut handling and its help window.

#include "Core/CoreTypes.h"
#include "Input/InputCoreTypes.h"

#include <string>
#include <vector>

struct FVormekShortcut
{
	// The shortcut action id: 18..27 are the ten quick-bar slots.
	uint8 Action = 0;
	FKey Key;
	bool bShift = false;
	std::string HelpText;
	// False: the action is not available yet ("%s: em breve").
	bool bImplemented = true;
	// 0 for every key but the quick-slot keys of bars 2 to 5, which carry their bar number.
	int32 QuickBar = 0;
	bool bCtrl = false;
	bool bAlt = false;
};

// The 81 entries in table order.
std::vector<FVormekShortcut> BuildShortcutTable();
// The process-wide table, built once on first use.
const std::vector<FVormekShortcut>& GetShortcutTable();

namespace VormekHUD
{
// The lines of the help window in display order: two fixed lines, then one line per shortcut
// entry (one per quick-bar group).
std::vector<std::string> BuildHelpLines();
// The quick-bar slot 0..9 of the quick-slot actions 18..27; -1 for every other action.
int32 GetQuickSlotOfAction(uint8 Action);
// The quick bar 0..4 that the bar actions 13..17 pick; -1 for every other action.
int32 GetBarOfAction(uint8 Action);
} // namespace VormekHUD
