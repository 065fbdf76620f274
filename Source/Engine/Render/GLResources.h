#pragma once

#include "Canvas/ImageUtils.h"
#include "Core/CoreTypes.h"
#include "Render/RenderMath.h"

#include <string>
#include <vector>

// Thin owners of OpenGL objects. Each needs the context it was made in to be current, both when
// it is made and when it is destroyed. Handles are plain numbers so that callers need no GL header.

// A shader program from two text files (vertex and fragment stages) under the engine's shader
// folder, read when it is built; compile and link errors are logged with the file's name.
class FGLShaderProgram
{
public:
	FGLShaderProgram() = default;
	~FGLShaderProgram();
	FGLShaderProgram(const FGLShaderProgram&) = delete;
	FGLShaderProgram& operator=(const FGLShaderProgram&) = delete;

	// Content/Engine/Shaders/<Name>.vert and <Name>.frag; Defines are added after the version line
	// ("#define SKINNED 1\n"). False (and no program) when a file is missing or does not build.
	bool Load(const std::string& Name, const std::string& Defines = std::string());
	// The same from text, named Name in log lines.
	bool Build(const std::string& Name, const std::string& VertexSource, const std::string& FragmentSource);
	bool IsValid() const { return Program != 0; }
	uint32 GetHandle() const { return Program; }
	void Use() const;
	// -1 when the program has no such uniform (the setters then do nothing).
	int32 GetUniform(const char* Name) const;
	void SetInt(int32 Location, int32 Value) const;
	void SetFloat(int32 Location, float Value) const;
	void SetVector(int32 Location, const FVector& Value) const;
	void SetVector4(int32 Location, float X, float Y, float Z, float W) const;
	void SetMatrix(int32 Location, const FMatrix44f& Value) const;

	static std::string GetShaderDir();
	// The file (or program) that failed last, as "Mesh.frag"; empty while none has.
	static const std::string& GetLastFailure();

private:
	uint32 Program = 0;
};

// A buffer object (vertex, index or uniform data).
class FGLBuffer
{
public:
	explicit FGLBuffer(uint32 InTarget);
	~FGLBuffer();
	FGLBuffer(const FGLBuffer&) = delete;
	FGLBuffer& operator=(const FGLBuffer&) = delete;

	// Replaces the contents; keeps the storage when the size fits, so a steady stream of updates
	// of one size never reallocates.
	void Upload(const void* Data, size_t Bytes, bool bDynamic = false);
	void Bind() const;
	uint32 GetHandle() const { return Buffer; }
	size_t GetSize() const { return Size; }

private:
	uint32 Target;
	uint32 Buffer = 0;
	size_t Size = 0;
	size_t Capacity = 0;
};

// A vertex array object: which buffers feed which attributes.
class FGLVertexArray
{
public:
	FGLVertexArray();
	~FGLVertexArray();
	FGLVertexArray(const FGLVertexArray&) = delete;
	FGLVertexArray& operator=(const FGLVertexArray&) = delete;

	void Bind() const;
	// Float attribute Index from the bound array buffer; Divisor 1 steps per instance.
	void SetFloatAttribute(
		uint32 Index, int32 Components, int32 Stride, size_t Offset, uint32 Divisor = 0, bool bNormalized = false);
	// Integer attribute (bone indices) from unsigned bytes.
	void SetByteAttribute(uint32 Index, int32 Components, int32 Stride, size_t Offset);

private:
	uint32 Array = 0;
};

// A 2D texture of sRGB RGBA bytes with mipmaps, sampled linearly and repeated.
class FGLTexture
{
public:
	FGLTexture() = default;
	~FGLTexture();
	FGLTexture(const FGLTexture&) = delete;
	FGLTexture& operator=(const FGLTexture&) = delete;

	// Rows from the top, as FRgbaImage holds them. bSrgb: colours are decoded to linear when sampled.
	void Upload(const FRgbaImage& Image, bool bSrgb = true, bool bMipmaps = true);
	// The PNG at Path; false (the texture unchanged) when it does not read or decode.
	bool LoadPng(const std::string& Path);
	void Bind(uint32 Unit) const;
	bool IsValid() const { return Texture != 0; }
	uint32 GetHandle() const { return Texture; }
	int32 GetWidth() const { return Width; }
	int32 GetHeight() const { return Height; }

private:
	uint32 Texture = 0;
	int32 Width = 0;
	int32 Height = 0;
};

// An off-screen target: a colour texture (RGBA8, sRGB-encoded unless bLinear) and a depth buffer,
// or a depth texture alone (shadow maps). Read back as an image with rows from the top.
class FGLRenderTarget
{
public:
	enum class EKind : uint8
	{
		Color,
		DepthOnly
	};

	FGLRenderTarget() = default;
	~FGLRenderTarget();
	FGLRenderTarget(const FGLRenderTarget&) = delete;
	FGLRenderTarget& operator=(const FGLRenderTarget&) = delete;

	// (Re)makes the target when its size or kind changes; true when it is complete.
	bool Resize(int32 InWidth, int32 InHeight, EKind InKind = EKind::Color);
	void Bind() const;
	static void BindDefault(int32 Width, int32 Height);
	int32 GetWidth() const { return Width; }
	int32 GetHeight() const { return Height; }
	uint32 GetColorTexture() const { return ColorTexture; }
	uint32 GetDepthTexture() const { return DepthTexture; }
	uint32 GetFramebuffer() const { return Framebuffer; }
	// The colour pixels as sRGB bytes; OutImage is reused when it has the right size.
	void ReadPixels(FRgbaImage& OutImage) const;

private:
	void Release();

	uint32 Framebuffer = 0;
	uint32 ColorTexture = 0;
	uint32 DepthTexture = 0;
	uint32 DepthBuffer = 0;
	int32 Width = 0;
	int32 Height = 0;
	EKind Kind = EKind::Color;
};
