#pragma once

// The letter case of typed characters and the keys that type a character, shared by the HUD's
// text fields and the automation suite's typing.

#include "Core/CoreTypes.h"
#include "Input/InputCoreTypes.h"

#include <vector>

struct FVormekKeyCharacter
{
	FKey Key;
	char32_t Character = 0;
};

namespace VormekHUD
{
// A lower-case a to z becomes its capital when exactly one of Shift and Caps Lock is on; every
// other character, digits included, is returned as it is.
char32_t ApplyLetterCase(char32_t Character, bool bShift, bool bCapsLock);
// The keys A to Z type 'a' to 'z', Zero to Nine and NumPadZero to NumPadNine type '0' to '9'
// (46 entries); built once on first use. Entries are found by comparing key names.
const std::vector<FVormekKeyCharacter>& GetKeyCharacterTable();
} // namespace VormekHUD
