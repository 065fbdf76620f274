/*
 * Supplies the typing rules for text fields: a table that pairs keys with their plain characters,
 * and a function that then applies Shift and Caps Lock to letters.
 */
#include "Hud/VormekTextInput.h"

char32_t VormekHUD::ApplyLetterCase(char32_t Character, bool bShift, bool bCapsLock)
{
	if (Character >= U'a' && Character <= U'z' && bShift != bCapsLock)
	{
		// The distance from 'a' is carried over to 'A': 'q' is 16 places on and becomes 'Q'.
		return Character - U'a' + U'A';
	}
	return Character;
}

const std::vector<FVormekKeyCharacter>& VormekHUD::GetKeyCharacterTable()
{
	static const std::vector<FVormekKeyCharacter> Table = []
	{
		// Characters are worked out from the index, so these three arrays must stay in order.
		const FKey* const Letters[] = {&EKeys::A, &EKeys::B, &EKeys::C, &EKeys::D, &EKeys::E, &EKeys::F, &EKeys::G,
			&EKeys::H, &EKeys::I, &EKeys::J, &EKeys::K, &EKeys::L, &EKeys::M, &EKeys::N, &EKeys::O, &EKeys::P,
			&EKeys::Q, &EKeys::R, &EKeys::S, &EKeys::T, &EKeys::U, &EKeys::V, &EKeys::W, &EKeys::X, &EKeys::Y,
			&EKeys::Z};
		const FKey* const Digits[] = {&EKeys::Zero, &EKeys::One, &EKeys::Two, &EKeys::Three, &EKeys::Four, &EKeys::Five,
			&EKeys::Six, &EKeys::Seven, &EKeys::Eight, &EKeys::Nine};
		const FKey* const PadDigits[] = {&EKeys::NumPadZero, &EKeys::NumPadOne, &EKeys::NumPadTwo, &EKeys::NumPadThree,
			&EKeys::NumPadFour, &EKeys::NumPadFive, &EKeys::NumPadSix, &EKeys::NumPadSeven, &EKeys::NumPadEight,
			&EKeys::NumPadNine};
		std::vector<FVormekKeyCharacter> Out;
		Out.reserve(46);
		for (int32 Index = 0; Index < 26; ++Index)
		{
			Out.push_back({*Letters[Index], char32_t(U'a' + Index)});
		}
		for (int32 Index = 0; Index < 10; ++Index)
		{
			Out.push_back({*Digits[Index], char32_t(U'0' + Index)});
		}
		// Number pad digits repeat the characters of the digit row, so a search by character meets
		// the digit row key first.
		for (int32 Index = 0; Index < 10; ++Index)
		{
			Out.push_back({*PadDigits[Index], char32_t(U'0' + Index)});
		}
		return Out;
	}();
	return Table;
}
