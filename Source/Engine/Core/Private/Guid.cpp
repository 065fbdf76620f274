/*
 * Makes, reads and prints 128-bit identifiers held as four 32-bit words, A to D, with A the most
 * significant in text. Parse strips one pair of brackets, reduces either accepted layout to 32 hex
 * digits and hands ParseHex32 eight at a time. Both printed forms can be parsed back to the same
 * value.
 */
#include "Core/Guid.h"

#include "Core/Format.h"

#include <random>

FGuid FGuid::NewGuid()
{
	static std::random_device Device;
	static std::mt19937_64 Generator(Device());
	FGuid Result;
	do
	{
		// Each 64-bit draw fills two words, high half first; a draw that IsValid rejects is thrown
		// away and repeated.
		const uint64 High = Generator();
		const uint64 Low = Generator();
		Result = FGuid(uint32(High >> 32), uint32(High), uint32(Low >> 32), uint32(Low));
	} while (!Result.IsValid());
	return Result;
}

namespace
{
// Takes exactly eight hex digits of either case, first digit most significant, so "0000001F" gives
// 31. Out is written only on success.
bool ParseHex32(std::string_view Text, uint32& Out)
{
	if (Text.size() != 8)
	{
		return false;
	}
	uint32 Value = 0;
	for (const char C : Text)
	{
		uint32 Digit;
		if (C >= '0' && C <= '9')
		{
			Digit = uint32(C - '0');
		}
		else if (C >= 'a' && C <= 'f')
		{
			Digit = uint32(C - 'a' + 10);
		}
		else if (C >= 'A' && C <= 'F')
		{
			Digit = uint32(C - 'A' + 10);
		}
		else
		{
			return false;
		}
		Value = (Value << 4) | Digit;
	}
	Out = Value;
	return true;
}
} // namespace

bool FGuid::Parse(std::string_view Text, FGuid& OutGuid)
{
	if (Text.size() >= 2 &&
		((Text.front() == '{' && Text.back() == '}') || (Text.front() == '(' && Text.back() == ')')))
	{
		Text = Text.substr(1, Text.size() - 2);
	}
	std::string Digits;
	if (Text.size() == 36)
	{
		// The hyphenated layout is 8-4-4-4-12, so the groups start at 0, 9, 14, 19 and 24 and
		// together give 32 digits.
		if (Text[8] != '-' || Text[13] != '-' || Text[18] != '-' || Text[23] != '-')
		{
			return false;
		}
		Digits = std::string(Text.substr(0, 8)) + std::string(Text.substr(9, 4)) + std::string(Text.substr(14, 4)) +
			std::string(Text.substr(19, 4)) + std::string(Text.substr(24, 12));
	}
	else if (Text.size() == 32)
	{
		Digits = std::string(Text);
	}
	else
	{
		return false;
	}
	FGuid Result;
	if (!ParseHex32(std::string_view(Digits).substr(0, 8), Result.A) ||
		!ParseHex32(std::string_view(Digits).substr(8, 8), Result.B) ||
		!ParseHex32(std::string_view(Digits).substr(16, 8), Result.C) ||
		!ParseHex32(std::string_view(Digits).substr(24, 8), Result.D))
	{
		return false;
	}
	// OutGuid is left alone unless all four words parsed.
	OutGuid = Result;
	return true;
}

std::string FGuid::ToString() const
{
	return Printf("%08X%08X%08X%08X", A, B, C, D);
}

std::string FGuid::ToStringWithHyphens() const
{
	// B and C are each split across a hyphen: B = 0x12345678 prints as 1234-5678.
	return Printf("%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
}
