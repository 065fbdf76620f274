#pragma once

#include "Core/CoreTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FFontFace;

// A TrueType face at one pixel size (the em height), measured and drawn through FreeType.
// Measuring is the same at every scale: a character advances by its unhinted width at this size
// times the scale, with no kerning, so the width of a text is the sum of its characters' widths
// and what the canvas draws at a scale is what StrLen/TextSize times that scale predicts.
// Text is UTF-8; "\n" starts a new line; other control characters take no room.
//
// Plain engine class for now: it joins the object model once that exists.
class UFont
{
public:
	// Null, with an error line, when the file is missing or is not a font.
	static std::shared_ptr<UFont> LoadFromFile(
		const std::string& Path, float PixelSize, std::string Name = std::string());

	~UFont();

	const std::string& GetName() const { return Name; }
	float GetSize() const { return Size; }
	// The height of one line: ascent plus descent, rounded up to whole pixels.
	float GetMaxCharHeight() const { return LineHeight; }
	// From the top of a line to its baseline.
	float GetAscent() const { return Ascent; }

	float GetCharWidth(char32_t CodePoint) const;
	// The widest line and the number of lines times the line height; (0, 0) for an empty text.
	void GetStringSize(std::string_view Text, float& OutWidth, float& OutHeight) const;
	float GetStringWidth(std::string_view Text) const;

	// One rasterised character for the software canvas: Coverage is Width x Height bytes (0..255),
	// placed Left pixels right of the pen and Top pixels above the baseline.
	struct FGlyph
	{
		int32 Width = 0;
		int32 Height = 0;
		int32 Left = 0;
		int32 Top = 0;
		std::vector<uint8> Coverage;
	};
	// The character rendered at PixelSize (this font's size times the drawing scale).
	const FGlyph& GetGlyph(char32_t CodePoint, float PixelSize) const;

private:
	UFont() = default;

	std::shared_ptr<FFontFace> Face;
	std::string Name;
	float Size = 0.0f;
	float LineHeight = 0.0f;
	float Ascent = 0.0f;
	mutable std::unordered_map<char32_t, float> Widths;
	mutable std::unordered_map<uint64, FGlyph> Glyphs;
};

// Decodes UTF-8 into code points (invalid bytes give U+FFFD).
std::u32string DecodeUtf8(std::string_view Text);

// The engine's fonts, all from Content/Engine/Fonts/DejaVuSans.ttf (kept in the repository so that
// widths are the same on every machine). Null when that file is missing (an error line says so
// once); text in a null font is neither measured nor drawn.
struct FEngineFonts
{
	static constexpr float SmallFontSize = 12.0f;
	static constexpr float MediumFontSize = 20.0f;
	static constexpr float LargeFontSize = 30.0f;

	static const UFont* GetSmallFont();
	static const UFont* GetMediumFont();
	static const UFont* GetLargeFont();
	// The same face at any pixel size from 1 to 256 (the widgets' sized default font), cached.
	static const UFont* GetFontOfSize(float PixelSize);
	static std::string GetFontPath();
};
