#pragma once

// A dedicated zone server's game instance with the GM bridge opted in, and restored player
// characters in its world. Used by the bridge's tests and its latency benchmark.

#include "Backend/VormekGmBridgeSubsystem.h"
#include "Backend/VormekPersistenceSubsystem.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekPlayerController.h"

#include "Core/CommandLine.h"
#include "Core/Ticker.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace GmBridgeTest
{
// 40 characters: long enough for the bridge, and only ever a test value.
constexpr const char* Token = "gm-test-token-gm-test-token-gm-test-0040";
constexpr const char* PersistenceToken = "sample-mock-value-sample-mock-value-z-";

inline void SetBridgeEnvironment(const std::string& Url, const std::string& InToken)
{
	FPlatformMisc::SetEnvironmentVar(VormekGmBridge::UrlVariable, Url);
	FPlatformMisc::SetEnvironmentVar(VormekGmBridge::TokenVariable, InToken);
}

// A loopback GM service (and the persistence API's save, so that requested saves land somewhere):
// it hands out the answers queued per path, else empty lists, and remembers every request with the
// time it arrived. Requests without the bridge's token get 401.
class FGmService
{
public:
	using FClock = std::chrono::steady_clock;

	struct FSeen
	{
		std::string Path;
		std::string Body;
		FClock::time_point At;
		// When this request was answered from the queue.
		bool bScripted = false;
	};

	FGmService()
	{
		Server.SetHandler([this](const FHttpTestServer::FRequest& Request) { return Answer(Request); });
	}
	// Stopped before the queues and the log its answers use are gone.
	~FGmService() { Server.Stop(); }
	FGmService(const FGmService&) = delete;
	FGmService& operator=(const FGmService&) = delete;

	bool Start() { return Server.Start(); }
	std::string GetBaseUrl() const { return Server.GetBaseUrl(); }

	void Queue(const std::string& Path, std::string Body)
	{
		std::lock_guard Lock(Mutex);
		Scripted[Path].push_back(std::move(Body));
	}

	std::vector<FSeen> Seen(const std::string& Path) const
	{
		std::lock_guard Lock(Mutex);
		std::vector<FSeen> Found;
		for (const FSeen& Entry : Log)
		{
			if (Entry.Path == Path)
			{
				Found.push_back(Entry);
			}
		}
		return Found;
	}

private:
	FHttpTestServer::FResponse Answer(const FHttpTestServer::FRequest& Request)
	{
		FHttpTestServer::FResponse Response;
		const bool bGm = Request.Path.rfind("/internal/", 0) != 0;
		if (Request.GetHeader("Authorization") != std::string("Bearer ") + (bGm ? Token : PersistenceToken))
		{
			Response.Status = 401;
			Response.Body = "{}";
			return Response;
		}
		std::lock_guard Lock(Mutex);
		FSeen Entry{Request.Path, Request.Body, FClock::now(), false};
		std::deque<std::string>& Waiting = Scripted[Request.Path];
		if (!Waiting.empty())
		{
			Response.Body = Waiting.front();
			Waiting.pop_front();
			Entry.bScripted = true;
		}
		else if (Request.Path == "/poll")
		{
			Response.Body = R"({"commands":[]})";
		}
		else if (Request.Path == "/summons/poll")
		{
			Response.Body = R"({"summons":[]})";
		}
		else if (bGm)
		{
			Response.Body = "{}";
		}
		else
		{
			Response.Status = 204;
		}
		Log.push_back(std::move(Entry));
		return Response;
	}

	FHttpTestServer Server;
	mutable std::mutex Mutex;
	std::map<std::string, std::deque<std::string>> Scripted;
	std::vector<FSeen> Log;
};

class FTestWorld
{
public:
	// The game instance is created with "-VormekGmBridge" on the command line (unless bOptIn is
	// false) and the bridge reads the environment as it is now.
	explicit FTestWorld(bool bOptIn = true, const std::string& PersistenceUrl = std::string())
	{
		if (!PersistenceUrl.empty())
		{
			FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, PersistenceUrl);
			FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
		}
		const std::string CommandLine = FCommandLine::Get();
		if (bOptIn)
		{
			FCommandLine::Set(CommandLine + " -" + VormekGmBridge::OptInSwitch);
		}
		Instance = NewObject<UGameInstance>();
		Instance->AddToRoot();
		Instance->SetDedicatedServer(true);
		Instance->InitializeStandalone(FName("GmBridgeTestWorld"));
		FCommandLine::Set(CommandLine);
		World = Instance->GetWorld();
		World->SetNetMode(NM_DedicatedServer);
		World->BeginPlay();
		Bridge = Instance->GetSubsystem<UVormekGmBridgeSubsystem>();
	}

	~FTestWorld()
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		SetBridgeEnvironment("", "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
	}

	FTestWorld(const FTestWorld&) = delete;
	FTestWorld& operator=(const FTestWorld&) = delete;

	// A character restored as Id in zone 1 at (0, 0, 500); possessed by a player controller unless
	// bPossessed is false.
	AVormekCharacter* SpawnReadyCharacter(int64 Id, bool bPossessed = true)
	{
		AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
		if (!Character)
		{
			return nullptr;
		}
		if (bPossessed)
		{
			AVormekPlayerController* Controller = World->SpawnActor<AVormekPlayerController>();
			Controller->SetIsLocalPlayerController(false);
			Controller->Possess(Character);
		}
		FVormekCharacterSaveRequest State;
		State.ZoneId = 1;
		State.Z = 500.0;
		State.Level = 1;
		State.Health = -1;
		if (!Character->BeginCharacterRestore(Id) || !Character->ApplyRestoredSnapshot(Id, State))
		{
			return nullptr;
		}
		return Character;
	}

	// One engine frame as the launch loop runs it.
	void Frame(float DeltaSeconds = 1.0f / 30.0f)
	{
		FHttpModule::Get().Tick(DeltaSeconds);
		World->Tick(DeltaSeconds);
		FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
	}

	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
	UVormekGmBridgeSubsystem* Bridge = nullptr;
};
} // namespace GmBridgeTest
