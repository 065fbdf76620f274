#pragma once

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "Canvas/ImageUtils.h"

#include <functional>

// A canvas back end that draws into an RGBA image on the CPU, so that a frame can be looked at
// (the "shot" console command) and tested pixel by pixel. Like a display, the image holds sRGB
// bytes, as PNG textures do, while item colours are linear: texels and the pixels below are
// decoded, tinted and blended in linear space and encoded again, so a texture drawn in white comes
// out unchanged. Pixels are covered when their centre lies inside an item; textures are sampled at
// the nearest texel; text is FreeType's anti-aliased glyphs of the item's font at the item's
// scale, placed on the advances the font measures.
class FSoftwareCanvasRenderer final : public ICanvasBackEnd
{
public:
	// Starts a frame: an image of that size (clamped to 0..UTexture2D::MaxDimension) filled with
	// ClearColor.
	void BeginFrame(int32 Width, int32 Height, const FLinearColor& ClearColor = FLinearColor::Black);
	// Ends the frame; it becomes the last frame, which the "shot" command saves.
	void EndFrame();
	// The cache's last frame drawn from a clear image of its size (begun and ended).
	void DrawFrame(const FCanvasFrameCache& Frame, const FLinearColor& ClearColor = FLinearColor::Black);
	const FRgbaImage& GetImage() const { return Image; }

	void DrawTile(const FCanvasTileItem& Item) override;
	void DrawText(const FCanvasTextItem& Item) override;
	void DrawLine(const FCanvasLineItem& Item) override;
	void DrawBox(const FCanvasBoxItem& Item) override;

private:
	void DrawTextPass(const FCanvasTextItem& Item, const FVector2D& Position, const FLinearColor& Color);
	void FillRect(double X, double Y, double W, double H, const FLinearColor& Color);

	FRgbaImage Image;
};

// The last frame drawn by a software canvas, and its screenshots.
struct FCanvasScreenshots
{
	static void SetLastFrame(const FRgbaImage& Frame);
	static bool HasLastFrame();
	// Where the shown frame really is when the canvas's image is only part of it (the 3D view
	// under the HUD): the "shot" command saves what the source gives. Null goes back to the image.
	static void SetFrameSource(std::function<void(FRgbaImage&)> Source);
	// Saves the last frame as Saved/Screenshots/ShotNNNNN.png with the lowest number not taken;
	// returns the path, or "" (with an error line) when no frame was drawn or the write failed.
	static std::string SaveLastFrame();
	// The console command "shot" (does nothing when registered before).
	static void RegisterConsoleCommands();
};
