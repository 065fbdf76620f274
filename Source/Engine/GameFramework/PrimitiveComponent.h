#pragma once

#include "GameFramework/SceneComponent.h"

#include <array>

class UMaterialInterface;

// A scene component with geometry that can collide: its collision settings, which the world's
// queries read, and its materials.
class UPrimitiveComponent : public USceneComponent
{
	DECLARE_CLASS(UPrimitiveComponent, USceneComponent)

public:
	UPrimitiveComponent();

	// "BlockAll", "NoCollision", "Pawn", "OverlapAll", ... sets the enabled state, object type and
	// responses together; an unknown name is refused.
	bool SetCollisionProfileName(FName ProfileName);
	FName GetCollisionProfileName() const { return CollisionProfileName; }
	void SetCollisionEnabled(ECollisionEnabled::Type NewType);
	ECollisionEnabled::Type GetCollisionEnabled() const { return CollisionEnabled; }
	void SetCollisionObjectType(ECollisionChannel Channel) { ObjectType = Channel; }
	ECollisionChannel GetCollisionObjectType() const { return ObjectType; }
	void SetCollisionResponseToAllChannels(ECollisionResponse Response);
	void SetCollisionResponseToChannel(ECollisionChannel Channel, ECollisionResponse Response);
	ECollisionResponse GetCollisionResponseToChannel(ECollisionChannel Channel) const;
	// Collision is on here and on the owning actor.
	bool IsQueryCollisionEnabled() const;

	void SetCastShadow(bool bNewCastShadow) { bCastShadow = bNewCastShadow; }
	bool bCastShadow = true;
	bool bReceivesDecals = true;
	void SetOwnerNoSee(bool bNewOwnerNoSee) { bOwnerNoSee = bNewOwnerNoSee; }
	bool bOwnerNoSee = false;
	void SetRenderCustomDepth(bool bValue) { bRenderCustomDepth = bValue; }
	bool bRenderCustomDepth = false;
	// Lighting channels 0..2.
	std::array<bool, 3> LightingChannels{true, false, false};

	// The world time at which the renderer last drew this component (-1000 before it ever has);
	// the renderer sets it, animation reads it to skip poses no one sees.
	float LastRenderTime = -1000.0f;
	// Drawn within Tolerance seconds of the world's time.
	bool WasRecentlyRendered(float Tolerance = 0.2f) const;

	virtual int32 GetNumMaterials() const { return int32(OverrideMaterials.size()); }
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const;
	virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);

	// Called when the shape or the collision settings changed: tells the world, whose collision
	// then rebuilds this component's shapes. Overrides call the base.
	virtual void OnGeometryChanged();

	// Where the world's collision scene keeps its record of this component, for that scene alone
	// to read and set: it finds the record without a search while Scene holds its own number.
	struct FCollisionSceneHandle
	{
		uint64 Scene = 0;
		void* Entry = nullptr;
	};
	mutable FCollisionSceneHandle CollisionSceneHandle;

protected:
	std::vector<UMaterialInterface*> OverrideMaterials;

private:
	FName CollisionProfileName = FName("BlockAllDynamic");
	ECollisionEnabled::Type CollisionEnabled = ECollisionEnabled::QueryAndPhysics;
	ECollisionChannel ObjectType = ECC_WorldDynamic;
	std::array<ECollisionResponse, ECC_MAX> Responses;
};

class UShapeComponent : public UPrimitiveComponent
{
	DECLARE_CLASS(UShapeComponent, UPrimitiveComponent)
};

// A capsule standing along its Z axis.
class UCapsuleComponent : public UShapeComponent
{
	DECLARE_CLASS(UCapsuleComponent, UShapeComponent)

public:
	void InitCapsuleSize(float InRadius, float InHalfHeight);
	void SetCapsuleSize(float InRadius, float InHalfHeight);
	float GetScaledCapsuleRadius() const;
	float GetScaledCapsuleHalfHeight() const;
	float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
	float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
	FBox GetComponentBounds() const override;

private:
	float CapsuleRadius = 22.0f;
	float CapsuleHalfHeight = 44.0f;
};

class UBoxComponent : public UShapeComponent
{
	DECLARE_CLASS(UBoxComponent, UShapeComponent)

public:
	void SetBoxExtent(const FVector& Extent)
	{
		BoxExtent = Extent;
		OnGeometryChanged();
	}
	void InitBoxExtent(const FVector& Extent) { BoxExtent = Extent; }
	FVector GetUnscaledBoxExtent() const { return BoxExtent; }
	FVector GetScaledBoxExtent() const { return BoxExtent * GetComponentScale(); }
	FBox GetComponentBounds() const override;

private:
	FVector BoxExtent = FVector(32.0);
};

class USphereComponent : public UShapeComponent
{
	DECLARE_CLASS(USphereComponent, UShapeComponent)

public:
	void InitSphereRadius(float Radius) { SphereRadius = Radius; }
	void SetSphereRadius(float Radius)
	{
		SphereRadius = Radius;
		OnGeometryChanged();
	}
	float GetUnscaledSphereRadius() const { return SphereRadius; }
	float GetScaledSphereRadius() const { return SphereRadius * float(GetComponentScale().GetAbsMax()); }
	FBox GetComponentBounds() const override;

private:
	float SphereRadius = 32.0f;
};
