#pragma once

// The world queries about a zone's ground: which zone the world runs, where a character may
// stand, the floor under a point and the sight line of target selection. They read the first
// ground actor of the world through IVormekZoneGround, which the ground actor implements.

#include "World/VormekNavGrid.h"
#include "World/VormekTerrain.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"

class AActor;
class UWorld;
struct FCollisionObjectQueryParams;
struct FHitResult;

// What the queries need of the actor that carries a world's zone.
class IVormekZoneGround
{
public:
	// 0 until the zone is known.
	virtual int32 GetGroundZoneId() const = 0;
	// Empty (Size 0) until a valid terrain was read.
	virtual const FVormekTerrainMeta& GetGroundTerrain() const = 0;
	// Empty until a valid grid was read.
	virtual const FVormekNavGrid& GetGroundNavGrid() const = 0;

protected:
	~IVormekZoneGround() = default;
};

namespace VormekGround
{
// A character's standing point sits this far above the floor found under it.
constexpr double StandingLift = 120.0;

// The first ground of the world in actor-iteration order, or null (also for a null world).
const IVormekZoneGround* FindFirstGround(const UWorld* World);

// The zone of the first ground whose zone is known; 0 when there is none yet.
int32 GetWorldZoneId(const UWorld* World);

// Where a character restored at Location may stand. Off the map or under the ground, the point is
// moved (as FVormekTerrainMeta::LiftAboveGround) and settled on the floor found by a trace from
// 1000 above to 1000 below it (hit + 120, else + 500). A point left in place but inside an active
// portal with a crystal is lifted onto the portal's platform when it is sunk into it (a trace
// within HalfHeight of it). Without a ground or a terrain Location comes back unchanged.
FVector FindStandingPoint(const UWorld* World, const FVector& Location, double HalfHeight);

// The floor height at Point: the terrain's height refined by a floor trace within Margin of it
// (world-static and world-dynamic, trees skipped). False when the world has no terrain there.
bool FindFloorHeight(const UWorld* World, const FVector2D& Point, double Margin, double& OutHeight);

// A line trace for ObjectTypes that passes through static meshes named like a tree (at most 16);
// true with OutHit on the first other hit.
bool TraceFloorIgnoringTrees(const UWorld* World, const FVector& Start, const FVector& End,
	const FCollisionObjectQueryParams& ObjectTypes, FHitResult& OutHit);
} // namespace VormekGround

namespace VormekCharacter
{
// True when the sight line from Eye to Target is blocked for Looker (which it passes through):
// the terrain and trees never block it, anything else does.
bool IsTargetSightBlocked(const AActor* Looker, const FVector& Eye, const FVector& Target);
} // namespace VormekCharacter
