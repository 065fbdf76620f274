#pragma once

#include "GameFramework/Actor.h"

// A spot where the game mode puts a player's new pawn: the map places one where its players begin.
// Only the server's rules read it, so it is neither replicated nor drawn.
class APlayerStart : public AActor
{
	DECLARE_CLASS(APlayerStart, AActor)

public:
	APlayerStart();
};
