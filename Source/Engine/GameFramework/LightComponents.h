/*
 * Scene components that hold the settings of lights and height fog in public fields. The setters
 * only store their argument, with no clamping and no change signal, so a reader has to fetch the
 * current value from the component, and writing a field directly does the same as its setter.
 */
#pragma once

#include "GameFramework/SceneComponent.h"

#include <array>

class UTextureCube;

// Light and fog settings as values; nothing is rendered.
class ULightComponentBase : public USceneComponent
{
	DECLARE_CLASS(ULightComponentBase, USceneComponent)

public:
	float Intensity = 1.0f;
	FLinearColor LightColor = FLinearColor::White;
	bool bCastShadows = true;
	std::array<bool, 3> LightingChannels{true, false, false};
	// Which of several overlapping directional lights forward shading prefers.
	int32 ForwardShadingPriority = 0;

	void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }
	void SetLightColor(const FLinearColor& NewColor) { LightColor = NewColor; }
	void SetCastShadows(bool bNewValue) { bCastShadows = bNewValue; }
	// Replaces all three flags, so a caller changing one passes the others as they are: (true,
	// true, false) adds channel 1 to the default.
	void SetLightingChannels(bool bChannel0, bool bChannel1, bool bChannel2)
	{
		LightingChannels = {bChannel0, bChannel1, bChannel2};
	}
};

class UDirectionalLightComponent : public ULightComponentBase
{
	DECLARE_CLASS(UDirectionalLightComponent, ULightComponentBase)
};

class UPointLightComponent : public ULightComponentBase
{
	DECLARE_CLASS(UPointLightComponent, ULightComponentBase)

public:
	float AttenuationRadius = 1000.0f;
	float SourceRadius = 0.0f;
	void SetAttenuationRadius(float Radius) { AttenuationRadius = Radius; }
};

class USkyLightComponent : public ULightComponentBase
{
	DECLARE_CLASS(USkyLightComponent, ULightComponentBase)

public:
	UTextureCube* Cubemap = nullptr;
	bool bRealTimeCapture = false;
	bool bLowerHemisphereIsBlack = true;
	// Leaves bRealTimeCapture as it was; null is stored too, so readers of Cubemap must allow for
	// it.
	void SetCubemap(UTextureCube* NewCubemap) { Cubemap = NewCubemap; }
};

// Not a ULightComponentBase, so a cast or search for lights by that base does not find the fog.
class UExponentialHeightFogComponent : public USceneComponent
{
	DECLARE_CLASS(UExponentialHeightFogComponent, USceneComponent)

public:
	float FogDensity = 0.02f;
	float FogHeightFalloff = 0.2f;
	FLinearColor FogInscatteringColor = FLinearColor(0.447f, 0.638f, 1.0f);
	float StartDistance = 0.0f;
	// 0: no cut-off.
	float FogCutoffDistance = 0.0f;
	void SetFogDensity(float Value) { FogDensity = Value; }
	void SetFogInscatteringColor(const FLinearColor& Value) { FogInscatteringColor = Value; }
};
