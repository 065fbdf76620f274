#include "Launch/Launch.h"

#include "Audio/Audio.h"
#include "Automation/AutomationFramework.h"
#include "Canvas/Canvas.h"
#include "Canvas/SoftwareCanvas.h"
#include "Core/Check.h"
#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "Core/Modules.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Core/Ticker.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameFrameworkSettings.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"
#include "Platform/GameWindow.h"
#include "Render/GLContext.h"
#include "Render/WindowRenderer.h"
#include "Slate/SlateApplication.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <atomic>
#include <csignal>
#include <cstdlib>

DEFINE_LOG_CATEGORY(LogInit, Log);

namespace
{
std::atomic<bool> GExitRequested{false};
std::atomic<int32> GRequestedExitCode{0};
// Termination signals so far: the first ends the main loop, a further one the wait that follows.
std::atomic<int32> GStopSignals{0};

// Only the main loop and the wait after it look at the exit flag. Before they run (a long read of
// a damaged file, an automation run) a termination signal ends the process at once instead of
// going unheard.
std::atomic<bool> GLoopRunning{false};

// How long a stopping run waits for the work that must end first (-StopWaitSeconds=): longer than
// one request's time-out, so that a save sent as the stop began is answered or times out.
constexpr double DefaultStopWaitSeconds = 20.0;
// The exit code of a run that stopped with such work lost.
constexpr int32 LostWorkExitCode = 2;

void HandleTerminationSignal(int Signal)
{
	GStopSignals.fetch_add(1);
	GExitRequested.store(true);
	if (!GLoopRunning.load())
	{
		std::_Exit(128 + Signal);
	}
}

// Sleeps away what is left of a frame of the role's rate. A late frame is not caught up with: the
// next one steps by the time that passed (FFrameClock) and is due a step after this one.
void WaitForNextFrame(double& NextFrame, double Step)
{
	NextFrame += Step;
	const double Sleep = NextFrame - FPlatformTime::Seconds();
	if (Sleep > 0.0)
	{
		std::this_thread::sleep_for(std::chrono::duration<double>(Sleep));
	}
	else
	{
		NextFrame = FPlatformTime::Seconds();
	}
}

// A zone server that cannot keep its tick rate says so once: its world keeps the clock's time,
// in longer steps, so every timer, walk and time bank stays in real seconds.
class FTickPaceWatch
{
public:
	explicit FTickPaceWatch(double InRate) : Rate(InRate) {}

	void OnFrame(double Now, float DeltaSeconds)
	{
		if (bReported)
		{
			return;
		}
		if (WindowStart < 0.0)
		{
			WindowStart = Now;
		}
		++Ticks;
		Longest = std::max(Longest, double(DeltaSeconds));
		const double Elapsed = Now - WindowStart;
		if (Elapsed < WindowSeconds)
		{
			return;
		}
		const double Due = Elapsed * Rate;
		if (double(Ticks) < 0.9 * Due)
		{
			UE_LOG(LogInit, Warning,
				"The server's ticks fall behind: %d ticks in the last %.1f s where %.0f were due (the longest "
				"%.0f ms); its world keeps the clock's time in longer steps",
				Ticks, Elapsed, Due, Longest * 1000.0);
			bReported = true;
		}
		WindowStart = Now;
		Ticks = 0;
		Longest = 0.0;
	}

private:
	static constexpr double WindowSeconds = 5.0;
	double Rate = 30.0;
	double WindowStart = -1.0;
	int32 Ticks = 0;
	double Longest = 0.0;
	bool bReported = false;
};

// Runs each ";"-separated command of -ExecCmds=; false when one named nothing or failed (a
// "shot" that saved nothing).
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
			UE_LOG(LogInit, Error, "Command not recognized: %s", RedactCommand(Command));
			bAllKnown = false;
		}
		else if (IConsoleManager::Get().WasLastCommandFailed())
		{
			UE_LOG(LogInit, Error, "Command failed: %s", RedactCommand(Command));
			bAllKnown = false;
		}
	}
	return bAllKnown;
}

// One engine frame: HTTP completions, every world announced to the engine, then the core ticker.
// The sound device of a client or an offline world; none on a dedicated server.
std::unique_ptr<FAudioDevice>& GetLaunchAudioDevice()
{
	static std::unique_ptr<FAudioDevice> Device;
	return Device;
}

// Every world the player can hear plays through the process's device, heard from the player's pawn.
void TickAudio(UWorld* World, float DeltaSeconds)
{
	FAudioDevice* Device = GetLaunchAudioDevice().get();
	if (!Device || World->IsNetMode(NM_DedicatedServer))
	{
		return;
	}
	World->AudioDevice = Device;
	const APlayerController* Player = World->GetFirstPlayerController();
	if (const APawn* Pawn = Player ? Player->GetPawn() : nullptr)
	{
		Device->SetListener(Pawn->GetActorLocation());
	}
	Device->Tick(DeltaSeconds);
}

void TickEngineFrame(float DeltaSeconds)
{
	FHttpModule::Get().Tick(DeltaSeconds);
	for (UObject* Object : GetObjectsOfClass(UWorld::StaticClass()))
	{
		UWorld* World = static_cast<UWorld*>(Object);
		if (World->IsInformedEngine() && !World->bIsTearingDown)
		{
			World->Tick(DeltaSeconds);
			TickAudio(World, DeltaSeconds);
		}
	}
	FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
}

bool ExecCmdsRunAutomation()
{
	std::string Commands;
	return FParse::Value(FCommandLine::Get(), "ExecCmds=", Commands, false) && Str::Contains(Commands, "Automation");
}

struct FRoleRun
{
	UGameInstance* GameInstance = nullptr;
	UGameViewportClient* Viewport = nullptr;
	// The window the viewport is shown in; none with -NullRHI, whose frames stay in memory.
	std::unique_ptr<FGameWindow> Window;
	// The offline world's 3D view, where a display is available.
	std::unique_ptr<FWorldWindow> WorldWindow;
};

// The client shows its viewport in a window unless -NullRHI keeps the frames in memory (tests and
// tools). The dedicated server draws nothing; the offline world shows its 3D view in a window of
// its own where a display is available (FWorldWindow), without a viewport.
bool RoleOpensWindow(ELaunchRole Role)
{
	return Role == ELaunchRole::Client && !FParse::Param(FCommandLine::Get(), "NullRHI");
}

// The client's window draws the world in 3D through OpenGL; where no context can be made it keeps
// the software frame alone.
void StartWorldRenderer(FRoleRun& Run)
{
	std::string Error;
	std::unique_ptr<FWindowRenderer> Renderer = FWindowRenderer::Create(Run.Window->GetWindow(), true, Error);
	if (!Renderer)
	{
		UE_LOG(LogInit, Warning, "The client draws its frames without a 3D view: %s", Error);
		return;
	}
	Run.Window->GetWindow().SetPresenter(CreateGLFramePresenter(std::move(Renderer), *Run.Viewport));
}

void StopRole(FRoleRun& Run);

// Creates the role's game instance and world and starts play.
FRoleRun StartRole(ELaunchRole Role)
{
	FGameFrameworkSettings& Settings = FGameFrameworkSettings::Get();
	FRoleRun Run;
	UClass* InstanceClass = Settings.GameInstanceClass ? Settings.GameInstanceClass : UGameInstance::StaticClass();
	Run.GameInstance = NewObject<UGameInstance>(nullptr, InstanceClass, FName("GameInstance"), EObjectFlags::RootSet);
	if (!Run.GameInstance)
	{
		UE_LOG(LogInit, Error, "The game instance class %s cannot be created", InstanceClass->GetName());
		return Run;
	}
	Run.GameInstance->SetDedicatedServer(Role == ELaunchRole::DedicatedServer);
	if (Role != ELaunchRole::DedicatedServer && !GetLaunchAudioDevice())
	{
		GetLaunchAudioDevice() = CreateAudioDevice();
	}
	if (Role == ELaunchRole::Client)
	{
		UClass* ViewportClass =
			Settings.GameViewportClientClass ? Settings.GameViewportClientClass : UGameViewportClient::StaticClass();
		Run.Viewport = NewObject<UGameViewportClient>(Run.GameInstance, ViewportClass, FName("GameViewport"));
		if (Run.Viewport)
		{
			Run.Viewport->Init(Run.GameInstance);
			UGameUserSettings::Get().ApplyResolutionSettings(Run.Viewport, true);
		}
	}
	if (Run.Viewport && RoleOpensWindow(Role))
	{
		std::string Error;
		FWindowDesc Desc;
		Desc.bOpenGL = true;
		Desc.PrepareOpenGL = &FGLContext::SetWindowAttributes;
		Run.Window = FGameWindow::Open(*Run.Viewport, Desc, Error);
		if (!Run.Window)
		{
			UE_LOG(LogInit, Error,
				"The client cannot open its window (%s): start it on a desktop, or with -NullRHI to draw without one",
				Error);
			StopRole(Run);
			return Run;
		}
		StartWorldRenderer(Run);
	}
	Run.GameInstance->InitializeStandalone(FName(Settings.EntryMapName));
	if (Run.GameInstance->IsStartRefused())
	{
		// The game logged why.
		UE_LOG(LogInit, Error, "The %s does not start", ToString(Role));
		StopRole(Run);
		return Run;
	}
	StartGameWorld(Run.GameInstance, Role == ELaunchRole::DedicatedServer ? NM_DedicatedServer : NM_Standalone);
	if (Role == ELaunchRole::OfflineWorld && !FParse::Param(FCommandLine::Get(), "NullRHI"))
	{
		std::string Error;
		Run.WorldWindow = FWorldWindow::Open(Error);
		if (!Run.WorldWindow && !Error.empty())
		{
			UE_LOG(LogInit, Warning, "The offline world runs without its window: %s", Error);
		}
	}
	if (Role == ELaunchRole::DedicatedServer)
	{
		// A zone server listens for players; without its port it is of no use.
		int32 Port = FNetTravelUrl::DefaultPort;
		std::string PortText;
		if (FParse::Value(FCommandLine::Get(), "Port=", PortText))
		{
			// CheckRoleSwitches refused anything but a port number.
			Str::TryParseInt32(PortText, Port);
		}
		if (Port < 0 || Port > 65535 ||
			!UGameNetDriver::CreateServer(Run.GameInstance->GetWorld(), CreateUdpTransport(), uint16(Port)))
		{
			UE_LOG(LogInit, Error, "The server cannot listen on port %d", Port);
			StopRole(Run);
		}
	}
	return Run;
}

void StopRole(FRoleRun& Run)
{
	Run.WorldWindow.reset();
	Run.Window.reset();
	if (Run.GameInstance)
	{
		// Players hear why the server goes before it does.
		UWorld* World = Run.GameInstance->GetWorld();
		if (UGameNetDriver* Driver = World ? Cast<UGameNetDriver>(World->GetNetDriver()) : nullptr)
		{
			Driver->Shutdown("The server is shutting down.");
		}
		Run.GameInstance->Shutdown();
		Run.GameInstance->RemoveFromRoot();
		Run.GameInstance->MarkAsGarbage();
		CollectGarbage();
		Run.GameInstance = nullptr;
	}
}

struct FRunSwitches
{
	// 0: until Quit or a termination signal.
	double RunSeconds = 0.0;
	double StopWaitSeconds = DefaultStopWaitSeconds;
};

// Digits only, and with bFraction one decimal point between digits: no sign, blank, exponent or
// other base, so that what an operator reads is what the server uses.
bool IsPlainDecimal(std::string_view Text, bool bFraction)
{
	const size_t Point = bFraction ? Text.find('.') : std::string_view::npos;
	const std::string_view Whole = Text.substr(0, Point);
	const std::string_view Fraction = Point == std::string_view::npos ? std::string_view("0") : Text.substr(Point + 1);
	auto Digits = [](std::string_view Part)
	{
		return !Part.empty() && Part.find_first_not_of("0123456789") == std::string_view::npos;
	};
	return Digits(Whole) && Digits(Fraction);
}

// "-FrameSleepSeconds=": each frame of the run sleeps this long besides its work, so that a run can
// be tried as on a machine too slow for the role's rate. 0 without the switch; false when the value
// is not plain seconds from 0 to 10.
bool ReadFrameSleepSeconds(double& OutSeconds)
{
	OutSeconds = 0.0;
	std::string Text;
	if (!FParse::Value(FCommandLine::Get(), "FrameSleepSeconds=", Text))
	{
		return true;
	}
	double Seconds = 0.0;
	if (!IsPlainDecimal(Text, true) || !Str::TryParseDouble(Text, Seconds) || !(Seconds <= 10.0))
	{
		return false;
	}
	OutSeconds = Seconds;
	return true;
}

// Role switches that the engine reads itself; a bad value is reported, never a crash. False when
// the run cannot go on.
bool CheckRoleSwitches(ELaunchRole Role, FRunSwitches& Out)
{
	const std::string& CommandLine = FCommandLine::Get();
	std::string Text;
	Out = FRunSwitches();
	if (FParse::Value(CommandLine, "RunSeconds=", Text))
	{
		if (!IsPlainDecimal(Text, true) || !Str::TryParseDouble(Text, Out.RunSeconds) || !(Out.RunSeconds > 0.0) ||
			!std::isfinite(Out.RunSeconds))
		{
			UE_LOG(LogInit, Error, "\"RunSeconds=%s\" is not a number of seconds above 0", QuoteForLog(Text));
			return false;
		}
	}
	if (FParse::Value(CommandLine, "StopWaitSeconds=", Text) &&
		(!IsPlainDecimal(Text, true) || !Str::TryParseDouble(Text, Out.StopWaitSeconds) ||
			!std::isfinite(Out.StopWaitSeconds)))
	{
		UE_LOG(LogInit, Error, "\"StopWaitSeconds=%s\" is not a number of seconds", QuoteForLog(Text));
		return false;
	}
	double FrameSleep = 0.0;
	if (!ReadFrameSleepSeconds(FrameSleep))
	{
		FParse::Value(CommandLine, "FrameSleepSeconds=", Text);
		UE_LOG(LogInit, Error, "\"FrameSleepSeconds=%s\" is not a number of seconds from 0 to 10", QuoteForLog(Text));
		return false;
	}
	int32 Port = 0;
	if (Role == ELaunchRole::DedicatedServer && FParse::Value(CommandLine, "Port=", Text) &&
		(!IsPlainDecimal(Text, false) || !Str::TryParseInt32(Text, Port) || Port < 0 || Port > 65535))
	{
		UE_LOG(LogInit, Error, "Dedicated server: \"Port=%s\" is not a port number (0 to 65535, 0 picks a free one)",
			QuoteForLog(Text));
		return false;
	}
	int32 Zone = 0;
	if (Role == ELaunchRole::DedicatedServer && FParse::Value(CommandLine, "VormekZone=", Text) &&
		(!Str::TryParseInt32(Text, Zone) || Zone < 1))
	{
		// The game falls back to its first zone; say so rather than guess silently.
		UE_LOG(LogInit, Error, "Dedicated server: \"VormekZone=%s\" is not a zone id (a whole number from 1)",
			QuoteForLog(Text));
	}
	return true;
}

// The frame's canvas items (every local HUD's PostRender, then the viewport's widgets and the
// window's overlays over them) are recorded; the window's presenter draws them when they differ
// from the last frame's and shows the frame. Without a window (-NullRHI) the software rasteriser
// keeps the frame in memory, for the "shot" command.
void DrawFrame(FRoleRun& Run, FCanvasFrameCache& Frames, FSoftwareCanvasRenderer& InMemory)
{
	const FVector2D Size = Run.Viewport->GetViewportSizeVector();
	UCanvas Canvas;
	Canvas.Init(int32(Size.X), int32(Size.Y), Frames.BeginFrame(int32(Size.X), int32(Size.Y)));
	Run.Viewport->Draw(&Canvas);
	if (Run.Window)
	{
		Run.Window->DrawOverlays(Canvas);
	}
	const bool bChanged = Frames.EndFrame();
	if (Run.Window)
	{
		Run.Window->Present(Frames, bChanged);
	}
	else if (bChanged)
	{
		InMemory.DrawFrame(Frames);
	}
}

// The loop of a role, at most at its rate: until Quit, a termination signal or -RunSeconds= has
// passed. Each frame steps the worlds by the real time since the last (FFrameClock). A role that
// draws runs -ExecCmds= after its first frame, so that "shot" has a frame to save.
void RunLoop(FRoleRun& Run, ELaunchRole Role, double RunSeconds, bool& bOutCommandsOk)
{
	const double Rate = Role == ELaunchRole::Client ? 60.0 : 30.0;
	const float Step = float(1.0 / Rate);
	const bool bTimed = RunSeconds > 0.0;
	const double Start = FPlatformTime::Seconds();
	double NextFrame = Start;
	FFrameClock Clock(Step);
	FTickPaceWatch Pace(Rate);
	double FrameSleep = 0.0;
	ReadFrameSleepSeconds(FrameSleep);
	FCanvasFrameCache Frames;
	FSoftwareCanvasRenderer InMemory;
	bool bCommandsRun = false;
	if (!Run.Viewport && !Run.WorldWindow)
	{
		bOutCommandsOk = RunExecCmds();
		bCommandsRun = true;
	}
	double LastCollection = Start;
	GLoopRunning.store(true);
	while (!GExitRequested.load())
	{
		const double Now = FPlatformTime::Seconds();
		if (bTimed && Now - Start >= RunSeconds)
		{
			break;
		}
		if (Run.Window)
		{
			Run.Window->PumpEvents();
		}
		if (Run.WorldWindow && !Run.WorldWindow->PumpEvents())
		{
			RequestEngineExit(GRequestedExitCode.load());
		}
		const float Delta = Clock.BeginFrame(FPlatformTime::Seconds());
		if (Role == ELaunchRole::DedicatedServer)
		{
			Pace.OnFrame(FPlatformTime::Seconds(), Delta);
		}
		TickEngineFrame(Delta);
		if (Run.Viewport)
		{
			DrawFrame(Run, Frames, InMemory);
		}
		if (Run.WorldWindow)
		{
			Run.WorldWindow->Draw(Run.GameInstance->GetWorld());
		}
		if (!bCommandsRun)
		{
			bOutCommandsOk = RunExecCmds();
			bCommandsRun = true;
		}
		if (Run.Window)
		{
			Run.Window->GetConsole().RunEnteredCommands();
		}
		// Destroyed actors are freed now and then, never in the middle of a frame.
		if (Now - LastCollection > 30.0)
		{
			CollectGarbage();
			LastCollection = Now;
		}
		if (FrameSleep > 0.0)
		{
			std::this_thread::sleep_for(std::chrono::duration<double>(FrameSleep));
		}
		// A presenter that waits for the display paces the loop itself, when it really waits: a frame
		// done in well under a step (a display without refreshes to wait for, as a virtual one) is
		// paced by the timer instead.
		const double FrameEnd = FPlatformTime::Seconds();
		if (Run.Window && Run.Window->IsVSynced() && FrameEnd - Now >= 0.8 * Step)
		{
			NextFrame = FrameEnd;
			continue;
		}
		WaitForNextFrame(NextFrame, Step);
	}
}

// The end of a run: a server stops admitting and lets its players go, which begins their final
// saves; then frames go on (HTTP completions among them) until no work that must end before the
// process is left, the wait is over or a further termination signal comes. Returns how much of
// that work was lost, each piece of which its owner has logged.
int32 FinishRole(FRoleRun& Run, ELaunchRole Role, double WaitSeconds)
{
	const int32 SignalsAtStop = GStopSignals.load();
	UWorld* World = Run.GameInstance->GetWorld();
	if (UGameNetDriver* Driver = World ? Cast<UGameNetDriver>(World->GetNetDriver()) : nullptr)
	{
		Driver->Shutdown("The server is shutting down.");
	}
	if (Run.GameInstance->HasWorkBeforeExit())
	{
		UE_LOG(LogInit, Display, "Waiting up to %.1f s for the work in flight before stopping", WaitSeconds);
		const double Step = 1.0 / (Role == ELaunchRole::Client ? 60.0 : 30.0);
		const double Deadline = FPlatformTime::Seconds() + WaitSeconds;
		double NextFrame = FPlatformTime::Seconds();
		FFrameClock Clock(Step);
		while (Run.GameInstance->HasWorkBeforeExit() && FPlatformTime::Seconds() < Deadline)
		{
			if (GStopSignals.load() > SignalsAtStop)
			{
				UE_LOG(LogInit, Warning, "A further stop signal: no longer waiting for the work in flight");
				break;
			}
			TickEngineFrame(Clock.BeginFrame(FPlatformTime::Seconds()));
			WaitForNextFrame(NextFrame, Step);
		}
	}
	return Run.GameInstance->ReportWorkLostAtExit();
}
} // namespace

float FFrameClock::BeginFrame(double NowSeconds)
{
	double Delta = FirstDelta;
	if (bStarted)
	{
		// A clock that went back (it never should) steps nothing rather than backwards.
		Delta = std::clamp(NowSeconds - LastFrame, 0.0, MaxFrameDeltaSeconds);
	}
	bStarted = true;
	LastFrame = NowSeconds;
	return float(Delta);
}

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
		const std::string LogFile = FPaths::Combine(FPaths::ProjectLogDir(), "Ulmarith.log");
		if (!GLog->SetLogFile(LogFile))
		{
			UE_LOG(LogInit, Warning, "Cannot write the log file %s; logging to the console only", LogFile);
		}
	}
	std::signal(SIGINT, HandleTerminationSignal);
	std::signal(SIGTERM, HandleTerminationSignal);
	// A closed terminal or a supervisor's hang-up stops the process the same way, with its saves.
	std::signal(SIGHUP, HandleTerminationSignal);

	FAutomationTestFramework::RegisterConsoleCommands();
	FCanvasScreenshots::RegisterConsoleCommands();
	IConsoleManager::Get().RegisterConsoleCommand("Quit", "Ends the program after this frame.",
		[](const std::vector<std::string>&) { RequestEngineExit(GRequestedExitCode.load()); });
	IConsoleManager::Get().RegisterConsoleCommand("Exit", "Ends the program after this frame.",
		[](const std::vector<std::string>&) { RequestEngineExit(GRequestedExitCode.load()); });

	InstallNetworkHooks();
	RegisterNetConsoleCommands();

	FModuleManager::Get().LoadAllModules();
	const ELaunchRole Role = GetLaunchRole();
	UE_LOG(LogInit, Display, "%s starting as %s",
		FModuleManager::Get().GetTargetName().empty() ? std::string("Ulmarith") : FModuleManager::Get().GetTargetName(),
		ToString(Role));

	CreateEngineObject();
	FSlateApplication::Initialize();
	FAutomationTestFramework::Get().SetFrameTicker(&TickEngineFrame);

	int32 ExitCode = 0;
	if (ExecCmdsRunAutomation())
	{
		// Automation runs on its own, without the role's world, and then the program ends.
		ExitCode = RunExecCmds() ? 0 : 1;
		const int32 AutomationResult = FAutomationTestFramework::Get().GetLastRunExitCode();
		if (AutomationResult > 0)
		{
			ExitCode = AutomationResult;
		}
	}
	else
	{
		FRunSwitches Switches;
		FRoleRun Run;
		if (!CheckRoleSwitches(Role, Switches) || !(Run = StartRole(Role)).GameInstance)
		{
			ExitCode = 1;
		}
		else
		{
			bool bCommandsOk = true;
			RunLoop(Run, Role, Switches.RunSeconds, bCommandsOk);
			ExitCode = bCommandsOk ? 0 : 1;
			if (FinishRole(Run, Role, Switches.StopWaitSeconds) > 0 && ExitCode == 0)
			{
				ExitCode = LostWorkExitCode;
			}
			StopRole(Run);
		}
	}
	if (GRequestedExitCode.load() != 0)
	{
		ExitCode = GRequestedExitCode.load();
	}

	FModuleManager::Get().UnloadAllModules();
	FSlateApplication::Shutdown();
	// After the modules' own shut-down: what is still in flight is cancelled, nothing is flushed.
	FHttpModule::Get().Shutdown();
	UE_LOG(LogInit, Display, "Exiting with code %d", ExitCode);
	GLog->SetLogFile(std::string());
	return ExitCode;
}
