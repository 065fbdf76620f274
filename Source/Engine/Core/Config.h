#pragma once

#include "Core/CoreTypes.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One ini file: "[Section]" headers and "Key=Value" lines; ";" and "#" start comment lines.
// Section and key names ignore ASCII case; sections and keys keep their file order. A line that is
// neither, or holds control characters (NUL bytes, binary), is skipped, so a damaged line never
// loses the rest of the file; Read says once per file, naming it, that lines were skipped. A file
// standing where the settings' folder should be is named once per process by Read and Write.
class FConfigFile
{
public:
	// Replaces the content with the file's; false (content untouched) when it cannot be read.
	bool Read(const std::string& Path);
	bool Write(const std::string& Path) const;
	void ParseText(std::string_view Text);
	std::string ToText() const;

	bool GetString(std::string_view Section, std::string_view Key, std::string& OutValue) const;
	// False, leaving OutValue, for a value that is no whole number in range.
	bool GetInt(std::string_view Section, std::string_view Key, int32& OutValue) const;
	bool GetInt64(std::string_view Section, std::string_view Key, int64& OutValue) const;
	bool GetFloat(std::string_view Section, std::string_view Key, float& OutValue) const;
	// True/Yes/On or a non-zero number is true; anything else false.
	bool GetBool(std::string_view Section, std::string_view Key, bool& OutValue) const;

	void SetString(std::string_view Section, std::string_view Key, std::string_view Value);
	void SetInt(std::string_view Section, std::string_view Key, int32 Value);
	void SetInt64(std::string_view Section, std::string_view Key, int64 Value);
	void SetFloat(std::string_view Section, std::string_view Key, float Value);
	void SetBool(std::string_view Section, std::string_view Key, bool Value);
	bool RemoveKey(std::string_view Section, std::string_view Key);
	bool HasSection(std::string_view Section) const;

	bool IsDirty() const { return bDirty; }
	void ClearDirty() { bDirty = false; }

private:
	struct FSection
	{
		std::string Name;
		std::vector<std::pair<std::string, std::string>> Pairs;
	};
	FSection* FindSection(std::string_view Section);
	const FSection* FindSection(std::string_view Section) const;

	std::vector<FSection> Sections;
	bool bDirty = false;
	int32 NumDamagedLines = 0;
	int32 FirstDamagedLine = 0;
	std::string FirstDamagedKey;
};

// Says once per process, naming the file and key, that a setting's value could not be used (not a
// number, out of its range) and its default stands in.
void WarnUnusableSetting(const std::string& Filename, std::string_view Section, std::string_view Key);

// The ini files the engine keeps for the process, loaded on first use and written by Flush.
class FConfigCacheIni
{
public:
	static FConfigCacheIni& Get();

	FConfigFile& Find(const std::string& Filename);
	bool GetInt(std::string_view Section, std::string_view Key, int32& OutValue, const std::string& Filename);
	bool GetString(std::string_view Section, std::string_view Key, std::string& OutValue, const std::string& Filename);
	bool GetBool(std::string_view Section, std::string_view Key, bool& OutValue, const std::string& Filename);
	void SetInt(std::string_view Section, std::string_view Key, int32 Value, const std::string& Filename);
	void SetString(std::string_view Section, std::string_view Key, std::string_view Value, const std::string& Filename);
	void SetBool(std::string_view Section, std::string_view Key, bool Value, const std::string& Filename);
	// Writes the file if it changed. False when the write failed.
	bool Flush(const std::string& Filename);
	// Forgets the cached copy so that the next use reads the file again.
	void Unload(const std::string& Filename);

private:
	std::map<std::string, FConfigFile> Files;
};

#define GConfig (&FConfigCacheIni::Get())

// Saved/Config/GameUserSettings.ini of the current project.
std::string GetGameUserSettingsIni();
#define GGameUserSettingsIni GetGameUserSettingsIni()
