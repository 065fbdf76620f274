/*
 * Turns padded Base64 text into bytes, four symbols at a time, and replaces the caller's buffer
 * only once the whole text has decoded.
 */
#include "Core/Base64.h"

namespace
{
int32 DecodeSymbol(char C)
{
	if (C >= 'A' && C <= 'Z')
	{
		return C - 'A';
	}
	if (C >= 'a' && C <= 'z')
	{
		return C - 'a' + 26;
	}
	if (C >= '0' && C <= '9')
	{
		return C - '0' + 52;
	}
	if (C == '+')
	{
		return 62;
	}
	if (C == '/')
	{
		return 63;
	}
	return -1;
}
} // namespace

bool FBase64::Decode(std::string_view Source, std::vector<uint8>& OutDest)
{
	if (Source.size() % 4 != 0)
	{
		return false;
	}
	size_t Padding = 0;
	// The length is a multiple of four here, so text that is not empty has a second-last symbol to
	// look at.
	if (!Source.empty() && Source.back() == '=')
	{
		Padding = Source[Source.size() - 2] == '=' ? 2 : 1;
	}
	std::vector<uint8> Bytes;
	Bytes.reserve(Source.size() / 4 * 3);
	const size_t SymbolCount = Source.size() - Padding;
	for (size_t Start = 0; Start < Source.size(); Start += 4)
	{
		uint32 Group = 0;
		int32 Symbols = 0;
		for (size_t Index = Start; Index < Start + 4; ++Index)
		{
			Group <<= 6;
			if (Index < SymbolCount)
			{
				const int32 Value = DecodeSymbol(Source[Index]);
				if (Value < 0)
				{
					return false;
				}
				Group |= uint32(Value);
				++Symbols;
			}
		}
		// Four symbols give three bytes, three give two, two give one.
		for (int32 Byte = 0; Byte < Symbols - 1; ++Byte)
		{
			// For "TQ==" the two symbols 19 and 16 make Group 0x4D0000, whose top byte is 'M'.
			Bytes.push_back(uint8(Group >> (16 - 8 * Byte)));
		}
	}
	OutDest = std::move(Bytes);
	return true;
}
