/*
 * Checks the packed navigation grid and the mask that decides which of its cells a monster may
 * enter. A cell blocks a monster when its flags share a bit with the monster's mask. One
 * hand-built grid serves the area and path queries, then is damaged to check a refused parse; a
 * spawn table read last must keep its mask whole.
 */
#include "World/VormekNavGrid.h"
#include "World/VormekSpawnTables.h"

#include "Automation/AutomationTest.h"

#include <algorithm>
#include <iterator>

// An 8 x 8 grid with cell 27 flagged 16 and cell 37 flagged 16384.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterNavigationTest, "Vormek.Monsters.Navigation",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)
bool FVormekMonsterNavigationTest::RunTest(const std::string&)
{
	const uint8 Header[] = {'V', 'N', 'A', 'V', 1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0};
	std::vector<uint8> Sample(144, 0);
	std::copy(std::begin(Header), std::end(Header), Sample.begin());
	// Cell 27 starts at byte 16 + 2 * 27 = 70. It is column 3, row 3: X 300 to 400, Y -500 to
	// -400.
	Sample[70] = 16;
	// Byte 91 is the high byte of cell 37, so 64 there means 64 * 256 = 16384.
	Sample[91] = 64;
	FVormekNavGrid Grid;
	TestTrue("valid packed u16 grid", VormekGround::ParseNavGrid(Grid, Sample));

	const double Radius = 30.0;
	TestTrue("allowed endpoint", Grid.IsAreaFree(FVector2D(150, -450), 17, Radius));
	TestTrue("other allowed endpoint", Grid.IsAreaFree(FVector2D(550, -450), 17, Radius));
	TestFalse("whole segment respects intermediate blocked cells",
		Grid.IsStraightPathFree(FVector2D(150, -450), FVector2D(550, -450), 17));
	// The centre is in free column 2, but 285 + 30 = 315 reaches into blocked column 3.
	TestFalse("body footprint cannot cut a corner", Grid.IsAreaFree(FVector2D(285, -450), 17, Radius));
	TestTrue("metadata high bit is not automatically a wall", Grid.IsAreaFree(FVector2D(550, -350), 17, Radius));
	TestFalse("high mask bits are preserved", Grid.IsAreaFree(FVector2D(550, -350), 16384, Radius));
	TestTrue("a different monster mask may enter this cell", Grid.IsAreaFree(FVector2D(350, -450), 1, Radius));
	TestTrue("flat unobstructed path", Grid.IsStraightPathFree(FVector2D(150, -650), FVector2D(550, -650), 17));
	// Mask 0 shares no bit with any cell, so only the grid's edge can refuse these two.
	TestFalse("negative X rejected", Grid.IsAreaFree(FVector2D(-10, -450), 0, Radius));
	TestFalse("edge footprint rejected", Grid.IsAreaFree(FVector2D(10, -450), 0, Radius));

	Sample.pop_back();
	TestFalse("truncated payload rejected", VormekGround::ParseNavGrid(Grid, Sample));
	// This spot was free in the intact grid, so a refusal shows that the old cells are gone.
	TestFalse("failed parse clears old data", Grid.IsAreaFree(FVector2D(150, -650), 17, Radius));

	std::vector<FVormekSpawnGroupDef> Groups;
	VormekMonster::ParseSpawnTable(
		R"({"spawns":[{"asset":"SK_MON_Test","count":1,"blockedMask":16401,"points":[[150,-650,10]]}]})", Groups);
	// 16401 is 16384 + 16 + 1; kept in eight bits it would become 17.
	TestEqual("legacy mask is not truncated to eight bits", Groups.empty() ? 0u : Groups[0].BlockedMask, 16401u);
	return true;
}
