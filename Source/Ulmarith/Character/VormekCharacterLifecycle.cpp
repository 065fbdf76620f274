// The character's lifecycle and vitals: start and end of play, the per-frame server rules,
// attributes, maximum life and TP, regeneration, awards and movement speed.
#include "Character/VormekCharacter.h"
#include "World/VormekZones.h"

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
#include "Presentation/VormekCharacterRigs.h"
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
#include <unordered_set>

// Sets up the character on the server, runs its frame rules and undoes its shared ties when play
// ends. BeginPlay fills the attributes, life and TP from class and level and starts a one-second
// regeneration timer; Tick then closes expired timed effects, heals, and chooses the locomotion
// clip. Attributes are never stored with their bonuses: GetEffectiveAttributes builds them on
// demand, GetMaxHp and GetMaxTp derive the maxima from them, and RefreshMaxVitals copies those
// into the Vitals and Tp pools. A change to bonuses must therefore be followed by
// RefreshMaxVitals, and a change to slows or speed buffs by UpdateMovementSpeed.
void AVormekCharacter::BeginPlay()
{
	Super::BeginPlay();
	OnRep_ClassId();
	ApplyRestoreVisibility();
	UWorld* World = GetWorld();
	if (HasAuthority())
	{
		// The world's zone: its ground's, else the zone table's answer to the zone switch.
		ZoneId = VormekZones::GetCurrentZoneId(World);
		// A class outside 0 to 7 takes the attributes of the nearest end, so 9 starts like class
		// 7.
		const FVormekAttributes Base = MakeBaseAttributes(std::clamp(ClassId, 0, 7));
		Attributes.Muscle = Base.Muscle;
		Attributes.Nerve = Base.Nerve;
		Attributes.Heart = Base.Heart;
		Attributes.Spirit = Base.Spirit;
		Attributes.FreePoints = 0;
		Attributes.Face = 0;
		Attributes.Hair = 0;
		FVormekAttributes Effective;
		GetEffectiveAttributes(Effective);
		SetFullVitals(Vitals, VormekCombat::MaxHealthFromAttributes(Effective, Level));
		SetFullVitals(Tp, GetMaxTp());
		if (World)
		{
			// The first tick comes after one second and then one each second, so the amounts in
			// TickRegeneration are per second.
			World->GetTimerManager().SetTimer(RegenTimer, this, &AVormekCharacter::TickRegeneration, 1.0f, true, 1.0f);
		}
		UpdateMovementSpeed();
	}
	RunQaSetup();
}

void AVormekCharacter::Restart()
{
	Super::Restart();
	ApplyRestoreVisibility();
	if (IsLocallyControlled())
	{
		ResetCamera();
	}
}

void AVormekCharacter::EndPlay(EEndPlayReason::Type Reason)
{
	if (HasAuthority())
	{
		// Trade, party and shop are undone before the final save is requested below, while this
		// character can still act for itself.
		if (TradePartner.Get() || PendingTradeInviteFrom.Get())
		{
			CancelTrade(std::string());
		}
		LeaveParty();
		bPersonalShopOpen = false;
		PersonalShopItems.clear();
	}
	// The flag keeps a character whose final save was already made from requesting another here.
	if (!bFinalSaveMade)
	{
		RequestFinalSave();
	}
	bRestorePending = false;
	bRestoreBlocked = true;
	bStateReady = false;
	// Raises the phase generation as well as clearing the timers, so no phase of an earlier cast
	// can still play on this character.
	CancelSkillPhaseTimers();
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().ClearTimer(AutosaveTimer);
		World->GetTimerManager().ClearTimer(SpeedBuffTimer);
		World->GetTimerManager().ClearTimer(RegenTimer);
		World->GetTimerManager().ClearTimer(RespawnTimer);
		World->GetTimerManager().ClearTimer(QaCastTimer);
		World->GetTimerManager().ClearTimer(QaPlaceTimer);
		World->GetTimerManager().ClearTimer(QaReportTimer);
	}
	if (AActor* Wings = WingActor.Get())
	{
		Wings->Destroy();
	}
	WingActor = nullptr;
	Super::EndPlay(Reason);
}

void AVormekCharacter::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (HasAuthority())
	{
		const double Now = GetWorldSeconds();
		// Windows close before the heal runs, so TickHealOverTime caps its amount with a maximum
		// that already reflects effects that have just ended.
		TickServerWindows(Now);
		TickHealOverTime(Now);
		TickItemState(Now);
		StepAutoAttack();
		TickTrade();
	}
	if (IsLocallyControlled())
	{
		ApproachTarget();
		ClickToMoveStep();
		TickQaCamera();
	}
	TickLocomotionClip();
}

// An end time of 0 means no window is set. Each expired window clears its times and amounts
// together, then has whatever was derived from them worked out again: speed, movement lock or
// maxima. Since the end time is back at 0, each expiry is handled once.
void AVormekCharacter::TickServerWindows(double Now)
{
	if (StunEndsAt > 0.0 && Now >= StunEndsAt)
	{
		StunEndsAt = 0.0;
		StunCode = 0;
		ApplyMovementLock();
		ForceNetUpdate();
	}
	if (SlowEndsAt > 0.0 && Now >= SlowEndsAt)
	{
		SlowEndsAt = 0.0;
		SlowUnits = 0;
		UpdateMovementSpeed();
		ForceNetUpdate();
	}
	bool bMaximaMayChange = false;
	if (KatinEndsAt > 0.0 && Now >= KatinEndsAt)
	{
		KatinStartsAt = KatinEndsAt = 0.0;
		KatinMuscleBonus = KatinHeartPenalty = 0;
		bMaximaMayChange = true;
	}
	if (AtmaratiEndsAt > 0.0 && Now >= AtmaratiEndsAt)
	{
		AtmaratiStartsAt = AtmaratiEndsAt = 0.0;
		AtmaratiAttackBonus = AtmaratiMaxHpCutPercent = 0;
		bMaximaMayChange = true;
	}
	if (KarmanEndsAt > 0.0 && Now >= KarmanEndsAt)
	{
		KarmanStartsAt = KarmanEndsAt = 0.0;
		KarmanDefensePercent = KarmanSlowUnits = KarmanAttackSpeedPenalty = 0;
		KarmanDamageCutPercent = KarmanAbsorbPercent = 0;
		UpdateMovementSpeed();
		ForceNetUpdate();
	}
	if (StealthEndsAt > 0.0 && Now >= StealthEndsAt)
	{
		StealthStartsAt = StealthEndsAt = 0.0;
		StealthSpeedPenalty = 0;
		UpdateMovementSpeed();
		ForceNetUpdate();
	}
	if (RamasEndsAt > 0.0 && Now >= RamasEndsAt)
	{
		RamasStartsAt = RamasEndsAt = 0.0;
		RamasAttackSpeedBonus = 0;
		ApplyMovementLock();
		ForceNetUpdate();
	}
	else if (RamasEndsAt > 0.0 && Now >= RamasStartsAt && GetCharacterMovement() &&
		GetCharacterMovement()->MovementMode != MOVE_None)
	{
		// The window can be set with a start still ahead, so the lock is applied here once the
		// start is reached. The test on MOVE_None keeps this from running again while movement is
		// already stopped.
		ApplyMovementLock();
	}
	if (MaxHpBuffSkill > 0 && Now >= MaxHpBuffEndsAt)
	{
		MaxHpBuffSkill = 0;
		MaxHpBuffStartsAt = MaxHpBuffEndsAt = 0.0;
		MaxHpBuffPercent = MaxHpBuffFlat = 0;
		bMaximaMayChange = true;
	}
	bool bCheckMaxima = false;
	if (MaxTpBuffSkill > 0 && Now >= MaxTpBuffEndsAt)
	{
		MaxTpBuffSkill = 0;
		MaxTpBuffStartsAt = MaxTpBuffEndsAt = 0.0;
		MaxTpBuffAmount = 0;
		bCheckMaxima = true;
	}
	else
	{
		// A window that starts later changes the maxima merely because time passes, with no call
		// to announce it. While such a buff is set, the maxima are therefore compared every frame.
		bCheckMaxima =
			bMaximaMayChange || MaxHpBuffSkill >= 1 || MaxTpBuffSkill >= 1 || KatinEndsAt > 0.0 || AtmaratiEndsAt > 0.0;
	}
	// Refreshing only on a real difference avoids a forced network update in each frame of a buff.
	if (bCheckMaxima && (GetMaxHp() != Vitals.MaxHealth || GetMaxTp() != Tp.MaxHealth))
	{
		RefreshMaxVitals();
	}
}

void AVormekCharacter::TickHealOverTime(double Now)
{
	if (TanHealPerTick <= 0 || TanNextHealAt <= 0.0)
	{
		return;
	}
	bool bHealed = false;
	// Pays every tick that has come due, so a slow frame loses none. With the next heal at 10, the
	// end at 12 and Now at 12.3, it heals for 10, 11 and 12, then stops at 13. The small tolerance
	// lets the tick that falls on the end itself count despite rounding.
	while (Vitals.Health > 0 && Now >= TanNextHealAt && TanNextHealAt <= TanEndsAt + 0.0001)
	{
		const int32 Amount = std::min(TanHealPerTick, Vitals.MaxHealth - Vitals.Health);
		if (Amount > 0)
		{
			HealVitals(Vitals, Amount);
			bHealed = true;
		}
		// The tick is used up even at full life; it is not saved for later damage.
		TanNextHealAt += 1.0;
	}
	if (Now >= TanEndsAt || Vitals.Health <= 0)
	{
		TanStartsAt = TanEndsAt = TanNextHealAt = 0.0;
		TanHealPerTick = 0;
		OnRep_Vitals();
		ForceNetUpdate();
	}
	else if (bHealed)
	{
		OnRep_Vitals();
		ForceNetUpdate();
	}
}

void AVormekCharacter::TickLocomotionClip()
{
	// A one-shot from PlayClip or a skill phase holds the body until ClipEndsAt, and a death clip
	// holds it for as long as its flag is set.
	if (bDeathClipPlayed || ClipEndsAt > GetWorldSeconds())
	{
		return;
	}
	const FVector Velocity = GetVelocity();
	// Only horizontal speed counts, so falling or rising does not by itself select a walk or run.
	const uint8 Gait = ChooseLocomotionClip(std::sqrt(Velocity.X * Velocity.X + Velocity.Y * Velocity.Y));
	UAnimSequence* Normal = Gait == 0 ? StandClip : (Gait == 1 ? WalkClip : RunClip);
	UAnimSequence* Combat = Gait == 0 ? CombatStandClip : (Gait == 1 ? CombatWalkClip : CombatRunClip);
	// A stance clip that did not load falls back to the ordinary one, even with the weapon drawn.
	UAnimSequence* Clip = bWeaponDrawn && Combat ? Combat : Normal;
	// Starting the same clip every frame would hold it at its first pose. Code that sets
	// PlayingClip to null forces a fresh start here.
	if (!Clip || Clip == PlayingClip || !GetMesh())
	{
		return;
	}
	// Stand, walk and run pass into each other (and out of a finished one-shot) over a fifth of a
	// second rather than snapping.
	GetMesh()->PlayAnimation(Clip, true, 0.2f);
	PlayingClip = Clip;
}

// Plays a clip once and blocks locomotion for its unscaled length. A caller that changes the play
// rate must set ClipEndsAt again afterwards, as PlaySkillPhase does.
void AVormekCharacter::PlayClip(UAnimSequence* Clip)
{
	if (!Clip || !GetMesh())
	{
		return;
	}
	GetMesh()->PlayAnimation(Clip, false);
	PlayingClip = Clip;
	ClipEndsAt = GetWorldSeconds() + Clip->GetPlayLength();
}

void AVormekCharacter::GetEffectiveAttributes(FVormekAttributes& Out) const
{
	Out = Attributes;
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	// The 4250 sum is added to each of the four codes below: with 3 here and 5 for code 4200, that
	// code receives 8.
	const int32 All = Skills.SumPassiveEffect(Catalog, 4250, 0);
	AddAttributeBonusByCode(Out, 4200, All + Skills.SumPassiveEffect(Catalog, 4200, -1));
	AddAttributeBonusByCode(Out, 4210, All + Skills.SumPassiveEffect(Catalog, 4210, -1));
	AddAttributeBonusByCode(Out, 4220, All + Skills.SumPassiveEffect(Catalog, 4220, -1));
	AddAttributeBonusByCode(Out, 4230, All + Skills.SumPassiveEffect(Catalog, 4230, -1));
	// The attribute rows of the worn items and of the complete sets they make; other codes add
	// nothing here.
	for (const FVormekEffectRow& Row : VormekItemSets::CollectWornEffectRows(GetInventorySlots()))
	{
		AddAttributeBonusByCode(Out, Row.Code, Row.Value);
	}
	if (IsWindowActive(KatinStartsAt, KatinEndsAt, GetWorldSeconds()))
	{
		Out.Muscle += KatinMuscleBonus;
		// The penalty stops at 0, so Heart 6 with a penalty of 10 gives 0, not -4.
		Out.Heart = std::max(0, Out.Heart - KatinHeartPenalty);
	}
}

// Sums the flat parts first, then applies the cut, then the buff to what the cut left. From 1000,
// a 20 percent cut gives 800, and a buff of 10 percent plus 50 gives 930. The work is done in 64
// bits and clamped at the end so large bonuses cannot wrap.
int32 AVormekCharacter::GetMaxHp() const
{
	FVormekAttributes Effective;
	GetEffectiveAttributes(Effective);
	const double Now = GetWorldSeconds();
	int64 Max = int64(EquipmentStats.MaxHpBonus) + VormekCombat::MaxHealthFromAttributes(Effective, Level) +
		Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 4400, 0);
	if (IsWindowActive(AtmaratiStartsAt, AtmaratiEndsAt, Now) && AtmaratiMaxHpCutPercent > 0)
	{
		// A cut above 90 counts as 90, and the result is kept at 1 or more.
		Max -= std::min(AtmaratiMaxHpCutPercent, 90) * Max / 100;
		Max = std::max<int64>(Max, 1);
	}
	if (IsWindowActive(MaxHpBuffStartsAt, MaxHpBuffEndsAt, Now))
	{
		Max = Max + Max * MaxHpBuffPercent / 100 + MaxHpBuffFlat;
	}
	return int32(std::clamp<int64>(Max, INT32_MIN, INT32_MAX));
}

int32 AVormekCharacter::GetMaxTp() const
{
	FVormekAttributes Effective;
	GetEffectiveAttributes(Effective);
	int64 Max = int64(VormekCombat::MaxTpFromAttributes(Effective, Level)) +
		Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 4420, -1) + EquipmentStats.MaxTpBonus;
	if (IsWindowActive(MaxTpBuffStartsAt, MaxTpBuffEndsAt, GetWorldSeconds()))
	{
		Max += MaxTpBuffAmount;
	}
	return int32(std::clamp<int64>(Max, INT32_MIN, INT32_MAX));
}

void AVormekCharacter::GrantPranaAndRupiah(int32 PranaAmount, int32 Rupiah)
{
	if (!HasAuthority() || Vitals.Health <= 0)
	{
		return;
	}
	Gold += std::max(Rupiah, 0);
	if (Rupiah >= 1)
	{
		ClientShowMessage(Printf("Voce ganhou %d de prana e %d rupiah", std::max(PranaAmount, 0), Rupiah));
	}
	else if (PranaAmount >= 1)
	{
		ClientShowMessage(Printf("Voce ganhou %d de prana", PranaAmount));
	}
	const int32 Levels = FVormekLevelTable::Get().AddPrana(Level, Prana, PranaAmount);
	if (Levels > 0)
	{
		AddLevelUpAttributePoints(Attributes, Levels);
		// The pools are filled after AddPrana has raised Level, because both maxima depend on it.
		// A level gain thus also restores all life and TP.
		SetFullVitals(Vitals, GetMaxHp());
		SetFullVitals(Tp, GetMaxTp());
		UE_LOG(LogTemp, Display, "Vormek progression: character %lld reached level %d", CharacterId, Level);
		ClientShowMessage(Printf("Voce subiu para o nivel %d!", Level));
		OnRep_Level();
		OnRep_Vitals();
		RequestCharacterSave();
	}
	ForceNetUpdate();
}

// Stores the new maxima and lowers the current values to fit, but never raises them: 300 of 500
// becomes 300 of 600, or 200 of 200. A caller that wants the gain added does so itself, as
// ServerSpendPoint_Implementation does.
void AVormekCharacter::RefreshMaxVitals()
{
	const int32 OldMaxHealth = Vitals.MaxHealth;
	const int32 OldMaxTp = Tp.MaxHealth;
	const auto Clamp = [](FVormekVitals& Pool, int32 NewMax)
	{
		Pool.MaxHealth = NewMax;
		Pool.Health = std::min(Pool.Health, NewMax);
		if (Pool.Health < 1)
		{
			Pool.Health = 0;
		}
	};
	Clamp(Vitals, GetMaxHp());
	Clamp(Tp, GetMaxTp());
	if (Vitals.MaxHealth != OldMaxHealth || Tp.MaxHealth != OldMaxTp)
	{
		OnRep_Vitals();
	}
	ForceNetUpdate();
}

void AVormekCharacter::TickRegeneration()
{
	const double Now = GetWorldSeconds();
	// The weapon is put away only with no attack target and 8 seconds after CombatStanceAt.
	if (bWeaponDrawn && !HasAttackTarget() && Now - CombatStanceAt >= 8.0)
	{
		bWeaponDrawn = false;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
	// Life returns only after 8 seconds without a hit; TP returns regardless, with bRested merely
	// passed on to its rate.
	const bool bRested = Now - LastHitTakenAt >= 8.0;
	if (Vitals.Health > 0 && Vitals.Health < Vitals.MaxHealth && bRested)
	{
		HealVitals(Vitals, GetHpRegenPerTick(Now));
		OnRep_Vitals();
	}
	if (Vitals.Health > 0 && Tp.Health < Tp.MaxHealth)
	{
		Tp.Health = int32(std::min<int64>(Tp.MaxHealth, int64(Tp.Health) + GetTpRegenPerTick(bRested, Now)));
	}
}

void AVormekCharacter::UpdateMovementSpeed()
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!Movement)
	{
		return;
	}
	const double Now = GetWorldSeconds();
	static constexpr int32 TribeBits[8] = {1, 4, 16, 64, 2, 8, 32, 128};
	const int32 TribeBit = IsValidClassId(ClassId) ? TribeBits[ClassId] : 0;
	// Bits 8 and 128 belong to classes 5 and 7, which have four speed steps; the others, and an
	// invalid class with bit 0, have five.
	const int32 Steps = (TribeBit == 8 || TribeBit == 128) ? 4 : 5;
	const int32 Slow = Now < SlowEndsAt ? SlowUnits : 0;
	// The speed is recomputed when the Karman and Stealth windows are opened and when they end, not
	// when they start, so their slowness holds from the cast to the end.
	const int32 Karman = Now < KarmanEndsAt ? KarmanSlowUnits : 0;
	const int32 Stealth = Now < StealthEndsAt ? StealthSpeedPenalty : 0;
	// Slows do not add up; the strongest alone applies.
	const int32 Units = std::max({Slow, Karman, Stealth});
	// Two units out of five steps leave 0.6 of the speed. At least one step always remains, so a
	// slow cannot stop the character.
	const float SlowFactor = Units < 1 ? 1.0f : float(std::max(Steps - Units, 1)) / float(Steps);
	const int32 ItemSpeed = VormekCombat::SumTimedBuffs(ItemState.Buffs, Now).Speed;
	const float BuffFactor = VormekCombat::GetSpeedBuffFactor(int32(SpeedBuff) + ItemSpeed, TribeBit);
	const float Base = bWalking ? 220.0f : 600.0f;
	// Each refine level adds one percentage point to the buff factor. Running with refine 5, a
	// buff factor of 1 and a slow factor of 0.6 gives 1.05 * 600 * 0.6 = 378.
	Movement->MaxWalkSpeed = (float(EquipmentStats.WeaponRefine) * 0.01f + BuffFactor) * Base * SlowFactor;
}

void AVormekCharacter::ServerSpendPoint_Implementation(uint8 Attribute)
{
	// The attribute arrives as a plain number, so values above 3 are refused before the cast to
	// the enum.
	if (!HasAuthority() || Attribute > 3 || Attributes.FreePoints < 1)
	{
		return;
	}
	SpendAttributePoint(Attributes, EVormekAttribute(Attribute));
	// Spending changes only the attributes, so the old maxima can still be read here; after
	// RefreshMaxVitals they are gone.
	const int32 OldMaxHealth = Vitals.MaxHealth;
	const int32 OldMaxTp = Tp.MaxHealth;
	RefreshMaxVitals();
	UpdateMovementSpeed();
	// A dead character's life stays at 0: a point is no revival.
	if (Vitals.Health > 0)
	{
		// The growth of the maximum is added to current life: 80 of 100 becomes 85 of 105.
		Vitals.Health = std::min(Vitals.MaxHealth, Vitals.Health + std::max(Vitals.MaxHealth - OldMaxHealth, 0));
		Tp.Health = std::min(Tp.MaxHealth, Tp.Health + std::max(Tp.MaxHealth - OldMaxTp, 0));
	}
	ForceNetUpdate();
	RequestCharacterSave();
}
