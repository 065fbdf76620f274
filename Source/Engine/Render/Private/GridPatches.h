#pragma once

#include "Core/CoreTypes.h"

#include <array>
#include <vector>

// A square grid of (Cells + 1)^2 vertices, row by row (the terrain's sections), is drawn in
// patches of PatchCells x PatchCells cells, each at its own step (every 1st, 2nd, 4th or 8th row
// and column), so that only the ground near the camera costs full detail. Two patches that meet
// draw their shared edge at the coarser of their two steps, and each patch stitches its border
// to that edge, so that no crack opens between patches of different steps.
namespace GridPatches
{
constexpr int32 PatchCells = 16;
constexpr int32 MaxStep = 8;

// Which side of a patch: the first and last row, the first and last column.
enum EEdge : int32
{
	FirstRow = 0,
	LastRow = 1,
	FirstColumn = 2,
	LastColumn = 3
};

// Appends the triangles of one patch (its row and column among the grid's patches) at Step,
// with each edge's vertices every EdgeSteps[Edge] (a multiple of Step, at most PatchCells / 2),
// as indices into the grid's vertices. Triangles turn as the grid's own cells do.
void AppendPatch(int32 Cells, int32 PatchRow, int32 PatchColumn, int32 Step, const std::array<int32, 4>& EdgeSteps,
	std::vector<uint32>& OutIndices);

// The step a patch is drawn at, from how far (centimetres, along the ground) it is from the
// camera.
int32 StepForDistance(double Distance);
} // namespace GridPatches
