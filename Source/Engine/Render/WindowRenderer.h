#pragma once

#include "Canvas/CanvasRecorder.h"
#include "Platform/PlatformWindow.h"

#include <memory>
#include <string>

class FGLCanvasRenderer;
class FGLContext;
class FSceneRenderer;
class UGameViewportClient;
class UWorld;

// The 3D view of a window made with OpenGL: its context, the renderer, the HUD's GPU canvas, and
// one step that draws the world from its first player's view, lays the HUD over it and shows the
// frame.
class FWindowRenderer
{
public:
	// Null, with the reason in OutError, when the window has no OpenGL 3.3 context or the shaders
	// do not build; the window then keeps its software presenter.
	static std::unique_ptr<FWindowRenderer> Create(FPlatformWindow& Window, bool bVsync, std::string& OutError);
	~FWindowRenderer();

	// The world (a black frame without one or without a player) at the window's size, the HUD's
	// last frame over it when given; its items are drawn again only when bHudChanged (or the
	// canvas has not drawn that size yet).
	void DrawAndPresent(UWorld* World, const FCanvasFrameCache* Hud = nullptr, bool bHudChanged = false);
	FSceneRenderer& GetRenderer() const { return *Renderer; }

private:
	FWindowRenderer() = default;

	FPlatformWindow* Window = nullptr;
	std::unique_ptr<FGLContext> Context;
	std::unique_ptr<FSceneRenderer> Renderer;
	std::unique_ptr<FGLCanvasRenderer> Canvas;
	FIntPoint CanvasSize;
};

// The client's presenter on a GL window: every frame is the 3D view of the viewport's world under
// the frame's canvas items (the HUD), drawn by the GPU canvas over a transparent clear. The "shot"
// command then saves the composed frame.
std::unique_ptr<IFramePresenter> CreateGLFramePresenter(
	std::unique_ptr<FWindowRenderer> Renderer, UGameViewportClient& Viewport);

// The offline world's window: its 3D view from the player's (QA) camera, without a HUD. Opened
// only where a display is named (DISPLAY or WAYLAND_DISPLAY); null otherwise, with the reason in
// OutError (empty when there is simply no display). Where the renderer cannot be built (a shader
// that does not compile) the window stays and shows the engine's on-screen messages, which say so.
class FWorldWindow
{
public:
	static std::unique_ptr<FWorldWindow> Open(std::string& OutError);
	~FWorldWindow();

	// Handles the window's events; false once it was closed.
	bool PumpEvents();
	void Draw(UWorld* World);

private:
	FWorldWindow() = default;

	std::unique_ptr<FPlatformWindow> Window;
	// None when the renderer cannot be built: the window then shows the on-screen messages.
	std::unique_ptr<FWindowRenderer> Renderer;
	FCanvasFrameCache Frames;
};
