/*
 * Converts between PNG bytes and RGBA pixels with libpng's simplified API, and turns PNG data into
 * textures. The file import reads the bytes and hands them to the buffer import, which decodes
 * them into an image and moves its pixels into a new texture. Results are built in locals and
 * moved out at the end, so a failed decode or encode leaves the caller's output as it was.
 */
#include "Canvas/ImageUtils.h"

#include "Canvas/Texture2D.h"

#include "Core/Paths.h"

#include <png.h>

#include <cstring>

FRgbaImage::FRgbaImage(int32 InWidth, int32 InHeight, const FColor& Fill)
	: Width(InWidth > 0 ? InWidth : 0)
	, Height(InHeight > 0 ? InHeight : 0)
{
	Pixels.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4);
	for (size_t Index = 0; Index < Pixels.size(); Index += 4)
	{
		Pixels[Index] = Fill.R;
		Pixels[Index + 1] = Fill.G;
		Pixels[Index + 2] = Fill.B;
		Pixels[Index + 3] = Fill.A;
	}
}

FColor FRgbaImage::GetPixel(int32 X, int32 Y) const
{
	if (X < 0 || Y < 0 || X >= Width || Y >= Height)
	{
		return FColor(0, 0, 0, 0);
	}
	// Four bytes a pixel, row by row: in an image 10 wide, pixel (3, 2) starts at (2 * 10 + 3) * 4
	// = 92.
	const uint8* P = &Pixels[(static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)) * 4];
	return FColor(P[0], P[1], P[2], P[3]);
}

void FRgbaImage::SetPixel(int32 X, int32 Y, const FColor& Color)
{
	if (X < 0 || Y < 0 || X >= Width || Y >= Height)
	{
		return;
	}
	uint8* P = &Pixels[(static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)) * 4];
	P[0] = Color.R;
	P[1] = Color.G;
	P[2] = Color.B;
	P[3] = Color.A;
}

bool FImageUtils::DecodePng(const std::vector<uint8>& Bytes, FRgbaImage& OutImage)
{
	if (Bytes.empty() || static_cast<int64>(Bytes.size()) > MaxPngFileBytes)
	{
		return false;
	}
	png_image Png;
	std::memset(&Png, 0, sizeof(Png));
	Png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&Png, Bytes.data(), Bytes.size()))
	{
		png_image_free(&Png);
		return false;
	}
	// The header's size is checked before anything of that size is allocated.
	if (Png.width < 1 || Png.height < 1 || Png.width > static_cast<png_uint_32>(UTexture2D::MaxDimension) ||
		Png.height > static_cast<png_uint_32>(UTexture2D::MaxDimension))
	{
		png_image_free(&Png);
		return false;
	}
	// Asks libpng to convert whatever the file holds to 8-bit RGBA. It must be set before
	// PNG_IMAGE_SIZE, which works out the buffer size from the format.
	Png.format = PNG_FORMAT_RGBA;
	FRgbaImage Decoded;
	Decoded.Width = static_cast<int32>(Png.width);
	Decoded.Height = static_cast<int32>(Png.height);
	Decoded.Pixels.resize(PNG_IMAGE_SIZE(Png));
	if (!png_image_finish_read(&Png, nullptr, Decoded.Pixels.data(), 0, nullptr) || PNG_IMAGE_FAILED(Png))
	{
		png_image_free(&Png);
		return false;
	}
	png_image_free(&Png);
	OutImage = std::move(Decoded);
	return true;
}

bool FImageUtils::EncodePng(const FRgbaImage& Image, std::vector<uint8>& OutBytes)
{
	// libpng gets a bare pointer and reads Width * Height * 4 bytes from it, so a buffer of
	// another length must be refused here.
	if (Image.IsEmpty() || Image.Pixels.size() != static_cast<size_t>(Image.Width) * Image.Height * 4)
	{
		return false;
	}
	png_image Png;
	std::memset(&Png, 0, sizeof(Png));
	Png.version = PNG_IMAGE_VERSION;
	Png.width = static_cast<png_uint_32>(Image.Width);
	Png.height = static_cast<png_uint_32>(Image.Height);
	Png.format = PNG_FORMAT_RGBA;
	// Written in two passes: with a null buffer the first call reports the size needed, and the
	// second fills a buffer of that size.
	png_alloc_size_t Size = 0;
	if (!png_image_write_to_memory(&Png, nullptr, &Size, 0, Image.Pixels.data(), 0, nullptr))
	{
		return false;
	}
	std::vector<uint8> Bytes(Size);
	if (!png_image_write_to_memory(&Png, Bytes.data(), &Size, 0, Image.Pixels.data(), 0, nullptr))
	{
		return false;
	}
	// The second call sets Size to the bytes really written, so anything beyond them is cut off.
	Bytes.resize(Size);
	OutBytes = std::move(Bytes);
	return true;
}

bool FImageUtils::SavePng(const FRgbaImage& Image, const std::string& Path)
{
	std::vector<uint8> Bytes;
	return EncodePng(Image, Bytes) && FFileHelper::SaveArrayToFile(Bytes, Path);
}

std::shared_ptr<UTexture2D> FImageUtils::ImportBufferAsTexture2D(
	const std::vector<uint8>& Bytes, const std::string& Name)
{
	FRgbaImage Image;
	if (!DecodePng(Bytes, Image))
	{
		return nullptr;
	}
	std::shared_ptr<UTexture2D> Texture = UTexture2D::CreateTransient(Image.Width, Image.Height, Name);
	if (!Texture)
	{
		return nullptr;
	}
	// The pixels must be in place before UpdateResource, so that the resource is made from the
	// decoded image.
	Texture->GetMutablePixels() = std::move(Image.Pixels);
	Texture->UpdateResource();
	return Texture;
}

std::shared_ptr<UTexture2D> FImageUtils::ImportFileAsTexture2D(const std::string& Path)
{
	// The size is checked before loading, so an oversized file is never read into memory.
	const int64 Size = IFileManager::Get().FileSize(Path);
	std::vector<uint8> Bytes;
	if (Size <= 0 || Size > MaxPngFileBytes || !FFileHelper::LoadFileToArray(Bytes, Path))
	{
		return nullptr;
	}
	return ImportBufferAsTexture2D(Bytes, FPaths::GetBaseFilename(Path));
}
