#include "Core/Name.h"

#include "Core/Str.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace
{
struct FNameTable
{
	std::mutex Mutex;
	// Index 0 is the empty name.
	std::deque<std::string> Spellings{std::string()};
	std::unordered_map<std::string, uint32, Str::FCaseInsensitiveHash, Str::FCaseInsensitiveEqual> Indices{{"", 0}};
};

FNameTable& Table()
{
	static FNameTable Instance;
	return Instance;
}
} // namespace

FName::FName(const char* Text) : FName(std::string_view(Text ? Text : "")) {}

FName::FName(std::string_view Text)
{
	if (Text.empty() || Str::Equals(Text, "None"))
	{
		Index = 0;
		return;
	}
	FNameTable& T = Table();
	std::lock_guard Lock(T.Mutex);
	const auto Found = T.Indices.find(Text);
	if (Found != T.Indices.end())
	{
		Index = Found->second;
		return;
	}
	Index = uint32(T.Spellings.size());
	T.Spellings.emplace_back(Text);
	T.Indices.emplace(std::string(Text), Index);
}

bool FName::FindExisting(std::string_view Text, FName& Out)
{
	Out = FName();
	if (Text.empty() || Str::Equals(Text, "None"))
	{
		return true;
	}
	FNameTable& T = Table();
	std::lock_guard Lock(T.Mutex);
	const auto Found = T.Indices.find(Text);
	if (Found == T.Indices.end())
	{
		return false;
	}
	Out.Index = Found->second;
	return true;
}

size_t FName::NumNames()
{
	FNameTable& T = Table();
	std::lock_guard Lock(T.Mutex);
	return T.Spellings.size();
}

const std::string& FName::ToString() const
{
	static const std::string None = "None";
	if (Index == 0)
	{
		return None;
	}
	FNameTable& T = Table();
	std::lock_guard Lock(T.Mutex);
	// A deque never moves its elements, so the reference stays valid after the lock.
	return T.Spellings[Index];
}
