/*
 * Builds zero-filled RGBA textures within the size limits and reads single pixels back from their
 * bytes.
 */
#include "Canvas/Texture2D.h"

std::shared_ptr<UTexture2D> UTexture2D::CreateTransient(int32 InSizeX, int32 InSizeY, std::string InName)
{
	if (InSizeX < 1 || InSizeY < 1 || InSizeX > MaxDimension || InSizeY > MaxDimension)
	{
		return nullptr;
	}
	// The constructor is private, so std::make_shared could not call it.
	return std::shared_ptr<UTexture2D>(new UTexture2D(InSizeX, InSizeY, std::move(InName)));
}

UTexture2D::UTexture2D(int32 InSizeX, int32 InSizeY, std::string InName)
	: SizeX(InSizeX)
	, SizeY(InSizeY)
	, Name(std::move(InName))
	, Pixels(static_cast<size_t>(InSizeX) * static_cast<size_t>(InSizeY) * 4, 0)
{
}

FColor UTexture2D::GetPixel(int32 X, int32 Y) const
{
	if (X < 0 || Y < 0 || X >= SizeX || Y >= SizeY)
	{
		return FColor(0, 0, 0, 0);
	}
	// Rows follow each other: at width 48, pixel (5, 7) starts at byte (7 * 48 + 5) * 4 = 1364.
	const uint8* P = &Pixels[(static_cast<size_t>(Y) * static_cast<size_t>(SizeX) + static_cast<size_t>(X)) * 4];
	return FColor(P[0], P[1], P[2], P[3]);
}
