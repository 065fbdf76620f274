#pragma once

// The zone server's client of the persistence API: character state loads and saves, one
// operation at a time per character through the operation queue, a failed-save barrier per
// character, and the zone's NPC placement and NPC shop lists. Every process with a game instance
// has one; a network client's refuses the character work. Game thread only.
//
//     GET  BASE/internal/characters/ID/state    load (200 and a document for ID)
//     POST BASE/internal/characters/ID/save     save (any status 200..206)
//     GET  BASE/internal/npcs/placement         {"npcs": [{"npcId", "x", "y", "z"}]}
//     GET  BASE/internal/npcs/NPC/shop          {"items": [{"itemId", "price"}]}
//
// BASE is "VORMEK_PERSISTENCE_URL" (default http://127.0.0.1:8081, one trailing "/" removed) and
// the bearer token is "VORMEK_PERSISTENCE_TOKEN" (at least 32 characters), both read at every
// call. The token is a secret: it goes into the "Authorization" header and nowhere else.

#include "Backend/VormekCharacterOperationQueue.h"
#include "Backend/VormekCharacterPersistence.h"
#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "GameFramework/GameInstance.h"
#include "Http/IHttpRequest.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VormekPersistence
{
inline constexpr const char* DefaultBaseUrl = "http://127.0.0.1:8081";
inline constexpr const char* UrlVariable = "VORMEK_PERSISTENCE_URL";
inline constexpr const char* TokenVariable = "VORMEK_PERSISTENCE_TOKEN";
inline constexpr int32 MinTokenLength = 32;
inline constexpr float CharacterRequestTimeoutSeconds = 15.0f;
inline constexpr float NpcRequestTimeoutSeconds = 3.0f;
// The largest answer bodies: a character's state (a full bag with every item's properties stays
// under a megabyte), the NPC lists, and the answers to a save or a ticket consumption.
inline constexpr uint64 MaxStateAnswerBytes = 2 * 1024 * 1024;
inline constexpr uint64 MaxNpcAnswerBytes = 1024 * 1024;
inline constexpr uint64 MaxSmallAnswerBytes = 64 * 1024;

// The base URL from the environment, or the default when unset or empty; one trailing "/" less.
std::string ReadBaseUrl();
// Logs an error naming the setting when the base URL is neither https nor plain http to loopback.
void ReportInsecureBaseUrl(const std::string& BaseUrl);
// A zone server's start: warns when the token is missing (nothing is loaded or saved, no ticket is
// accepted) or the URL is (the default is used), and names the service it uses otherwise.
void ReportZoneServerSettings();

// An NPC's position from the placement list, world units.
struct FNpcPosition
{
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;

	bool operator==(const FNpcPosition&) const = default;
};
using FNpcPlacement = std::map<int32, FNpcPosition>;

// The answer readers of the NPC requests. False, the output untouched, for a text that is not
// one JSON object. Elements that are no objects, ids below 1 and values that do not fit their
// integer type are skipped; a later placement of the same NPC replaces the earlier one.
bool ParseNpcPlacement(std::string_view Text, FNpcPlacement& OutPlacement);
bool ParseNpcShop(std::string_view Text, std::vector<FVormekNpcShopEntry>& OutItems);
} // namespace VormekPersistence

class UVormekPersistenceSubsystem : public UGameInstanceSubsystem, public IVormekCharacterPersistence
{
	DECLARE_CLASS(UVormekPersistenceSubsystem, UGameInstanceSubsystem)

public:
	using FOnCharacterLoaded = std::function<void(bool bSuccess, const FVormekCharacterSaveRequest& State)>;
	using FOnNpcPlacement = std::function<void(bool bSuccess, const VormekPersistence::FNpcPlacement& Placement)>;
	using FOnNpcShop = std::function<void(bool bSuccess, const std::vector<FVormekNpcShopEntry>& Items)>;

	// Queues a load behind the character's earlier operations. Without an endpoint the completion
	// runs at once with false and the default state (not at all while shutting down); otherwise
	// exactly once when the request ends, unless the subsystem shuts down first. A load of a
	// character whose last save failed fails without a request. A failed load is logged here; one
	// that brought a state is logged by the completion, which may still refuse the state.
	void LoadCharacter(int64 CharacterId, FOnCharacterLoaded Completion) override;
	// Queues a save; true when it was queued, not when it succeeded. A rejected or failed save
	// sets the character's barrier; only the success of its newest save clears it.
	bool SaveCharacter(int64 CharacterId, const FVormekCharacterSaveRequest& State);
	// The character's own save request (AVormekCharacter::BuildSaveRequest) queued as above;
	// nothing when the character refuses to build one.
	void SaveCharacter(AVormekCharacter& Character) override;
	// Links the two characters' barriers until both have saved successfully since (their newest
	// saves succeeded): while linked, either one's failed save bars loads of both.
	void LinkExchangeSaves(int64 FirstId, int64 SecondId) override;

	// Not serialised, not cancelled at shutdown and holding no reference to the subsystem: the
	// caller's completion runs with the answer whatever happened meanwhile, so it guards its own
	// target. A refused call completes at once with false and an empty result.
	void FetchNpcPlacement(FOnNpcPlacement Completion);
	void FetchNpcShop(int32 NpcId, FOnNpcShop Completion);

	// Drops queued operations, cancels the character requests in flight and refuses later work.
	// A stopping server first waits while saves are unanswered (HasWorkBeforeExit) and then has
	// each character whose newest state did not reach the API logged (ReportWorkLostAtExit).
	void Deinitialize() override;
	bool HasWorkBeforeExit() const override;
	int32 ReportWorkLostAtExit() override;

	bool IsShuttingDown() const { return bShuttingDown; }
	// The failed-save barrier of a character: its own last save failed, or that of a character
	// it exchanged with before both saved.
	bool IsSaveBarrierSet(int64 CharacterId) const;
	int32 GetNumActiveRequests() const { return int32(ActiveRequests.size()); }

private:
	struct FSaveState
	{
		int64 LatestGeneration = 0;
		// The generation of the newest save that succeeded.
		int64 SucceededGeneration = 0;
		bool bSaveFailed = false;
		// Saves queued or sent and not answered yet.
		int32 UnansweredSaves = 0;
		// Exchange partners whose barrier this character shares until both have saved.
		std::set<int64> ExchangePartners;
	};
	// Whether the character's newest save has succeeded (no save of it is pending or lost).
	bool IsSaveSettled(int64 CharacterId) const;
	// Drops the links of a character whose save settled to partners whose saves settled too.
	void ReleaseSettledLinks(int64 CharacterId);

	bool ResolvePersistenceEndpoint(int64 CharacterId, std::string& OutBaseUrl, std::string& OutToken) const;
	void RunQueuedLoad(int64 CharacterId, int64 Token, const std::string& BaseUrl, const std::string& BearerToken,
		FOnCharacterLoaded Completion);
	void RunQueuedSave(int64 CharacterId, int64 Token, int64 Generation, const std::string& BaseUrl,
		const std::string& BearerToken, const std::string& Body);
	void SendCharacterRequest(int64 CharacterId, int64 Token, int64 Generation, bool bLoad, const std::string& BaseUrl,
		const std::string& BearerToken, const std::string& Body, FOnCharacterLoaded Completion);
	// NoAnswerReason is the log's explanation when no response came.
	void OnPersistenceRequestComplete(int64 CharacterId, int64 Token, int64 Generation, bool bLoad,
		const FHttpResponsePtr& Response, bool bConnectedSuccessfully, const FOnCharacterLoaded& Completion,
		const std::string& NoAnswerReason);
	// Token and whether the NPC requests may be made now.
	bool ResolveNpcEndpoint(std::string& OutBaseUrl, std::string& OutToken) const;

	FVormekCharacterOperationQueue OperationQueue;
	std::unordered_map<int64, FSaveState> SaveStates;
	int64 LastSaveGeneration = 0;
	// By operation token; a null request for a load that the barrier ended without one.
	std::unordered_map<int64, FHttpRequestPtr> ActiveRequests;
	bool bShuttingDown = false;
};
