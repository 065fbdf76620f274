#pragma once

#include "Core/Math.h"

#include <functional>

class UGameViewportClient;

// How the game's window covers the screen; the numbers are what the settings file stores.
enum class EWindowMode : uint8
{
	Fullscreen = 0,
	WindowedFullscreen = 1,
	Windowed = 2
};

// The user's screen settings: the resolution and the window mode, kept in the user-settings ini
// (section "/Script/Engine.GameUserSettings", keys "ResolutionSizeX", "ResolutionSizeY" and
// "FullscreenMode"). Missing or unusable values read as 1280 x 720, windowed.
class UGameUserSettings
{
public:
	static UGameUserSettings& Get();

	FIntPoint GetScreenResolution() const;
	void SetScreenResolution(const FIntPoint& Resolution);
	EWindowMode GetFullscreenMode() const;
	void SetFullscreenMode(EWindowMode Mode);
	// Writes the file; false when the write failed.
	bool SaveSettings();

	// What to show: the settings, or with bCheckForCommandLineOverrides "-ResX=", "-ResY=",
	// "-windowed" and "-fullscreen" over them.
	FIntPoint GetEffectiveResolution(bool bCheckForCommandLineOverrides) const;
	EWindowMode GetEffectiveFullscreenMode(bool bCheckForCommandLineOverrides) const;
	// Gives the game's window the resolution and mode (its resize then sizes the viewport); without
	// a window, sizes the viewport itself.
	void ApplyResolutionSettings(UGameViewportClient* Viewport, bool bCheckForCommandLineOverrides);
	// Installed by the platform layer while a window shows the game.
	static std::function<void(const FIntPoint&, EWindowMode)>& GetWindowApplier();

	static constexpr int32 MinDimension = 320;
	static constexpr int32 MaxDimension = 8192;
};
