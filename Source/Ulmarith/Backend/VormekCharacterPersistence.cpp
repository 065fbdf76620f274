#include "Backend/VormekCharacterPersistence.h"

#include "Core/Log.h"
#include "GameFramework/GameInstance.h"

IVormekCharacterPersistence* FindCharacterPersistence(const UGameInstance* GameInstance)
{
	if (!GameInstance)
	{
		return nullptr;
	}
	for (UGameInstanceSubsystem* Subsystem : GameInstance->GetSubsystems())
	{
		if (IVormekCharacterPersistence* Found = dynamic_cast<IVormekCharacterPersistence*>(Subsystem))
		{
			return Found;
		}
	}
	return nullptr;
}

void LogCharacterLoadSucceeded(int64 CharacterId, const FVormekCharacterSaveRequest& Snapshot)
{
	// The name is one the decoder found valid, or none.
	UE_LOG(LogTemp, Display, "Character load succeeded for %lld (HTTP 200): %s in zone %d.", CharacterId,
		Snapshot.Name.empty() ? std::string("unnamed") : Snapshot.Name, Snapshot.ZoneId);
}

void LogCharacterLoadRefused(int64 CharacterId, const std::string& Reason)
{
	UE_LOG(LogTemp, Warning, "Character load failed for %lld (HTTP 200). %s", CharacterId, Reason);
}
