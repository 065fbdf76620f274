#pragma once

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>
#include <vector>

// Helpers over UTF-8 std::string with the engine's text semantics. Case folding is ASCII-only,
// as the engine's case-insensitive compare folds A-Z and nothing else ("Cabeça" and "CABEÇA"
// differ). Where the game counts "characters", it counts UTF-16 code units (Len16, Left16).
namespace Str
{
char ToLowerAscii(char C);
char ToUpperAscii(char C);
std::string ToLower(std::string_view Text);
std::string ToUpper(std::string_view Text);

bool Equals(std::string_view A, std::string_view B, ESearchCase Case = ESearchCase::IgnoreCase);
// <0, 0, >0 like strcmp, folding A-Z when ignoring case.
int32 Compare(std::string_view A, std::string_view B, ESearchCase Case = ESearchCase::IgnoreCase);
bool StartsWith(std::string_view Text, std::string_view Prefix, ESearchCase Case = ESearchCase::IgnoreCase);
bool EndsWith(std::string_view Text, std::string_view Suffix, ESearchCase Case = ESearchCase::IgnoreCase);
bool Contains(std::string_view Text, std::string_view Part, ESearchCase Case = ESearchCase::IgnoreCase);
// Byte index of the first (or last) occurrence, INDEX_NONE when absent.
int32 Find(std::string_view Text, std::string_view Part, ESearchCase Case = ESearchCase::IgnoreCase,
	ESearchDir Dir = ESearchDir::FromStart, int32 StartIndex = INDEX_NONE);
std::string Replace(
	std::string_view Text, std::string_view From, std::string_view To, ESearchCase Case = ESearchCase::CaseSensitive);

bool IsWhitespace(char C);
bool IsDigit(char C);
bool IsAlpha(char C);
bool IsAlnum(char C);
std::string TrimStart(std::string_view Text);
std::string TrimEnd(std::string_view Text);
std::string Trim(std::string_view Text);

// Splits at the first occurrence of Delimiter; false (outputs untouched) when it is absent.
bool Split(std::string_view Text, std::string_view Delimiter, std::string& OutLeft, std::string& OutRight,
	ESearchCase Case = ESearchCase::CaseSensitive);
// Pieces between delimiters; empty pieces are dropped when bCullEmpty.
std::vector<std::string> ParseIntoArray(std::string_view Text, std::string_view Delimiter, bool bCullEmpty = true);
// Pieces between runs of white space (space, tab, CR, LF).
std::vector<std::string> ParseIntoArrayWS(std::string_view Text);
// Lines split at "\r\n", "\r" or "\n"; empty lines are dropped when bCullEmpty.
std::vector<std::string> ParseIntoLines(std::string_view Text, bool bCullEmpty = true);
std::string Join(const std::vector<std::string>& Parts, std::string_view Separator);

// C conversions: leading white space, an optional sign, digits up to the first non-digit; 0 when
// there are no digits. Out-of-range values saturate.
int32 Atoi(std::string_view Text);
int64 Atoi64(std::string_view Text);
double Atod(std::string_view Text);
// An optional sign, digits and at most one decimal point, nothing else (no exponent, no blanks).
bool IsNumeric(std::string_view Text);
// Whole-text conversions that refuse anything but a decimal integer that fits.
bool TryParseInt32(std::string_view Text, int32& OutValue);
bool TryParseInt64(std::string_view Text, int64& OutValue);
// The canonical decimal text of an id from 1 to 2147483647: digits only, no sign, no leading zero
// ("7", never "07", "+7", "7 " or "0").
bool TryParseCanonicalId(std::string_view Text, int32& OutValue);
// Whole-text floating-point conversion ("1e999" gives infinity and true; "abc" false).
bool TryParseDouble(std::string_view Text, double& OutValue);

// The engine's shortest text for a float value: integral values keep one decimal ("5.0").
std::string SanitizeFloat(double Value, int32 MinFractionalDigits = 1);

// UTF-8 and UTF-16. Invalid UTF-8 bytes become U+FFFD; a lone surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view Text);
std::string Utf16ToUtf8(std::u16string_view Text);
bool IsValidUtf8(std::string_view Text);
// Appends one code point in UTF-8; a surrogate or a value above U+10FFFF becomes U+FFFD.
void AppendUtf8(char32_t Code, std::string& Out);
// Number of UTF-16 code units the text takes.
int32 Len16(std::string_view Text);
// The first Count UTF-16 units; a surrogate pair that the cut would split is dropped whole.
std::string Left16(std::string_view Text, int32 Count);
// Count UTF-16 units from unit Start (Count < 0: to the end), with the same rule at both cuts.
std::string Mid16(std::string_view Text, int32 Start, int32 Count = -1);

// Transparent comparators and hashes for maps keyed by names that ignore ASCII case.
struct FCaseInsensitiveLess
{
	using is_transparent = void;
	bool operator()(std::string_view A, std::string_view B) const { return Compare(A, B) < 0; }
};
struct FCaseInsensitiveHash
{
	using is_transparent = void;
	size_t operator()(std::string_view Text) const;
};
struct FCaseInsensitiveEqual
{
	using is_transparent = void;
	bool operator()(std::string_view A, std::string_view B) const { return Equals(A, B); }
};
} // namespace Str
