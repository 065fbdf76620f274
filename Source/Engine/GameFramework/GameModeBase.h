#pragma once

#include "GameFramework/Actor.h"

#include <functional>
#include <string>

class AController;
class AGameSession;
class AGameStateBase;
class APawn;
class APlayerController;
class UNetConnection;

// Where the game mode asks the player to wait for an answer of pre-login: called once with an
// empty text to accept or with the reason to refuse.
using FOnPreLoginCompleteDelegate = std::function<void(const std::string& ErrorMessage)>;

// The rules of the world on the server (or standalone): which pawn, controller and HUD classes a
// player gets, and the admission of players: PreLogin (or PreLoginAsync, which may answer later)
// → Login (spawns the controller) → PostLogin (restarts the player: spawns the default pawn at a
// start spot and possesses it) ... Logout.
class AGameModeBase : public AActor
{
	DECLARE_CLASS(AGameModeBase, AActor)

public:
	AGameModeBase();

	UClass* DefaultPawnClass = nullptr;
	UClass* PlayerControllerClass = nullptr;
	UClass* HUDClass = nullptr;
	UClass* GameStateClass = nullptr;
	UClass* GameSessionClass = nullptr;

	virtual void InitGame(const std::string& /*MapName*/, const std::string& /*Options*/, std::string& /*ErrorMessage*/)
	{
	}
	virtual void StartPlay();
	bool HasMatchStarted() const { return bStarted; }

	// Admission. Options are the connection URL's "?Key=Value" options.
	virtual void PreLogin(
		const std::string& Options, const std::string& Address, const std::string& UniqueId, std::string& ErrorMessage);
	// The default answers at once with PreLogin's result.
	virtual void PreLoginAsync(const std::string& Options, const std::string& Address, const std::string& UniqueId,
		const FOnPreLoginCompleteDelegate& OnComplete);
	// Spawns the player's controller; null with ErrorMessage set refuses the player.
	virtual APlayerController* Login(UNetConnection* NewPlayer, ENetRole RemoteRole, const std::string& Portal,
		const std::string& Options, const std::string& UniqueId, std::string& ErrorMessage);
	virtual void PostLogin(APlayerController* NewPlayer);
	virtual void Logout(AController* Exiting);

	// Spawns the default pawn for the controller at a start spot and possesses it.
	virtual void RestartPlayer(AController* NewPlayer);
	virtual void RestartPlayerAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);
	virtual APawn* SpawnDefaultPawnAtTransform(AController* NewPlayer, const FTransform& SpawnTransform);
	// The start spot: the first player start of the world (APlayerStart), or null when it has none.
	virtual AActor* ChoosePlayerStart(AController* Player);
	// Where the player's pawn is spawned: the chosen start spot's transform, else the world origin.
	virtual FTransform FindPlayerStartTransform(AController* Player);
	virtual void FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation);
	virtual UClass* GetDefaultPawnClassForController(AController* /*InController*/) { return DefaultPawnClass; }
	virtual void GenericPlayerInitialization(AController* Controller);

	AGameSession* GameSession = nullptr;
	AGameStateBase* GameState = nullptr;
	template <typename T>
	T* GetGameState() const
	{
		return Cast<T>(GameState);
	}

	// Spawns the player controller of a local player (standalone worlds).
	APlayerController* SpawnPlayerController(ENetRole RemoteRole, const std::string& Options);

	void PostInitializeComponents() override;

private:
	bool bStarted = false;
};

class AGameSession : public AActor
{
	DECLARE_CLASS(AGameSession, AActor)

public:
	// Closes the player's connection with the reason (which reaches the player); a local player
	// is told through ClientWasKicked.
	virtual bool KickPlayer(APlayerController* KickedPlayer, const std::string& KickReason);
	// Supplied by the net layer: closes the controller's connection with a reason.
	static std::function<bool(APlayerController*, const std::string&)>& GetKickHandler();
};

// What every machine knows of the game: the server's world time, kept in step on clients.
class AGameStateBase : public AActor
{
	DECLARE_CLASS(AGameStateBase, AActor)

public:
	AGameStateBase();

	// The server's world time: the world's own time on the server; on a client the replicated
	// server time plus what passed since it arrived.
	virtual double GetServerWorldTimeSeconds() const;
	// Set by the net layer on clients.
	void SetServerWorldTimeSeconds(double ServerTime);
	bool HasServerTime() const { return bHasServerTime; }

private:
	double ServerWorldTimeSecondsDelta = 0.0;
	bool bHasServerTime = false;
};
