/*
 * Applies graphics presets to the engine and handles the choice of screen resolution. The preset
 * calls, whether from start-up, cycling or the console command, all end in ApplyGraphicsPreset,
 * which records the preset and its levels, hands them to the scalability system, sets two console
 * variables and saves on request. The resolution functions work on indices into one fixed list,
 * with -1 standing for no chosen entry.
 */
#include "Presentation/VormekGraphics.h"

#include "Core/CommandLine.h"
#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/Scalability.h"

#include <cmath>

namespace
{
EVormekGraphicsPreset CurrentGraphicsPreset = EVormekGraphicsPreset::Balanced;

// Holds the struct's defaults, which equal the Balanced levels, until the first preset is applied.
FVormekQualityLevels& AppliedLevels()
{
	static FVormekQualityLevels Levels;
	return Levels;
}

EVormekGraphicsPreset Step(int32 By)
{
	// The remainder keeps the sign in C++: one step back from Performance gives -1, and adding 3
	// makes it 2, Quality. The remainder lies between -2 and 2, so one addition is enough.
	int32 Next = (int32(CurrentGraphicsPreset) + By) % 3;
	if (Next < 0)
	{
		Next += 3;
	}
	return EVormekGraphicsPreset(Next);
}
} // namespace

void ShowOnScreenMessage(const std::string& Text)
{
	if (GEngine != nullptr)
	{
		// This key makes the engine add a line instead of replacing an earlier one.
		GEngine->AddOnScreenDebugMessage(uint64(-1), 3.0f, FColor::Yellow, Text);
	}
}

FVormekQualityLevels VormekGraphics::GetPresetQualityLevels(EVormekGraphicsPreset Preset)
{
	FVormekQualityLevels Levels;
	switch (Preset)
	{
		case EVormekGraphicsPreset::Performance:
			// The values follow the member order of FVormekQualityLevels, so reordering the struct
			// changes their meaning without an error. The two benchmark results are left out and
			// keep their -1.
			Levels = {66.662f, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
			break;
		case EVormekGraphicsPreset::Quality:
			Levels = {100.0f, 3, 3, 3, 2, 2, 3, 3, 3, 2, 3, 3};
			break;
		// Serves Balanced and any value outside the enum.
		default:
			Levels = {100.0f, 2, 2, 2, 1, 1, 2, 2, 2, 1, 2, 2};
			break;
	}
	return Levels;
}

const FVormekQualityLevels& VormekGraphics::GetAppliedQualityLevels()
{
	return AppliedLevels();
}

void SetConsoleVariableByName(const std::string& Name, double Value)
{
	if (IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name))
	{
		Variable->Set(Printf("%g", Value));
	}
}

std::string ApplyGraphicsPreset(EVormekGraphicsPreset Preset, bool bSave)
{
	CurrentGraphicsPreset = Preset;
	const FVormekQualityLevels Levels = VormekGraphics::GetPresetQualityLevels(Preset);
	AppliedLevels() = Levels;
	Scalability::FQualityLevels Engine;
	Engine.ResolutionQuality = Levels.ResolutionQuality;
	Engine.ViewDistanceQuality = Levels.ViewDistance;
	Engine.AntiAliasingQuality = Levels.AntiAliasing;
	Engine.ShadowQuality = Levels.Shadows;
	Engine.GlobalIlluminationQuality = Levels.GlobalIllumination;
	Engine.ReflectionQuality = Levels.Reflections;
	Engine.PostProcessQuality = Levels.PostProcessing;
	Engine.TextureQuality = Levels.Textures;
	Engine.EffectsQuality = Levels.Effects;
	Engine.FoliageQuality = Levels.Foliage;
	Engine.ShadingQuality = Levels.Shading;
	Engine.LandscapeQuality = Levels.Landscape;
	Engine.CpuBenchmarkResults = Levels.CpuBenchmarkResults;
	Engine.GpuBenchmarkResults = Levels.GpuBenchmarkResults;
	Scalability::SetQualityLevels(Engine);
	SetConsoleVariableByName("r.AntiAliasingMethod", Preset == EVormekGraphicsPreset::Performance ? 1.0 : 2.0);
	SetConsoleVariableByName("r.TSR.History.ScreenPercentage", 100.0);
	if (bSave)
	{
		SaveGraphicsPreset(Preset);
	}
	// The percentage is read back from the engine instead of taken from Levels, so the text shows
	// the value in force; 66.662 prints as 67%.
	const IConsoleVariable* ScreenPercentage = IConsoleManager::Get().FindConsoleVariable("r.ScreenPercentage");
	return Printf("Grafico: %s (%.0f%%)", GetGraphicsPresetLabel(int32(Preset)),
		ScreenPercentage != nullptr ? double(ScreenPercentage->GetFloat()) : 100.0);
}

EVormekGraphicsPreset ReadSavedGraphicsPreset()
{
	int32 Value = 1;
	if (!GConfig->GetInt(VormekGraphics::IniSection, VormekGraphics::IniKey, Value, GGameUserSettingsIni))
	{
		// A missing key falls back silently, while a number outside the range is also reported.
		// The range check has to come before the cast, or a stored 7 would become a preset without
		// a name.
		Value = 1;
	}
	else if (Value < 0 || Value > 2)
	{
		WarnUnusableSetting(GGameUserSettingsIni, VormekGraphics::IniSection, VormekGraphics::IniKey);
		Value = 1;
	}
	return EVormekGraphicsPreset(Value);
}

void LoadGraphicsPreset()
{
	// Without saving, an unusable value stays in the ini until a preset is applied with saving.
	ApplyGraphicsPreset(ReadSavedGraphicsPreset(), false);
}

void SaveGraphicsPreset(EVormekGraphicsPreset Preset)
{
	GConfig->SetInt(VormekGraphics::IniSection, VormekGraphics::IniKey, int32(Preset), GGameUserSettingsIni);
	// SetInt changes the config in memory; the flush writes it to disk at once.
	GConfig->Flush(GGameUserSettingsIni);
}

EVormekGraphicsPreset GetGraphicsPreset()
{
	return CurrentGraphicsPreset;
}

std::string GetGraphicsPresetLabel(int32 Preset)
{
	switch (Preset)
	{
		case 0:
			return "Performance";
		case 1:
			return "Balanceado";
		case 2:
			return "Qualidade";
		default:
			return "Desconhecido";
	}
}

std::string CycleGraphicsPreset(int32 StepBy)
{
	// Stepping on from Quality gives (2 + 1) % 3 = 0, Performance.
	return ApplyGraphicsPreset(Step(StepBy), true);
}

void HandleGraphicsCommand(const std::vector<std::string>& Args)
{
	// Without a word the command only reports the current preset. Otherwise the first word alone
	// decides and further words are ignored.
	if (Args.empty())
	{
		ShowOnScreenMessage(
			Printf("Grafico: %s (PageUp/PageDown troca)", GetGraphicsPresetLabel(int32(CurrentGraphicsPreset))));
		return;
	}
	if (Str::Equals(Args[0], "next"))
	{
		ShowOnScreenMessage(CycleGraphicsPreset(1));
		return;
	}
	if (Str::Equals(Args[0], "prev"))
	{
		ShowOnScreenMessage(CycleGraphicsPreset(-1));
		return;
	}
	const int32 Preset = Str::Atoi(Args[0]);
	if (Preset >= 0 && Preset <= 2)
	{
		ShowOnScreenMessage(ApplyGraphicsPreset(EVormekGraphicsPreset(Preset), true));
		return;
	}
	ShowOnScreenMessage("Uso: vormek.graphics [0=Performance 1=Balanced 2=Quality | next | prev]");
}

const std::vector<FIntPoint>& GetSupportedResolutions()
{
	// The order is the one NextResolutionIndex steps through. Callers hold positions in this list,
	// so inserting an entry changes what a held index means.
	static const std::vector<FIntPoint> Resolutions = {
		FIntPoint(1024, 768), FIntPoint(1280, 720), FIntPoint(1366, 768), FIntPoint(1600, 900), FIntPoint(1920, 1080)};
	return Resolutions;
}

std::string VormekGraphics::GetResolutionText(
	int32 ResolutionIndex, const FIntPoint& SettingsResolution, const FVector2D& LastViewport)
{
	const std::vector<FIntPoint>& Resolutions = GetSupportedResolutions();
	// Each source is used only if the one before has nothing usable: index -1, settings of 0 x 0
	// and a viewport of 1365.7 x 768.0 give "1366x768".
	if (ResolutionIndex >= 0 && ResolutionIndex < int32(Resolutions.size()))
	{
		return Printf("%dx%d", Resolutions[ResolutionIndex].X, Resolutions[ResolutionIndex].Y);
	}
	if (SettingsResolution.X > 0 && SettingsResolution.Y > 0)
	{
		return Printf("%dx%d", SettingsResolution.X, SettingsResolution.Y);
	}
	if (LastViewport.X > 0.0 && LastViewport.Y > 0.0)
	{
		return Printf("%.0fx%.0f", LastViewport.X, LastViewport.Y);
	}
	return "1280x720";
}

int32 VormekGraphics::NextResolutionIndex(int32 ResolutionIndex, const FIntPoint* CurrentScreenResolution)
{
	const std::vector<FIntPoint>& Resolutions = GetSupportedResolutions();
	const int32 Count = int32(Resolutions.size());
	// With -1 and a current 1366 x 768 the search finds index 2, so the click leads to 3, 1600 x
	// 900. An unlisted size stays at -1 and leads to 0.
	if (ResolutionIndex == -1 && CurrentScreenResolution != nullptr)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Resolutions[Index] == *CurrentScreenResolution)
			{
				ResolutionIndex = Index;
				break;
			}
		}
	}
	// An index outside the list starts again from the first entry, like an unlisted size.
	if (ResolutionIndex < -1 || ResolutionIndex >= Count)
	{
		ResolutionIndex = -1;
	}
	return (ResolutionIndex + 1) % Count;
}

FIntPoint VormekGraphics::GetScreenResolution(const UGameViewportClient* Viewport)
{
	if (Viewport == nullptr)
	{
		return FIntPoint(0, 0);
	}
	const FVector2D Size = Viewport->GetViewportSizeVector();
	// Rounding instead of cutting turns 1919.6 into 1920; NextResolutionIndex compares sizes
	// exactly and would otherwise miss the entry.
	return FIntPoint(int32(std::lround(Size.X)), int32(std::lround(Size.Y)));
}

bool VormekGraphics::ApplyScreenResolution(UGameViewportClient* Viewport, const FIntPoint& Resolution)
{
	if (Viewport == nullptr || FParse::Param(FCommandLine::Get(), "unattended"))
	{
		return false;
	}
	UGameUserSettings& Settings = UGameUserSettings::Get();
	// The size has to be set first, since applying and saving both work on the stored settings.
	Settings.SetScreenResolution(Resolution);
	Settings.ApplyResolutionSettings(Viewport, false);
	Settings.SaveSettings();
	return true;
}
