/*
 * Runs a world from creation through spawning, play and ticking to teardown. SpawnActor adds
 * actors to the Actors list, which BeginPlay and Tick walk by index because it may grow underneath
 * them. Observers hear of actors, components and each tick, which lets other systems follow the
 * world without polling it. The lists hold plain pointers, so OnOwnedObjectRemoved must take an
 * object out of them when it goes. Once bIsTearingDown is set, spawning and ticking are refused.
 */
#include "GameFramework/World.h"

#include "Core/Log.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"

#include <algorithm>

// Being a function-local static, the list exists as soon as it is asked for, even by a static
// initialiser that registers a hook.
std::vector<std::function<void(UWorld*)>>& UWorld::GetWorldInitHooks()
{
	static std::vector<std::function<void(UWorld*)>> Hooks;
	return Hooks;
}

UWorld* UWorld::CreateWorld(EWorldType::Type Type, bool bInformEngineOfWorld, FName WorldName, UObject* Package,
	bool bAddToRoot, int32, InitializationValues*, bool bSkipInitWorld)
{
	UWorld* World = NewObject<UWorld>(Package, UWorld::StaticClass(), WorldName);
	World->WorldType = Type;
	World->bInformedEngine = bInformEngineOfWorld;
	if (bAddToRoot)
	{
		World->AddToRoot();
	}
	if (!bSkipInitWorld)
	{
		for (const auto& Hook : GetWorldInitHooks())
		{
			// Hooks run last and find the type and root flag already set.
			Hook(World);
		}
	}
	return World;
}

void UWorld::DestroyWorld(bool, UWorld*)
{
	if (bIsTearingDown)
	{
		return;
	}
	// Set before EndPlay runs: a spawn from there would append to Actors and invalidate the
	// iterators, and a second DestroyWorld returns at once.
	bIsTearingDown = true;
	// End play in reverse spawn order, then free everything the world owns.
	for (auto It = Actors.rbegin(); It != Actors.rend(); ++It)
	{
		AActor* Actor = *It;
		if (IsValid(Actor) && Actor->HasActorBegunPlay())
		{
			Actor->EndPlay(EEndPlayReason::RemovedFromWorld);
		}
	}
	for (const auto& Observer : Observers)
	{
		for (AActor* Actor : Actors)
		{
			Observer->OnActorDestroyed(Actor);
		}
	}
	// Every observer has heard of every actor by now; notifications sent during the rest of the
	// teardown reach none.
	Observers.clear();
	RemoveFromRoot();
	MarkAsGarbage();
	if (UObject* Outer = GetOuter())
	{
		// Must stay last, since the outer can free this world here. A world without an outer is
		// only marked.
		Outer->CollectOwnedGarbage();
	}
}

// Clears each place that may still point to the object, including the game mode and game state.
void UWorld::OnOwnedObjectRemoved(UObject* Object)
{
	if (AActor* Actor = Cast<AActor>(Object))
	{
		std::erase(Actors, Actor);
		if (AController* Controller = Cast<AController>(Actor))
		{
			std::erase(Controllers, Controller);
		}
		if (Actor == AuthorityGameMode)
		{
			AuthorityGameMode = nullptr;
		}
		if (Actor == GameState)
		{
			GameState = nullptr;
		}
	}
}

AActor* UWorld::SpawnActor(
	UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& Parameters)
{
	// A missing location or rotation counts as zero.
	const FTransform Transform(
		Rotation ? *Rotation : FRotator::ZeroRotator, Location ? *Location : FVector::ZeroVector);
	return SpawnActor(Class, Transform, Parameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Parameters)
{
	// Refuses a null class, a class that is not an actor, and any spawn during teardown; callers
	// must expect null.
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || bIsTearingDown)
	{
		UE_LOG(LogTemp, Warning, "SpawnActor failed: %s", Class ? Class->GetName() : std::string("no class"));
		return nullptr;
	}
	AActor* Actor = Cast<AActor>(StaticConstructObject(Class, this, Parameters.Name, EObjectFlags::None));
	if (!Actor)
	{
		UE_LOG(LogTemp, Warning, "SpawnActor failed: %s cannot be created", Class->GetName());
		return nullptr;
	}
	Actor->CreationTime = TimeSeconds;
	Actor->SetOwner(Parameters.Owner);
	Actor->SetInstigator(Parameters.Instigator);
	// A world not announced to the engine, or a server, has authority over what it spawns.
	Actor->SetRole(ROLE_Authority);
	Actors.push_back(Actor);
	if (USceneComponent* Root = Actor->GetRootComponent())
	{
		// The root is placed before observers are told, so they see the actor where it belongs.
		Root->SetWorldTransform(Transform);
	}
	for (const auto& Observer : Observers)
	{
		Observer->OnActorSpawned(Actor);
	}
	if (!Parameters.bDeferConstruction)
	{
		// With bDeferConstruction the caller can set up the actor first and must then call
		// FinishSpawning itself.
		Actor->FinishSpawning(Transform);
	}
	return Actor;
}

int32 UWorld::GetActorCount() const
{
	// Actors being destroyed may still be listed, so the size of the list would be too high.
	return int32(std::count_if(
		Actors.begin(), Actors.end(), [](AActor* Actor) { return IsValid(Actor) && !Actor->IsActorBeingDestroyed(); }));
}

bool UWorld::SetGameMode(UClass* GameModeClass, const std::string& Options)
{
	// A world takes one game mode, and a client takes none.
	if (AuthorityGameMode || !GameModeClass || NetMode == NM_Client)
	{
		return false;
	}
	AuthorityGameMode = Cast<AGameModeBase>(SpawnActor(GameModeClass));
	if (!AuthorityGameMode)
	{
		return false;
	}
	std::string Error;
	AuthorityGameMode->InitGame(GetName(), Options, Error);
	// InitGame reports a refusal through the text, not through a return value.
	if (!Error.empty())
	{
		UE_LOG(LogTemp, Error, "The game mode refused the map: %s", Error);
		return false;
	}
	return true;
}

void UWorld::BeginPlay()
{
	if (bBegunPlay)
	{
		return;
	}
	// Set before the loop, so that actors spawned from within it find play already begun.
	bBegunPlay = true;
	// Actors spawned by a BeginPlay begin play themselves as they finish spawning.
	for (size_t Index = 0; Index < Actors.size(); ++Index)
	{
		AActor* Actor = Actors[Index];
		if (IsValid(Actor) && !Actor->IsActorBeingDestroyed())
		{
			Actor->DispatchBeginPlay();
		}
	}
}

// First means first in the order of AddController; controllers that are not players or are being
// destroyed are passed over.
APlayerController* UWorld::GetFirstPlayerController() const
{
	for (AController* Controller : Controllers)
	{
		APlayerController* Player = Cast<APlayerController>(Controller);
		if (IsValid(Player) && !Player->IsActorBeingDestroyed())
		{
			return Player;
		}
	}
	return nullptr;
}

void UWorld::AddController(AController* Controller)
{
	// Adding a controller twice keeps one entry and its original place.
	if (Controller && std::find(Controllers.begin(), Controllers.end(), Controller) == Controllers.end())
	{
		Controllers.push_back(Controller);
	}
}

void UWorld::RemoveController(AController* Controller)
{
	std::erase(Controllers, Controller);
}

// The order within a frame matters: clocks, incoming network data, PreTick, actors, timers,
// PostTick, then outgoing network data. Actors thus act on what has just arrived, and what they
// and the timers change is ready for the flush.
void UWorld::Tick(float DeltaSeconds)
{
	if (bIsTearingDown)
	{
		return;
	}
	DeltaTimeSeconds = DeltaSeconds;
	TimeSeconds += DeltaSeconds;
	RealTimeSeconds += DeltaSeconds;
	if (NetDriver)
	{
		NetDriver->TickDispatch(DeltaSeconds);
	}
	for (const auto& Observer : Observers)
	{
		Observer->PreTick(DeltaSeconds);
	}
	// Before play begins the actors rest, while clocks, observers, timers and the network already
	// run.
	if (bBegunPlay)
	{
		// Actors spawned during the tick wait for the next one.
		const size_t Count = Actors.size();
		// The second test covers a list that has become shorter during the tick.
		for (size_t Index = 0; Index < Count && Index < Actors.size(); ++Index)
		{
			AActor* Actor = Actors[Index];
			if (IsValid(Actor))
			{
				Actor->TickActor(DeltaSeconds);
			}
		}
	}
	TimerManager.Tick(DeltaSeconds);
	for (const auto& Observer : Observers)
	{
		Observer->PostTick(DeltaSeconds);
	}
	if (NetDriver)
	{
		NetDriver->TickFlush(DeltaSeconds);
	}
}

// Like the other notifications, this loops over Observers directly, so an observer must not add or
// remove observers while handling it.
void UWorld::NotifyComponentRegistered(UActorComponent* Component)
{
	for (const auto& Observer : Observers)
	{
		Observer->OnComponentRegistered(Component);
	}
}

void UWorld::NotifyComponentUnregistered(UActorComponent* Component)
{
	for (const auto& Observer : Observers)
	{
		Observer->OnComponentUnregistered(Component);
	}
}

void UWorld::NotifyComponentTransformChanged(USceneComponent* Component)
{
	for (const auto& Observer : Observers)
	{
		Observer->OnComponentTransformChanged(Component);
	}
}

void UWorld::NotifyComponentGeometryChanged(UPrimitiveComponent* Component)
{
	for (const auto& Observer : Observers)
	{
		Observer->OnComponentGeometryChanged(Component);
	}
}

void UWorld::NotifyActorDestroyed(AActor* Actor)
{
	if (AController* Controller = Cast<AController>(Actor))
	{
		// Taken out first, so an observer asking for the first player controller no longer gets
		// this one.
		RemoveController(Controller);
	}
	for (const auto& Observer : Observers)
	{
		Observer->OnActorDestroyed(Actor);
	}
}
