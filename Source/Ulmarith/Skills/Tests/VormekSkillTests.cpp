#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDamage.h"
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
constexpr float Tolerance = 1e-4f;
constexpr int32 Naga = 0;
constexpr int32 Deva = 3;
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

const char* const WeaponItemDocument = R"json({
	"items": {
		"4601": {"name": "Danva", "slot": "Arma", "legacy_type": 576, "range": 21}
	},
	"drops": {}
})json";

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

const char* const MismatchedFunctionDocument = R"json({
	"skills": {
		"3116": {"levels": [{"effects": [[3020, 6, 6]], "effect_functions": []}]}
	}
})json";

// A skill the document lacks reads as a skill without levels, so the checks on it fail plainly.
const FVormekSkillDef& SkillOf(const FVormekSkillCatalog& Catalog, int32 SkillId)
{
	static const FVormekSkillDef Missing;
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	return Skill ? *Skill : Missing;
}

const FVormekSkillLevelDef& FirstLevelOf(const FVormekSkillDef& Skill)
{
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
	TestTrue("damage % makes an attack", IsDamageSkill(*Attack));
	TestFalse("a passive is not an attack", IsDamageSkill(SkillOf(Catalog, 3001)));
	TestFalse("an enemy skill without damage is not an attack yet", IsDamageSkill(SkillOf(Catalog, 3008)));
	TestFalse("nor castable while its effect is unknown", IsImplementedSkill(SkillOf(Catalog, 3008)));
	TestTrue("the multi-hit is an attack", IsDamageSkill(SkillOf(Catalog, 3012)));
	TestEqual("AMAKA hits twice", GetHitCount(FirstLevelOf(SkillOf(Catalog, 3012))), 2);
	TestEqual("a plain attack hits once", GetHitCount(FirstLevelOf(*Attack)), 1);
	TestTrue("a stun with no damage can be cast", IsImplementedSkill(SkillOf(Catalog, 3043)));
	TestTrue("as a hindrance, not an attack",
		IsHostileStatusSkill(SkillOf(Catalog, 3043)) && !IsDamageSkill(SkillOf(Catalog, 3043)));
	TestFalse("a state the game does not act on is not enough", IsImplementedSkill(SkillOf(Catalog, 3161)));

	TestEqual("TARAS step 1", VormekCombat::GetSpeedBuffFactor(1, 4), 1.2f, Tolerance);
	TestEqual("TARAS step 3", VormekCombat::GetSpeedBuffFactor(3, 8), 1.6f, Tolerance);
	TestEqual("from 4 units on a Deva", VormekCombat::GetSpeedBuffFactor(1, 64), 1.25f, Tolerance);
	TestEqual("no step, no change", VormekCombat::GetSpeedBuffFactor(0, 4), 1.0f, Tolerance);

	TestEqual("Naga sees the Naga/Kimnara tree", GetSkillTreeForTribe(Catalog, Naga),
		std::vector<int32>{3001, 3008, 3012, 3043, 3161, 3007});
	TestEqual("Deva sees its own", GetSkillTreeForTribe(Catalog, Deva), std::vector<int32>{3301});

	FVormekSkillCatalog Broken;
	TestFalse("broken JSON is refused", ParseSkillCatalog(Broken, "{"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillTextTest, "Vormek.Skills.Text", EditorAndClient)
bool FVormekSkillTextTest::RunTest(const std::string&)
{
	using VormekSkills::DescribeEffectRow;
	TestEqual("damage %", DescribeEffectRow({4100, 20, 20}), "Dano +20%");
	TestEqual("a damage % range", DescribeEffectRow({4100, 30, 50}), "Dano +30-50%");
	TestEqual("direct damage", DescribeEffectRow({1, 19, 24}), "Dano 19-24");
	TestEqual("a chakra", DescribeEffectRow({4220, 2, 0}), "Coracao +2");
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
	const auto Learn = [&](int32 SkillId, int32 Level)
	{
		return Book.TryLearnSkill(Catalog, Naga, Level, SkillId, Message, NoJob, nullptr);
	};

	TestEqual("one point per character level",
		std::max(VormekSkillJobs::GetTotalSkillPoints(0, 3) - Book.GetSpentPoints(), 0), 3);
	TestFalse("another tribe's skill", Learn(3301, 3));
	TestFalse("prerequisite missing", Learn(3007, 3));
	TestTrue("first level of the passive", Learn(3001, 1));
	TestFalse("second level needs character level 3", Learn(3001, 2));
	TestTrue("second level at level 3", Learn(3001, 3));
	TestFalse("no third level", Learn(3001, 9));
	TestTrue("now the attack", Learn(3007, 3));
	TestEqual("three points spent", Book.GetSpentPoints(), 3);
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
	TestEqual("level 2 replaces it with 10%", Book.SumPassiveEffect(Catalog, 4100, AnyFunction), 10);
	TestEqual("and adds heart", Book.SumPassiveEffect(Catalog, 4220, AnyFunction), 2);
	Book.TryLearnSkill(Catalog, Naga, 3, 3007, Message, NoJob, nullptr);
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
	First.WriteStateJson(Written, R"({"m":14,"p":2})");
	TestTrue("the chakras stay", Str::Contains(Written, "\"m\":14"));

	FVormekSkillBook Second;
	Second.ReadStateJson(Written, Catalog, Naga, 3, NoJob, nullptr);
	TestEqual("the level comes back", Second.GetSkillLevel(3001), 2);

	FVormekSkillBook Third;
	Third.ReadStateJson(R"({"k":{"3001":9,"3301":1,"77":1}})", Catalog, Naga, 3, NoJob, nullptr);
	TestEqual("levels above the skill's maximum are capped", Third.GetSkillLevel(3001), 2);
	TestEqual("another tribe's skill is dropped", Third.GetSkillLevel(3301), 0);
	TestEqual("an unknown skill is dropped", Third.GetSkillLevel(77), 0);

	FVormekSkillBook Fourth;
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
	const auto CanUse = [&](const FVormekSkillBook& From, int32 SkillId, int32 Tp, double Now, double ReadyAt)
	{
		return CheckSkillUse(Catalog, From, SkillId, Tp, Now, ReadyAt, Level, Message, 0, -1);
	};

	TestFalse("not learned", CanUse(Book, 3007, 100, 10.0, 0.0));
	Book.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	Book.TryLearnSkill(Catalog, Naga, 3, 3001, Message, NoJob, nullptr);
	Book.TryLearnSkill(Catalog, Naga, 3, 3007, Message, NoJob, nullptr);
	TestFalse("a passive is not cast", CanUse(Book, 3001, 100, 10.0, 0.0));
	TestFalse("not enough TP", CanUse(Book, 3007, 7, 10.0, 0.0));
	TestFalse("still cooling down", CanUse(Book, 3007, 100, 10.0, 12.0));
	TestTrue("ready", CanUse(Book, 3007, 100, 10.0, 9.0));
	if (TestNotNull("the learned level", Level))
	{
		FRandomStream Stream(7);
		TestEqual("damage % on top of the blow", RollInstantEffectDamage(*Level, 100, Stream), 120);
		TestEqual("melee skills use the weapon's reach", GetLevelRangeCm(*Level, 0), 250.0, double(Tolerance));
	}

	FVormekSkillBook DevaBook;
	DevaBook.TryLearnSkill(Catalog, Deva, 1, 3301, Message, NoJob, nullptr);
	TestTrue("a Deva casts its spell", CanUse(DevaBook, 3301, 10, 1.0, 0.0));
	if (Level)
	{
		FRandomStream Stream(7);
		const int32 Damage = RollInstantEffectDamage(*Level, 10, Stream);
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
	Learn(1);
	Learn(1);
	TestFalse("the second prerequisite is missing", Learn(3));
	TestTrue("it names it", Str::Contains(Message, "B"));
	Learn(2);
	TestTrue("both met", Learn(3));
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
	TestTrue("bow mask accepts actual bow flags", IsWeaponAllowed(BowMask, BowFlags));
	TestFalse("bow mask rejects one-handed sword", IsWeaponAllowed(BowMask, OneHandedSwordBit));
	TestFalse("bow mask rejects two-handed sword", IsWeaponAllowed(BowMask, TwoHandedSword));
	TestFalse("bow mask rejects empty hands", IsWeaponAllowed(BowMask, EmptyHands));
	TestTrue("sword/dagger mask accepts two-handed sword", IsWeaponAllowed(SwordAndDaggerMask, TwoHandedSword));
	TestTrue("sword/dagger mask accepts dagger", IsWeaponAllowed(SwordAndDaggerMask, DaggerBit));
	TestFalse("sword/dagger mask rejects bow", IsWeaponAllowed(SwordAndDaggerMask, BowFlags));
	TestTrue("unrestricted skill allows empty hands", IsWeaponAllowed(0, EmptyHands));

	struct FReachCase
	{
		const char* What;
		int32 LevelRange;
		int32 WeaponReach;
		double Expected;
	};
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
	const FVormekSkillLevelDef NoLevel;
	TestEqual("invalid effect cannot shift predecessor IDs",
		Skill.Levels.size() > 0 ? Skill.Levels[0].Functions : NoLevel.Functions, std::vector<int32>{0, 3128, 3109});
	TestEqual("old catalogs default to zero function",
		Skill.Levels.size() > 1 ? Skill.Levels[1].Functions : NoLevel.Functions, std::vector<int32>{0});
	TestFalse(
		"mismatched function array rejected", VormekSkills::ParseSkillCatalog(Catalog, MismatchedFunctionDocument));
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
	Level.Effects = {{4100, 50, 50}, {3000, 50, 999}};
	Level.DurationsMs = {0, 0};
	constexpr size_t RecoveryRow = 1;

	TestEqual("50 percent of actual damage, rounded half up", GetLifeStealHealing(Level, 100, 79), 11);
	TestEqual("Param2 is not a recovery amount or chance", GetLifeStealHealing(Level, 101, 0), 51);
	FVormekVitals Target;
	SetFullVitals(Target, 9);
	VormekCombat::ApplyDamage(Target.Health, 9999);
	TestEqual("overkill cannot create extra recovery", GetLifeStealHealing(Level, 9, Target.Health), 5);
	TestEqual("a dead target has no HP left to recover", GetLifeStealHealing(Level, 0, 0), 0);
	TestEqual("zero damage gives no recovery", GetLifeStealHealing(Level, 100, 100), 0);
	TestEqual("an increase in target HP gives no recovery", GetLifeStealHealing(Level, 100, 110), 0);

	FVormekVitals Caster;
	SetFullVitals(Caster, 100);
	Caster.Health = 96;
	HealVitals(Caster, GetLifeStealHealing(Level, 100, 79));
	TestEqual("recovery stops at the caster's max HP", Caster.Health, 100);
	Caster.Health = 0;
	HealVitals(Caster, GetLifeStealHealing(Level, 100, 79));
	TestEqual("recovery cannot resurrect a dead caster", Caster.Health, 0);

	Level.DurationsMs[RecoveryRow] = 1000;
	TestEqual("duration must be exactly zero for instant3000", GetLifeStealHealing(Level, 100, 0), 0);
	Level.DurationsMs[RecoveryRow] = -1;
	TestEqual("negative duration is not instant either", GetLifeStealHealing(Level, 100, 0), 0);
	Level.DurationsMs[RecoveryRow] = 0;
	Level.Effects[RecoveryRow].Value = 80;
	TestEqual("higher learned percentage is honored", GetLifeStealHealing(Level, 100, 91), 7);
	TestEqual("description identifies the real effect", VormekSkills::DescribeEffectRow({3000, 50, 0}),
		"Recupera 50% do dano causado em HP");
	return true;
}
