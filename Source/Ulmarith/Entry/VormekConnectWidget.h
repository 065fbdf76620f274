#pragma once

// The older connect panel, shown instead of the canvas front end when the intro flow is off. For
// now only its address check.

#include <string>

namespace VormekConnectWidget
{
// Checks a typed "host:port" (blanks around it trimmed): a DNS name or an IPv4 address and a port
// from 1 to 65535. On true OutEndpoint is the host as typed, ":" and the port's value (leading zeros
// dropped) and OutError is empty; on false OutError holds the English reason for the status line
// and OutEndpoint is untouched.
bool ValidateServerEndpoint(const std::string& Input, std::string& OutEndpoint, std::string& OutError);
} // namespace VormekConnectWidget
