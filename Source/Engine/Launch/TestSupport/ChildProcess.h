#pragma once

// For tests that run the game's executable as a separate process (a zone server over UDP on
// loopback): the process's log, the port a server child listens on, and a child that is always
// stopped.

#include "Core/CoreTypes.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ChildProcess
{
inline std::string ReadFile(const std::string& Path)
{
	std::ifstream File(Path);
	std::stringstream Text;
	Text << File.rdbuf();
	return Text.str();
}

// The port of a server's "Net: listening on port N" line in its log; 0 while the log has no whole
// such line.
inline uint16 ReadListenPort(const std::string& Log)
{
	const std::string Marker = "Net: listening on port ";
	const size_t At = Log.find(Marker);
	if (At == std::string::npos)
	{
		return 0;
	}
	size_t End = At + Marker.size();
	uint32 Port = 0;
	while (End < Log.size() && Log[End] >= '0' && Log[End] <= '9' && Port <= 65535)
	{
		Port = Port * 10 + uint32(Log[End++] - '0');
	}
	return End < Log.size() && Log[End] == '\n' && Port <= 65535 ? uint16(Port) : 0;
}
} // namespace ChildProcess

// A child process with its output in a log file, stopped with SIGTERM (then SIGKILL) whatever
// happens to the test.
class FChildProcess
{
public:
	// Arguments[0] is the executable; ExtraEnvironment ("NAME=value") comes before the test's own,
	// of which the variables beginning with DroppedPrefix (when not empty) are left out.
	bool Start(std::vector<std::string> Arguments, const std::vector<std::string>& ExtraEnvironment,
		const std::string& LogPath, const std::string& DroppedPrefix = std::string())
	{
		if (Arguments.empty() || ::access(Arguments[0].c_str(), X_OK) != 0)
		{
			return false;
		}
		std::vector<char*> Argv;
		for (std::string& Argument : Arguments)
		{
			Argv.push_back(Argument.data());
		}
		Argv.push_back(nullptr);
		std::vector<std::string> Environment = ExtraEnvironment;
		for (char** Entry = environ; *Entry; ++Entry)
		{
			if (DroppedPrefix.empty() || std::string(*Entry).rfind(DroppedPrefix, 0) != 0)
			{
				Environment.emplace_back(*Entry);
			}
		}
		std::vector<char*> Envp;
		for (std::string& Entry : Environment)
		{
			Envp.push_back(Entry.data());
		}
		Envp.push_back(nullptr);
		Log = LogPath;
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
		const int Result = posix_spawn(&Pid, Arguments[0].c_str(), &Actions, nullptr, Argv.data(), Envp.data());
		posix_spawn_file_actions_destroy(&Actions);
		return Result == 0;
	}

	// The exit code after SIGTERM, -1 when it had to be killed or never ran. A stopping zone server
	// may wait for its saves for a while (-StopWaitSeconds=), so the child has longer than that.
	int Stop()
	{
		if (!Signal(SIGTERM))
		{
			return -1;
		}
		const int ExitCode = WaitForExit(30.0);
		if (ExitCode != StillRunning)
		{
			return ExitCode;
		}
		::kill(Pid, SIGKILL);
		::waitpid(Pid, nullptr, 0);
		Pid = 0;
		return -1;
	}

	static constexpr int StillRunning = -2;

	// False when the child is not running.
	bool Signal(int Number) { return Pid > 0 && ::kill(Pid, Number) == 0; }

	// The exit code once the child has ended (-1 when a signal ended it), or StillRunning when it
	// still runs after Seconds.
	int WaitForExit(double Seconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (Pid > 0)
		{
			int Status = 0;
			if (::waitpid(Pid, &Status, WNOHANG) == Pid)
			{
				Pid = 0;
				return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
			}
			if (std::chrono::steady_clock::now() >= Deadline)
			{
				return StillRunning;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return -1;
	}

	// Waits for the child to end by itself: its exit code, -1 when it did not exit normally.
	int Wait()
	{
		int Status = 0;
		if (Pid <= 0 || ::waitpid(Pid, &Status, 0) != Pid)
		{
			return -1;
		}
		Pid = 0;
		return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
	}

	bool IsRunning() const { return Pid > 0; }

	// The port a server child started with -Port=0 listens on, read from its "Net: listening on
	// port N" line: the system gives it a free port as it binds, where a port picked free before
	// the start could be taken by another socket first. 0 when the child ends or Seconds pass
	// without the line.
	uint16 WaitForListenPort(double Seconds) const
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
		while (true)
		{
			if (const uint16 Port = ChildProcess::ReadListenPort(ChildProcess::ReadFile(Log)))
			{
				return Port;
			}
			// Whether it ended, without reaping it: Stop and Wait still report its exit.
			siginfo_t Info{};
			const bool bEnded =
				Pid <= 0 || ::waitid(P_PID, id_t(Pid), &Info, WEXITED | WNOHANG | WNOWAIT) != 0 || Info.si_pid != 0;
			if (bEnded || std::chrono::steady_clock::now() >= Deadline)
			{
				return ChildProcess::ReadListenPort(ChildProcess::ReadFile(Log));
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}

	FChildProcess() = default;
	FChildProcess(const FChildProcess&) = delete;
	FChildProcess& operator=(const FChildProcess&) = delete;
	~FChildProcess() { Stop(); }

private:
	pid_t Pid = 0;
	std::string Log;
};
