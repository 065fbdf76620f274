#pragma once

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>
#include <vector>

// The process command line, set once at start-up and readable everywhere.
struct FCommandLine
{
	static void Set(std::string_view CommandLine);
	// Joins argv[1..] the way a shell would have to quote them: an argument with blanks gets its
	// value quoted (-ExecCmds="A B") so FParse::Value reads it whole.
	static void SetFromArgv(int ArgC, const char* const* ArgV);
	static const std::string& Get();
};

struct FParse
{
	// A switch written "-Name": case-insensitive, whole word (at the start or after a blank, and
	// followed by the end or a blank).
	static bool Param(std::string_view Stream, std::string_view Name);

	// "Key=Value" anywhere in Stream, the key matched without regard to case and not as the tail
	// of a longer word. A quoted value may hold blanks; an unquoted one ends at a blank, and, when
	// bShouldStopOnSeparator, at a comma or ")". False (output untouched) when the key is absent.
	static bool Value(
		std::string_view Stream, std::string_view Match, std::string& OutValue, bool bShouldStopOnSeparator = true);
	// Numbers read the text after the key with C conversion rules (Atoi/Atod).
	static bool Value(std::string_view Stream, std::string_view Match, int32& OutValue);
	static bool Value(std::string_view Stream, std::string_view Match, int64& OutValue);
	static bool Value(std::string_view Stream, std::string_view Match, uint32& OutValue);
	static bool Value(std::string_view Stream, std::string_view Match, float& OutValue);
	static bool Value(std::string_view Stream, std::string_view Match, double& OutValue);
	// True/Yes/On or a non-zero number; False/No/Off or zero. Another word gives false and leaves
	// OutValue.
	static bool Bool(std::string_view Stream, std::string_view Match, bool& OutValue);

	// Parses one word or quoted string off the front of Stream, advancing it.
	static bool Token(std::string_view& Stream, std::string& OutToken);
};

// Options of a travel or login URL: "host:7777?JoinTicket=abc?VormekPortal=3".
struct FUrlOptions
{
	// The value of the first option named Key (ignoring case), "" when absent or given without "=".
	static std::string ParseOption(std::string_view Options, std::string_view Key);
	static bool HasOption(std::string_view Options, std::string_view Key);
	// Splits "Key=Value" at the first "="; false when there is none.
	static bool GetKeyValue(std::string_view Pair, std::string& OutKey, std::string& OutValue);
	// The options part of a URL ("?A=1?B" of "host?A=1?B"), or "" without options.
	static std::string GetOptionsPart(std::string_view Url);
};

struct FPlatformMisc
{
	// The environment variable's value, "" when unset.
	static std::string GetEnvironmentVariable(std::string_view Name);
	static void SetEnvironmentVar(std::string_view Name, std::string_view Value);
};
