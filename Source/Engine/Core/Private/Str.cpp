/*
 * String helpers for UTF-8 text held as bytes: comparing, searching, splitting, number parsing and
 * conversion to and from UTF-16. Ignoring case means folding A to Z only, and comparison, search
 * and the hash share that one rule. The parsers that return a bool demand that the whole text fits
 * and write their output only on success, whereas Atoi and its relatives take what they can from
 * the front. Decoding goes through DecodeUtf8 and encoding through AppendUtf8, which put U+FFFD in
 * place of what is invalid. The functions whose names end in 16 take positions and lengths in
 * UTF-16 units although the text is UTF-8.
 */
#include "Core/Str.h"

#include "Core/Format.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Str
{
// Independent of the locale. Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 characters are
// not damaged.
char ToLowerAscii(char C)
{
	return (C >= 'A' && C <= 'Z') ? char(C - 'A' + 'a') : C;
}

char ToUpperAscii(char C)
{
	return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C;
}

std::string ToLower(std::string_view Text)
{
	std::string Result(Text);
	for (char& C : Result)
	{
		C = ToLowerAscii(C);
	}
	return Result;
}

std::string ToUpper(std::string_view Text)
{
	std::string Result(Text);
	for (char& C : Result)
	{
		C = ToUpperAscii(C);
	}
	return Result;
}

namespace
{
bool CharsEqual(char A, char B, ESearchCase Case)
{
	return Case == ESearchCase::CaseSensitive ? A == B : ToLowerAscii(A) == ToLowerAscii(B);
}

bool RangeEquals(std::string_view A, std::string_view B, ESearchCase Case)
{
	if (A.size() != B.size())
	{
		return false;
	}
	for (size_t Index = 0; Index < A.size(); ++Index)
	{
		if (!CharsEqual(A[Index], B[Index], Case))
		{
			return false;
		}
	}
	return true;
}
} // namespace

bool Equals(std::string_view A, std::string_view B, ESearchCase Case)
{
	return RangeEquals(A, B, Case);
}

// Orders by the first differing byte, and a text that is a prefix of the other comes first: "ab"
// before "abc".
int32 Compare(std::string_view A, std::string_view B, ESearchCase Case)
{
	const size_t Count = A.size() < B.size() ? A.size() : B.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		// Unsigned, because a signed char would sort the bytes of non-ASCII characters before the
		// letters.
		const unsigned char CA = (unsigned char)(Case == ESearchCase::IgnoreCase ? ToLowerAscii(A[Index]) : A[Index]);
		const unsigned char CB = (unsigned char)(Case == ESearchCase::IgnoreCase ? ToLowerAscii(B[Index]) : B[Index]);
		if (CA != CB)
		{
			return CA < CB ? -1 : 1;
		}
	}
	if (A.size() == B.size())
	{
		return 0;
	}
	return A.size() < B.size() ? -1 : 1;
}

bool StartsWith(std::string_view Text, std::string_view Prefix, ESearchCase Case)
{
	return Text.size() >= Prefix.size() && RangeEquals(Text.substr(0, Prefix.size()), Prefix, Case);
}

bool EndsWith(std::string_view Text, std::string_view Suffix, ESearchCase Case)
{
	return Text.size() >= Suffix.size() && RangeEquals(Text.substr(Text.size() - Suffix.size()), Suffix, Case);
}

bool Contains(std::string_view Text, std::string_view Part, ESearchCase Case)
{
	return Find(Text, Part, Case) != INDEX_NONE;
}

// Returns a byte position. An empty Part matches at the first position tried. Searching from the
// end, StartIndex is the limit at which a match must end, not where it begins.
int32 Find(std::string_view Text, std::string_view Part, ESearchCase Case, ESearchDir Dir, int32 StartIndex)
{
	if (Part.size() > Text.size())
	{
		return INDEX_NONE;
	}
	// The last position at which Part still fits. The size check above keeps this subtraction from
	// wrapping.
	const int32 Last = int32(Text.size() - Part.size());
	if (Dir == ESearchDir::FromStart)
	{
		const int32 First = StartIndex == INDEX_NONE ? 0 : (StartIndex < 0 ? 0 : StartIndex);
		for (int32 Index = First; Index <= Last; ++Index)
		{
			if (RangeEquals(Text.substr(size_t(Index), Part.size()), Part, Case))
			{
				return Index;
			}
		}
	}
	else
	{
		// For "abcabc", "abc" and StartIndex 5 this is 2, so the match at 3, which would end at 6,
		// is passed over and 0 is found. A limit shorter than Part gives a negative start and no
		// match.
		int32 First = StartIndex == INDEX_NONE ? Last : StartIndex - int32(Part.size());
		if (First > Last)
		{
			First = Last;
		}
		for (int32 Index = First; Index >= 0; --Index)
		{
			if (RangeEquals(Text.substr(size_t(Index), Part.size()), Part, Case))
			{
				return Index;
			}
		}
	}
	return INDEX_NONE;
}

// Goes from left to right without looking at inserted text again, so To may contain From. Matches
// don't overlap: replacing "aa" by "b" in "aaa" gives "ba".
std::string Replace(std::string_view Text, std::string_view From, std::string_view To, ESearchCase Case)
{
	// An empty From would match everywhere and never advance Index.
	if (From.empty())
	{
		return std::string(Text);
	}
	std::string Result;
	size_t Index = 0;
	while (Index < Text.size())
	{
		if (Index + From.size() <= Text.size() && RangeEquals(Text.substr(Index, From.size()), From, Case))
		{
			Result += To;
			Index += From.size();
		}
		else
		{
			Result += Text[Index];
			++Index;
		}
	}
	return Result;
}

bool IsWhitespace(char C)
{
	return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f';
}

bool IsDigit(char C)
{
	return C >= '0' && C <= '9';
}

bool IsAlpha(char C)
{
	return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

bool IsAlnum(char C)
{
	return IsAlpha(C) || IsDigit(C);
}

std::string TrimStart(std::string_view Text)
{
	size_t Start = 0;
	while (Start < Text.size() && IsWhitespace(Text[Start]))
	{
		++Start;
	}
	return std::string(Text.substr(Start));
}

std::string TrimEnd(std::string_view Text)
{
	size_t End = Text.size();
	while (End > 0 && IsWhitespace(Text[End - 1]))
	{
		--End;
	}
	return std::string(Text.substr(0, End));
}

std::string Trim(std::string_view Text)
{
	// The temporary string from TrimStart lives until the end of this statement, long enough for
	// TrimEnd to read it through its view.
	return TrimEnd(TrimStart(Text));
}

// Cuts at the match that Find returns and drops the delimiter. Without a match the outputs keep
// their old values.
bool Split(
	std::string_view Text, std::string_view Delimiter, std::string& OutLeft, std::string& OutRight, ESearchCase Case)
{
	const int32 Index = Find(Text, Delimiter, Case);
	if (Index == INDEX_NONE || Delimiter.empty())
	{
		return false;
	}
	OutLeft = std::string(Text.substr(0, size_t(Index)));
	OutRight = std::string(Text.substr(size_t(Index) + Delimiter.size()));
	return true;
}

// "a,,b" split at "," gives "a", "" and "b", or just "a" and "b" when empty pieces are culled.
// Unculled, a delimiter at the end adds an empty last piece, and empty text gives one empty piece.
std::vector<std::string> ParseIntoArray(std::string_view Text, std::string_view Delimiter, bool bCullEmpty)
{
	std::vector<std::string> Result;
	if (Delimiter.empty())
	{
		if (!Text.empty() || !bCullEmpty)
		{
			Result.emplace_back(Text);
		}
		return Result;
	}
	size_t Start = 0;
	while (true)
	{
		const size_t Next = Text.find(Delimiter, Start);
		// npos as a length means the rest of the text, which is the last piece.
		const std::string_view Piece = Text.substr(Start, Next == std::string_view::npos ? Next : Next - Start);
		if (!Piece.empty() || !bCullEmpty)
		{
			Result.emplace_back(Piece);
		}
		if (Next == std::string_view::npos)
		{
			break;
		}
		Start = Next + Delimiter.size();
	}
	return Result;
}

std::vector<std::string> ParseIntoArrayWS(std::string_view Text)
{
	std::vector<std::string> Result;
	size_t Index = 0;
	while (Index < Text.size())
	{
		while (Index < Text.size() && IsWhitespace(Text[Index]))
		{
			++Index;
		}
		const size_t Start = Index;
		while (Index < Text.size() && !IsWhitespace(Text[Index]))
		{
			++Index;
		}
		// Blanks at the end of the text leave no word behind them, and must not add an empty one.
		if (Index > Start)
		{
			Result.emplace_back(Text.substr(Start, Index - Start));
		}
	}
	return Result;
}

// Ends a line at CR, LF or CR LF. "a\r\n\nb\n" gives "a", "" and "b": the blank line stays unless
// culled, but a final line break starts no further line.
std::vector<std::string> ParseIntoLines(std::string_view Text, bool bCullEmpty)
{
	std::vector<std::string> Result;
	size_t Start = 0;
	size_t Index = 0;
	// Runs one step past the last character, so that a last line without a break is added too.
	while (Index <= Text.size())
	{
		const bool bEnd = Index == Text.size();
		if (bEnd || Text[Index] == '\r' || Text[Index] == '\n')
		{
			const std::string_view Piece = Text.substr(Start, Index - Start);
			if (!(bEnd && Piece.empty()) && (!Piece.empty() || !bCullEmpty))
			{
				Result.emplace_back(Piece);
			}
			if (bEnd)
			{
				break;
			}
			// The pair is one break; without this skip the LF would produce an extra empty line.
			if (Text[Index] == '\r' && Index + 1 < Text.size() && Text[Index + 1] == '\n')
			{
				++Index;
			}
			Start = Index + 1;
		}
		++Index;
	}
	return Result;
}

std::string Join(const std::vector<std::string>& Parts, std::string_view Separator)
{
	std::string Result;
	for (size_t Index = 0; Index < Parts.size(); ++Index)
	{
		if (Index > 0)
		{
			Result += Separator;
		}
		Result += Parts[Index];
	}
	return Result;
}

namespace
{
// Leading blanks, sign and digits, saturating at the given bounds.
template <typename T>
T ParseLeadingInteger(std::string_view Text)
{
	size_t Index = 0;
	while (Index < Text.size() && IsWhitespace(Text[Index]))
	{
		++Index;
	}
	bool bNegative = false;
	if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-'))
	{
		bNegative = Text[Index] == '-';
		++Index;
	}
	// Accumulate as a negative number so that the minimum fits.
	T Value = 0;
	bool bOverflow = false;
	const T Min = std::numeric_limits<T>::min();
	for (; Index < Text.size() && IsDigit(Text[Index]); ++Index)
	{
		const T Digit = T(Text[Index] - '0');
		// Tested before multiplying, because signed overflow is undefined. For int32 and the digit
		// 9 the bound is (-2147483648 + 9) / 10 = -214748363, so 9 no longer fits after 214748364,
		// while 8 still does.
		if (Value < (Min + Digit) / 10)
		{
			bOverflow = true;
			continue;
		}
		Value = Value * 10 - Digit;
	}
	if (bOverflow)
	{
		return bNegative ? Min : std::numeric_limits<T>::max();
	}
	if (!bNegative)
	{
		// The minimum has no positive counterpart, so 2147483648 without a minus sign becomes
		// 2147483647.
		return Value == Min ? std::numeric_limits<T>::max() : T(-Value);
	}
	return Value;
}

// The strict counterpart of ParseLeadingInteger: blanks, stray characters, a lone sign and values
// out of range fail instead of being skipped or clamped.
template <typename T>
bool ParseWholeInteger(std::string_view Text, T& OutValue)
{
	size_t Index = 0;
	bool bNegative = false;
	if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-'))
	{
		bNegative = Text[Index] == '-';
		++Index;
	}
	if (Index >= Text.size())
	{
		return false;
	}
	T Value = 0;
	const T Min = std::numeric_limits<T>::min();
	for (; Index < Text.size(); ++Index)
	{
		if (!IsDigit(Text[Index]))
		{
			return false;
		}
		const T Digit = T(Text[Index] - '0');
		if (Value < (Min + Digit) / 10)
		{
			return false;
		}
		Value = Value * 10 - Digit;
	}
	if (!bNegative)
	{
		// Only the negative form fits: "-2147483648" parses, "2147483648" doesn't.
		if (Value == Min)
		{
			return false;
		}
		Value = -Value;
	}
	OutValue = Value;
	return true;
}
} // namespace

int32 Atoi(std::string_view Text)
{
	return ParseLeadingInteger<int32>(Text);
}

int64 Atoi64(std::string_view Text)
{
	return ParseLeadingInteger<int64>(Text);
}

double Atod(std::string_view Text)
{
	// strtod needs a terminating zero, which a view doesn't promise. Text without a number at its
	// start gives 0.
	const std::string Copy(Text);
	return std::strtod(Copy.c_str(), nullptr);
}

// Checks the form only: an optional sign, digits and at most one dot. "5." and ".5" pass; "." and
// "1e3" don't.
bool IsNumeric(std::string_view Text)
{
	size_t Index = 0;
	if (Index < Text.size() && (Text[Index] == '+' || Text[Index] == '-'))
	{
		++Index;
	}
	bool bDot = false;
	bool bDigit = false;
	for (; Index < Text.size(); ++Index)
	{
		if (Text[Index] == '.')
		{
			if (bDot)
			{
				return false;
			}
			bDot = true;
		}
		else if (IsDigit(Text[Index]))
		{
			bDigit = true;
		}
		else
		{
			return false;
		}
	}
	return bDigit;
}

bool TryParseInt32(std::string_view Text, int32& OutValue)
{
	return ParseWholeInteger<int32>(Text, OutValue);
}

bool TryParseInt64(std::string_view Text, int64& OutValue)
{
	return ParseWholeInteger<int64>(Text, OutValue);
}

// Accepts just the one plain spelling of a positive int32, so two different texts can't stand for
// the same id: "7" passes, "07", "+7" and "0" don't.
bool TryParseCanonicalId(std::string_view Text, int32& OutValue)
{
	if (Text.empty() || Text[0] == '0')
	{
		return false;
	}
	int32 Value = 0;
	for (const char C : Text)
	{
		if (!IsDigit(C))
		{
			return false;
		}
	}
	if (!TryParseInt32(Text, Value) || Value < 1)
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool TryParseDouble(std::string_view Text, double& OutValue)
{
	// strtod would skip leading blanks by itself, so they have to be refused beforehand.
	if (Text.empty() || IsWhitespace(Text.front()))
	{
		return false;
	}
	const std::string Copy(Text);
	char* End = nullptr;
	errno = 0;
	const double Value = std::strtod(Copy.c_str(), &End);
	// Anything left unread, such as the "x" in "1.5x", makes the whole text invalid.
	if (End != Copy.c_str() + Copy.size())
	{
		return false;
	}
	OutValue = Value;
	return true;
}

// Prints with %f and strips trailing zeros, but keeps MinFractionalDigits of them: 2.0 gives "2"
// for 0 and "2.0" for 1. Digits beyond the precision of %f are rounded away.
std::string SanitizeFloat(double Value, int32 MinFractionalDigits)
{
	if (std::isnan(Value))
	{
		return "NaN";
	}
	if (std::isinf(Value))
	{
		return Value > 0 ? "Inf" : "-Inf";
	}
	std::string Text = Printf("%f", Value);
	const size_t Dot = Text.find('.');
	if (Dot == std::string::npos)
	{
		return Text;
	}
	size_t End = Text.size();
	const size_t MinEnd = Dot + 1 + size_t(MinFractionalDigits < 0 ? 0 : MinFractionalDigits);
	while (End > MinEnd && Text[End - 1] == '0')
	{
		--End;
	}
	// No digits remain behind the dot, so the dot goes as well.
	if (End == Dot + 1)
	{
		End = Dot;
	}
	Text.resize(End);
	// A tiny negative value rounds to zero but keeps its sign in print; the minus is taken off
	// here.
	if (Text == "-0" || Text == "-0.0")
	{
		Text.erase(0, 1);
	}
	return Text;
}

namespace
{
constexpr char32_t ReplacementChar = 0xFFFD;

// Decodes one code point at Index, advancing it; invalid sequences give U+FFFD and advance one byte.
char32_t DecodeUtf8(std::string_view Text, size_t& Index)
{
	const unsigned char Lead = (unsigned char)Text[Index];
	if (Lead < 0x80)
	{
		++Index;
		return Lead;
	}
	size_t Count = 0;
	char32_t Code = 0;
	// The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
	// to 0, below 0x80, and is refused.
	char32_t MinCode = 0;
	if ((Lead & 0xE0) == 0xC0)
	{
		Count = 1;
		Code = Lead & 0x1F;
		MinCode = 0x80;
	}
	else if ((Lead & 0xF0) == 0xE0)
	{
		Count = 2;
		Code = Lead & 0x0F;
		MinCode = 0x800;
	}
	else if ((Lead & 0xF8) == 0xF0)
	{
		Count = 3;
		Code = Lead & 0x07;
		MinCode = 0x10000;
	}
	else
	{
		++Index;
		return ReplacementChar;
	}
	// Count is the number of bytes after the lead, so Index + Count is the last one needed and
	// must lie inside the text.
	if (Index + Count >= Text.size())
	{
		++Index;
		return ReplacementChar;
	}
	for (size_t Offset = 1; Offset <= Count; ++Offset)
	{
		const unsigned char Next = (unsigned char)Text[Index + Offset];
		if ((Next & 0xC0) != 0x80)
		{
			++Index;
			return ReplacementChar;
		}
		// Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
		Code = (Code << 6) | (Next & 0x3F);
	}
	if (Code < MinCode || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
	{
		++Index;
		return ReplacementChar;
	}
	Index += Count + 1;
	return Code;
}

// Code points from 0x10000 up take a surrogate pair in UTF-16.
int32 Utf16Units(char32_t Code)
{
	return Code >= 0x10000 ? 2 : 1;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view Text)
{
	std::u16string Result;
	// Enough for any input, since no sequence yields more units than it has bytes.
	Result.reserve(Text.size());
	size_t Index = 0;
	while (Index < Text.size())
	{
		const char32_t Code = DecodeUtf8(Text, Index);
		if (Code >= 0x10000)
		{
			// Twenty bits remain, ten for each half: 0x1F600 leaves 0xF600, which gives D83D and
			// DE00.
			const char32_t Value = Code - 0x10000;
			Result += char16_t(0xD800 + (Value >> 10));
			Result += char16_t(0xDC00 + (Value & 0x3FF));
		}
		else
		{
			Result += char16_t(Code);
		}
	}
	return Result;
}

std::string Utf16ToUtf8(std::u16string_view Text)
{
	std::string Result;
	Result.reserve(Text.size());
	for (size_t Index = 0; Index < Text.size(); ++Index)
	{
		const char16_t Unit = Text[Index];
		if (Unit >= 0xD800 && Unit <= 0xDBFF)
		{
			// A high half counts only with a low half right behind it. Alone it becomes U+FFFD,
			// and the next unit is then read on its own.
			if (Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00 && Text[Index + 1] <= 0xDFFF)
			{
				const char32_t Code =
					0x10000 + ((char32_t(Unit) - 0xD800) << 10) + (char32_t(Text[Index + 1]) - 0xDC00);
				AppendUtf8(Code, Result);
				// The low half is used up too; otherwise the next round would take it for a stray
				// one.
				++Index;
				continue;
			}
			AppendUtf8(ReplacementChar, Result);
		}
		else if (Unit >= 0xDC00 && Unit <= 0xDFFF)
		{
			AppendUtf8(ReplacementChar, Result);
		}
		else
		{
			AppendUtf8(Unit, Result);
		}
	}
	return Result;
}

bool IsValidUtf8(std::string_view Text)
{
	size_t Index = 0;
	while (Index < Text.size())
	{
		const size_t Before = Index;
		const char32_t Code = DecodeUtf8(Text, Index);
		// A real U+FFFD takes three bytes; a decoding failure advances one.
		if (Code == ReplacementChar && Index - Before == 1)
		{
			return false;
		}
	}
	return true;
}

// Gives the length that Utf8ToUtf16 would produce, without building the string. An invalid byte
// counts as one unit.
int32 Len16(std::string_view Text)
{
	int32 Count = 0;
	size_t Index = 0;
	while (Index < Text.size())
	{
		Count += Utf16Units(DecodeUtf8(Text, Index));
	}
	return Count;
}

std::string Left16(std::string_view Text, int32 Count)
{
	return Mid16(Text, 0, Count);
}

// Cuts between whole code points only, so the result may be shorter than Count. For a text of one,
// two and one units, Start 0 and Count 2 give just the first character. A negative Count takes
// everything from Start on.
std::string Mid16(std::string_view Text, int32 Start, int32 Count)
{
	if (Start < 0)
	{
		Start = 0;
	}
	size_t Index = 0;
	int32 Unit = 0;
	// Skip whole code points until unit Start; a pair that straddles Start is dropped.
	while (Index < Text.size() && Unit < Start)
	{
		Unit += Utf16Units(DecodeUtf8(Text, Index));
	}
	const size_t Begin = Index;
	if (Count < 0)
	{
		return std::string(Text.substr(Begin));
	}
	int32 Taken = 0;
	while (Index < Text.size())
	{
		// Decoded on a copy of the position, so that a character that doesn't fit is not included
		// in the cut.
		size_t Next = Index;
		const int32 Units = Utf16Units(DecodeUtf8(Text, Next));
		if (Taken + Units > Count)
		{
			break;
		}
		Taken += Units;
		Index = Next;
	}
	return std::string(Text.substr(Begin, Index - Begin));
}

// Hashes lower-cased bytes, so texts that are equal when case is ignored get the same hash, as a
// hash table keyed that way requires.
size_t FCaseInsensitiveHash::operator()(std::string_view Text) const
{
	uint64 Hash = 1469598103934665603ULL;
	for (const char C : Text)
	{
		// Unsigned, as a negative char would be widened with its sign and change the upper bits
		// too.
		Hash ^= (unsigned char)ToLowerAscii(C);
		Hash *= 1099511628211ULL;
	}
	return size_t(Hash);
}
// Writes the shortest form, one to four bytes, with six bits in each byte after the first: 0x20AC
// becomes E2 82 AC. Surrogates and values above 0x10FFFF have no valid UTF-8 form and are
// replaced.
void AppendUtf8(char32_t Code, std::string& Out)
{
	if (Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
	{
		Code = 0xFFFD;
	}
	if (Code < 0x80)
	{
		Out += char(Code);
	}
	else if (Code < 0x800)
	{
		Out += char(0xC0 | (Code >> 6));
		Out += char(0x80 | (Code & 0x3F));
	}
	else if (Code < 0x10000)
	{
		Out += char(0xE0 | (Code >> 12));
		Out += char(0x80 | ((Code >> 6) & 0x3F));
		Out += char(0x80 | (Code & 0x3F));
	}
	else
	{
		Out += char(0xF0 | (Code >> 18));
		Out += char(0x80 | ((Code >> 12) & 0x3F));
		Out += char(0x80 | ((Code >> 6) & 0x3F));
		Out += char(0x80 | (Code & 0x3F));
	}
}

} // namespace Str
