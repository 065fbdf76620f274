#pragma once

#include "GameFramework/EngineTypes.h"

#include <vector>

class AActor;
class UWorld;
struct FLifetimeProperty;

// The tick settings of an actor or a component.
struct FTickSettings
{
	bool bCanEverTick = false;
	bool bStartWithTickEnabled = true;
	// Seconds between ticks (0: every frame).
	float TickInterval = 0.0f;
};

class UActorComponent : public UObject
{
	DECLARE_CLASS(UActorComponent, UObject)

public:
	UActorComponent();

	FTickSettings PrimaryComponentTick;

	AActor* GetOwner() const;
	UWorld* GetWorld() const override;

	// Joins the owner's world: ticks and queries see it from now on.
	virtual void RegisterComponent();
	virtual void UnregisterComponent();
	bool IsRegistered() const { return bRegistered; }

	virtual void BeginPlay();
	virtual void EndPlay(EEndPlayReason::Type Reason);
	virtual void TickComponent(float DeltaTime);
	bool HasBegunPlay() const { return bHasBegunPlay; }

	void SetComponentTickEnabled(bool bEnabled) { bTickEnabled = bEnabled; }
	bool IsComponentTickEnabled() const { return bTickEnabled; }

	void SetIsReplicated(bool bShouldReplicate) { bReplicates = bShouldReplicate; }
	bool GetIsReplicated() const { return bReplicates; }
	// The replicated properties of the class (Net/Replication.h); they travel with the owner.
	virtual void GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& /*OutLifetimeProps*/) const {}
	// A component made in its actor's constructor, or marked net-addressable (one made at run time
	// under the same name on every machine), can be named across the network.
	void SetNetAddressable() { bNetAddressable = true; }
	bool IsNameStableForNetworking() const { return bNetAddressable || bDefaultSubobject; }

	void Activate() { bIsActive = true; }
	void Deactivate() { bIsActive = false; }
	bool IsActive() const { return bIsActive; }

	// Destroys the component (its owner drops it).
	void DestroyComponent();
	bool IsBeingDestroyed() const { return IsGarbage(); }

	// Called by the world's tick.
	void ConditionalTick(float DeltaTime);

protected:
	void PostInitProperties() override;
	virtual void OnRegister() {}
	virtual void OnUnregister() {}

	bool bReplicates = true;

private:
	friend class AActor;
	bool bRegistered = false;
	bool bHasBegunPlay = false;
	bool bTickEnabled = true;
	bool bIsActive = true;
	bool bNetAddressable = false;
	bool bDefaultSubobject = false;
	float TickAccumulator = 0.0f;
	// Found once: a component keeps its outer, and so its actor, for life.
	mutable AActor* CachedOwner = nullptr;
};
