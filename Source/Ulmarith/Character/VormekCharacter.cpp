/*
 * Sets up the player character's components and defaults, declares which of its fields reach which
 * clients, and connects its remote procedures. Data flows two ways. Server state goes out through
 * the replicated list, and where a field has a notify handler, that handler turns the change into
 * clips, movement locks or speed on the receiving machine. Requests and messages go through thin
 * stubs that pass their arguments to CALL_RPC; the work itself sits in the matching
 * _Implementation methods. A new replicated field or remote procedure therefore needs its entry in
 * the lists here as well as its declaration.
 */
#include "Character/VormekCharacter.h"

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
#include "Items/VormekInventoryComponent.h"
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

double GetServerWorldSeconds(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World)
	{
		return 0.0;
	}
	// The game state comes first because its clock follows the server's. On a client the world's
	// own clock counts from when that client loaded the map, so the two can differ by minutes.
	if (const AGameStateBase* GameState = World->GetGameState())
	{
		return GameState->GetServerWorldTimeSeconds();
	}
	return World->GetTimeSeconds();
}

// The engine also runs this constructor for the class default object, which has no world, so only
// defaults and subobjects belong here.
AVormekCharacter::AVormekCharacter()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	SetReplicateMovement(true);
	// The body ignores the controller's yaw and turns towards its movement instead, which lets the
	// camera orbit a standing character. At 540 degrees per second, a half turn takes a third of a
	// second.
	bUseControllerRotationYaw = false;
	if (UCharacterMovementComponent* Movement = GetCharacterMovement())
	{
		Movement->bOrientRotationToMovement = true;
		Movement->RotationRate = FRotator(0.0, 540.0, 0.0);
	}
	// At most one update every 33 ms, dropping to one every 100 ms while little changes.
	NetUpdateFrequency = 30.0f;
	MinNetUpdateFrequency = 10.0f;
	// A squared distance: the root of 2.5e7 is 5000 units, so clients farther than 50 m away stop
	// receiving this character.
	NetCullDistanceSquared = 2.5e7f;

	Inventory = CreateDefaultSubobject<UVormekInventoryComponent>(FName("Inventory"));

	// The notify handlers treat health below 1 as death, so a new character needs positive health
	// before its real values are known.
	Vitals.Health = 200;
	Vitals.MaxHealth = 200;

	CameraBoom = CreateDefaultSubobject<USpringArmComponent>(FName("CameraBoom"));
	CameraBoom->SetupAttachment(GetRootComponent());
	CameraBoom->TargetArmLength = 450.0f;
	// Matches the default zoom: CameraHeightForDistance gives a third of the distance, and 450 / 3
	// = 150, which is also its upper limit. Change this together with TargetArmLength and
	// CameraDistance.
	CameraBoom->SocketOffset = FVector(0.0, 0.0, 150.0);
	// The boom alone follows the control rotation. The camera below leaves it off, as it already
	// inherits the rotation from the boom.
	CameraBoom->bUsePawnControlRotation = true;
	// Without the collision test the boom keeps its full length instead of shortening when
	// geometry comes between camera and character.
	CameraBoom->bDoCollisionTest = false;

	FollowCamera = CreateDefaultSubobject<UCameraComponent>(FName("FollowCamera"));
	FollowCamera->SetupAttachment(CameraBoom, USpringArmComponent::SocketName);
	FollowCamera->bUsePawnControlRotation = false;
	FPostProcessSettings& Post = FollowCamera->PostProcessSettings;
	// A post-process value counts only when its bOverride flag is set, so each pair must stay
	// together.
	Post.bOverride_BloomIntensity = true;
	Post.BloomIntensity = 0.0f;
	Post.bOverride_AutoExposureMethod = true;
	// Manual exposure with a bias of 0 and no physical camera settings keeps brightness constant,
	// instead of adapting as the view moves between dark and bright places.
	Post.AutoExposureMethod = AEM_Manual;
	Post.bOverride_AutoExposureBias = true;
	Post.AutoExposureBias = 0.0f;
	Post.bOverride_AutoExposureApplyPhysicalCameraExposure = true;
	Post.AutoExposureApplyPhysicalCameraExposure = false;

	if (USkeletalMeshComponent* Body = GetMesh())
	{
		// The capsule does the colliding; the mesh is for display.
		Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Body->SetCastShadow(false);
		// The actor's origin is the capsule's centre while the model's origin is at its feet, so
		// the mesh drops by half the height: a half height of 88 gives an offset of -88. The
		// quarter turn of yaw brings a model built facing -Y round to the actor's forward axis,
		// +X.
		const float HalfHeight = GetCapsuleComponent() ? GetCapsuleComponent()->GetUnscaledCapsuleHalfHeight() : 0.0f;
		Body->SetRelativeLocationAndRotation(FVector(0.0, 0.0, -HalfHeight), FRotator(0.0, 90.0, 0.0));
	}
}

// Fields not listed here stay on the machine that sets them. The buff windows send their skill and
// times, for instance, but DefenseBuffPercent and RegenBuffAmount are not sent, so client code
// cannot read the server's values from them.
void AVormekCharacter::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVormekCharacter, CharacterId);
	DOREPLIFETIME(AVormekCharacter, ZoneId);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, ClassId, OnRep_ClassId);
	DOREPLIFETIME(AVormekCharacter, CharacterName);
	// The target itself is private to the owner, while AttackCount below goes to everyone so that
	// bystanders can show the swing.
	DOREPLIFETIME_CONDITION(AVormekCharacter, AttackTarget, COND_OwnerOnly);
	// Works as a change signal, not a total: the wrap from 255 to 0 still notifies, and two swings
	// between updates arrive as one.
	DOREPLIFETIME_NOTIFY(AVormekCharacter, AttackCount, OnRep_AttackCount);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, Vitals, OnRep_Vitals);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, HitTakenCount, OnRep_HitTakenCount);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, Level, OnRep_Level);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, HeldItems, OnRep_HeldItems);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, bWeaponDrawn, OnRep_WeaponDrawn);
	// The sequence number in X makes a repeat of the same skill at the same level a different
	// value; without it the second cast would not replicate or notify.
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
	// Uta and the shields send no times: their start times stay on the server, and the owner sees
	// the skill with its remaining percent, hit points or charges where listed.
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
	// Both fields share one handler, which can run for either, so it must give the same result
	// when repeated. The slow pair follows the same rule.
	DOREPLIFETIME_NOTIFY(AVormekCharacter, StunEndsAt, OnRep_Stun);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, StunCode, OnRep_Stun);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, SlowEndsAt, OnRep_Slow);
	DOREPLIFETIME_NOTIFY(AVormekCharacter, SlowUnits, OnRep_Slow);
	// Every client needs the amount, since movement speed is worked out on each machine; the skill
	// and end time matter to the owner alone.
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
	// The shop goes to everyone so that other players can browse it. The exact stacks behind the
	// entries, PersonalShopStacks, remain on the server.
	DOREPLIFETIME(AVormekCharacter, bPersonalShopOpen);
	DOREPLIFETIME(AVormekCharacter, PersonalShopTitle);
	DOREPLIFETIME(AVormekCharacter, PersonalShopItems);
	DOREPLIFETIME(AVormekCharacter, PersonalShopRevision);
	// A client never receives the owner-only fields of its partner's character. The partner's
	// offer and flags are therefore mirrored into the Partner fields of this one, and party
	// members are likewise sent as view copies.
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

bool AVormekCharacter::HasAttackTarget() const
{
	// The weak pointer yields null once the monster is destroyed, so a vanished target counts as
	// none without anyone clearing the field.
	return AttackTarget.Get() != nullptr;
}

// The macro chosen fixes the direction: SERVER entries run on the server at the owner's request,
// CLIENT entries run on the owning client.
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

// This machine's own clock, used for local clip timing. Do not mix it with GetServerWorldSeconds,
// which may run from a different zero on a client.
double AVormekCharacter::GetWorldSeconds() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() : 0.0;
}

std::string AVormekCharacter::GetDisplayName() const
{
	if (!CharacterName.empty())
	{
		return CharacterName;
	}
	// ClassId starts at 0 and may not have arrived yet, so it is checked before the tribe lookup.
	// The last resort is Portuguese for "player".
	return IsValidClassId(ClassId) ? GetTribeName(ClassId) : std::string("Jogador");
}

void AVormekCharacter::OnRep_CharacterState()
{
	ApplyRestoreVisibility();
}

// Runs on any change of the vitals, not just at death, so bDeathClipPlayed makes the fall play
// once. Going from 40 to 0 plays it, a further update at 0 does not, and a return to 60 clears the
// flag for the next death.
void AVormekCharacter::OnRep_Vitals()
{
	if (Vitals.Health < 1)
	{
		// Pending cast phases are dropped before anything else, so none of them fires on a dead
		// caster after the death clip has begun.
		CancelSkillPhaseTimers();
	}
	// Called for living and dead alike, because death holds the movement and a revival has to
	// release it.
	ApplyMovementLock();
	if (Vitals.Health < 1)
	{
		bAttackRequested = false;
		if (!bDeathClipPlayed)
		{
			bDeathClipPlayed = true;
			PlayClip(DieClip);
		}
	}
	else if (bDeathClipPlayed)
	{
		bDeathClipPlayed = false;
		// Clearing the clip and its end time lets the per-frame locomotion update take over at
		// once, rather than leaving a revived character in its death pose.
		ClipEndsAt = 0.0;
		PlayingClip = nullptr;
	}
}

void AVormekCharacter::OnRep_AttackCount()
{
	// A skill's animation outranks a basic swing, and the skipped swing is not queued. ClipEndsAt
	// is not consulted, so a swing may cut short a hit reaction or an earlier swing.
	if (Vitals.Health >= 1 && SkillPoseEndsAt <= GetWorldSeconds() && AttackClip)
	{
		PlayClip(AttackClip);
	}
}

void AVormekCharacter::OnRep_HitTakenCount()
{
	// The hit reaction yields to any running one-shot. With ClipEndsAt at 12.0, a hit at 11.4
	// shows nothing and one at 12.0 plays.
	if (Vitals.Health >= 1 && ClipEndsAt <= GetWorldSeconds() && HitClip)
	{
		PlayClip(HitClip);
	}
}

void AVormekCharacter::OnRep_Level()
{
	// A joining character's first level is no level-up.
	if (GetWorld() && GetWorldSeconds() - CreationTime > 5.0)
	{
		// Measured from the actor's creation: for one created at 100, a level arriving at 103 is
		// ignored and one at 106 stamps the effect. Only the time is stored here; nothing is
		// drawn.
		LevelUpEffectAt = GetWorldSeconds();
	}
}

// ItemState is sent to the owner alone, so other clients do not get this call, unlike the one for
// slows.
void AVormekCharacter::OnRep_ItemState()
{
	UpdateMovementSpeed();
}

void AVormekCharacter::OnRep_Slow()
{
	UpdateMovementSpeed();
}

// Fires when the stun fields change, not when the clock reaches StunEndsAt.
void AVormekCharacter::OnRep_Stun()
{
	ApplyMovementLock();
}

// From is an actor reference and arrives null when the speaker does not exist on the receiving
// client; Speaker carries the name as text, so the line can still be attributed.
void AVormekCharacter::ClientChat(
	uint8 Channel, AVormekCharacter* From, const std::string& Speaker, const std::string& Text, bool bSentByMe)
{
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

// The server cannot move a client's connection itself, so it tells the owning client where to go.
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

// Trade calls carry no partner or trade id; the server has to take the trade from the calling
// character's own state.
void AVormekCharacter::ServerConfirmTrade()
{
	CALL_RPC(ServerConfirmTrade);
}

void AVormekCharacter::ServerSetTradeLock(bool bLocked)
{
	CALL_RPC(ServerSetTradeLock, bLocked);
}

// Items and gold travel in one call, so an offer arrives complete rather than in two steps.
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

// ShopRevision is the one the buyer was shown. If the seller reopens the shop and it moves from 3
// to 4, a request naming 3 no longer matches, even if the slot now lists something else.
void AVormekCharacter::ServerBuyFromPersonalShop(AVormekCharacter* Seller, int32 BagSlot, uint32 ShopRevision)
{
	CALL_RPC(ServerBuyFromPersonalShop, Seller, BagSlot, ShopRevision);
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

// One signed amount serves both directions between carried and stored gold.
void AVormekCharacter::ServerStorageGold(int64 Delta)
{
	CALL_RPC(ServerStorageGold, Delta);
}

// Names only the source; choosing the destination is left to the server.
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

// Carries no price, so the client has no say in what the item costs.
void AVormekCharacter::ServerBuyFromNpc(int32 NpcId, int32 ItemId)
{
	CALL_RPC(ServerBuyFromNpc, NpcId, ItemId);
}
