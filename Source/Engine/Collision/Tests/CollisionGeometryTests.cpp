#include "Collision/BroadPhase.h"
#include "Collision/CollisionGeometry.h"
#include "Collision/TriangleMesh.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>
#include <limits>

using namespace CollisionGeometry;

namespace
{
const FVector BoxMin(-50, -50, -50);
const FVector BoxMax(50, 50, 50);

FVector RandomPoint(const FRandomStream& Random, double Extent)
{
	return FVector(
		Random.FRandRange(-Extent, Extent), Random.FRandRange(-Extent, Extent), Random.FRandRange(-Extent, Extent));
}
} // namespace

TEST(CollisionGeometry, SegmentAgainstEachShape)
{
	FGeometryHit Hit;
	ASSERT_TRUE(SegmentBox(FVector(-200, 0, 0), FVector(200, 0, 0), BoxMin, BoxMax, Hit));
	EXPECT_NEAR(Hit.Time, 150.0 / 400.0, 1e-12);
	EXPECT_EQ(Hit.Normal, FVector(-1, 0, 0));
	EXPECT_FALSE(SegmentBox(FVector(-200, 60, 0), FVector(200, 60, 0), BoxMin, BoxMax, Hit));
	EXPECT_FALSE(SegmentBox(FVector(-200, 0, 0), FVector(-60, 0, 0), BoxMin, BoxMax, Hit));
	ASSERT_TRUE(SegmentBox(FVector(0, 0, 0), FVector(0, 0, -200), BoxMin, BoxMax, Hit));
	EXPECT_TRUE(Hit.bStartInside);
	EXPECT_EQ(Hit.Time, 0.0);

	ASSERT_TRUE(SegmentSphere(FVector(0, 0, 100), FVector(0, 0, -100), FVector::ZeroVector, 10, Hit));
	EXPECT_NEAR(Hit.Point.Z, 10, 1e-9);
	EXPECT_TRUE(Hit.Normal.Equals(FVector::UpVector, 1e-12));

	// A standing capsule: hits the side, and the rounded top from above.
	ASSERT_TRUE(SegmentCapsule(FVector(-100, 0, 20), FVector(100, 0, 20), FVector::ZeroVector, 50, 30, Hit));
	EXPECT_NEAR(Hit.Point.X, -30, 1e-9);
	ASSERT_TRUE(SegmentCapsule(FVector(0, 0, 500), FVector(0, 0, 0), FVector::ZeroVector, 50, 30, Hit));
	EXPECT_NEAR(Hit.Point.Z, 80, 1e-9);

	const FVector A(0, 0, 0), B(100, 0, 0), C(0, 100, 0);
	ASSERT_TRUE(SegmentTriangle(FVector(10, 10, 50), FVector(10, 10, -50), A, B, C, false, Hit));
	EXPECT_NEAR(Hit.Time, 0.5, 1e-12);
	EXPECT_TRUE(Hit.Normal.Equals(FVector::UpVector, 1e-12));
	EXPECT_FALSE(SegmentTriangle(FVector(10, 10, -50), FVector(10, 10, 50), A, B, C, false, Hit));
	ASSERT_TRUE(SegmentTriangle(FVector(10, 10, -50), FVector(10, 10, 50), A, B, C, true, Hit));
	EXPECT_TRUE(Hit.Normal.Equals(FVector::DownVector, 1e-12));
	EXPECT_FALSE(SegmentTriangle(FVector(80, 80, 50), FVector(80, 80, -50), A, B, C, true, Hit));
}

TEST(CollisionGeometry, SphereSweepsTouchExactlyAtTheReportedTime)
{
	const FVector A(-60, -40, -10), B(80, -30, 20), C(-20, 90, 0);
	const FRandomStream Random(11);
	int32 Hits = 0;
	for (int32 Trial = 0; Trial < 3000; ++Trial)
	{
		const FVector Start = RandomPoint(Random, 300);
		const FVector End = RandomPoint(Random, 300);
		const double Radius = Random.FRandRange(1, 40);
		const int32 Shape = Trial % 3;
		auto Distance = [&](const FVector& Center)
		{
			switch (Shape)
			{
				case 0:
					return (Center - ClosestPointOnBox(Center, BoxMin, BoxMax)).Size();
				case 1:
					return (Center - ClosestPointOnTriangle(Center, A, B, C)).Size();
				default:
					return (Center - ClosestPointOnSegment(Center, A, B)).Size() - 25.0;
			}
		};
		FGeometryHit Hit;
		const bool bHit = Shape == 0 ? SweepSphereBox(Start, End, Radius, BoxMin, BoxMax, Hit)
									 : (Shape == 1 ? SweepSphereTriangle(Start, End, Radius, A, B, C, Hit)
												   : SweepSphereCapsule(Start, End, Radius, A, B, 25.0, Hit));
		if (bHit && Hit.bStartInside)
		{
			EXPECT_LT(Distance(Start), Radius + 1e-9);
			continue;
		}
		// The sphere never gets closer than its radius before the reported time.
		const double Until = bHit ? Hit.Time : 1.0;
		for (int32 Sample = 0; Sample <= 64; ++Sample)
		{
			const double T = Until * Sample / 64.0;
			EXPECT_GT(Distance(Start + (End - Start) * T), Radius - 1e-6) << Trial;
		}
		if (bHit)
		{
			++Hits;
			EXPECT_NEAR(Distance(Start + (End - Start) * Hit.Time), Radius, 1e-6) << Trial;
			EXPECT_NEAR(Hit.Normal.Size(), 1.0, 1e-9);
		}
	}
	EXPECT_GT(Hits, 300);
}

TEST(CollisionGeometry, CapsuleSweepsTouchExactlyAtTheReportedTime)
{
	const FVector A(-60, -40, -10), B(80, -30, 20), C(-20, 90, 0);
	const FVector OtherA(-30, 10, -40), OtherB(40, -20, 60);
	const FRandomStream Random(17);
	int32 Hits = 0;
	for (int32 Trial = 0; Trial < 4000; ++Trial)
	{
		const FVector Start = RandomPoint(Random, 300);
		const FVector End = RandomPoint(Random, 300);
		const double Radius = Random.FRandRange(2, 40);
		const int32 Shape = Trial % 5;
		// Shape 1 is a box with an upright capsule (the grown-box path), shape 0 a tilted one.
		const FVector HalfAxis = Shape == 1 ? FVector(0, 0, Random.FRandRange(0, 80)) : RandomPoint(Random, 60);
		auto Distance = [&](const FVector& Center)
		{
			const FVector P = Center - HalfAxis, Q = Center + HalfAxis;
			FVector OnSegment, OnShape;
			switch (Shape)
			{
				case 0:
				case 1:
					SegmentBoxClosestPoints(P, Q, BoxMin, BoxMax, OnSegment, OnShape);
					return (OnSegment - OnShape).Size();
				case 2:
					SegmentTriangleClosestPoints(P, Q, A, B, C, OnSegment, OnShape);
					return (OnSegment - OnShape).Size();
				case 3:
					return (A - ClosestPointOnSegment(A, P, Q)).Size() - 15.0;
				default:
					return FMath::Sqrt(SegmentSegmentDistanceSquared(P, Q, OtherA, OtherB)) - 20.0;
			}
		};
		FGeometryHit Hit;
		bool bHit = false;
		switch (Shape)
		{
			case 0:
			case 1:
				bHit = SweepCapsuleBox(Start, End, HalfAxis, Radius, BoxMin, BoxMax, Hit);
				break;
			case 2:
				bHit = SweepCapsuleTriangle(Start, End, HalfAxis, Radius, A, B, C, Hit);
				break;
			case 3:
				bHit = SweepCapsuleSphere(Start, End, HalfAxis, Radius, A, 15.0, Hit);
				break;
			default:
				bHit = SweepCapsuleCapsule(Start, End, HalfAxis, Radius, OtherA, OtherB, 20.0, Hit);
				break;
		}
		if (bHit && Hit.bStartInside)
		{
			EXPECT_LT(Distance(Start), Radius + 1e-9) << Trial;
			EXPECT_NEAR(Hit.Normal.Size(), 1.0, 1e-9);
			continue;
		}
		const double Until = bHit ? Hit.Time : 1.0;
		for (int32 Sample = 0; Sample <= 64; ++Sample)
		{
			EXPECT_GT(Distance(Start + (End - Start) * (Until * Sample / 64.0)), Radius - 1e-6) << Trial;
		}
		if (bHit)
		{
			++Hits;
			const FVector Center = Start + (End - Start) * Hit.Time;
			EXPECT_NEAR(Distance(Center), Radius, 1e-6) << Trial;
			// The contact lies on the capsule's surface and the normal points into the capsule.
			const FVector OnAxis = ClosestPointOnSegment(Hit.Point, Center - HalfAxis, Center + HalfAxis);
			EXPECT_NEAR(Hit.Normal.Size(), 1.0, 1e-9);
			EXPECT_TRUE((OnAxis - Hit.Point).Equals(Hit.Normal * Radius, 1e-5)) << Trial;
		}
	}
	EXPECT_GT(Hits, 500);

	// The closest pairs agree with points sampled along the segment.
	for (int32 Trial = 0; Trial < 300; ++Trial)
	{
		const FVector P = RandomPoint(Random, 200), Q = RandomPoint(Random, 200);
		FVector OnSegment, OnShape;
		SegmentBoxClosestPoints(P, Q, BoxMin, BoxMax, OnSegment, OnShape);
		double Sampled = 1e30;
		for (int32 Sample = 0; Sample <= 400; ++Sample)
		{
			const FVector X = P + (Q - P) * (Sample / 400.0);
			Sampled = FMath::Min(Sampled, (X - ClosestPointOnBox(X, BoxMin, BoxMax)).Size());
		}
		EXPECT_LE((OnSegment - OnShape).Size(), Sampled + 1e-9);
		EXPECT_GT((OnSegment - OnShape).Size(), Sampled - 2.0);
	}
}

// Callers that keep only the nearest hit pass its time: every contact before it must come out
// exactly as without, whatever is left out after it.
TEST(CollisionGeometry, SweepsLimitedToBeforeATimeKeepEarlierContacts)
{
	const FVector A(-60, -40, -10), B(80, -30, 20), C(-20, 90, 0);
	const FRandomStream Random(23);
	int32 Kept = 0;
	for (int32 Trial = 0; Trial < 3000; ++Trial)
	{
		const FVector Start = RandomPoint(Random, 200);
		const FVector End = Start + RandomPoint(Random, 200);
		const double Radius = Random.FRandRange(2, 40);
		const FVector HalfAxis = Trial % 2 ? RandomPoint(Random, 60) : FVector(0, 0, Random.FRandRange(0, 80));
		for (int32 Shape = 0; Shape < 3; ++Shape)
		{
			auto Sweep = [&](double Before, FGeometryHit& Hit)
			{
				return Shape == 0 ? SweepSphereTriangle(Start, End, Radius, A, B, C, Hit, Before)
					: Shape == 1  ? SweepCapsuleTriangle(Start, End, HalfAxis, Radius, A, B, C, Hit, Before)
								  : SegmentCapsule(Start, End, A, B, Radius, Hit, Before);
			};
			FGeometryHit Full;
			if (!Sweep(2.0, Full))
			{
				continue;
			}
			// Exactly at the contact, and somewhere after it.
			for (const double Before : {Full.Time, Full.Time + (1.0 - Full.Time) * Random.FRand()})
			{
				++Kept;
				FGeometryHit Limited;
				ASSERT_TRUE(Sweep(Before, Limited)) << Trial << " " << Shape;
				EXPECT_EQ(Limited.Time, Full.Time) << Trial << " " << Shape;
				EXPECT_EQ(Limited.Point, Full.Point) << Trial << " " << Shape;
				EXPECT_EQ(Limited.Normal, Full.Normal) << Trial << " " << Shape;
				EXPECT_EQ(Limited.bStartInside, Full.bStartInside) << Trial << " " << Shape;
				EXPECT_EQ(Limited.PenetrationDepth, Full.PenetrationDepth) << Trial << " " << Shape;
			}
		}
	}
	EXPECT_GT(Kept, 1000);
}

// Spheres and upright capsules that pass a triangle's edge at about their radius in the
// horizontal plane: a graze just inside the radius is a contact, one just outside is not, whether
// they move straight down or sideways towards it.
TEST(CollisionGeometry, UprightSweepsGrazeAnEdgeAtTheirRadius)
{
	// Flat, on the side of X <= 0, its edge along X = 0.
	const FVector A(0, -100, 0), B(0, 100, 0), C(-200, 0, 0);
	const double Radius = 30.0;
	const FVector Upright(0, 0, 50);
	struct FCase
	{
		double Gap;
		double Across;
		bool bHit;
	};
	// Gap: how far beyond the radius the path stays from the edge, as a share of the radius (the
	// sideways moves end there, Across farther out at their start).
	const FCase Cases[] = {{-0.5, 0, true}, {-1e-7, 0, true}, {5e-7, 0, false}, {1e-4, 0, false}, {0.5, 0, false},
		{-1e-7, 20, true}, {1e-4, 20, false}, {-0.5, 40, true}};
	for (const FCase& Case : Cases)
	{
		const double X = Radius * (1.0 + Case.Gap);
		// Straight down from above, or sideways at the height of the triangle's plane.
		const FVector Start = Case.Across == 0.0 ? FVector(X, 0, 100) : FVector(X + Case.Across, 0, 0);
		const FVector End = Case.Across == 0.0 ? FVector(X, 0, -100) : FVector(X, 0, 0);
		FGeometryHit Hit;
		EXPECT_EQ(SweepSphereTriangle(Start, End, Radius, A, B, C, Hit), Case.bHit) << Case.Gap << " " << Case.Across;
		EXPECT_EQ(SweepCapsuleTriangle(Start, End, Upright, Radius, A, B, C, Hit), Case.bHit)
			<< Case.Gap << " " << Case.Across;
		if (Case.bHit)
		{
			EXPECT_NEAR(Hit.Point.X, 0.0, 1e-9);
		}
	}
}

TEST(CollisionGeometry, Overlaps)
{
	EXPECT_TRUE(SphereOverlapsBox(FVector(60, 0, 0), 10.5, BoxMin, BoxMax));
	EXPECT_FALSE(SphereOverlapsBox(FVector(60, 60, 0), 14, BoxMin, BoxMax));
	EXPECT_TRUE(
		SphereOverlapsTriangle(FVector(10, 10, 5), 5, FVector(0, 0, 0), FVector(100, 0, 0), FVector(0, 100, 0)));
	EXPECT_TRUE(SphereOverlapsCapsule(FVector(0, 40, 0), 11, FVector(0, 0, -50), FVector(0, 0, 50), 30));
	EXPECT_FALSE(SphereOverlapsCapsule(FVector(0, 0, 100), 10, FVector(0, 0, -50), FVector(0, 0, 50), 30));
}

TEST(CollisionTriangleMesh, NearestHitMatchesEveryTriangle)
{
	// A bumpy height field of 60 x 60 quads.
	FTriangleMesh Mesh;
	const int32 Size = 60;
	for (int32 Y = 0; Y <= Size; ++Y)
	{
		for (int32 X = 0; X <= Size; ++X)
		{
			Mesh.Vertices.emplace_back(X * 100.0, Y * 100.0, 50.0 * std::sin(X * 0.3) * std::cos(Y * 0.2));
		}
	}
	for (uint32 Y = 0; Y < uint32(Size); ++Y)
	{
		for (uint32 X = 0; X < uint32(Size); ++X)
		{
			const uint32 I = Y * (Size + 1) + X;
			Mesh.Indices.insert(Mesh.Indices.end(), {I, I + 1, I + Size + 1, I + 1, I + Size + 2, I + Size + 1});
		}
	}
	Mesh.Indices.insert(Mesh.Indices.end(), {0, 1, 99999});
	Mesh.Build();
	ASSERT_EQ(Mesh.NumTriangles(), Size * Size * 2);

	const FRandomStream Random(3);
	for (int32 Trial = 0; Trial < 400; ++Trial)
	{
		const FVector Start(Random.FRandRange(-500, 6500), Random.FRandRange(-500, 6500), Random.FRandRange(-200, 300));
		const FVector End(Random.FRandRange(-500, 6500), Random.FRandRange(-500, 6500), Random.FRandRange(-200, 300));
		double BestTime = 2.0;
		for (int32 Triangle = 0; Triangle < Mesh.NumTriangles(); ++Triangle)
		{
			FGeometryHit Hit;
			if (SegmentTriangle(Start, End, Mesh.Vertices[Mesh.Indices[Triangle * 3]],
					Mesh.Vertices[Mesh.Indices[Triangle * 3 + 1]], Mesh.Vertices[Mesh.Indices[Triangle * 3 + 2]], true,
					Hit))
			{
				BestTime = FMath::Min(BestTime, Hit.Time);
			}
		}
		FGeometryHit Hit;
		const bool bHit = Mesh.Raycast(Start, End, true, Hit);
		ASSERT_EQ(bHit, BestTime <= 1.0) << Trial;
		if (bHit)
		{
			EXPECT_NEAR(Hit.Time, BestTime, 1e-12) << Trial;
		}
	}
	FGeometryHit Down;
	ASSERT_TRUE(Mesh.Raycast(FVector(1000, 1000, 1000), FVector(1000, 1000, -1000), false, Down));
	EXPECT_NEAR(Down.Point.Z, 50.0 * std::sin(3.0) * std::cos(2.0), 1e-9);
	EXPECT_TRUE(Mesh.OverlapSphere(Down.Point + FVector(0, 0, 5), 6));
	EXPECT_FALSE(Mesh.OverlapSphere(FVector(1000, 1000, 500), 10));
	FGeometryHit Swept;
	ASSERT_TRUE(Mesh.SweepSphere(FVector(1000, 1000, 1000), FVector(1000, 1000, -1000), 20, Swept));
	EXPECT_LT(Swept.Point.Z, 60.0);

	// Capsule sweeps find the earliest of every triangle's contacts.
	for (int32 Trial = 0; Trial < 40; ++Trial)
	{
		const FVector Start(Random.FRandRange(0, 6000), Random.FRandRange(0, 6000), Random.FRandRange(150, 400));
		const FVector End = Start + FVector(Random.FRandRange(-300, 300), Random.FRandRange(-300, 300), -400);
		const FVector HalfAxis(0, 0, 50);
		double BestTime = 2.0;
		for (int32 Triangle = 0; Triangle < Mesh.NumTriangles(); ++Triangle)
		{
			FGeometryHit Hit;
			if (SweepCapsuleTriangle(Start, End, HalfAxis, 30, Mesh.Vertices[Mesh.Indices[Triangle * 3]],
					Mesh.Vertices[Mesh.Indices[Triangle * 3 + 1]], Mesh.Vertices[Mesh.Indices[Triangle * 3 + 2]], Hit))
			{
				BestTime = FMath::Min(BestTime, Hit.Time);
			}
		}
		FGeometryHit Hit;
		ASSERT_EQ(Mesh.SweepCapsule(Start, End, HalfAxis, 30, Hit), BestTime <= 1.0) << Trial;
		if (BestTime <= 1.0)
		{
			EXPECT_NEAR(Hit.Time, BestTime, 1e-12) << Trial;
		}
	}
}

// Terrain-like meshes answer short queries through a grid: every answer, down to which of two
// equally near triangles is reported, must be the hierarchy's.
TEST(CollisionTriangleMesh, GridAnswersAsTheHierarchyDoes)
{
	// 40 x 40 quads of 100: bumps, with a flat square in the middle where contacts on shared edges
	// and corners tie.
	FTriangleMesh Grid, Tree;
	const int32 Size = 40;
	auto Height = [](int32 X, int32 Y)
	{
		return X >= 10 && X <= 30 && Y >= 10 && Y <= 30 ? 0.0 : 40.0 * std::sin(X * 0.7) * std::cos(Y * 0.5);
	};
	for (int32 Y = 0; Y <= Size; ++Y)
	{
		for (int32 X = 0; X <= Size; ++X)
		{
			Grid.Vertices.emplace_back(X * 100.0, Y * 100.0, Height(X, Y));
		}
	}
	for (uint32 Y = 0; Y < uint32(Size); ++Y)
	{
		for (uint32 X = 0; X < uint32(Size); ++X)
		{
			const uint32 I = Y * (Size + 1) + X;
			Grid.Indices.insert(Grid.Indices.end(), {I, I + 1, I + Size + 1, I + 1, I + Size + 2, I + Size + 1});
		}
	}
	Tree.Vertices = Grid.Vertices;
	Tree.Indices = Grid.Indices;
	Grid.Build();
	Tree.Build(false);
	ASSERT_TRUE(Grid.HasGrid());
	ASSERT_FALSE(Tree.HasGrid());
	// A corner that is not a number has no cell: that mesh keeps to the hierarchy.
	FTriangleMesh Broken;
	Broken.Vertices = Grid.Vertices;
	Broken.Indices = Grid.Indices;
	Broken.Vertices[7].X = std::numeric_limits<double>::quiet_NaN();
	Broken.Build();
	EXPECT_FALSE(Broken.HasGrid());

	auto ExpectSame = [](bool bGrid, const FGeometryHit& A, bool bTree, const FGeometryHit& B, int32 Trial)
	{
		ASSERT_EQ(bGrid, bTree) << Trial;
		if (bGrid)
		{
			EXPECT_EQ(A.Time, B.Time) << Trial;
			EXPECT_EQ(A.Point, B.Point) << Trial;
			EXPECT_EQ(A.Normal, B.Normal) << Trial;
			EXPECT_EQ(A.FaceIndex, B.FaceIndex) << Trial;
			EXPECT_EQ(A.bStartInside, B.bStartInside) << Trial;
			EXPECT_EQ(A.PenetrationDepth, B.PenetrationDepth) << Trial;
		}
	};
	const FRandomStream Random(11);
	int32 Ties = 0;
	for (int32 Trial = 0; Trial < 3000; ++Trial)
	{
		// Half the queries start over grid lines and corners of the flat square.
		const bool bOnLines = Trial % 2 == 0;
		const double X =
			bOnLines ? 100.0 * Random.RandRange(8, 32) + 50.0 * Random.RandRange(0, 1) : Random.FRandRange(-100, 4100);
		const double Y = bOnLines ? 100.0 * Random.RandRange(8, 32) : Random.FRandRange(-100, 4100);
		const double Radius = Random.FRandRange(10, 60);
		const FVector Start(X, Y, Random.FRandRange(-Radius, 120));
		const FVector Move = Trial % 3 == 0
			? FVector(0, 0, -Random.FRandRange(10, 150))
			: FVector(Random.FRandRange(-150, 150), Random.FRandRange(-150, 150), Random.FRandRange(-60, 20));
		const FVector End = Start + Move;
		const FVector HalfAxis(0, 0, Random.FRandRange(0, 60));
		FGeometryHit A, B;
		bool bA = Grid.SweepSphere(Start, End, Radius, A), bB = Tree.SweepSphere(Start, End, Radius, B);
		ExpectSame(bA, A, bB, B, Trial);
		bA = Grid.SweepCapsule(Start, End, HalfAxis, Radius, A, Trial % 4 == 0);
		bB = Tree.SweepCapsule(Start, End, HalfAxis, Radius, B, Trial % 4 == 0);
		ExpectSame(bA, A, bB, B, Trial);
		Ties += bA && A.bStartInside;
		bA = Grid.Raycast(Start, End, Trial % 5 == 0, A);
		bB = Tree.Raycast(Start, End, Trial % 5 == 0, B);
		ExpectSame(bA, A, bB, B, Trial);
		EXPECT_EQ(Grid.OverlapSphere(Start, Radius), Tree.OverlapSphere(Start, Radius)) << Trial;
		const FVector Corner(X, Y, Height(int32(X / 100), int32(Y / 100)));
		EXPECT_EQ(Grid.FindOpposingNormal(Corner, Move, 1e-3), Tree.FindOpposingNormal(Corner, Move, 1e-3)) << Trial;
	}
	// Enough of the capsules start inside the flat ground for ties to have been settled.
	EXPECT_GT(Ties, 100);
}

TEST(CollisionBroadPhase, NearestProxyMatchesBruteForce)
{
	FCollisionBroadPhase BroadPhase(500.0, 64);
	std::vector<FBox> Boxes;
	const FRandomStream Random(5);
	for (int32 Index = 0; Index < 600; ++Index)
	{
		const FVector Center(Random.FRandRange(0, 20000), Random.FRandRange(-20000, 0), Random.FRandRange(0, 500));
		const double Extent = Index % 100 == 0 ? 8000.0 : Random.FRandRange(10, 300);
		Boxes.push_back(FBox::BuildAABB(Center, FVector(Extent, Extent, 50)));
		BroadPhase.AddProxy(Boxes.back(), uint64(Index));
	}
	// Move some, remove one.
	for (int32 Index = 0; Index < 50; ++Index)
	{
		Boxes[size_t(Index)] = Boxes[size_t(Index)].ShiftBy(FVector(700, -300, 0));
		BroadPhase.UpdateProxy(Index, Boxes[size_t(Index)]);
	}
	BroadPhase.RemoveProxy(7);
	Boxes[7] = FBox();

	for (int32 Trial = 0; Trial < 300; ++Trial)
	{
		const FVector Start(
			Random.FRandRange(-1000, 21000), Random.FRandRange(-21000, 1000), Random.FRandRange(0, 500));
		// Every third query is short, as moves and floor probes are.
		const double Reach = Trial % 3 == 0 ? 300.0 : 6000.0;
		const FVector End = Start + FVector(Random.FRandRange(-Reach, Reach), Random.FRandRange(-Reach, Reach), 0);
		const double Inflate = Trial % 2 ? 40.0 : 0.0;
		double Expected = 2.0;
		for (const FBox& Box : Boxes)
		{
			FGeometryHit Hit;
			if (Box.IsValid && SweepSphereBox(Start, End, Inflate > 0 ? Inflate : 1e-9, Box.Min, Box.Max, Hit))
			{
				Expected = FMath::Min(Expected, Hit.Time);
			}
		}
		double Found = 2.0;
		BroadPhase.QuerySegment(Start, End, Inflate,
			[&](uint64 UserData, double)
			{
				FGeometryHit Hit;
				const FBox& Box = Boxes[size_t(UserData)];
				EXPECT_TRUE(Box.IsValid);
				if (SweepSphereBox(Start, End, Inflate > 0 ? Inflate : 1e-9, Box.Min, Box.Max, Hit))
				{
					Found = FMath::Min(Found, Hit.Time);
				}
				return Found;
			});
		EXPECT_NEAR(Found, Expected, 1e-9) << Trial;
	}
	const FBox Region(FVector(2000, -9000, 0), FVector(9000, -2000, 500));
	int32 Expected = 0;
	for (const FBox& Box : Boxes)
	{
		Expected += Box.IsValid && Box.Intersect(Region) ? 1 : 0;
	}
	int32 Touching = 0;
	BroadPhase.QueryBox(Region,
		[&](uint64 UserData)
		{
			EXPECT_TRUE(Boxes[size_t(UserData)].Intersect(Region));
			++Touching;
			return true;
		});
	EXPECT_EQ(Touching, Expected);
	EXPECT_GT(Expected, 50);
}

// A proxy's box is filed in single precision for the first look: values that a float cannot hold
// exactly must still leave a query that touches the exact box finding the proxy.
TEST(CollisionBroadPhase, BoxesThatFloatsCannotHoldAreStillFound)
{
	const double Values[] = {0.1, -0.1, 1e-50, -1e-50, 0.0, 16777217.0, -16777217.0, 1234.5678901234, -98765.4321};
	for (const double Value : Values)
	{
		for (const double Side : {-1.0, 1.0})
		{
			FCollisionBroadPhase BroadPhase;
			// A box reaching to Value from one side; the query is the point Value itself. Then the
			// box moves a little (within the same cells) and the query follows its corner.
			FVector Corner(Value, Value, Value);
			FBox Box(Side < 0 ? Corner - FVector(10.0) : Corner, Side < 0 ? Corner : Corner + FVector(10.0));
			const FCollisionBroadPhase::FProxyId Id = BroadPhase.AddProxy(Box, 7);
			for (int32 Move = 0; Move < 2; ++Move)
			{
				bool bFound = false;
				BroadPhase.QuerySegment(Corner, Corner, 0.0,
					[&](uint64 UserData, double)
					{
						bFound = bFound || UserData == 7;
						return 2.0;
					});
				EXPECT_TRUE(bFound) << Value << " " << Side << " " << Move;
				const FVector Shift(0, 0, 1e-7 * FMath::Max(std::fabs(Value), 1.0));
				Corner += Shift;
				Box = Box.ShiftBy(Shift);
				BroadPhase.UpdateProxy(Id, Box);
			}
		}
	}
}
