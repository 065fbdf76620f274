/*
 * Loads a zone's height field, answers ground-height questions about it and builds its visible,
 * colliding mesh. LoadTerrainFiles reads both files and passes them to ParseTerrain, which
 * validates everything before filling an FVormekTerrainMeta. Position queries go through
 * SampleTerrainHeight, which blends four values from GetSampleHeight. BuildTerrainSections reads
 * the same samples directly, so the mesh and the queries agree at every sample point.
 */
#include "World/VormekTerrain.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "GameFramework/MeshComponents.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double StandingLift = 120.0;

bool ReadFiniteNumber(const FJsonObject& Object, std::string_view Name, double& Out)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Name);
	double Number = 0.0;
	// A height or a distance of infinity would turn every position built from it into NaN.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number))
	{
		return false;
	}
	Out = Number;
	return true;
}

bool ReadInt32(const FJsonObject& Object, std::string_view Name, int32& Out)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Name);
	return Value && Value->Type == EJson::Number && Value->TryGetNumber(Out);
}

// Clamped to [0, Size - 1]; NaN reads as 0.
double ClampGrid(double Value, int32 Size)
{
	// Written as a comparison with 0 so that NaN, for which it is false, takes the 0 branch. The
	// result can then be converted to an index.
	return Value > 0.0 ? std::min(Value, double(Size - 1)) : 0.0;
}
} // namespace

double FVormekTerrainMeta::GetSampleHeight(int32 Column, int32 Row) const
{
	// Both factors are widened before multiplying, so a large grid does not overflow int32. No
	// bounds are checked here.
	const uint16 Sample = Samples[size_t(Row) * size_t(Size) + size_t(Column)];
	// Sample 0 gives HeightOffset and sample 65535 gives HeightOffset + HeightRange.
	return double(Sample) / 65535.0 * HeightRange + HeightOffset;
}

// With Size 5 and CellCm 100 the grid spans 0 to 400, and the accepted points have X from 100 to
// 300 and Y from -300 to -100. Size is not checked here, so callers must rule out a missing
// terrain first.
bool FVormekTerrainMeta::ContainsPoint(const FVector2D& Point) const
{
	const double Far = double(Size - 2) * CellCm;
	return Point.X >= CellCm && Point.X <= Far && Point.Y >= -Far && Point.Y <= -CellCm;
}

FVector FVormekTerrainMeta::GetSpawnPoint() const
{
	return FVector(SpawnX, SpawnY, SampleTerrainHeight(*this, FVector2D(SpawnX, SpawnY)) + StandingLift);
}

FVector FVormekTerrainMeta::LiftAboveGround(const FVector& Location) const
{
	// This must come before ContainsPoint: without a terrain its bounds mean nothing, and a good
	// position could be swapped for the spawn point.
	if (Size <= 1)
	{
		return Location;
	}
	if (!ContainsPoint(FVector2D(Location.X, Location.Y)))
	{
		return GetSpawnPoint();
	}
	const double Ground = SampleTerrainHeight(*this, FVector2D(Location.X, Location.Y));
	// With the ground at 50, a Z of 40 becomes 170, while 50 or 60 is returned unchanged. Callers
	// can therefore detect a correction by comparing the result with Location.
	return Ground > Location.Z ? FVector(Location.X, Location.Y, Ground + StandingLift) : Location;
}

double SampleTerrainHeight(const FVormekTerrainMeta& Meta, const FVector2D& Point)
{
	// Without a terrain there are no samples to read; the ground is flat at 0.
	if (Meta.Size < 2 || Meta.Samples.size() != size_t(Meta.Size) * size_t(Meta.Size))
	{
		return 0.0;
	}
	// Turns the position into grid units, negating Y because rows run along negative Y. With
	// CellCm 100, the point (150, -250) gives U 1.5 and V 2.5: column 1, row 2, both weights 0.5,
	// so the result is the mean of four samples.
	const double U = ClampGrid(Point.X / Meta.CellCm, Meta.Size);
	const double V = ClampGrid(-Point.Y / Meta.CellCm, Meta.Size);
	// Stopping at Size - 2 keeps Column + 1 inside the grid. On the far edge of a grid of 5, U is
	// 4, so Column is 3 with weight 1, which yields exactly the last sample.
	const int32 Column = std::min(int32(std::floor(U)), Meta.Size - 2);
	const int32 Row = std::min(int32(std::floor(V)), Meta.Size - 2);
	const double WeightX = U - Column;
	const double WeightY = V - Row;
	const double Near = FMath::Lerp(Meta.GetSampleHeight(Column, Row), Meta.GetSampleHeight(Column + 1, Row), WeightX);
	const double Far =
		FMath::Lerp(Meta.GetSampleHeight(Column, Row + 1), Meta.GetSampleHeight(Column + 1, Row + 1), WeightX);
	return FMath::Lerp(Near, Far, WeightY);
}

namespace
{
// Separates the two kinds of failure so that LoadTerrainFiles can name the file at fault;
// ParseTerrainMeta reduces them to false.
enum class ETerrainParse : uint8
{
	Valid,
	BadDescription,
	BadHeightMap
};

ETerrainParse ParseTerrain(
	FVormekTerrainMeta& Out, std::string_view DescriptionJson, const std::vector<uint8>& HeightMap)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(std::string(DescriptionJson), Root) || !Root)
	{
		return ETerrainParse::BadDescription;
	}
	int32 Size = 0;
	int32 SectionsPerSide = 0;
	double MinHeight = 0.0;
	double MaxHeight = 0.0;
	double CellCm = 0.0;
	double CmPerUnit = 0.0;
	double SpawnX = 0.0;
	double SpawnY = 0.0;
	if (!ReadInt32(*Root, "size", Size) || !ReadInt32(*Root, "sectionsPerSide", SectionsPerSide) ||
		!ReadFiniteNumber(*Root, "minHeight", MinHeight) || !ReadFiniteNumber(*Root, "maxHeight", MaxHeight) ||
		!ReadFiniteNumber(*Root, "cellCm", CellCm) || !ReadFiniteNumber(*Root, "cmPerUnit", CmPerUnit) ||
		!ReadFiniteNumber(*Root, "spawnX", SpawnX) || !ReadFiniteNumber(*Root, "spawnY", SpawnY))
	{
		return ETerrainParse::BadDescription;
	}
	// The sections must divide the cells evenly: 9 samples make 8 cells, which fit 4 sections of 2
	// but not 3. Size is tested first, and the zero test on SectionsPerSide protects the remainder
	// from dividing by zero.
	if (Size <= 1 || SectionsPerSide <= 0 || CellCm <= 0.0 || MaxHeight < MinHeight ||
		(Size - 1) % SectionsPerSide != 0)
	{
		return ETerrainParse::BadDescription;
	}
	// Two bytes per sample, so Size 513 needs exactly 526338 bytes. The product is taken in 64
	// bits, and matching it here bounds both the allocation and the reads below.
	if (int64(HeightMap.size()) != int64(Size) * int64(Size) * 2)
	{
		return ETerrainParse::BadHeightMap;
	}
	FVormekTerrainMeta Meta;
	Meta.Size = Size;
	Meta.SectionsPerSide = SectionsPerSide;
	Meta.CellCm = CellCm;
	Meta.HeightOffset = MinHeight * CmPerUnit;
	Meta.HeightRange = (MaxHeight - MinHeight) * CmPerUnit;
	Meta.SpawnX = SpawnX;
	Meta.SpawnY = SpawnY;
	Meta.Samples.resize(size_t(Size) * size_t(Size));
	for (size_t Index = 0; Index < Meta.Samples.size(); ++Index)
	{
		// The low byte comes first: bytes 0x34, 0x12 give 0x1234. Assembling them by shifting
		// makes the result independent of the machine's byte order.
		Meta.Samples[Index] = uint16(HeightMap[Index * 2] | (HeightMap[Index * 2 + 1] << 8));
	}
	Out = std::move(Meta);
	return ETerrainParse::Valid;
}
} // namespace

bool VormekGround::ParseTerrainMeta(
	FVormekTerrainMeta& Out, std::string_view DescriptionJson, const std::vector<uint8>& HeightMap)
{
	return ParseTerrain(Out, DescriptionJson, HeightMap) == ETerrainParse::Valid;
}

bool VormekGround::LoadTerrainFiles(const std::string& MapName, FVormekTerrainMeta& Out, FVormekTerrainFault& OutFault)
{
	const std::string TerrainDir = FPaths::Combine(FPaths::ProjectContentDir(), "Terrain");
	if (MapName.empty())
	{
		OutFault = {TerrainDir, "the zone has no map"};
		return false;
	}
	const std::string DescriptionPath = FPaths::Combine(TerrainDir, MapName + ".json");
	const std::string HeightMapPath = FPaths::Combine(TerrainDir, MapName + ".r16");
	std::string Description;
	std::vector<uint8> Heights;
	// Both files are read before either is parsed, so a missing height map is reported ahead of a
	// faulty description.
	if (!FFileHelper::LoadFileToString(Description, DescriptionPath))
	{
		OutFault = {DescriptionPath, "the file is missing or cannot be read"};
		return false;
	}
	if (!FFileHelper::LoadFileToArray(Heights, HeightMapPath))
	{
		OutFault = {HeightMapPath, "the file is missing or cannot be read"};
		return false;
	}
	switch (ParseTerrain(Out, Description, Heights))
	{
		case ETerrainParse::Valid:
			return true;
		case ETerrainParse::BadDescription:
			OutFault = {DescriptionPath, "the file is not a valid terrain description"};
			return false;
		case ETerrainParse::BadHeightMap:
			OutFault = {HeightMapPath, "the height map does not hold the samples its description names"};
			return false;
	}
	return false;
}

// Expects a Meta that ParseTerrain accepted: the samples are indexed without a check, and the
// cells must divide evenly among the sections.
void VormekGround::BuildTerrainSections(UProceduralMeshComponent& Terrain, const FVormekTerrainMeta& Meta,
	const std::string& MapName, const std::string& ContentRoot)
{
	if (Meta.Size <= 1 || Meta.SectionsPerSide <= 0)
	{
		return;
	}
	const int32 Sections = Meta.SectionsPerSide;
	// Each section has one more vertex per side than cells, because neighbours repeat their shared
	// border. With Size 9 and 4 sections, Cells is 2 and Side is 3; section row 1, column 2 starts
	// at sample row 2, column 4 and has index 6.
	const int32 Cells = (Meta.Size - 1) / Sections;
	const int32 Side = Cells + 1;
	std::vector<FVector> Vertices;
	std::vector<FVector> Normals;
	std::vector<FVector2D> UV0;
	std::vector<int32> Triangles;
	for (int32 SectionRow = 0; SectionRow < Sections; ++SectionRow)
	{
		for (int32 SectionColumn = 0; SectionColumn < Sections; ++SectionColumn)
		{
			const int32 RowOffset = SectionRow * Cells;
			const int32 ColumnOffset = SectionColumn * Cells;
			const int32 Section = SectionRow * Sections + SectionColumn;
			Vertices.clear();
			Normals.clear();
			UV0.clear();
			Triangles.clear();
			for (int32 H = 0; H <= Cells; ++H)
			{
				for (int32 J = 0; J <= Cells; ++J)
				{
					Vertices.emplace_back(double(ColumnOffset + J) * Meta.CellCm, -double(RowOffset + H) * Meta.CellCm,
						Meta.GetSampleHeight(ColumnOffset + J, RowOffset + H));
					Normals.emplace_back(0.0, 0.0, 1.0);
					// Texture coordinates run from 0 to 1 across each section, so every section's
					// material covers it once.
					UV0.emplace_back(double(J) / Cells, double(H) / Cells);
				}
			}
			for (int32 H = 0; H < Cells; ++H)
			{
				for (int32 J = 0; J < Cells; ++J)
				{
					const int32 V00 = H * Side + J;
					const int32 V01 = H * Side + J + 1;
					const int32 V10 = (H + 1) * Side + J;
					const int32 V11 = (H + 1) * Side + J + 1;
					// Both triangles wind the same way and share the V01 to V10 diagonal; changing
					// the order of one would turn its face over. Inside an uneven cell the mesh
					// differs from SampleTerrainHeight: with V11 at 100 and the other corners at
					// 0, the centre is 0 here but 25 there.
					Triangles.insert(Triangles.end(), {V00, V01, V10, V01, V11, V10});
				}
			}
			Terrain.CreateMeshSection(Section, Vertices, Triangles, Normals, UV0, {}, {}, true);
			const std::string MaterialPath = Printf(
				"%s/Materials/MI_T_%s_section%d.MI_T_%s_section%d", ContentRoot, MapName, Section, MapName, Section);
			UMaterialInterface* Material = LoadObject<UMaterialInterface>(nullptr, MaterialPath, nullptr, LOAD_NoWarn);
			if (!Material)
			{
				UE_LOG(LogTemp, Error, "Vormek map: missing terrain material %s", MaterialPath);
			}
			Terrain.SetMaterial(Section, Material);
		}
	}
	UE_LOG(LogTemp, Display, "Vormek map: terrain %dx%d, %d sections", Meta.Size, Meta.Size, Sections * Sections);
}
