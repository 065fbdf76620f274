/*
 * Runs the rules of a player character: its components, what is replicated to whom, timed effects,
 * maxima, regeneration, movement speed, restoring and saving. Timed effects are start and end
 * times in world seconds, and the maxima and the speed are recomputed from them rather than
 * adjusted. A restore goes from BeginCharacterRestore to ApplyRestoredSnapshot or
 * AbortCharacterRestore; until it succeeds the character is hidden and saves are refused. Server
 * code that changes a replicated member calls the OnRep handler itself where the effect is needed
 * on the server too.
 */
#include "VormekCharacter.h"

#include "VormekAttributes.h"
#include "VormekCharacterPersistence.h"
#include "VormekCharacterStateCodec.h"
#include "VormekCombat.h"
#include "VormekInventory.h"
#include "VormekItemSets.h"
#include "VormekItemState.h"
#include "VormekMonster.h"
#include "VormekPortals.h"
#include "VormekProgression.h"
#include "VormekSkillJobs.h"
#include "VormekSkillLearning.h"
#include "VormekSkills.h"
#include "VormekStatus.h"
#include "VormekStrictJson.h"
#include "VormekTribes.h"
#include "VormekVitals.h"
#include "VormekZoneGround.h"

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

// A third of the distance, held between 45 and 150: 300 gives 100, while 90 would give 30 and is
// raised to 45. A boom length of 450 gives 150, the pair the constructor starts with.
float CameraHeightForDistance(float Distance)
{
	return FMath::Clamp(Distance * 0.33333334f, 45.0f, 150.0f);
}

// The bound starts at MaxDistance and shrinks to each closer point. Both limits are inclusive, so
// a point exactly at MaxDistance counts, and of two points equally far away the later index wins.
// The result is -1 when the list is empty or nothing is in range.
int32 FindNearestPointIndex2D(const FVector2D& Origin, const std::vector<FVector2D>& Points, float MaxDistance)
{
	double Bound = MaxDistance;
	int32 Result = -1;
	for (size_t Index = 0; Index < Points.size(); ++Index)
	{
		const double Distance = (Points[Index] - Origin).Size();
		if (Distance <= Bound)
		{
			Result = int32(Index);
			Bound = Distance;
		}
	}
	return Result;
}

// Prefers the game state's clock, which stands for the server's time on a client as well. Without
// a game state it falls back to the local world's time, and without a world to 0.
double GetServerWorldSeconds(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World)
	{
		return 0.0;
	}
	if (const AGameStateBase* GameState = World->GetGameState())
	{
		return GameState->GetServerWorldTimeSeconds();
	}
	return World->GetTimeSeconds();
}

AVormekCharacter::AVormekCharacter()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	SetReplicateMovement(true);
	// The body turns towards its movement at 540 degrees per second; taking the yaw from the
	// controller as well would have two rules steering it.
	bUseControllerRotationYaw = false;
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->bOrientRotationToMovement = true;
		Movement->RotationRate = FRotator(0.0, 540.0, 0.0);
	}
	NetUpdateFrequency = 30.0f;
	MinNetUpdateFrequency = 10.0f;
	// The square of 5000 units, compared with squared distances.
	NetCullDistanceSquared = 2.5e7f;

	// A starting value until BeginPlay or a restore computes the real maximum. It equals the level
	// 1 result with 12 Heart: 94 + 10 + 96 = 200.
	Vitals.Health = 200;
	Vitals.MaxHealth = 200;

	CameraBoom = CreateDefaultSubobject<USpringArmComponent>(FName("CameraBoom"));
	CameraBoom->SetupAttachment(GetRootComponent());
	CameraBoom->TargetArmLength = 450.0f;
	CameraBoom->SocketOffset = FVector(0.0, 0.0, 150.0);
	// The boom turns with the controller's view and carries the camera along. The camera must not
	// apply that rotation itself, so its own flag is off below.
	CameraBoom->bUsePawnControlRotation = true;
	CameraBoom->bDoCollisionTest = false;

	FollowCamera = CreateDefaultSubobject<UCameraComponent>(FName("FollowCamera"));
	FollowCamera->SetupAttachment(CameraBoom, USpringArmComponent::SocketName);
	FollowCamera->bUsePawnControlRotation = false;
	// A post-process value counts only when its override flag is set, so each value comes with its
	// flag. Bloom is off, and exposure is manual with no bias and no physical camera, so
	// brightness does not drift with the scene.
	FPostProcessSettings& Post = FollowCamera->PostProcessSettings;
	Post.bOverride_BloomIntensity = true;
	Post.BloomIntensity = 0.0f;
	Post.bOverride_AutoExposureMethod = true;
	Post.AutoExposureMethod = AEM_Manual;
	Post.bOverride_AutoExposureBias = true;
	Post.AutoExposureBias = 0.0f;
	Post.bOverride_AutoExposureApplyPhysicalCameraExposure = true;
	Post.AutoExposureApplyPhysicalCameraExposure = false;

	if (USkeletalMeshComponent* Body = GetMesh())
	{
		Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Body->SetCastShadow(false);
		// The mesh is lowered by half the capsule's height, which puts its origin at the capsule's
		// bottom. Collision is left to the capsule.
		const float HalfHeight = GetCapsuleComponent() ? GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight() : 0.0f;
		Body->SetRelativeLocationAndRotation(FVector(0.0, 0.0, -HalfHeight), FRotator(0.0, 90.0, 0.0));
	}
}

// Decides who receives each member. Members with no condition reach every client, because others
// need them to draw this character or to look into its shop; those marked owner-only hold private
// state such as cooldowns, money and trade offers. A member changed on the server but not listed
// here stays unknown to clients.
void AVormekCharacter::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVormekCharacter, CharacterId);
	DOREPLIFETIME(AVormekCharacter, ZoneId);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, ClassId, OnRep_ClassId);
	DOREPLIFETIME(AVormekCharacter, CharacterName);
	DOREPLIFETIME_CONDITION(AVormekCharacter, AttackTarget, COND_OwnerOnly);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, AttackCount, OnRep_AttackCount);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, Vitals, OnRep_Vitals);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, HitTakenCount, OnRep_HitTakenCount);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, Level, OnRep_Level);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, HeldItems, OnRep_HeldItems);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, bWeaponDrawn, OnRep_WeaponDrawn);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, SkillCast, OnRep_SkillCast);
#define VORMEK_OWNER_ONLY(Member) DOREPLIFETIME_CONDITION(AVormekCharacter, Member, COND_OwnerOnly)
	VORMEK_OWNER_ONLY(BaranaSkillId);
	VORMEK_OWNER_ONLY(BaranaStartsAt);
	VORMEK_OWNER_ONLY(BaranaEndsAt);
	VORMEK_OWNER_ONLY(TanStartsAt);
	VORMEK_OWNER_ONLY(TanEndsAt);
	VORMEK_OWNER_ONLY(DefenseBuffSkill);
	VORMEK_OWNER_ONLY(DefenseBuffStartsAt);
	VORMEK_OWNER_ONLY(DefenseBuffEndsAt);
	VORMEK_OWNER_ONLY(RegenBuffSkill);
	VORMEK_OWNER_ONLY(RegenBuffStartsAt);
	VORMEK_OWNER_ONLY(RegenBuffEndsAt);
	VORMEK_OWNER_ONLY(ResistBuffSkill);
	VORMEK_OWNER_ONLY(ResistBuffStartsAt);
	VORMEK_OWNER_ONLY(ResistBuffEndsAt);
	VORMEK_OWNER_ONLY(MaxHpBuffSkill);
	VORMEK_OWNER_ONLY(MaxHpBuffStartsAt);
	VORMEK_OWNER_ONLY(MaxHpBuffEndsAt);
	VORMEK_OWNER_ONLY(MaxTpBuffSkill);
	VORMEK_OWNER_ONLY(MaxTpBuffStartsAt);
	VORMEK_OWNER_ONLY(MaxTpBuffEndsAt);
	VORMEK_OWNER_ONLY(UtaSkill);
	VORMEK_OWNER_ONLY(UtaBonusPercent);
	VORMEK_OWNER_ONLY(TpCostBuffSkill);
	VORMEK_OWNER_ONLY(TpCostBuffStartsAt);
	VORMEK_OWNER_ONLY(TpCostBuffEndsAt);
	VORMEK_OWNER_ONLY(AttackSpeedBuffSkill);
	VORMEK_OWNER_ONLY(AttackSpeedBuffStartsAt);
	VORMEK_OWNER_ONLY(AttackSpeedBuffEndsAt);
	VORMEK_OWNER_ONLY(AttackFlatBuffSkill);
	VORMEK_OWNER_ONLY(AttackFlatBuffStartsAt);
	VORMEK_OWNER_ONLY(AttackFlatBuffEndsAt);
	VORMEK_OWNER_ONLY(TpRegenBuffSkill);
	VORMEK_OWNER_ONLY(TpRegenBuffStartsAt);
	VORMEK_OWNER_ONLY(TpRegenBuffEndsAt);
	VORMEK_OWNER_ONLY(ElemBuffSkill);
	VORMEK_OWNER_ONLY(ElemBuffStartsAt);
	VORMEK_OWNER_ONLY(ElemBuffEndsAt);
	VORMEK_OWNER_ONLY(ReflectBuffSkill);
	VORMEK_OWNER_ONLY(ReflectBuffStartsAt);
	VORMEK_OWNER_ONLY(ReflectBuffEndsAt);
	VORMEK_OWNER_ONLY(AbsorbBuffSkill);
	VORMEK_OWNER_ONLY(AbsorbBuffStartsAt);
	VORMEK_OWNER_ONLY(AbsorbBuffEndsAt);
	VORMEK_OWNER_ONLY(BlockBuffSkill);
	VORMEK_OWNER_ONLY(BlockBuffStartsAt);
	VORMEK_OWNER_ONLY(BlockBuffEndsAt);
	VORMEK_OWNER_ONLY(EnergyShieldSkill);
	VORMEK_OWNER_ONLY(EnergyShieldHp);
	VORMEK_OWNER_ONLY(ManaShieldSkill);
	VORMEK_OWNER_ONLY(NullifyShieldSkill);
	VORMEK_OWNER_ONLY(NullifyHitCharges);
	VORMEK_OWNER_ONLY(InvulnStartsAt);
	VORMEK_OWNER_ONLY(InvulnEndsAt);
	VORMEK_OWNER_ONLY(KatinStartsAt);
	VORMEK_OWNER_ONLY(KatinEndsAt);
	VORMEK_OWNER_ONLY(AtmaratiStartsAt);
	VORMEK_OWNER_ONLY(AtmaratiEndsAt);
	VORMEK_OWNER_ONLY(KarmanStartsAt);
	VORMEK_OWNER_ONLY(KarmanEndsAt);
	VORMEK_OWNER_ONLY(RamasStartsAt);
	VORMEK_OWNER_ONLY(RamasEndsAt);
	VORMEK_OWNER_ONLY(StealthStartsAt);
	VORMEK_OWNER_ONLY(StealthEndsAt);
	VORMEK_OWNER_ONLY(SeeInvisStartsAt);
	VORMEK_OWNER_ONLY(SeeInvisEndsAt);
	// The end time and the code share one handler, which can therefore run twice for one stun.
	// That is harmless only as long as the handler applies the current state and does not count
	// calls.
	DOREPLIFETIME_NOTIFY(AVormekCharacter, StunEndsAt, OnRep_Stun);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, StunCode, OnRep_Stun);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, SlowEndsAt, OnRep_Slow);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, SlowUnits, OnRep_Slow);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, SpeedBuff, OnRep_SpeedBuff);
	VORMEK_OWNER_ONLY(SpeedBuffSkill);
	VORMEK_OWNER_ONLY(SpeedBuffEndsAt);
	DOREPLIFETIME(AVormekCharacter, SkillTarget);
	DOREPLIFETIME(AVormekCharacter, SkillPlayerTarget);
	VORMEK_OWNER_ONLY(Attributes);
	VORMEK_OWNER_ONLY(Tp);
	DOREPLIFETIME_CONDITION_NOTIFY(AVormekCharacter, ItemState, COND_OwnerOnly, OnRep_ItemState);
	VORMEK_OWNER_ONLY(Skills);
	VORMEK_OWNER_ONLY(Job);
	VORMEK_OWNER_ONLY(QuestLog);
	VORMEK_OWNER_ONLY(SkillCooldowns);
	VORMEK_OWNER_ONLY(Prana);
	VORMEK_OWNER_ONLY(Gold);
	VORMEK_OWNER_ONLY(StorageGold);
	DOREPLIFETIME(AVormekCharacter, bPersonalShopOpen);
	DOREPLIFETIME(AVormekCharacter, PersonalShopTitle);
	DOREPLIFETIME(AVormekCharacter, PersonalShopItems);
	VORMEK_OWNER_ONLY(TradePartner);
	VORMEK_OWNER_ONLY(PendingTradeInviteFrom);
	VORMEK_OWNER_ONLY(MyTradeItems);
	VORMEK_OWNER_ONLY(PartnerTradeItems);
	VORMEK_OWNER_ONLY(MyTradeGold);
	VORMEK_OWNER_ONLY(PartnerTradeGold);
	VORMEK_OWNER_ONLY(bMyTradeLocked);
	VORMEK_OWNER_ONLY(bMyTradeConfirmed);
	VORMEK_OWNER_ONLY(bPartnerTradeLocked);
	VORMEK_OWNER_ONLY(bPartnerTradeConfirmed);
	VORMEK_OWNER_ONLY(PartyLeaderName);
	VORMEK_OWNER_ONLY(PartyMembers);
	VORMEK_OWNER_ONLY(PendingPartyInviteFrom);
#undef VORMEK_OWNER_ONLY
	DOREPLIFETIME(AVormekCharacter, AshramName);
	DOREPLIFETIME(AVormekCharacter, UnionName);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, bRestoreStarted, OnRep_CharacterState);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, bStateReady, OnRep_CharacterState);
}

// A target that no longer resolves counts as none, so callers need not clear the member when a
// monster disappears.
bool AVormekCharacter::HasAttackTarget() const
{
	return AttackTarget.Get() != nullptr;
}

// Every remote function needs three things: an entry here, a stub that passes its arguments to
// CALL_RPC, and an _Implementation with the body. The macro also fixes the direction, server or
// client, so it must agree with the function's prefix.
void AVormekCharacter::GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const
{
	Super::GetRemoteFunctions(OutFunctions);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSetAttackTarget);
	REGISTER_CLIENT_RPC(AVormekCharacter, ClientChat);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSay);
	REGISTER_CLIENT_RPC(AVormekCharacter, ClientShowMessage);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerPickUp);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerCastSupportSkill);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerCastSkill);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerLearnSkill);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSpendPoint);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerUnequip);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerUseItem);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerUseBagItem);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerEquip);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSetWalking);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSetWeaponDrawn);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerQuestTalk);
	REGISTER_CLIENT_RPC(AVormekCharacter, ClientTravelToZone);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerUsePortal);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerTradeWithNpc);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSellToNpc);
	REGISTER_CLIENT_RPC(AVormekCharacter, ClientReceiveMail);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSendMail);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSetAshram);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerLeaveParty);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerRespondPartyInvite);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerInviteParty);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerCancelTrade);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerConfirmTrade);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSetTradeLock);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSetTradeOffer);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerRespondTrade);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerRequestTrade);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerBuyFromPersonalShop);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerClosePersonalShop);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerOpenPersonalShop);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerStorageGold);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerQuickTransferStorage);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerSplitItem);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerMoveItem);
	REGISTER_SERVER_RPC(AVormekCharacter, ServerBuyFromNpc);
}

// The clock that this class measures all its windows, cooldowns and clip locks with. It is 0
// without a world, so the readers can be called before the character is placed in one.
double AVormekCharacter::GetWorldSeconds() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() : 0.0;
}

// ---- Lifecycle ----

void AVormekCharacter::BeginPlay()
{
	Super::BeginPlay();
	// Replication notifies fire on receiving clients, not on the server that writes the value, so
	// the handler is called directly.
	OnRep_ClassId();
	ApplyRestoreVisibility();
	UWorld* World = GetWorld();
	if (HasAuthority())
	{
		// The zone is the world's own until the zones carry their ground; the zone switch names it.
		int32 Zone = 1;
		// Only a zone of 1 or more from the command line is taken; with the switch missing or
		// lower, ZoneId keeps its value and the local default of 1 is not written.
		if (FParse::Value(FCommandLine::Get(), "VormekZone=", Zone) && Zone >= 1)
		{
			ZoneId = Zone;
		}
		// Gives a character that has not been restored a usable sheet. A later restore replaces
		// all of it, so nothing set here ends up in a restored character.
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
		// For class 0 at level 1 with 12 Heart and no passives this is 94 + 10 + 96 = 200.
		// Equipment is not counted here, while the second pool goes through GetMaxTp, which does
		// count it.
		SetFullVitals(Vitals, 94 + 10 * std::max(Level, 1) + 8 * Effective.Heart);
		SetFullVitals(Tp, GetMaxTp());
		if (World)
		{
			// Runs once a second, first after one second, which is why the amounts in
			// TickRegeneration are per second.
			World->GetTimerManager().SetTimer(RegenTimer, this, &AVormekCharacter::TickRegeneration, 1.0f, true, 1.0f);
		}
		UpdateMovementSpeed();
	}
}

void AVormekCharacter::Restart()
{
	Super::Restart();
	// Applied again after the base class has restarted the pawn, so a character whose restore is
	// still running stays hidden and unable to move.
	ApplyRestoreVisibility();
}

void AVormekCharacter::EndPlay(EEndPlayReason::Type Reason)
{
	if (HasAuthority())
	{
		// Trade and party are left first, so that no partner or group keeps a link to a character
		// that is going away.
		if (TradePartner.Get() || PendingTradeInviteFrom.Get())
		{
			CancelTrade(std::string());
		}
		LeaveParty();
		bPersonalShopOpen = false;
		PersonalShopItems.clear();
	}
	// The save has to come before the flags below change: it is refused once bStateReady is false
	// or bRestoreBlocked is true.
	if (!bFinalSaveMade)
	{
		RequestFinalSave();
	}
	bRestorePending = false;
	bRestoreBlocked = true;
	bStateReady = false;
	CancelSkillPhaseTimers();
	// The timers call methods of this object, so none of them may stay armed after play ends.
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().ClearTimer(AutosaveTimer);
		World->GetTimerManager().ClearTimer(SpeedBuffTimer);
		World->GetTimerManager().ClearTimer(RegenTimer);
		World->GetTimerManager().ClearTimer(RespawnTimer);
	}
	if (AActor* Wings = WingsEffect.Get())
	{
		Wings->Destroy();
	}
	WingsEffect = nullptr;
	Super::EndPlay(Reason);
}

void AVormekCharacter::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (HasAuthority())
	{
		const double Now = GetWorldSeconds();
		// Windows close first, so the healing and the auto attack of the same tick already work
		// with the corrected maxima and locks. Only the server runs these steps; the locomotion
		// clip below is chosen on every machine.
		TickServerWindows(Now);
		TickHealOverTime(Now);
		TickItemState(Now);
		StepAutoAttack();
		TickTradeDistance();
	}
	TickLocomotionClip();
}

// Closes each window whose end has passed and zeroes the values that belonged to it. An end time
// of 0 means not running, so a window is closed once and its follow-up work is not repeated every
// tick. Effects on speed or movement are applied on the spot, while effects on the maxima are
// gathered in a flag and handled together at the end.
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
	// On expiry the lock is worked out again from the remaining state, since a stun may still hold
	// the character.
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
		// The window can be opened with a start that lies ahead. Once that start is reached and
		// the character can still move, the lock is applied; after that the mode is none and this
		// branch rests.
		ApplyMovementLock();
	}
	// This buff is marked as running by its skill id, not by its end time, so the id has to be
	// cleared together with the times.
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
		// While one of these windows is open the maxima are compared every tick, because a window
		// may begin at a later time than it was set. With none open and none just closed, the two
		// maximum calculations are skipped.
		bCheckMaxima =
			bMaximaMayChange || MaxHpBuffSkill >= 1 || MaxTpBuffSkill >= 1 || KatinEndsAt > 0.0 || AtmaratiEndsAt > 0.0;
	}
	// RefreshMaxVitals forces a network update, so it runs only when a maximum really differs from
	// the stored one.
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
	// Catches up on every heal that is due, one per second. With the next heal at 10, the end at
	// 12 and the time 11.5, the heals for 10 and 11 are given and 12 remains. The small allowance
	// keeps the last heal, due exactly at the end, from being lost to rounding. A heal at full
	// life is used up without effect.
	while (Vitals.Health > 0 && Now >= TanNextHealAt && TanNextHealAt <= TanEndsAt + 0.0001)
	{
		const int32 Amount = std::min(TanHealPerTick, Vitals.MaxHealth - Vitals.Health);
		if (Amount > 0)
		{
			HealVitals(Vitals, Amount);
			bHealed = true;
		}
		TanNextHealAt += 1.0;
	}
	// Death ends the effect as well, so heals left over cannot revive the character or carry on
	// after a respawn.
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

void AVormekCharacter::TickItemState(double Now)
{
	// Two clocks are used: the buffs end in world seconds, while the bag ends at a Unix time,
	// which keeps running when the world is closed. A bag time of 0 means no limit is being
	// tracked.
	bool bChanged = RemoveExpiredTimedEffects(ItemState.Buffs, Now) > 0;
	if (ItemState.BagUntilUnix >= 1 && FDateTime::UtcNow().ToUnixTimestamp() >= ItemState.BagUntilUnix)
	{
		ItemState.BagUntilUnix = 0;
		bChanged = true;
	}
	if (bChanged)
	{
		// An expired item buff may have been one that changes speed. The save then records the
		// removal, so the effect does not return with the next restore.
		UpdateMovementSpeed();
		ForceNetUpdate();
		RequestCharacterSave();
	}
}

void AVormekCharacter::TickTradeDistance()
{
	// A partner that was never set is neither valid nor stale, and there is nothing to watch. A
	// stale one was set and then destroyed, so it must go on and have the trade cancelled.
	if (!TradePartner.IsValid() && !TradePartner.IsStale())
	{
		return;
	}
	const AVormekCharacter* Partner = TradePartner.Get();
	bool bTooFar = !Partner || Partner->IsActorBeingDestroyed() || Partner->ZoneId != ZoneId;
	if (!bTooFar)
	{
		const FVector Delta = Partner->GetActorLocation() - GetActorLocation();
		// 2250000 is 1500 units squared, and height is ignored. Offsets of 1200 and 900 add up to
		// exactly that and are still allowed, because only a greater distance cancels.
		bTooFar = Delta.X * Delta.X + Delta.Y * Delta.Y > 2250000.0;
	}
	if (bTooFar)
	{
		CancelTrade("Troca cancelada: distancia excedida");
	}
}

void AVormekCharacter::TickLocomotionClip()
{
	// A one-shot clip plays to its end before locomotion may replace it, and a dead character
	// keeps its last pose for as long as the death mark is set.
	if (bDeathClipPlayed || ClipLockedUntil > GetWorldSeconds())
	{
		return;
	}
	const FVector Velocity = GetVelocity();
	const double SpeedSquared = Velocity.X * Velocity.X + Velocity.Y * Velocity.Y;
	// The limits are squared speeds: below 10 units per second stands, below 350 walks, above that
	// runs. The base speeds of 220 and 600 in UpdateMovementSpeed therefore fall into the walk and
	// the run clip.
	UAnimSequence* Normal = SpeedSquared < 100.0 ? StandClip : (SpeedSquared < 122500.0 ? WalkClip : RunClip);
	UAnimSequence* Combat =
		SpeedSquared < 100.0 ? CombatStandClip : (SpeedSquared < 122500.0 ? CombatWalkClip : CombatRunClip);
	// A missing combat clip falls back to the normal one for the same speed.
	UAnimSequence* Clip = bWeaponDrawn && Combat ? Combat : Normal;
	// Starting the clip that already plays would throw it back to its first frame every tick.
	if (!Clip || Clip == PlayingClip || !GetMesh())
	{
		return;
	}
	GetMesh()->PlayAnimation(Clip, true);
	PlayingClip = Clip;
}

// Plays a clip once and holds off locomotion clips for its length. Recording it as the playing
// clip makes the next locomotion clip count as a change, so it starts as soon as the lock ends.
void AVormekCharacter::PlayClip(UAnimSequence* Clip)
{
	if (!Clip || !GetMesh())
	{
		return;
	}
	GetMesh()->PlayAnimation(Clip, false);
	PlayingClip = Clip;
	ClipLockedUntil = GetWorldSeconds() + Clip->GetPlayLength();
}

void AVormekCharacter::RespawnAfterDeath()
{
	// The ground's standing point for the origin; without a ground the origin stands as it is.
	SetActorLocation(FVector::ZeroVector, false, nullptr, ETeleportType::TeleportPhysics);
	// At least 1, so the character is alive after this even if its maximum was not set yet.
	SetFullVitals(Vitals, std::max(Vitals.MaxHealth, 1));
	ApplyMovementLock();
	// With life above 0 the handler clears the death mark and the clip lock, so locomotion clips
	// can play again.
	OnRep_Vitals();
	ForceNetUpdate();
}

// ---- Readers ----

double AVormekCharacter::GetSkillReadyAt(int32 SkillId) const
{
	// A skill without an entry gives 0, which any later world time has passed, so it counts as
	// ready.
	for (const FVormekSkillCooldown& Cooldown : SkillCooldowns)
	{
		if (Cooldown.Id == SkillId)
		{
			return Cooldown.ReadyAt;
		}
	}
	return 0.0;
}

bool AVormekCharacter::GetChatBubbleText(std::string& OutText) const
{
	// The text is still returned at the exact second it ends. On false OutText is left as it was.
	if (ChatBubbleText.empty() || !GetWorld() || GetWorldSeconds() > ChatBubbleUntil)
	{
		return false;
	}
	OutText = ChatBubbleText;
	return true;
}

std::string AVormekCharacter::GetDisplayName() const
{
	if (!CharacterName.empty())
	{
		return CharacterName;
	}
	return IsValidClassId(ClassId) ? GetTribeName(ClassId) : std::string("Jogador");
}

// ---- Vitals, attributes and progression ----

void AVormekCharacter::GetEffectiveAttributes(FVormekAttributes& Out) const
{
	// Works on a copy, so passives and timed bonuses do not get into the stored sheet that is
	// saved. The total for code 4250 is added to each of the four codes: with 2 there and 3 for
	// code 4200, code 4200 receives 5.
	Out = Attributes;
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const int32 All = Skills.SumPassiveEffect(Catalog, 4250, 0);
	AddAttributeBonusByCode(Out, 4200, All + Skills.SumPassiveEffect(Catalog, 4200, -1));
	AddAttributeBonusByCode(Out, 4210, All + Skills.SumPassiveEffect(Catalog, 4210, -1));
	AddAttributeBonusByCode(Out, 4220, All + Skills.SumPassiveEffect(Catalog, 4220, -1));
	AddAttributeBonusByCode(Out, 4230, All + Skills.SumPassiveEffect(Catalog, 4230, -1));
	if (IsWindowActive(KatinStartsAt, KatinEndsAt, GetWorldSeconds()))
	{
		Out.Muscle += KatinMuscleBonus;
		// The penalty cannot push Heart below 0, which would otherwise take life away from the
		// maximum in GetMaxHp.
		Out.Heart = std::max(0, Out.Heart - KatinHeartPenalty);
	}
}

int32 AVormekCharacter::GetMaxHp() const
{
	FVormekAttributes Effective;
	GetEffectiveAttributes(Effective);
	const double Now = GetWorldSeconds();
	// Summed in 64 bits so that large bonuses cannot overflow before the final clamp. Level 10
	// with 20 Heart and no bonuses gives 160 + 100 + 94 = 354.
	int64 Max = int64(EquipmentStats.MaxHpBonus) + int64(Effective.Heart) * 8 + int64(std::max(Level, 1)) * 10 +
		Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 4400, 0) + 94;
	if (IsWindowActive(AtmaratiStartsAt, AtmaratiEndsAt, Now) && AtmaratiMaxHpCutPercent > 0)
	{
		// The cut comes before the buff below and is capped at 90 percent. From 354 a cut of 20
		// takes 70 and leaves 284; a buff of 10 percent plus 50 then gives 284 + 28 + 50 = 362.
		// The reverse order would give another result.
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
	// Level 10 with 14 Spirit and no bonuses gives 50 + 84 + 40 = 174. The buff below adds a flat
	// amount, with no percentage.
	int64 Max = int64(std::max(Level, 1)) * 5 + int64(Effective.Spirit) * 6 +
		Skills.SumPassiveEffect(VormekSkills::GetSkillCatalog(), 4420, -1) + EquipmentStats.MaxTpBonus + 40;
	if (IsWindowActive(MaxTpBuffStartsAt, MaxTpBuffEndsAt, GetWorldSeconds()))
	{
		Max += MaxTpBuffAmount;
	}
	return int32(std::clamp<int64>(Max, INT32_MIN, INT32_MAX));
}

void AVormekCharacter::GrantPranaAndRupiah(int32 PranaAmount, int32 Rupiah)
{
	// A dead character earns nothing, neither money nor progress.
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
	// AddPrana moves Level and Prana forward and returns the number of levels gained, which may be
	// more than one. Level is therefore already the new one when the pools are filled below.
	const int32 Levels = FVormekLevelTable::Get().AddPrana(Level, Prana, PranaAmount);
	if (Levels > 0)
	{
		AddLevelUpAttributePoints(Attributes, Levels);
		SetFullVitals(Vitals, GetMaxHp());
		SetFullVitals(Tp, GetMaxTp());
		UE_LOG(LogTemp, Display, "Vormek progression: character %lld reached level %d", CharacterId, Level);
		ClientShowMessage(Printf("Voce subiu para o nivel %d!", Level));
		OnRep_Level();
		OnRep_Vitals();
		// Only a level-up asks for a save at once; a smaller gain goes out with a later save, such
		// as the autosave.
		RequestCharacterSave();
	}
	ForceNetUpdate();
}

// Takes over both maxima and cuts the current values down to them, but does not raise the current
// values. From 300 of 300, a new maximum of 250 gives 250 of 250 and one of 350 gives 300 of 350.
// A caller that wants to hand out the difference has to do so itself, as
// ServerSpendPoint_Implementation does.
void AVormekCharacter::RefreshMaxVitals()
{
	const int32 OldMaxHealth = Vitals.MaxHealth;
	const int32 OldMaxTp = Tp.MaxHealth;
	const auto Clamp = [](FVormekVitals& Pool, int32 NewMax)
	{
		Pool.MaxHealth = NewMax;
		Pool.Health = std::min(Pool.Health, NewMax);
		// A maximum below zero would leave a negative value here; it is stored as 0.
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
	// The weapon is put away after 8 seconds without a target. EnterCombatStance renews that time
	// on every call, even if the weapon is already drawn.
	if (bWeaponDrawn && !HasAttackTarget() && Now - CombatStanceAt >= 8.0)
	{
		bWeaponDrawn = false;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const bool bRested = Now - LastHitTakenAt >= 8.0;
	if (Vitals.Health > 0 && Vitals.Health < Vitals.MaxHealth && bRested)
	{
		// Three percent of the maximum, rounded up: 354 gives 11. A percentage passive applies to
		// that base and is cut down to a whole number, so 50 percent adds 5, and flat amounts come
		// on top. Life needs 8 seconds without a hit.
		const int32 Base = int32(std::ceil(float(Vitals.MaxHealth) * 0.03f));
		const int32 Percent = Skills.SumPassiveEffect(Catalog, 4410, 1);
		const int32 Flat = Skills.SumPassiveEffect(Catalog, 4520, 0) + Skills.SumPassiveEffect(Catalog, 4410, 0);
		const int32 Buff = IsWindowActive(RegenBuffStartsAt, RegenBuffEndsAt, Now) ? RegenBuffAmount : 0;
		HealVitals(Vitals, Buff + Percent * Base / 100 + Flat + Base);
		OnRep_Vitals();
	}
	if (Vitals.Health > 0 && Tp.Health < Tp.MaxHealth)
	{
		// This pool also recovers during a fight, at 1 percent instead of 3. A maximum of 174
		// gives 6 when rested and 2 otherwise, and at least 1 is always gained before the cut
		// below.
		const int32 Base = std::max(int32(std::ceil(float(Tp.MaxHealth) * (bRested ? 0.03f : 0.01f))), 1);
		int64 Gain = (IsWindowActive(TpRegenBuffStartsAt, TpRegenBuffEndsAt, Now) ? TpRegenBuffAmount : 0) +
			Skills.SumPassiveEffect(Catalog, 4530, 0) + Skills.SumPassiveEffect(Catalog, 4430, 0) + Base;
		const int32 Cut = IsWindowActive(ElemBuffStartsAt, ElemBuffEndsAt, Now) ? ElemBuffTpRegenCutPercent : 0;
		// The cut applies to the whole gain, passives and buff included, and a cut above 100
		// percent stops the gain instead of draining the pool.
		Gain = std::max<int64>(Gain - Gain * Cut / 100, 0);
		Tp.Health = int32(std::min<int64>(Tp.MaxHealth, Tp.Health + Gain));
	}
}

void AVormekCharacter::EnterCombatStance()
{
	// Set on every call, since TickRegeneration counts its 8 seconds from the latest one.
	CombatStanceAt = GetWorldSeconds();
	if (!bWeaponDrawn)
	{
		bWeaponDrawn = true;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
}

// Works out the walking speed from all current effects instead of adjusting the old speed, so it
// can be called any number of times. Each place that changes one of its inputs has to call it
// afterwards, or the old speed stays in force.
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
	// Bits 8 and 128 belong to classes 5 and 7, whose speed is divided into 4 steps; every other
	// class, and an invalid id with bit 0, uses 5.
	const int32 Steps = (TribeBit == 8 || TribeBit == 128) ? 4 : 5;
	const int32 Slow = Now < SlowEndsAt ? SlowUnits : 0;
	const int32 Karman = IsWindowActive(KarmanStartsAt, KarmanEndsAt, Now) ? KarmanSlowUnits : 0;
	const int32 Stealth = IsWindowActive(StealthStartsAt, StealthEndsAt, Now) ? StealthSpeedPenalty : 0;
	// Slowing effects do not add up: only the strongest one counts.
	const int32 Units = std::max({Slow, Karman, Stealth});
	// Each unit takes one step away: 2 units of 5 steps leave 3 / 5 = 0.6. At least one step
	// remains, so 9 units give 0.2 and a slow cannot stop the character.
	const float SlowFactor = Units < 1 ? 1.0f : float(std::max(Steps - Units, 1)) / float(Steps);
	// The speed total of the item buffs that still run.
	int32 ItemSpeed = 0;
	for (const FVormekStatus& Buff : ItemState.Buffs)
	{
		if (Now < Buff.Until && Buff.Function == 0 && Buff.Code == 4440)
		{
			ItemSpeed += Buff.Value;
		}
	}
	const float BuffFactor = VormekCombat::GetSpeedBuffFactor(int32(SpeedBuff) + ItemSpeed, TribeBit);
	const float Base = bWalking ? 220.0f : 600.0f;
	// Every refine level of the weapon adds one percent of the base speed. With refine 5, a buff
	// factor of 1 and a slow factor of 0.6, running gives 1.05 * 600 * 0.6 = 378.
	Movement->MaxWalkSpeed = (float(EquipmentStats.WeaponRefine) * 0.01f + BuffFactor) * Base * SlowFactor;
}

// ---- Restore and save ----

bool AVormekCharacter::BeginCharacterRestore(int64 InCharacterId)
{
	// A restore can begin only once: bRestoreStarted stays set, even after an abort.
	if (!HasAuthority() || InCharacterId < 1 || IsActorBeingDestroyed() || bRestoreStarted || bRestoreBlocked ||
		bFinalSaveMade)
	{
		return false;
	}
	CharacterId = InCharacterId;
	// No zone is claimed until the snapshot has been applied. With bStateReady false, no save can
	// write this half-set state over the stored one.
	ZoneId = 0;
	bRestoreStarted = true;
	bStateReady = false;
	bRestorePending = true;
	ApplyRestoreVisibility();
	ForceNetUpdate();
	return true;
}

// Ends a pending restore without a state. Since bRestoreStarted stays set and the state is not
// ready, the character remains hidden and cannot be saved. An id that differs from the current one
// belongs to another request and is ignored.
void AVormekCharacter::AbortCharacterRestore(int64 InCharacterId)
{
	if (!HasAuthority() || !bRestorePending || InCharacterId != CharacterId)
	{
		return;
	}
	bStateReady = false;
	bRestorePending = false;
	ApplyRestoreVisibility();
	ForceNetUpdate();
}

namespace
{
// The members of the stats object that the attribute, skill, quest and item readers do not own:
// the storage money and the two social names.
void ReadStorageAndNames(
	const std::string& StatsJson, int64& OutStorageGold, std::string& OutAshram, std::string& OutUnion)
{
	// The outputs are cleared first, so a missing member or unreadable text gives empty values and
	// not those of an earlier character.
	OutStorageGold = 0;
	OutAshram.clear();
	OutUnion.clear();
	std::shared_ptr<FJsonObject> Stats;
	if (StatsJson.empty() || !ParseStrictJsonObject(StatsJson, Stats))
	{
		return;
	}
	if (const std::shared_ptr<FJsonValue> Value = Stats->TryGetField("sg"); Value && Value->Type == EJson::Number)
	{
		int64 Exact = 0;
		double Number = 0.0;
		// The exact reader goes first because a double cannot hold every whole number above 2^53.
		// Only a number it refuses reaches the second branch, where the fraction is dropped: 12.7
		// becomes 12.
		if (ReadSnapshotInteger(*Stats, "sg", 1, INT64_MAX, Exact))
		{
			OutStorageGold = Exact;
		}
		// 2^63 is exact as a double while INT64_MAX is not.
		else if (Value->TryGetNumber(Number) && std::isfinite(Number) && Number >= 1.0 && Number < std::ldexp(1.0, 63))
		{
			OutStorageGold = int64(std::trunc(Number));
		}
	}
	if (const std::shared_ptr<FJsonValue> Value = Stats->TryGetField("ash"); Value && Value->Type == EJson::String)
	{
		Value->TryGetString(OutAshram);
	}
	if (const std::shared_ptr<FJsonValue> Value = Stats->TryGetField("uni"); Value && Value->Type == EJson::String)
	{
		Value->TryGetString(OutUnion);
	}
}
} // namespace

bool AVormekCharacter::ReplaceInventorySlots(const std::vector<FVormekInventorySlot>& Slots)
{
	// The list is taken as a whole or not at all; a refused one leaves the current slots in place.
	if (!VormekItems::IsValidInventory(Slots))
	{
		return false;
	}
	InventorySlots = Slots;
	return true;
}

bool AVormekCharacter::AddInventorySlotEntry(const FVormekInventorySlot& Entry)
{
	return VormekItems::AddSlotEntry(InventorySlots, Entry);
}

bool AVormekCharacter::ApplyRestoredSnapshot(int64 InCharacterId, const FVormekCharacterSaveRequest& Snapshot)
{
	// A state that could not be saved again is never taken in.
	std::string Body;
	if (!HasAuthority() || !bRestorePending || bRestoreBlocked || bFinalSaveMade || IsActorBeingDestroyed() ||
		InCharacterId < 1 || InCharacterId != CharacterId || !EncodeCharacterSnapshot(Snapshot, Body))
	{
		return false;
	}
	UWorld* World = GetWorld();
	const double Now = GetWorldSeconds();
	// The item state is read into a local and the inventory is checked before anything else is
	// changed, so a refused snapshot leaves the character as it was and the restore still pending.
	FVormekItemState RestoredItemState;
	if (!ReadItemStateJson(RestoredItemState, Snapshot.StatsJson, Now, FDateTime::UtcNow().ToUnixTimestamp(),
			VormekItems::GetItemCatalog()) ||
		!ReplaceInventorySlots(Snapshot.Inventory))
	{
		return false;
	}
	ItemState = std::move(RestoredItemState);

	// A character that comes from another zone arrives at its portal, else at the map's spawn.
	const int32 WorldZone = VormekGround::GetWorldZoneId(World);
	// A world without a zone number of its own, below 1, accepts the saved position whatever zone
	// it names.
	const bool bFromOtherZone = WorldZone >= 1 && WorldZone != Snapshot.ZoneId;
	FVector Target(Snapshot.X, Snapshot.Y, Snapshot.Z);
	if (bFromOtherZone)
	{
		Target = FVector::ZeroVector;
		if (ArrivalPortalId > 0)
		{
			if (const FVormekPortalDef* Portal =
					VormekPortals::GetPortalCatalog().FindPortalInZone(WorldZone, ArrivalPortalId))
			{
				const FVector2D Centre = Portal->Area.GetCenter();
				// The portal's area is flat and gives no height of its own; FindStandingPoint
				// settles the final position.
				Target = FVector(Centre.X, Centre.Y, -1000000.0);
				UE_LOG(LogTemp, Display, "Vormek portals: character %lld arrives at portal %d in zone %d", CharacterId,
					ArrivalPortalId, WorldZone);
			}
			else
			{
				UE_LOG(LogTemp, Warning, "Vormek portals: arrival portal %d is not in zone %d; using the map spawn",
					ArrivalPortalId, WorldZone);
			}
		}
	}
	const double HalfHeight = GetCapsuleComponent() ? GetCapsuleComponent()->GetScaledCapsuleHalfHeight() : 0.0;
	Target = VormekGround::FindStandingPoint(World, Target, HalfHeight);
	const FRotator Facing(0.0, Snapshot.Yaw, 0.0);
	SetActorLocationAndRotation(Target, Facing, false, nullptr, ETeleportType::TeleportPhysics);

	ZoneId = bFromOtherZone ? WorldZone : Snapshot.ZoneId;
	// The class is set before its handler runs and before the sheet, quests and skills are read,
	// because each of them depends on it.
	ClassId = Snapshot.ClassId;
	CharacterName = Snapshot.Name;
	OnRep_ClassId();

	// The level table's rows end at its top level less one.
	const size_t LevelRows = FVormekLevelTable::Get().Prana.size();
	// With 99 rows the top level is 100. The row count is limited before the cast, so adding 1
	// cannot overflow.
	const int32 TopLevel = int32(std::min<size_t>(LevelRows, size_t(INT32_MAX - 1))) + 1;
	Level = std::clamp(Snapshot.Level, 1, TopLevel);
	Prana = std::max<int64>(Snapshot.Prana, 0);
	Gold = std::max<int64>(Snapshot.Gold, 0);

	if (Snapshot.StatsJson.empty() || !ReadSnapshotStats(Attributes, Snapshot.StatsJson, ClassId))
	{
		Attributes = MakeBaseAttributes(ClassId);
		Attributes.Face = 0;
		Attributes.Hair = 0;
		// Without readable stats the character gets its tribe's base sheet and 5 free points for
		// each level above the first: level 10 gives 45.
		Attributes.FreePoints = std::max(0, 5 * (Level - 1));
	}
	NormalizeAttributesForLevel(Attributes, ClassId, Level);
	QuestLog.ReadStateJson(Snapshot.StatsJson, ClassId, Job);
	// Skills are read after the class, the level and the job are settled, since all three are
	// passed in for the check of what the character may know.
	Skills.ReadStateJson(Snapshot.StatsJson, VormekSkills::GetSkillCatalog(), ClassId, Level, Job,
		&VormekSkillJobs::GetSkillJobCatalog());
	ReadStorageAndNames(Snapshot.StatsJson, StorageGold, AshramName, UnionName);

	// Equipment and skills both feed the maxima, so this has to be done before the pools are
	// filled below.
	EquipmentStats = VormekItemSets::RecomputeEquipmentStats(InventorySlots);
	UpdateHeldItemsFromInventory();

	// A stored life of 0 or -1 restores the full pool.
	SetFullVitals(Vitals, GetMaxHp());
	SetFullVitals(Tp, GetMaxTp());
	// The pools are filled first and the saved life is then put in only if it is lower. With a
	// maximum of 354, a saved 120 is kept, while a saved 400 leaves 354.
	if (Snapshot.Health > 0 && Snapshot.Health < Vitals.MaxHealth)
	{
		Vitals.Health = Snapshot.Health;
	}

	OnRep_Stun();
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->StopMovementImmediately();
	}
	if (AController* Owner = GetController())
	{
		Owner->SetControlRotation(Facing);
	}

	ArrivalPortalId = 0;
	// Has to be set before ApplyRestoreVisibility, which would otherwise hide the character again.
	// From here on saves are accepted as well, which is why the autosave timer starts only now.
	bStateReady = true;
	bRestorePending = false;
	ApplyRestoreVisibility();
	UpdateMovementSpeed();
	if (World)
	{
		World->GetTimerManager().SetTimer(
			AutosaveTimer, this, &AVormekCharacter::RequestCharacterSave, 300.0f, true, 300.0f);
	}
	ForceNetUpdate();
	return true;
}

bool AVormekCharacter::BuildSaveRequest(FVormekCharacterSaveRequest& OutRequest) const
{
	// Refused until a restore has succeeded, so a fresh or half-restored character cannot
	// overwrite stored data.
	if (!HasAuthority() || !bStateReady || bRestoreBlocked || bFinalSaveMade || CharacterId < 1)
	{
		return false;
	}
	FVormekCharacterSaveRequest Request;
	Request.ZoneId = ZoneId;
	const FVector Location = GetActorLocation();
	Request.X = Location.X;
	Request.Y = Location.Y;
	Request.Z = Location.Z;
	Request.Yaw = GetActorRotation().Yaw;
	Request.Inventory = InventorySlots;
	Request.Level = Level;
	Request.Prana = Prana;
	Request.Gold = Gold;
	Request.Health = Vitals.Health;

	// The stats text is passed from one writer to the next, each adding its own members to what
	// the previous one produced: attributes, skills, quests with the job, then storage money and
	// names, and last the item state. Each step must be given the latest text, or the members
	// added before it are lost.
	std::string Stats = WriteSnapshotStats(Attributes);
	std::string WithSkills;
	Skills.WriteStateJson(WithSkills, Stats);
	QuestLog.WriteStateJson(Stats, WithSkills, Job);
	if (StorageGold > 0 || !AshramName.empty() || !UnionName.empty())
	{
		std::shared_ptr<FJsonObject> Object;
		if (ParseStrictJsonObject(Stats, Object))
		{
			if (StorageGold > 0)
			{
				// Digits, so that money above 2^53 survives.
				Object->SetNumberTokenField("sg", std::to_string(StorageGold));
			}
			if (!AshramName.empty())
			{
				Object->SetStringField("ash", AshramName);
			}
			if (!UnionName.empty())
			{
				Object->SetStringField("uni", UnionName);
			}
			std::string WithNames = FJsonSerializer::Serialize(*Object);
			if (Str::Len16(WithNames) <= VormekCharacterState::MaxStatsJsonLength)
			{
				Stats = std::move(WithNames);
			}
		}
	}
	// Both clocks are passed in because item buffs are kept in world seconds, which start anew
	// with each world, and the bag in Unix time.
	Request.StatsJson = WriteItemStateJson(ItemState, Stats, GetWorldSeconds(), FDateTime::UtcNow().ToUnixTimestamp());
	// Moved out only at the end, so a refused call leaves OutRequest untouched.
	OutRequest = std::move(Request);
	return true;
}

void AVormekCharacter::RequestCharacterSave()
{
	// Repeats the conditions of BuildSaveRequest and adds bTravelling, so nothing is sent while
	// the character is on its way to another zone.
	if (bTravelling || !HasAuthority() || !bStateReady || bRestoreBlocked || bFinalSaveMade || CharacterId < 1)
	{
		return;
	}
	UWorld* World = GetWorld();
	IVormekCharacterPersistence* Persistence = World ? FindCharacterPersistence(World->GetGameInstance()) : nullptr;
	if (!Persistence)
	{
		UE_LOG(LogTemp, Error, "Persistence subsystem is unavailable.");
		return;
	}
	Persistence->SaveCharacter(*this);
}

void AVormekCharacter::RequestFinalSave()
{
	if (bFinalSaveMade)
	{
		return;
	}
	// The save comes before the flag because every save is refused once the flag is set. The flag
	// is set even if the save was refused, so there is a single attempt.
	RequestCharacterSave();
	bFinalSaveMade = true;
}

// ---- RepNotify handlers ----

void AVormekCharacter::ApplyRestoreVisibility()
{
	// A character that was never put through a restore is left alone; hiding it would leave it
	// with nothing to show it again.
	if (!bRestoreStarted)
	{
		return;
	}
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!bStateReady)
	{
		SetActorHiddenInGame(true);
		SetActorEnableCollision(false);
		if (Movement)
		{
			Movement->StopMovementImmediately();
			Movement->DisableMovement();
		}
		return;
	}
	SetActorHiddenInGame(false);
	SetActorEnableCollision(true);
	// Movement returns only where it was switched off and the character is alive, so a restored
	// dead character stays in place.
	if (Movement && Movement->MovementMode == MOVE_None && Vitals.Health > 0)
	{
		Movement->SetMovementMode(MOVE_Walking);
	}
}

void AVormekCharacter::OnRep_CharacterState()
{
	ApplyRestoreVisibility();
}

void AVormekCharacter::OnRep_Vitals()
{
	// The phases of a running skill are cancelled at death before anything else, so that none of
	// them takes effect afterwards.
	if (Vitals.Health < 1)
	{
		CancelSkillPhaseTimers();
	}
	ApplyMovementLock();
	if (Vitals.Health < 1)
	{
		bAttackRequested = false;
		// The handler runs on every change of life, so the mark makes sure the death clip starts
		// only once per death.
		if (!bDeathClipPlayed)
		{
			bDeathClipPlayed = true;
			PlayClip(DieClip);
		}
	}
	else if (bDeathClipPlayed)
	{
		// Back to life: clearing the lock and the playing clip lets the next tick start a
		// locomotion clip at once, even if the death clip had not run out.
		bDeathClipPlayed = false;
		ClipLockedUntil = 0.0;
		PlayingClip = nullptr;
	}
}

void AVormekCharacter::OnRep_AttackCount()
{
	// A counter is replicated instead of a flag, so each attack arrives as a change. A running
	// skill animation keeps priority over the swing.
	if (Vitals.Health >= 1 && SkillAnimationUntil <= GetWorldSeconds() && AttackClip)
	{
		PlayClip(AttackClip);
	}
}

void AVormekCharacter::OnRep_HitTakenCount()
{
	// The flinch gives way to any one-shot clip still playing, whereas an attack gives way only to
	// a skill animation.
	if (Vitals.Health >= 1 && ClipLockedUntil <= GetWorldSeconds() && HitClip)
	{
		PlayClip(HitClip);
	}
}

void AVormekCharacter::OnRep_Level()
{
	// A joining character's first level is no level-up.
	if (GetWorld() && GetWorldSeconds() - CreationTime > 5.0)
	{
		LevelUpEffectAt = GetWorldSeconds();
	}
}

void AVormekCharacter::OnRep_ItemState()
{
	UpdateMovementSpeed();
}

void AVormekCharacter::OnRep_Slow()
{
	UpdateMovementSpeed();
}

void AVormekCharacter::OnRep_SpeedBuff()
{
	UpdateMovementSpeed();
	// The wing effect of skill 3121 comes with the presentation work.
	if ((SpeedBuff == 0 || SpeedBuffSkill != 3121) && WingsEffect.Get())
	{
		WingsEffect.Get()->Destroy();
		WingsEffect = nullptr;
	}
}

void AVormekCharacter::OnRep_Stun()
{
	ApplyMovementLock();
}

void AVormekCharacter::OnRep_ClassId()
{
	// Loading the tribe's model and clips belongs with the presentation work.
	UpdateMovementSpeed();
}

void AVormekCharacter::OnRep_HeldItems()
{
	RefreshEquipmentVisuals();
}

void AVormekCharacter::OnRep_WeaponDrawn()
{
	RefreshEquipmentVisuals();
}

void AVormekCharacter::OnRep_SkillCast()
{
	// The skill-cast presentation belongs with the presentation work.
}

// ---- Remote procedure stubs ----

void AVormekCharacter::ClientChat(
	uint8 Channel, AVormekCharacter* From, const std::string& Speaker, const std::string& Text, bool bSentByMe)
{
	// The stubs from here on only hand their arguments over. The matching _Implementation then
	// runs on the server for a Server function and on the owning client for a Client one, so rules
	// belong there and not in the stub.
	CALL_RPC(ClientChat, Channel, From, Speaker, Text, bSentByMe);
}
void AVormekCharacter::ServerSay(const std::string& Typed)
{
	CALL_RPC(ServerSay, Typed);
}
void AVormekCharacter::ClientShowMessage(const std::string& Text)
{
	CALL_RPC(ClientShowMessage, Text);
}
void AVormekCharacter::ServerPickUp()
{
	CALL_RPC(ServerPickUp);
}
void AVormekCharacter::ServerCastSupportSkill(int32 SkillId, AVormekCharacter* TargetPlayer)
{
	CALL_RPC(ServerCastSupportSkill, SkillId, TargetPlayer);
}
void AVormekCharacter::ServerSetAttackTarget(AVormekMonster* Target)
{
	CALL_RPC(ServerSetAttackTarget, Target);
}
void AVormekCharacter::ServerCastSkill(int32 SkillId, AVormekMonster* Target)
{
	CALL_RPC(ServerCastSkill, SkillId, Target);
}
void AVormekCharacter::ServerLearnSkill(int32 SkillId)
{
	CALL_RPC(ServerLearnSkill, SkillId);
}
void AVormekCharacter::ServerSpendPoint(uint8 Attribute)
{
	CALL_RPC(ServerSpendPoint, Attribute);
}
void AVormekCharacter::ServerUnequip(uint8 EquipSlot)
{
	CALL_RPC(ServerUnequip, EquipSlot);
}
void AVormekCharacter::ServerUseItem(int32 ItemId)
{
	CALL_RPC(ServerUseItem, ItemId);
}
void AVormekCharacter::ServerUseBagItem(int32 BagSlot)
{
	CALL_RPC(ServerUseBagItem, BagSlot);
}
void AVormekCharacter::ServerEquip(int32 BagSlot)
{
	CALL_RPC(ServerEquip, BagSlot);
}
void AVormekCharacter::ServerSetWalking(bool bWalk)
{
	CALL_RPC(ServerSetWalking, bWalk);
}
void AVormekCharacter::ServerSetWeaponDrawn(bool bDrawn)
{
	CALL_RPC(ServerSetWeaponDrawn, bDrawn);
}
void AVormekCharacter::ServerQuestTalk(int32 NpcId, int32 QuestId, int32 Choice)
{
	CALL_RPC(ServerQuestTalk, NpcId, QuestId, Choice);
}
void AVormekCharacter::ClientTravelToZone(const std::string& Address, int32 Zone, int32 Target)
{
	CALL_RPC(ClientTravelToZone, Address, Zone, Target);
}
void AVormekCharacter::ServerUsePortal(int32 PortalId, int32 Target)
{
	CALL_RPC(ServerUsePortal, PortalId, Target);
}
void AVormekCharacter::ServerTradeWithNpc(int32 NpcId, int32 TradeId)
{
	CALL_RPC(ServerTradeWithNpc, NpcId, TradeId);
}
void AVormekCharacter::ServerSellToNpc(int32 NpcId, int32 BagSlot)
{
	CALL_RPC(ServerSellToNpc, NpcId, BagSlot);
}
void AVormekCharacter::ClientReceiveMail(
	const std::string& FromName, const std::string& Subject, const std::string& Body)
{
	CALL_RPC(ClientReceiveMail, FromName, Subject, Body);
}
void AVormekCharacter::ServerSendMail(const std::string& ToName, const std::string& Subject, const std::string& Body)
{
	CALL_RPC(ServerSendMail, ToName, Subject, Body);
}
void AVormekCharacter::ServerSetAshram(const std::string& NewAshram, const std::string& NewUnion)
{
	CALL_RPC(ServerSetAshram, NewAshram, NewUnion);
}
void AVormekCharacter::ServerLeaveParty()
{
	CALL_RPC(ServerLeaveParty);
}
void AVormekCharacter::ServerRespondPartyInvite(bool bAccept)
{
	CALL_RPC(ServerRespondPartyInvite, bAccept);
}
void AVormekCharacter::ServerInviteParty(const std::string& TargetName)
{
	CALL_RPC(ServerInviteParty, TargetName);
}
void AVormekCharacter::ServerCancelTrade()
{
	CALL_RPC(ServerCancelTrade);
}
void AVormekCharacter::ServerConfirmTrade()
{
	CALL_RPC(ServerConfirmTrade);
}
void AVormekCharacter::ServerSetTradeLock(bool bLocked)
{
	CALL_RPC(ServerSetTradeLock, bLocked);
}
void AVormekCharacter::ServerSetTradeOffer(const std::vector<FVormekTradeOfferItem>& Items, int64 OfferGold)
{
	CALL_RPC(ServerSetTradeOffer, Items, OfferGold);
}
void AVormekCharacter::ServerRespondTrade(bool bAccept)
{
	CALL_RPC(ServerRespondTrade, bAccept);
}
void AVormekCharacter::ServerRequestTrade(AVormekCharacter* Target)
{
	CALL_RPC(ServerRequestTrade, Target);
}
void AVormekCharacter::ServerBuyFromPersonalShop(AVormekCharacter* Seller, int32 BagSlot)
{
	CALL_RPC(ServerBuyFromPersonalShop, Seller, BagSlot);
}
void AVormekCharacter::ServerClosePersonalShop()
{
	CALL_RPC(ServerClosePersonalShop);
}
void AVormekCharacter::ServerOpenPersonalShop(
	const std::string& Title, const std::vector<FVormekPersonalShopEntry>& Entries)
{
	CALL_RPC(ServerOpenPersonalShop, Title, Entries);
}
void AVormekCharacter::ServerStorageGold(int64 Delta)
{
	CALL_RPC(ServerStorageGold, Delta);
}
void AVormekCharacter::ServerQuickTransferStorage(uint8 FromContainer, int32 FromSlot)
{
	CALL_RPC(ServerQuickTransferStorage, FromContainer, FromSlot);
}
void AVormekCharacter::ServerSplitItem(int32 FromSlot, int32 ToSlot, int32 Amount)
{
	CALL_RPC(ServerSplitItem, FromSlot, ToSlot, Amount);
}
void AVormekCharacter::ServerMoveItem(uint8 FromContainer, int32 FromSlot, uint8 ToContainer, int32 ToSlot)
{
	CALL_RPC(ServerMoveItem, FromContainer, FromSlot, ToContainer, ToSlot);
}
void AVormekCharacter::ServerBuyFromNpc(int32 NpcId, int32 ItemId)
{
	CALL_RPC(ServerBuyFromNpc, NpcId, ItemId);
}

// ---- Remote procedure bodies of the character's own rules ----

void AVormekCharacter::ServerLearnSkill_Implementation(int32 SkillId)
{
	if (!HasAuthority())
	{
		return;
	}
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	std::string Message;
	// The skill book makes every check and writes the reason into Message when it refuses; in that
	// case nothing is saved or sent out but the message.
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
	ClientShowMessage(Printf("%s nivel %d", Skill ? Skill->Name : std::string(), Skills.GetSkillLevel(SkillId)));
	RequestCharacterSave();
	ForceNetUpdate();
}

void AVormekCharacter::ServerSpendPoint_Implementation(uint8 Attribute)
{
	// The number comes from the client and is turned into an enum value below, so anything above 3
	// is refused first.
	if (!HasAuthority() || Attribute > 3 || Attributes.FreePoints < 1)
	{
		return;
	}
	SpendAttributePoint(Attributes, EVormekAttribute(Attribute));
	// The old maxima must be noted before RefreshMaxVitals replaces them; the pools then grow by
	// the difference.
	const int32 OldMaxHealth = Vitals.MaxHealth;
	const int32 OldMaxTp = Tp.MaxHealth;
	RefreshMaxVitals();
	UpdateMovementSpeed();
	// A dead character's life stays at 0: a point is no revival.
	if (Vitals.Health > 0)
	{
		// One point of Heart adds 8 to the maximum, so 120 of 200 becomes 128 of 208 and the point
		// is felt at once.
		Vitals.Health = std::min(Vitals.MaxHealth, Vitals.Health + std::max(Vitals.MaxHealth - OldMaxHealth, 0));
		Tp.Health = std::min(Tp.MaxHealth, Tp.Health + std::max(Tp.MaxHealth - OldMaxTp, 0));
	}
	ForceNetUpdate();
	RequestCharacterSave();
}

void AVormekCharacter::ServerSetWalking_Implementation(bool bWalk)
{
	if (!HasAuthority())
	{
		return;
	}
	bWalking = bWalk;
	UpdateMovementSpeed();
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
	// The weapon cannot be put away while there is a target. Drawing has no such condition and
	// also restarts the 8 seconds after which it is sheathed by itself.
	if (!HasAttackTarget() && bWeaponDrawn)
	{
		bWeaponDrawn = false;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
}

// ---- Remote procedure bodies whose rules come with later work ----
// Each is accepted from the owner only and changes nothing until its rules exist: the HUD shows
// the messages and chat lines, the item, economy and social rules handle their requests, and
// the world work handles portals and zone travel.

void AVormekCharacter::ClientChat_Implementation(uint8 /*Channel*/, AVormekCharacter* /*From*/,
	const std::string& /*Speaker*/, const std::string& /*Text*/, bool /*bSentByMe*/)
{
}
// Parameter names are commented out in these bodies, so the unused arguments raise no warning
// while the signatures stay readable.
void AVormekCharacter::ServerSay_Implementation(const std::string& /*Typed*/) {}
void AVormekCharacter::ClientShowMessage_Implementation(const std::string& /*Text*/) {}
void AVormekCharacter::ServerPickUp_Implementation() {}
void AVormekCharacter::ServerSetAttackTarget_Implementation(AVormekMonster* /*Target*/) {}
void AVormekCharacter::ServerCastSkill_Implementation(int32 /*SkillId*/, AVormekMonster* /*Target*/) {}
void AVormekCharacter::ServerCastSupportSkill_Implementation(int32 /*SkillId*/, AVormekCharacter* /*TargetPlayer*/) {}
void AVormekCharacter::ServerUnequip_Implementation(uint8 /*EquipSlot*/) {}
void AVormekCharacter::ServerUseItem_Implementation(int32 /*ItemId*/) {}
void AVormekCharacter::ServerUseBagItem_Implementation(int32 /*BagSlot*/) {}
void AVormekCharacter::ServerEquip_Implementation(int32 /*BagSlot*/) {}
void AVormekCharacter::ServerQuestTalk_Implementation(int32 /*NpcId*/, int32 /*QuestId*/, int32 /*Choice*/) {}
void AVormekCharacter::ClientTravelToZone_Implementation(
	const std::string& /*Address*/, int32 /*Zone*/, int32 /*Target*/)
{
}
void AVormekCharacter::ServerUsePortal_Implementation(int32 /*PortalId*/, int32 /*Target*/) {}
void AVormekCharacter::ServerTradeWithNpc_Implementation(int32 /*NpcId*/, int32 /*TradeId*/) {}
void AVormekCharacter::ServerSellToNpc_Implementation(int32 /*NpcId*/, int32 /*BagSlot*/) {}
void AVormekCharacter::ClientReceiveMail_Implementation(
	const std::string& /*FromName*/, const std::string& /*Subject*/, const std::string& /*Body*/)
{
}
void AVormekCharacter::ServerSendMail_Implementation(
	const std::string& /*ToName*/, const std::string& /*Subject*/, const std::string& /*Body*/)
{
}
void AVormekCharacter::ServerSetAshram_Implementation(const std::string& /*NewAshram*/, const std::string& /*NewUnion*/)
{
}
void AVormekCharacter::ServerLeaveParty_Implementation() {}
void AVormekCharacter::ServerRespondPartyInvite_Implementation(bool /*bAccept*/) {}
void AVormekCharacter::ServerInviteParty_Implementation(const std::string& /*TargetName*/) {}
void AVormekCharacter::ServerCancelTrade_Implementation() {}
void AVormekCharacter::ServerConfirmTrade_Implementation() {}
void AVormekCharacter::ServerSetTradeLock_Implementation(bool /*bLocked*/) {}
void AVormekCharacter::ServerSetTradeOffer_Implementation(
	const std::vector<FVormekTradeOfferItem>& /*Items*/, int64 /*OfferGold*/)
{
}
void AVormekCharacter::ServerRespondTrade_Implementation(bool /*bAccept*/) {}
void AVormekCharacter::ServerRequestTrade_Implementation(AVormekCharacter* /*Target*/) {}
void AVormekCharacter::ServerBuyFromPersonalShop_Implementation(AVormekCharacter* /*Seller*/, int32 /*BagSlot*/) {}
void AVormekCharacter::ServerClosePersonalShop_Implementation() {}
void AVormekCharacter::ServerOpenPersonalShop_Implementation(
	const std::string& /*Title*/, const std::vector<FVormekPersonalShopEntry>& /*Entries*/)
{
}
void AVormekCharacter::ServerStorageGold_Implementation(int64 /*Delta*/) {}
void AVormekCharacter::ServerQuickTransferStorage_Implementation(uint8 /*FromContainer*/, int32 /*FromSlot*/) {}
void AVormekCharacter::ServerSplitItem_Implementation(int32 /*FromSlot*/, int32 /*ToSlot*/, int32 /*Amount*/) {}
void AVormekCharacter::ServerMoveItem_Implementation(
	uint8 /*FromContainer*/, int32 /*FromSlot*/, uint8 /*ToContainer*/, int32 /*ToSlot*/)
{
}
void AVormekCharacter::ServerBuyFromNpc_Implementation(int32 /*NpcId*/, int32 /*ItemId*/) {}
