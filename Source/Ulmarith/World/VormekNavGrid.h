#pragma once

// A zone's navigation grid: 100 x 100 unit cells of 16 flag bits each, read from its ".nav" file.
// A monster may stand or walk only where no covered cell shares a flag with its blocked mask.
//
// Column c covers X from c * 100 to (c + 1) * 100; row r covers Y from (r - Height) * 100 to
// (r - Height + 1) * 100, so row 0 lies farthest along negative Y and the last row ends at Y = 0
// (the opposite of the terrain height map's rows).

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <vector>

struct FVormekNavGrid
{
	static constexpr double CellSize = 100.0;
	static constexpr double FootprintRadius = 30.0;
	static constexpr double MaxStraightPath = 10000.0;

	// Cells per row; 0 when there is no grid.
	int32 Width = 0;
	int32 Height = 0;
	// Width * Height values, index Column + Row * Width.
	std::vector<uint16> Cells;

	// True when the square of half-side Radius around Point lies inside the grid and none of its
	// cells has a flag of BlockedMask (only its low 16 bits matter).
	bool IsAreaFree(const FVector2D& Point, uint32 BlockedMask, double Radius) const;
	// True when a footprint of radius 30 stays free along the whole straight walk from Start to
	// End (samples at most 25 units apart, both ends included); walks over 10,000 units are refused.
	bool IsStraightPathFree(const FVector2D& Start, const FVector2D& End, uint32 BlockedMask) const;

	bool operator==(const FVormekNavGrid&) const = default;
};

namespace VormekGround
{
// Reads a ".nav" file. Out is cleared first, so a refused file leaves an empty grid.
bool ParseNavGrid(FVormekNavGrid& Out, const std::vector<uint8>& Data);
} // namespace VormekGround
