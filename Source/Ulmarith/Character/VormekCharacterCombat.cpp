// The character in combat: the attack target, the combat stance and the respawn after death.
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

void AVormekCharacter::RespawnAfterDeath()
{
	// The ground's standing point for the origin; without a ground the origin stands as it is.
	SetActorLocation(FVector::ZeroVector, false, nullptr, ETeleportType::TeleportPhysics);
	SetFullVitals(Vitals, std::max(Vitals.MaxHealth, 1));
	ApplyMovementLock();
	OnRep_Vitals();
	ForceNetUpdate();
}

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
	if (!HasAttackTarget() && bWeaponDrawn)
	{
		bWeaponDrawn = false;
		RefreshEquipmentVisuals();
		ForceNetUpdate();
	}
}

void AVormekCharacter::ServerSetAttackTarget_Implementation(AVormekMonster* /*Target*/) {}
