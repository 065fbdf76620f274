#pragma once

#include "Collision/CollisionGeometry.h"

#include <vector>

// Triangles with a bounding-volume hierarchy over them, for the complex collision of meshes and
// terrain. Build once after filling Vertices and Indices (three per triangle); the queries then
// visit only the boxes along the query and keep the nearest hit.
class FTriangleMesh
{
public:
	std::vector<FVector> Vertices;
	std::vector<uint32> Indices;

	// Drops triangles with an index out of range and builds the hierarchy (and, for many
	// triangles spread out over the horizontal plane like terrain, a grid; bAllowGrid false
	// leaves it out).
	void Build(bool bAllowGrid = true);
	bool HasGrid() const { return !Cells.empty(); }
	bool IsBuilt() const { return bBuilt; }
	int32 NumTriangles() const { return int32(Indices.size() / 3); }
	const FBox& GetBounds() const { return Bounds; }

	bool Raycast(const FVector& Start, const FVector& End, bool bTwoSided, FGeometryHit& OutHit) const;
	bool SweepSphere(const FVector& Start, const FVector& End, double Radius, FGeometryHit& OutHit) const;
	// A capsule (see CollisionGeometry::SweepCapsuleTriangle); a start inside wins over later hits.
	// With bSkipLeaving, triangles that the capsule starts inside but moves away from are passed
	// over, so that a capsule resting on a surface can leave it.
	bool SweepCapsule(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
		FGeometryHit& OutHit, bool bSkipLeaving = false) const;
	bool OverlapSphere(const FVector& Center, double Radius) const;
	// Of the triangles that pass within Tolerance of Point, the face normal (turned against
	// Direction) that opposes Direction most: the surface a query met at an edge or a corner.
	// Zero when no triangle is that close.
	FVector FindOpposingNormal(const FVector& Point, const FVector& Direction, double Tolerance) const;

private:
	struct FNode
	{
		FVector Min;
		FVector Max;
		// Leaf: First triangle and Count; inner node: children at First and First + 1 (Count 0).
		uint32 First = 0;
		uint32 Count = 0;
	};

	// A grid cell: its triangles (those whose centroid lies in it) and the box around them.
	struct FCell
	{
		FVector Min;
		FVector Max;
		uint32 First = 0;
		uint32 Count = 0;
	};

	template <typename HitTest>
	bool Walk(
		const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit) const;
	// The hierarchy alone.
	template <typename HitTest>
	bool WalkTree(
		const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit) const;
	// The same through the grid; false (and OutUsed false) when the query spans too many cells.
	template <typename HitTest>
	bool GridWalk(const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit,
		bool& OutUsed) const;
	// Whether the hierarchy's walk for this query reaches triangle First before triangle Second:
	// what settles ties between equally near hits found through the grid.
	bool WalkVisitsFirst(
		uint32 First, uint32 Second, const FVector& Start, const FVector& End, const FVector& Grow) const;
	void BuildGrid(const std::vector<FVector>& Centroids);

	std::vector<FNode> Nodes;
	// Triangle numbers in leaf order.
	std::vector<uint32> Order;
	// Per node: its parent and depth; per triangle: its leaf and its place in Order.
	std::vector<uint32> Parents;
	std::vector<uint16> Depths;
	std::vector<uint32> LeafOf;
	std::vector<uint32> PlaceOf;
	// The grid (empty when the mesh has none): CellsX x CellsY cells of CellSize from GridOrigin;
	// no triangle's box reaches more than GridOverhang out of its cell.
	std::vector<FCell> Cells;
	std::vector<uint32> CellTriangles;
	int32 CellsX = 0;
	int32 CellsY = 0;
	double CellSize = 0.0;
	double GridOriginX = 0.0;
	double GridOriginY = 0.0;
	double GridOverhang = 0.0;
	FBox Bounds;
	bool bBuilt = false;
};
