/*
 * Keeps the remembered account in a small ini file: Load bounds what it reads to what the login
 * field takes, and Save writes a new file from the toggle and the name.
 */
#include "Entry/VormekLoginPreferences.h"

#include "Core/Config.h"
#include "Core/Paths.h"
#include "Core/Str.h"

namespace
{
const char* const Section = "Login";
const char* const RememberKey = "RememberId";
const char* const AccountKey = "AccountId";
// The login screen's account field holds no more.
constexpr int32 MaxAccountUnits = 32;
} // namespace

std::string GetLoginPreferencesPath()
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), "VormekLogin.ini");
}

namespace VormekLoginPreferences
{
FLoaded Load(const std::string& IniPath)
{
	FConfigFile File;
	File.Read(IniPath);

	FLoaded Loaded;
	File.GetBool(Section, RememberKey, Loaded.bRememberId);
	std::string Account;
	// A name left in the file is ignored while the toggle is off.
	if (Loaded.bRememberId && File.GetString(Section, AccountKey, Account))
	{
		Loaded.AccountText = Str::Left16(Account, MaxAccountUnits);
	}
	Loaded.AccountCaret = Str::Len16(Loaded.AccountText);
	return Loaded;
}

bool Save(const std::string& IniPath, bool bRememberId, const std::string& AccountText)
{
	if (bRememberId && AccountText.find_first_of("\r\n") != std::string::npos)
	{
		return false;
	}
	// Starts from an empty config without reading the old file, so saving with the toggle off also
	// removes the stored name.
	FConfigFile File;
	File.SetBool(Section, RememberKey, bRememberId);
	if (bRememberId)
	{
		File.SetString(Section, AccountKey, AccountText);
	}
	return File.Write(IniPath);
}
} // namespace VormekLoginPreferences
