#include "Entry/VormekLoginPreferences.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

namespace
{
std::string TestIni(const std::string& Name)
{
	const std::string Dir = FPaths::Combine(FPaths::ProjectSavedDir(), "LoginPreferencesTests");
	IFileManager::Get().MakeDirectory(Dir, true);
	const std::string Path = FPaths::Combine(Dir, Name);
	IFileManager::Get().Delete(Path);
	return Path;
}

std::string ReadText(const std::string& Path)
{
	std::string Text;
	FFileHelper::LoadFileToString(Text, Path);
	return Text;
}
} // namespace

TEST(LoginPreferences, RemembersOnlyTheAccountWhileTheToggleIsOn)
{
	EXPECT_EQ(FPaths::GetCleanFilename(GetLoginPreferencesPath()), "VormekLogin.ini");
	const std::string Path = TestIni("Remember.ini");

	// First run: no file.
	VormekLoginPreferences::FLoaded Loaded = VormekLoginPreferences::Load(Path);
	EXPECT_FALSE(Loaded.bRememberId);
	EXPECT_TRUE(Loaded.AccountText.empty());

	// Blanks around the name are part of it: the login sends the field as typed.
	ASSERT_TRUE(VormekLoginPreferences::Save(Path, true, " naga01 "));
	Loaded = VormekLoginPreferences::Load(Path);
	EXPECT_TRUE(Loaded.bRememberId);
	EXPECT_EQ(Loaded.AccountText, " naga01 ");
	EXPECT_EQ(Loaded.AccountCaret, 8);

	ASSERT_TRUE(VormekLoginPreferences::Save(Path, false, "naga01"));
	EXPECT_EQ(ReadText(Path).find("naga01"), std::string::npos);
	Loaded = VormekLoginPreferences::Load(Path);
	EXPECT_FALSE(Loaded.bRememberId);
	EXPECT_TRUE(Loaded.AccountText.empty());
	EXPECT_EQ(Loaded.AccountCaret, 0);

	// A hand-edited file that is off keeps its account to itself.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("[Login]\nRememberId=False\nAccountId=naga01\n", Path));
	EXPECT_TRUE(VormekLoginPreferences::Load(Path).AccountText.empty());

	// A damaged name (NUL bytes) is not offered: the field starts empty, and the file and key are
	// named once, however often the login screen reads the file.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(std::string("[Login]\nRememberId=True\nAccountId=na\0\0ga\n", 41), Path));
	FScopedLogCapture Log(ELogVerbosity::Warning);
	for (int32 Visit = 0; Visit < 2; ++Visit)
	{
		Loaded = VormekLoginPreferences::Load(Path);
		EXPECT_TRUE(Loaded.bRememberId);
		EXPECT_TRUE(Loaded.AccountText.empty());
	}
	EXPECT_EQ(Log.Messages(),
		std::vector<std::string>{"Config: " + Path +
			": 1 damaged line skipped (the first is line 3, key AccountId); what "
			"they held takes its default"});
}

TEST(LoginPreferences, LongNamesAreCutWithoutSplittingAPair)
{
	const std::string Path = TestIni("Long.ini");
	ASSERT_TRUE(VormekLoginPreferences::Save(Path, true, std::string(40, 'a')));
	VormekLoginPreferences::FLoaded Loaded = VormekLoginPreferences::Load(Path);
	EXPECT_EQ(Loaded.AccountText, std::string(32, 'a'));
	EXPECT_EQ(Loaded.AccountCaret, 32);

	// U+1F600 takes units 32 and 33: the pair goes whole.
	ASSERT_TRUE(VormekLoginPreferences::Save(Path, true, std::string(31, 'a') + "\xF0\x9F\x98\x80"));
	Loaded = VormekLoginPreferences::Load(Path);
	EXPECT_EQ(Loaded.AccountText, std::string(31, 'a'));
	EXPECT_EQ(Loaded.AccountCaret, 31);
}

TEST(LoginPreferences, AFailedSaveSaysSoAndKeepsTheFile)
{
	const std::string Path = TestIni("Kept.ini");
	ASSERT_TRUE(VormekLoginPreferences::Save(Path, true, "naga01"));
	// A line break would end the value and start a line of its own.
	EXPECT_FALSE(VormekLoginPreferences::Save(Path, true, "naga01\nRememberId=False"));
	EXPECT_EQ(VormekLoginPreferences::Load(Path).AccountText, "naga01");
	// A directory in the file's place cannot be written.
	const std::string Blocked = TestIni("Blocked.ini");
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(Blocked, true));
	EXPECT_FALSE(VormekLoginPreferences::Save(Blocked, true, "naga01"));
}
