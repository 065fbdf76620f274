// The world's readers and rules beyond what the built-in map cases pin: zone switches and
// endpoints, the navigation grid, the terrain description's checks and mesh, the portal reader
// and checks, spawn tables and the NPC catalog.

#include "World/VormekNavGrid.h"
#include "World/VormekNpcs.h"
#include "World/VormekPortals.h"
#include "World/VormekSpawnTables.h"
#include "World/VormekTerrain.h"
#include "World/VormekZones.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "GameFramework/MeshComponents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace
{
// Builds a navigation file: a 16-byte header with the magic and then version, width and height at
// offsets 4, 8 and 12, followed by two bytes for each cell, low byte first. Width 200 becomes C8
// 00 00 00. Nothing compares Cells with Width x Height, so callers can build files that the parser
// must refuse.
std::vector<uint8> MakeNavBytes(uint32 Version, uint32 Width, uint32 Height, const std::vector<uint16>& Cells)
{
	std::vector<uint8> Bytes(16);
	std::memcpy(Bytes.data(), "VNAV", 4);
	for (const auto& [Offset, Value] : {std::pair<size_t, uint32>{4, Version}, {8, Width}, {12, Height}})
	{
		for (size_t Byte = 0; Byte < 4; ++Byte)
		{
			Bytes[Offset + Byte] = uint8(Value >> (8 * Byte));
		}
	}
	for (const uint16 Cell : Cells)
	{
		Bytes.push_back(uint8(Cell & 0xFF));
		Bytes.push_back(uint8(Cell >> 8));
	}
	return Bytes;
}

// 8 x 8 cells, all 0 but (column 3, row 3) = 16 and (column 5, row 4) = 16384.
std::vector<uint8> SampleNavBytes()
{
	// A cell's index is column + row x width: (3, 3) is 27 and (5, 4) is 37.
	std::vector<uint16> Cells(64, 0);
	Cells[3 + 3 * 8] = 16;
	Cells[5 + 4 * 8] = 16384;
	return MakeNavBytes(1, 8, 8, Cells);
}

// Count samples of height 0 at two bytes each, so 9 samples for a 3 x 3 terrain take 18 bytes.
std::vector<uint8> HeightBytes(size_t Count)
{
	return std::vector<uint8>(Count * 2, 0);
}
} // namespace

TEST(WorldZones, EndpointItemsAreTrimmedAndMalformedOnesSkipped)
{
	struct FRow
	{
		const char* CommandLine;
		int32 Zone;
		const char* Expected;
	};
	// An item that can't be used doesn't block a later one for the same zone: "2=" has no address,
	// so "2=host:1" counts. In the third row "x" is no number, "2host:2" has no equals sign and
	// one item is empty, which leaves good:3. A plus sign before the number is accepted, and a
	// zone without an item gives an empty string.
	const FRow Rows[] = {
		{"-VormekZoneEndpoints=2=,2=host:1", 2, "host:1"},
		{"-VormekZoneEndpoints=\" 2 = host:7778 ,1=a:1\"", 2, "host:7778"},
		{"-VormekZoneEndpoints=x=host:1,2host:2,,2=good:3", 2, "good:3"},
		{"-VormekZoneEndpoints=+7=seven:1", 7, "seven:1"},
		{"-VormekZoneEndpoints=1=a:1", 2, ""},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(ParseZoneEndpoints(Row.Zone, Row.CommandLine), Row.Expected) << Row.CommandLine;
	}
	// A null command line counts as one without the switches: no endpoint, and zone 1.
	EXPECT_EQ(ParseZoneEndpoints(2, static_cast<const char*>(nullptr)), "");
	EXPECT_EQ(ReadZoneSwitch(static_cast<const char*>(nullptr)), 1);

	// A zone server's start says which items it took, why it skipped the others and which other
	// zone has no address.
	struct FReport
	{
		int32 Here;
		const char* CommandLine;
		std::vector<std::string> Lines;
	};
	// Lines are compared as a whole list, so their order counts too: first the skipped items as
	// they stand in the switch, then the summary, then the zones without an address. In the first
	// report 7=here:7779 is taken, which makes 7=again:1 the repeat, and zone 1 is left over.
	const FReport Reports[] = {
		{7, "-server -VormekZone=7 -VormekZoneEndpoints=x=host:1,2=,7=here:7779,2=b:7778,7=again:1",
			{
				"Vormek portals: the -VormekZoneEndpoints= item \"x=host:1\" is not zone=host:port; it is skipped",
				"Vormek portals: the -VormekZoneEndpoints= item \"2=\" is not zone=host:port; it is skipped",
				"Vormek portals: the -VormekZoneEndpoints= item \"7=again:1\" names zone 7 again; the first one "
				"counts",
				"Vormek portals: zone 7 (Dora) runs here; portals lead to zone 7 (Dora) at here:7779, zone 2 "
				"(Zevezazo) at b:7778",
				"Vormek portals: -VormekZoneEndpoints= gives no address for zone 1 (Rovidez): no portal leads there",
			}},
		// Its own zone needs no address.
		{7, "-server -VormekZone=7 -VormekZoneEndpoints=1=a:7777,2=b:7778",
			{
				"Vormek portals: zone 7 (Dora) runs here; portals lead to zone 1 (Rovidez) at a:7777, zone 2 "
				"(Zevezazo) at b:7778",
			}},
		{1, "-server",
			{
				"Vormek portals: zone 1 (Rovidez) runs here; no -VormekZoneEndpoints= is given, so no portal leads "
				"to another zone",
			}},
	};
	for (const FReport& Report : Reports)
	{
		// Each report gets its own capture; a shared one would still hold the lines of the reports
		// before it.
		FScopedLogCapture Log;
		ReportZoneEndpoints(Report.Here, Report.CommandLine);
		EXPECT_EQ(Log.Messages(), Report.Lines) << Report.CommandLine;
	}
}

// A value that is no number reads as zone 0, which has no map, so Dora ends in zone 1 with a
// warning. The list holds just that one line, which also shows that -VormekZone=2 warns of
// nothing. A zone without a known name is shown by its number.
TEST(WorldZones, ZoneSwitchTakesNumbersOnly)
{
	FScopedLogCapture Log(ELogVerbosity::Warning);
	EXPECT_EQ(ReadZoneSwitch("-VormekZone=2"), 2);
	EXPECT_EQ(ReadZoneSwitch("-VormekZone=Dora"), 1);
	EXPECT_EQ(Log.Messages(), std::vector<std::string>{"Vormek map: zone 0 has no map here; using zone 1"});
	EXPECT_EQ(GetZoneDisplayName(7), "Dora");
	EXPECT_EQ(GetZoneDisplayName(-4), "Zona -4");
}

// Cells are 100 units wide and rows count up from the most negative Y: of the 8 rows, row 3 covers
// Y -500 to -400 and row 4 covers -400 to -300. The cell holding 16 is therefore around (350,
// -450) and the one holding 16384 around (550, -350).
TEST(WorldNavGrid, FootprintsAndWalksFollowTheCellFlags)
{
	FVormekNavGrid Grid;
	ASSERT_TRUE(VormekGround::ParseNavGrid(Grid, SampleNavBytes()));
	EXPECT_EQ(Grid.Width, 8);
	EXPECT_EQ(Grid.Height, 8);
	struct FArea
	{
		FVector2D Point;
		uint32 Mask;
		bool bFree;
	};
	// Each point is tested as a square reaching 30 units to every side, and a cell blocks when it
	// shares a bit with Mask. At X 285 the square reaches 315 and touches the cell with 16, which
	// mask 17 (16 + 1) includes. Leaving the grid blocks even with mask 0: X 771 reaches 801 on a
	// grid 800 wide. The edge X 0 still belongs to the grid but Y 0 does not, so (30, -30) fails
	// and (30, -31) passes.
	const FArea Areas[] = {
		{{150, -450}, 17, true},
		{{550, -450}, 17, true},
		{{285, -450}, 17, false},
		{{550, -350}, 17, true},
		{{550, -350}, 16384, false},
		{{350, -450}, 1, true},
		{{350, -450}, 16 | 0x10000, false},
		{{-10, -450}, 0, false},
		{{10, -450}, 0, false},
		{{30, -30}, 0, false},
		{{30, -31}, 0, true},
		{{771, -450}, 0, false},
		{{450, -29}, 0, false},
	};
	for (const FArea& Area : Areas)
	{
		EXPECT_EQ(Grid.IsAreaFree(Area.Point, Area.Mask, 30.0), Area.bFree) << Area.Point.X << ", " << Area.Point.Y;
	}
	// A negative reach or a point that is not a number is answered as blocked, even with mask 0.
	EXPECT_FALSE(Grid.IsAreaFree({150, -450}, 0, -1.0));
	EXPECT_FALSE(Grid.IsAreaFree({std::nan(""), -450}, 0, 30.0));
	// The walk along Y -450 crosses the cell holding 16, though both its ends are free. Y -650
	// lies in row 1, where all cells are 0, and a walk of no length is free where its spot is
	// free.
	EXPECT_FALSE(Grid.IsStraightPathFree({150, -450}, {550, -450}, 17));
	EXPECT_TRUE(Grid.IsStraightPathFree({150, -650}, {550, -650}, 17));
	EXPECT_TRUE(Grid.IsStraightPathFree({150, -650}, {150, -650}, 17));

	// A walk over 10,000 units is refused even where every cell is free.
	FVormekNavGrid Wide;
	// With 200 columns the grid is 20,000 units long, so the second walk is refused for its length
	// of 10,001 and not for leaving the grid; exactly 10,000 still passes.
	ASSERT_TRUE(VormekGround::ParseNavGrid(Wide, MakeNavBytes(1, 200, 2, std::vector<uint16>(400, 0))));
	EXPECT_TRUE(Wide.IsStraightPathFree({50, -100}, {10050, -100}, 17));
	EXPECT_FALSE(Wide.IsStraightPathFree({50, -100}, {10051, -100}, 17));
}

// Unlike the terrain and portal readers, which keep the old value when they refuse, the navigation
// parser empties the grid. Old cells kept after a refusal would go on answering for a map that was
// not loaded.
TEST(WorldNavGrid, RefusedFilesLeaveNoGrid)
{
	std::vector<uint8> Short = SampleNavBytes();
	Short.pop_back();
	std::vector<uint8> Long = SampleNavBytes();
	Long.push_back(0);
	std::vector<uint8> BadMagic = SampleNavBytes();
	BadMagic[0] = 'X';
	// The files with version 2 and with width 4097 carry as many cells as their size asks for, so
	// a wrong length can't be the reason for refusing them. The last entry ends right after the
	// magic.
	const std::vector<uint8> Refused[] = {Short, Long, BadMagic, MakeNavBytes(2, 8, 8, std::vector<uint16>(64)),
		MakeNavBytes(1, 0, 8, {}), MakeNavBytes(1, 4097, 1, std::vector<uint16>(4097)), {'V', 'N', 'A', 'V'}};
	for (const std::vector<uint8>& Bytes : Refused)
	{
		// The grid is filled first; an empty one would pass the comparison below even if a refusal
		// left the old cells in place.
		FVormekNavGrid Grid;
		ASSERT_TRUE(VormekGround::ParseNavGrid(Grid, SampleNavBytes()));
		EXPECT_FALSE(VormekGround::ParseNavGrid(Grid, Bytes));
		EXPECT_EQ(Grid, FVormekNavGrid());
		EXPECT_FALSE(Grid.IsAreaFree({150, -650}, 0, 30.0));
	}
	// A hand-built grid whose cells do not match its size answers as no grid.
	FVormekNavGrid Broken;
	// The size promises 64 cells while the cell list is empty, so a query has to notice this
	// before it reads a cell.
	Broken.Width = 8;
	Broken.Height = 8;
	EXPECT_FALSE(Broken.IsAreaFree({150, -650}, 0, 30.0));
}

TEST(WorldTerrain, DescriptionChecksAreAllOrNothing)
{
	const std::string Good = R"({"size": 3, "sectionsPerSide": 2, "minHeight": 0, "maxHeight": 10, "cellCm": 100,
		"cmPerUnit": 1, "spawnX": 100, "spawnY": -100})";
	FVormekTerrainMeta Terrain;
	ASSERT_TRUE(VormekGround::ParseTerrainMeta(Terrain, Good, HeightBytes(9)));
	const FVormekTerrainMeta Before = Terrain;
	// Sample counts fit each size, so the description alone is at fault. Size 10 has 9 cells on a
	// side, which 2 sections can't share evenly, and size 1 has no cell at all. The others have a
	// maximum below the minimum, a cell size of 0, a spawn value given as text, a number too large
	// for a double, a missing spawnY and a root that is no object.
	const std::pair<const char*, size_t> Refused[] = {
		{R"({"size": 10, "sectionsPerSide": 2, "minHeight": 0, "maxHeight": 10, "cellCm": 100, "cmPerUnit": 1,
			"spawnX": 0, "spawnY": 0})",
			100},
		{R"({"size": 1, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 10, "cellCm": 100, "cmPerUnit": 1,
			"spawnX": 0, "spawnY": 0})",
			1},
		{R"({"size": 3, "sectionsPerSide": 1, "minHeight": 5, "maxHeight": 4, "cellCm": 100, "cmPerUnit": 1,
			"spawnX": 0, "spawnY": 0})",
			9},
		{R"({"size": 3, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 10, "cellCm": 0, "cmPerUnit": 1,
			"spawnX": 0, "spawnY": 0})",
			9},
		{R"({"size": 3, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 10, "cellCm": 100, "cmPerUnit": 1,
			"spawnX": "0", "spawnY": 0})",
			9},
		{R"({"size": 3, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 1e999, "cellCm": 100, "cmPerUnit": 1,
			"spawnX": 0, "spawnY": 0})",
			9},
		{R"({"size": 3, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 10, "cellCm": 100, "cmPerUnit": 1,
			"spawnX": 0})",
			9},
		{"[]", 9},
	};
	for (const auto& [Description, Samples] : Refused)
	{
		EXPECT_FALSE(VormekGround::ParseTerrainMeta(Terrain, Description, HeightBytes(Samples))) << Description;
		EXPECT_EQ(Terrain, Before);
	}
	// The outermost ring of cells is off the map; the ring's inner bounds are on it.
	ASSERT_TRUE(VormekGround::ParseTerrainMeta(Terrain, R"({"size": 5, "sectionsPerSide": 1, "minHeight": 0,
		"maxHeight": 10, "cellCm": 100, "cmPerUnit": 1, "spawnX": 200, "spawnY": -200})",
		HeightBytes(25)));
	// Five samples on a side make four cells of 100, so X runs from 0 to 400 and the usable part
	// from 100 to 300, both ends included. Y mirrors this from -100 down to -300.
	EXPECT_TRUE(Terrain.ContainsPoint({100, -100}));
	EXPECT_TRUE(Terrain.ContainsPoint({300, -300}));
	EXPECT_FALSE(Terrain.ContainsPoint({99.9, -200}));
	EXPECT_FALSE(Terrain.ContainsPoint({200, -300.1}));
	// Sampling gives a finite height for points far off the map, for NaN and without any terrain,
	// so callers never get NaN from these.
	EXPECT_DOUBLE_EQ(SampleTerrainHeight(Terrain, {-5000, 5000}), 0.0);
	EXPECT_DOUBLE_EQ(SampleTerrainHeight(Terrain, {std::nan(""), -100}), 0.0);
	const FVormekTerrainMeta NoTerrain;
	EXPECT_DOUBLE_EQ(SampleTerrainHeight(NoTerrain, {100, -100}), 0.0);
	EXPECT_EQ(NoTerrain.GetSpawnPoint(), FVector(0, 0, 120));
}

TEST(WorldTerrain, SectionsShareTheirBordersAndNameTheirMaterials)
{
	// 5 x 5 samples in 2 x 2 sections; sample (c, r) is c + 10 r.
	std::vector<uint8> Bytes;
	// Samples are stored row by row, low byte first. The largest, 44, fits in one byte, so the
	// second byte stays 0. With heights from 0 to 65535 a sample's number is also its height.
	for (int32 Row = 0; Row < 5; ++Row)
	{
		for (int32 Column = 0; Column < 5; ++Column)
		{
			Bytes.push_back(uint8(Column + 10 * Row));
			Bytes.push_back(0);
		}
	}
	FVormekTerrainMeta Terrain;
	ASSERT_TRUE(VormekGround::ParseTerrainMeta(Terrain, R"({"size": 5, "sectionsPerSide": 2, "minHeight": 0,
		"maxHeight": 65535, "cellCm": 50, "cmPerUnit": 1, "spawnX": 0, "spawnY": 0})",
		Bytes));
	UProceduralMeshComponent* Mesh = NewObject<UProceduralMeshComponent>();
	// Opened after the parsing, so the log holds what the mesh build says: one missing material
	// for each of the four sections, then the summary, five lines in all.
	FScopedLogCapture Log(ELogVerbosity::Display);
	VormekGround::BuildTerrainSections(*Mesh, Terrain, "Testland", "/Game/Generated/Testland");
	ASSERT_EQ(Mesh->GetNumSections(), 4);
	const std::vector<std::string> Lines = Log.Messages();
	ASSERT_EQ(Lines.size(), 5u);
	EXPECT_EQ(Lines[3],
		"Vormek map: missing terrain material "
		"/Game/Generated/Testland/Materials/MI_T_Testland_section3.MI_T_Testland_section3");
	EXPECT_EQ(Lines[4], "Vormek map: terrain 5x5, 4 sections");
	// Sections count row by row, so index 3 is the second in the second row. Each has 2 x 2 cells:
	// 3 x 3 vertices, and two triangles for each cell, which makes 4 x 2 x 3 = 24 indices.
	const FProcMeshSection* Last = Mesh->GetProcMeshSection(3);
	ASSERT_EQ(Last->Vertices.size(), 9u);
	ASSERT_EQ(Last->Triangles.size(), 24u);
	EXPECT_TRUE(Last->bEnableCollision);
	// Section 3 starts at column 2, row 2: X 100, Y -100, sample 22.
	EXPECT_EQ(Last->Vertices[0], FVector(100, -100, 22));
	// Vertex 8 is the section's last corner, column 4 and row 4 of the terrain: X 4 x 50, Y -4 x
	// 50, height 4 + 40.
	EXPECT_EQ(Last->Vertices[8], FVector(200, -200, 44));
	// Texture coordinates run from 0 to 1 over each section, not over the whole terrain. Vertex 5
	// is column 2, row 1 of the section: 2 / 2 and 1 / 2.
	EXPECT_EQ(Last->UV0[5], FVector2D(1.0, 0.5));
	// The first cell has the corners 0, 1, 3 and 4 and is split along 1-3. Both triangles turn the
	// same way, so they face the same side; changing one order alone would turn that half over.
	EXPECT_EQ(std::vector<int32>(Last->Triangles.begin(), Last->Triangles.begin() + 6),
		(std::vector<int32>{0, 1, 3, 1, 4, 3}));
	// The right edge of section 0 is the left edge of section 1.
	EXPECT_EQ(Mesh->GetProcMeshSection(0)->Vertices[2], Mesh->GetProcMeshSection(1)->Vertices[0]);
}

TEST(WorldPortals, ReaderRefusesBadPortalsAndSkipsBadExits)
{
	FVormekPortalCatalog Catalog;
	ASSERT_TRUE(VormekPortals::ParsePortalCatalog(Catalog, R"({"portals": [
		{"id": 5, "zone": 1, "area": [10, -20, 30, -5], "name": "A", "focus": [1, 2, 3],
			"to": [{"id": 6, "fee": -5, "level": -1}, {"id": 0}, 7, {"fee": 3}, {"id": 7, "fee": 30, "level": 2}]},
		{"id": 6, "zone": 1, "area": [30, 0, 10, -20], "focus": [1, 2], "to": [{"id": 5}]},
		{"id": 5, "zone": 2, "area": [0, -1, 1, 0]}
	]})"));
	ASSERT_EQ(Catalog.Portals.size(), 3u);
	const FVormekPortalDef& First = Catalog.Portals[0];
	EXPECT_TRUE(First.bHasFocus);
	EXPECT_EQ(First.Focus, FVector(1, 2, 3));
	// Of the five exits two remain. The negative fee and level of exit 6 are raised to 0, while
	// the exits with id 0, without an id and written as a bare number are skipped without costing
	// the portal.
	EXPECT_EQ(First.Links, (std::vector<FVormekPortalLink>{{6, 0, 0}, {7, 30, 2}}));
	// A focus needs three numbers; with two the portal is kept and counts as having none.
	EXPECT_FALSE(Catalog.Portals[1].bHasFocus);
	// Unsorted corners hold no point; a repeated id is shadowed by the first.
	EXPECT_FALSE(Catalog.Portals[1].ContainsPoint({20, -10}, 0.0));
	EXPECT_EQ(Catalog.FindPortal(5), &First);
	// The lookup by zone doesn't get past the first portal 5, which is in zone 1, so the later one
	// in zone 2 stays hidden here too.
	EXPECT_EQ(Catalog.FindPortalInZone(2, 5), nullptr);

	const FVormekPortalCatalog Before = Catalog;
	// Where a bad exit is merely skipped, a single bad portal refuses the whole document and
	// leaves the catalog as it was. The first text shows it: its valid portal 1 is not taken
	// either.
	const char* const Refused[] = {
		R"({"portals": [{"id": 1, "zone": 1, "area": [0, 0, 1, 1]}, 3]})",
		R"({"portals": [{"id": 0, "zone": 1, "area": [0, 0, 1, 1]}]})",
		R"({"portals": [{"id": 1, "area": [0, 0, 1, 1]}]})",
		R"({"portals": [{"id": 1, "zone": 1, "area": [0, 0, 1]}]})",
		R"({"portals": [{"id": 1, "zone": 1, "area": [0, 0, 1, "1"]}]})",
		R"({"portals": {}})",
		"{",
	};
	for (const char* Text : Refused)
	{
		EXPECT_FALSE(VormekPortals::ParsePortalCatalog(Catalog, Text)) << Text;
		EXPECT_EQ(Catalog, Before);
	}
}

TEST(WorldPortals, UseChecksAndRefusalTexts)
{
	FVormekPortalCatalog Catalog;
	ASSERT_TRUE(VormekPortals::ParsePortalCatalog(Catalog, R"({"portals": [
		{"id": 1, "name": "Gate", "zone": 7, "area": [0, -100, 100, 0], "to": [{"id": 2}, {"id": 3, "fee": 50, "level": 9}]},
		{"id": 2, "name": "Nowhere", "zone": 3, "area": [0, -100, 100, 0]},
		{"id": 3, "name": "Castle", "zone": 2, "area": [0, -100, 100, 0]}
	]})"));
	// The area is widened by 300 units on each side: X 400 is 100 + 300 and still inside, X 400.5
	// is not. Level 9 and 50 gold meet the exit's demands exactly, so both limits are inclusive.
	EXPECT_EQ(Catalog.CheckPortalUse(1, 3, 7, {400, -50}, 9, 50, true), EVormekPortalCheck::Allowed);
	EXPECT_EQ(Catalog.CheckPortalUse(1, 3, 7, {400.5, -50}, 9, 50, true), EVormekPortalCheck::NotInPortal);
	EXPECT_EQ(Catalog.CheckPortalUse(1, 3, 7, {50, 300}, 9, 50, true), EVormekPortalCheck::Allowed);
	EXPECT_EQ(Catalog.CheckPortalUse(1, 3, 2, {50, -50}, 9, 50, true), EVormekPortalCheck::NotInPortal);
	// The exit exists, but its destination is in zone 3, which has no map. An unknown portal, by
	// contrast, is answered like standing outside one.
	EXPECT_EQ(Catalog.CheckPortalUse(1, 2, 7, {50, -50}, 1, 0, true), EVormekPortalCheck::NoMap);
	EXPECT_EQ(Catalog.CheckPortalUse(9, 2, 7, {50, -50}, 1, 0, true), EVormekPortalCheck::NotInPortal);
	// The level is tested before the gold.
	EXPECT_EQ(Catalog.CheckPortalUse(1, 3, 7, {50, -50}, 8, 0, true), EVormekPortalCheck::LevelTooLow);

	const FVormekPortalDef* Castle = Catalog.FindPortal(3);
	const FVormekPortalLink* Exit = Catalog.FindPortal(1)->FindLink(3);
	struct FRow
	{
		EVormekPortalCheck Check;
		const FVormekPortalLink* Exit;
		const FVormekPortalDef* Destination;
		const char* Text;
	};
	// The text must come out even without an exit or a destination: the level then reads 0 and the
	// name "o destino". Allowed and a value outside the enum give an empty text.
	const FRow Rows[] = {
		{EVormekPortalCheck::Allowed, Exit, Castle, ""},
		{EVormekPortalCheck::NotInPortal, Exit, Castle, "Fique dentro do portal para usa-lo."},
		{EVormekPortalCheck::NoSuchDestination, nullptr, nullptr, "Este portal nao leva a esse destino."},
		{EVormekPortalCheck::LevelTooLow, Exit, Castle, "Castle (Zevezazo) pede o nivel 9."},
		{EVormekPortalCheck::LevelTooLow, nullptr, nullptr, "o destino pede o nivel 0."},
		{EVormekPortalCheck::NotEnoughGold, Exit, Castle, "Castle (Zevezazo) custa 50 de ouro."},
		{EVormekPortalCheck::NoMap, nullptr, Catalog.FindPortal(2), "Nowhere (Zona 3) ainda nao existe."},
		{EVormekPortalCheck::ServerUnavailable, Exit, Castle, "O servidor de Castle (Zevezazo) esta indisponivel."},
		{EVormekPortalCheck(42), Exit, Castle, ""},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(VormekPortals::DescribePortalRefusal(Row.Check, Row.Exit, Row.Destination), Row.Text);
	}
}

TEST(WorldSpawnTables, DocumentAndZoneAreAllOrNothing)
{
	// One group and zone 42 are put in beforehand, so that a refused document which cleared or
	// changed either would be seen.
	std::vector<FVormekSpawnGroupDef> Groups(1);
	int32 Zone = 42;
	// Zone has to be a whole number from 1 to 2147483647. A null zone is refused, although leaving
	// the member out is fine and means zone 1.
	const char* const Refused[] = {"{", "{}", R"({"spawns": {}})", R"({"zone": 0, "spawns": []})",
		R"({"zone": -1, "spawns": []})", R"({"zone": 1.5, "spawns": []})", R"({"zone": "7", "spawns": []})",
		R"({"zone": 2147483648, "spawns": []})", R"({"zone": null, "spawns": []})"};
	for (const char* Text : Refused)
	{
		EXPECT_FALSE(VormekMonster::ParseSpawnTable(Text, Groups, &Zone)) << Text;
		EXPECT_EQ(Zone, 42);
		EXPECT_EQ(Groups.size(), 1u);
	}
	EXPECT_TRUE(VormekMonster::ParseSpawnTable(R"({"zone": 7, "spawns": []})", Groups, &Zone));
	EXPECT_EQ(Zone, 7);
	EXPECT_TRUE(Groups.empty());
	// The missing zone is written as 1; the 7 from the call before doesn't stay.
	EXPECT_TRUE(VormekMonster::ParseSpawnTable(R"({"schema_version": 3, "spawns": []})", Groups, &Zone));
	EXPECT_EQ(Zone, 1);
	EXPECT_TRUE(VormekMonster::ParseSpawnTable(R"({"zone": 2147483647, "spawns": []})", Groups));
}

// A zone's table is parsed once and reused while its file keeps the text; a new text is read anew,
// and a missing or broken file gives no table.
TEST(WorldSpawnTables, TheTableIsParsedOnceWhileTheFileKeepsItsText)
{
	const std::string Dir = std::string(ULMARITH_BINARY_DIR) + "/TestSaved/WorldSpawnTables";
	std::filesystem::create_directories(Dir);
	const std::string Path = Dir + "/ReusedSpawns.json";
	const std::string First = R"({"zone": 3, "spawns": [{"asset": "SK_A", "count": 1, "monster": 2001,)"
							  R"( "points": [[1, 2, 3]]}]})";
	ASSERT_TRUE(FFileHelper::SaveStringToFile(First, Path));
	const std::shared_ptr<const FVormekSpawnTable> Table = VormekMonster::LoadSpawnTable(Path);
	ASSERT_TRUE(Table);
	EXPECT_EQ(Table->ZoneId, 3);
	ASSERT_EQ(Table->Groups.size(), 1u);
	// Comparing shared pointers compares addresses, so this holds only if the very same table
	// comes back, not an equal one parsed again.
	EXPECT_EQ(VormekMonster::LoadSpawnTable(Path), Table);

	ASSERT_TRUE(FFileHelper::SaveStringToFile(R"({"spawns": []})", Path));
	const std::shared_ptr<const FVormekSpawnTable> Changed = VormekMonster::LoadSpawnTable(Path);
	ASSERT_TRUE(Changed);
	EXPECT_EQ(Changed->ZoneId, 1);
	EXPECT_TRUE(Changed->Groups.empty());
	EXPECT_EQ(Table->Groups.size(), 1u) << "a table handed out stays as it was";

	ASSERT_TRUE(FFileHelper::SaveStringToFile("{", Path));
	// A broken text gives null rather than the last good table.
	EXPECT_FALSE(VormekMonster::LoadSpawnTable(Path));
	std::filesystem::remove(Path);
	EXPECT_FALSE(VormekMonster::LoadSpawnTable(Path));
}

TEST(WorldSpawnTables, GroupsKeepTheirRulesOrAreDropped)
{
	std::vector<FVormekSpawnGroupDef> Groups;
	ASSERT_TRUE(VormekMonster::ParseSpawnTable(R"({"spawns": [
		{"asset": "SK_MON_Vasabhum", "count": 3, "monster": 2002, "name": "Vasabhum", "level": 3, "hp": 81,
			"respawn": [5, 9], "damage": [13, 14], "prana": 2, "gold": 13, "run": 4, "blockedMask": 16401,
			"points": [[100.0, -200.0, 50.0], [300.0, -400.0, 0.0], [1, 2], "x", [5, "y", -3]]},
		{"asset": "SK_MON_Plain", "count": 1, "points": [[0, 0, 1]]},
		{"asset": "SK_MON_Clamped", "count": 1, "level": -3, "hp": 0, "prana": -1, "gold": -9, "run": 0,
			"damage": [20, 10], "respawn": [0.5, 0.2], "points": [[0, 0, 1]]},
		{"asset": "SK_MON_Fast", "count": 1, "run": 50, "damage": [0, 5], "respawn": [3], "points": [[0, 0, 1]]},
		{"asset": "SK_MON_NoPoints", "count": 1, "points": []},
		{"asset": "", "count": 1, "points": [[0, 0, 1]]},
		{"asset": "SK_MON_NoCount", "count": 0, "points": [[0, 0, 1]]},
		{"asset": "SK_MON_Mask", "count": 1, "blockedMask": -1, "points": [[0, 0, 1]]},
		{"asset": "SK_MON_Mask", "count": 1, "blockedMask": 1.5, "points": [[0, 0, 1]]},
		{"asset": "SK_MON_Mask", "count": 1, "blockedMask": 4294967296, "points": [[0, 0, 1]]},
		{"asset": "SK_MON_TopMask", "count": 1, "blockedMask": 4294967295, "monster": 2002, "points": [[0, 0, 1]]},
		[1, 2, 3]
	]})",
		Groups));
	// Seven of the twelve entries are dropped: no points, an empty asset, a count of 0, three
	// masks that are not whole numbers within 32 bits, and one entry that is no object.
	ASSERT_EQ(Groups.size(), 5u);

	const FVormekSpawnGroupDef& Vasabhum = Groups[0];
	EXPECT_EQ(Vasabhum.Asset, FName("SK_MON_Vasabhum"));
	EXPECT_EQ(Vasabhum.Name, "Vasabhum");
	EXPECT_EQ(Vasabhum.MonsterId, 2002);
	EXPECT_EQ(Vasabhum.Count, 3);
	EXPECT_EQ(Vasabhum.Level, 3);
	EXPECT_EQ(Vasabhum.Hp, 81);
	EXPECT_EQ(Vasabhum.RespawnMin, 5.0f);
	EXPECT_EQ(Vasabhum.RespawnMax, 9.0f);
	EXPECT_EQ(Vasabhum.DamageMin, 13);
	EXPECT_EQ(Vasabhum.DamageMax, 14);
	EXPECT_EQ(Vasabhum.Prana, 2);
	EXPECT_EQ(Vasabhum.Gold, 13);
	EXPECT_EQ(Vasabhum.Run, 4);
	EXPECT_EQ(Vasabhum.BlockedMask, 16401u);
	// [1, 2] and "x" are skipped as no points. [5, "y", -3] stays: its text coordinate reads as 0
	// and its negative third value is raised to 0.
	EXPECT_EQ(Vasabhum.Points, (std::vector<FVormekSpawnPoint>{{100, -200, 50}, {300, -400, 0}, {5, 0, 0}}));

	// Apart from the three members set here, the group is compared with the struct's own defaults,
	// so a changed default in the reader or the struct alone fails this.
	FVormekSpawnGroupDef Plain;
	Plain.Asset = FName("SK_MON_Plain");
	Plain.Count = 1;
	Plain.Points = {{0, 0, 1}};
	EXPECT_EQ(Groups[1], Plain);

	// Values too low are raised, not refused: level, hp and run to 1, prana and gold to 0. The
	// damage maximum 10 is below the minimum 20 and is lifted to it, and both respawn times go up
	// to 1.
	const FVormekSpawnGroupDef& Clamped = Groups[2];
	EXPECT_EQ(Clamped.Level, 1);
	EXPECT_EQ(Clamped.Hp, 1);
	EXPECT_EQ(Clamped.Prana, 0);
	EXPECT_EQ(Clamped.Gold, 0);
	EXPECT_EQ(Clamped.Run, 1);
	EXPECT_EQ(Clamped.DamageMin, 20);
	EXPECT_EQ(Clamped.DamageMax, 20);
	EXPECT_EQ(Clamped.RespawnMin, 1.0f);
	EXPECT_EQ(Clamped.RespawnMax, 1.0f);

	// Run is also capped from above, 50 becoming 20. A respawn list with a single number is not
	// used, so the minimum is 10 and not 3.
	const FVormekSpawnGroupDef& Fast = Groups[3];
	EXPECT_EQ(Fast.Run, 20);
	EXPECT_EQ(Fast.DamageMin, 1);
	EXPECT_EQ(Fast.DamageMax, 5);
	EXPECT_EQ(Fast.RespawnMin, 10.0f);

	EXPECT_EQ(Groups[4].BlockedMask, 4294967295u);
	// Groups 0 and 4 both have monster 2002 and the first wins. The result points into Groups, so
	// it must not be used after the vector changes.
	EXPECT_EQ(VormekMonster::FindSpawnGroup(Groups, 2002), &Groups[0]);
	EXPECT_EQ(VormekMonster::FindSpawnGroup(Groups, 9), nullptr);
}

TEST(WorldNpcs, EntriesTakeTheirDefaultsAndBadOnesAreDropped)
{
	FVormekNpcCatalog Catalog;
	ASSERT_TRUE(VormekNpcs::ParseNpcCatalog(Catalog, R"({"npcs": [
		{"id": 7, "name": "Sita", "role": "Mercadora", "model": "NPC_A", "zone": 2, "world": {"x": 10.5, "y": -20},
			"items": [7001, 7002.9, "x"]},
		{"id": 8, "model": "NPC_B", "world": {"y": -3}},
		{"id": 0, "model": "NPC_C"},
		{"id": 9},
		{"id": 7, "model": "NPC_D", "world": [1, 2]}
	], "other": 1})"));
	// Id 0 and the entry without a model are dropped; the second NPC 7 is kept, though a lookup by
	// id finds only the first.
	ASSERT_EQ(Catalog.Npcs.size(), 3u);
	const FVormekNpcDef& Sita = Catalog.Npcs[0];
	EXPECT_EQ(Sita.Name, "Sita");
	EXPECT_EQ(Sita.Role, "Mercadora");
	EXPECT_EQ(Sita.Zone, 2);
	EXPECT_EQ(Sita.Location, FVector(10.5, -20, 0));
	// Item numbers lose their fraction, 7002.9 becoming 7002, and text becomes 0 and keeps its
	// place in the list.
	EXPECT_EQ(Sita.Items, (std::vector<int32>{7001, 7002, 0}));
	EXPECT_EQ(Catalog.Npcs[1].Zone, 1);
	EXPECT_EQ(Catalog.Npcs[1].Location, FVector(0, -3, 0));
	// A world given as an array is not read as coordinates; the NPC keeps the origin.
	EXPECT_EQ(Catalog.Npcs[2].Location, FVector(0, 0, 0));
	EXPECT_EQ(Catalog.FindNpc(7), &Sita);
	EXPECT_EQ(Catalog.FindNpc(9), nullptr);

	const FVormekNpcCatalog Before = Catalog;
	// An entry that is no object refuses the whole document, unlike an object with a bad id or no
	// model, which is dropped alone.
	for (const char* Text : {R"({"npcs": [1]})", R"({"npcs": {}})", "{}", "{"})
	{
		EXPECT_FALSE(VormekNpcs::ParseNpcCatalog(Catalog, Text)) << Text;
		EXPECT_EQ(Catalog, Before);
	}
}
