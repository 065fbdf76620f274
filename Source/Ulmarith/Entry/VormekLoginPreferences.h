#pragma once

// The login screen's remembered account name, "VormekLogin.ini" in the Saved directory. The file
// holds the toggle and, while it is on, the account name: never a password or an access token,
// which is why saving takes nothing else.

#include "Core/CoreTypes.h"

#include <string>

// The Saved directory joined with "VormekLogin.ini".
std::string GetLoginPreferencesPath();

namespace VormekLoginPreferences
{
// What the login screen starts with.
struct FLoaded
{
	bool bRememberId = false;
	// At most 32 UTF-16 units, never half a surrogate pair; empty unless bRememberId.
	std::string AccountText;
	// UTF-16 units: the end of AccountText.
	int32 AccountCaret = 0;
};

// A missing or unreadable file gives the defaults (toggle off, empty account). Never logs.
FLoaded Load(const std::string& IniPath);

// Rewrites the whole file: section "Login", "RememberId" and, only when bRememberId, "AccountId"
// unchanged. False when the file could not be written, or when the account holds a line break,
// which the ini format cannot keep (nothing is written then). Never logs.
bool Save(const std::string& IniPath, bool bRememberId, const std::string& AccountText);
} // namespace VormekLoginPreferences
