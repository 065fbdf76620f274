/*
 * Draws canvas items on the CPU into an sRGB image and saves finished frames as PNG screenshots.
 * BeginFrame makes a cleared image, the draw methods blend into it in call order, and EndFrame
 * copies it to a store shared by the whole process; DrawFrame runs these steps for a cached frame.
 * Tiles, text and lines blend through one function that works in linear light, and box edges are
 * drawn as tiles. The screenshot command saves the stored frame, after letting a registered frame
 * source refresh it.
 */
#include "Canvas/SoftwareCanvas.h"

#include "Canvas/Font.h"
#include "Canvas/Texture2D.h"

#include "Core/Console.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

DEFINE_LOG_CATEGORY(LogCanvas, Log);

namespace
{
// Lookup tables for both directions, so that blending needs no pow per pixel. Byte 128, for
// example, decodes to about 0.216.
struct FSrgbTables
{
	std::array<float, 256> ToLinear{};
	// Linear values in 1/65535 steps to bytes: fine enough that every byte decoded and encoded
	// again comes back as itself.
	std::vector<uint8> ToSrgb;

	FSrgbTables() : ToSrgb(65536)
	{
		for (int32 Byte = 0; Byte < 256; ++Byte)
		{
			const double C = Byte / 255.0;
			ToLinear[static_cast<size_t>(Byte)] =
				static_cast<float>(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
		}
		for (size_t Index = 0; Index < ToSrgb.size(); ++Index)
		{
			const double L = static_cast<double>(Index) / 65535.0;
			const double C = L <= 0.0031308 ? L * 12.92 : 1.055 * std::pow(L, 1.0 / 2.4) - 0.055;
			// The limits are long because lround returns long and std::clamp needs one type
			// throughout.
			ToSrgb[Index] = static_cast<uint8>(std::clamp(std::lround(C * 255.0), 0L, 255L));
		}
	}
};

const FSrgbTables& Srgb()
{
	static const FSrgbTables Tables;
	return Tables;
}

uint8 EncodeSrgb(float Linear)
{
	// The clamp keeps the index inside the 65536 entries; it also makes additive sums above 1
	// saturate at 255. A linear 0.5 gives index 32768 and byte 188.
	const float Clamped = std::clamp(Linear, 0.0f, 1.0f);
	return Srgb().ToSrgb[static_cast<size_t>(std::lround(Clamped * 65535.0f))];
}

uint8 ToByte(float Value)
{
	// Used for alpha, which is stored as a plain fraction without the sRGB curve.
	return static_cast<uint8>(std::lround(std::clamp(Value, 0.0f, 1.0f) * 255.0f));
}

// Mixes one linear colour with alpha into the pixel at P.
void BlendPixel(uint8* P, float R, float G, float B, float A, ESimpleElementBlendMode Mode)
{
	const auto& ToLinear = Srgb().ToLinear;
	const float Alpha = std::clamp(A, 0.0f, 1.0f);
	switch (Mode)
	{
		case SE_BLEND_Masked:
			// An alpha of exactly 0.5 is drawn. What passes is written like an opaque pixel but
			// with full alpha, which is why Mode is tested again below.
			if (Alpha < 0.5f)
			{
				return;
			}
			[[fallthrough]];
		case SE_BLEND_Opaque:
			P[0] = EncodeSrgb(R);
			P[1] = EncodeSrgb(G);
			P[2] = EncodeSrgb(B);
			P[3] = Mode == SE_BLEND_Masked ? 255 : ToByte(Alpha);
			return;
		case SE_BLEND_Additive:
			// Adds light to what is there and leaves the pixel's alpha alone.
			P[0] = EncodeSrgb(ToLinear[P[0]] + R * Alpha);
			P[1] = EncodeSrgb(ToLinear[P[1]] + G * Alpha);
			P[2] = EncodeSrgb(ToLinear[P[2]] + B * Alpha);
			return;
		case SE_BLEND_Translucent:
		default:
		{
			// White at alpha 0.5 over opaque black mixes to a linear 0.5, which is byte 188 and
			// not 128; the alpha becomes 0.5 + 1 * 0.5, so it stays 255.
			const float Keep = 1.0f - Alpha;
			P[0] = EncodeSrgb(R * Alpha + ToLinear[P[0]] * Keep);
			P[1] = EncodeSrgb(G * Alpha + ToLinear[P[1]] * Keep);
			P[2] = EncodeSrgb(B * Alpha + ToLinear[P[2]] * Keep);
			P[3] = ToByte(Alpha + (P[3] / 255.0f) * Keep);
			return;
		}
	}
}

// The pixels whose centres lie in [Min, Max), clipped to the image.
struct FPixelSpan
{
	int32 X0 = 0;
	int32 Y0 = 0;
	int32 X1 = 0;
	int32 Y1 = 0;
};

FPixelSpan CoveredPixels(double MinX, double MinY, double MaxX, double MaxY, const FRgbaImage& Image)
{
	FPixelSpan Span;
	// Pixel i has its centre at i + 0.5, so ceil(Min - 0.5) is the first one inside. From 10.5 to
	// 12.5 this covers pixels 10 and 11; a rectangle starting at 12.5 begins with 12, so
	// neighbours neither overlap nor leave a gap. Clamping comes before the cast, as a large
	// double would not fit an int32.
	Span.X0 = static_cast<int32>(std::clamp(std::ceil(MinX - 0.5), 0.0, static_cast<double>(Image.Width)));
	Span.Y0 = static_cast<int32>(std::clamp(std::ceil(MinY - 0.5), 0.0, static_cast<double>(Image.Height)));
	Span.X1 = static_cast<int32>(std::clamp(std::ceil(MaxX - 0.5), 0.0, static_cast<double>(Image.Width)));
	Span.Y1 = static_cast<int32>(std::clamp(std::ceil(MaxY - 0.5), 0.0, static_cast<double>(Image.Height)));
	return Span;
}

int32 WrapTexel(double Coordinate, int32 Size)
{
	// Coordinates outside 0 to 1 repeat the texture. With 8 texels, 1.25 gives texel 10, which
	// wraps to 2, and -0.25 gives -2, which wraps to 6.
	const double Texel = std::floor(Coordinate * Size);
	const double Wrapped = Texel - std::floor(Texel / Size) * Size;
	return std::clamp(static_cast<int32>(Wrapped), 0, Size - 1);
}

std::optional<FRgbaImage>& LastFrame()
{
	static std::optional<FRgbaImage> Frame;
	return Frame;
}
} // namespace

void FSoftwareCanvasRenderer::BeginFrame(int32 Width, int32 Height, const FLinearColor& ClearColor)
{
	// Clamped before the image is allocated. A size of 0 is allowed and gives an empty image that
	// the draw methods leave alone.
	const int32 W = std::clamp(Width, 0, UTexture2D::MaxDimension);
	const int32 H = std::clamp(Height, 0, UTexture2D::MaxDimension);
	Image = FRgbaImage(W, H,
		FColor(EncodeSrgb(ClearColor.R), EncodeSrgb(ClearColor.G), EncodeSrgb(ClearColor.B), ToByte(ClearColor.A)));
}

void FSoftwareCanvasRenderer::EndFrame()
{
	FCanvasScreenshots::SetLastFrame(Image);
}

void FSoftwareCanvasRenderer::DrawFrame(const FCanvasFrameCache& Frame, const FLinearColor& ClearColor)
{
	// The size and items come from the cache's last completed frame, so its EndFrame must have run
	// first.
	BeginFrame(Frame.GetSize().X, Frame.GetSize().Y, ClearColor);
	Frame.Replay(*this);
	EndFrame();
}

void FSoftwareCanvasRenderer::DrawTile(const FCanvasTileItem& Item)
{
	const double X = Item.Position.X;
	const double Y = Item.Position.Y;
	const double W = Item.Size.X;
	const double H = Item.Size.Y;
	// Also keeps the divisions by W and H below away from zero.
	if (!(W > 0.0) || !(H > 0.0) || Image.IsEmpty())
	{
		return;
	}
	const FPixelSpan Span = CoveredPixels(X, Y, X + W, Y + H, Image);
	const UTexture2D* Texture = Item.Texture;
	const auto& ToLinear = Srgb().ToLinear;
	for (int32 PY = Span.Y0; PY < Span.Y1; ++PY)
	{
		// Sampled at the pixel's centre. A tile at Y 10, 4 high, with V from 0 to 1 gives 0.125
		// for row 10, which is row 1 of a texture 8 high. Swapped UVs give a mirrored image.
		const double V = Item.UV0.Y + (PY + 0.5 - Y) / H * (Item.UV1.Y - Item.UV0.Y);
		uint8* Row = &Image.Pixels[static_cast<size_t>(PY) * static_cast<size_t>(Image.Width) * 4];
		for (int32 PX = Span.X0; PX < Span.X1; ++PX)
		{
			float R = Item.Color.R;
			float G = Item.Color.G;
			float B = Item.Color.B;
			float A = Item.Color.A;
			if (Texture)
			{
				const double U = Item.UV0.X + (PX + 0.5 - X) / W * (Item.UV1.X - Item.UV0.X);
				const size_t TX = static_cast<size_t>(WrapTexel(U, Texture->GetSizeX()));
				const size_t TY = static_cast<size_t>(WrapTexel(V, Texture->GetSizeY()));
				const uint8* T = &Texture->GetPixels()[(TY * static_cast<size_t>(Texture->GetSizeX()) + TX) * 4];
				// Texture colours are decoded to linear before the tint multiplies them, since
				// BlendPixel expects linear input; alpha is already a plain fraction.
				R *= ToLinear[T[0]];
				G *= ToLinear[T[1]];
				B *= ToLinear[T[2]];
				A *= T[3] / 255.0f;
			}
			BlendPixel(Row + static_cast<size_t>(PX) * 4, R, G, B, A, Item.BlendMode);
		}
	}
}

void FSoftwareCanvasRenderer::DrawText(const FCanvasTextItem& Item)
{
	if (Item.bDropShadow)
	{
		// The shadow goes first so that the text covers it where they overlap.
		DrawTextPass(Item, Item.Position + Item.ShadowOffset, Item.ShadowColor);
	}
	DrawTextPass(Item, Item.Position, Item.Color);
}

void FSoftwareCanvasRenderer::DrawTextPass(
	const FCanvasTextItem& Item, const FVector2D& Position, const FLinearColor& Color)
{
	// Relies on the font being set; UCanvas drops text items without one.
	const UFont& Font = *Item.Font;
	const double ScaleX = Item.Scale.X;
	const double ScaleY = Item.Scale.Y;
	// Glyphs are rasterised at the vertical scale; ScaleX acts on the pen's advance.
	const float PixelSize = static_cast<float>(Font.GetSize() * ScaleY);
	int32 Line = 0;
	// Kept in unscaled, unrounded font pixels. Rounding happens for each character's drawing
	// position alone, so errors do not add up along a line.
	double Pen = 0.0;
	for (const char32_t CodePoint : DecodeUtf8(Item.Text))
	{
		if (CodePoint == U'\n')
		{
			++Line;
			Pen = 0.0;
			continue;
		}
		const UFont::FGlyph& Glyph = Font.GetGlyph(CodePoint, PixelSize);
		// Glyph bitmaps sit on whole pixels, so the position is rounded: 10 + 1.5 * 7 = 20.5
		// becomes 21.
		const double PenX = std::floor(Position.X + ScaleX * Pen + 0.5);
		const double Baseline =
			std::floor(Position.Y + ScaleY * (Line * Font.GetMaxCharHeight() + Font.GetAscent()) + 0.5);
		// Advanced before the test below, so that a skipped character still takes its room.
		Pen += Font.GetCharWidth(CodePoint);
		// Also keeps the casts to int32 below in range.
		if (std::abs(PenX) > 1.0e7 || std::abs(Baseline) > 1.0e7)
		{
			continue; // far off the image
		}
		const int32 GX = static_cast<int32>(PenX) + Glyph.Left;
		// Top counts upwards while rows count downwards: a baseline at 30 and a Top of 9 start the
		// glyph on row 21.
		const int32 GY = static_cast<int32>(Baseline) - Glyph.Top;
		for (int32 Row = 0; Row < Glyph.Height; ++Row)
		{
			const int32 PY = GY + Row;
			if (PY < 0 || PY >= Image.Height)
			{
				continue;
			}
			for (int32 Column = 0; Column < Glyph.Width; ++Column)
			{
				const int32 PX = GX + Column;
				const uint8 Coverage = Glyph.Coverage[static_cast<size_t>(Row) * Glyph.Width + Column];
				if (PX < 0 || PX >= Image.Width || Coverage == 0)
				{
					continue;
				}
				uint8* P = &Image.Pixels[(static_cast<size_t>(PY) * Image.Width + PX) * 4];
				// Coverage thins the alpha, which smooths the edges when blending is translucent;
				// in masked mode it decides whether the pixel passes the 0.5 cut.
				BlendPixel(P, Color.R, Color.G, Color.B, Color.A * (Coverage / 255.0f), Item.BlendMode);
			}
		}
	}
}

void FSoftwareCanvasRenderer::FillRect(double X, double Y, double W, double H, const FLinearColor& Color)
{
	// An untextured tile, so box edges follow the same clipping and pixel-centre rule as tiles.
	FCanvasTileItem Tile(FVector2D(X, Y), FVector2D(W, H), Color);
	DrawTile(Tile);
}

void FSoftwareCanvasRenderer::DrawLine(const FCanvasLineItem& Item)
{
	if (Image.IsEmpty())
	{
		return;
	}
	// Lines thinner than one pixel, including zero and negative thickness, are drawn as one pixel
	// wide.
	const double HalfWidth = std::max(1.0, static_cast<double>(Item.LineThickness)) / 2.0;
	const FVector2D A = Item.Origin;
	const FVector2D Delta = Item.EndPos - Item.Origin;
	const double LengthSquared = Delta.SizeSquared();
	const FPixelSpan Span =
		CoveredPixels(std::min(A.X, Item.EndPos.X) - HalfWidth, std::min(A.Y, Item.EndPos.Y) - HalfWidth,
			std::max(A.X, Item.EndPos.X) + HalfWidth, std::max(A.Y, Item.EndPos.Y) + HalfWidth, Image);
	for (int32 PY = Span.Y0; PY < Span.Y1; ++PY)
	{
		for (int32 PX = Span.X0; PX < Span.X1; ++PX)
		{
			const FVector2D Centre(PX + 0.5, PY + 0.5);
			// T is how far along the line the nearest point lies, from 0 at the origin to 1 at the
			// end. A line without length would divide by zero, so it uses its origin and becomes a
			// dot.
			const double T = LengthSquared > 0.0
				? std::clamp(FVector2D::DotProduct(Centre - A, Delta) / LengthSquared, 0.0, 1.0)
				: 0.0;
			const FVector2D Nearest = A + Delta * T;
			// Squares are compared to avoid a root. For a line from (0, 0) to (10, 0) of thickness
			// 2, the centre (10.5, 0.5) clamps to the end point at squared distance 0.5, within 1,
			// so it is drawn; clamping T is what rounds the ends.
			if (FVector2D::DistSquared(Centre, Nearest) <= HalfWidth * HalfWidth)
			{
				BlendPixel(&Image.Pixels[(static_cast<size_t>(PY) * Image.Width + PX) * 4], Item.Color.R, Item.Color.G,
					Item.Color.B, Item.Color.A, SE_BLEND_Translucent);
			}
		}
	}
}

void FSoftwareCanvasRenderer::DrawBox(const FCanvasBoxItem& Item)
{
	Item.ForEachEdge([&](double X, double Y, double W, double H) { FillRect(X, Y, W, H, Item.Color); });
}

void FCanvasScreenshots::SetLastFrame(const FRgbaImage& Frame)
{
	LastFrame() = Frame;
}

static std::function<void(FRgbaImage&)>& FrameSource()
{
	// Empty until a source is set, and setting an empty function removes it again.
	static std::function<void(FRgbaImage&)> Source;
	return Source;
}

void FCanvasScreenshots::SetFrameSource(std::function<void(FRgbaImage&)> Source)
{
	FrameSource() = std::move(Source);
}

bool FCanvasScreenshots::HasLastFrame()
{
	return LastFrame().has_value() && !LastFrame()->IsEmpty();
}

std::string FCanvasScreenshots::SaveLastFrame()
{
	if (FrameSource())
	{
		// The source writes into an existing image, so one must be made before the optional is
		// dereferenced. If the source leaves it empty, the check below still refuses to save.
		if (!LastFrame().has_value())
		{
			LastFrame().emplace();
		}
		FrameSource()(*LastFrame());
	}
	if (!HasLastFrame())
	{
		UE_LOG(LogCanvas, Error, "No frame has been drawn yet; no screenshot was saved");
		return std::string();
	}
	const std::string Directory = FPaths::ScreenShotDir();
	// Takes the lowest free number, so existing shots are kept and gaps are filled: with 00000 and
	// 00002 present, the next is 00001.
	for (int32 Number = 0; Number <= 99999; ++Number)
	{
		const std::string Path = FPaths::Combine(Directory, Printf("Shot%05d.png", Number));
		if (IFileManager::Get().FileExists(Path))
		{
			continue;
		}
		if (!FImageUtils::SavePng(*LastFrame(), Path))
		{
			UE_LOG(LogCanvas, Error, "Could not write the screenshot %s", Path);
			return std::string();
		}
		UE_LOG(LogCanvas, Display, "Screenshot saved: %s", Path);
		return Path;
	}
	UE_LOG(LogCanvas, Error, "No free screenshot number is left in %s", Directory);
	return std::string();
}

void FCanvasScreenshots::RegisterConsoleCommands()
{
	// Makes repeated calls harmless: once "shot" exists, nothing is registered again.
	if (IConsoleManager::Get().FindConsoleObject("shot"))
	{
		return;
	}
	IConsoleManager::Get().RegisterConsoleCommand("shot",
		"Saves the last frame drawn as Saved/Screenshots/ShotNNNNN.png.",
		[](const std::vector<std::string>&)
		{
			// An empty path is how SaveLastFrame signals failure; it has already logged the
			// reason.
			if (SaveLastFrame().empty())
			{
				IConsoleManager::Get().ReportCommandFailure();
			}
		});
}
