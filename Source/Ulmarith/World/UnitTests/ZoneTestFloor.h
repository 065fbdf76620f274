#pragma once

// The ground of the zone-server tests: replicated, so clients predict their moves on it too.

#include "GameFramework/Actor.h"
#include "GameFramework/PrimitiveComponent.h"

class AZoneTestFloor : public AActor
{
	DECLARE_CLASS(AZoneTestFloor, AActor)

public:
	AZoneTestFloor()
	{
		UBoxComponent* Box = CreateDefaultSubobject<UBoxComponent>(FName("Box"));
		Box->InitBoxExtent(FVector(100000.0, 100000.0, 50.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		RootComponent = Box;
		bReplicates = true;
		bAlwaysRelevant = true;
	}
};
