/*
 * Interns strings so that a name is just an index into one shared table. The constructor looks the
 * text up under the lock and adds it if new, while FindExisting only looks. ToString goes from
 * index to spelling without locking. Names are never removed while the program runs, and index 0
 * stands for both empty text and "None".
 */
#include "Core/Name.h"

#include "Core/Str.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace
{
// Holds the spellings by index and the reverse lookup. Mutex guards Count, Indices and adding;
// only Spelling is meant to be called without it.
struct FNameTable
{
	// Spellings live in chunks that never move, each in place before any of its names is handed
	// out: ToString reads them without the lock (a spelling never changes once interned).
	static constexpr uint32 ChunkBits = 12;
	// 4096 spellings per chunk, so index 5000 is slot 904 of chunk 1. With 65536 chunks the table
	// holds 268435456 names, index 0 included.
	static constexpr uint32 ChunkSize = 1u << ChunkBits;
	static constexpr uint32 MaxChunks = 1u << 16;

	FNameTable() { Chunks[0].store(new std::string[ChunkSize], std::memory_order_release); }
	~FNameTable()
	{
		for (std::atomic<std::string*>& Chunk : Chunks)
		{
			delete[] Chunk.load(std::memory_order_relaxed);
		}
	}
	const std::string& Spelling(uint32 Index) const
	{
		// Acquire pairs with the release store of the chunk pointer, so a reader sees the strings
		// fully constructed. Index must come from Add or be 0; an unallocated chunk is null.
		return Chunks[Index >> ChunkBits].load(std::memory_order_acquire)[Index & (ChunkSize - 1)];
	}
	// Under the lock.
	uint32 Add(std::string_view Text)
	{
		const uint32 Index = Count;
		const uint32 Chunk = Index >> ChunkBits;
		if (Chunk >= MaxChunks)
		{
			std::fprintf(stderr, "Fatal: more than %u names interned\n", MaxChunks * ChunkSize);
			std::abort();
		}
		// Relaxed is enough here because the lock already orders all writers.
		std::string* Spellings = Chunks[Chunk].load(std::memory_order_relaxed);
		if (!Spellings)
		{
			Spellings = new std::string[ChunkSize];
			Chunks[Chunk].store(Spellings, std::memory_order_release);
		}
		// Written before the index is returned, so nobody can hold an index whose spelling is
		// still missing.
		Spellings[Index & (ChunkSize - 1)] = Text;
		++Count;
		return Index;
	}

	std::mutex Mutex;
	std::atomic<std::string*> Chunks[MaxChunks] = {};
	// Index 0 is the empty name.
	uint32 Count = 1;
	// Lookup ignores case, so the first spelling interned is the one that later variants print:
	// after "Foo", "foo" gets the same index and reads "Foo".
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
	// Held across both lookup and insertion; otherwise two threads could give the same text two
	// indices.
	std::lock_guard Lock(T.Mutex);
	const auto Found = T.Indices.find(Text);
	if (Found != T.Indices.end())
	{
		Index = Found->second;
		return;
	}
	Index = T.Add(Text);
	T.Indices.emplace(std::string(Text), Index);
}

// Looks a name up without adding it, so unknown text does not grow the table for good. Out is the
// empty name on failure, and empty text or "None" counts as found.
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
	// Includes the empty name, so it is 1 before anything is interned.
	return T.Count;
}

const std::string& FName::ToString() const
{
	static const std::string None = "None";
	if (Index == 0)
	{
		// Slot 0 holds an empty string, so the printed word comes from here.
		return None;
	}
	// The reference stays good because chunks do not move and spellings do not change.
	return Table().Spelling(Index);
}
