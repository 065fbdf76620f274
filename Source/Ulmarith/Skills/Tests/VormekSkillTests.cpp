/*
 * Tests the skill rules from parsing to damage: catalog reading, learning and saving in a skill
 * book, the checks before a cast, reach, life steal, and the damage roll with criticals, combos
 * and armor. The early tests parse small embedded documents, while the tests for named skills use
 * the game's own catalog and defense table. Damage tests run two random streams with the same
 * seed: one goes to the code under test, the other replays the expected draws. Both must use the
 * same number of draws in the same order, so a change in draw order fails even when the damage
 * range is still right.
 */
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDamage.h"
#include "Combat/VormekSkillDefense.h"
#include "Skills/VormekSkillCasting.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"

#include "Automation/AutomationTest.h"
#include "Core/RandomStream.h"
#include "Core/Str.h"

#include <string>
#include <vector>

#include "Items/VormekItems.h"

namespace
{
constexpr uint32 EditorAndClient =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
constexpr uint32 EditorOnly = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
// Absolute tolerance for the float and double comparisons. The double checks convert it explicitly
// so that the types of all arguments agree.
constexpr float Tolerance = 1e-4f;
constexpr int32 Naga = 0;
constexpr int32 Deva = 3;
// Passed together with a null job catalog, which switches the job tree check off. That is how the
// Deva book below can learn with this job although it names pair 0.
const FVormekJob NoJob{0, 0};

// Seven skills of the Naga/Kimnara pair and one Deva spell.
const char* const TestSkillDocument = R"json({
	"schema_version": 1,
	"skills": {
		"3001": {
			"name": "BALUKA", "icon": "3001.png", "tribes": 3, "passive": true, "target": 1, "weapon": 0,
			"levels": [
				{"req": 1, "tp": 0, "cd": 0, "range": 0, "area": 0, "effects": [[4100, 5, 5]]},
				{"req": 3, "tp": 0, "cd": 0, "range": 0, "area": 0, "effects": [[4100, 10, 10], [4220, 2, 0]]}
			]
		},
		"3007": {
			"name": "BALUKA MANTRA", "tribes": 3, "passive": false, "target": 4, "weapon": 0, "needs": [3001, 2],
			"levels": [{"req": 3, "tp": 8, "cd": 5000, "range": -1, "area": 0, "effects": [[4100, 20, 20]]}]
		},
		"3008": {
			"name": "GRAB", "tribes": 3, "passive": false, "target": 4, "weapon": 0,
			"levels": [{"req": 1, "tp": 8, "cd": 5000, "range": 12, "area": 0, "effects": [[3075, 0, 0]]}]
		},
		"3012": {
			"name": "AMAKA", "tribes": 3, "passive": false, "target": 4, "weapon": 0,
			"levels": [{"req": 1, "tp": 38, "cd": 8000, "range": -1, "area": 0, "effects": [[3040, 2, 160], [3050, 20, 20]]}]
		},
		"3043": {
			"name": "NAUTI", "tribes": 3, "passive": false, "target": 4, "weapon": 0,
			"levels": [{"req": 1, "tp": 40, "cd": 10000, "range": 0, "area": 6, "effects": [[2000, 75, 0, 3000]]}]
		},
		"3161": {
			"name": "ANTAKARA", "tribes": 3, "passive": false, "target": 4, "weapon": 0,
			"levels": [{"req": 1, "tp": 20, "cd": 10000, "range": -1, "area": 0, "effects": [[4403, 10, 0, 90000]]}]
		},
		"3301": {
			"name": "MANTRA", "tribes": 192, "passive": false, "target": 4, "weapon": 0,
			"levels": [{"req": 1, "tp": 3, "cd": 0, "range": 13, "area": 0, "effects": [[1, 19, 24]]}]
		}
	}
})json";

// Skill 3 needs skill 1 at level 2 and skill 2 at level 1, so each prerequisite can be left unmet
// on its own. Skill 4 differs from the others by its "req_class".
const char* const SecondNeedDocument = R"json({
	"skills": {
		"1": {"name": "A", "tribes": 3, "passive": true, "target": 1, "levels": [{"req": 1}, {"req": 1}]},
		"2": {"name": "B", "tribes": 3, "passive": true, "target": 1, "levels": [{"req": 1}]},
		"3": {
			"name": "C", "tribes": 3, "passive": false, "target": 4, "needs": [1, 2], "needs2": [2, 1],
			"levels": [{"req": 1}]
		},
		"4": {"name": "LAGAS", "tribes": 3, "passive": false, "target": 4, "req_class": 17, "levels": [{"req": 1}]}
	}
})json";

// The value 576 is 64 + 512, the bow bit together with the two-handed bit, so mask checks against
// this item see a combined value as they would in play.
const char* const WeaponItemDocument = R"json({
	"items": {
		"4601": {"name": "Danva", "slot": "Arma", "legacy_type": 576, "range": 21}
	},
	"drops": {}
})json";

// The second effect row is empty and is paired with function 99. The two lists are matched by
// position, so dropping the row without its function would hand 99 to the next effect. The second
// level has no function list at all.
const char* const EffectFunctionDocument = R"json({
	"skills": {
		"3116": {
			"levels": [
				{
					"effects": [[4100, 265, 265], [], [3020, 6, 6], [3020, 6, 6]],
					"effect_functions": [0, 99, 3128, 3109]
				},
				{"effects": [[4100, 265, 265]]}
			]
		}
	}
})json";

// One effect but no functions: the list is present and has the wrong length, which is a different
// case from a level that leaves the list out.
const char* const MismatchedFunctionDocument = R"json({
	"skills": {
		"3116": {"levels": [{"effects": [[3020, 6, 6]], "effect_functions": []}]}
	}
})json";

// A skill the document lacks reads as a skill without levels, so the checks on it fail plainly.
const FVormekSkillDef& SkillOf(const FVormekSkillCatalog& Catalog, int32 SkillId)
{
	// The function returns a reference, so the fallback has to outlive the call; a static object
	// does. A found skill is a reference into the catalog and lives no longer than its entry
	// there.
	static const FVormekSkillDef Missing;
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	return Skill ? *Skill : Missing;
}

const FVormekSkillLevelDef& FirstLevelOf(const FVormekSkillDef& Skill)
{
	// An empty level list must not reach front(). The default level lets the caller's comparison
	// fail instead of crashing the whole test run.
	static const FVormekSkillLevelDef Missing;
	return Skill.Levels.empty() ? Missing : Skill.Levels.front();
}

FVormekSkillCatalog ParseTestSkills(const char* Document)
{
	FVormekSkillCatalog Catalog;
	VormekSkills::ParseSkillCatalog(Catalog, Document);
	return Catalog;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillCatalogTest, "Vormek.Skills.Catalog", EditorAndClient)
bool FVormekSkillCatalogTest::RunTest(const std::string&)
{
	using namespace VormekSkills;
	const FVormekSkillCatalog Catalog = ParseTestSkills(TestSkillDocument);
	const FVormekSkillDef* Attack = Catalog.FindSkill(3007);
	if (!TestNotNull("the attack is read", Attack))
	{
		return false;
	}
	TestEqual("its name", Attack->Name, "BALUKA MANTRA");
	TestEqual("its prerequisite", Attack->NeedsSkillId, 3001);
	TestEqual("TP cost", FirstLevelOf(*Attack).Tp, 8);
	// 3007 counts as an attack through its 4100 row. The passive 3001 has the same row and must
	// not count, so the row alone does not decide it.
	TestTrue("damage % makes an attack", IsDamageSkill(*Attack));
	TestFalse("a passive is not an attack", IsDamageSkill(SkillOf(Catalog, 3001)));
	TestFalse("an enemy skill without damage is not an attack yet", IsDamageSkill(SkillOf(Catalog, 3008)));
	// The only effect of 3008 is a 3075 row. Such a skill can be read and learned, but it must be
	// reported as not castable, or a player would pay TP for nothing.
	TestFalse("nor castable while its effect is unknown", IsImplementedSkill(SkillOf(Catalog, 3008)));
	TestTrue("the multi-hit is an attack", IsDamageSkill(SkillOf(Catalog, 3012)));
	// The hit count comes from the first value of the 3040 row, which is 2. The 160 beside it
	// plays no part, and a level without such a row counts as one hit.
	TestEqual("AMAKA hits twice", GetHitCount(FirstLevelOf(SkillOf(Catalog, 3012))), 2);
	TestEqual("a plain attack hits once", GetHitCount(FirstLevelOf(*Attack)), 1);
	// A timed state can make a skill castable without any damage. The two classes must stay apart,
	// because this skill has to count as hostile but not as an attack.
	TestTrue("a stun with no damage can be cast", IsImplementedSkill(SkillOf(Catalog, 3043)));
	TestTrue("as a hindrance, not an attack",
		IsHostileStatusSkill(SkillOf(Catalog, 3043)) && !IsDamageSkill(SkillOf(Catalog, 3043)));
	TestFalse("a state the game does not act on is not enough", IsImplementedSkill(SkillOf(Catalog, 3161)));

	// The second argument is a tribe mask bit. The figures fit one speed unit per step: 6/5 is 1.2
	// and 8/5 is 1.6, while a Deva starting from 4 units gets 5/4, which is 1.25.
	TestEqual("TARAS step 1", VormekCombat::GetSpeedBuffFactor(1, 4), 1.2f, Tolerance);
	TestEqual("TARAS step 3", VormekCombat::GetSpeedBuffFactor(3, 8), 1.6f, Tolerance);
	TestEqual("from 4 units on a Deva", VormekCombat::GetSpeedBuffFactor(1, 64), 1.25f, Tolerance);
	TestEqual("no step, no change", VormekCombat::GetSpeedBuffFactor(0, 4), 1.0f, Tolerance);

	// The order matters as well as the contents. 3007 comes last although its id is low, because
	// its first level needs character level 3 while the others need 1; skills with equal
	// requirements follow by id.
	TestEqual("Naga sees the Naga/Kimnara tree", GetSkillTreeForTribe(Catalog, Naga),
		std::vector<int32>{3001, 3008, 3012, 3043, 3161, 3007});
	TestEqual("Deva sees its own", GetSkillTreeForTribe(Catalog, Deva), std::vector<int32>{3301});

	FVormekSkillCatalog Broken;
	// Invalid input has to come back as a false result that the caller can act on.
	TestFalse("broken JSON is refused", ParseSkillCatalog(Broken, "{"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillTextTest, "Vormek.Skills.Text", EditorAndClient)
bool FVormekSkillTextTest::RunTest(const std::string&)
{
	using VormekSkills::DescribeEffectRow;
	// The expected texts are what the player reads. Equal low and high values collapse into one
	// number, while 30 and 50 are shown as a range.
	TestEqual("damage %", DescribeEffectRow({4100, 20, 20}), "Dano +20%");
	TestEqual("a damage % range", DescribeEffectRow({4100, 30, 50}), "Dano +30-50%");
	TestEqual("direct damage", DescribeEffectRow({1, 19, 24}), "Dano 19-24");
	TestEqual("a chakra", DescribeEffectRow({4220, 2, 0}), "Coracao +2");
	// Only the marker is compared, not the full sentence, so the wording around it may change
	// without breaking the test.
	TestTrue(
		"an effect the game does not apply yet says so", Str::Contains(DescribeEffectRow({3075, 0, 0}), "sem efeito"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillLearnTest, "Vormek.Skills.Learn", EditorAndClient)
bool FVormekSkillLearnTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog Catalog = ParseTestSkills(TestSkillDocument);
	FVormekSkillBook Book;
	std::string Message;
	// The book is captured by reference, so every successful call spends a point and changes what
	// the next one may do. The lines below are one story and cannot be reordered.
	const auto Learn = [&](int32 SkillId, int32 Level)
	{
		return Book.TryLearnSkill(Catalog, Naga, Level, SkillId, Message, NoJob, nullptr);
	};

	TestEqual("one point per character level",
		std::max(VormekSkillJobs::GetTotalSkillPoints(0, 3) - Book.GetSpentPoints(), 0), 3);
	TestFalse("another tribe's skill", Learn(3301, 3));
	TestFalse("prerequisite missing", Learn(3007, 3));
	TestTrue("first level of the passive", Learn(3001, 1));
	// At level 2 one of two points is still free, so only the level's "req" of 3 can refuse this.
	// The same call at level 3 then passes.
	TestFalse("second level needs character level 3", Learn(3001, 2));
	TestTrue("second level at level 3", Learn(3001, 3));
	// Level 9 leaves plenty of points and meets every level requirement, which leaves the length
	// of the level list as the reason for the refusal.
	TestFalse("no third level", Learn(3001, 9));
	TestTrue("now the attack", Learn(3007, 3));
	TestEqual("three points spent", Book.GetSpentPoints(), 3);
	// Two levels of 3001 and one of 3007 use up the 3 points of level 3. Skill 3008 itself asks
	// for nothing else, so this isolates the point check.
	TestFalse("no points left", Learn(3008, 3));
	TestFalse("the refusal says why", Message.empty());
	TestEqual("passive level", Book.GetSkillLevel(3001), 2);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillPassiveTest, "Vormek.Skills.Passives", EditorAndClient)
bool FVormekSkillPassiveTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog Catalog = ParseTestSkills(TestSkillDocument);
	FVormekSkillBook Book;
	std::string Message;
	constexpr int32 AnyFunction = -1;

	TestEqual("nothing learned, nothing added", Book.SumPassiveEffect(Catalog, 4100, AnyFunction), 0);
	Book.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	TestEqual("level 1 gives 5% damage", Book.SumPassiveEffect(Catalog, 4100, AnyFunction), 5);
	Book.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	// Skill levels hold totals, not increments: the result must be 10, not 5 + 10. Summing all the
	// levels up to the learned one would overstate each passive.
	TestEqual("level 2 replaces it with 10%", Book.SumPassiveEffect(Catalog, 4100, AnyFunction), 10);
	TestEqual("and adds heart", Book.SumPassiveEffect(Catalog, 4220, AnyFunction), 2);
	Book.TryLearnSkill(Catalog, Naga, 3, 3007, Message, NoJob, nullptr);
	// 3007 carries a 4100 row of 20. Were active skills included, the sum would be 30 and the
	// bonus would apply even without casting.
	TestEqual("an active skill adds nothing passively", Book.SumPassiveEffect(Catalog, 4100, AnyFunction), 10);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillSaveTest, "Vormek.Skills.Save", EditorAndClient)
bool FVormekSkillSaveTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog Catalog = ParseTestSkills(TestSkillDocument);
	std::string Message;
	FVormekSkillBook First;
	First.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	First.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);

	std::string Written;
	// The text passed in already holds other stats. The book must add its own part and keep the
	// rest, since both live in the same saved object.
	First.WriteStateJson(Written, R"({"m":14,"p":2})");
	TestTrue("the chakras stay", Str::Contains(Written, "\"m\":14"));

	FVormekSkillBook Second;
	Second.ReadStateJson(Written, Catalog, Naga, 3, NoJob, nullptr);
	TestEqual("the level comes back", Second.GetSkillLevel(3001), 2);

	FVormekSkillBook Third;
	// A hand-made save with three kinds of bad entry: a level of 9 where the skill has 2, a skill
	// of another tribe, and an unknown id. One bad entry must not spoil the others, so 3001 still
	// loads.
	Third.ReadStateJson(R"({"k":{"3001":9,"3301":1,"77":1}})", Catalog, Naga, 3, NoJob, nullptr);
	TestEqual("levels above the skill's maximum are capped", Third.GetSkillLevel(3001), 2);
	TestEqual("another tribe's skill is dropped", Third.GetSkillLevel(3301), 0);
	TestEqual("an unknown skill is dropped", Third.GetSkillLevel(77), 0);

	FVormekSkillBook Fourth;
	// The save holds two spent points, but a level 1 character has only one. The book is emptied
	// as a whole rather than trimmed, so no choice is made for the player about what to keep.
	Fourth.ReadStateJson(Written, Catalog, Naga, 1, NoJob, nullptr);
	TestEqual("more points than the level allows: all refunded", Fourth.GetSpentPoints(), 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillCastTest, "Vormek.Skills.Cast", EditorAndClient)
bool FVormekSkillCastTest::RunTest(const std::string&)
{
	using namespace VormekSkills;
	const FVormekSkillCatalog Catalog = ParseTestSkills(TestSkillDocument);
	FVormekSkillBook Book;
	std::string Message;
	const FVormekSkillLevelDef* Level = nullptr;
	// Level and Message are outputs shared by all calls. A successful check leaves the learned
	// level in Level, which the damage and range checks read afterwards.
	const auto CanUse = [&](const FVormekSkillBook& From, int32 SkillId, int32 Tp, double Now, double ReadyAt)
	{
		return CheckSkillUse(Catalog, From, SkillId, Tp, Now, ReadyAt, Level, Message, 0, -1);
	};

	TestFalse("not learned", CanUse(Book, 3007, 100, 10.0, 0.0));
	Book.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	Book.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	Book.TryLearnSkill(Catalog, Naga, 3, 3007, Message, NoJob, nullptr);
	TestFalse("a passive is not cast", CanUse(Book, 3001, 100, 10.0, 0.0));
	// The TP cost is 8, so 7 is the largest amount that must still be refused.
	TestFalse("not enough TP", CanUse(Book, 3007, 7, 10.0, 0.0));
	// Both values are points on the same clock: at time 10 a skill ready at 12 is refused and one
	// ready at 9 is allowed.
	TestFalse("still cooling down", CanUse(Book, 3007, 100, 10.0, 12.0));
	TestTrue("ready", CanUse(Book, 3007, 100, 10.0, 9.0));
	if (TestNotNull("the learned level", Level))
	{
		FRandomStream Stream(7);
		// The row runs from 20 to 20, so the seed has no influence: 100 plus 20 percent is 120.
		TestEqual("damage % on top of the blow", RollInstantEffectDamage(*Level, 100, Stream), 120);
		// A range of -1 hands the reach over to the weapon. With a weapon value of 0 the result is
		// the melee distance of 250 cm.
		TestEqual("melee skills use the weapon's reach", GetLevelRangeCm(*Level, 0), 250.0, double(Tolerance));
	}

	FVormekSkillBook DevaBook;
	DevaBook.TryLearnSkill(Catalog, Deva, 1, 3301, Message, NoJob, nullptr);
	TestTrue("a Deva casts its spell", CanUse(DevaBook, 3301, 10, 1.0, 0.0));
	if (Level)
	{
		FRandomStream Stream(7);
		const int32 Damage = RollInstantEffectDamage(*Level, 10, Stream);
		// The spell's 19 to 24 is added to the blow of 10, which gives 29 to 34. A range is
		// checked here because the exact value depends on the stream.
		TestTrue("direct damage is added", Damage >= 29 && Damage <= 34);
		TestEqual("ranged spells reach farther", GetLevelRangeCm(*Level, 0), 1300.0, double(Tolerance));
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillSecondNeedTest, "Vormek.Skills.SecondNeed", EditorAndClient)
bool FVormekSkillSecondNeedTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog Catalog = ParseTestSkills(SecondNeedDocument);
	FVormekSkillBook Book;
	std::string Message;
	const auto Learn = [&](int32 SkillId)
	{
		return Book.TryLearnSkill(Catalog, Naga, 9, SkillId, Message, NoJob, nullptr);
	};

	TestEqual("second prerequisite read", SkillOf(Catalog, 3).Needs2SkillId, 2);
	TestEqual("god class read", SkillOf(Catalog, 4).ReqClass, 17);
	// The repeated call is deliberate: skill 3 wants skill 1 at level 2. Level 9 gives nine
	// points, so no refusal in this test comes from a lack of them.
	Learn(1);
	Learn(1);
	TestFalse("the second prerequisite is missing", Learn(3));
	// Skill 1 is already satisfied, so the message has to name the second prerequisite, the skill
	// called B, and not simply the first one in the definition.
	TestTrue("it names it", Str::Contains(Message, "B"));
	Learn(2);
	TestTrue("both met", Learn(3));
	// Four of nine points are spent and the character level is high enough, so the class
	// requirement is what blocks this skill.
	TestFalse("god skills are not bought with skill points", Learn(4));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillWeaponTest, "Vormek.Skills.WeaponRequirementAndReach", EditorOnly)
bool FVormekSkillWeaponTest::RunTest(const std::string&)
{
	// Weapon-type bits of the legacy item data: a bow carries the bow bit beside the two-handed one.
	constexpr int32 OneHandedSwordBit = 1;
	constexpr int32 DaggerBit = 32;
	constexpr int32 BowBit = 64;
	constexpr int32 TwoHandedSwordBit = 128;
	constexpr int32 TwoHandedBit = 512;
	constexpr int32 BowMask = BowBit;
	constexpr int32 SwordAndDaggerMask = OneHandedSwordBit | TwoHandedSwordBit | DaggerBit;
	constexpr int32 TwoHandedSword = TwoHandedSwordBit | TwoHandedBit;
	constexpr int32 EmptyHands = 0;

	// Starts with the value the bits should give and is replaced by the parsed type further down,
	// so the mask checks run on what the item reader really delivers.
	int32 BowFlags = BowBit | TwoHandedBit;
	FVormekItemCatalog Items;
	TestTrue("parses source weapon metadata", VormekItems::ParseItemCatalog(Items, WeaponItemDocument));
	const FVormekItemDef* Bow = Items.FindItem(4601);
	if (!TestNotNull("bow", Bow))
	{
		return false;
	}
	TestEqual("source sType includes bow and two-handed flags", Bow->LegacyType, 576);
	TestEqual("raw source byteRange preserved", Bow->Range, 21);
	BowFlags = Bow->LegacyType;

	using VormekSkills::IsWeaponAllowed;
	// A weapon passes when it shares at least one bit with the mask: 64 and 576 share 64. The
	// two-handed sword is 128 + 512 = 640 and shares nothing with 64.
	TestTrue("bow mask accepts actual bow flags", IsWeaponAllowed(BowMask, BowFlags));
	TestFalse("bow mask rejects one-handed sword", IsWeaponAllowed(BowMask, OneHandedSwordBit));
	TestFalse("bow mask rejects two-handed sword", IsWeaponAllowed(BowMask, TwoHandedSword));
	TestFalse("bow mask rejects empty hands", IsWeaponAllowed(BowMask, EmptyHands));
	// This mask is 1 + 128 + 32 = 161, and it shares 128 with the sword's 640. The two-handed bit
	// is in neither mask; if it were, a bow would pass as a sword.
	TestTrue("sword/dagger mask accepts two-handed sword", IsWeaponAllowed(SwordAndDaggerMask, TwoHandedSword));
	TestTrue("sword/dagger mask accepts dagger", IsWeaponAllowed(SwordAndDaggerMask, DaggerBit));
	TestFalse("sword/dagger mask rejects bow", IsWeaponAllowed(SwordAndDaggerMask, BowFlags));
	// A mask of 0 means no restriction, and it has to be handled before the bit test, since 0
	// shares no bit with any weapon.
	TestTrue("unrestricted skill allows empty hands", IsWeaponAllowed(0, EmptyHands));

	struct FReachCase
	{
		const char* What;
		int32 LevelRange;
		int32 WeaponReach;
		double Expected;
	};
	// One range unit is 100 cm. Only -1 reads the weapon: 21 gives 2100, while 1 would give 100
	// and is raised to 250. Ranges 0 and -2 ignore the weapon and also end at 250, and a positive
	// skill range wins over the weapon.
	const FReachCase Cases[] = {
		{"range -1 inherits raw bow range through existing cm adapter", -1, 21, 2100.0},
		{"short melee reach keeps existing tolerance", -1, 1, 250.0},
		{"missing weapon metadata keeps existing reach", -1, 0, 250.0},
		{"zero does not inherit weapon range", 0, 21, 250.0},
		{"only minus one inherits weapon range", -2, 21, 250.0},
		{"explicit skill range overrides bow reach", 13, 21, 1300.0},
	};
	FVormekSkillLevelDef Reach;
	Reach.Req = 1;
	for (const FReachCase& Case : Cases)
	{
		Reach.Range = Case.LevelRange;
		TestEqual(Case.What, VormekSkills::GetLevelRangeCm(Reach, Case.WeaponReach), Case.Expected, double(Tolerance));
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFunctionTest, "Vormek.Skills.EffectFunctions", EditorAndClient)
bool FVormekSkillFunctionTest::RunTest(const std::string&)
{
	FVormekSkillCatalog Catalog;
	TestTrue("functions parse", VormekSkills::ParseSkillCatalog(Catalog, EffectFunctionDocument));
	const FVormekSkillDef& Skill = SkillOf(Catalog, 3116);
	// Supplies an empty list when a level was not parsed, so the comparison fails cleanly instead
	// of indexing past the end.
	const FVormekSkillLevelDef NoLevel;
	// Function 99 has to vanish together with its empty row. The remaining three functions then
	// still line up with the three remaining effects, which combos rely on to find their
	// predecessor skill.
	TestEqual("invalid effect cannot shift predecessor IDs",
		Skill.Levels.size() > 0 ? Skill.Levels[0].Functions : NoLevel.Functions, std::vector<int32>{0, 3128, 3109});
	TestEqual("old catalogs default to zero function",
		Skill.Levels.size() > 1 ? Skill.Levels[1].Functions : NoLevel.Functions, std::vector<int32>{0});
	TestFalse(
		"mismatched function array rejected", VormekSkills::ParseSkillCatalog(Catalog, MismatchedFunctionDocument));
	// The skill is looked up again rather than through the earlier reference, because a parse may
	// replace the catalog's contents. Two levels prove that the refused document, which has one,
	// left no trace.
	TestEqual("failed parse preserves previous catalog", int32(SkillOf(Catalog, 3116).Levels.size()), 2);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillHealthRecoveryTest, "Vormek.Skills.HealthRecovery", EditorOnly)
bool FVormekSkillHealthRecoveryTest::RunTest(const std::string&)
{
	using VormekSkills::GetLifeStealHealing;
	FVormekSkillLevelDef Level;
	Level.Req = 1;
	Level.Range = -1;
	// Row 0 is the attack and row 1 the recovery. The odd 999 sits in the second value of the
	// recovery row, so any use of it would show up at once in the results.
	Level.Effects = {{4100, 50, 50}, {3000, 50, 999}};
	Level.DurationsMs = {0, 0};
	constexpr size_t RecoveryRow = 1;

	// The arguments are the target's HP before and after the blow, so the real loss is counted:
	// 100 - 79 = 21, half is 10.5, rounded to 11.
	TestEqual("50 percent of actual damage, rounded half up", GetLifeStealHealing(Level, 100, 79), 11);
	TestEqual("Param2 is not a recovery amount or chance", GetLifeStealHealing(Level, 101, 0), 51);
	FVormekVitals Target;
	SetFullVitals(Target, 9);
	VormekCombat::ApplyDamage(Target.Health, 9999);
	// The blow of 9999 takes only the 9 HP the target had. Half of 9 is 4.5 and gives 5, whatever
	// the size of the blow.
	TestEqual("overkill cannot create extra recovery", GetLifeStealHealing(Level, 9, Target.Health), 5);
	TestEqual("a dead target has no HP left to recover", GetLifeStealHealing(Level, 0, 0), 0);
	TestEqual("zero damage gives no recovery", GetLifeStealHealing(Level, 100, 100), 0);
	// A target that was healed between the two readings would give a negative loss. That must
	// become 0, never a drain on the caster.
	TestEqual("an increase in target HP gives no recovery", GetLifeStealHealing(Level, 100, 110), 0);

	FVormekVitals Caster;
	SetFullVitals(Caster, 100);
	Caster.Health = 96;
	// The healing is 11 and only 4 HP are missing, so the cap at 100 takes effect. A caster at 0
	// HP must stay there in the next case.
	HealVitals(Caster, GetLifeStealHealing(Level, 100, 79));
	TestEqual("recovery stops at the caster's max HP", Caster.Health, 100);
	Caster.Health = 0;
	HealVitals(Caster, GetLifeStealHealing(Level, 100, 79));
	TestEqual("recovery cannot resurrect a dead caster", Caster.Health, 0);

	// Any duration other than 0 takes the row out of the instant recovery, and that includes
	// negative ones. It is set back to 0 below, as the later percentage check would otherwise read
	// 0.
	Level.DurationsMs[RecoveryRow] = 1000;
	TestEqual("duration must be exactly zero for instant3000", GetLifeStealHealing(Level, 100, 0), 0);
	Level.DurationsMs[RecoveryRow] = -1;
	TestEqual("negative duration is not instant either", GetLifeStealHealing(Level, 100, 0), 0);
	Level.DurationsMs[RecoveryRow] = 0;
	Level.Effects[RecoveryRow].Value = 80;
	// The loss is 9, and 80 percent of it is 7.2, which rounds down to 7.
	TestEqual("higher learned percentage is honored", GetLifeStealHealing(Level, 100, 91), 7);
	TestEqual("description identifies the real effect", VormekSkills::DescribeEffectRow({3000, 50, 0}),
		"Recupera 50% do dano causado em HP");
	return true;
}

namespace
{
// A hand-built level: "req" 1, "range" -1, every row instant unless durations are given.
FVormekSkillLevelDef MakeLevel(
	std::vector<FVormekEffectRow> Rows, std::vector<int32> Functions, std::vector<int32> DurationsMs = {})
{
	// Functions and durations belong to the rows by position. Leaving the durations empty makes
	// the rows instant, which the critical and combo rules below require.
	FVormekSkillLevelDef Level;
	Level.Req = 1;
	Level.Range = -1;
	Level.Effects = std::move(Rows);
	Level.Functions = std::move(Functions);
	Level.DurationsMs = std::move(DurationsMs);
	return Level;
}

FVormekComboHistory MakeHistory(int32 SkillId, int32 Level, double Seconds, bool bSameTarget)
{
	FVormekComboHistory History;
	History.LastSkillId = SkillId;
	History.LastLevel = Level;
	History.SecondsSinceLastCast = Seconds;
	History.bSameTarget = bSameTarget;
	return History;
}

// The default history, used for blows that follow no earlier cast, so no combo row may apply.
const FVormekComboHistory NoHistory;

// One hit of a skill with the weapon range Low..High, as the physical cases call it.
int32 RollHit(int32 SkillId, const FVormekSkillLevelDef& Level, int32 Low, int32 High, int32 Bonus, int32 Flat,
	FRandomStream& Stream, const FVormekComboHistory& History, bool* Critical,
	const FVormekMonsterDefense* Defense = nullptr)
{
	// Low and high are the raw weapon range; the percentage bonus and the flat bonus are applied
	// inside. With 3 to 17, 25 percent and 7, the ends become 3 + 7 = 10 and 21 + 7 = 28, a range
	// many cases below start from. A null Defense means no mitigation.
	return VormekSkills::RollSkillDamage(
		SkillId, Level, {Low, High}, Bonus, Flat, Stream, History, Critical, Defense, 0);
}

int32 LevelCount(const FVormekSkillDef& Skill)
{
	return int32(Skill.Levels.size());
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillCriticalComboTest, "Vormek.Skills.PhysicalCriticalCombo", EditorAndClient)
bool FVormekSkillCriticalComboTest::RunTest(const std::string&)
{
	using VormekSkills::RollPhysicalSkillDamage;
	// Row by row: damage of 265 percent, a critical with chance 100 and bonus 20, and two combo
	// rows whose functions 3128 and 3109 are the skills that may come before.
	FVormekSkillLevelDef Combo =
		MakeLevel({{4100, 265, 265}, {3050, 100, 20}, {3020, 6, 6}, {3020, 6, 6}}, {1, 0, 3128, 3109});
	FRandomStream Stream(42);
	bool bCritical = false;

	// The base of 100 plus 265 percent is 365. The critical adds 20 percent of the plain 100, not
	// of the 365, so the sum is 385.
	TestEqual("critical adds base20%, no boosted base or 2x",
		RollPhysicalSkillDamage(Combo, 100, 100, Stream, NoHistory, &bCritical), 385);
	TestTrue("critical result reported", bCritical);

	FVormekComboHistory History = MakeHistory(3128, 5, 4.0, true);
	// The combo adds 6 percent for each learned level of the previous skill: 6 times 5 is 30, and
	// 385 + 30 = 415.
	TestEqual("combo uses previous learned level and stacks with critical",
		RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, &bCritical), 415);

	// A chance of 0 removes the critical row, so the critical flag can now come only from the
	// combo: 365 + 30 = 395. The history still says exactly 4 seconds, which must count as in
	// time.
	Combo.Effects[1].Value = 0;
	TestEqual("combo itself marks critical at inclusive4second boundary",
		RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, &bCritical), 395);
	TestTrue("combo critical reported", bCritical);

	History.SecondsSinceLastCast = 4.001;
	TestEqual("expired combo", RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, &bCritical), 365);
	TestFalse("output flag reset", bCritical);

	History.SecondsSinceLastCast = 2.0;
	History.bSameTarget = false;
	// A null critical pointer has to be accepted, since callers may want the damage alone.
	TestEqual("another target breaks combo", RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, nullptr), 365);

	History.bSameTarget = true;
	History.LastSkillId = 3109;
	History.LastLevel = 2;
	// Now the other combo row matches: 6 times 2 is 12, and 365 + 12 = 377. Applying both rows
	// would give 389.
	TestEqual("alternative predecessor applies once",
		RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, &bCritical), 377);

	History.LastSkillId = 9999;
	TestEqual("unrelated skill", RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, &bCritical), 365);

	History.LastSkillId = 3128;
	History.LastLevel = 2;
	// A negative time would pass a plain "at most 4 seconds" test, so the lower bound needs its
	// own check.
	History.SecondsSinceLastCast = -1.0;
	TestEqual("future history rejected", RollPhysicalSkillDamage(Combo, 100, 100, Stream, History, &bCritical), 365);

	// Half of 3 is 1.5 and rounds up to 2, giving 5. If the second critical row also applied, the
	// result would be 7.
	FVormekSkillLevelDef DoubleCritical = MakeLevel({{3050, 100, 50}, {3050, 100, 50}}, {0, 0});
	TestEqual("positive half rounds up, repeated critical blocked",
		RollPhysicalSkillDamage(DoubleCritical, 3, 3, Stream, NoHistory, &bCritical), 5);
	// With a nonzero function the 50 is added as it stands rather than as a percentage: 3 + 50 =
	// 53. The second row is still blocked.
	DoubleCritical.Functions = {1, 0};
	TestEqual("nonzero function is fixed critical bonus",
		RollPhysicalSkillDamage(DoubleCritical, 3, 3, Stream, NoHistory, &bCritical), 53);

	FVormekSkillLevelDef Lasting = MakeLevel({{3050, 100, 20}}, {0}, {1000});
	TestEqual("lasting effect not instant critical",
		RollPhysicalSkillDamage(Lasting, 100, 100, Stream, NoHistory, &bCritical), 100);

	// Back to an instant row. On a weapon of 1 to 3 the bonus adds 0.2 and 0.6, rounded to 0 and
	// 1, so the range becomes 1 to 4.
	Lasting.DurationsMs = {0};
	FRandomStream Rolls(913);
	FRandomStream Replay(913);
	for (int32 Call = 0; Call < 30; ++Call)
	{
		// Uses up the draw for the critical chance. It is taken even though a chance of 100 cannot
		// fail; without this line both streams would drift apart.
		Replay.GetFraction();
		const int32 Expected = 1 + Replay.RandHelper(4);
		TestEqual("rolls the transformed interval",
			RollPhysicalSkillDamage(Lasting, 1, 3, Rolls, NoHistory, &bCritical), Expected);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSakataDamageTest, "Vormek.Skills.SakataFixedDamage", EditorAndClient)
bool FVormekSakataDamageTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Sakata = VormekSkills::GetSkillCatalog().FindSkill(3128);
	if (!TestNotNull("original SAKATA catalog", Sakata))
	{
		return false;
	}
	TestEqual("ten original levels", LevelCount(*Sakata), 10);
	TestEqual("Asura/Rakshasa", Sakata->Tribes, 12);
	TestEqual("bow requirement", Sakata->Weapon, 64);
	const FVormekSkillLevelDef& First = FirstLevelOf(*Sakata);

	FRandomStream Stream(37);
	// Set to true beforehand so that the check below proves the roll clears the flag itself.
	bool bCritical = true;
	// Half of 40 is 20, and the fixed 20 comes on top, giving 80. Adding the fixed part to the
	// percentage would give 40 plus 70 percent, which is 68.
	TestEqual("base40 +50% +fixed20, not +70%", RollHit(3128, First, 40, 40, 0, 0, Stream, NoHistory, &bCritical), 80);
	TestFalse("fixed bonus is not a critical", bCritical);
	TestEqual("native positive half rounds before adding fixed20",
		RollHit(3128, First, 3, 3, 0, 0, Stream, NoHistory, &bCritical), 25);
	// The weapon comes first: 40 plus 25 percent is 50, plus 7 is 57. Half of that is 28.5,
	// rounded to 29, and with the fixed 20 the blow is 106.
	TestEqual("weapon passive and attribute bonus precede skill",
		RollHit(3128, First, 40, 40, 25, 7, Stream, NoHistory, &bCritical), 106);
	for (int32 Index = 0; Index < LevelCount(*Sakata); ++Index)
	{
		TestEqual("source learned level preserves fixed component",
			RollHit(3128, Sakata->Levels[size_t(Index)], 40, 40, 0, 0, Stream, NoHistory, &bCritical), 80 + 28 * Index);
	}

	FRandomStream Prepared(721);
	FRandomStream PreparedReplay(721);
	for (int32 Call = 0; Call < 20; ++Call)
	{
		// The prepared ends 10 and 28 become 10 + 5 + 20 = 35 and 28 + 14 + 20 = 62, which are 28
		// possible values. One draw then picks from the finished range.
		const int32 Expected = 35 + PreparedReplay.RandHelper(28);
		TestEqual("transforms weapon endpoints before sampling",
			RollHit(3128, First, 3, 17, 25, 7, Prepared, NoHistory, &bCritical), Expected);
	}

	const FVormekSkillLevelDef Legacy = MakeLevel({{4100, 10, 20}, {1, 8, 11}}, {0, 0});
	FRandomStream LegacyStream(93);
	FRandomStream LegacyReplay(93);
	for (int32 Call = 0; Call < 20; ++Call)
	{
		// Skills on the older path draw in another order: first the weapon roll, then its bonuses,
		// then the effect rolls. The replay stream is handed on to the effect roll so that it uses
		// up the same draws.
		const int32 Roll = 3 + LegacyReplay.RandHelper(15);
		const int32 Base = 7 + Roll * 125 / 100;
		const int32 Expected = VormekSkills::RollInstantEffectDamage(Legacy, Base, LegacyReplay);
		TestEqual("unaudited skills retain exact legacy draw order",
			RollHit(3107, Legacy, 3, 17, 25, 7, LegacyStream, NoHistory, &bCritical), Expected);
	}

	const FVormekSkillLevelDef Sama = MakeLevel({{4100, 265, 265}, {3050, 100, 20}, {3020, 6, 6}}, {1, 0, 3128});
	TestEqual("SAMA critical and predecessor combo preserved",
		RollHit(3116, Sama, 100, 100, 0, 0, Stream, MakeHistory(3128, 5, 2.0, true), &bCritical), 415);
	TestTrue("SAMA still reports critical", bCritical);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPhysicalBatchTest, "Vormek.Skills.PhysicalAttackBatch", EditorAndClient)
bool FVormekPhysicalBatchTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillDef* Vega = Catalog.FindSkill(3124);
	if (!TestNotNull("original VEGA", Vega))
	{
		return false;
	}
	const FVormekSkillDef* Campache = Catalog.FindSkill(3141);
	if (!TestNotNull("original CAMPACHE", Campache))
	{
		return false;
	}
	const FVormekSkillDef* Pranika = Catalog.FindSkill(3162);
	if (!TestNotNull("original PRANIKA", Pranika))
	{
		return false;
	}
	bool bLevelsRight = true;
	for (const FVormekSkillDef* Skill : {Vega, Campache, Pranika})
	{
		// The compound assignment does not short-circuit, so every skill is checked and reported
		// before the test stops. The loops below index ten levels and need this guard.
		bLevelsRight &= TestEqual("ten original learned levels", LevelCount(*Skill), 10);
		TestEqual("Asura/Rakshasa tribe restriction", Skill->Tribes, 12);
	}
	if (!bLevelsRight)
	{
		return false;
	}
	TestEqual("VEGA melee weapon mask", Vega->Weapon, 129);
	TestEqual("CAMPACHE melee weapon mask", Campache->Weapon, 129);
	TestEqual("PRANIKA bow mask", Pranika->Weapon, 64);

	const int32 PranikaDamage[10] = {4, 5, 5, 6, 7, 8, 8, 9, 10, 11};
	bool bCritical = false;
	// A single stream is enough for the cases with equal weapon ends, because the range then has
	// one value and the draw cannot change the result.
	FRandomStream Shared(19);
	for (int32 Index = 0; Index < 10; ++Index)
	{
		FRandomStream VegaStream(200 + Index);
		FRandomStream VegaReplay(200 + Index);
		for (int32 Call = 0; Call < 5; ++Call)
		{
			// The percentage itself has a low and a high end here, so even a fixed weapon value of
			// 40 yields a range. At the first level it runs from 72 to 80, nine values, and at the
			// tenth from 360 to 440.
			const int32 Expected = 72 + 32 * Index + VegaReplay.RandHelper(9 + 8 * Index);
			TestEqual("VEGA level uses min/max percent then fixed bonus before roll",
				RollHit(3124, Vega->Levels[size_t(Index)], 40, 40, 0, 0, VegaStream, NoHistory, &bCritical), Expected);
		}
		TestEqual("CAMPACHE learned level applies fixed component",
			RollHit(3141, Campache->Levels[size_t(Index)], 40, 40, 0, 0, Shared, NoHistory, &bCritical),
			82 + 28 * Index);
		TestEqual("PRANIKA learned level rounds positive percentage before roll",
			RollHit(3162, Pranika->Levels[size_t(Index)], 3, 3, 0, 0, Shared, NoHistory, &bCritical),
			PranikaDamage[Index]);
	}

	struct FPrepared
	{
		int32 SkillId;
		const FVormekSkillDef* Skill;
		int32 WeaponLow, WeaponHigh, Bonus, Flat, Low, High;
	};
	// Low and High are the expected ends after all bonuses, both inclusive. Hence the + 1 in the
	// draw below: 46 to 110 has 65 values.
	const FPrepared Cases[] = {
		{3124, Vega, 20, 60, 0, 0, 46, 110},
		{3141, Campache, 3, 17, 25, 7, 43, 66},
		{3162, Pranika, 3, 17, 25, 7, 13, 35},
	};
	for (const FPrepared& Case : Cases)
	{
		FRandomStream Stream(367);
		FRandomStream Replay(367);
		bCritical = true;
		for (int32 Call = 0; Call < 20; ++Call)
		{
			const int32 Expected = Case.Low + Replay.RandHelper(Case.High - Case.Low + 1);
			TestEqual("weapon/stat endpoints transformed before uniform sampling",
				RollHit(Case.SkillId, FirstLevelOf(*Case.Skill), Case.WeaponLow, Case.WeaponHigh, Case.Bonus, Case.Flat,
					Stream, NoHistory, &bCritical),
				Expected);
			TestFalse("physical bonus alone is not a critical", bCritical);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekBalukaBazraTest, "Vormek.Skills.BalukaBazraPhysical", EditorAndClient)
bool FVormekBalukaBazraTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillDef* Baluka = Catalog.FindSkill(3007);
	if (!TestNotNull("original BALUKA MANTRA", Baluka))
	{
		return false;
	}
	const FVormekSkillDef* Bazra = Catalog.FindSkill(3226);
	if (!TestNotNull("original BAZRA MANTARA", Bazra))
	{
		return false;
	}
	if (!TestEqual("BALUKA ten levels", LevelCount(*Baluka), 10) ||
		!TestEqual("BAZRA ten levels", LevelCount(*Bazra), 10))
	{
		return false;
	}
	TestEqual("BALUKA Naga/Kimnara", Baluka->Tribes, 3);
	TestEqual("BALUKA unrestricted weapon", Baluka->Weapon, 0);
	TestEqual("BAZRA Yaksa/Gandharva", Bazra->Tribes, 48);
	TestEqual("BAZRA original weapon mask", Bazra->Weapon, 16);

	// Expected blows for a weapon value of 3, level by level. On so small a base the rounding
	// decides the result, so these numbers would expose a cut-off instead of a rounding.
	const int32 BalukaDamage[10] = {4, 4, 5, 5, 6, 7, 7, 8, 8, 9};
	bool bCritical = false;
	FRandomStream Stream(91);
	for (int32 Index = 0; Index < 10; ++Index)
	{
		TestEqual("BALUKA rounds the native percent before rolling",
			RollHit(3007, Baluka->Levels[size_t(Index)], 3, 3, 0, 0, Stream, NoHistory, &bCritical),
			BalukaDamage[Index]);
		TestEqual("BAZRA fixed component remains absolute damage",
			RollHit(3226, Bazra->Levels[size_t(Index)], 40, 40, 0, 0, Stream, NoHistory, &bCritical), 59 + 19 * Index);
	}

	struct FPrepared
	{
		int32 SkillId;
		const FVormekSkillDef* Skill;
		int32 Low, Count;
	};
	for (const FPrepared& Case : {FPrepared{3007, Baluka, 12, 23}, FPrepared{3226, Bazra, 26, 21}})
	{
		FRandomStream Prepared(853);
		FRandomStream Replay(853);
		for (int32 Call = 0; Call < 40; ++Call)
		{
			// Set again before every roll, so each single call has to clear the flag and not just
			// the first one.
			bCritical = true;
			const int32 Expected = Case.Low + Replay.RandHelper(Case.Count);
			TestEqual("native modifiers precede the damage interval draw",
				RollHit(Case.SkillId, FirstLevelOf(*Case.Skill), 3, 17, 25, 7, Prepared, NoHistory, &bCritical),
				Expected);
			TestFalse("4100 alone does not mark critical", bCritical);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPhysicalComboBatchTest, "Vormek.Skills.PhysicalComboBatch", EditorAndClient)
bool FVormekPhysicalComboBatchTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillDef* Amada = Catalog.FindSkill(3026);
	if (!TestNotNull("original AMADA CASS", Amada))
	{
		return false;
	}
	const FVormekSkillDef* Bizsai = Catalog.FindSkill(3011);
	if (!TestNotNull("original BIZSAI", Bizsai))
	{
		return false;
	}
	const FVormekSkillDef* Pradap = Catalog.FindSkill(3202);
	if (!TestNotNull("original PRADAP", Pradap))
	{
		return false;
	}
	if (!TestEqual("AMADA ten levels", LevelCount(*Amada), 10) ||
		!TestEqual("BIZSAI five levels", LevelCount(*Bizsai), 5) ||
		!TestEqual("PRADAP five levels", LevelCount(*Pradap), 5))
	{
		return false;
	}
	TestEqual("AMADA Naga/Kimnara", Amada->Tribes, 3);
	TestEqual("BIZSAI Naga/Kimnara", Bizsai->Tribes, 3);
	TestEqual("PRADAP Yaksa/Gandharva", Pradap->Tribes, 48);
	for (const FVormekSkillDef* Skill : {Amada, Bizsai, Pradap})
	{
		TestEqual("source permits any weapon", Skill->Weapon, 0);
	}

	bool bCritical = false;
	const int32 AmadaBase[10] = {165, 210, 255, 300, 345, 390, 435, 480, 550, 595};
	bool bSawCritical = false;
	bool bSawOrdinary = false;
	for (int32 Index = 0; Index < 10; ++Index)
	{
		FRandomStream Stream(406 + Index + 1);
		FRandomStream Replay(406 + Index + 1);
		for (int32 Call = 0; Call < 24; ++Call)
		{
			// The order of draws is part of the contract: first the critical chance, then the
			// damage. The second draw has only one possible value here but still moves the stream
			// on.
			const bool bExpectCritical = Replay.RandHelper(100) < 25;
			Replay.RandHelper(1);
			bSawCritical |= bExpectCritical;
			bSawOrdinary |= !bExpectCritical;
			// Starting from the opposite of the expected value makes sure that the roll really
			// writes the flag in both directions.
			bCritical = !bExpectCritical;
			TestEqual("AMADA source percent then fixed, critical from unboosted base",
				RollHit(3026, Amada->Levels[size_t(Index)], 100, 100, 0, 0, Stream, NoHistory, &bCritical),
				AmadaBase[Index] + (bExpectCritical ? 20 : 0));
			TestEqual("AMADA critical flag", bCritical, bExpectCritical);
		}
	}
	// Without this check a change of seeds could leave one outcome untested while all the
	// comparisons still passed.
	TestTrue("AMADA seeds cover both critical and normal results", bSawCritical && bSawOrdinary);

	// Only the second history, at exactly 4 seconds, may start the combo. The others each break
	// one condition: no earlier cast, too late, another target, another skill, a negative time,
	// and a predecessor of level 0.
	const FVormekComboHistory BizsaiHistories[] = {
		NoHistory,
		MakeHistory(3026, 3, 4.0, true),
		MakeHistory(3026, 3, 4.001, true),
		MakeHistory(3026, 3, 2.0, false),
		MakeHistory(3007, 3, 2.0, true),
		MakeHistory(3026, 3, -0.01, true),
		MakeHistory(3026, 0, 2.0, true),
	};
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const int32 Chance = Index < 4 ? 30 : 35;
		for (size_t HistoryIndex = 0; HistoryIndex < std::size(BizsaiHistories); ++HistoryIndex)
		{
			const bool bValidCombo = HistoryIndex == 1;
			FRandomStream Stream(619 + Index);
			FRandomStream Replay(619 + Index);
			for (int32 Call = 0; Call < 12; ++Call)
			{
				// Three draws in order: critical chance, damage, then the combo bonus. The last is
				// taken only when the combo applies, so an ineligible history must not move the
				// stream on.
				const bool bRolledCritical = Replay.RandHelper(100) < Chance;
				const int32 Interval = Replay.RandHelper(26);
				if (bValidCombo)
				{
					Replay.RandHelper(1);
				}
				const bool bExpectCritical = bRolledCritical || bValidCombo;
				bCritical = !bExpectCritical;
				// For the fourth level with a critical and a valid combo this is 425 + 150 + 30 +
				// 15 = 620 plus the drawn 0 to 25. The 15 is 5 percent for each of the
				// predecessor's three levels.
				TestEqual("BIZSAI interval, original critical and eligible AMADA combo",
					RollHit(3011, Bizsai->Levels[size_t(Index)], 100, 100, 0, 0, Stream, BizsaiHistories[HistoryIndex],
						&bCritical),
					425 + 50 * Index + (bRolledCritical ? Chance : 0) + Interval + (bValidCombo ? 15 : 0));
				TestEqual("BIZSAI chance or valid combo marks critical once", bCritical, bExpectCritical);
			}
		}
	}

	// Predecessors and their first-level factors, matched by position. The factor grows by one
	// with each level of PRADAP and is multiplied by the predecessor's level of 7.
	const int32 Predecessors[4] = {3222, 3223, 3227, 3245};
	const int32 Factors[4] = {1, 4, 2, 4};
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FVormekSkillLevelDef& Level = Pradap->Levels[size_t(Index)];
		for (int32 K = 0; K < 4; ++K)
		{
			const FVormekComboHistory History = MakeHistory(Predecessors[K], 7, 4.0, true);
			FRandomStream Stream(829 + Index + K);
			FRandomStream Replay(829 + Index + K);
			for (int32 Call = 0; Call < 12; ++Call)
			{
				const int32 Interval = Replay.RandHelper(21);
				Replay.RandHelper(1);
				bCritical = false;
				// For the second predecessor at the first level: 180 plus the drawn 0 to 20, plus
				// 7 times 4 = 28. There is no critical draw for this skill, so the damage draw is
				// the first one.
				TestEqual("PRADAP each alternative uses previous learned level, not hit counter",
					RollHit(3202, Level, 100, 100, 0, 0, Stream, History, &bCritical),
					180 + 20 * Index + Interval + 7 * (Factors[K] + Index));
				TestTrue("PRADAP combo marks critical without extra multiplier", bCritical);
			}
		}
		FRandomStream Expired(947 + Index);
		FRandomStream ExpiredReplay(947 + Index);
		bCritical = true;
		TestEqual("PRADAP expired combo is ordinary physical interval",
			RollHit(3202, Level, 100, 100, 0, 0, Expired, MakeHistory(3223, 7, 4.001, true), &bCritical),
			180 + 20 * Index + ExpiredReplay.RandHelper(21));
		TestFalse("PRADAP resets critical for expired combo", bCritical);
	}

	struct FPrepared
	{
		int32 SkillId;
		const FVormekSkillDef* Skill;
		FVormekComboHistory History;
		int32 CriticalChance; // 0: no critical roll
		int32 Low, High, CriticalLow, CriticalHigh;
		int32 ComboLow, ComboCount; // ComboCount 0: no combo
	};
	// The combo range is computed from the prepared ends too. For BIZSAI, 15 percent of 10 and of
	// 28 are 1.5 and 4.2, rounded to 2 and 4, so the bonus starts at 2 and has three values.
	const FPrepared Cases[] = {
		{3026, Amada, NoHistory, 25, 53, 75, 55, 81, 0, 0},
		{3011, Bizsai, MakeHistory(3026, 3, 2.0, true), 30, 43, 126, 46, 134, 2, 3},
		{3202, Pradap, MakeHistory(3223, 7, 2.0, true), 0, 18, 56, 18, 56, 3, 6},
	};
	for (const FPrepared& Case : Cases)
	{
		FRandomStream Stream(1063);
		FRandomStream Replay(1063);
		for (int32 Call = 0; Call < 24; ++Call)
		{
			// The short-circuit is intended: with a chance of 0 no draw is taken, just as the
			// skill takes none.
			const bool bRolledCritical = Case.CriticalChance > 0 && Replay.RandHelper(100) < Case.CriticalChance;
			const int32 Low = bRolledCritical ? Case.CriticalLow : Case.Low;
			const int32 High = bRolledCritical ? Case.CriticalHigh : Case.High;
			int32 Expected = Low + Replay.RandHelper(High - Low + 1);
			if (Case.ComboCount > 0)
			{
				Expected += Case.ComboLow + Replay.RandHelper(Case.ComboCount);
			}
			bCritical = false;
			TestEqual("prepared weapon endpoints and separate extra interval",
				RollHit(Case.SkillId, FirstLevelOf(*Case.Skill), 3, 17, 25, 7, Stream, Case.History, &bCritical),
				Expected);
			TestEqual("prepared endpoints preserve critical result", bCritical, Case.ComboCount > 0 || bRolledCritical);
		}
	}
	return true;
}

namespace
{
FVormekMonsterDefense MakeDefense(int32 Armor, bool bImmune)
{
	// Armor here is the final value after any level adjustment, which is what the mitigation works
	// on.
	FVormekMonsterDefense Defense;
	Defense.Armor = Armor;
	Defense.bPhysicalImmune = bImmune;
	return Defense;
}

// The immunity is inserted as text so that a test can write numbers that would not fit a signed
// 32-bit integer, or a negative one. Monster 2 keeps a fixed mask for comparison.
std::string MakeDefenseDocument(const char* Immunity)
{
	std::string Zeros;
	// The reader wants one coefficient for each index from 0 to 200, so 201 entries. Zeros leave
	// the armor as listed, which keeps the level gap out of these cases.
	for (int32 Index = 0; Index < 201; ++Index)
	{
		Zeros += Index == 0 ? "0" : ",0";
	}
	return std::string(R"({"schema_version": 1, "pc_to_monster": [)") + Zeros +
		R"(], "monsters": {"1": {"armor": 150, "immunity": )" + Immunity + R"(}, "2": {"armor": 150, "immunity": 2}}})";
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAmakaTest, "Vormek.Skills.Amaka", EditorAndClient)
bool FVormekAmakaTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Amaka = VormekSkills::GetSkillCatalog().FindSkill(3012);
	if (!TestNotNull("original AMAKA", Amaka))
	{
		return false;
	}
	if (!TestEqual("AMAKA five original levels", LevelCount(*Amaka), 5))
	{
		return false;
	}
	bool bSawCritical = false;
	bool bSawOrdinary = false;
	bool bCritical = false;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FVormekSkillLevelDef& Level = Amaka->Levels[size_t(Index)];
		TestEqual("3040 repeats twice on one target", VormekSkills::GetHitCount(Level), 2);
		FRandomStream Stream(1171 + Index);
		FRandomStream Replay(1171 + Index);
		for (int32 Round = 0; Round < 32; ++Round)
		{
			int32 Sum = 0;
			// Two blows of 100, and 20 more for each critical. Both blows draw their own chance,
			// so a round can end at 200, 220 or 240.
			int32 Expected = 200;
			for (int32 Blow = 0; Blow < 2; ++Blow)
			{
				const bool bExpectCritical = Replay.RandHelper(100) < 20;
				Replay.RandHelper(1);
				bSawCritical |= bExpectCritical;
				bSawOrdinary |= !bExpectCritical;
				Expected += bExpectCritical ? 20 : 0;
				bCritical = !bExpectCritical;
				Sum += RollHit(3012, Level, 100, 100, 0, 0, Stream, NoHistory, &bCritical);
				TestEqual("AMAKA original chance marks the current hit", bCritical, bExpectCritical);
			}
			TestEqual("two ordinary hits plus original critical bonus, no Param2 multiplier", Sum, Expected);
		}
		FRandomStream Prepared(1297 + Index);
		FRandomStream PreparedReplay(1297 + Index);
		for (int32 Call = 0; Call < 32; ++Call)
		{
			// The critical widens the range before the damage draw: 20 percent of 10 and of 28 are
			// 2 and 5.6, so 10 to 28 becomes 12 to 34, which is 23 values instead of 19.
			const bool bExpectCritical = PreparedReplay.RandHelper(100) < 20;
			const int32 Expected =
				bExpectCritical ? 12 + PreparedReplay.RandHelper(23) : 10 + PreparedReplay.RandHelper(19);
			bCritical = false;
			TestEqual("AMAKA rounds base20percent before rolling prepared endpoints",
				RollHit(3012, Level, 3, 17, 25, 7, Prepared, NoHistory, &bCritical), Expected);
			TestEqual("prepared AMAKA critical flag", bCritical, bExpectCritical);
		}
	}
	TestTrue("AMAKA regression exercises both critical outcomes", bSawCritical && bSawOrdinary);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekBairabaPhysicalTest, "Vormek.Skills.BairabaPhysical", EditorAndClient)
bool FVormekBairabaPhysicalTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Bairaba = VormekSkills::GetSkillCatalog().FindSkill(3142);
	if (!TestNotNull("original BAIRABA", Bairaba))
	{
		return false;
	}
	if (!TestEqual("five original BAIRABA levels", LevelCount(*Bairaba), 5))
	{
		return false;
	}
	TestEqual("BAIRABA Asura/Rakshasa", Bairaba->Tribes, 12);
	TestEqual("original BAIRABA weapon mask", Bairaba->Weapon, 129);

	// HP recovered per level from the blow of 5, and below it from the 3 HP that a weak target can
	// lose. The gap between the two shows that only real losses count.
	const int32 Recovered[5] = {3, 3, 4, 4, 5};
	const int32 OverkillRecovered[5] = {2, 2, 2, 2, 3};
	bool bCritical = false;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FVormekSkillLevelDef& Level = Bairaba->Levels[size_t(Index)];
		FRandomStream Stream(1409 + Index);
		bCritical = true;
		// The weapon value of 3 gains 1.5, rounded to 2, so the blow is 5 at every level. The
		// recovery percentage is what grows.
		const int32 Damage = RollHit(3142, Level, 3, 3, 0, 0, Stream, NoHistory, &bCritical);
		TestEqual("BAIRABA rounds its fifty percent physical bonus before rolling", Damage, 5);
		TestFalse("BAIRABA does not invent a critical effect", bCritical);

		FVormekVitals Target;
		SetFullVitals(Target, 50);
		VormekCombat::ApplyDamage(Target.Health, Damage);
		TestEqual("BAIRABA recovery follows the corrected effective damage once",
			VormekSkills::GetLifeStealHealing(Level, 50, Target.Health), Recovered[Index]);
		// The target is reset to 3 HP, less than the blow. It loses 3, and the recovery is worked
		// out from that loss instead of from 5.
		SetFullVitals(Target, 3);
		VormekCombat::ApplyDamage(Target.Health, Damage);
		const int32 Recovery = VormekSkills::GetLifeStealHealing(Level, 3, Target.Health);
		TestEqual("BAIRABA cannot recover overkill damage", Recovery, OverkillRecovered[Index]);

		FVormekVitals Caster;
		SetFullVitals(Caster, 10);
		// One HP is missing and the recovery is at least 2, so the cap is reached at every level.
		Caster.Health = 9;
		HealVitals(Caster, Recovery);
		TestEqual("BAIRABA recovery remains capped by missing life", Caster.Health, 10);
		Caster.Health = 0;
		HealVitals(Caster, Recovery);
		TestEqual("BAIRABA cannot resurrect the caster", Caster.Health, 0);

		FRandomStream Prepared(1511 + Index);
		FRandomStream Replay(1511 + Index);
		for (int32 Call = 0; Call < 32; ++Call)
		{
			bCritical = true;
			// Half is added to each prepared end: 10 becomes 15 and 28 becomes 42, which gives 28
			// values.
			const int32 Expected = 15 + Replay.RandHelper(28);
			TestEqual("BAIRABA transforms both prepared endpoints before sampling",
				RollHit(3142, Level, 3, 17, 25, 7, Prepared, NoHistory, &bCritical), Expected);
			TestFalse("recovery has no critical flag or additional damage channel", bCritical);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekIrinPhysicalTest, "Vormek.Skills.IrinPhysical", EditorAndClient)
bool FVormekIrinPhysicalTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Irin = VormekSkills::GetSkillCatalog().FindSkill(3109);
	if (!TestNotNull("original IRIN TIRIKA", Irin))
	{
		return false;
	}
	if (!TestEqual("IRIN five original levels", LevelCount(*Irin), 5))
	{
		return false;
	}
	bool bCritical = false;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FVormekSkillLevelDef& Level = Irin->Levels[size_t(Index)];
		TestEqual("IRIN original repeated blows", VormekSkills::GetHitCount(Level), Index + 2);
		FRandomStream Stream(1601 + Index);
		FRandomStream Replay(1601 + Index);
		for (int32 Call = 0; Call < 32; ++Call)
		{
			// The 3061 row takes a draw before the damage. With no defense passed in it changes
			// nothing in the result, yet the draw must still be replayed to keep both streams in
			// step.
			Replay.GetFraction();
			const int32 Expected = 10 + Replay.RandHelper(19);
			bCritical = true;
			TestEqual("IRIN prepares endpoints and rolls3061 before physical damage",
				RollHit(3109, Level, 3, 17, 25, 7, Stream, NoHistory, &bCritical, nullptr), Expected);
			TestFalse("3061 does not mark critical", bCritical);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekControlImmunityTest, "Vormek.Skills.ControlImmunity", EditorAndClient)
bool FVormekControlImmunityTest::RunTest(const std::string&)
{
	struct FImmunityCase
	{
		const char* What;
		int32 MonsterId;
		int32 Code;
		bool bExpected;
	};
	// Immunity is looked up per effect code: monster 2014 resists 2010 but not 2020. An id that is
	// not in the table counts as not immune, so such a target can still be controlled.
	const FImmunityCase Cases[] = {
		{"Stun immunity", 2014, 2010, true},
		{"Stun immunity allows sleep", 2014, 2020, false},
		{"Root immunity", 2034, 2000, true},
		{"Sleep immunity", 2051, 2020, true},
		{"Slow immunity", 2051, 4441, true},
		{"Full immunity includes other timed states", 2046, 4301, true},
		{"Unprotected target", 2001, 4441, false},
		{"Unlisted monster", 0, 2010, false},
	};
	const FVormekSkillDefenseTable& Table = VormekSkillDefense::GetSkillDefenseTable();
	for (const FImmunityCase& Case : Cases)
	{
		const bool bImmune = Table.IsMonsterImmune(Case.MonsterId, Case.Code);
		if (Case.bExpected)
		{
			TestTrue(Case.What, bImmune);
		}
		else
		{
			TestFalse(Case.What, bImmune);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekIrinDefenseTest, "Vormek.Skills.IrinDefense", EditorAndClient)
bool FVormekIrinDefenseTest::RunTest(const std::string&)
{
	using VormekCombat::RoundedPercent;
	using VormekSkillDefense::MitigatePhysicalDamage;
	// 26 times -40 percent is -10.4 and gives -10, while -2.5 gives -3. Halves go away from zero
	// on both sides, which plain integer division would not do.
	TestEqual("native negative percentage rounding", RoundedPercent(26, -40), int64(-10));
	TestEqual("native negative half rounds away from zero", RoundedPercent(5, -50), int64(-3));
	TestEqual("native positive half rounds away from zero", RoundedPercent(5, 50), int64(3));

	const FVormekMonsterDefense Usual = MakeDefense(150, false);
	// The figures fit damage times 150 / (150 + armor), cut to a whole number: armor 150 gives 50.
	// Lowering it by 10 percent to 135 gives 52.6 and so 52, far from the 55 that extra damage
	// would give.
	TestEqual("ordinary native physical mitigation", MitigatePhysicalDamage(Usual, 100, 0), 50);
	TestEqual(
		"ten percent defense reduction is not ten percent extra damage", MitigatePhysicalDamage(Usual, 100, 10), 52);
	TestEqual("the next blow starts with the original defense", MitigatePhysicalDamage(Usual, 100, 10), 52);
	TestEqual("target defense is never mutated", Usual.Armor, 150);
	TestEqual("no defense means no invented damage bonus", MitigatePhysicalDamage(MakeDefense(0, false), 100, 10), 100);
	// There is no minimum of 1: very high armor may reduce a small blow to nothing.
	TestEqual("native mitigation permits zero damage", MitigatePhysicalDamage(MakeDefense(5000, false), 1, 10), 0);
	TestEqual("physical immunity is honored", MitigatePhysicalDamage(MakeDefense(150, true), 100, 10), 0);

	const FVormekSkillDef* Irin = VormekSkills::GetSkillCatalog().FindSkill(3109);
	if (!TestNotNull("IRIN source levels", Irin))
	{
		return false;
	}
	bool bCritical = false;
	for (int32 Index = 0; Index < LevelCount(*Irin); ++Index)
	{
		const FVormekSkillLevelDef& Level = Irin->Levels[size_t(Index)];
		FRandomStream Stream(1709 + Index);
		int32 Sum = 0;
		for (int32 Blow = 0; Blow < VormekSkills::GetHitCount(Level); ++Blow)
		{
			bCritical = true;
			// The same defense object goes into every blow. Each one yields 52, so the reduction
			// does not pile up over the two to six blows.
			const int32 Damage = RollHit(3109, Level, 100, 100, 0, 0, Stream, NoHistory, &bCritical, &Usual);
			TestEqual("each original IRIN blow applies transient defense reduction", Damage, 52);
			TestFalse("IRIN defense reduction remains noncritical", bCritical);
			Sum += Damage;
		}
		// 52 for each blow, with two blows at the first level and one more per level: 104, 156, up
		// to 312.
		TestEqual("native two through six blows, no3040Param2 multiplier", Sum, 104 + 52 * Index);
	}

	const FVormekSkillDefenseTable& Table = VormekSkillDefense::GetSkillDefenseTable();
	FVormekMonsterDefense Resolved;
	TestTrue("Vasabhum original defense profile", Table.GetMonsterDefense(2001, 120, 1, Resolved));
	// The listed armor is 26, as the equal-level case below shows. Minus 40 percent is -10.4,
	// rounded to -10, which leaves 16.
	TestEqual("negative level gap selects coefficient minus40", Resolved.Armor, 16);
	TestFalse("ordinary Vasabhum is not physically immune", Resolved.bPhysicalImmune);
	TestEqual("source profile plus negative coefficient and3061", MitigatePhysicalDamage(Resolved, 100, 10), 91);
	TestTrue("same level context", Table.GetMonsterDefense(2001, 1, 1, Resolved));
	TestEqual("same level coefficient zero", Resolved.Armor, 26);
	// The labels fit an index of target level minus attacker level plus 20: levels 1 and 21 give
	// 40, 1 and 181 give 200. A gap one larger falls past the table and uses row 40.
	TestTrue("level index40", Table.GetMonsterDefense(2001, 1, 21, Resolved));
	TestEqual("positive native coefficient", Resolved.Armor, 30);
	TestTrue("native index200", Table.GetMonsterDefense(2001, 1, 181, Resolved));
	TestEqual("original row200 zero coefficient", Resolved.Armor, 26);
	TestTrue("native over200 fallback", Table.GetMonsterDefense(2001, 1, 182, Resolved));
	TestEqual("over200 selects row40 rather than row200", Resolved.Armor, 30);
	// A marker value, so that the failed lookup below can be shown to leave the caller's object
	// alone.
	Resolved.Armor = 777;
	TestFalse("missing profile cannot silently use zero defense", Table.GetMonsterDefense(999999, 120, 1, Resolved));
	TestEqual("failed resolve does not change caller context", Resolved.Armor, 777);
	TestFalse("invalid attacker level is rejected", Table.GetMonsterDefense(2001, 0, 1, Resolved));
	TestFalse("invalid target level is rejected", Table.GetMonsterDefense(2001, 1, 256, Resolved));

	// A separate table built from text, so the parsing cases cannot disturb the shared one used
	// above.
	FVormekSkillDefenseTable Local;
	// 4294967295 has all 32 bits set and is too large for a signed 32-bit integer, so the reader
	// must treat the mask as unsigned. Minus one must be refused, because wrapping it would give
	// this same mask.
	TestTrue("unsigned native immunity mask parses",
		VormekSkillDefense::ParseSkillDefenseTable(Local, MakeDefenseDocument("4294967295")));
	FVormekMonsterDefense Local1;
	TestTrue("unsigned profile resolves", Local.GetMonsterDefense(1, 45, 45, Local1));
	TestTrue("all immunity bits include physical bit", Local1.bPhysicalImmune);
	FVormekMonsterDefense Local2;
	TestTrue("nonphysical immunity profile resolves", Local.GetMonsterDefense(2, 45, 45, Local2));
	TestFalse("unrelated immunity bit cannot block physical damage", Local2.bPhysicalImmune);
	TestFalse("negative immunity cannot wrap unsigned",
		VormekSkillDefense::ParseSkillDefenseTable(Local, MakeDefenseDocument("-1")));
	TestFalse("incomplete context table rejected",
		VormekSkillDefense::ParseSkillDefenseTable(
			Local, R"({"schema_version": 1, "pc_to_monster": [], "monsters": {}})"));
	// Two parses have failed on this table since it was filled. Monster 2 can still be resolved,
	// so a refused document must not clear or half-overwrite the old contents.
	TestTrue("failed parse preserves the last valid catalog atomically", Local.GetMonsterDefense(2, 45, 45, Local2));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPaubaPhysicalTest, "Vormek.Skills.PaubaPhysical", EditorAndClient)
bool FVormekPaubaPhysicalTest::RunTest(const std::string&)
{
	const FVormekSkillDef* Pauba = VormekSkills::GetSkillCatalog().FindSkill(3206);
	if (!TestNotNull("original PAUBA", Pauba))
	{
		return false;
	}
	if (!TestEqual("five original levels", LevelCount(*Pauba), 5))
	{
		return false;
	}
	TestEqual("Yaksa/Gandharva mask", Pauba->Tribes, 48);
	TestEqual("original fist weapon mask", Pauba->Weapon, 16);

	const FVormekMonsterDefense Usual = MakeDefense(150, false);
	bool bCritical = false;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		const FVormekSkillLevelDef& Level = Pauba->Levels[size_t(Index)];
		TestEqual("five blows at every level", VormekSkills::GetHitCount(Level), 5);
		// Two independent streams, so the plain blows and the prepared ones can alternate in the
		// loop without using up each other's draws.
		FRandomStream Plain(2003 + Index);
		FRandomStream Prepared(1901 + Index);
		FRandomStream PreparedReplay(1901 + Index);
		for (int32 Blow = 0; Blow < 5; ++Blow)
		{
			bCritical = true;
			// Armor of 150 halves a blow of 100. All five blows must give the same 50, so the blow
			// number has no influence on the damage.
			TestEqual("each PAUBA blow mitigates physical damage without escalating it",
				RollHit(3206, Level, 100, 100, 0, 0, Plain, NoHistory, &bCritical, &Usual), 50);
			TestFalse("PAUBA does not invent critical damage", bCritical);
			// Mitigation comes after the draw and cuts off the fraction: a roll of 10 gives 5, 15
			// gives 7 and 28 gives 14. Halving the ends first would change the number of possible
			// values and with it the draw.
			const int32 Expected = (10 + PreparedReplay.RandHelper(19)) / 2;
			TestEqual("prepare both endpoints then mitigate;3040Param2 is not damage",
				RollHit(3206, Level, 3, 17, 25, 7, Prepared, NoHistory, nullptr, &Usual), Expected);
		}
	}
	return true;
}
