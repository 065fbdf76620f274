/*
 * Checks where the buff icons stand beside the top panel of a 1280x720 screen and how their
 * remaining time is worded.
 */
#include "Hud/VormekHUDLayout.h"

#include "Automation/AutomationTest.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekBuffIconTest, "Vormek.Client.BuffIcon",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)
bool FVormekBuffIconTest::RunTest(const std::string&)
{
	const FVector2D Viewport(1280.0, 720.0);
	const FVormekHudRect Panel = VormekHUD::GetTopPanelRect(Viewport);
	const FVormekHudRect First = VormekHUD::GetBuffIconRect(Viewport, 0);
	const FVormekHudRect Second = VormekHUD::GetBuffIconRect(Viewport, 1);
	TestTrue("right of the status panel", First.X >= Panel.X + Panel.W);
	TestTrue("at the top of the screen", First.Y >= 0.0 && First.Y < Panel.H);
	TestEqual("24 px icons", First.W, 24.0, 1e-4);
	// A step of 28 px leaves 4 px between two 24 px icons.
	TestEqual("the next one beside it", Second.X - First.X, 28.0, 1e-4);
	// Part of a second counts as a whole one: 65.2 becomes 66 seconds, shown as 1:06, and 44.1
	// becomes 45.
	TestEqual("a minute and more", VormekHUD::FormatBuffTime(65.2), "1:06");
	TestEqual("seconds below a minute", VormekHUD::FormatBuffTime(44.1), "45s");
	TestEqual("never negative", VormekHUD::FormatBuffTime(-3.0), "0s");
	return true;
}
