/*
 * Reads and writes the window size and mode in the user settings ini, and applies them. The
 * getters check stored values and fall back to 1280 by 720, windowed. The "effective" variants let
 * the command line override the stored values for this run without saving them, and
 * ApplyResolutionSettings uses those. Setters change GConfig; SaveSettings flushes it to the file.
 */
#include "GameFramework/GameUserSettings.h"

#include "Core/CommandLine.h"
#include "Core/Config.h"
#include "GameFramework/GameViewportClient.h"

namespace
{
constexpr const char* Section = "/Script/Engine.GameUserSettings";

bool IsUsable(int32 Width, int32 Height)
{
	// Both limits are inclusive, and both dimensions must pass.
	return Width >= UGameUserSettings::MinDimension && Height >= UGameUserSettings::MinDimension &&
		Width <= UGameUserSettings::MaxDimension && Height <= UGameUserSettings::MaxDimension;
}
} // namespace

UGameUserSettings& UGameUserSettings::Get()
{
	static UGameUserSettings Settings;
	return Settings;
}

FIntPoint UGameUserSettings::GetScreenResolution() const
{
	int32 Width = 0;
	int32 Height = 0;
	// Both keys are needed. If one is missing the default is used without a warning, which is kept
	// for a stored pair that is out of range.
	if (GConfig->GetInt(Section, "ResolutionSizeX", Width, GGameUserSettingsIni) &&
		GConfig->GetInt(Section, "ResolutionSizeY", Height, GGameUserSettingsIni))
	{
		if (IsUsable(Width, Height))
		{
			return FIntPoint(Width, Height);
		}
		WarnUnusableSetting(GGameUserSettingsIni, Section, "ResolutionSizeX and ResolutionSizeY");
	}
	return FIntPoint(1280, 720);
}

void UGameUserSettings::SetScreenResolution(const FIntPoint& Resolution)
{
	GConfig->SetInt(Section, "ResolutionSizeX", Resolution.X, GGameUserSettingsIni);
	GConfig->SetInt(Section, "ResolutionSizeY", Resolution.Y, GGameUserSettingsIni);
}

EWindowMode UGameUserSettings::GetFullscreenMode() const
{
	int32 Mode = 0;
	if (GConfig->GetInt(Section, "FullscreenMode", Mode, GGameUserSettingsIni))
	{
		// The range is checked before the cast, so a hand-edited number cannot become a mode that
		// does not exist.
		if (Mode >= 0 && Mode <= 2)
		{
			return EWindowMode(Mode);
		}
		WarnUnusableSetting(GGameUserSettingsIni, Section, "FullscreenMode");
	}
	return EWindowMode::Windowed;
}

void UGameUserSettings::SetFullscreenMode(EWindowMode Mode)
{
	GConfig->SetInt(Section, "FullscreenMode", int32(Mode), GGameUserSettingsIni);
}

bool UGameUserSettings::SaveSettings()
{
	return GConfig->Flush(GGameUserSettingsIni);
}

FIntPoint UGameUserSettings::GetEffectiveResolution(bool bCheckForCommandLineOverrides) const
{
	FIntPoint Resolution = GetScreenResolution();
	int32 Width = 0;
	int32 Height = 0;
	const std::string& CommandLine = FCommandLine::Get();
	// The override counts only as a whole: ResX=1920 without ResY leaves the stored size
	// untouched, as does an unusable pair.
	if (bCheckForCommandLineOverrides && FParse::Value(CommandLine, "ResX=", Width) &&
		FParse::Value(CommandLine, "ResY=", Height) && IsUsable(Width, Height))
	{
		Resolution = FIntPoint(Width, Height);
	}
	return Resolution;
}

EWindowMode UGameUserSettings::GetEffectiveFullscreenMode(bool bCheckForCommandLineOverrides) const
{
	if (bCheckForCommandLineOverrides)
	{
		const std::string& CommandLine = FCommandLine::Get();
		// Tested first, so "windowed" wins when both switches are given.
		if (FParse::Param(CommandLine, "windowed"))
		{
			return EWindowMode::Windowed;
		}
		if (FParse::Param(CommandLine, "fullscreen"))
		{
			return EWindowMode::Fullscreen;
		}
	}
	return GetFullscreenMode();
}

void UGameUserSettings::ApplyResolutionSettings(UGameViewportClient* Viewport, bool bCheckForCommandLineOverrides)
{
	const FIntPoint Resolution = GetEffectiveResolution(bCheckForCommandLineOverrides);
	// An installed applier gets both size and mode, and the viewport is then left alone here.
	// Without one only the size is passed on, as the viewport call takes no mode.
	if (GetWindowApplier())
	{
		GetWindowApplier()(Resolution, GetEffectiveFullscreenMode(bCheckForCommandLineOverrides));
	}
	else if (Viewport)
	{
		Viewport->SetViewportSize(FVector2D(double(Resolution.X), double(Resolution.Y)));
	}
}

std::function<void(const FIntPoint&, EWindowMode)>& UGameUserSettings::GetWindowApplier()
{
	static std::function<void(const FIntPoint&, EWindowMode)> Applier;
	return Applier;
}
