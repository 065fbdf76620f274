#pragma once

#include "Core/Math.h"

#include <array>

// Column-major 4x4 single-precision matrix, as the shaders take it. Vectors are columns:
// (A * B) * V applies B first.
struct FMatrix44f
{
	std::array<float, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

	float& At(int32 Row, int32 Column) { return M[size_t(Column * 4 + Row)]; }
	float At(int32 Row, int32 Column) const { return M[size_t(Column * 4 + Row)]; }
	const float* Data() const { return M.data(); }

	FMatrix44f operator*(const FMatrix44f& Other) const;
	// The point (w = 1) after the transform and the divide by w.
	FVector TransformPosition(const FVector& Point) const;
	// x, y, z, w of the point (w = 1) after the transform, without the divide.
	std::array<double, 4> TransformHomogeneous(const FVector& Point) const;

	// Scale, rotation, then translation, as FTransform applies them.
	static FMatrix44f FromTransform(const FTransform& Transform);
	// A view from Location looking along Rotation's forward vector (engine axes: X forward, Y right,
	// Z up) into the right-handed camera space the projection expects (-Z forward, Y up).
	static FMatrix44f LookFrom(const FVector& Location, const FRotator& Rotation);
	// The same for a look along Direction, with Up as the rough up.
	static FMatrix44f LookAlong(const FVector& Location, const FVector& Direction, const FVector& Up);
	// Perspective with the field of view (degrees) across the wider side, as the player's view uses.
	static FMatrix44f Perspective(float HorizontalFovDegrees, float Aspect, float Near, float Far);
	static FMatrix44f Orthographic(float HalfWidth, float HalfHeight, float Near, float Far);
};

// The six planes of a view-projection (each as A x + B y + C z + D >= 0 inside).
struct FFrustum
{
	std::array<std::array<double, 4>, 6> Planes{};

	static FFrustum FromViewProjection(const FMatrix44f& ViewProjection);
	bool IntersectsSphere(const FVector& Center, double Radius) const;
};
