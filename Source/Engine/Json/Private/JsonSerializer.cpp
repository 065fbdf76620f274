#include "Json/JsonSerializer.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <map>

namespace
{
// Deeper documents are refused: nothing the game reads nests this far, and the limit keeps a
// hostile text from exhausting the stack when the tree is released.
constexpr size_t MaxDepth = 512;

// The nodes of one document come from blocks that are let go together, when the last node
// still held (by anyone) goes: a parse makes thousands of small nodes, and allocating and freeing
// each on its own was most of the cost of reading.
class FJsonArena
{
public:
	void AddRef() { Refs.fetch_add(1, std::memory_order_relaxed); }
	void Release()
	{
		if (Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
		{
			delete this;
		}
	}
	void* Allocate(size_t Size, size_t Align)
	{
		size_t Offset = (Used + Align - 1) & ~(Align - 1);
		if (Blocks.empty() || Offset + Size > BlockSize)
		{
			BlockSize = std::max(std::min(BlockSize * 2, MaxBlockSize), Size + Align);
			Blocks.emplace_back(new std::byte[BlockSize]);
			Offset = (reinterpret_cast<uintptr_t>(Blocks.back().get()) % Align) == 0 ? 0 : Align;
		}
		Used = Offset + Size;
		return Blocks.back().get() + Offset;
	}

private:
	// Below the size that the C library maps from the system afresh each time.
	static constexpr size_t MaxBlockSize = 64 * 1024;
	std::atomic<int64> Refs{0};
	std::vector<std::unique_ptr<std::byte[]>> Blocks;
	size_t BlockSize = 2048;
	size_t Used = 0;
};

template <typename T>
class TJsonArenaAllocator
{
public:
	using value_type = T;
	explicit TJsonArenaAllocator(FJsonArena* InArena) : Arena(InArena) { Arena->AddRef(); }
	TJsonArenaAllocator(const TJsonArenaAllocator& Other) : Arena(Other.Arena) { Arena->AddRef(); }
	template <typename U>
	TJsonArenaAllocator(const TJsonArenaAllocator<U>& Other) : Arena(Other.GetArena())
	{
		Arena->AddRef();
	}
	TJsonArenaAllocator& operator=(const TJsonArenaAllocator&) = delete;
	~TJsonArenaAllocator() { Arena->Release(); }
	T* allocate(size_t Count) { return static_cast<T*>(Arena->Allocate(Count * sizeof(T), alignof(T))); }
	void deallocate(T*, size_t) {}
	FJsonArena* GetArena() const { return Arena; }
	template <typename U>
	bool operator==(const TJsonArenaAllocator<U>& Other) const
	{
		return Arena == Other.GetArena();
	}

private:
	FJsonArena* Arena;
};

// Builds the object model from the reader's events. Numbers always arrive as their tokens. The
// members of an open object (and the elements of an open array) gather on a stack and move into
// their container at its end, in one piece.
class FModelBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FModelBuilder>
{
public:
	explicit FModelBuilder(bool bInKeepTokens) : Allocator(new FJsonArena()), bKeepTokens(bInKeepTokens) {}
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
				std::vector<FJsonObject::FMember>(std::make_move_iterator(Members.begin() + std::ptrdiff_t(Top.First)),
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

	// Holds the arena for the parse; each node's own copy holds it afterwards.
	TJsonArenaAllocator<std::byte> Allocator;
	bool bKeepTokens;
	size_t NumberOrdinal = 0;
	std::string PendingKey;
	std::vector<FFrame> Stack;
	std::vector<FJsonObject::FMember> Members;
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
