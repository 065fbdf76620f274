// The server's side of replication: which actors a connection has, what changed since it last
// heard of them, and the records that tell it.
#include "Net/NetDriver.h"

#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "NetReplicationLayout.h"

#include "Core/ParallelFor.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint8 OwnerBit = 1;
constexpr size_t MaxBatchBytes = 256 * 1024;
constexpr uint8 AutonomousBit = 2;

// Calls Visit(Word) for every word index whose bit is set in Words, in increasing order.
template <typename FVisit>
void ForEachWord(const std::vector<uint64>& Words, FVisit&& Visit)
{
	for (size_t Group = 0; Group < Words.size(); ++Group)
	{
		for (uint64 Bits = Words[Group]; Bits != 0; Bits &= Bits - 1)
		{
			Visit(Group * 64 + size_t(__builtin_ctzll(Bits)));
		}
	}
}

bool IsConditionActive(ELifetimeCondition Condition, uint8 Mask, bool bInitial)
{
	switch (Condition)
	{
		case COND_None:
			return true;
		case COND_InitialOnly:
			return bInitial;
		case COND_OwnerOnly:
			return (Mask & OwnerBit) != 0;
		case COND_SkipOwner:
			return (Mask & OwnerBit) == 0;
		case COND_SimulatedOnly:
			return (Mask & AutonomousBit) == 0;
		case COND_AutonomousOnly:
			return (Mask & AutonomousBit) != 0;
		default:
			return false;
	}
}

bool IsEligible(const AActor* Actor)
{
	return IsValid(Actor) && Actor->bReplicates && Actor->IsSpawnFinished() && !Actor->IsActorBeingDestroyed();
}
} // namespace

uint32 UGameNetDriver::RegisterActor(AActor* Actor)
{
	uint32 Slot = 0;
	if (!FreeSlots.empty())
	{
		Slot = FreeSlots.back();
		FreeSlots.pop_back();
	}
	else
	{
		Slot = uint32(Slots.size());
		Slots.emplace_back();
	}
	FServerActor& Info = Slots[Slot];
	Info = FServerActor();
	Info.Actor = Actor;
	Info.ActorKey = Actor;
	Info.bIsCharacter = Actor->IsA<ACharacter>();
	Info.bIsPlayerController = Actor->IsA<APlayerController>();
	Info.NetId = NextNetId++;
	if (NextNetId == 0)
	{
		NextNetId = 1;
	}
	Info.Targets.push_back(Actor);
	for (const FLifetimeProperty& Property : NetReplication::GetProperties(Actor))
	{
		Info.Properties.push_back(FRepProperty{&Property, 0});
	}
	for (UActorComponent* Component : Actor->GetComponents())
	{
		// Only components that every machine knows by the same name can be matched up.
		if (!IsValid(Component) || !Component->GetIsReplicated() || !Component->IsNameStableForNetworking())
		{
			continue;
		}
		const std::vector<FLifetimeProperty>& Properties = NetReplication::GetProperties(Component);
		if (Properties.empty() || Info.Targets.size() >= 0xFFFF)
		{
			continue;
		}
		const uint16 Target = uint16(Info.Targets.size());
		Info.Targets.push_back(Component);
		Info.ComponentNames.push_back(Component->GetName());
		for (const FLifetimeProperty& Property : Properties)
		{
			Info.Properties.push_back(FRepProperty{&Property, Target});
		}
	}
	Info.ChangedAt.assign(Info.Properties.size(), 0);
	Info.UpdateInterval = 1.0 / std::max(double(Actor->NetUpdateFrequency), 0.01);
	SlotOfActor[Actor] = Slot;
	SlotOfNetId[Info.NetId] = Slot;
	return Slot;
}

void UGameNetDriver::UnregisterSlot(uint32 Slot, bool bDestroyOnClients)
{
	FServerActor& Info = Slots[Slot];
	if (Info.NetId == 0)
	{
		return;
	}
	for (UGameNetConnection* Connection : ClientConnections)
	{
		if (Connection->Channels[Slot].bOpen)
		{
			if (bDestroyOnClients && Connection->State == ENetConnectionState::Joined)
			{
				Connection->PendingBatch.WriteUInt8(NetMessage::DestroyRecord);
				Connection->PendingBatch.WriteVarUInt(Info.NetId);
				++Connection->PendingRecords;
			}
			Connection->Channels.Remove(Slot);
		}
	}
	SlotOfActor.erase(Info.ActorKey);
	SlotOfNetId.erase(Info.NetId);
	Info = FServerActor();
	FreeSlots.push_back(Slot);
}

void UGameNetDriver::OnWorldActorDestroyed(AActor* Actor)
{
	if (!bServer)
	{
		ClientNetIdOf.erase(Actor);
		return;
	}
	const auto Found = SlotOfActor.find(Actor);
	if (Found != SlotOfActor.end())
	{
		UnregisterSlot(Found->second, true);
	}
	// A player controller that goes takes its connection with it, with the reason it was given.
	if (APlayerController* PlayerController = Cast<APlayerController>(Actor))
	{
		UGameNetConnection* Connection = Cast<UGameNetConnection>(PlayerController->Player);
		if (Connection && Connection->Driver == this && Connection->State < ENetConnectionState::Closing)
		{
			Connection->Close(PlayerController->LastKickReason.empty()
					? std::string("The server closed the connection.")
					: PlayerController->LastKickReason);
		}
	}
}

void UGameNetDriver::RegisterNewActors()
{
	// Now and then the whole world, for actors that started replicating after their spawn.
	if (PassCounter % 32 == 1)
	{
		SpawnedActors.clear();
		for (AActor* Actor : World->GetActors())
		{
			if (IsEligible(Actor) && !SlotOfActor.count(Actor))
			{
				RegisterActor(Actor);
			}
		}
		return;
	}
	size_t Kept = 0;
	for (size_t Index = 0; Index < SpawnedActors.size(); ++Index)
	{
		AActor* Actor = SpawnedActors[Index].Get();
		if (!Actor || Actor->IsActorBeingDestroyed())
		{
			continue;
		}
		if (!Actor->IsSpawnFinished())
		{
			// A deferred spawn: looked at again next pass.
			SpawnedActors[Kept++] = Actor;
			continue;
		}
		if (IsEligible(Actor) && !SlotOfActor.count(Actor))
		{
			RegisterActor(Actor);
		}
	}
	SpawnedActors.resize(Kept);
}

uint32 UGameNetDriver::WriteProperties(FNetWriter& Writer, const FServerActor& Info, uint8 Mask, bool bInitial,
	uint32 SinceVersion, std::vector<uint32>& Selected)
{
	Selected.clear();
	for (uint32 Index = 0; Index < Info.Properties.size(); ++Index)
	{
		const ELifetimeCondition Condition = Info.Properties[Index].Property->Condition;
		if (!IsConditionActive(Condition, Mask, bInitial) || (!bInitial && Condition == COND_InitialOnly))
		{
			continue;
		}
		if (SinceVersion != 0 && Info.ChangedAt[Index] <= SinceVersion)
		{
			continue;
		}
		// An empty value (movement of an actor that does not replicate it) says nothing.
		if (Info.Offsets[Index + 1] == Info.Offsets[Index])
		{
			continue;
		}
		Selected.push_back(Index);
	}
	Writer.WriteVarUInt(Selected.size());
	for (const uint32 Index : Selected)
	{
		const uint32 Size = Info.Offsets[Index + 1] - Info.Offsets[Index];
		Writer.WriteVarUInt(Index);
		Writer.WriteVarUInt(Size);
		Writer.WriteBytes(Info.Values.data() + Info.Offsets[Index], Size);
	}
	return uint32(Selected.size());
}

void UGameNetDriver::OpenChannel(UGameNetConnection* Connection, FServerActor& Info, uint32 Slot, uint8 Mask,
	FNetWriter& Writer, FPassWorker& Worker)
{
	// Opens are few after a join: the actor and its values are read by one thread at a time.
	std::unique_lock<std::mutex> Lock(ActorMutexOf(Slot), std::defer_lock);
	if (bParallelPass)
	{
		Lock.lock();
	}
	AActor* Actor = Info.Actor.Get();
	if (Info.ComparedInPass != PassCounter || !Info.bHasValues)
	{
		CompareActor(Info, Worker.Compare);
	}
	Writer.WriteUInt8(NetMessage::SpawnRecord);
	Writer.WriteVarUInt(Info.NetId);
	Writer.WriteString(Actor->GetClass()->GetName());
	Writer.WriteUInt8((Mask & AutonomousBit) ? 1 : 0);
	NetReplication::WriteLocation(Writer, Actor->GetActorLocation(), 100.0);
	NetReplication::WriteRotation(Writer, Actor->GetActorRotation());
	Writer.WriteVarUInt(Info.ComponentNames.size());
	for (const std::string& Name : Info.ComponentNames)
	{
		Writer.WriteString(Name);
	}
	WriteProperties(Writer, Info, Mask, true, 0, Worker.Selected);
	UGameNetConnection::FActorChannel& Channel = Connection->Channels.Add(Slot);
	Channel.bOpen = true;
	std::vector<uint64>& MaybeOpen = Connection->MaybeOpenSlots;
	if (MaybeOpen.size() <= Slot / 64)
	{
		MaybeOpen.resize(Slot / 64 + 1, 0);
		Connection->MaybeOpenWords.resize(Slot / 64 / 64 + 1, 0);
	}
	MaybeOpen[Slot / 64] |= uint64(1) << (Slot % 64);
	Connection->MaybeOpenWords[Slot / 64 / 64] |= uint64(1) << (Slot / 64 % 64);
	Channel.SentMask = Mask;
	Channel.SentVersion = Info.Version;
	Channel.LastRelevantTime = Time;
}

void UGameNetDriver::OpenChannelNow(UGameNetConnection* Connection, AActor* Actor)
{
	const auto Found = SlotOfActor.find(Actor);
	if (Found == SlotOfActor.end())
	{
		return;
	}
	if (Connection->Channels.size() < Slots.size())
	{
		Connection->Channels.resize(Slots.size());
	}
	const UGameNetConnection* Owner = GetOwningConnection(Actor);
	uint8 Mask = Owner == Connection ? OwnerBit : 0;
	if (Owner == Connection && Actor->GetRemoteRole() == ROLE_AutonomousProxy)
	{
		Mask |= AutonomousBit;
	}
	if (PassWorkers.empty())
	{
		PassWorkers.resize(1);
	}
	OpenChannel(Connection, Slots[Found->second], Found->second, Mask, Connection->PendingBatch, PassWorkers[0]);
	++Connection->PendingRecords;
}

void UGameNetDriver::UpdateMovementOwnership(FServerActor& Info, AActor* Actor, const UGameNetConnection* Owner)
{
	ACharacter* Character = Cast<ACharacter>(Actor);
	UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
	if (!Movement)
	{
		return;
	}
	// A character that a remote player drives moves only by that player's moves.
	const bool bRemote = Owner && Actor->GetRemoteRole() == ROLE_AutonomousProxy;
	if (bRemote && !Info.bTookOverMovement && Movement->IsComponentTickEnabled())
	{
		Movement->SetComponentTickEnabled(false);
		Info.bTookOverMovement = true;
	}
	else if (!bRemote && Info.bTookOverMovement)
	{
		Movement->SetComponentTickEnabled(true);
		Info.bTookOverMovement = false;
	}
}

void UGameNetDriver::ServerReplicate()
{
	++PassCounter;
	RegisterNewActors();

	// Per actor, once: is it still replicated, who owns it, is it due, where is it. In runs of
	// slots on the threads when there are many connections, each into a list of its own; what
	// reaches beyond the actor is left for this thread, in slot order (see GatherPassActors).
	const int32 Threads = ReplicationThreads(ClientConnections.size());
	const uint32 SlotCount = uint32(Slots.size());
	const uint32 Runs = Threads > 1 ? uint32(Threads) * 4 : 1;
	if (PassRuns.size() < Runs)
	{
		PassRuns.resize(Runs);
	}
	ParallelFor(int32(Runs), Threads,
		[this, Runs, SlotCount](int32 Run, int32)
		{
			GatherPassActors(PassRuns[size_t(Run)], uint32(uint64(SlotCount) * uint32(Run) / Runs),
				uint32(uint64(SlotCount) * uint32(Run + 1) / Runs));
		});
	// What reaches beyond an actor, in slot order; then the runs' lists joined, on the threads.
	size_t PassCount = 0;
	size_t DueCount = 0;
	for (uint32 Run = 0; Run < Runs; ++Run)
	{
		FGatheredRun& Gathered = PassRuns[Run];
		for (const FGatheredRun::FLeft& Left : Gathered.Left)
		{
			if (Left.Kept == NoPassActor)
			{
				UnregisterSlot(Left.Slot, true);
				continue;
			}
			FPassActor& Pass = Gathered.Kept[Left.Kept];
			FServerActor& Info = *Pass.Info;
			AActor* Actor = Info.Actor.Get();
			if (Info.bIsCharacter)
			{
				UpdateMovementOwnership(Info, Actor, Pass.Owner);
			}
			if (Left.bHangs)
			{
				Pass.Location = Actor->GetActorLocation();
			}
		}
		Gathered.PassOffset = PassCount;
		Gathered.DueOffset = DueCount;
		PassCount += Gathered.Kept.size();
		DueCount += Gathered.Due.size();
	}
	if (Runs == 1)
	{
		PassActors.swap(PassRuns[0].Kept);
		DueActors.swap(PassRuns[0].Due);
	}
	else
	{
		PassActors.resize(PassCount);
		DueActors.resize(DueCount);
		ParallelFor(int32(Runs), Threads,
			[this](int32 Run, int32)
			{
				const FGatheredRun& Gathered = PassRuns[size_t(Run)];
				std::copy(
					Gathered.Kept.begin(), Gathered.Kept.end(), PassActors.begin() + ptrdiff_t(Gathered.PassOffset));
				FDueActor* Due = DueActors.data() + Gathered.DueOffset;
				for (const FDueActor& Item : Gathered.Due)
				{
					*Due = Item;
					Due->PassIndex += uint32(Gathered.PassOffset);
					++Due;
				}
			});
	}
	// The due ones compared, on several threads when there are many connections: each actor's
	// own values, with scratch of each thread's own. Every place was read above, which keeps the
	// transforms the comparisons read as they are. The grid needs nothing that they change (the
	// slots that they may register are not in the pass): it and the slot index are built
	// meanwhile, as the first two items.
	if (PassWorkers.size() < size_t(Threads))
	{
		PassWorkers.resize(size_t(Threads));
	}
	const int32 GridItems = Settings.bUseRelevancyGrid ? 2 : 0;
	const size_t PassSlots = Slots.size();
	const size_t DueRuns = (DueActors.size() + DueRun - 1) / DueRun;
	bParallelPass = Threads > 1;
	ParallelFor(int32(DueRuns) + GridItems, Threads,
		[this, GridItems, PassSlots](int32 Item, int32 Worker)
		{
			if (Item == 0 && GridItems > 0)
			{
				BuildRelevancyGrid(PassSlots);
			}
			else if (Item < GridItems)
			{
				BuildPassIndex(PassSlots);
			}
			else
			{
				const size_t First = size_t(Item - GridItems) * DueRun;
				CompareDueActors(
					First, std::min(First + DueRun, DueActors.size()), PassWorkers[size_t(Worker)].Compare);
			}
		});
	bParallelPass = false;

	// Which connections replicate, and from where they look: read here, before the threads start.
	PassConnections.clear();
	for (UGameNetConnection* Connection : ClientConnections)
	{
		if (Connection->State != ENetConnectionState::Joined)
		{
			continue;
		}
		// Held back when the link is behind; what changed meanwhile goes out once it has caught up.
		Connection->bReplicateInPass =
			Connection->Channel.NumUnacknowledgedFragments() * 1024ull <= Settings.SoftBacklogBytes;
		if (Connection->bReplicateInPass)
		{
			APlayerController* PlayerController = Connection->Controller.Get();
			AActor* Viewer = PlayerController ? PlayerController->GetViewTarget() : nullptr;
			Connection->ViewLocation = Viewer ? Viewer->GetActorLocation() : FVector::ZeroVector;
			if (Connection->Channels.size() < Slots.size())
			{
				Connection->Channels.resize(Slots.size());
			}
			Connection->bFullPassInPass = Connection->bNeedsFullPass;
			Connection->bNeedsFullPass = false;
		}
		PassConnections.push_back(Connection);
	}
	// No more than the comparisons had: the joined connections are some of them.
	const int32 PassThreads = ReplicationThreads(PassConnections.size());
	for (int32 Index = 0; Index < PassThreads; ++Index)
	{
		FPassWorker& Worker = PassWorkers[size_t(Index)];
		Worker.Records.Reset();
		if (Worker.RecordOfSlot.size() < Slots.size())
		{
			Worker.RecordOfSlot.resize(Slots.size());
		}
	}
	bParallelPass = PassThreads > 1;
	ParallelFor(int32(PassConnections.size()), PassThreads,
		[this](int32 Index, int32 Worker)
		{
			// Each connection's channels are cold: the next one's are fetched while this one goes,
			// and where they are kept the one after.
			if (size_t(Index) + 2 < PassConnections.size())
			{
				const char* Table = reinterpret_cast<const char*>(&PassConnections[size_t(Index) + 2]->Channels);
				for (size_t Line = 0; Line < sizeof(FNetChannelTable); Line += 64)
				{
					__builtin_prefetch(Table + Line);
				}
				__builtin_prefetch(&PassConnections[size_t(Index) + 2]->MaybeOpenSlots);
			}
			// (Only on one thread: on several, another may be changing the next one's.)
			if (!bParallelPass && size_t(Index) + 1 < PassConnections.size())
			{
				const UGameNetConnection* Next = PassConnections[size_t(Index) + 1];
				Next->Channels.Prefetch();
				ForEachWord(
					Next->MaybeOpenWords, [Next](size_t Word) { __builtin_prefetch(&Next->MaybeOpenSlots[Word]); });
			}
			ReplicateConnection(PassConnections[size_t(Index)], PassWorkers[size_t(Worker)]);
		});
	bParallelPass = false;
	// Closed only now, so that the pass never lost a connection, or its player's actors, halfway.
	for (UGameNetConnection* Connection : PassConnections)
	{
		if (Connection->bOutgrewLimit)
		{
			Connection->bOutgrewLimit = false;
			Connection->ProtocolError("a message is larger than the limit");
		}
	}
}

int32 UGameNetDriver::ReplicationThreads(size_t Connections) const
{
	const size_t PerThread = size_t(std::max(Settings.ConnectionsPerReplicationThread, 1));
	const size_t Wanted = std::min(size_t(std::max(Settings.MaxReplicationThreads, 1)), Connections / PerThread);
	return int32(std::clamp<size_t>(Wanted, 1, size_t(ParallelForMaxWorkers())));
}

// What the connection hears this pass; it touches nothing of another connection, so connections
// can go on several threads at once.
void UGameNetDriver::ReplicateConnection(UGameNetConnection* Connection, FPassWorker& Worker)
{
	if (Connection->bReplicateInPass)
	{
		ReplicateTo(Connection, Worker);
		if (Connection->bOutgrewLimit)
		{
			return;
		}
	}
	if (Connection->bMoveAckOwed)
	{
		Connection->PendingBatch.WriteUInt8(NetMessage::MoveAckRecord);
		Connection->PendingBatch.WriteVarUInt(Connection->AckMoveSequence);
		++Connection->PendingRecords;
		Connection->bMoveAckOwed = false;
	}
	Connection->FlushPassBatch();
}

void UGameNetDriver::ReplicateTo(UGameNetConnection* Connection, FPassWorker& Worker)
{
	const FVector View = Connection->ViewLocation;
	const bool bFullPass = Connection->bFullPassInPass;
	if (!bFullPass && Settings.bUseRelevancyGrid)
	{
		ReplicateNearby(Connection, View, Worker);
		return;
	}
	FNetChannelTable::FCursor Cursor;
	for (const FPassActor& Pass : PassActors)
	{
		// A large world (a join) goes out in several messages rather than one huge one.
		if (Connection->PendingBatch.Num() > MaxBatchBytes)
		{
			Connection->FlushPassBatch();
			if (Connection->bOutgrewLimit)
			{
				return;
			}
		}
		// An actor that is not due and whose owner stayed has nothing to send; whether it came into
		// or went out of range is looked at in every fourth pass (a quarter of the actors each pass).
		if (!bFullPass && !Pass.bDue && !Pass.bOwnershipChanged &&
			((Pass.Slot + Connection->SweepOffset) & 3) != (PassCounter & 3))
		{
			continue;
		}
		ReplicatePassActor(Connection, Pass, View, Connection->Channels.FindForward(Pass.Slot, Cursor), Worker);
	}
}

// Compares the due actors [First, Last) and sets when each is next due; each changes only its own
// actor's record and pass entry.
void UGameNetDriver::CompareDueActors(size_t First, size_t Last, FCompareScratch& Scratch)
{
	for (size_t Index = First; Index < Last; ++Index)
	{
		// The records are cold: fetched two ahead, and their actors one ahead.
		if (Index + 2 < Last)
		{
			const char* Later = reinterpret_cast<const char*>(PassActors[DueActors[Index + 2].PassIndex].Info);
			__builtin_prefetch(Later);
			__builtin_prefetch(Later + 64);
		}
		if (Index + 1 < Last)
		{
			__builtin_prefetch(PassActors[DueActors[Index + 1].PassIndex].Info->ActorKey);
		}
		const FDueActor& Due = DueActors[Index];
		FPassActor& Pass = PassActors[Due.PassIndex];
		FServerActor& Info = *Pass.Info;
		const bool bChanged = CompareActor(Info, Scratch);
		// Quiet actors are looked at less and less often, down to their minimum rate.
		Info.UpdateInterval = bChanged || Due.bForced
			? Due.Fastest
			: std::min(std::max(Info.UpdateInterval, Due.Fastest) * 1.5, Due.Slowest);
		Info.NextUpdateTime = Time + Info.UpdateInterval;
		Pass.Version = Info.Version;
	}
}

// The actors of slots [First, Last), into Out. It changes only each actor and its own record, so
// that runs can go on several threads. Left to the caller: an actor that is gone, the movement
// component of a character, and the place of an actor that hangs from another (whose parent's
// transform another thread could be caching meanwhile).
void UGameNetDriver::GatherPassActors(FGatheredRun& Out, uint32 First, uint32 Last)
{
	Out.Kept.clear();
	Out.Due.clear();
	Out.Left.clear();
	for (uint32 Slot = First; Slot < Last; ++Slot)
	{
		// The actors and their records are all over memory: fetch the records eight ahead, and
		// the actors of those fetched four passes of this loop ago.
		if (Slot + 8 < Last)
		{
			const FServerActor& Farther = Slots[Slot + 8];
			__builtin_prefetch(&Farther);
			__builtin_prefetch(reinterpret_cast<const char*>(&Farther) + 64);
		}
		if (Slot + 4 < Last)
		{
			const FServerActor& Later = Slots[Slot + 4];
			__builtin_prefetch(Later.ActorKey);
			const uintptr_t Begin = reinterpret_cast<uintptr_t>(Later.RootHint) & ~uintptr_t(63);
			for (uintptr_t Line = Begin; Line < reinterpret_cast<uintptr_t>(Later.RootHint) + Later.RootHintBytes;
				 Line += 64)
			{
				__builtin_prefetch(reinterpret_cast<const void*>(Line));
			}
		}
		FServerActor& Info = Slots[Slot];
		if (Info.NetId == 0)
		{
			continue;
		}
		AActor* Actor = Info.Actor.Get();
		if (!IsEligible(Actor))
		{
			Out.Left.push_back(FGatheredRun::FLeft{Slot, NoPassActor, false});
			continue;
		}
		const uint32 Kept = uint32(Out.Kept.size());
		FPassActor& Pass = Out.Kept.emplace_back();
		Pass.Info = &Info;
		Pass.Slot = Slot;
		// Most actors are neither owned nor a player's: nothing to walk.
		UGameNetConnection* Owner =
			Info.bIsPlayerController || Actor->GetOwner() ? GetOwningConnection(Actor) : nullptr;
		const bool bForced = Actor->ConsumeForceNetUpdate();
		// Only ever fetched ahead, never followed: a stale one costs nothing.
		const USceneComponent* Root = Actor->GetRootComponent();
		size_t PlaceBytes = 0;
		Info.RootHint = Root ? Root->GetPlaceFields(PlaceBytes) : nullptr;
		Info.RootHintBytes = uint16(std::min<size_t>(PlaceBytes, 512));
		Pass.Owner = Owner;
		// The world transform is computed on every call; once per actor per pass is enough.
		const bool bHangs = Root && Root->GetAttachParent();
		if (!bHangs)
		{
			Pass.Location = Actor->GetActorLocation();
		}
		if (bHangs || Info.bIsCharacter)
		{
			Out.Left.push_back(FGatheredRun::FLeft{Slot, Kept, bHangs});
		}
		Pass.CullDistanceSquared = double(Actor->NetCullDistanceSquared);
		Pass.bAlwaysRelevant = Actor->bAlwaysRelevant;
		Pass.bOnlyRelevantToOwner = Actor->bOnlyRelevantToOwner;
		Pass.bAutonomous = Actor->GetRemoteRole() == ROLE_AutonomousProxy;
		Pass.bDue = bForced || Time >= Info.NextUpdateTime;
		Pass.Version = Info.Version;
		Pass.NetId = Info.NetId;
		Pass.bOwnershipChanged = Info.LastOwner != Owner || Info.bLastAutonomous != Pass.bAutonomous;
		Info.LastOwner = Owner;
		Info.bLastAutonomous = Pass.bAutonomous;
		if (Pass.bDue)
		{
			const double Fastest = 1.0 / std::max(double(Actor->NetUpdateFrequency), 0.01);
			const double Slowest = std::max(Fastest, 1.0 / std::max(double(Actor->MinNetUpdateFrequency), 0.01));
			Out.Due.push_back(FDueActor{Kept, bForced, Fastest, Slowest});
		}
	}
}

void UGameNetDriver::BuildPassIndex(size_t PassSlots)
{
	PassIndexOfSlot.assign(PassSlots, NoPassActor);
	EverywhereSlots.clear();
	OwnedSlots.clear();
	for (uint32 Index = 0; Index < PassActors.size(); ++Index)
	{
		const FPassActor& Pass = PassActors[Index];
		PassIndexOfSlot[Pass.Slot] = Index;
		if (Pass.Owner)
		{
			OwnedSlots.emplace_back(Pass.Owner, Pass.Slot);
		}
		if (Pass.bAlwaysRelevant)
		{
			EverywhereSlots.push_back(Pass.Slot);
		}
	}
	std::sort(OwnedSlots.begin(), OwnedSlots.end());
}

void UGameNetDriver::BuildRelevancyGrid(size_t PassSlots)
{
	DueSlots.assign((PassSlots + 63) / 64, 0);
	RelevancyGrid.Reset();
	for (const FPassActor& Pass : PassActors)
	{
		if (Pass.bDue || Pass.bOwnershipChanged)
		{
			DueSlots[Pass.Slot / 64] |= uint64(1) << (Pass.Slot % 64);
		}
		if (!Pass.bAlwaysRelevant && !Pass.bOnlyRelevantToOwner)
		{
			RelevancyGrid.Add(Pass.Slot, Pass.Location, Pass.CullDistanceSquared);
		}
	}
	RelevancyGrid.Build();
	// A pass looks at the due actors and at a quarter of the rest (by slot modulo 4): a group for
	// each, so that a connection's search meets only the actors that its pass looks at.
	RelevancyGrid.Group(
		DueGroup + 1, [this](uint32 Slot) { return (DueSlots[Slot / 64] >> (Slot % 64)) & 1 ? DueGroup : Slot & 3; });
}

// The same records as the scan over every actor: the actors it would act on are those with an
// open channel and those that are relevant (always, owned or near), so only they are visited, in
// the scan's order.
void UGameNetDriver::ReplicateNearby(UGameNetConnection* Connection, const FVector& View, FPassWorker& Worker)
{
	// The slots to visit, a bit each, and which of their words may hold any: every step below
	// goes through those words only, so that a connection's work does not grow with the actors
	// of the whole zone. Both are all clear again before the next connection uses them. Slots
	// registered since the pass began are not in it.
	const size_t Words = (PassIndexOfSlot.size() + 63) / 64;
	std::vector<uint64>& VisitSlots = Worker.VisitSlots;
	std::vector<uint64>& VisitWords = Worker.VisitWords;
	std::vector<FQuickVisit>& QuickPlan = Worker.QuickPlan;
	ForEachWord(VisitWords, [&VisitSlots](size_t Word) { VisitSlots[Word] = 0; });
	std::fill(VisitWords.begin(), VisitWords.end(), 0);
	if (VisitSlots.size() < Words)
	{
		VisitSlots.resize(Words, 0);
		VisitWords.resize((Words + 63) / 64, 0);
	}
	const auto Mark = [&VisitSlots, &VisitWords](uint32 Slot)
	{
		VisitSlots[Slot / 64] |= uint64(1) << (Slot % 64);
		VisitWords[Slot / 64 / 64] |= uint64(1) << (Slot / 64 % 64);
	};
	std::vector<uint64>& MaybeOpen = Connection->MaybeOpenSlots;
	std::vector<uint64>& MaybeOpenWords = Connection->MaybeOpenWords;
	ForEachWord(MaybeOpenWords,
		[&](size_t Word)
		{
			if (MaybeOpen[Word] == 0)
			{
				// All its channels were forgotten since: the word need not be looked at again.
				MaybeOpenWords[Word / 64] &= ~(uint64(1) << (Word % 64));
			}
			else if (Word < Words)
			{
				VisitSlots[Word] = MaybeOpen[Word];
				VisitWords[Word / 64] |= uint64(1) << (Word % 64);
			}
		});
	for (const uint32 Slot : EverywhereSlots)
	{
		Mark(Slot);
	}
	const auto Owned = std::equal_range(OwnedSlots.begin(), OwnedSlots.end(),
		std::pair<const UGameNetConnection*, uint32>(Connection, 0),
		[](const auto& A, const auto& B) { return A.first < B.first; });
	for (auto It = Owned.first; It != Owned.second; ++It)
	{
		Mark(It->second);
	}
	// The actors this pass looks at, in the scan's order: the due ones, those whose owner changed,
	// and this connection's quarter of the rest (slots that are (PassCounter - SweepOffset) mod 4).
	// Only those that it would not visit anyway need to be found near the view.
	const uint32 SweepResidue = uint32(PassCounter - Connection->SweepOffset) & 3;
	const uint64 SweepPattern = 0x1111111111111111ull << SweepResidue;
	RelevancyGrid.ForEachRelevantIn(
		DueGroup, SweepResidue, View,
		[&VisitSlots](uint32 Slot) { return (VisitSlots[Slot / 64] & (uint64(1) << (Slot % 64))) == 0; }, Mark);
	// What this pass looks at: the due ones, those whose owner changed, and this connection's quarter.
	ForEachWord(VisitWords, [&](size_t Word) { VisitSlots[Word] &= DueSlots[Word] | SweepPattern; });
	// Most visits: an actor that is someone else's, still relevant, that this connection has as it
	// is. Only the time it was last relevant moves (ReplicatePassActor's first steps), which no
	// other visit looks at: those are made first, in any order, and the rest in the scan's order.
	const auto QuickVisit = [this, Connection, &View](const FPassActor& Pass, FNetActorChannel& Open)
	{
		if (Pass.Owner != Connection && Open.SentMask == 0 && (!Pass.bDue || Open.SentVersion == Pass.Version) &&
			(Pass.bAlwaysRelevant ||
				(!Pass.bOnlyRelevantToOwner && FVector::DistSquared(Pass.Location, View) < Pass.CullDistanceSquared)))
		{
			Open.LastRelevantTime = Time;
			return true;
		}
		return false;
	};
	FNetChannelTable& Channels = Connection->Channels;
	const auto PassIndexOf = [this](uint32 Slot)
	{
		return Slot < PassIndexOfSlot.size() ? PassIndexOfSlot[Slot] : NoPassActor;
	};
	// The quarter's channels, one after the other (every open channel of a slot in the pass has
	// its bit set).
	{
		const std::vector<uint32>& ListSlots = Channels.ListSlots(SweepResidue);
		FNetActorChannel* ListChannels = Channels.ListChannels(SweepResidue);
		for (size_t At = 0; At < ListSlots.size(); ++At)
		{
			if (At + 8 < ListSlots.size())
			{
				const uint32 Ahead = PassIndexOf(ListSlots[At + 8]);
				if (Ahead != NoPassActor)
				{
					__builtin_prefetch(&PassActors[Ahead]);
				}
			}
			const uint32 Slot = ListSlots[At];
			const uint32 PassIndex = PassIndexOf(Slot);
			if (PassIndex == NoPassActor)
			{
				continue;
			}
			const uint64 Bit = uint64(1) << (Slot % 64);
			if ((VisitSlots[Slot / 64] & Bit) != 0 && QuickVisit(PassActors[PassIndex], ListChannels[At]))
			{
				VisitSlots[Slot / 64] &= ~Bit;
			}
		}
	}
	// The due ones of the other quarters: found first, fetching each actor and channel, so that
	// the visits then find them at hand instead of waiting for one after the other.
	FNetChannelTable::FCursor Cursor;
	QuickPlan.clear();
	ForEachWord(VisitWords,
		[&](size_t Word)
		{
			for (uint64 Bits = VisitSlots[Word] & ~SweepPattern; Bits != 0; Bits &= Bits - 1)
			{
				const uint32 Slot = uint32(Word * 64 + size_t(__builtin_ctzll(Bits)));
				const uint32 PassIndex = PassIndexOf(Slot);
				if (PassIndex == NoPassActor)
				{
					continue;
				}
				if (FNetActorChannel* Open = Channels.FindForward(Slot, Cursor))
				{
					__builtin_prefetch(&PassActors[PassIndex]);
					QuickPlan.push_back(FQuickVisit{Open, PassIndex});
				}
			}
		});
	for (const FQuickVisit& Visit : QuickPlan)
	{
		const FPassActor& Pass = PassActors[Visit.PassIndex];
		if (QuickVisit(Pass, *Visit.Channel))
		{
			VisitSlots[Pass.Slot / 64] &= ~(uint64(1) << (Pass.Slot % 64));
		}
	}
	// The rest in increasing slot order: each opens or closes at most its own channel, which
	// keeps the walk's place right.
	FNetChannelTable::FCursor Again;
	uint32 LastPassIndex = NoPassActor;
	for (size_t Group = 0; Group < VisitWords.size(); ++Group)
	{
		for (uint64 Touched = VisitWords[Group]; Touched != 0; Touched &= Touched - 1)
		{
			const size_t Word = Group * 64 + size_t(__builtin_ctzll(Touched));
			for (uint64 Bits = VisitSlots[Word]; Bits != 0; Bits &= Bits - 1)
			{
				const uint32 Slot = uint32(Word * 64 + size_t(__builtin_ctzll(Bits)));
				const uint32 PassIndex = PassIndexOf(Slot);
				if (PassIndex == NoPassActor)
				{
					continue;
				}
				// The scan looks at the batch's size before each actor; only these change it.
				if (Connection->PendingBatch.Num() > MaxBatchBytes)
				{
					Connection->FlushPassBatch();
					if (Connection->bOutgrewLimit)
					{
						return;
					}
				}
				const bool bOpen = ReplicatePassActor(
					Connection, PassActors[PassIndex], View, Channels.FindForward(Slot, Again), Worker);
				if (!bOpen)
				{
					// Its channel was just looked at: forget a closed one here rather than touch the others.
					const size_t MaybeWord = Slot / 64;
					if (MaybeWord < MaybeOpen.size())
					{
						MaybeOpen[MaybeWord] &= ~(uint64(1) << (Slot % 64));
					}
				}
				LastPassIndex = PassIndex;
			}
		}
	}
	// ... and once more after the last one, where the scan would still look.
	const bool bScanGoesOn = LastPassIndex == NoPassActor ? !PassActors.empty() : LastPassIndex + 1 < PassActors.size();
	if (bScanGoesOn && Connection->PendingBatch.Num() > MaxBatchBytes)
	{
		Connection->FlushPassBatch();
	}
}

bool UGameNetDriver::ReplicatePassActor(UGameNetConnection* Connection, const FPassActor& Pass, const FVector& View,
	FNetActorChannel* Open, FPassWorker& Worker)
{
	FNetWriter& Batch = Connection->PendingBatch;
	const bool bOwned = Pass.Owner == Connection;
	const uint8 Mask = bOwned ? uint8(OwnerBit | (Pass.bAutonomous ? AutonomousBit : 0)) : uint8(0);
	const bool bRelevant = Pass.bAlwaysRelevant || bOwned ||
		(!Pass.bOnlyRelevantToOwner && FVector::DistSquared(Pass.Location, View) < Pass.CullDistanceSquared);
	if (!Open)
	{
		if (bRelevant)
		{
			OpenChannel(Connection, *Pass.Info, Pass.Slot, Mask, Batch, Worker);
			++Connection->PendingRecords;
			return true;
		}
		return false;
	}
	UGameNetConnection::FActorChannel& Channel = *Open;
	if (bRelevant)
	{
		Channel.LastRelevantTime = Time;
	}
	else if (Time - Channel.LastRelevantTime > Settings.RelevantTimeoutSeconds)
	{
		Batch.WriteUInt8(NetMessage::DestroyRecord);
		Batch.WriteVarUInt(Pass.NetId);
		++Connection->PendingRecords;
		Connection->Channels.Remove(Pass.Slot);
		return false;
	}
	// Most visits: nothing new for a connection that has the actor as it is.
	if (Mask == Channel.SentMask && (!Pass.bDue || Channel.SentVersion == Pass.Version))
	{
		return true;
	}
	if (Mask != Channel.SentMask)
	{
		// The actor may not have been compared in this pass: one thread at a time.
		std::unique_lock<std::mutex> Lock(ActorMutexOf(Pass.Slot), std::defer_lock);
		if (bParallelPass)
		{
			Lock.lock();
		}
		FServerActor& Info = *Pass.Info;
		// The connection's view of the actor changed (ownership, possession): the role and
		// everything its new conditions allow.
		if ((Mask & AutonomousBit) != (Channel.SentMask & AutonomousBit))
		{
			Batch.WriteUInt8(NetMessage::RoleRecord);
			Batch.WriteVarUInt(Info.NetId);
			Batch.WriteUInt8((Mask & AutonomousBit) ? 1 : 0);
			++Connection->PendingRecords;
		}
		if (Info.ComparedInPass != PassCounter)
		{
			CompareActor(Info, Worker.Compare);
		}
		Batch.WriteUInt8(NetMessage::UpdateRecord);
		Batch.WriteVarUInt(Info.NetId);
		WriteProperties(Batch, Info, Mask, false, 0, Worker.Selected);
		++Connection->PendingRecords;
		Channel.SentMask = Mask;
		Channel.SentVersion = Info.Version;
		return true;
	}
	// Due with a newer version: the same update as other connections that had the same one. A due
	// actor was compared before the pass: its values stay as they are until the pass is over.
	const FServerActor& Info = *Pass.Info;
	FPassRecord& Record = Worker.RecordOfSlot[Pass.Slot];
	if (Record.Pass != PassCounter || Record.Version != Info.Version || Record.Mask != Mask ||
		Record.Since != Channel.SentVersion)
	{
		Worker.UpdateRecord.Reset();
		Record.bHasProperties =
			WriteProperties(Worker.UpdateRecord, Info, Mask, false, Channel.SentVersion, Worker.Selected) > 0;
		Record.Pass = PassCounter;
		Record.Version = Info.Version;
		Record.Mask = Mask;
		Record.Since = Channel.SentVersion;
		Record.Offset = uint32(Worker.Records.Num());
		Record.Size = uint32(Worker.UpdateRecord.Num());
		Worker.Records.WriteBytes(Worker.UpdateRecord.GetBytes().data(), Worker.UpdateRecord.Num());
	}
	if (Record.bHasProperties)
	{
		Batch.WriteUInt8(NetMessage::UpdateRecord);
		Batch.WriteVarUInt(Info.NetId);
		Batch.WriteBytes(Worker.Records.GetBytes().data() + Record.Offset, Record.Size);
		++Connection->PendingRecords;
	}
	Channel.SentVersion = Info.Version;
	return true;
}

double UGameNetDriver::GetAverageOpenChannels() const
{
	size_t Joined = 0;
	size_t Open = 0;
	for (const UGameNetConnection* Connection : ClientConnections)
	{
		if (Connection->State != ENetConnectionState::Joined)
		{
			continue;
		}
		++Joined;
		Open += Connection->Channels.NumOpen();
	}
	return Joined ? double(Open) / double(Joined) : 0.0;
}
