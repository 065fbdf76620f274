/*
 * Checks the core services that touch files, text formats and process state: file loading,
 * settings, paths, dates, GUIDs, binary streams, the ticker and the log. A common thread is that a
 * failed read or parse leaves the caller's value untouched, the bounded memory reader being the
 * exception. Several tests change process-wide objects such as GConfig, GLog, the clocks or
 * standard error, and must put them back before they end.
 */
#include "Core/Config.h"
#include "Core/DateTime.h"
#include "Core/Guid.h"
#include "Core/LogCapture.h"
#include "Core/MemoryWriter.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{
std::string TempDir()
{
	const std::string Dir = FPaths::Combine(FPaths::ProjectSavedDir(), "CoreFileTests");
	IFileManager::Get().MakeDirectory(Dir, true);
	return Dir;
}
} // namespace

TEST(CoreFile, TextEncodingsAndLines)
{
	const std::string Path = FPaths::Combine(TempDir(), "utf16.txt");
	// "Pé\r\nx" in UTF-16 LE with a byte-order mark.
	const std::vector<uint8> Bytes = {0xFF, 0xFE, 'P', 0, 0xE9, 0, '\r', 0, '\n', 0, 'x', 0};
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, Path));
	std::string Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	// Loading converts to UTF-8 and drops the byte-order mark but keeps the line ends; only the
	// array form splits at them.
	EXPECT_EQ(Text, "Pé\r\nx");
	std::vector<std::string> Lines;
	ASSERT_TRUE(FFileHelper::LoadFileToStringArray(Lines, Path));
	EXPECT_EQ(Lines, (std::vector<std::string>{"Pé", "x"}));

	// The first three bytes are the UTF-8 byte-order mark, which must not reach a parser as part
	// of the text.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("\xEF\xBB\xBF{}", Path));
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_EQ(Text, "{}");
	EXPECT_TRUE(IFileManager::Get().Delete(Path));
	EXPECT_FALSE(FFileHelper::LoadFileToString(Text, Path));
	EXPECT_EQ(Text, "{}");
}

// A directory where a file should be is a failed read that names the path, never an abort; a
// file where the settings' folder should be is named once by the settings that cannot be kept.
TEST(CoreFile, ADirectoryIsNoFile)
{
	const std::string Dir = TempDir();
	// Blocked is the entry put in the way and Path is what gets read. FileLines are the messages
	// expected from the file helper, and SettingsLine is the single one expected from GConfig.
	const struct
	{
		const char* What;
		std::string Blocked;
		bool bBlockedByDirectory;
		std::string Path;
		std::vector<std::string> FileLines;
		std::string SettingsLine;
	} Cases[] = {
		{"a directory for the file", Dir + "/Skills.json", true, Dir + "/Skills.json",
			{Dir + "/Skills.json is a directory, not a file"}, Dir + "/Skills.json is a directory, not a file"},
		{"a file for the folder", Dir + "/Config", false, Dir + "/Config/Settings.ini", {},
			"Config: " + Dir +
				"/Config is a file, not a folder; the settings in it are not read or saved, and their defaults are "
				"used"},
	};
	for (const auto& Case : Cases)
	{
		// An earlier run may have left a file or a folder here, and either would spoil the setup.
		std::filesystem::remove_all(Case.Blocked);
		if (Case.bBlockedByDirectory)
		{
			IFileManager::Get().MakeDirectory(Case.Blocked, true);
		}
		else
		{
			ASSERT_TRUE(FFileHelper::SaveStringToFile("not a folder", Case.Blocked)) << Case.What;
		}
		{
			// Each capture has its own scope so that the file helper's messages and those of
			// GConfig are compared separately.
			FScopedLogCapture Log;
			std::string Text = "kept";
			EXPECT_FALSE(FFileHelper::LoadFileToString(Text, Case.Path)) << Case.What;
			EXPECT_EQ(Text, "kept") << Case.What;
			EXPECT_EQ(Log.Messages(), Case.FileLines) << Case.What;
		}
		{
			// The process's settings read the file once, and a save that cannot be made says no more.
			FScopedLogCapture Log;
			std::string Value;
			EXPECT_FALSE(GConfig->GetString("Login", "AccountId", Value, Case.Path)) << Case.What;
			EXPECT_FALSE(GConfig->GetString("Login", "AccountId", Value, Case.Path)) << Case.What;
			GConfig->SetString("Login", "AccountId", "naga01", Case.Path);
			EXPECT_FALSE(GConfig->Flush(Case.Path)) << Case.What;
			// Two reads, a change and a failed flush together give just one message.
			EXPECT_EQ(Log.Messages(), std::vector<std::string>{Case.SettingsLine}) << Case.What;
			// Drops the unsaved value from the process-wide settings so that it cannot leak into
			// other tests.
			GConfig->Unload(Case.Path);
		}
		FConfigFile Config;
		EXPECT_FALSE(Config.Read(Case.Path)) << Case.What;
	}
}

TEST(CoreFile, PathHelpers)
{
	EXPECT_EQ(FPaths::Combine("a/", "/b", "c.png"), "a/b/c.png");
	EXPECT_EQ(FPaths::GetExtension("x/y.tar.png"), "png");
	EXPECT_EQ(FPaths::GetBaseFilename("x/y.png"), "y");
	std::string Path = "/a/./b/../c//d";
	EXPECT_TRUE(FPaths::CollapseRelativeDirectories(Path));
	// The "." and the doubled slash vanish, and ".." takes "b" with it.
	EXPECT_EQ(Path, "/a/c/d");
	Path = "/../x";
	// There is nothing above the root for ".." to remove, so the path is refused.
	EXPECT_FALSE(FPaths::CollapseRelativeDirectories(Path));
	EXPECT_TRUE(FPaths::IsUnder("/c/Saved/QuickBar_1.json", "/c/Saved"));
	// A plain prefix comparison would accept this path, yet it resolves to "/c/secret".
	EXPECT_FALSE(FPaths::IsUnder("/c/Saved/../secret", "/c/Saved"));
}

TEST(CoreConfig, IniRulesAndDamagedLines)
{
	FConfigFile File;
	// Two lines are damaged: one has no '=' and one section header has no closing bracket. The
	// sections around them must still be readable.
	File.ParseText("[Login]\nRememberId=Yes\nAccountId = \"naga01\"\n garbage line\n[Broken\nKey=1\n"
				   "[Vormek.Graphics]\nPreset=2\nOn=0\nNum=7\n");
	bool bValue = false;
	// Section and key names ignore case, and "Yes" counts as true.
	EXPECT_TRUE(File.GetBool("login", "rememberid", bValue));
	EXPECT_TRUE(bValue);
	std::string Account;
	EXPECT_TRUE(File.GetString("Login", "AccountId", Account));
	EXPECT_EQ(Account, "naga01");
	EXPECT_FALSE(File.GetString("Broken", "Key", Account));
	int32 Preset = 0;
	EXPECT_TRUE(File.GetInt("Vormek.Graphics", "Preset", Preset));
	EXPECT_EQ(Preset, 2);
	EXPECT_TRUE(File.GetBool("Vormek.Graphics", "On", bValue));
	EXPECT_FALSE(bValue);
	// A number other than 0 or 1 is also accepted as a boolean; 7 reads as true.
	EXPECT_TRUE(File.GetBool("Vormek.Graphics", "Num", bValue));
	EXPECT_TRUE(bValue);

	const std::string Path = FPaths::Combine(TempDir(), "Round.ini");
	File.SetInt("Vormek.Graphics", "Preset", 0);
	ASSERT_TRUE(File.Write(Path));
	FConfigFile Again;
	ASSERT_TRUE(Again.Read(Path));
	EXPECT_TRUE(Again.GetInt("Vormek.Graphics", "Preset", Preset));
	EXPECT_EQ(Preset, 0);
	// A failed read keeps the contents loaded before, as the next lookup shows.
	EXPECT_FALSE(Again.Read(Path + ".missing"));
	EXPECT_TRUE(Again.GetInt("Vormek.Graphics", "Preset", Preset));

	GConfig->SetInt("Vormek.Graphics", "Preset", 1, GGameUserSettingsIni);
	EXPECT_TRUE(GConfig->Flush(GGameUserSettingsIni));
	// Unloading after the flush forces the next lookup to come from the file instead of from
	// memory.
	GConfig->Unload(GGameUserSettingsIni);
	EXPECT_TRUE(GConfig->GetInt("Vormek.Graphics", "Preset", Preset, GGameUserSettingsIni));
	EXPECT_EQ(Preset, 1);
}

TEST(CoreConfig, ValuesComeBackAsWritten)
{
	// Blanks at the ends and surrounding quotes would be eaten by the reader unless written quoted.
	const char* Values[] = {"  naga ", "\"quoted\"", " \"both\" ", "\"", "plain", ""};
	FConfigFile File;
	for (int32 Index = 0; Index < int32(std::size(Values)); ++Index)
	{
		File.SetString("Login", "Key" + std::to_string(Index), Values[Index]);
	}
	FConfigFile Again;
	// The round trip goes through text alone, so it tests the quoting rules without a file.
	Again.ParseText(File.ToText());
	for (int32 Index = 0; Index < int32(std::size(Values)); ++Index)
	{
		std::string Read;
		EXPECT_TRUE(Again.GetString("Login", "Key" + std::to_string(Index), Read)) << Values[Index];
		EXPECT_EQ(Read, Values[Index]);
	}
}

TEST(CoreTime, Iso8601AndUnixSeconds)
{
	const FDateTime Time(2026, 12, 19, 3, 25, 7, 45);
	EXPECT_EQ(Time.ToIso8601(), "2026-12-19T03:25:07.045Z");
	EXPECT_EQ(FDateTime::FromUnixTimestamp(0).ToIso8601(), "1970-01-01T00:00:00.000Z");
	// This is 11017 days of 86400 seconds, which counts 29 February 2000.
	EXPECT_EQ(FDateTime(2000, 3, 1).ToUnixTimestamp(), 951868800);
	FDateTime Parsed;
	ASSERT_TRUE(FDateTime::ParseIso8601("2026-12-19T05:25:07.045+02:00", Parsed));
	// 05:25 at two hours ahead of UTC is 03:25 UTC, so both values name the same moment.
	EXPECT_EQ(Parsed, Time);
	// An impossible day and a time without seconds are both refused, and Parsed keeps its earlier
	// value.
	EXPECT_FALSE(FDateTime::ParseIso8601("2026-02-30T00:00:00Z", Parsed));
	EXPECT_FALSE(FDateTime::ParseIso8601("2026-12-19T00:00", Parsed));
	EXPECT_EQ(Parsed, Time);

	FDateTime::SetUtcNowOverride([] { return FDateTime::FromUnixTimestamp(1000); });
	EXPECT_EQ(FDateTime::UtcNow().ToUnixTimestamp(), 1000);
	// An empty function lifts the override; left in place, it would freeze the clock for later
	// tests.
	FDateTime::SetUtcNowOverride({});
	FPlatformTime::SetSecondsOverride([] { return 12.5; });
	EXPECT_EQ(FPlatformTime::Seconds(), 12.5);
	FPlatformTime::SetSecondsOverride({});
}

TEST(CoreGuid, ParseForms)
{
	FGuid Guid;
	ASSERT_TRUE(FGuid::Parse("0123456789ABCDEF0123456789abcdef", Guid));
	// A takes the first eight hex digits and D the last eight. Letter case does not matter, nor do
	// the braces and hyphens of the longer form.
	EXPECT_EQ(Guid.A, 0x01234567u);
	EXPECT_EQ(Guid.D, 0x89ABCDEFu);
	FGuid Hyphens;
	ASSERT_TRUE(FGuid::Parse("{01234567-89AB-CDEF-0123-456789ABCDEF}", Hyphens));
	EXPECT_EQ(Hyphens, Guid);
	EXPECT_EQ(Guid.ToStringWithHyphens(), "01234567-89AB-CDEF-0123-456789ABCDEF");
	FGuid Untouched(1, 2, 3, 4);
	EXPECT_FALSE(FGuid::Parse("0123456789ABCDEF0123456789abcdeZ", Untouched));
	EXPECT_FALSE(FGuid::Parse("01234567-89AB-CDEF-0123_456789ABCDEF", Untouched));
	EXPECT_EQ(Untouched, FGuid(1, 2, 3, 4));
}

TEST(CoreMemory, LittleEndianWriterAndBoundedReader)
{
	std::vector<uint8> Bytes;
	FMemoryWriter Writer(Bytes);
	Writer << int32(0x01020304) << 1.0f;
	// The lowest byte comes first; 1.0f has the bits 0x3F800000 and so ends in 0x80, 0x3F.
	EXPECT_EQ(Bytes, (std::vector<uint8>{4, 3, 2, 1, 0, 0, 0x80, 0x3F}));
	FMemoryReader Reader(Bytes);
	int32 Value = 0;
	float F = 0;
	double TooFar = 5;
	// The integer and the float use up all eight bytes. Reading the double then sets the error
	// flag and yields 0 instead of leaving the 5.
	Reader >> Value >> F >> TooFar;
	EXPECT_EQ(Value, 0x01020304);
	EXPECT_EQ(F, 1.0f);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(TooFar, 0.0);
}

TEST(CoreTicker, RunsUntilFalseAndRemovesSafely)
{
	FTSTicker Ticker;
	int32 Calls = 0;
	// Returns true on calls 1 and 2 and false on call 3, which ends it although five frames run.
	Ticker.AddTicker([&](float) { return ++Calls < 3; });
	FTSTicker::FDelegateHandle Self;
	int32 SelfCalls = 0;
	Self = Ticker.AddTicker(
		[&](float)
		{
			++SelfCalls;
			// The lambda reads Self by reference, and Self is assigned before the first Tick.
			// Returning true afterwards does not revive the ticker, because bRemoved stays set.
			FTSTicker::RemoveTicker(Self);
			return true;
		});
	for (int32 Frame = 0; Frame < 5; ++Frame)
	{
		Ticker.Tick(0.1f);
	}
	EXPECT_EQ(Calls, 3);
	EXPECT_EQ(SelfCalls, 1);
	EXPECT_EQ(Ticker.Num(), 0);
}

// A log file that takes no more lines (its disk is full) is named once on standard error, even
// with the console turned off, however many lines are lost.
TEST(CoreLog, AFullLogDiskIsSaidOnceOnStandardError)
{
	// On Linux this device fails each write with "no space left", which imitates a full disk.
	if (::access("/dev/full", W_OK) != 0)
	{
		GTEST_SKIP() << "no /dev/full";
	}
	// The process id keeps test processes running side by side from sharing one capture file.
	const std::string Captured = FPaths::Combine(TempDir(), "Stderr-" + std::to_string(::getpid()) + ".txt");
	// Keeps the real standard error so that it can be restored after the capture.
	const int Saved = ::dup(STDERR_FILENO);
	const int Into = ::open(Captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(Into, 0);
	::dup2(Into, STDERR_FILENO);
	::close(Into);
	GLog->SetConsoleOutput(false);
	const bool bOpened = GLog->SetLogFile("/dev/full");
	for (int32 Line = 0; Line < 3; ++Line)
	{
		UE_LOG(LogTemp, Display, "line %d", Line);
	}
	GLog->SetLogFile(std::string());
	GLog->SetConsoleOutput(true);
	::dup2(Saved, STDERR_FILENO);
	::close(Saved);
	// Checked only after standard error is back: a failed ASSERT returns at once and would leave
	// the output redirected.
	ASSERT_TRUE(bOpened);

	std::string Text;
	ASSERT_TRUE(FFileHelper::LoadFileToString(Text, Captured));
	EXPECT_EQ(
		Text, "Log: cannot write to the log file /dev/full (No space left on device); log lines are being lost\n");
}

// Outside text is quoted by a short prefix with a mark, cut before a UTF-8 sequence; a line that
// still grew too long is cut as a whole.
TEST(CoreLog, OutsideTextIsQuotedByABoundedPrefix)
{
	const std::pair<std::string, std::string> Cases[] = {
		{"short key", "short key"},
		{std::string(120, 'k'), std::string(120, 'k')},
		{std::string(121, 'k'), std::string(120, 'k') + "... (cut; 121 bytes in all)"},
		// "é" is two bytes and would straddle the 120th byte.
		{std::string(119, 'k') + "\xC3\xA9" + "tail", std::string(119, 'k') + "... (cut; 125 bytes in all)"},
	};
	for (const auto& [Text, Quoted] : Cases)
	{
		EXPECT_EQ(QuoteForLog(Text), Quoted) << Text;
	}

	FScopedLogCapture Log;
	UE_LOG(LogTemp, Warning, "key %s", std::string(1 << 20, 'x'));
	ASSERT_EQ(Log.Messages().size(), 1u);
	// The message is 4 bytes of "key " plus 1048576 of 'x', 1048580 in all. LogLineBytes limits
	// the text kept, and the mark is added on top.
	EXPECT_EQ(Log.Messages()[0].size(), LogLineBytes + std::string("... (cut; 1048580 bytes in all)").size());
	EXPECT_TRUE(Log.Messages()[0].ends_with("... (cut; 1048580 bytes in all)"));
}
