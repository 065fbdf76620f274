#pragma once

#include "GameFramework/SceneComponent.h"

// A boom that keeps its child (the camera) TargetArmLength behind its own origin, along its
// (or the owner's control) rotation. Its "SpringEndpoint" socket is where the child sits.
class USpringArmComponent : public USceneComponent
{
	DECLARE_CLASS(USpringArmComponent, USceneComponent)

public:
	static const FName SocketName;

	float TargetArmLength = 300.0f;
	FVector SocketOffset;
	FVector TargetOffset;
	bool bUsePawnControlRotation = false;
	bool bInheritPitch = true;
	bool bInheritYaw = true;
	bool bInheritRoll = true;
	bool bDoCollisionTest = true;
	float ProbeSize = 12.0f;
	bool bEnableCameraLag = false;
	float CameraLagSpeed = 10.0f;

	// The rotation of the boom: the owner's control rotation when bUsePawnControlRotation.
	FRotator GetTargetRotation() const;
	bool DoesSocketExist(FName InSocketName) const override;
	FTransform GetSocketTransform(FName InSocketName) const override;
};

struct FPostProcessSettings
{
	bool bOverride_AutoExposureMethod = false;
	uint8 AutoExposureMethod = 0;
	bool bOverride_AutoExposureBias = false;
	float AutoExposureBias = 0.0f;
	bool bOverride_AutoExposureApplyPhysicalCameraExposure = false;
	bool AutoExposureApplyPhysicalCameraExposure = true;
	bool bOverride_BloomIntensity = false;
	float BloomIntensity = 0.675f;
};

// The manual auto-exposure method of FPostProcessSettings::AutoExposureMethod.
inline constexpr uint8 AEM_Manual = 2;

class UCameraComponent : public USceneComponent
{
	DECLARE_CLASS(UCameraComponent, USceneComponent)

public:
	float FieldOfView = 90.0f;
	float AspectRatio = 1.777778f;
	bool bUsePawnControlRotation = false;
	bool bConstrainAspectRatio = false;
	FPostProcessSettings PostProcessSettings;
	float PostProcessBlendWeight = 1.0f;

	void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }
};
