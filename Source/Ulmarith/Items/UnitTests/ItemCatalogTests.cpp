/*
 * Feeds small JSON documents to the item and set parsers and checks what comes out of them, up to
 * drop rolls and the stats of worn equipment. Parsing has two degrees of strictness: ordinary item
 * fields are clamped, converted or left at their default, while malformed effect times, effect
 * functions or drop lists refuse the whole document and leave the catalog as it was. Stats are
 * summed from worn entries looked up in the catalog, and complete sets then add their bonus rows.
 */
#include "Backend/VormekGmMapRates.h"
#include "Items/UnitTests/ItemTestData.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItems.h"

#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace ItemTestData;

namespace
{
// Both arguments are bare JSON members without outer braces: Fields go inside item 1, Drops inside
// the "drops" object. Leaving either empty still gives a valid document.
std::string OneItem(const std::string& Fields, const std::string& Drops = "")
{
	return R"({"items":{"1":{)" + Fields + R"(}},"drops":{)" + Drops + "}}";
}

FVormekItemDef ReadOne(const std::string& Fields)
{
	FVormekItemCatalog Catalog;
	EXPECT_TRUE(VormekItems::ParseItemCatalog(Catalog, OneItem(Fields))) << Fields;
	const FVormekItemDef* Item = Catalog.FindItem(1);
	// Returned as a copy, since the pointer leads into a catalog that ends with this function.
	return Item ? *Item : FVormekItemDef{};
}
} // namespace

TEST(ItemCatalog, ReadsFieldsLeniently)
{
	// The stack size is held within 1..9999, so 0 and -5 rise to 1 and 20000 falls to 9999.
	EXPECT_EQ(ReadOne(R"("stack":0)").Stack, 1);
	EXPECT_EQ(ReadOne(R"("stack":-5)").Stack, 1);
	EXPECT_EQ(ReadOne(R"("stack":20000)").Stack, 9999);
	EXPECT_EQ(ReadOne(R"("stack":"x")").Stack, 1) << "a value the getter cannot convert keeps the default";
	EXPECT_TRUE(ReadOne(R"("req_chakras":[1,2,3])").ReqChakras.empty());
	// Three numbers are dropped as a whole, while a list of four is converted number by number:
	// fractions are cut toward zero (-2.9 gives -2) and text reads as 0.
	EXPECT_EQ(ReadOne(R"("req_chakras":[1.9,-2.9,"x",4])").ReqChakras, (std::vector<int32>{1, -2, 0, 4}));
	EXPECT_EQ(ReadOne(R"("slot":null,"category":"Arma")").Slot, "");

	const FVormekItemDef Rows =
		ReadOne(R"("codes":[[4320,5,0],"x",[4400,1],[4400,2.7,0]],"effect_ms":[0,1500],"effect_functions":[1,0])");
	// The text and the two-number row are skipped, which leaves two rows. The times and functions
	// are matched against these, so two of each fit although "codes" holds four elements.
	EXPECT_EQ(Rows.Codes, (std::vector<FVormekEffectRow>{{4320, 5, 0}, {4400, 2, 0}}));
	EXPECT_EQ(Rows.EffectMs, (std::vector<int32>{0, 1500}));
	EXPECT_EQ(Rows.EffectFunctions, (std::vector<int32>{1, 0}));
	EXPECT_EQ(Rows.SumCodeValue(4400), 2);
	EXPECT_EQ(Rows.SumCodeValue(1), 0);
	// Something other than a list counts as no times given, and the row gets 0.
	EXPECT_EQ(ReadOne(R"("codes":[[1,2,3]],"effect_ms":{"a":1})").EffectMs, (std::vector<int32>{0}));

	FVormekItemCatalog Catalog;
	ASSERT_TRUE(VormekItems::ParseItemCatalog(Catalog,
		R"({"items":{" 12abc":{"name":"A"},"12":{"name":"B"},"x":{"name":"C"}},"drops":{"7":[[1,2.5],[2,-1]],"7x":[]}})"));
	EXPECT_EQ(Catalog.GetItemName(12), "B") << "a later member with the same id replaces the earlier";
	EXPECT_EQ(Catalog.GetItemName(0), "C") << "a key without digits reads as 0";
	// "7x" also reads as 7, so its empty list replaces the two drops read before it.
	EXPECT_EQ(Catalog.Drops.at(7), (std::vector<FVormekItemDrop>{}));
	EXPECT_EQ(Catalog.GetItemName(77), "Item 77");
}

TEST(ItemCatalog, RefusalsKeepTheCatalog)
{
	FVormekItemCatalog Catalog;
	// The catalog starts with an item and a drop list, so that a refused text which had already
	// cleared or replaced either of them would show up in the comparison.
	ASSERT_TRUE(VormekItems::ParseItemCatalog(Catalog, OneItem(R"("name":"Kept")", R"("5":[[1,0.5]])")));
	const FVormekItemCatalog Before = Catalog;
	// The cases go from the outside in: text that is no JSON object, missing or wrongly typed
	// sections, an item that is no object, then effect times that do not match the number of rows
	// or are no whole int32 (2147483648 is one too many), and last drop lists whose entries are
	// not exactly a pair.
	const std::string Refused[] = {
		"not json",
		"[]",
		R"({"items":{}})",
		R"({"drops":{}})",
		R"({"items":[],"drops":{}})",
		R"({"items":{"1":[]},"drops":{}})",
		OneItem(R"("codes":[[1,2,3],[4,5,6]],"effect_ms":[100])"),
		OneItem(R"("codes":[[1,2,3]],"effect_ms":[1.5])"),
		OneItem(R"("codes":[[1,2,3]],"effect_ms":["100"])"),
		OneItem(R"("codes":[[1,2,3]],"effect_functions":[2147483648])"),
		OneItem(R"("codes":[[1,2,3]],"effect_ms":[1e999])"),
		OneItem("", R"("5":{})"),
		OneItem("", R"("5":[[7101]])"),
		OneItem("", R"("5":[[7101,0.5,1]])"),
		OneItem("", R"("5":[7101])"),
	};
	for (const std::string& Text : Refused)
	{
		EXPECT_FALSE(VormekItems::ParseItemCatalog(Catalog, Text)) << Text;
		EXPECT_EQ(Catalog, Before) << Text;
	}
	const FVormekItemDef Longest = ReadOne(R"("codes":[[1,2,3]],"effect_ms":[-2147483648])");
	EXPECT_EQ(Longest.EffectMs, (std::vector<int32>{std::numeric_limits<int32>::min()}));
	// The drop lists stay as read: chances are limited to 0..1.
	FVormekItemCatalog Drops;
	ASSERT_TRUE(VormekItems::ParseItemCatalog(Drops, OneItem("", R"("5":[[7101,2.5],[7102,-1]])")));
	EXPECT_EQ(Drops.Drops.at(5), (std::vector<FVormekItemDrop>{{7101, 1.0}, {7102, 0.0}}));
}

TEST(ItemCatalog, DropRollsTakeOneDrawPerEntryAndScaleByRate)
{
	FVormekItemCatalog Catalog;
	ASSERT_TRUE(VormekItems::ParseItemCatalog(Catalog, OneItem("", R"("5":[[10,0.5],[11,0],[12,0.25]])")));
	// A rate of 0 drops nothing and -1 leaves the chances unscaled, yet both must take the same
	// draws as any other rate.
	for (const double Rate : {1.0, 2.0, 0.0, -1.0})
	{
		FRandomStream Stream(42);
		// The second stream starts from the same seed and repeats the rolls by hand. Equal seeds
		// at the end show that exactly three draws were taken, one of them for entry 11, which can
		// never drop; skipping that draw would judge entry 12 by the wrong number.
		FRandomStream Replay(42);
		std::vector<int32> Expected;
		const double Scaled[] = {ScaleDropChanceByRate(0.5, Rate), 0.0, ScaleDropChanceByRate(0.25, Rate)};
		const int32 Ids[] = {10, 11, 12};
		for (int32 Index = 0; Index < 3; ++Index)
		{
			// The comparison is strict, so a chance of 0 loses even against a draw of 0.
			if (Scaled[Index] > Replay.GetFraction())
			{
				Expected.push_back(Ids[Index]);
			}
		}
		EXPECT_EQ(Catalog.RollDrops(5, Stream, Rate), Expected) << Rate;
		EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << Rate;
	}
	FRandomStream Untouched(42);
	EXPECT_TRUE(Catalog.RollDrops(6, Untouched, 1.0).empty());
	EXPECT_EQ(Untouched.GetCurrentSeed(), 42) << "a monster without a list takes no draw";
}

TEST(ItemCatalog, DropChanceScaling)
{
	const double Infinity = std::numeric_limits<double>::infinity();
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	struct FCase
	{
		double Chance, Rate, Expected;
	};
	// Rates from 0 to 1000 scale the chance and the result is capped at 1, so 0.5 x 1000 gives 1.
	// A rate outside that range or not finite is ignored and 0.25 stays 0.25. A chance that is
	// negative or not finite gives 0.
	const FCase Cases[] = {{0.03, 1, 0.03}, {0.03, 0, 0}, {0.03, 2, 0.06}, {0.5, 0.25, 0.125}, {0.5, 1000, 1},
		{0, 1000, 0}, {-0.5, 2, 0}, {2, 1, 1}, {0.25, -1, 0.25}, {0.25, 1000.001, 0.25}, {0.25, NaN, 0.25},
		{0.25, Infinity, 0.25}, {Infinity, 1, 0}, {NaN, 1, 0}};
	for (const FCase& Case : Cases)
	{
		EXPECT_DOUBLE_EQ(ScaleDropChanceByRate(Case.Chance, Case.Rate), Case.Expected)
			<< Case.Chance << " x " << Case.Rate;
	}
}

TEST(EquipmentStats, WornItemsAndCompleteSets)
{
	const FVormekItemCatalog Catalog = MakeCatalog();
	EXPECT_EQ(VormekItems::ComputeEquipmentStats({}, Catalog), FVormekEquipmentStats{});

	const std::vector<FVormekInventorySlot> Wearing = {
		Worn(6, Sword), Worn(1, Armor), Worn(7, Buckler), Worn(13, Ring), InBag(0, Ring), Worn(14, 999)};
	FVormekEquipmentStats Expected;
	Expected.bArmed = true;
	Expected.DamageMin = 4;
	Expected.DamageMax = 5;
	Expected.Defense = 30;
	Expected.MaxHpBonus = 20;
	EXPECT_EQ(VormekItems::ComputeEquipmentStats(Wearing, Catalog), Expected);

	// A damage row counts only on the weapon place.
	EXPECT_EQ(VormekItems::ComputeEquipmentStats({Worn(1, Sword)}, Catalog), FVormekEquipmentStats{});

	FVormekItemSetCatalog Sets;
	// Set 3 and set 4 share piece 4001 and are both complete, so both bonuses apply. In the bonus
	// of set 3 the text and the two-number row are skipped.
	ASSERT_TRUE(VormekItemSets::ParseItemSetCatalog(Sets,
		R"({"sets":[{"id":0,"pieces":[4001]},{"id":2,"pieces":[]},{"id":3,"label":"Duel","pieces":[4001,5600],)"
		R"("bonus":[[4140,9,12],[4300,5,0],"x",[4800,1]]},{"id":4,"pieces":[4001,5001],"bonus":[[4830,3,0]]}]})"));
	ASSERT_EQ(Sets.Sets.size(), 2u) << "sets without an id or pieces are dropped";
	// The set's damage row does not add to the sword's 4 to 5: the result is 9 to 12, not 13 to
	// 17.
	Expected.DamageMin = 9;
	Expected.DamageMax = 12;
	Expected.AttackRate = 5;
	Expected.ChayaResist = 3;
	EXPECT_EQ(VormekItemSets::RecomputeEquipmentStats(Wearing, Catalog, Sets), Expected);
	// Set 4 is complete here as well but has no label to give.
	EXPECT_EQ(Sets.FindCompleteSetLabel({4001, 5600, 5001}), "Duel");

	FVormekEquipmentStats Bonus;
	Bonus.ApplyEffect({4140, 0, 7});
	EXPECT_FALSE(Bonus.bArmed) << "a bonus without a value does not arm";
	EXPECT_EQ(Bonus.DamageMax, 7);
	// Row 3160 raises both ends of the damage by 2, from 0 and 7 to 2 and 9. Row 4999 leaves no
	// trace in the fields checked below.
	Bonus.ApplyEffects({{3160, 2, 0}, {4470, 1, 0}, {4510, 10, 0}, {4810, 2, 0}, {4820, 3, 0}, {4999, 9, 9}});
	EXPECT_EQ(Bonus.DamageMin, 2);
	EXPECT_EQ(Bonus.DamageMax, 9);
	EXPECT_EQ(Bonus.WeaponRefine, 1);
	EXPECT_EQ(Bonus.CastSpeedPercent, 10);
	EXPECT_EQ(Bonus.SleepResist, 2);
	EXPECT_EQ(Bonus.BlindResist, 3);
}
