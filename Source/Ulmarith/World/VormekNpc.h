#pragma once

// An NPC standing in the zone: its catalog id and its shop list replicate to every client, and
// every machine shows its model from the NPC catalog (a rig with its idle loop, else a static
// mesh). The zone server places the zone's NPCs shortly after start of play, at the positions of
// the persistence API's placement list where it has them, else at the catalog's.

#include "Framework/VormekNetTypes.h"
#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "GameFramework/Actor.h"
#include "Net/Replication.h"

#include <map>
#include <vector>

class USkeletalMeshComponent;
class UStaticMeshComponent;
class UWorld;

namespace VormekPersistence
{
struct FNpcPosition;
}

class AVormekNpc : public AActor
{
	DECLARE_CLASS(AVormekNpc, AActor)

public:
	AVormekNpc();

	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;
	void BeginPlay() override;

	// Shows the catalog model of NpcId: the rig and its idle loop, else the static mesh at scale 10.
	void LoadModel();
	static void OnShopLoaded(
		TWeakObjectPtr<AVormekNpc> Npc, bool bSuccess, const std::vector<FVormekNpcShopEntry>& Entries);

	// Replicated to every client.
	int32 NpcId = 0;
	// What the NPC sells, in the order of the shop answer; empty until it arrives.
	std::vector<FVormekNpcShopEntry> Shop;

	UStaticMeshComponent* Body = nullptr;
	USkeletalMeshComponent* Skeleton = nullptr;
};

namespace VormekNpc
{
using FPlacement = std::map<int32, VormekPersistence::FNpcPosition>;

// Asks the persistence API for the placement list (when the game instance has the subsystem) and
// spawns the zone's NPCs when it answers; without the subsystem it spawns them at once.
void PlaceZoneNpcs(UWorld* World);
void OnNpcPlacementLoaded(TWeakObjectPtr<UWorld> World, bool bSuccess, const FPlacement& Placement);
// Spawns every catalog NPC of the world's zone on the ground; the number spawned.
int32 SpawnZoneNpcs(UWorld* World, const FPlacement* Placement);
// The first NPC actor of the world with that catalog id, or null.
AVormekNpc* FindNpcActor(const UWorld* World, int32 NpcId);
// The first NPC actor with that catalog id within talking reach of Where: 1000 units in three
// dimensions. A world runs one zone, so an NPC found here stands in the zone of whoever is at Where.
AVormekNpc* FindNpcActorNear(const UWorld* World, int32 NpcId, const FVector& Where);
} // namespace VormekNpc
