// How the owning client uses a skill: a ranged skill casts from where the character stands when the
// target is in reach and otherwise waits for the approach, and a bow lengthens the basic reach.
#include "Skills/Tests/VormekSkillCaseSetup.h"

using namespace VormekSkillCases;

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekRangedSkillTest, "Vormek.Interaction.RangedSkillReach", VormekSkillCases::Flags)

bool FVormekRangedSkillTest::RunTest(const std::string&)
{
	FSkillWorld World;
	if (!World.Get())
	{
		return false;
	}
	AVormekCharacter* Character = World.SpawnCharacter(FVector::ZeroVector);
	const FVector MonsterPlace(1000.0, 0.0, 0.0);
	AVormekMonster* Monster = World.SpawnMonster(&MonsterPlace);
	// A spawn that failed ends the case instead of reading a missing actor.
	if (!Character || !Monster)
	{
		return false;
	}
	Character->bStateReady = true;
	Character->ClassId = 3;
	Character->Level = 1;
	SetPool(Character->Tp, 100, 100);
	SetPool(Monster->Vitals, 500, 500);
	PlaceMonster(Monster, MonsterPlace);

	std::string Message;
	TestTrue("deva learns ranged skill 3301",
		Character->Skills.TryLearnSkill(VormekSkills::GetSkillCatalog(), 3, 1, 3301, Message, Character->Job, nullptr));
	TestEqual("3301 reach is 1300 cm", Character->GetSkillRangeCm(3301), 1300.0, 1e-4);

	Character->SelectedTarget = Monster;
	Character->UseSkill(3301);
	TestFalse("ranged cast in range does not trigger melee chase", Character->bAttackRequested);
	TestEqual("ranged cast in range has no pending walk", Character->PendingSkillId, 0);

	Cast(Character, 3301, Monster);
	TestEqual("ranged cast spends 3 TP", Character->Tp.Health, 97);
	TestNull("ranged server cast keeps melee AttackTarget null", Character->AttackTarget.Get());

	PlaceMonster(Monster, FVector(1800.0, 0.0, 0.0));
	Character->UseSkill(3301);
	TestFalse("out-of-range ranged cast does not set melee attack", Character->bAttackRequested);
	TestEqual("out-of-range ranged cast queues skill 3301", Character->PendingSkillId, 3301);
	TestEqual("approach reach respects 1300 cm skill range", Character->PendingSkillRange, 1300.0, 1e-4);

	Character->Inventory->AddSlotEntry({1, 6, 4601, 1, "{}"});
	TestEqual("bow extends basic attack reach to 2100 cm", Character->GetAttackReachCm(), 2100.0, 1e-4);
	return true;
}
