#pragma once

#include "GameFramework/ActorComponent.h"

#include <vector>

// A component with a place in the world: a transform relative to its parent (or to the world when
// it has none), children, mobility and visibility. Its world transform follows its parent chain,
// through a socket of the parent when it is attached to one.
class USceneComponent : public UActorComponent
{
	DECLARE_CLASS(USceneComponent, UActorComponent)

public:
	USceneComponent();

	EComponentMobility::Type Mobility = EComponentMobility::Movable;

	// The parent chain.
	void SetupAttachment(USceneComponent* Parent, FName SocketName = NAME_None);
	bool AttachToComponent(USceneComponent* Parent, FName SocketName = NAME_None, bool bKeepWorldTransform = false);
	void DetachFromComponent(bool bKeepWorldTransform = true);
	USceneComponent* GetAttachParent() const { return AttachParent; }
	FName GetAttachSocketName() const { return AttachSocketName; }
	const std::vector<USceneComponent*>& GetAttachChildren() const { return AttachChildren; }

	// Relative transform.
	const FVector& GetRelativeLocation() const { return RelativeLocation; }
	const FRotator& GetRelativeRotation() const { return RelativeRotation; }
	const FVector& GetRelativeScale3D() const { return RelativeScale3D; }
	void SetRelativeLocation(const FVector& Location);
	void SetRelativeRotation(const FRotator& Rotation);
	void SetRelativeScale3D(const FVector& Scale);
	void SetRelativeLocationAndRotation(const FVector& Location, const FRotator& Rotation);
	void SetRelativeTransform(const FTransform& Transform);
	FTransform GetRelativeTransform() const;

	// World transform.
	FTransform GetComponentTransform() const;
	FVector GetComponentLocation() const
	{
		return bWorldTransformCached ? CachedWorldTransform.GetLocation() : GetComponentTransform().GetLocation();
	}
	FRotator GetComponentRotation() const;
	FQuat GetComponentQuat() const { return GetComponentTransform().GetRotation(); }
	FVector GetComponentScale() const { return GetComponentTransform().GetScale3D(); }
	FVector GetForwardVector() const { return GetComponentQuat().GetForwardVector(); }
	FVector GetRightVector() const { return GetComponentQuat().GetRightVector(); }
	FVector GetUpVector() const { return GetComponentQuat().GetUpVector(); }
	void SetWorldLocation(const FVector& Location);
	void SetWorldRotation(const FRotator& Rotation);
	void SetWorldLocationAndRotation(const FVector& Location, const FRotator& Rotation);
	void SetWorldTransform(const FTransform& Transform);
	void SetWorldScale3D(const FVector& Scale);
	void AddWorldOffset(const FVector& Offset);
	void AddLocalRotation(const FRotator& Rotation);

	// Sockets: a scene component has none; meshes override.
	virtual bool DoesSocketExist(FName SocketName) const;
	virtual FTransform GetSocketTransform(FName SocketName) const;
	FVector GetSocketLocation(FName SocketName) const { return GetSocketTransform(SocketName).GetLocation(); }

	// Visibility: visible and not hidden in game.
	void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false);
	bool IsVisible() const { return bVisible && !bHiddenInGame; }
	bool GetVisibleFlag() const { return bVisible; }
	void SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren = false);
	bool bHiddenInGame = false;

	// Bounds of this component in world space (invalid for components without geometry).
	virtual FBox GetComponentBounds() const;

	void SetMobility(EComponentMobility::Type NewMobility) { Mobility = NewMobility; }

	// Called when the world transform of this component or a parent changed.
	virtual void OnTransformChanged() {}

	// Where the fields that its place is read from lie (its parent, its relative and cached world
	// transforms), for a caller that fetches them ahead of reading them: OutBytes from the address.
	const void* GetPlaceFields(size_t& OutBytes) const
	{
		const char* Begin = reinterpret_cast<const char*>(&AttachParent);
		OutBytes = size_t(reinterpret_cast<const char*>(&bWorldRotatorCached + 1) - Begin);
		return Begin;
	}

protected:
	void BeginDestroy() override;
	void PropagateTransformChange();

private:
	void ForgetWorldTransform();
	void NotifyTransformTree();
	USceneComponent* AttachParent = nullptr;
	FName AttachSocketName;
	std::vector<USceneComponent*> AttachChildren;
	FVector RelativeLocation;
	FRotator RelativeRotation;
	FVector RelativeScale3D = FVector::OneVector;
	bool bVisible = true;
	// The world transform as last computed: building it turns the rotator into a quaternion, and
	// servers ask for it many times a tick. Forgotten whenever this or a parent moves; never kept
	// under a socket, whose transform can change without telling its children.
	mutable FTransform CachedWorldTransform;
	mutable FRotator CachedWorldRotator;
	mutable bool bWorldTransformCached = false;
	mutable bool bWorldRotatorCached = false;
};
