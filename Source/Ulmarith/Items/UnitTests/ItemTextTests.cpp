/*
 * Pins the Portuguese texts built for effect rows, attack speeds and tribe masks, and the attack
 * clip and stance letter chosen from a list of item kinds. Each test walks a table of inputs and
 * expected results, so a new phrase or threshold is covered by adding a row.
 */
#include "Items/VormekItemTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ItemTexts, EffectRows)
{
	struct FCase
	{
		FVormekEffectRow Row;
		int32 Mode;
		const char* Text;
	};
	// A second value below the first is not printed as it stands: {1, 7, 3} reads 7-7 and {4270,
	// 8, 3} only +8. Code 9999 has no phrase and falls back to its number and first value.
	const FCase Cases[] = {
		{{1, 4, 5}, 0, "Dano 4-5"},
		{{1, 7, 3}, 1, "Dano 7-7%"},
		{{4140, 20, 20}, 1, "Dano +20%"},
		{{4140, 20, 30}, 1, "Dano 20-30%"},
		{{4140, 20, 20}, 0, "Dano 20-20"},
		{{3120, 5, 0}, 1, "Reflete 5% do dano"},
		{{3120, 5, 0}, 0, "Reflete 5 de dano"},
		{{4270, 3, 8}, 1, "Dano adicional +3-8"},
		{{4270, 8, 3}, 0, "Dano adicional +8"},
		{{4402, 6, 0}, 0, "HP maximo +6%"},
		{{4830, 2, 0}, 2, "Resistencia a chaya +2%"},
		{{9999, 7, 0}, 0, "Efeito 9999 (7)"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(VormekItems::DescribeEffectRow(Case.Row, Case.Mode), Case.Text);
	}
}

TEST(ItemTexts, SpeedsTribesAndWeaponClasses)
{
	// Upper bounds are inclusive: 650 is still very fast and 651 no longer is.
	const std::pair<int32, const char*> Speeds[] = {{0, ""}, {-5, ""}, {650, "Velocidade de ataque muito rapida"},
		{651, "Velocidade de ataque rapida"}, {1150, "Velocidade de ataque normal"},
		{1400, "Velocidade de ataque lenta"}, {1401, "Velocidade de ataque muito lenta"}};
	for (const auto& [Interval, Text] : Speeds)
	{
		EXPECT_EQ(VormekItems::DescribeAttackSpeed(Interval), Text) << Interval;
	}
	EXPECT_EQ(VormekItems::DescribeTribeMask(0), "");
	// 12 is 4 + 8, so bits 2 and 3 name these two tribes; 254 sets bits 1 to 7.
	EXPECT_EQ(VormekItems::DescribeTribeMask(12), "Asura/Rakshasa");
	EXPECT_EQ(VormekItems::DescribeTribeMask(254), "Kimnara/Asura/Rakshasa/Yaksa/Gandharva/Deva/Garuda");

	struct FCase
	{
		std::vector<std::string> Kinds;
		uint8 Clip;
		const char* Stance;
	};
	// A shield does not decide the result: beside a dagger the dagger counts, and alone it gives
	// the same as no item. The bow wins over the lance.
	const FCase Cases[] = {
		{{}, 3, "G"},
		{{"Escudo"}, 3, "G"},
		{{"arma de luta"}, 3, "G"},
		{{"Espada (1 mão)"}, 6, "1"},
		{{"escudo grande", "Adaga"}, 6, "1"},
		{{"Espada (2 mãos)"}, 7, "2"},
		{{"Cajado (2 mãos)"}, 7, "2"},
		{{"Machado (2 mãos)"}, 8, "X"},
		{{"Machado (1 mão)"}, 6, "1"},
		{{"Lança"}, 9, "P"},
		{{"Arco", "Lança"}, 6, "B"},
	};
	for (const FCase& Case : Cases)
	{
		const std::string Name = Case.Kinds.empty() ? "(none)" : Case.Kinds.front();
		EXPECT_EQ(ChooseAttackClipKind(Case.Kinds), Case.Clip) << Name;
		EXPECT_EQ(ChooseStanceLetter(Case.Kinds), Case.Stance) << Name;
	}
}
