/*
 * Sends shortcut action numbers to a bare HUD object and reads back its open window, hidden flag
 * and active quick bar. All steps share that one object, so each relies on the state the previous
 * ones left and their order matters.
 */
#include "Hud/VormekHUD.h"

#include "Automation/AutomationTest.h"
#include "CoreUObject/Object.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekHudWindowsTest, "Vormek.Client.HudWindows",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekHudWindowsTest::RunTest(const std::string&)
{
	// A bare HUD object: not spawned, no world, no owning player.
	AVormekHUD* Hud = NewObject<AVormekHUD>(GetTransientPackage());
	// Every later step dereferences Hud, so the test has to stop here.
	if (!TestNotNull("the HUD object", Hud))
	{
		return false;
	}
	TestFalse("Esc opens the options", Hud->HandleShortcutAction(35));
	TestTrue("options open", Hud->MainWindow == 35);
	TestFalse("Esc again closes options without leaving", Hud->HandleShortcutAction(35));
	TestFalse("options closed", Hud->MainWindow.has_value());
	Hud->HandleShortcutAction(31);
	TestTrue("L replaces it with the status window", Hud->MainWindow == 31);
	Hud->HandleShortcutAction(31);
	TestFalse("L again closes it", Hud->MainWindow.has_value());
	// Action 39 opens a window first, so the next 35 must close that window rather than switch to
	// the options.
	Hud->HandleShortcutAction(39);
	TestFalse("Esc with a window open only closes it", Hud->HandleShortcutAction(35));
	TestFalse("closed", Hud->MainWindow.has_value());
	Hud->HandleShortcutAction(2);
	TestFalse("an unfinished system opens nothing", Hud->MainWindow.has_value());
	Hud->HandleShortcutAction(42);
	TestTrue("Tab hides the interface", Hud->bInterfaceHidden);
	Hud->HandleShortcutAction(42);
	TestFalse("and shows it again", Hud->bInterfaceHidden);
	Hud->HandleShortcutAction(15);
	// ActiveBar counts from 0, so bar 3 is stored as 2.
	TestEqual("Shift+3 picks bar 3", Hud->ActiveBar, 2);
	for (int32 Step = 0; Step < 3; ++Step)
	{
		// From 2 the three steps give 3, 4 and then 0.
		Hud->HandleShortcutAction(12);
	}
	TestEqual("= wraps after bar 5", Hud->ActiveBar, 0);
	Hud->HandleShortcutAction(11);
	TestEqual("- goes back around", Hud->ActiveBar, 4);
	return true;
}
