#pragma once

#include "Core/CoreTypes.h"
#include "Core/Format.h"

#include <string>
#include <vector>

enum class ELogVerbosity : uint8
{
	NoLogging = 0,
	Fatal,
	Error,
	Warning,
	Display,
	Log,
	Verbose,
	VeryVerbose,
	All = VeryVerbose
};

const char* ToString(ELogVerbosity Verbosity);

struct FLogCategory
{
	const char* Name;
	ELogVerbosity Threshold;
};

// A receiver of log lines. Devices are added to GLog; each sees every line that passes its
// category's threshold, on the thread that logged it.
class FOutputDevice
{
public:
	virtual ~FOutputDevice() = default;
	virtual void Serialize(const std::string& Message, ELogVerbosity Verbosity, const std::string& Category) = 0;
};

class FOutputDeviceRedirector
{
public:
	static FOutputDeviceRedirector& Get();

	void AddOutputDevice(FOutputDevice* Device);
	void RemoveOutputDevice(FOutputDevice* Device);

	void Log(const FLogCategory& Category, ELogVerbosity Verbosity, const std::string& UnboundedMessage);

	// Standard error is on by default; tests that expect many errors may turn it off.
	void SetConsoleOutput(bool bEnabled);
	// Appends every line to this file from now on ("" closes it).
	bool SetLogFile(const std::string& Path);
	const std::string& GetLogFile() const;
};

#define GLog (&FOutputDeviceRedirector::Get())

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                              \
	extern FLogCategory CategoryName
#define DEFINE_LOG_CATEGORY(CategoryName, DefaultVerbosity)                                                            \
	FLogCategory CategoryName                                                                                          \
	{                                                                                                                  \
#CategoryName, ELogVerbosity::DefaultVerbosity                                                                 \
	}

DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All);
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All);

namespace CoreLog
{
[[noreturn]] void FatalExit(const std::string& Message);
}

// UE_LOG(LogTemp, Warning, "Vormek portals: invalid or missing %s; no portal works", Path);
// A Fatal line is logged and then ends the process.
#define UE_LOG(Category, Verbosity, Format, ...)                                                                       \
	do                                                                                                                 \
	{                                                                                                                  \
		if (ELogVerbosity::Verbosity <= (Category).Threshold)                                                          \
		{                                                                                                              \
			GLog->Log((Category), ELogVerbosity::Verbosity, Printf(Format, ##__VA_ARGS__));                            \
			if constexpr (ELogVerbosity::Verbosity == ELogVerbosity::Fatal)                                            \
			{                                                                                                          \
				CoreLog::FatalExit(Printf(Format, ##__VA_ARGS__));                                                     \
			}                                                                                                          \
		}                                                                                                              \
	} while (false)

// Replaces the value of every "?Key=Value" option of a travel URL with "***", so that tickets and
// keys never reach a log line. "host:7777?JoinTicket=abc?VormekPortal=3" gives
// "host:7777?JoinTicket=***?VormekPortal=***".
std::string RedactUrlOptions(const std::string& Url);
// A console or command-line command as it may be logged: the options of every travel URL in it, the
// value of every "Name=Value" and the word after every "Name" whose name speaks of a ticket, token,
// password, secret or key are "***". "open host?JoinTicket=abc" gives "open host?JoinTicket=***".
std::string RedactCommand(const std::string& Command);
// True for a setting or option name that holds a secret ("JoinTicket", "AccessToken", "Password").
bool IsSecretName(std::string_view Name);

// How much of an outside text (a key, value, name or reason read from a file, a peer or a service)
// a log line quotes, and how long a whole line may grow: a damaged or hostile input must not make
// a line of a megabyte.
inline constexpr size_t LogQuoteBytes = 120;
inline constexpr size_t LogLineBytes = 4096;
// Text as a log line quotes it: whole when it is short, else its first MaxBytes bytes (cut before a
// UTF-8 sequence, never inside one) and a mark, "abc... (cut; 1048576 bytes in all)".
std::string QuoteForLog(std::string_view Text, size_t MaxBytes = LogQuoteBytes);

// Keeps a fault that recurs (a service answering badly at every poll) from filling the log: its
// line is said when the fault shows, again as soon as its cause changes, and otherwise at most
// once per RepeatSeconds (a minute) on the platform clock.
class FLogRepeatGate
{
public:
	explicit FLogRepeatGate(double InRepeatSeconds = 60.0) : RepeatSeconds(InRepeatSeconds) {}
	// True when the line about Cause is due now; it then counts as said.
	bool ShouldLog(std::string_view Cause);
	// The fault is over: the next one is said at once, whatever its cause.
	void Clear() { bSaid = false; }

private:
	double RepeatSeconds;
	std::string LastCause;
	double SaidAtSeconds = 0.0;
	bool bSaid = false;
};
