#pragma once

// The bridge between a dedicated zone server and the loopback GM service: it polls the service for
// commands and monster summons, carries them out on the game thread and acknowledges every result,
// one request at a time per kind. The operator opts in with the switch "-VormekGmBridge"; without
// it no process creates the bridge, every map-rate lookup yields 1 and the world's zone is never
// reported.

#include "Backend/VormekGmBridgeProtocol.h"
#include "Backend/VormekGmMapRates.h"

#include "Core/Log.h"
#include "Core/Str.h"
#include "Core/Ticker.h"
#include "GameFramework/GameInstance.h"
#include "Http/IHttpRequest.h"

#include <deque>
#include <memory>
#include <set>
#include <string>

class UWorld;

namespace VormekGmBridge
{
constexpr const char* OptInSwitch = "VormekGmBridge";
constexpr const char* UrlVariable = "VORMEK_GM_URL";
constexpr const char* TokenVariable = "VORMEK_GM_BRIDGE_TOKEN";
constexpr const char* DefaultUrl = "http://127.0.0.1:8082/vormekgm/api/bridge";
constexpr int32 MinTokenLength = 32;
constexpr float TickIntervalSeconds = 0.5f;
constexpr double PollIntervalSeconds = 2.0;
constexpr double FailedCommandPollDelaySeconds = 10.0;
constexpr float RequestTimeoutSeconds = 4.0f;
// The largest answer body the GM service may send: a poll carries at most a few commands or
// summons and the rates of a few hundred zones.
constexpr uint64 MaxAnswerBytes = 256 * 1024;
constexpr int32 MaxCommandsPerPoll = 4;
constexpr int32 MaxSummonsPerPoll = 8;
constexpr int32 CommandAckBacklogLimit = 64;
constexpr int32 SummonAckBacklogLimit = 16;
// An acknowledgement the service refuses (4xx) this often is dropped, so it cannot hold back the
// ones queued behind it.
constexpr int32 MaxCommandAckRefusals = 3;
// Waits after an acknowledgement that got no answer or a 5xx: doubled each time up to the cap.
constexpr double FirstAckRetrySeconds = 1.0;
constexpr double MaxAckRetrySeconds = 30.0;
} // namespace VormekGmBridge

// Case-insensitive ids: commands and summons share one set.
struct FVormekGmIdLess
{
	bool operator()(const std::string& A, const std::string& B) const { return Str::Compare(A, B) < 0; }
};

class UVormekGmBridgeSubsystem : public UGameInstanceSubsystem
{
	DECLARE_CLASS(UVormekGmBridgeSubsystem, UGameInstanceSubsystem)

public:
	// True only when the operator gave "-VormekGmBridge".
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Initialize() override;
	void Deinitialize() override;

	// The core-ticker callback (every 0.5 s); false once shutting down, which ends the registration.
	bool TickGmBridge(float DeltaTime);
	void PollCommands();
	void PollSummons();
	void SendNextCommandAck();
	void SendNextSummonAck();
	void QueueCommandAck(const FVormekGmCommand& Command, const FVormekGmCommandResult& Result);
	// Compact JSON text of a request body.
	static std::string SerializeGmJson(const std::shared_ptr<FJsonObject>& Object);

	bool IsEnabled() const { return !InstanceId.empty(); }
	bool IsShuttingDown() const { return bShuttingDown; }
	const std::string& GetInstanceId() const { return InstanceId; }
	const std::string& GetBaseUrl() const { return BaseUrl; }
	// The last accepted map-rate snapshot.
	const FVormekMapRates& GetMapRates() const { return MapRates; }
	// The zone this server runs; 0 until set.
	int32 GetWorldZoneId() const { return WorldZoneId; }
	void SetWorldZoneId(int32 ZoneId) { WorldZoneId = ZoneId; }
	int32 NumPendingCommandAcks() const { return int32(PendingCommandAcks.size()); }
	int32 NumPendingSummonAcks() const { return int32(PendingSummonAcks.size()); }
	double GetNextCommandPollSeconds() const { return NextCommandPollSeconds; }

private:
	// The retry state of the acknowledgement at the head of one queue.
	struct FAckRetry
	{
		double NotBeforeSeconds = 0.0;
		double DelaySeconds = 0.0;
		int32 Refusals = 0;
	};

	void OnCommandsPollResponse(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded);
	void OnSummonsPollResponse(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded);
	void OnCommandAckResponse(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded);
	void OnSummonAckResponse(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded);
	using FHandler = void (UVormekGmBridgeSubsystem::*)(FHttpRequestPtr, FHttpResponsePtr, bool);
	// Starts one POST of Body to BaseUrl + Path; the request, or null when it could not start.
	FHttpRequestPtr SendJson(const char* Path, const std::shared_ptr<FJsonObject>& Body, FHandler Handler);
	// What to do with the head of a queue after its acknowledgement came back: true to drop it.
	bool SettleAck(FAckRetry& Retry, const char* Kind, const char* IdKey, const std::shared_ptr<FJsonObject>& Head,
		const FHttpResponsePtr& Response, bool bSucceeded, bool bDropOnFirstRefusal);
	void RunSummon(const FVormekGmSummon& Summon);
	// A command poll that brought nothing usable: the next one waits 10 s, and the operator hears
	// why (once per cause and minute).
	void FailCommandPoll(const std::string& Cause);
	// A summon poll that brought nothing usable: the operator hears why, once per cause and minute.
	void FailSummonPoll(const std::string& Cause);
	static void CancelRequest(FHttpRequestPtr& Request);

	std::string InstanceId;
	std::string BaseUrl;
	std::string Token;
	double StartSeconds = 0.0;
	double NextCommandPollSeconds = 0.0;
	bool bShuttingDown = false;
	bool bCommandPollInFlight = false;
	bool bCommandAckInFlight = false;
	FTSTicker::FDelegateHandle TickerHandle;
	FHttpRequestPtr CommandPollRequest;
	FHttpRequestPtr CommandAckRequest;
	std::deque<std::shared_ptr<FJsonObject>> PendingCommandAcks;
	FHttpRequestPtr SummonPollRequest;
	FHttpRequestPtr SummonAckRequest;
	std::deque<std::shared_ptr<FJsonObject>> PendingSummonAcks;
	bool bSummonPollInFlight = false;
	bool bSummonAckInFlight = false;
	double NextSummonPollSeconds = 0.0;
	std::set<std::string, FVormekGmIdLess> ProcessedIds;
	FVormekMapRates MapRates;
	int32 WorldZoneId = 0;
	FAckRetry CommandAckRetry;
	FAckRetry SummonAckRetry;
	FLogRepeatGate CommandPollWarnings;
	FLogRepeatGate SummonPollWarnings;
};

// The world's bridge: null for a null, invalid or tearing-down world, a world without a game
// instance, or when the game instance's bridge is missing, invalid or belongs to another world.
UVormekGmBridgeSubsystem* GetWorldGmBridge(const UWorld* World);

// Tells the world's bridge which zone this server runs, so that it reports the zone and refuses
// summons for other zones. Does nothing without a live bridge or for a zone id below 1.
UVormekGmBridgeSubsystem* SetGmBridgeWorldZoneId(UWorld* World, int32 ZoneId);
