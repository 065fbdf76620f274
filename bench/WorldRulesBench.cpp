// The world's per-step queries (navigation footprints and walks, the ground height) and the
// spawn table that every placement and summon reads.

#include "World/VormekNavGrid.h"
#include "World/VormekSpawnTables.h"
#include "World/VormekTerrain.h"

#include "Core/Format.h"
#include "Core/Paths.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// A 4096 x 4096 grid with a blocked cell every 7th place.
const FVormekNavGrid& BenchGrid()
{
	static const FVormekNavGrid Grid = []
	{
		constexpr uint32 Side = 4096;
		std::vector<uint8> Bytes(16 + size_t(Side) * Side * 2, 0);
		std::memcpy(Bytes.data(), "VNAV", 4);
		Bytes[4] = 1;
		Bytes[9] = Side >> 8;
		Bytes[13] = Side >> 8;
		for (size_t Cell = 0; Cell < size_t(Side) * Side; Cell += 7)
		{
			Bytes[16 + Cell * 2] = 2;
		}
		FVormekNavGrid Read;
		VormekGround::ParseNavGrid(Read, Bytes);
		return Read;
	}();
	return Grid;
}

void BM_NavAreaFree(benchmark::State& State)
{
	const FVormekNavGrid& Grid = BenchGrid();
	double X = 1000.0;
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(Grid.IsAreaFree(FVector2D(X, -200000.0), 17, 30.0));
		X = X > 400000.0 ? 1000.0 : X + 37.0;
	}
}
BENCHMARK(BM_NavAreaFree);

// The longest walk a query accepts: 10,000 units, 401 footprints.
void BM_NavStraightPath10000(benchmark::State& State)
{
	const FVormekNavGrid& Grid = BenchGrid();
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(Grid.IsStraightPathFree(FVector2D(1000, -200000), FVector2D(11000, -200000), 16));
	}
}
BENCHMARK(BM_NavStraightPath10000);

void BM_TerrainHeight(benchmark::State& State)
{
	static const FVormekTerrainMeta Terrain = []
	{
		FVormekTerrainMeta Read;
		std::vector<uint8> Bytes(513 * 513 * 2);
		for (size_t Index = 0; Index < Bytes.size(); ++Index)
		{
			Bytes[Index] = uint8(Index * 31);
		}
		VormekGround::ParseTerrainMeta(Read,
			R"({"size": 513, "sectionsPerSide": 16, "minHeight": -100, "maxHeight": 400, "cellCm": 100,
				"cmPerUnit": 10, "spawnX": 13800, "spawnY": -56400})",
			Bytes);
		return Read;
	}();
	double X = 150.0;
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(SampleTerrainHeight(Terrain, FVector2D(X, -X * 0.7)));
		X = X > 50000.0 ? 150.0 : X + 13.3;
	}
}
BENCHMARK(BM_TerrainHeight);

// A table of 600 groups, the size of the largest zone's.
std::string MakeSpawnTable600()
{
	std::string Text = R"({"zone": 2, "spawns": [)";
	for (int32 Group = 0; Group < 600; ++Group)
	{
		Text += Printf(R"(%s{"asset": "SK_MON_Bench%d", "count": 4, "monster": %d, "name": "Bench", "level": 12,
			"hp": 900, "damage": [30, 45], "respawn": [8, 14], "prana": 40, "gold": 25, "run": 3,
			"blockedMask": 17, "points": [[%d.5, -2400.25, 300], [%d.0, -2800.0, 250]]})",
			Group ? "," : "", Group, 2000 + Group, 1000 + Group * 10, 1200 + Group * 10);
	}
	Text += "]}";
	return Text;
}

void BM_ParseSpawnTable600(benchmark::State& State)
{
	const std::string Text = MakeSpawnTable600();
	for (auto _ : State)
	{
		std::vector<FVormekSpawnGroupDef> Groups;
		int32 Zone = 0;
		benchmark::DoNotOptimize(VormekMonster::ParseSpawnTable(Text, Groups, &Zone));
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_ParseSpawnTable600)->Unit(benchmark::kMicrosecond);

// What a summon pays for the table: the file read, and a parse only when the text changed
// (never, here). Beside BM_ParseSpawnTable600, which is what every summon paid before.
void BM_LoadSpawnTable600(benchmark::State& State)
{
	const std::string Path = std::string(ULMARITH_BINARY_DIR_FOR_BENCH) + "/BenchSpawns.json";
	const std::string Text = MakeSpawnTable600();
	FFileHelper::SaveStringToFile(Text, Path);
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(VormekMonster::LoadSpawnTable(Path));
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_LoadSpawnTable600)->Unit(benchmark::kMicrosecond);
} // namespace
