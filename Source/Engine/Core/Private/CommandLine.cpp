/*
 * Keeps the command line as one string and reads switches, key values, tokens and URL options out
 * of text of that kind; it also wraps environment variables. SetFromArgv joins the arguments with
 * quotes placed so that FParse can take them apart again. The FParse::Value overloads find their
 * key through FindMatch and leave the output alone when they return false. The FUrlOptions lookups
 * share ForEachOption, which walks the "?" parts in order.
 */
#include "Core/CommandLine.h"

#include "Core/Str.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace
{
std::string& CommandLineStorage()
{
	static std::string Storage;
	return Storage;
}

// The first occurrence of Match that is not the tail of a longer word, or npos.
size_t FindMatch(std::string_view Stream, std::string_view Match)
{
	if (Match.empty())
	{
		return std::string_view::npos;
	}
	int32 From = 0;
	while (true)
	{
		const int32 At = Str::Find(Stream, Match, ESearchCase::IgnoreCase, ESearchDir::FromStart, From);
		if (At == INDEX_NONE)
		{
			return std::string_view::npos;
		}
		// In "MaxFPS=60 FPS=30" a search for "FPS=" passes over the first hit, which follows an
		// 'x', and returns the second.
		if (At == 0 || !(Str::IsAlnum(Stream[size_t(At) - 1]) || Stream[size_t(At) - 1] == '_'))
		{
			return size_t(At);
		}
		From = At + 1;
	}
}

// The raw text after "Key=" up to the end of its value word, for the numeric readers.
bool FindValueStart(std::string_view Stream, std::string_view Match, std::string_view& OutRest)
{
	const size_t At = FindMatch(Stream, Match);
	if (At == std::string_view::npos)
	{
		return false;
	}
	OutRest = Stream.substr(At + Match.size());
	if (!OutRest.empty() && OutRest.front() == '"')
	{
		// Dropping the opening quote lets Port="80" start at its first digit.
		OutRest.remove_prefix(1);
	}
	return true;
}

bool StartsWithDigit(std::string_view Text)
{
	return !Text.empty() && Str::IsDigit(Text.front());
}
} // namespace

void FCommandLine::Set(std::string_view CommandLine)
{
	CommandLineStorage() = std::string(CommandLine);
}

void FCommandLine::SetFromArgv(int ArgC, const char* const* ArgV)
{
	std::string Result;
	// Index 0 is skipped because by convention it holds the program's name.
	for (int Index = 1; Index < ArgC; ++Index)
	{
		std::string Arg = ArgV[Index] ? ArgV[Index] : "";
		const bool bHasBlank = Arg.find_first_of(" \t") != std::string::npos;
		// An argument that already holds a quote is passed on as it is, since a second pair around
		// it would end at the inner one.
		if (bHasBlank && Arg.find('"') == std::string::npos)
		{
			// Only the value is quoted when '=' comes before the first blank: -Name=a b becomes
			// -Name="a b", where FParse::Value still finds the quote right behind the key.
			// Otherwise the whole argument is quoted.
			const size_t Equals = Arg.find('=');
			const size_t Blank = Arg.find_first_of(" \t");
			if (Equals != std::string::npos && Equals < Blank)
			{
				Arg = Arg.substr(0, Equals + 1) + "\"" + Arg.substr(Equals + 1) + "\"";
			}
			else
			{
				Arg = "\"" + Arg + "\"";
			}
		}
		if (!Result.empty())
		{
			Result += ' ';
		}
		Result += Arg;
	}
	Set(Result);
}

const std::string& FCommandLine::Get()
{
	return CommandLineStorage();
}

bool FParse::Param(std::string_view Stream, std::string_view Name)
{
	if (Name.empty())
	{
		return false;
	}
	int32 From = 0;
	while (true)
	{
		const int32 At = Str::Find(Stream, Name, ESearchCase::IgnoreCase, ESearchDir::FromStart, From);
		if (At == INDEX_NONE)
		{
			return false;
		}
		const size_t Start = size_t(At);
		const size_t End = Start + Name.size();
		// The dash must open the stream or follow a blank, and the name must end at a blank or at
		// the end. So "log" is found in "a -log" but not in "-logs" or "x-log".
		const bool bDash = Start >= 1 && Stream[Start - 1] == '-';
		const bool bWordStart = Start < 2 || Str::IsWhitespace(Stream[Start - 2]);
		const bool bWordEnd = End == Stream.size() || Str::IsWhitespace(Stream[End]);
		if (bDash && bWordStart && bWordEnd)
		{
			return true;
		}
		From = At + 1;
	}
}

bool FParse::Value(std::string_view Stream, std::string_view Match, std::string& OutValue, bool bShouldStopOnSeparator)
{
	const size_t At = FindMatch(Stream, Match);
	if (At == std::string_view::npos)
	{
		return false;
	}
	std::string_view Rest = Stream.substr(At + Match.size());
	if (!Rest.empty() && Rest.front() == '"')
	{
		Rest.remove_prefix(1);
		// Without a closing quote Close is npos, and substr then takes all the rest.
		const size_t Close = Rest.find('"');
		OutValue = std::string(Rest.substr(0, Close));
		return true;
	}
	size_t End = 0;
	while (End < Rest.size())
	{
		const char C = Rest[End];
		// With the flag set, "X=1,Y=2" gives "1" for "X="; without it the value is "1,Y=2".
		if (Str::IsWhitespace(C) || (bShouldStopOnSeparator && (C == ',' || C == ')')))
		{
			break;
		}
		++End;
	}
	OutValue = std::string(Rest.substr(0, End));
	return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, int32& OutValue)
{
	std::string_view Rest;
	if (!FindValueStart(Stream, Match, Rest))
	{
		return false;
	}
	const int32 Value = Str::Atoi(Rest);
	// A zero is believed only if a digit stands at the front, which tells "N=0" from "N=abc".
	if (Value == 0 && !StartsWithDigit(Rest))
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, int64& OutValue)
{
	std::string_view Rest;
	if (!FindValueStart(Stream, Match, Rest))
	{
		return false;
	}
	const int64 Value = Str::Atoi64(Rest);
	if (Value == 0 && !StartsWithDigit(Rest))
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, uint32& OutValue)
{
	// Reading 64 bits first leaves room for values above the int32 range and lets -1 be refused
	// instead of wrapping to 4294967295.
	int64 Value = 0;
	if (!FParse::Value(Stream, Match, Value) || Value < 0 || Value > int64(0xFFFFFFFFu))
	{
		return false;
	}
	OutValue = uint32(Value);
	return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, double& OutValue)
{
	std::string_view Rest;
	if (!FindValueStart(Stream, Match, Rest))
	{
		return false;
	}
	size_t End = 0;
	while (
		End < Rest.size() && !Str::IsWhitespace(Rest[End]) && Rest[End] != ',' && Rest[End] != ')' && Rest[End] != '"')
	{
		++End;
	}
	const std::string_view Word = Rest.substr(0, End);
	const double Value = Str::Atod(Word);
	// A zero result needs a leading digit or a point followed by one, so that ".0" is accepted as
	// well.
	if (Value == 0.0 && !StartsWithDigit(Word) && !(Word.size() > 1 && Word[0] == '.' && Str::IsDigit(Word[1])))
	{
		return false;
	}
	// Infinity and NaN are refused, so callers get a finite number or none.
	if (!std::isfinite(Value))
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool FParse::Value(std::string_view Stream, std::string_view Match, float& OutValue)
{
	double Value = 0.0;
	if (!FParse::Value(Stream, Match, Value))
	{
		return false;
	}
	OutValue = float(Value);
	return true;
}

// Tries the words first and then a whole number, where anything but 0 means true. Other text
// returns false and leaves OutValue as it was.
bool FParse::Bool(std::string_view Stream, std::string_view Match, bool& OutValue)
{
	std::string Word;
	if (!Value(Stream, Match, Word))
	{
		return false;
	}
	if (Str::Equals(Word, "true") || Str::Equals(Word, "yes") || Str::Equals(Word, "on"))
	{
		OutValue = true;
		return true;
	}
	if (Str::Equals(Word, "false") || Str::Equals(Word, "no") || Str::Equals(Word, "off"))
	{
		OutValue = false;
		return true;
	}
	int64 Number = 0;
	if (Str::TryParseInt64(Word, Number))
	{
		OutValue = Number != 0;
		return true;
	}
	return false;
}

// Takes the next word off the front of Stream, so repeated calls walk through a line until one
// returns false. A pair of quotes with nothing inside is a token too: an empty OutToken is not the
// end, only the return value is.
bool FParse::Token(std::string_view& Stream, std::string& OutToken)
{
	size_t Index = 0;
	while (Index < Stream.size() && Str::IsWhitespace(Stream[Index]))
	{
		++Index;
	}
	if (Index >= Stream.size())
	{
		Stream = Stream.substr(Index);
		return false;
	}
	std::string Token;
	if (Stream[Index] == '"')
	{
		++Index;
		while (Index < Stream.size() && Stream[Index] != '"')
		{
			Token += Stream[Index++];
		}
		// The closing quote ends the token even when text follows at once: "a"b gives a, then b.
		// If it is missing, the token runs to the end.
		if (Index < Stream.size())
		{
			++Index;
		}
	}
	else
	{
		while (Index < Stream.size() && !Str::IsWhitespace(Stream[Index]))
		{
			if (Stream[Index] == '"')
			{
				// A quoted stretch inside a word keeps its blanks: -Key="a b".
				++Index;
				while (Index < Stream.size() && Stream[Index] != '"')
				{
					Token += Stream[Index++];
				}
				if (Index < Stream.size())
				{
					++Index;
				}
				continue;
			}
			Token += Stream[Index++];
		}
	}
	Stream = Stream.substr(Index);
	OutToken = std::move(Token);
	return true;
}

namespace
{
// Calls Visit(key, value, bHasValue) for each "?" option until it returns true.
template <typename VisitorType>
bool ForEachOption(std::string_view Options, VisitorType&& Visit)
{
	size_t Start = Options.find('?');
	while (Start != std::string_view::npos)
	{
		const size_t Next = Options.find('?', Start + 1);
		const std::string_view Pair =
			Options.substr(Start + 1, Next == std::string_view::npos ? std::string_view::npos : Next - Start - 1);
		// Without '=' the position is npos, so the whole pair becomes the key and the value is
		// empty. "Map?a=1?b" visits a with "1", then b with nothing; the text before the first '?'
		// is skipped.
		const size_t Equals = Pair.find('=');
		const std::string_view Key = Pair.substr(0, Equals);
		const std::string_view Value = Equals == std::string_view::npos ? std::string_view() : Pair.substr(Equals + 1);
		if (Visit(Key, Value))
		{
			return true;
		}
		Start = Next;
	}
	return false;
}
} // namespace

// The first matching option wins. A missing option and one without a value both give an empty
// string; HasOption tells them apart.
std::string FUrlOptions::ParseOption(std::string_view Options, std::string_view Key)
{
	std::string Result;
	ForEachOption(Options,
		[&](std::string_view PairKey, std::string_view Value)
		{
			if (Str::Equals(PairKey, Key))
			{
				Result = std::string(Value);
				return true;
			}
			return false;
		});
	return Result;
}

bool FUrlOptions::HasOption(std::string_view Options, std::string_view Key)
{
	return ForEachOption(
		Options, [&](std::string_view PairKey, std::string_view) { return Str::Equals(PairKey, Key); });
}

// Splits at the first '=', so "a=b=c" gives the key "a" and the value "b=c".
bool FUrlOptions::GetKeyValue(std::string_view Pair, std::string& OutKey, std::string& OutValue)
{
	const size_t Equals = Pair.find('=');
	if (Equals == std::string_view::npos)
	{
		return false;
	}
	OutKey = std::string(Pair.substr(0, Equals));
	OutValue = std::string(Pair.substr(Equals + 1));
	return true;
}

std::string FUrlOptions::GetOptionsPart(std::string_view Url)
{
	const size_t At = Url.find('?');
	// The '?' stays at the front because ForEachOption looks for it before each option.
	return At == std::string_view::npos ? std::string() : std::string(Url.substr(At));
}

std::string FPlatformMisc::GetEnvironmentVariable(std::string_view Name)
{
	// A string_view need not end in a NUL, which getenv requires, hence the copy.
	const std::string Key(Name);
	const char* Value = std::getenv(Key.c_str());
	return Value ? std::string(Value) : std::string();
}

// An empty value removes the variable; GetEnvironmentVariable returns an empty string for it
// either way.
void FPlatformMisc::SetEnvironmentVar(std::string_view Name, std::string_view Value)
{
	const std::string Key(Name);
	if (Value.empty())
	{
		::unsetenv(Key.c_str());
	}
	else
	{
		::setenv(Key.c_str(), std::string(Value).c_str(), 1);
	}
}
