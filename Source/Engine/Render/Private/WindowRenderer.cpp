#include "Render/WindowRenderer.h"

#include "Canvas/CanvasRecorder.h"
#include "Canvas/SoftwareCanvas.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"
#include "Render/GLResources.h"
#include "Render/SceneRenderer.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasItem.h"
#include "Canvas/Font.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "GameFramework/Engine.h"

#include <SDL.h>

#include <cstdlib>

std::unique_ptr<FWindowRenderer> FWindowRenderer::Create(FPlatformWindow& Window, bool bVsync, std::string& OutError)
{
	if (!Window.IsOpenGL())
	{
		OutError = "the window was not made for OpenGL";
		return nullptr;
	}
	std::unique_ptr<FWindowRenderer> Result(new FWindowRenderer());
	Result->Window = &Window;
	Result->Context = FGLContext::CreateForWindow(Window.GetSdlWindow(), bVsync);
	if (!Result->Context)
	{
		OutError = "no OpenGL 3.3 core context on the window";
		return nullptr;
	}
	Result->Renderer = std::make_unique<FSceneRenderer>();
	Result->Canvas = std::make_unique<FGLCanvasRenderer>();
	if (!Result->Renderer->Initialize() || !Result->Canvas->Initialize())
	{
		const std::string& Shader = FGLShaderProgram::GetLastFailure();
		OutError = Printf("the shader %s does not build", Shader.empty() ? std::string("of the renderer") : Shader);
		// Said on the screen too, where a player sees the view stay empty; the log has the details.
		if (GEngine)
		{
			GEngine->AddOnScreenDebugMessage(uint64(-1), 1.0e7f, FColor::Yellow,
				Printf("Render: shader %s does not compile; the 3D view is not drawn (see the log)",
					Shader.empty() ? std::string("?") : Shader));
		}
		return nullptr;
	}
	return Result;
}

FWindowRenderer::~FWindowRenderer()
{
	// GL objects go while their context is still current.
	if (Context)
	{
		Context->MakeCurrent();
	}
	Canvas.reset();
	Renderer.reset();
	Context.reset();
}

void FWindowRenderer::DrawAndPresent(UWorld* World, const FCanvasFrameCache* Hud, bool bHudChanged)
{
	const FIntPoint Size = Window->GetSize();
	// The HUD is drawn into the canvas's own target only when it changed, and laid over the view
	// every frame (stretched for the frame or two before a resize reaches the viewport).
	uint32 Overlay = 0;
	if (Hud != nullptr)
	{
		if (bHudChanged || CanvasSize != Hud->GetSize())
		{
			CanvasSize = Hud->GetSize();
			Canvas->BeginFrame(CanvasSize.X, CanvasSize.Y, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
			Hud->Replay(*Canvas);
			Canvas->EndFrame();
		}
		Overlay = Canvas->GetTarget().GetColorTexture();
	}
	FSceneView View;
	if (!FSceneRenderer::GetPlayerView(World, Size.X, Size.Y, View))
	{
		// Nothing to look from: the HUD over black.
		View.ViewOwner = nullptr;
		World = nullptr;
	}
	View.Width = Size.X;
	View.Height = Size.Y;
	Renderer->RenderWorld(World, View, Overlay);
	Renderer->PresentToWindow(Size.X, Size.Y);
	Context->Present();
}

namespace
{
class FGLFramePresenter final : public IFramePresenter
{
public:
	FGLFramePresenter(std::unique_ptr<FWindowRenderer> InRenderer, UGameViewportClient& InViewport)
		: Renderer(std::move(InRenderer))
		, Viewport(InViewport)
	{
		FSceneRenderer* Scene = &Renderer->GetRenderer();
		FCanvasScreenshots::SetFrameSource([Scene](FRgbaImage& OutFrame) { Scene->ReadOutput(OutFrame); });
	}
	~FGLFramePresenter() override { FCanvasScreenshots::SetFrameSource(nullptr); }

	bool Present(FPlatformWindow&, const FCanvasFrameCache& Frame, bool bChanged) override
	{
		Renderer->DrawAndPresent(Viewport.GetWorld(), &Frame, bChanged);
		return true;
	}
	// A swap interval is only a wish (a virtual display never waits), so the loop keeps its own pace.
	bool PresentsEveryFrame() const override { return true; }

private:
	std::unique_ptr<FWindowRenderer> Renderer;
	UGameViewportClient& Viewport;
};
} // namespace

std::unique_ptr<IFramePresenter> CreateGLFramePresenter(
	std::unique_ptr<FWindowRenderer> Renderer, UGameViewportClient& Viewport)
{
	return std::make_unique<FGLFramePresenter>(std::move(Renderer), Viewport);
}

std::unique_ptr<FWorldWindow> FWorldWindow::Open(std::string& OutError)
{
	OutError.clear();
	const char* X11 = std::getenv("DISPLAY");
	const char* Wayland = std::getenv("WAYLAND_DISPLAY");
	if ((X11 == nullptr || *X11 == '\0') && (Wayland == nullptr || *Wayland == '\0'))
	{
		return nullptr;
	}
	FWindowDesc Desc;
	Desc.Title = "Ulmarith - offline world";
	Desc.bOpenGL = true;
	Desc.PrepareOpenGL = &FGLContext::SetWindowAttributes;
	std::unique_ptr<FWorldWindow> Result(new FWorldWindow());
	Result->Window = FPlatformWindow::Open(Desc, OutError);
	if (!Result->Window)
	{
		return nullptr;
	}
	// The world's own fixed rate paces the frames.
	std::string RendererError;
	Result->Renderer = FWindowRenderer::Create(*Result->Window, false, RendererError);
	if (!Result->Renderer)
	{
		// The window stays, with the on-screen message that says why it shows no view.
		return Result;
	}
	FSceneRenderer* Scene = &Result->Renderer->GetRenderer();
	FCanvasScreenshots::SetFrameSource([Scene](FRgbaImage& OutFrame) { Scene->ReadOutput(OutFrame); });
	return Result;
}

FWorldWindow::~FWorldWindow()
{
	FCanvasScreenshots::SetFrameSource(nullptr);
	Renderer.reset();
	Window.reset();
}

bool FWorldWindow::PumpEvents()
{
	bool bOpen = true;
	SDL_Event Event;
	while (SDL_PollEvent(&Event) != 0)
	{
		if (Event.type == SDL_QUIT ||
			(Event.type == SDL_WINDOWEVENT && Event.window.event == SDL_WINDOWEVENT_CLOSE &&
				Event.window.windowID == Window->GetWindowId()))
		{
			bOpen = false;
		}
	}
	return bOpen;
}

void FWorldWindow::Draw(UWorld* World)
{
	// The window is the player's viewport: what projects onto it has its size.
	if (APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr)
	{
		const FIntPoint Size = Window->GetSize();
		Player->SetViewportSize(Size.X, Size.Y);
	}
	if (Renderer)
	{
		Renderer->DrawAndPresent(World);
		return;
	}
	// Without a renderer: the engine's on-screen messages, newest on top, over black.
	const FIntPoint Size = Window->GetSize();
	UCanvas Canvas;
	Canvas.Init(Size.X, Size.Y, Frames.BeginFrame(Size.X, Size.Y));
	if (const UFont* Font = FEngineFonts::GetMediumFont(); Font && GEngine)
	{
		const double Now = FPlatformTime::Seconds();
		double Y = 60.0;
		const std::vector<UEngine::FScreenMessage>& Messages = GEngine->GetOnScreenMessages();
		for (auto Message = Messages.rbegin(); Message != Messages.rend(); ++Message)
		{
			if (Message->ExpiresAt > Now)
			{
				FCanvasTextItem Text(FVector2D(12.0, Y), Message->Text, Font, FLinearColor(Message->Color));
				Text.EnableShadow(FLinearColor::Black);
				Canvas.DrawItem(Text);
				Y += Font->GetMaxCharHeight();
			}
		}
	}
	const bool bChanged = Frames.EndFrame();
	Window->Present(Frames, bChanged);
}
