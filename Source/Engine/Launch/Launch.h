#pragma once

#include "Core/CoreTypes.h"

#include <functional>
#include <string>

// The three roles of the executable, chosen by the command line: the engine's server switch
// "-server" runs a dedicated zone server, "-VormekOfflineWorld" an offline world, anything else
// the player's client.
enum class ELaunchRole : uint8
{
	Client,
	DedicatedServer,
	OfflineWorld
};

ELaunchRole GetLaunchRole();
const char* ToString(ELaunchRole Role);

// The executable's start: sets the command line, the project and Saved directories and the log
// file, loads the linked modules, runs "-ExecCmds=" and then the role. Returns the exit code.
int GuardedMain(int ArgC, const char* const* ArgV);

// Asks the main loop to end after the current frame with this exit code (also from SIGINT and
// SIGTERM, with code 0).
void RequestEngineExit(int32 ExitCode);
bool IsEngineExitRequested();
