#include "Collision/CollisionGeometry.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace CollisionGeometry
{
namespace
{
constexpr double Epsilon = 1e-12;

FVector BackNormal(const FVector& Direction)
{
	const FVector Normal = (-Direction).GetSafeNormal();
	return Normal.IsZero() ? FVector::UpVector : Normal;
}

void SetStartInside(const FVector& Start, const FVector& End, FGeometryHit& OutHit)
{
	OutHit.Time = 0.0;
	OutHit.Point = Start;
	OutHit.Normal = BackNormal(End - Start);
	OutHit.bStartInside = true;
}

// The smallest root in [0, 1] of a t^2 + b t + c = 0, for a > 0.
bool SmallestRoot(double A, double B, double C, double& OutT)
{
	if (A < Epsilon)
	{
		return false;
	}
	const double Discriminant = B * B - 4.0 * A * C;
	if (Discriminant < 0.0)
	{
		return false;
	}
	const double T = (-B - std::sqrt(Discriminant)) / (2.0 * A);
	if (T < 0.0 || T > 1.0)
	{
		return false;
	}
	OutT = T;
	return true;
}

bool SegmentInfiniteCylinder(const FVector& Start, const FVector& Direction, const FVector& A, const FVector& Axis,
	double Length, double Radius, double& OutT, FVector& OutNormal)
{
	const FVector Relative = Start - A;
	const FVector PerpStart = Relative - Axis * (Relative | Axis);
	const FVector PerpDirection = Direction - Axis * (Direction | Axis);
	double T;
	if (!SmallestRoot(PerpDirection | PerpDirection, 2.0 * (PerpStart | PerpDirection),
			(PerpStart | PerpStart) - Radius * Radius, T))
	{
		return false;
	}
	const double Height = (Relative + Direction * T) | Axis;
	if (Height < 0.0 || Height > Length)
	{
		return false;
	}
	OutT = T;
	OutNormal = (PerpStart + PerpDirection * T).GetSafeNormal();
	return true;
}

// True when every point lies farther than Radius from the triangle's plane, all on one side: then
// nothing whose points are within Radius of their hull reaches the triangle. Most triangles near a
// query (the ground under a walking character) are left out this way.
bool StaysBeyondPlane(
	const FVector& A, const FVector& B, const FVector& C, std::initializer_list<FVector> Points, double Radius)
{
	const FVector Cross = (B - A) ^ (C - A);
	const double Length = Cross.Size();
	if (Length < Epsilon)
	{
		return false;
	}
	const FVector Normal = Cross / Length;
	bool bAbove = false, bBelow = false;
	for (const FVector& Point : Points)
	{
		const double Distance = (Point - A) | Normal;
		if (Distance > Radius)
		{
			bAbove = true;
		}
		else if (Distance < -Radius)
		{
			bBelow = true;
		}
		else
		{
			return false;
		}
	}
	return bAbove != bBelow;
}

// The clearance that proves a shape misses a plane up to time Before: a little more than its
// radius when the query is cut short there, so that a contact right at Before is kept.
double BeyondRadius(double Radius, double Before)
{
	return Before < 1.0 ? Radius * (1.0 + 1e-9) + 1e-6 : Radius;
}

// Of two convex shapes whose closest points are OnMoving and OnFixed, one moving by Move: true
// when it stays farther than Radius from the other (with a margin for rounding). The plane through
// OnFixed across the line between the points keeps the fixed shape on its far side, so the gap is
// at least the distance along that line, which the move closes only by its part along it.
bool ClosesNoNearerThan(const FVector& OnMoving, const FVector& OnFixed, const FVector& Move, double Radius)
{
	const FVector Gap = OnMoving - OnFixed;
	const double Distance = Gap.Size();
	if (!(Distance > 1e-6))
	{
		return false;
	}
	const double Closing = FMath::Min((Gap | Move) / Distance, 0.0);
	return Distance + Closing > Radius * (1.0 + 1e-6) + 1e-6;
}

// Where a query from Start to End is at time Before: the part of it that a hit must come from
// when only hits before Before count (End itself when all of it counts).
FVector EndBefore(const FVector& Start, const FVector& End, double Before)
{
	return Before < 1.0 ? Start + (End - Start) * FMath::Max(Before, 0.0) : End;
}

// Whether the triangle's shadow in the horizontal plane lies farther than Clear from point (X, Y):
// then no point of the triangle is that near to any point above or below (X, Y).
bool ShadowLiesBeyond(double X, double Y, const FVector& A, const FVector& B, const FVector& C, double Clear)
{
	const FVector* Corners[3] = {&A, &B, &C};
	bool bLeft = false, bRight = false;
	for (int32 Edge = 0; Edge < 3; ++Edge)
	{
		const FVector& From = *Corners[Edge];
		const FVector& To = *Corners[(Edge + 1) % 3];
		const double Side = (To.X - From.X) * (Y - From.Y) - (To.Y - From.Y) * (X - From.X);
		bLeft = bLeft || Side > 0.0;
		bRight = bRight || Side < 0.0;
	}
	// Inside the shadow (or on its edge, or a shadow with no area through the point): no gap.
	if (!bLeft || !bRight)
	{
		return false;
	}
	const double ClearSquared = Clear * Clear;
	for (int32 Edge = 0; Edge < 3; ++Edge)
	{
		const FVector& From = *Corners[Edge];
		const FVector& To = *Corners[(Edge + 1) % 3];
		const double EdgeX = To.X - From.X, EdgeY = To.Y - From.Y;
		const double ToX = X - From.X, ToY = Y - From.Y;
		const double Length = EdgeX * EdgeX + EdgeY * EdgeY;
		const double T = Length > 0.0 ? FMath::Clamp((ToX * EdgeX + ToY * EdgeY) / Length, 0.0, 1.0) : 0.0;
		const double AwayX = ToX - EdgeX * T, AwayY = ToY - EdgeY * T;
		if (AwayX * AwayX + AwayY * AwayY <= ClearSquared)
		{
			return false;
		}
	}
	return true;
}

void KeepEarliest(bool bHit, double T, const FVector& Normal, double& BestT, FVector& BestNormal)
{
	if (bHit && T < BestT)
	{
		BestT = T;
		BestNormal = Normal;
	}
}
} // namespace

bool SegmentBox(const FVector& Start, const FVector& End, const FVector& Min, const FVector& Max, FGeometryHit& OutHit)
{
	const bool bInside =
		Start.X > Min.X && Start.X < Max.X && Start.Y > Min.Y && Start.Y < Max.Y && Start.Z > Min.Z && Start.Z < Max.Z;
	if (bInside)
	{
		SetStartInside(Start, End, OutHit);
		return true;
	}
	const FVector Direction = End - Start;
	double Enter = -std::numeric_limits<double>::infinity();
	double Exit = std::numeric_limits<double>::infinity();
	int32 EnterAxis = -1;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		const double S = Start[Axis];
		const double D = Direction[Axis];
		if (std::fabs(D) < Epsilon)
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
		if (T1 > Enter)
		{
			Enter = T1;
			EnterAxis = Axis;
		}
		Exit = FMath::Min(Exit, T2);
		if (Enter > Exit)
		{
			return false;
		}
	}
	if (EnterAxis < 0 || Enter < 0.0 || Enter > 1.0)
	{
		return false;
	}
	OutHit.Time = Enter;
	OutHit.Point = Start + Direction * Enter;
	OutHit.Normal = FVector::ZeroVector;
	OutHit.Normal[EnterAxis] = Direction[EnterAxis] > 0.0 ? -1.0 : 1.0;
	OutHit.bStartInside = false;
	return true;
}

bool SegmentSphere(const FVector& Start, const FVector& End, const FVector& Center, double Radius, FGeometryHit& OutHit)
{
	const FVector Relative = Start - Center;
	const double C = (Relative | Relative) - Radius * Radius;
	if (C < 0.0)
	{
		SetStartInside(Start, End, OutHit);
		return true;
	}
	const FVector Direction = End - Start;
	double T;
	if (!SmallestRoot(Direction | Direction, 2.0 * (Direction | Relative), C, T))
	{
		return false;
	}
	OutHit.Time = T;
	OutHit.Point = Start + Direction * T;
	OutHit.Normal = (OutHit.Point - Center).GetSafeNormal();
	OutHit.bStartInside = false;
	return true;
}

bool SegmentCapsule(const FVector& Start, const FVector& End, const FVector& A, const FVector& B, double Radius,
	FGeometryHit& OutHit, double Before)
{
	// Boxes apart: the part of the segment that counts never comes within the radius of the axis
	// (nor does its start), the cheapest miss of all.
	const FVector Last = EndBefore(Start, End, Before);
	const double Reach = Radius * (1.0 + 1e-6) + 1e-9;
	if (FMath::Min(Start.X, Last.X) > FMath::Max(A.X, B.X) + Reach ||
		FMath::Max(Start.X, Last.X) < FMath::Min(A.X, B.X) - Reach ||
		FMath::Min(Start.Y, Last.Y) > FMath::Max(A.Y, B.Y) + Reach ||
		FMath::Max(Start.Y, Last.Y) < FMath::Min(A.Y, B.Y) - Reach ||
		FMath::Min(Start.Z, Last.Z) > FMath::Max(A.Z, B.Z) + Reach ||
		FMath::Max(Start.Z, Last.Z) < FMath::Min(A.Z, B.Z) - Reach)
	{
		return false;
	}
	// A segment that never comes within the radius of the axis cannot reach the capsule (nor
	// start inside it); this is far cheaper than the side and cap tests, and most capsules that
	// sweeps try are missed. The margin keeps the grazing cases for the exact tests. Only the part
	// up to Before can matter.
	if (SegmentSegmentDistanceSquared(Start, Last, A, B) > Radius * Radius * (1.0 + 1e-6) + 1e-9)
	{
		return false;
	}
	if ((Start - ClosestPointOnSegment(Start, A, B)).SizeSquared() < Radius * Radius)
	{
		SetStartInside(Start, End, OutHit);
		return true;
	}
	const FVector Direction = End - Start;
	double BestT = 2.0;
	FVector BestNormal;
	const FVector AxisVector = B - A;
	const double Length = AxisVector.Size();
	if (Length > Epsilon)
	{
		double T = 2.0;
		FVector Normal;
		const bool bSide = SegmentInfiniteCylinder(Start, Direction, A, AxisVector / Length, Length, Radius, T, Normal);
		KeepEarliest(bSide, T, Normal, BestT, BestNormal);
	}
	for (const FVector& Cap : {A, B})
	{
		FGeometryHit CapHit;
		if (SegmentSphere(Start, End, Cap, Radius, CapHit))
		{
			KeepEarliest(true, CapHit.Time, CapHit.Normal, BestT, BestNormal);
		}
	}
	if (BestT > 1.0)
	{
		return false;
	}
	OutHit.Time = BestT;
	OutHit.Point = Start + Direction * BestT;
	OutHit.Normal = BestNormal;
	OutHit.bStartInside = false;
	return true;
}

bool SegmentCapsule(const FVector& Start, const FVector& End, const FVector& Center, double HalfSegment, double Radius,
	FGeometryHit& OutHit)
{
	return SegmentCapsule(
		Start, End, Center - FVector(0.0, 0.0, HalfSegment), Center + FVector(0.0, 0.0, HalfSegment), Radius, OutHit);
}

bool SegmentTriangle(const FVector& Start, const FVector& End, const FVector& A, const FVector& B, const FVector& C,
	bool bTwoSided, FGeometryHit& OutHit)
{
	const FVector Direction = End - Start;
	const FVector Edge1 = B - A;
	const FVector Edge2 = C - A;
	const FVector P = Direction ^ Edge2;
	const double Determinant = Edge1 | P;
	// A positive determinant means the segment meets the front face.
	if (std::fabs(Determinant) < Epsilon || (!bTwoSided && Determinant < 0.0))
	{
		return false;
	}
	const double Inverse = 1.0 / Determinant;
	const FVector S = Start - A;
	const double U = (S | P) * Inverse;
	if (U < 0.0 || U > 1.0)
	{
		return false;
	}
	const FVector Q = S ^ Edge1;
	const double V = (Direction | Q) * Inverse;
	if (V < 0.0 || U + V > 1.0)
	{
		return false;
	}
	const double T = (Edge2 | Q) * Inverse;
	if (T < 0.0 || T > 1.0)
	{
		return false;
	}
	FVector Normal = (Edge1 ^ Edge2).GetSafeNormal();
	if ((Normal | Direction) > 0.0)
	{
		Normal = -Normal;
	}
	OutHit.Time = T;
	OutHit.Point = Start + Direction * T;
	OutHit.Normal = Normal;
	OutHit.bStartInside = false;
	return true;
}

FVector ClosestPointOnBox(const FVector& Point, const FVector& Min, const FVector& Max)
{
	return FVector(
		FMath::Clamp(Point.X, Min.X, Max.X), FMath::Clamp(Point.Y, Min.Y, Max.Y), FMath::Clamp(Point.Z, Min.Z, Max.Z));
}

FVector ClosestPointOnSegment(const FVector& Point, const FVector& A, const FVector& B)
{
	const FVector AB = B - A;
	const double LengthSquared = AB | AB;
	if (LengthSquared < Epsilon)
	{
		return A;
	}
	const double T = FMath::Clamp(((Point - A) | AB) / LengthSquared, 0.0, 1.0);
	return A + AB * T;
}

FVector ClosestPointOnTriangle(const FVector& P, const FVector& A, const FVector& B, const FVector& C)
{
	// Voronoi regions of the vertices, edges and face.
	const FVector AB = B - A;
	const FVector AC = C - A;
	const FVector AP = P - A;
	const double D1 = AB | AP;
	const double D2 = AC | AP;
	if (D1 <= 0.0 && D2 <= 0.0)
	{
		return A;
	}
	const FVector BP = P - B;
	const double D3 = AB | BP;
	const double D4 = AC | BP;
	if (D3 >= 0.0 && D4 <= D3)
	{
		return B;
	}
	const double VC = D1 * D4 - D3 * D2;
	if (VC <= 0.0 && D1 >= 0.0 && D3 <= 0.0)
	{
		return A + AB * (D1 / (D1 - D3));
	}
	const FVector CP = P - C;
	const double D5 = AB | CP;
	const double D6 = AC | CP;
	if (D6 >= 0.0 && D5 <= D6)
	{
		return C;
	}
	const double VB = D5 * D2 - D1 * D6;
	if (VB <= 0.0 && D2 >= 0.0 && D6 <= 0.0)
	{
		return A + AC * (D2 / (D2 - D6));
	}
	const double VA = D3 * D6 - D5 * D4;
	if (VA <= 0.0 && (D4 - D3) >= 0.0 && (D5 - D6) >= 0.0)
	{
		return B + (C - B) * ((D4 - D3) / ((D4 - D3) + (D5 - D6)));
	}
	const double Denominator = 1.0 / (VA + VB + VC);
	return A + AB * (VB * Denominator) + AC * (VC * Denominator);
}

void SegmentSegmentClosestPoints(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2,
	FVector& OutOnFirst, FVector& OutOnSecond)
{
	const FVector D1 = Q1 - P1;
	const FVector D2 = Q2 - P2;
	const FVector R = P1 - P2;
	const double A = D1 | D1;
	const double E = D2 | D2;
	const double F = D2 | R;
	double S = 0.0;
	double T = 0.0;
	if (A <= Epsilon && E <= Epsilon)
	{
		OutOnFirst = P1;
		OutOnSecond = P2;
		return;
	}
	if (A <= Epsilon)
	{
		T = FMath::Clamp(F / E, 0.0, 1.0);
	}
	else
	{
		const double C = D1 | R;
		if (E <= Epsilon)
		{
			S = FMath::Clamp(-C / A, 0.0, 1.0);
		}
		else
		{
			const double B = D1 | D2;
			const double Denominator = A * E - B * B;
			S = Denominator != 0.0 ? FMath::Clamp((B * F - C * E) / Denominator, 0.0, 1.0) : 0.0;
			T = (B * S + F) / E;
			if (T < 0.0)
			{
				T = 0.0;
				S = FMath::Clamp(-C / A, 0.0, 1.0);
			}
			else if (T > 1.0)
			{
				T = 1.0;
				S = FMath::Clamp((B - C) / A, 0.0, 1.0);
			}
		}
	}
	OutOnFirst = P1 + D1 * S;
	OutOnSecond = P2 + D2 * T;
}

double SegmentSegmentDistanceSquared(const FVector& P1, const FVector& Q1, const FVector& P2, const FVector& Q2)
{
	FVector OnFirst, OnSecond;
	SegmentSegmentClosestPoints(P1, Q1, P2, Q2, OnFirst, OnSecond);
	return (OnFirst - OnSecond).SizeSquared();
}

bool SweepSphereSphere(const FVector& Start, const FVector& End, double SweepRadius, const FVector& Center,
	double Radius, FGeometryHit& OutHit)
{
	if (!SegmentSphere(Start, End, Center, Radius + SweepRadius, OutHit))
	{
		return false;
	}
	if (!OutHit.bStartInside)
	{
		OutHit.Point = Center + OutHit.Normal * Radius;
	}
	return true;
}

bool SweepSphereCapsule(const FVector& Start, const FVector& End, double SweepRadius, const FVector& A,
	const FVector& B, double Radius, FGeometryHit& OutHit)
{
	if (!SegmentCapsule(Start, End, A, B, Radius + SweepRadius, OutHit))
	{
		return false;
	}
	if (!OutHit.bStartInside)
	{
		OutHit.Point = ClosestPointOnSegment(OutHit.Point, A, B) + OutHit.Normal * Radius;
	}
	return true;
}

bool SweepSphereBox(const FVector& Start, const FVector& End, double SweepRadius, const FVector& Min,
	const FVector& Max, FGeometryHit& OutHit)
{
	if ((Start - ClosestPointOnBox(Start, Min, Max)).SizeSquared() < SweepRadius * SweepRadius)
	{
		SetStartInside(Start, End, OutHit);
		return true;
	}
	// The box grown by the radius has flat faces (the box grown along one axis), rounded edges
	// (capsules around the twelve edges) and rounded corners (the capsules' ends).
	double BestT = 2.0;
	FVector BestNormal;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		FVector GrowMin = Min;
		FVector GrowMax = Max;
		GrowMin[Axis] -= SweepRadius;
		GrowMax[Axis] += SweepRadius;
		FGeometryHit Face;
		if (SegmentBox(Start, End, GrowMin, GrowMax, Face) && !Face.bStartInside)
		{
			KeepEarliest(true, Face.Time, Face.Normal, BestT, BestNormal);
		}
	}
	const FVector Corners[8] = {{Min.X, Min.Y, Min.Z}, {Max.X, Min.Y, Min.Z}, {Min.X, Max.Y, Min.Z},
		{Max.X, Max.Y, Min.Z}, {Min.X, Min.Y, Max.Z}, {Max.X, Min.Y, Max.Z}, {Min.X, Max.Y, Max.Z},
		{Max.X, Max.Y, Max.Z}};
	const int32 Edges[12][2] = {
		{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
	for (const auto& Edge : Edges)
	{
		FGeometryHit Rounded;
		if (SegmentCapsule(Start, End, Corners[Edge[0]], Corners[Edge[1]], SweepRadius, Rounded) &&
			!Rounded.bStartInside)
		{
			KeepEarliest(true, Rounded.Time, Rounded.Normal, BestT, BestNormal);
		}
	}
	if (BestT > 1.0)
	{
		return false;
	}
	const FVector CenterAtHit = Start + (End - Start) * BestT;
	OutHit.Time = BestT;
	OutHit.Point = ClosestPointOnBox(CenterAtHit, Min, Max);
	const FVector Away = (CenterAtHit - OutHit.Point).GetSafeNormal();
	OutHit.Normal = Away.IsZero() ? BestNormal : Away;
	OutHit.bStartInside = false;
	return true;
}

bool SweepSphereTriangle(const FVector& Start, const FVector& End, double SweepRadius, const FVector& A,
	const FVector& B, const FVector& C, FGeometryHit& OutHit, double Before)
{
	if (StaysBeyondPlane(A, B, C, {Start, EndBefore(Start, End, Before)}, BeyondRadius(SweepRadius, Before)))
	{
		return false;
	}
	// Straight up or down (a floor probe), the sphere keeps its place in the horizontal plane: a
	// triangle whose shadow there lies beyond the radius (with room for rounding) is never met.
	if (Start.X == End.X && Start.Y == End.Y &&
		ShadowLiesBeyond(Start.X, Start.Y, A, B, C, SweepRadius * (1.0 + 1e-6) + 1e-6))
	{
		return false;
	}
	const FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
	// Only a start within the radius of the plane can be inside.
	FVector Closest;
	const bool bNearPlane = std::fabs((Start - A) | Normal) < SweepRadius;
	if (bNearPlane)
	{
		Closest = ClosestPointOnTriangle(Start, A, B, C);
		if ((Start - Closest).SizeSquared() < SweepRadius * SweepRadius)
		{
			SetStartInside(Start, End, OutHit);
			return true;
		}
	}
	if (!Normal.IsZero() && (bNearPlane || Before < 1.0))
	{
		if (!bNearPlane)
		{
			Closest = ClosestPointOnTriangle(Start, A, B, C);
		}
		if (ClosesNoNearerThan(Start, Closest, EndBefore(Start, End, Before) - Start, SweepRadius))
		{
			return false;
		}
	}
	double BestT = 2.0;
	FVector BestNormal;
	const double Facing = Normal | (End - Start);
	bool bFaceEntry = false;
	if (!Normal.IsZero() && Facing != 0.0)
	{
		// The sphere can first arrive only on the face turned towards it; arriving there, it
		// enters the triangle grown by the radius (a convex set), so no edge comes earlier.
		const double Side = Facing < 0.0 ? 1.0 : -1.0;
		const FVector Offset = Normal * (Side * SweepRadius);
		FGeometryHit Face;
		bFaceEntry = SegmentTriangle(Start, End, A + Offset, B + Offset, C + Offset, true, Face);
		KeepEarliest(bFaceEntry, Face.Time, Normal * Side, BestT, BestNormal);
	}
	const FVector Points[3] = {A, B, C};
	for (int32 Edge = 0; Edge < 3 && !bFaceEntry; ++Edge)
	{
		FGeometryHit Rounded;
		if (SegmentCapsule(Start, End, Points[Edge], Points[(Edge + 1) % 3], SweepRadius, Rounded, Before) &&
			!Rounded.bStartInside)
		{
			KeepEarliest(true, Rounded.Time, Rounded.Normal, BestT, BestNormal);
		}
	}
	if (BestT > 1.0)
	{
		return false;
	}
	const FVector CenterAtHit = Start + (End - Start) * BestT;
	OutHit.Time = BestT;
	OutHit.Point = ClosestPointOnTriangle(CenterAtHit, A, B, C);
	const FVector Away = (CenterAtHit - OutHit.Point).GetSafeNormal();
	OutHit.Normal = Away.IsZero() ? BestNormal : Away;
	OutHit.bStartInside = false;
	return true;
}

bool SphereOverlapsBox(const FVector& Center, double Radius, const FVector& Min, const FVector& Max)
{
	return (Center - ClosestPointOnBox(Center, Min, Max)).SizeSquared() <= Radius * Radius;
}

bool SphereOverlapsTriangle(const FVector& Center, double Radius, const FVector& A, const FVector& B, const FVector& C)
{
	return (Center - ClosestPointOnTriangle(Center, A, B, C)).SizeSquared() <= Radius * Radius;
}

bool SphereOverlapsCapsule(
	const FVector& Center, double Radius, const FVector& A, const FVector& B, double CapsuleRadius)
{
	const double Reach = Radius + CapsuleRadius;
	return (Center - ClosestPointOnSegment(Center, A, B)).SizeSquared() <= Reach * Reach;
}

namespace
{
// Keeps the pair of points that are closest so far.
struct FClosestPair
{
	double DistanceSquared = std::numeric_limits<double>::infinity();
	FVector First;
	FVector Second;

	void Offer(const FVector& InFirst, const FVector& InSecond)
	{
		const double Candidate = (InFirst - InSecond).SizeSquared();
		if (Candidate < DistanceSquared)
		{
			DistanceSquared = Candidate;
			First = InFirst;
			Second = InSecond;
		}
	}
};

void BoxCorners(const FVector& Min, const FVector& Max, FVector OutCorners[8])
{
	for (int32 Index = 0; Index < 8; ++Index)
	{
		OutCorners[Index] = FVector(Index & 1 ? Max.X : Min.X, Index & 2 ? Max.Y : Min.Y, Index & 4 ? Max.Z : Min.Z);
	}
}

constexpr int32 BoxEdges[12][2] = {
	{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Two triangles per face, by corner.
constexpr int32 BoxTriangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4}, {2, 6, 7},
	{2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};

// The earliest time in [0, 1] at which a capsule that starts clear of the triangle touches it:
// the capsule's segment runs from P0 + t D to P0 + W + t D. Its first contact is one of: an end
// sphere with the triangle, the side with a corner, or the side with an edge (a point of the
// moving segment meets the parallelogram of the edge swept back along W, moved out by R).
bool CapsuleTriangleTime(const FVector& P0, const FVector& D, const FVector& W, double R, const FVector& A,
	const FVector& B, const FVector& C, double& OutTime, double Before = 2.0)
{
	double Best = 2.0;
	FGeometryHit Hit;
	// Each contact found rules out the later ones of the tests still to come (the margin keeps
	// ties, which leave the earliest time as it is).
	auto Limit = [&]
	{
		return FMath::Min(Before, Best <= 1.0 ? Best + 1e-9 : 2.0);
	};
	const FVector Ends[2] = {P0, P0 + W};
	for (const FVector& End : Ends)
	{
		if (SweepSphereTriangle(End, End + D, R, A, B, C, Hit, Limit()))
		{
			Best = FMath::Min(Best, Hit.Time);
		}
	}
	const FVector Corners[3] = {A, B, C};
	for (const FVector& Corner : Corners)
	{
		if (SegmentCapsule(P0, P0 + D, Corner, Corner - W, R, Hit, Limit()))
		{
			Best = FMath::Min(Best, Hit.Time);
		}
	}
	for (int32 Edge = 0; Edge < 3; ++Edge)
	{
		const FVector& E0 = Corners[Edge];
		const FVector& E1 = Corners[(Edge + 1) % 3];
		FVector Normal = (E1 - E0) ^ W;
		const double Length = Normal.Size();
		if (Length <= 1e-9 * FMath::Max((E1 - E0).Size() * W.Size(), 1.0))
		{
			// Edge along the axis: the corner tests cover it.
			continue;
		}
		Normal /= Length;
		// Only the face turned towards the motion can be met on the way in.
		const double Facing = Normal | D;
		for (const double Side : {1.0, -1.0})
		{
			if (Facing * Side > 0.0)
			{
				continue;
			}
			const FVector Offset = Normal * (R * Side);
			const FVector Q0 = E0 + Offset, Q1 = E1 + Offset, Q2 = E1 - W + Offset, Q3 = E0 - W + Offset;
			if (SegmentTriangle(P0, P0 + D, Q0, Q1, Q2, true, Hit))
			{
				Best = FMath::Min(Best, Hit.Time);
			}
			if (SegmentTriangle(P0, P0 + D, Q0, Q2, Q3, true, Hit))
			{
				Best = FMath::Min(Best, Hit.Time);
			}
		}
	}
	if (Best > 1.0)
	{
		return false;
	}
	OutTime = Best;
	return true;
}

// Fills the hit of a capsule whose segment and the shape's closest points are known.
void FillCapsuleHit(double Time, const FVector& OnSegment, const FVector& OnShape, const FVector& Fallback,
	double Radius, bool bStartInside, FGeometryHit& OutHit)
{
	const FVector Away = OnSegment - OnShape;
	const double Distance = Away.Size();
	OutHit.Time = Time;
	OutHit.Point = OnShape;
	OutHit.Normal = Distance > 1e-9 ? Away / Distance : Fallback;
	OutHit.bStartInside = bStartInside;
	OutHit.PenetrationDepth = bStartInside ? FMath::Max(Radius - Distance, 0.0) : 0.0;
}

FVector TriangleNormalTowards(const FVector& A, const FVector& B, const FVector& C, const FVector& Point)
{
	const FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
	if (Normal.IsZero())
	{
		return FVector::UpVector;
	}
	return ((Point - A) | Normal) < 0.0 ? -Normal : Normal;
}
} // namespace

void SegmentTriangleClosestPoints(const FVector& P, const FVector& Q, const FVector& A, const FVector& B,
	const FVector& C, FVector& OutOnSegment, FVector& OutOnTriangle)
{
	FGeometryHit Crossing;
	if (SegmentTriangle(P, Q, A, B, C, true, Crossing))
	{
		OutOnSegment = Crossing.Point;
		OutOnTriangle = Crossing.Point;
		return;
	}
	// Apart, the closest pair has an end of the segment or lies on an edge of the triangle.
	FClosestPair Pair;
	Pair.Offer(P, ClosestPointOnTriangle(P, A, B, C));
	Pair.Offer(Q, ClosestPointOnTriangle(Q, A, B, C));
	const FVector Corners[3] = {A, B, C};
	for (int32 Edge = 0; Edge < 3; ++Edge)
	{
		FVector OnSegment, OnEdge;
		SegmentSegmentClosestPoints(P, Q, Corners[Edge], Corners[(Edge + 1) % 3], OnSegment, OnEdge);
		Pair.Offer(OnSegment, OnEdge);
	}
	OutOnSegment = Pair.First;
	OutOnTriangle = Pair.Second;
}

void SegmentBoxClosestPoints(const FVector& P, const FVector& Q, const FVector& Min, const FVector& Max,
	FVector& OutOnSegment, FVector& OutOnBox)
{
	double Enter, Exit;
	if (SegmentBoxInterval(P, Q, Min, Max, Enter, Exit))
	{
		OutOnSegment = P + (Q - P) * FMath::Clamp(Enter, 0.0, 1.0);
		OutOnBox = OutOnSegment;
		return;
	}
	FClosestPair Pair;
	Pair.Offer(P, ClosestPointOnBox(P, Min, Max));
	Pair.Offer(Q, ClosestPointOnBox(Q, Min, Max));
	FVector Corners[8];
	BoxCorners(Min, Max, Corners);
	for (const auto& Edge : BoxEdges)
	{
		FVector OnSegment, OnEdge;
		SegmentSegmentClosestPoints(P, Q, Corners[Edge[0]], Corners[Edge[1]], OnSegment, OnEdge);
		Pair.Offer(OnSegment, OnEdge);
	}
	OutOnSegment = Pair.First;
	OutOnBox = Pair.Second;
}

bool SweepCapsuleTriangle(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& A, const FVector& B, const FVector& C, FGeometryHit& OutHit, double Before)
{
	const FVector Last = EndBefore(Start, End, Before);
	if (StaysBeyondPlane(A, B, C, {Start - HalfAxis, Start + HalfAxis, Last - HalfAxis, Last + HalfAxis},
			BeyondRadius(Radius, Before)))
	{
		return false;
	}
	// Every point of the swept segment lies within the move's length of the start segment: a
	// triangle farther than that from it (plus the radius) cannot be reached. An upright capsule
	// (a character's) shows it for most triangles near it in the horizontal plane alone, with
	// room for rounding, before any closest points are sought; moving straight up or down, it
	// never leaves its place in that plane, and only the radius counts.
	const double Reach = Radius + (Last - Start).Size();
	if (HalfAxis.X == 0.0 && HalfAxis.Y == 0.0)
	{
		const double Clear = Start.X == End.X && Start.Y == End.Y ? Radius : Reach;
		if (ShadowLiesBeyond(Start.X, Start.Y, A, B, C, Clear * (1.0 + 1e-6) + 1e-6))
		{
			return false;
		}
	}
	FVector OnSegment, OnTriangle;
	// Only a segment that comes within the radius of the plane can start inside.
	const FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
	const double Low = (Start - HalfAxis - A) | Normal, High = (Start + HalfAxis - A) | Normal;
	const bool bNearPlane = Normal.IsZero() || (FMath::Min(Low, High) < Radius && FMath::Max(Low, High) > -Radius);
	if (bNearPlane)
	{
		SegmentTriangleClosestPoints(Start - HalfAxis, Start + HalfAxis, A, B, C, OnSegment, OnTriangle);
	}
	if (bNearPlane && (OnSegment - OnTriangle).SizeSquared() < Radius * Radius)
	{
		FillCapsuleHit(0.0, OnSegment, OnTriangle, TriangleNormalTowards(A, B, C, Start), Radius, true, OutHit);
		return true;
	}
	// Nor can one be reached that the move does not come near enough along the line between their
	// closest points.
	if (bNearPlane)
	{
		if ((OnSegment - OnTriangle).SizeSquared() > Reach * Reach * (1.0 + 1e-6) + 1e-9 ||
			(!Normal.IsZero() && ClosesNoNearerThan(OnSegment, OnTriangle, Last - Start, Radius)))
		{
			return false;
		}
	}
	double Time;
	if (!CapsuleTriangleTime(Start - HalfAxis, End - Start, HalfAxis * 2.0, Radius, A, B, C, Time, Before))
	{
		return false;
	}
	const FVector Center = Start + (End - Start) * Time;
	SegmentTriangleClosestPoints(Center - HalfAxis, Center + HalfAxis, A, B, C, OnSegment, OnTriangle);
	FillCapsuleHit(Time, OnSegment, OnTriangle, TriangleNormalTowards(A, B, C, Center), Radius, false, OutHit);
	return true;
}

bool SweepCapsuleBox(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& Min, const FVector& Max, FGeometryHit& OutHit)
{
	FVector OnSegment, OnBox;
	SegmentBoxClosestPoints(Start - HalfAxis, Start + HalfAxis, Min, Max, OnSegment, OnBox);
	const double StartDistanceSquared = (OnSegment - OnBox).SizeSquared();
	if (StartDistanceSquared < Radius * Radius)
	{
		// Out through the nearest face of the point where the segment is (or comes closest).
		const FVector Center = (Min + Max) * 0.5;
		const FVector Extent = (Max - Min) * 0.5;
		const FVector Local = OnSegment - Center;
		int32 Axis = 0;
		double Gap = std::numeric_limits<double>::infinity();
		for (int32 Index = 0; Index < 3; ++Index)
		{
			const double IndexGap = Extent[Index] - std::fabs(Local[Index]);
			if (IndexGap < Gap)
			{
				Gap = IndexGap;
				Axis = Index;
			}
		}
		FVector Face = FVector::ZeroVector;
		Face[Axis] = Local[Axis] < 0.0 ? -1.0 : 1.0;
		FillCapsuleHit(0.0, OnSegment, OnBox, Face, Radius, true, OutHit);
		if (StartDistanceSquared <= 1e-18)
		{
			OutHit.PenetrationDepth = Radius + FMath::Max(Gap, 0.0);
		}
		return true;
	}
	const FVector Direction = End - Start;
	double Time = 2.0;
	const double AxisLength = HalfAxis.Size();
	int32 AlongAxis = -1;
	for (int32 Index = 0; Index < 3 && AxisLength > 0.0; ++Index)
	{
		FVector Off = HalfAxis;
		Off[Index] = 0.0;
		if (Off.Size() <= 1e-9 * AxisLength)
		{
			AlongAxis = Index;
		}
	}
	if (AxisLength == 0.0 || AlongAxis >= 0)
	{
		// A capsule along one of the box's axes sweeps like a sphere against the box grown by
		// the segment's half length along that axis.
		FVector GrowMin = Min, GrowMax = Max;
		if (AlongAxis >= 0)
		{
			GrowMin[AlongAxis] -= AxisLength;
			GrowMax[AlongAxis] += AxisLength;
		}
		FGeometryHit Sphere;
		if (SweepSphereBox(Start, End, Radius, GrowMin, GrowMax, Sphere) && !Sphere.bStartInside)
		{
			Time = Sphere.Time;
		}
	}
	else
	{
		FVector Corners[8];
		BoxCorners(Min, Max, Corners);
		for (const auto& Triangle : BoxTriangles)
		{
			double TriangleTime;
			if (CapsuleTriangleTime(Start - HalfAxis, Direction, HalfAxis * 2.0, Radius, Corners[Triangle[0]],
					Corners[Triangle[1]], Corners[Triangle[2]], TriangleTime))
			{
				Time = FMath::Min(Time, TriangleTime);
			}
		}
	}
	if (Time > 1.0)
	{
		return false;
	}
	const FVector Center = Start + Direction * Time;
	SegmentBoxClosestPoints(Center - HalfAxis, Center + HalfAxis, Min, Max, OnSegment, OnBox);
	FillCapsuleHit(Time, OnSegment, OnBox, BackNormal(Direction), Radius, false, OutHit);
	return true;
}

bool SweepCapsuleSphere(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& Center, double SphereRadius, FGeometryHit& OutHit)
{
	const double Reach = Radius + SphereRadius;
	const FVector OnSegment = ClosestPointOnSegment(Center, Start - HalfAxis, Start + HalfAxis);
	auto Fill = [&](double Time, const FVector& Nearest, bool bInside)
	{
		const FVector Away = (Nearest - Center).GetSafeNormal();
		OutHit.Time = Time;
		OutHit.Normal = Away.IsZero() ? BackNormal(End - Start) : Away;
		OutHit.Point = Center + OutHit.Normal * SphereRadius;
		OutHit.bStartInside = bInside;
		OutHit.PenetrationDepth = bInside ? FMath::Max(Reach - (Nearest - Center).Size(), 0.0) : 0.0;
	};
	if ((OnSegment - Center).SizeSquared() < Reach * Reach)
	{
		Fill(0.0, OnSegment, true);
		return true;
	}
	// The sphere's centre, moving the other way, against the capsule grown by its radius.
	FGeometryHit Hit;
	if (!SegmentCapsule(Center, Center - (End - Start), Start - HalfAxis, Start + HalfAxis, Reach, Hit))
	{
		return false;
	}
	const FVector Moved = Start + (End - Start) * Hit.Time;
	Fill(Hit.Time, ClosestPointOnSegment(Center, Moved - HalfAxis, Moved + HalfAxis), false);
	return true;
}

bool SweepCapsuleCapsule(const FVector& Start, const FVector& End, const FVector& HalfAxis, double Radius,
	const FVector& A, const FVector& B, double OtherRadius, FGeometryHit& OutHit)
{
	const double Reach = Radius + OtherRadius;
	const FVector Direction = End - Start;
	auto Fill = [&](double Time, bool bInside)
	{
		const FVector Center = Start + Direction * Time;
		FVector OnSegment, OnOther;
		SegmentSegmentClosestPoints(Center - HalfAxis, Center + HalfAxis, A, B, OnSegment, OnOther);
		const FVector Away = (OnSegment - OnOther).GetSafeNormal();
		OutHit.Time = Time;
		OutHit.Normal = Away.IsZero() ? BackNormal(Direction) : Away;
		OutHit.Point = OnOther + OutHit.Normal * OtherRadius;
		OutHit.bStartInside = bInside;
		OutHit.PenetrationDepth = bInside ? FMath::Max(Reach - (OnSegment - OnOther).Size(), 0.0) : 0.0;
	};
	const FVector P0 = Start - HalfAxis, P1 = Start + HalfAxis;
	if (SegmentSegmentDistanceSquared(P0, P1, A, B) < Reach * Reach)
	{
		Fill(0.0, true);
		return true;
	}
	double Best = 2.0;
	FGeometryHit Hit;
	// Ends of either segment against the other capsule.
	for (const FVector& Point : {P0, P1})
	{
		if (SegmentCapsule(Point, Point + Direction, A, B, Reach, Hit))
		{
			Best = FMath::Min(Best, Hit.Time);
		}
	}
	for (const FVector& Point : {A, B})
	{
		if (SegmentCapsule(Point, Point - Direction, P0, P1, Reach, Hit))
		{
			Best = FMath::Min(Best, Hit.Time);
		}
	}
	// Side against side: the parallelogram of the other segment swept back along the axis.
	const FVector W = HalfAxis * 2.0;
	FVector Normal = (B - A) ^ W;
	const double Length = Normal.Size();
	if (Length > 1e-9 * FMath::Max((B - A).Size() * W.Size(), 1.0))
	{
		Normal /= Length;
		const double Facing = Normal | Direction;
		for (const double Side : {1.0, -1.0})
		{
			if (Facing * Side > 0.0)
			{
				continue;
			}
			const FVector Offset = Normal * (Reach * Side);
			const FVector Q0 = A + Offset, Q1 = B + Offset, Q2 = B - W + Offset, Q3 = A - W + Offset;
			if (SegmentTriangle(P0, P0 + Direction, Q0, Q1, Q2, true, Hit))
			{
				Best = FMath::Min(Best, Hit.Time);
			}
			if (SegmentTriangle(P0, P0 + Direction, Q0, Q2, Q3, true, Hit))
			{
				Best = FMath::Min(Best, Hit.Time);
			}
		}
	}
	if (Best > 1.0)
	{
		return false;
	}
	Fill(Best, false);
	return true;
}
} // namespace CollisionGeometry
