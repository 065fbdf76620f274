/*
 * Small JSON catalogs are parsed here, and the tests check which items count as usable
 * consumables, what one use does to the bag, vitals, cooldown and buffs, and how buffs add up to
 * bonuses. The catalogs go through VormekItems::ParseItemCatalog, uses through UseConsumable, and
 * totals through VormekCombat::SumTimedBuffs. The use test carries one bag, one ready time and one
 * buff list from step to step, so its calls depend on their order. The other tests build their
 * state afresh.
 */
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Items/VormekItemUse.h"
#include "Items/VormekItems.h"

#include "Automation/AutomationTest.h"

#include <string>
#include <vector>

namespace
{
constexpr uint32 EditorAndClient =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// The three arrays run in parallel, one index per effect. A codes row holds the code and its two
// parameters, so this item has code 4100 with values 30 and 30, for 90000 ms, with function 1.
const char* const AmuletDocument = R"json({"drops": {}, "items": {
	"7014": {"name": "Amulet of Indra", "codes": [[4100, 30, 30]], "effect_ms": [90000], "effect_functions": [1]}
}})json";
// Only the first effect, code 3080, heals. The second has to make the whole item unusable,
// whatever its position in the list.
const char* const MixedDocument = R"json({"drops": {}, "items": {
	"9991": {"codes": [[3080, 50, 0], [5000, 1, 0]], "effect_ms": [0, 0], "effect_functions": [0, 1]}
}})json";
// Differs from the amulet in its effect_ms of 0, so a refusal comes down to the duration alone.
const char* const UntimedDocument = R"json({"drops": {}, "items": {
	"9992": {"codes": [[4100, 30, 30]], "effect_ms": [0], "effect_functions": [1]}
}})json";

// Cooldowns are in milliseconds like the durations: 80000 becomes 80 seconds on the clock that the
// test passes in.
const char* const BuffDocument = R"json({"drops": {}, "items": {
	"7014": {"codes": [[4100, 30, 30]], "effect_ms": [90000], "effect_functions": [1], "cooldown": 80000},
	"7015": {"codes": [[4110, 25, 25], [4120, 25, 25], [4130, 25, 25]], "effect_ms": [90000, 90000, 90000], "effect_functions": [1, 1, 1], "cooldown": 80000},
	"7017": {"codes": [[4330, 100, 0]], "effect_ms": [300000], "effect_functions": [0], "cooldown": 150000, "level": 20},
	"7025": {"codes": [[4440, 1, 25]], "effect_ms": [450000], "effect_functions": [0], "cooldown": 150000},
	"7029": {"codes": [[4100, 30, 30], [4010, 12, 15]], "effect_ms": [130000, 130000], "effect_functions": [1, 1], "cooldown": 130000},
	"8726": {"codes": [[5000, 1, 0]], "effect_ms": [0], "effect_functions": [1]},
	"9993": {"codes": [[3080, 50, 0], [4100, 30, 30]], "effect_ms": [0, 90000], "effect_functions": [0, 1]},
	"9994": {"codes": [[4440, 25, 0]], "effect_ms": [90000], "effect_functions": [1]}
}})json";

FVormekInventorySlot BagEntry(int32 Slot, int32 ItemId, int32 Quantity)
{
	FVormekInventorySlot Entry;
	Entry.Container = 0;
	Entry.Slot = Slot;
	Entry.ItemId = ItemId;
	Entry.Quantity = Quantity;
	Entry.PropsJson = "{}";
	return Entry;
}

// An unknown id also gives false, so a false result shows a refusal only when the fixture has
// parsed and holds the item.
bool IsUsable(const FVormekItemCatalog& Catalog, int32 ItemId)
{
	const FVormekItemDef* Item = Catalog.FindItem(ItemId);
	return Item && Item->IsUsableConsumable();
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekTimedConsumableRecognitionTest, "Vormek.Items.SpecialConsumables.Recognition", EditorAndClient)
bool FVormekTimedConsumableRecognitionTest::RunTest(const std::string&)
{
	FVormekItemCatalog Amulet;
	TestTrue("original amulet fixture parses", VormekItems::ParseItemCatalog(Amulet, AmuletDocument));
	const FVormekItemDef* Indra = Amulet.FindItem(7014);
	// TestNotNull records a failure without ending the test, so the pointer is used only inside
	// the branch.
	if (TestNotNull("the original amulet exists", Indra))
	{
		TestTrue("a timed physical attack amulet can be consumed", Indra->IsUsableConsumable());
	}
	FVormekItemCatalog Mixed;
	TestTrue("mixed unsupported effect fixture parses", VormekItems::ParseItemCatalog(Mixed, MixedDocument));
	TestFalse("a healing code must not hide an unsupported effect", IsUsable(Mixed, 9991));
	FVormekItemCatalog Untimed;
	TestTrue("untimed fixture parses", VormekItems::ParseItemCatalog(Untimed, UntimedDocument));
	TestFalse("buff without positive duration is not spendable", IsUsable(Untimed, 9992));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekTimedConsumableUseTest, "Vormek.Items.SpecialConsumables.Use", EditorAndClient)
bool FVormekTimedConsumableUseTest::RunTest(const std::string&)
{
	FVormekItemCatalog Catalog;
	VormekItems::ParseItemCatalog(Catalog, BuffDocument);
	FVormekVitals Life;
	SetFullVitals(Life, 200);
	FVormekVitals Tp;
	SetFullVitals(Tp, 100);
	std::vector<FVormekInventorySlot> Bag = {BagEntry(0, 7014, 2)};
	// An absolute time in seconds, not a remaining wait. UseConsumable moves it forward when a use
	// succeeds.
	double ReadyAt = 0.0;
	std::vector<FVormekStatus> Buffs;
	std::string Message;
	// Captures by reference, so each call works on what the earlier ones left behind. Passing
	// false hands over a null buff list, which a timed item must refuse before it changes
	// anything.
	const auto Use = [&](int32 Level, double Now, bool bWithBuffs = true)
	{
		return VormekItems::UseConsumable(
			Bag, 0, Level, Now, ReadyAt, Life, Tp, Catalog, Message, bWithBuffs ? &Buffs : nullptr);
	};
	// The entry leaves the bag with its last item, so an empty bag has to read as quantity 0.
	const auto FirstQuantity = [&]
	{
		return Bag.empty() ? 0 : Bag[0].Quantity;
	};

	TestFalse("missing buff context preserves amulet", Use(1, 100.0, false));
	TestEqual("no item lost without buff context", FirstQuantity(), 2);
	TestEqual("no cooldown without buff context", ReadyAt, 0.0, 1e-4);
	TestTrue("full health permits a useful timed buff", Use(1, 100.0));
	TestEqual("one amulet consumed", FirstQuantity(), 1);
	// Used at 100 with a cooldown of 80000 ms: 100 + 80 = 180.
	TestEqual("exact original cooldown", ReadyAt, 180.0, 1e-4);
	// The checks below index Buffs[0], so the test stops here if the list does not hold exactly
	// one entry.
	if (!TestEqual("one state", int32(Buffs.size()), 1))
	{
		return false;
	}
	TestEqual("item source identifier", Buffs[0].SkillId, 7014);
	// The effect outlasts the cooldown: 100 + 90 = 190, against 180.
	TestEqual("exact effect duration", Buffs[0].Until, 190.0, 1e-4);
	TestEqual("original percent function", Buffs[0].Function, 1);
	TestEqual("low physical damage parameter", Buffs[0].Value, 30);
	TestEqual("high physical damage parameter", Buffs[0].Value2, 30);
	TestFalse("cooldown prevents another dose", Use(1, 179.0));
	TestEqual("cooldown refusal keeps stack", FirstQuantity(), 1);
	// The ready time itself is allowed: 179 was refused and 180 passes. The first buff still runs
	// until 190, so this use overlaps it and must replace it, giving 180 + 90 = 270.
	TestTrue("same item refreshes after cooldown", Use(1, 180.0));
	TestEqual("same item does not stack itself", int32(Buffs.size()), 1);
	TestEqual("renewed expiration", Buffs.empty() ? 0.0 : Buffs[0].Until, 270.0, 1e-4);
	TestEqual("empty stack removed", int32(Bag.size()), 0);

	ReadyAt = 0.0;
	// The bag was emptied above, so this entry is both first in the list and in slot 0, where Use
	// looks.
	Bag.push_back(BagEntry(0, 7017, 1));
	TestFalse("original required level enforced", Use(19, 300.0));
	TestEqual("level rejection preserves potion", int32(Bag.size()), 1);
	// Takes all 200 points of health. The level is now high enough, so death is the remaining
	// ground for refusal.
	VormekCombat::ApplyDamage(Life.Health, 200);
	TestFalse("dead characters cannot take timed potion", Use(20, 300.0));
	SetFullVitals(Life, 200);
	TestTrue("required level accepts potion", Use(20, 300.0));
	// Reads the newest buff, so the check does not depend on whether the amulet's expired entry is
	// still listed. 300 + 300 seconds gives 600.
	TestEqual("five minute defense duration", Buffs.empty() ? 0.0 : Buffs.back().Until, 600.0, 1e-4);

	ReadyAt = 0.0;
	Bag.push_back(BagEntry(0, 9993, 1));
	// Leaves 150 of 200, exactly the 50 that code 3080 restores, so a partial use would show in
	// the health.
	VormekCombat::ApplyDamage(Life.Health, 50);
	TestFalse("mixed potion also needs buff context before healing", Use(20, 700.0, false));
	TestEqual("context rejection does not partly heal", Life.Health, 150);
	TestTrue("mixed potion heals and buffs atomically", Use(20, 700.0));
	TestEqual("healing applied with buff", Life.Health, 200);
	// The rejected pair is code 4440 with function 1. Item 7025 carries the same code with
	// function 0.
	TestFalse("unsupported code-function pair is rejected", IsUsable(Catalog, 9994));
	// Code 5000 items are opened through OpenGambleBag, which draws a prize, and not through
	// UseConsumable.
	TestFalse("gamble has its dedicated opening transaction", IsUsable(Catalog, 8726));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekConsumableBonusesTest, "Vormek.Items.SpecialConsumables.Bonuses", EditorAndClient)
bool FVormekConsumableBonusesTest::RunTest(const std::string&)
{
	struct FRow
	{
		int32 Code, Value, Value2;
		double Until;
		int32 Function;
	};
	// The last three rows must add nothing at time 100: one has just expired, one pairs 4440 with
	// function 1, and 5000 is no stat bonus. Their large values would make a leak obvious, for
	// example 30 + 90 = 120 for the low damage.
	const FRow Rows[] = {
		{4100, 30, 40, 200.0, 1},
		{4010, 12, 15, 200.0, 1},
		{4110, 25, 0, 200.0, 1},
		{4120, 25, 0, 200.0, 1},
		{4130, 25, 0, 200.0, 1},
		{4150, 20, 0, 200.0, 0},
		{4160, 21, 0, 200.0, 0},
		{4170, 22, 0, 200.0, 0},
		{4330, 100, 0, 200.0, 0},
		{4440, 1, 25, 200.0, 0},
		{4100, 90, 90, 100.0, 1},
		{4440, 100, 0, 200.0, 1},
		{5000, 100, 0, 200.0, 1},
	};
	std::vector<FVormekStatus> Buffs;
	for (const FRow& Row : Rows)
	{
		FVormekStatus Buff;
		Buff.SkillId = 7014;
		Buff.Code = Row.Code;
		Buff.Value = Row.Value;
		Buff.Value2 = Row.Value2;
		Buff.Until = Row.Until;
		Buff.Function = Row.Function;
		Buffs.push_back(Buff);
	}
	// Both sums read the same list, and only the time differs. A buff counts while Until is later
	// than that time, so a row ending at 200 is gone at 200.
	const FVormekBuffTotals During = VormekCombat::SumTimedBuffs(Buffs, 100.0);
	const FVormekBuffTotals After = VormekCombat::SumTimedBuffs(Buffs, 200.0);
	TestEqual("physical minimum uses Param1", During.DamagePercentLow, 30);
	TestEqual("physical maximum uses Param2", During.DamagePercentHigh, 40);
	// Code 4010 gives 12 to each element and 4110 adds 25 for fire, so 37. Taking the second
	// parameter of 4010 would give 40.
	TestEqual("fire combines generic and fire buff", During.FirePercent, 37);
	TestEqual("ice combines generic and ice buff", During.IcePercent, 37);
	TestEqual("lightning combines generic and lightning buff", During.LightningPercent, 37);
	TestEqual("generic magic includes poison and ignores Param2", During.FourthElementPercent, 12);
	TestEqual("flat defense units", During.Defense, 100);
	TestEqual("flat fire resistance", During.FireResist, 20);
	TestEqual("flat ice resistance", During.IceResist, 21);
	TestEqual("flat lightning resistance", During.LightningResist, 22);
	// The speed comes from the first parameter, 1, and not from the 25 beside it.
	TestEqual("Dru uses fixed speed units and ignores Param2", During.Speed, 1);
	TestEqual("expired damage bonus disappears at boundary", After.DamagePercentLow, 0);
	TestEqual("expired speed bonus disappears at boundary", After.Speed, 0);
	return true;
}
