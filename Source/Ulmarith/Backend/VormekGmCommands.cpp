#include "Backend/VormekGmCommands.h"

#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekCharacter.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"

#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Json/JsonObject.h"

namespace
{
// The first character of the world with that id that is restored, ready and possessed by a player
// controller here; a restoring pawn or one without a controller is never a target.
AVormekCharacter* FindGmTarget(UWorld* World, int64 CharacterId)
{
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		AVormekCharacter* Character = *It;
		if (!IsValid(Character) || Character->IsActorBeingDestroyed() || Character->CharacterId != CharacterId)
		{
			continue;
		}
		if (Cast<APlayerController>(Character->GetController()) && Character->HasAuthority() && Character->bStateReady)
		{
			return Character;
		}
		return nullptr;
	}
	return nullptr;
}

FVormekGmCommandResult Failed(const char* Message)
{
	FVormekGmCommandResult Result;
	Result.Message = Message;
	return Result;
}
} // namespace

FVormekGmCommandResult ExecuteGmItemCommand(
	AVormekCharacter& Character, const FVormekGmCommand& Command, FVormekCharacterSaveRequest& Working)
{
	const std::shared_ptr<FJsonObject>& Payload = Command.Payload;
	int32 Container = 0;
	int32 Slot = 0;
	int32 Quantity = 0;
	if (!Character.Inventory || !ReadGmIntInRange(Payload, "container", 0, 2, Container) ||
		!ReadGmIntInRange(Payload, "slot", 0, VormekItems::MaxSlotIndex, Slot) ||
		!ReadGmIntInRange(Payload, "quantity", 1, VormekItems::MaxSlotQuantity, Quantity))
	{
		return Failed(VormekGmText::BadItemPlace);
	}
	std::vector<FVormekInventorySlot> Slots = Character.GetInventorySlots();
	FVormekInventorySlot* Entry = VormekItems::FindSlotEntry(Slots, Container, Slot);
	const bool bGive = Str::Equals(Command.Kind, "give_item");
	if (!bGive && !Str::Equals(Command.Kind, "remove_item"))
	{
		return Failed(VormekGmText::Unsupported);
	}
	if (!bGive)
	{
		if (!Entry || Entry->Quantity < Quantity)
		{
			return Failed(VormekGmText::MissingItem);
		}
		Entry->Quantity -= Quantity;
		if (Entry->Quantity == 0)
		{
			VormekItems::RemoveSlotEntry(Slots, Container, Slot);
		}
	}
	else
	{
		int32 ItemId = 0;
		const std::shared_ptr<FJsonValue> Props = Payload->TryGetField("props");
		const bool bPlainProps =
			!Props || (Props->Type == EJson::Object && Props->AsObject() && Props->AsObject()->Num() == 0);
		if (Entry || !ReadGmIntInRange(Payload, "itemId", 1, INT32_MAX, ItemId) || !bPlainProps)
		{
			return Failed(VormekGmText::BadGrant);
		}
		FVormekInventorySlot Granted;
		Granted.Container = Container;
		Granted.Slot = Slot;
		Granted.ItemId = ItemId;
		Granted.Quantity = Quantity;
		Granted.PropsJson = "{}";
		Slots.push_back(Granted);
	}
	// The change must fit what a save can carry, and the character must still take item changes
	// (not during a zone change), so that the game and the saved state never part.
	Working.Inventory = Slots;
	std::string Body;
	if (!Character.CanChangeItems() || !EncodeCharacterSnapshot(Working, Body) ||
		!Character.Inventory->ReplaceSlots(Slots))
	{
		return Failed(VormekGmText::InventoryRefused);
	}
	Character.ForceNetUpdate();
	Character.RequestCharacterSave();
	FVormekGmCommandResult Result;
	Result.Status = "applied";
	Result.Message = VormekGmText::Applied;
	Result.Persistence = "requested_unconfirmed";
	return Result;
}

FVormekGmCommandResult ExecuteGmCommand(UWorld* World, const FVormekGmCommand& Command)
{
	if (!(FDateTime::UtcNow() < Command.ExpiresAt))
	{
		return Failed(VormekGmText::Expired);
	}
	if (!IsValid(World) || World->bIsTearingDown || World->GetNetMode() == NM_Client || !Command.Payload)
	{
		return Failed(VormekGmText::WorldUnavailable);
	}
	AVormekCharacter* Character = FindGmTarget(World, Command.CharacterId);
	if (!Character)
	{
		return Failed(VormekGmText::CharacterNotReady);
	}
	FVormekCharacterSaveRequest Working;
	if (!Character->BuildSaveRequest(Working))
	{
		return Failed(VormekGmText::StateLocked);
	}
	return ExecuteGmItemCommand(*Character, Command, Working);
}
