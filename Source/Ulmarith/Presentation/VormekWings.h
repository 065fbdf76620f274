#pragma once

// The numbers of the wings that skill 3121's speed buff shows on a character's back: the wing
// model by level, the lift above the collar bone, the wing components' height, and the frame in
// which effect parts drawn on the wings are placed. The wing actor itself builds on these.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string>

struct FVormekWingLook
{
	std::string Model;
	// Effect texture under "Characters/Fx".
	std::string Texture;
	// Scale of the wing components.
	float Scale = 0.0f;
	// Height of the model's root above its joint, centimetres.
	float BaseHeight = 0.0f;

	bool operator==(const FVormekWingLook&) const = default;
};

namespace VormekWings
{
constexpr int32 WingSkillId = 3121;
// Root height when the rig has no "Collar" bone.
constexpr float RootHeightWithoutCollar = 145.2f;
// Yaw of both wing components, degrees.
constexpr float WingYaw = 180.0f;

FVormekWingLook GetWingLook(int32 Level);
// "/Game/Generated/Fx/SK_FX_<Model>/SK_FX_<Model>.SK_FX_<Model>" and the same for its clip.
std::string GetWingMeshPath(const std::string& Model);
std::string GetWingClipPath(const std::string& Model);
// 5 cm, or "VORMEK_WING_LIFT" read as a decimal number when it is set and not empty.
float GetWingLift();
// The collar height plus the lift with a "Collar" bone, else the fixed root height.
float GetWingRootHeight(bool bHasCollar, float CollarHeight, float Lift);
// The wing model's own frame for a part of that size, given the wing component's world
// transform: ten times the component's scale with Y turned over, keeping the model's joint where
// the wings have it whatever the size.
FTransform ComputeWingFrame(const FTransform& WingWorld, float Size);
} // namespace VormekWings
