#include "World/VormekTerrain.h"

#include "Automation/AutomationTest.h"

#include <initializer_list>

namespace
{
constexpr uint32 GroundCaseFlags = uint32(
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter);

const char* const SmallTerrainDescription = R"({"size": 3, "minHeight": -10.0, "maxHeight": 90.0, "cellCm": 200.0,
	"cmPerUnit": 10.0, "sectionsPerSide": 1, "spawnX": 200.0, "spawnY": -200.0})";

// Each sample low byte first, in order.
std::vector<uint8> MakeHeightBytes(std::initializer_list<uint16> Samples)
{
	std::vector<uint8> Bytes;
	for (const uint16 Sample : Samples)
	{
		Bytes.push_back(uint8(Sample & 0xFF));
		Bytes.push_back(uint8(Sample >> 8));
	}
	return Bytes;
}

// All 0 but the centre (column 1, row 1).
std::vector<uint8> SmallTerrainHeights()
{
	return MakeHeightBytes({0, 0, 0, 0, 65535, 0, 0, 0, 0});
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMapDataTest, "Vormek.Map.Data", GroundCaseFlags)

bool FVormekMapDataTest::RunTest(const std::string&)
{
	FVormekTerrainMeta Terrain;
	if (!TestTrue("valid map data is accepted",
			VormekGround::ParseTerrainMeta(Terrain, SmallTerrainDescription, SmallTerrainHeights())))
	{
		return false;
	}
	TestEqual("lowest sample is the minimum height in cm", Terrain.GetSampleHeight(0, 0), -100.0, 0.01);
	TestEqual("highest sample is the maximum height in cm", Terrain.GetSampleHeight(1, 1), 900.0, 0.01);
	TestEqual(
		"ground is interpolated between samples", SampleTerrainHeight(Terrain, FVector2D(100.0, -200.0)), 400.0, 0.01);
	TestEqual(
		"legacy Z runs along negative Unreal Y", SampleTerrainHeight(Terrain, FVector2D(200.0, -200.0)), 900.0, 0.01);
	TestEqual("the spawn stands above the ground", Terrain.GetSpawnPoint(), FVector(200.0, -200.0, 1020.0));

	FVormekTerrainMeta ShortTerrain;
	TestFalse("wrong sample count is rejected",
		VormekGround::ParseTerrainMeta(ShortTerrain, SmallTerrainDescription, MakeHeightBytes({0, 1, 2})));
	FVormekTerrainMeta EmptyTerrain;
	TestFalse(
		"invalid metadata is rejected", VormekGround::ParseTerrainMeta(EmptyTerrain, "{}", SmallTerrainHeights()));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMapRestoreTest, "Vormek.Map.RestoredLocation", GroundCaseFlags)

bool FVormekMapRestoreTest::RunTest(const std::string&)
{
	FVormekTerrainMeta Terrain;
	if (!TestTrue("valid map data is accepted",
			VormekGround::ParseTerrainMeta(Terrain, SmallTerrainDescription, SmallTerrainHeights())))
	{
		return false;
	}
	const FVector Spawn(200.0, -200.0, 1020.0);
	struct FLiftRow
	{
		const char* What;
		FVector Location;
		FVector Expected;
	};
	const FLiftRow Rows[] = {
		{"a save from the old provisional world goes to the spawn", FVector(-34.125, -34.125, 40.15), Spawn},
		{"a new character's zero position goes to the spawn", FVector(0.0, 0.0, 0.0), Spawn},
		{"a position beyond the far edge goes to the spawn", FVector(5000.0, -200.0, 1000.0), Spawn},
		{"a position on the map is preserved", FVector(200.0, -200.0, 1500.0), FVector(200.0, -200.0, 1500.0)},
		{"a position under the ground is lifted out of it", FVector(200.0, -200.0, 0.0),
			FVector(200.0, -200.0, 1020.0)},
	};
	for (const FLiftRow& Row : Rows)
	{
		TestEqual(Row.What, Terrain.LiftAboveGround(Row.Location), Row.Expected);
	}
	const FVormekTerrainMeta NeverRead;
	TestEqual("without map data a restored position is untouched",
		NeverRead.LiftAboveGround(FVector(150.0, 250.0, 350.0)), FVector(150.0, 250.0, 350.0));
	return true;
}
