#pragma once

// Whether a service URL points at this machine. The host is read from the parsed URL, never
// matched as a text prefix: "http://127.0.0.1:80@example.com/" names example.com.

#include <string>
#include <string_view>

// True for a plain "http://" URL (scheme in any case) whose host is an IPv4 address of
// 127.0.0.0/8, the IPv6 loopback address "[::1]" (in any of its written forms) or "localhost",
// with no user part and an optional port of 1 to 65535. OutHost (when given) receives the host as
// written, brackets removed, also on false when a host could be read.
bool IsLoopbackHttpUrl(std::string_view Url, std::string* OutHost = nullptr);
