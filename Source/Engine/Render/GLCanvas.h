#pragma once

#include "Canvas/Canvas.h"
#include "Render/GLResources.h"

#include <memory>
#include <unordered_map>
#include <vector>

class UFont;
class UTexture2D;

// A canvas back end on the GPU: the HUD's items become quads in one vertex stream, drawn in their
// order into an off-screen target with as few draw calls as the items allow (a call ends only
// where the texture or the blending kind changes). It draws what FSoftwareCanvasRenderer draws:
// pixels covered where their centres lie inside an item, textures sampled at the nearest texel and
// repeated outside 0..1, linear colours blended and stored as sRGB, tints above 1, translucent and
// additive blending, text from a glyph atlas of the engine's fonts placed on the same advances,
// lines with round ends, boxes as four edges. The target holds premultiplied colour: over a clear
// frame, what the HUD left untouched stays transparent.
//
// Needs a current OpenGL context for its whole life.
class FGLCanvasRenderer final : public ICanvasBackEnd
{
public:
	FGLCanvasRenderer();
	~FGLCanvasRenderer() override;

	// False when the shaders do not build.
	bool Initialize();
	// Starts a frame of that size (the target is remade when the size changes), cleared.
	void BeginFrame(int32 Width, int32 Height, const FLinearColor& ClearColor = FLinearColor::Black);
	// Draws what is still queued; the target then holds the frame.
	void EndFrame();
	// The frame as a texture whose first row is the frame's top (as uploaded images are).
	const FGLRenderTarget& GetTarget() const { return Target; }
	// The frame as sRGB bytes, rows from the top.
	void ReadPixels(FRgbaImage& OutImage) const;
	// Waits until the GPU has drawn what was sent (for timing a frame).
	void Finish() const;
	// Draw calls of the last frame.
	int32 GetDrawCalls() const { return DrawCalls; }

	void DrawTile(const FCanvasTileItem& Item) override;
	void DrawText(const FCanvasTextItem& Item) override;
	void DrawLine(const FCanvasLineItem& Item) override;
	void DrawBox(const FCanvasBoxItem& Item) override;

	// The glyph atlas's side in texels; when it fills up it is emptied between two draw calls.
	static constexpr int32 AtlasSize = 1024;
	static constexpr int32 PictureAtlasSize = 2048;
	static constexpr int32 PictureAtlasLimit = 256;

private:
	struct FVertex
	{
		float X, Y, U, V;
		float R, G, B, A;
		float Mode;
		float X0, Y0, X1, Y1, HalfWidth;
		// Where the item's picture lies in the bound texture: its first texel and its size.
		float TexX, TexY, TexW, TexH;
	};
	// A picture on the GPU: the texture it is in and where.
	struct FTextureSlot
	{
		uint32 Handle = 0;
		float X = 0.0f;
		float Y = 0.0f;
		float W = 0.0f;
		float H = 0.0f;
	};
	struct FAtlasGlyph
	{
		int32 X = 0;
		int32 Y = 0;
		int32 Width = 0;
		int32 Height = 0;
		int32 Left = 0;
		int32 Top = 0;
	};

	// Starts a new draw call when the texture (0 for none) or the blending kind differs from the
	// queued one.
	void UseState(uint32 Texture, int32 BlendKind);
	void AddQuad(float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1,
		const FLinearColor& Color, float Mode, const float* Segment = nullptr, float HalfWidth = 0.0f,
		const FTextureSlot* Slot = nullptr);
	void AddTile(double X, double Y, double W, double H, const FVector2D& UV0, const FVector2D& UV1,
		const FLinearColor& Color, float Mode, const FTextureSlot* Slot = nullptr);
	void DrawTextPass(const FCanvasTextItem& Item, const FVector2D& Position, const FLinearColor& Color);
	const FAtlasGlyph* FindGlyph(const UFont& Font, char32_t CodePoint, float PixelSize);
	FTextureSlot GetTexture(const UTexture2D* Texture);
	void Flush();

	FGLRenderTarget Target;
	FGLShaderProgram Program;
	FGLVertexArray Array;
	FGLBuffer Vertices;
	uint32 AtlasTexture = 0;
	struct FGlyphKey
	{
		const UFont* Font = nullptr;
		char32_t CodePoint = 0;
		float PixelSize = 0.0f;
		bool operator==(const FGlyphKey&) const = default;
	};
	struct FGlyphKeyHash
	{
		size_t operator()(const FGlyphKey& Key) const noexcept;
	};
	std::unordered_map<FGlyphKey, FAtlasGlyph, FGlyphKeyHash> AtlasGlyphs;
	int32 ShelfX = 0;
	int32 ShelfY = 0;
	int32 ShelfHeight = 0;
	// Pictures up to PictureAtlasLimit a side share one RGBA atlas (emptied when full), so the HUD's
	// many small pieces draw in the same call; larger ones get a texture of their own.
	struct FCachedTexture
	{
		std::unique_ptr<FGLTexture> Texture;
		FTextureSlot Slot;
		int32 AtlasGeneration = -1;
		const void* Pixels = nullptr;
		int32 LastUsedFrame = 0;
	};
	std::unordered_map<const UTexture2D*, FCachedTexture> Textures;
	uint32 PictureAtlas = 0;
	int32 PictureGeneration = 0;
	int32 PictureShelfX = 0;
	int32 PictureShelfY = 0;
	int32 PictureShelfHeight = 0;
	std::vector<FVertex> Queue;
	uint32 QueuedTexture = 0;
	int32 QueuedBlend = 0;
	int32 Frame = 0;
	int32 DrawCalls = 0;
	int32 Width = 0;
	int32 Height = 0;
};
