/*
 * Places a zone's NPC actors on the server and gives each its model and shop list. The placement
 * list is fetched asynchronously, and its answer starts one spawn pass over the catalog; without
 * the persistence subsystem that pass runs at once. Each actor receives its id before its spawning
 * is finished, because start of play uses the id to pick the model and, with authority, to request
 * the shop. Both answers come back through weak pointers, since the world or the actor may be gone
 * by then.
 */
#include "World/VormekNpc.h"

#include "Backend/VormekPersistenceSubsystem.h"
#include "Items/VormekItems.h"
#include "World/VormekNpcs.h"
#include "World/VormekZoneGround.h"
#include "World/VormekZones.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <cmath>

namespace
{
constexpr double NpcFloorMargin = 1000.0;
constexpr double UnsetPosition = 0.0001;

UVormekPersistenceSubsystem* FindPersistence(const UWorld* World)
{
	UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetSubsystem<UVormekPersistenceSubsystem>() : nullptr;
}

// A row that sells an item for less than the NPCs pay for it back would turn Rupiah into more
// Rupiah: it is left out, and the operator reads which rows of the backend's list those were.
std::vector<FVormekNpcShopEntry> KeepHonestShopRows(int32 NpcId, const std::vector<FVormekNpcShopEntry>& Rows)
{
	const FVormekItemCatalog& Catalog = VormekItems::GetItemCatalog();
	std::vector<FVormekNpcShopEntry> Kept;
	std::string Refused;
	for (const FVormekNpcShopEntry& Row : Rows)
	{
		const FVormekItemDef* Item = Catalog.FindItem(Row.ItemId);
		// A row priced below 1 is judged by the item's catalog price. With a catalog price of 500
		// and a sell price of 100, a row at 0 counts as 500 and stays, while a row at 50 is
		// refused. A price equal to the sell price passes.
		const int64 Price = Row.Price >= 1 || !Item ? Row.Price : int64(Item->Price);
		if (Item && Price < Item->Sell)
		{
			Refused += Printf("%sitem %d at %lld Rupiah (NPC sell price %d)", Refused.empty() ? "" : "; ", Row.ItemId,
				(long long)Price, Item->Sell);
			continue;
		}
		// The row is kept unchanged, so a price below 1 stays in the list as it came. Items
		// unknown to the catalog are kept as well.
		Kept.push_back(Row);
	}
	if (!Refused.empty())
	{
		UE_LOG(LogTemp, Warning,
			"Vormek NPCs: NPC %d does not sell the shop rows priced below their NPC sell price: %s", NpcId, Refused);
	}
	return Kept;
}
} // namespace

AVormekNpc::AVormekNpc()
{
	Body = CreateDefaultSubobject<UStaticMeshComponent>(FName("Body"));
	Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	SetRootComponent(Body);
	Skeleton = CreateDefaultSubobject<USkeletalMeshComponent>(FName("Skeleton"));
	Skeleton->SetupAttachment(Body);
	Skeleton->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	// Hidden until a rig is found; LoadModel then shows it and hides Body, so the two are not seen
	// together.
	Skeleton->SetVisibility(false);

	SetReplicates(true);
	SetReplicateMovement(false);
	// This is a squared distance: 12,000 units times itself.
	NetCullDistanceSquared = 1.44e8f;
	PrimaryActorTick.bCanEverTick = false;
}

void AVormekNpc::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVormekNpc, NpcId);
	DOREPLIFETIME(AVormekNpc, Shop);
}

void AVormekNpc::BeginPlay()
{
	Super::BeginPlay();
	// Runs ahead of the authority check because clients need the model too; only the shop request
	// below is left to the server.
	LoadModel();
	if (!HasAuthority() || NpcId <= 0)
	{
		return;
	}
	if (UVormekPersistenceSubsystem* Persistence = FindPersistence(GetWorld()))
	{
		const TWeakObjectPtr<AVormekNpc> Weak(this);
		Persistence->FetchNpcShop(NpcId,
			[Weak](bool bSuccess, const std::vector<FVormekNpcShopEntry>& Entries)
			{ AVormekNpc::OnShopLoaded(Weak, bSuccess, Entries); });
	}
}

void AVormekNpc::OnShopLoaded(
	TWeakObjectPtr<AVormekNpc> Npc, bool bSuccess, const std::vector<FVormekNpcShopEntry>& Entries)
{
	AVormekNpc* Standing = Npc.Get();
	// A weak pointer can still resolve while the actor is being destroyed, hence the second test.
	// A failed answer leaves Shop as it was.
	if (bSuccess && Standing && !Standing->IsActorBeingDestroyed())
	{
		Standing->Shop = KeepHonestShopRows(Standing->NpcId, Entries);
		Standing->ForceNetUpdate();
	}
}

void AVormekNpc::LoadModel()
{
	const FVormekNpcDef* Def = VormekNpcs::GetNpcCatalog().FindNpc(NpcId);
	if (!Def)
	{
		return;
	}
	const std::string& Model = Def->Model;
	if (USkeletalMesh* Rig = LoadObject<USkeletalMesh>(
			nullptr, Printf("/Game/Generated/NpcRigs/SK_NPC_%s/SK_NPC_%s.SK_NPC_%s", Model, Model, Model)))
	{
		Skeleton->SetSkeletalMesh(Rig);
		Skeleton->SetRelativeScale3D(FVector::OneVector);
		Skeleton->SetVisibility(true);
		Body->SetVisibility(false);
		// A rig without an idle sequence is still shown, just not animated, and the static mesh is
		// not tried.
		if (UAnimSequence* Idle = LoadObject<UAnimSequence>(
				nullptr, Printf("/Game/Generated/NpcRigs/SK_NPC_%s/SK_NPC_%sIDL.SK_NPC_%sIDL", Model, Model, Model)))
		{
			Skeleton->PlayAnimation(Idle, true);
		}
		return;
	}
	if (UStaticMesh* Fallback = LoadObject<UStaticMesh>(nullptr, Printf("/Game/Generated/%s.%s", Model, Model)))
	{
		Body->SetStaticMesh(Fallback);
		Body->SetRelativeScale3D(FVector(10.0, 10.0, 10.0));
	}
}

void VormekNpc::PlaceZoneNpcs(UWorld* World)
{
	// Clients receive these actors by replication, so spawning here as well would show each NPC
	// twice.
	if (!World || World->GetNetMode() == NM_Client)
	{
		return;
	}
	if (UVormekPersistenceSubsystem* Persistence = FindPersistence(World))
	{
		const TWeakObjectPtr<UWorld> Weak(World);
		Persistence->FetchNpcPlacement([Weak](bool bSuccess, const VormekPersistence::FNpcPlacement& Placement)
			{ OnNpcPlacementLoaded(Weak, bSuccess, Placement); });
		return;
	}
	SpawnZoneNpcs(World, nullptr);
}

void VormekNpc::OnNpcPlacementLoaded(TWeakObjectPtr<UWorld> World, bool bSuccess, const FPlacement& Placement)
{
	if (UWorld* Alive = World.Get(); Alive && !Alive->bIsTearingDown)
	{
		// A failed answer and an empty list both become null, which sends every NPC to its catalog
		// position.
		SpawnZoneNpcs(Alive, bSuccess && !Placement.empty() ? &Placement : nullptr);
	}
}

int32 VormekNpc::SpawnZoneNpcs(UWorld* World, const FPlacement* Placement)
{
	if (!World)
	{
		return 0;
	}
	const int32 Zone = VormekZones::GetCurrentZoneId(World);
	const FVormekNpcCatalog& Catalog = VormekNpcs::GetNpcCatalog();
	int32 Placed = 0;
	for (const FVormekNpcDef& Def : Catalog.Npcs)
	{
		if (Def.Zone != Zone)
		{
			continue;
		}
		FVector Position(Def.Location.X, Def.Location.Y, 0.0);
		if (Placement)
		{
			// An NPC absent from the list keeps its catalog position.
			if (const auto Found = Placement->find(Def.Id); Found != Placement->end())
			{
				Position = FVector(Found->second.X, Found->second.Y, Found->second.Z);
			}
		}
		// Near zero on all three axes means no position. Catalog positions have Z 0, so X and Y
		// decide there, while a listed (0, 0, 50) is kept. A listed position of zeros skips the
		// NPC even when the catalog has a usable one.
		if (std::abs(Position.X) <= UnsetPosition && std::abs(Position.Y) <= UnsetPosition &&
			std::abs(Position.Z) <= UnsetPosition)
		{
			continue;
		}
		double Floor = 0.0;
		// The floor found here replaces any listed Z; where none is found the NPC is left out.
		if (!VormekGround::FindFloorHeight(World, FVector2D(Position.X, Position.Y), NpcFloorMargin, Floor))
		{
			continue;
		}
		const FTransform Transform(FRotator(0.0, 180.0, 0.0), FVector(Position.X, Position.Y, Floor));
		AVormekNpc* Npc = World->SpawnActorDeferred<AVormekNpc>(
			nullptr, Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		if (!Npc)
		{
			continue;
		}
		// Must come before FinishSpawning, which leads to BeginPlay: with the id still 0 there
		// would be no shop request.
		Npc->NpcId = Def.Id;
		Npc->FinishSpawning(Transform);
		++Placed;
	}
	// The second number counts the catalog entries of all zones, so a smaller first number is
	// normal.
	UE_LOG(LogTemp, Display, "Vormek NPCs: %d placed in zone %d from %d in the catalog", Placed, Zone,
		int32(Catalog.Npcs.size()));
	return Placed;
}

AVormekNpc* VormekNpc::FindNpcActor(const UWorld* World, int32 NpcId)
{
	for (TActorIterator<AVormekNpc> It(World); It; ++It)
	{
		if (It->NpcId == NpcId)
		{
			return *It;
		}
	}
	return nullptr;
}

AVormekNpc* VormekNpc::FindNpcActorNear(const UWorld* World, int32 NpcId, const FVector& Where)
{
	for (TActorIterator<AVormekNpc> It(World); It; ++It)
	{
		// Compares squares: 1,000,000 is 1000 squared. An offset of (600, 800, 0) lies exactly on
		// the limit and counts. An actor with the right id but too far away does not end the
		// search, as ids may repeat.
		if (It->NpcId == NpcId && FVector::DistSquared(It->GetActorLocation(), Where) <= 1000000.0)
		{
			return *It;
		}
	}
	return nullptr;
}
