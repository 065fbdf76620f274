/*
 * Finds the zone's ground in a world and uses it, together with collision traces, to place
 * characters, measure floors and test sight lines. FindFirstGround supplies the terrain to
 * FindStandingPoint and FindFloorHeight, and both refine the sampled height with
 * TraceFloorIgnoringTrees. That trace and IsTargetSightBlocked work alike: they repeat a line
 * trace, adding each ignorable component to the query until something else is hit, nothing is hit
 * or the attempts run out.
 */
#include "World/VormekZoneGround.h"

#include "World/VormekPortals.h"

#include "Assets/AssetTypes.h"
#include "Core/Str.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

namespace
{
constexpr int32 MaxIgnoredTrees = 16;
constexpr int32 MaxIgnoredSightHits = 6;

bool IsTreeMesh(const UPrimitiveComponent* Component)
{
	const UStaticMeshComponent* MeshComponent = Cast<UStaticMeshComponent>(Component);
	const UStaticMesh* Mesh = MeshComponent ? MeshComponent->GetStaticMesh() : nullptr;
	return Mesh && Str::Contains(Mesh->GetName(), "tree");
}
} // namespace

const IVormekZoneGround* VormekGround::FindFirstGround(const UWorld* World)
{
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		// The interface is looked up on the actual object, so any actor class that implements it
		// is found.
		if (const IVormekZoneGround* Ground = dynamic_cast<const IVormekZoneGround*>(*It))
		{
			return Ground;
		}
	}
	return nullptr;
}

int32 VormekGround::GetWorldZoneId(const UWorld* World)
{
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		const IVormekZoneGround* Ground = dynamic_cast<const IVormekZoneGround*>(*It);
		// Unlike FindFirstGround, this goes on past a ground without a positive zone id, so the
		// two may settle on different actors. A result of 0 means that no zone was found.
		if (Ground && Ground->GetGroundZoneId() > 0)
		{
			return Ground->GetGroundZoneId();
		}
	}
	return 0;
}

// Tries three corrections in order: off the map or under the terrain, sunk into a portal's
// platform, and high above a floor. The first that applies decides, and otherwise Location is
// returned as given.
FVector VormekGround::FindStandingPoint(const UWorld* World, const FVector& Location, double HalfHeight)
{
	const IVormekZoneGround* Ground = FindFirstGround(World);
	if (!Ground)
	{
		return Location;
	}
	const FVector Candidate = Ground->GetGroundTerrain().LiftAboveGround(Location);
	FHitResult Hit;
	// A difference means LiftAboveGround moved the point. The trace from 1000 above to 1000 below
	// then finds the real floor there, and without a hit the point is raised by 500 instead.
	if (Candidate != Location)
	{
		if (TraceFloorIgnoringTrees(World, Candidate + FVector(0.0, 0.0, 1000.0), Candidate - FVector(0.0, 0.0, 1000.0),
				FCollisionObjectQueryParams(ECC_WorldStatic), Hit))
		{
			return FVector(Candidate.X, Candidate.Y, Hit.ImpactPoint.Z + StandingLift);
		}
		return FVector(Candidate.X, Candidate.Y, Candidate.Z + 500.0);
	}
	// A save from inside a portal crystal's solid platform goes onto the platform; a point already
	// standing on it stays.
	const FVormekPortalDef* Portal = VormekPortals::GetPortalCatalog().FindActivePortalAt(
		Ground->GetGroundZoneId(), FVector2D(Location.X, Location.Y), 0.0);
	// The trace must come before the height test, which reads its hit. With HalfHeight 90 and the
	// platform top at 200, a Z of 250 is below 289 and is moved, while 290 is standing and stays;
	// the 1 is tolerance.
	if (Portal && Portal->bHasFocus &&
		World->LineTraceSingleByChannel(
			Hit, Location + FVector(0.0, 0.0, HalfHeight), Location - FVector(0.0, 0.0, HalfHeight), ECC_WorldStatic) &&
		Location.Z < Hit.ImpactPoint.Z + HalfHeight - 1.0)
	{
		return FVector(Location.X, Location.Y, Hit.ImpactPoint.Z + StandingLift);
	}
	// A point high above the floor under it (a save made in mid-air or far above the zone) is set
	// down on that floor, so that a restored or placed character stands there instead of falling
	// for as long as it takes; a point standing on a floor, or inside a solid, stays.
	const FVormekTerrainMeta& Terrain = Ground->GetGroundTerrain();
	if (Terrain.Size >= 2 && Terrain.ContainsPoint(FVector2D(Location.X, Location.Y)))
	{
		const double Below = SampleTerrainHeight(Terrain, FVector2D(Location.X, Location.Y)) - 1000.0;
		// The first test makes sure the trace runs downward. It starts at Location itself, so a
		// roof overhead is not taken for the floor.
		if (Location.Z > Below &&
			TraceFloorIgnoringTrees(World, Location, FVector(Location.X, Location.Y, Below),
				FCollisionObjectQueryParams(ECC_WorldStatic), Hit) &&
			Location.Z - Hit.ImpactPoint.Z > StandingLift + HalfHeight)
		{
			return FVector(Location.X, Location.Y, Hit.ImpactPoint.Z + StandingLift);
		}
	}
	return Location;
}

// Returns false with OutHeight unchanged when there is no ground or terrain, or Point is off the
// map. A trace that hits nothing still succeeds with the sampled height. With ground at 100 and a
// margin of 500, it searches from 600 down to -400.
bool VormekGround::FindFloorHeight(const UWorld* World, const FVector2D& Point, double Margin, double& OutHeight)
{
	const IVormekZoneGround* Ground = FindFirstGround(World);
	if (!Ground)
	{
		return false;
	}
	const FVormekTerrainMeta& Terrain = Ground->GetGroundTerrain();
	if (Terrain.Size < 2 || !Terrain.ContainsPoint(Point))
	{
		return false;
	}
	const double Height = SampleTerrainHeight(Terrain, Point);
	FCollisionObjectQueryParams ObjectTypes(ECC_WorldStatic);
	ObjectTypes.AddObjectTypesToQuery(ECC_WorldDynamic);
	FHitResult Hit;
	const bool bHit = TraceFloorIgnoringTrees(World, FVector(Point.X, Point.Y, Height + Margin),
		FVector(Point.X, Point.Y, Height - Margin), ObjectTypes, Hit);
	OutHeight = bHit ? Hit.ImpactPoint.Z : Height;
	return true;
}

bool VormekGround::TraceFloorIgnoringTrees(const UWorld* World, const FVector& Start, const FVector& End,
	const FCollisionObjectQueryParams& ObjectTypes, FHitResult& OutHit)
{
	if (!World)
	{
		return false;
	}
	FCollisionQueryParams Params(FName("VormekFloorIgnoringTrees"), true);
	for (int32 Attempt = 0; Attempt < MaxIgnoredTrees; ++Attempt)
	{
		FHitResult Hit;
		if (!World->LineTraceSingleByObjectType(Hit, Start, End, ObjectTypes, Params))
		{
			return false;
		}
		if (!IsTreeMesh(Hit.GetComponent()))
		{
			OutHit = Hit;
			return true;
		}
		// Every attempt starts again from Start, and Params keeps the trees already met. After
		// MaxIgnoredTrees of them the search gives up and reports no floor, leaving OutHit
		// untouched.
		Params.AddIgnoredComponent(Hit.GetComponent());
	}
	return false;
}

bool VormekCharacter::IsTargetSightBlocked(const AActor* Looker, const FVector& Eye, const FVector& Target)
{
	const UWorld* World = Looker ? Looker->GetWorld() : nullptr;
	if (!World)
	{
		// Without a looker or its world there is nothing to trace against, and sight counts as
		// free.
		return false;
	}
	FCollisionQueryParams Params(FName("VormekTargetSight"), false, Looker);
	for (int32 Attempt = 0; Attempt < MaxIgnoredSightHits; ++Attempt)
	{
		FHitResult Hit;
		if (!World->LineTraceSingleByChannel(Hit, Eye, Target, ECC_Visibility, Params))
		{
			return false;
		}
		const UPrimitiveComponent* Component = Hit.GetComponent();
		if (!Component)
		{
			// A hit without a component can be neither recognised by name nor ignored on the next
			// attempt, so it blocks.
			return true;
		}
		const std::string Name = Component->GetName();
		if (!Str::Equals(Name, "Terrain") && !Str::Contains(Name, "Tree"))
		{
			return true;
		}
		Params.AddIgnoredComponent(Component);
	}
	// Running out of attempts counts as blocked, so sight through more ignorable components than
	// the limit allows is denied.
	return true;
}
