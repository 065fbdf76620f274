// Restoring the character from the persistence API and building its saves.
#include "Character/VormekCharacter.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekPlayerController.h"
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
#include "Core/Format.h"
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

// Puts the character in the waiting state: started, not ready, pending. ApplyRestoredSnapshot
// accepts a state only while it is pending. Since AbortCharacterRestore leaves bRestoreStarted
// set, a second begin is refused even after an abort.
bool AVormekCharacter::BeginCharacterRestore(int64 InCharacterId)
{
	if (!HasAuthority() || InCharacterId < 1 || IsActorBeingDestroyed() || bRestoreStarted || bRestoreBlocked ||
		bFinalSaveMade)
	{
		return false;
	}
	CharacterId = InCharacterId;
	ZoneId = 0;
	bRestoreStarted = true;
	bStateReady = false;
	bRestorePending = true;
	ApplyRestoreVisibility();
	ForceNetUpdate();
	return true;
}

// Only the pending restore of this same id can be aborted. The character then stays hidden and
// cannot be saved, because it was started but never became ready, and a snapshot that arrives
// later is refused.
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
	// Cleared first, so that missing, malformed or wrongly typed members give 0 and empty names,
	// not what the character held before.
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

// Every check that can refuse comes before the character's own fields are assigned, and a refusal
// leaves the restore pending. After the inventory has taken its slots nothing fails any more. The
// later steps depend on each other: class and level come before attributes, job before skills,
// equipment before the pools.
bool AVormekCharacter::ApplyRestoredSnapshot(
	int64 InCharacterId, const FVormekCharacterSaveRequest& Snapshot, std::string* OutRefusal)
{
	const auto Refuse = [OutRefusal](std::string Why)
	{
		if (OutRefusal)
		{
			*OutRefusal = std::move(Why);
		}
		return false;
	};
	if (!HasAuthority() || !bRestorePending || bRestoreBlocked || bFinalSaveMade || IsActorBeingDestroyed())
	{
		return Refuse("The character no longer waits for its state.");
	}
	if (InCharacterId < 1 || InCharacterId != CharacterId)
	{
		return Refuse(Printf("The state is for character %lld, not for this one.", (long long)InCharacterId));
	}
	if (!Inventory)
	{
		return Refuse("The character has no inventory to take the state's items.");
	}
	// A state that could not be saved again is never taken in.
	std::string Body;
	if (!EncodeCharacterSnapshot(Snapshot, Body))
	{
		return Refuse("The state could not be saved again (out of bounds, not strict JSON, or over 64 KiB).");
	}
	UWorld* World = GetWorld();
	const double Now = GetWorldSeconds();
	// Read into a local first, as the inventory can still refuse its slots; the character's own
	// item state is replaced only after that.
	FVormekItemState RestoredItemState;
	std::string ItemStateFault;
	if (!ReadItemStateJson(RestoredItemState, Snapshot.StatsJson, Now, FDateTime::UtcNow().ToUnixTimestamp(),
			VormekItems::GetItemCatalog(), &ItemStateFault))
	{
		return Refuse("The item state cannot be restored: " + ItemStateFault + ".");
	}
	if (!Inventory->ReplaceSlots(Snapshot.Inventory))
	{
		return Refuse("The inventory cannot take the state's items.");
	}
	ItemState = std::move(RestoredItemState);
	ItemCooldownUntil = ItemState.ItemReadyAt;

	// A character that comes from another zone arrives at its portal, else at the map's spawn.
	const int32 WorldZone = VormekGround::GetWorldZoneId(World);
	// A world zone below 1 means that the zone is unknown, and the saved position is kept. In
	// world zone 3 a state saved in zone 1 is foreign and its coordinates are not used.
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
				// Only the X and Y of the portal's centre matter; the height is far below the zone
				// and FindStandingPoint supplies the real one.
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
	ClassId = Snapshot.ClassId;
	CharacterName = Snapshot.Name;
	OnRep_ClassId();

	// The level table's rows end at its top level less one.
	const size_t LevelRows = FVormekLevelTable::Get().Prana.size();
	// Capped before the 1 is added so that the sum fits in int32. With 99 rows the top level is
	// 100: a saved level of 150 becomes 100, and 0 becomes 1.
	const int32 TopLevel = int32(std::min<size_t>(LevelRows, size_t(INT32_MAX - 1))) + 1;
	Level = std::clamp(Snapshot.Level, 1, TopLevel);
	Prana = std::max<int64>(Snapshot.Prana, 0);
	Gold = std::max<int64>(Snapshot.Gold, 0);

	// Stats that are missing or unreadable are replaced by the class's base attributes with five
	// free points per level above the first, 45 at level 10. Both paths are then normalised for
	// class and level.
	if (Snapshot.StatsJson.empty() || !ReadSnapshotStats(Attributes, Snapshot.StatsJson, ClassId))
	{
		Attributes = MakeBaseAttributes(ClassId);
		Attributes.Face = 0;
		Attributes.Hair = 0;
		Attributes.FreePoints = std::max(0, 5 * (Level - 1));
	}
	NormalizeAttributesForLevel(Attributes, ClassId, Level);
	// The quest log's reader and writer both handle the job, so it runs before the skills, which
	// are read against that job.
	QuestLog.ReadStateJson(Snapshot.StatsJson, ClassId, Job);
	Skills.ReadStateJson(Snapshot.StatsJson, VormekSkills::GetSkillCatalog(), ClassId, Level, Job,
		&VormekSkillJobs::GetSkillJobCatalog());
	ReadStorageAndNames(Snapshot.StatsJson, StorageGold, AshramName, UnionName);

	// Needs the restored slots, and comes before the maximum pools are asked for below.
	EquipmentStats = VormekItemSets::RecomputeEquipmentStats(GetInventorySlots());
	UpdateHeldItemsFromInventory();

	// A stored life of 0 or -1 restores the full pool.
	SetFullVitals(Vitals, GetMaxHp());
	SetFullVitals(Tp, GetMaxTp());
	// Both pools start full and life is then lowered: with a maximum of 754, a stored 500 stays
	// 500 and a stored 900 gives 754. Tp is not part of the save and always comes back full.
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
		// The owning client keeps its own control rotation until told.
		if (AVormekPlayerController* Player = Cast<AVormekPlayerController>(Owner))
		{
			Player->ClientSetRotation(Facing, true);
		}
	}

	// The portal is used up by this arrival. The flags must change before ApplyRestoreVisibility,
	// which shows the character only when bStateReady is set.
	ArrivalPortalId = 0;
	bStateReady = true;
	bRestorePending = false;
	ApplyRestoreVisibility();
	UpdateMovementSpeed();
	if (World)
	{
		// The first autosave comes 300 s after the restore, then one every 300 s.
		World->GetTimerManager().SetTimer(
			AutosaveTimer, this, &AVormekCharacter::RequestCharacterSave, 300.0f, true, 300.0f);
	}
	ForceNetUpdate();
	return true;
}

// Refuses until the state is ready, so a character still waiting for its restore cannot overwrite
// its stored state. The request is built in a local and moved out at the end, leaving OutRequest
// untouched on failure.
bool AVormekCharacter::BuildSaveRequest(FVormekCharacterSaveRequest& OutRequest) const
{
	if (!HasAuthority() || !bStateReady || bRestoreBlocked || bFinalSaveMade || CharacterId < 1 || !Inventory)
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
	Request.Inventory = GetInventorySlots();
	Request.Level = Level;
	Request.Prana = Prana;
	Request.Gold = Gold;
	Request.Health = Vitals.Health;

	// The stats text passes through a chain: each writer takes the previous JSON and gives back
	// one with its own members added. Skills write from Stats into WithSkills, the quest log with
	// the job writes back into Stats, then come storage and names, and the item state last.
	std::string Stats = WriteSnapshotStats(Attributes);
	std::string WithSkills;
	Skills.WriteStateJson(WithSkills, Stats);
	QuestLog.WriteStateJson(Stats, WithSkills, Job);
	// Empty values are left out of the JSON; ReadStorageAndNames turns their absence back into 0
	// and empty names.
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
	Request.StatsJson = WriteItemStateJson(ItemState, Stats, GetWorldSeconds(), FDateTime::UtcNow().ToUnixTimestamp());
	OutRequest = std::move(Request);
	return true;
}

void AVormekCharacter::RequestCharacterSave()
{
	if (bTravelling || !HasAuthority() || !bStateReady || bRestoreBlocked || bFinalSaveMade || CharacterId < 1)
	{
		return;
	}
	// A world of its own, without a game instance, has no service to save to.
	UWorld* World = GetWorld();
	const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
	if (!GameInstance)
	{
		return;
	}
	IVormekCharacterPersistence* Persistence = FindCharacterPersistence(GameInstance);
	if (!Persistence)
	{
		UE_LOG(LogTemp, Error, "Persistence subsystem is unavailable.");
		return;
	}
	Persistence->SaveCharacter(*this);
}

void AVormekCharacter::RequestExchangeSave(AVormekCharacter& Other)
{
	UWorld* World = GetWorld();
	const UGameInstance* GameInstance = World ? World->GetGameInstance() : nullptr;
	if (HasAuthority() && GameInstance)
	{
		if (IVormekCharacterPersistence* Persistence = FindCharacterPersistence(GameInstance))
		{
			// The two characters are linked before either save is requested, so that the
			// persistence side already knows they belong to one exchange.
			Persistence->LinkExchangeSaves(CharacterId, Other.CharacterId);
		}
	}
	RequestCharacterSave();
	Other.RequestCharacterSave();
}

void AVormekCharacter::RequestFinalSave()
{
	if (bFinalSaveMade)
	{
		return;
	}
	RequestCharacterSave();
	// Set after the request, because RequestCharacterSave and BuildSaveRequest both refuse once it
	// is set. It is set even when no save could be made, and blocks later saves and restores.
	bFinalSaveMade = true;
}

// Can be called repeatedly, as it only applies what the flags say. A character that never began a
// restore is left untouched, so worlds without persistence keep it visible.
void AVormekCharacter::ApplyRestoreVisibility()
{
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
	// DisableMovement leaves the mode at MOVE_None, and only that mode is turned back into
	// walking. A character without life stays unable to move, and any other mode is kept.
	if (Movement && Movement->MovementMode == MOVE_None && Vitals.Health > 0)
	{
		Movement->SetMovementMode(MOVE_Walking);
	}
}
