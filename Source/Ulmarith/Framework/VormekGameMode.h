#pragma once

// The game mode of every world that runs game rules: the zone start, the admission of players by
// join ticket on a dedicated server, the restore of a joining character and the final save of a
// leaving one.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "GameFramework/GameModeBase.h"

#include <string>
#include <unordered_map>

class AController;
class UNetConnection;
class AVormekCharacter;

class AVormekGameMode : public AGameModeBase
{
	DECLARE_CLASS(AVormekGameMode, AGameModeBase)

public:
	AVormekGameMode();

	void StartPlay() override;
	void PreLoginAsync(const std::string& Options, const std::string& Address, const std::string& UniqueId,
		const FOnPreLoginCompleteDelegate& OnComplete) override;
	APlayerController* Login(UNetConnection* NewPlayer, ENetRole RemoteRole, const std::string& Portal,
		const std::string& Options, const std::string& UniqueId, std::string& ErrorMessage) override;
	void Logout(AController* Exiting) override;
	void FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation) override;

	// Tickets are required on a dedicated server unless VORMEK_ALLOW_ANONYMOUS_JOIN is "1".
	bool RequireJoinTicket() const;
	bool IsCharacterOnline(int64 CharacterId) const;
	void RejectUnrestoredPlayer(AController* Controller, AVormekCharacter* Character, int64 CharacterId);
	void OnRestoreLoaded(TWeakObjectPtr<AController> Controller, TWeakObjectPtr<AVormekCharacter> Character,
		int64 CharacterId, bool bSuccess, const FVormekCharacterSaveRequest& Snapshot);
	void MoveToArrivalPortal(TWeakObjectPtr<AVormekCharacter> Character, double X, double Y);

	std::unordered_map<TWeakObjectPtr<AController>, int64> CharacterIdByController;
	std::unordered_map<TWeakObjectPtr<AController>, int32> ArrivalPortalByController;

protected:
	// The zone's ground, its monsters and NPCs, its portals and the standing point on its terrain.
	// Spawns the zone's ground at the origin when the world has none.
	virtual void SpawnZoneGround();
	// Places the monsters of the zone's spawn table.
	virtual void PlaceZoneMonsters();
	virtual void PlaceZoneNpcs();
	// The zone this world runs: its ground's, else the zone switch through the zone table.
	virtual int32 GetWorldZoneId() const;
	// The centre of the area of the portal in that zone; false when the zone has no such portal.
	virtual bool FindPortalCentre(int32 Zone, int32 PortalId, FVector2D& OutCentre) const;
	virtual FVector FindStandingPoint(const FVector& Point, double HalfHeight) const;

private:
	// The consumed ticket's character; false (with the admission's refusal text) when the ticket is
	// unknown, expired or its character is online. bSpend takes the ticket out whatever follows.
	bool CheckJoinTicket(const std::string& Ticket, bool bSpend, int64& OutCharacterId, std::string& OutError);
	static bool IsTicketOfConnectionKey(
		const std::string& Options, const std::string& Ticket, const UNetConnection* Connection, bool bAtLogin);
};
