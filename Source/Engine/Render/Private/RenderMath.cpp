/*
 * Builds the renderer's matrices and tests spheres against the view volume. Matrices act on column
 * vectors, with translation in column 3, so a product applies its right factor first: Projection *
 * View. View matrices put what lies ahead at negative Z, and both projections count on that.
 * Frustum planes are read straight from the combined matrix.
 */
#include "Render/RenderMath.h"

#include <algorithm>
#include <cmath>

FMatrix44f FMatrix44f::operator*(const FMatrix44f& Other) const
{
	FMatrix44f Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			float Sum = 0.0f;
			for (int32 K = 0; K < 4; ++K)
			{
				Sum += At(Row, K) * Other.At(K, Column);
			}
			Result.At(Row, Column) = Sum;
		}
	}
	return Result;
}

std::array<double, 4> FMatrix44f::TransformHomogeneous(const FVector& Point) const
{
	std::array<double, 4> Out{};
	for (int32 Row = 0; Row < 4; ++Row)
	{
		Out[size_t(Row)] = At(Row, 0) * Point.X + At(Row, 1) * Point.Y + At(Row, 2) * Point.Z + At(Row, 3);
	}
	return Out;
}

FVector FMatrix44f::TransformPosition(const FVector& Point) const
{
	const std::array<double, 4> H = TransformHomogeneous(Point);
	// A W near zero is replaced, so the division stays finite.
	const double W = std::abs(H[3]) > 1e-12 ? H[3] : 1e-12;
	return FVector(H[0] / W, H[1] / W, H[2] / W);
}

FMatrix44f FMatrix44f::FromTransform(const FTransform& Transform)
{
	FMatrix44f Result;
	// Each column is where a local unit axis lands: rotated, then stretched by that axis's scale.
	const FVector Axes[3] = {Transform.GetRotation().RotateVector(FVector(1, 0, 0)) * Transform.GetScale3D().X,
		Transform.GetRotation().RotateVector(FVector(0, 1, 0)) * Transform.GetScale3D().Y,
		Transform.GetRotation().RotateVector(FVector(0, 0, 1)) * Transform.GetScale3D().Z};
	for (int32 Column = 0; Column < 3; ++Column)
	{
		Result.At(0, Column) = float(Axes[Column].X);
		Result.At(1, Column) = float(Axes[Column].Y);
		Result.At(2, Column) = float(Axes[Column].Z);
	}
	Result.At(0, 3) = float(Transform.GetLocation().X);
	Result.At(1, 3) = float(Transform.GetLocation().Y);
	Result.At(2, 3) = float(Transform.GetLocation().Z);
	return Result;
}

FMatrix44f FMatrix44f::LookAlong(const FVector& Location, const FVector& Direction, const FVector& Up)
{
	const FVector Forward = Direction.GetSafeNormal();
	// Engine space is left-handed: right is Up x Forward there.
	FVector Right = FVector::CrossProduct(Up, Forward).GetSafeNormal();
	// Looking straight along Up leaves no sideways direction, so the X axis stands in for Up.
	if (Right.IsNearlyZero())
	{
		Right = FVector::CrossProduct(FVector(1, 0, 0), Forward).GetSafeNormal();
	}
	const FVector CameraUp = FVector::CrossProduct(Forward, Right);
	FMatrix44f Result;
	const FVector Rows[3] = {Right, CameraUp, -Forward};
	for (int32 Row = 0; Row < 3; ++Row)
	{
		Result.At(Row, 0) = float(Rows[Row].X);
		Result.At(Row, 1) = float(Rows[Row].Y);
		Result.At(Row, 2) = float(Rows[Row].Z);
		// Moves Location to the origin of view space.
		Result.At(Row, 3) = float(-FVector::DotProduct(Rows[Row], Location));
	}
	return Result;
}

FMatrix44f FMatrix44f::LookFrom(const FVector& Location, const FRotator& Rotation)
{
	const FQuat Quat(Rotation);
	return LookAlong(Location, Quat.GetForwardVector(), Quat.GetUpVector());
}

FMatrix44f FMatrix44f::Perspective(float HorizontalFovDegrees, float Aspect, float Near, float Far)
{
	// The clamp keeps the half angle between 0.5 and 85 degrees, where the tangent is neither zero
	// nor unbounded.
	const float HalfFov = std::clamp(HorizontalFovDegrees, 1.0f, 170.0f) * 0.5f * float(UE_DOUBLE_PI) / 180.0f;
	// The field of view spans the longer side.
	float ScaleX = 1.0f / std::tan(HalfFov);
	float ScaleY = ScaleX * Aspect;
	// At 90 degrees, an aspect of 2 gives scales 1 and 2; an aspect of 0.5 gives 2 and 1.
	if (Aspect < 1.0f)
	{
		ScaleY = ScaleX;
		ScaleX = ScaleY / Aspect;
	}
	FMatrix44f Result;
	// Element (3, 3) must be 0 here, so that W is the distance ahead, -Z, alone.
	Result.M.fill(0.0f);
	Result.At(0, 0) = ScaleX;
	Result.At(1, 1) = ScaleY;
	Result.At(2, 2) = (Far + Near) / (Near - Far);
	Result.At(2, 3) = 2.0f * Far * Near / (Near - Far);
	Result.At(3, 2) = -1.0f;
	return Result;
}

FMatrix44f FMatrix44f::Orthographic(float HalfWidth, float HalfHeight, float Near, float Far)
{
	FMatrix44f Result;
	Result.At(0, 0) = 1.0f / HalfWidth;
	Result.At(1, 1) = 1.0f / HalfHeight;
	// Maps Z of -Near to -1 and -Far to 1; W stays 1.
	Result.At(2, 2) = -2.0f / (Far - Near);
	Result.At(2, 3) = -(Far + Near) / (Far - Near);
	return Result;
}

FFrustum FFrustum::FromViewProjection(const FMatrix44f& VP)
{
	FFrustum Frustum;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		for (int32 Sign = 0; Sign < 2; ++Sign)
		{
			std::array<double, 4>& Plane = Frustum.Planes[size_t(Axis * 2 + Sign)];
			for (int32 Column = 0; Column < 4; ++Column)
			{
				const double Row = VP.At(Axis, Column);
				// Inside means -W <= axis <= W, so W + axis and W - axis are both at least 0
				// there; the planes face inward.
				Plane[size_t(Column)] = VP.At(3, Column) + (Sign == 0 ? Row : -Row);
			}
		}
	}
	return Frustum;
}

bool FFrustum::IntersectsSphere(const FVector& Center, double Radius) const
{
	for (const std::array<double, 4>& Plane : Planes)
	{
		// The planes are not normalised, so the radius is scaled to match: for plane (0, 0, 2, 0),
		// Z -3 and radius 4, -6 is not below -8 and the sphere stays.
		const double Length = std::sqrt(Plane[0] * Plane[0] + Plane[1] * Plane[1] + Plane[2] * Plane[2]);
		if (Plane[0] * Center.X + Plane[1] * Center.Y + Plane[2] * Center.Z + Plane[3] < -Radius * Length)
		{
			return false;
		}
	}
	// A sphere just outside a corner can still pass, which costs only a needless draw.
	return true;
}
