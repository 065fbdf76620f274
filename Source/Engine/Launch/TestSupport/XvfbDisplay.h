#pragma once

// For tests that drive the client's real window: an X server of their own (Xvfb, on the display
// number it picks itself, so tests run side by side), and xdotool to send it real X events.

#include "Launch/TestSupport/ChildProcess.h"

#include <cstdlib>
#include <poll.h>

namespace XvfbDisplay
{
// The program's path on PATH; the name itself when it is found nowhere.
inline std::string FindOnPath(const std::string& Name)
{
	const char* Path = std::getenv("PATH");
	std::stringstream Dirs(Path ? Path : "");
	std::string Dir;
	while (std::getline(Dirs, Dir, ':'))
	{
		const std::string Candidate = Dir + "/" + Name;
		if (!Dir.empty() && ::access(Candidate.c_str(), X_OK) == 0)
		{
			return Candidate;
		}
	}
	return Name;
}

// Runs a program found on PATH with DISPLAY set; its output, and whether it exited with 0.
inline bool RunTool(const std::string& Display, std::vector<std::string> Arguments, std::string* OutOutput = nullptr)
{
	char OutputPath[] = "/tmp/ulmarith-tool-XXXXXX";
	const int OutputFd = ::mkstemp(OutputPath);
	if (OutputFd < 0 || Arguments.empty())
	{
		return false;
	}
	::close(OutputFd);
	Arguments[0] = FindOnPath(Arguments[0]);
	FChildProcess Tool;
	const int ExitCode = Tool.Start(Arguments, {"DISPLAY=" + Display}, OutputPath, "DISPLAY=") ? Tool.Wait() : -1;
	if (OutOutput)
	{
		*OutOutput = ChildProcess::ReadFile(OutputPath);
	}
	::unlink(OutputPath);
	return ExitCode == 0;
}
} // namespace XvfbDisplay

// An Xvfb of one screen, stopped with the test.
class FXvfbDisplay
{
public:
	// False when Xvfb cannot be started or names no display within 10 s.
	bool Start(int32 Width = 1024, int32 Height = 768)
	{
		int Pipe[2];
		if (::pipe(Pipe) != 0)
		{
			return false;
		}
		::fcntl(Pipe[0], F_SETFD, FD_CLOEXEC);
		std::vector<std::string> Arguments = {"Xvfb", "-displayfd", std::to_string(Pipe[1]), "-screen", "0",
			std::to_string(Width) + "x" + std::to_string(Height) + "x24", "-nolisten", "tcp", "-noreset"};
		std::vector<char*> Argv;
		for (std::string& Argument : Arguments)
		{
			Argv.push_back(Argument.data());
		}
		Argv.push_back(nullptr);
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		const bool bStarted = posix_spawnp(&Pid, "Xvfb", &Actions, nullptr, Argv.data(), environ) == 0;
		posix_spawn_file_actions_destroy(&Actions);
		::close(Pipe[1]);
		std::string Number;
		pollfd Poll{Pipe[0], POLLIN, 0};
		while (bStarted && ::poll(&Poll, 1, 10000) > 0)
		{
			char Byte = 0;
			if (::read(Pipe[0], &Byte, 1) != 1 || Byte == '\n')
			{
				break;
			}
			Number.push_back(Byte);
		}
		::close(Pipe[0]);
		if (Number.empty())
		{
			Stop();
			return false;
		}
		Display = ":" + Number;
		return true;
	}

	void Stop()
	{
		if (Pid > 0)
		{
			::kill(Pid, SIGTERM);
			::waitpid(Pid, nullptr, 0);
			Pid = 0;
		}
	}

	// ":N".
	const std::string& GetDisplay() const { return Display; }
	bool Tool(std::vector<std::string> Arguments, std::string* OutOutput = nullptr) const
	{
		return XvfbDisplay::RunTool(Display, std::move(Arguments), OutOutput);
	}

	FXvfbDisplay() = default;
	FXvfbDisplay(const FXvfbDisplay&) = delete;
	FXvfbDisplay& operator=(const FXvfbDisplay&) = delete;
	~FXvfbDisplay() { Stop(); }

private:
	pid_t Pid = 0;
	std::string Display;
};
