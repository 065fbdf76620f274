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

	// Drops triangles with an index out of range and builds the hierarchy.
	void Build();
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

	template <typename HitTest>
	bool Walk(
		const FVector& Start, const FVector& End, const FVector& Grow, HitTest&& Test, FGeometryHit& OutHit) const;

	std::vector<FNode> Nodes;
	// Triangle numbers in leaf order.
	std::vector<uint32> Order;
	FBox Bounds;
	bool bBuilt = false;
};
