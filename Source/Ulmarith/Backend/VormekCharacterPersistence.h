#pragma once

// What the game mode and the character need of character persistence: loading a joining
// character's state and saving a ready character. The persistence subsystem of the game
// instance implements it; without one nothing is loaded or saved.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <functional>
#include <string>

class AVormekCharacter;
class UGameInstance;

using FVormekCharacterLoadComplete = std::function<void(bool bSuccess, const FVormekCharacterSaveRequest& Snapshot)>;

class IVormekCharacterPersistence
{
public:
	virtual ~IVormekCharacterPersistence() = default;
	// Queues the load of the character's state; the completion runs later on the game thread (or
	// at once with failure when the service cannot be reached). A failed load is logged here; the
	// completion logs the end of one that brought a state (LogCharacterLoadSucceeded or Refused).
	virtual void LoadCharacter(int64 CharacterId, FVormekCharacterLoadComplete OnComplete) = 0;
	// Builds the save of a ready character from its state and queues it. The caller has checked
	// authority, readiness, the latches and the id.
	virtual void SaveCharacter(AVormekCharacter& Character) = 0;
	// Ties the coming saves of two characters that just exchanged items or money: until both
	// have saved, a failed save of either keeps both from loading again, so neither rejoins with
	// one half of the exchange. Nothing where the service keeps no barrier.
	virtual void LinkExchangeSaves(int64 /*FirstId*/, int64 /*SecondId*/) {}
};

// The first subsystem of the game instance that implements the interface; null when none does.
IVormekCharacterPersistence* FindCharacterPersistence(const UGameInstance* GameInstance);

// The log line of a load that brought a state, said by its receiver once it has taken the state
// or refused it: a load is no success until a character could be made from what it brought. A
// state comes only with an answer 200. Reason is a sentence.
void LogCharacterLoadSucceeded(int64 CharacterId, const FVormekCharacterSaveRequest& Snapshot);
void LogCharacterLoadRefused(int64 CharacterId, const std::string& Reason);
