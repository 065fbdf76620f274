/*
 * Computes where HUD elements sit from the viewport size, an index or a window rectangle, and maps
 * points back to indices. The menu, equipment, dialog, shop and quick-bar hit tests scan the same
 * rectangles the getters return, so changing a getter moves both picture and click area; the bag
 * and the inventory buttons repeat their numbers in the test instead. A few functions at the end
 * build display texts. Nothing here holds mutable state, so calls may come in any order.
 */
#include "Hud/VormekHUDLayout.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>
#include <cmath>

namespace
{
// Ties go upwards for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double RoundHalfUp(double Value)
{
	return std::floor(Value + 0.5);
}

// The left edge of the status panel; every element of the top panel hangs from it.
double TopPanelLeft(const FVector2D& Viewport)
{
	// The half is added in float after narrowing. A width of 1921 gives 874.5 and so 875; 1920
	// gives exactly 874.
	return std::floor(static_cast<float>((Viewport.X - 172.0) / 2.0) + 0.5f);
}

// Square origins of the equipment slots, window-local (table base position plus (12, 22)).
constexpr int32 EquipSlotOrigins[16][2] = {
	{109, 22},  // Head
	{109, 64},  // Body
	{109, 146}, // Pants
	{67, 64},   // Gloves
	{109, 188}, // Feet
	{109, 105}, // Belt
	{25, 64},   // Weapon
	{149, 64},  // Shield
	{149, 22},  // Earring
	{185, 22},  // Earring2
	{30, 146},  // Necklace
	{172, 105}, // Bracelet
	{207, 105}, // Bracelet2
	{12, 105},  // Ring
	{48, 105},  // Ring2
	{67, 22},   // Totem
};

constexpr double EquipSlotSize = 35.0;
constexpr double QuickSlotSize = 36.0;

// Offset of a slot along the bar's long axis, whichever way the bar lies. With 36-pixel slots the
// pitch of 39 leaves gaps of 3; slot 9 starts at 363 and ends at 399. Out-of-range slots share the
// nearest end slot's place.
double QuickSlotPitch(int32 Slot)
{
	return 12.0 + 39.0 * std::clamp(Slot, 0, 9);
}

// The dialog-like windows keep 14 pixels above and 16 below.
double ClampDialogY(double Y, double ViewportH, double WindowH)
{
	// The upper bound is held at 14 or more because std::clamp is undefined when its upper bound
	// lies below its lower one. A 320-pixel window in a viewport 300 high would give -36; it
	// becomes 14, so the top margin wins over the bottom one.
	const float Upper = std::max(static_cast<float>(ViewportH - 16.0 - WindowH), 14.0f);
	return std::clamp(Y, 14.0, static_cast<double>(Upper));
}
} // namespace

FVormekHudRect VormekHUD::GetTopPanelRect(const FVector2D& Viewport)
{
	return FVormekHudRect(TopPanelLeft(Viewport), 0.0, 172.0, 83.0);
}

// The five rows inside the 83-pixel panel are stacked by hand: 1 to 19, 20 to 35, 36 to 51, 53 to
// 71 and 72 to 81. Changing one height means shifting the rows below it.
FVormekHudRect VormekHUD::GetNameRowRect(const FVector2D& Viewport)
{
	return FVormekHudRect(TopPanelLeft(Viewport) + 4.0, 1.0, 164.0, 18.0);
}

FVormekHudRect VormekHUD::GetHpBarRect(const FVector2D& Viewport)
{
	return FVormekHudRect(TopPanelLeft(Viewport) + 4.0, 20.0, 164.0, 15.0);
}

FVormekHudRect VormekHUD::GetTpBarRect(const FVector2D& Viewport)
{
	return FVormekHudRect(TopPanelLeft(Viewport) + 4.0, 36.0, 164.0, 15.0);
}

FVormekHudRect VormekHUD::GetTargetNameRect(const FVector2D& Viewport)
{
	return FVormekHudRect(TopPanelLeft(Viewport) + 4.0, 53.0, 164.0, 18.0);
}

FVormekHudRect VormekHUD::GetTargetBarRect(const FVector2D& Viewport)
{
	return FVormekHudRect(TopPanelLeft(Viewport) + 5.0, 72.0, 162.0, 9.0);
}

FVormekHudRect VormekHUD::GetBuffIconRect(const FVector2D& Viewport, int32 Index)
{
	// The first icon starts 6 pixels past the panel's right edge (178 - 172). Index is not
	// limited, so high indices run on to the right.
	return FVormekHudRect(TopPanelLeft(Viewport) + 178.0 + 28.0 * Index, 3.0, 24.0, 24.0);
}

std::string VormekHUD::FormatBuffTime(double Seconds)
{
	// Rounding up comes before the split at 60, so 59.2 seconds becomes 60 and reads "1:00", not
	// "60s".
	const double Whole = std::max(std::ceil(Seconds), 0.0);
	// The cap is applied while the value is still a double, since converting an infinite or
	// out-of-range double to an integer is undefined. There is no hour field: 3600 reads "60:00".
	const int64 Total = Whole < 2147483647.0 ? int64(Whole) : int64(2147483647);
	if (Total < 60)
	{
		return Printf("%ds", int32(Total));
	}
	return Printf("%d:%02d", int32(Total / 60), int32(Total % 60));
}

FVormekHudRect VormekHUD::GetPranaBarRect(const FVector2D& Viewport)
{
	return FVormekHudRect(0.0, Viewport.Y - 10.0, Viewport.X, 10.0);
}

FVormekHudRect VormekHUD::GetChatInputRect(const FVector2D& Viewport)
{
	return FVormekHudRect(4.0, Viewport.Y - 53.0, 260.0, 16.0);
}

FVector2D VormekHUD::GetChatLinePosition(const FVector2D& Viewport, int32 Line)
{
	return FVector2D(22.0, Viewport.Y - 57.0 - 15.0 * (Line + 1));
}

FVormekHudRect VormekHUD::GetChatModeButtonRect(const FVector2D& Viewport)
{
	return FVormekHudRect(4.0, Viewport.Y - 34.0, 31.0, 21.0);
}

FVormekHudRect VormekHUD::GetChatTabRect(const FVector2D& Viewport, int32 Tab)
{
	return FVormekHudRect(38.0 + 66.0 * std::clamp(Tab, 0, 6), Viewport.Y - 34.0, 64.0, 21.0);
}

FVormekHudRect VormekHUD::GetMenuButtonRect(const FVector2D& Viewport, int32 Button)
{
	// Button 7 ends 4 pixels from the right edge: -288 + 252 + 32 = -4. The clamp gives
	// out-of-range indices an end button's rectangle.
	return FVormekHudRect(Viewport.X - 288.0 + 36.0 * std::clamp(Button, 0, 7), Viewport.Y - 46.0, 32.0, 32.0);
}

int32 VormekHUD::GetMenuButtonAt(const FVector2D& Viewport, const FVector2D& Point)
{
	for (int32 Button = 0; Button < 8; ++Button)
	{
		if (GetMenuButtonRect(Viewport, Button).Contains(Point))
		{
			return Button;
		}
	}
	return -1;
}

FVormekHudRect VormekHUD::GetMenuStripRect(const FVector2D& Viewport)
{
	// The strip's bottom edge is at Viewport.Y - 10, exactly where the prana bar begins.
	return FVormekHudRect(Viewport.X - 302.0, Viewport.Y - 49.0, 302.0, 39.0);
}

FVector2D VormekHUD::GetCentredWindowOrigin(const FVector2D& Viewport, const FVector2D& WindowSize)
{
	const double X = RoundHalfUp((Viewport.X - WindowSize.X) / 2.0);
	// The top sits at 15% of the height, or higher if needed to leave 60 pixels below, but not
	// above 97. For a height of 720 and a window of 500 the smaller of 160 and 108 is taken, 108;
	// for a height of 600 the 40 is raised to 97 and the lower margin gives way.
	const float Top = std::max(
		std::min(static_cast<float>(Viewport.Y - 60.0 - WindowSize.Y), static_cast<float>(0.15 * Viewport.Y)), 97.0f);
	return FVector2D(X, std::floor(Top + 0.5f));
}

FVector2D VormekHUD::GetInventoryWindowOrigin(const FVector2D& Viewport, const FVector2D& WindowSize)
{
	return FVector2D(Viewport.X - WindowSize.X - 4.0, 10.0);
}

FVector2D VormekHUD::GetMapWindowOrigin(const FVector2D& Viewport, const FVector2D& WindowSize)
{
	return GetInventoryWindowOrigin(Viewport, WindowSize);
}

FVormekHudRect VormekHUD::GetCloseButtonRect(const FVormekHudRect& Window)
{
	return FVormekHudRect(Window.X + Window.W - 17.0, Window.Y - 14.0, 14.0, 14.0);
}

bool VormekHUD::IsPointOnCloseButton(const FVormekHudRect& Window, const FVector2D& Point)
{
	const double Right = Window.X + Window.W;
	// The 14-pixel knob of GetCloseButtonRect widened by 4 pixels on each side; change the two
	// together.
	return Point.X >= Right - 21.0 && Point.X < Right + 1.0 && Point.Y >= Window.Y - 18.0 && Point.Y < Window.Y + 4.0;
}

FVormekHudRect VormekHUD::GetWindowTitleBarRect(const FVormekHudRect& Window)
{
	// The bar stops 26 pixels short of the right edge, while the close button's hit area starts 21
	// short, so the two do not overlap. Windows 26 pixels wide or less get a zero-width bar.
	return FVormekHudRect(Window.X, Window.Y - 9.0, std::max(Window.W - 26.0, 0.0), 32.0);
}

bool VormekHUD::IsPointOnTitleBar(const FVormekHudRect& Window, const FVector2D& Point)
{
	const FVormekHudRect Bar = GetWindowTitleBarRect(Window);
	// Unlike Contains, the right and bottom edges count as inside. That is why the width is
	// checked first: a zero-width bar would otherwise still match points with X equal to Bar.X.
	return Bar.W > 0.0 && Point.X >= Bar.X && Point.X <= Bar.X + Bar.W && Point.Y >= Bar.Y && Point.Y <= Bar.Y + Bar.H;
}

bool VormekHUD::ContainsWithTitleStrip(const FVormekHudRect& Window, const FVector2D& Point)
{
	// The presence check matters because all edges are inclusive: a default rectangle would
	// otherwise contain (-1, -1). The close button's hit area reaches up to Window.Y - 18, above
	// this strip, so this test does not cover all of it.
	return Window.IsPresent() && Point.X >= Window.X && Point.X <= Window.X + Window.W && Point.Y >= Window.Y - 9.0 &&
		Point.Y <= Window.Y + Window.H;
}

FVector2D VormekHUD::GetBagCellPosition(int32 Cell)
{
	// Six cells to a row: cell 8 is column 2, row 1, at (96, 312). GetBagCellAt inverts this with
	// the same origin and pitch.
	return FVector2D(24.0 + 36.0 * (Cell % 6), 276.0 + 36.0 * (Cell / 6));
}

int32 VormekHUD::GetBagCellAt(const FVector2D& Point)
{
	const double DX = Point.X - 24.0;
	const double DY = Point.Y - 276.0;
	if (DX < 0.0 || DY < 0.0)
	{
		return -1;
	}
	const double Col = std::floor(DX / 36.0);
	const double Row = std::floor(DY / 36.0);
	// Compared as doubles before the casts below, so a far-off point cannot overflow the integer
	// conversion.
	if (Col >= 6.0 || Row >= 4.0)
	{
		return -1;
	}
	// Offsets 0 to 32 within a pitch belong to the cell. At Y 312, X 128 is offset 32 of column 2
	// and gives cell 8; X 129 falls in the gap.
	if (DX - 36.0 * Col > 32.0 || DY - 36.0 * Row > 32.0)
	{
		return -1;
	}
	return static_cast<int32>(Row) * 6 + static_cast<int32>(Col);
}

int32 VormekHUD::GetInventoryButtonAt(const FVector2D& Point)
{
	if (Point.X >= 186.0 && Point.X < 250.0)
	{
		if (Point.Y >= 166.0 && Point.Y < 185.0)
		{
			return 0;
		}
		if (Point.Y >= 190.0 && Point.Y < 209.0)
		{
			return 1;
		}
	}
	return -1;
}

FVector2D VormekHUD::GetEquipSlotPosition(uint8 Slot)
{
	const int32 Index = std::min<int32>(Slot, 15);
	return FVector2D(EquipSlotOrigins[Index][0], EquipSlotOrigins[Index][1]);
}

uint8 VormekHUD::GetEquipSlotAt(const FVector2D& Point)
{
	// Bracelet and Bracelet2 touch at x 207; Contains leaves out the right edge, so that column
	// belongs to Bracelet2 alone. The result 16 must be checked before it is passed to
	// GetEquipSlotPosition, which would turn it into slot 15.
	for (uint8 Slot = 0; Slot < 16; ++Slot)
	{
		const FVector2D Origin = GetEquipSlotPosition(Slot);
		if (FVormekHudRect(Origin.X, Origin.Y, EquipSlotSize, EquipSlotSize).Contains(Point))
		{
			return Slot;
		}
	}
	return 16;
}

FVector2D VormekHUD::GetNpcDialogSize(const FVector2D& Viewport)
{
	if (Viewport.X <= 0.0 || Viewport.Y <= 0.0)
	{
		return FVector2D(460.0, 460.0);
	}
	// The preferred size follows the viewport within fixed limits: 1280 x 720 gives 436 wide, and
	// 388 raised to 390 high.
	const float A = static_cast<float>(std::clamp(2.0 * RoundHalfUp(0.17 * Viewport.X), 410.0, 520.0));
	const float B = static_cast<float>(std::clamp(2.0 * RoundHalfUp(0.27 * Viewport.Y), 390.0, 500.0));
	// The viewport less its margins then caps the size, but the cap itself does not go below 320,
	// so a very small viewport can be smaller than the dialog.
	const float W = std::min(A, static_cast<float>(std::max(Viewport.X - 32.0, 320.0)));
	const float H = std::min(B, static_cast<float>(std::max(Viewport.Y - 58.0, 320.0)));
	// Rounded down to even numbers, so that half the size is a whole pixel count.
	return FVector2D(2.0 * std::floor(W / 2.0f), 2.0 * std::floor(H / 2.0f));
}

FVector2D VormekHUD::GetNpcDialogOrigin(const FVector2D& Viewport)
{
	const FVector2D Size = GetNpcDialogSize(Viewport);
	const double X = std::floor(static_cast<float>((Viewport.X - Size.X) / 2.0) + 0.5f);
	const double Y = std::floor(static_cast<float>((Viewport.Y - Size.Y) / 2.0) + 0.5f);
	// The clamp matters in short viewports: at height 340 the dialog is 320 high and centred at
	// 10, which becomes 14.
	return FVector2D(X, ClampDialogY(Y, Viewport.Y, Size.Y));
}

FVormekHudRect VormekHUD::GetDialogChoiceRect(int32 Index, int32 Count, float Width, float Bottom)
{
	const int32 N = std::clamp(Count, 1, 10);
	const int32 I = std::clamp(Index, 0, N - 1);
	// Choices are stacked upwards from the bottom, index 0 on top. With three choices the first
	// starts at Bottom - 106 and the last at Bottom - 46, each 26 high with gaps of 4.
	return FVormekHudRect(22.0, Bottom - 16.0 - 30.0 * (N - I), std::max(Width - 44.0, 120.0), 26.0);
}

int32 VormekHUD::GetDialogChoiceAt(const FVector2D& Point, int32 Count, float Width, float Bottom)
{
	// Count is not raised to 1 here as GetDialogChoiceRect does, so a dialog without choices gives
	// -1 rather than a hit on a phantom first row.
	const int32 N = std::min(Count, 10);
	for (int32 Index = 0; Index < N; ++Index)
	{
		if (GetDialogChoiceRect(Index, Count, Width, Bottom).Contains(Point))
		{
			return Index;
		}
	}
	return -1;
}

float VormekHUD::GetDialogTextBottom(int32 Count, float Bottom)
{
	if (Count <= 0)
	{
		return Bottom - 18.0f;
	}
	// Ends the text 12 pixels above the first choice: three choices give Bottom - 118. The 16, the
	// 30 and the limit of 10 must match GetDialogChoiceRect.
	return Bottom - 16.0f - 30.0f * static_cast<float>(std::min(Count, 10)) - 12.0f;
}

FVector2D VormekHUD::GetShopWindowSize(const FVector2D& Viewport)
{
	if (Viewport.X <= 0.0 || Viewport.Y <= 0.0)
	{
		return FVector2D(296.0, 468.0);
	}
	return FVector2D(296.0, std::min(std::max(Viewport.Y - 58.0, 300.0), 468.0));
}

FVector2D VormekHUD::GetShopWindowOrigin(const FVector2D& Viewport)
{
	const FVector2D Size = GetShopWindowSize(Viewport);
	const double X = RoundHalfUp((Viewport.X - 296.0) / 2.0);
	const double Y = RoundHalfUp((Viewport.Y - Size.Y) / 2.0);
	return FVector2D(X, ClampDialogY(Y, Viewport.Y, Size.Y));
}

FVormekHudRect VormekHUD::GetShopCellRect(int32 Cell, float Width)
{
	const int32 C = std::clamp(Cell, 0, 59);
	// At width 296 the grid starts at floor(25.5) = 25, so cell 7 lies at (67, 80). The pitch of
	// 42 leaves gaps of 6.
	return FVormekHudRect(
		std::floor((Width - 245.0) / 2.0) + 42.0 * (C % 6), 38.0 + 42.0 * static_cast<double>(C / 6), 36.0, 36.0);
}

int32 VormekHUD::GetShopCellAt(const FVector2D& Point, float Width, int32 Rows)
{
	// At least one row is tested, and at most the 60 cells GetShopCellRect can tell apart.
	const int32 Cells = 6 * std::clamp(Rows, 1, 10);
	for (int32 Cell = 0; Cell < Cells; ++Cell)
	{
		if (GetShopCellRect(Cell, Width).Contains(Point))
		{
			return Cell;
		}
	}
	return -1;
}

FVormekHudRect VormekHUD::GetQuickSlotRect(int32 Slot, bool bHorizontal)
{
	const double P = QuickSlotPitch(Slot);
	return bHorizontal ? FVormekHudRect(P, 12.0, QuickSlotSize, QuickSlotSize)
					   : FVormekHudRect(3.0, P, QuickSlotSize, QuickSlotSize);
}

// Second row of slots, at the same offsets along the bar as the first and 39 pixels further across
// it.
FVormekHudRect VormekHUD::GetExtraSlotRect(int32 Slot, bool bHorizontal)
{
	const double P = QuickSlotPitch(Slot);
	return bHorizontal ? FVormekHudRect(P, 51.0, QuickSlotSize, QuickSlotSize)
					   : FVormekHudRect(42.0, P, QuickSlotSize, QuickSlotSize);
}

int32 VormekHUD::GetQuickSlotAt(const FVector2D& Point, bool bHorizontal)
{
	for (int32 Slot = 0; Slot < 10; ++Slot)
	{
		if (GetQuickSlotRect(Slot, bHorizontal).Contains(Point))
		{
			return Slot;
		}
	}
	return -1;
}

int32 VormekHUD::GetExtraSlotAt(const FVector2D& Point, bool bHorizontal)
{
	for (int32 Slot = 0; Slot < 10; ++Slot)
	{
		if (GetExtraSlotRect(Slot, bHorizontal).Contains(Point))
		{
			return Slot;
		}
	}
	return -1;
}

FVormekHudRect VormekHUD::GetQuickBarLockRect(bool bHorizontal)
{
	return bHorizontal ? FVormekHudRect(432.0, 12.0, 36.0, 18.0) : FVormekHudRect(3.0, 432.0, 36.0, 18.0);
}

FVormekHudRect VormekHUD::GetQuickBarNumberRect(bool bHorizontal)
{
	return bHorizontal ? FVormekHudRect(432.0, 32.0, 36.0, 18.0) : FVormekHudRect(3.0, 452.0, 36.0, 18.0);
}

FVormekHudRect VormekHUD::GetQuickBarSwitchRect(bool bHorizontal)
{
	return bHorizontal ? FVormekHudRect(404.0, 18.0, 24.0, 24.0) : FVormekHudRect(15.0, 404.0, 24.0, 24.0);
}

// The rail lies beyond the outermost open row of slots and moves outwards when the extra row
// opens. ClampQuickBarPosition measures the bar by it.
FVormekHudRect VormekHUD::GetQuickBarRailRect(bool bHorizontal, bool bExtraOpen)
{
	if (bHorizontal)
	{
		return FVormekHudRect(0.0, bExtraOpen ? 88.0 : 51.0, 470.0, 11.0);
	}
	return FVormekHudRect(bExtraOpen ? 79.0 : 40.0, 0.0, 11.0, 472.0);
}

FVormekHudRect VormekHUD::GetQuickBarBodyRect(bool bHorizontal, bool bExtraOpen)
{
	if (bHorizontal)
	{
		// The body ends at the rail's outer edge in both layouts, here 11 + 51 = 62 or 11 + 88 =
		// 99, so the sizes must follow GetQuickBarRailRect.
		return FVormekHudRect(0.0, 11.0, 470.0, bExtraOpen ? 88.0 : 51.0);
	}
	return FVormekHudRect(2.0, 0.0, bExtraOpen ? 88.0 : 49.0, 472.0);
}

FVector2D VormekHUD::ClampQuickBarPosition(
	const FVector2D& Viewport, const FVector2D& Desired, bool bHorizontal, bool bExtraOpen)
{
	if (Viewport.X <= 0.0 || Viewport.Y <= 0.0)
	{
		return Desired;
	}
	const FVormekHudRect Rail = GetQuickBarRailRect(bHorizontal, bExtraOpen);
	// These equal the slots' inset from the bar's left side, so at the limit the slots touch the
	// screen edge.
	const double Low = bHorizontal ? -12.0 : -3.0;
	const double X = std::clamp(Desired.X, Low, std::max(Viewport.X - (Rail.X + Rail.W), Low));
	// For a closed horizontal bar at height 1080 this is 1050 - 50 = 1000, which puts the rail's
	// bottom at 1062. Both upper limits are raised to the lower ones so that std::clamp stays
	// valid in tiny viewports.
	const float BottomLimit = static_cast<float>(Viewport.Y - 30.0) - static_cast<float>(Rail.Y + Rail.H - 12.0);
	const double Y = std::clamp(Desired.Y, -8.0, std::max(static_cast<double>(BottomLimit), -8.0));
	return FVector2D(X, Y);
}

std::string VormekHUD::FormatPranaPercent(int64 Current, int64 Needed)
{
	if (Needed <= 0)
	{
		return "100.00%";
	}
	// Hundredths of a percent in integers, so that a share such as 29 of 100 is not cut to 28.99
	// by the binary rounding of the quotient.
	const __int128 Clamped = std::clamp<int64>(Current, 0, Needed);
	// The product needs 128 bits, as a large int64 times 10000 would overflow. Division truncates,
	// so 999999 of 1000000 reads 99.99% and 100.00% appears only once Current reaches Needed.
	const int64 Hundredths = static_cast<int64>(Clamped * 10000 / Needed);
	return Printf("%lld.%02lld%%", static_cast<long long>(Hundredths / 100), static_cast<long long>(Hundredths % 100));
}

std::string VormekHUD::GroupDigits(int64 Value, char Separator)
{
	// Appended digit by digit: inserting separators into the text trips a false overlap warning of
	// the compiler's string copies.
	const std::string Digits = Printf("%lld", static_cast<long long>(Value));
	// Skips the minus sign; without it -123456 would become "-,123,456". The sign comes from the
	// printed text, so the lowest int64 needs no negation.
	const size_t First = Value < 0 ? 1 : 0;
	std::string Grouped;
	for (size_t Index = 0; Index < Digits.size(); ++Index)
	{
		if (Index > First && (Digits.size() - Index) % 3 == 0)
		{
			Grouped += Separator;
		}
		Grouped += Digits[Index];
	}
	return Grouped;
}

std::string VormekHUD::FormatRupiah(int64 Amount)
{
	return GroupDigits(std::max<int64>(Amount, 0), ',') + " Rupiah";
}

std::string VormekHUD::GetWindowTitle(uint8 Window)
{
	switch (Window)
	{
		case 31:
			return "Personagem";
		case 32:
			return "Inventario";
		case 33:
			return "Missoes";
		case 34:
			return "Habilidades";
		case 35:
			return "Opcoes";
		case 36:
			return "Comandos";
		case 37:
			return "Ashram";
		case 38:
			return "Lista de amigos";
		case 39:
			return "Teclas rapidas";
		case 43:
			return "Mapa";
		default:
			return std::string();
	}
}

std::string VormekHUD::ShortenTitle(const std::string& Text, int32 MaxChars)
{
	const int32 Length = Str::Len16(Text);
	if (Length <= MaxChars)
	{
		return Text;
	}
	// Two units are reserved for the dots: with MaxChars 10 a 12-unit text keeps 8. The outer max
	// stops the kept length from going negative.
	return Str::Left16(Text, std::max(std::min(MaxChars - 2, Length), 0)) + "..";
}
