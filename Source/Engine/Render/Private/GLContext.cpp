/*
 * Makes an OpenGL 3.3 core context through EGL for off-screen work or through SDL for a window,
 * and hides the difference behind one class. Both factories store each handle in the object as
 * soon as it exists, make the context current, then let FinishSetup check the version and read the
 * renderer's name. When a step fails, the half-built object is destroyed and its destructor frees
 * what was made. Whether Window is set decides which of the two libraries later calls go to.
 */
#include "Render/GLContext.h"

#include "Core/Log.h"
#include "Render/Private/RenderLog.h"

DEFINE_LOG_CATEGORY(LogRender, Log);

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

namespace
{
const EGLint ContextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
	EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};

// Asking with no display yields the client extensions, which can be known before any display is
// opened. The answer is null where EGL does not support that query.
bool HasClientExtension(const char* Name)
{
	const char* Extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
	return Extensions != nullptr && epoxy_extension_in_string(Extensions, Name);
}

// Mesa's surfaceless platform needs no display server; the default display is the fallback.
EGLDisplay OpenDisplay(bool& bOutSurfaceless)
{
	bOutSurfaceless = false;
	if (HasClientExtension("EGL_MESA_platform_surfaceless") && HasClientExtension("EGL_EXT_platform_base"))
	{
		EGLDisplay Display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
		if (Display != EGL_NO_DISPLAY && eglInitialize(Display, nullptr, nullptr))
		{
			bOutSurfaceless = true;
			return Display;
		}
	}
	EGLDisplay Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
	if (Display != EGL_NO_DISPLAY && eglInitialize(Display, nullptr, nullptr))
	{
		return Display;
	}
	return EGL_NO_DISPLAY;
}
} // namespace

// GL objects made in this context must be gone by now, since their owners need it current. The SDL
// window is left to the caller.
FGLContext::~FGLContext()
{
	if (SdlContext != nullptr)
	{
		SDL_GL_DeleteContext(SdlContext);
	}
	if (EglDisplay != nullptr)
	{
		// A context that is still current would only be marked for deletion, so it is released
		// first.
		eglMakeCurrent(EglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		if (EglSurface != nullptr)
		{
			eglDestroySurface(EglDisplay, EglSurface);
		}
		if (EglContext != nullptr)
		{
			eglDestroyContext(EglDisplay, EglContext);
		}
		// The display stays initialised: it is one per process, and terminating it unloads the
		// driver, which would then be reopened by the next context.
	}
}

std::unique_ptr<FGLContext> FGLContext::CreateHeadless()
{
	std::unique_ptr<FGLContext> Context(new FGLContext());
	bool bSurfaceless = false;
	EGLDisplay Display = OpenDisplay(bSurfaceless);
	if (Display == EGL_NO_DISPLAY)
	{
		UE_LOG(LogRender, Warning, "Render: no EGL display can be opened, so nothing is drawn off-screen");
		return nullptr;
	}
	// Stored at once, so that the destructor can clean up after any return below.
	Context->EglDisplay = Display;
	// The surface type has to be given even when it is 0: left out, EGL asks for window support,
	// which a surfaceless display need not offer.
	const EGLint ConfigAttributes[] = {EGL_SURFACE_TYPE, bSurfaceless ? 0 : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
		EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
	EGLConfig Config = nullptr;
	EGLint ConfigCount = 0;
	// EGL makes OpenGL ES contexts unless desktop OpenGL is bound first. Choosing a configuration
	// can succeed with no match, hence the count.
	if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(Display, ConfigAttributes, &Config, 1, &ConfigCount) ||
		ConfigCount < 1)
	{
		UE_LOG(LogRender, Warning, "Render: EGL offers no OpenGL configuration, so nothing is drawn off-screen");
		return nullptr;
	}
	Context->EglContext = eglCreateContext(Display, Config, EGL_NO_CONTEXT, ContextAttributes);
	if (Context->EglContext == EGL_NO_CONTEXT)
	{
		Context->EglContext = nullptr;
		UE_LOG(LogRender, Warning, "Render: EGL cannot make an OpenGL 3.3 core context (error 0x%x)",
			uint32(eglGetError()));
		return nullptr;
	}
	if (!bSurfaceless)
	{
		// Only gives the context something to be current on; its size does not limit frames,
		// because FGLRenderTarget brings its own storage.
		const EGLint PbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
		Context->EglSurface = eglCreatePbufferSurface(Display, Config, PbufferAttributes);
		if (Context->EglSurface == EGL_NO_SURFACE)
		{
			Context->EglSurface = nullptr;
			UE_LOG(LogRender, Warning, "Render: EGL cannot make a pbuffer surface (error 0x%x)", uint32(eglGetError()));
			return nullptr;
		}
	}
	if (!Context->MakeCurrent() || !Context->FinishSetup())
	{
		return nullptr;
	}
	return Context;
}

void FGLContext::SetWindowAttributes()
{
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
	SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
}

std::unique_ptr<FGLContext> FGLContext::CreateForWindow(SDL_Window* Window, bool bVsync)
{
	if (Window == nullptr)
	{
		return nullptr;
	}
	SDL_GLContext SdlContext = SDL_GL_CreateContext(Window);
	if (SdlContext == nullptr)
	{
		UE_LOG(LogRender, Warning, "Render: the window has no OpenGL 3.3 core context (%s)", SDL_GetError());
		return nullptr;
	}
	std::unique_ptr<FGLContext> Context(new FGLContext());
	// MakeCurrent goes by these fields, so they are set before it runs.
	Context->Window = Window;
	Context->SdlContext = SdlContext;
	// The swap interval and the version check both act on the current context, so this must come
	// first.
	if (!Context->MakeCurrent())
	{
		return nullptr;
	}
	// Adaptive first (it tears rather than stalls a late frame), then plain vsync.
	if (bVsync && SDL_GL_SetSwapInterval(-1) != 0)
	{
		SDL_GL_SetSwapInterval(1);
	}
	else if (!bVsync)
	{
		SDL_GL_SetSwapInterval(0);
	}
	return Context->FinishSetup() ? std::move(Context) : nullptr;
}

// Headless contexts without a pbuffer are made current with no surface at all.
bool FGLContext::MakeCurrent()
{
	if (Window != nullptr)
	{
		return SDL_GL_MakeCurrent(Window, SdlContext) == 0;
	}
	const EGLSurface Surface = EglSurface != nullptr ? EGLSurface(EglSurface) : EGL_NO_SURFACE;
	if (!eglMakeCurrent(EglDisplay, Surface, Surface, EglContext))
	{
		UE_LOG(
			LogRender, Warning, "Render: the EGL context cannot be made current (error 0x%x)", uint32(eglGetError()));
		return false;
	}
	return true;
}

// Needs the context current. The version comes as ten times the major plus the minor number, so
// 3.3 is 33.
bool FGLContext::FinishSetup()
{
	if (epoxy_gl_version() < 33)
	{
		UE_LOG(LogRender, Warning, "Render: OpenGL %d.%d is below the 3.3 the renderer needs", epoxy_gl_version() / 10,
			epoxy_gl_version() % 10);
		return false;
	}
	const GLubyte* Name = glGetString(GL_RENDERER);
	// Copied, so the name does not depend on memory the driver owns.
	RendererName = Name != nullptr ? reinterpret_cast<const char*>(Name) : "unknown";
	return true;
}

void FGLContext::Present()
{
	// A headless context has nothing to show, so the call does nothing there.
	if (Window != nullptr)
	{
		SDL_GL_SwapWindow(Window);
	}
}

void FGLContext::Finish()
{
	glFinish();
}
