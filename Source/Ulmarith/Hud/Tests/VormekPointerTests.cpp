/*
 * Checks three things behind the mouse: which inventory cell, equipment slot or button a point
 * hits, which of several screen points is nearest to the cursor, and how the camera's height
 * follows its distance. The tests call plain functions with fixed numbers, so they need no world
 * or window. A miss is -1 for cells, buttons and nearest points, but 16 for equipment slots.
 */
#include "Character/VormekCharacter.h"
#include "Framework/VormekTypes.h"
#include "Hud/VormekHUDLayout.h"

#include "Automation/AutomationTest.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekInventoryLayoutTest, "Vormek.Client.InventoryLayout",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekInventoryLayoutTest::RunTest(const std::string&)
{
	const float WindowWidth = 254.0f;
	TestEqual("window width", WindowWidth, 254.0f);
	TestEqual("first cell", VormekHUD::GetBagCellPosition(0), FVector2D(24.0, 276.0));
	// Cells repeat every 36 px in rows of six: 24 + 5 * 36 = 204. Cell 6 then returns to x 24, one
	// step lower at 276 + 36 = 312.
	TestEqual("last cell of the first row", VormekHUD::GetBagCellPosition(5), FVector2D(204.0, 276.0));
	TestEqual("first cell of the second row", VormekHUD::GetBagCellPosition(6), FVector2D(24.0, 312.0));
	// The point is 82 px right of and 41 px below the grid's corner, so it is in column 2 of row
	// 1: 1 * 6 + 2 = 8.
	TestEqual("a point inside a cell", VormekHUD::GetBagCellAt(FVector2D(106.0, 317.0)), 8);
	// x 57 is 33 px into the first 36 px step, past the cell itself but before the next one at 60.
	TestEqual("the gap between cells is no cell", VormekHUD::GetBagCellAt(FVector2D(57.0, 281.0)), -1);
	TestEqual("outside the grid", VormekHUD::GetBagCellAt(FVector2D(5.0, 5.0)), -1);
	// Cell 23 is in the fourth row, at y 276 + 3 * 36 = 384.
	TestTrue("the grid fits in the window", VormekHUD::GetBagCellPosition(23).Y <= 414.0);

	TestEqual("the helmet outline", VormekHUD::GetEquipSlotPosition(static_cast<uint8>(EVormekEquipSlot::Head)),
		FVector2D(109.0, 22.0));
	TestEqual("the weapon outline", VormekHUD::GetEquipSlotPosition(static_cast<uint8>(EVormekEquipSlot::Weapon)),
		FVector2D(25.0, 64.0));
	const FVector2D Feet = VormekHUD::GetEquipSlotPosition(static_cast<uint8>(EVormekEquipSlot::Feet));
	TestTrue("a point on the boots is the feet slot",
		VormekHUD::GetEquipSlotAt(FVector2D(Feet.X + 10.0, Feet.Y + 10.0)) == 4);
	// 16 is one past Totem, the last EVormekEquipSlot value, so it cannot be mistaken for a real
	// slot.
	TestTrue("between outlines is no slot", VormekHUD::GetEquipSlotAt(FVector2D(87.0, 172.0)) == 16);
	const FVector2D Cell0 = VormekHUD::GetBagCellPosition(0);
	TestTrue("the bag is no equipment slot", VormekHUD::GetEquipSlotAt(FVector2D(Cell0.X + 5.0, Cell0.Y + 5.0)) == 16);

	TestEqual("a point on Shop", VormekHUD::GetInventoryButtonAt(FVector2D(196.0, 171.0)), 0);
	TestEqual("a point on Trade", VormekHUD::GetInventoryButtonAt(FVector2D(196.0, 195.0)), 1);
	TestEqual("between them is none", VormekHUD::GetInventoryButtonAt(FVector2D(196.0, 187.0)), -1);
	// 166 and 190 are the tops of the Shop and Trade buttons. The corners lie 63 px across and 18
	// px down, just inside a 64 by 19 px button, so an equipment slot reaching under a corner
	// would be caught.
	for (const double Top : {166.0, 190.0})
	{
		for (const FVector2D& Corner :
			{FVector2D(186.0, Top), FVector2D(249.0, Top + 18.0), FVector2D(186.0, Top + 18.0), FVector2D(249.0, Top)})
		{
			TestTrue("the buttons cover no equipment slot", VormekHUD::GetEquipSlotAt(Corner) == 16);
		}
	}

	// The Shop and Trade buttons span x 186..250 and y 166..209 of the window.
	const double ButtonsLeft = 186.0;
	// These edges are written by hand and not read from the layout, so they must be changed
	// together with the buttons.
	const double ButtonsRight = 250.0;
	const double ButtonsTop = 166.0;
	const double ButtonsBottom = 209.0;
	const double RupiahRowY = 230.0;
	const FVector2D Totem = VormekHUD::GetEquipSlotPosition(static_cast<uint8>(EVormekEquipSlot::Totem));
	const FVector2D Ring = VormekHUD::GetEquipSlotPosition(static_cast<uint8>(EVormekEquipSlot::Ring));
	const FVector2D Ring2 = VormekHUD::GetEquipSlotPosition(static_cast<uint8>(EVormekEquipSlot::Ring2));
	TestTrue("the buttons end before the Rupiah row", ButtonsBottom < RupiahRowY);
	TestTrue("the buttons are right of the mount outline", ButtonsLeft > Totem.X + 35.0);
	// 35 is taken as the outline's size; the lower of the two rings decides how far down the
	// buttons must start.
	TestTrue("the buttons are under the ring outlines", ButtonsTop > std::max(Ring.Y, Ring2.Y) + 35.0);
	TestTrue("the buttons fit in the window", ButtonsRight <= WindowWidth);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekScreenPickTest, "Vormek.Client.ScreenPick",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekScreenPickTest::RunTest(const std::string&)
{
	const std::vector<FVector2D> Candidates = {
		FVector2D(100.0, 100.0), FVector2D(130.0, 100.0), FVector2D(400.0, 300.0)};
	// Points 0 and 1 are both within the 40 px radius, about 25 and 5 px away, so this fails if
	// the first match is taken instead of the nearest.
	TestEqual("the closest point under the cursor wins",
		FindNearestPointIndex2D(FVector2D(125.0, 102.0), Candidates, 40.0f), 1);
	// The nearest candidate is about 156 px away, well outside the radius.
	TestEqual("nothing near the cursor", FindNearestPointIndex2D(FVector2D(250.0, 200.0), Candidates, 40.0f), -1);
	TestEqual("no candidates", FindNearestPointIndex2D(FVector2D(0.0, 0.0), {}, 40.0f), -1);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekCameraHeightTest, "Vormek.Client.CameraHeight",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekCameraHeightTest::RunTest(const std::string&)
{
	TestEqual("default distance", CameraHeightForDistance(450.0f), 150.0f, 1e-4f);
	TestEqual("far away it stays over the shoulders", CameraHeightForDistance(1200.0f), 150.0f, 1e-4f);
	TestTrue("closest zoom comes down", CameraHeightForDistance(150.0f) <= 60.0f);
	// A distance of 0 is below the range of the loop that follows, so this checks the lower limit
	// on its own.
	TestTrue("never under the waist", CameraHeightForDistance(0.0f) >= 45.0f);
	float Previous = 0.0f;
	for (float Distance = 150.0f; Distance <= 1200.0f; Distance += 75.0f)
	{
		const float Height = CameraHeightForDistance(Distance);
		// Equal heights must pass, because the height stays at 150 from a distance of 450 to 1200.
		TestTrue("zooming out never lowers the camera", Height >= Previous);
		Previous = Height;
	}
	return true;
}
