#pragma once

// The three graphics presets (engine quality levels, anti-aliasing method and upscaler history in
// one step), saved in the user-settings ini and applied again at start, with the console command
// vormek.graphics; and the short list of fullscreen resolutions the options buttons step through.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <functional>
#include <string>
#include <vector>

class UGameViewportClient;

enum class EVormekGraphicsPreset : uint8
{
	Performance = 0,
	Balanced = 1,
	Quality = 2,
};

// The engine's scalability levels of one preset (0 low to 3 epic; the resolution quality is a
// percentage). The benchmark results handed with them are -1: not measured.
struct FVormekQualityLevels
{
	float ResolutionQuality = 100.0f;
	int32 ViewDistance = 2;
	int32 AntiAliasing = 2;
	int32 Shadows = 2;
	int32 GlobalIllumination = 1;
	int32 Reflections = 1;
	int32 PostProcessing = 2;
	int32 Textures = 2;
	int32 Effects = 2;
	int32 Foliage = 1;
	int32 Shading = 2;
	int32 Landscape = 2;
	float CpuBenchmarkResults = -1.0f;
	float GpuBenchmarkResults = -1.0f;

	bool operator==(const FVormekQualityLevels&) const = default;
};

namespace VormekGraphics
{
inline constexpr const char* IniSection = "Vormek.Graphics";
inline constexpr const char* IniKey = "Preset";

FVormekQualityLevels GetPresetQualityLevels(EVormekGraphicsPreset Preset);
// The levels last applied through the engine's scalability groups.
const FVormekQualityLevels& GetAppliedQualityLevels();
} // namespace VormekGraphics

// Applies a preset: quality levels, "r.AntiAliasingMethod" and "r.TSR.History.ScreenPercentage";
// with bSave also writes it to the user settings. Returns "Grafico: %s (%.0f%%)" with the label
// and the screen percentage.
std::string ApplyGraphicsPreset(EVormekGraphicsPreset Preset, bool bSave);
// At start: the saved preset (Balanced when missing or outside 0..2), applied without saving.
void LoadGraphicsPreset();
EVormekGraphicsPreset ReadSavedGraphicsPreset();
void SaveGraphicsPreset(EVormekGraphicsPreset Preset);
EVormekGraphicsPreset GetGraphicsPreset();
// "Performance", "Balanceado", "Qualidade", else "Desconhecido".
std::string GetGraphicsPresetLabel(int32 Preset);
// Applies and saves (current + Step) modulo 3 and returns the applied text.
std::string CycleGraphicsPreset(int32 Step);
// A new line of the engine's on-screen messages for 3 s, in yellow (nothing without the engine).
void ShowOnScreenMessage(const std::string& Text);
// The console command vormek.graphics, given the words typed after it; every answer is an
// on-screen message.
void HandleGraphicsCommand(const std::vector<std::string>& Args);
// Sets an existing console variable from Value formatted with "%g"; a missing one is skipped.
void SetConsoleVariableByName(const std::string& Name, double Value);

// 1024 x 768, 1280 x 720, 1366 x 768, 1600 x 900, 1920 x 1080.
const std::vector<FIntPoint>& GetSupportedResolutions();

namespace VormekGraphics
{
// The resolution button's text: the chosen entry, else the settings' screen resolution, else the
// last viewport size, else "1280x720". Sizes that are not positive both ways count as unknown.
std::string GetResolutionText(
	int32 ResolutionIndex, const FIntPoint& SettingsResolution, const FVector2D& LastViewport);
// The index after a click: from -1 the position of the current screen resolution in the list (or
// -1 when unlisted) is taken first, then one step on, wrapping after the last entry.
int32 NextResolutionIndex(int32 ResolutionIndex, const FIntPoint* CurrentScreenResolution);

// The game viewport's size is the screen resolution shown: in whole pixels; (0, 0) without a
// viewport.
FIntPoint GetScreenResolution(const UGameViewportClient* Viewport);
// Sets the engine's screen settings to the resolution, applies them (the window mode stays) and
// saves them. Nothing without a viewport or in an unattended run (the switch "unattended"); true
// when applied.
bool ApplyScreenResolution(UGameViewportClient* Viewport, const FIntPoint& Resolution);
} // namespace VormekGraphics
