#include "Platform/PlatformWindow.h"

#include "Canvas/SoftwareCanvas.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Draws the frame with the software rasteriser when it changed and copies it into the window's
// own surface; SDL makes it match the window after a resize.
class FSurfacePresenter final : public IFramePresenter
{
public:
	bool Present(FPlatformWindow& Window, const FCanvasFrameCache& Items, bool bChanged) override
	{
		if (bChanged || Canvas.GetImage().IsEmpty())
		{
			Canvas.DrawFrame(Items);
		}
		const FRgbaImage& Frame = Canvas.GetImage();
		SDL_Surface* Surface = SDL_GetWindowSurface(Window.GetSdlWindow());
		if (!Surface || Frame.IsEmpty())
		{
			return false;
		}
		const int32 Width = std::min(Frame.Width, Surface->w);
		const int32 Height = std::min(Frame.Height, Surface->h);
		if (Width < Surface->w || Height < Surface->h)
		{
			// A frame drawn before the resize reached the viewport: the rest stays black.
			SDL_FillRect(Surface, nullptr, 0);
		}
		if (SDL_MUSTLOCK(Surface) && SDL_LockSurface(Surface) != 0)
		{
			return false;
		}
		const int Converted = SDL_ConvertPixels(Width, Height, SDL_PIXELFORMAT_RGBA32, Frame.Pixels.data(),
			Frame.Width * 4, Surface->format->format, Surface->pixels, Surface->pitch);
		if (SDL_MUSTLOCK(Surface))
		{
			SDL_UnlockSurface(Surface);
		}
		return Converted == 0 && SDL_UpdateWindowSurface(Window.GetSdlWindow()) == 0;
	}

private:
	FSoftwareCanvasRenderer Canvas;
};

uint32 ModeFlags(EWindowMode Mode)
{
	switch (Mode)
	{
		case EWindowMode::Fullscreen:
			return SDL_WINDOW_FULLSCREEN;
		case EWindowMode::WindowedFullscreen:
			return SDL_WINDOW_FULLSCREEN_DESKTOP;
		case EWindowMode::Windowed:
			break;
	}
	return 0;
}

// Full screen shows the resolution as the display's mode: the nearest one the display offers.
void SetFullscreenDisplayMode(SDL_Window* Window, const FIntPoint& Size)
{
	SDL_DisplayMode Wanted{};
	Wanted.w = Size.X;
	Wanted.h = Size.Y;
	SDL_DisplayMode Closest{};
	const int Display = std::max(SDL_GetWindowDisplayIndex(Window), 0);
	if (SDL_GetClosestDisplayMode(Display, &Wanted, &Closest))
	{
		SDL_SetWindowDisplayMode(Window, &Closest);
	}
}
} // namespace

std::unique_ptr<IFramePresenter> CreateSurfacePresenter()
{
	return std::make_unique<FSurfacePresenter>();
}

std::unique_ptr<FPlatformWindow> FPlatformWindow::Open(const FWindowDesc& Desc, std::string& OutError)
{
	// The launch code handles SIGINT and SIGTERM itself.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	// The window's surface is plain memory the X server reads, never a hidden GL context of SDL's.
	SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	// Compositing desktops keep compositing while the game runs in a window.
	SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
	// An X session without Wayland goes straight to X (no Wayland probe that prints its own error).
	const char* Wayland = std::getenv("WAYLAND_DISPLAY");
	if (!std::getenv("SDL_VIDEODRIVER") && (!Wayland || !*Wayland) && std::getenv("DISPLAY"))
	{
		SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
	}
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		OutError = SDL_GetError();
		return nullptr;
	}
	// SDL's stand-in drivers draw for nobody: without a display the client says so, unless asked
	// for one by name.
	const std::string Driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
	if ((Driver == "offscreen" || Driver == "dummy") && !std::getenv("SDL_VIDEODRIVER"))
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		OutError = "no display: neither DISPLAY nor WAYLAND_DISPLAY names one that can be opened";
		return nullptr;
	}
	uint32 Flags = ModeFlags(Desc.Mode) | SDL_WINDOW_RESIZABLE;
	if (Desc.bOpenGL)
	{
		Flags |= SDL_WINDOW_OPENGL;
		if (Desc.PrepareOpenGL)
		{
			Desc.PrepareOpenGL();
		}
	}
	SDL_Window* Window = SDL_CreateWindow(Desc.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
		std::max(Desc.Size.X, 1), std::max(Desc.Size.Y, 1), Flags);
	if (!Window)
	{
		OutError = SDL_GetError();
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return nullptr;
	}
	std::unique_ptr<FPlatformWindow> Result(new FPlatformWindow());
	Result->Window = Window;
	Result->Mode = Desc.Mode;
	Result->bOpenGL = Desc.bOpenGL;
	Result->Presenter = CreateSurfacePresenter();
	if (Desc.Mode == EWindowMode::Fullscreen)
	{
		SetFullscreenDisplayMode(Window, Desc.Size);
	}
	return Result;
}

FPlatformWindow::~FPlatformWindow()
{
	Presenter.reset();
	if (Window)
	{
		SDL_DestroyWindow(Window);
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}
}

uint32 FPlatformWindow::GetWindowId() const
{
	return SDL_GetWindowID(Window);
}

FIntPoint FPlatformWindow::GetSize() const
{
	int Width = 0;
	int Height = 0;
	SDL_GetWindowSize(Window, &Width, &Height);
	return FIntPoint(Width, Height);
}

void FPlatformWindow::Apply(const FIntPoint& Size, EWindowMode NewMode)
{
	if (NewMode == EWindowMode::Fullscreen)
	{
		SetFullscreenDisplayMode(Window, Size);
	}
	if (NewMode != Mode)
	{
		SDL_SetWindowFullscreen(Window, ModeFlags(NewMode));
		Mode = NewMode;
	}
	if (Mode == EWindowMode::Windowed)
	{
		SDL_SetWindowSize(Window, std::max(Size.X, 1), std::max(Size.Y, 1));
	}
}

void FPlatformWindow::SetPresenter(std::unique_ptr<IFramePresenter> NewPresenter)
{
	Presenter = NewPresenter ? std::move(NewPresenter) : CreateSurfacePresenter();
}
