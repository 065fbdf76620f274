#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <memory>
#include <string>
#include <vector>

// A 2D image the canvas can draw: RGBA bytes, rows from the top. A texture is drawable once it has
// its render resource (UpdateResource); tiles of one without are skipped.
//
// Plain engine class for now: it joins the object model (as a transient object with its outer)
// once that exists; its interface already follows the engine's.
class UTexture2D
{
public:
	// Textures larger than this on either side are refused.
	static constexpr int32 MaxDimension = 8192;

	// A transient texture of that size, all pixels transparent black, without a render resource;
	// null for a size below 1 or above MaxDimension.
	static std::shared_ptr<UTexture2D> CreateTransient(
		int32 InSizeX, int32 InSizeY, std::string InName = std::string());

	int32 GetSizeX() const { return SizeX; }
	int32 GetSizeY() const { return SizeY; }
	const std::string& GetName() const { return Name; }

	// SizeX * SizeY * 4 bytes, R, G, B, A per pixel.
	const std::vector<uint8>& GetPixels() const { return Pixels; }
	// Change the pixels, then UpdateResource to make them the ones drawn.
	std::vector<uint8>& GetMutablePixels() { return Pixels; }
	FColor GetPixel(int32 X, int32 Y) const;

	bool HasRenderResource() const { return bHasResource; }
	void UpdateResource() { bHasResource = true; }
	void ReleaseResource() { bHasResource = false; }

private:
	UTexture2D(int32 InSizeX, int32 InSizeY, std::string InName);

	int32 SizeX = 0;
	int32 SizeY = 0;
	std::string Name;
	std::vector<uint8> Pixels;
	bool bHasResource = false;
};

// A cube texture, held by reference only (the sky light of a zone names one); nothing samples it.
// Plain engine class until the object model and the asset loader exist.
class UTextureCube
{
public:
	explicit UTextureCube(std::string InPathName) : PathName(std::move(InPathName)) {}
	const std::string& GetPathName() const { return PathName; }

private:
	std::string PathName;
};
