/*
 * Wraps shader programs, buffers, vertex arrays, textures and render targets so that each GL
 * object is freed with its owner. A program is read, given its defines, compiled and linked, and
 * replaces the previous one only when all of that worked; failures are logged and their name kept
 * in one string shared by all programs. The other classes make or resize their storage on demand
 * and reuse it when the size allows. Most calls bind the object they work on and leave it bound,
 * so callers should not count on earlier bindings.
 */
#include "Render/GLResources.h"

#include "Core/Paths.h"
#include "Render/Private/RenderLog.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace
{
// The reported length includes the closing null and is 0 when there is no log, so at least one
// byte is reserved; trailing nulls and newlines are then cut off.
std::string ShaderLog(GLuint Object, bool bProgram)
{
	GLint Length = 0;
	bProgram ? glGetProgramiv(Object, GL_INFO_LOG_LENGTH, &Length) : glGetShaderiv(Object, GL_INFO_LOG_LENGTH, &Length);
	std::string Text(size_t(std::max(Length, 1)), '\0');
	bProgram ? glGetProgramInfoLog(Object, Length, nullptr, Text.data())
			 : glGetShaderInfoLog(Object, Length, nullptr, Text.data());
	while (!Text.empty() && (Text.back() == '\0' || Text.back() == '\n'))
	{
		Text.pop_back();
	}
	return Text;
}

// Made on first use and overwritten by each failure; a later success does not clear it.
std::string& LastFailure()
{
	static std::string Name;
	return Name;
}

// Returns 0 on failure, with the shader already deleted; otherwise the caller must delete it.
GLuint CompileStage(GLenum Stage, const std::string& Source, const std::string& Name)
{
	const GLuint Shader = glCreateShader(Stage);
	const char* Text = Source.c_str();
	glShaderSource(Shader, 1, &Text, nullptr);
	glCompileShader(Shader);
	GLint Ok = 0;
	glGetShaderiv(Shader, GL_COMPILE_STATUS, &Ok);
	if (!Ok)
	{
		UE_LOG(LogRender, Error, "Render: shader %s does not compile: %s", Name, ShaderLog(Shader, false));
		LastFailure() = Name;
		glDeleteShader(Shader);
		return 0;
	}
	return Shader;
}

// The defines go after the "#version" line, which must stay first.
std::string WithDefines(const std::string& Source, const std::string& Defines)
{
	if (Defines.empty())
	{
		return Source;
	}
	const size_t LineEnd = Source.find('\n');
	// Searching backwards from position 0 tests only the start of the text. "#version 330 core" on
	// the first line keeps its place and the defines follow it; without such a line, or without a
	// line break, they go in front.
	if (Source.rfind("#version", 0) != 0 || LineEnd == std::string::npos)
	{
		return Defines + Source;
	}
	return Source.substr(0, LineEnd + 1) + Defines + Source.substr(LineEnd + 1);
}
} // namespace

FGLShaderProgram::~FGLShaderProgram()
{
	if (Program != 0)
	{
		glDeleteProgram(Program);
	}
}

const std::string& FGLShaderProgram::GetLastFailure()
{
	return LastFailure();
}

std::string FGLShaderProgram::GetShaderDir()
{
	return FPaths::Combine(FPaths::EngineContentDir(), "Shaders");
}

// Both files are read before anything is built, and both stages get the same defines.
bool FGLShaderProgram::Load(const std::string& Name, const std::string& Defines)
{
	const std::string VertexPath = FPaths::Combine(GetShaderDir(), Name + ".vert");
	const std::string FragmentPath = FPaths::Combine(GetShaderDir(), Name + ".frag");
	std::string Vertex, Fragment;
	if (!FFileHelper::LoadFileToString(Vertex, VertexPath) || !FFileHelper::LoadFileToString(Fragment, FragmentPath))
	{
		UE_LOG(LogRender, Error, "Render: shader %s cannot be read from %s", Name, GetShaderDir());
		LastFailure() = Name;
		return false;
	}
	return Build(Name, WithDefines(Vertex, Defines), WithDefines(Fragment, Defines));
}

// The new program takes over only after it links, so a failed rebuild leaves the one in use
// working. After a successful one, uniform locations must be looked up again, as they belong to
// the old program.
bool FGLShaderProgram::Build(
	const std::string& Name, const std::string& VertexSource, const std::string& FragmentSource)
{
	const GLuint Vertex = CompileStage(GL_VERTEX_SHADER, VertexSource, Name + ".vert");
	// Skipped when the vertex stage failed, so the recorded failure stays that of the vertex
	// stage.
	const GLuint Fragment = Vertex != 0 ? CompileStage(GL_FRAGMENT_SHADER, FragmentSource, Name + ".frag") : 0;
	if (Vertex == 0 || Fragment == 0)
	{
		if (Vertex != 0)
		{
			glDeleteShader(Vertex);
		}
		return false;
	}
	const GLuint NewProgram = glCreateProgram();
	glAttachShader(NewProgram, Vertex);
	glAttachShader(NewProgram, Fragment);
	glLinkProgram(NewProgram);
	// The shaders are still attached, so GL only marks them here and frees them together with the
	// program.
	glDeleteShader(Vertex);
	glDeleteShader(Fragment);
	GLint Ok = 0;
	glGetProgramiv(NewProgram, GL_LINK_STATUS, &Ok);
	if (!Ok)
	{
		UE_LOG(LogRender, Error, "Render: shader %s does not link: %s", Name, ShaderLog(NewProgram, true));
		LastFailure() = Name;
		glDeleteProgram(NewProgram);
		return false;
	}
	if (Program != 0)
	{
		glDeleteProgram(Program);
	}
	Program = NewProgram;
	return true;
}

// The setters write to whichever program is current, so call this before them.
void FGLShaderProgram::Use() const
{
	glUseProgram(Program);
}

// Also -1 for a uniform that is declared but unused, since the GLSL compiler may drop it.
int32 FGLShaderProgram::GetUniform(const char* Name) const
{
	return Program != 0 ? glGetUniformLocation(Program, Name) : -1;
}

void FGLShaderProgram::SetInt(int32 Location, int32 Value) const
{
	if (Location >= 0)
	{
		glUniform1i(Location, Value);
	}
}

void FGLShaderProgram::SetFloat(int32 Location, float Value) const
{
	if (Location >= 0)
	{
		glUniform1f(Location, Value);
	}
}

void FGLShaderProgram::SetVector(int32 Location, const FVector& Value) const
{
	if (Location >= 0)
	{
		glUniform3f(Location, float(Value.X), float(Value.Y), float(Value.Z));
	}
}

void FGLShaderProgram::SetVector4(int32 Location, float X, float Y, float Z, float W) const
{
	if (Location >= 0)
	{
		glUniform4f(Location, X, Y, Z, W);
	}
}

void FGLShaderProgram::SetMatrix(int32 Location, const FMatrix44f& Value) const
{
	if (Location >= 0)
	{
		// GL_FALSE means no transposing: the 16 floats are taken column by column.
		glUniformMatrix4fv(Location, 1, GL_FALSE, Value.Data());
	}
}

FGLBuffer::FGLBuffer(uint32 InTarget) : Target(InTarget)
{
	glGenBuffers(1, &Buffer);
}

FGLBuffer::~FGLBuffer()
{
	glDeleteBuffers(1, &Buffer);
}

// Static buffers are always exactly as large as their data, while dynamic ones keep spare room.
// Data may be null only when Bytes is 0.
void FGLBuffer::Upload(const void* Data, size_t Bytes, bool bDynamic)
{
	// The index buffer binding is part of the bound vertex array, so uploading indices while
	// another array is bound changes that array.
	glBindBuffer(Target, Buffer);
	// A dynamic buffer of 1000 bytes given 1200 grows to 1500, and a later 1400 fits. A static one
	// going from 1000 to 800 is made anew at 800.
	if (Bytes > Capacity || (!bDynamic && Bytes != Capacity))
	{
		// Dynamic buffers grow by half again, so that a slowly growing stream settles.
		Capacity = bDynamic ? std::max(Bytes, Capacity + Capacity / 2) : Bytes;
		glBufferData(Target, GLsizeiptr(Capacity), nullptr, bDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
	}
	if (Bytes > 0)
	{
		glBufferSubData(Target, 0, GLsizeiptr(Bytes), Data);
	}
	Size = Bytes;
}

void FGLBuffer::Bind() const
{
	glBindBuffer(Target, Buffer);
}

FGLVertexArray::FGLVertexArray()
{
	glGenVertexArrays(1, &Array);
}

FGLVertexArray::~FGLVertexArray()
{
	glDeleteVertexArrays(1, &Array);
}

void FGLVertexArray::Bind() const
{
	glBindVertexArray(Array);
}

// The vertex array and the array buffer must both be bound, as GL records the buffer bound at this
// moment. bNormalized also changes the source type to unsigned bytes, so 255 reaches the shader as
// 1.0.
void FGLVertexArray::SetFloatAttribute(
	uint32 Index, int32 Components, int32 Stride, size_t Offset, uint32 Divisor, bool bNormalized)
{
	glEnableVertexAttribArray(Index);
	glVertexAttribPointer(Index, Components, bNormalized ? GL_UNSIGNED_BYTE : GL_FLOAT,
		bNormalized ? GL_TRUE : GL_FALSE, Stride, reinterpret_cast<const void*>(Offset));
	glVertexAttribDivisor(Index, Divisor);
}

void FGLVertexArray::SetByteAttribute(uint32 Index, int32 Components, int32 Stride, size_t Offset)
{
	glEnableVertexAttribArray(Index);
	glVertexAttribIPointer(Index, Components, GL_UNSIGNED_BYTE, Stride, reinterpret_cast<const void*>(Offset));
}

FGLTexture::~FGLTexture()
{
	if (Texture != 0)
	{
		glDeleteTextures(1, &Texture);
	}
}

void FGLTexture::Upload(const FRgbaImage& Image, bool bSrgb, bool bMipmaps)
{
	if (Texture == 0)
	{
		glGenTextures(1, &Texture);
	}
	glBindTexture(GL_TEXTURE_2D, Texture);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	const GLint Format = bSrgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
	// GL's first row is the bottom one; the shaders flip V instead of the bytes being copied.
	if (Image.Width == Width && Image.Height == Height && !bMipmaps)
	{
		// Storage can be reused only at the same size; the pixels are then written over in place.
		glTexSubImage2D(
			GL_TEXTURE_2D, 0, 0, 0, Image.Width, Image.Height, GL_RGBA, GL_UNSIGNED_BYTE, Image.Pixels.data());
	}
	else
	{
		glTexImage2D(
			GL_TEXTURE_2D, 0, Format, Image.Width, Image.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, Image.Pixels.data());
	}
	Width = Image.Width;
	Height = Image.Height;
	if (bMipmaps)
	{
		glGenerateMipmap(GL_TEXTURE_2D);
	}
	// Without mipmaps the filter must not ask for them, or GL treats the texture as incomplete and
	// does not sample its pixels.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, bMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	// bMipmaps also decides the wrapping: mipmapped textures repeat, others stop at their edge.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, bMipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, bMipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

bool FGLTexture::LoadPng(const std::string& Path)
{
	std::vector<uint8> Bytes;
	FRgbaImage Image;
	// Decoding goes into a local image, so nothing reaches the texture until every step has
	// worked.
	if (!FFileHelper::LoadFileToArray(Bytes, Path) || !FImageUtils::DecodePng(Bytes, Image) || Image.IsEmpty())
	{
		return false;
	}
	Upload(Image);
	return true;
}

// Leaves Unit active, so texture calls that follow act on it.
void FGLTexture::Bind(uint32 Unit) const
{
	glActiveTexture(GL_TEXTURE0 + Unit);
	glBindTexture(GL_TEXTURE_2D, Texture);
}

FGLRenderTarget::~FGLRenderTarget()
{
	Release();
}

// Zeroing the handles makes a second call harmless and tells Resize that there is no target.
void FGLRenderTarget::Release()
{
	if (Framebuffer != 0)
	{
		glDeleteFramebuffers(1, &Framebuffer);
	}
	if (ColorTexture != 0)
	{
		glDeleteTextures(1, &ColorTexture);
	}
	if (DepthTexture != 0)
	{
		glDeleteTextures(1, &DepthTexture);
	}
	if (DepthBuffer != 0)
	{
		glDeleteRenderbuffers(1, &DepthBuffer);
	}
	Framebuffer = ColorTexture = DepthTexture = DepthBuffer = 0;
	Width = Height = 0;
}

// Sizes below 1 become 1. When the target is remade, its old contents and texture handles are gone
// and the new framebuffer stays bound; the viewport is set only by Bind.
bool FGLRenderTarget::Resize(int32 InWidth, int32 InHeight, EKind InKind)
{
	InWidth = std::max(InWidth, 1);
	InHeight = std::max(InHeight, 1);
	if (Framebuffer != 0 && InWidth == Width && InHeight == Height && InKind == Kind)
	{
		return true;
	}
	Release();
	Width = InWidth;
	Height = InHeight;
	Kind = InKind;
	glGenFramebuffers(1, &Framebuffer);
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	if (Kind == EKind::Color)
	{
		glGenTextures(1, &ColorTexture);
		glBindTexture(GL_TEXTURE_2D, ColorTexture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ColorTexture, 0);
		// A renderbuffer is enough here, because the depth of a colour target is never handed out
		// for sampling.
		glGenRenderbuffers(1, &DepthBuffer);
		glBindRenderbuffer(GL_RENDERBUFFER, DepthBuffer);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, Width, Height);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, DepthBuffer);
	}
	else
	{
		glGenTextures(1, &DepthTexture);
		glBindTexture(GL_TEXTURE_2D, DepthTexture);
		glTexImage2D(
			GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Width, Height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
		// Lookups outside the map read the farthest depth, so they pass the comparison and count
		// as unshadowed.
		const float Border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
		glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, Border);
		// Compared in the sampler, so that four taps filter the edge of a shadow.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
		// A reference of 0.4 against a stored 0.6 passes and gives 1; 0.7 against 0.6 gives 0.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, DepthTexture, 0);
		// With no colour attachment, the framebuffer would count as incomplete if a colour buffer
		// were still named for drawing or reading.
		glDrawBuffer(GL_NONE);
		glReadBuffer(GL_NONE);
	}
	const bool bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	if (!bComplete)
	{
		UE_LOG(LogRender, Error, "Render: an off-screen target of %dx%d is incomplete", Width, Height);
	}
	return bComplete;
}

void FGLRenderTarget::Bind() const
{
	glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
	glViewport(0, 0, Width, Height);
	// Shaders write linear colours; the colour texture holds them encoded.
	glEnable(GL_FRAMEBUFFER_SRGB);
}

// Sets no sRGB state, so GL_FRAMEBUFFER_SRGB stays as the last user left it.
void FGLRenderTarget::BindDefault(int32 InWidth, int32 InHeight)
{
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glViewport(0, 0, InWidth, InHeight);
}

// Needs a Color target, as a depth-only one has its read buffer turned off. The call waits until
// the drawing before it is done.
void FGLRenderTarget::ReadPixels(FRgbaImage& OutImage) const
{
	if (OutImage.Width != Width || OutImage.Height != Height)
	{
		OutImage = FRgbaImage(Width, Height);
	}
	// Only the read binding changes, so drawing goes on into the same target.
	glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, OutImage.Pixels.data());
	// GL's rows start at the bottom; the image's at the top.
	const size_t Row = size_t(Width) * 4;
	std::vector<uint8> Swap(Row);
	// Swaps rows from both ends inwards: at height 5, rows 0 and 4, then 1 and 3, while row 2
	// stays.
	for (int32 Y = 0; Y < Height / 2; ++Y)
	{
		uint8* Top = OutImage.Pixels.data() + size_t(Y) * Row;
		uint8* Bottom = OutImage.Pixels.data() + size_t(Height - 1 - Y) * Row;
		std::memcpy(Swap.data(), Top, Row);
		std::memcpy(Top, Bottom, Row);
		std::memcpy(Bottom, Swap.data(), Row);
	}
}
