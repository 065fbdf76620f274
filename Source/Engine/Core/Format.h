#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

// printf-style formatting with the format strings the game writes ("%s %d %lld %.2f %3.3f %%").
// Arguments are checked at run time against their real types: a std::string or a C string fits
// "%s", a wrong-typed argument is converted rather than read as garbage, and a malformed format
// gives the format text itself with a marker instead of undefined behaviour.
namespace CoreFormat
{
std::string BadFormat(std::string_view Format, const char* Reason);
}

template <typename... ArgTypes>
std::string Printf(std::string_view Format, const ArgTypes&... Args)
{
	try
	{
		return fmt::sprintf(fmt::string_view(Format.data(), Format.size()), Args...);
	}
	catch (const std::exception& Error)
	{
		return CoreFormat::BadFormat(Format, Error.what());
	}
}
