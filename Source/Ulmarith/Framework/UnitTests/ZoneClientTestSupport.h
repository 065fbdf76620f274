#pragma once

// For tests that join a zone server process as a player of this process: a client game instance
// in its entry world, its local controller, and frames in real time (HTTP, the client worlds and
// the core ticker) until a condition holds.

#include "Character/VormekCharacter.h"
#include "Core/Format.h"
#include "Core/Ticker.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Net/NetTravel.h"

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace ZoneClientTest
{
inline UGameInstance* MakeClient(UClass* Class)
{
	UGameInstance* Instance = NewObject<UGameInstance>(nullptr, Class, NAME_None, EObjectFlags::RootSet);
	Instance->InitializeStandalone(FName("Entry"));
	StartGameWorld(Instance, NM_Standalone);
	return Instance;
}

inline void DestroyClient(UGameInstance* Instance)
{
	Instance->Shutdown();
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
}

inline APlayerController* LocalController(UGameInstance* Instance)
{
	ULocalPlayer* Player = Instance->GetFirstGamePlayer();
	return Player ? Player->PlayerController : nullptr;
}

// The client's player travels to the zone server on this machine's port with its join ticket, which
// also secures the connection.
inline void TravelWithTicket(UGameInstance* Instance, uint16 Port, const std::string& Ticket)
{
	LocalController(Instance)->ClientTravel(
		Printf("127.0.0.1:%d?JoinTicket=%s?EncryptionToken=%s", int32(Port), Ticket, Ticket),
		ETravelType::TRAVEL_Absolute);
}

// Connected, with its character restored.
inline bool IsRestored(UGameInstance* Instance)
{
	APlayerController* Controller = LocalController(Instance);
	const AVormekCharacter* Character = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr;
	return Instance->GetWorld()->GetNetMode() == NM_Client && Character && Character->bStateReady;
}

// Frames at 60 Hz in real time until the condition holds or the time runs out.
inline bool RunUntil(const std::vector<UGameInstance*>& Clients, const std::function<bool()>& Condition, double Seconds)
{
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
	while (std::chrono::steady_clock::now() < Deadline)
	{
		if (Condition())
		{
			return true;
		}
		FHttpModule::Get().Tick(1.0f / 60.0f);
		for (UGameInstance* Client : Clients)
		{
			Client->GetWorld()->Tick(1.0f / 60.0f);
		}
		FTSTicker::GetCoreTicker().Tick(1.0f / 60.0f);
		std::this_thread::sleep_for(std::chrono::milliseconds(16));
	}
	return Condition();
}
} // namespace ZoneClientTest
