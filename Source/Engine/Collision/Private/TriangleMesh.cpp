#include "Collision/TriangleMesh.h"

#include <algorithm>
#include <numeric>

namespace
{
constexpr uint32 LeafTriangles = 4;
}

void FTriangleMesh::Build()
{
	std::vector<uint32> Valid;
	Valid.reserve(Indices.size());
	for (size_t Index = 0; Index + 2 < Indices.size(); Index += 3)
	{
		if (Indices[Index] < Vertices.size() && Indices[Index + 1] < Vertices.size() &&
			Indices[Index + 2] < Vertices.size())
		{
			Valid.insert(Valid.end(), {Indices[Index], Indices[Index + 1], Indices[Index + 2]});
		}
	}
	Indices = std::move(Valid);

	const uint32 Count = uint32(Indices.size() / 3);
	std::vector<FVector> Centroids(Count);
	Bounds = FBox();
	for (uint32 Triangle = 0; Triangle < Count; ++Triangle)
	{
		const FVector& A = Vertices[Indices[Triangle * 3]];
		const FVector& B = Vertices[Indices[Triangle * 3 + 1]];
		const FVector& C = Vertices[Indices[Triangle * 3 + 2]];
		Centroids[Triangle] = (A + B + C) / 3.0;
		Bounds += A;
		Bounds += B;
		Bounds += C;
	}
	Order.resize(Count);
	std::iota(Order.begin(), Order.end(), 0u);
	Nodes.clear();
	Nodes.reserve(Count ? 2 * (Count / LeafTriangles + 1) : 1);

	auto TriangleBox = [&](uint32 First, uint32 Number, FVector& OutMin, FVector& OutMax)
	{
		FBox Box;
		for (uint32 Index = First; Index < First + Number; ++Index)
		{
			const uint32 Triangle = Order[Index];
			Box += Vertices[Indices[Triangle * 3]];
			Box += Vertices[Indices[Triangle * 3 + 1]];
			Box += Vertices[Indices[Triangle * 3 + 2]];
		}
		OutMin = Box.Min;
		OutMax = Box.Max;
	};

	// Iterative build: split each range at the median of the longest axis of its centroids.
	struct FPending
	{
		uint32 Node;
		uint32 First;
		uint32 Number;
	};
	Nodes.push_back(FNode{});
	std::vector<FPending> Stack{{0, 0, Count}};
	while (!Stack.empty())
	{
		const FPending Work = Stack.back();
		Stack.pop_back();
		FNode& Node = Nodes[Work.Node];
		TriangleBox(Work.First, Work.Number, Node.Min, Node.Max);
		if (Work.Number <= LeafTriangles)
		{
			Node.First = Work.First;
			Node.Count = Work.Number;
			continue;
		}
		FBox CentroidBox;
		for (uint32 Index = Work.First; Index < Work.First + Work.Number; ++Index)
		{
			CentroidBox += Centroids[Order[Index]];
		}
		const FVector Size = CentroidBox.GetSize();
		const int32 Axis = Size.X >= Size.Y && Size.X >= Size.Z ? 0 : (Size.Y >= Size.Z ? 1 : 2);
		const uint32 Half = Work.Number / 2;
		std::nth_element(Order.begin() + Work.First, Order.begin() + Work.First + Half,
			Order.begin() + Work.First + Work.Number,
			[&](uint32 L, uint32 R) { return Centroids[L][Axis] < Centroids[R][Axis]; });
		const uint32 Left = uint32(Nodes.size());
		Nodes[Work.Node].First = Left;
		Nodes[Work.Node].Count = 0;
		Nodes.push_back(FNode{});
		Nodes.push_back(FNode{});
		Stack.push_back({Left, Work.First, Half});
		Stack.push_back({Left + 1, Work.First + Half, Work.Number - Half});
	}
	bBuilt = true;
}

template <typename HitTest>
bool FTriangleMesh::Walk(
	const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit) const
{
	if (!bBuilt || Order.empty())
	{
		return false;
	}
	bool bHit = false;
	double Best = 2.0;
	auto EnterTime = [&](const FNode& Node, double& OutEnter)
	{
		double Exit;
		return CollisionGeometry::SegmentBoxInterval(Start, End, Node.Min - Grow, Node.Max + Grow, OutEnter, Exit);
	};
	// Nearer boxes first, so that an early hit prunes the boxes behind it.
	struct FPending
	{
		uint32 Node;
		double Enter;
	};
	FPending Stack[128];
	int32 Top = 0;
	double RootEnter;
	if (!EnterTime(Nodes[0], RootEnter))
	{
		return false;
	}
	Stack[Top++] = {0, RootEnter};
	while (Top > 0)
	{
		const FPending Pending = Stack[--Top];
		if (Pending.Enter > Best)
		{
			continue;
		}
		const FNode& Node = Nodes[Pending.Node];
		if (Node.Count > 0)
		{
			for (uint32 Index = Node.First; Index < Node.First + Node.Count; ++Index)
			{
				const uint32 Triangle = Order[Index];
				FGeometryHit Hit;
				if (Test(Vertices[Indices[Triangle * 3]], Vertices[Indices[Triangle * 3 + 1]],
						Vertices[Indices[Triangle * 3 + 2]], Best, Hit) &&
					Hit.Time < Best)
				{
					Best = Hit.Time;
					Hit.FaceIndex = int32(Triangle);
					OutHit = Hit;
					bHit = true;
				}
			}
			continue;
		}
		double NearEnter = 0.0, FarEnter = 0.0;
		const bool bNear = EnterTime(Nodes[Node.First], NearEnter) && NearEnter <= Best;
		const bool bFar = EnterTime(Nodes[Node.First + 1], FarEnter) && FarEnter <= Best;
		FPending Near{Node.First, NearEnter}, Far{Node.First + 1, FarEnter};
		const bool bSwap = bNear && bFar && FarEnter < NearEnter;
		if (bSwap)
		{
			std::swap(Near, Far);
		}
		// Depth is logarithmic in the triangle count; 128 levels hold any mesh that fits memory.
		if ((bSwap ? bNear : bFar) && Top < 128)
		{
			Stack[Top++] = Far;
		}
		if ((bSwap ? bFar : bNear) && Top < 128)
		{
			Stack[Top++] = Near;
		}
	}
	return bHit;
}

bool FTriangleMesh::Raycast(const FVector& Start, const FVector& End, bool bTwoSided, FGeometryHit& OutHit) const
{
	return Walk(
		Start, End, FVector::ZeroVector,
		[&](const FVector& A, const FVector& B, const FVector& C, double, FGeometryHit& Hit)
		{ return CollisionGeometry::SegmentTriangle(Start, End, A, B, C, bTwoSided, Hit); },
		OutHit);
}

namespace
{
bool TriangleMissesBox(const FVector& A, const FVector& B, const FVector& C, const FBox& Box)
{
	return FMath::Max(A.X, FMath::Max(B.X, C.X)) < Box.Min.X || FMath::Min(A.X, FMath::Min(B.X, C.X)) > Box.Max.X ||
		FMath::Max(A.Y, FMath::Max(B.Y, C.Y)) < Box.Min.Y || FMath::Min(A.Y, FMath::Min(B.Y, C.Y)) > Box.Max.Y ||
		FMath::Max(A.Z, FMath::Max(B.Z, C.Z)) < Box.Min.Z || FMath::Min(A.Z, FMath::Min(B.Z, C.Z)) > Box.Max.Z;
}

// True when a shape moving from Start to End, whose points stay within Grow (per axis) of its
// centre, cannot touch the triangle before time Best: its centre enters the triangle's box grown
// by Grow no earlier. A hit must come before the best one so far to count, so those triangles
// need no exact test. The margin leaves near ties to the exact test.
bool ReachesTriangleOnlyAfter(const FVector& Start, const FVector& End, const FVector& Grow, const FVector& A,
	const FVector& B, const FVector& C, double Best)
{
	if (Best > 1.0)
	{
		return false;
	}
	const FVector Min(FMath::Min(A.X, FMath::Min(B.X, C.X)), FMath::Min(A.Y, FMath::Min(B.Y, C.Y)),
		FMath::Min(A.Z, FMath::Min(B.Z, C.Z)));
	const FVector Max(FMath::Max(A.X, FMath::Max(B.X, C.X)), FMath::Max(A.Y, FMath::Max(B.Y, C.Y)),
		FMath::Max(A.Z, FMath::Max(B.Z, C.Z)));
	double Enter, Exit;
	return CollisionGeometry::SegmentBoxInterval(Start, End, Min - Grow, Max + Grow, Enter, Exit) &&
		Enter > Best + 1e-9;
}
} // namespace

bool FTriangleMesh::SweepSphere(const FVector& Start, const FVector& End, double Radius, FGeometryHit& OutHit) const
{
	FBox Swept = FBox::BuildAABB(Start, FVector(Radius));
	Swept += FBox::BuildAABB(End, FVector(Radius));
	return Walk(
		Start, End, FVector(Radius),
		[&](const FVector& A, const FVector& B, const FVector& C, double Best, FGeometryHit& Hit)
		{
			return !TriangleMissesBox(A, B, C, Swept) &&
				!ReachesTriangleOnlyAfter(Start, End, FVector(Radius), A, B, C, Best) &&
				CollisionGeometry::SweepSphereTriangle(Start, End, Radius, A, B, C, Hit);
		},
		OutHit);
}

bool FTriangleMesh::OverlapSphere(const FVector& Center, double Radius) const
{
	FGeometryHit Unused;
	return Walk(
		Center, Center, FVector(Radius),
		[&](const FVector& A, const FVector& B, const FVector& C, double, FGeometryHit& Hit)
		{
			if (!CollisionGeometry::SphereOverlapsTriangle(Center, Radius, A, B, C))
			{
				return false;
			}
			Hit.Time = 0.0;
			return true;
		},
		Unused);
}

bool FTriangleMesh::SweepCapsule(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	FGeometryHit& OutHit, bool bSkipLeaving) const
{
	// Triangles whose boxes miss the box swept by the capsule cannot touch it.
	const FVector Grow = HalfAxis.GetAbs() + FVector(Radius);
	FBox Swept = FBox::BuildAABB(Start, Grow);
	Swept += FBox::BuildAABB(End, Grow);
	return Walk(
		Start, End, Grow,
		[&](const FVector& A, const FVector& B, const FVector& C, double Best, FGeometryHit& Hit)
		{
			if (TriangleMissesBox(A, B, C, Swept) || ReachesTriangleOnlyAfter(Start, End, Grow, A, B, C, Best))
			{
				return false;
			}
			if (!CollisionGeometry::SweepCapsuleTriangle(Start, End, HalfAxis, Radius, A, B, C, Hit))
			{
				return false;
			}
			return !(bSkipLeaving && Hit.bStartInside && (Hit.Normal | (End - Start)) >= 0.0);
		},
		OutHit);
}

FVector FTriangleMesh::FindOpposingNormal(const FVector& Point, const FVector& Direction, double Tolerance) const
{
	FVector Best = FVector::ZeroVector;
	double BestDot = 2.0;
	FGeometryHit Unused;
	Walk(
		Point, Point, FVector(Tolerance),
		[&](const FVector& A, const FVector& B, const FVector& C, double, FGeometryHit&)
		{
			if ((Point - CollisionGeometry::ClosestPointOnTriangle(Point, A, B, C)).SizeSquared() <=
				Tolerance * Tolerance)
			{
				FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
				if ((Normal | Direction) > 0.0)
				{
					Normal = -Normal;
				}
				if (!Normal.IsZero() && (Normal | Direction) < BestDot)
				{
					BestDot = Normal | Direction;
					Best = Normal;
				}
			}
			// Never a hit, so that every triangle near the point is seen.
			return false;
		},
		Unused);
	return Best;
}
