/*
 * Implements the vector, rotator, quaternion, transform, colour and box types. Rotators hold
 * degrees and are turned into quaternions to rotate vectors; FTransform combines a quaternion with
 * a scale and a translation, and FBox sends its corners through a transform to get new bounds.
 * Rotation formulas here expect unit quaternions and do not normalize their input. Tolerances for
 * vector normalizing are compared with the squared length, while the Equals methods compare
 * component by component.
 */
#include "Core/Math.h"

#include "Core/Format.h"
#include "Core/Str.h"

// The axis convention used throughout: X is forward, Y is right and Z is up.
const FVector FVector::ZeroVector(0.0, 0.0, 0.0);
const FVector FVector::OneVector(1.0, 1.0, 1.0);
const FVector FVector::UpVector(0.0, 0.0, 1.0);
const FVector FVector::DownVector(0.0, 0.0, -1.0);
const FVector FVector::ForwardVector(1.0, 0.0, 0.0);
const FVector FVector::BackwardVector(-1.0, 0.0, 0.0);
const FVector FVector::RightVector(0.0, 1.0, 0.0);
const FVector FVector::LeftVector(0.0, -1.0, 0.0);
const FVector2D FVector2D::ZeroVector(0.0, 0.0);
const FVector2D FVector2D::UnitVector(1.0, 1.0);
const FIntPoint FIntPoint::ZeroValue(0, 0);
const FIntPoint FIntPoint::NoneValue(INDEX_NONE, INDEX_NONE);
const FIntVector FIntVector::ZeroValue(0, 0, 0);
const FRotator FRotator::ZeroRotator(0.0, 0.0, 0.0);
const FQuat FQuat::Identity(0.0, 0.0, 0.0, 1.0);
const FTransform FTransform::Identity;

const FLinearColor FLinearColor::White(1.0f, 1.0f, 1.0f, 1.0f);
const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f, 1.0f);
const FLinearColor FLinearColor::Black(0.0f, 0.0f, 0.0f, 1.0f);
const FLinearColor FLinearColor::Transparent(0.0f, 0.0f, 0.0f, 0.0f);
const FLinearColor FLinearColor::Red(1.0f, 0.0f, 0.0f, 1.0f);
const FLinearColor FLinearColor::Green(0.0f, 1.0f, 0.0f, 1.0f);
const FLinearColor FLinearColor::Blue(0.0f, 0.0f, 1.0f, 1.0f);
const FLinearColor FLinearColor::Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const FColor FColor::White(255, 255, 255, 255);
const FColor FColor::Black(0, 0, 0, 255);
const FColor FColor::Transparent(0, 0, 0, 0);
const FColor FColor::Red(255, 0, 0, 255);
const FColor FColor::Green(0, 255, 0, 255);
const FColor FColor::Blue(0, 0, 255, 255);
const FColor FColor::Yellow(255, 255, 0, 255);

FVector FVector::GetSafeNormal(double Tolerance) const
{
	const double SquareSum = SizeSquared();
	if (SquareSum == 1.0)
	{
		// Already unit length, so the square root and its rounding are avoided.
		return *this;
	}
	if (SquareSum < Tolerance)
	{
		return ZeroVector;
	}
	return *this * FMath::InvSqrt(SquareSum);
}

// Normalizes in the XY plane: Z neither counts towards the length nor survives in the result.
FVector FVector::GetSafeNormal2D(double Tolerance) const
{
	const double SquareSum = SizeSquared2D();
	if (SquareSum == 1.0)
	{
		return Z == 0.0 ? *this : FVector(X, Y, 0.0);
	}
	if (SquareSum < Tolerance)
	{
		return ZeroVector;
	}
	const double Scale = FMath::InvSqrt(SquareSum);
	return FVector(X * Scale, Y * Scale, 0.0);
}

// Works in place and reports whether it did; a vector too short to normalize is left unchanged,
// not zeroed as in GetSafeNormal.
bool FVector::Normalize(double Tolerance)
{
	const double SquareSum = SizeSquared();
	if (SquareSum > Tolerance)
	{
		*this *= FMath::InvSqrt(SquareSum);
		return true;
	}
	return false;
}

FVector FVector::GetClampedToMaxSize(double MaxSize) const
{
	// Also catches a negative MaxSize, which would pass as positive once squared below.
	if (MaxSize < KINDA_SMALL_NUMBER)
	{
		return ZeroVector;
	}
	const double SquaredSize = SizeSquared();
	if (SquaredSize > MaxSize * MaxSize)
	{
		// Shortens without turning: (3, 4, 0) has length 5, so a MaxSize of 2.5 scales it by 0.5
		// to (1.5, 2, 0).
		return *this * (MaxSize / FMath::Sqrt(SquaredSize));
	}
	return *this;
}

FRotator FVector::Rotation() const
{
	return ToOrientationRotator();
}

// Gives the yaw and pitch that turn the forward axis onto this vector: (0, 1, 0) has yaw 90 and
// (0, 0, 1) has pitch 90. A direction says nothing about roll, so that is 0. Length does not
// matter.
FRotator FVector::ToOrientationRotator() const
{
	FRotator R;
	R.Yaw = FMath::RadiansToDegrees(FMath::Atan2(Y, X));
	R.Pitch = FMath::RadiansToDegrees(FMath::Atan2(Z, FMath::Sqrt(X * X + Y * Y)));
	R.Roll = 0.0;
	return R;
}

std::string FVector::ToString() const
{
	return Printf("X=%3.3f Y=%3.3f Z=%3.3f", X, Y, Z);
}

// Reads the form ToString writes. Each key is searched for in the whole text, so order and
// separators do not matter.
bool FVector::InitFromString(const std::string& Text)
{
	double Values[3] = {0.0, 0.0, 0.0};
	const char* Keys[3] = {"X=", "Y=", "Z="};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const int32 At = Str::Find(Text, Keys[Index]);
		if (At == INDEX_NONE)
		{
			return false;
		}
		// The 2 skips the key, a letter and '='.
		Values[Index] = Str::Atod(std::string_view(Text).substr(size_t(At) + 2));
	}
	// Assigned only after all three keys were found, so a failed call leaves the vector as it was.
	X = Values[0];
	Y = Values[1];
	Z = Values[2];
	return true;
}

FVector2D FVector2D::GetSafeNormal(double Tolerance) const
{
	const double SquareSum = SizeSquared();
	if (SquareSum > Tolerance)
	{
		const double Scale = FMath::InvSqrt(SquareSum);
		return FVector2D(X * Scale, Y * Scale);
	}
	return ZeroVector;
}

std::string FVector2D::ToString() const
{
	return Printf("X=%3.3f Y=%3.3f", X, Y);
}

std::string FIntPoint::ToString() const
{
	return Printf("X=%d Y=%d", X, Y);
}

std::string FIntVector::ToString() const
{
	return Printf("X=%d Y=%d Z=%d", X, Y, Z);
}

// Normalizes each difference so that angles compare across the wrap: 359 and 1 differ by 358,
// which becomes -2. Axes are compared one by one, so two different triples for the same
// orientation are not equal.
bool FRotator::Equals(const FRotator& R, double Tolerance) const
{
	return FMath::Abs(NormalizeAxis(Pitch - R.Pitch)) <= Tolerance &&
		FMath::Abs(NormalizeAxis(Yaw - R.Yaw)) <= Tolerance && FMath::Abs(NormalizeAxis(Roll - R.Roll)) <= Tolerance;
}

bool FRotator::IsNearlyZero(double Tolerance) const
{
	return FMath::Abs(NormalizeAxis(Pitch)) <= Tolerance && FMath::Abs(NormalizeAxis(Yaw)) <= Tolerance &&
		FMath::Abs(NormalizeAxis(Roll)) <= Tolerance;
}

// The direction the forward axis points after this rotation, always of unit length. Roll turns
// about that direction and so plays no part.
FVector FRotator::Vector() const
{
	double CP, SP, CY, SY;
	FMath::SinCos(&SP, &CP, FMath::DegreesToRadians(Pitch));
	FMath::SinCos(&SY, &CY, FMath::DegreesToRadians(Yaw));
	return FVector(CP * CY, CP * SY, SP);
}

FQuat FRotator::Quaternion() const
{
	return FQuat(*this);
}

FVector FRotator::RotateVector(const FVector& V) const
{
	return FQuat(*this).RotateVector(V);
}

FVector FRotator::UnrotateVector(const FVector& V) const
{
	return FQuat(*this).UnrotateVector(V);
}

// fmod keeps the sign of its input, so -450 first becomes -90 and then 270.
double FRotator::ClampAxis(double Angle)
{
	Angle = std::fmod(Angle, 360.0);
	if (Angle < 0.0)
	{
		Angle += 360.0;
	}
	return Angle;
}

// Brings an angle into the range above -180 up to and including 180: 270 becomes -90, and -180
// becomes 180.
double FRotator::NormalizeAxis(double Angle)
{
	Angle = ClampAxis(Angle);
	if (Angle > 180.0)
	{
		Angle -= 360.0;
	}
	return Angle;
}

FRotator FRotator::Clamp() const
{
	return FRotator(ClampAxis(Pitch), ClampAxis(Yaw), ClampAxis(Roll));
}

FRotator FRotator::GetNormalized() const
{
	return FRotator(NormalizeAxis(Pitch), NormalizeAxis(Yaw), NormalizeAxis(Roll));
}

std::string FRotator::ToString() const
{
	return Printf("P=%f Y=%f R=%f", Pitch, Yaw, Roll);
}

// Builds the product of the three axis rotations in closed form, applying roll first, then pitch,
// then yaw.
FQuat::FQuat(const FRotator& R)
{
	// Turns degrees into radians and halves them in one step. A yaw of 90 becomes pi/4, giving Z =
	// W = 0.7071 and X = Y = 0.
	const double HalfRadians = UE_DOUBLE_PI / 360.0;
	double SP, SY, SR, CP, CY, CR;
	// Dropping full turns may flip the sign of the whole quaternion, because half angles repeat
	// only every 720 degrees; both signs are the same rotation.
	FMath::SinCos(&SP, &CP, FMath::Fmod(R.Pitch, 360.0) * HalfRadians);
	FMath::SinCos(&SY, &CY, FMath::Fmod(R.Yaw, 360.0) * HalfRadians);
	FMath::SinCos(&SR, &CR, FMath::Fmod(R.Roll, 360.0) * HalfRadians);
	X = CR * SP * SY - SR * CP * CY;
	Y = -CR * SP * CY - SR * CP * SY;
	Z = CR * CP * SY - SR * SP * CY;
	W = CR * CP * CY + SR * SP * SY;
}

// Axis must have unit length, since it is not normalized here and the result would not be a unit
// quaternion.
FQuat::FQuat(const FVector& Axis, double AngleRad)
{
	const double Half = 0.5 * AngleRad;
	double S, C;
	FMath::SinCos(&S, &C, Half);
	X = S * Axis.X;
	Y = S * Axis.Y;
	Z = S * Axis.Z;
	W = C;
}

// Order matters: the product rotates by B first and then by this one.
FQuat FQuat::operator*(const FQuat& B) const
{
	return FQuat(W * B.X + X * B.W + Y * B.Z - Z * B.Y, W * B.Y - X * B.Z + Y * B.W + Z * B.X,
		W * B.Z + X * B.Y - Y * B.X + Z * B.W, W * B.W - X * B.X - Y * B.Y - Z * B.Z);
}

bool FQuat::Equals(const FQuat& Q, double Tolerance) const
{
	// q and -q are the same rotation.
	const bool bSame = FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance &&
		FMath::Abs(Z - Q.Z) <= Tolerance && FMath::Abs(W - Q.W) <= Tolerance;
	const bool bNegated = FMath::Abs(X + Q.X) <= Tolerance && FMath::Abs(Y + Q.Y) <= Tolerance &&
		FMath::Abs(Z + Q.Z) <= Tolerance && FMath::Abs(W + Q.W) <= Tolerance;
	return bSame || bNegated;
}

// Expands q * V * conjugate(q) into two cross products. With a yaw of 90, V = (1, 0, 0) gives T =
// (0, 1.414, 0), so the sum is (1, 0, 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
FVector FQuat::RotateVector(const FVector& V) const
{
	const FVector Q(X, Y, Z);
	const FVector T = FVector::CrossProduct(Q, V) * 2.0;
	return V + (T * W) + FVector::CrossProduct(Q, T);
}

FVector FQuat::UnrotateVector(const FVector& V) const
{
	// The conjugate undoes the rotation; it equals the inverse only at unit length.
	const FVector Q(-X, -Y, -Z);
	const FVector T = FVector::CrossProduct(Q, V) * 2.0;
	return V + (T * W) + FVector::CrossProduct(Q, T);
}

FQuat FQuat::GetNormalized() const
{
	const double SquareSum = X * X + Y * Y + Z * Z + W * W;
	if (SquareSum >= SMALL_NUMBER)
	{
		const double Scale = FMath::InvSqrt(SquareSum);
		return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale);
	}
	// Too short to carry a direction, so fall back to no rotation and avoid dividing by nearly
	// zero.
	return Identity;
}

FRotator FQuat::Rotator() const
{
	// Half the sine of the pitch for a unit quaternion, so it runs from -0.5 to 0.5. The threshold
	// is reached within about 0.08 degrees of straight up or down.
	const double SingularityTest = Z * X - W * Y;
	const double YawY = 2.0 * (W * Z + X * Y);
	const double YawX = 1.0 - 2.0 * (Y * Y + Z * Z);
	const double Threshold = 0.4999995;
	FRotator Result;
	if (SingularityTest < -Threshold)
	{
		Result.Pitch = -90.0;
		Result.Yaw = FMath::RadiansToDegrees(FMath::Atan2(YawY, YawX));
		// Looking straight down, yaw and roll turn about the same line and only their sum is
		// fixed. Roll takes what the yaw read above leaves of that sum.
		Result.Roll = FRotator::NormalizeAxis(-Result.Yaw - 2.0 * FMath::RadiansToDegrees(FMath::Atan2(X, W)));
	}
	else if (SingularityTest > Threshold)
	{
		Result.Pitch = 90.0;
		Result.Yaw = FMath::RadiansToDegrees(FMath::Atan2(YawY, YawX));
		// Looking straight up, it is yaw minus roll that is fixed, hence the other sign on Yaw.
		Result.Roll = FRotator::NormalizeAxis(Result.Yaw - 2.0 * FMath::RadiansToDegrees(FMath::Atan2(X, W)));
	}
	else
	{
		Result.Pitch = FMath::RadiansToDegrees(FMath::Asin(2.0 * SingularityTest));
		Result.Yaw = FMath::RadiansToDegrees(FMath::Atan2(YawY, YawX));
		Result.Roll = FMath::RadiansToDegrees(FMath::Atan2(-2.0 * (W * X + Y * Z), 1.0 - 2.0 * (X * X + Y * Y)));
	}
	return Result;
}

// Moves along the arc from A to B at a constant turning rate. Alpha is not clamped, so values
// outside 0 to 1 go past the ends.
FQuat FQuat::Slerp(const FQuat& A, const FQuat& B, double Alpha)
{
	double Cos = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
	FQuat End = B;
	if (Cos < 0.0)
	{
		Cos = -Cos;
		// A negative dot product means B's sign points the long way round; negating B keeps its
		// rotation and takes the shorter arc.
		End = FQuat(-B.X, -B.Y, -B.Z, -B.W);
	}
	double ScaleA = 1.0 - Alpha;
	double ScaleB = Alpha;
	// For nearly equal inputs sin(Omega) approaches 0 and the division would lose precision, so
	// the plain linear weights stay. Otherwise, with Omega at 45 degrees and Alpha 0.5, both
	// weights become 0.3827 / 0.7071 = 0.541.
	if (Cos < 0.9999)
	{
		const double Omega = FMath::Acos(Cos);
		const double InvSin = 1.0 / FMath::Sin(Omega);
		ScaleA = FMath::Sin(ScaleA * Omega) * InvSin;
		ScaleB = FMath::Sin(ScaleB * Omega) * InvSin;
	}
	return FQuat(ScaleA * A.X + ScaleB * End.X, ScaleA * A.Y + ScaleB * End.Y, ScaleA * A.Z + ScaleB * End.Z,
		ScaleA * A.W + ScaleB * End.W)
		.GetNormalized();
}

namespace
{
// An axis with zero scale gets 0 instead of infinity, so inverse transforms flatten that axis and
// stay finite.
FVector SafeReciprocal(const FVector& V)
{
	return FVector(V.X == 0.0 ? 0.0 : 1.0 / V.X, V.Y == 0.0 ? 0.0 : 1.0 / V.Y, V.Z == 0.0 ? 0.0 : 1.0 / V.Z);
}
} // namespace

// Applies this transform first and Other second, which is why the quaternions are multiplied in
// the opposite order.
FTransform FTransform::operator*(const FTransform& Other) const
{
	FTransform Result;
	Result.Rotation = Other.Rotation * Rotation;
	Result.Scale3D = Scale3D * Other.Scale3D;
	// This translation is a point in Other's space, so it goes through Other's scale, rotation and
	// translation like any position.
	Result.Translation = Other.Rotation.RotateVector(Other.Scale3D * Translation) + Other.Translation;
	return Result;
}

// The order is fixed as scale, rotate, translate; the inverse methods below undo it from the last
// step back.
FVector FTransform::TransformPosition(const FVector& V) const
{
	return Rotation.RotateVector(Scale3D * V) + Translation;
}

// For offsets and directions: translation is left out but scale still applies, so a unit vector
// may not stay one.
FVector FTransform::TransformVector(const FVector& V) const
{
	return Rotation.RotateVector(Scale3D * V);
}

FVector FTransform::InverseTransformPosition(const FVector& V) const
{
	return Rotation.UnrotateVector(V - Translation) * SafeReciprocal(Scale3D);
}

FVector FTransform::InverseTransformVector(const FVector& V) const
{
	return Rotation.UnrotateVector(V) * SafeReciprocal(Scale3D);
}

// Expresses this transform in Parent's space: the result times Parent gives this transform back,
// provided no axis of Parent's scale is 0.
FTransform FTransform::GetRelativeTransform(const FTransform& Parent) const
{
	FTransform Result;
	const FVector InvScale = SafeReciprocal(Parent.Scale3D);
	const FQuat InvRotation = Parent.Rotation.Inverse();
	Result.Scale3D = Scale3D * InvScale;
	Result.Rotation = InvRotation * Rotation;
	Result.Translation = InvRotation.RotateVector(Translation - Parent.Translation) * InvScale;
	return Result;
}

FTransform FTransform::Inverse() const
{
	FTransform Result;
	Result.Scale3D = SafeReciprocal(Scale3D);
	Result.Rotation = Rotation.Inverse();
	// The point that this transform moves to the origin, as long as no scale axis is 0.
	Result.Translation = Result.Rotation.RotateVector(-Translation) * Result.Scale3D;
	return Result;
}

bool FTransform::Equals(const FTransform& Other, double Tolerance) const
{
	return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) &&
		Scale3D.Equals(Other.Scale3D, Tolerance);
}

namespace
{
// The standard sRGB decoding curve, linear near black. Byte 10 (0.039) still takes the linear
// part; byte 128 (0.502) gives about 0.216.
float SrgbToLinear(uint8 Byte)
{
	const float C = float(Byte) / 255.0f;
	return C <= 0.04045f ? C / 12.92f : std::pow((C + 0.055f) / 1.055f, 2.4f);
}
} // namespace

// Alpha is coverage, not light, so it is only scaled and skips the curve.
FLinearColor::FLinearColor(const FColor& Color)
	: R(SrgbToLinear(Color.R))
	, G(SrgbToLinear(Color.G))
	, B(SrgbToLinear(Color.B))
	, A(float(Color.A) / 255.0f)
{
}

bool FLinearColor::Equals(const FLinearColor& C, float Tolerance) const
{
	return FMath::Abs(R - C.R) <= Tolerance && FMath::Abs(G - C.G) <= Tolerance && FMath::Abs(B - C.B) <= Tolerance &&
		FMath::Abs(A - C.A) <= Tolerance;
}

// Clamps to 0 to 1 first, so brighter values are lost and the bytes cannot overflow. With bSRGB, a
// linear 0.5 is encoded as 0.735 and stored as 188; without it, as 127.
FColor FLinearColor::ToFColor(bool bSRGB) const
{
	float FloatR = FMath::Clamp(R, 0.0f, 1.0f);
	float FloatG = FMath::Clamp(G, 0.0f, 1.0f);
	float FloatB = FMath::Clamp(B, 0.0f, 1.0f);
	const float FloatA = FMath::Clamp(A, 0.0f, 1.0f);
	if (bSRGB)
	{
		auto Curve = [](float C)
		{
			return C <= 0.0031308f ? C * 12.92f : std::pow(C, 1.0f / 2.4f) * 1.055f - 0.055f;
		};
		FloatR = Curve(FloatR);
		FloatG = Curve(FloatG);
		FloatB = Curve(FloatB);
	}
	// With 255.999 and flooring, 1.0 gives 255 and not 256, while each byte value covers a nearly
	// equal share of the range.
	return FColor(uint8(FMath::FloorToInt(FloatR * 255.999f)), uint8(FMath::FloorToInt(FloatG * 255.999f)),
		uint8(FMath::FloorToInt(FloatB * 255.999f)), uint8(FMath::FloorToInt(FloatA * 255.999f)));
}

FColor FLinearColor::ToFColorSRGB() const
{
	return ToFColor(true);
}

std::string FLinearColor::ToString() const
{
	return Printf("(R=%f,G=%f,B=%f,A=%f)", R, G, B, A);
}

// Scales the bytes without the sRGB curve, for data that is already linear; the FLinearColor
// constructor decodes instead.
FLinearColor FColor::ReinterpretAsLinear() const
{
	return FLinearColor(float(R) / 255.0f, float(G) / 255.0f, float(B) / 255.0f, float(A) / 255.0f);
}

std::string FColor::ToString() const
{
	return Printf("(R=%d,G=%d,B=%d,A=%d)", int32(R), int32(G), int32(B), int32(A));
}

FBox& FBox::operator+=(const FVector& Point)
{
	if (IsValid)
	{
		Min = FVector(FMath::Min(Min.X, Point.X), FMath::Min(Min.Y, Point.Y), FMath::Min(Min.Z, Point.Z));
		Max = FVector(FMath::Max(Max.X, Point.X), FMath::Max(Max.Y, Point.Y), FMath::Max(Max.Z, Point.Z));
	}
	else
	{
		// The first point becomes both corners. Whatever an invalid box held in Min and Max is
		// ignored.
		Min = Max = Point;
		IsValid = true;
	}
	return *this;
}

// An empty box adds nothing, and an empty target becomes a copy of Other. Otherwise adding the two
// opposite corners is enough to enclose all of Other.
FBox& FBox::operator+=(const FBox& Other)
{
	if (!Other.IsValid)
	{
		return *this;
	}
	if (IsValid)
	{
		*this += Other.Min;
		*this += Other.Max;
	}
	else
	{
		*this = Other;
	}
	return *this;
}

// Boxes overlap only if their ranges overlap on all three axes. Touching faces count, and an
// invalid box meets nothing.
bool FBox::Intersect(const FBox& Other) const
{
	return IsValid && Other.IsValid && Min.X <= Other.Max.X && Max.X >= Other.Min.X && Min.Y <= Other.Max.Y &&
		Max.Y >= Other.Min.Y && Min.Z <= Other.Max.Z && Max.Z >= Other.Min.Z;
}

// Returns the axis-aligned box around the transformed corners, which after a rotation is usually
// larger than the turned box itself.
FBox FBox::TransformBy(const FTransform& Transform) const
{
	if (!IsValid)
	{
		return FBox();
	}
	FBox Result;
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// The bits of Corner choose Max or Min per axis: 5 is binary 101, so Max.X, Min.Y, Max.Z.
		// All eight are needed because rotation or negative scale can make any corner the extreme
		// one.
		const FVector Point((Corner & 1) ? Max.X : Min.X, (Corner & 2) ? Max.Y : Min.Y, (Corner & 4) ? Max.Z : Min.Z);
		Result += Transform.TransformPosition(Point);
	}
	return Result;
}

std::string FBox::ToString() const
{
	return Printf("IsValid=%s, Min=(%s), Max=(%s)", IsValid ? "true" : "false", Min.ToString(), Max.ToString());
}

FBox2D& FBox2D::operator+=(const FVector2D& Point)
{
	if (bIsValid)
	{
		Min = FVector2D(FMath::Min(Min.X, Point.X), FMath::Min(Min.Y, Point.Y));
		Max = FVector2D(FMath::Max(Max.X, Point.X), FMath::Max(Max.Y, Point.Y));
	}
	else
	{
		Min = Max = Point;
		bIsValid = true;
	}
	return *this;
}

bool FBox2D::Intersect(const FBox2D& Other) const
{
	return bIsValid && Other.bIsValid && Min.X <= Other.Max.X && Max.X >= Other.Min.X && Min.Y <= Other.Max.Y &&
		Max.Y >= Other.Min.Y;
}
