/*
 * Value types for positions, rotations, transforms, colours and bounds, built on the FMath
 * helpers. Simple arithmetic is inline, while conversions, normalising and text forms are only
 * declared here. Angles held in FRotator turn into an FQuat, which FTransform stores beside a
 * translation and a scale to move points between spaces. Boxes collect points and carry a validity
 * flag, and colours pass between float and byte forms. The objects share no mutable state, and
 * later types use earlier ones by value, so the order of definitions matters.
 */
#pragma once

#include "Core/CoreTypes.h"
#include "Core/MathUtility.h"

#include <string>

// Declared ahead because FVector returns an FRotator, and FRotator returns an FQuat, before either
// is complete. A function declaration may name an incomplete return type, but a member or an
// inline body could not use one.
struct FRotator;
struct FQuat;

// Three doubles that start at zero, so a default FVector equals the zero vector and is never
// uninitialised.
struct FVector
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	static const FVector ZeroVector;
	static const FVector OneVector;
	static const FVector UpVector;
	static const FVector DownVector;
	static const FVector ForwardVector;
	static const FVector BackwardVector;
	static const FVector RightVector;
	static const FVector LeftVector;

	constexpr FVector() = default;
	constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
	// Explicit so that a plain number never turns into a vector unnoticed. FVector(2.0) gives (2,
	// 2, 2), which FBox::ExpandBy relies on to move every face by the same amount.
	constexpr explicit FVector(double InF) : X(InF), Y(InF), Z(InF) {}

	constexpr FVector operator+(const FVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
	constexpr FVector operator-(const FVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
	constexpr FVector operator-() const { return {-X, -Y, -Z}; }
	constexpr FVector operator*(double S) const { return {X * S, Y * S, Z * S}; }
	// The divisor must not be zero. There is no test here, and a zero gives infinite or NaN
	// components, which ContainsNaN can detect afterwards.
	constexpr FVector operator/(double S) const { return {X / S, Y / S, Z / S}; }
	// Multiplies component by component, as a scale is applied; the dot product is operator| and
	// the cross product is operator^.
	constexpr FVector operator*(const FVector& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
	constexpr FVector operator/(const FVector& V) const { return {X / V.X, Y / V.Y, Z / V.Z}; }
	FVector& operator+=(const FVector& V)
	{
		X += V.X;
		Y += V.Y;
		Z += V.Z;
		return *this;
	}
	FVector& operator-=(const FVector& V)
	{
		X -= V.X;
		Y -= V.Y;
		Z -= V.Z;
		return *this;
	}
	FVector& operator*=(double S)
	{
		X *= S;
		Y *= S;
		Z *= S;
		return *this;
	}
	FVector& operator/=(double S)
	{
		X /= S;
		Y /= S;
		Z /= S;
		return *this;
	}
	// Exact comparison: a result of 0.1 + 0.2 does not match 0.3, and a NaN component makes a
	// vector unequal even to itself. Use Equals for computed values.
	constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	constexpr bool operator!=(const FVector& V) const { return !(*this == V); }
	// Index 0 is X and 1 is Y; every other index reaches Z, so callers must stay within 0 to 2.
	double& operator[](int32 Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
	double operator[](int32 Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

	// Dot product: (1, 2, 3) | (4, 5, 6) is 4 + 10 + 18 = 32. The operator binds more loosely than
	// +, < and ==, so put it in parentheses inside a larger expression.
	constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
	// Cross product, perpendicular to both inputs: (1, 0, 0) ^ (0, 1, 0) gives (0, 0, 1). Swapping
	// the operands flips the sign, and parallel inputs give zero.
	constexpr FVector operator^(const FVector& V) const
	{
		return {Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X};
	}
	static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
	static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }

	double Size() const { return FMath::Sqrt(X * X + Y * Y + Z * Z); }
	// Saves the square root when lengths are only compared; the limit must then be squared too, so
	// a length under 50 means a result under 2500.
	constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
	// Ignores Z, the length in the ground plane: (3, 4, 12) gives 5 here but 13 from Size.
	double Size2D() const { return FMath::Sqrt(X * X + Y * Y); }
	constexpr double SizeSquared2D() const { return X * X + Y * Y; }
	double Length() const { return Size(); }
	// Tests each component alone with the limit included, so it accepts a small cube, not a
	// sphere: the length may exceed Tolerance slightly. A NaN component gives false.
	bool IsNearlyZero(double Tolerance = KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
	}
	constexpr bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
	bool Equals(const FVector& V, double Tolerance = KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
	}
	// Also true for an infinite component, since it asks whether each one is finite.
	bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z); }
	FVector GetSafeNormal(double Tolerance = SMALL_NUMBER) const;
	FVector GetSafeNormal2D(double Tolerance = SMALL_NUMBER) const;
	bool Normalize(double Tolerance = SMALL_NUMBER);
	FVector GetClampedToMaxSize(double MaxSize) const;
	FVector GetAbs() const { return {FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)}; }
	// Compares signed values: (-5, 2, 3) gives 3 here, -5 from GetMin and 5 from GetAbsMax, which
	// looks at magnitudes.
	double GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
	double GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
	double GetAbsMax() const { return FMath::Max(FMath::Max(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
	// The rotation whose forward vector points along this vector (no roll).
	FRotator Rotation() const;
	FRotator ToOrientationRotator() const;

	static double Dist(const FVector& A, const FVector& B) { return (A - B).Size(); }
	static double Distance(const FVector& A, const FVector& B) { return (A - B).Size(); }
	static constexpr double DistSquared(const FVector& A, const FVector& B) { return (A - B).SizeSquared(); }
	static double Dist2D(const FVector& A, const FVector& B) { return (A - B).Size2D(); }
	static constexpr double DistSquared2D(const FVector& A, const FVector& B) { return (A - B).SizeSquared2D(); }

	// "X=%3.3f Y=%3.3f Z=%3.3f"
	std::string ToString() const;
	// Reads the ToString form ("X=1 Y=2 Z=3", in any order, missing members refuse).
	bool InitFromString(const std::string& Text);
};

// The member operator needs the vector on the left; this one lets 2.0 * V compile with the same
// result as V * 2.0.
inline constexpr FVector operator*(double S, const FVector& V)
{
	return V * S;
}

// A vector that the network carries in whole units. In memory it is a plain FVector; the
// rounding belongs to its network serialisation.
struct FVector_NetQuantize : public FVector
{
	constexpr FVector_NetQuantize() = default;
	constexpr FVector_NetQuantize(double InX, double InY, double InZ) : FVector(InX, InY, InZ) {}
	// Left implicit so that a plain FVector can be passed or assigned. The inherited arithmetic
	// returns FVector, and this constructor converts the result back without rounding.
	constexpr FVector_NetQuantize(const FVector& V) : FVector(V) {}
};

// The planar counterpart of FVector, with the same conventions: zero by default, exact ==, and a
// tolerance per component in Equals.
struct FVector2D
{
	double X = 0.0;
	double Y = 0.0;

	static const FVector2D ZeroVector;
	static const FVector2D UnitVector;

	constexpr FVector2D() = default;
	constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}

	constexpr FVector2D operator+(const FVector2D& V) const { return {X + V.X, Y + V.Y}; }
	constexpr FVector2D operator-(const FVector2D& V) const { return {X - V.X, Y - V.Y}; }
	constexpr FVector2D operator-() const { return {-X, -Y}; }
	constexpr FVector2D operator*(double S) const { return {X * S, Y * S}; }
	constexpr FVector2D operator/(double S) const { return {X / S, Y / S}; }
	constexpr FVector2D operator*(const FVector2D& V) const { return {X * V.X, Y * V.Y}; }
	constexpr FVector2D operator/(const FVector2D& V) const { return {X / V.X, Y / V.Y}; }
	FVector2D& operator+=(const FVector2D& V)
	{
		X += V.X;
		Y += V.Y;
		return *this;
	}
	FVector2D& operator-=(const FVector2D& V)
	{
		X -= V.X;
		Y -= V.Y;
		return *this;
	}
	FVector2D& operator*=(double S)
	{
		X *= S;
		Y *= S;
		return *this;
	}
	constexpr bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
	constexpr bool operator!=(const FVector2D& V) const { return !(*this == V); }
	constexpr double operator|(const FVector2D& V) const { return X * V.X + Y * V.Y; }

	double Size() const { return FMath::Sqrt(X * X + Y * Y); }
	constexpr double SizeSquared() const { return X * X + Y * Y; }
	bool IsNearlyZero(double Tolerance = KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance;
	}
	constexpr bool IsZero() const { return X == 0.0 && Y == 0.0; }
	bool Equals(const FVector2D& V, double Tolerance = KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
	}
	FVector2D GetSafeNormal(double Tolerance = SMALL_NUMBER) const;
	static double Distance(const FVector2D& A, const FVector2D& B) { return (A - B).Size(); }
	static constexpr double DistSquared(const FVector2D& A, const FVector2D& B) { return (A - B).SizeSquared(); }
	static constexpr double DotProduct(const FVector2D& A, const FVector2D& B) { return A | B; }
	// In two dimensions the cross product is one signed number: (1, 0) with (0, 1) gives 1,
	// swapped it gives -1, and parallel vectors give 0. Its sign tells on which side of A the
	// vector B lies.
	static constexpr double CrossProduct(const FVector2D& A, const FVector2D& B) { return A.X * B.Y - A.Y * B.X; }

	// "X=%3.3f Y=%3.3f"
	std::string ToString() const;
};

// Whole-number pair with exact arithmetic; sums and products must stay within int32, as signed
// overflow is undefined.
struct FIntPoint
{
	int32 X = 0;
	int32 Y = 0;

	static const FIntPoint ZeroValue;
	static const FIntPoint NoneValue;

	constexpr FIntPoint() = default;
	constexpr FIntPoint(int32 InX, int32 InY) : X(InX), Y(InY) {}

	constexpr FIntPoint operator+(const FIntPoint& P) const { return {X + P.X, Y + P.Y}; }
	constexpr FIntPoint operator-(const FIntPoint& P) const { return {X - P.X, Y - P.Y}; }
	constexpr FIntPoint operator*(int32 S) const { return {X * S, Y * S}; }
	constexpr bool operator==(const FIntPoint& P) const { return X == P.X && Y == P.Y; }
	constexpr bool operator!=(const FIntPoint& P) const { return !(*this == P); }
	// Orders by X, then by Y: (1, 9) comes before (2, 0), which comes before (2, 1). It agrees
	// with operator==, so points can be keys of a std::map or std::set.
	constexpr bool operator<(const FIntPoint& P) const { return X < P.X || (X == P.X && Y < P.Y); }
	// "X=%d Y=%d"
	std::string ToString() const;
};

struct FIntVector
{
	int32 X = 0;
	int32 Y = 0;
	int32 Z = 0;

	static const FIntVector ZeroValue;

	constexpr FIntVector() = default;
	constexpr FIntVector(int32 InX, int32 InY, int32 InZ) : X(InX), Y(InY), Z(InZ) {}

	constexpr FIntVector operator+(const FIntVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
	constexpr FIntVector operator-(const FIntVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
	constexpr bool operator==(const FIntVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	constexpr bool operator!=(const FIntVector& V) const { return !(*this == V); }
	// "X=%d Y=%d Z=%d"
	std::string ToString() const;
};

// Pitch (around Y, nose up positive), Yaw (around Z), Roll (around X), in degrees.
struct FRotator
{
	// The order is pitch, yaw, roll, here and in the constructor. It does not follow the axes X,
	// Y, Z: the angle around X comes last.
	double Pitch = 0.0;
	double Yaw = 0.0;
	double Roll = 0.0;

	static const FRotator ZeroRotator;

	constexpr FRotator() = default;
	constexpr FRotator(double InPitch, double InYaw, double InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}

	// Adds the angles one by one without wrapping: yaw 350 plus 20 gives 370. This is not the
	// composition of two rotations; multiply quaternions for that.
	constexpr FRotator operator+(const FRotator& R) const { return {Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll}; }
	// The difference is not the shortest turn until it is normalised: yaw 10 minus 350 gives -340,
	// which GetNormalized brings to 20.
	constexpr FRotator operator-(const FRotator& R) const { return {Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll}; }
	constexpr FRotator operator*(double S) const { return {Pitch * S, Yaw * S, Roll * S}; }
	FRotator& operator+=(const FRotator& R)
	{
		Pitch += R.Pitch;
		Yaw += R.Yaw;
		Roll += R.Roll;
		return *this;
	}
	// Compares the stored numbers, so yaw 0 and yaw 360 differ although they face the same way.
	constexpr bool operator==(const FRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
	constexpr bool operator!=(const FRotator& R) const { return !(*this == R); }
	bool Equals(const FRotator& R, double Tolerance = KINDA_SMALL_NUMBER) const;
	bool IsNearlyZero(double Tolerance = KINDA_SMALL_NUMBER) const;

	// The unit vector this rotation points X along.
	FVector Vector() const;
	FQuat Quaternion() const;
	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	// Each component brought into [0, 360).
	FRotator Clamp() const;
	// Each component brought into (-180, 180].
	FRotator GetNormalized() const;
	// Wraps the angles in place, 190 becoming -170; unlike FVector::Normalize, it has nothing to
	// do with length.
	void Normalize() { *this = GetNormalized(); }
	static double ClampAxis(double Angle);
	static double NormalizeAxis(double Angle);

	// "P=%f Y=%f R=%f"
	std::string ToString() const;
};

// A rotation as a quaternion, W being the scalar part. The defaults (0, 0, 0, 1) are the identity,
// so a default FQuat turns nothing.
struct FQuat
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double W = 1.0;

	static const FQuat Identity;

	constexpr FQuat() = default;
	// Stores the components as given; a caller that wants a rotation must supply unit length or
	// use GetNormalized.
	constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	explicit FQuat(const FRotator& R);
	// Rotation of AngleRad radians around the unit Axis.
	FQuat(const FVector& Axis, double AngleRad);

	// Composition: (A * B) rotates by B first, then by A.
	FQuat operator*(const FQuat& Q) const;
	// Compares components exactly. A quaternion and its negation describe the same rotation but
	// are unequal here.
	bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
	bool Equals(const FQuat& Q, double Tolerance = KINDA_SMALL_NUMBER) const;

	FVector RotateVector(const FVector& V) const;
	FVector UnrotateVector(const FVector& V) const;
	// Negating X, Y and Z gives the conjugate, which equals the inverse only for a unit
	// quaternion; normalise first if the length may have drifted.
	FQuat Inverse() const { return {-X, -Y, -Z, W}; }
	FQuat GetNormalized() const;
	FRotator Rotator() const;
	// The local axes are found by rotating the fixed FVector directions, so these three follow
	// whatever those constants define as forward, right and up.
	FVector GetForwardVector() const { return RotateVector(FVector::ForwardVector); }
	FVector GetRightVector() const { return RotateVector(FVector::RightVector); }
	FVector GetUpVector() const { return RotateVector(FVector::UpVector); }
	static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha);
};

// Scale, then rotation, then translation. (A * B) applies A first, then B.
struct FTransform
{
	FQuat Rotation;
	FVector Translation;
	// Must start at one: FVector's own default of zero would collapse every point onto the
	// translation. With the other defaults this makes a default FTransform the identity.
	FVector Scale3D = FVector::OneVector;

	static const FTransform Identity;

	FTransform() = default;
	explicit FTransform(const FVector& InTranslation) : Translation(InTranslation) {}
	// The angles are converted to a quaternion once, here. Explicit because the default arguments
	// make it callable with a rotator alone, which should not silently become a transform.
	explicit FTransform(const FRotator& InRotation, const FVector& InTranslation = FVector::ZeroVector,
		const FVector& InScale = FVector::OneVector)
		: Rotation(InRotation)
		, Translation(InTranslation)
		, Scale3D(InScale)
	{
	}
	FTransform(const FQuat& InRotation, const FVector& InTranslation, const FVector& InScale = FVector::OneVector)
		: Rotation(InRotation)
		, Translation(InTranslation)
		, Scale3D(InScale)
	{
	}

	// Reads left to right, opposite to FQuat: child * parent applies the child first, whereas for
	// quaternions the right operand acts first. Mind this when moving code between the two.
	FTransform operator*(const FTransform& Other) const;
	FVector TransformPosition(const FVector& V) const;
	FVector TransformVector(const FVector& V) const;
	FVector InverseTransformPosition(const FVector& V) const;
	FVector InverseTransformVector(const FVector& V) const;
	// This transform expressed relative to Parent (so that Result * Parent == *this).
	FTransform GetRelativeTransform(const FTransform& Parent) const;
	FTransform Inverse() const;

	// GetLocation and GetTranslation name the same field, as do their setters.
	const FVector& GetLocation() const { return Translation; }
	const FVector& GetTranslation() const { return Translation; }
	const FQuat& GetRotation() const { return Rotation; }
	const FVector& GetScale3D() const { return Scale3D; }
	FRotator Rotator() const { return Rotation.Rotator(); }
	void SetLocation(const FVector& V) { Translation = V; }
	void SetTranslation(const FVector& V) { Translation = V; }
	void SetRotation(const FQuat& Q) { Rotation = Q; }
	void SetScale3D(const FVector& S) { Scale3D = S; }
	bool Equals(const FTransform& Other, double Tolerance = KINDA_SMALL_NUMBER) const;
};

// FLinearColor and FColor convert into each other, so one must be declared before it is defined.
struct FColor;

struct FLinearColor
{
	float R = 0.0f;
	float G = 0.0f;
	float B = 0.0f;
	float A = 0.0f;

	static const FLinearColor White;
	static const FLinearColor Gray;
	static const FLinearColor Black;
	static const FLinearColor Transparent;
	static const FLinearColor Red;
	static const FLinearColor Green;
	static const FLinearColor Blue;
	static const FLinearColor Yellow;

	constexpr FLinearColor() = default;
	// Alpha defaults to 1 here but to 0 in the default constructor: FLinearColor(0, 0, 0) is
	// opaque black and differs from FLinearColor().
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
	// Converts from sRGB bytes.
	explicit FLinearColor(const FColor& Color);

	// Scales alpha as well and does not clamp: opaque white times 0.5 is half transparent. Use
	// CopyWithNewOpacity to set the alpha afterwards.
	constexpr FLinearColor operator*(float S) const { return {R * S, G * S, B * S, A * S}; }
	constexpr FLinearColor operator*(const FLinearColor& C) const { return {R * C.R, G * C.G, B * C.B, A * C.A}; }
	constexpr FLinearColor operator+(const FLinearColor& C) const { return {R + C.R, G + C.G, B + C.B, A + C.A}; }
	constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
	bool Equals(const FLinearColor& C, float Tolerance = KINDA_SMALL_NUMBER) const;
	constexpr FLinearColor CopyWithNewOpacity(float NewOpacity) const { return {R, G, B, NewOpacity}; }

	// Quantises to bytes; bSRGB applies the sRGB curve, otherwise the values are scaled linearly.
	FColor ToFColor(bool bSRGB) const;
	FColor ToFColorSRGB() const;
	// "(R=%f,G=%f,B=%f,A=%f)"
	std::string ToString() const;
};

struct FColor
{
	// The engine keeps bytes in B, G, R, A order.
	uint8 B = 0;
	uint8 G = 0;
	uint8 R = 0;
	uint8 A = 0;

	static const FColor White;
	static const FColor Black;
	static const FColor Transparent;
	static const FColor Red;
	static const FColor Green;
	static const FColor Blue;
	static const FColor Yellow;

	constexpr FColor() = default;
	// Arguments come as R, G, B, A while the initialisers follow the B, G, R, A member order, so
	// brace or memory copies must not assume the argument order.
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}

	constexpr bool operator==(const FColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	constexpr bool operator!=(const FColor& C) const { return !(*this == C); }
	// Scales bytes to 0..1 without the sRGB curve.
	FLinearColor ReinterpretAsLinear() const;
	// Alpha lands in the top byte and blue in the lowest: (255, 128, 0) with alpha 255 gives
	// 0xFFFF8000. The casts come first because a byte would promote to signed int, where 255 << 24
	// does not fit.
	constexpr uint32 ToPackedARGB() const
	{
		return (uint32(A) << 24) | (uint32(R) << 16) | (uint32(G) << 8) | uint32(B);
	}
	// "(R=%d,G=%d,B=%d,A=%d)"
	std::string ToString() const;
};

// Axis-aligned bounds. IsValid tells an empty box from a real one at the origin, since both may
// have zero corners.
struct FBox
{
	FVector Min;
	FVector Max;
	bool IsValid = false;

	FBox() = default;
	// Marks the box valid without sorting the corners, so each component of InMin must not exceed
	// that of InMax.
	FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), IsValid(true) {}
	// Extent is half the size: origin 0 with extent 10 spans -10 to 10, and GetExtent returns 10
	// again.
	static FBox BuildAABB(const FVector& Origin, const FVector& Extent)
	{
		return FBox(Origin - Extent, Origin + Extent);
	}

	FBox& operator+=(const FVector& Point);
	FBox& operator+=(const FBox& Other);
	FBox operator+(const FBox& Other) const
	{
		FBox Result = *this;
		Result += Other;
		return Result;
	}
	bool operator==(const FBox& Other) const
	{
		return Min == Other.Min && Max == Other.Max && IsValid == Other.IsValid;
	}

	// Centre, extent and size do not look at IsValid; a default box reports zeros, so check the
	// flag where empty matters.
	FVector GetCenter() const { return (Min + Max) * 0.5; }
	FVector GetExtent() const { return (Max - Min) * 0.5; }
	FVector GetSize() const { return Max - Min; }
	// Points on a face do not count, so a box with no thickness along some axis contains nothing.
	// IsInsideOrOn includes the faces.
	bool IsInside(const FVector& P) const
	{
		return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z;
	}
	bool IsInsideOrOn(const FVector& P) const
	{
		return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z;
	}
	bool Intersect(const FBox& Other) const;
	// Moves every face by W, so a side of 10 expanded by 2 becomes 14. A negative W shrinks, and
	// must not exceed half the smallest side or the corners cross. The result is always marked
	// valid.
	FBox ExpandBy(double W) const { return FBox(Min - FVector(W), Max + FVector(W)); }
	FBox ShiftBy(const FVector& Offset) const { return FBox(Min + Offset, Max + Offset); }
	// The box that holds this box after the transform.
	FBox TransformBy(const FTransform& Transform) const;
	std::string ToString() const;
};

// The planar form of FBox with the same corner order and half-size extent; its flag is named
// bIsValid rather than IsValid.
struct FBox2D
{
	FVector2D Min;
	FVector2D Max;
	bool bIsValid = false;

	FBox2D() = default;
	FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}

	FBox2D& operator+=(const FVector2D& Point);
	bool operator==(const FBox2D& Other) const
	{
		return Min == Other.Min && Max == Other.Max && bIsValid == Other.bIsValid;
	}
	FVector2D GetCenter() const { return (Min + Max) * 0.5; }
	FVector2D GetExtent() const { return (Max - Min) * 0.5; }
	FVector2D GetSize() const { return Max - Min; }
	// Excludes the edges, while IsInsideOrOn includes them: for a box from 0 to 10, the point (10,
	// 5) passes only the second test.
	bool IsInside(const FVector2D& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y; }
	bool IsInsideOrOn(const FVector2D& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y; }
	bool Intersect(const FBox2D& Other) const;
};
