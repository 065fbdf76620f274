/*
 * Carries an actor from spawning through play to destruction and passes each step on to its
 * components. FinishSpawning places the root, registers the components and starts play if the
 * world is already playing; TickActor then runs the actor's own tick before those of its ticking
 * components; Destroy ends play, unregisters the components and marks the actor as garbage. The
 * flags bSpawnFinished, bActorHasBegunPlay and bActorIsBeingDestroyed keep these steps from
 * repeating or running out of order. Location, rotation, scale and attachment are those of
 * RootComponent, with neutral defaults when there is none.
 */
#include "GameFramework/Actor.h"

#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"

#include <algorithm>

AActor::AActor() = default;

UWorld* AActor::GetWorld() const
{
	return UObject::GetWorld();
}

void AActor::AddOwnedComponent(UActorComponent* Component)
{
	// Keeps out null and duplicates, so the loops over Components can use each pointer unchecked
	// and meet a component once.
	if (Component && std::find(Components.begin(), Components.end(), Component) == Components.end())
	{
		Components.push_back(Component);
	}
}

void AActor::SetComponentTicking(UActorComponent* Component, bool bTicking)
{
	// Erasing first keeps a component in the list at most once, however often ticking is turned
	// on; a second entry would tick it twice a frame.
	std::erase(TickingComponents, Component);
	if (bTicking)
	{
		TickingComponents.push_back(Component);
	}
}

void AActor::RemoveOwnedComponent(UActorComponent* Component)
{
	std::erase(Components, Component);
	std::erase(TickingComponents, Component);
	if (RootComponent == Component)
	{
		RootComponent = nullptr;
	}
}

void AActor::OnOwnedObjectRemoved(UObject* Object)
{
	// An object that is not a component casts to null. That matches nothing in Components, since
	// AddOwnedComponent refuses null, and leaves the root as it was.
	RemoveOwnedComponent(static_cast<UActorComponent*>(Cast<UActorComponent>(Object)));
}

void AActor::SetRootComponent(USceneComponent* NewRoot)
{
	RootComponent = NewRoot;
}

void AActor::RegisterAllComponents()
{
	// Walks a copy, because registering runs component code that may add or remove components and
	// so invalidate iterators into the real list.
	for (UActorComponent* Component : std::vector<UActorComponent*>(Components))
	{
		Component->RegisterComponent();
	}
}

void AActor::FinishSpawning(const FTransform& Transform)
{
	if (bSpawnFinished)
	{
		return;
	}
	// Set before the calls below, so that a nested FinishSpawning does nothing, and because
	// DispatchBeginPlay refuses to run without it.
	bSpawnFinished = true;
	// The root is placed before registration, so that components already stand at the spawn
	// transform when the world hears of them.
	if (RootComponent)
	{
		RootComponent->SetWorldTransform(Transform);
	}
	RegisterAllComponents();
	OnConstruction(Transform);
	PostInitializeComponents();
	UWorld* World = GetWorld();
	// OnConstruction or PostInitializeComponents may have destroyed the actor, which then must not
	// begin play.
	if (World && World->HasBegunPlay() && !IsActorBeingDestroyed())
	{
		DispatchBeginPlay();
	}
}

void AActor::DispatchBeginPlay()
{
	if (bActorHasBegunPlay || IsActorBeingDestroyed() || !bSpawnFinished)
	{
		return;
	}
	BeginPlay();
}

void AActor::BeginPlay()
{
	// Set before the loop, so that a component registered by another's BeginPlay starts itself
	// from RegisterComponent; it is not in the copied list. The HasBegunPlay test below stops a
	// second start.
	bActorHasBegunPlay = true;
	for (UActorComponent* Component : std::vector<UActorComponent*>(Components))
	{
		if (Component->IsRegistered() && !Component->HasBegunPlay() && !Component->IsGarbage())
		{
			Component->BeginPlay();
		}
	}
}

void AActor::EndPlay(EEndPlayReason::Type Reason)
{
	bActorHasBegunPlay = false;
	for (UActorComponent* Component : std::vector<UActorComponent*>(Components))
	{
		if (Component->HasBegunPlay())
		{
			Component->EndPlay(Reason);
		}
	}
	// A timer left set for this actor could still fire after its play has ended.
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().ClearAllTimersForObject(this);
	}
}

void AActor::Tick(float) {}

void AActor::TickActor(float DeltaSeconds)
{
	if (IsActorBeingDestroyed() || !bActorHasBegunPlay)
	{
		return;
	}
	if (LifeSpanEnd > 0.0)
	{
		UWorld* World = GetWorld();
		if (World && World->GetTimeSeconds() >= LifeSpanEnd)
		{
			Destroy();
			return;
		}
	}
	if (PrimaryActorTick.bCanEverTick && bTickEnabled)
	{
		float Delta = DeltaSeconds;
		bool bRun = true;
		if (PrimaryActorTick.TickInterval > 0.0f)
		{
			// Frame times add up until the interval is reached, and Tick gets the whole sum. With
			// an interval of 0.1 and frames of 0.04, the third frame runs Tick(0.12) and the sum
			// restarts from zero.
			TickAccumulator += DeltaSeconds;
			bRun = TickAccumulator >= PrimaryActorTick.TickInterval;
			if (bRun)
			{
				Delta = TickAccumulator;
				TickAccumulator = 0.0f;
			}
		}
		if (bRun)
		{
			Tick(Delta);
		}
	}
	// By index: a component may add or remove components while it ticks.
	for (size_t Index = 0; Index < TickingComponents.size(); ++Index)
	{
		// The actor's own Tick or an earlier component may have destroyed the actor, so this is
		// asked before each component.
		if (IsActorBeingDestroyed())
		{
			return;
		}
		TickingComponents[Index]->ConditionalTick(DeltaSeconds);
	}
}

bool AActor::Destroy()
{
	if (IsActorBeingDestroyed())
	{
		return false;
	}
	// Set first, so that an EndPlay handler calling Destroy again gets false instead of starting a
	// second teardown.
	bActorIsBeingDestroyed = true;
	if (bActorHasBegunPlay)
	{
		EndPlay(EEndPlayReason::Destroyed);
	}
	for (UActorComponent* Component : std::vector<UActorComponent*>(Components))
	{
		Component->UnregisterComponent();
	}
	if (UWorld* World = GetWorld())
	{
		World->NotifyActorDestroyed(this);
	}
	MarkAsGarbage();
	return true;
}

void AActor::SetLifeSpan(float InLifespan)
{
	UWorld* World = GetWorld();
	// Stored as a world time, where 0 means no limit. Setting 3 at time 10 stores 13, so
	// GetLifeSpan returns 1 at time 12 and TickActor destroys the actor in its first tick at 13 or
	// later. Zero or a negative span cancels the limit.
	LifeSpanEnd = InLifespan > 0.0f && World ? World->GetTimeSeconds() + InLifespan : 0.0;
}

float AActor::GetLifeSpan() const
{
	UWorld* World = GetWorld();
	return LifeSpanEnd > 0.0 && World ? float(std::max(0.0, LifeSpanEnd - World->GetTimeSeconds())) : 0.0f;
}

double AActor::GetGameTimeSinceCreation() const
{
	UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() - CreationTime : 0.0;
}

FBox AActor::GetComponentsBoundingBox(bool bNonColliding) const
{
	FBox Box;
	for (UActorComponent* Component : Components)
	{
		const UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
		// Unregistered primitives never count; those without query collision count only when
		// bNonColliding is set.
		if (!Primitive || !Primitive->IsRegistered() || (!bNonColliding && !Primitive->IsQueryCollisionEnabled()))
		{
			continue;
		}
		Box += Primitive->GetComponentBounds();
	}
	return Box;
}

FVector AActor::GetActorLocation() const
{
	return RootComponent ? RootComponent->GetComponentLocation() : FVector::ZeroVector;
}

FRotator AActor::GetActorRotation() const
{
	return RootComponent ? RootComponent->GetComponentRotation() : FRotator::ZeroRotator;
}

FQuat AActor::GetActorQuat() const
{
	return RootComponent ? RootComponent->GetComponentQuat() : FQuat::Identity;
}

FVector AActor::GetActorScale3D() const
{
	return RootComponent ? RootComponent->GetComponentScale() : FVector::OneVector;
}

FTransform AActor::GetActorTransform() const
{
	return RootComponent ? RootComponent->GetComponentTransform() : FTransform::Identity;
}

FVector AActor::GetActorForwardVector() const
{
	return GetActorQuat().GetForwardVector();
}

FVector AActor::GetActorRightVector() const
{
	return GetActorQuat().GetRightVector();
}

FVector AActor::GetActorUpVector() const
{
	return GetActorQuat().GetUpVector();
}

std::function<bool(AActor*, const FVector&, FHitResult&)>& AActor::GetMoveSweepHandler()
{
	// One handler shared by all actors, returned by reference so that other code can install it.
	// While it is empty, SetActorLocation ignores bSweep and moves the whole way.
	static std::function<bool(AActor*, const FVector&, FHitResult&)> Handler;
	return Handler;
}

// Returns false only when there is no root, leaving OutSweepHit untouched. A sweep that is blocked
// still returns true with the actor at the hit location, so callers must read OutSweepHit to learn
// that the move was cut short.
bool AActor::SetActorLocation(const FVector& NewLocation, bool bSweep, FHitResult* OutSweepHit, ETeleportType)
{
	if (!RootComponent)
	{
		return false;
	}
	FVector Target = NewLocation;
	if (OutSweepHit)
	{
		*OutSweepHit = FHitResult();
	}
	if (bSweep && GetMoveSweepHandler())
	{
		FHitResult Hit;
		if (GetMoveSweepHandler()(this, NewLocation, Hit) && Hit.bBlockingHit)
		{
			Target = Hit.Location;
			if (OutSweepHit)
			{
				*OutSweepHit = Hit;
			}
		}
	}
	RootComponent->SetWorldLocation(Target);
	return true;
}

bool AActor::SetActorRotation(const FRotator& NewRotation, ETeleportType)
{
	if (!RootComponent)
	{
		return false;
	}
	RootComponent->SetWorldRotation(NewRotation);
	return true;
}

bool AActor::SetActorLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation, bool bSweep,
	FHitResult* OutSweepHit, ETeleportType Teleport)
{
	if (!RootComponent)
	{
		return false;
	}
	// Turning first means the sweep runs with the new rotation in place. The rotation stays even
	// when the move is blocked.
	RootComponent->SetWorldRotation(NewRotation);
	return SetActorLocation(NewLocation, bSweep, OutSweepHit, Teleport);
}

void AActor::SetActorScale3D(const FVector& NewScale)
{
	if (RootComponent)
	{
		RootComponent->SetWorldScale3D(NewScale);
	}
}

void AActor::SetActorTransform(const FTransform& NewTransform)
{
	if (RootComponent)
	{
		RootComponent->SetWorldTransform(NewTransform);
	}
}

bool AActor::TeleportTo(const FVector& DestLocation, const FRotator& DestRotation, bool bIsATest, bool)
{
	if (!RootComponent)
	{
		return false;
	}
	// A test moves nothing and reports only whether there is a root to move.
	if (!bIsATest)
	{
		RootComponent->SetWorldLocationAndRotation(DestLocation, DestRotation);
	}
	return true;
}

void AActor::AddActorWorldOffset(const FVector& Offset)
{
	if (RootComponent)
	{
		RootComponent->AddWorldOffset(Offset);
	}
}

void AActor::AttachToActor(AActor* Parent, FName SocketName)
{
	if (RootComponent && Parent && Parent->GetRootComponent())
	{
		RootComponent->AttachToComponent(Parent->GetRootComponent(), SocketName, true);
	}
}

void AActor::DetachFromActor()
{
	if (RootComponent)
	{
		RootComponent->DetachFromComponent(true);
	}
}

AActor* AActor::GetAttachParentActor() const
{
	return RootComponent && RootComponent->GetAttachParent() ? RootComponent->GetAttachParent()->GetOwner() : nullptr;
}

void AActor::SetInstigator(APawn* InInstigator)
{
	Instigator = InInstigator;
}

APawn* AActor::GetInstigator() const
{
	return Instigator.Get();
}

ENetMode AActor::GetNetMode() const
{
	UWorld* World = GetWorld();
	return World ? World->GetNetMode() : NM_Standalone;
}

UNetConnection* AActor::GetNetConnection() const
{
	// Walk the owner chain to a player controller; its player is the connection when remote.
	const AActor* Walk = this;
	// The limit of 32 steps ends the walk if the owners form a ring. The first controller met
	// decides the result, which is null when its player is not a net connection.
	for (int32 Guard = 0; Walk && Guard < 32; ++Guard)
	{
		if (const APlayerController* Controller = Cast<APlayerController>(Walk))
		{
			return Cast<UNetConnection>(Controller->Player);
		}
		Walk = Walk->GetOwner();
	}
	return nullptr;
}

void AActor::SetActorHiddenInGame(bool bNewHidden)
{
	bHidden = bNewHidden;
}

void AActor::SetActorEnableCollision(bool bNewActorEnableCollision)
{
	// An unchanged value returns early, since the loop below makes the collision of every
	// primitive rebuild.
	if (bActorEnableCollision == bNewActorEnableCollision)
	{
		return;
	}
	bActorEnableCollision = bNewActorEnableCollision;
	for (UActorComponent* Component : Components)
	{
		if (UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component))
		{
			// Whether a primitive collides depends on this actor's flag as well as its own
			// settings, so each must report the change.
			Primitive->OnGeometryChanged();
		}
	}
}
