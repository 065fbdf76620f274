// The character in combat: its derived combat numbers, the hits it takes, death and respawn, the
// movement lock, the attack target and the auto-attack, the weapon roll and kill credit.
#include "Character/VormekCharacter.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Backend/VormekGmMapRates.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekAccuracy.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDefense.h"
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

// Timer callback armed by HandleDeath. Health must be refilled before ApplyMovementLock runs,
// because that method frees movement only when Vitals.Health is above zero; with the two swapped,
// the character would come back standing but unable to walk.
void AVormekCharacter::RespawnAfterDeath()
{
	// The search starts from the world origin, not from the place of death, so the death position
	// has no influence on where the character reappears.
	const FVector Standing =
		VormekGround::FindStandingPoint(GetWorld(), FVector::ZeroVector, VormekGround::StandingLift);
	SetActorLocation(Standing, false, nullptr, ETeleportType::TeleportPhysics);
	// Passing at least 1 covers a MaxHealth of zero, which would otherwise request a refill to a
	// health value that counts as dead everywhere in this code.
	SetFullVitals(Vitals, std::max(Vitals.MaxHealth, 1));
	ApplyMovementLock();
	// C++ rep notifies do not run by themselves on the server that changes the value, so the
	// handler is called by hand here and after the other server-side changes.
	OnRep_Vitals();
	ForceNetUpdate();
}

// The timestamp is renewed on every call, while the visual refresh and the forced net update
// happen only when the weapon goes from sheathed to drawn. Repeated hits and swings therefore
// extend the stance cheaply.
void AVormekCharacter::EnterCombatStance()
{
	CombatStanceAt = GetWorldSeconds();
	if (!bWeaponDrawn)
	{
		bWeaponDrawn = true;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
}

void AVormekCharacter::ServerSetWeaponDrawn_Implementation(bool bDrawn)
{
	if (!HasAuthority() || Vitals.Health < 1)
	{
		return;
	}
	if (bDrawn)
	{
		EnterCombatStance();
		return;
	}
	// Sheathing is refused while an attack target is set, since the next swing would draw the
	// weapon again through EnterCombatStance.
	if (!HasAttackTarget() && bWeaponDrawn)
	{
		bWeaponDrawn = false;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
}

namespace
{
// Compared with squared distances to avoid a square root: 9000000 is 3000 squared, so a target may
// be up to 3000 cm away. This limit governs selecting and keeping a target; the distance for
// actually swinging comes from GetAttackReachCm.
constexpr double AttackTargetRangeSquared = 9000000.0;
constexpr float RespawnSeconds = 5.0f;

// Height is ignored, so a slope or step between attacker and target does not count against the
// range.
double DistanceSquared2D(const FVector& A, const FVector& B)
{
	const double X = A.X - B.X;
	const double Y = A.Y - B.Y;
	return X * X + Y * Y;
}

// Evaluates the monster's movement leg at the current server time. Range checks in this code use
// this position for monsters and the actor location for the character.
FVector MonsterPosition(const AVormekMonster& Monster)
{
	return Monster.Leg.GetPositionAt(GetServerWorldSeconds(&Monster));
}

bool IsLiveMonster(const AVormekMonster* Monster)
{
	return Monster && !Monster->IsActorBeingDestroyed() && Monster->Vitals.Health >= 1;
}
} // namespace

// Cycles targets from nearest to farthest and returns an index into Positions, or -1 when none is
// in range. If indices 2, 0 and 1 lie at rising distances, a Current of 0 gives 1, and a Current
// of 1 wraps round to 2. A Current that is out of range or absent gives the nearest. A sole
// candidate that is already current is returned again.
int32 SelectNextTargetIndex(const FVector& Origin, const std::vector<FVector>& Positions, int32 Current)
{
	std::vector<std::pair<double, int32>> Kept;
	for (size_t Index = 0; Index < Positions.size(); ++Index)
	{
		const double Squared = DistanceSquared2D(Origin, Positions[Index]);
		if (Squared <= AttackTargetRangeSquared)
		{
			Kept.emplace_back(Squared, int32(Index));
		}
	}
	if (Kept.empty())
	{
		return -1;
	}
	std::sort(Kept.begin(), Kept.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
	for (size_t Place = 0; Place < Kept.size(); ++Place)
	{
		if (Kept[Place].second == Current)
		{
			return Kept[(Place + 1) % Kept.size()].second;
		}
	}
	return Kept.front().second;
}

// A negative Time means the present moment, as in the other getters here. Speed and penalty are in
// thousandths: a base of 1.5 s with speed 500 gives 1.5 * 1000 / 1500 = 1.0 s, and a penalty of
// 200 on top gives 1.2 s. A negative speed sum counts as zero, and the interval does not fall
// below 0.25 s.
float AVormekCharacter::GetAttackInterval(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	FVormekAttributes Effective;
	GetEffectiveAttributes(Effective);
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const float Base = VormekCombat::AttackIntervalFromAttributes(Effective, 1.5f);
	const int32 Speed = Skills.SumPassiveEffect(Catalog, 4450, 0) +
		(IsWindowActive(AttackSpeedBuffStartsAt, AttackSpeedBuffEndsAt, Now) ? AttackSpeedBuffAmount : 0) +
		(IsWindowActive(RamasStartsAt, RamasEndsAt, Now) ? RamasAttackSpeedBonus : 0);
	const int32 Penalty = IsWindowActive(KarmanStartsAt, KarmanEndsAt, Now) ? KarmanAttackSpeedPenalty : 0;
	return std::max(Base * float(Penalty + 1000) / float(std::max(Speed, 0) + 1000), 0.25f);
}

int32 AVormekCharacter::GetDefense(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	int64 D = EquipmentStats.Defense;
	// Order matters: the 4320 percentage scales equipment defense alone, and the flat amounts are
	// added afterwards. The window percentages below then scale the whole sum. Equipment 200 with
	// 10 percent is 220, plus 30 flat is 250, and an active 20 percent makes it 300. The 64-bit
	// total keeps these products from overflowing before the final clamp.
	D = D + D * Skills.SumPassiveEffect(Catalog, 4320, 1) / 100 + Skills.SumPassiveEffect(Catalog, 4330, 0) +
		Skills.SumPassiveEffect(Catalog, 4320, 0) + VormekCombat::SumTimedBuffs(ItemState.Buffs, Now).Defense;
	const int32 Percent = (IsWindowActive(DefenseBuffStartsAt, DefenseBuffEndsAt, Now) ? DefenseBuffPercent : 0) +
		(IsWindowActive(KarmanStartsAt, KarmanEndsAt, Now) ? KarmanDefensePercent : 0);
	return int32(std::clamp<int64>(D + D * Percent / 100, INT32_MIN, INT32_MAX));
}

// Bounded to 0 through 90, so stacked sources cannot absorb a whole hit and a negative sum cannot
// add damage.
int32 AVormekCharacter::GetAbsorbPercent(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const int32 Absorb = Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 3130, 0) +
		(IsWindowActive(AbsorbBuffStartsAt, AbsorbBuffEndsAt, Now) ? AbsorbBuffPercent : 0) +
		(IsWindowActive(KarmanStartsAt, KarmanEndsAt, Now) ? KarmanAbsorbPercent : 0);
	return Absorb < 1 ? 0 : std::min(Absorb, 90);
}

int32 AVormekCharacter::GetBlockChance(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const int32 Block = IsWindowActive(BlockBuffStartsAt, BlockBuffEndsAt, Now) ? BlockBuffPercent : 0;
	return Block < 1 ? 0 : std::min(Block, 100);
}

// Negative sums become zero, but there is no upper cap: above 100 percent, the reflected amount
// exceeds the damage it is computed from.
int32 AVormekCharacter::GetReflectPercent(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const int32 Reflect = Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 3120, 1) +
		(IsWindowActive(ReflectBuffStartsAt, ReflectBuffEndsAt, Now) ? ReflectBuffPercent : 0);
	return std::max(Reflect, 0);
}

int32 AVormekCharacter::GetResistance(int32 Code, double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	int64 Sum = 0;
	for (const FVormekInventorySlot& Slot : GetInventorySlots())
	{
		if (Slot.Container != int32(EVormekItemContainer::Equipment))
		{
			continue;
		}
		if (const FVormekItemDef* Item = Items.FindItem(Slot.ItemId))
		{
			Sum += Item->SumCodeValue(Code);
		}
	}
	// The 4240 passive is added whatever Code is asked for, so it acts as a resistance to
	// everything. Timed buffs join in below just for fire (4150), ice (4160) and lightning (4170);
	// another code gets equipment and passives alone.
	Sum += Skills.SumPassiveEffect(Catalog, Code, 0) + Skills.SumPassiveEffect(Catalog, 4240, 0);
	const FVormekBuffTotals Buffs = VormekCombat::SumTimedBuffs(ItemState.Buffs, Now);
	const bool bResist = IsWindowActive(ResistBuffStartsAt, ResistBuffEndsAt, Now);
	switch (Code)
	{
		case 4150:
			Sum += Buffs.FireResist + (bResist ? ResistBuffFire + ResistBuffAll : 0);
			break;
		case 4160:
			Sum += Buffs.IceResist + (bResist ? ResistBuffIce + ResistBuffAll : 0);
			break;
		case 4170:
			Sum += Buffs.LightningResist + (bResist ? ResistBuffLightning + ResistBuffAll : 0);
			break;
		default:
			break;
	}
	return int32(std::clamp<int64>(Sum, INT32_MIN, INT32_MAX));
}

int32 AVormekCharacter::GetElementalDamageBonus(int32 Code, double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const FVormekBuffTotals Buffs = VormekCombat::SumTimedBuffs(ItemState.Buffs, Now);
	const bool bElem = IsWindowActive(ElemBuffStartsAt, ElemBuffEndsAt, Now);
	int32 Bonus = Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), Code, 1);
	switch (Code)
	{
		case 4110:
			Bonus += Buffs.FirePercent + (bElem ? ElemBuffFirePercent : 0);
			break;
		case 4120:
			Bonus += Buffs.IcePercent + (bElem ? ElemBuffIcePercent : 0);
			break;
		case 4130:
			Bonus += Buffs.LightningPercent + (bElem ? ElemBuffLightningPercent : 0);
			break;
		default:
			break;
	}
	return Bonus;
}

// Takes the best matching element instead of the sum: a skill with fire at 20 and ice at 35 yields
// 35, not 55. Starting from zero means that a negative bonus cannot lower the result and that a
// skill without elemental rows gets 0.
int32 AVormekCharacter::GetSkillElementBonusPercent(const FVormekSkillLevelDef& SkillLevel, double Time) const
{
	int32 Best = 0;
	for (size_t Row = 0; Row < SkillLevel.Effects.size(); ++Row)
	{
		// Rows with a duration are left out, so an element contributes only through effects that
		// have no duration.
		if (SkillLevel.GetDurationMs(Row) > 0)
		{
			continue;
		}
		const int32 Code = SkillLevel.Effects[Row].Code;
		const int32 Element = (Code == 10 || Code == 14) ? 4110 : Code == 11 ? 4120 : Code == 12 ? 4130 : 0;
		if (Element != 0)
		{
			Best = std::max(Best, GetElementalDamageBonus(Element, Time));
		}
	}
	return Best;
}

int32 AVormekCharacter::GetAttackFlatBonus(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	return Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 4140, -1) +
		(IsWindowActive(AttackFlatBuffStartsAt, AttackFlatBuffEndsAt, Now) ? AttackFlatBuffAmount : 0) +
		(IsWindowActive(AtmaratiStartsAt, AtmaratiEndsAt, Now) ? AtmaratiAttackBonus : 0);
}

int32 AVormekCharacter::GetHpRegenPerTick(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	// The base is 3 percent of maximum health rounded up, and the 4410 percentage scales that base
	// alone. With 1010 maximum health the base is 31; 50 percent adds 15, for 46 before flat
	// bonuses.
	const int32 Base = int32(std::ceil(float(Vitals.MaxHealth) * 0.03f));
	return (IsWindowActive(RegenBuffStartsAt, RegenBuffEndsAt, Now) ? RegenBuffAmount : 0) +
		Skills.SumPassiveEffect(Catalog, 4410, 1) * Base / 100 + Skills.SumPassiveEffect(Catalog, 4520, 0) +
		Skills.SumPassiveEffect(Catalog, 4410, 0) + Base;
}

int32 AVormekCharacter::GetTpRegenPerTick(bool bRested, double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	// Tp shares the field names of the health vitals, so Tp.MaxHealth is the TP maximum. At least
	// 1 point is kept as the base, even for a tiny pool.
	const int32 Base = std::max(int32(std::ceil(float(Tp.MaxHealth) * (bRested ? 0.03f : 0.01f))), 1);
	int64 Gain = Skills.SumPassiveEffect(Catalog, 4530, 0) + Skills.SumPassiveEffect(Catalog, 4430, 0) +
		(IsWindowActive(TpRegenBuffStartsAt, TpRegenBuffEndsAt, Now) ? TpRegenBuffAmount : 0) + Base;
	// The cut applies to the complete gain, flat bonuses included. With 450 maximum TP and no rest
	// the base is 5; 15 flat makes 20, and a 25 percent cut leaves 15.
	if (IsWindowActive(ElemBuffStartsAt, ElemBuffEndsAt, Now))
	{
		Gain -= Gain * ElemBuffTpRegenCutPercent / 100;
	}
	return int32(std::clamp<int64>(Gain, 0, INT32_MAX));
}

int32 AVormekCharacter::GetTpCostReductionPercent(double Time) const
{
	const double Now = Time < 0.0 ? GetWorldSeconds() : Time;
	const int32 Cut = Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 3190, 0) +
		(IsWindowActive(TpCostBuffStartsAt, TpCostBuffEndsAt, Now) ? TpCostBuffPercent : 0);
	return Cut < 1 ? 0 : std::min(Cut, 90);
}

double AVormekCharacter::GetAttackReachCm() const
{
	const int32 Range = GetWeaponRange();
	// Weapon ranges below 3, including zero, share a 250 cm melee reach; a range of 3 gives 300 cm
	// and 10 gives 1000 cm.
	return Range < 3 ? 250.0 : std::max(double(Range) * 100.0, 250.0);
}

bool AVormekCharacter::GetCombatRatings(FVormekCombatRatings& Out) const
{
	FVormekAttributes Effective;
	GetEffectiveAttributes(Effective);
	return VormekAccuracy::GetCharacterCombatRatings(VormekAccuracy::GetCombatJudgmentCatalog(),
		VormekSkills::GetSkillCatalog(), VormekAccuracy::CollectEquippedItemIds(GetInventorySlots()), Skills,
		Effective.Nerve, Job, Out);
}

uint8 AVormekCharacter::JudgeMonsterAttack(const FVormekCombatRatings& Attacker)
{
	FVormekCombatRatings Own;
	// Without authority or usable ratings the attack is reported as a miss, so no hit is derived
	// from incomplete numbers.
	if (!HasAuthority() || !GetCombatRatings(Own))
	{
		return uint8(EVormekJudgmentOutcome::Miss);
	}
	return VormekAccuracy::JudgeMonsterAttack(
		VormekAccuracy::GetCombatJudgmentCatalog(), JudgmentState, Attacker, &Own, GetWorldSeconds(), CombatStream);
}

// Traced example: a 100 to 200 weapon with buffs of 10 low and 20 high rolls between 110 and 240.
// A roll of 150 with 20 passive percent becomes 180, and 15 of flat and muscle bonus makes 195. An
// Uta bonus of 50 then gives 292, rounded down. Calling this advances CombatStream and takes the
// Uta bonus, so TickAutoAttack calls it only after the attack was judged to hit.
int32 AVormekCharacter::RollAttackDamage()
{
	const double Now = GetWorldSeconds();
	const int32 Min = EquipmentStats.bArmed ? EquipmentStats.DamageMin : 6;
	const int32 Max = EquipmentStats.bArmed ? EquipmentStats.DamageMax : 12;
	const FVormekBuffTotals Buffs = VormekCombat::SumTimedBuffs(ItemState.Buffs, Now);
	// The inner maximum stops a debuff beyond minus 100 percent from turning the damage bound
	// negative.
	const int32 Low = std::max(Buffs.DamagePercentLow + 100, 0) * Min / 100;
	const int32 High = std::max(Buffs.DamagePercentHigh + 100, 0) * Max / 100;
	// The two bounds are scaled separately and can cross; the range then collapses to Low instead
	// of being inverted.
	const int32 Roll = CombatStream.RandRange(Low, std::max(High, Low));
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const int32 Passive = Skills.SumPassiveEffect(Catalog, 4100, -1) + Skills.SumPassiveEffect(Catalog, 4000, -1);
	FVormekAttributes Effective;
	GetEffectiveAttributes(Effective);
	int32 Damage = GetAttackFlatBonus(Now) + VormekCombat::MuscleDamageBonus(Effective) + Roll * (Passive + 100) / 100;
	if (IsWindowActive(KarmanStartsAt, KarmanEndsAt, Now) && KarmanDamageCutPercent > 0)
	{
		// At least 1 percent of the damage and at least 1 point survive the cut. A cut of 30 turns
		// 195 into 136, before the Uta bonus is applied.
		Damage = std::max(Damage * std::max(100 - KarmanDamageCutPercent, 1) / 100, 1);
	}
	const int32 Bonus = ConsumeUtaBonus(Now);
	return Bonus > 0 ? (Bonus + 100) * Damage / 100 : Damage;
}

// A restore that has started but is not ready blocks combat, while a character whose restore has
// not started counts as ready.
bool AVormekCharacter::IsCombatReady() const
{
	return Vitals.Health >= 1 && !(bRestoreStarted && !bStateReady) && !IsActorBeingDestroyed();
}

bool AVormekCharacter::IsStealthed(double Time) const
{
	return IsWindowActive(StealthStartsAt, StealthEndsAt, Time < 0.0 ? GetWorldSeconds() : Time);
}

bool AVormekCharacter::IsInvulnerable(double Time) const
{
	return IsWindowActive(InvulnStartsAt, InvulnEndsAt, Time < 0.0 ? GetWorldSeconds() : Time);
}

bool AVormekCharacter::IsBaranaProtected(int32 StatusCode, double Time) const
{
	return IsWindowActive(BaranaStartsAt, BaranaEndsAt, Time < 0.0 ? GetWorldSeconds() : Time) &&
		VormekSkillDefense::IsImmuneTo(BaranaMask, StatusCode);
}

void AVormekCharacter::ReceiveDamage(int32 Damage, int32 StunMs)
{
	// A positive duration becomes status 2010, one of the stun codes handled below. With no
	// attacker given, nothing can be reflected.
	ReceiveDamage(Damage, StunMs >= 1 ? 2010 : 0, StunMs, 0, nullptr);
}

// Resolves one hit in a fixed order: full negation, block or defense, absorb, reflect calculation,
// mana shield, energy shield, health, then status and the reflected damage. Each stage works on
// what the previous one left, so moving a stage changes the numbers.
void AVormekCharacter::ReceiveDamage(
	int32 Damage, int32 StatusCode, int32 StatusMs, int32 StatusValue, AVormekMonster* Attacker)
{
	if (!HasAuthority() || Vitals.Health < 1 || (bRestoreStarted && !bStateReady) || IsActorBeingDestroyed())
	{
		return;
	}
	const double Now = GetWorldSeconds();
	// The hit time, stance and counter are updated before any negation, so even a nullified hit
	// counts as having been attacked.
	LastHitTakenAt = Now;
	EnterCombatStance();
	++HitTakenCount;
	// Returning here skips the status effect too, and the check precedes the nullify shield so
	// that no charge is spent while invulnerable.
	if (IsInvulnerable(Now))
	{
		OnRep_HitTakenCount();
		ForceNetUpdate();
		return;
	}
	// One charge cancels the whole hit, status included, whatever its size. Using the last charge
	// also clears the shield's skill and start time.
	if (NullifyHitCharges > 0 && Now >= NullifyShieldStartsAt)
	{
		if (--NullifyHitCharges < 1)
		{
			NullifyHitCharges = 0;
			NullifyShieldSkill = 0;
			NullifyShieldStartsAt = 0.0;
		}
		ClientShowMessage("Ataque anulado!");
		OnRep_HitTakenCount();
		ForceNetUpdate();
		return;
	}

	int32 Mitigated = 0;
	if (Damage <= 0)
	{
		// A hit without damage still continues to the status section, which lets a pure stun or
		// slow through. It makes no block roll.
		Mitigated = 0;
	}
	else if (IsWindowActive(BaranaStartsAt, BaranaEndsAt, Now) && (BaranaMask & 1u) != 0)
	{
		// Bit 0 of BaranaMask covers plain damage. Status effects are tested separately through
		// IsBaranaProtected, so damage immunity alone does not stop them.
		ClientShowMessage("Imune!");
	}
	else if (const int32 Block = GetBlockChance(Now);
			 Block >= 1 && Block >= int32(std::floor(CombatStream.GetFraction() * 100.0f)) + 1)
	{
		// The roll is a whole number from 1 to 100, so a chance of 25 blocks on 1 through 25. A
		// block removes the damage but not the status that comes with the hit.
		ClientShowMessage("Bloqueado!");
	}
	else
	{
		Mitigated = VormekCombat::ReduceByDefense(Damage, GetDefense(Now));
	}
	// Absorbing 40 percent of 50 leaves 30. The minimum of 1 keeps a hit that got past defense
	// from vanishing here.
	if (const int32 Absorb = GetAbsorbPercent(Now); Mitigated > 0 && Absorb > 0)
	{
		Mitigated = std::max(int32(Mitigated - int64(Absorb) * Mitigated / 100), 1);
	}
	// Measured after absorb but before the shields, so a shielded character still reflects in
	// full: 20 percent of 30 is 6, and any nonzero reflect gives at least 1. The amount is only
	// stored here and dealt at the end.
	const int32 Reflect = GetReflectPercent(Now);
	const int32 Reflected = (Mitigated >= 1 && Reflect >= 1 && IsLiveMonster(Attacker))
		? std::max(1, int32(int64(Reflect) * Mitigated / 100))
		: 0;

	if (Mitigated >= 1 && ManaShieldSkill > 0 && Now >= ManaShieldStartsAt && ManaShieldPercent > 0 && Tp.Health > 0)
	{
		// TP pays for the shielded share, limited by the TP that remains. Of 30 damage at 50
		// percent, 15 would go to TP; with 10 TP left, 10 are taken, the shield ends and 20 pass
		// on.
		const int32 Taken = int32(std::min<int64>(int64(Mitigated) * ManaShieldPercent / 100, Tp.Health));
		Tp.Health -= Taken;
		if (Tp.Health < 1)
		{
			ManaShieldSkill = 0;
			ManaShieldStartsAt = 0.0;
			ManaShieldPercent = 0;
		}
		Mitigated -= Taken;
	}
	if (Mitigated >= 1 && EnergyShieldHp > 0 && Now >= EnergyShieldStartsAt)
	{
		// The energy shield takes the full remainder up to its pool: 20 damage against a pool of
		// 12 empties it and leaves 8 for health.
		const int32 Taken = std::min(Mitigated, EnergyShieldHp);
		EnergyShieldHp -= Taken;
		if (EnergyShieldHp < 1)
		{
			EnergyShieldSkill = 0;
			EnergyShieldStartsAt = 0.0;
		}
		Mitigated -= Taken;
	}
	if (Mitigated >= 1 && VormekCombat::ApplyDamage(Vitals.Health, Mitigated))
	{
		// A lethal hit ends here, so no stun or slow is set on a dead character after HandleDeath
		// has cleared them, and the killing blow is not reflected.
		OnRep_HitTakenCount();
		OnRep_Vitals();
		HandleDeath();
		ForceNetUpdate();
		return;
	}

	// Reached by every hit that was neither negated nor lethal, even when the shields took all the
	// damage.
	if (StatusCode != 0 && StatusMs > 0 && !IsBaranaProtected(StatusCode, Now))
	{
		const double Ends = Now + double(StatusMs) * 0.001;
		if (StatusCode == 4441)
		{
			// The stronger slow and the later end time are kept independently, so a weak but long
			// slow can prolong a strong one. A missing value counts as 3 units.
			SlowUnits = std::max(SlowUnits, StatusValue < 1 ? 3 : StatusValue);
			SlowEndsAt = std::max(SlowEndsAt, Ends);
			UpdateMovementSpeed();
		}
		else if (StatusCode == 2000 || StatusCode == 2010 || StatusCode == 2020)
		{
			// The newest stun code replaces the old one, but a shorter stun cannot bring the end
			// time forward.
			StunCode = StatusCode;
			StunEndsAt = std::max(StunEndsAt, Ends);
			OnRep_Stun();
		}
	}
	OnRep_HitTakenCount();
	OnRep_Vitals();
	// The attacker is checked again because the steps since the reflect calculation may have
	// changed its state. A kill by reflection earns the same credit as any other, through
	// OnMonsterKilled.
	if (Reflected > 0 && IsLiveMonster(Attacker) && Attacker->ReceivePlayerDamage(Reflected, this))
	{
		OnMonsterKilled(Attacker);
	}
	ForceNetUpdate();
}

// Runs once health has reached zero. Ends every effect held in the character's own fields by
// zeroing skill, window and amount together, so the getters above stop counting them at once. The
// entries in ItemState.Buffs are not touched here. A new timed effect stored in fields must be
// added to this list if it is not to outlast death.
void AVormekCharacter::HandleDeath()
{
	StunEndsAt = SlowEndsAt = 0.0;
	StunCode = SlowUnits = 0;
	BaranaSkillId = 0;
	BaranaStartsAt = BaranaEndsAt = 0.0;
	BaranaMask = 0;
	TanStartsAt = TanEndsAt = TanNextHealAt = 0.0;
	TanHealPerTick = 0;
	DefenseBuffSkill = RegenBuffSkill = ResistBuffSkill = MaxHpBuffSkill = MaxTpBuffSkill = 0;
	DefenseBuffStartsAt = DefenseBuffEndsAt = RegenBuffStartsAt = RegenBuffEndsAt = 0.0;
	ResistBuffStartsAt = ResistBuffEndsAt = MaxHpBuffStartsAt = MaxHpBuffEndsAt = 0.0;
	MaxTpBuffStartsAt = MaxTpBuffEndsAt = 0.0;
	DefenseBuffPercent = RegenBuffAmount = 0;
	ResistBuffFire = ResistBuffIce = ResistBuffLightning = ResistBuffAll = 0;
	MaxHpBuffPercent = MaxHpBuffFlat = MaxTpBuffAmount = 0;
	UtaSkill = UtaBonusPercent = 0;
	UtaStartsAt = 0.0;
	TpCostBuffSkill = AttackSpeedBuffSkill = AttackFlatBuffSkill = TpRegenBuffSkill = ElemBuffSkill = 0;
	TpCostBuffStartsAt = TpCostBuffEndsAt = AttackSpeedBuffStartsAt = AttackSpeedBuffEndsAt = 0.0;
	AttackFlatBuffStartsAt = AttackFlatBuffEndsAt = TpRegenBuffStartsAt = TpRegenBuffEndsAt = 0.0;
	ElemBuffStartsAt = ElemBuffEndsAt = 0.0;
	TpCostBuffPercent = AttackSpeedBuffAmount = AttackFlatBuffAmount = TpRegenBuffAmount = 0;
	ElemBuffFirePercent = ElemBuffIcePercent = ElemBuffLightningPercent = ElemBuffTpRegenCutPercent = 0;
	ReflectBuffSkill = AbsorbBuffSkill = BlockBuffSkill = 0;
	ReflectBuffStartsAt = ReflectBuffEndsAt = AbsorbBuffStartsAt = AbsorbBuffEndsAt = 0.0;
	BlockBuffStartsAt = BlockBuffEndsAt = 0.0;
	ReflectBuffPercent = AbsorbBuffPercent = BlockBuffPercent = 0;
	EnergyShieldSkill = EnergyShieldHp = 0;
	EnergyShieldStartsAt = 0.0;
	ManaShieldSkill = ManaShieldPercent = 0;
	ManaShieldStartsAt = 0.0;
	NullifyShieldSkill = NullifyHitCharges = 0;
	NullifyShieldStartsAt = 0.0;
	InvulnStartsAt = InvulnEndsAt = 0.0;
	KatinStartsAt = KatinEndsAt = 0.0;
	KatinMuscleBonus = KatinHeartPenalty = 0;
	AtmaratiStartsAt = AtmaratiEndsAt = 0.0;
	AtmaratiAttackBonus = AtmaratiMaxHpCutPercent = 0;
	KarmanStartsAt = KarmanEndsAt = 0.0;
	KarmanDefensePercent = KarmanSlowUnits = KarmanAttackSpeedPenalty = KarmanDamageCutPercent = 0;
	KarmanAbsorbPercent = 0;
	RamasStartsAt = RamasEndsAt = 0.0;
	RamasAttackSpeedBonus = 0;
	StealthStartsAt = StealthEndsAt = 0.0;
	StealthSpeedPenalty = 0;
	SeeInvisStartsAt = SeeInvisEndsAt = 0.0;
	SeeInvisSkill = 0;

	// The shop and any trade close with death; CancelTrade is called only when there is a partner
	// or a pending invitation.
	bPersonalShopOpen = false;
	PersonalShopItems.clear();
	if (TradePartner.Get() || PendingTradeInviteFrom.Get())
	{
		CancelTrade("Troca cancelada");
	}
	UE_LOG(LogTemp, Display, "Vormek combat: character %lld died at %s", CharacterId,
		GetActorLocation().ToString().c_str());
	AttackTarget = nullptr;
	// Comes after the resets: with stun and Ramas cleared, zero health alone holds the lock, and
	// the speed is recomputed without the slows.
	ApplyMovementLock();
	UpdateMovementSpeed();
	if (UWorld* World = GetWorld())
	{
		// One shot, not looping. Setting the same handle again restarts the wait, so two respawns
		// cannot be pending at once.
		World->GetTimerManager().SetTimer(
			RespawnTimer, this, &AVormekCharacter::RespawnAfterDeath, RespawnSeconds, false);
	}
}

// Derives the lock afresh from health, stun and Ramas, so it must be called after any of them
// changes. Stun is tested for being cleared, not against the clock: an elapsed StunEndsAt keeps
// the lock until it is reset to zero.
void AVormekCharacter::ApplyMovementLock()
{
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!Movement)
	{
		return;
	}
	const double Now = GetWorldSeconds();
	const bool bRamas = RamasEndsAt > 0.0 && RamasStartsAt <= Now && Now < RamasEndsAt;
	if (Vitals.Health > 0 && StunEndsAt <= 0.0 && !bRamas)
	{
		// Walking is restored only from MOVE_None, so a character already falling or moving
		// otherwise keeps its mode. An unfinished restore also keeps the character in place.
		if (Movement->MovementMode == MOVE_None && !(bRestoreStarted && !bStateReady))
		{
			Movement->SetMovementMode(MOVE_Walking);
		}
		return;
	}
	// Velocity is cleared first, then the mode becomes MOVE_None, which is the state the release
	// branch looks for.
	Movement->StopMovementImmediately();
	Movement->DisableMovement();
}

void AVormekCharacter::OnMonsterKilled(AVormekMonster* Monster)
{
	if (!HasAuthority() || !Monster)
	{
		return;
	}
	if (AttackTarget.Get() == Monster)
	{
		AttackTarget = nullptr;
	}
	// Quest progress and rewards are both read from the monster, so it must still be valid when
	// this is called.
	AdvanceKillQuests(Monster);
	GrantPranaAndRupiah(Monster->GetPranaReward(), Monster->Gold);
}

void AVormekCharacter::ServerSetAttackTarget_Implementation(AVormekMonster* Target)
{
	const bool bAccepted = IsLiveMonster(Target) && IsCombatReady() &&
		DistanceSquared2D(MonsterPosition(*Target), GetActorLocation()) <= AttackTargetRangeSquared;
	// A refused request clears the existing target as well, so sending null is how an attack is
	// stopped.
	AttackTarget = bAccepted ? Target : nullptr;
	if (bAccepted && HasAuthority())
	{
		EnterCombatStance();
	}
}

void AVormekCharacter::TickAutoAttack()
{
	AVormekMonster* Target = AttackTarget.Get();
	if (!Target)
	{
		return;
	}
	// Beyond the 3000 cm limit the target is dropped for good, whereas a target merely out of
	// weapon reach is kept below and attacked once it comes close enough.
	if (!IsLiveMonster(Target) || Vitals.Health < 1 ||
		DistanceSquared2D(MonsterPosition(*Target), GetActorLocation()) > AttackTargetRangeSquared)
	{
		AttackTarget = nullptr;
		return;
	}
	const double Now = GetWorldSeconds();
	const double Reach = GetAttackReachCm();
	// Waiting here leaves the cooldown untouched, so the first swing comes as soon as stun,
	// interval and reach all allow it.
	if (Now < StunEndsAt || Now < NextAutoAttackAt ||
		DistanceSquared2D(MonsterPosition(*Target), GetActorLocation()) > Reach * Reach)
	{
		return;
	}
	// The interval is charged before the outcome is known, so a miss costs as much time as a hit.
	NextAutoAttackAt = Now + GetAttackInterval(Now);
	if (IsStealthed(Now))
	{
		// Attacking ends stealth. Its speed penalty must be zeroed before the movement speed is
		// recomputed.
		StealthStartsAt = StealthEndsAt = 0.0;
		StealthSpeedPenalty = 0;
		UpdateMovementSpeed();
	}
	EnterCombatStance();
	// Counted before judging, so the swing is registered even when it misses.
	++AttackCount;
	OnRep_AttackCount();

	FVormekCombatRatings Own;
	FVormekCombatRatings Theirs;
	if (!GetCombatRatings(Own) || !Target->GetCombatRatings(Theirs))
	{
		return;
	}
	if (Target->JudgePlayerAttack(Own, false) == uint8(EVormekJudgmentOutcome::Miss))
	{
		// A miss still provokes the monster, although it deals no damage.
		Target->TakeAggro(this);
		ClientShowMessage("O alvo esquivou");
		return;
	}
	if (Target->ReceivePlayerDamage(RollAttackDamage(), this))
	{
		// A true result means this hit killed the monster. The target is released before the quest
		// and reward calls, so the next tick does not start on a dead one.
		AttackTarget = nullptr;
		AdvanceKillQuests(Target);
		GrantPranaAndRupiah(Target->GetPranaReward(), Target->Gold);
	}
}
