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
	TestEqual("no weapon, no cost", Caster->Tp.Health, 1000);
	TestEqual("no weapon, no buff", Caster->BaranaEndsAt, 0.0, 1e-4);

	WearWeapon(Caster, 4039);
	const int32 Costs[3] = {180, 265, 330};
	for (int32 L = 1; L <= 3; ++L)
	{
		Learn(Caster, {{3247, L}});
		SetPool(Caster->Tp, 1000, 1000);
		Caster->SkillCooldowns.clear();
		Cast(Caster, 3247);
		const double S = Caster->BaranaStartsAt;
		TestTrue("original apply time", std::abs(S - (World.Now() + 1.8)) <= 1e-8);
		TestEqual("original duration", Caster->BaranaEndsAt - S, 8.0, 1e-4);
		TestFalse("before application", Caster->IsBaranaProtected(2010, S - 0.01));
		TestTrue("stun", Caster->IsBaranaProtected(2010, S));
		TestEqual("sleep", Caster->IsBaranaProtected(2020, S), L > 1);
		TestEqual("root", Caster->IsBaranaProtected(2000, S), L == 3);
		TestEqual("slow", Caster->IsBaranaProtected(4441, S), L == 3);
		TestFalse("expired", Caster->IsBaranaProtected(2010, S + 8));
		Cast(Caster, 3247);
		TestEqual("cooldown prevents second cost", Caster->Tp.Health, 1000 - Costs[L - 1]);
	}
	return true;
}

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
		Ban->RandomStream.Initialize(41430);
		const int32 Before = Player->Vitals.Health;
		TestTrue("landed Ban slot 2", Ban->PerformAttack(Player, 2));
		return Before - Player->Vitals.Health;
	};

	World.SetNow(S - 0.1);
	const int32 D = Land();
	TestTrue("raw physical range without armor", D >= 1990 && D <= 2388);
	const double F = Player->StunEndsAt;
	TestEqual("two seconds of stun", F, World.Now() + 2.0, 1e-4);
	TestTrue("movement locked", MovementMode(Player) == MOVE_None);

	Player->SkillCooldowns.clear();
	const int32 TpBefore = Player->Tp.Health;
	Cast(Player, 3247);
	TestEqual("stunned player cannot cast", Player->Tp.Health, TpBefore);

	World.SetNow(S);
	TestEqual("same damage at protection start", Land(), D);
	TestEqual("no refresh or cleanse of previous stun", Player->StunEndsAt, F, 1e-4);

	World.SetNow(F);
	Player->Tick(0.016f);
	TestTrue("movement restored", MovementMode(Player) != MOVE_None);
	TestEqual("same damage during protection", Land(), D);
	TestEqual("new stun blocked", Player->StunEndsAt, 0.0, 1e-4);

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
	Ally->SetActorLocation(FVector(100.0, 0.0, 0.0));
	Stranger->SetActorLocation(FVector(120.0, 0.0, 0.0));
	Learn(Caster, {{3247, 3}});

	SupportCast(Caster, 3247, Stranger);
	TestTrue("stranger receives no BARANA", Stranger->BaranaEndsAt <= 0.0);
	TestTrue("non-ally redirects BARANA to caster", Caster->BaranaStartsAt < Caster->BaranaEndsAt);

	Caster->PartyLeaderName = "VidyaCaster";
	Ally->PartyLeaderName = "VidyaCaster";
	Caster->SkillCooldowns.clear();
	Caster->SetBaranaWindow(0.0, 0.0, 0, 3247);
	SupportCast(Caster, 3247, Ally);
	const double S = Ally->BaranaStartsAt;
	const double E = Ally->BaranaEndsAt;
	TestTrue("ally receives BARANA Lv3 window", E - S == 8.0);
	World.SetNow(S);

	const int32 AllyLife = Ally->Vitals.Health;
	TestTrue("Hima 41407 slot 1 hits", Hima->PerformAttack(Ally, 1));
	TestTrue("BARANA Lv3 does not absorb Hima damage", Ally->Vitals.Health < AllyLife);
	TestEqual("BARANA Lv3 blocks 2000 root", Ally->StunEndsAt, 0.0, 1e-4);

	TestTrue("Samurai 41295 slot 3 hits", Samurai->PerformAttack(Ally, 3));
	TestEqual("BARANA Lv3 blocks 2020 sleep", Ally->StunEndsAt, 0.0, 1e-4);

	const float W = WalkSpeed(Ally);
	TestTrue("Japeta 41290 slot 3 hits", Japeta->PerformAttack(Ally, 3));
	TestEqual("BARANA Lv3 blocks 4441 slow", Ally->SlowEndsAt, 0.0, 1e-4);
	TestEqual("walk speed unaffected under BARANA Lv3", WalkSpeed(Ally), W, 1e-4f);

	World.SetNow(E + 1.0);
	Ally->SetBaranaWindow(World.Now(), World.Now() + 8.0, 256, 3247);
	TestTrue("Lv1 allows slow 4441 through", Japeta->PerformAttack(Ally, 3));
	TestTrue("slow 4441 active", World.Now() < Ally->SlowEndsAt);
	TestTrue("slow 4441 reduces walk speed", W * 0.6f > WalkSpeed(Ally));

	World.SetNow(Ally->SlowEndsAt + 0.1);
	Ally->Tick(0.016f);
	TestEqual("slow expired restores walk speed", WalkSpeed(Ally), W, 1e-4f);

	Ally->SetBaranaWindow(World.Now(), World.Now() + 8.0, 768, 3247);
	TestTrue("Lv2 blocks sleep 2020", Samurai->PerformAttack(Ally, 3));
	TestEqual("sleep 2020 blocked under Lv2", Ally->StunEndsAt, 0.0, 1e-4);

	Hima->RandomStream.Initialize(42);
	for (int32 Attempt = 0; Attempt < 6 && !(World.Now() < Ally->StunEndsAt); ++Attempt)
	{
		Hima->PerformAttack(Ally, 1);
	}
	TestTrue("Lv2 allows root 2000 from Hima", World.Now() < Ally->StunEndsAt);
	TestEqual("root code stored as 2000", Ally->StunCode, 2000);
	World.SetNow(Ally->StunEndsAt + 0.1);
	Ally->Tick(0.016f);
	TestEqual("root expired", Ally->StunEndsAt, 0.0, 1e-4);

	PlaceMonster(Ban, FVector(50.0, 0.0, 0.0));
	Ban->SpawnPoint = {50.0, 0.0, 800.0};
	Ban->Target = Caster;
	Ban->RandomStream.Initialize(41430);
	Caster->SetBaranaWindow(0.0, 0.0, 0, 3247);
	Caster->Level = 50;
	Caster->SetActorLocation(FVector(50.0, 0.0, 0.0));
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

	SupportCast(Caster, 3246, Stranger);
	TestEqual("TAN Lv3 deducts 300 TP", Caster->Tp.Health, 700);
	TestEqual("stranger receives no TAN", Stranger->TanEndsAt, 0.0, 1e-4);
	TestTrue("TAN starts at ApplyMs 1.0s and runs 10s",
		std::abs(Caster->TanStartsAt - (World.Now() + 1.0)) <= 1e-8 &&
			std::abs(Caster->TanEndsAt - Caster->TanStartsAt - 10.0) <= 1e-8);

	World.SetNow(Caster->TanStartsAt - 0.1);
	Caster->Tick(0.016f);
	TestEqual("no TAN pulse before ApplyMs", Caster->Vitals.Health, 3000);
	const double TanStart = Caster->TanStartsAt;
	for (int32 Pulse = 0; Pulse <= 9; ++Pulse)
	{
		World.SetNow(TanStart + Pulse);
		Caster->Tick(0.016f);
	}
	TestEqual("10 ticks x 391 HP capped at MaxHealth 5000", Caster->Vitals.Health, 5000);
	World.SetNow(Caster->TanEndsAt + 0.05);
	Caster->Tick(0.016f);
	TestEqual("TAN expired", Caster->TanEndsAt, 0.0, 1e-4);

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
	RecomputeWorn(Fourth);
	Fourth->CombatStream.Initialize(3256);
	const int32 B = Fourth->RollAttackDamage();
	Learn(Fourth, {{3256, 5}});
	Fourth->CombatStream.Initialize(3256);
	TestTrue("JAHATI Lv5 boosts basic RollBlow by > 1000", Fourth->RollAttackDamage() >= B + 1000);

	FVormekSkillLevelDef Level;
	Level.Effects = {{4100, 100, 100}};
	Level.DurationsMs = {0};
	Level.Functions = {1};
	FRandomStream Stream(77);
	const FVormekComboHistory History;
	const int32 T = VormekSkills::RollSkillDamage(3107, Level, {100, 100}, 0, 0, Stream, History, nullptr, nullptr, 0);
	TestEqual("JAHATI 4140 adds fixed 1000 after active %, separate from 4100",
		VormekSkills::RollSkillDamage(3107, Level, {100, 100}, 12, 0, Stream, History, nullptr, nullptr, 1000) - T,
		1024);
	FVormekMonsterDefense Immune;
	Immune.Armor = 0;
	Immune.bPhysicalImmune = true;
	TestEqual("physical immunity still blocks JAHATI physical attack",
		VormekSkills::RollSkillDamage(3245, Level, {100, 100}, 12, 0, Stream, History, nullptr, &Immune, 1000), 0);
	return true;
}
