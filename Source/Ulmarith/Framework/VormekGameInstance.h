#pragma once

// The game instance of every process: what outlives a world (the last connection failure for the
// front end, the client's join credentials, the zone server's consumed join tickets) and the
// handlers that turn the engine's network and travel failures into texts for the player.

#include "Backend/VormekJoinTicket.h"

#include "Core/CoreTypes.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"

#include <string>
#include <unordered_map>
#include <vector>

class UNetDriver;
class UWorld;

namespace VormekServices
{
// The PEM file of certificate authorities that every https request of the game (account API,
// persistence API, key fetch) trusts in place of the system's store; unset, the system's store.
inline constexpr const char* CertificateAuthorityVariable = "VORMEK_CA_BUNDLE";
// Hands the setting to the HTTP module and says in the log which file is trusted (an error when
// it cannot be read: https requests then fail, they are never sent unchecked). Every game
// instance's Init runs it.
void ApplyCertificateAuthoritySetting();
} // namespace VormekServices

class UVormekGameInstance : public UGameInstance
{
	DECLARE_CLASS(UVormekGameInstance, UGameInstance)

public:
	void Init() override;
	void Shutdown() override;

	void HandleNetworkFailure(
		UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure, const std::string& ErrorString);
	void HandleTravelFailure(UWorld* World, ETravelFailure::Type Failure, const std::string& ErrorString);
	// Hands the pending failure text to the front end and the loading screen; the text stays
	// pending until a front end shows it (the one on screen now, or the entry map's next one) or
	// the client reaches a game server again.
	void ReportEntryFailure(UWorld* World);
	std::string TakePendingFailureText();
	void SetJoinCredentials(const std::string& Ticket, const std::string& AccessToken, const std::string& ApiBaseUrl);
	// Signing out: no credential of the account outlives it.
	void ClearAccountCredentials();
	// Drops the consumed tickets that waited more than 60 s for their login.
	void PruneExpiredPendingJoins();
	bool FindPendingJoin(const std::string& Ticket, int64& OutCharacterId);
	bool ConsumePendingJoin(const std::string& Ticket, FVormekPendingJoin& OutJoin);

	// The encryption handshake. Server: consumes the client's join ticket at the persistence API,
	// whose answer is the connection's key, and keeps the ticket as a pending join with its key; a
	// later hello with a pending ticket is answered with that key, and one that comes while the
	// ticket's consumption is in flight with its answer, so a copy of a ticket that reaches the
	// server first does not spend it for its owner. Client: fetches the key of its pending ticket
	// from the account API, once. The server logs the ticket's outcome (accepted for which
	// character, or why refused); ticket and key are secrets and never logged.
	void ReceivedNetworkEncryptionToken(
		const std::string& EncryptionToken, const FOnEncryptionKeyResponse& Delegate) override;
	void ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate) override;

	std::string PendingFailureText;
	// Client: the key fetch of the connection in progress failed, so that its end names the
	// account service rather than the game server.
	bool bKeyFetchFailed = false;
	// Client: why the server is turning this player away, told just before it closes the
	// connection; the failure that follows shows it and empties it.
	std::string ServerKickReason;
	FVormekPendingJoinMap PendingJoins;
	// Server: the hellos that wait for a consumption in flight, by ticket.
	std::unordered_map<std::string, std::vector<FOnEncryptionKeyResponse>, Str::FCaseInsensitiveHash,
		Str::FCaseInsensitiveEqual>
		ConsumptionWaiters;
	std::string PendingJoinTicket;
	std::string PendingAccessToken;
	std::string PendingApiBaseUrl;
	std::string AccountAccessToken;
	std::string AccountApiBaseUrl;
	// The character the front end entered with, for the in-game status panel.
	std::string JoinedCharacterName;

protected:
	// The front end's status line and busy flags (the canvas front end's HUD and the connect panel
	// of the world's first player controller); true when a front end on screen shows the text.
	virtual bool ShowEntryFailure(UWorld* World, const std::string& Text);
};

// The canvas front end runs: vormek.IntroFlow is not 0 and the process is no offline world.
bool IsIntroFlowActive();
