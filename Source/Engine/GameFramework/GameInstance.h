#pragma once

#include "CoreUObject/Delegates.h"
#include "GameFramework/EngineTypes.h"

#include <functional>
#include <string>
#include <vector>

class UGameInstance;
class UGameViewportClient;
class ULocalPlayer;
class UWorld;

// A part of the game instance created with it: every non-abstract subclass whose
// ShouldCreateSubsystem answers true gets one instance, initialised after creation and
// deinitialised at shut-down.
class UGameInstanceSubsystem : public UObject
{
	DECLARE_CLASS(UGameInstanceSubsystem, UObject)

public:
	virtual bool ShouldCreateSubsystem(UObject* /*Outer*/) const { return true; }
	virtual void Initialize() {}
	virtual void Deinitialize() {}
	// Work that must end before the process does (a save in flight): while a subsystem has some,
	// a stopping process keeps its frames going, for a bounded time, before Deinitialize.
	virtual bool HasWorkBeforeExit() const { return false; }
	// The wait is over: logs each piece of that work that did not end well and returns how many.
	virtual int32 ReportWorkLostAtExit() { return 0; }
	UGameInstance* GetGameInstance() const;
	UWorld* GetWorld() const override;
};

enum class EEncryptionResponse : uint8
{
	Failure,
	Success,
	InvalidToken,
	NoKey,
	SessionIdMismatch,
	InvalidParams
};

struct FEncryptionData
{
	std::vector<uint8> Key;
	std::vector<uint8> Fingerprint;
	std::string Identifier;
};

struct FEncryptionKeyResponse
{
	EEncryptionResponse Response = EEncryptionResponse::Failure;
	std::string ErrorMsg;
	FEncryptionData EncryptionData;

	FEncryptionKeyResponse() = default;
	FEncryptionKeyResponse(EEncryptionResponse InResponse, std::string InErrorMsg)
		: Response(InResponse)
		, ErrorMsg(std::move(InErrorMsg))
	{
	}
};

using FOnEncryptionKeyResponse = std::function<void(const FEncryptionKeyResponse&)>;

// What outlives a world: created once at start, it owns the world of the process (its world
// context), the local player and the subsystems.
class UGameInstance : public UObject
{
	DECLARE_CLASS(UGameInstance, UObject)

public:
	// Creates the instance's world (announced to the engine) and then runs Init.
	virtual void InitializeStandalone(FName WorldName = NAME_None);
	// Creates the subsystems.
	virtual void Init();
	// Deinitialises the subsystems and destroys the world.
	virtual void Shutdown();
	bool IsInitialized() const { return bInitialized; }

	UWorld* GetWorld() const override { return World; }
	void SetWorld(UWorld* InWorld) { World = InWorld; }
	// Replaces the world (travel): the old one is destroyed.
	UWorld* CreateNewWorld(FName WorldName);

	template <typename T>
	T* GetSubsystem() const
	{
		for (UGameInstanceSubsystem* Subsystem : Subsystems)
		{
			if (T* Found = Cast<T>(Subsystem))
			{
				return Found;
			}
		}
		return nullptr;
	}
	UGameInstanceSubsystem* GetSubsystemBase(const UClass* Class) const;
	// Of every subsystem (UGameInstanceSubsystem::HasWorkBeforeExit and ReportWorkLostAtExit).
	bool HasWorkBeforeExit() const;
	int32 ReportWorkLostAtExit();
	const std::vector<UGameInstanceSubsystem*>& GetSubsystems() const { return Subsystems; }

	// An instance that cannot run says so during Init; the launch code then ends before play.
	void RefuseStart() { bStartRefused = true; }
	bool IsStartRefused() const { return bStartRefused; }

	bool IsDedicatedServerInstance() const;
	void SetDedicatedServer(bool bIsDedicated) { bDedicatedServer = bIsDedicated; }

	UGameViewportClient* GetGameViewportClient() const { return ViewportClient; }
	void SetGameViewportClient(UGameViewportClient* Client) { ViewportClient = Client; }
	ULocalPlayer* GetFirstGamePlayer() const { return LocalPlayers.empty() ? nullptr : LocalPlayers.front(); }
	ULocalPlayer* CreateLocalPlayer();
	const std::vector<ULocalPlayer*>& GetLocalPlayers() const { return LocalPlayers; }

	// The encryption handshake of a connection (the net layer calls these; the answer may come
	// later through the callback). The engine's default answers that there is no key.
	virtual void ReceivedNetworkEncryptionToken(
		const std::string& EncryptionToken, const FOnEncryptionKeyResponse& Delegate);
	virtual void ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate);

private:
	UWorld* World = nullptr;
	UGameViewportClient* ViewportClient = nullptr;
	std::vector<UGameInstanceSubsystem*> Subsystems;
	std::vector<ULocalPlayer*> LocalPlayers;
	bool bInitialized = false;
	bool bDedicatedServer = false;
	bool bStartRefused = false;
};
