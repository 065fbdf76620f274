#pragma once

#include "Collision/BroadPhase.h"
#include "Collision/CollisionGeometry.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/World.h"

#include <memory>
#include <unordered_map>
#include <vector>

class FTriangleMesh;
class UPrimitiveComponent;
class UStaticMesh;

// The collision of one world: a proxy for every shape of every registered primitive component
// whose query collision is on (boxes, spheres, capsules, a static mesh's simple shapes and its
// triangles, every instance of an instanced mesh, every procedural section made with collision),
// kept in a broad phase and answering the world's queries. It follows the world as an observer:
// components that register, move, change geometry or collision settings, or go, are marked and
// brought up to date at the next query, so a burst of changes costs one rebuild.
//
// Queries see a component when its collision is enabled for queries (on it and on its actor),
// it is not ignored by the query, and it answers the query: by channel, a blocking response to
// that channel; by object type, its object type is one asked for. Simple queries see simple
// shapes, complex queries (bTraceComplex) the triangles, as the mesh's collision trace flag says;
// a mesh without triangles answers complex queries with its simple shapes. Triangles collide
// from both sides. Skeletal meshes have no collision here.
class FWorldCollisionScene : public UWorld::FWorldObserver
{
public:
	struct FQuery
	{
		bool bByObjectType = false;
		ECollisionChannel Channel = ECC_Visibility;
		int32 ObjectTypes = 0;
		const FCollisionQueryParams* Params = &FCollisionQueryParams::DefaultQueryParam;
		// For movement: shapes that a sweep starts inside but moves away from are passed over.
		bool bSkipLeaving = false;
	};

	explicit FWorldCollisionScene(UWorld* InWorld);
	~FWorldCollisionScene() override;

	bool LineTrace(const FVector& Start, const FVector& End, const FQuery& Query, FHitResult& OutHit);
	bool Sweep(const FVector& Start, const FVector& End, const FQuat& Rotation, const FCollisionShape& Shape,
		const FQuery& Query, FHitResult& OutHit);
	bool OverlapAny(const FVector& Position, const FQuat& Rotation, const FCollisionShape& Shape, const FQuery& Query);

	// Live proxies, once pending changes are applied.
	int32 GetNumProxies();

	void OnActorDestroyed(AActor* Actor) override;
	void OnComponentRegistered(UActorComponent* Component) override;
	void OnComponentUnregistered(UActorComponent* Component) override;
	void OnComponentTransformChanged(USceneComponent* Component) override;
	void OnComponentGeometryChanged(UPrimitiveComponent* Component) override;

private:
	enum class EShape : uint8
	{
		Box,
		Sphere,
		Capsule,
		Mesh
	};
	static constexpr uint8 AnswersSimple = 1;
	static constexpr uint8 AnswersComplex = 2;

	struct FProxy
	{
		UPrimitiveComponent* Component = nullptr;
		// Checked by every query, so a component freed without unregistering is never touched.
		TWeakObjectPtr<UPrimitiveComponent> Weak;
		// The component's actor (a component keeps its outer for life), for the query filters.
		AActor* Owner = nullptr;
		// Their unique numbers, for the ignore lists.
		uint32 ComponentId = 0;
		uint32 OwnerId = 0;
		EShape Shape = EShape::Box;
		uint8 Answers = 0;
		bool bLive = false;
		int32 Item = INDEX_NONE;
		// The shape in the frame of its instance (or section, or component).
		FTransform Local;
		FBox LocalBox;
		FVector LocalCenter;
		double LocalRadius = 0.0;
		std::shared_ptr<const FTriangleMesh> Mesh;
		// The shape in the world.
		FTransform World;
		FVector Center;
		FQuat Rotation;
		FVector Extent;
		double Radius = 0.0;
		FVector A, B;
		// Meshes scaled the same on every axis take sweeps in their own frame; others get a
		// copy in world space when a sweep or an overlap first needs it.
		bool bUniformScale = true;
		double Scale = 1.0;
		// The mesh's frame is exactly the identity: queries skip the transforms where that keeps every bit.
		bool bIdentity = false;
		mutable std::shared_ptr<FTriangleMesh> WorldMesh;
		FBox Bounds;
		FCollisionBroadPhase::FProxyId BroadId = -1;
	};

	struct FEntry
	{
		TWeakObjectPtr<UPrimitiveComponent> Weak;
		std::vector<int32> Proxies;
		bool bGeometryDirty = true;
		bool bTransformDirty = false;
		bool bQueued = false;
		// Procedural sections: their triangles with search trees, for the geometry version built.
		uint32 BuiltVersion = ~0u;
		std::vector<std::shared_ptr<const FTriangleMesh>> Sections;
	};

	void Track(UPrimitiveComponent* Component);
	// The record of a component, found through its handle when that carries this scene's number.
	FEntry* FindEntry(const UPrimitiveComponent* Component);
	void MarkDirty(const UPrimitiveComponent* Component, bool bGeometry);
	void Flush();
	void Rebuild(UPrimitiveComponent* Component, FEntry& Entry);
	void AddMeshProxies(
		UPrimitiveComponent* Component, FEntry& Entry, const UStaticMesh* Mesh, const FTransform& Local, int32 Item);
	int32 AddProxy(FEntry& Entry, FProxy&& Proxy);
	void RemoveProxies(FEntry& Entry);
	void Place(FProxy& Proxy);
	void Forget(const UPrimitiveComponent* Component);

	bool Accepts(const FProxy& Proxy, const FQuery& Query) const;
	const FTriangleMesh& WorldMeshOf(const FProxy& Proxy) const;
	bool RaycastProxy(const FProxy& Proxy, const FVector& Start, const FVector& End, FGeometryHit& OutHit,
		FVector& OutImpactNormal) const;
	bool SweepProxy(const FProxy& Proxy, const FVector& Start, const FVector& End, const FVector& HalfAxis,
		double Radius, bool bSkipLeaving, FGeometryHit& OutHit, FVector& OutImpactNormal) const;
	void FillHit(const FProxy& Proxy, const FGeometryHit& Hit, const FVector& ImpactNormal, const FVector& Start,
		const FVector& End, bool bLine, FHitResult& OutHit) const;

	UWorld* World;
	FCollisionBroadPhase BroadPhase;
	std::vector<FProxy> Proxies;
	std::vector<int32> FreeProxies;
	// This scene's number, which no other scene has had: a component's handle from a scene that
	// is gone never names a record here.
	uint64 Serial;
	std::unordered_map<const UPrimitiveComponent*, FEntry> Entries;
	// Components with changes not yet in the proxies, with their records (an entry leaves this list
	// before it is erased).
	struct FDirtyEntry
	{
		const UPrimitiveComponent* Key;
		FEntry* Entry;
	};
	std::vector<FDirtyEntry> Dirty;
	std::vector<FDirtyEntry> Flushing;
};
