#include "Render/Private/GridPatches.h"

#include <algorithm>

namespace
{
struct FGridPoint
{
	int32 Row = 0;
	int32 Column = 0;
};

class FPatchWriter
{
public:
	FPatchWriter(int32 Cells, int32 PatchRow, int32 PatchColumn, std::vector<uint32>& InOut)
		: Side(uint32(Cells + 1))
		, RowBase(PatchRow * GridPatches::PatchCells)
		, ColumnBase(PatchColumn * GridPatches::PatchCells)
		, Out(InOut)
	{
	}

	// One triangle, turned as the grid's cells are (counter-clockwise with columns across and
	// rows down); degenerate ones are left out.
	void Triangle(FGridPoint A, FGridPoint B, FGridPoint C)
	{
		const int64 Cross =
			int64(B.Column - A.Column) * int64(C.Row - A.Row) - int64(B.Row - A.Row) * int64(C.Column - A.Column);
		if (Cross == 0)
		{
			return;
		}
		if (Cross < 0)
		{
			std::swap(B, C);
		}
		Out.insert(Out.end(), {Index(A), Index(B), Index(C)});
	}

private:
	uint32 Index(FGridPoint Point) const
	{
		return uint32(RowBase + Point.Row) * Side + uint32(ColumnBase + Point.Column);
	}

	uint32 Side;
	int32 RowBase;
	int32 ColumnBase;
	std::vector<uint32>& Out;
};

// A point of an edge's strip: Along the edge, Depth in from it.
FGridPoint OnEdge(int32 Edge, int32 Along, int32 Depth)
{
	constexpr int32 P = GridPatches::PatchCells;
	switch (Edge)
	{
		case GridPatches::FirstRow:
			return {Depth, Along};
		case GridPatches::LastRow:
			return {P - Depth, Along};
		case GridPatches::FirstColumn:
			return {Along, Depth};
		default:
			return {Along, P - Depth};
	}
}
} // namespace

void GridPatches::AppendPatch(int32 Cells, int32 PatchRow, int32 PatchColumn, int32 Step,
	const std::array<int32, 4>& EdgeSteps, std::vector<uint32>& OutIndices)
{
	constexpr int32 P = PatchCells;
	Step = std::clamp(Step, 1, MaxStep);
	FPatchWriter Writer(Cells, PatchRow, PatchColumn, OutIndices);
	// The inside, one step in from every edge, as whole cells of the step.
	for (int32 Row = Step; Row < P - Step; Row += Step)
	{
		for (int32 Column = Step; Column < P - Step; Column += Step)
		{
			const FGridPoint V00{Row, Column}, V01{Row, Column + Step}, V10{Row + Step, Column},
				V11{Row + Step, Column + Step};
			Writer.Triangle(V00, V01, V10);
			Writer.Triangle(V01, V11, V10);
		}
	}
	// Each edge's strip joins the edge's vertices (every EdgeStep) to the inside's outer ring
	// (every Step), walking along both at once so that the strip's triangles never overlap.
	for (int32 Edge = 0; Edge < 4; ++Edge)
	{
		const int32 EdgeStep = std::clamp(EdgeSteps[size_t(Edge)] / Step * Step, Step, MaxStep);
		int32 Outer = 0;
		int32 Inner = Step;
		const int32 InnerEnd = P - Step;
		while (Outer < P || Inner < InnerEnd)
		{
			const bool bAdvanceOuter = Inner >= InnerEnd || (Outer < P && Outer + EdgeStep <= Inner + Step);
			if (bAdvanceOuter)
			{
				Writer.Triangle(OnEdge(Edge, Outer, 0), OnEdge(Edge, Outer + EdgeStep, 0), OnEdge(Edge, Inner, Step));
				Outer += EdgeStep;
			}
			else
			{
				Writer.Triangle(OnEdge(Edge, Outer, 0), OnEdge(Edge, Inner + Step, Step), OnEdge(Edge, Inner, Step));
				Inner += Step;
			}
		}
	}
}

int32 GridPatches::StepForDistance(double Distance)
{
	return Distance < 4000.0 ? 1 : Distance < 10000.0 ? 2 : Distance < 20000.0 ? 4 : 8;
}
