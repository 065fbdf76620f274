/*
 * Turns numeric item data into short Portuguese display texts and sorts held weapons into classes.
 * The describing functions keep no state: a code, an interval or a bit mask goes in and a finished
 * string comes out, empty where there is nothing to show. The clip number and the stance letter
 * are both read from one shared classification, so they cannot disagree about the same list of
 * kinds.
 */
#include "Items/VormekItemTexts.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>

namespace
{
// Clip and stance are chosen as a pair; Stance points at a string literal, so nobody has to free
// it.
struct FWeaponClass
{
	uint8 ClipKind;
	const char* Stance;
};

// The first kind text that is not a shield decides; prefixes compare folding A-Z only.
FWeaponClass ChooseWeaponClass(const std::vector<std::string>& Kinds)
{
	const auto Held = std::find_if(
		Kinds.begin(), Kinds.end(), [](const std::string& Kind) { return !Str::StartsWith(Kind, "Escudo"); });
	// An empty list, or one of shields alone, ends here as bare hands. This test must come before
	// the later ones, which dereference Held.
	if (Held == Kinds.end() || Str::StartsWith(*Held, "Arma de luta"))
	{
		return {3, "G"};
	}
	// The "(2" belongs to the prefix, so any other "Machado" falls through to the one-handed
	// return at the end.
	if (Str::StartsWith(*Held, "Machado (2"))
	{
		return {8, "X"};
	}
	if (Str::StartsWith(*Held, "Espada (2") || Str::StartsWith(*Held, "Cajado (2"))
	{
		return {7, "2"};
	}
	if (Str::StartsWith(*Held, "Lan"))
	{
		return {9, "P"};
	}
	// Bows share clip 6 with one-handed weapons and differ only in the stance letter.
	if (Str::StartsWith(*Held, "Arco"))
	{
		return {6, "B"};
	}
	return {6, "1"};
}
} // namespace

std::string VormekItems::DescribeEffectRow(const FVormekEffectRow& Row, int32 Mode)
{
	const bool bPercent = Mode == 1;
	const int32 V = Row.Value;
	// The upper bound never falls below V: a row of 5 and 0 reads "Dano 5-5", not "Dano 5-0".
	const int32 M = std::max(Row.Value, Row.Value2);
	const char* S = bPercent ? "%" : "";
	switch (Row.Code)
	{
		case 4140:
			// In percent form 10 and 10 collapse to "Dano +10%", while 10 and 15 fall through to
			// the range "Dano 10-15%".
			if (bPercent && Row.Value2 == V)
			{
				return Printf("Dano +%d%%", V);
			}
			[[fallthrough]];
		case 1:
			return Printf("Dano %d-%d%s", V, M, S);
		case 3120:
			return bPercent ? Printf("Reflete %d%% do dano", V) : Printf("Reflete %d de dano", V);
		case 3130:
			return Printf("Absorve %d%% do dano", V);
		case 3135:
			return Printf("Absorve %d%% do dano elemental", V);
		case 3160:
			return Printf("Alcance +%d", V);
		case 4150:
			return Printf("Resistencia ao fogo +%d%s", V, S);
		case 4160:
			return Printf("Resistencia ao gelo +%d%s", V, S);
		case 4170:
			return Printf("Resistencia ao raio +%d%s", V, S);
		case 4180:
		case 4182:
			return Printf("Resistencia ao veneno +%d%s", V, S);
		case 4200:
		case 4202:
		case 4204:
			return Printf("Musculo +%d%s", V, S);
		case 4210:
		case 4212:
		case 4214:
			return Printf("Nervos +%d%s", V, S);
		case 4220:
		case 4222:
		case 4224:
			return Printf("Coracao +%d%s", V, S);
		case 4230:
		case 4232:
		case 4234:
			return Printf("Espirito +%d%s", V, S);
		case 4240:
		case 4242:
			return Printf("Todas as resistencias +%d%s", V, S);
		case 4250:
			return Printf("Todos os Chakras +%d%s", V, S);
		case 4260:
			return Printf("Ataque +%d%s", V, S);
		case 4270:
			// A range appears only when Value2 is the larger: 3 and 7 give "+3-7", 3 and 0 give
			// "+3".
			return V < M ? Printf("Dano adicional +%d-%d", V, M) : Printf("Dano adicional +%d", V);
		case 4280:
			return V < M ? Printf("Dano de ataque +%d-%d", V, M) : Printf("Dano de ataque +%d", V);
		case 4300:
		case 4304:
			return Printf("Taxa de ataque +%d%s", V, S);
		case 4310:
		case 4314:
			return Printf("Esquiva +%d%s", V, S);
		case 4320:
		case 4322:
		case 4330:
			return Printf("Defesa +%d%s", V, S);
		case 4400:
		case 4406:
		case 4408:
			return Printf("HP maximo +%d%s", V, S);
		case 4402:
			return Printf("HP maximo +%d%%", V);
		case 4407:
		case 4420:
			return Printf("TP maximo +%d%s", V, S);
		case 4440:
			return Printf("Velocidade de movimento +%d%s", V, S);
		case 4470:
			return Printf("Nivel de refino de arma +%d", V);
		case 4510:
			return Printf("Velocidade de conjuracao +%d%%", V);
		case 4800:
		case 4801:
			return Printf("Resistencia a atordoamento +%d%%", V);
		case 4810:
		case 4811:
			return Printf("Resistencia a sono +%d%%", V);
		case 4820:
		case 4821:
			return Printf("Resistencia a cegueira +%d%%", V);
		case 4830:
		case 4831:
			return Printf("Resistencia a chaya +%d%%", V);
		// A code without a text still shows its raw numbers, so the tooltip line is not lost.
		default:
			return Printf("Efeito %d (%d)", Row.Code, V);
	}
}

std::string VormekItems::DescribeAttackSpeed(int32 IntervalMs)
{
	if (IntervalMs <= 0)
	{
		return std::string();
	}
	// Upper bounds are inclusive and tested in rising order: 650 is still very fast, 651 is fast.
	if (IntervalMs <= 650)
	{
		return "Velocidade de ataque muito rapida";
	}
	if (IntervalMs <= 900)
	{
		return "Velocidade de ataque rapida";
	}
	if (IntervalMs <= 1150)
	{
		return "Velocidade de ataque normal";
	}
	if (IntervalMs <= 1400)
	{
		return "Velocidade de ataque lenta";
	}
	return "Velocidade de ataque muito lenta";
}

std::string VormekItems::DescribeTribeMask(int32 Mask)
{
	if (Mask < 1 || Mask == 255)
	{
		return std::string();
	}
	// The order of this table is the order of the text: mask 5 gives "Naga/Asura". Bits above 128
	// add no name.
	static const std::pair<int32, const char*> Names[] = {{1, "Naga"}, {2, "Kimnara"}, {4, "Asura"}, {8, "Rakshasa"},
		{16, "Yaksa"}, {32, "Gandharva"}, {64, "Deva"}, {128, "Garuda"}};
	std::vector<std::string> Parts;
	for (const auto& [Bit, Name] : Names)
	{
		if (Mask & Bit)
		{
			Parts.emplace_back(Name);
		}
	}
	return Str::Join(Parts, "/");
}

uint8 ChooseAttackClipKind(const std::vector<std::string>& Kinds)
{
	return ChooseWeaponClass(Kinds).ClipKind;
}

std::string ChooseStanceLetter(const std::vector<std::string>& Kinds)
{
	return ChooseWeaponClass(Kinds).Stance;
}
