#pragma once

// The player character: the one actor that carries a player's game state, its replication, its
// vitals and progression, its life on the server and every remote procedure of the game.

#include "Combat/VormekAccuracy.h"
#include "Framework/VormekNetTypes.h"
#include "Framework/VormekTypes.h"
#include "Items/VormekItems.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/RandomStream.h"
#include "GameFramework/Character.h"
#include "GameFramework/TimerManager.h"
#include "Http/IHttpResponse.h"
#include "Net/RemoteFunctions.h"
#include "Net/Replication.h"

#include <functional>
#include <string>
#include <vector>

class APlayerController;
class AVormekMonster;
struct FVormekSkillLevelDef;
class UVormekGameInstance;
class UAnimSequence;
class UProceduralMeshComponent;
class UVormekInventoryComponent;
class UCameraComponent;
class USpringArmComponent;
class UInputComponent;

// The server's world time as this machine knows it: 0 without a world; the game state's server
// time when the world has a game state; else the world's own time.
double GetServerWorldSeconds(const UObject* WorldContext);

// The camera's height over the character for a zoom distance: a third of it, kept between the
// waist (45) and over the shoulders (150).
float CameraHeightForDistance(float Distance);

// The index of the point nearest Origin within MaxDistance (inclusive), -1 when none; of points at
// equal distance the later one wins.
int32 FindNearestPointIndex2D(const FVector2D& Origin, const std::vector<FVector2D>& Points, float MaxDistance);
// The index of the actor under the cursor (its component box on screen widened by 14 pixels, or
// its anchor within 45 pixels; the smallest anchor distance wins, the earlier on a tie), -1 when
// none.
int32 FindActorIndexUnderCursor(const APlayerController* Controller, const FVector2D& Cursor,
	const std::vector<AActor*>& Actors, float AnchorHeight);

// The next target of the target key: of the positions within 3000 units of Origin (horizontally),
// nearest first, the one after Current (wrapping), the nearest when Current is not among them;
// -1 when none is in range.
int32 SelectNextTargetIndex(const FVector& Origin, const std::vector<FVector>& Positions, int32 Current);
// The "VormekQaCast=" skill id, read once per process; 0 without it.
int32 GetQaCastSkillId();

class AVormekCharacter : public ACharacter
{
	DECLARE_CLASS(AVormekCharacter, ACharacter)

public:
	AVormekCharacter();

	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;
	void GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const override;
	void BeginPlay() override;
	void EndPlay(EEndPlayReason::Type Reason) override;
	void Tick(float DeltaSeconds) override;
	void Restart() override;

	// Identity and placement (every client).
	std::string CharacterName;
	int32 ClassId = 0;
	int64 CharacterId = 0;
	int32 ZoneId = 1;
	bool bRestoreStarted = false;
	bool bStateReady = false;

	// Vitals and progression.
	FVormekVitals Vitals;
	FVormekVitals Tp;
	int32 Level = 1;
	int64 Prana = 0;
	FVormekAttributes Attributes;
	int64 Gold = 0;
	int64 StorageGold = 0;

	// Learned skills, job, quests, cooldowns and item state (owner only).
	FVormekItemState ItemState;
	FVormekSkillBook Skills;
	FVormekJob Job;
	FVormekQuestLog QuestLog;
	std::vector<FVormekSkillCooldown> SkillCooldowns;

	// Combat and cast state. X = cast sequence, Y = skill id, Z = skill level of the latest cast.
	FIntVector SkillCast;
	TWeakObjectPtr<AVormekMonster> SkillTarget;
	TWeakObjectPtr<AVormekCharacter> SkillPlayerTarget;
	// The monster under auto-attack (owner only).
	TWeakObjectPtr<AVormekMonster> AttackTarget;
	uint8 AttackCount = 0;
	uint8 HitTakenCount = 0;
	std::vector<int32> HeldItems;
	bool bWeaponDrawn = false;
	double StunEndsAt = 0.0;
	int32 StunCode = 0;
	double SlowEndsAt = 0.0;
	int32 SlowUnits = 0;
	uint8 SpeedBuff = 0;
	int32 SpeedBuffSkill = 0;
	double SpeedBuffEndsAt = 0.0;

	// Timed-effect windows (owner only): active while StartsAt <= world time < EndsAt.
	int32 BaranaSkillId = 0;
	double BaranaStartsAt = 0.0;
	double BaranaEndsAt = 0.0;
	double TanStartsAt = 0.0;
	double TanEndsAt = 0.0;
	int32 DefenseBuffSkill = 0;
	double DefenseBuffStartsAt = 0.0;
	double DefenseBuffEndsAt = 0.0;
	int32 RegenBuffSkill = 0;
	double RegenBuffStartsAt = 0.0;
	double RegenBuffEndsAt = 0.0;
	int32 ResistBuffSkill = 0;
	double ResistBuffStartsAt = 0.0;
	double ResistBuffEndsAt = 0.0;
	int32 MaxHpBuffSkill = 0;
	double MaxHpBuffStartsAt = 0.0;
	double MaxHpBuffEndsAt = 0.0;
	int32 MaxTpBuffSkill = 0;
	double MaxTpBuffStartsAt = 0.0;
	double MaxTpBuffEndsAt = 0.0;
	int32 UtaSkill = 0;
	int32 UtaBonusPercent = 0;
	int32 TpCostBuffSkill = 0;
	double TpCostBuffStartsAt = 0.0;
	double TpCostBuffEndsAt = 0.0;
	int32 AttackSpeedBuffSkill = 0;
	double AttackSpeedBuffStartsAt = 0.0;
	double AttackSpeedBuffEndsAt = 0.0;
	int32 AttackFlatBuffSkill = 0;
	double AttackFlatBuffStartsAt = 0.0;
	double AttackFlatBuffEndsAt = 0.0;
	int32 TpRegenBuffSkill = 0;
	double TpRegenBuffStartsAt = 0.0;
	double TpRegenBuffEndsAt = 0.0;
	int32 ElemBuffSkill = 0;
	double ElemBuffStartsAt = 0.0;
	double ElemBuffEndsAt = 0.0;
	int32 ReflectBuffSkill = 0;
	double ReflectBuffStartsAt = 0.0;
	double ReflectBuffEndsAt = 0.0;
	int32 AbsorbBuffSkill = 0;
	double AbsorbBuffStartsAt = 0.0;
	double AbsorbBuffEndsAt = 0.0;
	int32 BlockBuffSkill = 0;
	double BlockBuffStartsAt = 0.0;
	double BlockBuffEndsAt = 0.0;
	int32 EnergyShieldSkill = 0;
	int32 EnergyShieldHp = 0;
	int32 ManaShieldSkill = 0;
	int32 NullifyShieldSkill = 0;
	int32 NullifyHitCharges = 0;
	double InvulnStartsAt = 0.0;
	double InvulnEndsAt = 0.0;
	double KatinStartsAt = 0.0;
	double KatinEndsAt = 0.0;
	double AtmaratiStartsAt = 0.0;
	double AtmaratiEndsAt = 0.0;
	double KarmanStartsAt = 0.0;
	double KarmanEndsAt = 0.0;
	double RamasStartsAt = 0.0;
	double RamasEndsAt = 0.0;
	double StealthStartsAt = 0.0;
	double StealthEndsAt = 0.0;
	double SeeInvisStartsAt = 0.0;
	double SeeInvisEndsAt = 0.0;

	// Personal shop (every client), trade and party (owner only), social names (every client).
	bool bPersonalShopOpen = false;
	std::string PersonalShopTitle;
	std::vector<FVormekPersonalShopEntry> PersonalShopItems;
	// Counts the openings of the shop. A listed entry changes only by a new opening, so a purchase
	// that names the revision it was shown buys exactly the entry the buyer saw.
	uint32 PersonalShopRevision = 0;
	TWeakObjectPtr<AVormekCharacter> TradePartner;
	TWeakObjectPtr<AVormekCharacter> PendingTradeInviteFrom;
	std::vector<FVormekTradeOfferItem> MyTradeItems;
	std::vector<FVormekTradeOfferItem> PartnerTradeItems;
	int64 MyTradeGold = 0;
	int64 PartnerTradeGold = 0;
	bool bMyTradeLocked = false;
	bool bMyTradeConfirmed = false;
	bool bPartnerTradeLocked = false;
	bool bPartnerTradeConfirmed = false;
	std::string PartyLeaderName;
	std::vector<FVormekPartyMemberView> PartyMembers;
	std::string PendingPartyInviteFrom;
	std::string AshramName;
	std::string UnionName;

	// Presentation links (not replicated); the presentation fills them with the class's model.
	UAnimSequence* AttackClip = nullptr;
	UAnimSequence* HitClip = nullptr;
	UAnimSequence* DieClip = nullptr;
	UAnimSequence* CombatStandClip = nullptr;
	UAnimSequence* CombatWalkClip = nullptr;
	UAnimSequence* CombatRunClip = nullptr;
	UAnimSequence* StandClip = nullptr;
	UAnimSequence* WalkClip = nullptr;
	UAnimSequence* RunClip = nullptr;
	UAnimSequence* PlayingClip = nullptr;
	USpringArmComponent* CameraBoom = nullptr;
	UCameraComponent* FollowCamera = nullptr;

	// The local player's choices (owner side, not replicated): the monster and the other player
	// last selected, and the click-to-move goal.
	TWeakObjectPtr<AVormekMonster> SelectedTarget;
	TWeakObjectPtr<AVormekCharacter> SelectedPlayer;
	FVector MoveGoal = FVector(0.0, 0.0, 0.0);
	bool bMoveActive = false;

	// Input, camera and targeting of the local player (Character/VormekCharacterInput.cpp); each
	// machine keeps its own copy and only the owning client's is used.
	void SetupPlayerInputComponent(UInputComponent* PlayerInputComponent) override;
	void MoveForward(float Value);
	void MoveRight(float Value);
	void Turn(float Value);
	void LookUp(float Value);
	void TurnKeys(float Value);
	// Mouse turning: with the cursor shown only while the right button is held off the HUD.
	bool CanTurnCamera() const;
	void SetCameraDistance(float Distance);
	void ZoomCamera(float WheelDelta);
	void ToggleFirstPerson();
	void ToggleCameraFixed();
	void ResetCamera();
	// Selects the next nearest visible monster within 3000 units and draws the weapon.
	void CycleTarget();
	void AttackSelectedTarget();
	// Ends the attack request and any pending cast.
	void StopAutoAttack();
	void CancelClickToMove();
	// Per-frame steps of the locally controlled character: walk up to the attack or skill target,
	// then walk to the clicked point.
	void ApproachTarget();
	void ClickToMoveStep();
	// Mouse buttons: the HUD first, then the world (NPC, monster, player, dropped item, ground).
	void HandleLeftClick();
	void HandleRightClick();
	void ClearHudClickFlag() { bRightClickOnHud = false; }
	// The shortcut dispatcher: the character's own actions, the quick-bar slots, the rest to the HUD.
	void ExecuteShortcutAction(uint8 Action);
	bool bFirstPerson = false;
	bool bCameraFixed = false;
	mutable bool bRightClickOnHud = false;
	bool bMoveToItem = false;
	double ApproachBestDistance = 0.0;
	double ApproachProgressAt = 0.0;
	double MoveBestDistance = 0.0;
	double MoveProgressAt = 0.0;

	// Working fields of each machine.
	double LastHitTakenAt = -1.0e9;
	double CombatStanceAt = 0.0;
	bool bWalking = false;
	// Until then the per-frame update leaves the playing one-shot clip alone.
	double ClipEndsAt = 0.0;
	// Until then a replicated basic attack does not cut the skill's animation.
	double SkillPoseEndsAt = 0.0;
	bool bDeathClipPlayed = false;
	double LevelUpEffectAt = -1.0e9;
	FTimerHandle RegenTimer;
	FTimerHandle RespawnTimer;
	FTimerHandle AutosaveTimer;
	FTimerHandle SpeedBuffTimer;
	TWeakObjectPtr<AActor> WingActor;
	int32 TanHealPerTick = 0;
	double TanNextHealAt = 0.0;
	std::string ChatBubbleText;
	double ChatBubbleUntil = 0.0;
	bool bAttackRequested = false;
	double CameraDistance = 450.0;
	// World seconds of the last accepted chat line; the first line always passes the 0.5 s gap.
	double LastChatTime = -10.0;
	// World seconds of the letters sent in the last minute, oldest first (server).
	std::vector<double> RecentMailTimes;
	// The listed and the offered stacks as they lay in the bag when listed or offered, properties
	// included (server): a sale or a trade hands over only a stack that is still exactly that.
	std::vector<FVormekInventorySlot> PersonalShopStacks;
	std::vector<FVormekInventorySlot> MyTradeStacks;
	// Items (Character/VormekCharacterItems.cpp). The replicated inventory, made in the constructor.
	UVormekInventoryComponent* Inventory = nullptr;
	// The consumables' shared cooldown in world seconds; ItemState.ItemReadyAt holds the same value.
	double ItemCooldownUntil = 0.0;
	// The inventory's entries; empty without the component.
	const std::vector<FVormekInventorySlot>& GetInventorySlots() const;
	// 48 places while the bag expansion runs, else 24.
	int32 GetBagCapacity() const;
	// Whether an item change may be made now: never while a zone change or the final save holds the
	// latches, nor for a character whose restore has begun and is not ready, so that no change is
	// made that its saves could not carry.
	bool CanChangeItems() const;
	// After a change of the worn items: totals, held items, speed and the maxima of life and TP.
	void RecomputeEquipmentStats();
	// Uses the bag entry at BagSlot (server): bag expansion, gamble bag, consumable or equip.
	void UseInventoryItem(int32 BagSlot);
	// Owning client: asks the server for the nearest dropped item within reach.
	void RequestPickUp();
	// The Range of the worn weapon (else of the first held weapon), 0 without one.
	int32 GetWeaponRange() const;
	// The portal a joining character arrives through; the restore places it there.
	int32 ArrivalPortalId = 0;
	FRandomStream RandomStream{0};

	// Values that go with the timed windows.
	int32 RegenBuffAmount = 0;
	int32 TpRegenBuffAmount = 0;
	int32 ElemBuffTpRegenCutPercent = 0;
	int32 KatinMuscleBonus = 0;
	int32 KatinHeartPenalty = 0;
	int32 AtmaratiAttackBonus = 0;
	int32 AtmaratiMaxHpCutPercent = 0;
	int32 KarmanDefensePercent = 0;
	int32 KarmanSlowUnits = 0;
	int32 KarmanAttackSpeedPenalty = 0;
	int32 KarmanDamageCutPercent = 0;
	int32 KarmanAbsorbPercent = 0;
	int32 StealthSpeedPenalty = 0;
	int32 RamasAttackSpeedBonus = 0;
	int32 MaxHpBuffPercent = 0;
	int32 MaxHpBuffFlat = 0;
	int32 MaxTpBuffAmount = 0;
	FVormekEquipmentStats EquipmentStats;

	// Combat (Character/VormekCharacterCombat.cpp). The values that go with the windows above.
	uint32 BaranaMask = 0;
	int32 DefenseBuffPercent = 0;
	int32 ResistBuffFire = 0;
	int32 ResistBuffIce = 0;
	int32 ResistBuffLightning = 0;
	int32 ResistBuffAll = 0;
	double UtaStartsAt = 0.0;
	int32 TpCostBuffPercent = 0;
	int32 AttackSpeedBuffAmount = 0;
	int32 AttackFlatBuffAmount = 0;
	int32 ElemBuffFirePercent = 0;
	int32 ElemBuffIcePercent = 0;
	int32 ElemBuffLightningPercent = 0;
	int32 ReflectBuffPercent = 0;
	int32 AbsorbBuffPercent = 0;
	int32 BlockBuffPercent = 0;
	double EnergyShieldStartsAt = 0.0;
	double ManaShieldStartsAt = 0.0;
	int32 ManaShieldPercent = 0;
	double NullifyShieldStartsAt = 0.0;
	int32 SeeInvisSkill = 0;
	// The earliest world second of the next swing of the auto-attack.
	double NextAutoAttackAt = 0.0;
	// Judged when monsters strike this character; the chance bag of its physical-state rolls.
	FVormekJudgmentState JudgmentState;
	FVormekOutcomeBag SpuraDeck;
	// The draws of its combat rules: blocks, weapon rolls, outcome bags.
	FRandomStream CombatStream{0};

	// Derived combat numbers at Time (world seconds; negative = now), computed on every call.
	float GetAttackInterval(double Time = -1.0) const;
	int32 GetDefense(double Time = -1.0) const;
	int32 GetAbsorbPercent(double Time = -1.0) const;
	int32 GetBlockChance(double Time = -1.0) const;
	int32 GetReflectPercent(double Time = -1.0) const;
	// 4150 fire, 4160 ice, 4170 lightning.
	int32 GetResistance(int32 Code, double Time = -1.0) const;
	// 4110 fire, 4120 ice, 4130 lightning.
	int32 GetElementalDamageBonus(int32 Code, double Time = -1.0) const;
	int32 GetSkillElementBonusPercent(const FVormekSkillLevelDef& SkillLevel, double Time = -1.0) const;
	int32 GetAttackFlatBonus(double Time = -1.0) const;
	int32 GetHpRegenPerTick(double Time = -1.0) const;
	int32 GetTpRegenPerTick(bool bRested, double Time = -1.0) const;
	int32 GetTpCostReductionPercent(double Time = -1.0) const;
	double GetAttackReachCm() const;
	// The accuracy profile of the character's jobs; false without one.
	bool GetCombatRatings(FVormekCombatRatings& Out) const;
	// A monster's blow against this character: 2 evaded, else it lands.
	uint8 JudgeMonsterAttack(const FVormekCombatRatings& Attacker);
	// The raw damage of one weapon blow; uses up a pending Uta bonus.
	int32 RollAttackDamage();
	// One hit on the character (server): protections, mitigation, shields, death, status, reflect.
	void ReceiveDamage(int32 Damage, int32 StunMs);
	void ReceiveDamage(int32 Damage, int32 StatusCode, int32 StatusMs, int32 StatusValue, AVormekMonster* Attacker);
	// Kill credit for a death the hit's caller did not credit itself.
	void OnMonsterKilled(AVormekMonster* Monster);
	// Alive, not in the middle of a restore and not being destroyed.
	bool IsCombatReady() const;
	bool IsStealthed(double Time = -1.0) const;
	bool IsInvulnerable(double Time = -1.0) const;
	bool IsBaranaProtected(int32 StatusCode, double Time = -1.0) const;
	// One frame of the auto-attack (server).
	void TickAutoAttack();
	void HandleDeath();

	// Quests (server). Pays the reward of QuestId whole; false, nothing given, when its items do not all fit.
	bool GrantQuestReward(int32 QuestId);
	// Whether every reward item of QuestId fits in the bag as it is.
	bool CanTakeQuestReward(int32 QuestId) const;
	// Counts a kill on the job-quest kill steps and tells the player each step advanced.
	void AdvanceKillQuests(const AVormekMonster* Monster);

	// Mirrors both sides' offers of an open trade into the other's partner view (server).
	void SyncTradeViews();

	// Rebuilds the member views of every member of this character's party (server).
	void SyncPartyMembers();

	// Skills (Character/VormekCharacterSkills.cpp). The last accepted cast, read by the combo rule.
	int32 LastCastSkill = 0;
	int32 LastCastLevel = 0;
	double LastCastTime = 0.0;
	TWeakObjectPtr<AActor> LastCastTarget;
	// Owning client: asks the server to cast a learned skill at the selected monster or on itself.
	void UseSkill(int32 SkillId);
	// The reach of the learned level in centimetres (250 for a skill not learned or not known).
	double GetSkillRangeCm(int32 SkillId) const;
	void RecordLastCast(int32 SkillId, AActor* Target, double Time);
	// Pays, starts the cooldown and publishes a support cast whose use checks passed.
	void ResolveSupportSkill(const FVormekSkillCatalog& Catalog, int32 SkillId, const FVormekSkillLevelDef& Level,
		const FVormekItemDef* Weapon, AVormekCharacter* TargetPlayer);
	// Yaw only, towards the target's current place.
	void FaceTarget(AActor* Target);
	// SpeedBuff 1..20 for at least a second; ends by its timer.
	void ApplySpeedBuff(int32 Amount, int32 DurationMs, int32 SkillId);
	// The Uta bonus percent when it has started by Time, used up; else 0.
	int32 ConsumeUtaBonus(double Time);
	// A ranged cast that waits until the owning client has walked within PendingSkillRange of its
	// monster; the approach step of the input work sends it.
	int32 PendingSkillId = 0;
	TWeakObjectPtr<AVormekMonster> PendingSkillTarget;
	double PendingSkillRange = 0.0;

	// Support skills and timed buffs (Character/VormekCharacterSupport.cpp).
	// Runs Visit on the caster and on every living ally of its zone within Radius (horizontally);
	// the number of characters visited.
	static int32 ForEachAllyInRadius(
		AVormekCharacter& Caster, double Radius, const std::function<void(AVormekCharacter&)>& Visit);
	// Itself; else a character of the same zone, alive unless bAllowDead, of its party or Ashram.
	bool IsAlly(const AVormekCharacter* Other, bool bAllowDead) const;
	// Stealth hides the character from strangers that have no see-invisible window at Time.
	bool IsVisibleTo(const AVormekCharacter* Viewer, double Time = -1.0) const;
	// Clears a stun whose protection bit Mask holds, and a slow for bits 23 or 25 (server).
	void PurifyStatuses(uint32 Mask);
	// A dead character comes back with Percent (1..100) of its maxima (server).
	void Revive(int32 Percent);
	// One setter per window: the values are kept to their caps and the change is sent.
	void SetBaranaWindow(double StartsAt, double EndsAt, uint32 Mask, int32 SkillId);
	void SetTanWindow(double StartsAt, double EndsAt, int32 HealPerTick);
	void SetDefenseBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent);
	void SetRegenBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount);
	void SetResistBuffWindow(
		int32 SkillId, double StartsAt, double EndsAt, int32 Fire, int32 Ice, int32 Lightning, int32 All);
	void SetMaxHpBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent, int32 Flat);
	void SetMaxTpBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount);
	void SetTpCostBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent);
	void SetAttackSpeedBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount);
	void SetAttackFlatBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount);
	void SetTpRegenBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Amount);
	void SetElemBuffWindow(
		int32 SkillId, double StartsAt, double EndsAt, int32 Fire, int32 Ice, int32 Lightning, int32 TpRegenCutPercent);
	void SetReflectBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent);
	void SetAbsorbBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent);
	void SetBlockBuffWindow(int32 SkillId, double StartsAt, double EndsAt, int32 Percent);
	void SetEnergyShield(int32 SkillId, double StartsAt, int32 Hp);
	void SetManaShield(int32 SkillId, double StartsAt, int32 Percent);
	void SetNullifyShield(int32 SkillId, double StartsAt, int32 Charges);
	void SetUtaBonus(int32 SkillId, double StartsAt, int32 Percent);
	void SetInvulnWindow(double StartsAt, double EndsAt);
	void SetKatinWindow(double StartsAt, double EndsAt, int32 MuscleBonus, int32 HeartPenalty);
	void SetAtmaratiWindow(double StartsAt, double EndsAt, int32 AttackBonus, int32 MaxHpCutPercent);
	void SetKarmanWindow(double StartsAt, double EndsAt, int32 DefensePercent, int32 SlowUnits,
		int32 AttackSpeedPenalty, int32 DamageCutPercent, int32 AbsorbPercent);
	void SetRamasWindow(double StartsAt, double EndsAt, int32 AttackSpeedBonus);
	void SetStealthWindow(double StartsAt, double EndsAt, int32 SpeedPenalty);
	void SetSeeInvisWindow(int32 SkillId, double StartsAt, double EndsAt);

	// Readers for the HUD.
	double GetSkillReadyAt(int32 SkillId) const;
	bool GetChatBubbleText(std::string& OutText) const;
	// The character's name, else its tribe's name, else "Jogador".
	std::string GetDisplayName() const;

	// Vitals, attributes and progression (server unless said otherwise).
	void GrantPranaAndRupiah(int32 PranaAmount, int32 Rupiah);
	void RefreshMaxVitals();
	void TickRegeneration();
	void EnterCombatStance();
	// Every machine.
	void UpdateMovementSpeed();
	// Attributes with the passives, the worn items, the sets and the Katin window.
	virtual void GetEffectiveAttributes(FVormekAttributes& Out) const;
	virtual int32 GetMaxHp() const;
	virtual int32 GetMaxTp() const;

	// Presentation (Character/VormekCharacterPresentation.cpp): the held weapons' meshes, the
	// pending phases of the latest skill cast (a phase of an older generation does nothing) and
	// the retry of the wings while the rig has no "Collar" bone yet.
	std::vector<UProceduralMeshComponent*> HeldMeshes;
	int32 SkillPhaseGeneration = 0;
	std::vector<FTimerHandle> SkillPhaseTimers;
	FTimerHandle WingRetryTimer;
	// A combat stance clip of the tribe ("S", "W" or "R"), falling back to the one-handed stance.
	UAnimSequence* LoadCombatStanceClip(const std::string& Letter, const char* Kind);
	void RefreshArmorVisuals();
	// The frame of an effect part drawn on the wings; false while the character shows none.
	bool GetWingFrame(float Size, FTransform& Out) const;

	// Lifecycle.
	void RespawnAfterDeath();
	void PlayClip(UAnimSequence* Clip);

	// Restore and save. BeginCharacterRestore is refused (false) unless it may start now.
	bool BeginCharacterRestore(int64 InCharacterId);
	void AbortCharacterRestore(int64 InCharacterId);
	// Takes a loaded state in whole or not at all: false, with nothing changed, unless a restore of
	// that id is pending and the state is one that could be saved again. OutRefusal (when given)
	// then says why, as a sentence for the log; nothing is logged here.
	virtual bool ApplyRestoredSnapshot(
		int64 InCharacterId, const FVormekCharacterSaveRequest& Snapshot, std::string* OutRefusal = nullptr);
	// The save of a ready character. The state is not checked here: the persistence subsystem
	// refuses one it cannot send, which also blocks the next load of the character.
	bool BuildSaveRequest(FVormekCharacterSaveRequest& OutRequest) const;
	void RequestCharacterSave();
	// Saves this character and the one it just exchanged with, their barriers linked until both
	// saves succeed.
	void RequestExchangeSave(AVormekCharacter& Other);
	void RequestFinalSave();
	bool IsRestorePending() const { return bRestorePending; }
	bool IsRestoreBlocked() const { return bRestoreBlocked; }
	bool IsFinalSaveMade() const { return bFinalSaveMade; }
	bool IsTravelling() const { return bTravelling; }

	// Zone travel (server): what the confirmation of the pre-travel save needs to go on or to
	// give the fee back.
	struct FZoneTravelRequest
	{
		TWeakObjectPtr<AVormekCharacter> Character;
		std::string Address;
		int32 Zone = 0;
		int32 Target = 0;
		int32 Fee = 0;
	};
	// The barrier load behind the pre-travel save has ended: travel when it holds the new zone.
	static void OnZoneTravelSaveConfirmed(
		const FZoneTravelRequest& Travel, bool bSuccess, const FVormekCharacterSaveRequest& Loaded);
	// Gives the fee back, clears both latches, tells the player why and saves the character here.
	static void CancelZoneTravel(TWeakObjectPtr<AVormekCharacter> Character, int32 Fee, const std::string& Text);
	// Zone travel (owning client): what the join ticket's answer needs to travel on.
	struct FZoneTicketRequest
	{
		TWeakObjectPtr<APlayerController> Controller;
		TWeakObjectPtr<UVormekGameInstance> Instance;
		std::string Address;
		std::string AccessToken;
		std::string ApiBaseUrl;
		int32 Target = 0;
	};
	static void OnZoneJoinTicketResponse(const FZoneTicketRequest& Travel, FHttpResponsePtr Response, bool bConnected);

	// RepNotify handlers; the server runs some of their bodies itself.
	void OnRep_CharacterState();
	void OnRep_Vitals();
	void OnRep_AttackCount();
	void OnRep_HitTakenCount();
	void OnRep_Level();
	void OnRep_ItemState();
	void OnRep_Slow();
	void OnRep_SpeedBuff();
	void OnRep_Stun();
	void OnRep_ClassId();
	void OnRep_HeldItems();
	void OnRep_WeaponDrawn();
	void OnRep_SkillCast();

	// Remote procedures: server calls run on the server and are accepted only from the owner;
	// client calls reach only the owning client.
	void ClientChat(
		uint8 Channel, AVormekCharacter* From, const std::string& Speaker, const std::string& Text, bool bSentByMe);
	void ServerSay(const std::string& Typed);
	void ClientShowMessage(const std::string& Text);
	void ServerPickUp();
	void ServerCastSupportSkill(int32 SkillId, AVormekCharacter* TargetPlayer);
	void ServerLearnSkill(int32 SkillId);
	void ServerSpendPoint(uint8 Attribute);
	void ServerUnequip(uint8 EquipSlot);
	void ServerUseItem(int32 ItemId);
	void ServerUseBagItem(int32 BagSlot);
	void ServerEquip(int32 BagSlot);
	void ServerSetWalking(bool bWalk);
	void ServerSetWeaponDrawn(bool bDrawn);
	void ServerQuestTalk(int32 NpcId, int32 QuestId, int32 Choice);
	void ClientTravelToZone(const std::string& Address, int32 Zone, int32 Target);
	void ServerUsePortal(int32 PortalId, int32 Target);
	void ServerTradeWithNpc(int32 NpcId, int32 TradeId);
	void ServerSellToNpc(int32 NpcId, int32 BagSlot);
	void ClientReceiveMail(const std::string& FromName, const std::string& Subject, const std::string& Body);
	void ServerSendMail(const std::string& ToName, const std::string& Subject, const std::string& Body);
	void ServerSetAshram(const std::string& NewAshram, const std::string& NewUnion);
	void ServerLeaveParty();
	void ServerRespondPartyInvite(bool bAccept);
	void ServerInviteParty(const std::string& TargetName);
	void ServerCancelTrade();
	void ServerConfirmTrade();
	void ServerSetTradeLock(bool bLocked);
	void ServerSetTradeOffer(const std::vector<FVormekTradeOfferItem>& Items, int64 OfferGold);
	void ServerRespondTrade(bool bAccept);
	void ServerRequestTrade(AVormekCharacter* Target);
	void ServerBuyFromPersonalShop(AVormekCharacter* Seller, int32 BagSlot, uint32 ShopRevision);
	void ServerClosePersonalShop();
	void ServerOpenPersonalShop(const std::string& Title, const std::vector<FVormekPersonalShopEntry>& Entries);
	void ServerStorageGold(int64 Delta);
	void ServerQuickTransferStorage(uint8 FromContainer, int32 FromSlot);
	void ServerSplitItem(int32 FromSlot, int32 ToSlot, int32 Amount);
	void ServerMoveItem(uint8 FromContainer, int32 FromSlot, uint8 ToContainer, int32 ToSlot);
	void ServerBuyFromNpc(int32 NpcId, int32 ItemId);
	void ServerSetAttackTarget(AVormekMonster* Target);

	virtual void ClientChat_Implementation(
		uint8 Channel, AVormekCharacter* From, const std::string& Speaker, const std::string& Text, bool bSentByMe);
	virtual void ServerSay_Implementation(const std::string& Typed);
	virtual void ClientShowMessage_Implementation(const std::string& Text);
	virtual void ServerPickUp_Implementation();
	virtual void ServerCastSupportSkill_Implementation(int32 SkillId, AVormekCharacter* TargetPlayer);
	virtual void ServerLearnSkill_Implementation(int32 SkillId);
	virtual void ServerSpendPoint_Implementation(uint8 Attribute);
	virtual void ServerUnequip_Implementation(uint8 EquipSlot);
	virtual void ServerUseItem_Implementation(int32 ItemId);
	virtual void ServerUseBagItem_Implementation(int32 BagSlot);
	virtual void ServerEquip_Implementation(int32 BagSlot);
	virtual void ServerSetWalking_Implementation(bool bWalk);
	virtual void ServerSetWeaponDrawn_Implementation(bool bDrawn);
	virtual void ServerQuestTalk_Implementation(int32 NpcId, int32 QuestId, int32 Choice);
	virtual void ClientTravelToZone_Implementation(const std::string& Address, int32 Zone, int32 Target);
	virtual void ServerUsePortal_Implementation(int32 PortalId, int32 Target);
	virtual void ServerTradeWithNpc_Implementation(int32 NpcId, int32 TradeId);
	virtual void ServerSellToNpc_Implementation(int32 NpcId, int32 BagSlot);
	virtual void ClientReceiveMail_Implementation(
		const std::string& FromName, const std::string& Subject, const std::string& Body);
	virtual void ServerSendMail_Implementation(
		const std::string& ToName, const std::string& Subject, const std::string& Body);
	virtual void ServerSetAshram_Implementation(const std::string& NewAshram, const std::string& NewUnion);
	virtual void ServerLeaveParty_Implementation();
	virtual void ServerRespondPartyInvite_Implementation(bool bAccept);
	virtual void ServerInviteParty_Implementation(const std::string& TargetName);
	virtual void ServerCancelTrade_Implementation();
	virtual void ServerConfirmTrade_Implementation();
	virtual void ServerSetTradeLock_Implementation(bool bLocked);
	virtual void ServerSetTradeOffer_Implementation(const std::vector<FVormekTradeOfferItem>& Items, int64 OfferGold);
	virtual void ServerRespondTrade_Implementation(bool bAccept);
	virtual void ServerRequestTrade_Implementation(AVormekCharacter* Target);
	virtual void ServerBuyFromPersonalShop_Implementation(AVormekCharacter* Seller, int32 BagSlot, uint32 ShopRevision);
	virtual void ServerClosePersonalShop_Implementation();
	virtual void ServerOpenPersonalShop_Implementation(
		const std::string& Title, const std::vector<FVormekPersonalShopEntry>& Entries);
	virtual void ServerStorageGold_Implementation(int64 Delta);
	virtual void ServerQuickTransferStorage_Implementation(uint8 FromContainer, int32 FromSlot);
	virtual void ServerSplitItem_Implementation(int32 FromSlot, int32 ToSlot, int32 Amount);
	virtual void ServerMoveItem_Implementation(uint8 FromContainer, int32 FromSlot, uint8 ToContainer, int32 ToSlot);
	virtual void ServerBuyFromNpc_Implementation(int32 NpcId, int32 ItemId);
	virtual void ServerSetAttackTarget_Implementation(AVormekMonster* Target);

	// Offline-world QA hooks. RunQaSetup runs at the end of BeginPlay; it does nothing outside an
	// offline world.
	void RunQaSetup();
	// Learns the skill Times times after its prerequisites; the last refusal text, empty when none.
	std::string LearnQaSkill(int32 SkillId, int32 Times, int32 Depth);
	void RunQaCast();
	void PlaceQaCharacter();
	void LogQaState();
	// The fixed camera of "VormekQaCamera=" on a locally controlled character, every frame; without
	// it, an offline world's cast programme is framed (FrameQaFight).
	void TickQaCamera();
	void FrameQaFight(AController& Owner);
	int32 QaCastSkill = 0;
	TWeakObjectPtr<AVormekMonster> QaSummonedMonster;
	// The target of the last QA cast (the summoned monster, or the nearest one).
	TWeakObjectPtr<AVormekMonster> QaCastTarget;
	bool bQaSummonAttempted = false;
	FTimerHandle QaCastTimer;
	FTimerHandle QaPlaceTimer;
	FTimerHandle QaReportTimer;

protected:
	void ServerCastSkill(int32 SkillId, AVormekMonster* Target);
	virtual void ServerCastSkill_Implementation(int32 SkillId, AVormekMonster* Target);

	// The zone change sets the travelling latch while its save is under way and clears it when the
	// move is cancelled.
	void SetTravelling(bool bInTravelling) { bTravelling = bInTravelling; }

	// Seams that the combat, item, world and presentation work fill in; until then they change
	// nothing, so the character plays with its own numbers only.
	// Whether a monster is under auto-attack.
	virtual bool HasAttackTarget() const;
	// Death, stuns and the Ramas stance hold the movement while they run (the OnRep_Stun body).
	virtual void ApplyMovementLock();
	// One step of the auto-attack.
	virtual void StepAutoAttack() { TickAutoAttack(); }
	// Shows the held weapons and the stance clips.
	virtual void RefreshEquipmentVisuals();
	// Sets HeldItems from the worn items that have something to show.
	virtual void UpdateHeldItemsFromInventory();
	virtual void CancelSkillPhaseTimers();
	// Ends the running trade and its invitation, with or without a message to both sides.
	virtual void CancelTrade(const std::string& Message);
	// Takes the character out of its party; the others are told and rebuilt.
	virtual void LeaveParty();

private:
	bool IsWindowActive(double StartsAt, double EndsAt, double Now) const { return StartsAt <= Now && Now < EndsAt; }
	double GetWorldSeconds() const;
	void TickServerWindows(double Now);
	void TickHealOverTime(double Now);
	void TickItemState(double Now);
	// Ends the trade of partners gone or apart, and a locked trade whose offered stack changed.
	void TickTrade();
	void TickLocomotionClip();
	void ApplyRestoreVisibility();

	// Commits a changed copy of the inventory; false, nothing changed, when it is refused.
	bool CommitInventory(const std::vector<FVormekInventorySlot>& Slots);
	bool bRestorePending = false;
	bool bRestoreBlocked = false;
	bool bFinalSaveMade = false;
	bool bTravelling = false;
};
