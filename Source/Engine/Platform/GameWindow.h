#pragma once

#include "Core/CoreTypes.h"
#include "Input/InputCoreTypes.h"
#include "Platform/PlatformWindow.h"
#include "Platform/ViewportConsole.h"

#include <memory>
#include <set>
#include <string>

class FCanvasFrameCache;
struct SDL_Cursor;
class UCanvas;
class UGameViewportClient;

// The window of one game viewport: it opens at the user settings' resolution and window mode,
// gives the viewport its size (again on every resize), turns the window's events into the
// engine's input (the console first, then FSlateApplication's Process*Event, which pass to the
// viewport client what no widget takes; mouse movement and the wheel go to the viewport client's
// InputAxis and InputKey), shows the first local player's cursor and input mode (a hidden cursor
// is mouse look, the lock of the mode's lock behaviour, the cursor hidden during a capture when the
// mode says so), draws the on-screen messages and the console over the frame and presents it.
// Closing the window runs the console's "quit".
class FGameWindow
{
public:
	// Null with one line in OutError when no window could be opened. Desc gives the OpenGL wishes;
	// its size and mode come from the user settings (and the command line).
	static std::unique_ptr<FGameWindow> Open(UGameViewportClient& Viewport, FWindowDesc Desc, std::string& OutError);
	~FGameWindow();

	// Hands every pending event on; once per frame before the engine ticks.
	void PumpEvents();
	// What the frame's canvas gets after the viewport drew: the engine's on-screen messages and
	// the console line.
	void DrawOverlays(UCanvas& Canvas);
	// Shows the frame (the cache's last one) when it changed since the last one, the window needs
	// it again or the presenter draws every frame.
	void Present(const FCanvasFrameCache& Frame, bool bChanged);
	bool IsVSynced() const { return Window->GetPresenter().IsVSynced(); }

	FPlatformWindow& GetWindow() const { return *Window; }
	FViewportConsole& GetConsole() { return Console; }

	// The engine's key for an SDL key code (layout-dependent) and scan code (for the key left of
	// 1, which opens the console on every layout); EKeys::Invalid for keys the engine has none for.
	static FKey TranslateKey(int32 KeyCode, int32 ScanCode);
	static FKey TranslateMouseButton(int32 Button);

private:
	FGameWindow(UGameViewportClient& InViewport, std::unique_ptr<FPlatformWindow> InWindow);
	void HandleEvent(const union SDL_Event& Event);
	void HandleKey(const struct SDL_KeyboardEvent& Event);
	void SyncViewportSize();
	void UpdateCursor();
	void ReleaseHeldButtons();

	UGameViewportClient& Viewport;
	std::unique_ptr<FPlatformWindow> Window;
	FViewportConsole Console;
	// The keys and mouse buttons whose press went on and whose release has not come yet.
	std::set<FKey> HeldKeys;
	std::set<FKey> HeldButtons;
	bool bSwallowText = false;
	bool bNeedsPresent = true;
	bool bRelativeMouse = false;
	SDL_Cursor* SystemCursors[4] = {};
};
