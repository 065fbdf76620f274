#pragma once

#include "Core/CoreTypes.h"
#include "Core/Str.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum class EJson : uint8
{
	None,
	Null,
	String,
	Number,
	Boolean,
	Array,
	Object
};

const char* ToString(EJson Type);

class FJsonObject;
class FJsonValue;
class FJsonArena;

// The reader's node storage: a count is taken for each list placed in it, given back when the list
// lets its storage go.
void* JsonArenaAllocate(FJsonArena* Arena, size_t Size, size_t Align);
void JsonArenaRelease(FJsonArena* Arena);

// The allocator of the model's lists. Lists made in code use the heap. The reader places a
// document's lists in that document's node storage; such a list moves to the heap before it is
// first changed, so the storage is only ever filled by the reader. Copies always use the heap.
template <typename T>
class TJsonAllocator
{
public:
	using value_type = T;
	using propagate_on_container_move_assignment = std::true_type;
	using propagate_on_container_swap = std::true_type;
	using propagate_on_container_copy_assignment = std::false_type;
	using is_always_equal = std::false_type;

	TJsonAllocator() noexcept = default;
	explicit TJsonAllocator(FJsonArena* InArena) noexcept : Arena(InArena) {}
	template <typename U>
	TJsonAllocator(const TJsonAllocator<U>& Other) noexcept : Arena(Other.GetArena())
	{
	}
	TJsonAllocator select_on_container_copy_construction() const noexcept { return TJsonAllocator(); }

	T* allocate(size_t Count)
	{
		if (Arena == nullptr)
		{
			return std::allocator<T>().allocate(Count);
		}
		return static_cast<T*>(JsonArenaAllocate(Arena, Count * sizeof(T), alignof(T)));
	}
	void deallocate(T* Pointer, size_t Count) noexcept
	{
		if (Arena == nullptr)
		{
			std::allocator<T>().deallocate(Pointer, Count);
		}
		else
		{
			JsonArenaRelease(Arena);
		}
	}

	FJsonArena* GetArena() const noexcept { return Arena; }
	template <typename U>
	bool operator==(const TJsonAllocator<U>& Other) const noexcept
	{
		return Arena == Other.GetArena();
	}

private:
	FJsonArena* Arena = nullptr;
};

using FJsonValueArray = std::vector<std::shared_ptr<FJsonValue>, TJsonAllocator<std::shared_ptr<FJsonValue>>>;

// Moves a list the reader placed in node storage to the heap (before it is changed).
template <typename T>
void DetachJsonList(std::vector<T, TJsonAllocator<T>>& List)
{
	if (List.get_allocator().GetArena() != nullptr)
	{
		std::vector<T, TJsonAllocator<T>> Own;
		Own.reserve(List.size());
		for (T& Item : List)
		{
			Own.push_back(std::move(Item));
		}
		List = std::move(Own);
	}
}

// One JSON value. The accessors follow the engine's conversions: a number or a boolean reads as
// text, a text holding a decimal number reads as a number, a boolean never reads as a number.
// Integer reads round half away from zero and refuse values outside the target range. A number
// read from text keeps its token, so 64-bit integers come back exactly.
class FJsonValue
{
public:
	virtual ~FJsonValue() = default;

	EJson Type = EJson::None;

	virtual bool TryGetString(std::string& Out) const;
	virtual bool TryGetNumber(double& Out) const;
	virtual bool TryGetNumber(int32& Out) const;
	virtual bool TryGetNumber(int64& Out) const;
	virtual bool TryGetNumber(uint32& Out) const;
	virtual bool TryGetNumber(uint64& Out) const;
	virtual bool TryGetBool(bool& Out) const;
	virtual bool TryGetArray(const FJsonValueArray*& Out) const;
	virtual bool TryGetObject(const std::shared_ptr<FJsonObject>*& Out) const;

	// These log an error and return an empty value on a type mismatch, as the engine does.
	std::string AsString() const;
	double AsNumber() const;
	bool AsBool() const;
	const FJsonValueArray& AsArray() const;
	std::shared_ptr<FJsonObject> AsObject() const;

	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

protected:
	explicit FJsonValue(EJson InType) : Type(InType) {}
	void ErrorMessage(const char* InType) const;
};

class FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull() : FJsonValue(EJson::Null) {}
};

class FJsonValueString : public FJsonValue
{
public:
	explicit FJsonValueString(std::string InValue) : FJsonValue(EJson::String), Value(std::move(InValue)) {}
	bool TryGetString(std::string& Out) const override;
	bool TryGetNumber(double& Out) const override;
	bool TryGetNumber(int32& Out) const override;
	bool TryGetNumber(int64& Out) const override;
	bool TryGetNumber(uint32& Out) const override;
	bool TryGetNumber(uint64& Out) const override;
	bool TryGetBool(bool& Out) const override;
	const std::string& GetValue() const { return Value; }

private:
	friend class FJsonReaderAccess;
	struct FInPlace
	{
	};
	FJsonValueString(std::string_view InValue, FInPlace) : FJsonValue(EJson::String), Value(InValue) {}
	std::string Value;
};

// A number. It may hold NaN or infinity (set in the model, or read from a token such as 1e999)
// so that readers can refuse it. When it came from text (or was made from a token), the token
// holds that text; integer reads then parse the token exactly, and the writer writes it back as is.
class FJsonValueNumber : public FJsonValue
{
public:
	explicit FJsonValueNumber(double InValue) : FJsonValue(EJson::Number), Value(InValue) {}
	// A number with the JSON number token it was read from.
	FJsonValueNumber(double InValue, std::string_view InToken);
	FJsonValueNumber(const FJsonValueNumber& Other);
	FJsonValueNumber& operator=(const FJsonValueNumber& Other);
	~FJsonValueNumber() override;
	// From a JSON number token; the value is the token's nearest double. Text that is not a
	// JSON number gives the number 0 without a token.
	static std::shared_ptr<FJsonValueNumber> FromToken(std::string_view Token);

	bool TryGetString(std::string& Out) const override;
	bool TryGetNumber(double& Out) const override;
	bool TryGetNumber(int32& Out) const override;
	bool TryGetNumber(int64& Out) const override;
	bool TryGetNumber(uint32& Out) const override;
	bool TryGetNumber(uint64& Out) const override;
	bool TryGetBool(bool& Out) const override;

	double GetValue() const { return Value; }
	std::string_view GetToken() const
	{
		if (TokenSize <= sizeof(TokenBytes))
		{
			return {TokenBytes, TokenSize};
		}
		const char* Text = nullptr;
		std::memcpy(&Text, TokenBytes, sizeof(Text));
		return {Text, TokenSize};
	}
	bool HasToken() const { return TokenSize != 0; }

private:
	friend class FJsonReaderAccess;
	// A token that lives as long as this number does (in its document's storage): not copied.
	struct FBorrowedToken
	{
	};
	FJsonValueNumber(double InValue, std::string_view InToken, FBorrowedToken)
		: FJsonValue(EJson::Number)
		, TokenSize(uint32(InToken.size()))
		, Value(InValue)
	{
		const char* Text = InToken.data();
		if (TokenSize <= sizeof(TokenBytes))
		{
			for (uint32 Index = 0; Index < TokenSize; ++Index)
			{
				TokenBytes[Index] = Text[Index];
			}
		}
		else
		{
			std::memcpy(TokenBytes, &Text, sizeof(Text));
		}
	}
	void SetToken(std::string_view InToken);
	void FreeToken();

	// Numbers are the most common value in a document, so they are kept small: a short token sits
	// in place of the pointer to a long one.
	bool bOwnsToken = false;
	uint32 TokenSize = 0;
	double Value = 0.0;
	// The token itself when it fits, else the address of its text.
	alignas(const char*) char TokenBytes[sizeof(const char*)] = {};
};

class FJsonValueBoolean : public FJsonValue
{
public:
	explicit FJsonValueBoolean(bool InValue) : FJsonValue(EJson::Boolean), Value(InValue) {}
	bool TryGetString(std::string& Out) const override;
	bool TryGetBool(bool& Out) const override;
	bool GetValue() const { return Value; }

private:
	bool Value;
};

class FJsonValueArrayValue : public FJsonValue
{
public:
	explicit FJsonValueArrayValue(FJsonValueArray InValue) : FJsonValue(EJson::Array), Value(std::move(InValue)) {}
	bool TryGetArray(const FJsonValueArray*& Out) const override;
	FJsonValueArray& GetMutable()
	{
		DetachJsonList(Value);
		return Value;
	}

private:
	FJsonValueArray Value;
};

class FJsonValueObject : public FJsonValue
{
public:
	explicit FJsonValueObject(std::shared_ptr<FJsonObject> InValue)
		: FJsonValue(EJson::Object)
		, Value(std::move(InValue))
	{
	}
	bool TryGetObject(const std::shared_ptr<FJsonObject>*& Out) const override;

private:
	std::shared_ptr<FJsonObject> Value;
};

// A JSON object. Members keep document (insertion) order; names are looked up without regard to
// ASCII case; setting a name that exists replaces its value and keeps its place, so a repeated
// name in a document keeps the first place and the last value.
class FJsonObject
{
public:
	using FMember = std::pair<std::string, std::shared_ptr<FJsonValue>>;
	using FMemberList = std::vector<FMember, TJsonAllocator<FMember>>;

	FJsonObject() = default;
	FJsonObject(const FJsonObject&) = default;
	FJsonObject(FJsonObject&&) = default;
	FJsonObject& operator=(const FJsonObject&) = default;
	FJsonObject& operator=(FJsonObject&&) = default;
	~FJsonObject();

	const FMemberList& GetValues() const { return Values; }
	int32 Num() const { return int32(Values.size()); }

	std::shared_ptr<FJsonValue> TryGetField(std::string_view Name) const;
	bool HasField(std::string_view Name) const;
	bool HasTypedField(std::string_view Name, EJson Type) const;
	void SetField(std::string_view Name, std::shared_ptr<FJsonValue> Value);
	// SetField for each member in order (the reader hands over a whole object at once).
	void SetFields(FMemberList Members);
	void RemoveField(std::string_view Name);

	// Each TryGet returns false, leaving the output untouched, when the member is absent or does
	// not convert.
	bool TryGetStringField(std::string_view Name, std::string& Out) const;
	bool TryGetNumberField(std::string_view Name, double& Out) const;
	bool TryGetNumberField(std::string_view Name, float& Out) const;
	bool TryGetNumberField(std::string_view Name, int32& Out) const;
	bool TryGetNumberField(std::string_view Name, int64& Out) const;
	bool TryGetNumberField(std::string_view Name, uint32& Out) const;
	bool TryGetNumberField(std::string_view Name, uint64& Out) const;
	bool TryGetBoolField(std::string_view Name, bool& Out) const;
	bool TryGetArrayField(std::string_view Name, const FJsonValueArray*& Out) const;
	bool TryGetObjectField(std::string_view Name, const std::shared_ptr<FJsonObject>*& Out) const;

	// These give an empty value when the member is absent or of another type.
	std::string GetStringField(std::string_view Name) const;
	double GetNumberField(std::string_view Name) const;
	int32 GetIntegerField(std::string_view Name) const;
	bool GetBoolField(std::string_view Name) const;
	const FJsonValueArray& GetArrayField(std::string_view Name) const;
	std::shared_ptr<FJsonObject> GetObjectField(std::string_view Name) const;

	void SetStringField(std::string_view Name, std::string_view Value);
	void SetNumberField(std::string_view Name, double Value);
	// Writes the exact decimal token (for 64-bit identifiers and money).
	void SetNumberTokenField(std::string_view Name, std::string_view Token);
	void SetBoolField(std::string_view Name, bool Value);
	void SetArrayField(std::string_view Name, FJsonValueArray Value);
	void SetObjectField(std::string_view Name, std::shared_ptr<FJsonObject> Value);

private:
	friend class FJsonReaderAccess;
	// Objects up to this size find names by a scan and build no index.
	static constexpr size_t IndexedObjectSize = 16;
	int32 FindIndex(std::string_view Name) const;
	// Builds the index over Values; false (and no index) when two names are the same.
	bool BuildIndex() const;
	void InsertIntoIndex(int32 Index) const;
	FMemberList Values;
	// Large objects (catalogs keyed by id) also index their names, so building and reading them
	// stays linear; rebuilt on demand after a removal. Open addressing over a power-of-two table
	// of member index + 1 (0 is a free place), at most half full.
	mutable std::vector<int32> NameIndex;
	mutable bool bIndexValid = false;
};

inline std::shared_ptr<FJsonValue> MakeJsonString(std::string_view Value)
{
	return std::make_shared<FJsonValueString>(std::string(Value));
}
inline std::shared_ptr<FJsonValue> MakeJsonNumber(double Value)
{
	return std::make_shared<FJsonValueNumber>(Value);
}
inline std::shared_ptr<FJsonValue> MakeJsonBool(bool Value)
{
	return std::make_shared<FJsonValueBoolean>(Value);
}
inline std::shared_ptr<FJsonValue> MakeJsonNull()
{
	return std::make_shared<FJsonValueNull>();
}
inline std::shared_ptr<FJsonValue> MakeJsonArray(FJsonValueArray Value)
{
	return std::make_shared<FJsonValueArrayValue>(std::move(Value));
}
inline std::shared_ptr<FJsonValue> MakeJsonObject(std::shared_ptr<FJsonObject> Value)
{
	return std::make_shared<FJsonValueObject>(std::move(Value));
}
