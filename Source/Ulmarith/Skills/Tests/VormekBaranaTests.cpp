// The support-skill cases: protections, heals, buffs, shields, stances and utilities through the
// server bodies of the character in isolated worlds.
#include "Skills/Tests/VormekSkillCaseSetup.h"

#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDamage.h"
#include "Combat/VormekSkillDefense.h"
#include "Core/Format.h"
#include "Core/Str.h"

#include <cmath>

using namespace VormekSkillCases;

// Takes one caster through skill 3247 at levels 1 to 3 and reads the TP pool and the protection
// window straight after each cast. The clock is not moved by the test, so protection is judged by
// passing times to IsBaranaProtected.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekBaranaSelfTest, "Vormek.Skills.BaranaSelf", VormekSkillCases::Flags)

bool FVormekBaranaSelfTest::RunTest(const std::string&)
{
	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* Caster = World.SpawnCharacter();
	if (!Caster)
	{
		return false;
	}
	Caster->ClassId = 2;
	Caster->Level = 120;
	SetPool(Caster->Vitals, 1000, 1000);
	SetPool(Caster->Tp, 1000, 1000);
	Learn(Caster, {{3247, 1}});
	Cast(Caster, 3247);
	// Both checks are needed: an untouched pool shows the unarmed cast was refused before payment,
	// and a zero end time shows it left no window behind.
	TestEqual("no weapon, no cost", Caster->Tp.Health, 1000);
	TestEqual("no weapon, no buff", Caster->BaranaEndsAt, 0.0, 1e-4);

	WearWeapon(Caster, 4039);
	const int32 Costs[3] = {180, 265, 330};
	for (int32 L = 1; L <= 3; ++L)
	{
		Learn(Caster, {{3247, L}});
		// Each pass ends with a spent pool and a running cooldown. Without the refill and the
		// clear, the next level's cast would be refused and the checks below would read the window
		// of the level before.
		SetPool(Caster->Tp, 1000, 1000);
		Caster->SkillCooldowns.clear();
		Cast(Caster, 3247);
		const double S = Caster->BaranaStartsAt;
		TestTrue("original apply time", std::abs(S - (World.Now() + 1.8)) <= 1e-8);
		TestEqual("original duration", Caster->BaranaEndsAt - S, 8.0, 1e-4);
		// The window includes its start and excludes its end: S - 0.01 is unprotected, S is
		// protected and S + 8 is unprotected again.
		TestFalse("before application", Caster->IsBaranaProtected(2010, S - 0.01));
		TestTrue("stun", Caster->IsBaranaProtected(2010, S));
		// The expectations are written in terms of L so that one body serves three levels: level 1
		// stops 2010 alone, level 2 adds 2020, and level 3 adds 2000 and 4441.
		TestEqual("sleep", Caster->IsBaranaProtected(2020, S), L > 1);
		TestEqual("root", Caster->IsBaranaProtected(2000, S), L == 3);
		TestEqual("slow", Caster->IsBaranaProtected(4441, S), L == 3);
		TestFalse("expired", Caster->IsBaranaProtected(2010, S + 8));
		Cast(Caster, 3247);
		// One number proves two things. At level 1 the pool must read 1000 - 180 = 820 after both
		// casts; 640 would mean the second was charged as well, and 1000 that the first was free.
		TestEqual("cooldown prevents second cost", Caster->Tp.Health, 1000 - Costs[L - 1]);
	}
	return true;
}

// Replays the same monster hit before, at the start of, during and at the end of one protection
// window. The damage has to stay equal throughout, so the stun is the one thing the window is seen
// to change.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekBaranaLandedHitTest, "Vormek.Skills.BaranaLandedHit", VormekSkillCases::Flags)

bool FVormekBaranaLandedHitTest::RunTest(const std::string&)
{
	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* Player = World.SpawnCharacter();
	AVormekMonster* Ban = World.SpawnMonster();
	if (!Player || !Ban)
	{
		return false;
	}
	Ban->MonsterId = 2090;
	SetPool(Ban->Vitals, 29226, 29226);
	Player->ClassId = 2;
	Player->Level = 120;
	SetPool(Player->Vitals, 30000, 30000);
	SetPool(Player->Tp, 1000, 1000);
	Learn(Player, {{3247, 1}});
	WearWeapon(Player, 4039);

	Cast(Player, 3247);
	const double S = Player->BaranaStartsAt;
	const double E = Player->BaranaEndsAt;
	TestFalse("Ban has no such attack in slot 1", Ban->PerformAttack(Player, 1));
	const auto Land = [&]
	{
		// Reseeding before every hit gives each attack the same rolls, which is what lets the
		// damage be compared for equality later. Four hits of at most 2388 take 9552, so a life of
		// 30000 survives the whole test.
		Ban->RandomStream.Initialize(41430);
		const int32 Before = Player->Vitals.Health;
		TestTrue("landed Ban slot 2", Ban->PerformAttack(Player, 2));
		return Before - Player->Vitals.Health;
	};

	// The cast is already done here but its window opens 0.1 s later, so this hit must still stun.
	// Its damage D becomes the reference for the three hits that follow.
	World.SetNow(S - 0.1);
	const int32 D = Land();
	TestTrue("raw physical range without armor", D >= 1990 && D <= 2388);
	const double F = Player->StunEndsAt;
	TestEqual("two seconds of stun", F, World.Now() + 2.0, 1e-4);
	TestTrue("movement locked", MovementMode(Player) == MOVE_None);

	// Clearing the cooldown first leaves the stun as the reason for the refusal; otherwise the
	// unspent TP would prove nothing about being stunned.
	Player->SkillCooldowns.clear();
	const int32 TpBefore = Player->Tp.Health;
	Cast(Player, 3247);
	TestEqual("stunned player cannot cast", Player->Tp.Health, TpBefore);

	World.SetNow(S);
	// The first stun ends at S - 0.1 + 2.0 = S + 1.9 and is still running. A blocked hit must not
	// push it to S + 2.0, and the opening of the window must not end it early either.
	TestEqual("same damage at protection start", Land(), D);
	TestEqual("no refresh or cleanse of previous stun", Player->StunEndsAt, F, 1e-4);

	// F lies inside the 8 s window. The tick lets the character react to the expired stun and
	// release its movement, and the zero expected after the next hit shows that the old end time
	// was cleared as well.
	World.SetNow(F);
	Player->Tick(0.016f);
	TestTrue("movement restored", MovementMode(Player) != MOVE_None);
	TestEqual("same damage during protection", Land(), D);
	TestEqual("new stun blocked", Player->StunEndsAt, 0.0, 1e-4);

	// The end is exclusive, so a hit landing exactly at E stuns for the full two seconds.
	World.SetNow(E);
	TestEqual("same damage at expiration", Land(), D);
	TestEqual("new stun at expiration", Player->StunEndsAt, E + 2.0, 1e-4);
	return true;
}

namespace
{
// The named variant of the Barana cases: level 120, life 50000, TP 2000 and weapon 4039.
AVormekCharacter* SpawnNamed(const FSkillWorld& World, const char* Name, int32 ClassId)
{
	// Returns null when the spawn fails, and callers have to test for it. No party or ashram is
	// set here, so a case that needs allies must give both characters the same group name itself.
	AVormekCharacter* Character = World.SpawnCharacter();
	if (Character)
	{
		Character->CharacterName = Name;
		Character->ClassId = ClassId;
		Character->Level = 120;
		SetPool(Character->Vitals, 50000, 50000);
		SetPool(Character->Tp, 2000, 2000);
		WearWeapon(Character, 4039);
	}
	return Character;
}
} // namespace

// Runs a chain of fights on one shared clock: redirection to the caster, full protection, then the
// weaker levels, and last a stun through the monster's own chase. Each block first moves time past
// the effect left by the one before, so the blocks cannot be reordered freely.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekBaranaCombatAndAllyTest, "Vormek.Skills.BaranaCombatAndAlly", VormekSkillCases::Flags)

bool FVormekBaranaCombatAndAllyTest::RunTest(const std::string&)
{
	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* Caster = SpawnNamed(World, "VidyaCaster", 2);
	AVormekCharacter* Ally = SpawnNamed(World, "PartyAlly", 0);
	AVormekCharacter* Stranger = SpawnNamed(World, "Stranger", 1);
	AVormekMonster* Ban = World.SpawnMonster();
	AVormekMonster* Samurai = World.SpawnMonster();
	AVormekMonster* Hima = World.SpawnMonster();
	AVormekMonster* Japeta = World.SpawnMonster();
	if (!Caster || !Ally || !Stranger || !Ban || !Samurai || !Hima || !Japeta)
	{
		return false;
	}
	const std::pair<AVormekMonster*, int32> Monsters[] = {{Ban, 2090}, {Samurai, 2474}, {Hima, 2071}, {Japeta, 2354}};
	for (const auto& [Monster, Id] : Monsters)
	{
		Monster->MonsterId = Id;
		SetPool(Monster->Vitals, 30000, 30000);
	}
	// The two targets stand only 20 units apart, so the different outcomes of the casts come from
	// group membership and not from distance.
	Ally->SetActorLocation(FVector(100.0, 0.0, 0.0));
	Stranger->SetActorLocation(FVector(120.0, 0.0, 0.0));
	Learn(Caster, {{3247, 3}});

	SupportCast(Caster, 3247, Stranger);
	TestTrue("stranger receives no BARANA", Stranger->BaranaEndsAt <= 0.0);
	// A target that is not an ally does not cancel the cast; the effect falls back on the caster.
	TestTrue("non-ally redirects BARANA to caster", Caster->BaranaStartsAt < Caster->BaranaEndsAt);

	// Matching leader names are what turn the two into allies. The redirected cast above left a
	// cooldown and a window on the caster, and both are wiped so that the next cast starts fresh.
	Caster->PartyLeaderName = "VidyaCaster";
	Ally->PartyLeaderName = "VidyaCaster";
	Caster->SkillCooldowns.clear();
	Caster->SetBaranaWindow(0.0, 0.0, 0, 3247);
	SupportCast(Caster, 3247, Ally);
	const double S = Ally->BaranaStartsAt;
	const double E = Ally->BaranaEndsAt;
	TestTrue("ally receives BARANA Lv3 window", E - S == 8.0);
	World.SetNow(S);

	// The life is kept to prove that the hit landed. A miss would also leave StunEndsAt at zero
	// and make the root check pass for the wrong reason.
	const int32 AllyLife = Ally->Vitals.Health;
	TestTrue("Hima 41407 slot 1 hits", Hima->PerformAttack(Ally, 1));
	TestTrue("BARANA Lv3 does not absorb Hima damage", Ally->Vitals.Health < AllyLife);
	TestEqual("BARANA Lv3 blocks 2000 root", Ally->StunEndsAt, 0.0, 1e-4);

	TestTrue("Samurai 41295 slot 3 hits", Samurai->PerformAttack(Ally, 3));
	TestEqual("BARANA Lv3 blocks 2020 sleep", Ally->StunEndsAt, 0.0, 1e-4);

	// Measured while no slow is active, this speed is the reference for three checks: unchanged
	// under level 3, below 60 percent of it when the slow gets through, and restored afterwards.
	const float W = WalkSpeed(Ally);
	TestTrue("Japeta 41290 slot 3 hits", Japeta->PerformAttack(Ally, 3));
	TestEqual("BARANA Lv3 blocks 4441 slow", Ally->SlowEndsAt, 0.0, 1e-4);
	TestEqual("walk speed unaffected under BARANA Lv3", WalkSpeed(Ally), W, 1e-4f);

	World.SetNow(E + 1.0);
	// The window is set directly instead of being cast, so that a weaker level can be tried
	// without teaching the caster again. The third argument selects what is blocked: 256 for the
	// level 1 case here, 768 for the level 2 case below.
	Ally->SetBaranaWindow(World.Now(), World.Now() + 8.0, 256, 3247);
	TestTrue("Lv1 allows slow 4441 through", Japeta->PerformAttack(Ally, 3));
	TestTrue("slow 4441 active", World.Now() < Ally->SlowEndsAt);
	TestTrue("slow 4441 reduces walk speed", W * 0.6f > WalkSpeed(Ally));

	// SetNow moves the clock alone. The character has to tick once past the end of the slow before
	// its walk speed is read again.
	World.SetNow(Ally->SlowEndsAt + 0.1);
	Ally->Tick(0.016f);
	TestEqual("slow expired restores walk speed", WalkSpeed(Ally), W, 1e-4f);

	Ally->SetBaranaWindow(World.Now(), World.Now() + 8.0, 768, 3247);
	TestTrue("Lv2 blocks sleep 2020", Samurai->PerformAttack(Ally, 3));
	TestEqual("sleep 2020 blocked under Lv2", Ally->StunEndsAt, 0.0, 1e-4);

	// The root need not come with the first hit, so up to six attempts are allowed and the loop
	// stops at the first that roots. The fixed seed makes the number of attempts repeatable.
	Hima->RandomStream.Initialize(42);
	for (int32 Attempt = 0; Attempt < 6 && !(World.Now() < Ally->StunEndsAt); ++Attempt)
	{
		Hima->PerformAttack(Ally, 1);
	}
	TestTrue("Lv2 allows root 2000 from Hima", World.Now() < Ally->StunEndsAt);
	// Stun, sleep and root share StunEndsAt, so the stored code is what tells them apart.
	TestEqual("root code stored as 2000", Ally->StunCode, 2000);
	World.SetNow(Ally->StunEndsAt + 0.1);
	Ally->Tick(0.016f);
	TestEqual("root expired", Ally->StunEndsAt, 0.0, 1e-4);

	// From here the attack is reached through UpdateChase instead of a direct PerformAttack.
	// Monster, spawn point and caster share the same X and Y, and the caster's own window is
	// emptied so that the stun can take hold.
	PlaceMonster(Ban, FVector(50.0, 0.0, 0.0));
	Ban->SpawnPoint = {50.0, 0.0, 800.0};
	Ban->Target = Caster;
	Ban->RandomStream.Initialize(41430);
	Caster->SetBaranaWindow(0.0, 0.0, 0, 3247);
	Caster->Level = 50;
	Caster->SetActorLocation(FVector(50.0, 0.0, 0.0));
	// Each step advances 10 s and makes both the normal and the special attack due at that moment.
	// The loop ends at the first stun, or after ten steps, in which case the check below fails
	// instead of the test hanging.
	for (int32 Step = 0; Step < 10 && World.Now() >= Caster->StunEndsAt; ++Step)
	{
		World.SetNow(World.Now() + 10.0);
		Ban->NextAttackAt = World.Now();
		Ban->NextSpecialAt = World.Now();
		Ban->UpdateChase();
	}
	TestTrue("Ban CombatTick triggers special 41430 stun without BARANA", World.Now() < Caster->StunEndsAt);
	TestEqual("Ban CombatTick stored stun code 2010", Caster->StunCode, 2010);
	return true;
}

// Covers two unrelated skills. For 3246 it follows the timed heal from cost to expiry on the
// caster and then on an ally; for 3256 it compares attack rolls with and without the fixed bonus,
// first on a character and then in the damage formula.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekTanAndJahatiTest, "Vormek.Skills.TanAndJahati", VormekSkillCases::Flags)

bool FVormekTanAndJahatiTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillDef* Tan = Catalog.FindSkill(3246);
	const FVormekSkillDef* Jahati = Catalog.FindSkill(3256);
	if (!TestNotNull("TAN catalog entry", Tan) || !TestNotNull("JAHATI catalog entry", Jahati))
	{
		return false;
	}
	TestTrue("TAN is timed heal and castable",
		VormekSkills::IsHealOverTimeSkill(*Tan) && VormekSkills::IsImplementedSkill(*Tan));
	TestFalse("JAHATI stays passive and non-castable",
		VormekSkills::IsDamageSkill(*Jahati) || VormekSkills::IsHostileStatusSkill(*Jahati) ||
			VormekSkills::IsSpeedBuffSkill(*Jahati) || VormekSkills::IsImplementedSupportSkill(*Jahati));
	const auto PerTick = [&](size_t Level)
	{
		// Levels count from 1, so Level must not be 0. A level past the end of the table yields 0,
		// which fails the comparison instead of reading outside the vector.
		return Level <= Tan->Levels.size() ? VormekSkills::GetHealPerTick(Tan->Levels[Level - 1]) : 0;
	};
	TestEqual("TAN Lv1 heal per tick", PerTick(1), 147);
	TestEqual("TAN Lv2 heal per tick", PerTick(2), 264);
	TestEqual("TAN Lv3 heal per tick", PerTick(3), 391);
	TestFalse("4140 text describes fixed attack bonus",
		Str::Contains(VormekSkills::DescribeEffectRow({4140, 200, 200}), "sem efeito"));

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* Caster = World.SpawnCharacter();
	AVormekCharacter* Ally = World.SpawnCharacter();
	AVormekCharacter* Stranger = World.SpawnCharacter();
	AVormekCharacter* Fourth = World.SpawnCharacter();
	if (!Caster || !Ally || !Stranger || !Fourth)
	{
		return false;
	}
	// Fills life but not TP, which is why characters that cast receive their TP separately.
	const auto Fill = [](AVormekCharacter* Character, const char* Name, int32 ClassId, int32 Level)
	{
		Character->CharacterName = Name;
		Character->ClassId = ClassId;
		Character->Level = Level;
		SetPool(Character->Vitals, 5000, 5000);
	};
	Fill(Caster, "VidyaTan", 2, 120);
	SetPool(Caster->Tp, 1000, 1000);
	Learn(Caster, {{3246, 3}});
	Fill(Ally, "Ally", 0, 100);
	Ally->Vitals.Health = 1000;
	Ally->SetActorLocation(FVector(150.0, 0.0, 0.0));
	Fill(Stranger, "Stranger", 1, 100);
	Stranger->Vitals.Health = 1000;
	Stranger->SetActorLocation(FVector(150.0, 0.0, 0.0));
	Caster->Vitals.Health = 3000;

	// The stranger is the requested target, yet the cost is paid and the window opens on the
	// caster: 1000 - 300 leaves 700, and the times checked below are the caster's.
	SupportCast(Caster, 3246, Stranger);
	TestEqual("TAN Lv3 deducts 300 TP", Caster->Tp.Health, 700);
	TestEqual("stranger receives no TAN", Stranger->TanEndsAt, 0.0, 1e-4);
	TestTrue("TAN starts at ApplyMs 1.0s and runs 10s",
		std::abs(Caster->TanStartsAt - (World.Now() + 1.0)) <= 1e-8 &&
			std::abs(Caster->TanEndsAt - Caster->TanStartsAt - 10.0) <= 1e-8);

	// 0.1 s before the start no pulse may come, even though the window is already stored on the
	// character.
	World.SetNow(Caster->TanStartsAt - 0.1);
	Caster->Tick(0.016f);
	TestEqual("no TAN pulse before ApplyMs", Caster->Vitals.Health, 3000);
	const double TanStart = Caster->TanStartsAt;
	// Ticks at whole seconds 0 to 9 give ten pulses. From 3000, five pulses reach 4955 and the
	// sixth would reach 5346, so the cap of 5000 takes over there; the check after the loop proves
	// the cap and not the number of pulses.
	for (int32 Pulse = 0; Pulse <= 9; ++Pulse)
	{
		World.SetNow(TanStart + Pulse);
		Caster->Tick(0.016f);
	}
	TestEqual("10 ticks x 391 HP capped at MaxHealth 5000", Caster->Vitals.Health, 5000);
	World.SetNow(Caster->TanEndsAt + 0.05);
	Caster->Tick(0.016f);
	TestEqual("TAN expired", Caster->TanEndsAt, 0.0, 1e-4);

	// A shared ashram name is enough to be an ally, since neither character has been given a
	// party. The first pulse falls exactly on the start time, so 1000 becomes 1391 after a single
	// tick.
	Caster->AshramName = "RovidezOrder";
	Ally->AshramName = "RovidezOrder";
	Caster->SkillCooldowns.clear();
	SupportCast(Caster, 3246, Ally);
	TestTrue("Ashram ally receives TAN", Ally->TanStartsAt < Ally->TanEndsAt);
	World.SetNow(Ally->TanStartsAt);
	Ally->Tick(0.016f);
	TestEqual("ally heals 391 HP on first pulse", Ally->Vitals.Health, 1391);

	Fourth->ClassId = 2;
	Fourth->Level = 95;
	SetPool(Fourth->Vitals, 5000, 5000);
	SetPool(Fourth->Tp, 1000, 1000);
	WearWeapon(Fourth, 4039);
	// The worn totals are refreshed before the first roll, so B already contains the weapon and
	// the passive is the only thing that changes between the two rolls.
	RecomputeWorn(Fourth);
	Fourth->CombatStream.Initialize(3256);
	const int32 B = Fourth->RollAttackDamage();
	Learn(Fourth, {{3256, 5}});
	// The same seed before both rolls removes the spread, leaving the passive as the cause of the
	// gain. The check asks for at least 1000 and not for an exact figure.
	Fourth->CombatStream.Initialize(3256);
	TestTrue("JAHATI Lv5 boosts basic RollBlow by > 1000", Fourth->RollAttackDamage() >= B + 1000);

	// A hand-made level with equal minimum and maximum, used with an attack range of 100 to 100,
	// leaves no spread. The calls can therefore share one stream without being reseeded.
	FVormekSkillLevelDef Level;
	Level.Effects = {{4100, 100, 100}};
	Level.DurationsMs = {0};
	Level.Functions = {1};
	FRandomStream Stream(77);
	const FVormekComboHistory History;
	const int32 T = VormekSkills::RollSkillDamage(3107, Level, {100, 100}, 0, 0, Stream, History, nullptr, nullptr, 0);
	// 1024 is the fixed 1000 plus 24, and 24 is 12 percent of the 100 attack and 100 effect
	// together. If the percentage also covered the fixed part, the difference would be 1144.
	TestEqual("JAHATI 4140 adds fixed 1000 after active %, separate from 4100",
		VormekSkills::RollSkillDamage(3107, Level, {100, 100}, 12, 0, Stream, History, nullptr, nullptr, 1000) - T,
		1024);
	// Armor is zero, so a result of 0 can be credited to the immunity. It also shows that the
	// fixed 1000 is not added on top after the hit has been cancelled.
	FVormekMonsterDefense Immune;
	Immune.Armor = 0;
	Immune.bPhysicalImmune = true;
	TestEqual("physical immunity still blocks JAHATI physical attack",
		VormekSkills::RollSkillDamage(3245, Level, {100, 100}, 12, 0, Stream, History, nullptr, &Immune, 1000), 0);
	return true;
}

namespace
{
bool IsCastable(const FVormekSkillDef& Skill)
{
	return VormekSkills::IsDamageSkill(Skill) || VormekSkills::IsHostileStatusSkill(Skill) ||
		VormekSkills::IsSpeedBuffSkill(Skill) || VormekSkills::IsImplementedSupportSkill(Skill);
}

// Accepts null, so the result of FindSkill can be passed in unchecked and an unknown id simply
// counts as not being a support skill.
bool IsSupport(const FVormekSkillDef* Skill)
{
	return Skill && VormekSkills::IsImplementedSupportSkill(*Skill) && IsCastable(*Skill);
}

// Gives 0 while no speed buff is active, whatever id SpeedBuffSkill may still hold, so a test can
// compare one number for both the state and its source.
int32 SpeedSkillOf(const AVormekCharacter* Character)
{
	return Character->SpeedBuff != 0 ? Character->SpeedBuffSkill : 0;
}
} // namespace

// Checks the heal amounts in the catalog first and then their use: self, ally, redirected and area
// heals. Life is set before the casts so that most results stay below the maximum, and the one
// meant to hit the cap does.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekInstantHealTest, "Vormek.Skills.InstantAndPartyHeal", VormekSkillCases::Flags)

bool FVormekInstantHealTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	TestNull("3248 visual-only TARAS is not a playable skill", Catalog.FindSkill(3248));
	const FVormekSkillDef* Taras = Catalog.FindSkill(3121);
	TestTrue("3121 playable TARAS is castable",
		Taras && VormekSkills::IsSpeedBuffSkill(*Taras) && VormekSkills::IsImplementedSkill(*Taras));
	for (const int32 Id : {3030, 3131, 3211, 3212, 3228})
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		if (!TestNotNull(Printf("skill %d in catalog", Id), Skill))
		{
			return false;
		}
		TestTrue(Printf("skill %d IsInstantHeal", Id), VormekSkills::IsInstantHealSkill(*Skill));
		TestFalse(Printf("skill %d not timed heal", Id), VormekSkills::IsHealOverTimeSkill(*Skill));
		TestTrue(Printf("skill %d IsCastable", Id), IsCastable(*Skill));
	}
	const auto Amount = [&](int32 Id, size_t Level)
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		// The -1 for a missing skill or level matches none of the expected amounts, so a gap in
		// the catalog shows up as a failed comparison.
		return Skill && Level <= Skill->Levels.size() ? VormekSkills::GetInstantHealAmount(Skill->Levels[Level - 1])
													  : -1;
	};
	TestEqual("MAYAT 3030 lv1", Amount(3030, 1), 300);
	TestEqual("MAYAT 3030 lv5", Amount(3030, 5), 1200);
	TestEqual("ROHATI 3131 lv1", Amount(3131, 1), 30);
	TestEqual("ROHATI 3131 lv10", Amount(3131, 10), 300);
	// The names marked +10% expect the raised amount: 100 becomes 110 and 1000 becomes 1100 for
	// 3211, and 400 becomes 440 for 3212.
	TestEqual("ROHATI 3211 lv1 (+10%)", Amount(3211, 1), 110);
	TestEqual("ROHATI 3211 lv10 (+10%)", Amount(3211, 10), 1100);
	TestEqual("ROHATI 3228 lv1 (+10%)", Amount(3228, 1), 44);
	TestEqual("ROHATI 3228 lv10 (+10%)", Amount(3228, 10), 440);
	TestEqual("ROHATI SUSARUBA 3212 lv1 (+10%)", Amount(3212, 1), 440);
	TestEqual("ROHATI SUSARUBA 3212 lv5 (+10%)", Amount(3212, 5), 880);

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	// The last two arguments are maximum and current life. V starts at 500 of 2000, so the heal of
	// 1200 ends at 1700, clear of the cap.
	AVormekCharacter* V = World.SpawnMember(0, FVector::ZeroVector, 2000, 500);
	AVormekCharacter* X = World.SpawnMember(2, FVector(1200.0, 0.0, 0.0), 3000, 1000);
	if (!V || !X)
	{
		return false;
	}
	V->PartyLeaderName = X->PartyLeaderName = "Lead";
	Learn(V, {{3030, 5}});
	SupportCast(V, 3030, X);
	TestEqual("MAYAT 3030 lv5 heals self +1200", V->Vitals.Health, 1700);
	TestEqual("MAYAT 3030 target 1 ignores requested ally", X->Vitals.Health, 1000);
	TestEqual("MAYAT 3030 lv5 TP cost 500", V->Tp.Health, 1500);

	AVormekCharacter* Y = World.SpawnMember(2, FVector::ZeroVector, 3000, 1500);
	AVormekCharacter* S = World.SpawnMember(3, FVector(500.0, 0.0, 0.0), 3000, 800);
	if (!Y || !S)
	{
		return false;
	}
	// Y belongs to both a party and an ashram, so that the area heal further down can be tried on
	// allies of either kind. S gets neither and serves as the stranger.
	Y->PartyLeaderName = "Lead";
	Y->AshramName = "Order";
	Learn(Y, {{3211, 10}, {3228, 10}, {3212, 5}});

	SupportCast(Y, 3211, X);
	TestEqual("ROHATI 3211 lv10 heals party ally +1100", X->Vitals.Health, 2100);
	TestEqual("ROHATI 3211 lv10 on ally leaves caster unchanged", Y->Vitals.Health, 1500);
	// The cooldown from the ally cast has to go first. With the stranger as target the heal
	// returns to the caster, 1500 + 1100 = 2600, and the stranger stays at 800.
	Y->SkillCooldowns.clear();
	SupportCast(Y, 3211, S);
	TestEqual("ROHATI 3211 redirects stranger target to self (+1100)", Y->Vitals.Health, 2600);
	TestEqual("ROHATI 3211 never heals non-ally stranger", S->Vitals.Health, 800);

	Y->Vitals.Health = 2000;
	Y->SkillCooldowns.clear();
	SupportCast(Y, 3228);
	TestEqual("ROHATI 3228 lv10 on self heals +440", Y->Vitals.Health, 2440);

	AVormekCharacter* Z = World.SpawnMember(3, FVector::ZeroVector, 2000, 1000);
	if (!Z)
	{
		return false;
	}
	Learn(Z, {{3131, 10}});
	SupportCast(Z, 3131);
	TestEqual("ROHATI 3131 lv10 on self heals +300", Z->Vitals.Health, 1300);

	// Each of these four tries one condition of the area heal: InRange is 1800 away and an ally by
	// ashram alone, Far is beyond 2000, OtherZone is close by but in zone 2, and Dead has no life
	// left.
	AVormekCharacter* InRange = World.SpawnMember(4, FVector(0.0, -1800.0, 0.0), 3000, 1000);
	AVormekCharacter* Far = World.SpawnMember(5, FVector(2500.0, 0.0, 0.0), 3000, 1000);
	AVormekCharacter* OtherZone = World.SpawnMember(6, FVector(100.0, 0.0, 0.0), 3000, 1000);
	AVormekCharacter* Dead = World.SpawnMember(7, FVector(200.0, 0.0, 0.0), 3000, 0);
	if (!InRange || !Far || !OtherZone || !Dead)
	{
		return false;
	}
	InRange->AshramName = "Order";
	Far->PartyLeaderName = OtherZone->PartyLeaderName = Dead->PartyLeaderName = "Lead";
	OtherZone->ZoneId = 2;

	// The starting lives are chosen for the outcome: 1200 + 880 = 2080 shows the full heal, while
	// 2500 + 880 = 3380 has to stop at 3000. The pool of 2000 falls to 1840, so the cost is paid
	// once and not per target.
	Y->Vitals.Health = 1200;
	X->Vitals.Health = 2500;
	S->Vitals.Health = 800;
	SetPool(Y->Tp, 2000, 2000);
	Y->SkillCooldowns.clear();
	SupportCast(Y, 3212);
	TestEqual("SUSARUBA 3212 lv5 heals caster +880", Y->Vitals.Health, 2080);
	TestEqual("SUSARUBA 3212 lv5 heals party ally capped at MaxHealth", X->Vitals.Health, 3000);
	TestEqual("SUSARUBA 3212 lv5 heals in-range ashram ally +880", InRange->Vitals.Health, 1880);
	TestEqual("SUSARUBA 3212 lv5 excludes out-of-range (>20m) ally", Far->Vitals.Health, 1000);
	TestEqual("SUSARUBA 3212 lv5 excludes stranger", S->Vitals.Health, 800);
	TestEqual("SUSARUBA 3212 lv5 excludes different zone ally", OtherZone->Vitals.Health, 1000);
	TestEqual("SUSARUBA 3212 lv5 does not resurrect dead ally", Dead->Vitals.Health, 0);
	TestEqual("SUSARUBA 3212 lv5 TP cost 160", Y->Tp.Health, 1840);
	return true;
}

// Separates permanent passives from timed buffs for defense, regeneration and speed. Most values
// are read by passing a time to the getters, so the clock moves only where a regeneration tick has
// to fall due.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekDefenseAndBuffTest, "Vormek.Skills.DefenseAndPartyBuffs", VormekSkillCases::Flags)

bool FVormekDefenseAndBuffTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const auto Holds = [&](int32 Id, bool (*Rule)(const FVormekSkillDef&), bool bSupport)
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		// bSupport picks the second condition. With false the skill merely has to be castable,
		// which does not claim that it is no support skill.
		return Skill && Rule(*Skill) && (bSupport ? IsSupport(Skill) : IsCastable(*Skill));
	};
	TestTrue("3242 self MANTRA SHIELD IsDefenseBuff", Holds(3242, VormekSkills::IsDefenseBuffSkill, true));
	TestTrue("3218 party MANTRA SHIELD IsDefenseBuff", Holds(3218, VormekSkills::IsDefenseBuffSkill, true));
	TestTrue("3208 ally BASATI IsRegenBuff", Holds(3208, VormekSkills::IsRegenBuffSkill, true));
	TestTrue("3204 party BASATI IsRegenBuff", Holds(3204, VormekSkills::IsRegenBuffSkill, true));
	TestTrue("3215 party ANDRA ZALA IsSpeedBuff & Support", Holds(3215, VormekSkills::IsSpeedBuffSkill, true));
	TestTrue("3229 self ANDRA ZALA IsSpeedBuff", Holds(3229, VormekSkills::IsSpeedBuffSkill, false));

	// Timed buffs must add nothing to the passive sums. If they did, learning the skill would
	// grant its bonus for good, without a cast.
	FVormekSkillBook Book;
	Book.Learned = {{3242, 5}, {3208, 5}};
	TestEqual("timed MANTRA SHIELD adds 0 permanent PassiveTotal(4330)", Book.SumPassiveEffect(Catalog, 4330, -1), 0);
	TestEqual("timed BASATI adds 0 permanent PassiveTotal(4410)", Book.SumPassiveEffect(Catalog, 4410, -1), 0);

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* W = World.SpawnMember(0, FVector::ZeroVector, 10000, 10000);
	if (!W)
	{
		return false;
	}
	W->EquipmentStats.Defense = 100;
	Learn(W, {{3002, 10}, {3099, 5}});
	// The passives lift the worn 100 to 525, and the hit that follows uses that figure: 625 * 100
	// / 625 = 100 life lost. Using the worn defense alone would cost about 312.
	TestEqual("EffectiveDefense combines 4320 fn1 %, 4320 fn0 and 4330 TANUTRA", W->GetDefense(10.0), 525);
	const int32 Before = W->Vitals.Health;
	W->ReceiveDamage(625, 0, 0, 0, nullptr);
	TestEqual(
		"ReceiveMonsterSkillHit uses EffectiveDefense (625 * 100 / (100 + 525) = 100)", Before - W->Vitals.Health, 100);
	LearnMore(W, 3015, 1);
	// Three percent of the 10000 maximum is 300, so the newly learned passive accounts for the
	// other 50.
	TestEqual("KUNDALINA LISING boosts EffectiveHpRegenPerTick", W->GetHpRegenPerTick(10.0), 350);

	AVormekCharacter* E = World.SpawnMember(2, FVector::ZeroVector, 10000, 10000);
	AVormekCharacter* G = World.SpawnMember(3, FVector(1200.0, 0.0, 0.0), 10000, 10000);
	AVormekCharacter* H = World.SpawnMember(4, FVector(2500.0, 0.0, 0.0), 10000, 10000);
	AVormekCharacter* I = World.SpawnMember(5, FVector(300.0, 0.0, 0.0), 10000, 10000);
	if (!E || !G || !H || !I)
	{
		return false;
	}
	E->EquipmentStats.Defense = 200;
	G->EquipmentStats.Defense = H->EquipmentStats.Defense = I->EquipmentStats.Defense = 120;
	E->PartyLeaderName = G->PartyLeaderName = H->PartyLeaderName = "Lead";
	Learn(E, {{3242, 5}, {3218, 5}, {3208, 5}, {3204, 5}, {3215, 5}, {3229, 5}, {3298, 5}});

	SupportCast(E, 3242);
	// The start time is read from the character instead of being written as a number, so the
	// checks do not depend on the cast delay. The buff counts from exactly this time and is gone
	// at exactly its end.
	const double J = E->DefenseBuffStartsAt;
	TestEqual("MANTRA SHIELD not active before apply", E->GetDefense(J - 0.01), 200);
	TestEqual("MANTRA SHIELD 3242 lv5 adds +25% defense after apply", E->GetDefense(J), 250);
	TestEqual("MANTRA SHIELD 3242 expires cleanly", E->GetDefense(E->DefenseBuffEndsAt), 200);

	E->SkillCooldowns.clear();
	SupportCast(E, 3218);
	const double K = E->DefenseBuffStartsAt;
	TestEqual("MANTRA SHIELD 3218 boosts in-range ally +25%", G->GetDefense(K), 150);
	TestEqual("MANTRA SHIELD 3218 ignores >20m ally", H->GetDefense(K), 120);
	TestEqual("MANTRA SHIELD 3218 ignores stranger", I->GetDefense(K), 120);

	const int32 B = int32(std::ceil(float(E->Vitals.MaxHealth) * 0.03f));
	TestEqual("BASATI 3298 lv5 passive adds +120 regen", E->GetHpRegenPerTick(0.0), B + 120);

	E->SkillCooldowns.clear();
	SupportCast(E, 3204);
	const double N = E->RegenBuffStartsAt;
	// The caster holds the passive and the timed bonus together, 120 + 150 = 270 over the base,
	// while the ally has the timed 150 alone.
	TestEqual("BASATI 3204 lv5 adds +150 timed regen to Yaksa", E->GetHpRegenPerTick(N), B + 270);
	TestEqual("BASATI 3204 lv5 adds +150 timed regen to party ally", G->GetHpRegenPerTick(N), B + 150);
	TestEqual("BASATI 3204 ignores stranger", I->GetHpRegenPerTick(N), B);

	// Nine seconds in, the timed bonus must still hold and a regeneration tick must be due. With B
	// at 300 the ally goes from 5000 to 5450.
	World.SetNow(N + 9.0);
	G->Vitals.Health = 5000;
	G->TickRegeneration();
	TestEqual("Regenerate() heals using EffectiveHpRegenPerTick", G->Vitals.Health, B + 5150);

	E->SkillCooldowns.clear();
	SupportCast(E, 3215);
	TestEqual("ANDRA ZALA 3215 sets SpeedBuffSkill on caster", SpeedSkillOf(E), 3215);
	TestEqual("ANDRA ZALA 3215 sets SpeedBuffSkill on party ally", SpeedSkillOf(G), 3215);
	TestEqual("ANDRA ZALA 3215 does not buff far ally", SpeedSkillOf(H), 0);
	TestEqual("ANDRA ZALA 3215 does not buff stranger", SpeedSkillOf(I), 0);

	// H was out of range and has just been shown to carry no speed buff, so the id found after
	// this cast can only come from its own skill.
	Learn(H, {{3229, 5}});
	Cast(H, 3229);
	TestEqual("ANDRA ZALA 3229 casts self speed buff", SpeedSkillOf(H), 3229);
	return true;
}

// Covers removal of harmful effects, resistances, the raised maximum life and the TP discount with
// one cast of characters. They stay in place while skills are added, so later results build on
// what was learned earlier.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekPurifyResistMaxHpTpTest, "Vormek.Skills.PurifyResistMaxHpTp", VormekSkillCases::Flags)

bool FVormekPurifyResistMaxHpTpTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	for (const int32 Id : {3213, 3219, 3243, 3316, 3317, 3318, 3241, 3320})
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		if (!TestNotNull(Printf("skill %d in catalog", Id), Skill))
		{
			return false;
		}
		TestTrue(Printf("skill %d IsSupportSkill", Id), IsSupport(Skill));
	}

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* P = World.SpawnMember(2, FVector::ZeroVector, 5000, 5000);
	AVormekCharacter* A2 = World.SpawnMember(3, FVector(800.0, 0.0, 0.0), 5000, 5000);
	AVormekCharacter* A3 = World.SpawnMember(4, FVector(1500.0, 0.0, 0.0), 5000, 5000);
	AVormekCharacter* S = World.SpawnMember(5, FVector(400.0, 0.0, 0.0), 5000, 5000);
	if (!P || !A2 || !A3 || !S)
	{
		return false;
	}
	P->PartyLeaderName = A2->PartyLeaderName = A3->PartyLeaderName = "Lead";
	// Hits of zero damage put the effects on without touching life. The ally at 800 gets stun and
	// slow, the one at 1500 gets sleep, and the stranger at 400 gets a stun although it stands
	// closest.
	A2->ReceiveDamage(0, 2010, 5000, 0, nullptr);
	A2->ReceiveDamage(0, 4441, 5000, 3, nullptr);
	A3->ReceiveDamage(0, 2020, 5000, 0, nullptr);
	S->ReceiveDamage(0, 2010, 5000, 0, nullptr);

	// Level 1 reaches 10 m, so the ally at 800 is treated and the one at 1500 is not. The slow
	// left on the first ally is what the level 3 cast below has to remove.
	Learn(P, {{3213, 1}});
	SupportCast(P, 3213);
	TestEqual("BISAIYA 3213 lv1 clears stun on ally within 10m", A2->StunEndsAt, 0.0, 1e-4);
	TestTrue("BISAIYA 3213 lv1 leaves slow intact", A2->SlowEndsAt > 0.0);
	TestTrue("BISAIYA 3213 lv1 leaves >10m ally untouched", A3->StunEndsAt > 0.0);
	TestTrue("BISAIYA 3213 never purifies non-ally stranger", S->StunEndsAt > 0.0);

	// The test does not move the clock between the two casts, so the cleared times come from the
	// skill and not from the 5 s effects running out.
	Learn(P, {{3213, 3}});
	P->SkillCooldowns.clear();
	SupportCast(P, 3213);
	TestEqual("BISAIYA 3213 lv3 clears slow (4441) within 20m", A2->SlowEndsAt, 0.0, 1e-4);
	TestEqual("BISAIYA 3213 lv3 clears sleep (2020) within 20m", A3->StunEndsAt, 0.0, 1e-4);

	AVormekCharacter* O = World.SpawnMember(0, FVector::ZeroVector, 5000, 5000);
	if (!O)
	{
		return false;
	}
	Learn(O, {{3010, 10}});
	TestEqual("AKATE 3010 lv10 fire/ice/lightning +20", O->GetResistance(4150, 0.0), 20);
	TestEqual("AKATE 3010 leaves poison 0", O->GetResistance(4180, 0.0), 0);

	LearnMore(P, 3219, 10);
	P->SkillCooldowns.clear();
	SupportCast(P, 3219);
	const double R = P->ResistBuffStartsAt;
	// Two different codes are asked for after one cast, since this skill raises every resistance
	// while the ones tried next raise a single element.
	TestEqual("MANTRA SKIN 3219 lv10 +30 all-resist on party ally", A2->GetResistance(4150, R), 30);
	TestEqual("MANTRA SKIN 3219 +30 ice resist", A2->GetResistance(4160, R), 30);
	TestEqual("MANTRA SKIN 3219 ignores stranger", S->GetResistance(4150, R), 0);

	AVormekCharacter* Q = World.SpawnMember(6, FVector(500.0, 0.0, 0.0), 5000, 5000);
	if (!Q)
	{
		return false;
	}
	Q->PartyLeaderName = "Lead";
	Learn(Q, {{3316, 10}, {3317, 10}, {3318, 10}});
	SupportCast(Q, 3316, P);
	TestEqual("AUGNI GUNA 3316 lv10 grants +30 fire resist to ally", P->GetResistance(4150, P->ResistBuffStartsAt), 30);
	// With no target given, the effect goes to the caster.
	SupportCast(Q, 3317);
	TestEqual(
		"HIMA GUNA 3317 lv10 redirects +30 ice resist to self", Q->GetResistance(4160, Q->ResistBuffStartsAt), 30);

	LearnMore(P, 3241, 5);
	P->SkillCooldowns.clear();
	// The maximums are taken after the skill is learned and before it is cast, and the pools are
	// filled to them, so the later differences belong to the buff alone.
	const int32 M1 = P->GetMaxHp();
	SetPool(P->Vitals, M1, M1);
	const int32 M2 = A2->GetMaxHp();
	SetPool(A2->Vitals, M2, M2);
	SupportCast(P, 3241);
	// The maximum in the pool is a stored value that follows the buff on a tick, so both
	// characters have to tick after the clock reaches the start.
	World.SetNow(P->MaxHpBuffStartsAt);
	P->Tick(0.1f);
	A2->Tick(0.1f);
	// The percentage applies to the unbuffed maximum and the 350 is added afterwards: 1000 would
	// become 1650. Taking 30 percent of the sum would give 1755.
	TestEqual("KAODARI 3241 lv5 raises caster MaxHealth by +30% + 350", P->Vitals.MaxHealth, M1 * 30 / 100 + M1 + 350);
	TestEqual(
		"KAODARI 3241 lv5 raises party ally MaxHealth by +30% + 350", A2->Vitals.MaxHealth, M2 + M2 * 30 / 100 + 350);

	// Another tick past the end brings the maximum back, and current life must come down with it,
	// or the character would hold more than its maximum.
	World.SetNow(P->MaxHpBuffEndsAt + 0.1);
	P->Tick(0.1f);
	TestEqual("KAODARI 3241 expiry restores caster BaseMaxHp and clamps HP", P->Vitals.MaxHealth, M1);
	TestTrue("KAODARI 3241 expiry keeps Health <= MaxHealth", P->Vitals.MaxHealth >= P->Vitals.Health);

	LearnMore(Q, 3320, 5);
	LearnMore(Q, 3213, 1);
	Q->SkillCooldowns.clear();
	SupportCast(Q, 3320);
	const double T = Q->TpCostBuffStartsAt;
	World.SetNow(T);
	TestEqual("TRAMA 3320 lv5 reduces TP cost by 12% on caster",
		VormekCombat::ApplyPercentReduction(100, Q->GetTpCostReductionPercent(T)), 88);
	TestEqual("TRAMA 3320 lv5 reduces TP cost by 12% on 800cm ally",
		VormekCombat::ApplyPercentReduction(100, A2->GetTpCostReductionPercent(T)), 88);
	TestEqual(
		"TRAMA 3320 excludes stranger", VormekCombat::ApplyPercentReduction(100, S->GetTpCostReductionPercent(T)), 100);

	SetPool(Q->Tp, 500, 500);
	Q->SkillCooldowns.clear();
	SupportCast(Q, 3213);
	// Twelve percent of 80 is 9.6, of which 9 is taken off, so 71 is paid and 500 drops to 429.
	// Without the discount 420 would remain.
	TestEqual("TRAMA discount applied when casting skill (80 -> 71 TP)", Q->Tp.Health, 429);
	return true;
}

// Covers trading life for TP, attack speed, flat attack, TP regeneration and fire damage. Where
// two results are compared, the random stream is reseeded so that just the buff differs.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekCombatBuffAndTpTest, "Vormek.Skills.AttackSpeedSeniyaTarkaParban", VormekSkillCases::Flags)

bool FVormekCombatBuffAndTpTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillDef* Tarka = Catalog.FindSkill(3009);
	const FVormekSkillDef* Jama = Catalog.FindSkill(3328);
	if (!TestNotNull("3009 TARKA", Tarka) || !TestNotNull("3328 JAMA", Jama))
	{
		return false;
	}
	const auto HpCost = [](const FVormekSkillDef* Skill, size_t Level)
	{
		return Level <= Skill->Levels.size() ? Skill->Levels[Level - 1].Hp : -1;
	};
	TestEqual("3009 TARKA lv5 HpCost 500", HpCost(Tarka, 5), 500);
	TestEqual("3328 JAMA lv5 HpCost 250", HpCost(Jama, 5), 250);
	const auto Holds = [&](int32 Id, bool (*Rule)(const FVormekSkillDef&))
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		return Skill && Rule(*Skill);
	};
	TestTrue(
		"3009 IsInstantTpRestore", VormekSkills::IsTpRecoverySkill(*Tarka) && VormekSkills::IsImplementedSkill(*Tarka));
	TestTrue("3328 IsTpRegenBuff", VormekSkills::IsTpRegenBuffSkill(*Jama) && VormekSkills::IsImplementedSkill(*Jama));
	TestTrue("3214 SCANA PURI IsAttackSpeedBuff", Holds(3214, VormekSkills::IsAttackSpeedBuffSkill));
	TestTrue("3221 SCANA PURI IsAttackSpeedBuff", Holds(3221, VormekSkills::IsAttackSpeedBuffSkill));
	TestTrue("3258 SENIYA IsAttackFlatBuff", Holds(3258, VormekSkills::IsAttackFlatBuffSkill));
	TestTrue("3338 PARBAN IsElementalBuff", Holds(3338, VormekSkills::IsElemBuffSkill));

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* T = World.SpawnMember(0, FVector::ZeroVector, 5000, 5000);
	if (!T)
	{
		return false;
	}
	Learn(T, {{3009, 5}});
	// Life equal to the cost is the boundary case: paying 500 out of 500 would kill the caster, so
	// the cast has to be refused.
	T->Vitals.Health = 500;
	T->Tp.Health = 0;
	SupportCast(T, 3009);
	TestEqual("TARKA refuses fatal cast when HP <= HpCost", T->Vitals.Health, 500);
	TestEqual("TARKA leaves TP unchanged on rejected HP", T->Tp.Health, 0);
	// No cooldown is cleared before this second try, so the refused cast must not have started
	// one.
	T->Vitals.Health = 1500;
	SupportCast(T, 3009);
	TestEqual("TARKA lv5 deducts 500 HP", T->Vitals.Health, 1000);
	TestEqual("TARKA lv5 restores 250 TP", T->Tp.Health, 250);

	AVormekCharacter* G = World.SpawnMember(2, FVector::ZeroVector, 5000, 5000);
	AVormekCharacter* H = World.SpawnMember(3, FVector(1000.0, 0.0, 0.0), 5000, 5000);
	AVormekCharacter* L = World.SpawnMember(4, FVector(1800.0, 0.0, 0.0), 5000, 5000);
	AVormekCharacter* M = World.SpawnMember(5, FVector(400.0, 0.0, 0.0), 5000, 5000);
	if (!G || !H || !L || !M)
	{
		return false;
	}
	G->PartyLeaderName = H->PartyLeaderName = L->PartyLeaderName = "Lead";
	Learn(G, {{3299, 1}, {3214, 5}, {3258, 3}});

	// H has not learned the passive, so its interval O is the unbuffed reference. Comparing G with
	// it relies on both members having the same attributes.
	FVormekAttributes Effective;
	H->GetEffectiveAttributes(Effective);
	const float O = VormekCombat::AttackIntervalFromAttributes(Effective, 1.5f);
	// An attack speed of +200 divides the interval by 1.2, with a floor of 0.25 s: 1.2 becomes
	// 1.0, and 0.27 would give 0.225 and is held at 0.25.
	const float X = std::max(O * 0.8333334f, 0.25f);
	TestTrue("SCANA PURI 3299 passive (+200) speeds up Yaksa attack interval by 1000/1200",
		std::abs(G->GetAttackInterval(0.0) - X) <= 0.001f);
	// The party buff gives H the same +200 that the passive gives G, which is why one expected
	// value X serves both checks.
	SupportCast(G, 3214);
	const double U = G->AttackSpeedBuffStartsAt;
	TestTrue(
		"SCANA PURI 3214 party buff (+200) speeds up ally within 20m", std::abs(H->GetAttackInterval(U) - X) <= 0.001f);
	TestTrue("SCANA PURI 3214 ignores stranger", std::abs(M->GetAttackInterval(U) - O) <= 0.001f);

	H->CombatStream.Initialize(555);
	const int32 B = H->RollAttackDamage();
	G->SkillCooldowns.clear();
	SupportCast(G, 3258);
	const double C = G->AttackFlatBuffStartsAt;
	TestEqual("SENIYA 3258 lv3 grants +240 flat attack to caster", G->GetAttackFlatBonus(C), 240);
	TestEqual("SENIYA 3258 lv3 grants +240 flat attack to 10m ally", H->GetAttackFlatBonus(C), 240);
	// L is in the party and 1800 away, so it is excluded by the shorter 15 m reach of this skill.
	TestEqual("SENIYA 3258 lv3 excludes 18m (>15m) ally", L->GetAttackFlatBonus(C), 0);
	// The bonus enters the roll by world time, so the clock has to reach the start. With the seed
	// repeated, the difference is exactly the 240.
	World.SetNow(C);
	H->CombatStream.Initialize(555);
	TestEqual("SENIYA +240 flows into RollBlow", H->RollAttackDamage() - B, 240);

	AVormekCharacter* D = World.SpawnMember(6, FVector::ZeroVector, 5000, 5000);
	if (!D)
	{
		return false;
	}
	Learn(D, {{3311, 1}, {3328, 5}, {3338, 1}, {3397, 5}, {3315, 1}});
	// The base is three percent of maximum TP rounded up, but at least 1, so a very small pool
	// still regains something.
	const int32 R0 = std::max(1, int32(std::ceil(float(D->Tp.MaxHealth) * 0.03f)));
	TestEqual("ZANATI ROCA 3311 lv1 adds +15 TP regen", D->GetTpRegenPerTick(true, 0.0), R0 + 15);
	SupportCast(D, 3328, D);
	const double I = D->TpRegenBuffStartsAt;
	TestEqual("JAMA 3328 lv5 spends 250 HP", D->Vitals.Health, 4750);
	TestEqual("JAMA 3328 lv5 adds +30 TP regen", D->GetTpRegenPerTick(true, I), R0 + 45);

	SetPool(D->Tp, 2000, 2000);
	D->SkillCooldowns.clear();
	SupportCast(D, 3338);
	const double E = D->ElemBuffStartsAt;
	// The later of the two start times is used so that both timed buffs are active when the fire
	// bonus and the regeneration are read.
	const double I2 = std::max(E, I);
	TestEqual(
		"AGNI SANADA 3397 (+25%) + PARBAN 3338 (+40%) = +65% fire attack", D->GetElementalDamageBonus(4110, I2), 65);
	// 45 is the passive 15 plus the timed 30. The penalty cuts the whole sum and drops fractions:
	// with R0 at 60, K is 105, 42 is taken away and 63 remains.
	const int32 K = R0 + 45;
	TestEqual("PARBAN 3338 applies -40% TP regen penalty (4431)", D->GetTpRegenPerTick(true, I2), K - K * 40 / 100);

	const FVector ZPlace(300.0, 0.0, 0.0);
	AVormekMonster* Z = World.SpawnMonster(&ZPlace);
	if (!Z)
	{
		return false;
	}
	PlaceMonster(Z, ZPlace);
	SetPool(Z->Vitals, 50000, 50000);
	World.SetNow(E);
	// The first hit must carry no fire bonus, so the passive and the timed skill are removed here
	// and the running buff is zeroed by hand below. Forgetting its fields would leave 40 percent
	// in the reference damage.
	std::erase_if(
		D->Skills.Learned, [](const FVormekLearnedSkill& Skill) { return Skill.Id == 3397 || Skill.Id == 3338; });
	D->CombatStream.Initialize(1234);
	D->ElemBuffStartsAt = D->ElemBuffEndsAt = 0.0;
	D->ElemBuffFirePercent = 0;
	Cast(D, 3315, Z);
	const int32 Q = Z->Vitals.Health;
	SetPool(Z->Vitals, 50000, 50000);
	LearnMore(D, 3397, 5);
	D->SkillCooldowns.clear();
	D->CombatStream.Initialize(1234);
	Cast(D, 3315, Z);
	// Both hits start from 50000 life and the same seed, so the second must be the first times
	// 1.25 with the fraction dropped: 1001 would become 1251.
	TestEqual("AGNI SANADA 3397 +25% scales fire skill 3315 damage cleanly", 50000 - Z->Vitals.Health,
		(50000 - Q) * 125 / 100);
	return true;
}

// Checks the order in which protections act on one hit: absorb, reflect, energy shield, TP drain,
// cancelled hits and invulnerability. Several amounts carry over from one block to the next, so
// their order matters.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekDefensiveShieldsTest, "Vormek.Skills.ShieldsReflectAbsorbImmunity", VormekSkillCases::Flags)

bool FVormekDefensiveShieldsTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	for (const int32 Id : {3022, 3031, 3042, 3102, 3145, 3146, 3313, 3330, 3357})
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		if (!TestNotNull(Printf("skill %d in catalog", Id), Skill))
		{
			return false;
		}
		TestTrue(Printf("skill %d IsSupportSkill", Id), IsSupport(Skill));
	}

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* S = World.SpawnMember(0, FVector::ZeroVector, 5000, 5000);
	const FVector MonsterPlace(120.0, 0.0, 0.0);
	AVormekMonster* Monster = World.SpawnMonster(&MonsterPlace);
	if (!S || !Monster)
	{
		return false;
	}
	PlaceMonster(Monster, MonsterPlace);
	SetPool(Monster->Vitals, 5000, 5000);
	Learn(S, {{3098, 5}, {3022, 5}, {3096, 5}, {3042, 5}});
	// The monster is passed as the attacker so that the reflected part has somewhere to go.
	// Absorption comes first, and 40 percent of the remaining 600 is 240; reflecting the full 1000
	// would give 400.
	S->ReceiveDamage(1000, 0, 0, 0, Monster);
	TestEqual("SAMATE 3098 lv5 absorbs 40% damage (1000 -> 600)", 5000 - S->Vitals.Health, 600);
	TestEqual("SAVITRI FORCE 3096 lv5 reflects 40% of 600 = 240", 5000 - Monster->Vitals.Health, 240);

	SetPool(S->Vitals, 5000, 5000);
	SetPool(Monster->Vitals, 5000, 5000);
	SupportCast(S, 3022);
	S->SkillCooldowns.clear();
	SupportCast(S, 3042);
	// The clock goes to the later of the two starts so that both buffs count. Passive and buff add
	// up to 80 percent, leaving 200 of 1000; applied one after the other they would leave 360.
	World.SetNow(std::max(S->AbsorbBuffStartsAt, S->ReflectBuffStartsAt));
	S->ReceiveDamage(1000, 0, 0, 0, Monster);
	TestEqual("SAMATE 3098 + 3022 combine to 80% absorb (1000 -> 200)", 5000 - S->Vitals.Health, 200);
	TestEqual("SAVITRI 3096 + 3042 combine to 80% reflect (200 -> 160)", 5000 - Monster->Vitals.Health, 160);

	AVormekCharacter* E = World.SpawnMember(3, FVector::ZeroVector, 5000, 5000);
	if (!E)
	{
		return false;
	}
	Learn(E, {{3102, 10}, {3145, 1}, {3146, 1}});
	SupportCast(E, 3102);
	World.SetNow(World.Now() + 1.0);
	TestEqual("PARAKA 3102 lv10 grants 1000 EnergyShieldHp", E->EnergyShieldHp, 1000);
	E->ReceiveDamage(400, 0, 0, 0, nullptr);
	TestEqual("PARAKA absorbs 400 damage leaving 600 shield", E->EnergyShieldHp, 600);
	TestEqual("PARAKA keeps HP untouched when shield covers hit", E->Vitals.Health, 5000);

	E->SkillCooldowns.clear();
	SetPool(E->Tp, 2000, 2000);
	SupportCast(E, 3145);
	// The shield still holds 600 and would soak up part of the next hit, so it is emptied by hand.
	// TP is then set to exactly 1000 after the cast has been paid, so that the drained 700 can be
	// read as 300 left.
	E->EnergyShieldSkill = 0;
	E->EnergyShieldHp = 0;
	SetPool(E->Tp, 1000, 1000);
	World.SetNow(World.Now() + 1.5);
	E->ReceiveDamage(1000, 0, 0, 0, nullptr);
	TestEqual("AJITA 3145 drains 70% damage from TP (1000 -> 300)", E->Tp.Health, 300);
	TestEqual("AJITA 3145 passes remaining 30% to HP (5000 -> 4700)", E->Vitals.Health, 4700);

	E->SkillCooldowns.clear();
	SetPool(E->Tp, 1000, 1000);
	SupportCast(E, 3146);
	World.SetNow(World.Now() + 1.5);
	E->ReceiveDamage(2000, 2010, 5000, 0, nullptr);
	// 4700 is the life left by the hit before, so an equal value means this one did no damage at
	// all.
	TestEqual("DUSHA 3146 negates 1 full attack and stun", E->Vitals.Health, 4700);
	TestEqual("DUSHA 3146 stun blocked", E->StunEndsAt, 0.0, 1e-4);
	TestEqual("DUSHA 3146 charge consumed", E->NullifyHitCharges, 0);

	AVormekCharacter* T = World.SpawnMember(0, FVector::ZeroVector, 5000, 5000);
	AVormekCharacter* W = World.SpawnMember(6, FVector(800.0, 0.0, 0.0), 5000, 5000);
	// A has the same class as W and stands closer, so the missing party is what keeps it out of
	// the buffs.
	AVormekCharacter* A = World.SpawnMember(6, FVector(400.0, 0.0, 0.0), 5000, 5000);
	if (!T || !W || !A)
	{
		return false;
	}
	T->PartyLeaderName = W->PartyLeaderName = "Lead";
	Learn(T, {{3031, 5}, {3357, 1}, {3313, 1}});
	// The clock is set to a round number because the queries below use plain times, 12.0 and 15.0,
	// that must fall inside the effects cast from here.
	World.SetNow(10.0);
	SupportCast(T, 3031);
	TestEqual("UMASAMATE 3031 lv5 grants +50% block to party ally within 10m", W->GetBlockChance(12.0), 50);
	TestEqual("UMASAMATE excludes stranger", A->GetBlockChance(12.0), 0);

	T->SkillCooldowns.clear();
	SupportCast(T, 3357);
	World.SetNow(15.0);
	TestEqual("BARGA 3357 grants 1 nullify charge to party ally", W->NullifyHitCharges, 1);
	W->ReceiveDamage(1500, 2010, 4000, 0, nullptr);
	TestEqual("BARGA 3357 protects ally against 1 attack", W->Vitals.Health, 5000);
	TestEqual("BARGA 3357 keeps stranger unprotected", A->NullifyHitCharges, 0);

	T->SkillCooldowns.clear();
	SupportCast(T, 3313);
	const double D = T->InvulnStartsAt;
	// The six seconds include the start and exclude the end, so D + 6.0 is already vulnerable.
	TestTrue("NABAD 3313 active for 6s", T->IsInvulnerable(D) && !T->IsInvulnerable(D + 6.0));
	World.SetNow(D);
	T->ReceiveDamage(9999, 2010, 5000, 0, nullptr);
	TestEqual("NABAD 3313 ignores 9999 damage and stun while active", T->Vitals.Health, 5000);
	TestEqual("NABAD 3313 keeps stun 0", T->StunEndsAt, 0.0, 1e-4);
	// Only a lower limit is tested, because the natural regeneration comes on top of the 100.
	TestTrue("NABAD 3313 also grants +100 HP regen", T->GetHpRegenPerTick(D) > 99);
	return true;
}

namespace
{
// The stance cases' member: Heart 250, worn totals recomputed, life full to its maximum.
AVormekCharacter* SpawnStanceMember(const FSkillWorld& World, int32 ClassId, const FVector& Location)
{
	// Maximum life depends on Heart, so Heart is set and the totals are recomputed before GetMaxHp
	// is read to fill the pool. Heart at 250 also leaves room for a stance that takes 200 away.
	AVormekCharacter* Member = World.SpawnMember(ClassId, Location, 1, 1);
	if (Member)
	{
		Member->Attributes.Heart = 250;
		RecomputeWorn(Member);
		SetPool(Member->Vitals, Member->GetMaxHp(), Member->GetMaxHp());
	}
	return Member;
}
} // namespace

// Tries stances with a gain and a price, then stealth and the pulling of an ally. Stances change
// stored values such as maximum life and movement mode, so most blocks set the clock to the start
// or end and tick once before reading.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekStancesAndUtilityTest, "Vormek.Skills.StancesPrabaraStealth", VormekSkillCases::Flags)

bool FVormekStancesAndUtilityTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	for (const int32 Id : {3058, 3260, 3032, 3111, 3337, 3103, 3144, 3314})
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		if (!TestNotNull(Printf("skill %d in catalog", Id), Skill))
		{
			return false;
		}
		TestTrue(Printf("skill %d IsSupportSkill", Id), IsSupport(Skill));
	}

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* S = SpawnStanceMember(World, 0, FVector::ZeroVector);
	if (!S)
	{
		return false;
	}
	const auto EffectiveOf = [](const AVormekCharacter* Character)
	{
		FVormekAttributes Effective;
		Character->GetEffectiveAttributes(Effective);
		return Effective;
	};
	// Taken before the stance is cast, these are the values that the gains, losses and restoration
	// are measured against.
	const int32 A0 = S->Vitals.MaxHealth;
	const int32 M0 = EffectiveOf(S).Muscle;
	Learn(S, {{3058, 5}, {3032, 5}});
	SupportCast(S, 3058);
	World.SetNow(S->KatinStartsAt);
	S->Tick(0.1f);
	TestEqual("KATIN 3058 lv5 +175 Muscle", EffectiveOf(S).Muscle, M0 + 175);
	TestEqual("KATIN 3058 lv5 -200 Heart", EffectiveOf(S).Heart, 50);
	// Losing 200 Heart costs 1600 life, which makes 8 life per point.
	TestEqual("KATIN 3058 lowers MaxHealth via Heart", S->Vitals.MaxHealth, A0 - 1600);
	World.SetNow(S->KatinEndsAt + 0.1);
	S->Tick(0.1f);
	TestEqual("KATIN 3058 expiry restores MaxHealth", S->Vitals.MaxHealth, A0);

	// The first stance has ended by now, so the attack, speed and interval stored here are free of
	// any stance. The seed 99 is set again before the second roll to make the two comparable.
	S->EquipmentStats.Defense = 200;
	S->CombatStream.Initialize(99);
	const int32 B = S->RollAttackDamage();
	const float Wk = WalkSpeed(S);
	const float Iv = S->GetAttackInterval(World.Now());
	S->SkillCooldowns.clear();
	SupportCast(S, 3032);
	const double K = S->KarmanStartsAt;
	TestEqual("KARMAN 3032 lv5 +50% defense (200 -> 300)", S->GetDefense(K), 300);
	TestEqual("KARMAN 3032 adds +25% absorb", S->GetAbsorbPercent(K), 25);
	TestTrue("KARMAN 3032 slows movement", Wk > WalkSpeed(S));
	TestTrue("KARMAN 3032 slows attack interval", Iv < S->GetAttackInterval(K));
	World.SetNow(K);
	S->CombatStream.Initialize(99);
	// The product is cut to a whole number and kept at 1 or more: 150 gives 142.
	TestEqual("KARMAN 3032 reduces RollBlow by 5%", S->RollAttackDamage(), std::max(B * 95 / 100, 1));

	AVormekCharacter* P = SpawnStanceMember(World, 2, FVector::ZeroVector);
	if (!P)
	{
		return false;
	}
	P->PartyLeaderName = "Lead";
	Learn(P, {{3260, 5}});
	const int32 H0 = P->Vitals.MaxHealth;
	SupportCast(P, 3260);
	World.SetNow(P->AtmaratiStartsAt);
	P->Tick(0.1f);
	TestEqual("ATMARATI 3260 lv5 adds +580 flat attack", P->GetAttackFlatBonus(World.Now()), 580);
	// Thirty percent is rounded down and then subtracted, which is not the same as taking 70
	// percent: 1001 gives 701 this way and 700 the other.
	TestEqual("ATMARATI 3260 reduces MaxHealth by 30%", P->Vitals.MaxHealth, std::max(H0 - H0 * 30 / 100, 1));

	AVormekCharacter* U = SpawnStanceMember(World, 3, FVector::ZeroVector);
	if (!U)
	{
		return false;
	}
	WearWeapon(U, 4619);
	Learn(U, {{3111, 3}, {3103, 1}});
	// Read after the weapon is on, so the later comparison shows the effect of the stance and not
	// of changing weapons. The interval has to fall below 70 percent of this.
	const float C0 = U->GetAttackInterval(World.Now());
	SupportCast(U, 3111);
	World.SetNow(U->RamasStartsAt);
	U->Tick(0.1f);
	TestTrue("RAMAS 3111 lv3 speeds attack interval", C0 * 0.7f > U->GetAttackInterval(World.Now()));
	TestTrue("RAMAS 3111 locks movement (MOVE_None)", MovementMode(U) == MOVE_None);
	// The movement lock has to be lifted by a tick after the end; otherwise the character would
	// stay rooted once the stance is over.
	World.SetNow(U->RamasEndsAt + 0.1);
	U->Tick(0.1f);
	TestTrue("RAMAS 3111 expiry unlocks walking", MovementMode(U) == MOVE_Walking);

	AVormekCharacter* E = SpawnStanceMember(World, 6, FVector(500.0, 0.0, 0.0));
	if (!E)
	{
		return false;
	}
	// A different party makes E a stranger to the hidden character, so E cannot see it until its
	// own detection skill is active.
	E->PartyLeaderName = "OtherLead";
	Learn(E, {{3144, 5}, {3337, 1}});
	SupportCast(U, 3103);
	const double G = U->StealthStartsAt;
	TestTrue("YANKANA 3103 activates stealth", U->IsStealthed(G));
	TestFalse("Stealthed Asura is hidden from normal stranger", U->IsVisibleTo(E, G));
	// E casts once the stealth has begun, and the second visibility check uses the time its
	// detection starts, when the stealth must still be running for the result to mean anything.
	World.SetNow(G);
	SupportCast(E, 3144);
	TestTrue("ROKANA 3144 reveals stealthed Asura", U->IsVisibleTo(E, E->SeeInvisStartsAt));

	AVormekCharacter* Hf = SpawnStanceMember(World, 4, FVector(4000.0, 0.0, 0.0));
	if (!Hf)
	{
		return false;
	}
	Hf->PartyLeaderName = "OtherLead";
	E->SkillCooldowns.clear();
	SupportCast(E, 3337, Hf);
	// The ally starts 3500 units away and has to end within 250. The distance is compared squared,
	// and 250 squared is 62500.
	TestTrue("PRABARA 3337 pulls distant party ally next to caster", HorizontalDistanceSquared(Hf, E) < 62500.0);
	return true;
}

// Covers permanent passives and the skills left over from the other cases, among them revival and
// a one-time attack bonus. Values are taken before learning or casting and compared with those
// after it.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekBatch5SkillsTest, "Vormek.Skills.Batch5PassivesAndUtility", VormekSkillCases::Flags)

bool FVormekBatch5SkillsTest::RunTest(const std::string&)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	for (const int32 Id : {3336, 3217, 3302, 3210, 3231, 3159, 3059, 3261})
	{
		TestNotNull(Printf("skill %d in catalog", Id), Catalog.FindSkill(Id));
	}
	// The loop before this one reports a missing skill but carries on, so the pointer is tested
	// again here before it is used.
	for (const int32 Id : {3210, 3231, 3159, 3059, 3261})
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Id);
		if (!Skill)
		{
			return false;
		}
		TestTrue(Printf("skill %d IsSupportSkill", Id), IsSupport(Skill));
	}

	FSkillWorld World;
	if (!TestNotNull("authority world", World.Get()))
	{
		return false;
	}
	AVormekCharacter* S = World.SpawnFullMember(4, FVector::ZeroVector);
	if (!S)
	{
		return false;
	}
	// Read before anything is learned, so the differences below belong to the passives.
	const int32 A = S->GetHpRegenPerTick(0.0);
	const int32 B = S->GetTpRegenPerTick(true, 0.0);
	const double C = S->GetSkillRangeCm(3301);
	Learn(S, {{3336, 3}, {3302, 5}, {3301, 1}, {3315, 1}, {3303, 1}});
	TestEqual("ROGAJAMA 3336 lv3 adds +150 HP regen", S->GetHpRegenPerTick(0.0), A + 150);
	TestEqual("ROGAJAMA 3336 lv3 adds +150 TP regen", S->GetTpRegenPerTick(true, 0.0), B + 150);
	TestEqual("ABARI 3302 lv5 extends MANTRA (13m -> 18m)", S->GetSkillRangeCm(3301), 1800.0, 1e-4);
	TestTrue("ABARI range increased above base", C <= S->GetSkillRangeCm(3301));

	AVormekCharacter* P = World.SpawnFullMember(2, FVector(200.0, 0.0, 0.0));
	if (!P)
	{
		return false;
	}
	P->PartyLeaderName = S->PartyLeaderName = "Lead";
	FVormekAttributes E0;
	P->GetEffectiveAttributes(E0);
	Learn(P, {{3217, 5}, {3210, 5}, {3231, 5}, {3261, 5}});
	FVormekAttributes E1;
	P->GetEffectiveAttributes(E1);
	TestEqual("BUKA JAMA 3217 lv5 +15 Muscle", E1.Muscle, E0.Muscle + 15);
	TestEqual("BUKA JAMA 3217 lv5 +15 Nerve", E1.Nerve, E0.Nerve + 15);
	TestEqual("BUKA JAMA 3217 lv5 +15 Heart", E1.Heart, E0.Heart + 15);
	TestEqual("BUKA JAMA 3217 lv5 +15 Spirit", E1.Spirit, E0.Spirit + 15);

	// The reference maximum is taken after the four skills are learned: the attribute passive has
	// just raised Spirit, and the buff is to add 500 to that maximum and give it back at its end.
	const int32 G0 = P->GetMaxTp();
	SupportCast(P, 3210);
	World.SetNow(P->MaxTpBuffStartsAt);
	P->Tick(0.1f);
	TestEqual("KALATI 3210 lv5 +500 MaxTpNow", P->GetMaxTp(), G0 + 500);
	TestEqual("KALATI 3210 lv5 updates Tp.MaxHealth", P->Tp.MaxHealth, G0 + 500);
	// The stored maximum keeps the raised value until a tick past the end, which is why the clock
	// moves and the character ticks before the check.
	World.SetNow(P->MaxTpBuffEndsAt + 0.1);
	P->Tick(0.1f);
	TestEqual("KALATI 3210 expiry restores Tp.MaxHealth", P->Tp.MaxHealth, G0);

	P->SkillCooldowns.clear();
	SetPool(P->Tp, 2000, 2000);
	SupportCast(P, 3231, S);
	TestEqual(
		"AUGNI PARAKA 3231 lv5 grants 80% reflect to selected ally", S->GetReflectPercent(S->ReflectBuffStartsAt), 80);

	const int32 T0 = P->Tp.Health;
	// A living target must be refused without payment. The later cast on the dead ally clears no
	// cooldown, so this refusal must not have started one.
	SupportCast(P, 3261, S);
	TestEqual("SAMUDABA rejects alive ally without spending TP", P->Tp.Health, T0);
	// A hit of twenty times maximum life kills even after defense has reduced it. Both pools then
	// have to come back at 90 percent, fractions dropped.
	S->ReceiveDamage(20 * S->Vitals.MaxHealth, 0, 0, 0, nullptr);
	TestTrue("Ally died before SAMUDABA", S->Vitals.Health < 1);
	SupportCast(P, 3261, S);
	TestFalse("SAMUDABA 3261 lv5 revives dead ally", S->Vitals.Health < 1);
	TestEqual("SAMUDABA lv5 restores ~90% HP", S->Vitals.Health, S->Vitals.MaxHealth * 90 / 100);
	TestEqual("SAMUDABA lv5 restores ~90% TP", S->Tp.Health, S->Tp.MaxHealth * 90 / 100);

	AVormekCharacter* T = World.SpawnFullMember(3, FVector(400.0, 0.0, 0.0));
	if (!T)
	{
		return false;
	}
	Learn(T, {{3159, 3}});
	SupportCast(T, 3159);
	// The same cast is repeated after the weapon is worn without clearing a cooldown, so being
	// refused for the wrong weapon must leave the skill ready.
	TestEqual("SANUTA 3159 rejected without Dagger/Fist weapon", T->BaranaEndsAt, 0.0, 1e-4);
	WearWeapon(T, 4015);
	RecomputeWorn(T);
	SupportCast(T, 3159);
	World.SetNow(T->BaranaStartsAt);
	// This skill shares the window fields of 3247, and an id below 1 is read as 3247. The check
	// therefore fails if the cast opened the window without storing its own id.
	TestEqual("SANUTA sets BaranaSkillId to 3159", T->BaranaSkillId >= 1 ? T->BaranaSkillId : 3247, 3159);
	const int32 H0 = T->Vitals.Health;
	// The hit carries both damage and sleep, because this skill stops physical damage too, while
	// 3247 lets damage through and blocks effects alone.
	T->ReceiveDamage(500, 2020, 4000, 0, nullptr);
	TestEqual("SANUTA 3159 lv3 blocks physical hit damage", T->Vitals.Health, H0);
	TestEqual("SANUTA 3159 lv3 blocks sleep 2020", T->StunEndsAt, 0.0, 1e-4);

	AVormekCharacter* D = World.SpawnFullMember(0, FVector(600.0, 0.0, 0.0));
	if (!D)
	{
		return false;
	}
	Learn(D, {{3059, 5}});
	D->CombatStream.Initialize(77);
	const int32 R = D->RollAttackDamage();
	SupportCast(D, 3059);
	// The bonus is stored by the cast itself and waits there for the next attack roll, which uses
	// it up.
	TestEqual("UTA 3059 lv5 arms +100% bonus", D->UtaBonusPercent, 100);
	World.SetNow(World.Now() + 1.0);
	D->CombatStream.Initialize(77);
	TestEqual("UTA doubles first RollBlow", D->RollAttackDamage(), R * 2);
	TestEqual("UTA clears after consumption", D->UtaBonusPercent, 0);
	// The third roll repeats the seed, so a return to exactly R shows that the doubling served one
	// attack and left nothing behind.
	D->CombatStream.Initialize(77);
	TestEqual("Next RollBlow returns to normal", D->RollAttackDamage(), R);
	return true;
}
