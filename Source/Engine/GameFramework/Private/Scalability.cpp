/*
 * Maps coarse quality levels to console variables and reads those variables back as render
 * settings. SetQualityLevels remembers the levels and writes the matching preset values;
 * GetRenderSettings looks at the variables alone, so a value changed later at the console takes
 * effect without the remembered levels changing. Both ends limit numeric ranges, because the
 * variables can be written from elsewhere.
 */
#include "GameFramework/Scalability.h"

#include "Core/Console.h"

#include <algorithm>

namespace
{
TAutoConsoleVariable<float> CVarScreenPercentage("r.ScreenPercentage", 100.0f,
	"Percentage of the window's size at which the 3D view is drawn before it is scaled up (10 to 200).");
TAutoConsoleVariable<float> CVarViewDistanceScale(
	"r.ViewDistanceScale", 1.0f, "Scales the distance beyond which objects are no longer drawn.");
TAutoConsoleVariable<int32> CVarAntiAliasingMethod(
	"r.AntiAliasingMethod", 2, "0 none, 1 FXAA, 2 temporal anti-aliasing, 3 multisampling.");
TAutoConsoleVariable<int32> CVarPostProcessAAQuality(
	"r.PostProcessAAQuality", 4, "0 to 6: how strongly the anti-aliasing pass smooths edges (0 off).");
TAutoConsoleVariable<float> CVarTsrHistory("r.TSR.History.ScreenPercentage", 100.0f,
	"Resolution of the temporal anti-aliasing history, as a percentage of the output.");
TAutoConsoleVariable<int32> CVarShadowQuality(
	"r.ShadowQuality", 5, "0 no dynamic shadows, 1 to 5 more filtering of the shadow map's edges.");
TAutoConsoleVariable<int32> CVarShadowMaxResolution(
	"r.Shadow.MaxResolution", 2048, "Side in texels of the directional light's shadow map (128 to 4096).");

// A function-local static is built at first use, so callers in other static initialisers find it
// ready.
Scalability::FQualityLevels& CurrentLevels()
{
	static Scalability::FQualityLevels Levels;
	return Levels;
}

// Keeps a level inside the four-entry preset tables: -1 reads entry 0 and 7 reads entry 3.
int32 Level(int32 Value)
{
	return std::clamp(Value, 0, 3);
}
} // namespace

void Scalability::SetQualityLevels(const FQualityLevels& Levels)
{
	FQualityLevels& Current = CurrentLevels();
	Current = Levels;
	// The resolution is stored as limited; the other levels are remembered as given and limited
	// only when they index a table.
	Current.ResolutionQuality = std::clamp(Levels.ResolutionQuality, 10.0f, 200.0f);
	static const float ViewDistanceScales[4] = {0.4f, 0.6f, 0.8f, 1.0f};
	static const int32 AAQualities[4] = {0, 2, 3, 4};
	static const int32 ShadowQualities[4] = {0, 2, 3, 5};
	// Levels 1 and 2 share a resolution and differ in filtering: shadow level 2 sets quality 3 and
	// 1024 texels.
	static const int32 ShadowResolutions[4] = {512, 1024, 1024, 2048};
	CVarScreenPercentage->Set(Current.ResolutionQuality);
	CVarViewDistanceScale->Set(ViewDistanceScales[Level(Levels.ViewDistanceQuality)]);
	CVarPostProcessAAQuality->Set(AAQualities[Level(Levels.AntiAliasingQuality)]);
	CVarShadowQuality->Set(ShadowQualities[Level(Levels.ShadowQuality)]);
	CVarShadowMaxResolution->Set(ShadowResolutions[Level(Levels.ShadowQuality)]);
}

// Returns the levels last set, not levels worked out from the console variables.
const Scalability::FQualityLevels& Scalability::GetQualityLevels()
{
	return CurrentLevels();
}

Scalability::FRenderSettings Scalability::GetRenderSettings()
{
	FRenderSettings Settings;
	// A console value of 500 is used as 200, while the variable itself keeps 500.
	Settings.ScreenPercentage = std::clamp(CVarScreenPercentage.GetValueOnGameThread(), 10.0f, 200.0f);
	Settings.ViewDistanceScale = std::max(CVarViewDistanceScale.GetValueOnGameThread(), 0.0f);
	Settings.AntiAliasingMethod = CVarAntiAliasingMethod.GetValueOnGameThread();
	Settings.PostProcessAAQuality = std::clamp(CVarPostProcessAAQuality.GetValueOnGameThread(), 0, 6);
	Settings.ShadowQuality = std::clamp(CVarShadowQuality.GetValueOnGameThread(), 0, 5);
	Settings.ShadowMaxResolution = std::clamp(CVarShadowMaxResolution.GetValueOnGameThread(), 128, 4096);
	return Settings;
}
