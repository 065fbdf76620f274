#pragma once

#include "Core/Ticker.h"
#include "GameFramework/GameInstance.h"
#include "Net/NetDriver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A travel address: "host[:port][?Key=Value?...]"; the options go to the server with the hello.
struct FNetTravelUrl
{
	static constexpr uint16 DefaultPort = 7777;
	std::string Host;
	uint16 Port = DefaultPort;
	std::string Options;

	// False for an empty host, a host with blanks or control characters, or a port that is not
	// 1..65535.
	static bool Parse(const std::string& Url, FNetTravelUrl& Out);
};

// Sets up the game instance's current world for Mode: the project's game mode, the local
// player's login (every mode but a dedicated server), then play starts.
void StartGameWorld(UGameInstance* GameInstance, ENetMode Mode);
// Replaces the game instance's world with a new standalone world of the entry map.
UWorld* OpenEntryWorld(UGameInstance* GameInstance);

// The client's travels: APlayerController::ClientTravel comes here. A travel connects to the
// server while the current world goes on; when the server welcomes the player, the world is
// replaced by a client world (the old connection, if any, is closed). When a connection fails or
// the server closes it, the engine's network-failure event is raised (a kick first reaches the
// player controller's ClientWasKicked) and the player returns to the entry world. World changes
// happen between frames, in the engine's core ticker.
class UNetTravelSubsystem : public UGameInstanceSubsystem
{
	DECLARE_CLASS(UNetTravelSubsystem, UGameInstanceSubsystem)

public:
	void Initialize() override;
	void Deinitialize() override;

	// Starts connecting; false (with a travel-failure event) for a bad address or a transport that
	// cannot start.
	bool Travel(const std::string& Url);
	// Leaves the server (telling it why) and returns to the entry world.
	void Disconnect(const std::string& Reason);

	UGameNetDriver* GetActiveDriver() const { return Active; }
	UGameNetDriver* GetPendingDriver() const { return Pending; }

	// The transport of new connections (UDP unless a test puts its loopback network here) and the
	// settings of their drivers.
	static std::function<std::unique_ptr<INetTransport>()>& GetTransportFactory();
	static FNetDriverSettings& GetDriverSettings();

private:
	bool Tick(float DeltaSeconds);
	void OnFailure(UGameNetDriver* Driver, ENetworkFailure::Type Failure, const std::string& Reason);
	void ActivatePending();
	void Retire(UGameNetDriver*& Driver, const std::string& Reason);

	UGameNetDriver* Pending = nullptr;
	UGameNetDriver* Active = nullptr;
	std::vector<UGameNetDriver*> Retired;
	bool bPendingWelcomed = false;
	std::string PendingMapName;
	bool bReturnToEntry = false;
	std::string LeaveReason;
	FTSTicker::FDelegateHandle TickerHandle;
};

// Points ClientTravel and ClientReturnToMainMenuWithTextReason at the travel subsystem.
void InstallNetworkHooks();
// The console commands "open <address>" and "disconnect".
void RegisterNetConsoleCommands();
