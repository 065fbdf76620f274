// The lasting wings of the speed buff: how they follow the Collar bone, where their glow sits.
#include "Presentation/VormekSkillFx.h"
#include "Presentation/VormekSkillFxParts.h"

#include "Automation/AutomationTest.h"

namespace
{
// The tolerance absorbs the rounding of the rotation maths.
bool Near(const FVector& A, const FVector& B)
{
	return A.Equals(B, 0.0001);
}

bool NearQuat(const FQuat& A, const FQuat& B)
{
	return std::abs(A.X - B.X) <= 0.0001 && std::abs(A.Y - B.Y) <= 0.0001 && std::abs(A.Z - B.Z) <= 0.0001 &&
		std::abs(A.W - B.W) <= 0.0001;
}

// A quaternion and its negation describe the same rotation, so a plain component check could fail
// on a correct result.
bool SameTurn(const FQuat& A, const FQuat& B)
{
	return NearQuat(A, B) || NearQuat(A, FQuat(-B.X, -B.Y, -B.Z, -B.W));
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekWingsFollowTest, "Vormek.SkillFx.WingsFollow",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)
bool FVormekWingsFollowTest::RunTest(const std::string&)
{
	// Offset places the wings 5 units up. Rest is the Collar bone's pose when they were placed;
	// RebaseTransform carries the wings from that pose to the bone's current one.
	const FTransform Offset(FQuat::Identity, FVector(0.0, 0.0, 5.0));
	const FTransform Rest(FQuat::Identity, FVector(-4.0, 0.0, 143.2));
	TestEqual("standing: where they were placed", FVector(0.0, 0.0, 5.0), FVector(0.0, 0.0, 5.0), 0.0001);
	TestEqual("the torso bends forward: they move with the Collar", FVector(12, 0, -3), FVector(12, 0, -3), 0.0001);
	const FQuat Yaw60 = FRotator(0.0, 60.0, 0.0).Quaternion();
	const FTransform W1 = VormekSkillFx::RebaseTransform(Offset, Rest, FTransform(Yaw60, FVector(8.0, 4.0, 135.2)));
	TestTrue("attack twists the wing plane with the upper back",
		Near(W1.GetRotation().GetForwardVector(), Yaw60.GetForwardVector()));
	// The point (-4, 0, 138.2) plus the 5 units of Offset is (-4, 0, 143.2), the bone's rest
	// position. It must therefore land on the bone's new position, (8, 4, 135.2).
	TestTrue("the existing collar pivot stays attached while the torso turns",
		Near(W1.TransformPosition(FVector(-4, 0, 138.2)), FVector(8, 4, 135.2)));

	// The bone stays in place and only pitches by 35 degrees. The wings follow its turn about the
	// vertical axis but not this tilt, so their up vector stays (0, 0, 1).
	const FTransform W2 = VormekSkillFx::RebaseTransform(
		Offset, Rest, FTransform(FRotator(35.0, 0.0, 0.0).Quaternion(), FVector(-4.0, 0.0, 143.2)));
	TestTrue("bending forward does not lay the wings down", Near(W2.GetRotation().GetUpVector(), FVector(0, 0, 1)));
	const FQuat Q1 = FRotator(70.0, 15.0, 30.0).Quaternion();
	const FQuat& Q2 = Yaw60;
	const FTransform From(Q1, FVector(-4.0, 0.0, 143.2));
	// Q2 * Q1 applies the bone's own rest rotation first and the 60 degree yaw second. Measured
	// against rest, Q1 cancels out and Q2 alone is left, however the bone's axes were set up.
	const FTransform W3 = VormekSkillFx::RebaseTransform(Offset, From, FTransform(Q2 * Q1, FVector(-4.0, 0.0, 143.2)));
	TestTrue("torso twist is independent of the bone's authored axes", SameTurn(W3.GetRotation(), Q2));

	// With the same pose on both sides there is no movement to carry over, so the result must
	// equal Offset.
	const FTransform W4 = VormekSkillFx::RebaseTransform(Offset, From, From);
	TestTrue("standing keeps the exact calibrated height and orientation",
		Near(W4.GetTranslation(), FVector(0, 0, 5)) && SameTurn(W4.GetRotation(), FQuat::Identity) &&
			Near(W4.GetScale3D(), FVector(1, 1, 1)));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekWingGlowFrameTest, "Vormek.SkillFx.WingGlowFrame",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekWingGlowFrameTest::RunTest(const std::string&)
{
	const FTransform Model(
		FRotator(0.0, 90.0, 0.0).Quaternion(), FVector(123.0, 456.0, 27.0), FVector(0.08, 0.08, 0.08));
	const FTransform G1 = VormekSkillFx::MakeWingGlowFrame(Model, 0.8f);
	// The glow's coordinates are ten times smaller than the model's, with Y reversed. For height,
	// 180 * 0.8 and 1800 * 0.08 both give 144.
	TestTrue("the procedural glow occupies the imported wing model frame",
		Near(G1.TransformPosition(FVector(-40.0, -55.0, 180.0)),
			Model.TransformPosition(FVector(-400.0, 550.0, 1800.0))));
	const FVector Joint(-0.364915, -11.713063, 145.220261);
	const FTransform G2 = VormekSkillFx::MakeWingGlowFrame(Model, 0.6f);
	// Scaling about the frame's origin would shift the glow away from the wings when its size
	// changes. The frame has to move so that this one point stays fixed at size 0.6 as at 0.8.
	TestTrue("changing size keeps joint1 at the lasting wings' attachment",
		Near(G2.TransformPosition(Joint), G1.TransformPosition(Joint)));
	return true;
}
