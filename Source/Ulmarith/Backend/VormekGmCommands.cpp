#include "Backend/VormekGmCommands.h"

#include "GameFramework/World.h"

FVormekGmCommandResult ExecuteGmCommand(UWorld* World, const FVormekGmCommand& Command)
{
	FVormekGmCommandResult Result;
	if (!(FDateTime::UtcNow() < Command.ExpiresAt))
	{
		Result.Message = VormekGmText::Expired;
		return Result;
	}
	if (!IsValid(World) || World->bIsTearingDown || World->GetNetMode() == NM_Client || !Command.Payload)
	{
		Result.Message = VormekGmText::WorldUnavailable;
		return Result;
	}
	// A command acts only on a player character that is restored, ready and possessed by a player
	// controller here. The module has no player character class yet, so no command finds one.
	Result.Message = VormekGmText::CharacterNotReady;
	return Result;
}
