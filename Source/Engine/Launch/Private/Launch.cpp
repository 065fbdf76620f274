#include "Launch/Launch.h"

#include "Automation/AutomationFramework.h"
#include "Canvas/SoftwareCanvas.h"
#include "Core/Check.h"
#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "Core/Log.h"
#include "Core/Modules.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Http/HttpModule.h"

#include <atomic>
#include <csignal>

DEFINE_LOG_CATEGORY(LogInit, Log);

namespace
{
std::atomic<bool> GExitRequested{false};
std::atomic<int32> GRequestedExitCode{0};

void HandleTerminationSignal(int)
{
	GExitRequested.store(true);
}

// Runs each ";"-separated command of -ExecCmds=; false when one named nothing.
bool RunExecCmds()
{
	std::string Commands;
	if (!FParse::Value(FCommandLine::Get(), "ExecCmds=", Commands, false))
	{
		return true;
	}
	bool bAllKnown = true;
	for (const std::string& Piece : Str::ParseIntoArray(Commands, ";", true))
	{
		const std::string Command = Str::Trim(Piece);
		if (Command.empty())
		{
			continue;
		}
		if (!IConsoleManager::Get().ProcessUserConsoleInput(Command))
		{
			UE_LOG(LogInit, Error, "Command not recognized: %s", Command);
			bAllKnown = false;
		}
	}
	return bAllKnown;
}
} // namespace

ELaunchRole GetLaunchRole()
{
	const std::string& CommandLine = FCommandLine::Get();
	if (FParse::Param(CommandLine, "server"))
	{
		return ELaunchRole::DedicatedServer;
	}
	if (FParse::Param(CommandLine, "VormekOfflineWorld"))
	{
		return ELaunchRole::OfflineWorld;
	}
	return ELaunchRole::Client;
}

const char* ToString(ELaunchRole Role)
{
	switch (Role)
	{
		case ELaunchRole::Client:
			return "client";
		case ELaunchRole::DedicatedServer:
			return "dedicated server";
		case ELaunchRole::OfflineWorld:
			return "offline world";
	}
	return "unknown";
}

void RequestEngineExit(int32 ExitCode)
{
	GRequestedExitCode.store(ExitCode);
	GExitRequested.store(true);
}

bool IsEngineExitRequested()
{
	return GExitRequested.load();
}

int GuardedMain(int ArgC, const char* const* ArgV)
{
	MarkGameThread();
	FCommandLine::SetFromArgv(ArgC, ArgV);
	const std::string& CommandLine = FCommandLine::Get();

	if (!FParse::Param(CommandLine, "NoLogFile"))
	{
		GLog->SetLogFile(FPaths::Combine(FPaths::ProjectLogDir(), "Ulmarith.log"));
	}
	std::signal(SIGINT, HandleTerminationSignal);
	std::signal(SIGTERM, HandleTerminationSignal);

	FAutomationTestFramework::RegisterConsoleCommands();
	FCanvasScreenshots::RegisterConsoleCommands();
	IConsoleManager::Get().RegisterConsoleCommand("Quit", "Ends the program after this frame.",
		[](const std::vector<std::string>&) { RequestEngineExit(GRequestedExitCode.load()); });
	IConsoleManager::Get().RegisterConsoleCommand("Exit", "Ends the program after this frame.",
		[](const std::vector<std::string>&) { RequestEngineExit(GRequestedExitCode.load()); });

	FModuleManager::Get().LoadAllModules();
	const ELaunchRole Role = GetLaunchRole();
	UE_LOG(LogInit, Display, "%s starting as %s",
		FModuleManager::Get().GetTargetName().empty() ? std::string("Ulmarith") : FModuleManager::Get().GetTargetName(),
		ToString(Role));

	int32 ExitCode = RunExecCmds() ? 0 : 1;
	const int32 AutomationResult = FAutomationTestFramework::Get().GetLastRunExitCode();
	if (AutomationResult > 0)
	{
		ExitCode = AutomationResult;
	}
	if (GRequestedExitCode.load() != 0)
	{
		ExitCode = GRequestedExitCode.load();
	}

	FModuleManager::Get().UnloadAllModules();
	// After the modules' own shut-down: what is still in flight is cancelled, nothing is flushed.
	FHttpModule::Get().Shutdown();
	UE_LOG(LogInit, Display, "Exiting with code %d", ExitCode);
	GLog->SetLogFile(std::string());
	return ExitCode;
}
