/*
 * Gamble rules are parsed from JSON and bags are opened against them, with checks on bad keys, bad
 * bags and the exact use of random numbers. ParseGambleRules builds a pool for each group, and
 * OpenGambleBag shuffles that pool at the first open and keeps it in the rules object. Rules and
 * stream must therefore live on between opens for a sequence to be repeatable.
 */
#include "Items/VormekGamble.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
FVormekItemCatalog ReadCatalog(const std::string& Items)
{
	FVormekItemCatalog Catalog;
	EXPECT_TRUE(VormekItems::ParseItemCatalog(Catalog, R"({"drops":{},"items":{)" + Items + "}}"));
	return Catalog;
}

FVormekGambleRules ReadRules(const std::string& Groups)
{
	FVormekGambleRules Rules;
	EXPECT_TRUE(VormekGamble::ParseGambleRules(Rules, R"({"gamble":{)" + Groups + "}}")) << Groups;
	return Rules;
}
} // namespace

TEST(Gamble, GroupKeysAreCanonicalDecimals)
{
	FVormekGambleRules Rules = ReadRules(R"("7":[[100,1000]])");
	const FVormekGambleRules Before = Rules;
	// Several of these would read as 1 under a lenient conversion, giving one group two spellings.
	// 2147483648 is one more than an int32 can hold.
	for (const char* Key : {"01", "+1", " 1", "1 ", "0", "-1", "2147483648", ""})
	{
		EXPECT_FALSE(
			VormekGamble::ParseGambleRules(Rules, std::string(R"({"gamble":{")") + Key + R"(":[[100,1000]]}})"))
			<< Key;
		// A failed parse has to leave the rules loaded earlier untouched.
		EXPECT_EQ(Rules, Before) << Key;
	}
	// The weights become pool entries: 400 + 600 = 1000. The largest int32 is still a valid key,
	// and parsing alone does not shuffle.
	Rules = ReadRules(R"("2147483647":[[100,400],[101,600]])");
	ASSERT_EQ(Rules.Groups.count(2147483647), 1u);
	EXPECT_EQ(Rules.Groups.at(2147483647).Pool.size(), 1000u);
	EXPECT_FALSE(Rules.Groups.at(2147483647).bShuffled);
}

TEST(Gamble, BagsWithInvalidGroupRows)
{
	// Bag 1 has two gamble rows and bag 2 names group 0, so both rules are malformed. Bag 3 is
	// well formed but names group 2, which the rules lack, hence its different message.
	const FVormekItemCatalog Catalog =
		ReadCatalog(R"("1":{"codes":[[5000,1,0],[5000,1,0]]},"2":{"codes":[[5000,0,0]]},)"
					R"("3":{"codes":[[5000,2,0]]},"100":{})");
	FVormekGambleRules Rules = ReadRules(R"("1":[[100,1000]])");
	const struct
	{
		int32 Bag;
		const char* Error;
	} Cases[] = {
		{1, "Esta bolsa tem uma regra de sorteio inválida."},
		{2, "Esta bolsa tem uma regra de sorteio inválida."},
		{3, "O grupo de prêmios desta bolsa não está disponível nos dados originais."},
	};
	for (const auto& Case : Cases)
	{
		std::vector<FVormekInventorySlot> Slots = {{0, 0, Case.Bag, 1, "{}"}};
		FRandomStream Stream(1);
		FVormekGamblePrize Prize;
		std::string Error;
		EXPECT_FALSE(Rules.OpenGambleBag(Slots, 0, 1, 24, Catalog, Stream, Prize, Error));
		EXPECT_EQ(Error, Case.Error) << Case.Bag;
	}
	std::vector<FVormekInventorySlot> Slots = {{0, 0, 1, 1, "{}"}};
	FRandomStream Stream(1);
	FVormekGamblePrize Prize;
	std::string Error;
	// Bag 1 failed above because of its rule. Here it gets the inventory message instead, so the
	// inventory arguments are checked first.
	EXPECT_FALSE(Rules.OpenGambleBag(Slots, 0, 1, 32769, Catalog, Stream, Prize, Error));
	EXPECT_EQ(Error, "Inventário inválido para abrir esta bolsa.");
}

// The order of draws is part of the rule: the first open spends 1000 draws on the shuffle, then
// each open of a low group draws once for its quantity.
TEST(Gamble, QuantityDrawsFollowTheShuffle)
{
	const FVormekItemCatalog Catalog =
		ReadCatalog(R"("1":{"codes":[[5000,1,0]]},"9":{"codes":[[5000,9,0]]},"102":{"stack":20},"104":{"stack":10})");
	FVormekGambleRules Rules = ReadRules(R"("1":[[102,1000]],"9":[[104,1000]])");
	FRandomStream Stream(444);
	std::vector<int32> Quantities;
	for (int32 Open = 0; Open < 10; ++Open)
	{
		// The bag is new for each open while Rules and Stream carry on, so the shuffle is paid for
		// once and the later opens draw only a quantity.
		std::vector<FVormekInventorySlot> Slots = {{0, 0, 1, 1, "{}"}};
		FVormekGamblePrize Prize;
		std::string Error;
		ASSERT_TRUE(Rules.OpenGambleBag(Slots, 0, 1, 2, Catalog, Stream, Prize, Error)) << Error;
		Quantities.push_back(Prize.Quantity);
	}
	EXPECT_EQ(Quantities, (std::vector<int32>{2, 5, 10, 3, 10, 9, 6, 9, 10, 9}));

	// Group 9 still rolls, for a prize that stacks to exactly 10.
	FRandomStream Replay = Stream;
	// The pool of group 9 has not been opened yet, so its own 1000 shuffle draws come before the
	// quantity.
	for (int32 Skip = 0; Skip < 1000; ++Skip)
	{
		Replay.GetUnsignedInt();
	}
	// The remainder is 0 to 9, so the quantity is 1 to 10; a draw of 27 would give 8.
	const int32 Expected = int32(Replay.GetUnsignedInt() % 10U) + 1;
	std::vector<FVormekInventorySlot> Slots = {{0, 0, 9, 1, "{}"}};
	FVormekGamblePrize Prize;
	std::string Error;
	ASSERT_TRUE(Rules.OpenGambleBag(Slots, 0, 1, 2, Catalog, Stream, Prize, Error)) << Error;
	EXPECT_EQ(Prize.ItemId, 104);
	EXPECT_EQ(Prize.Quantity, Expected);
	// Equal seeds show that the open took exactly these 1001 draws.
	EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed());
}
