/*
 * Times two kinds of line trace against one shared scene of a wavy terrain and scattered boxes.
 * The broad phase proposes candidates for a segment, and Trace tests each against the real shape
 * and keeps the nearest hit. Each benchmark draws its segments from a stream with a fixed seed, so
 * runs can be compared.
 */
#include "Collision/BroadPhase.h"
#include "Collision/TriangleMesh.h"

#include "Core/RandomStream.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
// A zone-sized terrain (256 x 256 quads, 131,072 triangles over 256 m) and a thousand actor boxes.
struct FZoneScene
{
	FTriangleMesh Terrain;
	FCollisionBroadPhase BroadPhase{2000.0, 256};
	std::vector<FBox> Boxes;

	FZoneScene()
	{
		const int32 Size = 256;
		for (int32 Y = 0; Y <= Size; ++Y)
		{
			for (int32 X = 0; X <= Size; ++X)
			{
				// Y runs downwards from 0 to -25600, which is why the random points below take
				// their Y from that range.
				Terrain.Vertices.emplace_back(X * 100.0, -Y * 100.0, 300.0 * std::sin(X * 0.05) * std::cos(Y * 0.07));
			}
		}
		for (uint32 Y = 0; Y < uint32(Size); ++Y)
		{
			for (uint32 X = 0; X < uint32(Size); ++X)
			{
				const uint32 I = Y * (Size + 1) + X;
				Terrain.Indices.insert(
					Terrain.Indices.end(), {I, I + Size + 1, I + 1, I + 1, I + Size + 1, I + Size + 2});
			}
		}
		Terrain.Build();
		BroadPhase.AddProxy(Terrain.GetBounds(), 0);
		const FRandomStream Random(1);
		for (int32 Index = 0; Index < 1000; ++Index)
		{
			const FVector Center(Random.FRandRange(0, 25600), Random.FRandRange(-25600, 0), 400.0);
			Boxes.push_back(FBox::BuildAABB(Center, FVector(40, 40, 90)));
			// User data 0 belongs to the terrain, so boxes are numbered from 1 and Trace subtracts
			// 1 to find them in Boxes.
			BroadPhase.AddProxy(Boxes.back(), uint64(Index + 1));
		}
	}

	double Trace(const FVector& Start, const FVector& End) const
	{
		// Hit times run from 0 to 1 along the segment, so 2.0 loses to any hit and, when returned,
		// means nothing was hit.
		double Best = 2.0;
		BroadPhase.QuerySegment(Start, End, 0.0,
			[&](uint64 UserData, double)
			{
				FGeometryHit Hit;
				const bool bHit = UserData == 0
					? Terrain.Raycast(Start, End, true, Hit)
					: CollisionGeometry::SegmentBox(Start, End, Boxes[UserData - 1].Min, Boxes[UserData - 1].Max, Hit);
				if (bHit && Hit.Time < Best)
				{
					Best = Hit.Time;
				}
				return Best;
			});
		return Best;
	}
};

const FZoneScene& Scene()
{
	// Built on the first call, which both benchmarks make before their timed loop.
	static const FZoneScene Instance;
	return Instance;
}
} // namespace

// A floor trace: straight down from 1000 above to 1000 below.
static void BM_CollisionFloorTrace(benchmark::State& State)
{
	const FZoneScene& Zone = Scene();
	const FRandomStream Random(2);
	for (auto _ : State)
	{
		const FVector Point(Random.FRandRange(0, 25600), Random.FRandRange(-25600, 0), 0);
		// A box top at 490 is met at (1000 - 490) / 2000 = 0.255, before any terrain below it.
		benchmark::DoNotOptimize(Zone.Trace(Point + FVector(0, 0, 1000), Point - FVector(0, 0, 1000)));
	}
}
BENCHMARK(BM_CollisionFloorTrace);

// A sight line of 50 m across the terrain at character height.
static void BM_CollisionSightTrace(benchmark::State& State)
{
	const FZoneScene& Zone = Scene();
	const FRandomStream Random(3);
	for (auto _ : State)
	{
		// At 350 the level line runs above the terrain, which peaks at 300 or less, and through
		// the boxes' height range of 310 to 490.
		const FVector Start(Random.FRandRange(0, 25600), Random.FRandRange(-25600, 0), 350);
		const FVector End = Start + FVector(Random.FRandRange(-5000, 5000), Random.FRandRange(-5000, 5000), 0);
		benchmark::DoNotOptimize(Zone.Trace(Start, End));
	}
}
BENCHMARK(BM_CollisionSightTrace);
