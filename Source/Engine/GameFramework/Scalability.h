#pragma once

#include "Core/CoreTypes.h"

// The engine's quality groups: each level (0 low to 3 epic; the resolution quality a percentage)
// sets the rendering console variables behind it, which the renderer reads every frame:
// "r.ScreenPercentage", "r.ViewDistanceScale", "r.PostProcessAAQuality", "r.ShadowQuality" and
// "r.Shadow.MaxResolution". "r.AntiAliasingMethod" (0 none, 1 FXAA, 2 temporal, 3 multisample)
// and "r.TSR.History.ScreenPercentage" are set on their own.
namespace Scalability
{
struct FQualityLevels
{
	float ResolutionQuality = 100.0f;
	int32 ViewDistanceQuality = 3;
	int32 AntiAliasingQuality = 3;
	int32 ShadowQuality = 3;
	int32 GlobalIlluminationQuality = 3;
	int32 ReflectionQuality = 3;
	int32 PostProcessQuality = 3;
	int32 TextureQuality = 3;
	int32 EffectsQuality = 3;
	int32 FoliageQuality = 3;
	int32 ShadingQuality = 3;
	int32 LandscapeQuality = 3;
	float CpuBenchmarkResults = -1.0f;
	float GpuBenchmarkResults = -1.0f;
};

// Levels outside 0..3 are clamped, the resolution quality to 10..200.
void SetQualityLevels(const FQualityLevels& Levels);
const FQualityLevels& GetQualityLevels();

// What the renderer reads of those variables, in one call per frame.
struct FRenderSettings
{
	float ScreenPercentage = 100.0f;
	float ViewDistanceScale = 1.0f;
	int32 AntiAliasingMethod = 2;
	int32 PostProcessAAQuality = 4;
	int32 ShadowQuality = 5;
	int32 ShadowMaxResolution = 2048;
};
FRenderSettings GetRenderSettings();
} // namespace Scalability
