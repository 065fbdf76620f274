#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "GameFramework/GameUserSettings.h"

#include <functional>
#include <memory>
#include <string>

class FCanvasFrameCache;
struct SDL_Window;

struct FWindowDesc
{
	std::string Title = "Ulmarith";
	FIntPoint Size = FIntPoint(1280, 720);
	EWindowMode Mode = EWindowMode::Windowed;
	// A window that an OpenGL context can be made on (SDL_WINDOW_OPENGL). The context, and the
	// present step that swaps it, belong to whoever draws with it; PrepareOpenGL runs once SDL's
	// video is up and before the window is made (where the GL attributes are set).
	bool bOpenGL = false;
	std::function<void()> PrepareOpenGL;
};

class FPlatformWindow;

// Draws a frame's canvas items and puts the frame on the window, once per frame that changed (and
// again when the window was uncovered). A drawing back end installs its own; the default draws
// the items with the software rasteriser and copies the image into the window's surface, without
// a GPU.
class IFramePresenter
{
public:
	virtual ~IFramePresenter() = default;
	// Frame holds the last frame's items; bChanged says that they differ from those presented
	// before. False when the frame could not be shown.
	virtual bool Present(FPlatformWindow& Window, const FCanvasFrameCache& Frame, bool bChanged) = 0;
	// True when presenting waits for the display's refresh, so the frame loop need not pace itself.
	virtual bool IsVSynced() const { return false; }
	// True when every frame must be presented, changed or not (a 3D view under the frame).
	virtual bool PresentsEveryFrame() const { return false; }
};

std::unique_ptr<IFramePresenter> CreateSurfacePresenter();

// One window of SDL's video (started by the first window and stopped with the last). Sizes are
// pixels of what is drawn.
class FPlatformWindow
{
public:
	// Null, with one line in OutError that says why, when no display can be opened or SDL refuses
	// the window. The window starts with the surface presenter.
	static std::unique_ptr<FPlatformWindow> Open(const FWindowDesc& Desc, std::string& OutError);
	~FPlatformWindow();
	FPlatformWindow(const FPlatformWindow&) = delete;
	FPlatformWindow& operator=(const FPlatformWindow&) = delete;

	SDL_Window* GetSdlWindow() const { return Window; }
	uint32 GetWindowId() const;
	FIntPoint GetSize() const;
	EWindowMode GetMode() const { return Mode; }
	bool IsOpenGL() const { return bOpenGL; }
	bool IsFullscreen() const { return Mode != EWindowMode::Windowed; }
	// The resolution and mode of the user settings: a windowed window takes the size, full screen
	// takes it as its display mode, windowed full screen covers the desktop.
	void Apply(const FIntPoint& Size, EWindowMode NewMode);

	void SetPresenter(std::unique_ptr<IFramePresenter> NewPresenter);
	IFramePresenter& GetPresenter() const { return *Presenter; }
	bool Present(const FCanvasFrameCache& Frame, bool bChanged) { return Presenter->Present(*this, Frame, bChanged); }

private:
	FPlatformWindow() = default;

	SDL_Window* Window = nullptr;
	EWindowMode Mode = EWindowMode::Windowed;
	bool bOpenGL = false;
	std::unique_ptr<IFramePresenter> Presenter;
};
