// Support casts through the character on a standalone world with a skill catalog of its own: who
// receives a cast, how far a party effect reaches, when its window starts, speed-buff bounds,
// revival, purification, the absorb cap and stealth visibility.
#include "Character/VormekCharacter.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"

#include "Core/Paths.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Records what the server tells the player.
class ASupportTestCharacter : public AVormekCharacter
{
	DECLARE_CLASS(ASupportTestCharacter, AVormekCharacter)

public:
	std::vector<std::string> Messages;
	// Keeps the text in order of arrival instead of showing it, so a test can read the outcome of
	// its latest cast from the back of the list.
	void ClientShowMessage_Implementation(const std::string& Text) override { Messages.push_back(Text); }
};

// An effect row starts with its code and value, and a fourth number is its duration in
// milliseconds. The "apply" and "cd" times are in milliseconds too, while "range" and "area" count
// in steps of 100 cm. For 9001 that means a reach of 3000 cm, a delay of 2 seconds, a window of 5
// seconds and a cooldown of 1 second.
const char* const SupportSkills = R"json({"skills": {
	"9001": {"name": "REGEN", "target": 2, "levels": [
		{"tp": 10, "cd": 1000, "range": 30, "apply": 2000, "effects": [[4410, 40, 0, 5000]], "effect_functions": [0]}]},
	"9002": {"name": "WIDE", "target": 12, "levels": [
		{"range": 25, "effects": [[4410, 5, 0, 5000]], "effect_functions": [0]}]},
	"9003": {"name": "NEAR", "target": 12, "levels": [
		{"range": 10, "effects": [[4410, 5, 0, 5000]], "effect_functions": [0]}]},
	"9004": {"name": "CIRCLE", "target": 5, "levels": [
		{"area": 5, "effects": [[3080, 100, 0]], "effect_functions": [0]}]},
	"9006": {"name": "RISE", "target": 8, "levels": [
		{"tp": 50, "range": 20, "effects": [[3110, 30, 0]], "effect_functions": [0]},
		{"tp": 50, "range": 20, "effects": [[4100, 1, 0]], "effect_functions": [0]}]},
	"9007": {"name": "CLEANSE", "target": 5, "levels": [
		{"area": 10, "effects": [[3090, 256, 0]], "effect_functions": [0]}]},
	"9008": {"name": "HUSK", "target": 1, "levels": [
		{"effects": [[3130, 120, 0, 5000]], "effect_functions": [0]}]},
	"9009": {"name": "GOLPE", "target": 4, "levels": [
		{"tp": 1, "range": 5, "effects": [[1, 10, 10]], "effect_functions": [0]}]}
}})json";

// Writes the catalog above to a project directory of its own and places a caster at the origin.
// The tests call the cast functions directly and do not tick the world, so its time stands still
// unless a test sets it.
struct FSupportFixture : ::testing::Test
{
	void SetUp() override
	{
		const std::filesystem::path Project =
			std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "SupportSkills";
		std::filesystem::create_directories(Project / "Content" / "Rules");
		ASSERT_TRUE(
			FFileHelper::SaveStringToFile(SupportSkills, (Project / "Content" / "Rules" / "Skills.json").string()));
		// The project directory must be redirected before the catalog is asked for. Finding 9001
		// confirms that the catalog in use is the one written here.
		FPaths::SetProjectDirOverride(Project.string());
		ASSERT_NE(VormekSkills::GetSkillCatalog().FindSkill(9001), nullptr);
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		Caster = Spawn(FVector::ZeroVector);
		Caster->CharacterName = "Caster";
	}
	void TearDown() override { World->DestroyWorld(false); }

	// Health starts at half so that a heal can show, and TP starts full. Characters with the same
	// leader name form a party; an empty name means none.
	ASupportTestCharacter* Spawn(const FVector& At, const char* Party = "")
	{
		ASupportTestCharacter* Character = World->SpawnActor<ASupportTestCharacter>(At, FRotator::ZeroRotator);
		Character->Vitals = {500, 1000};
		Character->Tp = {1000, 1000};
		Character->PartyLeaderName = Party;
		return Character;
	}
	// Out of every reach for the cases after it (leaving the world would also leave the party).
	static void SetAside(AVormekCharacter* Character) { Character->SetActorLocation(FVector(1.0e6, 1.0e6, 0.0)); }
	// Replaces the whole list, so the caster knows just this one skill afterwards.
	void Learn(int32 SkillId, int32 Level = 1) { Caster->Skills.Learned = {{SkillId, Level}}; }

	UWorld* World = nullptr;
	ASupportTestCharacter* Caster = nullptr;
};

TEST_F(FSupportFixture, ATargetedBuffReachesAnAllyInRangeAndOtherwiseTheCaster)
{
	struct FCase
	{
		double Distance;
		const char* Party;
		bool bAllyReceives;
		const char* Message;
	};
	// Range 30 reaches 3000 cm and 50 more.
	const FCase Cases[] = {
		{3050.0, "Lead", true, "REGEN em Friend: regeneracao +40"},
		{3051.0, "Lead", false, "REGEN: regeneracao +40"},
		{100.0, "Other", false, "REGEN: regeneracao +40"},
	};
	Caster->PartyLeaderName = "Lead";
	Learn(9001);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Distance);
		ASupportTestCharacter* Friend = Spawn(FVector(Case.Distance, 0.0, 0.0), Case.Party);
		Friend->CharacterName = "Friend";
		// World time does not advance between the cases, so the 1-second cooldown of the previous
		// cast would still block this one. The old regeneration window has to go as well, or it
		// would pass for a new one.
		Caster->SkillCooldowns.clear();
		Caster->RegenBuffEndsAt = 0.0;
		Caster->Messages.clear();
		// As the HUD casts it: at the player last clicked, whoever received the cast before.
		Caster->SelectedPlayer = Friend;
		Caster->UseSkill(9001);
		EXPECT_EQ(Friend->RegenBuffEndsAt > 0.0, Case.bAllyReceives);
		// Exactly one of the two receives the buff: an ally who cannot be reached sends it back to
		// the caster.
		EXPECT_EQ(Caster->RegenBuffEndsAt > 0.0, !Case.bAllyReceives);
		EXPECT_EQ(Caster->SkillPlayerTarget.Get(), Case.bAllyReceives ? Friend : Caster);
		EXPECT_EQ(Caster->Messages, std::vector<std::string>{Case.Message});
		SetAside(Friend);
	}
	// Tp.Health holds the current TP. Each of the three casts costs 10, including those that fell
	// back to the caster: 1000 - 30 = 970.
	EXPECT_EQ(Caster->Tp.Health, 970);
}

TEST_F(FSupportFixture, PartyEffectsReachTheirRadiusAndALoneCasterCountsItself)
{
	struct FCase
	{
		int32 SkillId;
		double Radius;
	};
	// Area 5 gives 500; no area gives the range, at least 2000.
	const FCase Cases[] = {{9002, 2500.0}, {9003, 2000.0}, {9004, 500.0}};
	Caster->PartyLeaderName = "Lead";
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.SkillId);
		// One ally stands exactly on the radius and the other 1 cm beyond it, so the edge itself
		// belongs to the reach. For 9003, range 10 alone would give 1000, which is raised to 2000.
		ASupportTestCharacter* Inside = Spawn(FVector(Case.Radius, 0.0, 0.0), "Lead");
		ASupportTestCharacter* Outside = Spawn(FVector(0.0, Case.Radius + 1.0, 0.0), "Lead");
		Learn(Case.SkillId);
		Caster->ServerCastSupportSkill_Implementation(Case.SkillId, nullptr);
		// The skills differ in effect: two open a regeneration window and 9004 heals at once from
		// the starting 500. Either sign counts as reached.
		const auto Reached = [](const AVormekCharacter* Character)
		{
			return Character->RegenBuffEndsAt > 0.0 || Character->Vitals.Health > 500;
		};
		EXPECT_TRUE(Reached(Inside));
		EXPECT_FALSE(Reached(Outside));
		EXPECT_EQ(Caster->SkillPlayerTarget.Get(), nullptr);
		// Allies left in place would be reached by the next case and spoil its count.
		SetAside(Inside);
		SetAside(Outside);
	}
	// The count includes the caster: itself and the one ally inside.
	EXPECT_EQ(Caster->Messages.back(), "CIRCLE: +100 HP em grupo (2)");

	Caster->PartyLeaderName.clear();
	Caster->AshramName.clear();
	// A bystander without a party, well within reach. Two empty leader names must not count as the
	// same party, so the group stays at 1.
	Spawn(FVector(10.0, 0.0, 0.0));
	Learn(9002);
	Caster->ServerCastSupportSkill_Implementation(9002, nullptr);
	EXPECT_EQ(Caster->Messages.back(), "WIDE: regeneracao +5 em grupo (1)");
}

TEST_F(FSupportFixture, AWindowOpensAfterTheApplyDelay)
{
	// Sets the clock directly. From 10, the delay of 2 seconds opens the window at 12 and its 5
	// seconds end it at 17.
	World->TimeSeconds = 10.0;
	Learn(9001);
	// The ordinary regeneration, taken before the cast, so the checks below measure just what the
	// buff adds.
	const int32 Before = Caster->GetHpRegenPerTick(10.0);
	Caster->ServerCastSupportSkill_Implementation(9001, nullptr);
	EXPECT_DOUBLE_EQ(Caster->RegenBuffStartsAt, 12.0);
	EXPECT_DOUBLE_EQ(Caster->RegenBuffEndsAt, 17.0);
	EXPECT_EQ(Caster->GetHpRegenPerTick(11.99), Before);
	// The opening moment already counts and the closing one no longer does.
	EXPECT_EQ(Caster->GetHpRegenPerTick(12.0), Before + 40);
	EXPECT_EQ(Caster->GetHpRegenPerTick(17.0), Before);
	// The cooldown runs from the cast and not from the opening of the window: 10 + 1 = 11.
	EXPECT_DOUBLE_EQ(Caster->GetSkillReadyAt(9001), 11.0);
}

TEST_F(FSupportFixture, SpeedBuffsStayWithinTheirBounds)
{
	struct FCase
	{
		int32 Amount;
		int32 DurationMs;
		int32 Stored;
		double Seconds;
	};
	// The amount is held between 1 and 20 and the duration to at least 1 second. Time stands at 0,
	// so the end equals the duration. The cases follow each other on one caster, which shows that
	// a later buff replaces an earlier one even when it is weaker or shorter.
	const FCase Cases[] = {{25, 5000, 20, 5.0}, {0, 5000, 1, 5.0}, {5, 500, 5, 1.0}};
	for (const FCase& Case : Cases)
	{
		Caster->ApplySpeedBuff(Case.Amount, Case.DurationMs, 3121);
		EXPECT_EQ(Caster->SpeedBuff, Case.Stored);
		EXPECT_DOUBLE_EQ(Caster->SpeedBuffEndsAt, Case.Seconds);
	}
}

TEST_F(FSupportFixture, ReviveNeedsAFallenAllyAndGivesBackItsPercent)
{
	struct FCase
	{
		int32 Level;
		int32 Health;
	};
	// Level 2 has no 3110 row: 1 %.
	const FCase Cases[] = {{1, 300}, {2, 10}};
	Caster->PartyLeaderName = "Lead";
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Level);
		ASupportTestCharacter* Fallen = Spawn(FVector(500.0, 0.0, 0.0), "Lead");
		Fallen->Level = 1;
		// Fills the maximum up to exactly 1000 through the equipment bonus, whatever level 1 gives
		// by itself. The expected health then follows directly: 30 % is 300 and 1 % is 10.
		Fallen->EquipmentStats.MaxHpBonus = 1000 - Fallen->GetMaxHp();
		Learn(9006, Case.Level);
		Caster->SkillCooldowns.clear();
		Caster->Tp.Health = 1000;

		// The ally is still alive here, so the cast is refused and must not cost TP.
		Caster->ServerCastSupportSkill_Implementation(9006, Fallen);
		EXPECT_EQ(Caster->Messages.back(), "Selecione um aliado caido do grupo no alcance");
		EXPECT_EQ(Caster->Tp.Health, 1000);

		Fallen->ReceiveDamage(5000, 0);
		ASSERT_LT(Fallen->Vitals.Health, 1);
		Caster->SelectedPlayer = Fallen;
		Caster->UseSkill(9006);
		EXPECT_EQ(Fallen->Vitals.MaxHealth, 1000);
		EXPECT_EQ(Fallen->Vitals.Health, Case.Health);
		EXPECT_EQ(Caster->Tp.Health, 950);
		// Falling starts a respawn timer; left running, it would still fire after the revival.
		EXPECT_FALSE(World->GetTimerManager().IsTimerActive(Fallen->RespawnTimer));
		SetAside(Fallen);
	}
}

TEST_F(FSupportFixture, AnAttackWithoutALivingTargetPicksTheNextMonsterInReach)
{
	Learn(9009);
	Caster->UseSkill(9009);
	EXPECT_EQ(Caster->Messages.back(), "Nenhum alvo por perto");

	// Range 5 reaches 500 cm, so the monster at 300 is within it.
	const FVector Place(300.0, 0.0, 0.0);
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>(Place, FRotator::ZeroRotator);
	Monster->Vitals = {500, 500};
	Monster->Leg.From = Place;
	Monster->Leg.To = Place;
	// Dead, nearer and already selected: it would win if either the selection or the distance were
	// trusted without a look at health.
	AVormekMonster* Fallen = World->SpawnActor<AVormekMonster>(FVector(100.0, 0.0, 0.0), FRotator::ZeroRotator);
	Fallen->Vitals = {0, 500};
	Caster->SelectedTarget = Fallen;
	Caster->UseSkill(9009);
	EXPECT_EQ(Caster->SelectedTarget.Get(), Monster) << "a dead selection gives way to the next monster";
	// No tick lies between the cast and this check, so the damage must land within the call.
	EXPECT_LT(Monster->Vitals.Health, 500) << "and the skill is cast at it";
}

TEST_F(FSupportFixture, PurifyClearsOnlyTheStunsItsMaskProtects)
{
	ASupportTestCharacter* Stunned = Spawn(FVector(100.0, 0.0, 0.0), "Lead");
	ASupportTestCharacter* Rooted = Spawn(FVector(-100.0, 0.0, 0.0), "Lead");
	Caster->PartyLeaderName = "Lead";
	// A hit of 0 damage that carries only a stun code and its 5000 ms. The mask in skill 9007
	// covers code 2010 but not 2000.
	Stunned->ReceiveDamage(0, 2010, 5000, 0, nullptr);
	Rooted->ReceiveDamage(0, 2000, 5000, 0, nullptr);
	ASSERT_GT(Stunned->StunEndsAt, 0.0);
	ASSERT_GT(Rooted->StunEndsAt, 0.0);
	Learn(9007);
	Caster->ServerCastSupportSkill_Implementation(9007, nullptr);
	EXPECT_EQ(Stunned->StunEndsAt, 0.0);
	EXPECT_EQ(Stunned->StunCode, 0);
	EXPECT_GT(Rooted->StunEndsAt, 0.0);
	// Counts those the cast reached, not the stuns it cleared: the caster, the freed ally and the
	// one whose stun remains.
	EXPECT_EQ(Caster->Messages.back(), "CLEANSE: purificou aliados (3)");
}

TEST_F(FSupportFixture, AnAbsorbAboveItsCapIsStoredCappedAndReportedAsRead)
{
	Learn(9008);
	Caster->ServerCastSupportSkill_Implementation(9008, nullptr);
	// The cap applies to the stored value only; the message quotes the 120 of the effect row.
	EXPECT_EQ(Caster->AbsorbBuffPercent, 90);
	EXPECT_EQ(Caster->Messages.back(), "HUSK: absorve 120% do dano");
}

TEST_F(FSupportFixture, StealthHidesFromStrangersWithoutTrueSight)
{
	// The viewers share one spot, so distance cannot explain a difference between them.
	ASupportTestCharacter* Ally = Spawn(FVector(100.0, 0.0, 0.0), "Lead");
	ASupportTestCharacter* Stranger = Spawn(FVector(100.0, 0.0, 0.0), "Other");
	ASupportTestCharacter* Seer = Spawn(FVector(100.0, 0.0, 0.0), "Other");
	Caster->PartyLeaderName = "Lead";
	Seer->SetSeeInvisWindow(3144, 1.0, 5.0);
	struct FCase
	{
		const AVormekCharacter* Viewer;
		double Time;
		bool bVisible;
	};
	Caster->SetStealthWindow(1.0, 5.0, 2);
	// Stealth already hides at its opening moment, and a missing viewer is treated like a
	// stranger. At 5.0 the stealth and the seer's window have both run out, so the caster is in
	// plain view again.
	const FCase Cases[] = {
		{Stranger, 0.5, true},
		{Stranger, 1.0, false},
		{nullptr, 1.0, false},
		{Caster, 1.0, true},
		{Ally, 1.0, true},
		{Seer, 1.0, true},
		{Seer, 5.0, true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Caster->IsVisibleTo(Case.Viewer, Case.Time), Case.bVisible) << Case.Time;
	}
}

TEST(SupportEffectRow, TakesTheLargestTimedRowOfTheCodeAndFunction)
{
	FVormekSkillLevelDef Level;
	Level.Effects = {{4410, 30, 0}, {4410, 50, 0}, {4410, 90, 0}, {4410, -5, 0}, {4420, 70, 0}};
	// One entry shorter than the effects, so the fifth row has no duration at all, while the third
	// has 0 and is instant.
	Level.DurationsMs = {2000, 8000, 0, 9000};
	Level.Functions = {0, 1, 0, 0, 0};
	struct FCase
	{
		int32 Code;
		int32 Function;
		int32 Value;
		int32 DurationMs;
	};
	// The instant row (90) and the row without a duration (4420) never count; a negative value reads 0.
	const FCase Cases[] = {{4410, 0, 30, 9000}, {4410, 1, 50, 8000}, {4410, -1, 50, 9000}, {4420, -1, 0, 0}};
	for (const FCase& Case : Cases)
	{
		// Both start at -1, so an expected 0 shows that the call wrote it.
		int32 Value = -1;
		int32 Duration = -1;
		VormekSkills::FindSkillEffectRow(Level, Case.Code, Case.Function, Value, Duration);
		EXPECT_EQ(Value, Case.Value) << Case.Code << " " << Case.Function;
		EXPECT_EQ(Duration, Case.DurationMs) << Case.Code << " " << Case.Function;
	}
}
} // namespace
