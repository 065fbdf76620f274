#pragma once

// The bridge between a dedicated zone server and the loopback GM service. Its creation test
// answers false, so no process creates it: every map-rate lookup then yields 1 and the world's
// zone is never reported.

#include "Backend/VormekGmMapRates.h"

#include "GameFramework/GameInstance.h"

class UWorld;

class UVormekGmBridgeSubsystem : public UGameInstanceSubsystem
{
	DECLARE_CLASS(UVormekGmBridgeSubsystem, UGameInstanceSubsystem)

public:
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Deinitialize() override;

	bool IsShuttingDown() const { return bShuttingDown; }
	// The last accepted map-rate snapshot.
	const FVormekMapRates& GetMapRates() const { return MapRates; }
	// The zone this server runs; 0 until set.
	int32 GetWorldZoneId() const { return WorldZoneId; }
	void SetWorldZoneId(int32 ZoneId) { WorldZoneId = ZoneId; }

private:
	bool bShuttingDown = false;
	FVormekMapRates MapRates;
	int32 WorldZoneId = 0;
};

// The world's bridge: null for a null, invalid or tearing-down world, a world without a game
// instance, or when the game instance's bridge is missing, invalid or belongs to another world.
UVormekGmBridgeSubsystem* GetWorldGmBridge(const UWorld* World);

// Tells the world's bridge which zone this server runs, so that it reports the zone and refuses
// summons for other zones. Does nothing without a live bridge or for a zone id below 1.
UVormekGmBridgeSubsystem* SetGmBridgeWorldZoneId(UWorld* World, int32 ZoneId);
