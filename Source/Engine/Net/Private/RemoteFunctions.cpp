/*
 * Decides where a remote function of an actor runs and hands the outgoing ones to the net driver.
 * Each class's functions are gathered once into a cached list, a call is looked up there by name,
 * RouteRemoteCall picks local, remote or neither from the net mode and the actor's ownership, and
 * SendRemoteCall passes a remote call's message to the driver of the chosen connection.
 */
#include "Net/RemoteFunctions.h"

#include "Core/Log.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Net/NetDriver.h"

#include <unordered_map>

void FRemoteFunctionList::Add(const char* Name, ERemoteFunctionKind Kind, bool (*Invoke)(AActor*, FNetArchive&))
{
	for (FRemoteFunction& Function : Functions)
	{
		if (Function.Name == Name)
		{
			// A subclass that lists a function again replaces its parent's entry.
			Function.Kind = Kind;
			Function.Invoke = Invoke;
			return;
		}
	}
	Functions.push_back(FRemoteFunction{Name, Kind, Invoke});
}

// The pointer refers into the list's own storage, so a later Add may invalidate it. Lists in the
// class cache are complete before they are stored.
const FRemoteFunction* FRemoteFunctionList::Find(std::string_view Name) const
{
	for (const FRemoteFunction& Function : Functions)
	{
		if (Function.Name == Name)
		{
			return &Function;
		}
	}
	return nullptr;
}

// The first actor seen of a class fills the list for all later ones, so GetRemoteFunctions must
// depend on the class and not on the state of one actor. References stay valid as the cache grows,
// because unordered_map does not move its elements.
const FRemoteFunctionList& GetRemoteFunctionList(const AActor* Actor)
{
	static std::unordered_map<const UClass*, FRemoteFunctionList> Cache;
	const UClass* Class = Actor->GetClass();
	const auto Found = Cache.find(Class);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	FRemoteFunctionList List;
	Actor->GetRemoteFunctions(List);
	return Cache.emplace(Class, std::move(List)).first->second;
}

// Callers must handle null: an invalid actor gives it silently, an unlisted name with an error in
// the log.
const FRemoteFunction* FindRemoteFunction(const AActor* Actor, const char* Name)
{
	if (!IsValid(Actor))
	{
		return nullptr;
	}
	const FRemoteFunction* Function = GetRemoteFunctionList(Actor).Find(Name);
	if (!Function)
	{
		UE_LOG(LogNet, Error, "Net: %s is not a remote function of %s (list it in GetRemoteFunctions)", Name,
			Actor->GetClass()->GetName());
	}
	return Function;
}

static APlayerController* GetOwningPlayerController(const AActor* Actor)
{
	const AActor* Walk = Actor;
	// Looks at 32 actors at most, the given one included, so a loop in the owner chain ends with
	// no player found.
	for (int32 Guard = 0; Walk && Guard < 32; ++Guard)
	{
		if (const APlayerController* Player = Cast<APlayerController>(Walk))
		{
			return const_cast<APlayerController*>(Player);
		}
		Walk = Walk->GetOwner();
	}
	return nullptr;
}

// A target returned with its default route means the call is dropped. That covers actors being
// destroyed, missing or unjoined connections and actors without a suitable owner.
FRemoteCallTarget RouteRemoteCall(AActor* Actor, const FRemoteFunction& Function)
{
	FRemoteCallTarget Target;
	if (!IsValid(Actor) || Actor->IsActorBeingDestroyed())
	{
		return Target;
	}
	UWorld* World = Actor->GetWorld();
	const ENetMode Mode = World ? World->GetNetMode() : NM_Standalone;
	UGameNetDriver* Driver = World ? Cast<UGameNetDriver>(World->GetNetDriver()) : nullptr;
	if (Function.Kind == ERemoteFunctionKind::Server)
	{
		// The caller already is the server, or the actor exists with authority on this client
		// alone, so there is nobody to ask and the function runs here.
		if (Mode != NM_Client || Actor->HasAuthority())
		{
			Target.Route = ERemoteCallRoute::Local;
			return Target;
		}
		UGameNetConnection* Connection = Driver ? Driver->GetServerConnection() : nullptr;
		if (!Connection || Connection->GetState() != ENetConnectionState::Joined)
		{
			UE_LOG(LogNet, Log, "Net: %s of %s is not sent: not connected", Function.Name, Actor->GetName());
			return Target;
		}
		// A client may call the server only through actors its own player owns; a pawn of another
		// player, for instance, is refused here.
		if (!Driver->IsOwnedByLocalPlayer(Actor))
		{
			UE_LOG(LogNet, Warning, "Net: %s of %s is not sent: this client does not own the actor", Function.Name,
				Actor->GetName());
			return Target;
		}
		Target.Route = ERemoteCallRoute::Remote;
		Target.Connection = Connection;
		Target.ObjectMap = Driver;
		return Target;
	}
	if (Mode == NM_Standalone)
	{
		Target.Route = ERemoteCallRoute::Local;
		return Target;
	}
	if (Mode == NM_Client)
	{
		// A client never forwards a client function: it runs here for the local player's actors
		// and is dropped for others.
		if (Actor->HasAuthority() || (Driver && Driver->IsOwnedByLocalPlayer(Actor)))
		{
			Target.Route = ERemoteCallRoute::Local;
		}
		return Target;
	}
	// From here on this is a server, which must find the one player the call is meant for.
	APlayerController* Player = GetOwningPlayerController(Actor);
	if (!Player)
	{
		UE_LOG(LogNet, Log, "Net: %s of %s is not sent: no player owns the actor", Function.Name, Actor->GetName());
		return Target;
	}
	// The host's own player has no connection, so its call runs directly.
	if (Cast<ULocalPlayer>(Player->Player))
	{
		Target.Route = ERemoteCallRoute::Local;
		return Target;
	}
	// The owning connection is that of the player found above (the driver's own only).
	UGameNetConnection* Owner = Driver ? Cast<UGameNetConnection>(Player->Player) : nullptr;
	UGameNetConnection* Connection = Owner && Owner->GetDriver() == Driver ? Owner : nullptr;
	if (Connection && Connection->GetState() == ENetConnectionState::Joined)
	{
		Target.Route = ERemoteCallRoute::Remote;
		Target.Connection = Connection;
		Target.ObjectMap = Driver;
	}
	return Target;
}

void SendRemoteCall(
	const FRemoteCallTarget& Target, AActor* Actor, const FRemoteFunction& Function, std::vector<uint8>&& Message)
{
	// Local and dropped targets carry no connection and end here, as does one whose connection no
	// longer has a driver. The message is then discarded.
	if (!Target.Connection || !Target.Connection->GetDriver())
	{
		return;
	}
	Target.Connection->GetDriver()->SendRemoteCall(Target.Connection, Actor, Function.Name, std::move(Message),
		RemoteCallHeaderRoom(Function), Function.Kind == ERemoteFunctionKind::Server);
}
