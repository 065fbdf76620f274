/*
 * Mirrors a world's registered primitive components as simple proxies (boxes, spheres, capsules,
 * triangle meshes) and answers line traces, sweeps and overlap tests against them. Notices about
 * components only mark their entries dirty; the next query calls Flush, which rebuilds or
 * re-places the proxies before anything is tested. A query then asks the broad phase for
 * candidates, filters them with Accepts, runs the exact test in the frame that suits the shape,
 * and for traces and sweeps keeps the earliest hit for FillHit. The UWorld methods pack their
 * arguments into an FQuery and create the scene on first use. The last part sweeps an actor's root
 * for AActor moves and installs itself as the handler during static initialisation.
 */
#include "GameFramework/WorldCollision.h"

#include "Assets/AssetTypes.h"
#include "Collision/TriangleMesh.h"
#include "Core/ParallelFor.h"
#include "GameFramework/Actor.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PrimitiveComponent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

using namespace CollisionGeometry;

const FCollisionQueryParams FCollisionQueryParams::DefaultQueryParam;
const FCollisionObjectQueryParams FCollisionObjectQueryParams::DefaultObjectQueryParam;

// Keeps the actor's ID instead of its pointer, so that IsIgnoredById can compare plain numbers
// without reading an object. Null is skipped, and a duplicate only lengthens the search.
void FCollisionQueryParams::AddIgnoredActor(const AActor* Actor)
{
	if (Actor)
	{
		IgnoredActors.push_back(Actor->GetUniqueID());
	}
}

void FCollisionQueryParams::AddIgnoredActors(const std::vector<AActor*>& Actors)
{
	for (const AActor* Actor : Actors)
	{
		AddIgnoredActor(Actor);
	}
}

void FCollisionQueryParams::AddIgnoredComponent(const UPrimitiveComponent* Component)
{
	if (Component)
	{
		IgnoredComponents.push_back(Component->GetUniqueID());
	}
}

void FCollisionQueryParams::AddIgnoredComponents(const std::vector<UPrimitiveComponent*>& Components)
{
	for (const UPrimitiveComponent* Component : Components)
	{
		AddIgnoredComponent(Component);
	}
}

// Both lists are searched linearly, the components first. An ownerless proxy carries actor ID 0,
// so bHasActor keeps that placeholder from being matched against the list.
bool FCollisionQueryParams::IsIgnoredById(bool bHasActor, uint32 ActorId, uint32 ComponentId) const
{
	return std::find(IgnoredComponents.begin(), IgnoredComponents.end(), ComponentId) != IgnoredComponents.end() ||
		(bHasActor && std::find(IgnoredActors.begin(), IgnoredActors.end(), ActorId) != IgnoredActors.end());
}

FCollisionObjectQueryParams::FCollisionObjectQueryParams(InitType Init)
{
	const int32 Static = ECC_TO_BITFIELD(ECC_WorldStatic);
	const int32 Dynamic = ECC_TO_BITFIELD(ECC_WorldDynamic) | ECC_TO_BITFIELD(ECC_Pawn) |
		ECC_TO_BITFIELD(ECC_PhysicsBody) | ECC_TO_BITFIELD(ECC_Vehicle) | ECC_TO_BITFIELD(ECC_Destructible);
	// Any Init other than the two named ones selects both groups. AllStaticObjects gives the
	// WorldStatic bit alone; AllDynamicObjects gives the five bits of Dynamic.
	ObjectTypesToQuery = Init == AllStaticObjects ? Static : (Init == AllDynamicObjects ? Dynamic : Static | Dynamic);
}

namespace
{
// How far a move stops short of what it hit, so that the next move does not start inside it.
constexpr double MovePullBack = 0.1;

// Compares magnitudes, so a mirrored scale such as (-2, 2, 2) counts as uniform with OutScale 2.
// The tolerance is relative: at scale 100 the axes may differ by 0.0001. OutScale is written even
// when the answer is false and means nothing then.
bool IsUniformScale(const FVector& Scale, double& OutScale)
{
	const FVector Abs = Scale.GetAbs();
	OutScale = Abs.X;
	const double Tolerance = 1e-6 * FMath::Max(Abs.GetMax(), 1e-8);
	return std::fabs(Abs.X - Abs.Y) <= Tolerance && std::fabs(Abs.X - Abs.Z) <= Tolerance;
}

// Whether a frame is exactly the identity: most terrain stands in the world as it was built.
bool IsIdentity(const FTransform& Frame)
{
	const FQuat& Q = Frame.GetRotation();
	const FVector& T = Frame.GetTranslation();
	const FVector& S = Frame.GetScale3D();
	return Q.X == 0.0 && Q.Y == 0.0 && Q.Z == 0.0 && Q.W == 1.0 && T.X == 0.0 && T.Y == 0.0 && T.Z == 0.0 &&
		S.X == 1.0 && S.Y == 1.0 && S.Z == 1.0;
}

// Through the identity a vector comes back bit for bit as it went in, save for zeros (whose sign
// the rotation's arithmetic may turn) and values that are not finite: those take the full way.
bool PassesIdentityAsItIs(const FVector& V)
{
	return V.X != 0.0 && V.Y != 0.0 && V.Z != 0.0 && std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// Like the two helpers below, skips the transform only where the result would be the same bits, so
// hits do not depend on whether the shortcut was taken.
FVector InverseTransformPosition(const FTransform& Frame, bool bIdentity, const FVector& V)
{
	return bIdentity && PassesIdentityAsItIs(V) ? V : Frame.InverseTransformPosition(V);
}

FVector InverseTransformVector(const FTransform& Frame, bool bIdentity, const FVector& V)
{
	return bIdentity && PassesIdentityAsItIs(V) ? V : Frame.InverseTransformVector(V);
}

FVector TransformPosition(const FTransform& Frame, bool bIdentity, const FVector& V)
{
	return bIdentity && PassesIdentityAsItIs(V) ? V : Frame.TransformPosition(V);
}

// A direction out of a frame's surface normal: normals go through the inverse transpose.
FVector NormalToWorld(const FTransform& Frame, const FVector& LocalNormal, bool bIdentity = false)
{
	// Dividing by the scale keeps the normal square to a stretched surface. With scale (2, 1, 1),
	// a local (0.707, 0.707, 0) becomes (0.354, 0.707, 0) and, once normalised, about (0.447,
	// 0.894, 0): it leans away from the stretched axis.
	const FVector Scaled =
		LocalNormal * FVector(1.0 / Frame.GetScale3D().X, 1.0 / Frame.GetScale3D().Y, 1.0 / Frame.GetScale3D().Z);
	const FVector Rotated =
		bIdentity && PassesIdentityAsItIs(Scaled) ? Scaled : Frame.GetRotation().RotateVector(Scaled);
	// GetSafeNormal gives zero for a vector too short to normalise. Up is returned in its place,
	// so callers get a unit vector in that case too.
	const FVector Normal = Rotated.GetSafeNormal();
	return Normal.IsZero() ? FVector::UpVector : Normal;
}

// The face normal of a mesh's triangle, turned towards a point.
FVector FaceNormalTowards(const FTriangleMesh& Mesh, int32 Face, const FVector& Point)
{
	// A missing face (a negative index) or one past the index buffer gives the zero vector, which
	// OpposingMeshFace reads as "no face" and answers with the hit's own normal.
	if (Face < 0 || size_t(Face) * 3 + 2 >= Mesh.Indices.size())
	{
		return FVector::ZeroVector;
	}
	const FVector& A = Mesh.Vertices[Mesh.Indices[size_t(Face) * 3]];
	const FVector& B = Mesh.Vertices[Mesh.Indices[size_t(Face) * 3 + 1]];
	const FVector& C = Mesh.Vertices[Mesh.Indices[size_t(Face) * 3 + 2]];
	const FVector Normal = ((B - A) ^ (C - A)).GetSafeNormal();
	// The triangle's winding does not matter: if the point lies behind the plane, the normal is
	// flipped to its side.
	return ((Point - A) | Normal) < 0.0 ? -Normal : Normal;
}

// The surface a sweep met where it touched a box: of the faces through the contact point, the one
// that opposes the sweep most (the top of a step for a sweep down onto its edge, its riser for a
// sweep into it).
FVector OpposingBoxFace(const FGeometryHit& Hit, const FVector& Direction, const FVector& Extent)
{
	// Without a direction, or from a start inside, there is no approach to oppose, so the
	// geometric normal stands.
	if (Hit.bStartInside || Direction.IsNearlyZero(1e-12))
	{
		return Hit.Normal;
	}
	FVector Best = Hit.Normal;
	double BestDot = 2.0;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// The contact point comes out of floating-point arithmetic, so the match with a face plane
		// is loose and grows with the box: 0.0005 for an extent of 500, and at least 0.000001.
		const double Tolerance = 1e-6 * FMath::Max(Extent[Axis], 1.0);
		for (const double Side : {-1.0, 1.0})
		{
			if (std::fabs(Hit.Point[Axis] - Side * Extent[Axis]) <= Tolerance)
			{
				FVector Face = FVector::ZeroVector;
				Face[Axis] = Side;
				// Take a box of extent 50 and a sweep of (0, 0, -10) that touches the edge at (50,
				// 0, 50). The +X face scores 0 and is taken first, then +Z scores -10 and replaces
				// it, so the top wins. Direction is not normalised; only the order of the scores
				// matters.
				if ((Face | Direction) < BestDot)
				{
					BestDot = Face | Direction;
					Best = Face;
				}
			}
		}
	}
	return Best;
}

// The same for triangles: the face through the contact point that opposes the sweep most.
FVector OpposingMeshFace(
	const FTriangleMesh& Mesh, const FGeometryHit& Hit, const FVector& Direction, const FVector& QueryCenter)
{
	if (!Hit.bStartInside && !Direction.IsNearlyZero(1e-12))
	{
		const FVector Face = Mesh.FindOpposingNormal(Hit.Point, Direction, 1e-3);
		if (!Face.IsZero())
		{
			return Face;
		}
	}
	// Used when no opposing face was found, or when the sweep has no usable direction: the
	// triangle that was hit, turned towards the query's centre, and failing that the hit's normal.
	const FVector Face = FaceNormalTowards(Mesh, Hit.FaceIndex, QueryCenter);
	return Face.IsZero() ? Hit.Normal : Face;
}

std::shared_ptr<const FTriangleMesh> BuildSectionMesh(const FProcMeshSection& Section)
{
	auto Mesh = std::make_shared<FTriangleMesh>();
	Mesh->Vertices = Section.Vertices;
	Mesh->Indices.reserve(Section.Triangles.size());
	for (const int32 Index : Section.Triangles)
	{
		Mesh->Indices.push_back(uint32(Index));
	}
	// Build runs once both arrays are filled. The mesh has its own copy of the section's data, so
	// later edits to the section show up only after a new build.
	Mesh->Build();
	return Mesh;
}
} // namespace

FWorldCollisionScene::FWorldCollisionScene(UWorld* InWorld) : World(InWorld)
{
	static std::atomic<uint64> Scenes{0};
	// The count starts at 1 and runs across all scenes in the process, so a handle that a
	// component kept from an earlier scene is not mistaken for one of this scene's.
	Serial = ++Scenes;
	// Components that registered before the scene existed.
	for (AActor* Actor : World->GetActors())
	{
		if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
		{
			continue;
		}
		for (UActorComponent* Component : Actor->GetComponents())
		{
			if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
				Primitive && Primitive->IsRegistered())
			{
				Track(Primitive);
			}
		}
	}
}

FWorldCollisionScene::~FWorldCollisionScene() = default;

void FWorldCollisionScene::Track(UPrimitiveComponent* Component)
{
	// Creates the entry if there is none. The weak pointer then tells a live entry from a new or
	// stale one, since the address alone may have been reused.
	FEntry& Entry = Entries[Component];
	if (Entry.Weak.Get() != Component)
	{
		// A new component, or a stale entry at a reused address.
		RemoveProxies(Entry);
		const bool bQueued = Entry.bQueued;
		Entry = FEntry();
		Entry.Weak = Component;
		// Still listed as dirty under its old life: it stays listed once.
		Entry.bQueued = bQueued;
	}
	// The handle and the Dirty list both hold the entry's address, so the container must not move
	// its values while other entries come and go.
	Component->CollisionSceneHandle = {Serial, &Entry};
	// Nothing is built here: the shapes are made by the next Flush, so registering many components
	// before the first query stays cheap.
	MarkDirty(Component, true);
}

FWorldCollisionScene::FEntry* FWorldCollisionScene::FindEntry(const UPrimitiveComponent* Component)
{
	// The handle saves a map lookup on each change notice. It is followed only if its serial is
	// this scene's; otherwise the map decides, and an untracked component gives null.
	if (Component->CollisionSceneHandle.Scene == Serial)
	{
		return static_cast<FEntry*>(Component->CollisionSceneHandle.Entry);
	}
	const auto Found = Entries.find(Component);
	return Found == Entries.end() ? nullptr : &Found->second;
}

void FWorldCollisionScene::MarkDirty(const UPrimitiveComponent* Component, bool bGeometry)
{
	FEntry* Found = FindEntry(Component);
	if (!Found)
	{
		return;
	}
	FEntry& Entry = *Found;
	if (!bGeometry && Entry.Proxies.empty())
	{
		// Nothing of it stands in the scene (a character's mesh without collision): moving it
		// changes no proxy, and a rebuild reads its transform afresh anyway.
		return;
	}
	// Both flags may be set at once. Flush then only rebuilds, because a rebuild also reads the
	// current transform.
	if (bGeometry)
	{
		Entry.bGeometryDirty = true;
	}
	else
	{
		Entry.bTransformDirty = true;
	}
	// An entry is listed at most once: ten moves between two queries leave one element in Dirty
	// and cost one re-placement.
	if (!Entry.bQueued)
	{
		Entry.bQueued = true;
		Dirty.push_back({Component, &Entry});
	}
}

void FWorldCollisionScene::Forget(const UPrimitiveComponent* Component)
{
	// Looks in the map and not through the handle, because the erase below needs the iterator. A
	// component that is not tracked is left alone, so forgetting twice does no harm.
	const auto Found = Entries.find(Component);
	if (Found != Entries.end())
	{
		if (Found->second.bQueued)
		{
			// Dirty holds a raw pointer to the entry, which would dangle after the erase. The
			// search is linear, but it runs only for entries that are queued.
			std::erase_if(Dirty, [&](const FDirtyEntry& Listed) { return Listed.Entry == &Found->second; });
		}
		if (Component->CollisionSceneHandle.Scene == Serial)
		{
			// Without this, FindEntry would follow the handle to the erased entry.
			Component->CollisionSceneHandle = {};
		}
		// Must come before the erase: the entry holds the only list of the proxy slots that belong
		// to this component.
		RemoveProxies(Found->second);
		Entries.erase(Found);
	}
}

void FWorldCollisionScene::OnActorDestroyed(AActor* Actor)
{
	if (!Actor)
	{
		return;
	}
	// Drops the proxies at once, without waiting for the components to unregister. An unregister
	// notice that arrives later finds no entry and does nothing.
	for (UActorComponent* Component : Actor->GetComponents())
	{
		if (const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
		{
			Forget(Primitive);
		}
	}
}

void FWorldCollisionScene::OnComponentRegistered(UActorComponent* Component)
{
	if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
	{
		Track(Primitive);
	}
}

void FWorldCollisionScene::OnComponentUnregistered(UActorComponent* Component)
{
	if (const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
	{
		Forget(Primitive);
	}
}

void FWorldCollisionScene::OnComponentTransformChanged(USceneComponent* Component)
{
	if (const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
	{
		MarkDirty(Primitive, false);
	}
}

void FWorldCollisionScene::OnComponentGeometryChanged(UPrimitiveComponent* Component)
{
	MarkDirty(Component, true);
}

// Brings the proxies up to date with their components. Each query and GetNumProxies call it before
// they touch the broad phase; with nothing dirty it costs one test.
void FWorldCollisionScene::Flush()
{
	if (Dirty.empty())
	{
		return;
	}
	// Swapped with a list kept for it, so that neither list is allocated again each time.
	std::vector<FDirtyEntry> Pending = std::move(Flushing);
	Pending.clear();
	// After the swap Dirty is empty but owns the spare buffer, and Pending holds the work. At the
	// end the cleared Pending becomes the spare for the next flush.
	Pending.swap(Dirty);
	for (const auto& [Key, Listed] : Pending)
	{
		FEntry& Entry = *Listed;
		Entry.bQueued = false;
		// Key may point to a destroyed object, so it is only compared and used for lookup. The
		// object itself is reached through the weak pointer, once that has proved equal to Key.
		UPrimitiveComponent* Component = Entry.Weak.Get();
		if (Component != Key || !Component->IsRegistered())
		{
			// Gone without telling: drop it.
			if (Component == Key && Component->CollisionSceneHandle.Scene == Serial)
			{
				Component->CollisionSceneHandle = {};
			}
			// The slots are freed first, since Entry is a reference into the map and ends with the
			// erase.
			RemoveProxies(Entry);
			Entries.erase(Key);
			continue;
		}
		if (Entry.bGeometryDirty)
		{
			Rebuild(Component, Entry);
		}
		else if (Entry.bTransformDirty && !Entry.Proxies.empty())
		{
			const FTransform ComponentTransform = Component->GetComponentTransform();
			for (const int32 Index : Entry.Proxies)
			{
				FProxy& Proxy = Proxies[size_t(Index)];
				// Local places the shape within its component and the component's transform is
				// applied after it. With no rotation or scale, an instance at X 100 in a component
				// at X 1000 stands at X 1100.
				Proxy.World = Proxy.Local * ComponentTransform;
				Place(Proxy);
			}
		}
		Entry.bGeometryDirty = false;
		Entry.bTransformDirty = false;
	}
	Pending.clear();
	Flushing = std::move(Pending);
}

// Stores a proxy whose caller has set the component, shape, answers and local data, and derives
// the rest. Freed slots are reused and the array is never compacted, because the index is also the
// ID held by the broad phase. The array may grow here, so no reference to another proxy may be
// kept across this call.
int32 FWorldCollisionScene::AddProxy(FEntry& Entry, FProxy&& Proxy)
{
	int32 Index;
	if (!FreeProxies.empty())
	{
		Index = FreeProxies.back();
		FreeProxies.pop_back();
	}
	else
	{
		Index = int32(Proxies.size());
		Proxies.emplace_back();
	}
	FProxy& Slot = Proxies[size_t(Index)];
	Slot = std::move(Proxy);
	Slot.bLive = true;
	Slot.Weak = Slot.Component;
	Slot.Owner = Slot.Component->GetOwner();
	Slot.ComponentId = Slot.Component->GetUniqueID();
	Slot.OwnerId = Slot.Owner ? Slot.Owner->GetUniqueID() : 0;
	// The world frame has to be set, and the proxy moved into its slot, before Place: that reads
	// the frame and works out the index from the slot's address.
	Slot.World = Slot.Local * Slot.Component->GetComponentTransform();
	Place(Slot);
	Entry.Proxies.push_back(Index);
	return Index;
}

void FWorldCollisionScene::RemoveProxies(FEntry& Entry)
{
	for (const int32 Index : Entry.Proxies)
	{
		FProxy& Proxy = Proxies[size_t(Index)];
		// Has to precede the reset, which wipes BroadId. The reset also gives up the slot's share
		// of its meshes.
		BroadPhase.RemoveProxy(Proxy.BroadId);
		Proxy = FProxy();
		FreeProxies.push_back(Index);
	}
	Entry.Proxies.clear();
}

// Derives all world-space data of a proxy from its World frame and puts its bounds into the broad
// phase. Run it after each change of World.
void FWorldCollisionScene::Place(FProxy& Proxy)
{
	const FTransform& Frame = Proxy.World;
	// The baked mesh belongs to the old frame. WorldMeshOf makes a new one when a query needs it.
	Proxy.WorldMesh.reset();
	Proxy.Rotation = Frame.GetRotation();
	switch (Proxy.Shape)
	{
		case EShape::Box:
			Proxy.Center = Frame.TransformPosition(Proxy.LocalBox.GetCenter());
			// The extent takes the scale's magnitude, so mirroring cannot make it negative: (50,
			// 50, 50) at scale (-2, 1, 1) gives (100, 50, 50). Together with Center and Rotation
			// this is an oriented box; Bounds is the axis-aligned box around it.
			Proxy.Extent = Proxy.LocalBox.GetExtent() * Frame.GetScale3D().GetAbs();
			Proxy.Bounds = Proxy.LocalBox.TransformBy(Frame);
			break;
		case EShape::Sphere:
			Proxy.Center = Frame.TransformPosition(Proxy.LocalCenter);
			// A sphere stays a sphere under uneven scale by taking the largest factor: radius 10
			// at scale (1, 2, 3) becomes 30.
			Proxy.Radius = Proxy.LocalRadius * Frame.GetScale3D().GetAbsMax();
			Proxy.Bounds = FBox::BuildAABB(Proxy.Center, FVector(Proxy.Radius));
			break;
		case EShape::Capsule:
		{
			// The cast holds because Rebuild gives the capsule shape only to proxies of a
			// UCapsuleComponent. The dimensions are read from the component each time, not kept in
			// the proxy.
			const UCapsuleComponent* Capsule = static_cast<const UCapsuleComponent*>(Proxy.Component);
			const FVector Scale = Frame.GetScale3D().GetAbs();
			Proxy.Radius = Capsule->GetUnscaledCapsuleRadius() * FMath::Min(Scale.X, Scale.Y);
			// Half is the half length of the core segment, without the caps. Radius 30 and half
			// height 90 at scale (1, 2, 2) give radius 30 and Half 180 - 30 = 150. If the radius
			// is the larger, Half is 0 and the capsule shrinks to a sphere.
			const double Half = FMath::Max(Capsule->GetUnscaledCapsuleHalfHeight() * Scale.Z - Proxy.Radius, 0.0);
			Proxy.Center = Frame.GetLocation();
			const FVector Axis = Proxy.Rotation.GetUpVector() * Half;
			Proxy.A = Proxy.Center - Axis;
			Proxy.B = Proxy.Center + Axis;
			Proxy.Bounds = FBox::BuildAABB(Proxy.Center, Axis.GetAbs() + FVector(Proxy.Radius));
			break;
		}
		case EShape::Mesh:
			// The triangles stay in their own frame; only the facts that decide how queries reach
			// them are worked out here.
			Proxy.bUniformScale = IsUniformScale(Frame.GetScale3D(), Proxy.Scale);
			Proxy.bIdentity = IsIdentity(Frame);
			Proxy.Bounds = Proxy.Mesh->GetBounds().TransformBy(Frame);
			break;
	}
	if (Proxy.BroadId < 0)
	{
		// A negative BroadId means the proxy is not in the broad phase yet. The ID handed over is
		// the proxy's index in Proxies, which the query visitors use to find it again, so Proxy
		// must be an element of that array.
		Proxy.BroadId = BroadPhase.AddProxy(Proxy.Bounds, uint64(&Proxy - Proxies.data()));
	}
	else
	{
		BroadPhase.UpdateProxy(Proxy.BroadId, Proxy.Bounds);
	}
}

void FWorldCollisionScene::AddMeshProxies(
	UPrimitiveComponent* Component, FEntry& Entry, const UStaticMesh* Mesh, const FTransform& Local, int32 Item)
{
	const FVector Scale = Local.GetScale3D();
	// A frame flattened on one axis cannot be inverted, and mesh queries go through the inverse,
	// so such an instance gets no proxies.
	if (!Mesh || std::fabs(Scale.X) < 1e-8 || std::fabs(Scale.Y) < 1e-8 || std::fabs(Scale.Z) < 1e-8)
	{
		return;
	}
	const uint8 Flag = Mesh->CollisionTraceFlag;
	std::shared_ptr<const FTriangleMesh> Triangles = Mesh->GetCollisionTriangles();
	const bool bComplex = Triangles && Triangles->NumTriangles() > 0;
	// Simple shapes answer simple queries unless the triangles stand in for them, and complex
	// ones when the mesh says so or has no triangles.
	const uint8 SimpleAnswers = uint8((Flag != CTF_UseComplexAsSimple || !bComplex ? AnswersSimple : 0) |
		(Flag == CTF_UseSimpleAsComplex || !bComplex ? AnswersComplex : 0));
	// With triangles and neither special flag, boxes and spheres answer simple queries and
	// triangles complex ones. CTF_UseComplexAsSimple leaves SimpleAnswers at 0, and the triangles
	// answer both. CTF_UseSimpleAsComplex lets the simple shapes answer both; the triangles then
	// answer complex queries only if the mesh has no simple collision.
	const uint8 ComplexAnswers = uint8((Flag == CTF_UseComplexAsSimple ? AnswersSimple : 0) |
		(Flag != CTF_UseSimpleAsComplex || !Mesh->HasSimpleCollision() ? AnswersComplex : 0));
	if (SimpleAnswers)
	{
		for (const FBox& Box : Mesh->CollisionBoxes)
		{
			FProxy Proxy;
			Proxy.Component = Component;
			Proxy.Shape = EShape::Box;
			Proxy.Answers = SimpleAnswers;
			Proxy.Item = Item;
			Proxy.Local = Local;
			Proxy.LocalBox = Box;
			AddProxy(Entry, std::move(Proxy));
		}
		for (const FMeshCollisionSphere& Sphere : Mesh->CollisionSpheres)
		{
			FProxy Proxy;
			Proxy.Component = Component;
			Proxy.Shape = EShape::Sphere;
			Proxy.Answers = SimpleAnswers;
			Proxy.Item = Item;
			Proxy.Local = Local;
			Proxy.LocalCenter = Sphere.Center;
			Proxy.LocalRadius = Sphere.Radius;
			AddProxy(Entry, std::move(Proxy));
		}
	}
	if (bComplex && ComplexAnswers)
	{
		FProxy Proxy;
		Proxy.Component = Component;
		Proxy.Shape = EShape::Mesh;
		Proxy.Answers = ComplexAnswers;
		Proxy.Item = Item;
		Proxy.Local = Local;
		Proxy.Mesh = std::move(Triangles);
		AddProxy(Entry, std::move(Proxy));
	}
}

void FWorldCollisionScene::Rebuild(UPrimitiveComponent* Component, FEntry& Entry)
{
	// The old proxies go first, so each early return below leaves the component with nothing in
	// the scene.
	RemoveProxies(Entry);
	if (!Component->IsQueryCollisionEnabled())
	{
		return;
	}
	const FVector Scale = Component->GetComponentScale();
	if (std::fabs(Scale.X) < 1e-8 || std::fabs(Scale.Y) < 1e-8 || std::fabs(Scale.Z) < 1e-8)
	{
		// Flattened to nothing: no volume to collide with.
		return;
	}
	if (const UBoxComponent* Box = Cast<UBoxComponent>(Component))
	{
		FProxy Proxy;
		Proxy.Component = Component;
		Proxy.Shape = EShape::Box;
		// A plain shape has no separate triangles, so it answers simple and complex queries alike.
		Proxy.Answers = AnswersSimple | AnswersComplex;
		Proxy.LocalBox = FBox(-Box->GetUnscaledBoxExtent(), Box->GetUnscaledBoxExtent());
		AddProxy(Entry, std::move(Proxy));
	}
	else if (const USphereComponent* Sphere = Cast<USphereComponent>(Component))
	{
		FProxy Proxy;
		Proxy.Component = Component;
		Proxy.Shape = EShape::Sphere;
		Proxy.Answers = AnswersSimple | AnswersComplex;
		Proxy.LocalRadius = Sphere->GetUnscaledSphereRadius();
		AddProxy(Entry, std::move(Proxy));
	}
	else if (Cast<UCapsuleComponent>(Component))
	{
		// Carries no dimensions of its own: Place reads them from the component.
		FProxy Proxy;
		Proxy.Component = Component;
		Proxy.Shape = EShape::Capsule;
		Proxy.Answers = AnswersSimple | AnswersComplex;
		AddProxy(Entry, std::move(Proxy));
	}
	else if (const UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Component))
	{
		for (int32 Index = 0; Index < Instanced->GetInstanceCount(); ++Index)
		{
			FTransform Instance;
			// The transform has to be relative to the component, because AddProxy applies the
			// component's transform on top. The instance index travels along as Item and comes
			// back in hits.
			Instanced->GetInstanceTransform(Index, Instance, false);
			AddMeshProxies(Component, Entry, Instanced->GetStaticMesh(), Instance, Index);
		}
	}
	else if (const UStaticMeshComponent* StaticMesh = Cast<UStaticMeshComponent>(Component))
	{
		// A single mesh sits exactly at its component, hence the identity frame and no item index.
		AddMeshProxies(Component, Entry, StaticMesh->GetStaticMesh(), FTransform::Identity, INDEX_NONE);
	}
	else if (const UProceduralMeshComponent* Procedural = Cast<UProceduralMeshComponent>(Component))
	{
		// The section trees are kept in the entry and outlive the proxies. A rebuild for another
		// reason, such as collision being switched off and on, reuses them as long as the geometry
		// version is the same.
		if (Entry.BuiltVersion != Procedural->GetGeometryVersion())
		{
			// Sized before the workers start: each writes only its own element, so no lock is
			// needed and the vector must not grow meanwhile. Sections that are skipped stay null.
			Entry.Sections.assign(size_t(Procedural->GetNumSections()), nullptr);
			// Each section's tree is its own: a terrain's sections are built side by side, which is
			// most of what a zone's first floor probe waits for.
			ParallelFor(Procedural->GetNumSections(), ParallelForMaxWorkers(),
				[Procedural, &Entry](int32 Index, int32)
				{
					const FProcMeshSection* Section = Procedural->GetProcMeshSection(Index);
					if (Section->bEnableCollision && !Section->Triangles.empty())
					{
						Entry.Sections[size_t(Index)] = BuildSectionMesh(*Section);
					}
				});
			Entry.BuiltVersion = Procedural->GetGeometryVersion();
		}
		for (size_t Index = 0; Index < Entry.Sections.size(); ++Index)
		{
			if (!Entry.Sections[Index] || Entry.Sections[Index]->NumTriangles() == 0)
			{
				continue;
			}
			FProxy Proxy;
			Proxy.Component = Component;
			Proxy.Shape = EShape::Mesh;
			// Sections consist of triangles only, so they answer simple queries just when the
			// component says its complex collision stands in for them. Item is the section's
			// index.
			Proxy.Answers = uint8(AnswersComplex | (Procedural->bUseComplexAsSimpleCollision ? AnswersSimple : 0));
			Proxy.Item = int32(Index);
			Proxy.Mesh = Entry.Sections[Index];
			AddProxy(Entry, std::move(Proxy));
		}
	}
}

int32 FWorldCollisionScene::GetNumProxies()
{
	Flush();
	return BroadPhase.NumProxies();
}

// Decides whether a candidate counts for this query, with the cheap tests first. Query.Params must
// be set, as it is read without a check.
bool FWorldCollisionScene::Accepts(const FProxy& Proxy, const FQuery& Query) const
{
	const FCollisionQueryParams& Params = *Query.Params;
	if (!Proxy.bLive || !(Proxy.Answers & (Params.bTraceComplex ? AnswersComplex : AnswersSimple)))
	{
		return false;
	}
	// By the numbers kept in the proxy, before anything of the objects is read: a query passes
	// over its own character's shapes this way, and every query meets those.
	if (Params.IsIgnoredById(Proxy.Owner != nullptr, Proxy.OwnerId, Proxy.ComponentId))
	{
		return false;
	}
	// The component may have been destroyed without a notice to the scene; its proxy is then
	// passed over.
	const UPrimitiveComponent* Component = Proxy.Weak.Get();
	if (!Component)
	{
		return false;
	}
	// What UPrimitiveComponent::IsQueryCollisionEnabled asks, with the owner at hand.
	const ECollisionEnabled::Type Enabled = Component->GetCollisionEnabled();
	if ((Enabled != ECollisionEnabled::QueryOnly && Enabled != ECollisionEnabled::QueryAndPhysics) ||
		(Proxy.Owner && !Proxy.Owner->GetActorEnableCollision()))
	{
		return false;
	}
	if (Query.bByObjectType)
	{
		return (Query.ObjectTypes & ECC_TO_BITFIELD(Component->GetCollisionObjectType())) != 0;
	}
	// Only a blocking response counts; a component that merely overlaps the channel is not hit.
	// Object-type queries, handled above, ignore responses altogether.
	return Component->GetCollisionResponseToChannel(Query.Channel) == ECR_Block;
}

const FTriangleMesh& FWorldCollisionScene::WorldMeshOf(const FProxy& Proxy) const
{
	// Used for uneven scales, under which a sphere would turn into an ellipsoid in the mesh's own
	// frame. The vertices are baked into world space on the first such query and kept until Place
	// drops them, so moving the component means baking again.
	if (!Proxy.WorldMesh)
	{
		auto Mesh = std::make_shared<FTriangleMesh>();
		Mesh->Vertices.reserve(Proxy.Mesh->Vertices.size());
		for (const FVector& Vertex : Proxy.Mesh->Vertices)
		{
			Mesh->Vertices.push_back(Proxy.World.TransformPosition(Vertex));
		}
		Mesh->Indices = Proxy.Mesh->Indices;
		Mesh->Build();
		Proxy.WorldMesh = std::move(Mesh);
	}
	return *Proxy.WorldMesh;
}

bool FWorldCollisionScene::RaycastProxy(
	const FProxy& Proxy, const FVector& Start, const FVector& End, FGeometryHit& OutHit, FVector& OutImpactNormal) const
{
	bool bHit = false;
	switch (Proxy.Shape)
	{
		case EShape::Box:
		{
			// Only position and rotation are undone; the scale is already in Extent. Inside this
			// frame the box is axis-aligned around the origin.
			const FVector LocalStart = Proxy.Rotation.UnrotateVector(Start - Proxy.Center);
			const FVector LocalEnd = Proxy.Rotation.UnrotateVector(End - Proxy.Center);
			bHit = SegmentBox(LocalStart, LocalEnd, -Proxy.Extent, Proxy.Extent, OutHit);
			if (bHit)
			{
				OutHit.Point = Proxy.Center + Proxy.Rotation.RotateVector(OutHit.Point);
				OutHit.Normal = Proxy.Rotation.RotateVector(OutHit.Normal);
			}
			break;
		}
		case EShape::Sphere:
			bHit = SegmentSphere(Start, End, Proxy.Center, Proxy.Radius, OutHit);
			break;
		case EShape::Capsule:
			bHit = SegmentCapsule(Start, End, Proxy.A, Proxy.B, Proxy.Radius, OutHit);
			break;
		case EShape::Mesh:
		{
			// Affine maps keep a segment's times, so any scale traces in the mesh's own frame.
			bHit = Proxy.Mesh->Raycast(InverseTransformPosition(Proxy.World, Proxy.bIdentity, Start),
				InverseTransformPosition(Proxy.World, Proxy.bIdentity, End), true, OutHit);
			if (bHit)
			{
				// The time is the same in both frames, so the point is read off the world segment:
				// time 0.25 from X 0 to X 400 gives X 100.
				OutHit.Point = Start + (End - Start) * OutHit.Time;
				OutHit.Normal = NormalToWorld(Proxy.World, OutHit.Normal, Proxy.bIdentity);
			}
			break;
		}
	}
	OutImpactNormal = OutHit.Normal;
	return bHit;
}

bool FWorldCollisionScene::SweepProxy(const FProxy& Proxy, const FVector& Start, const FVector& End,
	const FVector& HalfAxis, double Radius, bool bSkipLeaving, FGeometryHit& OutHit, FVector& OutImpactNormal) const
{
	// A zero half axis means a sphere, so one routine serves both shapes.
	const bool bCapsule = !HalfAxis.IsZero();
	bool bHit = false;
	switch (Proxy.Shape)
	{
		case EShape::Box:
		{
			const FVector LocalStart = Proxy.Rotation.UnrotateVector(Start - Proxy.Center);
			const FVector LocalEnd = Proxy.Rotation.UnrotateVector(End - Proxy.Center);
			bHit = bCapsule ? SweepCapsuleBox(LocalStart, LocalEnd, Proxy.Rotation.UnrotateVector(HalfAxis), Radius,
								  -Proxy.Extent, Proxy.Extent, OutHit)
							: SweepSphereBox(LocalStart, LocalEnd, Radius, -Proxy.Extent, Proxy.Extent, OutHit);
			// A start inside is dropped if the move does not go deeper. With normal (0, 0, 1), a
			// move of (5, 0, 0) scores 0 and is dropped, while (0, 0, -5) scores -5 and counts as
			// a hit. A move of no length scores 0 as well.
			if (!bHit || (bSkipLeaving && OutHit.bStartInside && (OutHit.Normal | (LocalEnd - LocalStart)) >= 0.0))
			{
				return false;
			}
			// Has to run before the point goes back to world space, since OpposingBoxFace compares
			// it with the extent in the box's frame.
			OutImpactNormal = Proxy.Rotation.RotateVector(OpposingBoxFace(OutHit, LocalEnd - LocalStart, Proxy.Extent));
			OutHit.Point = Proxy.Center + Proxy.Rotation.RotateVector(OutHit.Point);
			OutHit.Normal = Proxy.Rotation.RotateVector(OutHit.Normal);
			return true;
		}
		case EShape::Sphere:
			bHit = bCapsule ? SweepCapsuleSphere(Start, End, HalfAxis, Radius, Proxy.Center, Proxy.Radius, OutHit)
							: SweepSphereSphere(Start, End, Radius, Proxy.Center, Proxy.Radius, OutHit);
			break;
		case EShape::Capsule:
			bHit = bCapsule ? SweepCapsuleCapsule(Start, End, HalfAxis, Radius, Proxy.A, Proxy.B, Proxy.Radius, OutHit)
							: SweepSphereCapsule(Start, End, Radius, Proxy.A, Proxy.B, Proxy.Radius, OutHit);
			break;
		case EShape::Mesh:
		{
			const FTriangleMesh* Mesh = Proxy.Mesh.get();
			if (Proxy.bUniformScale)
			{
				// A similarity keeps spheres and capsules what they are: sweep in the mesh's frame.
				const FVector LocalStart = InverseTransformPosition(Proxy.World, Proxy.bIdentity, Start);
				const FVector LocalEnd = InverseTransformPosition(Proxy.World, Proxy.bIdentity, End);
				// The radius has to be in mesh units: 50 at scale 2 becomes 25. The depth goes the
				// other way below, so 3 in the mesh is 6 in the world.
				const double LocalRadius = Radius / Proxy.Scale;
				bHit = bCapsule ? Mesh->SweepCapsule(LocalStart, LocalEnd,
									  InverseTransformVector(Proxy.World, Proxy.bIdentity, HalfAxis), LocalRadius,
									  OutHit, bSkipLeaving)
								: Mesh->SweepSphere(LocalStart, LocalEnd, LocalRadius, OutHit);
				if (bHit)
				{
					// Works on the hit while it is still in mesh space, so it has to come before
					// the conversions that follow.
					OutImpactNormal = NormalToWorld(Proxy.World,
						OpposingMeshFace(
							*Mesh, OutHit, LocalEnd - LocalStart, LocalStart + (LocalEnd - LocalStart) * OutHit.Time),
						Proxy.bIdentity);
					OutHit.Point = TransformPosition(Proxy.World, Proxy.bIdentity, OutHit.Point);
					OutHit.Normal = NormalToWorld(Proxy.World, OutHit.Normal, Proxy.bIdentity);
					OutHit.PenetrationDepth *= Proxy.Scale;
				}
			}
			else
			{
				// Points Mesh at the baked triangles, so that the face lookup reads the same mesh
				// that was swept and nothing needs converting back.
				Mesh = &WorldMeshOf(Proxy);
				bHit = bCapsule ? Mesh->SweepCapsule(Start, End, HalfAxis, Radius, OutHit, bSkipLeaving)
								: Mesh->SweepSphere(Start, End, Radius, OutHit);
				if (bHit)
				{
					OutImpactNormal = OpposingMeshFace(*Mesh, OutHit, End - Start, Start + (End - Start) * OutHit.Time);
				}
			}
			if (bHit && OutImpactNormal.IsZero())
			{
				OutImpactNormal = OutHit.Normal;
			}
			return bHit;
		}
	}
	// Only spheres and capsules get here; boxes and meshes have returned above.
	if (bHit && bSkipLeaving && OutHit.bStartInside && (OutHit.Normal | (End - Start)) >= 0.0)
	{
		return false;
	}
	OutImpactNormal = OutHit.Normal;
	return bHit;
}

void FWorldCollisionScene::FillHit(const FProxy& Proxy, const FGeometryHit& Hit, const FVector& ImpactNormal,
	const FVector& Start, const FVector& End, bool bLine, FHitResult& OutHit) const
{
	OutHit = FHitResult();
	OutHit.bBlockingHit = true;
	OutHit.bStartPenetrating = Hit.bStartInside;
	OutHit.Time = float(Hit.Time);
	OutHit.Distance = (End - Start).Size() * Hit.Time;
	OutHit.PenetrationDepth = float(Hit.PenetrationDepth);
	OutHit.TraceStart = Start;
	OutHit.TraceEnd = End;
	// For a line this is the contact point. For a sweep it is where the shape's centre stands at
	// contact, while ImpactPoint stays on the surface.
	OutHit.Location = bLine ? Hit.Point : Start + (End - Start) * Hit.Time;
	OutHit.ImpactPoint = Hit.Point;
	OutHit.Normal = Hit.Normal;
	OutHit.ImpactNormal = ImpactNormal;
	OutHit.FaceIndex = Proxy.Shape == EShape::Mesh ? Hit.FaceIndex : INDEX_NONE;
	OutHit.Item = Proxy.Item;
	OutHit.Component = Proxy.Component;
	OutHit.HitObjectHandle = Proxy.Owner;
}

bool FWorldCollisionScene::LineTrace(const FVector& Start, const FVector& End, const FQuery& Query, FHitResult& OutHit)
{
	// Reset before the early returns, so that a miss also reports its trace ends and no stale hit.
	OutHit = FHitResult();
	OutHit.TraceStart = Start;
	OutHit.TraceEnd = End;
	if (Start.ContainsNaN() || End.ContainsNaN())
	{
		return false;
	}
	Flush();
	// Hit times run from 0 to 1, so 2 means that nothing has been found yet.
	double Best = 2.0;
	int32 BestProxy = INDEX_NONE;
	FGeometryHit BestHit;
	FVector BestImpactNormal;
	// Passed by reference, so that the visitor is not copied to the heap for each query.
	auto Visit = [&](uint64 Id, double)
	{
		const FProxy& Proxy = Proxies[size_t(Id)];
		FGeometryHit Hit;
		FVector ImpactNormal;
		// The strict comparison keeps the first visited of two hits at the same time. Only the
		// winner is later turned into a full FHitResult.
		if (Accepts(Proxy, Query) && RaycastProxy(Proxy, Start, End, Hit, ImpactNormal) && Hit.Time < Best)
		{
			Best = Hit.Time;
			BestProxy = int32(Id);
			BestHit = Hit;
			BestImpactNormal = ImpactNormal;
		}
		return Best;
	};
	BroadPhase.QuerySegment(Start, End, 0.0, std::ref(Visit));
	if (BestProxy == INDEX_NONE)
	{
		return false;
	}
	FillHit(Proxies[size_t(BestProxy)], BestHit, BestImpactNormal, Start, End, true, OutHit);
	return true;
}

bool FWorldCollisionScene::Sweep(const FVector& Start, const FVector& End, const FQuat& Rotation,
	const FCollisionShape& Shape, const FQuery& Query, FHitResult& OutHit)
{
	// A shape without thickness moves as a point, and the line trace handles that case.
	if (Shape.IsLine() || (Shape.IsSphere() && Shape.Radius <= 0.0f))
	{
		return LineTrace(Start, End, Query, OutHit);
	}
	OutHit = FHitResult();
	OutHit.TraceStart = Start;
	OutHit.TraceEnd = End;
	if (Start.ContainsNaN() || End.ContainsNaN())
	{
		return false;
	}
	Flush();
	const double Radius = Shape.Radius;
	// The axis is half of the capsule's core segment along the rotation's up direction.
	// Normalising first keeps a quaternion that is not quite unit length from changing the axis.
	const FVector HalfAxis = Shape.IsCapsule()
		? Rotation.GetNormalized().GetUpVector() * double(Shape.GetCapsuleAxisHalfLength())
		: FVector();
	// Either the query or its params can ask for starts inside to be passed over when the move
	// leaves.
	const bool bSkipLeaving = Query.bSkipLeaving || !Query.Params->bFindInitialOverlaps;
	double Best = 2.0;
	int32 BestProxy = INDEX_NONE;
	FGeometryHit BestHit;
	FVector BestImpactNormal;
	auto Visit = [&](uint64 Id, double)
	{
		const FProxy& Proxy = Proxies[size_t(Id)];
		FGeometryHit Hit;
		FVector ImpactNormal;
		if (Accepts(Proxy, Query) && SweepProxy(Proxy, Start, End, HalfAxis, Radius, bSkipLeaving, Hit, ImpactNormal) &&
			Hit.Time < Best)
		{
			Best = Hit.Time;
			BestProxy = int32(Id);
			BestHit = Hit;
			BestImpactNormal = ImpactNormal;
		}
		return Best;
	};
	// The margin is the radius of a sphere around the whole capsule, whatever its tilt: radius 30
	// with a half axis of 60 gives 90. It may bring in extra candidates, which the exact test then
	// rejects.
	BroadPhase.QuerySegment(Start, End, Radius + HalfAxis.Size(), std::ref(Visit));
	if (BestProxy == INDEX_NONE)
	{
		return false;
	}
	FillHit(Proxies[size_t(BestProxy)], BestHit, BestImpactNormal, Start, End, false, OutHit);
	return true;
}

bool FWorldCollisionScene::OverlapAny(
	const FVector& Position, const FQuat& Rotation, const FCollisionShape& Shape, const FQuery& Query)
{
	if (Shape.IsLine() || Position.ContainsNaN())
	{
		return false;
	}
	Flush();
	const double Radius = Shape.Radius;
	const FVector HalfAxis = Shape.IsCapsule()
		? Rotation.GetNormalized().GetUpVector() * double(Shape.GetCapsuleAxisHalfLength())
		: FVector();
	bool bFound = false;
	// The visitor returns true to go on and false to stop, so the search ends at the first
	// overlap.
	BroadPhase.QueryBox(FBox::BuildAABB(Position, HalfAxis.GetAbs() + FVector(Radius)),
		[&](uint64 Id)
		{
			const FProxy& Proxy = Proxies[size_t(Id)];
			if (!Accepts(Proxy, Query))
			{
				return true;
			}
			bool bOverlap = false;
			if (Shape.IsSphere())
			{
				switch (Proxy.Shape)
				{
					case EShape::Box:
						bOverlap = SphereOverlapsBox(Proxy.Rotation.UnrotateVector(Position - Proxy.Center), Radius,
							-Proxy.Extent, Proxy.Extent);
						break;
					case EShape::Sphere:
						// Compares squares to avoid a root, and touching counts: radii 10 and 20
						// at distance 30 give 900 <= 900.
						bOverlap = (Position - Proxy.Center).SizeSquared() <= FMath::Square(Radius + Proxy.Radius);
						break;
					case EShape::Capsule:
						bOverlap = SphereOverlapsCapsule(Position, Radius, Proxy.A, Proxy.B, Proxy.Radius);
						break;
					case EShape::Mesh:
						bOverlap = Proxy.bUniformScale
							? Proxy.Mesh->OverlapSphere(
								  Proxy.World.InverseTransformPosition(Position), Radius / Proxy.Scale)
							: WorldMeshOf(Proxy).OverlapSphere(Position, Radius);
						break;
				}
			}
			else
			{
				// A capsule overlaps what a sweep of no length starts inside.
				FGeometryHit Hit;
				FVector ImpactNormal;
				// Leaving must not be skipped here: a sweep of no length scores 0 in that test, so
				// shapes around the capsule would be dropped.
				bOverlap = SweepProxy(Proxy, Position, Position, HalfAxis, Radius, false, Hit, ImpactNormal) &&
					Hit.bStartInside;
			}
			bFound = bFound || bOverlap;
			return !bFound;
		});
	return bFound;
}

// ---------------------------------------------------------------------------------------------
// The world's queries.

FWorldCollisionScene& UWorld::GetCollisionScene() const
{
	// The constructor picks up the components that are already registered, and the scene is added
	// as an observer right after, so later changes reach it as notices. A world that is never
	// queried builds no scene.
	if (!CollisionScene)
	{
		UWorld* Self = const_cast<UWorld*>(this);
		CollisionScene = std::make_shared<FWorldCollisionScene>(Self);
		Self->AddObserver(CollisionScene);
	}
	return *CollisionScene;
}

bool UWorld::LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
	ECollisionChannel TraceChannel, const FCollisionQueryParams& Params) const
{
	FWorldCollisionScene::FQuery Query;
	Query.Channel = TraceChannel;
	// Held by pointer for the length of the call only; the query does not outlive Params.
	Query.Params = &Params;
	return GetCollisionScene().LineTrace(Start, End, Query, OutHit);
}

bool UWorld::LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionQueryParams& Params) const
{
	FWorldCollisionScene::FQuery Query;
	// With this set, Accepts compares object types with the mask and never looks at Channel.
	Query.bByObjectType = true;
	Query.ObjectTypes = ObjectQueryParams.ObjectTypesToQuery;
	Query.Params = &Params;
	return GetCollisionScene().LineTrace(Start, End, Query, OutHit);
}

bool UWorld::SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation,
	ECollisionChannel TraceChannel, const FCollisionShape& CollisionShape, const FCollisionQueryParams& Params) const
{
	FWorldCollisionScene::FQuery Query;
	Query.Channel = TraceChannel;
	Query.Params = &Params;
	return GetCollisionScene().Sweep(Start, End, Rotation, CollisionShape, Query, OutHit);
}

bool UWorld::SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
	const FQuat& Rotation, const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
	const FCollisionQueryParams& Params) const
{
	FWorldCollisionScene::FQuery Query;
	Query.bByObjectType = true;
	Query.ObjectTypes = ObjectQueryParams.ObjectTypesToQuery;
	Query.Params = &Params;
	return GetCollisionScene().Sweep(Start, End, Rotation, CollisionShape, Query, OutHit);
}

bool UWorld::OverlapAnyTestByObjectType(const FVector& Position, const FQuat& Rotation,
	const FCollisionObjectQueryParams& ObjectQueryParams, const FCollisionShape& CollisionShape,
	const FCollisionQueryParams& Params) const
{
	FWorldCollisionScene::FQuery Query;
	Query.bByObjectType = true;
	Query.ObjectTypes = ObjectQueryParams.ObjectTypesToQuery;
	Query.Params = &Params;
	return GetCollisionScene().OverlapAny(Position, Rotation, CollisionShape, Query);
}

// ---------------------------------------------------------------------------------------------
// Sweeping moves of actors (AActor::SetActorLocation with bSweep): the root's own shape, on its
// object type's channel, passing through the actor itself and over what it starts inside but
// leaves. A root without a shape moves as a point.

namespace
{
// False means that nothing was hit, and also that there was nothing to sweep: no actor, world or
// primitive root, or query collision switched off.
bool SweepActorMove(AActor* Actor, const FVector& Target, FHitResult& OutHit)
{
	UWorld* World = Actor ? Actor->GetWorld() : nullptr;
	const UPrimitiveComponent* Root = Actor ? Cast<UPrimitiveComponent>(Actor->GetRootComponent()) : nullptr;
	if (!World || !Root || !Root->IsQueryCollisionEnabled())
	{
		return false;
	}
	// Only capsule and sphere roots replace this default; a box root keeps it too.
	FCollisionShape Shape;
	if (const UCapsuleComponent* Capsule = Cast<UCapsuleComponent>(Root))
	{
		Shape = FCollisionShape::MakeCapsule(Capsule->GetScaledCapsuleRadius(), Capsule->GetScaledCapsuleHalfHeight());
	}
	else if (const USphereComponent* Sphere = Cast<USphereComponent>(Root))
	{
		Shape = FCollisionShape::MakeSphere(Sphere->GetScaledSphereRadius());
	}
	const FVector Start = Root->GetComponentLocation();
	FCollisionQueryParams Params(SCENE_QUERY_STAT(MoveComponent), false, Actor);
	FWorldCollisionScene::FQuery Query;
	Query.Channel = Root->GetCollisionObjectType();
	Query.Params = &Params;
	Query.bSkipLeaving = true;
	if (!World->GetCollisionScene().Sweep(Start, Target, Root->GetComponentQuat(), Shape, Query, OutHit))
	{
		return false;
	}
	const double Length = (Target - Start).Size();
	// The pull-back is a distance, so it is divided by the move's length. A hit at time 0.5 of a
	// 100 unit move gives 0.5 - 0.001 = 0.499, a stop at 49.9. Closer hits are clamped to 0 so
	// that the actor is not pushed backwards, and a move of no length avoids the division.
	const double Time = Length > 0.0 ? FMath::Max(double(OutHit.Time) - MovePullBack / Length, 0.0) : 0.0;
	// Only Location is pulled back; Time and Distance still describe the contact itself.
	OutHit.Location = Start + (Target - Start) * Time;
	return true;
}

// The constant exists for its initialiser, which installs the handler when static objects are set
// up; its value carries no information.
const bool GMoveSweepInstalled = []
{
	AActor::GetMoveSweepHandler() = &SweepActorMove;
	return true;
}();
} // namespace
