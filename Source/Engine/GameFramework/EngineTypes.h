#pragma once

#include "Core/Math.h"
#include "Core/Name.h"
#include "CoreUObject/Object.h"

class AActor;
class UPrimitiveComponent;

enum ENetMode : uint8
{
	NM_Standalone,
	NM_DedicatedServer,
	NM_ListenServer,
	NM_Client,
	NM_MAX
};

enum ENetRole : uint8
{
	ROLE_None,
	ROLE_SimulatedProxy,
	ROLE_AutonomousProxy,
	ROLE_Authority,
	ROLE_MAX
};

namespace EEndPlayReason
{
enum Type : uint8
{
	Destroyed,
	LevelTransition,
	EndPlayInEditor,
	RemovedFromWorld,
	Quit
};
}

namespace EWorldType
{
enum Type : uint8
{
	None,
	Game,
	Editor,
	PIE,
	EditorPreview,
	GamePreview,
	Inactive
};
}

enum class ESpawnActorCollisionHandlingMethod : uint8
{
	Undefined,
	AlwaysSpawn,
	AdjustIfPossibleButAlwaysSpawn,
	AdjustIfPossibleButDontSpawnIfColliding,
	DontSpawnIfColliding
};

namespace EComponentMobility
{
enum Type : uint8
{
	Static,
	Stationary,
	Movable
};
}

namespace ECollisionEnabled
{
enum Type : uint8
{
	NoCollision,
	QueryOnly,
	PhysicsOnly,
	QueryAndPhysics
};
}

enum ECollisionChannel : uint8
{
	ECC_WorldStatic,
	ECC_WorldDynamic,
	ECC_Pawn,
	ECC_Visibility,
	ECC_Camera,
	ECC_PhysicsBody,
	ECC_Vehicle,
	ECC_Destructible,
	ECC_MAX
};

enum ECollisionResponse : uint8
{
	ECR_Ignore,
	ECR_Overlap,
	ECR_Block,
	ECR_MAX
};

enum EMovementMode : uint8
{
	MOVE_None = 0,
	MOVE_Walking = 1,
	MOVE_NavWalking = 2,
	MOVE_Falling = 3,
	MOVE_Swimming = 4,
	MOVE_Flying = 5,
	MOVE_Custom = 6
};

enum class ETeleportType : uint8
{
	None,
	TeleportPhysics,
	ResetPhysics
};

// The result of a trace or a sweep.
struct FHitResult
{
	bool bBlockingHit = false;
	bool bStartPenetrating = false;
	// 0..1 along the query.
	float Time = 1.0f;
	double Distance = 0.0;
	// A sweep that started inside: how far the shape must move along Normal to get out.
	float PenetrationDepth = 0.0f;
	// Where the query shape stood at the hit.
	FVector Location;
	FVector Normal;
	// Where the query touched the surface.
	FVector ImpactPoint;
	FVector ImpactNormal;
	FVector TraceStart;
	FVector TraceEnd;
	int32 FaceIndex = INDEX_NONE;
	// The instance of an instanced static mesh, or the section of a procedural mesh, that was hit.
	int32 Item = INDEX_NONE;
	FName BoneName;
	TWeakObjectPtr<AActor> HitObjectHandle;
	TWeakObjectPtr<UPrimitiveComponent> Component;

	FHitResult() = default;
	AActor* GetActor() const;
	UPrimitiveComponent* GetComponent() const;
	bool IsValidBlockingHit() const { return bBlockingHit && !bStartPenetrating; }
};

// Where and how an actor comes into a world.
struct FActorSpawnParameters
{
	FName Name;
	AActor* Owner = nullptr;
	class APawn* Instigator = nullptr;
	ESpawnActorCollisionHandlingMethod SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::Undefined;
	// Leaves BeginPlay and FinishSpawning to the caller (SpawnActorDeferred).
	bool bDeferConstruction = false;
};
