#include "Backend/VormekGmBridgeSubsystem.h"

#include "GameFramework/World.h"

bool UVormekGmBridgeSubsystem::ShouldCreateSubsystem(UObject* /*Outer*/) const
{
	return false;
}

void UVormekGmBridgeSubsystem::Deinitialize()
{
	// Never cleared: late lookups see a bridge that shuts down and fall back to 1.
	bShuttingDown = true;
}

UVormekGmBridgeSubsystem* GetWorldGmBridge(const UWorld* World)
{
	if (!IsValid(World) || World->bIsTearingDown)
	{
		return nullptr;
	}
	const UGameInstance* GameInstance = World->GetGameInstance();
	if (!GameInstance)
	{
		return nullptr;
	}
	UVormekGmBridgeSubsystem* Bridge = GameInstance->GetSubsystem<UVormekGmBridgeSubsystem>();
	return IsValid(Bridge) && Bridge->GetWorld() == World ? Bridge : nullptr;
}

UVormekGmBridgeSubsystem* SetGmBridgeWorldZoneId(UWorld* World, int32 ZoneId)
{
	UVormekGmBridgeSubsystem* Bridge = GetWorldGmBridge(World);
	if (Bridge && !Bridge->IsShuttingDown() && ZoneId > 0)
	{
		Bridge->SetWorldZoneId(ZoneId);
	}
	return Bridge;
}
