/*
 * Appends the reason a format string could not be used to that string; a null reason reads
 * "unknown".
 */
#include "Core/Format.h"

namespace CoreFormat
{
std::string BadFormat(std::string_view Format, const char* Reason)
{
	std::string Result(Format);
	Result += " [format error: ";
	Result += Reason ? Reason : "unknown";
	Result += "]";
	return Result;
}
} // namespace CoreFormat
