/*
 * Checks the rectangles, hit tests and number texts of VormekHUD at a few fixed screen sizes,
 * without creating a HUD. The first test covers the top panel, quick bar, menu, chat and window
 * placing; the second covers the NPC dialog and the merchant window. Many checks compare
 * rectangles with one another, so they hold when a whole group moves, while the literal pixel
 * values pin sizes and spacing. Hit tests expect a zero-based index, or -1 for a point that
 * belongs to nothing.
 */
#include "Hud/VormekHUDLayout.h"

#include "Automation/AutomationTest.h"

namespace
{
// Touching edges do not overlap.
bool RectsOverlap(const FVormekHudRect& A, const FVormekHudRect& B)
{
	// The ranges must cross on both axes. With A ending at x 10 and B starting at x 10, B.X < A.X
	// + A.W is 10 < 10, which is false.
	return A.X < B.X + B.W && B.X < A.X + A.W && A.Y < B.Y + B.H && B.Y < A.Y + A.H;
}

double Right(const FVormekHudRect& Rect)
{
	return Rect.X + Rect.W;
}

double Bottom(const FVormekHudRect& Rect)
{
	return Rect.Y + Rect.H;
}

FVector2D TopLeft(const FVormekHudRect& Rect)
{
	// As one vector, both coordinates can be compared in a single check.
	return FVector2D(Rect.X, Rect.Y);
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekHudLayoutTest, "Vormek.Client.HudLayout",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekHudLayoutTest::RunTest(const std::string&)
{
	const FVector2D Viewport(1440.0, 900.0);
	const FVormekHudRect Panel = VormekHUD::GetTopPanelRect(Viewport);
	const FVormekHudRect NameRow = VormekHUD::GetNameRowRect(Viewport);
	const FVormekHudRect Hp = VormekHUD::GetHpBarRect(Viewport);
	const FVormekHudRect Tp = VormekHUD::GetTpBarRect(Viewport);
	const FVormekHudRect TargetName = VormekHUD::GetTargetNameRect(Viewport);
	const FVormekHudRect TargetBar = VormekHUD::GetTargetBarRect(Viewport);
	TestEqual("the panel is centred across", Panel.X + Panel.W / 2.0, 720.0);
	TestEqual("the panel starts at the top", Panel.Y, 0.0);
	// This compares top edges only, so it proves the order but not that the rows are clear of each
	// other; HP and TP get their own overlap check next.
	TestTrue("name row, HP, TP, target, target bar go down",
		NameRow.Y < Hp.Y && Hp.Y < Tp.Y && Tp.Y < TargetName.Y && TargetName.Y < TargetBar.Y);
	TestFalse("HP and TP do not overlap", RectsOverlap(Hp, Tp));
	TestEqual("the bars keep the art's size", Hp.W, 164.0);
	TestEqual("the target bar keeps the art's size", TargetBar.W, 162.0);
	TestTrue("the target bar ends inside the panel", Bottom(Panel) >= Bottom(TargetBar));

	const FVormekHudRect Slot0 = VormekHUD::GetQuickSlotRect(0, false);
	const FVormekHudRect Slot1 = VormekHUD::GetQuickSlotRect(1, false);
	const FVormekHudRect Slot9 = VormekHUD::GetQuickSlotRect(9, false);
	const FVormekHudRect Switch = VormekHUD::GetQuickBarSwitchRect(false);
	const FVormekHudRect Lock = VormekHUD::GetQuickBarLockRect(false);
	const FVormekHudRect Number = VormekHUD::GetQuickBarNumberRect(false);
	const FVormekHudRect Rail = VormekHUD::GetQuickBarRailRect(false, false);
	TestEqual("first slot", TopLeft(Slot0), FVector2D(3.0, 12.0));
	TestEqual("slots every 39 px", Slot1.Y - Slot0.Y, 39.0);
	// The third slot starts at y 12 + 2 * 39 = 90, so y 95 lies 5 px inside it, and its index is
	// 2.
	TestEqual("a point in the third slot", VormekHUD::GetQuickSlotAt(FVector2D(13.0, 95.0), false), 2);
	// The first slot covers y 12 to 48 and the second starts at 51, so 49.5 falls in the 3 px gap.
	TestEqual("between two slots is none", VormekHUD::GetQuickSlotAt(FVector2D(13.0, 49.5), false), -1);
	TestEqual("the middle of the screen is none", VormekHUD::GetQuickSlotAt(FVector2D(700.0, 400.0), false), -1);
	// 36 is the slot's height, written out here; with the 39 px step it leaves the gap tested
	// above.
	TestTrue("switch under the last slot", Slot9.Y + 36.0 <= Switch.Y);
	TestTrue("lock under the switch", Bottom(Switch) <= Lock.Y);
	TestTrue("bar number under the lock", Bottom(Lock) <= Number.Y);
	TestTrue("the rail covers the whole bar", Bottom(Number) <= Rail.H);
	// The limit of 710 keeps the bottom 10 px of a 720 px screen free, as much as the prana bar
	// takes below.
	TestTrue("the quick bar fits a 720 px screen", Bottom(Number) < 710.0);
	const FVormekHudRect HorizontalSlot0 = VormekHUD::GetQuickSlotRect(0, true);
	TestEqual("horizontal slots advance in X", VormekHUD::GetQuickSlotRect(1, true).X - HorizontalSlot0.X, 39.0);
	// Slot 5 must share the row of slot 0, so a horizontal row has to hold at least six slots.
	TestEqual("horizontal slots stay in first row", VormekHUD::GetQuickSlotRect(5, true).Y, HorizontalSlot0.Y);
	// The extra slots grow across the bar's direction: to the right of a vertical bar and below a
	// horizontal one.
	TestTrue("expanded vertical extra slot sits to the right", VormekHUD::GetExtraSlotRect(0, false).X > Slot0.X);
	TestTrue("expanded horizontal extra slot sits below", VormekHUD::GetExtraSlotRect(0, true).Y > HorizontalSlot0.Y);

	const FVormekHudRect Button0 = VormekHUD::GetMenuButtonRect(Viewport, 0);
	const FVormekHudRect Button4 = VormekHUD::GetMenuButtonRect(Viewport, 4);
	const FVormekHudRect Button7 = VormekHUD::GetMenuButtonRect(Viewport, 7);
	const FVormekHudRect Prana = VormekHUD::GetPranaBarRect(Viewport);
	const FVormekHudRect Strip = VormekHUD::GetMenuStripRect(Viewport);
	// The check leaves a tolerance of 8 px from the edge at 1440 but lets no part of the button
	// pass it.
	TestTrue("the last button ends near the right edge", Right(Button7) >= 1432.0 && Right(Button7) <= 1440.0);
	TestTrue("buttons sit above the prana bar", Bottom(Button7) <= Prana.Y);
	TestEqual("buttons every 36 px", VormekHUD::GetMenuButtonRect(Viewport, 1).X - Button0.X, 36.0);
	TestEqual("a point on the fifth button",
		VormekHUD::GetMenuButtonAt(Viewport, FVector2D(Button4.X + 16.0, Button4.Y + 16.0)), 4);
	// Buttons repeat every 36 px, so 33 px from the left edge of one is still before the next. The
	// same height as in the check above means that only X decides.
	TestEqual("the gap between buttons is none",
		VormekHUD::GetMenuButtonAt(Viewport, FVector2D(Button4.X + 33.0, Button4.Y + 16.0)), -1);
	TestTrue("the strip holds every button", Strip.X <= Button0.X);
	// The bar spans the full width and ends exactly at the bottom: 890 + 10 = 900.
	TestEqual("prana bar", Prana, FVormekHudRect(0.0, 890.0, 1440.0, 10.0));
	TestEqual("percentage", VormekHUD::FormatPranaPercent(1, 4), "25.00%");
	TestEqual("no prana", VormekHUD::FormatPranaPercent(0, 4), "0.00%");
	// The exact value is 99.999%. Rounding to two decimals would show 100.00% before the level is
	// complete, so the third decimal must be cut off.
	TestEqual("floored, never rounded up to 100", VormekHUD::FormatPranaPercent(99999, 100000), "99.99%");
	// A need of 0 gives no ratio to compute, so it must be handled apart from the division and
	// reads as full.
	TestEqual("last level", VormekHUD::FormatPranaPercent(5, 0), "100.00%");

	const FVormekHudRect Mode = VormekHUD::GetChatModeButtonRect(Viewport);
	const FVormekHudRect Tab0 = VormekHUD::GetChatTabRect(Viewport, 0);
	const FVormekHudRect Tab1 = VormekHUD::GetChatTabRect(Viewport, 1);
	const FVormekHudRect Tab6 = VormekHUD::GetChatTabRect(Viewport, 6);
	const FVormekHudRect Input = VormekHUD::GetChatInputRect(Viewport);
	const FVector2D Line0 = VormekHUD::GetChatLinePosition(Viewport, 0);
	const FVector2D Line1 = VormekHUD::GetChatLinePosition(Viewport, 1);
	const FVector2D Line7 = VormekHUD::GetChatLinePosition(Viewport, 7);
	TestTrue("tabs after the mode button", Right(Mode) <= Tab0.X);
	TestFalse("tabs do not overlap", RectsOverlap(Tab0, Tab1));
	TestTrue("tabs end left of the menu", Right(Tab6) < Strip.X);
	TestTrue("tabs sit above the prana bar", Bottom(Tab0) <= Prana.Y);
	TestTrue("input above the tabs", Bottom(Input) <= Tab0.Y);
	TestTrue("newest log line just above the input", Input.Y > Line0.Y && Line0.Y > Line1.Y);
	TestTrue("the log stays under the quick bar", Bottom(Number) < Line7.Y);

	// The window's right edge is expected 4 px from the screen's edge: an origin of 1182 plus the
	// width of 254 gives 1436.
	TestEqual("inventory at the top right",
		254.0 + VormekHUD::GetInventoryWindowOrigin(Viewport, FVector2D(254.0, 430.0)).X, 1436.0);
	const FVector2D StatusOrigin = VormekHUD::GetCentredWindowOrigin(Viewport, FVector2D(335.0, 475.0));
	// An odd width cannot be centred on whole pixels: (1440 - 335) / 2 is 552.5, the origin is
	// expected at 553, and 553 + 167.5 gives 720.5.
	TestEqual("status window centred", 335.0 / 2.0 + StatusOrigin.X, 720.5);
	TestTrue("never over the top panel", StatusOrigin.Y >= Bottom(Panel));
	const FVector2D SmallScreen(1280.0, 720.0);
	// Plain centring would put the top at about y 122 here, against about 212 on the 900 px
	// screen, so this is the tighter case for keeping clear of the panel.
	TestTrue("on a small screen it stays under the top panel",
		VormekHUD::GetCentredWindowOrigin(SmallScreen, FVector2D(335.0, 475.0)).Y >=
			Bottom(VormekHUD::GetTopPanelRect(SmallScreen)));

	// A made-up window, independent of the viewport: its right edge is at x 800 and the line that
	// the knob sits on is at y 93.
	const FVormekHudRect Window(500.0, 100.0, 300.0, 400.0);
	const FVormekHudRect Knob = VormekHUD::GetCloseButtonRect(Window);
	TestTrue("knob at the right end", Right(Knob) >= 794.0 && Right(Knob) <= 800.0);
	TestTrue("knob on the top line (Y - 7)", Knob.Y < Window.Y - 7.0 && Window.Y - 7.0 < Bottom(Knob));
	TestTrue("its middle closes", VormekHUD::IsPointOnCloseButton(Window, FVector2D(Knob.X + 7.0, Knob.Y + 7.0)));
	// The point is 3 px outside the knob to the left and below, so the clickable area must be
	// larger than the rectangle that GetCloseButtonRect returns.
	TestTrue("a little beside it still closes",
		VormekHUD::IsPointOnCloseButton(Window, FVector2D(Knob.X - 3.0, Bottom(Knob) + 3.0)));
	TestFalse("the middle of the title does not close",
		VormekHUD::IsPointOnCloseButton(Window, FVector2D(Window.X + 150.0, Window.Y)));
	// The point (790, 130) is near the right edge like the knob but 37 px below its line, so the
	// enlarged area must not reach down into the window's content.
	TestFalse("inside the window does not close",
		VormekHUD::IsPointOnCloseButton(Window, FVector2D(Window.X + Window.W - 10.0, Window.Y + 30.0)));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekNpcDialogLayoutTest, "Vormek.Client.NpcDialogLayout",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekNpcDialogLayoutTest::RunTest(const std::string&)
{
	const FVector2D Main(1440.0, 900.0);
	const FVector2D MainSize = VormekHUD::GetNpcDialogSize(Main);
	const FVector2D MainOrigin = VormekHUD::GetNpcDialogOrigin(Main);
	TestEqual("dialog centred horizontally at 1440x900", MainOrigin.X + MainSize.X / 2.0, 720.0);
	// Vertically only the margins are checked, at least 14 px above and 10 px below, so the dialog
	// may sit off the exact middle.
	TestTrue("dialog centred vertically away from edges",
		MainOrigin.Y >= 14.0 && MainOrigin.Y + MainSize.Y <= Main.Y - 10.0);
	const FVector2D Small(1280.0, 720.0);
	const FVector2D SmallSize = VormekHUD::GetNpcDialogSize(Small);
	const FVector2D SmallOrigin = VormekHUD::GetNpcDialogOrigin(Small);
	TestEqual("dialog centred at 1280x720", SmallOrigin.X + SmallSize.X / 2.0, 640.0);
	TestTrue("dialog fits 720 px screen vertically", SmallOrigin.Y + SmallSize.Y < 710.0);
	const FVector2D Wide(2560.0, 1080.0);
	TestEqual("dialog centred on ultrawide 2560x1080",
		VormekHUD::GetNpcDialogOrigin(Wide).X + VormekHUD::GetNpcDialogSize(Wide).X / 2.0, 1280.0);

	// The choice functions take the window's width and bottom instead of a viewport, so these
	// coordinates are relative to the dialog.
	const float Width = 460.0f;
	const float WindowBottom = 460.0f;
	const FVormekHudRect Choice0 = VormekHUD::GetDialogChoiceRect(0, 4, Width, WindowBottom);
	const FVormekHudRect Choice1 = VormekHUD::GetDialogChoiceRect(1, 4, Width, WindowBottom);
	TestEqual("choices spaced every 30 px", Choice1.Y - Choice0.Y, 30.0);
	TestEqual("choice height is 26 px", Choice0.H, 26.0);
	TestEqual("a point on the second choice",
		VormekHUD::GetDialogChoiceAt(FVector2D(50.0, Choice1.Y + 12.0), 4, Width, WindowBottom), 1);
	// A choice is 26 px high and the next starts after 30, so 27.5 px down lies in the 4 px gap.
	TestEqual("the gap between choices is none",
		VormekHUD::GetDialogChoiceAt(FVector2D(50.0, Choice1.Y + 27.5), 4, Width, WindowBottom), -1);
	TestEqual(
		"the text area is no choice", VormekHUD::GetDialogChoiceAt(FVector2D(50.0, 41.0), 4, Width, WindowBottom), -1);
	TestTrue("the text ends above the first choice", VormekHUD::GetDialogTextBottom(4, WindowBottom) < Choice0.Y);
	// Six choices leave less room than the four used above, and the text must still reach below y
	// 116.
	TestTrue("choices leave generous text area", VormekHUD::GetDialogTextBottom(6, WindowBottom) > 116.0f);

	const float ShopWidth = 296.0f;
	const FVormekHudRect Cell0 = VormekHUD::GetShopCellRect(0, ShopWidth);
	const FVormekHudRect Cell7 = VormekHUD::GetShopCellRect(7, ShopWidth);
	TestEqual("first cell matches 36 px size", Cell0.W, 36.0);
	// Index 6 opens the second row, so a row has six cells and cell 7 is the second cell of that
	// row.
	TestEqual(
		"first cell of the second row advances by 42 px", VormekHUD::GetShopCellRect(6, ShopWidth).Y - Cell0.Y, 42.0);
	TestEqual("a point in the eighth cell",
		VormekHUD::GetShopCellAt(FVector2D(Cell7.X + 10.0, Cell7.Y + 10.0), ShopWidth, 10), 7);
	// 38 px from the left edge is just past the 36 px cell.
	TestEqual("between cells is none",
		VormekHUD::GetShopCellAt(FVector2D(Cell0.X + 38.0, Cell0.Y + 10.0), ShopWidth, 10), -1);
	// A left edge of at most 256 plus the 36 px cell gives 292, inside the 296 px window.
	TestTrue("last cell column fits inside shop window", VormekHUD::GetShopCellRect(5, ShopWidth).X <= 256.0);
	TestEqual("price as the original", VormekHUD::FormatRupiah(150000000), "150,000,000 Rupiah");
	TestEqual("small price", VormekHUD::FormatRupiah(225), "225 Rupiah");
	TestEqual("merchant window centred",
		VormekHUD::GetShopWindowSize(Main).X / 2.0 + VormekHUD::GetShopWindowOrigin(Main).X, 720.0);
	return true;
}
