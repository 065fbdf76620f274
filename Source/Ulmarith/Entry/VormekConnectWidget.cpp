#include "Entry/VormekConnectWidget.h"

#include "Core/CoreTypes.h"
#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr size_t MaxHostLength = 253;
constexpr size_t MaxLabelLength = 63;
constexpr int32 MaxPort = 65535;
const char* const LabelError = "Enter a valid DNS host name or IPv4 address.";

bool IsAllDigits(const std::string& Text)
{
	return std::all_of(Text.begin(), Text.end(), Str::IsDigit);
}
} // namespace

namespace VormekConnectWidget
{
bool ValidateServerEndpoint(const std::string& Input, std::string& OutEndpoint, std::string& OutError)
{
	const std::string Trimmed = Str::Trim(Input);
	std::string Host, Port;
	if (!Str::Split(Trimmed, ":", Host, Port) || Host.empty() || Port.empty() || Port.find(':') != std::string::npos)
	{
		OutError = "Enter a host and port, for example 127.0.0.1:7777.";
		return false;
	}
	// Hosts that pass hold only ASCII, so bytes count as UTF-16 units; a longer non-ASCII host
	// fails here or at the character rule below, with the same result.
	if (size_t(Str::Len16(Host)) > MaxHostLength)
	{
		OutError = "The server host name is too long.";
		return false;
	}
	if (!std::all_of(Host.begin(), Host.end(), [](char C) { return Str::IsAlnum(C) || C == '-' || C == '.'; }))
	{
		OutError = "The server host may contain only letters, numbers, dots, and hyphens.";
		return false;
	}

	const std::vector<std::string> Labels = Str::ParseIntoArray(Host, ".", false);
	if (Labels.empty())
	{
		OutError = "Enter a valid server host name.";
		return false;
	}
	for (const std::string& Label : Labels)
	{
		if (Label.empty() || Label.size() > MaxLabelLength || Label.front() == '-' || Label.back() == '-')
		{
			OutError = LabelError;
			return false;
		}
	}
	if (std::all_of(Host.begin(), Host.end(), [](char C) { return Str::IsDigit(C) || C == '.'; }))
	{
		const bool bFourParts = Labels.size() == 4;
		const bool bValid = bFourParts &&
			std::all_of(Labels.begin(), Labels.end(),
				[](const std::string& Label)
				{ return Label.size() <= 3 && IsAllDigits(Label) && Str::Atoi(Label) <= 255; });
		if (!bValid)
		{
			OutError = bFourParts ? "Enter a valid IPv4 address." : LabelError;
			return false;
		}
	}

	int32 PortValue = 0;
	bool bPortValid = IsAllDigits(Port);
	for (size_t Index = 0; bPortValid && Index < Port.size(); ++Index)
	{
		PortValue = PortValue * 10 + (Port[Index] - '0');
		bPortValid = PortValue <= MaxPort;
	}
	if (!bPortValid || PortValue < 1)
	{
		OutError = "The server port must be a number from 1 to 65535.";
		return false;
	}

	OutEndpoint = Printf("%s:%d", Host, PortValue);
	OutError.clear();
	return true;
}
} // namespace VormekConnectWidget
