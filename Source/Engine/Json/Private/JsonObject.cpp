/*
 * Holds the behaviour of a JSON tree: nodes that convert their content to the type a caller asks
 * for, and objects that keep named members in insertion order. Node conversions report failure by
 * returning false; the As getters build on them, log a mismatch and return an empty or zero result
 * instead. An object's field getters and setters all go through one name look-up, which scans
 * small objects and uses a hash index for larger ones. That index is derived from the member list,
 * so whatever changes the list must update or drop it.
 */
#include "Json/JsonObject.h"

#include "Core/Log.h"
#include "Core/Str.h"

#include <cmath>
#include <cstring>
#include <limits>

DEFINE_LOG_CATEGORY(LogJson, Log);

const char* ToString(EJson Type)
{
	switch (Type)
	{
		case EJson::None:
			return "None";
		case EJson::Null:
			return "Null";
		case EJson::String:
			return "String";
		case EJson::Number:
			return "Number";
		case EJson::Boolean:
			return "Boolean";
		case EJson::Array:
			return "Array";
		case EJson::Object:
			return "Object";
	}
	// Reached only by a value outside the enumeration, since each case above returns.
	return "None";
}

namespace
{
// Handed out by reference from AsArray and GetArrayField when there is no array, so it must
// outlive their callers and stay empty.
const FJsonValueArray EmptyArray;

// The engine's integer conversion of a double: in range, rounded half away from zero.
template <typename T>
bool DoubleToInteger(double Value, T& Out)
{
	// Must come first: NaN compares false with everything, so it would pass the range tests below
	// and reach an undefined cast.
	if (!std::isfinite(Value))
	{
		return false;
	}
	// 2.5 gives 3 and -2.5 gives -3. For unsigned types -0.4 still becomes zero and is taken,
	// while -0.5 becomes -1 and is refused.
	const double Rounded = Value >= 0.0 ? std::floor(Value + 0.5) : std::ceil(Value - 0.5);
	if (Rounded < double(std::numeric_limits<T>::min()) || Rounded > double(std::numeric_limits<T>::max()))
	{
		return false;
	}
	// The largest int64 and uint64 do not fit a double exactly; refuse what rounds up past them.
	if constexpr (sizeof(T) == 8)
	{
		// The test above lets these through, because double(max) itself rounds up to 2^63 or 2^64.
		// Casting either value to its type would be undefined.
		if (Rounded >= 18446744073709551616.0 || (std::is_signed_v<T> && Rounded >= 9223372036854775808.0))
		{
			return false;
		}
	}
	Out = T(Rounded);
	return true;
}

// An integer token parses exactly; any other number text goes through its double.
template <typename T>
bool TextToInteger(std::string_view Text, T& Out)
{
	int64 Whole = 0;
	// Tried before the double because a double cannot hold every 64-bit integer: 9007199254740993
	// would come back as 9007199254740992.
	if (Str::TryParseInt64(Text, Whole))
	{
		if constexpr (std::is_same_v<T, uint64>)
		{
			if (Whole < 0)
			{
				return false;
			}
			Out = uint64(Whole);
			return true;
		}
		else
		{
			if (Whole < int64(std::numeric_limits<T>::min()) || Whole > int64(std::numeric_limits<T>::max()))
			{
				return false;
			}
			Out = T(Whole);
			return true;
		}
	}
	if constexpr (std::is_same_v<T, uint64>)
	{
		// Beyond int64: digits only.
		if (!Text.empty() && Text.find_first_not_of("0123456789") == std::string_view::npos)
		{
			uint64 Value = 0;
			for (const char C : Text)
			{
				const uint64 Digit = uint64(C - '0');
				// Tests before multiplying, so Value never wraps. With 1844674407370955161 read so
				// far, a final 5 is taken and gives the largest uint64; a final 6 is refused.
				if (Value > (std::numeric_limits<uint64>::max() - Digit) / 10)
				{
					return false;
				}
				Value = Value * 10 + Digit;
			}
			Out = Value;
			return true;
		}
	}
	double Value = 0.0;
	if (!Str::TryParseDouble(Text, Value))
	{
		return false;
	}
	return DoubleToInteger(Value, Out);
}
} // namespace

// The base conversions all refuse and leave the output as it was. A node type overrides those it
// supports, so the callers' preset defaults survive a refusal.
bool FJsonValue::TryGetString(std::string&) const
{
	return false;
}
bool FJsonValue::TryGetNumber(double&) const
{
	return false;
}
bool FJsonValue::TryGetNumber(int32&) const
{
	return false;
}
bool FJsonValue::TryGetNumber(int64&) const
{
	return false;
}
bool FJsonValue::TryGetNumber(uint32&) const
{
	return false;
}
bool FJsonValue::TryGetNumber(uint64&) const
{
	return false;
}
bool FJsonValue::TryGetBool(bool&) const
{
	return false;
}
bool FJsonValue::TryGetArray(const FJsonValueArray*&) const
{
	return false;
}
bool FJsonValue::TryGetObject(const std::shared_ptr<FJsonObject>*&) const
{
	return false;
}

// Only logs; the As getter that called it still returns its fallback, so a wrong type does not
// stop the caller.
void FJsonValue::ErrorMessage(const char* InType) const
{
	UE_LOG(LogJson, Error, "Json Value of type '%s' used as a '%s'.", ToString(Type), InType);
}

std::string FJsonValue::AsString() const
{
	std::string Out;
	if (!TryGetString(Out))
	{
		ErrorMessage("String");
	}
	return Out;
}

double FJsonValue::AsNumber() const
{
	double Out = 0.0;
	if (!TryGetNumber(Out))
	{
		ErrorMessage("Number");
		return 0.0;
	}
	return Out;
}

bool FJsonValue::AsBool() const
{
	bool Out = false;
	if (!TryGetBool(Out))
	{
		ErrorMessage("Boolean");
		return false;
	}
	return Out;
}

// Returns a reference into this node, or to the shared empty list on a mismatch. The former is
// good only while the node lives and its list is not replaced.
const FJsonValueArray& FJsonValue::AsArray() const
{
	const FJsonValueArray* Out = nullptr;
	if (!TryGetArray(Out))
	{
		ErrorMessage("Array");
		return EmptyArray;
	}
	return *Out;
}

// On a mismatch the caller gets a new, unattached object: it can be read without a null test, but
// members set on it never reach this tree.
std::shared_ptr<FJsonObject> FJsonValue::AsObject() const
{
	const std::shared_ptr<FJsonObject>* Out = nullptr;
	if (!TryGetObject(Out))
	{
		ErrorMessage("Object");
		return std::make_shared<FJsonObject>();
	}
	return *Out;
}

bool FJsonValueString::TryGetString(std::string& Out) const
{
	Out = Value;
	return true;
}

bool FJsonValueString::TryGetNumber(double& Out) const
{
	// Tested first because the double returned by Atod is taken as it is, with no second result to
	// tell a failure from a real zero.
	if (!Str::IsNumeric(Value))
	{
		return false;
	}
	Out = Str::Atod(Value);
	return true;
}

// The integer forms need numeric text that also fits the type: "3000000000" is refused here but
// read by the int64 and uint32 forms.
bool FJsonValueString::TryGetNumber(int32& Out) const
{
	return Str::IsNumeric(Value) && TextToInteger(Value, Out);
}

bool FJsonValueString::TryGetNumber(int64& Out) const
{
	return Str::IsNumeric(Value) && TextToInteger(Value, Out);
}

bool FJsonValueString::TryGetNumber(uint32& Out) const
{
	return Str::IsNumeric(Value) && TextToInteger(Value, Out);
}

bool FJsonValueString::TryGetNumber(uint64& Out) const
{
	return Str::IsNumeric(Value) && TextToInteger(Value, Out);
}

// Words are tried before integers, so "off" and "0" give false, "on" and "2" give true. Other text
// is refused and Out keeps its value.
bool FJsonValueString::TryGetBool(bool& Out) const
{
	if (Str::Equals(Value, "true") || Str::Equals(Value, "yes") || Str::Equals(Value, "on"))
	{
		Out = true;
		return true;
	}
	if (Str::Equals(Value, "false") || Str::Equals(Value, "no") || Str::Equals(Value, "off"))
	{
		Out = false;
		return true;
	}
	int64 Number = 0;
	if (Str::TryParseInt64(Value, Number))
	{
		Out = Number != 0;
		return true;
	}
	return false;
}

namespace
{
// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumberToken(std::string_view Token)
{
	size_t Index = 0;
	// Steps over a run of digits and tells whether there was at least one, which is what refuses
	// "-", "1." and "1e".
	auto Digits = [&]()
	{
		const size_t Start = Index;
		while (Index < Token.size() && Str::IsDigit(Token[Index]))
		{
			++Index;
		}
		return Index > Start;
	};
	if (Index < Token.size() && Token[Index] == '-')
	{
		++Index;
	}
	// A leading zero ends the integer part at once. In "012" the index stops at 1, no later part
	// matches, and the final length test refuses the token.
	if (Index < Token.size() && Token[Index] == '0')
	{
		++Index;
	}
	else if (!Digits())
	{
		return false;
	}
	if (Index < Token.size() && Token[Index] == '.')
	{
		++Index;
		if (!Digits())
		{
			return false;
		}
	}
	if (Index < Token.size() && (Token[Index] == 'e' || Token[Index] == 'E'))
	{
		++Index;
		if (Index < Token.size() && (Token[Index] == '+' || Token[Index] == '-'))
		{
			++Index;
		}
		if (!Digits())
		{
			return false;
		}
	}
	return Index == Token.size();
}
} // namespace

FJsonValueNumber::FJsonValueNumber(double InValue, std::string_view InToken) : FJsonValue(EJson::Number), Value(InValue)
{
	SetToken(InToken);
}

// The token needs a copy of its own: copying the members as they are would leave two numbers
// holding, and later deleting, the same heap text.
FJsonValueNumber::FJsonValueNumber(const FJsonValueNumber& Other) : FJsonValue(Other), Value(Other.Value)
{
	SetToken(Other.GetToken());
}

FJsonValueNumber& FJsonValueNumber::operator=(const FJsonValueNumber& Other)
{
	if (this != &Other)
	{
		// Keeps the text apart from both objects while this number's old token is released and its
		// storage filled again.
		const std::string Copy(Other.GetToken());
		FreeToken();
		Type = Other.Type;
		Value = Other.Value;
		SetToken(Copy);
	}
	return *this;
}

FJsonValueNumber::~FJsonValueNumber()
{
	FreeToken();
}

// Expects no owned token to be present, since it overwrites TokenBytes without freeing.
// Constructors start that way; assignment calls FreeToken first. Short tokens lie in TokenBytes
// itself, longer ones on the heap with only their address there.
void FJsonValueNumber::SetToken(std::string_view InToken)
{
	TokenSize = uint32(InToken.size());
	if (TokenSize <= sizeof(TokenBytes))
	{
		std::memcpy(TokenBytes, InToken.data(), InToken.size());
		return;
	}
	char* Copy = new char[InToken.size()];
	std::memcpy(Copy, InToken.data(), InToken.size());
	const char* Text = Copy;
	// The address is stored as plain bytes and FreeToken reads it back the same way, so the byte
	// buffer is never accessed as a pointer object.
	std::memcpy(TokenBytes, &Text, sizeof(Text));
	bOwnsToken = true;
}

void FJsonValueNumber::FreeToken()
{
	// Set only for text SetToken put on the heap. Text stored in place has nothing to delete.
	if (bOwnsToken)
	{
		const char* Text = nullptr;
		std::memcpy(&Text, TokenBytes, sizeof(Text));
		delete[] Text;
		bOwnsToken = false;
	}
	// Leaves an empty token, so that a following SetToken starts from a known state.
	TokenSize = 0;
	std::memset(TokenBytes, 0, sizeof(TokenBytes));
}

// Never returns null. Text outside the JSON grammar, such as "007" or "abc", becomes a plain 0
// without a token; this matters because the writer puts tokens into its output unchanged. A valid
// "1.10" keeps both the value 1.1 and its exact spelling.
std::shared_ptr<FJsonValueNumber> FJsonValueNumber::FromToken(std::string_view Token)
{
	if (!IsJsonNumberToken(Token))
	{
		return std::make_shared<FJsonValueNumber>(0.0);
	}
	double Value = 0.0;
	Str::TryParseDouble(Token, Value);
	return std::make_shared<FJsonValueNumber>(Value, Token);
}

bool FJsonValueNumber::TryGetString(std::string& Out) const
{
	// The token wins over the double, so "1.10" reads back as "1.10" and long identifiers lose no
	// digits.
	if (HasToken())
	{
		Out.assign(GetToken());
	}
	else
	{
		Out = Str::SanitizeFloat(Value, 0);
	}
	return true;
}

bool FJsonValueNumber::TryGetNumber(double& Out) const
{
	Out = Value;
	return true;
}

bool FJsonValueNumber::TryGetNumber(int32& Out) const
{
	// Reading from the token avoids the rounding already done in Value; without one, the double is
	// all there is. Both ways refuse what is out of range.
	return HasToken() ? TextToInteger(GetToken(), Out) : DoubleToInteger(Value, Out);
}

bool FJsonValueNumber::TryGetNumber(int64& Out) const
{
	return HasToken() ? TextToInteger(GetToken(), Out) : DoubleToInteger(Value, Out);
}

bool FJsonValueNumber::TryGetNumber(uint32& Out) const
{
	return HasToken() ? TextToInteger(GetToken(), Out) : DoubleToInteger(Value, Out);
}

bool FJsonValueNumber::TryGetNumber(uint64& Out) const
{
	return HasToken() ? TextToInteger(GetToken(), Out) : DoubleToInteger(Value, Out);
}

bool FJsonValueNumber::TryGetBool(bool& Out) const
{
	// Any value other than zero counts as true, NaN included, as it compares unequal to zero.
	Out = Value != 0.0;
	return true;
}

bool FJsonValueBoolean::TryGetString(std::string& Out) const
{
	Out = Value ? "true" : "false";
	return true;
}

bool FJsonValueBoolean::TryGetBool(bool& Out) const
{
	Out = Value;
	return true;
}

// Lends the node's own list without copying; the pointer must not be kept longer than the node.
bool FJsonValueArrayValue::TryGetArray(const FJsonValueArray*& Out) const
{
	Out = &Value;
	return true;
}

bool FJsonValueObject::TryGetObject(const std::shared_ptr<FJsonObject>*& Out) const
{
	// A node may hold no object at all. Refusing here spares callers a null test after success,
	// and lets the writer put null for it.
	if (!Value)
	{
		return false;
	}
	Out = &Value;
	return true;
}

FJsonObject::~FJsonObject()
{
	// A read tree is let go one container after another, and each step waits on memory: the
	// member list is asked for a window ahead, and what the members hold a few places ahead, so
	// those waits overlap instead of coming one after another.
	constexpr size_t Window = 16;
	constexpr size_t ValueAhead = 3;
	const size_t Count = Values.size();
	const char* const ListBegin = reinterpret_cast<const char*>(Values.data());
	const char* const ListEnd = ListBegin + Count * sizeof(FMember);
	const char* Asked = ListBegin;
	// Asks for the first 16 members' share of the list, one cache line at a time. The main loop
	// then asks for one more member per turn, which keeps the requests about 16 ahead.
	for (; Asked < ListEnd && Asked < ListBegin + Window * sizeof(FMember); Asked += 64)
	{
		__builtin_prefetch(Asked);
	}
	for (size_t Index = 0; Index < Count; ++Index)
	{
		if (Asked < ListEnd)
		{
			__builtin_prefetch(Asked);
			Asked += sizeof(FMember);
		}
		// The bound keeps the look-ahead inside the list: with five members only turns 0 and 1
		// look ahead, at members 3 and 4.
		if (Index + ValueAhead < Count)
		{
			if (const FJsonValue* Ahead = Values[Index + ValueAhead].second.get())
			{
				__builtin_prefetch(Ahead);
			}
		}
		// Released here, in the order the requests were made. The list's own destructor then finds
		// only null pointers. A nested object runs this same destructor from within the reset.
		Values[Index].second.reset();
	}
}

// Returns the member's position or INDEX_NONE. Though const, it may build the index, so the first
// look-up in a large object after a change can write to it.
int32 FJsonObject::FindIndex(std::string_view Name) const
{
	if (Values.size() <= IndexedObjectSize)
	{
		for (size_t Index = 0; Index < Values.size(); ++Index)
		{
			if (Str::Equals(Values[Index].first, Name))
			{
				return int32(Index);
			}
		}
		return INDEX_NONE;
	}
	if (!bIndexValid && !BuildIndex())
	{
		// Never so: the members' names are distinct.
		for (size_t Index = 0; Index < Values.size(); ++Index)
		{
			if (Str::Equals(Values[Index].first, Name))
			{
				return int32(Index);
			}
		}
		return INDEX_NONE;
	}
	// The table size is a power of two, so the mask does the work of a remainder: in a table of
	// 64, hash 130 starts at place 2, and place 63 is followed by 0.
	const size_t Mask = NameIndex.size() - 1;
	for (size_t Place = Str::FCaseInsensitiveHash()(Name) & Mask;; Place = (Place + 1) & Mask)
	{
		const int32 Entry = NameIndex[Place];
		// A free place proves the name absent, since inserting it would have used this place or an
		// earlier one. The table is at most half full, so the loop always meets one. Entries are
		// positions plus one, leaving 0 to mean free.
		if (Entry == 0)
		{
			return INDEX_NONE;
		}
		if (Str::Equals(Values[size_t(Entry - 1)].first, Name))
		{
			return Entry - 1;
		}
	}
}

// Makes the index from the whole list and returns false if two names are equal, which SetFields
// uses as its test for duplicates.
bool FJsonObject::BuildIndex() const
{
	size_t Size = 64;
	// At least two places per member: 40 members need 80, so the size goes from 64 to 128.
	while (Size < Values.size() * 2)
	{
		Size *= 2;
	}
	NameIndex.assign(Size, 0);
	const size_t Mask = Size - 1;
	for (size_t Index = 0; Index < Values.size(); ++Index)
	{
		const std::string& Name = Values[Index].first;
		size_t Place = Str::FCaseInsensitiveHash()(Name) & Mask;
		for (; NameIndex[Place] != 0; Place = (Place + 1) & Mask)
		{
			if (Str::Equals(Values[size_t(NameIndex[Place] - 1)].first, Name))
			{
				// A half-built table would miss the later members, so none of it is kept.
				NameIndex.clear();
				bIndexValid = false;
				return false;
			}
		}
		NameIndex[Place] = int32(Index) + 1;
	}
	bIndexValid = true;
	return true;
}

// Call only with a valid index, after the member is in Values and its name is known to be new; it
// compares no names and just takes the first free place.
void FJsonObject::InsertIntoIndex(int32 Index) const
{
	// In a table of 64 the 32nd member still fits, as 64 is not above 64. The 33rd asks for 66 and
	// drops the index.
	if (size_t(Index + 1) * 2 > NameIndex.size())
	{
		// Grown past half full: built again, larger, at the next look-up.
		bIndexValid = false;
		NameIndex.clear();
		return;
	}
	const size_t Mask = NameIndex.size() - 1;
	size_t Place = Str::FCaseInsensitiveHash()(Values[size_t(Index)].first) & Mask;
	while (NameIndex[Place] != 0)
	{
		Place = (Place + 1) & Mask;
	}
	NameIndex[Place] = Index + 1;
}

// Takes a whole member list at once. Distinct names in an empty object are moved in without
// further work; otherwise each member goes through SetField, so a repeated name keeps its first
// place and takes its last value: a=1, b=2, a=3 ends as a=3, b=2.
void FJsonObject::SetFields(FMemberList Members)
{
	if (Values.empty())
	{
		// Names are almost always distinct: take the members as they are when they are.
		bool bDistinct = true;
		if (Members.size() <= IndexedObjectSize)
		{
			for (size_t Index = 1; Index < Members.size() && bDistinct; ++Index)
			{
				for (size_t Before = 0; Before < Index; ++Before)
				{
					const std::string& A = Members[Before].first;
					const std::string& B = Members[Index].first;
					// Comparing lengths first is cheap and settles most pairs without looking at
					// the letters.
					if (A.size() == B.size() && Str::Equals(A, B))
					{
						bDistinct = false;
						break;
					}
				}
			}
			if (bDistinct)
			{
				Values = std::move(Members);
				bIndexValid = false;
				NameIndex.clear();
				return;
			}
		}
		else
		{
			// Moved in before the test because BuildIndex reads Values. When it succeeds, the test
			// has also left the index ready for look-ups.
			Values = std::move(Members);
			if (BuildIndex())
			{
				return;
			}
			// A duplicate was found: the list is taken back and the object emptied, so that
			// SetField below starts from nothing.
			Members = std::move(Values);
			Values.clear();
		}
	}
	for (FMember& Member : Members)
	{
		SetField(Member.first, std::move(Member.second));
	}
}

// Null means the name is absent, or that its member holds a null pointer; callers here test the
// pointer for both.
std::shared_ptr<FJsonValue> FJsonObject::TryGetField(std::string_view Name) const
{
	const int32 Index = FindIndex(Name);
	return Index == INDEX_NONE ? nullptr : Values[size_t(Index)].second;
}

bool FJsonObject::HasField(std::string_view Name) const
{
	return FindIndex(Name) != INDEX_NONE;
}

// Compares the stored type without converting: a string "5" is not a Number here, though
// TryGetNumberField may read it as one.
bool FJsonObject::HasTypedField(std::string_view Name, EJson Type) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->Type == Type;
}

// A new name goes to the end. A known one keeps its place and its first spelling, and only its
// value changes, so the index stays right.
void FJsonObject::SetField(std::string_view Name, std::shared_ptr<FJsonValue> Value)
{
	const int32 Index = FindIndex(Name);
	if (Index == INDEX_NONE)
	{
		DetachJsonList(Values);
		Values.emplace_back(std::string(Name), std::move(Value));
		// Without a valid index there is nothing to extend; FindIndex builds one when it is
		// needed.
		if (bIndexValid)
		{
			InsertIntoIndex(int32(Values.size()) - 1);
		}
	}
	else
	{
		Values[size_t(Index)].second = std::move(Value);
	}
}

void FJsonObject::RemoveField(std::string_view Name)
{
	const int32 Index = FindIndex(Name);
	if (Index != INDEX_NONE)
	{
		Values.erase(Values.begin() + Index);
		// Erasing moves every later member down one place, which makes their stored positions
		// wrong, so the whole index goes.
		bIndexValid = false;
		NameIndex.clear();
	}
}

bool FJsonObject::TryGetStringField(std::string_view Name, std::string& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetString(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, double& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, float& Out) const
{
	// Goes through a local double so that Out is written only on success.
	double Value = 0.0;
	if (!TryGetNumberField(Name, Value))
	{
		return false;
	}
	Out = float(Value);
	return true;
}

bool FJsonObject::TryGetNumberField(std::string_view Name, int32& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, int64& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, uint32& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetNumberField(std::string_view Name, uint64& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetNumber(Out);
}

bool FJsonObject::TryGetBoolField(std::string_view Name, bool& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetBool(Out);
}

// The pointer stays good after the local Field is gone because this object still holds the node.
// Replacing or removing the member may end it, so use it before changing the object. The same
// holds for TryGetObjectField.
bool FJsonObject::TryGetArrayField(std::string_view Name, const FJsonValueArray*& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetArray(Out);
}

bool FJsonObject::TryGetObjectField(std::string_view Name, const std::shared_ptr<FJsonObject>*& Out) const
{
	const std::shared_ptr<FJsonValue> Field = TryGetField(Name);
	return Field && Field->TryGetObject(Out);
}

std::string FJsonObject::GetStringField(std::string_view Name) const
{
	std::string Out;
	// The result can be ignored: absent and unconvertible fields leave the default in Out. Unlike
	// the As getters, these Get forms log nothing.
	TryGetStringField(Name, Out);
	return Out;
}

double FJsonObject::GetNumberField(std::string_view Name) const
{
	double Out = 0.0;
	TryGetNumberField(Name, Out);
	return Out;
}

// Rounds like the other integer conversions, so 7.6 gives 8; a number outside int32 gives 0, just
// as a missing field does.
int32 FJsonObject::GetIntegerField(std::string_view Name) const
{
	int32 Out = 0;
	TryGetNumberField(Name, Out);
	return Out;
}

bool FJsonObject::GetBoolField(std::string_view Name) const
{
	bool Out = false;
	TryGetBoolField(Name, Out);
	return Out;
}

const FJsonValueArray& FJsonObject::GetArrayField(std::string_view Name) const
{
	const FJsonValueArray* Out = nullptr;
	return TryGetArrayField(Name, Out) ? *Out : EmptyArray;
}

// A missing field gives a new object that is not added to this one; to keep changes made to it,
// store it with SetObjectField.
std::shared_ptr<FJsonObject> FJsonObject::GetObjectField(std::string_view Name) const
{
	const std::shared_ptr<FJsonObject>* Out = nullptr;
	return TryGetObjectField(Name, Out) ? *Out : std::make_shared<FJsonObject>();
}

void FJsonObject::SetStringField(std::string_view Name, std::string_view Value)
{
	SetField(Name, MakeJsonString(Value));
}

void FJsonObject::SetNumberField(std::string_view Name, double Value)
{
	SetField(Name, MakeJsonNumber(Value));
}

// For numbers whose exact digits matter. Text that is no JSON number is stored as 0, so the field
// is set in either case.
void FJsonObject::SetNumberTokenField(std::string_view Name, std::string_view Token)
{
	SetField(Name, FJsonValueNumber::FromToken(Token));
}

void FJsonObject::SetBoolField(std::string_view Name, bool Value)
{
	SetField(Name, MakeJsonBool(Value));
}

// Taken by value and moved on, so a caller that gives up its list copies no elements on the way
// in.
void FJsonObject::SetArrayField(std::string_view Name, FJsonValueArray Value)
{
	SetField(Name, MakeJsonArray(std::move(Value)));
}

void FJsonObject::SetObjectField(std::string_view Name, std::shared_ptr<FJsonObject> Value)
{
	SetField(Name, MakeJsonObject(std::move(Value)));
}
