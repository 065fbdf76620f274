#pragma once

#include "GameFramework/EngineTypes.h"

#include <algorithm>
#include <vector>

class AActor;
class UPrimitiveComponent;

// The name under which a query is counted; traces carry it as their tag.
// The tag is made once per use site: queries run many times a frame.
#define SCENE_QUERY_STAT(Name)                                                                                         \
	(                                                                                                                  \
		[]() -> const FName&                                                                                           \
		{                                                                                                              \
			static const FName Tag(#Name);                                                                             \
			return Tag;                                                                                                \
		}())

// How a query treats what it meets: its tag, whether it sees triangles (complex collision) or the
// simple shapes, and the actors and components it passes through.
struct FCollisionQueryParams
{
	FName TraceTag;
	FName OwnerTag;
	bool bTraceComplex = false;
	// A sweep that starts inside a shape reports it (a hit at time 0, bStartPenetrating).
	bool bFindInitialOverlaps = true;
	bool bReturnFaceIndex = false;

	FCollisionQueryParams() = default;
	explicit FCollisionQueryParams(
		FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
		: TraceTag(InTraceTag)
		, bTraceComplex(bInTraceComplex)
	{
		AddIgnoredActor(InIgnoreActor);
	}

	// Every component of the actor is passed through.
	void AddIgnoredActor(const AActor* Actor);
	void AddIgnoredActors(const std::vector<AActor*>& Actors);
	void AddIgnoredComponent(const UPrimitiveComponent* Component);
	void AddIgnoredComponents(const std::vector<UPrimitiveComponent*>& Components);
	void ClearIgnoredActors() { IgnoredActors.clear(); }
	void ClearIgnoredComponents() { IgnoredComponents.clear(); }
	// Object ids (UObject::GetUniqueID) of what is passed through.
	const std::vector<uint32>& GetIgnoredActors() const { return IgnoredActors; }
	const std::vector<uint32>& GetIgnoredComponents() const { return IgnoredComponents; }
	// Whether a component, or its actor (ActorId counts only with bHasActor), is passed through.
	bool IsIgnoredById(bool bHasActor, uint32 ActorId, uint32 ComponentId) const;

	static const FCollisionQueryParams DefaultQueryParam;

private:
	std::vector<uint32> IgnoredActors;
	std::vector<uint32> IgnoredComponents;
};

#define ECC_TO_BITFIELD(Channel) (1 << (Channel))

// The object types (a component's collision object type) that an object query sees.
struct FCollisionObjectQueryParams
{
	enum InitType
	{
		AllObjects,
		AllStaticObjects,
		AllDynamicObjects
	};

	int32 ObjectTypesToQuery = 0;

	FCollisionObjectQueryParams() = default;
	explicit FCollisionObjectQueryParams(ECollisionChannel QueryChannel)
		: ObjectTypesToQuery(ECC_TO_BITFIELD(QueryChannel))
	{
	}
	explicit FCollisionObjectQueryParams(int32 InObjectTypesToQuery) : ObjectTypesToQuery(InObjectTypesToQuery) {}
	explicit FCollisionObjectQueryParams(InitType Init);

	void AddObjectTypesToQuery(ECollisionChannel Channel) { ObjectTypesToQuery |= ECC_TO_BITFIELD(Channel); }
	void RemoveObjectTypesToQuery(ECollisionChannel Channel) { ObjectTypesToQuery &= ~ECC_TO_BITFIELD(Channel); }
	bool IsValid() const { return ObjectTypesToQuery != 0; }
	bool Contains(ECollisionChannel Channel) const { return (ObjectTypesToQuery & ECC_TO_BITFIELD(Channel)) != 0; }

	static const FCollisionObjectQueryParams DefaultObjectQueryParam;
};

namespace ECollisionShape
{
enum Type : uint8
{
	Line,
	Sphere,
	Capsule
};
}

// The shape a sweep or an overlap test moves: a sphere, or a capsule standing along the query
// rotation's Z axis (HalfHeight counts from the centre to the tip).
struct FCollisionShape
{
	ECollisionShape::Type ShapeType = ECollisionShape::Line;
	float Radius = 0.0f;
	float HalfHeight = 0.0f;

	static FCollisionShape MakeSphere(float InRadius)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Sphere;
		Shape.Radius = std::max(InRadius, 0.0f);
		return Shape;
	}
	static FCollisionShape MakeCapsule(float InRadius, float InHalfHeight)
	{
		FCollisionShape Shape;
		Shape.ShapeType = ECollisionShape::Capsule;
		Shape.Radius = std::max(InRadius, 0.0f);
		Shape.HalfHeight = std::max(InHalfHeight, Shape.Radius);
		return Shape;
	}
	bool IsLine() const { return ShapeType == ECollisionShape::Line; }
	bool IsSphere() const { return ShapeType == ECollisionShape::Sphere; }
	bool IsCapsule() const { return ShapeType == ECollisionShape::Capsule; }
	float GetSphereRadius() const { return Radius; }
	float GetCapsuleRadius() const { return Radius; }
	float GetCapsuleHalfHeight() const { return HalfHeight; }
	// From the centre to the centre of either end sphere.
	float GetCapsuleAxisHalfLength() const { return std::max(HalfHeight - Radius, 0.0f); }
};
