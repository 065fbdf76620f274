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

// The time each frame of a running program (client, zone server, offline world) steps its worlds
// by: the real time since the previous frame, so that world time, timers and movement keep the
// clock's pace at any frame rate. A hitch longer than MaxFrameDeltaSeconds (a debugger, a stalled
// disk) steps by that much only, so that the world never leaps ahead by what it missed; below two
// frames a second the world therefore runs slower than the clock. The first frame steps by the
// role's nominal frame time, as nothing came before it.
class FFrameClock
{
public:
	static constexpr double MaxFrameDeltaSeconds = 0.5;

	explicit FFrameClock(double FirstDeltaSeconds) : FirstDelta(FirstDeltaSeconds) {}
	// The step of the frame that begins at NowSeconds (FPlatformTime::Seconds()).
	float BeginFrame(double NowSeconds);

private:
	double FirstDelta = 0.0;
	double LastFrame = 0.0;
	bool bStarted = false;
};
