#include "Backend/VormekCharacterPersistence.h"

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
