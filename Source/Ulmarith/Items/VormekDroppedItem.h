#pragma once

// An item lying on the ground: spawned by the server where a monster died, replicated to the
// clients near it, picked up by the server rule of the character and gone after 60 seconds.

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "GameFramework/Actor.h"
#include "Net/Replication.h"

class UStaticMeshComponent;
class UWorld;

class AVormekDroppedItem : public AActor
{
	DECLARE_CLASS(AVormekDroppedItem, AActor)

public:
	static constexpr float LifeSeconds = 60.0f;

	AVormekDroppedItem();

	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;

	// Replicated to every client that has the actor.
	int32 ItemId = 0;
	int32 Quantity = 1;
	// The root: a small sphere until BeginPlay shows the ground model of the item.
	UStaticMeshComponent* Marker = nullptr;
};

namespace VormekItems
{
// The ground model of an item: a box for wearables, a flask for potions, a bundle otherwise.
const char* GetDroppedItemModel(int32 ItemId);

// Server: lays Quantity (at least 1) of the item 20 units above Place, whatever overlaps there,
// with ItemId and Quantity set before the actor starts, so clients receive them with it. Null
// without a world or for an id below 1. Choosing the place is the dropper's.
AVormekDroppedItem* SpawnDroppedItem(UWorld* World, const FVector& Place, int32 ItemId, int32 Quantity);
} // namespace VormekItems
