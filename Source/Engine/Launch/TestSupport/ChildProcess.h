#pragma once

// For tests that run the game's executable as a separate process (a zone server over UDP on
// loopback): a free port, the process's log, and a child that is always stopped.

#include "Core/CoreTypes.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ChildProcess
{
// A UDP port on 127.0.0.1 that was free a moment ago.
inline uint16 PickFreeUdpPort()
{
	const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t Length = sizeof(Address);
	uint16 Port = 0;
	if (Socket >= 0 && ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
		::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
	{
		Port = ntohs(Address.sin_port);
	}
	if (Socket >= 0)
	{
		::close(Socket);
	}
	return Port;
}

inline std::string ReadFile(const std::string& Path)
{
	std::ifstream File(Path);
	std::stringstream Text;
	Text << File.rdbuf();
	return Text.str();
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

	FChildProcess() = default;
	FChildProcess(const FChildProcess&) = delete;
	FChildProcess& operator=(const FChildProcess&) = delete;
	~FChildProcess() { Stop(); }

private:
	pid_t Pid = 0;
};
