// The character's support skills: who receives a support cast, the effect it opens, the timed
// windows with their caps, allies in reach, stealth visibility, purification and revival.
#include "Character/VormekCharacter.h"

#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDefense.h"
#include "Skills/VormekSkills.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
double HorizontalDistance(const FVector& A, const FVector& B)
{
	const double X = A.X - B.X;
	const double Y = A.Y - B.Y;
	return std::sqrt(X * X + Y * Y);
}

bool IsLiveCharacter(const AVormekCharacter& Character)
{
	return !Character.IsActorBeingDestroyed() && Character.Vitals.Health >= 1;
}

int32 AtLeastZero(int32 Value)
{
	return std::max(Value, 0);
}

// 0 below 1, else at most Cap.
int32 Capped(int32 Value, int32 Cap)
{
	return Value < 1 ? 0 : std::min(Value, Cap);
}

// The code of a stun and the protection bit that blocks it: the immunity bits of the skill-defense
// table.
bool IsStunProtected(int32 StunCode, uint32 Mask)
{
	return VormekSkillDefense::IsImmuneTo(Mask, StunCode);
}

struct FEffectRow
{
	int32 Value = 0;
	int32 DurationMs = 0;
};

FEffectRow FindRow(const FVormekSkillLevelDef& Level, int32 Code, int32 Function)
{
	FEffectRow Row;
	VormekSkills::FindSkillEffectRow(Level, Code, Function, Row.Value, Row.DurationMs);
	return Row;
}

// The largest Value of at least 1 among the level's rows of Code (any duration); 0 when none.
int32 LargestPositiveValue(const FVormekSkillLevelDef& Level, int32 Code, int32 Function = -1)
{
	int32 Best = 0;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		if (Level.Effects[Row].Code == Code && (Function < 0 || Level.GetFunction(Row) == Function) &&
			Level.Effects[Row].Value >= 1)
		{
			Best = std::max(Best, Level.Effects[Row].Value);
		}
	}
	return Best;
}
} // namespace

int32 AVormekCharacter::ForEachAllyInRadius(
	AVormekCharacter& Caster, double Radius, const std::function<void(AVormekCharacter&)>& Visit)
{
	UWorld* World = Caster.GetWorld();
	if (!World)
	{
		return 0;
	}
	int32 Count = 0;
	const FVector Here = Caster.GetActorLocation();
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		AVormekCharacter& Other = **It;
		if (!IsLiveCharacter(Other) || (&Other != &Caster && !Caster.IsAlly(&Other, false)) ||
			HorizontalDistance(Other.GetActorLocation(), Here) > Radius)
		{
			continue;
		}
		Visit(Other);
		++Count;
	}
	return Count;
}

bool AVormekCharacter::IsAlly(const AVormekCharacter* Other, bool bAllowDead) const
{
	if (Other == this)
	{
		return true;
	}
	if (!Other || Other->IsActorBeingDestroyed() || (!bAllowDead && Other->Vitals.Health < 1) ||
		Other->ZoneId != ZoneId)
	{
		return false;
	}
	if (!PartyLeaderName.empty() && Str::Equals(PartyLeaderName, Other->PartyLeaderName))
	{
		return true;
	}
	return !AshramName.empty() && Str::Equals(AshramName, Other->AshramName);
}

bool AVormekCharacter::IsVisibleTo(const AVormekCharacter* Viewer, double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	if (!IsStealthed(Now) || Viewer == this)
	{
		return true;
	}
	if (!Viewer)
	{
		return false;
	}
	return IsAlly(Viewer, false) || Viewer->IsWindowActive(Viewer->SeeInvisStartsAt, Viewer->SeeInvisEndsAt, Now);
}

void AVormekCharacter::PurifyStatuses(uint32 Mask)
{
	bool bCleared = false;
	if (StunEndsAt > 0.0 && (StunCode == 0 || IsStunProtected(StunCode, Mask)))
	{
		StunEndsAt = 0.0;
		StunCode = 0;
		ApplyMovementLock();
		bCleared = true;
	}
	if (SlowEndsAt > 0.0 && (Mask & 0x2800000u) != 0)
	{
		SlowEndsAt = 0.0;
		SlowUnits = 0;
		UpdateMovementSpeed();
		bCleared = true;
	}
	if (bCleared)
	{
		ForceNetUpdate();
	}
}

void AVormekCharacter::Revive(int32 Percent)
{
	if (!HasAuthority() || Vitals.Health >= 1)
	{
		return;
	}
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().ClearTimer(RespawnTimer);
	}
	const int64 P = std::clamp(Percent, 1, 100);
	Vitals.MaxHealth = std::max(GetMaxHp(), 1);
	Vitals.Health = int32(std::clamp<int64>(P * Vitals.MaxHealth / 100, 1, Vitals.MaxHealth));
	Tp.MaxHealth = std::max(GetMaxTp(), 1);
	Tp.Health = int32(std::clamp<int64>(P * Tp.MaxHealth / 100, 1, Tp.MaxHealth));
	ApplyMovementLock();
	OnRep_Vitals();
	ForceNetUpdate();
}

void AVormekCharacter::SetBaranaWindow(double StartsAt, double EndsAt, uint32 Mask, int32 SkillId)
{
	BaranaSkillId = AtLeastZero(SkillId);
	BaranaStartsAt = StartsAt;
	BaranaEndsAt = EndsAt;
	BaranaMask = Mask;
	ForceNetUpdate();
}

void AVormekCharacter::SetTanWindow(double StartsAt, double EndsAt, int32 HealPerTick)
{
	TanStartsAt = StartsAt;
	TanEndsAt = EndsAt;
	TanHealPerTick = AtLeastZero(HealPerTick);
	TanNextHealAt = TanHealPerTick > 0 ? StartsAt : 0.0;
	ForceNetUpdate();
}

void AVormekCharacter::SetDefenseBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent)
{
	DefenseBuffSkill = SkillId;
	DefenseBuffStartsAt = StartsAt;
	DefenseBuffEndsAt = EndsAt;
	DefenseBuffPercent = AtLeastZero(Percent);
	ForceNetUpdate();
}

void AVormekCharacter::SetRegenBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount)
{
	RegenBuffSkill = SkillId;
	RegenBuffStartsAt = StartsAt;
	RegenBuffEndsAt = EndsAt;
	RegenBuffAmount = AtLeastZero(Amount);
	ForceNetUpdate();
}

void AVormekCharacter::SetResistBuffWindow(
	int32 SkillId, double StartsAt, double EndsAt, int32 Fire, int32 Ice, int32 Lightning, int32 All)
{
	ResistBuffSkill = SkillId;
	ResistBuffStartsAt = StartsAt;
	ResistBuffEndsAt = EndsAt;
	ResistBuffFire = AtLeastZero(Fire);
	ResistBuffIce = AtLeastZero(Ice);
	ResistBuffLightning = AtLeastZero(Lightning);
	ResistBuffAll = AtLeastZero(All);
	ForceNetUpdate();
}

void AVormekCharacter::SetMaxHpBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent, int32 Flat)
{
	MaxHpBuffSkill = SkillId;
	MaxHpBuffStartsAt = StartsAt;
	MaxHpBuffEndsAt = EndsAt;
	MaxHpBuffPercent = AtLeastZero(Percent);
	MaxHpBuffFlat = AtLeastZero(Flat);
	RefreshMaxVitals();
}

void AVormekCharacter::SetMaxTpBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount)
{
	MaxTpBuffSkill = SkillId;
	MaxTpBuffStartsAt = StartsAt;
	MaxTpBuffEndsAt = EndsAt;
	MaxTpBuffAmount = AtLeastZero(Amount);
	RefreshMaxVitals();
}

void AVormekCharacter::SetTpCostBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent)
{
	TpCostBuffSkill = SkillId;
	TpCostBuffStartsAt = StartsAt;
	TpCostBuffEndsAt = EndsAt;
	TpCostBuffPercent = Capped(Percent, 90);
	ForceNetUpdate();
}

void AVormekCharacter::SetAttackSpeedBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount)
{
	AttackSpeedBuffSkill = SkillId;
	AttackSpeedBuffStartsAt = StartsAt;
	AttackSpeedBuffEndsAt = EndsAt;
	AttackSpeedBuffAmount = AtLeastZero(Amount);
	ForceNetUpdate();
}

void AVormekCharacter::SetAttackFlatBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount)
{
	AttackFlatBuffSkill = SkillId;
	AttackFlatBuffStartsAt = StartsAt;
	AttackFlatBuffEndsAt = EndsAt;
	AttackFlatBuffAmount = AtLeastZero(Amount);
	ForceNetUpdate();
}

void AVormekCharacter::SetTpRegenBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount)
{
	TpRegenBuffSkill = SkillId;
	TpRegenBuffStartsAt = StartsAt;
	TpRegenBuffEndsAt = EndsAt;
	TpRegenBuffAmount = AtLeastZero(Amount);
	ForceNetUpdate();
}

void AVormekCharacter::SetElemBuffWindow(
	int32 SkillId, double StartsAt, double EndsAt, int32 Fire, int32 Ice, int32 Lightning, int32 TpRegenCutPercent)
{
	ElemBuffSkill = SkillId;
	ElemBuffStartsAt = StartsAt;
	ElemBuffEndsAt = EndsAt;
	ElemBuffFirePercent = AtLeastZero(Fire);
	ElemBuffIcePercent = AtLeastZero(Ice);
	ElemBuffLightningPercent = AtLeastZero(Lightning);
	ElemBuffTpRegenCutPercent = Capped(TpRegenCutPercent, 90);
	ForceNetUpdate();
}

void AVormekCharacter::SetReflectBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent)
{
	ReflectBuffSkill = SkillId;
	ReflectBuffStartsAt = StartsAt;
	ReflectBuffEndsAt = EndsAt;
	ReflectBuffPercent = AtLeastZero(Percent);
	ForceNetUpdate();
}

void AVormekCharacter::SetAbsorbBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent)
{
	AbsorbBuffSkill = SkillId;
	AbsorbBuffStartsAt = StartsAt;
	AbsorbBuffEndsAt = EndsAt;
	AbsorbBuffPercent = Capped(Percent, 90);
	ForceNetUpdate();
}

void AVormekCharacter::SetBlockBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent)
{
	BlockBuffSkill = SkillId;
	BlockBuffStartsAt = StartsAt;
	BlockBuffEndsAt = EndsAt;
	BlockBuffPercent = Capped(Percent, 100);
	ForceNetUpdate();
}

void AVormekCharacter::SetEnergyShield(int32 SkillId, double StartsAt, int32 Hp)
{
	EnergyShieldSkill = SkillId;
	EnergyShieldStartsAt = StartsAt;
	EnergyShieldHp = AtLeastZero(Hp);
	ForceNetUpdate();
}

void AVormekCharacter::SetManaShield(int32 SkillId, double StartsAt, int32 Percent)
{
	ManaShieldSkill = SkillId;
	ManaShieldStartsAt = StartsAt;
	ManaShieldPercent = std::clamp(Percent, 0, 100);
	ForceNetUpdate();
}

void AVormekCharacter::SetNullifyShield(int32 SkillId, double StartsAt, int32 Charges)
{
	NullifyShieldSkill = SkillId;
	NullifyShieldStartsAt = StartsAt;
	NullifyHitCharges = AtLeastZero(Charges);
	ForceNetUpdate();
}

void AVormekCharacter::SetUtaBonus(int32 SkillId, double StartsAt, int32 Percent)
{
	UtaSkill = SkillId;
	UtaStartsAt = StartsAt;
	UtaBonusPercent = AtLeastZero(Percent);
	ForceNetUpdate();
}

void AVormekCharacter::SetInvulnWindow(double StartsAt, double EndsAt)
{
	InvulnStartsAt = StartsAt;
	InvulnEndsAt = EndsAt;
	ForceNetUpdate();
}

void AVormekCharacter::SetKatinWindow(double StartsAt, double EndsAt, int32 MuscleBonus, int32 HeartPenalty)
{
	KatinStartsAt = StartsAt;
	KatinEndsAt = EndsAt;
	KatinMuscleBonus = AtLeastZero(MuscleBonus);
	KatinHeartPenalty = AtLeastZero(HeartPenalty);
	RefreshMaxVitals();
}

void AVormekCharacter::SetAtmaratiWindow(double StartsAt, double EndsAt, int32 AttackBonus, int32 MaxHpCutPercent)
{
	AtmaratiStartsAt = StartsAt;
	AtmaratiEndsAt = EndsAt;
	AtmaratiAttackBonus = AtLeastZero(AttackBonus);
	AtmaratiMaxHpCutPercent = Capped(MaxHpCutPercent, 90);
	RefreshMaxVitals();
}

void AVormekCharacter::SetKarmanWindow(double StartsAt, double EndsAt, int32 DefensePercent, int32 SlowUnits,
	int32 AttackSpeedPenalty, int32 DamageCutPercent, int32 AbsorbPercent)
{
	KarmanStartsAt = StartsAt;
	KarmanEndsAt = EndsAt;
	KarmanDefensePercent = AtLeastZero(DefensePercent);
	KarmanSlowUnits = AtLeastZero(SlowUnits);
	KarmanAttackSpeedPenalty = AtLeastZero(AttackSpeedPenalty);
	KarmanDamageCutPercent = Capped(DamageCutPercent, 90);
	KarmanAbsorbPercent = Capped(AbsorbPercent, 90);
	UpdateMovementSpeed();
	ForceNetUpdate();
}

void AVormekCharacter::SetRamasWindow(double StartsAt, double EndsAt, int32 AttackSpeedBonus)
{
	RamasStartsAt = StartsAt;
	RamasEndsAt = EndsAt;
	RamasAttackSpeedBonus = AtLeastZero(AttackSpeedBonus);
	ApplyMovementLock();
	ForceNetUpdate();
}

void AVormekCharacter::SetStealthWindow(double StartsAt, double EndsAt, int32 SpeedPenalty)
{
	StealthStartsAt = StartsAt;
	StealthEndsAt = EndsAt;
	StealthSpeedPenalty = AtLeastZero(SpeedPenalty);
	UpdateMovementSpeed();
	ForceNetUpdate();
}

void AVormekCharacter::SetSeeInvisWindow(int32 SkillId, double StartsAt, double EndsAt)
{
	SeeInvisSkill = SkillId;
	SeeInvisStartsAt = StartsAt;
	SeeInvisEndsAt = EndsAt;
	ForceNetUpdate();
}

void AVormekCharacter::ResolveSupportSkill(const FVormekSkillCatalog& Catalog, int32 SkillId,
	const FVormekSkillLevelDef& Level, const FVormekItemDef* /*Weapon*/, AVormekCharacter* TargetPlayer)
{
	const FVormekSkillDef* Found = Catalog.FindSkill(SkillId);
	if (!Found)
	{
		return;
	}
	const FVormekSkillDef& Skill = *Found;
	const double Now = GetWorldSeconds();
	const int32 Learned = Skills.GetSkillLevel(SkillId);

	// Payment comes first: what follows happens even when no recipient is found.
	Tp.Health -= VormekCombat::ApplyPercentReduction(Level.Tp, GetTpCostReductionPercent(Now));
	if (Level.Hp > 0)
	{
		Vitals.Health = std::max(1, Vitals.Health - Level.Hp);
		OnRep_Vitals();
	}
	bool bCooldownSet = false;
	for (FVormekSkillCooldown& Cooldown : SkillCooldowns)
	{
		if (Cooldown.Id == SkillId)
		{
			Cooldown.ReadyAt = Now + Level.Cd * 0.001;
			bCooldownSet = true;
			break;
		}
	}
	if (!bCooldownSet)
	{
		SkillCooldowns.push_back({SkillId, Now + Level.Cd * 0.001});
	}

	const double Range = GetSkillRangeCm(SkillId);
	const bool bRevive = VormekSkills::IsReviveSkill(Skill);
	AVormekCharacter* P = this;
	if ((Skill.Target == 2 || Skill.Target == 8) && TargetPlayer && !TargetPlayer->IsActorBeingDestroyed() &&
		TargetPlayer != this && IsAlly(TargetPlayer, bRevive) &&
		(VormekSkills::IsSummonAllySkill(Skill) ||
			HorizontalDistance(TargetPlayer->GetActorLocation(), GetActorLocation()) <= std::max(Range, 3000.0) + 50.0))
	{
		P = TargetPlayer;
	}
	const double S = Now + Level.Apply * 0.001;
	const double PartyRadius = (Skill.Target == 5 && Level.Area > 0) ? Level.Area * 100.0 : std::max(Range, 2000.0);
	const auto End = [S](std::initializer_list<FEffectRow> Rows)
	{
		int32 Longest = 0;
		for (const FEffectRow& Row : Rows)
		{
			Longest = std::max(Longest, Row.DurationMs);
		}
		return S + Longest * 0.001;
	};
	const std::string& Name = Skill.Name;
	const bool bOther = P != this;
	const std::string Recipient = P->GetDisplayName();
	int32 N = 0;
	const auto Group = [&](const std::function<void(AVormekCharacter&)>& Visit)
	{
		N = ForEachAllyInRadius(*this, PartyRadius, Visit);
		P = nullptr;
	};
	const bool bGroup12 = Skill.Target == 12;
	std::string Message;

	if (Skill.bBarana)
	{
		uint32 Mask = 0;
		double Ends = S;
		for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
		{
			const FVormekEffectRow& Effect = Level.Effects[Row];
			if (Effect.Code == 2241)
			{
				Mask |= uint32(Effect.Value);
			}
			else if (Effect.Code == 2240 && Effect.Value == 4441)
			{
				Mask |= 1u << 24;
			}
			else
			{
				continue;
			}
			Ends = S + Level.GetDurationMs(Row) * 0.001;
		}
		P->SetBaranaWindow(S, Ends, Mask, SkillId);
		UE_LOG(LogTemp, Display,
			"Vormek skills: character %lld cast %d (%s) lv%d -> recipient %lld mask=0x%X [%.2f..%.2f]",
			(long long)CharacterId, SkillId, Name, Learned, (long long)P->CharacterId, Mask, S, Ends);
		Message = bOther ? Printf("%s: protecao em %s", Name, Recipient) : Printf("%s: protecao pessoal", Name);
	}
	else if (VormekSkills::IsHealOverTimeSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 3080, 0);
		const int32 Heal = VormekSkills::GetHealPerTick(Level);
		P->SetTanWindow(S, End({Row}), Heal);
		UE_LOG(LogTemp, Display, "Vormek skills: character %lld cast TAN lv%d -> recipient %lld heal=%d/s [%.2f..%.2f]",
			(long long)CharacterId, Learned, (long long)P->CharacterId, P->TanHealPerTick, P->TanStartsAt,
			P->TanEndsAt);
		Message = bOther ? Printf("TAN em %s: %d HP/s", Recipient, P->TanHealPerTick)
						 : Printf("TAN: recuperando %d HP/s", P->TanHealPerTick);
	}
	else if (VormekSkills::IsInstantHealSkill(Skill))
	{
		const int32 Amount = VormekSkills::GetInstantHealAmount(Level);
		const auto Heal = [Amount](AVormekCharacter& Ally)
		{
			const int32 Applied = std::min(Amount, std::max(Ally.Vitals.MaxHealth - Ally.Vitals.Health, 0));
			if (Applied > 0)
			{
				HealVitals(Ally.Vitals, Applied);
				Ally.OnRep_Vitals();
				Ally.ForceNetUpdate();
			}
			return Applied;
		};
		if (Skill.Target == 5)
		{
			Group([&](AVormekCharacter& Ally) { Heal(Ally); });
			UE_LOG(LogTemp, Display,
				"Vormek skills: character %lld cast %s (%d) lv%d -> party AoE heal=%d count=%d radius=%.0f",
				(long long)CharacterId, Name, SkillId, Learned, Amount, N, PartyRadius);
			Message = Printf("%s: +%d HP em grupo (%d)", Name, Amount, N);
		}
		else
		{
			const int32 Applied = Heal(*P);
			UE_LOG(LogTemp, Display,
				"Vormek skills: character %lld cast %s (%d) lv%d -> recipient %lld heal=%d (applied=%d)",
				(long long)CharacterId, Name, SkillId, Learned, (long long)P->CharacterId, Amount, Applied);
			Message =
				bOther ? Printf("%s em %s: +%d HP", Name, Recipient, Applied) : Printf("%s: +%d HP", Name, Applied);
		}
	}
	else if (VormekSkills::IsDefenseBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 4330, 1);
		const auto Apply = [&](AVormekCharacter& Ally)
		{
			Ally.SetDefenseBuffWindow(SkillId, S, End({Row}), Row.Value);
		};
		if (bGroup12)
		{
			Group(Apply);
			Message = Printf("%s: defesa +%d%% em grupo (%d)", Name, Row.Value, N);
		}
		else
		{
			Apply(*P);
			Message = Printf("%s: defesa +%d%%", Name, Row.Value);
		}
	}
	else if (VormekSkills::IsRegenBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 4410, 0);
		const auto Apply = [&](AVormekCharacter& Ally)
		{
			Ally.SetRegenBuffWindow(SkillId, S, End({Row}), Row.Value);
		};
		if (bGroup12)
		{
			Group(Apply);
			Message = Printf("%s: regeneracao +%d em grupo (%d)", Name, Row.Value, N);
		}
		else
		{
			Apply(*P);
			Message = bOther ? Printf("%s em %s: regeneracao +%d", Name, Recipient, Row.Value)
							 : Printf("%s: regeneracao +%d", Name, Row.Value);
		}
	}
	else if (VormekSkills::IsSpeedBuffSkill(Skill) && bGroup12)
	{
		const FEffectRow Row = FindRow(Level, 4440, -1);
		Group([&](AVormekCharacter& Ally) { Ally.ApplySpeedBuff(Row.Value, Row.DurationMs, SkillId); });
		Message = Printf("%s: velocidade em grupo (%d)", Name, N);
	}
	else if (VormekSkills::IsPurifySkill(Skill))
	{
		uint32 Mask = 0;
		for (const FVormekEffectRow& Effect : Level.Effects)
		{
			if (Effect.Code == 3090 && Effect.Value > 0)
			{
				Mask |= uint32(Effect.Value);
			}
		}
		Group([Mask](AVormekCharacter& Ally) { Ally.PurifyStatuses(Mask); });
		Message = Printf("%s: purificou aliados (%d)", Name, N);
	}
	else if (VormekSkills::IsResistBuffSkill(Skill))
	{
		const FEffectRow Fire = FindRow(Level, 4150, 0);
		const FEffectRow Ice = FindRow(Level, 4160, 0);
		const FEffectRow Lightning = FindRow(Level, 4170, 0);
		const FEffectRow All = FindRow(Level, 4240, 0);
		const double Ends = End({Fire, Ice, Lightning, All});
		const auto Apply = [&](AVormekCharacter& Ally)
		{
			Ally.SetResistBuffWindow(SkillId, S, Ends, Fire.Value, Ice.Value, Lightning.Value, All.Value);
		};
		if (bGroup12)
		{
			Group(Apply);
			Message = Printf("%s: resistencias em grupo (%d)", Name, N);
		}
		else
		{
			Apply(*P);
			Message = bOther ? Printf("%s em %s: resistencia elemental", Name, Recipient)
							 : Printf("%s: resistencia elemental ativa", Name);
		}
	}
	else if (VormekSkills::IsMaxHpBuffSkill(Skill))
	{
		const FEffectRow Percent = FindRow(Level, 4402, 0);
		const FEffectRow Flat = FindRow(Level, 4400, 0);
		const double Ends = End({Percent, Flat});
		Group([&](AVormekCharacter& Ally) { Ally.SetMaxHpBuffWindow(SkillId, S, Ends, Percent.Value, Flat.Value); });
		Message = Printf("%s: vida maxima em grupo (%d)", Name, N);
	}
	else if (VormekSkills::IsTpCostBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 3190, 0);
		Group([&](AVormekCharacter& Ally) { Ally.SetTpCostBuffWindow(SkillId, S, End({Row}), Row.Value); });
		Message = Printf("%s: -%d%% custo de TP em grupo (%d)", Name, Row.Value, N);
	}
	else if (VormekSkills::IsAttackSpeedBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 4450, 0);
		const auto Apply = [&](AVormekCharacter& Ally)
		{
			Ally.SetAttackSpeedBuffWindow(SkillId, S, End({Row}), Row.Value);
		};
		if (bGroup12)
		{
			Group(Apply);
			Message = Printf("%s: velocidade de ataque +%d em grupo (%d)", Name, Row.Value, N);
		}
		else
		{
			Apply(*P);
			Message = bOther ? Printf("%s em %s: velocidade de ataque +%d", Name, Recipient, Row.Value)
							 : Printf("%s: velocidade de ataque +%d", Name, Row.Value);
		}
	}
	else if (VormekSkills::IsTpRecoverySkill(Skill))
	{
		int64 Total = 0;
		for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
		{
			if (Level.Effects[Row].Code == 3085 && Level.GetDurationMs(Row) < 1 && Level.GetFunction(Row) == 0)
			{
				Total += Level.Effects[Row].Value;
			}
		}
		const int32 Before = Tp.Health;
		if (Total >= 0)
		{
			Tp.Health = int32(std::min<int64>(Tp.MaxHealth, int64(Tp.Health) + Total));
		}
		P = this;
		Message = Printf("%s: +%d TP", Name, std::max(Tp.Health - Before, 0));
	}
	else if (VormekSkills::IsTpRegenBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 3085, 0);
		P->SetTpRegenBuffWindow(SkillId, S, End({Row}), Row.Value);
		Message = bOther ? Printf("%s em %s: regeneracao de TP +%d", Name, Recipient, Row.Value)
						 : Printf("%s: regeneracao de TP +%d", Name, Row.Value);
	}
	else if (VormekSkills::IsAttackFlatBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 4270, 0);
		Group([&](AVormekCharacter& Ally) { Ally.SetAttackFlatBuffWindow(SkillId, S, End({Row}), Row.Value); });
		Message = Printf("%s: ataque +%d em grupo (%d)", Name, Row.Value, N);
	}
	else if (VormekSkills::IsElemBuffSkill(Skill))
	{
		const FEffectRow Fire = FindRow(Level, 4110, 1);
		const FEffectRow Ice = FindRow(Level, 4120, 1);
		const FEffectRow Lightning = FindRow(Level, 4130, 1);
		const FEffectRow Cut = FindRow(Level, 4431, 1);
		SetElemBuffWindow(
			SkillId, S, End({Fire, Ice, Lightning, Cut}), Fire.Value, Ice.Value, Lightning.Value, Cut.Value);
		P = this;
		Message = Printf("%s: ataque elemental +%d%%", Name, std::max({Fire.Value, Ice.Value, Lightning.Value}));
	}
	else if (VormekSkills::IsReflectBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 3120, 1);
		P->SetReflectBuffWindow(SkillId, S, End({Row}), Row.Value);
		Message = bOther ? Printf("%s em %s: reflete %d%% do dano", Name, Recipient, Row.Value)
						 : Printf("%s: reflete %d%% do dano", Name, Row.Value);
	}
	else if (VormekSkills::IsAbsorbBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 3130, 0);
		SetAbsorbBuffWindow(SkillId, S, End({Row}), Row.Value);
		P = this;
		Message = Printf("%s: absorve %d%% do dano", Name, Row.Value);
	}
	else if (VormekSkills::IsBlockBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 2520, 0);
		Group([&](AVormekCharacter& Ally) { Ally.SetBlockBuffWindow(SkillId, S, End({Row}), Row.Value); });
		Message = Printf("%s: bloqueio +%d%% em grupo (%d)", Name, Row.Value, N);
	}
	else if (VormekSkills::IsEnergyShieldSkill(Skill))
	{
		int64 Sum = 0;
		for (const FVormekEffectRow& Effect : Level.Effects)
		{
			if (Effect.Code == 2500 && Effect.Value >= 1)
			{
				Sum += Effect.Value;
			}
		}
		SetEnergyShield(SkillId, S, int32(std::min<int64>(Sum, INT32_MAX)));
		P = this;
		Message = Printf("%s: escudo %d HP", Name, EnergyShieldHp);
	}
	else if (VormekSkills::IsManaShieldSkill(Skill))
	{
		SetManaShield(SkillId, S, LargestPositiveValue(Level, 2530));
		P = this;
		Message = Printf("%s: %d%% do dano drenado do TP", Name, ManaShieldPercent);
	}
	else if (VormekSkills::IsNullifyShieldSkill(Skill))
	{
		if (Skill.Target == 5)
		{
			Group([&](AVormekCharacter& Ally) { Ally.SetNullifyShield(SkillId, S, 1); });
			Message = Printf("%s: 1 ataque anulado em grupo (%d)", Name, N);
		}
		else
		{
			SetNullifyShield(SkillId, S, 1);
			P = this;
			Message = Printf("%s: proximo ataque anulado", Name);
		}
	}
	else if (VormekSkills::IsInvulnSkill(Skill))
	{
		const FEffectRow Guard = FindRow(Level, 2230, 0);
		const FEffectRow Regen = FindRow(Level, 4410, 0);
		const double Ends = End({Guard, Regen});
		SetInvulnWindow(S, Ends);
		if (Regen.Value > 0)
		{
			SetRegenBuffWindow(3313, S, Ends, Regen.Value);
		}
		P = this;
		Message = Printf("%s: invulneravel", Name);
	}
	else if (VormekSkills::IsKatinSkill(Skill))
	{
		const FEffectRow Heart = FindRow(Level, 4221, 0);
		const FEffectRow Muscle = FindRow(Level, 4200, 0);
		SetKatinWindow(S, End({Heart, Muscle}), Muscle.Value, Heart.Value);
		P = this;
		Message = Printf("%s: Musculo +%d / Coracao -%d", Name, Muscle.Value, Heart.Value);
	}
	else if (VormekSkills::IsAtmaratiSkill(Skill))
	{
		const FEffectRow Attack = FindRow(Level, 4102, 0);
		const FEffectRow Cut = FindRow(Level, 4403, 0);
		SetAtmaratiWindow(S, End({Attack, Cut}), Attack.Value, Cut.Value);
		P = this;
		Message = Printf("%s: ataque +%d / HP -%d%%", Name, Attack.Value, AtmaratiMaxHpCutPercent);
	}
	else if (VormekSkills::IsKarmanSkill(Skill))
	{
		const FEffectRow Defense = FindRow(Level, 4330, 1);
		const FEffectRow Slow = FindRow(Level, 4441, 0);
		const FEffectRow Penalty = FindRow(Level, 4451, 0);
		const FEffectRow Cut = FindRow(Level, 5, 0);
		const FEffectRow Absorb = FindRow(Level, 3130, 0);
		SetKarmanWindow(S, End({Defense, Slow, Penalty, Cut, Absorb}), Defense.Value, Slow.Value, Penalty.Value,
			Cut.Value, Absorb.Value);
		P = this;
		Message = Printf("%s: defesa +%d%%, absorcao +%d%%", Name, Defense.Value, Absorb.Value);
	}
	else if (VormekSkills::IsRamasSkill(Skill))
	{
		const FEffectRow Speed = FindRow(Level, 4450, 0);
		const FEffectRow Hold = FindRow(Level, 2005, 0);
		SetRamasWindow(S, End({Speed, Hold}), Speed.Value);
		P = this;
		Message = Printf("%s: velocidade de ataque +%d (imovel)", Name, Speed.Value);
	}
	else if (VormekSkills::IsSummonAllySkill(Skill))
	{
		if (P == this)
		{
			Message = "Selecione um aliado do grupo na mesma zona";
		}
		else
		{
			const FVector Destination = GetActorLocation() + GetActorForwardVector() * 120.0;
			P->TeleportTo(Destination, P->GetActorRotation());
			P->ForceNetUpdate();
			Message = Printf("%s: %s invocado", Name, Recipient);
		}
	}
	else if (VormekSkills::IsStealthSkill(Skill))
	{
		const FEffectRow Hide = FindRow(Level, 1060, 0);
		const FEffectRow Penalty = FindRow(Level, 4442, 0);
		SetStealthWindow(S, End({Hide, Penalty}), Penalty.Value);
		P = this;
		Message = Printf("%s: invisivel", Name);
	}
	else if (VormekSkills::IsSeeInvisSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 1065, 0);
		Group([&](AVormekCharacter& Ally) { Ally.SetSeeInvisWindow(SkillId, S, End({Row})); });
		Message = Printf("%s: visao verdadeira em grupo (%d)", Name, N);
	}
	else if (VormekSkills::IsMaxTpBuffSkill(Skill))
	{
		const FEffectRow Row = FindRow(Level, 4420, 0);
		SetMaxTpBuffWindow(SkillId, S, End({Row}), Row.Value);
		P = this;
		Message = Printf("%s: TP maximo +%d", Name, MaxTpBuffAmount);
	}
	else if (VormekSkills::IsUtaSkill(Skill))
	{
		SetUtaBonus(SkillId, S, LargestPositiveValue(Level, 4550, 1));
		P = this;
		Message = Printf("%s: proximo ataque +%d%%", Name, UtaBonusPercent);
	}
	else if (bRevive)
	{
		const int32 Percent = LargestPositiveValue(Level, 3110);
		if (P == this || P->Vitals.Health >= 1)
		{
			Message = "Selecione um aliado caido do grupo";
		}
		else
		{
			P->Revive(Percent);
			P->ClientShowMessage(Printf("Ressuscitado por %s (%d%%)", GetDisplayName(), Percent));
			Message = Printf("%s: %s ressuscitado (%d%%)", Name, Recipient, Percent);
		}
	}

	if (!Message.empty())
	{
		ClientShowMessage(Message);
	}
	SkillTarget = nullptr;
	SkillPlayerTarget = P;
	SkillCast = FIntVector(SkillCast.X + 1, SkillId, Learned);
	OnRep_SkillCast();
	RecordLastCast(SkillId, nullptr, Now);
	ForceNetUpdate();
}
