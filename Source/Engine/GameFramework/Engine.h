#pragma once

#include "Core/Math.h"
#include "CoreUObject/Delegates.h"

#include <string>
#include <vector>

class UFont;
class UNetDriver;
class UWorld;

namespace ENetworkFailure
{
enum Type : uint8
{
	NetDriverAlreadyExists = 0,
	NetDriverCreateFailure = 1,
	NetDriverListenFailure = 2,
	ConnectionLost = 3,
	ConnectionTimeout = 4,
	FailureReceived = 5,
	OutdatedClient = 6,
	OutdatedServer = 7,
	PendingConnectionFailure = 8,
	NetGuidMismatch = 9,
	NetChecksumMismatch = 10
};
const char* ToString(Type Failure);
} // namespace ENetworkFailure

namespace ETravelFailure
{
enum Type : uint8
{
	NoLevel = 0,
	LoadMapFailure,
	InvalidURL,
	PackageMissing,
	PackageVersion,
	NoDownload,
	TravelFailure,
	CheatCommands,
	PendingNetGameCreateFailure,
	CloudSaveFailure,
	ServerTravelFailure,
	ClientTravelFailure
};
const char* ToString(Type Failure);
} // namespace ETravelFailure

// The engine object: the process-wide events and the on-screen debug messages.
class UEngine : public UObject
{
	DECLARE_CLASS(UEngine, UObject)

public:
	struct FScreenMessage
	{
		uint64 Key = 0;
		std::string Text;
		FColor Color;
		double ExpiresAt = 0.0;
	};

	TMulticastDelegate<UWorld*, UNetDriver*, ENetworkFailure::Type, const std::string&>& OnNetworkFailure()
	{
		return NetworkFailureEvent;
	}
	TMulticastDelegate<UWorld*, ETravelFailure::Type, const std::string&>& OnTravelFailure()
	{
		return TravelFailureEvent;
	}
	void BroadcastNetworkFailure(
		UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure, const std::string& ErrorString);
	void BroadcastTravelFailure(UWorld* World, ETravelFailure::Type Failure, const std::string& ErrorString);

	// Key -1 (as uint64) adds a new message; another key replaces the message with that key.
	// Messages are logged at display verbosity too, as there is no window to show them.
	void AddOnScreenDebugMessage(uint64 Key, float TimeToDisplay, const FColor& DisplayColor, const std::string& Text);
	const std::vector<FScreenMessage>& GetOnScreenMessages() const { return ScreenMessages; }
	void ClearOnScreenDebugMessages() { ScreenMessages.clear(); }

	// The font of every HUD text (FEngineFonts::GetMediumFont); null without the font file.
	const UFont* GetMediumFont() const;

private:
	TMulticastDelegate<UWorld*, UNetDriver*, ENetworkFailure::Type, const std::string&> NetworkFailureEvent;
	TMulticastDelegate<UWorld*, ETravelFailure::Type, const std::string&> TravelFailureEvent;
	std::vector<FScreenMessage> ScreenMessages;
};

// The engine object, created at start by the launch code; null in programs that have none.
extern UEngine* GEngine;
UEngine* CreateEngineObject();
