/*
 * Reads settings files made of [section] headers and key=value lines, answers typed lookups and
 * writes the settings back. FConfigFile keeps values as text: ParseText fills the sections, ToText
 * turns them back, and the typed getters and setters convert on top of GetString and SetString. A
 * change sets bDirty, and FConfigCacheIni::Flush writes a file only when that flag is set. The
 * cache loads a file when it is first asked for and keeps it until Unload. Damaged lines and
 * unusable integers are logged through FirstReport so that repeated reads do not flood the log.
 */
#include "Core/Config.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <charconv>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>

namespace
{
// Once per process for each thing said: settings files are read again on every visit to a screen.
bool FirstReport(const std::string& What)
{
	static std::mutex Mutex;
	static std::set<std::string> Reported;
	std::lock_guard Lock(Mutex);
	// The whole message is the key, so the same file with another number of damaged lines is
	// reported again.
	return Reported.insert(What).second;
}

// A settings file that cannot be read or written because a file stands where one of its folders
// should be (Saved/Config left as a file) would only take its defaults without a word: says so
// once per process, naming that file.
void ReportFileForFolder(const std::string& Path)
{
	std::error_code Error;
	for (std::filesystem::path Folder = std::filesystem::path(Path).parent_path(); !Folder.empty();
		 Folder = Folder.parent_path())
	{
		const std::filesystem::file_status Status = std::filesystem::status(Folder, Error);
		// The nearest ancestor that exists decides. If Saved/Config is a file, Saved/Config/Sub
		// counts as not found, and the walk goes up one step to Config and names it.
		if (std::filesystem::exists(Status))
		{
			if (!std::filesystem::is_directory(Status))
			{
				const std::string Line =
					Printf("Config: %s is a file, not a folder; the settings in it are not read or saved, and their "
						   "defaults are used",
						Folder.string());
				if (FirstReport(Line))
				{
					UE_LOG(LogCore, Warning, "%s", Line);
				}
			}
			return;
		}
		// A root folder is its own parent, so without this test the loop would never end.
		if (Folder == Folder.parent_path())
		{
			return;
		}
	}
}

// A setting's text holds no control characters (NUL bytes and other binary left by a damaged
// write); tabs are blanks.
bool IsPlainText(std::string_view Text)
{
	for (const char Character : Text)
	{
		// Where char is signed, bytes from 0x80 up are negative; the cast keeps UTF-8 text from
		// being taken for control characters.
		if ((uint8(Character) < 0x20 && Character != '\t') || Character == 0x7F)
		{
			return false;
		}
	}
	return true;
}

// An integer in decimal, with an optional sign, that fits in 64 bits; nothing else.
bool ParseWholeNumber(std::string_view Text, int64& OutValue)
{
	// from_chars takes a leading '-' but not a '+'.
	if (!Text.empty() && Text.front() == '+')
	{
		Text.remove_prefix(1);
	}
	const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), OutValue);
	// The end test refuses "12abc", for which from_chars reports success after reading 12.
	return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}
} // namespace

void WarnUnusableSetting(const std::string& Filename, std::string_view Section, std::string_view Key)
{
	const std::string Line = Printf(
		"Config: %s: [%s] %s cannot be used; its default is used", Filename, std::string(Section), std::string(Key));
	if (FirstReport(Line))
	{
		UE_LOG(LogCore, Warning, "%s", Line);
	}
}

// The pointer leads into Sections and must not be kept across a call that adds a section or parses
// new text.
FConfigFile::FSection* FConfigFile::FindSection(std::string_view Section)
{
	for (FSection& Entry : Sections)
	{
		if (Str::Equals(Entry.Name, Section))
		{
			return &Entry;
		}
	}
	return nullptr;
}

const FConfigFile::FSection* FConfigFile::FindSection(std::string_view Section) const
{
	// The other overload changes nothing, so the cast only saves a second copy of the search.
	return const_cast<FConfigFile*>(this)->FindSection(Section);
}

// Returns false only when the file cannot be loaded, and then the earlier contents stay. Damaged
// lines are logged but still count as a successful read.
bool FConfigFile::Read(const std::string& Path)
{
	std::string Text;
	if (!FFileHelper::LoadFileToString(Text, Path))
	{
		ReportFileForFolder(Path);
		return false;
	}
	ParseText(Text);
	if (NumDamagedLines > 0)
	{
		const std::string Line =
			Printf("Config: %s: %d damaged line%s skipped (the first is line %d%s); what they held takes its default",
				Path, NumDamagedLines, NumDamagedLines == 1 ? "" : "s", FirstDamagedLine,
				FirstDamagedKey.empty() ? std::string() : ", key " + QuoteForLog(FirstDamagedKey));
		if (FirstReport(Line))
		{
			UE_LOG(LogCore, Warning, "%s", Line);
		}
	}
	return true;
}

// Builds the sections aside and swaps them in at the end. Repeats merge: a second [A] continues
// the first, and a later value for a key replaces the earlier one but keeps its place in the
// order.
void FConfigFile::ParseText(std::string_view Text)
{
	// Indices of the sections and of the current section's keys: a file of a million keys must
	// not take a million scans of what came before.
	using FIndex = std::unordered_map<std::string, size_t, Str::FCaseInsensitiveHash, Str::FCaseInsensitiveEqual>;
	std::vector<FSection> Parsed;
	FIndex SectionIndex;
	// Runs parallel to Parsed: entry N maps the keys of section N to positions in its Pairs, so
	// both must grow together.
	std::vector<FIndex> KeyIndex;
	FSection* Current = nullptr;
	FIndex* CurrentKeys = nullptr;
	NumDamagedLines = 0;
	FirstDamagedLine = 0;
	FirstDamagedKey.clear();
	int32 LineNumber = 0;
	auto Damaged = [&](std::string_view Key)
	{
		// Only the first damaged line leaves its number and key; later ones just raise the count.
		if (NumDamagedLines++ == 0)
		{
			FirstDamagedLine = LineNumber;
			FirstDamagedKey = IsPlainText(Key) ? std::string(Key) : std::string();
		}
	};
	for (const std::string& RawLine : Str::ParseIntoLines(Text, true))
	{
		// Counted before the skips below, so comment lines are part of the reported number.
		++LineNumber;
		const std::string Line = Str::Trim(RawLine);
		if (Line.empty() || Line[0] == ';' || Line[0] == '#')
		{
			continue;
		}
		if (!IsPlainText(Line))
		{
			// Binary in a line: nothing of it is trusted, whatever part of it looks like a key.
			std::string Key, Value;
			Damaged(Str::Split(Line, "=", Key, Value) ? Str::Trim(Key) : std::string());
			// Keys under an unreadable header must not end up in the section before it.
			if (Line.front() == '[')
			{
				Current = nullptr;
			}
			continue;
		}
		if (Line.front() == '[')
		{
			// The length test refuses "[" and "[]"; text behind the bracket, as in "[A] x", makes
			// the header damaged too.
			if (Line.back() != ']' || Line.size() < 3)
			{
				// A damaged header: the lines under it belong to no section until the next one.
				Damaged(std::string_view());
				Current = nullptr;
				continue;
			}
			const std::string Name = Str::Trim(std::string_view(Line).substr(1, Line.size() - 2));
			const auto [Found, bNew] = SectionIndex.try_emplace(Name, Parsed.size());
			if (bNew)
			{
				Parsed.push_back(FSection{Name, {}});
				KeyIndex.emplace_back();
			}
			// Both pointers are taken anew at each header, since growing the vectors may have
			// moved their elements.
			Current = &Parsed[Found->second];
			CurrentKeys = &KeyIndex[Found->second];
			continue;
		}
		std::string Key, Value;
		// This also catches keys that stand before the first header or under a damaged one.
		if (!Current || !Str::Split(Line, "=", Key, Value))
		{
			Damaged(std::string_view());
			continue;
		}
		Key = Str::Trim(Key);
		Value = Str::Trim(Value);
		if (Key.empty())
		{
			Damaged(std::string_view());
			continue;
		}
		// The quotes go after the trim, so blanks inside them survive. The length test keeps a
		// lone quote from counting as both ends.
		if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"')
		{
			Value = Value.substr(1, Value.size() - 2);
		}
		// The size before the insert is the index that a new pair is about to get.
		const auto [Found, bNew] = CurrentKeys->try_emplace(Key, Current->Pairs.size());
		if (bNew)
		{
			Current->Pairs.emplace_back(Key, Value);
		}
		else
		{
			Current->Pairs[Found->second].second = Value;
		}
	}
	Sections = std::move(Parsed);
	// Memory now matches the text it came from, so there is nothing to save.
	bDirty = false;
}

std::string FConfigFile::ToText() const
{
	std::string Text;
	for (const FSection& Section : Sections)
	{
		if (!Text.empty())
		{
			Text += "\n";
		}
		Text += "[" + Section.Name + "]\n";
		for (const auto& Pair : Section.Pairs)
		{
			// The reader trims values and strips one pair of quotes, so a value that either would
			// change is quoted to come back as it was.
			const std::string& Value = Pair.second;
			// A value "a" with its own quotes is written as ""a"", and the reader strips the outer
			// pair again. Plain values stay unquoted.
			const bool bQuote = !Value.empty() &&
				(Str::IsWhitespace(Value.front()) || Str::IsWhitespace(Value.back()) ||
					(Value.size() >= 2 && Value.front() == '"' && Value.back() == '"'));
			Text += Pair.first + "=" + (bQuote ? "\"" + Value + "\"" : Value) + "\n";
		}
	}
	return Text;
}

// Leaves bDirty as it is; Flush clears it after a successful write.
bool FConfigFile::Write(const std::string& Path) const
{
	if (!FFileHelper::SaveStringToFile(ToText(), Path))
	{
		ReportFileForFolder(Path);
		return false;
	}
	return true;
}

// Leaves OutValue alone when the section or key is missing, and the typed getters do the same, so
// a caller can put its default there first.
bool FConfigFile::GetString(std::string_view Section, std::string_view Key, std::string& OutValue) const
{
	const FSection* Found = FindSection(Section);
	if (!Found)
	{
		return false;
	}
	for (const auto& Pair : Found->Pairs)
	{
		if (Str::Equals(Pair.first, Key))
		{
			OutValue = Pair.second;
			return true;
		}
	}
	return false;
}

bool FConfigFile::GetInt(std::string_view Section, std::string_view Key, int32& OutValue) const
{
	// Going through 64 bits lets 3000000000 be refused instead of wrapping to a negative number.
	int64 Value = 0;
	if (!GetInt64(Section, Key, Value) || Value < INT32_MIN || Value > INT32_MAX)
	{
		return false;
	}
	OutValue = int32(Value);
	return true;
}

bool FConfigFile::GetInt64(std::string_view Section, std::string_view Key, int64& OutValue) const
{
	std::string Text;
	// For "12abc" the parser stores 12 before it fails; the local keeps that out of OutValue.
	int64 Value = 0;
	if (!GetString(Section, Key, Text) || !ParseWholeNumber(Text, Value))
	{
		return false;
	}
	OutValue = Value;
	return true;
}

bool FConfigFile::GetFloat(std::string_view Section, std::string_view Key, float& OutValue) const
{
	std::string Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	OutValue = float(Str::Atod(Text));
	return true;
}

bool FConfigFile::GetBool(std::string_view Section, std::string_view Key, bool& OutValue) const
{
	std::string Text;
	if (!GetString(Section, Key, Text))
	{
		return false;
	}
	// Text that is neither a yes word nor a non-zero number reads as false, and the key still
	// counts as found.
	OutValue = Str::Equals(Text, "True") || Str::Equals(Text, "Yes") || Str::Equals(Text, "On") || Str::Atoi(Text) != 0;
	return true;
}

void FConfigFile::SetString(std::string_view Section, std::string_view Key, std::string_view Value)
{
	FSection* Found = FindSection(Section);
	if (!Found)
	{
		Sections.push_back(FSection{std::string(Section), {}});
		Found = &Sections.back();
	}
	for (auto& Pair : Found->Pairs)
	{
		if (Str::Equals(Pair.first, Key))
		{
			// Writing the same value again does not set bDirty, so Flush has no file to rewrite.
			if (Pair.second != Value)
			{
				Pair.second = std::string(Value);
				bDirty = true;
			}
			return;
		}
	}
	Found->Pairs.emplace_back(std::string(Key), std::string(Value));
	bDirty = true;
}

void FConfigFile::SetInt(std::string_view Section, std::string_view Key, int32 Value)
{
	SetString(Section, Key, Printf("%d", Value));
}

void FConfigFile::SetInt64(std::string_view Section, std::string_view Key, int64 Value)
{
	SetString(Section, Key, Printf("%lld", Value));
}

void FConfigFile::SetFloat(std::string_view Section, std::string_view Key, float Value)
{
	SetString(Section, Key, Str::SanitizeFloat(Value));
}

void FConfigFile::SetBool(std::string_view Section, std::string_view Key, bool Value)
{
	SetString(Section, Key, Value ? "True" : "False");
}

bool FConfigFile::RemoveKey(std::string_view Section, std::string_view Key)
{
	FSection* Found = FindSection(Section);
	if (!Found)
	{
		return false;
	}
	const size_t Before = Found->Pairs.size();
	std::erase_if(Found->Pairs, [&](const auto& Pair) { return Str::Equals(Pair.first, Key); });
	if (Found->Pairs.size() != Before)
	{
		bDirty = true;
		return true;
	}
	return false;
}

bool FConfigFile::HasSection(std::string_view Section) const
{
	return FindSection(Section) != nullptr;
}

FConfigCacheIni& FConfigCacheIni::Get()
{
	static FConfigCacheIni Instance;
	return Instance;
}

// The entry is kept even when the read fails: a missing file becomes an empty set of settings and
// is not tried again until Unload.
FConfigFile& FConfigCacheIni::Find(const std::string& Filename)
{
	auto Found = Files.find(Filename);
	if (Found == Files.end())
	{
		FConfigFile File;
		File.Read(Filename);
		Found = Files.emplace(Filename, std::move(File)).first;
	}
	return Found->second;
}

bool FConfigCacheIni::GetInt(
	std::string_view Section, std::string_view Key, int32& OutValue, const std::string& Filename)
{
	const FConfigFile& File = Find(Filename);
	std::string Text;
	// A key that is present but does not hold an int32 gets a warning; a missing key just returns
	// false.
	if (File.GetString(Section, Key, Text) && !File.GetInt(Section, Key, OutValue))
	{
		WarnUnusableSetting(Filename, Section, Key);
		return false;
	}
	return File.GetInt(Section, Key, OutValue);
}

bool FConfigCacheIni::GetString(
	std::string_view Section, std::string_view Key, std::string& OutValue, const std::string& Filename)
{
	return Find(Filename).GetString(Section, Key, OutValue);
}

bool FConfigCacheIni::GetBool(
	std::string_view Section, std::string_view Key, bool& OutValue, const std::string& Filename)
{
	return Find(Filename).GetBool(Section, Key, OutValue);
}

void FConfigCacheIni::SetInt(std::string_view Section, std::string_view Key, int32 Value, const std::string& Filename)
{
	Find(Filename).SetInt(Section, Key, Value);
}

void FConfigCacheIni::SetString(
	std::string_view Section, std::string_view Key, std::string_view Value, const std::string& Filename)
{
	Find(Filename).SetString(Section, Key, Value);
}

void FConfigCacheIni::SetBool(std::string_view Section, std::string_view Key, bool Value, const std::string& Filename)
{
	Find(Filename).SetBool(Section, Key, Value);
}

// Returns true when there is nothing to write, also for a file that was never loaded. After a
// failed write the file stays dirty, so a later call tries again.
bool FConfigCacheIni::Flush(const std::string& Filename)
{
	auto Found = Files.find(Filename);
	if (Found == Files.end() || !Found->second.IsDirty())
	{
		return true;
	}
	if (!Found->second.Write(Filename))
	{
		return false;
	}
	Found->second.ClearDirty();
	return true;
}

// Unsaved changes are lost with the entry, so Flush must come first to keep them. The next access
// reads the file from disk again.
void FConfigCacheIni::Unload(const std::string& Filename)
{
	Files.erase(Filename);
}

std::string GetGameUserSettingsIni()
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), "Config", "GameUserSettings.ini");
}
