#pragma once

#include "Core/Math.h"

#include <cmath>
#include <limits>
#include <utility>

// Exact intersection tests of a segment (a line trace) or a moving sphere (a sweep) with the
// shapes the world's collision is made of. Shapes are given in their own local frame: callers
// move the query into that frame (FTransform::InverseTransformPosition) and the result back.
// A segment runs from Start (time 0) to End (time 1); a hit reports the earliest time.

struct FGeometryHit
{
	// 0..1 along the segment.
	double Time = 1.0;
	FVector Point;
	FVector Normal;
	// The query began inside the shape: Time is 0 and Normal faces back along the query.
	bool bStartInside = false;
	// For triangle meshes: the triangle's index.
	int32 FaceIndex = INDEX_NONE;
	// Capsule sweeps that start inside: how far the capsule must move along Normal to get out.
	double PenetrationDepth = 0.0;
};

namespace CollisionGeometry
{
// An axis-aligned box Min..Max.
bool SegmentBox(const FVector& Start, const FVector& End, const FVector& Min, const FVector& Max, FGeometryHit& OutHit);
bool SegmentSphere(
	const FVector& Start, const FVector& End, const FVector& Center, double Radius, FGeometryHit& OutHit);
// A capsule whose axis runs along Z from Center - HalfSegment to Center + HalfSegment (the
// cylinder part; the total half height is HalfSegment + Radius).
bool SegmentCapsule(const FVector& Start, const FVector& End, const FVector& Center, double HalfSegment, double Radius,
	FGeometryHit& OutHit);
// A capsule between two points. Callers that keep only hits before some time (the nearest so
// far) pass it as Before: a contact after Before may then go unreported, an earlier one never.
bool SegmentCapsule(const FVector& Start, const FVector& End, const FVector& A, const FVector& B, double Radius,
	FGeometryHit& OutHit, double Before = 2.0);
// Triangle A, B, C; with bTwoSided false a segment that meets the back face (against the
// winding's normal (B - A) x (C - A)) does not hit.
bool SegmentTriangle(const FVector& Start, const FVector& End, const FVector& A, const FVector& B, const FVector& C,
	bool bTwoSided, FGeometryHit& OutHit);

// A sphere of SweepRadius moving from Start to End; Point is the contact point on the shape and
// Normal points from the shape towards the sphere's centre at contact.
bool SweepSphereBox(const FVector& Start, const FVector& End, double SweepRadius, const FVector& Min,
	const FVector& Max, FGeometryHit& OutHit);
bool SweepSphereSphere(const FVector& Start, const FVector& End, double SweepRadius, const FVector& Center,
	double Radius, FGeometryHit& OutHit);
bool SweepSphereCapsule(const FVector& Start, const FVector& End, double SweepRadius, const FVector& A,
	const FVector& B, double Radius, FGeometryHit& OutHit);
bool SweepSphereTriangle(const FVector& Start, const FVector& End, double SweepRadius, const FVector& A,
	const FVector& B, const FVector& C, FGeometryHit& OutHit, double Before = 2.0);

// Closest points, for overlap tests.
FVector ClosestPointOnBox(const FVector& Point, const FVector& Min, const FVector& Max);
FVector ClosestPointOnSegment(const FVector& Point, const FVector& A, const FVector& B);
FVector ClosestPointOnTriangle(const FVector& Point, const FVector& A, const FVector& B, const FVector& C);
// The squared distance between two segments.
double SegmentSegmentDistanceSquared(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2);

bool SphereOverlapsBox(const FVector& Center, double Radius, const FVector& Min, const FVector& Max);
bool SphereOverlapsTriangle(const FVector& Center, double Radius, const FVector& A, const FVector& B, const FVector& C);
bool SphereOverlapsCapsule(
	const FVector& Center, double Radius, const FVector& A, const FVector& B, double CapsuleRadius);
// Closest points between two segments, between a segment and a triangle, a segment and a box.
void SegmentSegmentClosestPoints(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2,
	FVector& OutOnFirst, FVector& OutOnSecond);
void SegmentTriangleClosestPoints(const FVector& P, const FVector& Q, const FVector& A, const FVector& B,
	const FVector& C, FVector& OutOnSegment, FVector& OutOnTriangle);
void SegmentBoxClosestPoints(const FVector& P, const FVector& Q, const FVector& Min, const FVector& Max,
	FVector& OutOnSegment, FVector& OutOnBox);

// A capsule moving from Start to End (its centre), its segment running from Centre - HalfAxis to
// Centre + HalfAxis, with Radius around it. Point is the contact on the shape, Normal points
// from the shape towards the capsule's segment. A capsule that starts closer than Radius reports
// bStartInside with Normal the way out and PenetrationDepth how far.
// Before: as for SegmentCapsule.
bool SweepCapsuleTriangle(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& A, const FVector& B, const FVector& C, FGeometryHit& OutHit, double Before = 2.0);
bool SweepCapsuleBox(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& Min, const FVector& Max, FGeometryHit& OutHit);
bool SweepCapsuleSphere(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& Center, double SphereRadius, FGeometryHit& OutHit);
bool SweepCapsuleCapsule(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& A, const FVector& B, double OtherRadius, FGeometryHit& OutHit);

// The segment's overlap with an axis-aligned box, as times along it; false when they miss.
// Inline: hierarchy walks test a box for every node they visit.
inline bool SegmentBoxInterval(
	const FVector& Start, const FVector& End, const FVector& Min, const FVector& Max, double& OutEnter, double& OutExit)
{
	const FVector Direction = End - Start;
	double Enter = -std::numeric_limits<double>::infinity();
	double Exit = std::numeric_limits<double>::infinity();
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const double S = Start[Axis];
		const double D = Direction[Axis];
		if (std::fabs(D) < 1e-12)
		{
			if (S < Min[Axis] || S > Max[Axis])
			{
				return false;
			}
			continue;
		}
		double T1 = (Min[Axis] - S) / D;
		double T2 = (Max[Axis] - S) / D;
		if (T1 > T2)
		{
			std::swap(T1, T2);
		}
		Enter = FMath::Max(Enter, T1);
		Exit = FMath::Min(Exit, T2);
		if (Enter > Exit)
		{
			return false;
		}
	}
	if (Exit < 0.0 || Enter > 1.0)
	{
		return false;
	}
	OutEnter = Enter;
	OutExit = Exit;
	return true;
}
} // namespace CollisionGeometry
