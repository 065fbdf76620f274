// The character's items: the inventory list, the item state and the item requests.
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

void AVormekCharacter::TickItemState(double Now)
{
	bool bChanged = RemoveExpiredTimedEffects(ItemState.Buffs, Now) > 0;
	if (ItemState.BagUntilUnix >= 1 && FDateTime::UtcNow().ToUnixTimestamp() >= ItemState.BagUntilUnix)
	{
		ItemState.BagUntilUnix = 0;
		bChanged = true;
	}
	if (bChanged)
	{
		UpdateMovementSpeed();
		ForceNetUpdate();
		RequestCharacterSave();
	}
}

bool AVormekCharacter::ReplaceInventorySlots(const std::vector<FVormekInventorySlot>& Slots)
{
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

void AVormekCharacter::ServerPickUp_Implementation() {}

void AVormekCharacter::ServerUnequip_Implementation(uint8 /*EquipSlot*/) {}

void AVormekCharacter::ServerUseItem_Implementation(int32 /*ItemId*/) {}

void AVormekCharacter::ServerUseBagItem_Implementation(int32 /*BagSlot*/) {}

void AVormekCharacter::ServerEquip_Implementation(int32 /*BagSlot*/) {}

void AVormekCharacter::ServerQuickTransferStorage_Implementation(uint8 /*FromContainer*/, int32 /*FromSlot*/) {}

void AVormekCharacter::ServerSplitItem_Implementation(int32 /*FromSlot*/, int32 /*ToSlot*/, int32 /*Amount*/) {}

void AVormekCharacter::ServerMoveItem_Implementation(
	uint8 /*FromContainer*/, int32 /*FromSlot*/, uint8 /*ToContainer*/, int32 /*ToSlot*/)
{
}
