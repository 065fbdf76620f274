/*
 * Runs whole skill casts from a spawned character on a spawned monster in an isolated world, then
 * checks the life, TP, states and cast history they leave. The monster's outcome deck is stacked
 * before each cast, which fixes how many blows land and makes exact counts possible. Both cases
 * prepare the scene once and reset it before each cast. The reset does not restore everything, so
 * the order of the steps within a case matters.
 */
#include "Character/VormekAttributes.h"
#include "Character/VormekCharacter.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekAccuracy.h"
#include "Combat/VormekSkillDefense.h"
#include "Combat/VormekStatus.h"
#include "Items/VormekInventoryComponent.h"
#include "Skills/Tests/VormekSkillCaseSetup.h"
#include "Skills/VormekSkillJobs.h"
#include "World/VormekMonster.h"

#include "Automation/AutomationTest.h"
#include "GameFramework/World.h"

#include <cmath>

namespace
{
// Before each cast: full TP, no cooldown, the last cast 3109; the monster full at 10000 with a
// deck of row 1 band 4 (key 14) holding Hits landing outcomes (HitOutcome) and then misses.
void ResetCastScene(AVormekCharacter* Character, AVormekMonster* Monster, int32 Hits, uint8 HitOutcome)
{
	// Starting from 1000 makes the cost of a cast readable from what is left: 970 means 30 TP were
	// spent.
	SetFullVitals(Character->Tp, 1000);
	Character->SkillCooldowns.clear();
	Character->LastCastSkill = 3109;
	Character->LastCastLevel = 1;
	Monster->Statuses.clear();
	SetFullVitals(Monster->Vitals, 10000);
	Monster->HitCount = 0;
	Monster->PhysicalSource = nullptr;
	Monster->JudgmentState.Bags.clear();
	// A first miss inside an open dodge window turns into a normal hit, so a deadline left from an
	// earlier cast could change the number of misses.
	Monster->JudgmentState.DodgeDeadline = 0.0;
	FVormekOutcomeBag& Deck = Monster->JudgmentState.Bags[14];
	// The deck is filled with misses (2) and its front is then overwritten with hits. As the
	// cursor starts at 0, the hits are drawn first. Hits must stay within the 100 entries because
	// the loop does not check it.
	Deck.Entries.assign(100, 2);
	for (int32 Index = 0; Index < Hits; ++Index)
	{
		Deck.Entries[size_t(Index)] = HitOutcome;
	}
	Deck.Cursor = 0;
}

void ResetAccuracyScene(AVormekCharacter* Character, AVormekMonster* Monster, int32 Hits)
{
	// Landing blows are critical here (1), while the Spura scene uses normal ones (0).
	ResetCastScene(Character, Monster, Hits, 1);
}

// The scene both cases prepare: a level-120 Yaksa of its starting job without Muscle, full life,
// the fist worn without damage of its own, at the origin; monster 2005 of level 9 standing at
// (100, 0, 0).
void PrepareCastScene(FAutomationTestBase& Test, AVormekCharacter* Character, AVormekMonster* Monster, int32 SkillId,
	int32 SkillLevel, const char* WeaponLabel)
{
	Character->ClassId = 2;
	Character->Level = 120;
	Character->Job = VormekSkillJobs::GetJobBaseId(2);
	Character->Attributes = MakeBaseAttributes(2);
	Character->Attributes.Muscle = 0;
	Character->Skills.Learned = {{SkillId, SkillLevel}};
	SetFullVitals(Character->Vitals, 1000);
	Test.TestTrue(WeaponLabel, Character->Inventory->ReplaceSlots({{1, 6, 4327, 1, "{}"}}));
	Character->EquipmentStats.bArmed = true;
	// Zero weapon damage separates landing from hurting: a blow can raise HitCount and apply
	// states while life stays at 10000.
	Character->EquipmentStats.DamageMin = 0;
	Character->EquipmentStats.DamageMax = 0;
	Character->SetActorLocation(FVector::ZeroVector);
	Monster->MonsterId = 2005;
	Monster->Level = 9;
	Monster->Leg.From = FVector(100.0, 0.0, 0.0);
	Monster->Leg.To = FVector(100.0, 0.0, 0.0);
	Monster->SetActorLocation(FVector(100.0, 0.0, 0.0));
}

bool Ratings(AVormekMonster* Monster, FVormekCombatRatings& Out)
{
	// Out is cleared first, so a failed lookup cannot pass off the ratings of an earlier call as
	// new ones. This matters because later callers ignore the returned flag.
	Out = FVormekCombatRatings();
	return Monster->GetCombatRatings(Out);
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAccuracyActorTest, "Vormek.Combat.AccuracyActors", VormekSkillCases::Flags)
bool FVormekAccuracyActorTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("isolated authoritative combat world", World))
	{
		return false;
	}
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>();
	if (!Character || !Monster)
	{
		// The test has created the world itself, so this early exit has to destroy it as well.
		World->DestroyWorld(false);
		return false;
	}

	PrepareCastScene(*this, Character, Monster, 3206, 1, "original authoritative weapon slot");
	FVormekCombatRatings Monsters;
	TestTrue("source monster prepared profile", Ratings(Monster, Monsters));
	TestEqual("unmodified initial dodge rating", Monsters.DR, 92);

	// With no hit in the deck the cast is still paid for and draws the monster's attention, but it
	// leaves no states and does not replace the last cast skill.
	ResetAccuracyScene(Character, Monster, 0);
	VormekSkillCases::Cast(Character, 3206, Monster);
	TestEqual("five misses remove no health", Monster->Vitals.Health, 10000);
	TestEqual("five misses cause no hit reaction", int32(Monster->HitCount), 0);
	TestEqual("five misses apply no states", int32(Monster->Statuses.size()), 0);
	TestEqual("resisted cast preserves predecessor history", Character->LastCastSkill, 3109);
	TestEqual("accepted cast still spends original30TP", Character->Tp.Health, 970);
	TestTrue("missed attacks still engage the monster", Monster->Target.Get() == Character);

	ResetAccuracyScene(Character, Monster, 5);
	VormekSkillCases::Cast(Character, 3206, Monster);
	TestEqual("eligible zero damage still leaves health unchanged", Monster->Vitals.Health, 10000);
	TestEqual("five eligible zero-damage blows are processed", int32(Monster->HitCount), 5);
	TestEqual("zero damage does not suppress the three lasting effects", int32(Monster->Statuses.size()), 3);
	// Each landed blow takes 12 from both ratings. Five blows give 107 - 60 = 47 and 92 - 60 = 32;
	// the two blows of the next cast give 107 - 24 = 83 and 92 - 24 = 68.
	Ratings(Monster, Monsters);
	TestEqual("actual actor accuracy is reduced by accumulated60", Monsters.AR, 47);
	TestEqual("actual actor dodge is reduced by accumulated60", Monsters.DR, 32);
	TestEqual("eligible cast records predecessor history", Character->LastCastSkill, 3206);

	ResetAccuracyScene(Character, Monster, 2);
	VormekSkillCases::Cast(Character, 3206, Monster);
	TestEqual("two hits and three misses count only two", int32(Monster->HitCount), 2);
	Ratings(Monster, Monsters);
	TestEqual("partial cast accumulates only24accuracy reduction", Monsters.AR, 83);
	TestEqual("partial cast accumulates only24dodge reduction", Monsters.DR, 68);

	// Passing a time ten seconds ahead expires the states without having to advance the world.
	RemoveExpiredTimedEffects(Monster->Statuses, World->GetTimeSeconds() + 10.0);
	Ratings(Monster, Monsters);
	TestEqual("expiry restores original actor accuracy", Monsters.AR, 107);
	TestEqual("expiry restores original actor evasion", Monsters.DR, 92);

	FVormekStatus Stun;
	Stun.SkillId = 3000;
	Stun.Code = 2000;
	Stun.Value = 100;
	Stun.Value2 = 100;
	Stun.Until = 10.0;
	Monster->Statuses.push_back(Stun);
	Ratings(Monster, Monsters);
	TestEqual("stun2000 flag80 is outside native rating-disable mask700", Monsters.DR, 92);
	// Each turn adds a record beside the earlier ones, so the second turn rates the monster with
	// 2000, 2010 and 2020 all present.
	for (const int32 Code : {2010, 2020})
	{
		Stun.Code = Code;
		Monster->Statuses.push_back(Stun);
		Ratings(Monster, Monsters);
		TestEqual("native rating-disable flag sets accuracy to one", Monsters.AR, 1);
		TestEqual("native rating-disable flag sets evasion to one", Monsters.DR, 1);
	}

	// The deck would allow five hits, but the target has 1 life and each blow now deals damage, so
	// a HitCount of 1 shows that the cast stops at the kill. The reset does not put back the
	// weapon damage or bSummoned, which is why this step comes last.
	ResetAccuracyScene(Character, Monster, 5);
	SetFullVitals(Monster->Vitals, 1);
	Monster->bSummoned = true;
	Character->EquipmentStats.DamageMin = 3;
	Character->EquipmentStats.DamageMax = 3;
	VormekSkillCases::Cast(Character, 3206, Monster);
	TestTrue("first eligible blow kills a one-health target", Monster->Vitals.Health < 1);
	TestEqual("no subsequent hit processing after the kill", int32(Monster->HitCount), 1);
	TestEqual("dead target retains no skill states", int32(Monster->Statuses.size()), 0);

	World->DestroyWorld(false);
	return true;
}

namespace
{
// The cast scene with a success deck that always succeeds and a deck of Hits hits (outcome 0).
void ResetSpuraScene(AVormekCharacter* Character, AVormekMonster* Monster, int32 Hits)
{
	ResetCastScene(Character, Monster, Hits, 0);
	// Every entry is a success, so chance plays no part, and the cursor counts how many entries
	// the cast has used.
	Character->SpuraDeck.Entries.assign(100, 1);
	Character->SpuraDeck.Cursor = 0;
}
} // namespace

// Follows skill 3245 through misses, full hits, mixed hits and a kill, using the SpuraDeck cursor
// as a counter of proc attempts. Only blows that land on a living target may move it, so the
// expected values are 0, 5, 2 and 0.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSpuraActorTest, "Vormek.Combat.SpuraActors", VormekSkillCases::Flags)
bool FVormekSpuraActorTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("authoritative world", World))
	{
		return false;
	}
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>();
	if (!Character || !Monster)
	{
		World->DestroyWorld(false);
		return false;
	}
	PrepareCastScene(*this, Character, Monster, 3245, 6, "original fist equipped");

	ResetSpuraScene(Character, Monster, 0);
	VormekSkillCases::Cast(Character, 3245, Monster);
	TestEqual("all misses apply no states", int32(Monster->Statuses.size()), 0);
	TestEqual("all misses consume no proc entries", Character->SpuraDeck.Cursor, 0);
	TestEqual("misses retain predecessor", Character->LastCastSkill, 3109);
	TestEqual("original level6 cost70TP", Character->Tp.Health, 930);

	ResetSpuraScene(Character, Monster, 5);
	VormekSkillCases::Cast(Character, 3245, Monster);
	TestEqual("five eligible zero-damage hits", int32(Monster->HitCount), 5);
	TestEqual("five attempts, no sixth final application", Character->SpuraDeck.Cursor, 5);
	TestEqual("one renewed physical state", int32(Monster->Statuses.size()), 1);
	// A failed check does not end the test, so the size is tested again before the first element
	// is read.
	if (Monster->Statuses.size() == 1)
	{
		// This refers to an element of Statuses. TickPhysicalStates removes that element, so State
		// must not be used after the tick.
		FVormekStatus& State = Monster->Statuses[0];
		TestEqual("actual RPC converts state18 to1", State.Code, 1);
		const double Now = World->GetTimeSeconds();
		State.Value = 100;
		State.Value2 = 100;
		// The state ends now, yet its last tick lies 5000 ms back, so a single call has to catch
		// up on the whole gap. At a value of 100 that makes the 500 raw damage expected below.
		State.Until = Now;
		State.LastPhysicalTickMs = int64(std::floor(Now * 1000.0 + 0.5)) - 5000;
		Monster->PhysicalSource = nullptr;
		FVormekMonsterDefense Defense;
		// The expected loss is worked out from the same defense table, so only the raw 500 is
		// fixed here and the armor data may change.
		VormekSkillDefense::GetSkillDefenseTable().GetMonsterDefense(2005, 1, 1, Defense);
		Monster->TickPhysicalStates();
		TestEqual("actor processes final catch-up with index20 armor even without weak source", Monster->Vitals.Health,
			10000 - VormekSkillDefense::MitigatePhysicalDamage(Defense, 500, 0));
		TestEqual("actor removes record after final pulse", int32(Monster->Statuses.size()), 0);
	}

	ResetSpuraScene(Character, Monster, 2);
	VormekSkillCases::Cast(Character, 3245, Monster);
	TestEqual("mixed misses consume only two proc entries", Character->SpuraDeck.Cursor, 2);

	ResetSpuraScene(Character, Monster, 5);
	SetFullVitals(Monster->Vitals, 1);
	Monster->bSummoned = true;
	Character->EquipmentStats.DamageMin = 3;
	Character->EquipmentStats.DamageMax = 3;
	VormekSkillCases::Cast(Character, 3245, Monster);
	TestTrue("early death stops combo", Monster->Vitals.Health < 1);
	TestEqual("only first blow processed", int32(Monster->HitCount), 1);
	TestEqual("dead recipient rejects timed applications", Character->SpuraDeck.Cursor, 0);

	World->DestroyWorld(false);
	return true;
}
