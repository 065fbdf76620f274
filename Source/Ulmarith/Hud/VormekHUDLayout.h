#pragma once

// The fixed geometry of the in-game HUD: pure functions of the viewport size, an index or a point,
// shared by the drawers and the hit tests so that what is drawn and what is clicked agree.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string>

// A HUD rectangle in canvas pixels (top-left corner and size). One whose W or H is not above 0
// counts as absent in every hit test.
struct FVormekHudRect
{
	double X = -1.0;
	double Y = -1.0;
	double W = 0.0;
	double H = 0.0;

	FVormekHudRect() = default;
	FVormekHudRect(double InX, double InY, double InW, double InH) : X(InX), Y(InY), W(InW), H(InH) {}

	bool IsPresent() const { return W > 0.0 && H > 0.0; }
	// Left and top edges inside, right and bottom outside; false for an absent rectangle.
	bool Contains(const FVector2D& Point) const
	{
		return IsPresent() && Point.X >= X && Point.X < X + W && Point.Y >= Y && Point.Y < Y + H;
	}
	bool operator==(const FVormekHudRect&) const = default;
};

namespace VormekHUD
{
// Top panel and bars.
FVormekHudRect GetTopPanelRect(const FVector2D& Viewport);
FVormekHudRect GetNameRowRect(const FVector2D& Viewport);
FVormekHudRect GetHpBarRect(const FVector2D& Viewport);
FVormekHudRect GetTpBarRect(const FVector2D& Viewport);
FVormekHudRect GetTargetNameRect(const FVector2D& Viewport);
FVormekHudRect GetTargetBarRect(const FVector2D& Viewport);
// Timed-effect icons to the right of the panel, 28 pixels apart.
FVormekHudRect GetBuffIconRect(const FVector2D& Viewport, int32 Index);
// A timed effect's remaining time, rounded up to whole seconds and never below 0: "%ds" below a
// minute, "%d:%02d" from 60 seconds on.
std::string FormatBuffTime(double Seconds);
FVormekHudRect GetPranaBarRect(const FVector2D& Viewport);

// Chat area (bottom left); line 0 is the newest.
FVormekHudRect GetChatInputRect(const FVector2D& Viewport);
FVector2D GetChatLinePosition(const FVector2D& Viewport, int32 Line);
FVormekHudRect GetChatModeButtonRect(const FVector2D& Viewport);
FVormekHudRect GetChatTabRect(const FVector2D& Viewport, int32 Tab);

// Menu buttons (bottom right).
FVormekHudRect GetMenuButtonRect(const FVector2D& Viewport, int32 Button);
int32 GetMenuButtonAt(const FVector2D& Viewport, const FVector2D& Point);
FVormekHudRect GetMenuStripRect(const FVector2D& Viewport);

// Default origins of the main windows and the close knob of a window.
FVector2D GetCentredWindowOrigin(const FVector2D& Viewport, const FVector2D& WindowSize);
FVector2D GetInventoryWindowOrigin(const FVector2D& Viewport, const FVector2D& WindowSize);
FVector2D GetMapWindowOrigin(const FVector2D& Viewport, const FVector2D& WindowSize);
FVormekHudRect GetCloseButtonRect(const FVormekHudRect& Window);
// A 22 x 22 square around the close knob at the right end of the title bar.
bool IsPointOnCloseButton(const FVormekHudRect& Window, const FVector2D& Point);
// The title bar of a window frame: (X, Y - 9, max(W - 26, 0), 32).
FVormekHudRect GetWindowTitleBarRect(const FVormekHudRect& Window);
bool IsPointOnTitleBar(const FVormekHudRect& Window, const FVector2D& Point);
// The frame with the title strip above it, all edges included.
bool ContainsWithTitleStrip(const FVormekHudRect& Window, const FVector2D& Point);

// Inventory window (window-local points).
FVector2D GetBagCellPosition(int32 Cell);
// Bag cell 0..23 of the shown page, or -1 (the last 3 pixels of each 36-pixel pitch are a gap).
int32 GetBagCellAt(const FVector2D& Point);
// 0 the Shop button, 1 the Trade button, -1 neither.
int32 GetInventoryButtonAt(const FVector2D& Point);
// The square origin of an equipment slot (a slot above 15 counts as 15).
FVector2D GetEquipSlotPosition(uint8 Slot);
// The equipment slot whose 35 x 35 square holds the point, or 16.
uint8 GetEquipSlotAt(const FVector2D& Point);

// NPC dialog (window-local x; Bottom is the window's bottom edge).
FVector2D GetNpcDialogSize(const FVector2D& Viewport);
FVector2D GetNpcDialogOrigin(const FVector2D& Viewport);
FVormekHudRect GetDialogChoiceRect(int32 Index, int32 Count, float Width, float Bottom);
int32 GetDialogChoiceAt(const FVector2D& Point, int32 Count, float Width, float Bottom);
float GetDialogTextBottom(int32 Count, float Bottom);

// NPC shop and sell grid (window-local).
FVector2D GetShopWindowSize(const FVector2D& Viewport);
FVector2D GetShopWindowOrigin(const FVector2D& Viewport);
FVormekHudRect GetShopCellRect(int32 Cell, float Width);
int32 GetShopCellAt(const FVector2D& Point, float Width, int32 Rows);

// Quick bar, in bar-local pixels.
FVormekHudRect GetQuickSlotRect(int32 Slot, bool bHorizontal);
FVormekHudRect GetExtraSlotRect(int32 Slot, bool bHorizontal);
int32 GetQuickSlotAt(const FVector2D& Point, bool bHorizontal);
int32 GetExtraSlotAt(const FVector2D& Point, bool bHorizontal);
FVormekHudRect GetQuickBarLockRect(bool bHorizontal);
FVormekHudRect GetQuickBarNumberRect(bool bHorizontal);
FVormekHudRect GetQuickBarSwitchRect(bool bHorizontal);
FVormekHudRect GetQuickBarRailRect(bool bHorizontal, bool bExtraOpen);
FVormekHudRect GetQuickBarBodyRect(bool bHorizontal, bool bExtraOpen);
// The bar origin kept on screen: slightly past the left and top edges, the rail inside the right
// edge and the bottom 18 pixels above the bottom edge. An unknown viewport keeps Desired.
FVector2D ClampQuickBarPosition(const FVector2D& Viewport, const FVector2D& Desired, bool bHorizontal, bool bExtraOpen);

// Texts of the panels.
// "%.2f%%" of Current / Needed floored to two decimals; "100.00%" when nothing more is needed.
std::string FormatPranaPercent(int64 Current, int64 Needed);
// The decimal digits with Separator between groups of three from the right ("-1.234.567").
std::string GroupDigits(int64 Value, char Separator);
// "1,234 Rupiah"; negative amounts read 0.
std::string FormatRupiah(int64 Amount);
// The title of the main window an action opens; empty when it opens none.
std::string GetWindowTitle(uint8 Window);
// At most MaxChars UTF-16 units: a longer text keeps its start and ends with "..".
std::string ShortenTitle(const std::string& Text, int32 MaxChars);
} // namespace VormekHUD
