#pragma once

// A monster of the zone: its replicated state, its model and clips, its movement along straight
// legs of the shared server clock, its wander around home, and the placement of a zone's monsters
// from the spawn table with their respawns and the summons of single monsters.

#include "Backend/VormekGmBridgeProtocol.h"
#include "Combat/VormekAccuracy.h"
#include "Framework/VormekNetTypes.h"
#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/Name.h"
#include "Core/RandomStream.h"
#include "GameFramework/Actor.h"
#include "GameFramework/TimerManager.h"
#include "Net/Replication.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

class AVormekCharacter;
struct FVormekSkillLevelDef;
class UAnimSequence;
class USkeletalMeshComponent;
class UWorld;

class AVormekMonster : public AActor
{
	DECLARE_CLASS(AVormekMonster, AActor)

public:
	AVormekMonster();

	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;
	void Tick(float DeltaSeconds) override;

	void OnRep_Asset();
	void OnRep_HitCount();
	void OnRep_AttackCount();

	// Plays Clip once on the body; the loop clip resumes when it has run its length.
	void PlayOneShotClip(UAnimSequence* Clip);

	// Starts a straight walk at Speed units per second (a standing leg at From for 1 unit or less).
	void StartLeg(const FVector& From, const FVector& To, double Speed);
	// Stands where the current leg has brought the monster; the caller pushes the update.
	void StopMoving();
	// The wander step: a new leg towards a reachable point around home, then the next step.
	void Wander();
	// Drops the chase and goes home at full life; wandering resumes after 1 s.
	void GiveUpChase();
	// The respawn: back to a free floor point of the spawn disc at full life (retried every 5 s).
	void PlaceOnFloor();

	// Replicated to every client.
	FName Asset;
	std::string DisplayName;
	int32 Level = 1;
	FVormekVitals Vitals{1, 1};
	uint8 HitCount = 0;
	uint8 AttackCount = 0;
	FVormekMonsterLeg Leg;
	float FacingYaw = 0.0f;
	std::vector<FVormekStatus> Statuses;

	// Presentation, on every machine.
	USkeletalMeshComponent* Body = nullptr;
	UAnimSequence* StandClip = nullptr;
	UAnimSequence* WalkClip = nullptr;
	UAnimSequence* RunClip = nullptr;
	UAnimSequence* AttackClip = nullptr;
	UAnimSequence* HitClip = nullptr;
	UAnimSequence* DieClip = nullptr;
	UAnimSequence* PlayingClip = nullptr;

	// Server state.
	FVormekSpawnPoint SpawnPoint;
	int32 DamageMin = 1;
	int32 DamageMax = 2;
	int32 Prana = 0;
	int32 Gold = 0;
	int32 MonsterId = 0;
	int32 ZoneId = 1;
	bool bSummoned = false;
	std::vector<FVormekGmSummonDrop> SummonDrops;
	TWeakObjectPtr<AVormekCharacter> Target;
	FTimerHandle ChaseTimer;
	TWeakObjectPtr<AVormekCharacter> StatusSource;
	FTimerHandle StatusTimer;
	double NextAttackAt = 0.0;
	double NextSpecialAt = 0.0;
	int32 SpecialCursor = 0;
	float RespawnMin = 10.0f;
	float RespawnMax = 10.0f;
	int32 Run = 2;
	uint32 BlockedMask = 17;
	FRandomStream RandomStream{0};
	// The one pending scheduled step: the next wander step, or the respawn and its retries.
	FTimerHandle WanderTimer;
	double ClipEndsAt = 0.0;
	bool bDeathClipStarted = false;

	// Combat (World/VormekMonsterCombat.cpp), server only.
	// A hit of a player character (or of a status with its source); true when it killed.
	bool ReceivePlayerDamage(int32 Damage, AVormekCharacter* Attacker);
	// Takes Attacker as the target unless a living target is kept, and starts the chase.
	void TakeAggro(AVormekCharacter* Attacker);
	// The 0.25 s chase step: give up, hold still, swing or approach.
	void UpdateChase();
	// One swing of Slot (0 = the normal attack) at Target.
	bool PerformAttack(AVormekCharacter* Victim, int32 Slot);
	// A root, stun or sleep runs now.
	bool IsControlled() const;
	// The 1 s status tick: damage over time and expiry.
	void TickStatuses();
	// The prana of a kill with the zone's XP rate.
	int32 GetPranaReward() const;
	bool GetCombatRatings(FVormekCombatRatings& Out) const;
	// A player character's blow against this monster: 2 evaded, else it lands.
	uint8 JudgePlayerAttack(const FVormekCombatRatings& Attacker, bool bFirstEntry);
	// The timed statuses of a cast of SkillLevel that the monster is not immune to; their number.
	int32 ApplySkillStatuses(int32 SkillId, const FVormekSkillLevelDef& SkillLevel, AVormekCharacter* Caster);
	// The physical state of skill 3245; false when refused.
	bool ApplyPhysicalState(const FVormekStatus& Status, AVormekCharacter* Caster);
	// The 0.5 s physical tick.
	void TickPhysicalStates();
	// The loot of a dead monster, through the dropped-item spawner.
	void SpawnDrops();

	FVormekJudgmentState JudgmentState;
	TWeakObjectPtr<AVormekCharacter> PhysicalSource;
	FTimerHandle PhysicalTimer;

private:
	// The yaw this machine last gave the actor; NaN until the first frame.
	double AppliedYaw = std::numeric_limits<double>::quiet_NaN();
	double GetWorldSeconds() const;
	void ArmWanderTimer(void (AVormekMonster::*Step)(), float Delay);
};

// One row of the built-in table of monster attacks: slot 0 replaces the normal attack, 1..4 are
// special slots taken in turn every 5.4 s.
struct FVormekMonsterSpecialAttack
{
	int32 MonsterId = 0;
	int32 Slot = 0;
	int32 SkillId = 0;
	int32 DamageMin = 0;
	int32 DamageMax = 0;
	// 2000 root, 2010 stun, 2020 sleep, 4441 slow.
	int32 EffectCode = 0;
	int32 EffectMs = 0;
	// Percent, 1..100.
	int32 Chance = 0;
	int32 Value = 0;
};

namespace VormekMonster
{
constexpr double WanderSpeed = 150.0;
constexpr double ChaseSpeedPerRun = 175.0;
constexpr double WanderStepLimit = 800.0;
constexpr int32 WanderTries = 12;
constexpr double ApproachStopDistance = 150.0;
constexpr double ApproachStepLimit = 400.0;
constexpr double LeashSlack = 1500.0;
constexpr double LostTargetDistance = 3000.0;
constexpr double ProbeRadius = 30.0;
constexpr double ClearanceLift = 65.0;
// The only monster allowed onto the arena deck of Rovidez.
constexpr int32 ArenaMonsterId = 2957;

// "/Game/Generated/Monsters/<Asset without a leading "SK_">/<Asset>.<Asset>".
std::string GetMonsterMeshPath(std::string_view Asset);
// The mesh path with ClipCode appended to both names ("WLK": ".../SK_MON_VarahaWLK.SK_MON_VarahaWLK").
std::string GetMonsterClipPath(std::string_view Asset, std::string_view ClipCode);

// Whether a monster of MonsterId with BlockedMask can stand at Point, with the floor height in
// OutZ: a free navigation footprint, a point of the terrain, a floor found by a downward trace
// (through trees, no steeper than 45 degrees, never the arena deck but for its own monster) and
// room above it.
bool ProbeFloor(const UWorld* World, const FVector2D& Point, uint32 BlockedMask, double& OutZ, int32 MonsterId);
// Whether the monster can walk the straight line from From to To (at most 10,000 units).
bool IsPathClear(const UWorld* World, const FVector& From, const FVector& To, uint32 BlockedMask, int32 MonsterId);
// A wander destination: home when Current is out of range, else a uniform point of the range's
// disc, pulled back to 800 from Current.
FVector2D PickWanderPoint(const FVector2D& Home, double Range, const FVector2D& Current, FRandomStream& Stream);
// Where one approach leg towards Target ends: 150 short of it, at most 400 away.
FVector2D ComputeApproachPoint(const FVector2D& From, const FVector2D& Target);
// True when the monster strayed more than Radius + 1500 from home or the target is over 3000 away.
bool IsBeyondLeash(const FVector2D& Home, double Radius, const FVector2D& Position, const FVector2D& Target);

// A floor point of the spawn disc around Point (the centre on the last of 32 tries).
bool FindSpawnLocation(const UWorld* World, const FVormekSpawnPoint& Point, uint32 BlockedMask, int32 MonsterId,
	FRandomStream& Stream, FVector& Out);
// The whole table, ordered by monster id and slot.
const std::vector<FVormekMonsterSpecialAttack>& GetSpecialAttacks();
// The row of that monster and slot, or null.
const FVormekMonsterSpecialAttack* FindSpecialAttack(int32 MonsterId, int32 Slot);
// The special slots (above 0) of the monster in table order.
std::vector<int32> GetSpecialSlots(int32 MonsterId);

// Places every monster of the world's zone from its spawn table; the number placed.
int32 PlaceZoneMonsters(UWorld* World);
// One extra monster of MonsterId at Location, with its own drops and no respawn; null with
// OutError set when it cannot be made.
AVormekMonster* SummonMonster(UWorld* World, int32 MonsterId, const FVector& Location,
	const std::vector<FVormekGmSummonDrop>& Drops, std::string& OutError);
} // namespace VormekMonster
