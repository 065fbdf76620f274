/*
 * Checks where the three selection pads stand and which characters are shown on them when an
 * account has fewer or more than three.
 */
#include "Entry/VormekIntroScene.h"

#include "Automation/AutomationTest.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSelectionPadsTest, "Vormek.IntroStage.SelectionPads",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekSelectionPadsTest::RunTest(const std::string&)
{
	const std::vector<FVector> Pads = VormekIntroScene::GetSelectionPadPositions();
	// The checks below index the pads directly, so a wrong count has to end the test here.
	if (!TestEqual("three pads", int32(Pads.size()), 3))
	{
		return false;
	}
	TestTrue("left on screen is +X when looking along +Y", Pads[0].X > 10.0 && Pads[2].X < -10.0);
	TestEqual("the centre pad is centred", Pads[1].X, 0.0, 0.5);
	TestTrue("the centre pad is the farthest from the camera", Pads[0].Y < Pads[1].Y && Pads[2].Y < Pads[1].Y);
	for (const FVector& Pad : Pads)
	{
		TestEqual("each character stands on the floor of its ring", Pad.Z, 105.4, 0.05);
	}

	// The arguments are the character count and the selected index, -1 for none. The result lists
	// character indices from left to right.
	TestEqual("no characters, nobody", VormekIntroScene::GetVisiblePadIndices(0, -1), std::vector<int32>{});
	TestEqual("one character on the left pad", VormekIntroScene::GetVisiblePadIndices(1, 0), std::vector<int32>{0});
	TestEqual("three in order", VormekIntroScene::GetVisiblePadIndices(3, 2), std::vector<int32>{0, 1, 2});
	// With five characters and index 3 selected, the window is 2, 3, 4. Selecting index 4 keeps
	// that window, because it may not run past the end.
	TestEqual("the fourth selected shows its neighbours", VormekIntroScene::GetVisiblePadIndices(5, 3),
		std::vector<int32>{2, 3, 4});
	TestEqual("the last stays on screen", VormekIntroScene::GetVisiblePadIndices(5, 4), std::vector<int32>{2, 3, 4});
	return true;
}
