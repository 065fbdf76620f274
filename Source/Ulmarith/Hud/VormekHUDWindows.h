#pragma once

// The data of the HUD's four movable NPC-side windows (dialog, shop, sell, teleport list): one
// entry per window with its frame, list areas and scroll positions, as the drawers write them
// and the hit tests read them. The table's operations (opening, stacking, dragging) build on
// these types.

#include "Hud/VormekHUDLayout.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <array>

enum class EVormekNpcWindow : uint8
{
	NpcDialog = 0,
	NpcShop = 1,
	NpcSell = 2,
	Teleport = 3
};

// One scroll position of a window list; Max 0 means the list cannot scroll.
struct FVormekHudScroll
{
	int32 Value = 0;
	int32 Max = 0;
};

struct FVormekHudWindow
{
	EVormekNpcWindow Kind = EVormekNpcWindow::NpcDialog;
	bool bOpen = false;
	FVector2D DragOffset = FVector2D(0.0, 0.0);
	// The frame (title bar excluded) that the window's drawer wrote on the last frame it drew.
	FVormekHudRect Frame;
	// The area of the first list and the up and down arrows of that list.
	std::array<FVormekHudRect, 3> Areas;
	std::array<FVormekHudScroll, 3> Scrolls;

	FVormekHudWindow() = default;
	explicit FVormekHudWindow(EVormekNpcWindow InKind) : Kind(InKind) {}
};
