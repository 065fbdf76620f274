#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <memory>
#include <string>
#include <vector>

class UTexture2D;

// An RGBA image in memory: 4 bytes per pixel (R, G, B, A), rows from the top.
struct FRgbaImage
{
	int32 Width = 0;
	int32 Height = 0;
	std::vector<uint8> Pixels;

	FRgbaImage() = default;
	FRgbaImage(int32 InWidth, int32 InHeight, const FColor& Fill = FColor(0, 0, 0, 0));

	bool IsEmpty() const { return Width <= 0 || Height <= 0; }
	FColor GetPixel(int32 X, int32 Y) const;
	void SetPixel(int32 X, int32 Y, const FColor& Color);
};

// PNG reading and writing (libpng) and the run-time import of images into transient textures.
struct FImageUtils
{
	// Files larger than this are not read.
	static constexpr int64 MaxPngFileBytes = 64 * 1024 * 1024;

	// Decodes a PNG of any colour type into 8-bit RGBA. False (OutImage untouched) when the bytes
	// are not a whole, valid PNG or the image is wider or higher than UTexture2D::MaxDimension.
	static bool DecodePng(const std::vector<uint8>& Bytes, FRgbaImage& OutImage);
	static bool EncodePng(const FRgbaImage& Image, std::vector<uint8>& OutBytes);
	// Writes the image as a PNG file (the directory is made, the write is all-or-nothing).
	static bool SavePng(const FRgbaImage& Image, const std::string& Path);

	// A new transient texture with a render resource holding the decoded image; null when the
	// bytes do not decode. Nothing is logged: callers say what a missing image means.
	static std::shared_ptr<UTexture2D> ImportBufferAsTexture2D(
		const std::vector<uint8>& Bytes, const std::string& Name = std::string());
	// The same from a file; null when the file cannot be read or does not decode.
	static std::shared_ptr<UTexture2D> ImportFileAsTexture2D(const std::string& Path);
};
