#include "Render/Private/GridPatches.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

namespace
{
// A grid of 4 x 4 patches with random steps, stitched as the renderer stitches them: every
// shared edge at the coarser of its two patches' steps.
std::vector<uint32> StitchedGrid(std::mt19937& Random, int32 PerSide)
{
	const int32 Cells = PerSide * GridPatches::PatchCells;
	std::vector<int32> Steps(size_t(PerSide * PerSide));
	for (int32& Step : Steps)
	{
		Step = 1 << std::uniform_int_distribution<int32>(0, 3)(Random);
	}
	const auto StepAt = [&](int32 Row, int32 Column)
	{
		return Row < 0 || Column < 0 || Row >= PerSide || Column >= PerSide ? 1 : Steps[size_t(Row * PerSide + Column)];
	};
	std::vector<uint32> Indices;
	for (int32 Row = 0; Row < PerSide; ++Row)
	{
		for (int32 Column = 0; Column < PerSide; ++Column)
		{
			const int32 Own = StepAt(Row, Column);
			GridPatches::AppendPatch(Cells, Row, Column, Own,
				{std::max(Own, StepAt(Row - 1, Column)), std::max(Own, StepAt(Row + 1, Column)),
					std::max(Own, StepAt(Row, Column - 1)), std::max(Own, StepAt(Row, Column + 1))},
				Indices);
		}
	}
	return Indices;
}
} // namespace

// Whatever steps the patches take, the stitched grid covers its square exactly once with every
// triangle turned one way, and no edge is left open inside it (no crack for the sky to show
// through).
TEST(GridPatches, StitchedPatchesCoverTheGridWithoutCracks)
{
	std::mt19937 Random(7);
	constexpr int32 PerSide = 4;
	constexpr int32 Cells = PerSide * GridPatches::PatchCells;
	constexpr uint32 Side = Cells + 1;
	for (int32 Trial = 0; Trial < 50; ++Trial)
	{
		const std::vector<uint32> Indices = StitchedGrid(Random, PerSide);
		ASSERT_EQ(Indices.size() % 3, 0u);
		int64 DoubledArea = 0;
		// Each directed edge once; an inside edge also runs the other way in its neighbour.
		std::map<std::pair<uint32, uint32>, int32> Edges;
		for (size_t I = 0; I < Indices.size(); I += 3)
		{
			const uint32 A = Indices[I], B = Indices[I + 1], C = Indices[I + 2];
			const int64 Cross = (int64(B % Side) - int64(A % Side)) * (int64(C / Side) - int64(A / Side)) -
				(int64(B / Side) - int64(A / Side)) * (int64(C % Side) - int64(A % Side));
			ASSERT_GT(Cross, 0) << "every triangle turns as the grid's cells do";
			DoubledArea += Cross;
			for (const auto& Edge : {std::make_pair(A, B), std::make_pair(B, C), std::make_pair(C, A)})
			{
				ASSERT_EQ(++Edges[Edge], 1) << "an edge drawn twice the same way: overlapping triangles";
			}
		}
		EXPECT_EQ(DoubledArea, int64(2) * Cells * Cells);
		for (const auto& [Edge, Count] : Edges)
		{
			const uint32 A = Edge.first, B = Edge.second;
			const bool bOnBorder = (A / Side == B / Side && (A / Side == 0 || A / Side == Cells)) ||
				(A % Side == B % Side && (A % Side == 0 || A % Side == Cells));
			if (!bOnBorder)
			{
				EXPECT_TRUE(Edges.count({B, A})) << "open edge between " << A << " and " << B;
			}
		}
	}
}

TEST(GridPatches, NearGroundIsFinerThanFarGround)
{
	EXPECT_EQ(GridPatches::StepForDistance(0.0), 1);
	int32 Last = 1;
	for (double Distance = 0.0; Distance < 100000.0; Distance += 500.0)
	{
		const int32 Step = GridPatches::StepForDistance(Distance);
		EXPECT_GE(Step, Last);
		EXPECT_LE(Step, GridPatches::MaxStep);
		Last = Step;
	}
	EXPECT_EQ(Last, GridPatches::MaxStep);
}
