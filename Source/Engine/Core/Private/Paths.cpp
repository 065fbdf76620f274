/*
 * Works out the project's directories, edits path text, and reads and writes whole files. The
 * directory getters build on one another, so a changed project directory also moves the content
 * directories, and moves the saved ones unless those have a source of their own. The getters look
 * their sources up again on each call, so an override counts from the next call on. Path editing
 * works on the text alone, while the existence checks, IFileManager and FFileHelper ask the file
 * system and report failure through their return values. Both save functions go through
 * WriteAtomically, which replaces a file by renaming a finished one over it.
 */
#include "Core/Paths.h"

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "Core/Str.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

#ifndef ULMARITH_DEFAULT_PROJECT_DIR
// Used when the build defines no directory of its own: the project is then looked for in the
// working directory of the process.
#define ULMARITH_DEFAULT_PROJECT_DIR "./"
#endif

namespace
{
// A static inside a function is built on first use, so the override can be set or read even while
// other globals are still being constructed.
std::string& ProjectDirOverride()
{
	static std::string Value;
	return Value;
}

std::string& SavedDirOverride()
{
	static std::string Value;
	return Value;
}

// Empty text stays empty: adding a slash to it would turn "no directory" into the root of the file
// system.
std::string WithSlash(std::string Dir)
{
	if (!Dir.empty() && Dir.back() != '/')
	{
		Dir += '/';
	}
	return Dir;
}
} // namespace

void FPaths::SetProjectDirOverride(const std::string& Dir)
{
	ProjectDirOverride() = Dir;
}

void FPaths::SetSavedDirOverride(const std::string& Dir)
{
	SavedDirOverride() = Dir;
}

// The first source that gives a non-empty text wins: the override, then ProjectDir= on the command
// line, then the built-in default. The result ends in a slash, which the getters below rely on
// when they append a name directly.
std::string FPaths::ProjectDir()
{
	if (!ProjectDirOverride().empty())
	{
		return WithSlash(ProjectDirOverride());
	}
	std::string Value;
	if (FParse::Value(FCommandLine::Get(), "ProjectDir=", Value) && !Value.empty())
	{
		return WithSlash(Value);
	}
	return WithSlash(ULMARITH_DEFAULT_PROJECT_DIR);
}

std::string FPaths::ProjectContentDir()
{
	return ProjectDir() + "Content/";
}

std::string FPaths::EngineContentDir()
{
	return ProjectContentDir() + "Engine/";
}

// Has one source more than ProjectDir: after the override and SavedDir= comes the environment
// variable, and only then the Saved directory inside the project. Config, log and screenshot
// directories follow whichever is chosen.
std::string FPaths::ProjectSavedDir()
{
	if (!SavedDirOverride().empty())
	{
		return WithSlash(SavedDirOverride());
	}
	std::string Value;
	if (FParse::Value(FCommandLine::Get(), "SavedDir=", Value) && !Value.empty())
	{
		return WithSlash(Value);
	}
	const std::string FromEnvironment = FPlatformMisc::GetEnvironmentVariable("ULMARITH_SAVED_DIR");
	if (!FromEnvironment.empty())
	{
		return WithSlash(FromEnvironment);
	}
	return ProjectDir() + "Saved/";
}

std::string FPaths::ProjectConfigDir()
{
	return ProjectSavedDir() + "Config/";
}

std::string FPaths::ProjectLogDir()
{
	return ProjectSavedDir() + "Logs/";
}

std::string FPaths::ScreenShotDir()
{
	return ProjectSavedDir() + "Screenshots/";
}

// Joins with one slash at the seam: "a" and "b", "a/" and "b", and "a/" and "/b" all give "a/b".
// An empty piece changes nothing, so it leaves no trailing slash behind.
void FPaths::AppendPiece(std::string& Result, std::string_view Piece)
{
	if (Piece.empty())
	{
		return;
	}
	if (Result.empty())
	{
		// Taken as it is, so a first piece that starts with a slash keeps the path absolute.
		Result = std::string(Piece);
		return;
	}
	const bool bResultSlash = Result.back() == '/';
	const bool bPieceSlash = Piece.front() == '/';
	if (bResultSlash && bPieceSlash)
	{
		Result += Piece.substr(1);
	}
	else if (bResultSlash || bPieceSlash)
	{
		Result += Piece;
	}
	else
	{
		Result += '/';
		Result += Piece;
	}
}

// Accepts both kinds of slash. A path that ends in one has an empty file name.
std::string FPaths::GetCleanFilename(std::string_view Path)
{
	const size_t Slash = Path.find_last_of("/\\");
	return std::string(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

std::string FPaths::GetBaseFilename(std::string_view Path, bool bRemovePath)
{
	std::string Name = bRemovePath ? GetCleanFilename(Path) : std::string(Path);
	const size_t Dot = Name.find_last_of('.');
	const size_t Slash = Name.find_last_of("/\\");
	// A dot counts only after the last slash. With the path kept, "v1.2/readme" stays whole, while
	// "v1.2/a.tar.gz" loses just ".gz".
	if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash))
	{
		Name.resize(Dot);
	}
	return Name;
}

std::string FPaths::GetExtension(std::string_view Path, bool bIncludeDot)
{
	// Searching the file name alone keeps a dot in a directory name from being taken for the start
	// of an extension.
	const std::string Name = GetCleanFilename(Path);
	const size_t Dot = Name.find_last_of('.');
	if (Dot == std::string::npos)
	{
		return std::string();
	}
	return Name.substr(bIncludeDot ? Dot : Dot + 1);
}

std::string FPaths::GetPath(std::string_view Path)
{
	const size_t Slash = Path.find_last_of("/\\");
	return Slash == std::string_view::npos ? std::string() : std::string(Path.substr(0, Slash));
}

bool FPaths::FileExists(const std::string& Path)
{
	// The overload with an error code does not throw for file system errors, so a path that can't
	// be examined counts as no file.
	std::error_code Error;
	return std::filesystem::is_regular_file(Path, Error);
}

bool FPaths::DirectoryExists(const std::string& Path)
{
	std::error_code Error;
	return std::filesystem::is_directory(Path, Error);
}

bool FPaths::IsRelative(std::string_view Path)
{
	return Path.empty() || Path.front() != '/';
}

// Resolves "." and ".." by text alone, without following links on disk: "../a/./b/../c" becomes
// "../a/c". Repeated slashes shrink to one because empty pieces are culled. On failure InOutPath
// keeps its old text.
bool FPaths::CollapseRelativeDirectories(std::string& InOutPath)
{
	const bool bAbsolute = !InOutPath.empty() && InOutPath.front() == '/';
	const bool bTrailingSlash = !InOutPath.empty() && InOutPath.back() == '/';
	std::vector<std::string> Parts;
	for (const std::string& Piece : Str::ParseIntoArray(InOutPath, "/", true))
	{
		if (Piece == ".")
		{
			continue;
		}
		if (Piece == "..")
		{
			// Nothing is left to step back over. An absolute path would climb above the root and
			// fails; a relative one keeps the "..", and later ones pile up behind it instead of
			// cancelling it.
			if (Parts.empty() || Parts.back() == "..")
			{
				if (bAbsolute)
				{
					return false;
				}
				Parts.push_back(Piece);
				continue;
			}
			Parts.pop_back();
			continue;
		}
		Parts.push_back(Piece);
	}
	std::string Result;
	if (bAbsolute)
	{
		Result += '/';
	}
	Result += Str::Join(Parts, "/");
	// For "/" the leading slash is already in place and there are no parts, so a second one must
	// not be added.
	if (bTrailingSlash && !Parts.empty())
	{
		Result += '/';
	}
	InOutPath = Result;
	return true;
}

// Compares collapsed text, so "/a/b/../c" is not under "/a/b". A path that can't be collapsed, or
// still starts with ".." afterwards, is refused.
bool FPaths::IsUnder(const std::string& Path, const std::string& Dir)
{
	std::string CollapsedPath = Path;
	// The closing slash makes the prefix end at a whole name; without it "/a/bc" would count as
	// under "/a/b".
	std::string CollapsedDir = WithSlash(Dir);
	if (!CollapseRelativeDirectories(CollapsedPath) || !CollapseRelativeDirectories(CollapsedDir))
	{
		return false;
	}
	if (!CollapsedPath.empty() && CollapsedPath.starts_with(".."))
	{
		return false;
	}
	CollapsedDir = WithSlash(CollapsedDir);
	// The size test leaves out the directory itself: only something inside it counts.
	return CollapsedPath.size() > CollapsedDir.size() && CollapsedPath.starts_with(CollapsedDir);
}

IFileManager& IFileManager::Get()
{
	static IFileManager Instance;
	return Instance;
}

// Also false when there was nothing to delete. A directory goes only if it is empty.
bool IFileManager::Delete(const std::string& Path)
{
	std::error_code Error;
	return std::filesystem::remove(Path, Error) && !Error;
}

bool IFileManager::FileExists(const std::string& Path) const
{
	return FPaths::FileExists(Path);
}

bool IFileManager::DirectoryExists(const std::string& Path) const
{
	return FPaths::DirectoryExists(Path);
}

bool IFileManager::MakeDirectory(const std::string& Path, bool bTree)
{
	if (Path.empty())
	{
		return false;
	}
	std::error_code Error;
	if (bTree)
	{
		std::filesystem::create_directories(Path, Error);
	}
	else
	{
		std::filesystem::create_directory(Path, Error);
	}
	// Judged by what is there now, since the create calls return false for a directory that
	// already existed, which is a success here.
	return FPaths::DirectoryExists(Path);
}

int64 IFileManager::FileSize(const std::string& Path) const
{
	std::error_code Error;
	const auto Size = std::filesystem::file_size(Path, Error);
	// -1 sets a failure apart from an empty file, whose size is 0.
	return Error ? -1 : int64(Size);
}

// The target comes first here, while rename takes the source first.
bool IFileManager::Move(const std::string& To, const std::string& From)
{
	std::error_code Error;
	std::filesystem::rename(From, To, Error);
	return !Error;
}

// Looks at this one directory without descending and gives bare names, not paths. A directory that
// can't be opened adds nothing.
void IFileManager::FindFiles(
	std::vector<std::string>& OutNames, const std::string& Directory, std::string_view Extension)
{
	std::error_code Error;
	std::vector<std::string> Names;
	for (const auto& Entry : std::filesystem::directory_iterator(Directory, Error))
	{
		if (!Entry.is_regular_file(Error))
		{
			continue;
		}
		const std::string Name = Entry.path().filename().string();
		if (Extension.empty() || Str::Equals(FPaths::GetExtension(Name), Extension))
		{
			Names.push_back(Name);
		}
	}
	// Directory order is unspecified, so the new names are sorted to give a stable result. They
	// are appended after what OutNames already held, which is not sorted again.
	std::sort(Names.begin(), Names.end());
	OutNames.insert(OutNames.end(), Names.begin(), Names.end());
}

// OutBytes is replaced only on success. A missing file fails without a log line, while something
// that exists but is no regular file is logged.
bool FFileHelper::LoadFileToArray(std::vector<uint8>& OutBytes, const std::string& Path)
{
	// A directory (or a device) where a file should be would make the stream throw on reading.
	std::error_code Error;
	const std::filesystem::file_status Status = std::filesystem::status(Path, Error);
	if (Error || !std::filesystem::exists(Status))
	{
		return false;
	}
	if (!std::filesystem::is_regular_file(Status))
	{
		UE_LOG(LogCore, Error, "%s is %s, not a file", Path,
			std::filesystem::is_directory(Status) ? "a directory" : "something else");
		return false;
	}
	std::ifstream Stream(Path, std::ios::binary);
	if (!Stream)
	{
		return false;
	}
	std::vector<uint8> Bytes;
	try
	{
		// In large blocks (a zone's terrain is megabytes), the first as large as the file says it is;
		// a file that grows meanwhile is read to its end all the same.
		const std::uintmax_t Expected = std::filesystem::file_size(Path, Error);
		// One byte more than the size, so that an unchanged file ends the loop in one pass: for
		// 1000 bytes it asks for 1001, gets 1000 and stops. Without a known size it starts with 64
		// KiB.
		size_t Block = Error ? size_t(1) << 16 : size_t(std::min<std::uintmax_t>(Expected, 1u << 30)) + 1;
		for (;;)
		{
			const size_t Had = Bytes.size();
			Bytes.resize(Had + Block);
			const std::streamsize Got =
				Stream.rdbuf()->sgetn(reinterpret_cast<char*>(Bytes.data() + Had), std::streamsize(Block));
			// Cut back to what really arrived, so the unread rest of the block never stays in the
			// result as zeros.
			Bytes.resize(Had + size_t(std::max<std::streamsize>(Got, 0)));
			if (Got < std::streamsize(Block))
			{
				break;
			}
			// A file reported as empty gives a first block of one byte; if it has content after
			// all, the rest is read in blocks of at least 64 KiB.
			Block = std::max<size_t>(Block, size_t(1) << 16);
		}
	}
	catch (const std::exception&)
	{
		UE_LOG(LogCore, Error, "%s could not be read", Path);
		return false;
	}
	if (Stream.bad())
	{
		UE_LOG(LogCore, Error, "%s could not be read", Path);
		return false;
	}
	OutBytes = std::move(Bytes);
	return true;
}

// The byte order mark decides the encoding: FF FE or FE FF means UTF-16, which is converted to
// UTF-8. Other content is kept byte for byte, without a check that it is valid UTF-8, less a
// leading EF BB BF.
bool FFileHelper::LoadFileToString(std::string& OutText, const std::string& Path)
{
	std::vector<uint8> Bytes;
	if (!LoadFileToArray(Bytes, Path))
	{
		return false;
	}
	if (Bytes.size() >= 2 && ((Bytes[0] == 0xFF && Bytes[1] == 0xFE) || (Bytes[0] == 0xFE && Bytes[1] == 0xFF)))
	{
		const bool bLittle = Bytes[0] == 0xFF;
		std::u16string Units;
		Units.reserve(Bytes.size() / 2);
		// Starts behind the mark and takes bytes in pairs; a single byte left at the end is
		// dropped. The bytes 41 00 in little order and 00 41 in big order both give 0x41.
		for (size_t Index = 2; Index + 1 < Bytes.size(); Index += 2)
		{
			Units += bLittle ? char16_t(Bytes[Index] | (Bytes[Index + 1] << 8))
							 : char16_t((Bytes[Index] << 8) | Bytes[Index + 1]);
		}
		OutText = Str::Utf16ToUtf8(Units);
		return true;
	}
	size_t Start = 0;
	if (Bytes.size() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF)
	{
		Start = 3;
	}
	OutText.assign(reinterpret_cast<const char*>(Bytes.data()) + Start, Bytes.size() - Start);
	return true;
}

bool FFileHelper::LoadFileToStringArray(std::vector<std::string>& OutLines, const std::string& Path)
{
	std::string Text;
	if (!LoadFileToString(Text, Path))
	{
		return false;
	}
	// Empty lines are kept, so an index in the array still matches the line's place in the file.
	OutLines = Str::ParseIntoLines(Text, false);
	return true;
}

namespace
{
// Writes a temporary file and renames it over the target, so a reader finds either the old content
// or the new, never half of it. A failed write removes the temporary and leaves the target alone.
bool WriteAtomically(const void* Data, size_t Size, const std::string& Path)
{
	const std::string Dir = FPaths::GetPath(Path);
	if (!Dir.empty())
	{
		IFileManager::Get().MakeDirectory(Dir, true);
	}
	// Beside the target, because rename can't cross file systems. The process id keeps two
	// processes that save the same path off each other's temporary.
	const std::string Temporary = Path + ".tmp" + std::to_string(::getpid());
	{
		std::ofstream Stream(Temporary, std::ios::binary | std::ios::trunc);
		if (!Stream)
		{
			return false;
		}
		Stream.write(static_cast<const char*>(Data), std::streamsize(Size));
		// Pushes buffered bytes out now, so that a full disk shows in the stream's state before
		// the rename. The enclosing block then closes the file.
		Stream.flush();
		if (!Stream)
		{
			Stream.close();
			std::remove(Temporary.c_str());
			return false;
		}
	}
	if (std::rename(Temporary.c_str(), Path.c_str()) != 0)
	{
		std::remove(Temporary.c_str());
		return false;
	}
	return true;
}
} // namespace

bool FFileHelper::SaveStringToFile(std::string_view Text, const std::string& Path)
{
	return WriteAtomically(Text.data(), Text.size(), Path);
}

bool FFileHelper::SaveArrayToFile(const std::vector<uint8>& Bytes, const std::string& Path)
{
	return WriteAtomically(Bytes.data(), Bytes.size(), Path);
}
