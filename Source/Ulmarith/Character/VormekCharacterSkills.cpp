// The character's skills: learning, casting and the cooldowns it reads.
#include "Character/VormekCharacter.h"

#include "Combat/VormekAccuracy.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDamage.h"
#include "Combat/VormekSkillDefense.h"
#include "Core/Format.h"
#include "Skills/VormekSkillCasting.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekStrictJson.h"
#include "Framework/VormekTribes.h"
#include "Items/VormekInventory.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItemState.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"

#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Json/JsonObject.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

// Finds when a skill may be used again, and around that lookup runs learning and casting. A cast
// starts in UseSkill on the player's side, which picks a target or queues an approach, then goes
// to ServerCastSkill or ServerCastSupportSkill, where the server repeats the checks before it
// resolves anything. Cooldowns are absolute world times, one entry per skill, and a skill with no
// entry reads as 0, which means ready. The last cast fields carry combo history from one cast to
// the next, so a cast must read them before it records itself.
double AVormekCharacter::GetSkillReadyAt(int32 SkillId) const
{
	for (const FVormekSkillCooldown& Cooldown : SkillCooldowns)
	{
		if (Cooldown.Id == SkillId)
		{
			return Cooldown.ReadyAt;
		}
	}
	return 0.0;
}

// The rules sit in TryLearnSkill, which fills Message with the reason when it refuses. Only after
// it succeeds are the derived stats, the save and the replication touched.
void AVormekCharacter::ServerLearnSkill_Implementation(int32 SkillId)
{
	if (!HasAuthority())
	{
		return;
	}
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	std::string Message;
	if (!Skills.TryLearnSkill(Catalog, ClassId, Level, SkillId, Message, Job, &VormekSkillJobs::GetSkillJobCatalog()))
	{
		ClientShowMessage(Message);
		return;
	}
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	if (Skill && Skill->bPassive)
	{
		// A passive bonus applies at once: maxima and speed.
		RefreshMaxVitals();
		UpdateMovementSpeed();
	}
	// The level is read after TryLearnSkill has raised it, so the player sees the new level.
	ClientShowMessage(Printf("%s nivel %d", Skill ? Skill->Name : std::string(), Skills.GetSkillLevel(SkillId)));
	RequestCharacterSave();
	ForceNetUpdate();
}

namespace
{
constexpr int32 EquipmentContainer = int32(EVormekItemContainer::Equipment);
constexpr int32 WeaponPlace = int32(EVormekEquipSlot::Weapon);

// Returns null with bare hands. Callers turn that into weapon flags of 0 before asking
// IsWeaponAllowed.
const FVormekItemDef* FindWornWeapon(const AVormekCharacter& Character)
{
	for (const FVormekInventorySlot& Slot : Character.GetInventorySlots())
	{
		if (Slot.Container == EquipmentContainer && Slot.Slot == WeaponPlace)
		{
			return VormekItems::GetItemCatalog().FindItem(Slot.ItemId);
		}
	}
	return nullptr;
}

// Height is ignored, so a slope or step does not lengthen the distance. The result is squared, and
// callers must compare it with a squared range: 3000 cm becomes 9000000.
double HorizontalDistanceSquared(const FVector& A, const FVector& B)
{
	const double X = A.X - B.X;
	const double Y = A.Y - B.Y;
	return X * X + Y * Y;
}

// Health below 1 counts as dead, and an actor already being destroyed is refused even if its
// health is still positive.
bool IsCastTarget(const AVormekMonster* Monster)
{
	return Monster && !Monster->IsActorBeingDestroyed() && Monster->Vitals.Health >= 1;
}

// Overwrites an existing entry instead of adding a second one. GetSkillReadyAt stops at the first
// match, so a duplicate would leave it reading the old time.
void SetCooldown(std::vector<FVormekSkillCooldown>& Cooldowns, int32 SkillId, double ReadyAt)
{
	for (FVormekSkillCooldown& Cooldown : Cooldowns)
	{
		if (Cooldown.Id == SkillId)
		{
			Cooldown.ReadyAt = ReadyAt;
			return;
		}
	}
	Cooldowns.push_back({SkillId, ReadyAt});
}
} // namespace

// A skill that is unknown, not learned or beyond its level table falls back to 250 cm, which
// callers treat as melee because it is under their 251 cm threshold.
double AVormekCharacter::GetSkillRangeCm(int32 SkillId) const
{
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	const int32 Learned = Skills.GetSkillLevel(SkillId);
	if (!Skill || Learned < 1 || Learned > int32(Skill->Levels.size()))
	{
		return 250.0;
	}
	// Levels count from 1 and the table from 0, so level 1 reads index 0. The check above keeps
	// the index inside the table.
	const FVormekSkillLevelDef& Row = Skill->Levels[size_t(Learned - 1)];
	double Range = VormekSkills::GetLevelRangeCm(Row, GetWeaponRange());
	// Only rows with a range of 7 or more are lengthened by the passive, at 100 cm a point. A
	// passive sum of 2 adds 200 cm, and a negative sum adds nothing.
	if (Row.Range >= 7)
	{
		Range += std::max(0, Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 3160, 0)) * 100.0;
	}
	return Range;
}

// Stores what the next damage cast reads as its combo history. The level is the one learned at
// this moment, so learning the skill further does not change the record.
void AVormekCharacter::RecordLastCast(int32 SkillId, AActor* Target, double Time)
{
	LastCastSkill = SkillId;
	LastCastLevel = Skills.GetSkillLevel(SkillId);
	LastCastTarget = Target;
	LastCastTime = Time;
}

// Turns yaw only and leaves pitch and roll as they are. An offset of (0, 100) gives atan2 = 90
// degrees.
void AVormekCharacter::FaceTarget(AActor* Target)
{
	if (!Target || Target == this)
	{
		return;
	}
	// A monster stands where its replicated leg puts it now, whatever its actor shows this frame.
	const AVormekMonster* Monster = Cast<AVormekMonster>(Target);
	const FVector Where =
		Monster ? Monster->Leg.GetPositionAt(GetServerWorldSeconds(this)) : Target->GetActorLocation();
	const FVector Offset = Where - GetActorLocation();
	// When both stand on the same spot there is no direction to take, so the current rotation is
	// kept instead of snapping to yaw 0.
	if (std::abs(Offset.X) < 0.0001 && std::abs(Offset.Y) < 0.0001)
	{
		return;
	}
	FRotator Rotation = GetActorRotation();
	Rotation.Yaw = FMath::RadiansToDegrees(std::atan2(Offset.Y, Offset.X));
	SetActorRotation(Rotation);
}

// Out of range values are clamped, not refused: an amount of 35 becomes 20, and 500 ms becomes a
// full second. The end time and the timer use the same Seconds value, so they agree.
void AVormekCharacter::ApplySpeedBuff(int32 Amount, int32 DurationMs, int32 SkillId)
{
	UWorld* World = GetWorld();
	SpeedBuffSkill = SkillId;
	SpeedBuff = uint8(std::clamp(Amount, 1, 20));
	const float Seconds = float(std::max(DurationMs, 1000)) / 1000.0f;
	SpeedBuffEndsAt = GetWorldSeconds() + Seconds;
	OnRep_SpeedBuff();
	if (World)
	{
		// The callback holds a weak pointer, so it does nothing if the character is gone when the
		// timer fires.
		TWeakObjectPtr<AVormekCharacter> Weak(this);
		World->GetTimerManager().SetTimerForObject(
			SpeedBuffTimer, this,
			[Weak]
			{
				if (AVormekCharacter* Character = Weak.Get())
				{
					Character->SpeedBuff = 0;
					Character->SpeedBuffSkill = 0;
					Character->SpeedBuffEndsAt = 0.0;
					Character->OnRep_SpeedBuff();
					Character->ForceNetUpdate();
				}
			},
			Seconds, false);
	}
	ForceNetUpdate();
}

// Hands out the prepared bonus once. Before its start time it returns 0 and leaves the bonus
// stored; from then on the first call clears it and returns the percentage.
int32 AVormekCharacter::ConsumeUtaBonus(double Time)
{
	if (UtaBonusPercent <= 0 || Time < UtaStartsAt)
	{
		return 0;
	}
	const int32 Bonus = UtaBonusPercent;
	UtaSkill = 0;
	UtaStartsAt = 0.0;
	UtaBonusPercent = 0;
	ForceNetUpdate();
	return Bonus;
}

// Decides on the player's side how a skill is sent. Speed and support skills go out at once, a
// long range skill may first be queued for the approach, and a melee skill is sent together with
// an attack request.
void AVormekCharacter::UseSkill(int32 SkillId)
{
	if (Vitals.Health < 1)
	{
		return;
	}
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	// These skills need no monster, so they leave before target selection and do not disturb the
	// current target.
	if (Skill && (VormekSkills::IsSpeedBuffSkill(*Skill) || VormekSkills::IsImplementedSupportSkill(*Skill)))
	{
		if (VormekSkills::IsImplementedSupportSkill(*Skill))
		{
			// Aimed at the player the local player last clicked (a heal, a revive).
			ServerCastSupportSkill(
				SkillId, (Skill->Target == 2 || Skill->Target == 8) ? SelectedPlayer.Get() : nullptr);
		}
		else
		{
			ServerCastSkill(SkillId, nullptr);
		}
		return;
	}
	// A missing or dead selection is replaced through CycleTarget. The check is repeated
	// afterwards because that search may find nothing.
	if (!IsCastTarget(SelectedTarget.Get()))
	{
		CycleTarget();
	}
	AVormekMonster* Target = SelectedTarget.Get();
	if (!IsCastTarget(Target))
	{
		ClientShowMessage_Implementation("Nenhum alvo por perto");
		return;
	}
	CancelClickToMove();
	const double Range = GetSkillRangeCm(SkillId);
	// The fallback and melee range of 250 cm falls below this threshold; anything above 251 cm is
	// handled as a ranged skill.
	if (Range > 251.0)
	{
		// With a short weapon, a ranged skill drops the current attack target, since attacking it
		// would need the character much closer than the skill does.
		if (AttackTarget.IsValid() && GetAttackReachCm() <= 251.0)
		{
			ServerSetAttackTarget(nullptr);
		}
		if (HorizontalDistanceSquared(Target->Leg.GetPositionAt(GetServerWorldSeconds(this)), GetActorLocation()) >
			Range * Range)
		{
			// The approach step walks in and sends the cast.
			PendingSkillId = SkillId;
			PendingSkillTarget = Target;
			PendingSkillRange = Range;
			return;
		}
		PendingSkillId = 0;
		PendingSkillTarget = nullptr;
		FaceTarget(Target);
	}
	else
	{
		bAttackRequested = true;
		PendingSkillId = 0;
		PendingSkillTarget = nullptr;
		PendingSkillRange = GetAttackReachCm();
	}
	ServerCastSkill(SkillId, Target);
}

// Resolves a cast with server state. On the monster path the refusals come before PayAndPublish,
// so a refused cast costs no TP and starts no cooldown. After payment the skill either applies
// states only or runs the hit loop, then publishes the result.
void AVormekCharacter::ServerCastSkill_Implementation(int32 SkillId, AVormekMonster* Target)
{
	const double Now = GetWorldSeconds();
	if (!HasAuthority() || Vitals.Health < 1 || StunEndsAt > Now)
	{
		return;
	}
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	// Computed once and used by both the check and the charge, so the price that was checked is
	// the price that is paid.
	const int32 TpCut = GetTpCostReductionPercent(Now);
	const FVormekSkillLevelDef* LevelRow = nullptr;
	std::string Message;
	if (!VormekSkills::CheckSkillUse(Catalog, Skills, SkillId, Tp.Health, Now, GetSkillReadyAt(SkillId), LevelRow,
			Message, TpCut, Vitals.Health))
	{
		ClientShowMessage(Message);
		return;
	}
	// Both dereferences rely on CheckSkillUse having succeeded and set LevelRow; keep them below
	// that check.
	const FVormekSkillDef& Skill = *Catalog.FindSkill(SkillId);
	const FVormekSkillLevelDef& Row = *LevelRow;
	const int32 Learned = Skills.GetSkillLevel(SkillId);
	const FVormekItemDef* Weapon = FindWornWeapon(*this);
	const int32 WeaponFlags = Weapon ? Weapon->LegacyType : 0;
	if (!VormekSkills::IsWeaponAllowed(Skill.Weapon, WeaponFlags))
	{
		ClientShowMessage("Arma incompatível com esta skill");
		UE_LOG(LogTemp, Display,
			"Vormek skills: rejected skill %d, required weapon %d, equipped flags %d (TP unchanged %d)", SkillId,
			Skill.Weapon, WeaponFlags, Tp.Health);
		return;
	}
	if (VormekSkills::IsImplementedSupportSkill(Skill))
	{
		ResolveSupportSkill(Catalog, SkillId, Row, Weapon, nullptr);
		return;
	}
	// Shared payment step for self casts and monster casts. A null CastTarget skips the combat
	// side: stealth stays, the next automatic attack is not delayed and the old skill targets are
	// cleared.
	const auto PayAndPublish = [&](AVormekMonster* CastTarget)
	{
		Tp.Health -= VormekCombat::ApplyPercentReduction(Row.Tp, TpCut);
		if (CastTarget && IsStealthed(Now))
		{
			StealthStartsAt = StealthEndsAt = 0.0;
			StealthSpeedPenalty = 0;
			UpdateMovementSpeed();
		}
		if (Row.Hp > 0)
		{
			// The health cost cannot kill the caster: 30 health with a cost of 50 leaves 1.
			Vitals.Health = std::max(1, Vitals.Health - Row.Hp);
		}
		// Cd is in milliseconds, so 1500 makes the skill ready 1.5 seconds after Now.
		SetCooldown(SkillCooldowns, SkillId, Now + Row.Cd * 0.001);
		if (CastTarget)
		{
			// A cast on a monster pushes the next automatic attack back by a full interval, so
			// both do not land together.
			NextAutoAttackAt = Now + GetAttackInterval(Now);
			SkillTarget = CastTarget;
			EnterCombatStance();
		}
		else
		{
			SkillTarget = nullptr;
			SkillPlayerTarget = nullptr;
		}
		// The counter in X makes two casts of the same skill at the same level differ, so the
		// repeat still shows up as a change.
		SkillCast = FIntVector(SkillCast.X + 1, SkillId, Learned);
		OnRep_SkillCast();
	};

	if (VormekSkills::IsSpeedBuffSkill(Skill))
	{
		PayAndPublish(nullptr);
		for (size_t Index = 0; Index < Row.Effects.size(); ++Index)
		{
			if (Row.Effects[Index].Code == 4440)
			{
				// An effect without its own duration entry lasts 60 seconds.
				const int32 Duration = Index < Row.DurationsMs.size() ? Row.DurationsMs[Index] : 60000;
				ApplySpeedBuff(Row.Effects[Index].Value, Duration, SkillId);
			}
		}
		ClientShowMessage(Printf("%s: velocidade aumentada", Skill.Name));
		RecordLastCast(SkillId, nullptr, Now);
		UE_LOG(LogTemp, Display, "Vormek skills: character %lld cast %d on itself (speed %d)", (long long)CharacterId,
			SkillId, int32(SpeedBuff));
		ForceNetUpdate();
		return;
	}

	const FVector Here = GetActorLocation();
	const double ServerNow = GetServerWorldSeconds(this);
	// Coarse cut at 3000 cm, made before the ratings and defense lookups. The exact range of the
	// skill is tested further down.
	if (!IsCastTarget(Target) || !IsCombatReady() ||
		HorizontalDistanceSquared(Target->Leg.GetPositionAt(ServerNow), Here) > 9000000.0)
	{
		ClientShowMessage("Selecione um alvo (E)");
		return;
	}
	// Skills judged for accuracy need ratings from both sides. If either is missing the cast is
	// refused here, while it is still free.
	const bool bJudged = VormekSkills::RequiresAccuracyJudgment(SkillId);
	FVormekCombatRatings CasterRatings;
	FVormekCombatRatings MonsterRatings;
	if (bJudged && (!GetCombatRatings(CasterRatings) || !Target->GetCombatRatings(MonsterRatings)))
	{
		ClientShowMessage("Skill indisponivel: perfil de precisao/esquiva ausente");
		return;
	}
	// At learned level 6 or more, a caster or target at level 201 is refused, while level 200
	// passes. Lower learned levels skip this limit.
	if (SkillId == 3245 && Learned >= 6 && (Level > 200 || Target->Level > 200))
	{
		ClientShowMessage("Skill indisponivel: resistencia original fora da tabela");
		return;
	}
	const bool bDefenseSkill = VormekSkills::IsSkillDefenseSkill(SkillId);
	FVormekMonsterDefense Defense;
	if (bDefenseSkill &&
		!VormekSkillDefense::GetSkillDefenseTable().GetMonsterDefense(Target->MonsterId, Level, Target->Level, Defense))
	{
		ClientShowMessage("Skill indisponível para este alvo");
		UE_LOG(LogTemp, Warning, "Vormek skills: %d defense unavailable for monster %d, TP unchanged %d", SkillId,
			Target->MonsterId, Tp.Health);
		return;
	}
	const double Range = GetSkillRangeCm(SkillId);
	// Tells whether the cast also makes the monster the attack target. A 250 cm skill does; a 900
	// cm skill does only when the weapon itself reaches past 251 cm.
	const bool bMeleeOrLongWeapon = Range <= 251.0 || GetAttackReachCm() > 251.0;
	// Allows 50 cm beyond the range UseSkill tested, so a small difference between the positions
	// on the two sides does not refuse the cast.
	const double Reach = Range + 50.0;
	if (HorizontalDistanceSquared(Target->Leg.GetPositionAt(ServerNow), Here) > Reach * Reach)
	{
		// The cast fails unpaid, but the monster still becomes the attack target for melee skills
		// and long weapons.
		if (bMeleeOrLongWeapon)
		{
			AttackTarget = Target;
		}
		ClientShowMessage("Longe demais: chegue mais perto");
		return;
	}
	if (bMeleeOrLongWeapon)
	{
		AttackTarget = Target;
	}
	else if (AttackTarget.Get() == Target)
	{
		AttackTarget = nullptr;
	}
	if (Skill.Target != 1)
	{
		FaceTarget(Target);
	}
	// From here on the cast is paid for, even if each hit misses or the target resists.
	PayAndPublish(Target);

	if (!VormekSkills::IsDamageSkill(Skill))
	{
		// Zero kept states means the target resisted. Such a cast is not recorded, so it does not
		// count as a combo step.
		const int32 Kept = Target->ApplySkillStatuses(SkillId, Row, this);
		if (Kept < 1)
		{
			ClientShowMessage(Printf("%s: o alvo resistiu", Skill.Name));
		}
		else
		{
			RecordLastCast(SkillId, Target, Now);
			ClientShowMessage(Printf("%s: efeito aplicado", Skill.Name));
		}
		UE_LOG(LogTemp, Display, "Vormek skills: character %lld cast %d, %d states", (long long)CharacterId, SkillId,
			Kept);
		ForceNetUpdate();
		return;
	}

	const int32 Hits = VormekSkills::GetHitCount(Row);
	const FVormekSkillLevelDef LevelCopy = Row;
	if (SkillId == 3109)
	{
		UE_LOG(LogTemp, Display, "Vormek skills: IRIN target %d, prepared armor %d, physical immune %d",
			Target->MonsterId, Defense.Armor, int32(Defense.bPhysicalImmune));
	}
	// Taken once before the loop and applied to each landed hit. States-only skills have already
	// returned, so they do not use the bonus up.
	const int32 Uta = ConsumeUtaBonus(Now);
	// Describes the previous cast. It must be filled before RecordLastCast runs below, or the
	// skill would see itself as its own predecessor.
	FVormekComboHistory History;
	History.LastSkillId = LastCastSkill;
	History.LastLevel = LastCastLevel;
	History.SecondsSinceLastCast = Now - LastCastTime;
	History.bSameTarget = LastCastTarget.Get() == Target;
	int32 Attempts = 0;
	int32 Misses = 0;
	int32 Landed = 0;
	int64 Total = 0;
	int32 Healed = 0;
	bool bCritical = false;
	bool bKilled = false;
	const int32 InitialTargetDodge = MonsterRatings.DR;
	// A kill ends the loop, so Attempts can be lower than Hits.
	for (int32 Hit = 0; Hit < Hits && !bKilled; ++Hit)
	{
		++Attempts;
		// A result of 2 is a miss. It deals no damage but still draws the monster's aggro.
		if (bJudged && Target->JudgePlayerAttack(CasterRatings, Hit == 0) == 2)
		{
			++Misses;
			Target->TakeAggro(this);
			continue;
		}
		// Without a weapon the roll uses a fixed range of 6 to 12.
		const std::pair<int32, int32> WeaponDamage = EquipmentStats.bArmed
			? std::make_pair(EquipmentStats.DamageMin, EquipmentStats.DamageMax)
			: std::make_pair(6, 12);
		const int32 Bonus = Skills.SumPassiveEffect(Catalog, 4100, -1) + Skills.SumPassiveEffect(Catalog, 4000, -1);
		const int32 Flat = GetAttackFlatBonus(Now);
		FVormekAttributes Effective;
		GetEffectiveAttributes(Effective);
		const int32 Muscle = VormekCombat::MuscleDamageBonus(Effective);
		bool bHitCritical = false;
		int32 Damage = VormekSkills::RollSkillDamage(SkillId, Row, WeaponDamage, Bonus, Muscle, CombatStream, History,
			&bHitCritical, bDefenseSkill ? &Defense : nullptr, Flat);
		// Skills that roll against the defense table skip the element bonus. For the rest, 200
		// damage with 15 percent becomes 230; the 64-bit product keeps large values from
		// overflowing.
		if (!bDefenseSkill)
		{
			const int32 Element = GetSkillElementBonusPercent(Row, Now);
			if (Element > 0)
			{
				Damage = std::max(1, int32(int64(Damage) * (Element + 100) / 100));
			}
		}
		// Applied after the element bonus, so the two multiply: 230 with 30 percent gives 299,
		// rounded down.
		if (Uta > 0 && Damage > 0)
		{
			Damage = int32(int64(Damage) * (Uta + 100) / 100);
		}
		Total += Damage;
		bCritical = bCritical || bHitCritical;
		// Kept for the life steal below, which is given the target's health before and after the
		// hit, not the rolled damage.
		const int32 Before = Target->Vitals.Health;
		bKilled = Target->ReceivePlayerDamage(Damage, this);
		++Landed;
		if (!bKilled)
		{
			if (SkillId == 3206)
			{
				Target->ApplySkillStatuses(SkillId, LevelCopy, this);
			}
			else if (SkillId == 3245)
			{
				FVormekStatus State;
				if (VormekSkills::RollSpuraPhysicalState(
						Row, Level, Target->Level, Now, SpuraDeck, CombatStream, State))
				{
					Target->ApplyPhysicalState(State, this);
				}
			}
		}
		// Healing is capped by the missing health, and Healed adds up the real change: a steal of
		// 80 with 50 health missing counts as 50.
		const int32 Steal = VormekSkills::GetLifeStealHealing(Row, Before, Target->Vitals.Health);
		const int32 Room = std::max(Vitals.MaxHealth - Vitals.Health, 0);
		const int32 HealthBefore = Vitals.Health;
		HealVitals(Vitals, std::min(Steal, Room));
		Healed += Vitals.Health - HealthBefore;
	}
	// A cast that missed entirely leaves the earlier combo history in place.
	if (Landed > 0)
	{
		RecordLastCast(SkillId, Target, Now);
	}
	std::string Text;
	// With misses the text shows landed out of attempted hits. One miss followed by two hits, the
	// second of them fatal, reads 2/3 even if five hits were configured.
	if (bJudged && Misses > 0)
	{
		Text = Printf("%s: %d/%d golpes acertados, %lld de dano", Skill.Name, Landed, Attempts, (long long)Total);
	}
	else if (Hits < 2)
	{
		Text = Printf("%s: %lld de dano", Skill.Name, (long long)Total);
	}
	else
	{
		Text = Printf("%s: %d golpes, %lld de dano", Skill.Name, bJudged ? Landed : Hits, (long long)Total);
	}
	if (Healed > 0)
	{
		Text += Printf(", +%d HP", Healed);
	}
	if (bCritical)
	{
		Text += " (critico)";
	}
	ClientShowMessage(Text);
	UE_LOG(LogTemp, Display,
		"Vormek skills: character %lld cast %d for %lld (%d hits), recovered %d HP (now %d/%d), critical %d",
		(long long)CharacterId, SkillId, (long long)Total, Hits, Healed, Vitals.Health, Vitals.MaxHealth,
		int32(bCritical));
	if (bJudged)
	{
		UE_LOG(LogTemp, Display,
			"Vormek accuracy: skill %d configured %d attempted %d landed %d missed %d; attacker AR %d initial target "
			"DR %d",
			SkillId, Hits, Attempts, Landed, Misses, CasterRatings.AR, InitialTargetDodge);
	}
	if (bKilled)
	{
		AttackTarget = nullptr;
		OnMonsterKilled(Target);
	}
	else if (Landed > 0)
	{
		// States for a surviving target are applied after the loop from a row adjusted to the
		// number of landed hits. With none landed this branch is skipped.
		FVormekSkillLevelDef Adjusted;
		VormekSkills::AdjustLevelForCast(Adjusted, SkillId, Row, Landed);
		Target->ApplySkillStatuses(SkillId, Adjusted, this);
		if (SkillId == 3206)
		{
			const auto RowValue = [&](size_t Index)
			{
				return Index < Adjusted.Effects.size() ? Adjusted.Effects[Index].Value : 0;
			};
			UE_LOG(LogTemp, Display,
				"Vormek skills: PAUBA target %d, armor %d, processed %d, accuracy/evasion records %d/%d for %dms; PVE "
				"ratings active",
				Target->MonsterId, Defense.Armor, Landed, RowValue(1), RowValue(2), Adjusted.GetDurationMs(2));
		}
	}
	ForceNetUpdate();
}

// Server side of heals, revives and other support skills. It repeats the life, stun, cost,
// cooldown and weapon checks, then leaves the effect to ResolveSupportSkill.
void AVormekCharacter::ServerCastSupportSkill_Implementation(int32 SkillId, AVormekCharacter* TargetPlayer)
{
	const double Now = GetWorldSeconds();
	if (!HasAuthority() || Vitals.Health < 1 || StunEndsAt > Now)
	{
		return;
	}
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillLevelDef* LevelRow = nullptr;
	std::string Message;
	if (!VormekSkills::CheckSkillUse(Catalog, Skills, SkillId, Tp.Health, Now, GetSkillReadyAt(SkillId), LevelRow,
			Message, GetTpCostReductionPercent(Now), Vitals.Health))
	{
		ClientShowMessage(Message);
		return;
	}
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	// The skill id comes from the caller, so a skill of another kind is dropped here without a
	// message.
	if (!Skill || !VormekSkills::IsImplementedSupportSkill(*Skill))
	{
		return;
	}
	const FVormekItemDef* Weapon = FindWornWeapon(*this);
	if (!VormekSkills::IsWeaponAllowed(Skill->Weapon, Weapon ? Weapon->LegacyType : 0))
	{
		ClientShowMessage("Arma incompatível com esta skill");
		return;
	}
	if (VormekSkills::IsReviveSkill(*Skill))
	{
		// A revive reaches at least 3050 cm: a skill range of 250 is raised to 3000 before the 50
		// cm allowance, while 5000 becomes 5050.
		const double Reach = std::max(GetSkillRangeCm(SkillId), 3000.0) + 50.0;
		// The target must be another player who is down, which is why health of 1 or more is
		// refused here, the reverse of the usual target check.
		if (!TargetPlayer || TargetPlayer->IsActorBeingDestroyed() || TargetPlayer == this ||
			TargetPlayer->Vitals.Health >= 1 || !IsAlly(TargetPlayer, true) ||
			HorizontalDistanceSquared(TargetPlayer->GetActorLocation(), GetActorLocation()) > Reach * Reach)
		{
			ClientShowMessage("Selecione um aliado caido do grupo no alcance");
			return;
		}
	}
	ResolveSupportSkill(Catalog, SkillId, *LevelRow, Weapon, TargetPlayer);
}
