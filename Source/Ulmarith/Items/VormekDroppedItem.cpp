/*
 * Shows an item on the ground as a replicated actor and decides which model stands for it.
 * SpawnDroppedItem creates the actor deferred, fills in ItemId and Quantity and then finishes the
 * spawn; BeginPlay turns ItemId into a model and, on the server, starts the lifetime. The
 * constructor's sphere stays visible whenever that model cannot be loaded.
 */
#include "Items/VormekDroppedItem.h"

#include "Items/VormekItems.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <algorithm>

AVormekDroppedItem::AVormekDroppedItem()
{
	Marker = CreateDefaultSubobject<UStaticMeshComponent>(FName("Marker"));
	SetRootComponent(Marker);
	// The engine sphere is looked up once for every dropped item of the process.
	static UStaticMesh* const Sphere = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Sphere.Sphere");
	Marker->SetStaticMesh(Sphere);
	Marker->SetRelativeScale3D(FVector(0.18, 0.18, 0.18));
	Marker->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Marker->SetCastShadow(false);

	PrimaryActorTick.bCanEverTick = false;
	SetReplicates(true);
	SetReplicateMovement(false);
	// A squared distance: 3.6e7 is 6000 units.
	NetCullDistanceSquared = 3.6e7f;
}

void AVormekDroppedItem::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME(AVormekDroppedItem, ItemId);
	DOREPLIFETIME(AVormekDroppedItem, Quantity);
}

const char* VormekItems::GetDroppedItemModel(int32 ItemId)
{
	const FVormekItemDef* Item = GetItemCatalog().FindItem(ItemId);
	if (!Item)
	{
		return "ITEM_Fallen_Collect_01";
	}
	// Tested before the potion texts, so an item with an equipment slot gets the box whatever its
	// kind or category says.
	if (!Item->Slot.empty())
	{
		return "ITEM_Fallen_box";
	}
	if (Str::Contains(Item->Kind, "POTION") || Str::Contains(Item->Category, "Po"))
	{
		return "ITEM_Fallen_Potion_01";
	}
	return "ITEM_Fallen_Collect_01";
}

void AVormekDroppedItem::BeginPlay()
{
	Super::BeginPlay();
	// Content without the ground models keeps the sphere.
	const char* Model = VormekItems::GetDroppedItemModel(ItemId);
	if (UStaticMesh* Mesh =
			LoadObject<UStaticMesh>(nullptr, Printf("/Game/Generated/%s.%s", Model, Model), nullptr, LOAD_NoWarn))
	{
		Marker->SetStaticMesh(Mesh);
		Marker->SetRelativeScale3D(FVector(10.0, 10.0, 10.0));
	}
	// Only the server counts the lifetime down; its destruction of the replicated actor removes
	// the clients' copies.
	if (HasAuthority())
	{
		SetLifeSpan(LifeSeconds);
	}
}

AVormekDroppedItem* VormekItems::SpawnDroppedItem(UWorld* World, const FVector& Place, int32 ItemId, int32 Quantity)
{
	if (!World || ItemId < 1)
	{
		return nullptr;
	}
	const FTransform Transform(FRotator::ZeroRotator, Place + FVector(0.0, 0.0, 20.0), FVector::OneVector);
	AVormekDroppedItem* Item = World->SpawnActorDeferred<AVormekDroppedItem>(
		nullptr, Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
	if (!Item)
	{
		return nullptr;
	}
	// Must come before FinishSpawning: BeginPlay reads ItemId to pick the model and would
	// otherwise look up id 0.
	Item->ItemId = ItemId;
	Item->Quantity = std::max(Quantity, 1);
	Item->FinishSpawning(Transform);
	return Item;
}
