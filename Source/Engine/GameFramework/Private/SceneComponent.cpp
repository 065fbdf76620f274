/*
 * Maintains a tree of attached components and works out their world transforms on demand. Relative
 * location, rotation and scale are the source of truth; the world transform is a cache that
 * GetComponentTransform fills from the parent chain. World-space setters convert to relative
 * values and go through the relative setters, apart from a short cut for roots in
 * SetWorldLocation. Each change first drops the caches of the whole subtree and then notifies it,
 * parent before children. Parent and child links must be changed together, as the walks depend on
 * both.
 */
#include "GameFramework/SceneComponent.h"

#include "GameFramework/Actor.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cstring>

USceneComponent::USceneComponent() = default;

void USceneComponent::SetupAttachment(USceneComponent* Parent, FName SocketName)
{
	AttachToComponent(Parent, SocketName, false);
}

// A null parent is accepted and makes this component a root. False is returned only for a cycle,
// before anything has changed.
bool USceneComponent::AttachToComponent(USceneComponent* Parent, FName SocketName, bool bKeepWorldTransform)
{
	// Refuse cycles: the parent may not be this component or one of its children.
	for (USceneComponent* Walk = Parent; Walk; Walk = Walk->AttachParent)
	{
		if (Walk == this)
		{
			return false;
		}
	}
	// Taken before the links change, since afterwards the old parent chain is lost.
	const FTransform World = GetComponentTransform();
	if (AttachParent)
	{
		std::erase(AttachParent->AttachChildren, this);
	}
	AttachParent = Parent;
	AttachSocketName = Parent ? SocketName : NAME_None;
	if (Parent)
	{
		Parent->AttachChildren.push_back(this);
	}
	if (bKeepWorldTransform)
	{
		// With the parent at X 100 and this component at world X 10, the relative X becomes -90.
		// Without bKeepWorldTransform a relative X of 10 stays and the component moves to world X
		// 110.
		SetWorldTransform(World);
	}
	else
	{
		PropagateTransformChange();
	}
	return true;
}

void USceneComponent::DetachFromComponent(bool bKeepWorldTransform)
{
	if (!AttachParent)
	{
		return;
	}
	const FTransform World = GetComponentTransform();
	std::erase(AttachParent->AttachChildren, this);
	AttachParent = nullptr;
	AttachSocketName = NAME_None;
	if (bKeepWorldTransform)
	{
		// Without a parent, relative and world space are the same.
		SetRelativeTransform(World);
	}
	else
	{
		PropagateTransformChange();
	}
}

void USceneComponent::BeginDestroy()
{
	DetachFromComponent(true);
	for (USceneComponent* Child : std::vector<USceneComponent*>(AttachChildren))
	{
		Child->AttachParent = nullptr;
		// The child is now a root whose relative transform is read as its world one, so what was
		// cached under this parent must go.
		Child->ForgetWorldTransform();
	}
	AttachChildren.clear();
	Super::BeginDestroy();
}

void USceneComponent::SetRelativeLocation(const FVector& Location)
{
	RelativeLocation = Location;
	PropagateTransformChange();
}

void USceneComponent::SetRelativeRotation(const FRotator& Rotation)
{
	RelativeRotation = Rotation;
	PropagateTransformChange();
}

void USceneComponent::SetRelativeScale3D(const FVector& Scale)
{
	RelativeScale3D = Scale;
	PropagateTransformChange();
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& Location, const FRotator& Rotation)
{
	RelativeLocation = Location;
	RelativeRotation = Rotation;
	PropagateTransformChange();
}

void USceneComponent::SetRelativeTransform(const FTransform& Transform)
{
	RelativeLocation = Transform.GetLocation();
	// Rotation is stored as a rotator, so a quaternion passed in is converted here and rebuilt on
	// the next read.
	RelativeRotation = Transform.Rotator();
	RelativeScale3D = Transform.GetScale3D();
	PropagateTransformChange();
}

FTransform USceneComponent::GetRelativeTransform() const
{
	return FTransform(RelativeRotation, RelativeLocation, RelativeScale3D);
}

// Although const, this writes the cache, so simultaneous reads from several threads are also
// writes.
FTransform USceneComponent::GetComponentTransform() const
{
	if (bWorldTransformCached)
	{
		return CachedWorldTransform;
	}
	const FTransform Relative = GetRelativeTransform();
	if (!AttachParent)
	{
		CachedWorldTransform = Relative;
		bWorldTransformCached = true;
		// The rotator belongs to the previous transform and is converted again only if someone
		// asks for it.
		bWorldRotatorCached = false;
		return Relative;
	}
	if (!AttachSocketName.IsNone())
	{
		// A socket result is never cached, which leaves bWorldTransformCached false and so stops
		// children further down from caching as well.
		return Relative * AttachParent->GetSocketTransform(AttachSocketName);
	}
	// The relative transform is applied first, then the parent's: relative X 10 under a parent at
	// X 100 gives 110 when the parent is neither turned nor scaled.
	const FTransform World = Relative * AttachParent->GetComponentTransform();
	// Kept only when the parent's own is (so that nothing above hangs from a socket).
	if (AttachParent->bWorldTransformCached)
	{
		CachedWorldTransform = World;
		bWorldTransformCached = true;
		bWorldRotatorCached = false;
	}
	return World;
}

FRotator USceneComponent::GetComponentRotation() const
{
	const FTransform World = GetComponentTransform();
	// Nothing was cached, as below a socket, so a stored rotator could not be tied to a transform.
	if (!bWorldTransformCached)
	{
		return World.Rotator();
	}
	// The conversion from the quaternion is the dear part; kept with the transform.
	if (!bWorldRotatorCached)
	{
		CachedWorldRotator = World.Rotator();
		bWorldRotatorCached = true;
	}
	return CachedWorldRotator;
}

void USceneComponent::SetWorldTransform(const FTransform& Transform)
{
	if (!AttachParent)
	{
		SetRelativeTransform(Transform);
		return;
	}
	const FTransform ParentTransform = AttachSocketName.IsNone() ? AttachParent->GetComponentTransform()
																 : AttachParent->GetSocketTransform(AttachSocketName);
	// Expresses the wanted transform in the space of the parent or its socket, so that
	// GetComponentTransform arrives back at it.
	SetRelativeTransform(Transform.GetRelativeTransform(ParentTransform));
}

void USceneComponent::SetWorldLocation(const FVector& Location)
{
	// A root whose rotator comes back unchanged from its quaternion keeps that quaternion through
	// SetWorldTransform, so only the location changes: no need to rebuild the transform.
	if (!AttachParent && bWorldTransformCached)
	{
		const FRotator Rotation = GetComponentRotation();
		// Compares the bits, not the values, so that even 0.0 and -0.0 count as different and take
		// the full path.
		if (std::memcmp(&Rotation.Pitch, &RelativeRotation.Pitch, sizeof(double)) == 0 &&
			std::memcmp(&Rotation.Yaw, &RelativeRotation.Yaw, sizeof(double)) == 0 &&
			std::memcmp(&Rotation.Roll, &RelativeRotation.Roll, sizeof(double)) == 0)
		{
			RelativeLocation = Location;
			for (USceneComponent* Child : AttachChildren)
			{
				// Only the children forget; this component's cached transform is corrected in
				// place and its cached rotator still holds.
				Child->ForgetWorldTransform();
			}
			CachedWorldTransform.SetLocation(Location);
			NotifyTransformTree();
			return;
		}
	}
	// Reads the whole world transform and replaces one part, so that rotation and scale in world
	// space survive the move.
	FTransform World = GetComponentTransform();
	World.SetLocation(Location);
	SetWorldTransform(World);
}

void USceneComponent::SetWorldRotation(const FRotator& Rotation)
{
	FTransform World = GetComponentTransform();
	World.SetRotation(Rotation.Quaternion());
	SetWorldTransform(World);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& Location, const FRotator& Rotation)
{
	FTransform World = GetComponentTransform();
	World.SetLocation(Location);
	World.SetRotation(Rotation.Quaternion());
	SetWorldTransform(World);
}

void USceneComponent::SetWorldScale3D(const FVector& Scale)
{
	FTransform World = GetComponentTransform();
	World.SetScale3D(Scale);
	SetWorldTransform(World);
}

void USceneComponent::AddWorldOffset(const FVector& Offset)
{
	SetWorldLocation(GetComponentLocation() + Offset);
}

void USceneComponent::AddLocalRotation(const FRotator& Rotation)
{
	SetRelativeRotation((Rotation.Quaternion() * RelativeRotation.Quaternion()).Rotator());
}

bool USceneComponent::DoesSocketExist(FName) const
{
	return false;
}

FTransform USceneComponent::GetSocketTransform(FName) const
{
	// A plain component has no sockets, so any name resolves to the component itself.
	return GetComponentTransform();
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	bVisible = bNewVisibility;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			// Hands the flag to the whole subtree; without propagation the children keep their own
			// flags.
			Child->SetVisibility(bNewVisibility, true);
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	bHiddenInGame = bNewHidden;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			Child->SetHiddenInGame(bNewHidden, true);
		}
	}
}

FBox USceneComponent::GetComponentBounds() const
{
	return FBox();
}

// Visits every descendant, because each may have cached a transform that includes this one.
void USceneComponent::ForgetWorldTransform()
{
	bWorldTransformCached = false;
	for (USceneComponent* Child : AttachChildren)
	{
		Child->ForgetWorldTransform();
	}
}

void USceneComponent::PropagateTransformChange()
{
	// The whole subtree first: a handler below may ask a child where it is.
	ForgetWorldTransform();
	NotifyTransformTree();
}

void USceneComponent::NotifyTransformTree()
{
	OnTransformChanged();
	if (IsRegistered())
	{
		if (UWorld* World = GetWorld())
		{
			World->NotifyComponentTransformChanged(this);
		}
	}
	// Handlers must not attach or detach children of a component being walked here, as that would
	// invalidate this loop's iterators.
	for (USceneComponent* Child : AttachChildren)
	{
		Child->NotifyTransformTree();
	}
}
