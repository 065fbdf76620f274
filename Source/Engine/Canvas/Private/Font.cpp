/*
 * Loads a font file through FreeType, measures text from unhinted advances and rasterises single
 * characters on demand. Text is decoded from UTF-8 first; measuring and drawing both walk the
 * resulting code points, so they agree on what a character is. Widths and glyphs are cached in the
 * font the first time they are asked for, even through const methods, and no lock guards these
 * caches. The engine fonts are further instances of the same class, one for each size, kept in a
 * table for the life of the program.
 */
#include "Canvas/Font.h"

#include "Core/Check.h"
#include "Core/Log.h"
#include "Core/Paths.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <map>

DEFINE_LOG_CATEGORY(LogFont, Log);

namespace
{
// Library stays null when FreeType does not start, and LoadFromFile then refuses every font.
struct FFreeTypeLibrary
{
	FT_Library Library = nullptr;
	FFreeTypeLibrary()
	{
		if (FT_Init_FreeType(&Library) != 0)
		{
			Library = nullptr;
		}
	}
	~FFreeTypeLibrary()
	{
		if (Library)
		{
			FT_Done_FreeType(Library);
		}
	}
};

std::shared_ptr<FFreeTypeLibrary> GetFreeType()
{
	// Shared rather than plain static: each face holds a reference, so the library is shut down
	// after the last face is gone, whatever order statics are destroyed in. FT_Done_FreeType also
	// destroys the library's remaining faces, so releasing a face after it would touch freed
	// memory.
	static std::shared_ptr<FFreeTypeLibrary> Library = std::make_shared<FFreeTypeLibrary>();
	return Library;
}

// Glyph sizes are cached in 1/64 pixel; beyond this size a glyph is drawn at this size.
constexpr float MaxGlyphPixelSize = 512.0f;
// A cache that would grow past this many glyphs starts again.
constexpr size_t MaxCachedGlyphs = 16384;
} // namespace

// Owns a FreeType face with the data it depends on. The destructor body runs before the members
// are destroyed, so the face is released while Bytes and Library still exist.
struct FFontFace
{
	std::shared_ptr<FFreeTypeLibrary> Library;
	std::vector<uint8> Bytes; // FreeType reads the face from here for as long as it lives
	FT_Face Face = nullptr;
	FT_F26Dot6 CurrentSize = 0;

	~FFontFace()
	{
		if (Face)
		{
			FT_Done_Face(Face);
		}
	}

	// Selects a size in 1/64 pixel, so 12 pixels is 768. The last size set is remembered to skip
	// repeated calls, and a failed call leaves that record as it was.
	bool SetSize(FT_F26Dot6 Size)
	{
		if (Size == CurrentSize)
		{
			return true;
		}
		// 72 dots per inch: one point is one pixel.
		if (FT_Set_Char_Size(Face, 0, Size, 72, 72) != 0)
		{
			return false;
		}
		CurrentSize = Size;
		return true;
	}
};

// The lead byte gives the sequence length and the top bits, then each following byte adds six
// bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
std::u32string DecodeUtf8(std::string_view Text)
{
	std::u32string Result;
	Result.reserve(Text.size());
	size_t Index = 0;
	while (Index < Text.size())
	{
		const unsigned char Lead = static_cast<unsigned char>(Text[Index]);
		int32 Length = 0;
		char32_t CodePoint = 0;
		if (Lead < 0x80)
		{
			Length = 1;
			CodePoint = Lead;
		}
		else if ((Lead & 0xE0) == 0xC0)
		{
			Length = 2;
			CodePoint = Lead & 0x1F;
		}
		else if ((Lead & 0xF0) == 0xE0)
		{
			Length = 3;
			CodePoint = Lead & 0x0F;
		}
		else if ((Lead & 0xF8) == 0xF0)
		{
			Length = 4;
			CodePoint = Lead & 0x07;
		}
		// Length is still 0 for a stray continuation byte or a lead of F8 and above. The bounds
		// test keeps a sequence cut off by the end of the text from being read past it.
		bool bValid = Length > 0 && Index + static_cast<size_t>(Length) <= Text.size();
		for (int32 Offset = 1; bValid && Offset < Length; ++Offset)
		{
			const unsigned char Next = static_cast<unsigned char>(Text[Index + static_cast<size_t>(Offset)]);
			bValid = (Next & 0xC0) == 0x80;
			CodePoint = (CodePoint << 6) | (Next & 0x3F);
		}
		// The lowest code point that needs each length, indexed by Length. It rejects overlong
		// forms such as C0 80, which decodes to 0 in two bytes; surrogates and values above
		// 0x10FFFF are refused too.
		static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
		bValid = bValid && CodePoint >= Smallest[Length] && CodePoint <= 0x10FFFF &&
			(CodePoint < 0xD800 || CodePoint > 0xDFFF);
		if (!bValid)
		{
			// One bad byte is skipped, not the whole sequence, so that valid text after it
			// survives: E2 82 41 gives two U+FFFD and then "A".
			Result.push_back(U'\uFFFD');
			++Index;
			continue;
		}
		Result.push_back(CodePoint);
		Index += static_cast<size_t>(Length);
	}
	return Result;
}

std::shared_ptr<UFont> UFont::LoadFromFile(const std::string& Path, float PixelSize, std::string Name)
{
	auto Face = std::make_shared<FFontFace>();
	Face->Library = GetFreeType();
	if (!Face->Library->Library || !FFileHelper::LoadFileToArray(Face->Bytes, Path) || Face->Bytes.empty() ||
		FT_New_Memory_Face(
			Face->Library->Library, Face->Bytes.data(), static_cast<FT_Long>(Face->Bytes.size()), 0, &Face->Face) != 0)
	{
		UE_LOG(LogFont, Error, "Font missing or unreadable: %s", Path);
		return nullptr;
	}
	// Sizes and widths are divided by units_per_EM, so a face where it is 0 must not get past
	// here.
	if (!FT_IS_SCALABLE(Face->Face) || Face->Face->units_per_EM == 0)
	{
		UE_LOG(LogFont, Error, "Font is not a scalable font: %s", Path);
		return nullptr;
	}
	std::shared_ptr<UFont> Font(new UFont());
	Font->Face = std::move(Face);
	Font->Name = Name.empty() ? FPaths::GetBaseFilename(Path) : std::move(Name);
	Font->Size = std::clamp(PixelSize, 1.0f, MaxGlyphPixelSize);
	// Read through Font, because the local Face was emptied by the move above.
	const FT_Face RawFace = Font->Face->Face;
	const float UnitsToPixels = Font->Size / static_cast<float>(RawFace->units_per_EM);
	Font->Ascent = static_cast<float>(RawFace->ascender) * UnitsToPixels;
	// The descender is negative below the baseline, so subtracting it adds its depth. With 1000
	// units per em, 900 and -300 at size 20 give 24; the small allowance stops float noise just
	// above 24 from rounding up to 25.
	Font->LineHeight = std::ceil(static_cast<float>(RawFace->ascender - RawFace->descender) * UnitsToPixels - 0.001f);
	return Font;
}

UFont::~UFont() = default;

float UFont::GetCharWidth(char32_t CodePoint) const
{
	if (CodePoint < 0x20 || CodePoint == 0x7F)
	{
		return 0.0f;
	}
	if (const auto Found = Widths.find(CodePoint); Found != Widths.end())
	{
		return Found->second;
	}
	// The advance in font units, unhinted, so widths scale exactly and do not depend on the size
	// a glyph is rendered at.
	const FT_Face RawFace = Face->Face;
	FT_Fixed Advance = 0;
	// A character the face lacks gets index 0, the missing-glyph shape, whose advance is then used
	// like any other.
	const FT_UInt Glyph = FT_Get_Char_Index(RawFace, CodePoint);
	if (FT_Get_Advance(RawFace, Glyph, FT_LOAD_NO_SCALE, &Advance) != 0)
	{
		Advance = 0;
	}
	// For example, an advance of 1024 units at size 12 with 2048 units per em is 6 pixels. A
	// failed lookup is cached as width 0.
	const float Width = static_cast<float>(Advance) * Size / static_cast<float>(RawFace->units_per_EM);
	Widths.emplace(CodePoint, Width);
	return Width;
}

float UFont::GetStringWidth(std::string_view Text) const
{
	float Width = 0.0f;
	float Height = 0.0f;
	GetStringSize(Text, Width, Height);
	return Width;
}

void UFont::GetStringSize(std::string_view Text, float& OutWidth, float& OutHeight) const
{
	OutWidth = 0.0f;
	OutHeight = 0.0f;
	if (Text.empty())
	{
		return;
	}
	// Each "\n" opens a line even with nothing after it, so "a\n" is two lines high. The last line
	// has no "\n" to close it and is compared after the loop.
	int32 Lines = 1;
	float LineWidth = 0.0f;
	for (const char32_t CodePoint : DecodeUtf8(Text))
	{
		if (CodePoint == U'\n')
		{
			OutWidth = std::max(OutWidth, LineWidth);
			LineWidth = 0.0f;
			++Lines;
			continue;
		}
		LineWidth += GetCharWidth(CodePoint);
	}
	OutWidth = std::max(OutWidth, LineWidth);
	OutHeight = static_cast<float>(Lines) * LineHeight;
}

// The reference points into the cache, which a later call may empty, so use it before asking for
// another glyph.
const UFont::FGlyph& UFont::GetGlyph(char32_t CodePoint, float PixelSize) const
{
	static const FGlyph Empty;
	if (CodePoint < 0x20 || CodePoint == 0x7F || !(PixelSize > 0.0f))
	{
		return Empty;
	}
	// Rounding to 1/64 pixel lets nearly equal sizes share an entry: 12.001 and 12 both become
	// 768. Sizes that round to 0 have nothing to draw.
	const FT_F26Dot6 Size = static_cast<FT_F26Dot6>(std::lround(std::min(PixelSize, MaxGlyphPixelSize) * 64.0f));
	if (Size < 1)
	{
		return Empty;
	}
	// Size fills the high 32 bits and the code point the low 32, so no two pairs share a key.
	const uint64 Key = (static_cast<uint64>(Size) << 32) | static_cast<uint64>(CodePoint);
	if (const auto Found = Glyphs.find(Key); Found != Glyphs.end())
	{
		return Found->second;
	}
	if (Glyphs.size() >= MaxCachedGlyphs)
	{
		Glyphs.clear();
	}
	// If rendering fails this stays empty and is cached all the same, so the character is not
	// tried again until the cache is emptied.
	FGlyph Glyph;
	const FT_Face RawFace = Face->Face;
	// Light hinting only moves outlines vertically, so the shapes keep the unhinted widths that
	// measuring uses.
	if (Face->SetSize(Size) &&
		FT_Load_Char(RawFace, CodePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 &&
		RawFace->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
	{
		const FT_Bitmap& Bitmap = RawFace->glyph->bitmap;
		Glyph.Width = static_cast<int32>(Bitmap.width);
		Glyph.Height = static_cast<int32>(Bitmap.rows);
		Glyph.Left = RawFace->glyph->bitmap_left;
		Glyph.Top = RawFace->glyph->bitmap_top;
		Glyph.Coverage.resize(static_cast<size_t>(Glyph.Width) * static_cast<size_t>(Glyph.Height));
		for (int32 Row = 0; Row < Glyph.Height; ++Row)
		{
			// Pitch is the distance in bytes between FreeType's rows and may exceed the width.
			// Copying row by row packs them, so that Coverage can be indexed as Row * Width +
			// Column.
			const uint8* Source = Bitmap.buffer + static_cast<ptrdiff_t>(Row) * Bitmap.pitch;
			std::copy(Source, Source + Glyph.Width, Glyph.Coverage.begin() + static_cast<ptrdiff_t>(Row) * Glyph.Width);
		}
	}
	return Glyphs.emplace(Key, std::move(Glyph)).first->second;
}

namespace
{
const UFont* LoadEngineFont(float PixelSize)
{
	// Once per size; a missing file is reported once.
	static std::map<int32, std::shared_ptr<UFont>> Fonts;
	static bool bReportedMissing = false;
	// The size is clamped before it becomes the key, so 300 and 256 share the entry 16384.
	const int32 Key = static_cast<int32>(std::lround(std::clamp(PixelSize, 1.0f, 256.0f) * 64.0f));
	if (const auto Found = Fonts.find(Key); Found != Fonts.end())
	{
		return Found->second.get();
	}
	const std::string Path = FEngineFonts::GetFontPath();
	if (!FPaths::FileExists(Path))
	{
		if (!bReportedMissing)
		{
			UE_LOG(LogFont, Error, "Engine font missing: %s; text is neither measured nor drawn", Path);
			bReportedMissing = true;
		}
		// Nothing is stored for a missing file, so a later call looks for it again, without a
		// second error line.
		return nullptr;
	}
	// Loaded at the rounded size, so the font matches its key. A file that exists but does not
	// load is stored as null and not retried. Entries are never removed, which keeps the returned
	// pointers valid.
	std::shared_ptr<UFont> Font = UFont::LoadFromFile(Path, static_cast<float>(Key) / 64.0f);
	return Fonts.emplace(Key, std::move(Font)).first->second.get();
}
} // namespace

std::string FEngineFonts::GetFontPath()
{
	return FPaths::Combine(FPaths::EngineContentDir(), "Fonts/DejaVuSans.ttf");
}

const UFont* FEngineFonts::GetSmallFont()
{
	return LoadEngineFont(SmallFontSize);
}

const UFont* FEngineFonts::GetMediumFont()
{
	return LoadEngineFont(MediumFontSize);
}

const UFont* FEngineFonts::GetLargeFont()
{
	return LoadEngineFont(LargeFontSize);
}

const UFont* FEngineFonts::GetFontOfSize(float PixelSize)
{
	return LoadEngineFont(PixelSize);
}
