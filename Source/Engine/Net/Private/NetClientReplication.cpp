// The client's side of replication: actors spawned, updated and destroyed as the server says,
// references resolved as their actors come and go, remote calls to the owning client.
#include "Net/NetDriver.h"

#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "Net/RemoteFunctions.h"
#include "NetReplicationLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves the reader past a property block without decoding it, so the next record starts at the
// right byte. The layout must match what ReadPropertyBlock reads: a count, then index, size and
// value bytes for each property.
bool SkipPropertyBlock(FNetReader& Reader)
{
	const uint32 Count = Reader.ReadCount(FNetReader::DefaultMaxArrayCount, 2);
	for (uint32 Index = 0; Index < Count && !Reader.IsError(); ++Index)
	{
		Reader.ReadVarUInt();
		const uint64 Size = Reader.ReadVarUInt();
		// Compared as 64-bit numbers before the cast to size_t, so an oversized length cannot be
		// narrowed into one that seems to fit.
		if (Size > Reader.Remaining())
		{
			Reader.SetError("property value past the end");
			break;
		}
		Reader.ReadView(size_t(Size));
	}
	return !Reader.IsError();
}

// Accepts ids from 1 to 0xFFFFFFFF; 0 stands for "no actor". A failure is left in the reader and
// not in OutError, so ClientReceiveReplication words the message from the reader's reason.
bool ReadNetId(FNetReader& Reader, uint32& OutId)
{
	const uint64 Id = Reader.ReadVarUInt();
	if (Reader.IsError() || Id == 0 || Id > 0xFFFFFFFFull)
	{
		Reader.SetError("invalid actor id");
		return false;
	}
	OutId = uint32(Id);
	return true;
}
} // namespace

// Applies the records in the order sent and stops at the first bad one. Records before it stay
// applied; the caller closes the connection when OutError is filled.
bool UGameNetDriver::ClientReceiveReplication(FNetReader& Reader, std::string& OutError)
{
	const uint32 Count = Reader.ReadCount(1u << 20, 2);
	for (uint32 Index = 0; Index < Count && !Reader.IsError() && OutError.empty(); ++Index)
	{
		const uint8 Record = Reader.ReadUInt8();
		bool bOk = false;
		switch (Record)
		{
			case NetMessage::SpawnRecord:
				bOk = ClientSpawn(Reader, OutError);
				break;
			case NetMessage::UpdateRecord:
				bOk = ClientUpdate(Reader, OutError);
				break;
			case NetMessage::DestroyRecord:
				bOk = ClientDestroy(Reader, OutError);
				break;
			case NetMessage::RoleRecord:
				bOk = ClientSetRole(Reader, OutError);
				break;
			case NetMessage::MoveAckRecord:
			{
				const uint64 Sequence = Reader.ReadVarUInt();
				bOk = !Reader.IsError();
				if (bOk)
				{
					// Clamped, not truncated: 0x100000005 would wrap to 5 and acknowledge the
					// wrong move, while clamping gives 0xFFFFFFFF.
					ClientReceiveMoveAck(uint32(std::min<uint64>(Sequence, 0xFFFFFFFFull)));
				}
				break;
			}
			default:
				OutError = Printf("unknown replication record %u", uint32(Record));
				break;
		}
		// Handlers that fail while reading an id return false with no text, so the reason is
		// filled in here.
		if (!bOk && OutError.empty())
		{
			OutError = Printf("malformed replication record %u (%s)", uint32(Record), Reader.GetErrorReason());
		}
		// Checked after each record, because applying one can run game code that closes the
		// connection or detaches the world. With the world gone but the connection still open,
		// unread bytes would make ReceiveMessage report a malformed message.
		if (!ServerConnection || ServerConnection->State >= ENetConnectionState::Closing || !World)
		{
			// A notify or a body left the server; what follows has nowhere to go.
			Reader.ReadView(Reader.Remaining());
			return true;
		}
	}
	if (Reader.IsError() && OutError.empty())
	{
		OutError = Printf("malformed replication message (%s)", Reader.GetErrorReason());
	}
	return OutError.empty();
}

// Works in two passes: first every value is decoded into a staged copy, then all are applied, so a
// block that turns out malformed halfway applies nothing. Changed properties with a handler are
// added to OutNotifies; the caller runs them once the whole block is in place.
bool UGameNetDriver::ReadPropertyBlock(FNetReader& Reader, uint32 NetId, FClientActor& Info,
	std::vector<std::pair<void (*)(UObject*), UObject*>>& OutNotifies, std::string& OutError)
{
	struct FStaged
	{
		uint32 Index = 0;
		std::unique_ptr<FRepStagedValue> Value;
		std::vector<uint8> Bytes;
		std::vector<uint32> Ids;
	};
	const uint32 Count = Reader.ReadCount(uint32(Info.Properties.size()), 2);
	if (Reader.IsError())
	{
		OutError = "malformed property block";
		return false;
	}
	std::vector<FStaged> Staged;
	Staged.reserve(Count);
	for (uint32 Item = 0; Item < Count; ++Item)
	{
		const uint64 Index = Reader.ReadVarUInt();
		const uint64 Size = Reader.ReadVarUInt();
		if (Reader.IsError() || Index >= Info.Properties.size() || Size > Reader.Remaining())
		{
			OutError = "malformed property in a replication record";
			return false;
		}
		// The bytes are consumed before the target is looked at, so skipping a value leaves the
		// reader at the next one.
		const uint8* Bytes = Reader.ReadView(size_t(Size));
		const FRepProperty& Property = Info.Properties[size_t(Index)];
		UObject* Target = Info.Targets[Property.Target].Get();
		// A component can be destroyed locally while its actor lives on; only its values are
		// dropped.
		if (!Target)
		{
			continue;
		}
		FNetReader ValueReader(Bytes, size_t(Size));
		FNetArchive Ar(ValueReader, this);
		std::unique_ptr<FRepStagedValue> Value = Property.Property->Stage(Target, Ar);
		// A value has to use exactly the bytes announced for it; leftovers count as malformed just
		// like a short read.
		if (!Value || Ar.IsError() || !ValueReader.AtEnd())
		{
			OutError = Printf("malformed value of %s", Property.Property->Name);
			return false;
		}
		FStaged Entry;
		Entry.Index = uint32(Index);
		Entry.Value = std::move(Value);
		// Only values that mention objects keep their raw bytes. ReapplyReferences decodes them
		// again when one of those objects appears or goes, and the copy is needed because Bytes
		// points into the message being read.
		if (!Ar.ReadObjectIds.empty())
		{
			Entry.Bytes.assign(Bytes, Bytes + Size);
			Entry.Ids = std::move(Ar.ReadObjectIds);
		}
		Staged.push_back(std::move(Entry));
	}
	// Everything read; now apply it all, and only then run the handlers.
	for (FStaged& Entry : Staged)
	{
		const FRepProperty& Property = Info.Properties[Entry.Index];
		UObject* Target = Info.Targets[Property.Target].Get();
		const bool bChanged = Entry.Value->Apply(Target);
		// The old value's registrations go first. Otherwise an id this property no longer mentions
		// would still list it as a holder.
		ForgetReferences(NetId, Info, Entry.Index);
		if (!Entry.Ids.empty())
		{
			for (const uint32 Id : Entry.Ids)
			{
				ReferenceHolders[Id].insert({NetId, Entry.Index});
			}
			Info.ReferenceValues[Entry.Index] = std::move(Entry.Bytes);
			Info.ReferencedIds[Entry.Index] = std::move(Entry.Ids);
		}
		// ClientExtrapolate counts its time limit from this moment.
		if (NetReplication::IsMovementProperty(*Property.Property))
		{
			Info.LastMovementTime = Time;
		}
		if (bChanged && Property.Property->Notify)
		{
			bool bKnown = false;
			// Properties may share a handler: if three of them change in one block, the handler is
			// queued once for that object.
			for (const auto& Pending : OutNotifies)
			{
				bKnown = bKnown || (Pending.first == Property.Property->Notify && Pending.second == Target);
			}
			if (!bKnown)
			{
				OutNotifies.emplace_back(Property.Property->Notify, Target);
			}
		}
	}
	return true;
}

// Undoes both directions of the bookkeeping for one property: the (holder, index) pairs under each
// id it mentioned, and the ids and raw bytes kept in Info. A property that mentioned no object has
// no entry and returns at once.
void UGameNetDriver::ForgetReferences(uint32 HolderId, FClientActor& Info, uint32 Index)
{
	const auto Ids = Info.ReferencedIds.find(Index);
	if (Ids == Info.ReferencedIds.end())
	{
		return;
	}
	for (const uint32 Id : Ids->second)
	{
		const auto Holders = ReferenceHolders.find(Id);
		// The same id may be listed twice, as in an array naming one actor two times. The first
		// round can erase the whole set, and the second then finds nothing.
		if (Holders != ReferenceHolders.end())
		{
			Holders->second.erase({HolderId, Index});
			if (Holders->second.empty())
			{
				ReferenceHolders.erase(Holders);
			}
		}
	}
	Info.ReferencedIds.erase(Ids);
	Info.ReferenceValues.erase(Index);
}

// Decodes again every kept value that mentions this id. ClientSpawn calls it so that the
// references resolve, ClientDestroy so that they turn null; the kept bytes stay for the next time.
void UGameNetDriver::ReapplyReferences(uint32 ReferencedId)
{
	const auto Found = ReferenceHolders.find(ReferencedId);
	if (Found == ReferenceHolders.end())
	{
		return;
	}
	// Iterates over a copy, since a handler called below can run code that changes
	// ReferenceHolders.
	const std::set<std::pair<uint32, uint32>> Holders = Found->second;
	for (const auto& [HolderId, Index] : Holders)
	{
		const auto Holder = ClientActors.find(HolderId);
		if (Holder == ClientActors.end())
		{
			continue;
		}
		FClientActor& Info = Holder->second;
		const auto Bytes = Info.ReferenceValues.find(Index);
		if (Bytes == Info.ReferenceValues.end())
		{
			continue;
		}
		const FRepProperty& Property = Info.Properties[Index];
		UObject* Target = Info.Targets[Property.Target].Get();
		if (!Target)
		{
			continue;
		}
		FNetReader ValueReader(Bytes->second);
		FNetArchive Ar(ValueReader, this);
		std::unique_ptr<FRepStagedValue> Value = Property.Property->Stage(Target, Ar);
		// These bytes passed the full check when they arrived, so a failure now skips the one
		// value and does not close the connection.
		if (!Value || Ar.IsError())
		{
			continue;
		}
		// Here each handler runs right after its own value, before the remaining holders are
		// updated.
		if (Value->Apply(Target) && Property.Property->Notify)
		{
			Property.Property->Notify(Target);
		}
	}
}

// Reads the whole header before creating anything, then spawns the actor deferred, applies its
// first property block, finishes the spawn, runs the handlers and last resolves references others
// hold to it. Values are in place before the actor's own start-up code can look at them.
bool UGameNetDriver::ClientSpawn(FNetReader& Reader, std::string& OutError)
{
	uint32 NetId = 0;
	// The result can be ignored: a bad id leaves the reader in error, which is tested after the
	// header.
	ReadNetId(Reader, NetId);
	const std::string ClassName = Reader.ReadString(256);
	const uint8 Role = Reader.ReadUInt8();
	const FVector Location = NetReplication::ReadLocation(Reader, 100.0);
	const FRotator Rotation = NetReplication::ReadRotation(Reader);
	const uint32 ComponentCount = Reader.ReadCount(256, 1);
	std::vector<std::string> ComponentNames;
	for (uint32 Index = 0; Index < ComponentCount && !Reader.IsError(); ++Index)
	{
		ComponentNames.push_back(Reader.ReadString(256));
	}
	if (Reader.IsError() || Role > 1)
	{
		OutError = "malformed spawn record";
		return false;
	}
	if (ClientActors.count(NetId))
	{
		OutError = Printf("a second spawn of actor %u", NetId);
		return false;
	}
	UClass* Class = UClass::FindClass(ClassName);
	// The name comes from the wire, so it must lead to an actor class that can be instantiated.
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || !Class->CanCreate())
	{
		OutError = Printf("a spawn of the unknown class %s", ClassName.substr(0, 64));
		return false;
	}
	FActorSpawnParameters Parameters;
	Parameters.bDeferConstruction = true;
	// The server has already placed the actor; a local overlap must not keep it from appearing.
	Parameters.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	AActor* Actor = World->SpawnActor(Class, FTransform(Rotation, Location), Parameters);
	if (!Actor)
	{
		OutError = Printf("%s could not be spawned", ClassName);
		return false;
	}
	Actor->SetRole(Role ? ROLE_AutonomousProxy : ROLE_SimulatedProxy);
	Actor->SetRemoteRole(ROLE_Authority);

	// Builds the table that gives wire indices their meaning: the actor's properties first, then
	// those of each component in the order the record names them. With 5 actor properties and a
	// component with 3, indices 0 to 4 belong to target 0 and 5 to 7 to target 1. The sender has
	// to number them the same way.
	FClientActor Info;
	Info.Actor = Actor;
	Info.Targets.push_back(Actor);
	for (const FLifetimeProperty& Property : NetReplication::GetProperties(Actor))
	{
		Info.Properties.push_back(FRepProperty{&Property, 0});
	}
	for (const std::string& Name : ComponentNames)
	{
		UActorComponent* Found = nullptr;
		for (UActorComponent* Component : Actor->GetComponents())
		{
			if (Component->GetName() == Name && Component->GetIsReplicated())
			{
				Found = Component;
				break;
			}
		}
		if (!Found)
		{
			// The actor is not in ClientActors yet, so destroying it is all there is to undo.
			Actor->Destroy();
			OutError = Printf("%s has no replicated component %s", ClassName, Name.substr(0, 64));
			return false;
		}
		const uint16 Target = uint16(Info.Targets.size());
		Info.Targets.push_back(Found);
		for (const FLifetimeProperty& Property : NetReplication::GetProperties(Found))
		{
			Info.Properties.push_back(FRepProperty{&Property, Target});
		}
	}
	// Stored before its properties are read, so that a value referring to the actor itself already
	// resolves through GetObjectFromNetId.
	FClientActor& Stored = ClientActors[NetId] = std::move(Info);
	ClientNetIdOf[Actor] = NetId;
	std::vector<std::pair<void (*)(UObject*), UObject*>> Notifies;
	if (!ReadPropertyBlock(Reader, NetId, Stored, Notifies, OutError))
	{
		for (uint32 Index = 0; Index < Stored.Properties.size(); ++Index)
		{
			ForgetReferences(NetId, Stored, Index);
		}
		ClientActors.erase(NetId);
		Actor->Destroy();
		return false;
	}

	// Characters here move as the server says, or (our own) as the driver steps them.
	if (ACharacter* Character = Cast<ACharacter>(Actor))
	{
		if (UCharacterMovementComponent* Movement = Character->GetCharacterMovement())
		{
			Movement->SetComponentTickEnabled(false);
		}
		// ClientExtrapolate moves only characters marked here; ClientSetRole updates the mark when
		// the role changes.
		Stored.bSimulatedCharacter = Role == 0;
	}
	APlayerController* PlayerController = Cast<APlayerController>(Actor);
	// An autonomous player controller is this machine's own. It is tied to the local player before
	// the spawn finishes, and IsOwnedByLocalPlayer later finds the player through this link.
	if (PlayerController && Role == 1 && GameInstance)
	{
		ULocalPlayer* Local = GameInstance->GetFirstGamePlayer();
		if (!Local)
		{
			Local = GameInstance->CreateLocalPlayer();
		}
		PlayerController->Player = Local;
		Local->PlayerController = PlayerController;
	}
	Actor->FinishSpawning(Actor->GetActorTransform());
	if (AGameStateBase* GameState = Cast<AGameStateBase>(Actor))
	{
		World->SetGameState(GameState);
		// Gives a new game state the current estimate at once, without waiting for the next pong.
		if (bHasServerTime)
		{
			GameState->SetServerWorldTimeSeconds(World->GetTimeSeconds() + ServerTimeOffset);
		}
	}
	for (const auto& [Notify, Target] : Notifies)
	{
		// An earlier handler in the list may have destroyed this target.
		if (IsValid(Target))
		{
			Notify(Target);
		}
	}
	// Values that arrived earlier and named this id as yet unknown can be resolved now.
	ReapplyReferences(NetId);
	return true;
}

// Applies a property block to an actor spawned earlier. An id that was not spawned, or was already
// destroyed by the server, is an error, as records are handled in order.
bool UGameNetDriver::ClientUpdate(FNetReader& Reader, std::string& OutError)
{
	uint32 NetId = 0;
	if (!ReadNetId(Reader, NetId))
	{
		return false;
	}
	const auto Found = ClientActors.find(NetId);
	if (Found == ClientActors.end())
	{
		OutError = Printf("an update of the unknown actor %u", NetId);
		return false;
	}
	if (!Found->second.Actor.Get())
	{
		// Destroyed here by local code; the server's word for it goes nowhere.
		return SkipPropertyBlock(Reader);
	}
	std::vector<std::pair<void (*)(UObject*), UObject*>> Notifies;
	if (!ReadPropertyBlock(Reader, NetId, Found->second, Notifies, OutError))
	{
		return false;
	}
	for (const auto& [Notify, Target] : Notifies)
	{
		if (IsValid(Target))
		{
			Notify(Target);
		}
	}
	return true;
}

// Forgets the actor and destroys it locally. What it referred to is forgotten too, but references
// others hold to it stay registered so that a later spawn under this id restores them.
bool UGameNetDriver::ClientDestroy(FNetReader& Reader, std::string& OutError)
{
	uint32 NetId = 0;
	if (!ReadNetId(Reader, NetId))
	{
		return false;
	}
	const auto Found = ClientActors.find(NetId);
	if (Found == ClientActors.end())
	{
		OutError = Printf("a destroy of the unknown actor %u", NetId);
		return false;
	}
	// Taken out of the map before anything else runs, so GetObjectFromNetId already gives null for
	// this id while the actor is destroyed and the references are reapplied.
	FClientActor Info = std::move(Found->second);
	ClientActors.erase(Found);
	for (uint32 Index = 0; Index < Info.Properties.size(); ++Index)
	{
		ForgetReferences(NetId, Info, Index);
	}
	if (AActor* Actor = Info.Actor.Get())
	{
		ClientNetIdOf.erase(Actor);
		ULocalPlayer* Local = GameInstance ? GameInstance->GetFirstGamePlayer() : nullptr;
		if (Local && Local->PlayerController == Actor)
		{
			Local->PlayerController = nullptr;
		}
		Actor->Destroy();
	}
	// Whatever pointed at it now reads null, and resolves again if it comes back.
	ReapplyReferences(NetId);
	return true;
}

bool UGameNetDriver::ClientSetRole(FNetReader& Reader, std::string& OutError)
{
	uint32 NetId = 0;
	if (!ReadNetId(Reader, NetId))
	{
		return false;
	}
	const uint8 Role = Reader.ReadUInt8();
	const auto Found = ClientActors.find(NetId);
	if (Reader.IsError() || Role > 1 || Found == ClientActors.end())
	{
		OutError = "malformed role record";
		return false;
	}
	// The actor may have been destroyed locally; the record is then accepted without effect.
	if (AActor* Actor = Found->second.Actor.Get())
	{
		Actor->SetRole(Role ? ROLE_AutonomousProxy : ROLE_SimulatedProxy);
		Found->second.bSimulatedCharacter = Role == 0 && Actor->IsA(ACharacter::StaticClass());
	}
	return true;
}

// Runs a client function the server called on one of its actors. A call that cannot be delivered
// is dropped with its bytes consumed, because ReceiveMessage treats unread bytes as malformed.
void UGameNetDriver::ClientReceiveRemoteCall(FNetReader& Reader, std::string& OutError)
{
	uint32 NetId = 0;
	ReadNetId(Reader, NetId);
	const std::string Name = Reader.ReadString(NetMessage::MaxFunctionNameBytes);
	if (Reader.IsError())
	{
		return;
	}
	const auto Found = ClientActors.find(NetId);
	AActor* Actor = Found != ClientActors.end() ? Found->second.Actor.Get() : nullptr;
	if (!Actor || Actor->IsActorBeingDestroyed())
	{
		Reader.ReadView(Reader.Remaining());
		return;
	}
	const FRemoteFunction* Function = GetRemoteFunctionList(Actor).Find(Name);
	if (!Function || Function->Kind != ERemoteFunctionKind::Client)
	{
		UE_LOG(LogNet, Warning, "Net: the server called %s, which is no client function of %s; dropped",
			QuoteForLog(Name), Actor->GetClass()->GetName());
		Reader.ReadView(Reader.Remaining());
		return;
	}
	// The arguments are read straight from the message, so any bytes left after them are noticed
	// by ReceiveMessage.
	FNetArchive Ar(Reader, this);
	if (!Function->Invoke(Actor, Ar))
	{
		OutError = Printf("malformed arguments of %s", Name);
	}
}

// Keeps ServerTimeOffset, the server's world time minus ours. With an offset of 10.0, a
// measurement of 10.5 moves it to 10.1, while one of 12.0 replaces it outright.
void UGameNetDriver::ClientApplyServerTime(double ServerWorldTime)
{
	if (!World)
	{
		return;
	}
	const double Offset = ServerWorldTime - World->GetTimeSeconds();
	// Small steps follow the measurement smoothly; a large one (a stall) is taken at once.
	if (!bHasServerTime || std::abs(Offset - ServerTimeOffset) > 1.0)
	{
		ServerTimeOffset = Offset;
	}
	else
	{
		ServerTimeOffset += (Offset - ServerTimeOffset) * 0.2;
	}
	bHasServerTime = true;
	if (AGameStateBase* GameState = World->GetGameState())
	{
		GameState->SetServerWorldTimeSeconds(World->GetTimeSeconds() + ServerTimeOffset);
	}
}

// Carries other players' characters on along their velocity between updates. It stops 0.25 s after
// the last movement data: with data from time 10.0, a character still moves at 10.2 and stands at
// 10.3. A negative LastMovementTime means there is nothing to go on.
void UGameNetDriver::ClientExtrapolate(float DeltaSeconds)
{
	for (auto& [Id, Info] : ClientActors)
	{
		if (!Info.bSimulatedCharacter || Info.LastMovementTime < 0.0 || Time - Info.LastMovementTime > 0.25)
		{
			continue;
		}
		ACharacter* Character = Cast<ACharacter>(Info.Actor.Get());
		UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
		if (Movement && !Movement->Velocity.IsNearlyZero())
		{
			Character->SetActorLocation(Character->GetActorLocation() + Movement->Velocity * double(DeltaSeconds));
		}
	}
}

// Drops only the bookkeeping; the actors themselves are left to their world.
void UGameNetDriver::ClearClientActors()
{
	ClientActors.clear();
	ClientNetIdOf.clear();
	ReferenceHolders.clear();
	bHasServerTime = false;
}

// Completes the join once the map is loaded; it does nothing unless the server has sent its
// welcome and no world was set since. InWorld must not be null. The world is fully attached before
// the Join is queued, since the server answers it with game messages.
void UGameNetDriver::SetClientWorld(UWorld* InWorld)
{
	if (bServer || !ServerConnection || ServerConnection->State != ENetConnectionState::Welcomed)
	{
		return;
	}
	World = InWorld;
	ClearClientActors();
	World->SetNetDriver(this);
	Hook = std::make_shared<FWorldHook>();
	Hook->Driver = this;
	Hook->World = World;
	World->AddObserver(Hook);
	// Server time now is the welcome's time, plus half a round trip, plus the local time since.
	// For example 100 + 0.05 + 5, less a local world time of 2, gives an offset of 103.05.
	ServerTimeOffset = WelcomeServerTime + ServerConnection->RoundTripSeconds * 0.5 + (Time - WelcomeLocalTime) -
		World->GetTimeSeconds();
	bHasServerTime = true;
	FNetWriter Join;
	Join.WriteUInt8(NetMessage::Join);
	ServerConnection->QueueMessage(Join.GetBytes());
	ServerConnection->State = ENetConnectionState::Joined;
}

// Another driver may have taken over the world by now, so its pointer is cleared only if it is
// ours. With World null, the hook ignores late events from the old world.
void UGameNetDriver::DetachClientWorld()
{
	if (World && World->GetNetDriver() == this)
	{
		World->SetNetDriver(nullptr);
	}
	World = nullptr;
	Hook.reset();
	ClearClientActors();
}
