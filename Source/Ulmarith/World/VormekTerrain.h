#pragma once

// A zone's terrain: the height field read from its ".json" description and ".r16" height map,
// the bilinear ground height, the on-map test, the spawn point, the lift of a restored position,
// and the terrain mesh built from it.
//
// Sample column c lies at X = c * CellCm, sample row r at Y = -r * CellCm: the old terrain's second
// axis runs along negative Y.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string>
#include <string_view>
#include <vector>

class UProceduralMeshComponent;

struct FVormekTerrainMeta
{
	// Samples per side; below 2 means the zone has no terrain, which every query checks first.
	int32 Size = 0;
	int32 SectionsPerSide = 1;
	double CellCm = 0.0;
	// "minHeight" * "cmPerUnit".
	double HeightOffset = 0.0;
	// ("maxHeight" - "minHeight") * "cmPerUnit".
	double HeightRange = 0.0;
	double SpawnX = 0.0;
	double SpawnY = 0.0;
	// Size * Size samples, row by row from row 0, each row from column 0.
	std::vector<uint16> Samples;

	// The height of one sample; Column and Row must lie inside the grid.
	double GetSampleHeight(int32 Column, int32 Row) const;
	// The outermost ring of cells counts as off the map; the bounds themselves are on it.
	bool ContainsPoint(const FVector2D& Point) const;
	// ("spawnX", "spawnY", the ground there + 120).
	FVector GetSpawnPoint() const;
	// Where a restored character is put without any trace: the spawn point when Location is off
	// the map, the ground + 120 when it is under the ground, else Location (also without terrain).
	FVector LiftAboveGround(const FVector& Location) const;

	bool operator==(const FVormekTerrainMeta&) const = default;
};

// The bilinear ground height at a point; points off the grid are clamped to its edge. 0 without
// a terrain (Meta.Size below 2).
double SampleTerrainHeight(const FVormekTerrainMeta& Meta, const FVector2D& Point);

// A terrain file that cannot be used: the path as the game reads it and what is wrong with it.
struct FVormekTerrainFault
{
	std::string Path;
	std::string Reason;
};

namespace VormekGround
{
// Reads a terrain description and its height map. All or nothing: Out changes only on success.
bool ParseTerrainMeta(FVormekTerrainMeta& Out, std::string_view DescriptionJson, const std::vector<uint8>& HeightMap);

// Reads the map's "Terrain/<MapName>.json" and "Terrain/<MapName>.r16" under the content folder.
// On failure Out is untouched and OutFault names the file at fault (the folder for an empty map
// name) with the reason.
bool LoadTerrainFiles(const std::string& MapName, FVormekTerrainMeta& Out, FVormekTerrainFault& OutFault);

// Builds the terrain's mesh sections, with collision, on Terrain: SectionsPerSide squared
// sections, each with the material "<ContentRoot>/Materials/MI_T_<MapName>_section<N>" (an error
// line names a missing one and the section keeps the default material).
void BuildTerrainSections(UProceduralMeshComponent& Terrain, const FVormekTerrainMeta& Meta, const std::string& MapName,
	const std::string& ContentRoot);
} // namespace VormekGround
