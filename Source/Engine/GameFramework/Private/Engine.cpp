/*
 * Holds the process-wide engine object and its channels for reporting trouble. CreateEngineObject
 * fills GEngine once, the two broadcast methods log a failure by name and then pass it to whoever
 * is bound to the event, and on-screen messages are kept in a list with an expiry time each.
 */
#include "GameFramework/Engine.h"

#include "Canvas/Font.h"
#include "Core/DateTime.h"
#include "Core/Log.h"

UEngine* GEngine = nullptr;

const UFont* UEngine::GetMediumFont() const
{
	return FEngineFonts::GetMediumFont();
}

UEngine* CreateEngineObject()
{
	if (!GEngine)
	{
		// RootSet keeps the object from being garbage collected, since a plain global pointer does
		// not count as a reference.
		GEngine = NewObject<UEngine>(nullptr, UEngine::StaticClass(), FName("GameEngine"), EObjectFlags::RootSet);
	}
	return GEngine;
}

const char* ENetworkFailure::ToString(Type Failure)
{
	switch (Failure)
	{
		case NetDriverAlreadyExists:
			return "NetDriverAlreadyExists";
		case NetDriverCreateFailure:
			return "NetDriverCreateFailure";
		case NetDriverListenFailure:
			return "NetDriverListenFailure";
		case ConnectionLost:
			return "ConnectionLost";
		case ConnectionTimeout:
			return "ConnectionTimeout";
		case FailureReceived:
			return "FailureReceived";
		case OutdatedClient:
			return "OutdatedClient";
		case OutdatedServer:
			return "OutdatedServer";
		case PendingConnectionFailure:
			return "PendingConnectionFailure";
		case NetGuidMismatch:
			return "NetGuidMismatch";
		case NetChecksumMismatch:
			return "NetChecksumMismatch";
	}
	return "Unknown";
}

const char* ETravelFailure::ToString(Type Failure)
{
	// The table is indexed by the enum's value, so its order must follow the enum, and a new last
	// value needs both a name here and a new bound below.
	static const char* Names[] = {"NoLevel", "LoadMapFailure", "InvalidURL", "PackageMissing", "PackageVersion",
		"NoDownload", "TravelFailure", "CheatCommands", "PendingNetGameCreateFailure", "CloudSaveFailure",
		"ServerTravelFailure", "ClientTravelFailure"};
	return Failure <= ClientTravelFailure ? Names[Failure] : "Unknown";
}

void UEngine::BroadcastNetworkFailure(
	UWorld* World, UNetDriver* NetDriver, ENetworkFailure::Type Failure, const std::string& ErrorString)
{
	UE_LOG(LogTemp, Log, "Network failure: %s", ENetworkFailure::ToString(Failure));
	NetworkFailureEvent.Broadcast(World, NetDriver, Failure, ErrorString);
}

void UEngine::BroadcastTravelFailure(UWorld* World, ETravelFailure::Type Failure, const std::string& ErrorString)
{
	UE_LOG(LogTemp, Log, "Travel failure: %s", ETravelFailure::ToString(Failure));
	TravelFailureEvent.Broadcast(World, Failure, ErrorString);
}

void UEngine::AddOnScreenDebugMessage(
	uint64 Key, float TimeToDisplay, const FColor& DisplayColor, const std::string& Text)
{
	const double Now = FPlatformTime::Seconds();
	// Expired messages are dropped only when another is added. One added at second 100 for 5
	// seconds expires at 105 and goes with the first call from then on.
	std::erase_if(ScreenMessages, [Now](const FScreenMessage& Message) { return Message.ExpiresAt <= Now; });
	FScreenMessage Message{Key, Text, DisplayColor, Now + TimeToDisplay};
	bool bReplaced = false;
	// The largest uint64 means "no key": such messages are always appended. With any other key a
	// live message is overwritten in place, keeping its position but taking the new text, colour
	// and expiry.
	if (Key != uint64(-1))
	{
		for (FScreenMessage& Existing : ScreenMessages)
		{
			if (Existing.Key == Key)
			{
				Existing = Message;
				bReplaced = true;
			}
		}
	}
	if (!bReplaced)
	{
		ScreenMessages.push_back(Message);
	}
	UE_LOG(LogTemp, Display, "%s", Text);
}
