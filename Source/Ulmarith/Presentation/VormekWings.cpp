/*
 * Chooses the wing model, texture and size for a character level, builds that model's asset paths,
 * and computes the height and frame used to place the wings and the effect parts on them.
 */
#include "Presentation/VormekWings.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Str.h"

namespace
{
// Where the imported wing model has its joint.
const FVector WingJoint(-0.364915, -11.713063, 145.220261);

double SignOf(double Value)
{
	return Value >= 0.0 ? 1.0 : -1.0;
}
} // namespace

FVormekWingLook VormekWings::GetWingLook(int32 Level)
{
	if (Level <= 99)
	{
		return {"mWING_2000143", "wing", 0.08f, 116.16f};
	}
	if (Level <= 118)
	{
		return {"mwing_2000350", "wing2", 0.08f, 116.16f};
	}
	return {"mwing_2000350", "wing2", 0.1f, 145.2f};
}

std::string VormekWings::GetWingMeshPath(const std::string& Model)
{
	const std::string Folder = "/Game/Generated/Fx/SK_FX_" + Model;
	return Printf("%s/SK_FX_%s.SK_FX_%s", Folder, Model, Model);
}

std::string VormekWings::GetWingClipPath(const std::string& Model)
{
	const std::string Folder = "/Game/Generated/Fx/SK_FX_" + Model;
	return Printf("%s/SK_FX_%s%s.SK_FX_%s%s", Folder, Model, Model, Model, Model);
}

float VormekWings::GetWingLift()
{
	const std::string Text = FPlatformMisc::GetEnvironmentVariable("VORMEK_WING_LIFT");
	return Text.empty() ? 5.0f : float(Str::Atod(Text));
}

float VormekWings::GetWingRootHeight(bool bHasCollar, float CollarHeight, float Lift)
{
	return bHasCollar ? CollarHeight + Lift : RootHeightWithoutCollar;
}

FTransform VormekWings::ComputeWingFrame(const FTransform& WingWorld, float Size)
{
	const FVector& S = WingWorld.GetScale3D();
	// Y is turned over, so a component scale of 0.08 on each axis gives (0.8, -0.8, 0.8); Scale
	// keeps these signs and takes only its magnitude from Size.
	const FVector Own(10.0 * S.X, -10.0 * S.Y, 10.0 * S.Z);
	const FVector Scale(Size * SignOf(Own.X), Size * SignOf(Own.Y), Size * SignOf(Own.Z));
	// Scaling alone would move the joint, so the difference is added back. With Own.X 0.8 and Size
	// 0.5, X shifts by 0.3 times the joint's X, rotated with the wings.
	const FVector Offset(
		(Own.X - Scale.X) * WingJoint.X, (Own.Y - Scale.Y) * WingJoint.Y, (Own.Z - Scale.Z) * WingJoint.Z);
	return FTransform(
		WingWorld.GetRotation(), WingWorld.GetTranslation() + WingWorld.GetRotation().RotateVector(Offset), Scale);
}
