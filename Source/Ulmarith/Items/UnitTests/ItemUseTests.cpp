/*
 * Runs item uses against a made-up character and compares the state a use may touch: inventory,
 * cooldown, life, TP and buffs. FUser bundles that state and forwards it to UseConsumable with the
 * shared catalog, and Holding puts the item under test at bag place 0. Times passed as Now and the
 * stored ends are in seconds, while the catalog counts cooldowns and effects in milliseconds. The
 * last test skips the use and asks the item definition directly whether it is a usable consumable.
 */
#include "Items/UnitTests/ItemTestData.h"
#include "Items/VormekItemUse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ItemTestData;

namespace
{
const FVormekItemCatalog Catalog = MakeCatalog();

// Stands in for the status-effect list operation: replace the first buff of the same item and
// code, else append.
// What one use reads and writes.
struct FUser
{
	std::vector<FVormekInventorySlot> Slots;
	int32 Level = 10;
	double CooldownEnd = 0.0;
	FVormekVitals Life{100, 200};
	FVormekVitals Tp{100, 200};
	std::vector<FVormekStatus> Buffs;
	// False passes a null buff list to the rule, the case of a caller that cannot hold timed
	// effects.
	bool bWithBuffs = true;

	bool Use(double Now, std::string& Error, int32 BagSlot = 0)
	{
		return VormekItems::UseConsumable(
			Slots, BagSlot, Level, Now, CooldownEnd, Life, Tp, Catalog, Error, bWithBuffs ? &Buffs : nullptr);
	}
	// Compares all members, so a refusal test catches a change in a field it does not name.
	bool operator==(const FUser&) const = default;
};

FUser Holding(int32 ItemId, int32 Quantity = 3)
{
	FUser User;
	User.Slots = {InBag(0, ItemId, Quantity)};
	return User;
}
} // namespace

TEST(ItemUse, RefusalsChangeNothing)
{
	struct FCase
	{
		const char* Name;
		FUser User;
		const char* Error;
	};
	// Takes the user by value, so each row changes its own copy.
	const auto Modified = [](FUser User, auto Change)
	{
		Change(User);
		return User;
	};
	// The cooldown row ends at 10.0001 against a use at 10.0, just inside the wait. The mixed
	// potion without a buff list shows that the check for timed rows comes before any healing: its
	// 3080 row could have healed from 100 to 150, yet life must stay as it was.
	const FCase Cases[] = {
		{"an empty place", FUser{}, "Este item nao se usa ou tem efeito ainda indisponivel"},
		{"an item missing from the catalog", Holding(999), "Este item nao se usa ou tem efeito ainda indisponivel"},
		{"a sword", Holding(Sword, 1), "Este item nao se usa ou tem efeito ainda indisponivel"},
		{"a gamble box", Holding(Box), "Este item precisa ser aberto pelo sistema de sorteio"},
		{"a potion beside a gamble row", Holding(PotionWithBox),
			"Este item precisa ser aberto pelo sistema de sorteio"},
		{"an amulet without a duration", Holding(UntimedAmulet),
			"Este item nao se usa ou tem efeito ainda indisponivel"},
		{"a level too low", Modified(Holding(BigLifePotion), [](FUser& User) { User.Level = 5; }),
			"Precisa do nivel 7"},
		{"during the cooldown", Modified(Holding(LifePotion), [](FUser& User) { User.CooldownEnd = 10.0001; }),
			"Aguarde para usar de novo"},
		{"a timed item without a buff list", Modified(Holding(Amulet), [](FUser& User) { User.bWithBuffs = false; }),
			"O efeito temporario deste item precisa estar disponivel"},
		{"a mixed potion without a buff list heals nothing",
			Modified(Holding(MixedPotion), [](FUser& User) { User.bWithBuffs = false; }),
			"O efeito temporario deste item precisa estar disponivel"},
		{"a fallen character", Modified(Holding(Amulet), [](FUser& User) { User.Life.Health = 0; }), "Voce caiu"},
		{"full life", Modified(Holding(LifePotion), [](FUser& User) { User.Life.Health = 200; }),
			"Sua vida ja esta cheia"},
		{"full TP", Modified(Holding(TpPotion), [](FUser& User) { User.Tp.Health = 200; }), "Seu TP ja esta cheio"},
		{"an entry in the storage", Modified(Holding(LifePotion), [](FUser& User) { User.Slots[0].Container = 2; }),
			"Este item nao se usa ou tem efeito ainda indisponivel"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FUser User = Case.User;
		// A buff unrelated to the item, so that a refusal which cleared or rewrote the list would
		// show in the comparison with Before.
		User.Buffs = {{1, 2, 3, 4, 5.0, 6, 0, 0}};
		const FUser Before = User;
		std::string Error;
		EXPECT_FALSE(User.Use(10.0, Error));
		EXPECT_EQ(Error, Case.Error);
		EXPECT_TRUE(User == Before);
	}
}

TEST(ItemUse, PotionsHealAndShareOneCooldown)
{
	FUser User = Holding(LifePotion, 2);
	// 180 + 50 would be 230, so the heal must stop at the maximum of 200. The stale text below
	// proves that a success clears the error.
	User.Life = {180, 200};
	std::string Error = "stale";
	ASSERT_TRUE(User.Use(10.0, Error));
	EXPECT_EQ(Error, "");
	EXPECT_EQ(User.Life, (FVormekVitals{200, 200}));
	EXPECT_DOUBLE_EQ(User.CooldownEnd, 12.0);
	EXPECT_EQ(User.Slots, (std::vector<FVormekInventorySlot>{InBag(0, LifePotion, 1)}));
	EXPECT_TRUE(User.Buffs.empty());

	User.Life.Health = 10;
	EXPECT_FALSE(User.Use(11.9, Error));
	EXPECT_EQ(Error, "Aguarde para usar de novo");
	// A use exactly at the cooldown's end is allowed; 11.9 was refused.
	ASSERT_TRUE(User.Use(12.0, Error));
	EXPECT_EQ(User.Life.Health, 60);
	EXPECT_TRUE(User.Slots.empty()) << "the last unit removes the entry";

	FUser Drinker = Holding(TpPotion);
	Drinker.Tp = {20, 200};
	ASSERT_TRUE(Drinker.Use(0.0, Error));
	EXPECT_EQ(Drinker.Tp.Health, 70);
	EXPECT_EQ(Drinker.Life.Health, 100);
	EXPECT_DOUBLE_EQ(Drinker.CooldownEnd, 0.0) << "an item without a cooldown starts none";
}

TEST(ItemUse, TimedRowsBecomeItemBuffsThatRenew)
{
	FUser User = Holding(Amulet, 2);
	User.Life = {200, 200};
	// Same item but another code: this buff must survive, since a renewal has to match both item
	// and code.
	User.Buffs = {{Amulet, 4150, 1, 1, 50.0, 0, 0, 0}};
	std::string Error;
	ASSERT_TRUE(User.Use(10.0, Error));
	EXPECT_DOUBLE_EQ(User.CooldownEnd, 90.0);
	// The effect ends at 10 + 90 = 100 s, while the cooldown above ends at 10 + 80 = 90 s.
	const FVormekStatus Expected{Amulet, 4100, 30, 30, 100.0, 1, 0, 0};
	EXPECT_EQ(User.Buffs, (std::vector<FVormekStatus>{{Amulet, 4150, 1, 1, 50.0, 0, 0, 0}, Expected}));

	EXPECT_FALSE(User.Use(89.0, Error));
	// At 90 the buff that runs until 100 is still listed, so this use must move its end to 90 + 90
	// = 180.
	ASSERT_TRUE(User.Use(90.0, Error));
	ASSERT_EQ(User.Buffs.size(), 2u) << "a second use renews the buff instead of stacking it";
	EXPECT_DOUBLE_EQ(User.Buffs[1].Until, 180.0);
	EXPECT_TRUE(User.Slots.empty());

	// A mixed potion heals and starts its timed row with the same use.
	FUser Mixed = Holding(MixedPotion);
	ASSERT_TRUE(Mixed.Use(0.0, Error));
	EXPECT_EQ(Mixed.Life.Health, 150);
	// Only the 4150 row becomes a buff; the 3080 row has a duration of 0 and heals at once.
	EXPECT_EQ(Mixed.Buffs, (std::vector<FVormekStatus>{{MixedPotion, 4150, 10, 0, 60.0, 0, 0, 0}}));
}

TEST(ItemUse, UsableConsumables)
{
	const auto Item = [](std::vector<FVormekEffectRow> Codes, std::vector<int32> Ms, std::vector<int32> Functions)
	{
		FVormekItemDef Def;
		Def.Codes = std::move(Codes);
		Def.EffectMs = std::move(Ms);
		Def.EffectFunctions = std::move(Functions);
		return Def.IsUsableConsumable();
	};
	EXPECT_FALSE(Item({}, {}, {}));
	EXPECT_TRUE(Item({{3080, 5, 0}, {3085, 5, 0}}, {0, 9000}, {0, 3}));
	// These codes need a non-zero function besides a duration; the codes of the next loop need
	// only the duration.
	for (const int32 Code : {4010, 4100, 4110, 4120, 4130})
	{
		EXPECT_TRUE(Item({{Code, 5, 0}}, {1}, {1})) << Code;
		EXPECT_FALSE(Item({{Code, 5, 0}}, {1}, {0})) << Code;
	}
	for (const int32 Code : {4150, 4160, 4170, 4330, 4440})
	{
		EXPECT_TRUE(Item({{Code, 5, 0}}, {1}, {0})) << Code;
		EXPECT_FALSE(Item({{Code, 5, 0}}, {0}, {0})) << Code;
	}
	// One row with an unsupported code makes the whole item unusable, even beside a valid heal.
	EXPECT_FALSE(Item({{3080, 5, 0}, {4400, 5, 0}}, {0, 1000}, {0, 0}));
}
