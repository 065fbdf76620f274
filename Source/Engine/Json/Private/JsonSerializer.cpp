#include "Json/JsonSerializer.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fmt/format.h>
#include <map>
#include <mutex>

#if defined(__GLIBCXX__)
#include <ext/atomicity.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Makes numbers whose token stays where the reader put it.
class FJsonReaderAccess
{
public:
	static FJsonValueNumber* MakeNumber(void* Place, double Value, std::string_view Token)
	{
		return new (Place) FJsonValueNumber(Value, Token, FJsonValueNumber::FBorrowedToken{});
	}

	static FJsonValueString* MakeString(void* Place, std::string_view Text)
	{
		return new (Place) FJsonValueString(Text, FJsonValueString::FInPlace{});
	}

	// SetFields for a new object, with a quicker test that the names are distinct: names that
	// differ in length or in their first or last letter (ASCII case folded) cannot be the same, so
	// only those alike in all three are compared, found through a small table.
	static void SetFields(FJsonObject& Object, FJsonObject::FMemberList Members)
	{
		if (Members.size() <= FJsonObject::IndexedObjectSize && Object.Values.empty())
		{
			const auto Fold = [](char C)
			{
				return C >= 'A' && C <= 'Z' ? char(C + 32) : C;
			};
			const auto Signature = [&](const std::string& Name)
			{
				return Name.empty() ? uint32(0)
									: uint32(Name.size()) << 16 | uint32(uint8(Fold(Name.front()))) << 8 |
						uint32(uint8(Fold(Name.back())));
			};
			constexpr size_t TableSize = 64;
			static_assert(TableSize >= 2 * FJsonObject::IndexedObjectSize);
			uint32 Signatures[FJsonObject::IndexedObjectSize];
			// Member index + 1; 0 is a free place.
			uint8 Table[TableSize] = {};
			bool bDistinct = true;
			for (size_t Index = 0; Index < Members.size() && bDistinct; ++Index)
			{
				const uint32 Own = Signature(Members[Index].first);
				Signatures[Index] = Own;
				size_t Place = (Own * 2654435761u) >> 26;
				for (; Table[Place] != 0; Place = (Place + 1) % TableSize)
				{
					const size_t Other = size_t(Table[Place] - 1);
					if (Signatures[Other] == Own && Str::Equals(Members[Other].first, Members[Index].first))
					{
						bDistinct = false;
						break;
					}
				}
				Table[Place] = uint8(Index + 1);
			}
			if (bDistinct)
			{
				Object.Values = std::move(Members);
				return;
			}
		}
		Object.SetFields(std::move(Members));
	}
};

namespace
{
constexpr size_t MaxDepth = FJsonSerializer::MaxDepth;

// Full-size arena blocks that documents let go wait here for the next document, up to a bound.
// A large catalog is tens of megabytes of nodes: handing those pages back to the system when it
// is freed and faulting them in again on the next read cost about as much as the read itself.
class FJsonBlockCache
{
public:
	static constexpr size_t BlockSize = 64 * 1024;
	static constexpr size_t MaxBlocks = 512;

	static FJsonBlockCache& Get()
	{
		// Never destroyed: a document may outlive static destruction.
		static FJsonBlockCache* const Cache = new FJsonBlockCache();
		return *Cache;
	}
	std::byte* Take()
	{
		{
			const std::lock_guard<std::mutex> Lock(Mutex);
			if (!Blocks.empty())
			{
				std::byte* Block = Blocks.back();
				Blocks.pop_back();
				return Block;
			}
		}
		return new std::byte[BlockSize];
	}
	void Give(std::vector<std::byte*>& Freed)
	{
		{
			const std::lock_guard<std::mutex> Lock(Mutex);
			while (!Freed.empty() && Blocks.size() < MaxBlocks)
			{
				Blocks.push_back(Freed.back());
				Freed.pop_back();
			}
		}
		for (std::byte* Block : Freed)
		{
			delete[] Block;
		}
		Freed.clear();
	}

private:
	std::mutex Mutex;
	std::vector<std::byte*> Blocks;
};

} // namespace

// The nodes of one document come from blocks that are let go together, when the last node
// still held (by anyone) goes: a parse makes thousands of small nodes, and allocating and freeing
// each on its own was most of the cost of reading.
class FJsonArena
{
public:
	FJsonArena() = default;
	FJsonArena(const FJsonArena&) = delete;
	FJsonArena& operator=(const FJsonArena&) = delete;
	~FJsonArena()
	{
		for (std::byte* Block : SmallBlocks)
		{
			delete[] Block;
		}
		if (!FullBlocks.empty())
		{
			FJsonBlockCache::Get().Give(FullBlocks);
		}
	}
	// Counted as the standard library counts shared owners: without locked instructions while the
	// process has one thread (every node's control block takes and gives back a count).
	void AddRef()
	{
#if defined(__GLIBCXX__)
		__gnu_cxx::__atomic_add_dispatch(&Refs, 1);
#else
		Refs.fetch_add(1, std::memory_order_relaxed);
#endif
	}
	void Release()
	{
#if defined(__GLIBCXX__)
		if (__gnu_cxx::__exchange_and_add_dispatch(&Refs, -1) == 1)
#else
		if (Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
#endif
		{
			delete this;
		}
	}
	// Containers (the nodes that hold others, and their lists) and scalars are kept apart: a tree
	// is let go by visiting its containers only, so these are best packed together.
	void* Allocate(size_t Size, size_t Align)
	{
		return Containers.Allocate(*this, Size, Align);
	}
	void* AllocateScalar(size_t Size, size_t Align)
	{
		return Scalars.Allocate(*this, Size, Align);
	}

private:
	struct FRun
	{
		std::byte* Current = nullptr;
		size_t BlockSize = 512;
		size_t Used = 0;

		[[gnu::always_inline]] void* Allocate(FJsonArena& Arena, size_t Size, size_t Align)
		{
			const size_t Offset = (Used + Align - 1) & ~(Align - 1);
			if (Current != nullptr && Offset + Size <= BlockSize) [[likely]]
			{
				Used = Offset + Size;
				return Current + Offset;
			}
			return Arena.AllocateInNewBlock(*this, Size, Align);
		}
	};

	[[gnu::noinline]] void* AllocateInNewBlock(FRun& Run, size_t Size, size_t Align)
	{
		if (Size + Align > FJsonBlockCache::BlockSize / 4)
		{
			// A long list has a block of its own; the run goes on in the block it has.
			// new[] gives memory aligned for any fundamental type.
			std::byte* Block = new std::byte[Size];
			SmallBlocks.push_back(Block);
			return Block;
		}
		// Small documents start small; big ones soon take whole cached blocks.
		Run.BlockSize = std::min(Run.BlockSize * 2, FJsonBlockCache::BlockSize);
		while (Run.BlockSize < Size + Align)
		{
			Run.BlockSize *= 2;
		}
		if (Run.BlockSize == FJsonBlockCache::BlockSize)
		{
			FullBlocks.push_back(Run.Current = FJsonBlockCache::Get().Take());
		}
		else
		{
			SmallBlocks.push_back(Run.Current = new std::byte[Run.BlockSize]);
		}
		// new[] gives memory aligned for any fundamental type.
		Run.Used = Size;
		return Run.Current;
	}

#if defined(__GLIBCXX__)
	_Atomic_word Refs = 0;
#else
	std::atomic<int64> Refs{0};
#endif
	std::vector<std::byte*> SmallBlocks;
	std::vector<std::byte*> FullBlocks;
	FRun Containers;
	FRun Scalars;

public:
	// Set when its reader is done with it.
	bool bRead = false;
};

void* JsonArenaAllocate(FJsonArena* Arena, size_t Size, size_t Align)
{
	Arena->AddRef();
	if (!Arena->bRead) [[likely]]
	{
		return Arena->Allocate(Size, Align);
	}
	// Once read, the tree may be shared between threads; a list that still grows in its storage
	// (one assigned into, say) takes the storage's space under a lock.
	static std::mutex Mutex;
	const std::lock_guard<std::mutex> Lock(Mutex);
	return Arena->Allocate(Size, Align);
}

void JsonArenaRelease(FJsonArena* Arena)
{
	Arena->Release();
}

namespace
{
// Each node's control block keeps the arena alive: a count is taken when the block is allocated
// and given back when it is released, so copying the allocator (which the standard library does
// several times per node) costs nothing.
template <typename T>
class TJsonArenaAllocator
{
public:
	using value_type = T;
	explicit TJsonArenaAllocator(FJsonArena* InArena) : Arena(InArena) {}
	template <typename U>
	TJsonArenaAllocator(const TJsonArenaAllocator<U>& Other) : Arena(Other.GetArena())
	{
	}
	T* allocate(size_t Count)
	{
		Arena->AddRef();
		return static_cast<T*>(Arena->Allocate(Count * sizeof(T), alignof(T)));
	}
	void deallocate(T*, size_t) { Arena->Release(); }
	FJsonArena* GetArena() const { return Arena; }
	template <typename U>
	bool operator==(const TJsonArenaAllocator<U>& Other) const
	{
		return Arena == Other.GetArena();
	}

private:
	FJsonArena* Arena;
};

// Holds an arena for the length of a parse, so that nodes let go during it (a repeated name's
// earlier value) cannot take the arena with them.
class FJsonArenaHold
{
public:
	FJsonArenaHold() : Arena(new FJsonArena()) { Arena->AddRef(); }
	FJsonArenaHold(const FJsonArenaHold&) = delete;
	FJsonArenaHold& operator=(const FJsonArenaHold&) = delete;
	~FJsonArenaHold()
	{
		Arena->bRead = true;
		Arena->Release();
	}
	FJsonArena* Get() const { return Arena; }

private:
	FJsonArena* Arena;
};

// Builds the object model from the reader's events. Numbers always arrive as their tokens. The
// members of an open object (and the elements of an open array) gather on a stack and move into
// their container at its end, in one piece.
class FModelBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FModelBuilder>
{
public:
	explicit FModelBuilder(bool bInKeepTokens) : Allocator(Hold.Get()), bKeepTokens(bInKeepTokens) {}
	FModelBuilder(const FModelBuilder&) = delete;
	FModelBuilder& operator=(const FModelBuilder&) = delete;

	template <typename T, typename... ArgTypes>
	std::shared_ptr<T> Make(ArgTypes&&... Args)
	{
		return std::allocate_shared<T>(Allocator, std::forward<ArgTypes>(Args)...);
	}

	// Up to 15 digits, with or without a minus: exact in a double, the value strtod gives.
	static bool ParseSmallInteger(std::string_view Token, double& Out)
	{
		const bool bNegative = !Token.empty() && Token.front() == '-';
		const std::string_view Digits = bNegative ? Token.substr(1) : Token;
		if (Digits.empty() || Digits.size() > 15)
		{
			return false;
		}
		int64 Value = 0;
		for (const char C : Digits)
		{
			if (C < '0' || C > '9')
			{
				return false;
			}
			Value = Value * 10 + (C - '0');
		}
		Out = bNegative ? -double(Value) : double(Value);
		return true;
	}

	bool Null() { return Add(Make<FJsonValueNull>()); }
	bool Bool(bool Value) { return Add(Make<FJsonValueBoolean>(Value)); }
	bool RawNumber(const char* Text, rapidjson::SizeType Length, bool)
	{
		std::string_view Token(Text, Length);
		if (!Overrides.empty())
		{
			const auto Override = Overrides.find(NumberOrdinal);
			if (Override != Overrides.end())
			{
				Token = Override->second;
			}
		}
		++NumberOrdinal;
		double Value = 0.0;
		if (!ParseSmallInteger(Token, Value))
		{
			Str::TryParseDouble(Token, Value);
		}
		// The reader let through only JSON number tokens.
		return bKeepTokens ? Add(Make<FJsonValueNumber>(Value, Token)) : Add(Make<FJsonValueNumber>(Value));
	}
	bool String(const char* Text, rapidjson::SizeType Length, bool)
	{
		return IsWholeUtf8(Text, Length) && Add(Make<FJsonValueString>(std::string(Text, Length)));
	}
	bool Key(const char* Text, rapidjson::SizeType Length, bool)
	{
		if (!IsWholeUtf8(Text, Length))
		{
			return false;
		}
		PendingKey.assign(Text, Length);
		return true;
	}
	bool StartObject()
	{
		auto Object = Make<FJsonObject>();
		FJsonObject* Raw = Object.get();
		if (!Add(Make<FJsonValueObject>(std::move(Object))))
		{
			return false;
		}
		return Push(FFrame{Raw, nullptr, Members.size()});
	}
	bool EndObject(rapidjson::SizeType)
	{
		const FFrame& Top = Stack.back();
		if (Top.First == 0)
		{
			// The outermost open object: its members are the whole stack.
			Top.Object->SetFields(std::move(Members));
			Members.clear();
		}
		else
		{
			Top.Object->SetFields(
				FJsonObject::FMemberList(std::make_move_iterator(Members.begin() + std::ptrdiff_t(Top.First)),
					std::make_move_iterator(Members.end())));
			Members.resize(Top.First);
		}
		Stack.pop_back();
		return true;
	}
	bool StartArray()
	{
		auto Value = Make<FJsonValueArrayValue>(FJsonValueArray());
		FJsonValueArrayValue* Raw = Value.get();
		if (!Add(std::move(Value)))
		{
			return false;
		}
		return Push(FFrame{nullptr, Raw, Elements.size()});
	}
	bool EndArray(rapidjson::SizeType)
	{
		const FFrame& Top = Stack.back();
		Top.Array->GetMutable().assign(std::make_move_iterator(Elements.begin() + std::ptrdiff_t(Top.First)),
			std::make_move_iterator(Elements.end()));
		Elements.resize(Top.First);
		Stack.pop_back();
		return true;
	}

	std::shared_ptr<FJsonValue> Root;
	bool bTooDeep = false;
	bool bLoneSurrogate = false;
	// Numbers (by their order in the text) whose real token stood in for a placeholder.
	std::map<size_t, std::string> Overrides;

private:
	// The input is checked UTF-8, but an escape of U+DC00 (say) without its pair would decode to the
	// three bytes of a surrogate (ED A0..BF xx), which no UTF-8 reader accepts.
	bool IsWholeUtf8(const char* Text, rapidjson::SizeType Length)
	{
		for (rapidjson::SizeType Index = 0; Index + 1 < Length; ++Index)
		{
			if (uint8(Text[Index]) == 0xED && uint8(Text[Index + 1]) >= 0xA0)
			{
				bLoneSurrogate = true;
				return false;
			}
		}
		return true;
	}

	struct FFrame
	{
		FJsonObject* Object;
		FJsonValueArrayValue* Array;
		// Where its members (or elements) begin on their stack.
		size_t First;
	};

	bool Push(FFrame Frame)
	{
		if (Stack.size() >= MaxDepth)
		{
			bTooDeep = true;
			return false;
		}
		Stack.push_back(Frame);
		return true;
	}

	bool Add(std::shared_ptr<FJsonValue> Value)
	{
		if (Stack.empty())
		{
			Root = std::move(Value);
			return true;
		}
		if (Stack.back().Object)
		{
			Members.emplace_back(PendingKey, std::move(Value));
		}
		else
		{
			Elements.push_back(std::move(Value));
		}
		return true;
	}

	FJsonArenaHold Hold;
	TJsonArenaAllocator<std::byte> Allocator;
	bool bKeepTokens;
	size_t NumberOrdinal = 0;
	std::string PendingKey;
	std::vector<FFrame> Stack;
	FJsonObject::FMemberList Members;
	FJsonValueArray Elements;
};

// The scalars of one document (numbers, strings, booleans, nulls) hold no other node, so they
// share one owner instead of a control block each: the shared pointers to them alias it. Its
// count is all their holders', wherever they are; the last one lets the scalars go.
class FJsonLeafStore
{
public:
	FJsonLeafStore() = default;
	FJsonLeafStore(const FJsonLeafStore&) = delete;
	FJsonLeafStore& operator=(const FJsonLeafStore&) = delete;
	~FJsonLeafStore()
	{
		// The others own nothing outside the arena; their destructors would do nothing.
		// Asked for ahead: they lie far apart, among the other scalars.
		constexpr size_t Ahead = 8;
		for (size_t Index = 0; Index < WithHeapText.size(); ++Index)
		{
			if (Index + Ahead < WithHeapText.size())
			{
				__builtin_prefetch(WithHeapText[Index + Ahead]);
			}
			WithHeapText[Index]->~FJsonValue();
		}
	}
	// Scalars whose text did not fit inside its string.
	std::vector<FJsonValue*> WithHeapText;
};

// Reads the common document directly into the model: one pass, no events, strings scanned a block
// at a time. It takes only what the general reader takes and builds the same tree; on anything
// else (any error, a number the general reader treats apart, deep nesting) it gives up and the
// general reader reads the text again, so errors and their offsets stay as they are.
class FDirectReader
{
public:
	FDirectReader(std::string_view Text, bool bInKeepTokens)
		: Cur(Text.data())
		, End(Text.data() + Text.size())
		, Allocator(Hold.Get())
		, Leaves(std::allocate_shared<FJsonLeafStore>(Allocator))
		, bKeepTokens(bInKeepTokens)
	{
		Members.reserve(64);
		Elements.reserve(64);
	}
	FDirectReader(const FDirectReader&) = delete;
	FDirectReader& operator=(const FDirectReader&) = delete;

	bool Read(std::shared_ptr<FJsonValue>& Out)
	{
		SkipBlanks();
		std::shared_ptr<FJsonValue> Value;
		if (!ReadAny(Value, 0))
		{
			return false;
		}
		SkipBlanks();
		if (Cur != End)
		{
			return false;
		}
		Out = std::move(Value);
		return true;
	}

private:
	template <typename T, typename... ArgTypes>
	std::shared_ptr<T> Make(ArgTypes&&... Args)
	{
		return std::allocate_shared<T>(Allocator, std::forward<ArgTypes>(Args)...);
	}

	static bool IsDigit(char C) { return uint8(C - '0') < 10; }

	static bool HeapText(const std::string& Text) { return Text.capacity() > std::string().capacity(); }

	// Booleans and nulls own nothing beyond themselves.
	template <typename T, typename... ArgTypes>
	std::shared_ptr<FJsonValue> MakeLeaf(ArgTypes&&... Args)
	{
		T* Leaf = new (Hold.Get()->AllocateScalar(sizeof(T), alignof(T))) T(std::forward<ArgTypes>(Args)...);
		return std::shared_ptr<FJsonValue>(Leaves, Leaf);
	}

	std::shared_ptr<FJsonValue> MakeString(std::string_view Text)
	{
		void* Place = Hold.Get()->AllocateScalar(sizeof(FJsonValueString), alignof(FJsonValueString));
		FJsonValueString* Leaf = FJsonReaderAccess::MakeString(Place, Text);
		if (HeapText(Leaf->GetValue()))
		{
			Leaves->WithHeapText.push_back(Leaf);
		}
		return std::shared_ptr<FJsonValue>(Leaves, Leaf);
	}

	// A number whose token (when kept) is copied into the arena, which outlives it.
	[[gnu::always_inline]] std::shared_ptr<FJsonValue> MakeNumber(double Value, std::string_view Token)
	{
		if (!bKeepTokens)
		{
			Token = {};
		}
		else if (Token.size() > sizeof(const char*))
		{
			char* Copy = static_cast<char*>(Hold.Get()->AllocateScalar(Token.size(), 1));
			std::memcpy(Copy, Token.data(), Token.size());
			Token = std::string_view(Copy, Token.size());
		}
		void* Place = Hold.Get()->AllocateScalar(sizeof(FJsonValueNumber), alignof(FJsonValueNumber));
		return std::shared_ptr<FJsonValue>(Leaves, FJsonReaderAccess::MakeNumber(Place, Value, Token));
	}

	[[gnu::always_inline]] void SkipBlanks()
	{
		// Condensed text has none: one test for the usual case.
		if (Cur != End && uint8(*Cur) <= ' ')
		{
			SkipSomeBlanks();
		}
	}
	[[gnu::noinline]] void SkipSomeBlanks()
	{
		while (Cur != End && (*Cur == ' ' || *Cur == '\n' || *Cur == '\r' || *Cur == '\t'))
		{
			++Cur;
		}
	}

	bool ReadAny(std::shared_ptr<FJsonValue>& Out, size_t Depth)
	{
		if (Cur == End)
		{
			return false;
		}
		switch (*Cur)
		{
			case '{':
				return ReadObject(Out, Depth);
			case '[':
				return ReadArray(Out, Depth);
			case '"':
			{
				const std::string_view Text = ReadString();
				if (Text.data() == nullptr)
				{
					return false;
				}
				Out = MakeString(Text);
				return true;
			}
			case 't':
				if (End - Cur >= 4 && std::memcmp(Cur, "true", 4) == 0)
				{
					Cur += 4;
					Out = MakeLeaf<FJsonValueBoolean>(true);
					return true;
				}
				return false;
			case 'f':
				if (End - Cur >= 5 && std::memcmp(Cur, "false", 5) == 0)
				{
					Cur += 5;
					Out = MakeLeaf<FJsonValueBoolean>(false);
					return true;
				}
				return false;
			case 'n':
				if (End - Cur >= 4 && std::memcmp(Cur, "null", 4) == 0)
				{
					Cur += 4;
					Out = MakeLeaf<FJsonValueNull>();
					return true;
				}
				return false;
			default:
				return ReadNumber(Out);
		}
	}

	bool ReadObject(std::shared_ptr<FJsonValue>& Out, size_t Depth)
	{
		// As deep as the general reader goes; deeper is its to refuse.
		if (Depth >= MaxDepth)
		{
			return false;
		}
		++Cur;
		const size_t First = Members.size();
		SkipBlanks();
		if (Cur != End && *Cur == '}')
		{
			++Cur;
			Out = Make<FJsonValueObject>(Make<FJsonObject>());
			return true;
		}
		for (;;)
		{
			if (Cur == End || *Cur != '"')
			{
				return false;
			}
			std::string_view Name = ReadString();
			if (Name.data() == nullptr)
			{
				return false;
			}
			if (Name.data() == Scratch.data())
			{
				// Decoded into the scratch text, which the value's strings reuse.
				char* Copy = static_cast<char*>(Hold.Get()->AllocateScalar(Name.size() + 1, 1));
				std::memcpy(Copy, Name.data(), Name.size());
				Name = std::string_view(Copy, Name.size());
			}
			Members.emplace_back(Name, nullptr);
			SkipBlanks();
			if (Cur == End || *Cur != ':')
			{
				return false;
			}
			++Cur;
			SkipBlanks();
			// Members may grow (and move) while the value is read.
			std::shared_ptr<FJsonValue> Value;
			if (!ReadAny(Value, Depth + 1))
			{
				return false;
			}
			Members[Members.size() - 1].second = std::move(Value);
			SkipBlanks();
			if (Cur == End)
			{
				return false;
			}
			if (*Cur == ',')
			{
				++Cur;
				SkipBlanks();
				continue;
			}
			if (*Cur != '}')
			{
				return false;
			}
			++Cur;
			break;
		}
		// Each name is made once, in its place.
		FJsonObject::FMemberList Fields{TJsonAllocator<FJsonObject::FMember>(Hold.Get())};
		Fields.reserve(Members.size() - First);
		for (size_t Index = First; Index < Members.size(); ++Index)
		{
			Fields.emplace_back(std::piecewise_construct, std::forward_as_tuple(Members[Index].first),
				std::forward_as_tuple(std::move(Members[Index].second)));
		}
		Members.resize(First);
		// Made last, beside its list: letting the tree go visits them together.
		auto Object = Make<FJsonObject>();
		FJsonReaderAccess::SetFields(*Object, std::move(Fields));
		Out = Make<FJsonValueObject>(std::move(Object));
		return true;
	}

	bool ReadArray(std::shared_ptr<FJsonValue>& Out, size_t Depth)
	{
		if (Depth >= MaxDepth)
		{
			return false;
		}
		++Cur;
		const size_t First = Elements.size();
		SkipBlanks();
		if (Cur != End && *Cur == ']')
		{
			++Cur;
			Out = Make<FJsonValueArrayValue>(FJsonValueArray());
			return true;
		}
		for (;;)
		{
			std::shared_ptr<FJsonValue> Value;
			if (!ReadAny(Value, Depth + 1))
			{
				return false;
			}
			Elements.push_back(std::move(Value));
			SkipBlanks();
			if (Cur == End)
			{
				return false;
			}
			if (*Cur == ',')
			{
				++Cur;
				SkipBlanks();
				continue;
			}
			if (*Cur != ']')
			{
				return false;
			}
			++Cur;
			break;
		}
		Out = Make<FJsonValueArrayValue>(
			FJsonValueArray(std::make_move_iterator(Elements.begin() + std::ptrdiff_t(First)),
				std::make_move_iterator(Elements.end()), TJsonAllocator<std::shared_ptr<FJsonValue>>(Hold.Get())));
		Elements.resize(First);
		return true;
	}

	// The length of the whole UTF-8 sequence at Cur (RFC 3629: no overlong forms, no surrogates,
	// nothing past U+10FFFF), or 0.
	size_t Utf8Length() const
	{
		const auto Byte = [this](size_t Index)
		{
			return uint8(Cur[Index]);
		};
		const auto Tail = [&](size_t Index)
		{
			return (Byte(Index) & 0xC0) == 0x80;
		};
		const size_t Left = size_t(End - Cur);
		const uint8 Lead = Byte(0);
		if (Lead >= 0xC2 && Lead <= 0xDF)
		{
			return Left >= 2 && Tail(1) ? 2 : 0;
		}
		if (Lead >= 0xE0 && Lead <= 0xEF)
		{
			if (Left < 3 || !Tail(1) || !Tail(2))
			{
				return 0;
			}
			if ((Lead == 0xE0 && Byte(1) < 0xA0) || (Lead == 0xED && Byte(1) > 0x9F))
			{
				return 0;
			}
			return 3;
		}
		if (Lead >= 0xF0 && Lead <= 0xF4)
		{
			if (Left < 4 || !Tail(1) || !Tail(2) || !Tail(3))
			{
				return 0;
			}
			if ((Lead == 0xF0 && Byte(1) < 0x90) || (Lead == 0xF4 && Byte(1) > 0x8F))
			{
				return 0;
			}
			return 4;
		}
		return 0;
	}

	// Moves Cur to the next quote, backslash, control byte or non-ASCII byte (or the end).
	void ScanPlain()
	{
#if defined(__SSE2__)
		const __m128i Quote = _mm_set1_epi8('"');
		const __m128i Backslash = _mm_set1_epi8('\\');
		const __m128i Space = _mm_set1_epi8(0x20);
		while (End - Cur >= 16)
		{
			const __m128i Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cur));
			// Signed: bytes from 0x80 up compare below 0x20 too.
			const __m128i Stop =
				_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(Block, Quote), _mm_cmpeq_epi8(Block, Backslash)),
					_mm_cmplt_epi8(Block, Space));
			const int Mask = _mm_movemask_epi8(Stop);
			if (Mask != 0)
			{
				Cur += __builtin_ctz(unsigned(Mask));
				return;
			}
			Cur += 16;
		}
#endif
		while (Cur != End)
		{
			const uint8 C = uint8(*Cur);
			if (C == '"' || C == '\\' || C < 0x20 || C >= 0x80)
			{
				return;
			}
			++Cur;
		}
	}

	static int32 HexDigit(char C)
	{
		if (C >= '0' && C <= '9')
		{
			return C - '0';
		}
		if (C >= 'a' && C <= 'f')
		{
			return C - 'a' + 10;
		}
		if (C >= 'A' && C <= 'F')
		{
			return C - 'A' + 10;
		}
		return -1;
	}

	bool ReadHex4(uint32& Out)
	{
		if (End - Cur < 4)
		{
			return false;
		}
		uint32 Value = 0;
		for (int32 Index = 0; Index < 4; ++Index)
		{
			const int32 Digit = HexDigit(Cur[Index]);
			if (Digit < 0)
			{
				return false;
			}
			Value = Value * 16 + uint32(Digit);
		}
		Cur += 4;
		Out = Value;
		return true;
	}

	// Reads the string at Cur (its opening quote): a view of the text itself when nothing was
	// escaped, else of the decoded copy in Scratch; a view of nothing (no address) when it fails.
	// Given back by value, in registers: a view written to memory and read back at once stalls.
	std::string_view ReadString()
	{
		++Cur;
		const char* Start = Cur;
		bool bEscaped = false;
		for (;;)
		{
			const char* Run = Cur;
			ScanPlain();
			if (bEscaped)
			{
				Scratch.append(Run, size_t(Cur - Run));
			}
			if (Cur == End)
			{
				return {};
			}
			const uint8 C = uint8(*Cur);
			if (C == '"')
			{
				const std::string_view Out =
					bEscaped ? std::string_view(Scratch) : std::string_view(Start, size_t(Cur - Start));
				++Cur;
				return Out;
			}
			if (C >= 0x80)
			{
				const size_t Length = Utf8Length();
				if (Length == 0)
				{
					return {};
				}
				if (bEscaped)
				{
					Scratch.append(Cur, Length);
				}
				Cur += Length;
				continue;
			}
			if (C != '\\')
			{
				// A control byte.
				return {};
			}
			if (!bEscaped)
			{
				bEscaped = true;
				Scratch.assign(Start, size_t(Cur - Start));
			}
			if (!ReadEscape())
			{
				return {};
			}
		}
	}

	bool ReadEscape()
	{
		++Cur;
		if (Cur == End)
		{
			return false;
		}
		const char E = *Cur++;
		switch (E)
		{
			case '"':
			case '\\':
			case '/':
				Scratch += E;
				return true;
			case 'b':
				Scratch += '\b';
				return true;
			case 'f':
				Scratch += '\f';
				return true;
			case 'n':
				Scratch += '\n';
				return true;
			case 'r':
				Scratch += '\r';
				return true;
			case 't':
				Scratch += '\t';
				return true;
			case 'u':
				break;
			default:
				return false;
		}
		uint32 Code = 0;
		if (!ReadHex4(Code))
		{
			return false;
		}
		if (Code >= 0xD800 && Code <= 0xDFFF)
		{
			// Only a whole pair; the rest is the general reader's to refuse.
			uint32 Low = 0;
			if (Code > 0xDBFF || End - Cur < 2 || Cur[0] != '\\' || Cur[1] != 'u')
			{
				return false;
			}
			Cur += 2;
			if (!ReadHex4(Low) || Low < 0xDC00 || Low > 0xDFFF)
			{
				return false;
			}
			Code = (((Code - 0xD800) << 10) | (Low - 0xDC00)) + 0x10000;
		}
		if (Code < 0x80)
		{
			Scratch += char(Code);
		}
		else if (Code < 0x800)
		{
			Scratch += char(0xC0 | (Code >> 6));
			Scratch += char(0x80 | (Code & 0x3F));
		}
		else if (Code < 0x10000)
		{
			Scratch += char(0xE0 | (Code >> 12));
			Scratch += char(0x80 | ((Code >> 6) & 0x3F));
			Scratch += char(0x80 | (Code & 0x3F));
		}
		else
		{
			Scratch += char(0xF0 | (Code >> 18));
			Scratch += char(0x80 | ((Code >> 12) & 0x3F));
			Scratch += char(0x80 | ((Code >> 6) & 0x3F));
			Scratch += char(0x80 | (Code & 0x3F));
		}
		return true;
	}

	// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
	bool ReadNumber(std::shared_ptr<FJsonValue>& Out)
	{
		const char* Start = Cur;
		const bool bNegative = *Cur == '-';
		if (bNegative)
		{
			++Cur;
		}
		if (Cur == End || !IsDigit(*Cur))
		{
			return false;
		}
		// The significand's digits (while they fit), how many there are, and the power of ten.
		uint64 Significand = 0;
		int32 Digits = 0;
		int32 Power = 0;
		bool bExact = true;
		const char* IntegerStart = Cur;
		if (*Cur == '0')
		{
			++Cur;
		}
		else
		{
			while (Cur != End && IsDigit(*Cur))
			{
				if (Digits < 19)
				{
					Significand = Significand * 10 + uint64(*Cur - '0');
					++Digits;
				}
				else
				{
					// Past what a 64-bit significand holds: strtod's to round.
					++Power;
					bExact = false;
				}
				++Cur;
			}
		}
		// The general reader refuses integer parts of about 309 digits and more.
		if (Cur - IntegerStart > 300)
		{
			return false;
		}
		const bool bInteger = Cur == End || (*Cur != '.' && *Cur != 'e' && *Cur != 'E');
		if (Cur != End && *Cur == '.')
		{
			++Cur;
			if (Cur == End || !IsDigit(*Cur))
			{
				return false;
			}
			while (Cur != End && IsDigit(*Cur))
			{
				if (Digits < 19)
				{
					Significand = Significand * 10 + uint64(*Cur - '0');
					++Digits;
					--Power;
				}
				else
				{
					bExact = false;
				}
				++Cur;
			}
		}
		if (Cur != End && (*Cur == 'e' || *Cur == 'E'))
		{
			++Cur;
			bool bNegativeExponent = false;
			if (Cur != End && (*Cur == '+' || *Cur == '-'))
			{
				bNegativeExponent = *Cur == '-';
				++Cur;
			}
			if (Cur == End || !IsDigit(*Cur))
			{
				return false;
			}
			int32 Exponent = 0;
			while (Cur != End && IsDigit(*Cur))
			{
				Exponent = std::min(Exponent * 10 + (*Cur - '0'), 100000);
				++Cur;
			}
			// The general reader refuses positive exponents past about 308 as too big; it is its
			// to say so (or to read infinity).
			if (!bNegativeExponent && Exponent > 308)
			{
				return false;
			}
			Power += bNegativeExponent ? -Exponent : Exponent;
		}
		const std::string_view Token(Start, size_t(Cur - Start));
		double Value = 0.0;
		if (bInteger && Cur - IntegerStart <= 15)
		{
			// Exact in a double, the value strtod gives.
			Value = double(Significand);
		}
		else if (bExact && Significand <= (uint64(1) << 53) && Power >= -22 && Power <= 22)
		{
			// Both operands exact, so one rounding: the correctly rounded value, as strtod gives.
			Value = Power < 0 ? double(Significand) / PowersOfTen[-Power] : double(Significand) * PowersOfTen[Power];
		}
		else
		{
			Str::TryParseDouble(Token, Value);
			Out = MakeNumber(Value, Token);
			return true;
		}
		if (bNegative)
		{
			Value = -Value;
		}
		Out = MakeNumber(Value, Token);
		return true;
	}

	static constexpr double PowersOfTen[23] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
		1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

	const char* Cur;
	const char* End;
	FJsonArenaHold Hold;
	TJsonArenaAllocator<std::byte> Allocator;
	std::shared_ptr<FJsonLeafStore> Leaves;
	bool bKeepTokens;
	std::string Scratch;
	// The names (views of the text, or of copies in the arena) and values of the open objects.
	std::vector<std::pair<std::string_view, std::shared_ptr<FJsonValue>>> Members;
	FJsonValueArray Elements;
};

// The reader refuses numbers beyond the double range; the model reads them as infinity so that
// callers can refuse them with their own reason. This copies the text with each such number
// replaced by 0 and records the real tokens by their order among the text's numbers.
std::string PatchHugeNumbers(std::string_view Text, std::map<size_t, std::string>& OutOverrides)
{
	std::string Patched;
	Patched.reserve(Text.size());
	size_t Ordinal = 0;
	size_t Index = 0;
	while (Index < Text.size())
	{
		const char C = Text[Index];
		if (C == '"')
		{
			Patched += C;
			++Index;
			while (Index < Text.size() && Text[Index] != '"')
			{
				if (Text[Index] == '\\' && Index + 1 < Text.size())
				{
					Patched += Text[Index++];
				}
				Patched += Text[Index++];
			}
			if (Index < Text.size())
			{
				Patched += Text[Index++];
			}
			continue;
		}
		if (C == '-' || Str::IsDigit(C))
		{
			const size_t Start = Index;
			while (Index < Text.size() &&
				(Str::IsDigit(Text[Index]) || Text[Index] == '-' || Text[Index] == '+' || Text[Index] == '.' ||
					Text[Index] == 'e' || Text[Index] == 'E'))
			{
				++Index;
			}
			const std::string_view Token = Text.substr(Start, Index - Start);
			double Value = 0.0;
			if (FJsonValueNumber::FromToken(Token)->HasToken() && Str::TryParseDouble(Token, Value) &&
				std::isinf(Value))
			{
				OutOverrides.emplace(Ordinal, std::string(Token));
				Patched += '0';
			}
			else
			{
				Patched += Token;
			}
			++Ordinal;
			continue;
		}
		Patched += C;
		++Index;
	}
	return Patched;
}

bool ReadValue(
	std::string_view Text, std::shared_ptr<FJsonValue>& OutValue, EJsonReadFlags Flags, std::string* OutError)
{
	const bool bKeepTokens = Flags == EJsonReadFlags::StoreNumbersAsStrings;
	{
		// It takes no text with a NUL byte (no token holds one, and in a string it is a control
		// byte), so that check can wait for the texts it gives up on.
		FDirectReader Direct(Text, bKeepTokens);
		if (Direct.Read(OutValue))
		{
			return true;
		}
	}
	// The reader would take a NUL byte for the end of the text and ignore what follows it.
	if (const size_t Nul = Text.find('\0'); Nul != std::string_view::npos)
	{
		if (OutError)
		{
			*OutError = Printf("a NUL byte at offset %d", int32(Nul));
		}
		return false;
	}
	constexpr unsigned ParseFlags =
		rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
	auto Parse = [](std::string_view Input, FModelBuilder& Builder)
	{
		rapidjson::Reader Reader;
		rapidjson::MemoryStream Stream(Input.data(), Input.size());
		return Reader.Parse<ParseFlags>(Stream, Builder);
	};

	auto Builder = std::make_unique<FModelBuilder>(bKeepTokens);
	rapidjson::ParseResult Result = Parse(Text, *Builder);
	std::string Patched;
	if (Result.Code() == rapidjson::kParseErrorNumberTooBig)
	{
		Builder = std::make_unique<FModelBuilder>(bKeepTokens);
		Patched = PatchHugeNumbers(Text, Builder->Overrides);
		Result = Parse(Patched, *Builder);
	}
	if (Result.IsError() || !Builder->Root)
	{
		if (OutError)
		{
			*OutError = Builder->bTooDeep ? std::string("nesting too deep")
				: Builder->bLoneSurrogate
				? Printf("an unpaired surrogate escape before offset %d", int32(Result.Offset()))
				: Printf("%s at offset %d", rapidjson::GetParseError_En(Result.Code()), int32(Result.Offset()));
		}
		return false;
	}
	OutValue = std::move(Builder->Root);
	return true;
}

void AppendEscaped(std::string& Out, std::string_view Text)
{
	Out += '"';
	for (const char C : Text)
	{
		switch (C)
		{
			case '"':
				Out += "\\\"";
				break;
			case '\\':
				Out += "\\\\";
				break;
			case '\b':
				Out += "\\b";
				break;
			case '\f':
				Out += "\\f";
				break;
			case '\n':
				Out += "\\n";
				break;
			case '\r':
				Out += "\\r";
				break;
			case '\t':
				Out += "\\t";
				break;
			default:
				if ((unsigned char)C < 0x20)
				{
					Out += Printf("\\u%04x", int32((unsigned char)C));
				}
				else
				{
					Out += C;
				}
		}
	}
	Out += '"';
}

void AppendNumber(std::string& Out, const FJsonValueNumber& Number)
{
	if (Number.HasToken())
	{
		Out += Number.GetToken();
		return;
	}
	const double Value = Number.GetValue();
	if (!std::isfinite(Value))
	{
		Out += "null";
		return;
	}
	if (Value == 0.0)
	{
		Out += '0';
		return;
	}
	if (Value == std::floor(Value) && std::fabs(Value) < 1e300)
	{
		Out += Printf("%.0f", Value);
		return;
	}
	Out += fmt::format("{}", Value);
}

struct FWriter
{
	bool bPretty;
	std::string Out;

	void NewLine(int32 Depth)
	{
		if (bPretty)
		{
			Out += "\r\n";
			Out.append(size_t(Depth), '\t');
		}
	}

	void Write(const FJsonValue& Value, int32 Depth)
	{
		switch (Value.Type)
		{
			case EJson::None:
			case EJson::Null:
				Out += "null";
				break;
			case EJson::String:
				AppendEscaped(Out, static_cast<const FJsonValueString&>(Value).GetValue());
				break;
			case EJson::Number:
				AppendNumber(Out, static_cast<const FJsonValueNumber&>(Value));
				break;
			case EJson::Boolean:
				Out += static_cast<const FJsonValueBoolean&>(Value).GetValue() ? "true" : "false";
				break;
			case EJson::Array:
			{
				const FJsonValueArray* Array = nullptr;
				Value.TryGetArray(Array);
				WriteArray(*Array, Depth);
				break;
			}
			case EJson::Object:
			{
				const std::shared_ptr<FJsonObject>* Object = nullptr;
				if (Value.TryGetObject(Object))
				{
					WriteObject(**Object, Depth);
				}
				else
				{
					Out += "null";
				}
				break;
			}
		}
	}

	void WriteArray(const FJsonValueArray& Array, int32 Depth)
	{
		Out += '[';
		for (size_t Index = 0; Index < Array.size(); ++Index)
		{
			if (Index > 0)
			{
				Out += ',';
			}
			NewLine(Depth + 1);
			if (Array[Index])
			{
				Write(*Array[Index], Depth + 1);
			}
			else
			{
				Out += "null";
			}
		}
		if (!Array.empty())
		{
			NewLine(Depth);
		}
		Out += ']';
	}

	void WriteObject(const FJsonObject& Object, int32 Depth)
	{
		Out += '{';
		const auto& Members = Object.GetValues();
		for (size_t Index = 0; Index < Members.size(); ++Index)
		{
			if (Index > 0)
			{
				Out += ',';
			}
			NewLine(Depth + 1);
			AppendEscaped(Out, Members[Index].first);
			Out += bPretty ? ": " : ":";
			if (Members[Index].second)
			{
				Write(*Members[Index].second, Depth + 1);
			}
			else
			{
				Out += "null";
			}
		}
		if (!Members.empty())
		{
			NewLine(Depth);
		}
		Out += '}';
	}
};
} // namespace

bool FJsonSerializer::Deserialize(
	std::string_view Text, std::shared_ptr<FJsonValue>& OutValue, EJsonReadFlags Flags, std::string* OutError)
{
	return ReadValue(Text, OutValue, Flags, OutError);
}

bool FJsonSerializer::Deserialize(
	std::string_view Text, std::shared_ptr<FJsonObject>& OutObject, EJsonReadFlags Flags, std::string* OutError)
{
	std::shared_ptr<FJsonValue> Value;
	if (!ReadValue(Text, Value, Flags, OutError))
	{
		return false;
	}
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	if (!Value->TryGetObject(Object))
	{
		if (OutError)
		{
			*OutError = "the root value is not an object";
		}
		return false;
	}
	OutObject = *Object;
	return true;
}

bool FJsonSerializer::Deserialize(
	std::string_view Text, FJsonValueArray& OutArray, EJsonReadFlags Flags, std::string* OutError)
{
	std::shared_ptr<FJsonValue> Value;
	if (!ReadValue(Text, Value, Flags, OutError))
	{
		return false;
	}
	const FJsonValueArray* Array = nullptr;
	if (!Value->TryGetArray(Array))
	{
		if (OutError)
		{
			*OutError = "the root value is not an array";
		}
		return false;
	}
	OutArray = *Array;
	return true;
}

std::string FJsonSerializer::Serialize(const FJsonObject& Object)
{
	FWriter Writer{false, {}};
	Writer.WriteObject(Object, 0);
	return Writer.Out;
}

std::string FJsonSerializer::Serialize(const FJsonValue& Value)
{
	FWriter Writer{false, {}};
	Writer.Write(Value, 0);
	return Writer.Out;
}

std::string FJsonSerializer::Serialize(const FJsonValueArray& Array)
{
	FWriter Writer{false, {}};
	Writer.WriteArray(Array, 0);
	return Writer.Out;
}

std::string FJsonSerializer::SerializePretty(const FJsonObject& Object)
{
	FWriter Writer{true, {}};
	Writer.WriteObject(Object, 0);
	return Writer.Out;
}

std::string FJsonSerializer::SerializePretty(const FJsonValue& Value)
{
	FWriter Writer{true, {}};
	Writer.Write(Value, 0);
	return Writer.Out;
}
