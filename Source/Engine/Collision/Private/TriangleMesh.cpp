#include "Collision/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
constexpr uint32 LeafTriangles = 4;
// A grid pays off for meshes of many triangles; a query that spans more cells than this walks
// the hierarchy instead.
constexpr int32 GridMinTriangles = 512;
constexpr int32 MaxQueryCells = 32;
// Cells holding more triangles than this mean a mesh that is not spread out like terrain.
constexpr uint32 MaxCellTriangles = 16;
} // namespace

void FTriangleMesh::Build(bool bAllowGrid)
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
	bool bAnyNaN = false;
	for (uint32 Triangle = 0; Triangle < Count; ++Triangle)
	{
		const FVector& A = Vertices[Indices[Triangle * 3]];
		const FVector& B = Vertices[Indices[Triangle * 3 + 1]];
		const FVector& C = Vertices[Indices[Triangle * 3 + 2]];
		Centroids[Triangle] = (A + B + C) / 3.0;
		Bounds += A;
		Bounds += B;
		Bounds += C;
		bAnyNaN = bAnyNaN || std::isnan(Centroids[Triangle].X + Centroids[Triangle].Y + Centroids[Triangle].Z);
	}
	Order.resize(Count);
	std::iota(Order.begin(), Order.end(), 0u);
	Nodes.clear();
	Nodes.reserve(Count ? 2 * (Count / LeafTriangles + 1) : 1);
	Parents.assign(1, 0);
	Depths.assign(1, 0);
	LeafOf.assign(Count, 0);
	PlaceOf.assign(Count, 0);

	// What FBox's += does, here where it inlines: the build grows boxes point by point.
	struct FGrowingBox
	{
		FVector Min = FBox().Min;
		FVector Max = FBox().Max;
		bool bAny = false;
		void Add(const FVector& Point)
		{
			if (!bAny)
			{
				Min = Max = Point;
				bAny = true;
				return;
			}
			Min = FVector(FMath::Min(Min.X, Point.X), FMath::Min(Min.Y, Point.Y), FMath::Min(Min.Z, Point.Z));
			Max = FVector(FMath::Max(Max.X, Point.X), FMath::Max(Max.Y, Point.Y), FMath::Max(Max.Z, Point.Z));
		}
	};
	auto TriangleBox = [&](uint32 First, uint32 Number, FVector& OutMin, FVector& OutMax)
	{
		FGrowingBox Box;
		for (uint32 Index = First; Index < First + Number; ++Index)
		{
			const uint32 Triangle = Order[Index];
			Box.Add(Vertices[Indices[Triangle * 3]]);
			Box.Add(Vertices[Indices[Triangle * 3 + 1]]);
			Box.Add(Vertices[Indices[Triangle * 3 + 2]]);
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
	// An inner node's box is its children's together, taken once they are built: the same bits
	// as the box of all its triangles, since the smallest and largest of a range are those of its
	// two halves. A not-a-number coordinate breaks that (a comparison with it picks by order), so
	// such a mesh boxes each node from its triangles.
	std::vector<uint32> InnerNodes;
	Nodes.push_back(FNode{});
	std::vector<FPending> Stack{{0, 0, Count}};
	while (!Stack.empty())
	{
		const FPending Work = Stack.back();
		Stack.pop_back();
		FNode& Node = Nodes[Work.Node];
		if (bAnyNaN || Work.Number <= LeafTriangles)
		{
			TriangleBox(Work.First, Work.Number, Node.Min, Node.Max);
		}
		if (Work.Number <= LeafTriangles)
		{
			Node.First = Work.First;
			Node.Count = Work.Number;
			for (uint32 Index = Work.First; Index < Work.First + Work.Number; ++Index)
			{
				LeafOf[Order[Index]] = Work.Node;
				PlaceOf[Order[Index]] = Index;
			}
			continue;
		}
		FGrowingBox CentroidBox;
		for (uint32 Index = Work.First; Index < Work.First + Work.Number; ++Index)
		{
			CentroidBox.Add(Centroids[Order[Index]]);
		}
		const FVector Size = CentroidBox.Max - CentroidBox.Min;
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
		const uint16 Depth = uint16(Depths[Work.Node] + 1);
		Parents.insert(Parents.end(), {Work.Node, Work.Node});
		Depths.insert(Depths.end(), {Depth, Depth});
		Stack.push_back({Left, Work.First, Half});
		Stack.push_back({Left + 1, Work.First + Half, Work.Number - Half});
		InnerNodes.push_back(Work.Node);
	}
	// Children are taken after their parent, so in the reverse order they are boxed before it.
	for (auto It = InnerNodes.rbegin(); !bAnyNaN && It != InnerNodes.rend(); ++It)
	{
		FNode& Node = Nodes[*It];
		const FNode& Left = Nodes[Node.First];
		const FNode& Right = Nodes[Node.First + 1];
		Node.Min = FVector(FMath::Min(Left.Min.X, Right.Min.X), FMath::Min(Left.Min.Y, Right.Min.Y),
			FMath::Min(Left.Min.Z, Right.Min.Z));
		Node.Max = FVector(FMath::Max(Left.Max.X, Right.Max.X), FMath::Max(Left.Max.Y, Right.Max.Y),
			FMath::Max(Left.Max.Z, Right.Max.Z));
	}
	bBuilt = true;
	Cells.clear();
	CellTriangles.clear();
	if (bAllowGrid && Count >= uint32(GridMinTriangles))
	{
		BuildGrid(Centroids);
	}
}

void FTriangleMesh::BuildGrid(const std::vector<FVector>& Centroids)
{
	const uint32 Count = uint32(NumTriangles());
	struct FTriangleBox
	{
		FVector Min;
		FVector Max;
	};
	std::vector<FTriangleBox> Boxes(Count);
	// Cells about as wide as a triangle, and not many more cells than triangles.
	double Extent = 0.0;
	for (uint32 Triangle = 0; Triangle < Count; ++Triangle)
	{
		const FVector& A = Vertices[Indices[Triangle * 3]];
		const FVector& B = Vertices[Indices[Triangle * 3 + 1]];
		const FVector& C = Vertices[Indices[Triangle * 3 + 2]];
		FTriangleBox& Box = Boxes[Triangle];
		Box.Min = FVector(FMath::Min(A.X, FMath::Min(B.X, C.X)), FMath::Min(A.Y, FMath::Min(B.Y, C.Y)),
			FMath::Min(A.Z, FMath::Min(B.Z, C.Z)));
		Box.Max = FVector(FMath::Max(A.X, FMath::Max(B.X, C.X)), FMath::Max(A.Y, FMath::Max(B.Y, C.Y)),
			FMath::Max(A.Z, FMath::Max(B.Z, C.Z)));
		Extent += FMath::Max(Box.Max.X - Box.Min.X, Box.Max.Y - Box.Min.Y);
	}
	// A point that is not a number has no cell: such a mesh keeps to the hierarchy.
	if (!std::isfinite(Extent))
	{
		return;
	}
	const double SizeX = Bounds.Max.X - Bounds.Min.X, SizeY = Bounds.Max.Y - Bounds.Min.Y;
	CellSize = Extent / Count;
	if (!(CellSize > 1e-6) || !std::isfinite(SizeX) || !std::isfinite(SizeY))
	{
		return;
	}
	const double MaxCells = 4.0 * Count;
	if ((SizeX / CellSize + 1.0) * (SizeY / CellSize + 1.0) > MaxCells)
	{
		CellSize = FMath::Max(CellSize, std::sqrt(SizeX * SizeY / MaxCells) + (SizeX + SizeY) / MaxCells);
	}
	CellsX = FMath::Max(int32(std::ceil(SizeX / CellSize)), 1);
	CellsY = FMath::Max(int32(std::ceil(SizeY / CellSize)), 1);
	GridOriginX = Bounds.Min.X;
	GridOriginY = Bounds.Min.Y;
	GridOverhang = 0.0;
	auto CellIndex = [](double Coordinate, double Origin, double Size, int32 Number)
	{
		return int32(FMath::Clamp(std::floor((Coordinate - Origin) / Size), 0.0, double(Number - 1)));
	};

	// Each triangle goes to the cell of its centroid.
	std::vector<uint32> CellOfTriangle(Count);
	std::vector<uint32> Counts(size_t(CellsX) * size_t(CellsY), 0);
	for (uint32 Triangle = 0; Triangle < Count; ++Triangle)
	{
		const FTriangleBox& Box = Boxes[Triangle];
		if (!std::isfinite(Centroids[Triangle].X) || !std::isfinite(Centroids[Triangle].Y))
		{
			return;
		}
		const int32 X = CellIndex(Centroids[Triangle].X, GridOriginX, CellSize, CellsX);
		const int32 Y = CellIndex(Centroids[Triangle].Y, GridOriginY, CellSize, CellsY);
		const double Left = GridOriginX + X * CellSize, Bottom = GridOriginY + Y * CellSize;
		GridOverhang = FMath::Max(GridOverhang,
			FMath::Max(FMath::Max(Left - Box.Min.X, Box.Max.X - (Left + CellSize)),
				FMath::Max(Bottom - Box.Min.Y, Box.Max.Y - (Bottom + CellSize))));
		CellOfTriangle[Triangle] = uint32(Y * CellsX + X);
		++Counts[CellOfTriangle[Triangle]];
	}
	const uint32 Busiest = *std::max_element(Counts.begin(), Counts.end());
	if (GridOverhang > CellSize || Busiest > MaxCellTriangles)
	{
		// Big or stacked triangles: the hierarchy serves such a mesh better.
		return;
	}
	// A little more, so that rounding never leaves out a cell a query can reach.
	GridOverhang += 1e-6 * CellSize + 1e-9;
	Cells.assign(size_t(CellsX) * size_t(CellsY), FCell{});
	uint32 First = 0;
	for (size_t Cell = 0; Cell < Cells.size(); ++Cell)
	{
		Cells[Cell].First = First;
		First += Counts[Cell];
	}
	CellTriangles.resize(Count);
	for (uint32 Triangle = 0; Triangle < Count; ++Triangle)
	{
		FCell& Cell = Cells[CellOfTriangle[Triangle]];
		const FTriangleBox& Box = Boxes[Triangle];
		if (Cell.Count == 0)
		{
			Cell.Min = Box.Min;
			Cell.Max = Box.Max;
		}
		else
		{
			Cell.Min = FVector(FMath::Min(Cell.Min.X, Box.Min.X), FMath::Min(Cell.Min.Y, Box.Min.Y),
				FMath::Min(Cell.Min.Z, Box.Min.Z));
			Cell.Max = FVector(FMath::Max(Cell.Max.X, Box.Max.X), FMath::Max(Cell.Max.Y, Box.Max.Y),
				FMath::Max(Cell.Max.Z, Box.Max.Z));
		}
		CellTriangles[Cell.First + Cell.Count++] = Triangle;
	}
}

bool FTriangleMesh::WalkVisitsFirst(
	uint32 First, uint32 Second, const FVector& Start, const FVector& End, const FVector& Grow) const
{
	uint32 A = LeafOf[First], B = LeafOf[Second];
	if (A == B)
	{
		return PlaceOf[First] < PlaceOf[Second];
	}
	// Up to the deepest node above both; the walk enters one of its two children first.
	uint32 ChildA = A, ChildB = B;
	while (Depths[A] > Depths[B])
	{
		ChildA = A;
		A = Parents[A];
	}
	while (Depths[B] > Depths[A])
	{
		ChildB = B;
		B = Parents[B];
	}
	while (A != B)
	{
		ChildA = A;
		ChildB = B;
		A = Parents[A];
		B = Parents[B];
	}
	const uint32 Left = Nodes[A].First;
	double LeftEnter = 0.0, RightEnter = 0.0, Exit;
	const bool bLeft = CollisionGeometry::SegmentBoxInterval(
		Start, End, Nodes[Left].Min - Grow, Nodes[Left].Max + Grow, LeftEnter, Exit);
	const bool bRight = CollisionGeometry::SegmentBoxInterval(
		Start, End, Nodes[Left + 1].Min - Grow, Nodes[Left + 1].Max + Grow, RightEnter, Exit);
	const uint32 Entered = bLeft && bRight && RightEnter < LeftEnter ? Left + 1 : (bLeft ? Left : Left + 1);
	return ChildA == Entered && ChildB != Entered;
}

template <typename HitTest>
bool FTriangleMesh::GridWalk(const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test,
	FGeometryHit& OutHit, bool& OutUsed) const
{
	OutUsed = false;
	const double LowX = std::floor((FMath::Min(Start.X, End.X) - Grow.X - GridOverhang - GridOriginX) / CellSize);
	const double HighX = std::floor((FMath::Max(Start.X, End.X) + Grow.X + GridOverhang - GridOriginX) / CellSize);
	const double LowY = std::floor((FMath::Min(Start.Y, End.Y) - Grow.Y - GridOverhang - GridOriginY) / CellSize);
	const double HighY = std::floor((FMath::Max(Start.Y, End.Y) + Grow.Y + GridOverhang - GridOriginY) / CellSize);
	if (!(LowX <= HighX) || !(LowY <= HighY))
	{
		return false;
	}
	OutUsed = true;
	if (HighX < 0.0 || HighY < 0.0 || LowX >= CellsX || LowY >= CellsY)
	{
		return false;
	}
	const int32 MinX = int32(FMath::Max(LowX, 0.0)), MaxX = int32(FMath::Min(HighX, double(CellsX - 1)));
	const int32 MinY = int32(FMath::Max(LowY, 0.0)), MaxY = int32(FMath::Min(HighY, double(CellsY - 1)));
	if ((MaxX - MinX + 1) * (MaxY - MinY + 1) > MaxQueryCells)
	{
		OutUsed = false;
		return false;
	}
	// The cells the query enters, those nearest its start (in the plane) first: the hit is most
	// often there, and an early hit rules out most of the rest.
	struct FPending
	{
		double Enter;
		double Distance;
		uint32 Cell;
	};
	FPending Pending[MaxQueryCells];
	int32 Number = 0;
	for (int32 Y = MinY; Y <= MaxY; ++Y)
	{
		for (int32 X = MinX; X <= MaxX; ++X)
		{
			const uint32 Index = uint32(Y * CellsX + X);
			const FCell& Cell = Cells[Index];
			double Enter, Exit;
			if (Cell.Count == 0 ||
				!CollisionGeometry::SegmentBoxInterval(Start, End, Cell.Min - Grow, Cell.Max + Grow, Enter, Exit))
			{
				continue;
			}
			const double AwayX = FMath::Max(FMath::Max(Cell.Min.X - Start.X, Start.X - Cell.Max.X), 0.0);
			const double AwayY = FMath::Max(FMath::Max(Cell.Min.Y - Start.Y, Start.Y - Cell.Max.Y), 0.0);
			const double Distance = AwayX * AwayX + AwayY * AwayY;
			int32 Slot = Number++;
			for (; Slot > 0 && Pending[Slot - 1].Distance > Distance; --Slot)
			{
				Pending[Slot] = Pending[Slot - 1];
			}
			Pending[Slot] = {Enter, Distance, Index};
		}
	}
	bool bHit = false;
	double Best = 2.0;
	uint32 BestTriangle = 0;
	for (int32 Next = 0; Next < Number; ++Next)
	{
		// A cell entered after the best hit holds nothing as near (the margin keeps near ties).
		if (Pending[Next].Enter > Best + 1e-9)
		{
			continue;
		}
		const FCell& Cell = Cells[Pending[Next].Cell];
		for (uint32 Index = Cell.First; Index < Cell.First + Cell.Count; ++Index)
		{
			const uint32 Triangle = CellTriangles[Index];
			FGeometryHit Hit;
			if (Test(Vertices[Indices[Triangle * 3]], Vertices[Indices[Triangle * 3 + 1]],
					Vertices[Indices[Triangle * 3 + 2]], Best, Hit, Triangle) &&
				(Hit.Time < Best ||
					(bHit && Hit.Time == Best && WalkVisitsFirst(Triangle, BestTriangle, Start, End, Grow))))
			{
				Best = Hit.Time;
				BestTriangle = Triangle;
				Hit.FaceIndex = int32(Triangle);
				OutHit = Hit;
				bHit = true;
			}
		}
	}
	return bHit;
}

template <typename HitTest>
bool FTriangleMesh::Walk(
	const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit) const
{
	if (!bBuilt || Order.empty())
	{
		return false;
	}
	if (!Cells.empty())
	{
		bool bUsed;
		const bool bGridHit = GridWalk(Start, End, Grow, Test, OutHit, bUsed);
		if (bUsed)
		{
			return bGridHit;
		}
	}
	return WalkTree(Start, End, Grow, Test, OutHit);
}

template <typename HitTest>
bool FTriangleMesh::WalkTree(
	const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit) const
{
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
						Vertices[Indices[Triangle * 3 + 2]], Best, Hit, Triangle) &&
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
		[&](const FVector& A, const FVector& B, const FVector& C, double, FGeometryHit& Hit, uint32)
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
// What a triangle's exact test may leave out: contacts after the best hit so far (the margin
// keeps ties and near ties).
double OnlyBefore(double Best)
{
	return Best <= 1.0 ? Best + 1e-9 : 2.0;
}
} // namespace

bool FTriangleMesh::SweepSphere(const FVector& Start, const FVector& End, double Radius, FGeometryHit& OutHit) const
{
	FBox Swept = FBox::BuildAABB(Start, FVector(Radius));
	Swept += FBox::BuildAABB(End, FVector(Radius));
	return Walk(
		Start, End, FVector(Radius),
		[&](const FVector& A, const FVector& B, const FVector& C, double Best, FGeometryHit& Hit, uint32)
		{
			return !TriangleMissesBox(A, B, C, Swept) &&
				!ReachesTriangleOnlyAfter(Start, End, FVector(Radius), A, B, C, Best) &&
				CollisionGeometry::SweepSphereTriangle(Start, End, Radius, A, B, C, Hit, OnlyBefore(Best));
		},
		OutHit);
}

bool FTriangleMesh::OverlapSphere(const FVector& Center, double Radius) const
{
	FGeometryHit Unused;
	return Walk(
		Center, Center, FVector(Radius),
		[&](const FVector& A, const FVector& B, const FVector& C, double, FGeometryHit& Hit, uint32)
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
		[&](const FVector& A, const FVector& B, const FVector& C, double Best, FGeometryHit& Hit, uint32)
		{
			if (TriangleMissesBox(A, B, C, Swept) || ReachesTriangleOnlyAfter(Start, End, Grow, A, B, C, Best))
			{
				return false;
			}
			if (!CollisionGeometry::SweepCapsuleTriangle(Start, End, HalfAxis, Radius, A, B, C, Hit, OnlyBefore(Best)))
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
	bool bFound = false;
	uint32 BestTriangle = 0;
	bool bGrid = false;
	// A triangle near the point: its normal, turned against Direction, when that opposes Direction
	// more than the best so far. Through the grid, equal ones go the way the hierarchy's walk
	// would meet them, so that both find the same face.
	auto Consider = [&](uint32 Triangle)
	{
		const FVector& A = Vertices[Indices[Triangle * 3]];
		const FVector& B = Vertices[Indices[Triangle * 3 + 1]];
		const FVector& C = Vertices[Indices[Triangle * 3 + 2]];
		// Farther than the tolerance from the triangle's box (with some slack): not near.
		const double Reach = Tolerance * 1.001 + 1e-9;
		if (Point.X < FMath::Min(A.X, FMath::Min(B.X, C.X)) - Reach ||
			Point.X > FMath::Max(A.X, FMath::Max(B.X, C.X)) + Reach ||
			Point.Y < FMath::Min(A.Y, FMath::Min(B.Y, C.Y)) - Reach ||
			Point.Y > FMath::Max(A.Y, FMath::Max(B.Y, C.Y)) + Reach ||
			Point.Z < FMath::Min(A.Z, FMath::Min(B.Z, C.Z)) - Reach ||
			Point.Z > FMath::Max(A.Z, FMath::Max(B.Z, C.Z)) + Reach)
		{
			return;
		}
		if ((Point - CollisionGeometry::ClosestPointOnTriangle(Point, A, B, C)).SizeSquared() > Tolerance * Tolerance)
		{
			return;
		}
		FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
		if ((Normal | Direction) > 0.0)
		{
			Normal = -Normal;
		}
		if (Normal.IsZero())
		{
			return;
		}
		const double Dot = Normal | Direction;
		if (Dot < BestDot ||
			(bGrid && bFound && Dot == BestDot && Normal != Best &&
				WalkVisitsFirst(Triangle, BestTriangle, Point, Point, FVector(Tolerance))))
		{
			BestDot = Dot;
			Best = Normal;
			BestTriangle = Triangle;
			bFound = true;
		}
	};
	if (!bBuilt || Order.empty())
	{
		return Best;
	}
	if (!Cells.empty())
	{
		bool bUsed;
		FGeometryHit Unused;
		bGrid = true;
		GridWalk(
			Point, Point, FVector(Tolerance),
			[&](const FVector&, const FVector&, const FVector&, double, FGeometryHit&, uint32 Triangle)
			{
				Consider(Triangle);
				return false;
			},
			Unused, bUsed);
		bGrid = bUsed;
		if (bUsed)
		{
			return Best;
		}
	}
	FGeometryHit Unused;
	WalkTree(
		Point, Point, FVector(Tolerance),
		[&](const FVector&, const FVector&, const FVector&, double, FGeometryHit&, uint32 Triangle)
		{
			// Never a hit, so that every triangle near the point is seen.
			Consider(Triangle);
			return false;
		},
		Unused);
	return Best;
}
