/*
 * Decides whether a URL is plain http to this machine by cutting the host out of the authority and
 * testing it as an address, with no name lookup. IsLoopbackHttpUrl does the cutting; IsValidPort
 * and IsLoopbackHost judge the pieces.
 */
#include "Backend/VormekLoopbackUrl.h"

#include "Core/Str.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace
{
bool IsLoopbackHost(const std::string& Host, bool bBracketed)
{
	if (bBracketed)
	{
		in6_addr Address{};
		return inet_pton(AF_INET6, Host.c_str(), &Address) == 1 &&
			std::memcmp(&Address, &in6addr_loopback, sizeof(Address)) == 0;
	}
	if (Str::Equals(Host, "localhost", ESearchCase::IgnoreCase))
	{
		return true;
	}
	// Dotted decimal with four parts only; forms such as "2130706433" or "127.1" are refused.
	in_addr Address{};
	return inet_pton(AF_INET, Host.c_str(), &Address) == 1 && (ntohl(Address.s_addr) >> 24) == 127;
}

// Five digits at most keep Value within 99999, so the sum cannot overflow before the range test.
bool IsValidPort(std::string_view Port)
{
	if (Port.empty() || Port.size() > 5)
	{
		return false;
	}
	int32 Value = 0;
	for (const char C : Port)
	{
		if (C < '0' || C > '9')
		{
			return false;
		}
		Value = Value * 10 + (C - '0');
	}
	return Value >= 1 && Value <= 65535;
}
} // namespace

bool IsLoopbackHttpUrl(std::string_view Url, std::string* OutHost)
{
	constexpr std::string_view Scheme = "http://";
	if (Url.size() < Scheme.size() || !Str::Equals(Url.substr(0, Scheme.size()), Scheme, ESearchCase::IgnoreCase))
	{
		return false;
	}
	const std::string_view Rest = Url.substr(Scheme.size());
	// Without a delimiter find_first_of gives npos and the whole rest is the authority.
	const std::string_view Authority = Rest.substr(0, Rest.find_first_of("/?#"));
	// A user part would let the text before "@" pass for the host.
	if (const size_t At = Authority.rfind('@'); At != std::string_view::npos)
	{
		if (OutHost)
		{
			*OutHost = std::string(Authority.substr(At + 1));
		}
		return false;
	}
	if (Authority.empty())
	{
		return false;
	}
	std::string_view Host;
	std::string_view AfterHost;
	const bool bBracketed = Authority.front() == '[';
	if (bBracketed)
	{
		const size_t Close = Authority.find(']');
		if (Close == std::string_view::npos)
		{
			return false;
		}
		Host = Authority.substr(1, Close - 1);
		AfterHost = Authority.substr(Close + 1);
	}
	else
	{
		const size_t Colon = Authority.find(':');
		Host = Authority.substr(0, Colon);
		AfterHost = Colon == std::string_view::npos ? std::string_view() : Authority.substr(Colon);
	}
	if (OutHost)
	{
		*OutHost = std::string(Host);
	}
	// AfterHost still holds its colon: ":8081" passes, while a bare ":" or "[::1]x" is refused.
	if (!AfterHost.empty() && (AfterHost.front() != ':' || !IsValidPort(AfterHost.substr(1))))
	{
		return false;
	}
	return !Host.empty() && IsLoopbackHost(std::string(Host), bBracketed);
}
