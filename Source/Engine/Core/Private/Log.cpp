/*
 * Sends log lines to standard error, an optional file and registered devices, and shortens or
 * masks text before it is logged. Log builds one line under the lock in FRedirectorState, writes
 * it to the console and file, then passes the bare message to the devices. The same lock covers
 * changes to the devices and outputs, so these can happen between lines but not inside one. The
 * quoting and redacting helpers are separate: apart from the length limit, Log masks nothing, so
 * callers redact secrets first.
 */
#include "Core/Log.h"

#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

DEFINE_LOG_CATEGORY(LogTemp, Log);
DEFINE_LOG_CATEGORY(LogCore, Log);

const char* ToString(ELogVerbosity Verbosity)
{
	switch (Verbosity)
	{
		case ELogVerbosity::NoLogging:
			return "NoLogging";
		case ELogVerbosity::Fatal:
			return "Fatal";
		case ELogVerbosity::Error:
			return "Error";
		case ELogVerbosity::Warning:
			return "Warning";
		case ELogVerbosity::Display:
			return "Display";
		case ELogVerbosity::Log:
			return "Log";
		case ELogVerbosity::Verbose:
			return "Verbose";
		case ELogVerbosity::VeryVerbose:
			return "VeryVerbose";
	}
	// Reached only by a value outside the enum, such as one cast from an integer.
	return "Unknown";
}

namespace
{
struct FRedirectorState
{
	// Recursive because a device may log, or remove itself, from Serialize while Log holds the
	// lock on the same thread.
	std::recursive_mutex Mutex;
	std::vector<FOutputDevice*> Devices;
	bool bConsole = true;
	// -1 means no log file is open; FilePath is then empty.
	int FileDescriptor = -1;
	std::string FilePath;
	// The log file stopped taking lines (a full disk) and standard error was told.
	bool bFileLossReported = false;
	// Guards against a device that logs from inside Serialize.
	int32 Depth = 0;
};

FRedirectorState& State()
{
	static FRedirectorState Instance;
	return Instance;
}

// False when the line could not be written whole (errno says why).
bool WriteAll(int Descriptor, const std::string& Line)
{
	const char* Data = Line.data();
	size_t Left = Line.size();
	while (Left > 0)
	{
		const ssize_t Written = ::write(Descriptor, Data, Left);
		if (Written < 0 && errno == EINTR)
		{
			// A signal interrupted the call before anything was written, so the same bytes are
			// tried again.
			continue;
		}
		if (Written <= 0)
		{
			return false;
		}
		// write may take only part of the line; go on from the first byte not yet taken.
		Data += Written;
		Left -= size_t(Written);
	}
	return true;
}
} // namespace

FOutputDeviceRedirector& FOutputDeviceRedirector::Get()
{
	static FOutputDeviceRedirector Instance;
	return Instance;
}

// Keeps the pointer without owning it, so a device must be removed before it is destroyed. Null
// and repeated devices are ignored, which keeps a device from getting a line twice.
void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& S = State();
	std::lock_guard Lock(S.Mutex);
	if (Device && std::find(S.Devices.begin(), S.Devices.end(), Device) == S.Devices.end())
	{
		S.Devices.push_back(Device);
	}
}

void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* Device)
{
	FRedirectorState& S = State();
	std::lock_guard Lock(S.Mutex);
	std::erase(S.Devices, Device);
}

void FOutputDeviceRedirector::Log(
	const FLogCategory& Category, ELogVerbosity Verbosity, const std::string& UnboundedMessage)
{
	// The last guard of a line's length, for outside text that a call site quoted whole.
	const std::string Message =
		UnboundedMessage.size() > LogLineBytes ? QuoteForLog(UnboundedMessage, LogLineBytes) : UnboundedMessage;
	FRedirectorState& S = State();
	std::lock_guard Lock(S.Mutex);

	std::string Line = Category.Name;
	Line += ": ";
	// Plain Log verbosity is left unnamed: "LogCore: text", but "LogCore: Warning: text".
	if (Verbosity != ELogVerbosity::Log)
	{
		Line += ToString(Verbosity);
		Line += ": ";
	}
	Line += Message;
	Line += '\n';
	if (S.bConsole)
	{
		WriteAll(STDERR_FILENO, Line);
	}
	// The write is tried for every line, even after a loss was reported, so the file grows again
	// once there is room.
	if (S.FileDescriptor >= 0 && !WriteAll(S.FileDescriptor, Line) && !S.bFileLossReported)
	{
		// Said once, on standard error even when the console is off: the file is all an operator
		// may read, and it no longer grows.
		const int Error = errno;
		// errno is copied before this point because building the text and writing it may change
		// it.
		S.bFileLossReported = true;
		WriteAll(STDERR_FILENO,
			"Log: cannot write to the log file " + S.FilePath + " (" + std::strerror(Error) +
				"); log lines are being lost\n");
	}
	// A line logged from inside Serialize still reaches the console and file, but stops here;
	// passing it to the devices could recurse without end.
	if (S.Depth > 0)
	{
		return;
	}
	++S.Depth;
	// A device may remove itself while it runs; walk a copy.
	const std::vector<FOutputDevice*> Devices = S.Devices;
	for (FOutputDevice* Device : Devices)
	{
		// Devices get the message without prefix or newline. One removed by another device during
		// this walk is still called for this line, so it must stay alive until the walk ends.
		Device->Serialize(Message, Verbosity, Category.Name);
	}
	--S.Depth;
}

void FOutputDeviceRedirector::SetConsoleOutput(bool bEnabled)
{
	FRedirectorState& S = State();
	std::lock_guard Lock(S.Mutex);
	S.bConsole = bEnabled;
}

// Closes the current file before opening the new one, so a failed open leaves no log file at all.
// An empty path just closes the file and counts as success.
bool FOutputDeviceRedirector::SetLogFile(const std::string& Path)
{
	FRedirectorState& S = State();
	std::lock_guard Lock(S.Mutex);
	if (S.FileDescriptor >= 0)
	{
		::close(S.FileDescriptor);
		S.FileDescriptor = -1;
		S.FilePath.clear();
	}
	// A new file gets its own single warning about lost lines.
	S.bFileLossReported = false;
	if (Path.empty())
	{
		return true;
	}
	// The result is not checked here; if the directory is missing, the open below fails and
	// reports it.
	IFileManager::Get().MakeDirectory(FPaths::GetPath(Path), true);
	// Appending with O_APPEND keeps whole lines intact when several processes share the file.
	const int Descriptor = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
	if (Descriptor < 0)
	{
		return false;
	}
	S.FileDescriptor = Descriptor;
	S.FilePath = Path;
	return true;
}

const std::string& FOutputDeviceRedirector::GetLogFile() const
{
	return State().FilePath;
}

namespace CoreLog
{
// Writes to standard error directly, past the redirector, so neither the log file nor the devices
// get this line. It never returns.
void FatalExit(const std::string& Message)
{
	std::fprintf(stderr, "Fatal error: %s\n", Message.c_str());
	// abort need not flush stdio streams, so the text is pushed out first.
	std::fflush(stderr);
	std::abort();
}
} // namespace CoreLog

// Cuts Text to at most MaxBytes and adds a note with the full size; the note comes on top of
// MaxBytes.
std::string QuoteForLog(std::string_view Text, size_t MaxBytes)
{
	if (Text.size() <= MaxBytes)
	{
		return std::string(Text);
	}
	size_t Cut = MaxBytes;
	// Steps back over UTF-8 continuation bytes so that no character is split. "abcdé" is 6 bytes;
	// with MaxBytes 5 the cut moves from 5 to 4 and leaves "abcd". Text[Cut] is in range because
	// Text is longer than MaxBytes.
	while (Cut > 0 && (uint8(Text[Cut]) & 0xC0) == 0x80)
	{
		--Cut;
	}
	return std::string(Text.substr(0, Cut)) + Printf("... (cut; %zu bytes in all)", Text.size());
}

// Holds back a repeated cause until RepeatSeconds have passed since it was last let through;
// held-back calls do not extend the wait. Only the latest cause is remembered, so two causes that
// alternate both pass every time.
bool FLogRepeatGate::ShouldLog(std::string_view Cause)
{
	const double Now = FPlatformTime::Seconds();
	if (bSaid && Cause == LastCause && Now - SaidAtSeconds < RepeatSeconds)
	{
		return false;
	}
	bSaid = true;
	LastCause = Cause;
	SaidAtSeconds = Now;
	return true;
}

// Keeps option names and masks their values: "map?Name=a?listen" becomes "map?Name=***?listen".
// Options are split at each '?', and the text before the first one is kept as it is.
std::string RedactUrlOptions(const std::string& Url)
{
	const size_t First = Url.find('?');
	if (First == std::string::npos)
	{
		return Url;
	}
	std::string Result = Url.substr(0, First);
	size_t Start = First;
	while (Start != std::string::npos)
	{
		const size_t Next = Url.find('?', Start + 1);
		const std::string Pair =
			Url.substr(Start + 1, Next == std::string::npos ? std::string::npos : Next - Start - 1);
		Result += '?';
		const size_t Equals = Pair.find('=');
		if (Equals == std::string::npos)
		{
			Result += Pair;
		}
		else
		{
			Result += Pair.substr(0, Equals);
			Result += "=***";
		}
		Start = Next;
	}
	return Result;
}

// Matches the words anywhere in the name, so "monkey" counts as secret because it contains "key".
// This errs towards masking too much.
bool IsSecretName(std::string_view Name)
{
	for (const char* Word : {"ticket", "token", "password", "passwd", "secret", "key", "auth", "credential"})
	{
		if (Str::Contains(Name, Word))
		{
			return true;
		}
	}
	return false;
}

// Masks secrets word by word and keeps the spacing: "login --password abc" becomes "login
// --password ***", and "token=5" becomes "token=***".
std::string RedactCommand(const std::string& Command)
{
	std::string Result;
	bool bRedactNext = false;
	size_t Start = 0;
	while (Start < Command.size())
	{
		// Both searches give npos at the end of the text; min turns that into the length, which
		// ends the loop.
		const size_t WordEnd = std::min(Command.find_first_of(" \t", Start), Command.size());
		const size_t NextStart = std::min(Command.find_first_not_of(" \t", WordEnd), Command.size());
		std::string Word = Command.substr(Start, WordEnd - Start);
		const std::string Gap = Command.substr(WordEnd, NextStart - WordEnd);
		if (bRedactNext)
		{
			// The word after a secret name is masked whatever it holds, and is not itself tested
			// as a name.
			Word = "***";
			bRedactNext = false;
		}
		else if (Word.find('?') != std::string::npos)
		{
			// A word with '?' is handled as a URL before '=' is looked at, so all its option
			// values are masked, whatever their names.
			Word = RedactUrlOptions(Word);
		}
		else if (const size_t Equals = Word.find('='); Equals != std::string::npos)
		{
			if (IsSecretName(std::string_view(Word).substr(0, Equals)))
			{
				Word = Word.substr(0, Equals + 1) + "***";
			}
		}
		else if (IsSecretName(Word))
		{
			bRedactNext = true;
		}
		Result += Word;
		Result += Gap;
		Start = NextStart;
	}
	return Result;
}
