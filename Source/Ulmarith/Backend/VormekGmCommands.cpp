#include "Backend/VormekGmCommands.h"

#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekPlayerController.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"
#include "World/VormekMonster.h"
#include "World/VormekZoneGround.h"

#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Json/JsonObject.h"

#include <climits>

namespace
{
FVormekGmCommandResult Failed(const char* Message)
{
	FVormekGmCommandResult Result;
	Result.Message = Message;
	return Result;
}

FVormekGmCommandResult AppliedWithSave(AVormekCharacter& Character)
{
	Character.ForceNetUpdate();
	// Not awaited: the acknowledgement says so.
	Character.RequestCharacterSave();
	FVormekGmCommandResult Result;
	Result.Status = "applied";
	Result.Message = VormekGmText::Applied;
	Result.Persistence = VormekGmPersistence::Requested;
	return Result;
}

// The first character of that id in the world, when it is a restored player's: possessed by a
// player controller, with authority, its state ready.
AVormekCharacter* FindReadyCharacter(const UWorld* World, int64 CharacterId, APlayerController*& OutController)
{
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		AVormekCharacter* Character = *It;
		if (!IsValid(Character) || Character->IsActorBeingDestroyed() || Character->CharacterId != CharacterId)
		{
			continue;
		}
		OutController = Cast<APlayerController>(Character->GetController());
		return OutController && Character->HasAuthority() && Character->bStateReady ? Character : nullptr;
	}
	return nullptr;
}

FVormekGmCommandResult Kick(APlayerController& Controller, const FVormekGmCommand& Command)
{
	std::string Reason;
	if (const std::shared_ptr<FJsonValue> Message = Command.Payload->TryGetField("message");
		Message && Message->Type == EJson::String)
	{
		Message->TryGetString(Reason);
	}
	Reason = Str::Left16(Reason, VormekGmText::MaxKickReasonLength);
	if (Reason.empty())
	{
		Reason = VormekGmText::DefaultKickReason;
	}
	// The reason also goes with the closing connection. The kick asks for no save: the departing
	// connection makes the engine log the player out, and the game mode saves then.
	Controller.ClientReturnToMainMenuWithTextReason(Reason);
	Controller.Destroy();
	if (!IsValid(&Controller) || Controller.IsActorBeingDestroyed())
	{
		FVormekGmCommandResult Result;
		Result.Status = "applied";
		Result.Message = VormekGmText::KickDone;
		return Result;
	}
	return Failed(VormekGmText::KickFailed);
}

FVormekGmCommandResult Teleport(AVormekCharacter& Character, APlayerController& Controller,
	const FVormekGmCommand& Command, FVormekCharacterSaveRequest& Working)
{
	const std::shared_ptr<FJsonObject>& Payload = Command.Payload;
	int32 Zone = 0;
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double Yaw = 0.0;
	if (!ReadGmIntInRange(Payload, "zoneId", 1, INT32_MAX, Zone) || Zone != Character.ZoneId ||
		!ReadGmNumber(Payload, "x", X) || !ReadGmNumber(Payload, "y", Y) || !ReadGmNumber(Payload, "z", Z) ||
		!ReadGmNumber(Payload, "yaw", Yaw))
	{
		return Failed(VormekGmText::TeleportBadPayload);
	}
	Working.X = X;
	Working.Y = Y;
	Working.Z = Z;
	Working.Yaw = Yaw;
	std::string Body;
	const FRotator Facing(0.0, Yaw, 0.0);
	// A point off the map, under the ground or high above the floor is set down where a restored
	// character would stand there: the character neither falls without end nor is saved where it
	// could not come back.
	const double HalfHeight =
		Character.GetCapsuleComponent() ? Character.GetCapsuleComponent()->GetScaledCapsuleHalfHeight() : 0.0;
	const FVector Target = VormekGround::FindStandingPoint(Character.GetWorld(), FVector(X, Y, Z), HalfHeight);
	if (!EncodeCharacterSnapshot(Working, Body) || !Character.TeleportTo(Target, Facing, false, false))
	{
		return Failed(VormekGmText::TeleportBlocked);
	}
	if (UCharacterMovementComponent* Movement = Character.GetCharacterMovement())
	{
		Movement->StopMovementImmediately();
	}
	Controller.SetControlRotation(Facing);
	if (AVormekPlayerController* Player = Cast<AVormekPlayerController>(&Controller))
	{
		Player->ClientSetRotation(Facing, true);
	}
	return AppliedWithSave(Character);
}

} // namespace

FVormekGmCommandResult ExecuteGmItemCommand(
	AVormekCharacter& Character, const FVormekGmCommand& Command, FVormekCharacterSaveRequest& Working)
{
	// During a zone change the state already sent on must stay the only copy.
	if (!Character.CanChangeItems())
	{
		return Failed(VormekGmText::StateLocked);
	}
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
		// An id the item catalog lacks would be granted, saved and restored as an item nothing knows.
		if (Entry || !ReadGmIntInRange(Payload, "itemId", 1, INT32_MAX, ItemId) || !bPlainProps ||
			!VormekItems::GetItemCatalog().FindItem(ItemId))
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
	// The change must fit what a save can carry, so that the game and the saved state never part.
	Working.Inventory = Slots;
	std::string Body;
	if (!EncodeCharacterSnapshot(Working, Body) || !Character.Inventory->ReplaceSlots(Slots))
	{
		return Failed(VormekGmText::InventoryRefused);
	}
	if (Container == int32(EVormekItemContainer::Equipment))
	{
		Character.RecomputeEquipmentStats();
	}
	Character.ForceNetUpdate();
	Character.RequestCharacterSave();
	FVormekGmCommandResult Result;
	Result.Status = "applied";
	Result.Message = VormekGmText::Applied;
	Result.Persistence = VormekGmPersistence::Requested;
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
	APlayerController* Controller = nullptr;
	AVormekCharacter* Character = FindReadyCharacter(World, Command.CharacterId, Controller);
	if (!Character || !Controller)
	{
		return Failed(VormekGmText::CharacterNotReady);
	}
	if (Str::Equals(Command.Kind, "kick"))
	{
		return Kick(*Controller, Command);
	}
	FVormekCharacterSaveRequest Working;
	if (!Character->BuildSaveRequest(Working))
	{
		return Failed(VormekGmText::StateLocked);
	}
	if (Str::Equals(Command.Kind, "teleport"))
	{
		return Teleport(*Character, *Controller, Command, Working);
	}
	return ExecuteGmItemCommand(*Character, Command, Working);
}

FVormekGmCommandResult ExecuteGmSummon(UWorld* World, const FVormekGmSummon& Summon)
{
	FVormekGmCommandResult Result;
	// A drop the item catalog lacks would reach a player's bag and its saved state.
	for (const FVormekGmSummonDrop& Drop : Summon.Drops)
	{
		if (!VormekItems::GetItemCatalog().FindItem(Drop.ItemId))
		{
			Result.Message = Printf(VormekGmText::UnknownDropFormat, Drop.ItemId);
			return Result;
		}
	}
	std::string Error;
	if (AVormekMonster* Monster =
			VormekMonster::SummonMonster(World, Summon.MonsterId, Summon.Location, Summon.Drops, Error))
	{
		Result.Status = "applied";
		Result.Message = Printf(VormekGmText::SummonedFormat, Monster->DisplayName);
		Result.Persistence = VormekGmPersistence::Requested;
		return Result;
	}
	Result.Message = Error;
	return Result;
}
