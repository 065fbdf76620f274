#pragma once

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>
#include <vector>

// Directories of the project. The project directory comes from "-ProjectDir=" on the command
// line, else the source tree the executable was built from. The Saved directory is
// ProjectDir/Saved unless "-SavedDir=" or the environment variable ULMARITH_SAVED_DIR names
// another (tests use that to keep their files out of the source tree). Directories end with "/".
struct FPaths
{
	static std::string ProjectDir();
	static std::string ProjectContentDir();
	static std::string ProjectSavedDir();
	static std::string ProjectConfigDir();
	static std::string ProjectLogDir();
	static std::string ScreenShotDir();
	// The engine's own content (fonts): Content/Engine/.
	static std::string EngineContentDir();

	// For tests and tools: overrides, "" to go back to the default rule.
	static void SetProjectDirOverride(const std::string& Dir);
	static void SetSavedDirOverride(const std::string& Dir);

	// Joins with exactly one "/" between pieces.
	template <typename... Rest>
	static std::string Combine(std::string_view First, const Rest&... Others)
	{
		std::string Result(First);
		(AppendPiece(Result, std::string_view(Others)), ...);
		return Result;
	}

	static std::string GetCleanFilename(std::string_view Path);
	static std::string GetBaseFilename(std::string_view Path, bool bRemovePath = true);
	// Without the dot: "png" of "a/b.png"; "" when there is none.
	static std::string GetExtension(std::string_view Path, bool bIncludeDot = false);
	static std::string GetPath(std::string_view Path);
	static bool FileExists(const std::string& Path);
	static bool DirectoryExists(const std::string& Path);
	static bool IsRelative(std::string_view Path);
	// Collapses "a/./b", "a/x/../b" and repeated slashes; false when ".." climbs above the root.
	static bool CollapseRelativeDirectories(std::string& InOutPath);
	// True when Path names a file under Dir once both are collapsed.
	static bool IsUnder(const std::string& Path, const std::string& Dir);

private:
	static void AppendPiece(std::string& Result, std::string_view Piece);
};

class IFileManager
{
public:
	static IFileManager& Get();

	bool Delete(const std::string& Path);
	bool FileExists(const std::string& Path) const;
	bool DirectoryExists(const std::string& Path) const;
	// Creates the directory and, when bTree, its missing parents.
	bool MakeDirectory(const std::string& Path, bool bTree = true);
	// -1 when the file does not exist.
	int64 FileSize(const std::string& Path) const;
	bool Move(const std::string& To, const std::string& From);
	// Names (not paths) of the files directly in Directory whose extension is Extension
	// ("" for every file), sorted.
	void FindFiles(std::vector<std::string>& OutNames, const std::string& Directory, std::string_view Extension);
};

struct FFileHelper
{
	// Text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 (LE or BE, with a byte-order mark)
	// is converted. False when the file cannot be read.
	static bool LoadFileToString(std::string& OutText, const std::string& Path);
	static bool LoadFileToArray(std::vector<uint8>& OutBytes, const std::string& Path);
	// The text's lines, split at "\r\n", "\r" or "\n" (empty lines kept, except after the last break).
	static bool LoadFileToStringArray(std::vector<std::string>& OutLines, const std::string& Path);
	// Writes UTF-8 without a byte-order mark, creating the directory. The write goes to a
	// temporary file that then replaces the target, so a failure never leaves half a file.
	static bool SaveStringToFile(std::string_view Text, const std::string& Path);
	static bool SaveArrayToFile(const std::vector<uint8>& Bytes, const std::string& Path);
};
