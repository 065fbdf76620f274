#pragma once

// The data of the HUD's four movable NPC-side windows (dialog, shop, sell, teleport list): one
// entry per window with its frame, list areas and scroll positions, as the drawers write them
// and the hit tests read them. The table's operations (opening, stacking, dragging) build on
// these types.

#include "Hud/VormekHUDLayout.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <array>
#include <vector>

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

// The four windows, their stacking order (bottom first) and the title-bar drag.
struct FVormekHudWindowTable
{
	// What GetWindowAt answers when no window holds the point: no window's index.
	static constexpr uint8 NoWindow = 0xFF;

	std::array<FVormekHudWindow, 4> Windows = {FVormekHudWindow(EVormekNpcWindow::NpcDialog),
		FVormekHudWindow(EVormekNpcWindow::NpcShop), FVormekHudWindow(EVormekNpcWindow::NpcSell),
		FVormekHudWindow(EVormekNpcWindow::Teleport)};
	std::vector<uint8> ZOrder;
	uint8 DraggedWindow = 0;
	bool bDragging = false;
	FVector2D GrabOffset = FVector2D(0.0, 0.0);
	bool bPointerDrag = false;

	// Window values above 3 are read as 3.
	FVormekHudWindow& GetWindow(uint8 Window);
	const FVormekHudWindow& GetWindow(uint8 Window) const;
	void BringWindowToFront(uint8 Window);
	// Opening a closed window restarts its scrolling and position and raises it; opening an open
	// one changes nothing; closing is CloseHudWindow. Returns whether the window is now open.
	bool SetWindowOpen(uint8 Window, bool bOpen);
	void CloseHudWindow(uint8 Window);
	void ResetHudWindows();
	std::vector<uint8> GetWindowsTopFirst() const;
	// The topmost open window whose frame (with the strip above it) or close knob holds the point;
	// NoWindow when none does.
	uint8 GetWindowAt(const FVector2D& Point) const;
	bool BeginWindowDrag(uint8 Window, const FVector2D& Point, bool bInPointerDrag);
	void UpdateWindowDrag(const FVector2D& Pointer);
	void EndWindowDrag();
	// Scrolls a list of the topmost window under the point; true when a window was hit.
	bool ScrollWindowAt(const FVector2D& Point, int32 Delta);
	// Centred in the viewport and kept on it, then moved by the window's drag offset and kept on it
	// again; the second form starts from the window's own default place instead of the centre.
	FVector2D GetWindowOrigin(uint8 Window, const FVector2D& Viewport, const FVector2D& Size) const;
	FVector2D GetWindowOrigin(
		uint8 Window, const FVector2D& Viewport, const FVector2D& Size, const FVector2D& DefaultOrigin) const;
};

namespace VormekHUD
{
FVector2D GetCentredDialogOrigin(const FVector2D& Viewport, const FVector2D& Size);
FVector2D ClampDialogOrigin(const FVector2D& Viewport, const FVector2D& Origin, const FVector2D& Size);
} // namespace VormekHUD
