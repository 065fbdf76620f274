/*
 * Builds an actor that is just a root transform: hidden in game, never ticked.
 */
#include "GameFramework/PlayerStart.h"

#include "GameFramework/SceneComponent.h"

APlayerStart::APlayerStart()
{
	SetRootComponent(CreateDefaultSubobject<USceneComponent>(FName("Root")));
	SetActorHiddenInGame(true);
	PrimaryActorTick.bCanEverTick = false;
}
