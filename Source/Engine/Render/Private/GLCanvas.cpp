/*
 * Turns canvas items (tiles, text, lines and boxes) into one stream of vertices and draws it in
 * batches into an off-screen target. An item first settles its texture and blend kind through
 * UseState, then appends quads to Queue; Flush uploads the queue, draws it in one call and empties
 * it. A flush comes when the blend kind or picture texture changes, when an atlas is full, and at
 * EndFrame. Glyphs and small pictures are packed into two shared atlases so that neighbouring
 * items seldom need separate calls. Initialize must succeed first, and items belong between
 * BeginFrame and EndFrame.
 */
#include "Render/GLCanvas.h"

#include "Canvas/Font.h"
#include "Canvas/Texture2D.h"
#include "RenderLog.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The mode travels in each vertex rather than in a uniform, so tiles, glyphs and lines can share a
// draw call. The Canvas shader has to use the same numbers.
constexpr float ModePlain = 0.0f;
constexpr float ModeTexture = 1.0f;
constexpr float ModeGlyph = 2.0f;
constexpr float ModeLine = 3.0f;

// The number reaches the shader as BlendKind and also picks the GL blend state in Flush, where 0
// and 1 blend and 2 and 3 overwrite.
int32 BlendKindOf(ESimpleElementBlendMode Mode)
{
	switch (Mode)
	{
		case SE_BLEND_Additive:
			return 1;
		case SE_BLEND_Opaque:
			return 2;
		case SE_BLEND_Masked:
			return 3;
		default:
			return 0;
	}
}

// Textures not drawn for this many frames give their GPU copy back.
constexpr int32 TextureKeepFrames = 600;
} // namespace

// The size is hashed by its bits, so 12.0 and 12.5 are different glyphs. Each part is mixed with
// the running hash, which makes the order of the parts count.
size_t FGLCanvasRenderer::FGlyphKeyHash::operator()(const FGlyphKey& Key) const noexcept
{
	uint32 SizeBits = 0;
	std::memcpy(&SizeBits, &Key.PixelSize, sizeof(SizeBits));
	size_t Hash = std::hash<const void*>()(Key.Font);
	Hash ^= (size_t(Key.CodePoint) + 0x9E3779B97F4A7C15ull + (Hash << 6) + (Hash >> 2));
	Hash ^= (size_t(SizeBits) + 0x9E3779B97F4A7C15ull + (Hash << 6) + (Hash >> 2));
	return Hash;
}

// Vertices makes its GL buffer here, so a context must already be current when the renderer is
// constructed.
FGLCanvasRenderer::FGLCanvasRenderer() : Vertices(GL_ARRAY_BUFFER) {}

FGLCanvasRenderer::~FGLCanvasRenderer()
{
	for (const uint32 Texture : {AtlasTexture, PictureAtlas})
	{
		if (Texture != 0)
		{
			glDeleteTextures(1, &Texture);
		}
	}
}

// The program loads first, so a failure returns before any texture is made.
bool FGLCanvasRenderer::Initialize()
{
	if (!Program.Load("Canvas"))
	{
		return false;
	}
	// Attribute pointers are recorded in the bound vertex array and refer to the bound array
	// buffer, so both binds must precede them. The seven attributes cover 18 floats, in the order
	// AddQuad fills them; a change to FVertex must be made in all three places, shader included.
	Array.Bind();
	Vertices.Bind();
	const int32 Stride = int32(sizeof(FVertex));
	Array.SetFloatAttribute(0, 2, Stride, offsetof(FVertex, X));
	Array.SetFloatAttribute(1, 2, Stride, offsetof(FVertex, U));
	Array.SetFloatAttribute(2, 4, Stride, offsetof(FVertex, R));
	Array.SetFloatAttribute(3, 1, Stride, offsetof(FVertex, Mode));
	Array.SetFloatAttribute(4, 4, Stride, offsetof(FVertex, X0));
	Array.SetFloatAttribute(5, 1, Stride, offsetof(FVertex, HalfWidth));
	Array.SetFloatAttribute(6, 4, Stride, offsetof(FVertex, TexX));
	glGenTextures(1, &AtlasTexture);
	glBindTexture(GL_TEXTURE_2D, AtlasTexture);
	// Zeroed so that texels no glyph has been written to read as no coverage.
	const std::vector<uint8> Empty(size_t(AtlasSize) * AtlasSize, 0);
	// Glyph rows are one byte per texel and of any width; GL's default alignment of 4 would skew
	// those whose width is not a multiple of four.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, AtlasSize, AtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, Empty.data());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glGenTextures(1, &PictureAtlas);
	glBindTexture(GL_TEXTURE_2D, PictureAtlas);
	// Left unfilled, since a slot is handed out only after its picture has been uploaded.
	glTexImage2D(
		GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, PictureAtlasSize, PictureAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	// Room for 682 quads of six vertices before the queue has to grow.
	Queue.reserve(4096);
	return true;
}

// Sizes are clamped, so a minimised window of 0 by 0 still gets a 1 by 1 target. Anything still
// queued from before is dropped, not drawn.
void FGLCanvasRenderer::BeginFrame(int32 InWidth, int32 InHeight, const FLinearColor& ClearColor)
{
	Width = std::clamp(InWidth, 1, UTexture2D::MaxDimension);
	Height = std::clamp(InHeight, 1, UTexture2D::MaxDimension);
	Target.Resize(Width, Height);
	Target.Bind();
	// Must be on before the clear, because glClear encodes the clear colour to sRGB as well.
	glEnable(GL_FRAMEBUFFER_SRGB);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glClearColor(ClearColor.R, ClearColor.G, ClearColor.B, ClearColor.A);
	glClear(GL_COLOR_BUFFER_BIT);
	++Frame;
	DrawCalls = 0;
	Queue.clear();
	QueuedTexture = 0;
	QueuedBlend = 0;
}

// Flushing comes first because queued quads may still refer to a texture that is about to be
// erased. A picture last used in frame 100 goes at the end of frame 701, when the difference is
// 601.
void FGLCanvasRenderer::EndFrame()
{
	Flush();
	glDisable(GL_BLEND);
	glDisable(GL_FRAMEBUFFER_SRGB);
	std::erase_if(
		Textures, [this](const auto& Entry) { return Frame - Entry.second.LastUsedFrame > TextureKeepFrames; });
}

void FGLCanvasRenderer::Finish() const
{
	glFinish();
}

// Call it after EndFrame, as items still in the queue are not in the target yet.
void FGLCanvasRenderer::ReadPixels(FRgbaImage& OutImage) const
{
	// The target reads bottom row first; its bottom row is the frame's top.
	Target.ReadPixels(OutImage);
	const size_t Row = size_t(OutImage.Width) * 4;
	for (int32 Top = 0, Bottom = OutImage.Height - 1; Top < Bottom; ++Top, --Bottom)
	{
		std::swap_ranges(OutImage.Pixels.begin() + Top * Row, OutImage.Pixels.begin() + (Top + 1) * Row,
			OutImage.Pixels.begin() + Bottom * Row);
	}
}

// Finds where a picture lives on the GPU, uploading it when needed: in a texture of its own when
// large, otherwise in the shared atlas. May flush, so it has to run before the quad that uses the
// slot is queued.
FGLCanvasRenderer::FTextureSlot FGLCanvasRenderer::GetTexture(const UTexture2D* Texture)
{
	FCachedTexture& Cached = Textures[Texture];
	Cached.LastUsedFrame = Frame;
	const void* Pixels = Texture->GetPixels().data();
	const int32 Width = Texture->GetSizeX();
	const int32 Height = Texture->GetSizeY();
	const bool bSame = Cached.Pixels == Pixels && Cached.Slot.W == float(Width) && Cached.Slot.H == float(Height);
	// An atlas slot holds only for the generation it was placed in, so restarting the atlas
	// outdates every slot at once without a walk through the map. A picture with its own texture
	// is not affected.
	if (bSame && (Cached.Texture || Cached.AtlasGeneration == PictureGeneration))
	{
		return Cached.Slot;
	}
	Cached.Pixels = Pixels;
	// PictureAtlasLimit must not exceed PictureAtlasSize, or a picture could fail to fit even in
	// an empty atlas.
	if (Width > PictureAtlasLimit || Height > PictureAtlasLimit)
	{
		FRgbaImage Image(Width, Height);
		Image.Pixels = Texture->GetPixels();
		Cached.Texture = std::make_unique<FGLTexture>();
		Cached.Texture->Upload(Image, true, false);
		Cached.Texture->Bind(0);
		// Upload has just set linear filtering; the canvas wants whole texels, as in the atlas.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		Cached.Slot = FTextureSlot{Cached.Texture->GetHandle(), 0.0f, 0.0f, float(Width), float(Height)};
		return Cached.Slot;
	}
	// A picture that shrank below the limit must lose its own texture, or the test above would
	// accept its atlas slot after the atlas has restarted.
	Cached.Texture.reset();
	// Pictures stand side by side on shelves as high as their tallest one: after heights 30 and 50
	// at y 0, the next shelf starts at y 50.
	if (PictureShelfX + Width > PictureAtlasSize)
	{
		PictureShelfX = 0;
		PictureShelfY += PictureShelfHeight;
		PictureShelfHeight = 0;
	}
	if (PictureShelfY + Height > PictureAtlasSize)
	{
		// Full: what is queued still reads the old pictures, then the atlas starts again.
		Flush();
		++PictureGeneration;
		PictureShelfX = PictureShelfY = PictureShelfHeight = 0;
	}
	glBindTexture(GL_TEXTURE_2D, PictureAtlas);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexSubImage2D(GL_TEXTURE_2D, 0, PictureShelfX, PictureShelfY, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, Pixels);
	Cached.Slot = FTextureSlot{PictureAtlas, float(PictureShelfX), float(PictureShelfY), float(Width), float(Height)};
	Cached.AtlasGeneration = PictureGeneration;
	PictureShelfX += Width;
	PictureShelfHeight = std::max(PictureShelfHeight, Height);
	return Cached.Slot;
}

// Call before queueing an item's quads. With one blend kind, a plain box, picture A and some text
// share a call, and a picture from another texture starts the next; small pictures all share the
// atlas handle.
void FGLCanvasRenderer::UseState(uint32 Texture, int32 BlendKind)
{
	// An item without a picture draws with whatever texture is bound, so it never ends a call.
	const bool bTextureDiffers = Texture != 0 && QueuedTexture != 0 && Texture != QueuedTexture;
	if (!Queue.empty() && (bTextureDiffers || BlendKind != QueuedBlend))
	{
		Flush();
	}
	if (Texture != 0)
	{
		QueuedTexture = Texture;
	}
	QueuedBlend = BlendKind;
}

// Queues two triangles over corners 0 1 2 and 0 2 3. Every corner carries the same segment and
// slot rectangle; without a slot the rectangle is the neutral 0, 0, 1, 1.
void FGLCanvasRenderer::AddQuad(float X0, float Y0, float X1, float Y1, float U0, float V0, float U1, float V1,
	const FLinearColor& Color, float Mode, const float* Segment, float HalfWidth, const FTextureSlot* Slot)
{
	const float TX = Slot ? Slot->X : 0.0f;
	const float TY = Slot ? Slot->Y : 0.0f;
	const float TW = Slot ? Slot->W : 1.0f;
	const float TH = Slot ? Slot->H : 1.0f;
	const float S0 = Segment ? Segment[0] : 0.0f;
	const float S1 = Segment ? Segment[1] : 0.0f;
	const float S2 = Segment ? Segment[2] : 0.0f;
	const float S3 = Segment ? Segment[3] : 0.0f;
	const FVertex Corners[4] = {
		{X0, Y0, U0, V0, Color.R, Color.G, Color.B, Color.A, Mode, S0, S1, S2, S3, HalfWidth, TX, TY, TW, TH},
		{X1, Y0, U1, V0, Color.R, Color.G, Color.B, Color.A, Mode, S0, S1, S2, S3, HalfWidth, TX, TY, TW, TH},
		{X1, Y1, U1, V1, Color.R, Color.G, Color.B, Color.A, Mode, S0, S1, S2, S3, HalfWidth, TX, TY, TW, TH},
		{X0, Y1, U0, V1, Color.R, Color.G, Color.B, Color.A, Mode, S0, S1, S2, S3, HalfWidth, TX, TY, TW, TH}};
	for (const int32 Index : {0, 1, 2, 0, 2, 3})
	{
		Queue.push_back(Corners[Index]);
	}
}

void FGLCanvasRenderer::DrawTile(const FCanvasTileItem& Item)
{
	// Written as a negated comparison so that NaN sizes are refused too.
	if (!(Item.Size.X > 0.0) || !(Item.Size.Y > 0.0))
	{
		return;
	}
	FTextureSlot Slot;
	if (Item.Texture)
	{
		// This comes before UseState because a flush inside it forgets QueuedTexture.
		Slot = GetTexture(Item.Texture);
	}
	UseState(Slot.Handle, BlendKindOf(Item.BlendMode));
	AddTile(Item.Position.X, Item.Position.Y, Item.Size.X, Item.Size.Y, Item.UV0, Item.UV1, Item.Color,
		Item.Texture ? ModeTexture : ModePlain, Item.Texture ? &Slot : nullptr);
}

// With X 10.3 and W 2 the edges become 10 and 12, covering the pixels centred at 10.5 and 11.5. U
// then runs from -0.15 to 0.85 of the UV span, so the first centre samples 0.1, just where the
// unrounded tile has it.
void FGLCanvasRenderer::AddTile(double X, double Y, double W, double H, const FVector2D& UV0, const FVector2D& UV1,
	const FLinearColor& Color, float Mode, const FTextureSlot* Slot)
{
	// The pixels whose centres lie inside, found in double precision as the software canvas finds
	// them; the quad then runs along whole pixels, with the texture coordinates those edges have.
	const double X0 = std::ceil(X - 0.5);
	const double Y0 = std::ceil(Y - 0.5);
	const double X1 = std::ceil(X + W - 0.5);
	const double Y1 = std::ceil(Y + H - 0.5);
	// A thin tile may hold no pixel centre: X 10.6 with W 0.3 gives 11 for both edges.
	if (X1 <= X0 || Y1 <= Y0)
	{
		return;
	}
	const auto U = [&](double PX)
	{
		return float(UV0.X + (PX - X) / W * (UV1.X - UV0.X));
	};
	const auto V = [&](double PY)
	{
		return float(UV0.Y + (PY - Y) / H * (UV1.Y - UV0.Y));
	};
	AddQuad(float(X0), float(Y0), float(X1), float(Y1), U(X0), V(Y0), U(X1), V(Y1), Color, Mode, nullptr, 0.0f, Slot);
}

// Passes no texture because the glyph atlas has a unit of its own, so text never forces a switch.
// The shadow is queued first to lie under the text.
void FGLCanvasRenderer::DrawText(const FCanvasTextItem& Item)
{
	UseState(0, BlendKindOf(Item.BlendMode));
	if (Item.bDropShadow)
	{
		DrawTextPass(Item, Item.Position + Item.ShadowOffset, Item.ShadowColor);
	}
	DrawTextPass(Item, Item.Position, Item.Color);
}

// Returns null for a glyph larger than the atlas. The pointer holds until a full atlas clears the
// map, so use it before looking up another glyph.
const FGLCanvasRenderer::FAtlasGlyph* FGLCanvasRenderer::FindGlyph(
	const UFont& Font, char32_t CodePoint, float PixelSize)
{
	const FGlyphKey Key{&Font, CodePoint, PixelSize};
	if (const auto Found = AtlasGlyphs.find(Key); Found != AtlasGlyphs.end())
	{
		return &Found->second;
	}
	const UFont::FGlyph& Glyph = Font.GetGlyph(CodePoint, PixelSize);
	if (Glyph.Width > AtlasSize || Glyph.Height > AtlasSize)
	{
		return nullptr;
	}
	// One texel is kept free after each glyph and shelf: a glyph 12 wide at x 0 puts the next at
	// 13.
	if (ShelfX + Glyph.Width + 1 > AtlasSize)
	{
		ShelfX = 0;
		ShelfY += ShelfHeight + 1;
		ShelfHeight = 0;
	}
	if (ShelfY + Glyph.Height + 1 > AtlasSize)
	{
		// Full: what is queued still reads the old glyphs, then the atlas starts again.
		Flush();
		// Flush keeps QueuedBlend, so a text interrupted here goes on in the same blend kind.
		AtlasGlyphs.clear();
		ShelfX = ShelfY = ShelfHeight = 0;
	}
	FAtlasGlyph Placed{ShelfX, ShelfY, Glyph.Width, Glyph.Height, Glyph.Left, Glyph.Top};
	// Blank glyphs such as a space are remembered without an upload.
	if (Glyph.Width > 0 && Glyph.Height > 0)
	{
		glBindTexture(GL_TEXTURE_2D, AtlasTexture);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, 0, ShelfX, ShelfY, Glyph.Width, Glyph.Height, GL_RED, GL_UNSIGNED_BYTE,
			Glyph.Coverage.data());
	}
	ShelfX += Glyph.Width + 1;
	ShelfHeight = std::max(ShelfHeight, Glyph.Height);
	return &AtlasGlyphs.emplace(Key, Placed).first->second;
}

void FGLCanvasRenderer::DrawTextPass(const FCanvasTextItem& Item, const FVector2D& Position, const FLinearColor& Color)
{
	// The pen and the baseline as the software canvas places them: whole pixels, on the font's
	// advances at the item's scale.
	const UFont& Font = *Item.Font;
	const double ScaleX = Item.Scale.X;
	const double ScaleY = Item.Scale.Y;
	// Glyphs are fetched at the vertical scale; ScaleX only spreads the pen positions.
	const float PixelSize = static_cast<float>(Font.GetSize() * ScaleY);
	int32 Line = 0;
	double Pen = 0.0;
	const float Texel = 1.0f / float(AtlasSize);
	for (const char32_t CodePoint : DecodeUtf8(Item.Text))
	{
		if (CodePoint == U'\n')
		{
			++Line;
			Pen = 0.0;
			continue;
		}
		// The pen itself stays unrounded, so errors do not add up along a line. At X 10, ScaleX
		// 1.5 and pen 7 the glyph lands on 21.
		const double PenX = std::floor(Position.X + ScaleX * Pen + 0.5);
		const double Baseline =
			std::floor(Position.Y + ScaleY * (Line * Font.GetMaxCharHeight() + Font.GetAscent()) + 0.5);
		// Advanced before the skips below, so a glyph that is not drawn still takes its width.
		Pen += Font.GetCharWidth(CodePoint);
		// Floats hold whole numbers exactly only up to 16,777,216; positions are kept well inside
		// that.
		if (std::abs(PenX) > 1.0e7 || std::abs(Baseline) > 1.0e7)
		{
			continue;
		}
		const FAtlasGlyph* Glyph = FindGlyph(Font, CodePoint, PixelSize);
		if (!Glyph || Glyph->Width <= 0 || Glyph->Height <= 0)
		{
			continue;
		}
		const float X = float(PenX) + float(Glyph->Left);
		const float Y = float(Baseline) - float(Glyph->Top);
		AddQuad(X, Y, X + float(Glyph->Width), Y + float(Glyph->Height), float(Glyph->X) * Texel,
			float(Glyph->Y) * Texel, float(Glyph->X + Glyph->Width) * Texel, float(Glyph->Y + Glyph->Height) * Texel,
			Color, ModeGlyph);
	}
}

// Queues the line's bounding box grown by half its width, with the ends passed along for the
// shader. From (10, 10) to (30, 20) at thickness 4 the box runs from (8, 8) to (32, 22). Thinner
// lines count as 1 wide.
void FGLCanvasRenderer::DrawLine(const FCanvasLineItem& Item)
{
	UseState(0, 0);
	const float HalfWidth = float(std::max(1.0, double(Item.LineThickness)) / 2.0);
	const float Segment[4] = {float(Item.Origin.X), float(Item.Origin.Y), float(Item.EndPos.X), float(Item.EndPos.Y)};
	AddQuad(std::min(Segment[0], Segment[2]) - HalfWidth, std::min(Segment[1], Segment[3]) - HalfWidth,
		std::max(Segment[0], Segment[2]) + HalfWidth, std::max(Segment[1], Segment[3]) + HalfWidth, 0.0f, 0.0f, 0.0f,
		0.0f, Item.Color, ModeLine, Segment, HalfWidth);
}

void FGLCanvasRenderer::DrawBox(const FCanvasBoxItem& Item)
{
	Item.ForEachEdge(
		[&](double X, double Y, double W, double H)
		{
			if (W > 0.0 && H > 0.0)
			{
				UseState(0, 0);
				AddTile(X, Y, W, H, FVector2D(0.0, 0.0), FVector2D(0.0, 0.0), Item.Color, ModePlain);
			}
		});
}

// Draws the queue in one call, or does nothing when it is empty, so DrawCalls counts real draws
// only.
void FGLCanvasRenderer::Flush()
{
	if (Queue.empty())
	{
		return;
	}
	Program.Use();
	glUniform2f(Program.GetUniform("ViewSize"), float(Width), float(Height));
	Program.SetInt(Program.GetUniform("Image"), 0);
	Program.SetInt(Program.GetUniform("Glyphs"), 1);
	Program.SetInt(Program.GetUniform("BlendKind"), QueuedBlend);
	glActiveTexture(GL_TEXTURE0);
	// With no picture queued, the atlas stands in so that the sampler has a texture bound.
	glBindTexture(GL_TEXTURE_2D, QueuedTexture != 0 ? QueuedTexture : PictureAtlas);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, AtlasTexture);
	glActiveTexture(GL_TEXTURE0);
	if (QueuedBlend <= 1)
	{
		glEnable(GL_BLEND);
		// The result is source + target * (1 - alpha): a fragment with alpha 0 adds and one with
		// alpha 1 replaces, so one setup serves both kinds.
		glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	}
	else
	{
		glDisable(GL_BLEND);
	}
	Target.Bind();
	Array.Bind();
	Vertices.Upload(Queue.data(), Queue.size() * sizeof(FVertex), true);
	glDrawArrays(GL_TRIANGLES, 0, GLsizei(Queue.size()));
	++DrawCalls;
	Queue.clear();
	QueuedTexture = 0;
}
