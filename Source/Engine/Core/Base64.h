#pragma once

#include "Core/CoreTypes.h"

#include <string_view>
#include <vector>

// Standard Base64 (RFC 4648: "A-Z a-z 0-9 + /", padded with "=" to a multiple of four).
struct FBase64
{
	// False, OutDest untouched, for text that is not padded standard Base64 (white space, the
	// URL-safe alphabet, a length that is not a multiple of four, "=" anywhere but at the end).
	static bool Decode(std::string_view Source, std::vector<uint8>& OutDest);
};
