#pragma once

#include "Core/CoreTypes.h"

#include <memory>
#include <string>

struct SDL_Window;

// An OpenGL 3.3 core context, current on the thread that made it. Either headless (EGL on Mesa's
// surfaceless platform, else a small pbuffer; llvmpipe where there is no GPU), for tests,
// benchmarks and off-screen frames, or the context of an SDL window, which presents frames.
class FGLContext
{
public:
	~FGLContext();
	FGLContext(const FGLContext&) = delete;
	FGLContext& operator=(const FGLContext&) = delete;

	// Null, with one log line saying why, when no such context can be made here.
	static std::unique_ptr<FGLContext> CreateHeadless();
	// The window must have been made with SDL_WINDOW_OPENGL after SetWindowAttributes.
	static std::unique_ptr<FGLContext> CreateForWindow(SDL_Window* Window, bool bVsync);
	// The SDL attributes a GL window needs; call before SDL_CreateWindow.
	static void SetWindowAttributes();

	bool MakeCurrent();
	// Shows the frame drawn into the default framebuffer (windows only).
	void Present();
	// Waits until every command given so far has run (for timings).
	void Finish();
	bool IsHeadless() const { return Window == nullptr; }
	// "llvmpipe (LLVM ...)" and the like.
	const std::string& GetRendererName() const { return RendererName; }

private:
	FGLContext() = default;
	bool FinishSetup();

	SDL_Window* Window = nullptr;
	void* SdlContext = nullptr;
	void* EglDisplay = nullptr;
	void* EglContext = nullptr;
	void* EglSurface = nullptr;
	std::string RendererName;
};
