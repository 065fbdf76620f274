/*
 * Runs a component's life within its actor: it joins the actor's list on creation, registers with
 * the world, begins play, ticks, and leaves again through DestroyComponent. Registration and play
 * are separate states, and ConditionalTick needs both.
 */
#include "GameFramework/ActorComponent.h"

#include "GameFramework/Actor.h"
#include "GameFramework/World.h"

UActorComponent::UActorComponent() = default;

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	if (AActor* Actor = Cast<AActor>(GetOuter()))
	{
		Actor->AddOwnedComponent(this);
		// An actor gets its outer only once its constructor is done: without one, this is one of
		// the components its constructor makes.
		bDefaultSubobject = Actor->GetOuter() == nullptr;
	}
}

AActor* UActorComponent::GetOwner() const
{
	if (CachedOwner)
	{
		return CachedOwner;
	}
	// The search climbs the outers, so a component nested in another still finds its actor. Only a
	// found actor is cached; a failed search is repeated on the next call.
	for (UObject* Outer = GetOuter(); Outer; Outer = Outer->GetOuter())
	{
		if (AActor* Actor = Cast<AActor>(Outer))
		{
			CachedOwner = Actor;
			return Actor;
		}
	}
	return nullptr;
}

UWorld* UActorComponent::GetWorld() const
{
	AActor* Owner = GetOwner();
	return Owner ? Owner->GetWorld() : nullptr;
}

void UActorComponent::RegisterComponent()
{
	if (bRegistered || IsGarbage())
	{
		return;
	}
	// Set before OnRegister, so that a nested call returns at once.
	bRegistered = true;
	OnRegister();
	if (AActor* Owner = GetOwner(); Owner && PrimaryComponentTick.bCanEverTick)
	{
		Owner->SetComponentTicking(this, true);
	}
	if (UWorld* World = GetWorld())
	{
		World->NotifyComponentRegistered(this);
	}
	// A component added to an actor that already plays begins play at once.
	AActor* Owner = GetOwner();
	// Unregistering does not clear bHasBegunPlay, so a component registered again during play does
	// not begin twice.
	if (Owner && Owner->HasActorBegunPlay() && !bHasBegunPlay)
	{
		BeginPlay();
	}
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered)
	{
		return;
	}
	// The world is told first, while the component still counts as registered.
	if (UWorld* World = GetWorld())
	{
		World->NotifyComponentUnregistered(this);
	}
	OnUnregister();
	bRegistered = false;
	if (AActor* Owner = GetOwner())
	{
		Owner->SetComponentTicking(this, false);
	}
}

void UActorComponent::BeginPlay()
{
	bHasBegunPlay = true;
}

void UActorComponent::EndPlay(EEndPlayReason::Type)
{
	bHasBegunPlay = false;
}

void UActorComponent::TickComponent(float) {}

void UActorComponent::ConditionalTick(float DeltaTime)
{
	if (!PrimaryComponentTick.bCanEverTick || !bTickEnabled || !bRegistered || IsGarbage() || !bHasBegunPlay)
	{
		return;
	}
	if (PrimaryComponentTick.TickInterval > 0.0f)
	{
		TickAccumulator += DeltaTime;
		if (TickAccumulator < PrimaryComponentTick.TickInterval)
		{
			return;
		}
		// The tick receives all the time since the last one, not just this frame's.
		DeltaTime = TickAccumulator;
		TickAccumulator = 0.0f;
	}
	TickComponent(DeltaTime);
}

void UActorComponent::DestroyComponent()
{
	if (IsGarbage())
	{
		return;
	}
	// Play ends while the component is still registered and listed by its owner; the garbage mark
	// comes last.
	if (bHasBegunPlay)
	{
		EndPlay(EEndPlayReason::Destroyed);
	}
	UnregisterComponent();
	if (AActor* Owner = GetOwner())
	{
		Owner->RemoveOwnedComponent(this);
	}
	MarkAsGarbage();
}
