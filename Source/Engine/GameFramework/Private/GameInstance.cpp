/*
 * Owns what outlives a single map: the world, the subsystems and the local players.
 * InitializeStandalone makes the world and then the subsystems, so a subsystem can already reach
 * the world while it initializes. Shutdown goes the other way, taking down the subsystems before
 * the world, and clears the flag so that Init can run again.
 */
#include "GameFramework/GameInstance.h"

#include "GameFramework/Player.h"
#include "GameFramework/World.h"

#include <algorithm>

UGameInstance* UGameInstanceSubsystem::GetGameInstance() const
{
	return Cast<UGameInstance>(GetOuter());
}

UWorld* UGameInstanceSubsystem::GetWorld() const
{
	UGameInstance* Instance = GetGameInstance();
	return Instance ? Instance->GetWorld() : nullptr;
}

void UGameInstance::InitializeStandalone(FName WorldName)
{
	CreateNewWorld(WorldName);
	Init();
}

UWorld* UGameInstance::CreateNewWorld(FName WorldName)
{
	if (World)
	{
		World->DestroyWorld(true);
		World = nullptr;
	}
	World = UWorld::CreateWorld(EWorldType::Game, true, WorldName, this);
	World->SetGameInstance(this);
	return World;
}

void UGameInstance::Init()
{
	if (bInitialized)
	{
		return;
	}
	bInitialized = true;
	for (UClass* Class : UClass::GetDerivedClasses(UGameInstanceSubsystem::StaticClass()))
	{
		// The class default object is asked, so a class that declines never gets an instance.
		const UGameInstanceSubsystem* Default = Cast<UGameInstanceSubsystem>(Class->GetDefaultObject());
		if (!Default || !Default->ShouldCreateSubsystem(this))
		{
			continue;
		}
		UGameInstanceSubsystem* Subsystem =
			Cast<UGameInstanceSubsystem>(StaticConstructObject(Class, this, NAME_None, EObjectFlags::None));
		if (Subsystem)
		{
			// Listed before Initialize runs, so lookups made from there find this subsystem and
			// the ones created earlier, but not later ones.
			Subsystems.push_back(Subsystem);
			Subsystem->Initialize();
		}
	}
}

void UGameInstance::Shutdown()
{
	// Last created goes first, so a subsystem can still use those made before it. All are
	// deinitialized before any is marked as garbage.
	for (auto It = Subsystems.rbegin(); It != Subsystems.rend(); ++It)
	{
		(*It)->Deinitialize();
	}
	for (UGameInstanceSubsystem* Subsystem : Subsystems)
	{
		Subsystem->MarkAsGarbage();
	}
	Subsystems.clear();
	if (World)
	{
		World->DestroyWorld(true);
		World = nullptr;
	}
	bInitialized = false;
}

bool UGameInstance::HasWorkBeforeExit() const
{
	return std::any_of(Subsystems.begin(), Subsystems.end(),
		[](const UGameInstanceSubsystem* Subsystem) { return Subsystem->HasWorkBeforeExit(); });
}

int32 UGameInstance::ReportWorkLostAtExit()
{
	int32 Lost = 0;
	for (UGameInstanceSubsystem* Subsystem : Subsystems)
	{
		// Each subsystem is asked, whereas HasWorkBeforeExit stops at the first that says yes.
		Lost += Subsystem->ReportWorkLostAtExit();
	}
	return Lost;
}

UGameInstanceSubsystem* UGameInstance::GetSubsystemBase(const UClass* Class) const
{
	for (UGameInstanceSubsystem* Subsystem : Subsystems)
	{
		// IsA also matches derived classes; the earliest created match wins.
		if (Subsystem->IsA(Class))
		{
			return Subsystem;
		}
	}
	return nullptr;
}

bool UGameInstance::IsDedicatedServerInstance() const
{
	return bDedicatedServer || (World && World->GetNetMode() == NM_DedicatedServer);
}

ULocalPlayer* UGameInstance::CreateLocalPlayer()
{
	ULocalPlayer* Player = NewObject<ULocalPlayer>(this);
	// The id is the count before the push: 0 for the first player, 1 for the second.
	Player->ControllerId = int32(LocalPlayers.size());
	LocalPlayers.push_back(Player);
	return Player;
}

void UGameInstance::ReceivedNetworkEncryptionToken(const std::string&, const FOnEncryptionKeyResponse& Delegate)
{
	if (Delegate)
	{
		// The base class has no keys to offer, but it still answers, at once, so the caller is not
		// left waiting.
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::NoKey, "No encryption key provider."));
	}
}

void UGameInstance::ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate)
{
	if (Delegate)
	{
		Delegate(FEncryptionKeyResponse(EEncryptionResponse::NoKey, "No encryption key provider."));
	}
}
