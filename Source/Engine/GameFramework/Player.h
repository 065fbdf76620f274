#pragma once

#include "CoreUObject/Object.h"

class APlayerController;

// A player: a local player on this machine, or (in the net layer) a remote connection.
class UPlayer : public UObject
{
	DECLARE_CLASS(UPlayer, UObject)

public:
	APlayerController* PlayerController = nullptr;
};

class ULocalPlayer : public UPlayer
{
	DECLARE_CLASS(ULocalPlayer, UPlayer)

public:
	int32 ControllerId = 0;
};
