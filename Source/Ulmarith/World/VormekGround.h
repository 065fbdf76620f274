#pragma once

// The one actor per world that carries the zone: its replicated ZoneId tells every machine which
// zone the world runs, and each machine builds the zone's map from its own data files (terrain,
// objects, sky, navigation grid). Until a map is built an invisible slab at height 0 carries
// whoever stands in the world.

#include "World/VormekNavGrid.h"
#include "World/VormekTerrain.h"
#include "World/VormekZoneGround.h"

#include "Core/CoreTypes.h"
#include "GameFramework/Actor.h"
#include "Net/Replication.h"

#include <string>
#include <vector>

class UProceduralMeshComponent;
class UStaticMeshComponent;
class UTextureCube;
class UWorld;

class AVormekGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(AVormekGround, AActor)

public:
	AVormekGround();

	void BeginPlay() override;
	void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const override;
	void OnRep_ZoneId();

	// Builds the map of ZoneId, once per ground (later calls do nothing).
	void LoadZoneMap();
	void BuildTerrainSections();
	void PlaceZoneObjects();
	void BuildZoneSky();
	// The map's start spot for the game mode: a player start at the map spawn, on the floor there.
	void PlacePlayerStart();

	int32 GetGroundZoneId() const override { return ZoneId; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return TerrainMeta; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

	// Replicated to every client; 0 until set.
	int32 ZoneId = 0;
	// The provisional floor: invisible, blocking until the map is built.
	UStaticMeshComponent* Mesh = nullptr;
	UProceduralMeshComponent* Terrain = nullptr;

	bool bMapLoadStarted = false;
	std::string MapName;
	// "/Game/Generated/<MapName>".
	std::string ContentRoot;
	FVormekTerrainMeta TerrainMeta;
	FVormekNavGrid NavGrid;
	UTextureCube* AmbientCubemap = nullptr;

private:
	// Whether this machine builds maps: every networked world, and the offline world.
	bool ShouldBuildMap() const;
};

namespace VormekGround
{
// True once some ground of the world has a zone and has run its map build (valid data or not).
bool IsZoneMapLoaded(const UWorld* World);
} // namespace VormekGround
