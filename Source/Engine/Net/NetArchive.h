#pragma once

#include "Core/Math.h"
#include "Core/Name.h"
#include "CoreUObject/Object.h"
#include "Net/NetSerialization.h"

#include <cmath>
#include <concepts>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

// Maps objects to the ids they travel as. The server gives every replicated actor an id; a client
// knows the ids of the actors it has. An id the machine does not know reads as null.
class INetObjectMap
{
public:
	virtual ~INetObjectMap() = default;
	// 0 for null and for objects that do not travel.
	virtual uint32 GetNetIdForObject(const UObject* Object) = 0;
	virtual UObject* GetObjectFromNetId(uint32 NetId) = 0;
};

// The one archive that replicated properties and remote procedure arguments are written and read
// with: `Ar << Value` writes when saving and reads when loading, with an overload per type
// (NetSerializeValue below). A struct takes part by giving `bool NetSerialize(FNetArchive& Ar)`,
// which serialises its fields in both directions. Reads are bounded by the reader; once anything
// fails the archive is in error and the caller drops what it read.
class FNetArchive
{
public:
	explicit FNetArchive(FNetWriter& InWriter, INetObjectMap* InMap = nullptr) : Writer(&InWriter), Map(InMap) {}
	explicit FNetArchive(FNetReader& InReader, INetObjectMap* InMap = nullptr) : Reader(&InReader), Map(InMap) {}

	bool IsLoading() const { return Reader != nullptr; }
	bool IsSaving() const { return Writer != nullptr; }
	bool IsError() const { return Reader ? Reader->IsError() : bWriteError; }
	void SetError(const char* Reason)
	{
		if (Reader)
		{
			Reader->SetError(Reason);
		}
		bWriteError = true;
	}
	FNetWriter& GetWriter() { return *Writer; }
	FNetReader& GetReader() { return *Reader; }
	INetObjectMap* GetObjectMap() const { return Map; }

	// Object references read: every non-zero id, and those this machine does not have (yet).
	std::vector<uint32> ReadObjectIds;
	std::vector<uint32> UnresolvedObjectIds;

	uint32 MaxStringBytes = FNetReader::DefaultMaxStringBytes;
	uint32 MaxArrayCount = FNetReader::DefaultMaxArrayCount;

	uint32 SaveObject(const UObject* Object)
	{
		const uint32 Id = Object && Map ? Map->GetNetIdForObject(Object) : 0;
		Writer->WriteVarUInt(Id);
		return Id;
	}
	UObject* LoadObject()
	{
		const uint64 Id = Reader->ReadVarUInt();
		if (Reader->IsError() || Id == 0)
		{
			return nullptr;
		}
		if (Id > 0xFFFFFFFFull)
		{
			Reader->SetError("object id out of range");
			return nullptr;
		}
		ReadObjectIds.push_back(uint32(Id));
		UObject* Object = Map ? Map->GetObjectFromNetId(uint32(Id)) : nullptr;
		if (!Object)
		{
			UnresolvedObjectIds.push_back(uint32(Id));
		}
		return Object;
	}

private:
	FNetWriter* Writer = nullptr;
	FNetReader* Reader = nullptr;
	INetObjectMap* Map = nullptr;
	bool bWriteError = false;
};

namespace NetArchivePrivate
{
template <typename T>
struct TIsVector : std::false_type
{
};
template <typename T, typename A>
struct TIsVector<std::vector<T, A>> : std::true_type
{
	using Element = T;
};
template <typename T>
struct TIsWeakPtr : std::false_type
{
};
template <typename T>
struct TIsWeakPtr<TWeakObjectPtr<T>> : std::true_type
{
	using Element = T;
};
template <typename>
inline constexpr bool TAlwaysFalse = false;

// Types whose bytes on the wire follow from their memory alone (NetSerializeValue writes each of
// them from its own fields, none of which refers to anything).
template <typename T>
inline constexpr bool TIsPlainValue = std::is_same_v<T, bool> || std::is_enum_v<T> || std::is_integral_v<T> ||
	std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, FName> ||
	std::is_same_v<T, FVector_NetQuantize> || std::is_same_v<T, FVector> || std::is_same_v<T, FRotator> ||
	std::is_same_v<T, FVector2D> || std::is_same_v<T, FIntVector>;

inline uint64 ZigZag(int64 Value)
{
	return (uint64(Value) << 1) ^ uint64(Value >> 63);
}
inline int64 UnZigZag(uint64 Value)
{
	return int64(Value >> 1) ^ -int64(Value & 1);
}
// Whole units for the quantised vector; values past what a double holds exactly are clamped.
inline int64 ToWholeUnits(double Value)
{
	if (!std::isfinite(Value))
	{
		return 0;
	}
	constexpr double Limit = 4.0e15;
	const double Clamped = Value < -Limit ? -Limit : (Value > Limit ? Limit : Value);
	// Rounded half away from zero, as llround does, without the library call: below 2^52 the
	// fraction left after truncation is exact.
	const int64 Whole = int64(Clamped);
	const double Fraction = Clamped - double(Whole);
	return Fraction >= 0.5 ? Whole + 1 : (Fraction <= -0.5 ? Whole - 1 : Whole);
}
} // namespace NetArchivePrivate

// How the server tells whether a replicated value changed since it last serialised it: values of
// the same memory serialise alike (Plain), so only a value that differs is serialised again;
// Movement is the engine's own; the rest are serialised, unless NetWritesBytes can tell first.
enum class ENetValueKind : uint8
{
	Serialised,
	Plain,
	Movement
};

template <typename T>
constexpr ENetValueKind NetValueKind()
{
	return NetArchivePrivate::TIsPlainValue<T> ? ENetValueKind::Plain : ENetValueKind::Serialised;
}

namespace NetArchivePrivate
{
// Whether Value writes exactly the Size bytes at Bytes; at Bytes + Size is the end, never read.
inline bool VarUIntIs(uint64 Value, const uint8*& Bytes, const uint8* End)
{
	for (;;)
	{
		const uint8 Byte = Value >= 0x80 ? uint8((Value & 0x7F) | 0x80) : uint8(Value);
		if (Bytes == End || *Bytes != Byte)
		{
			return false;
		}
		++Bytes;
		if (Value < 0x80)
		{
			return true;
		}
		Value >>= 7;
	}
}
template <typename T>
inline constexpr bool TIsObjectPointer =
	std::is_pointer_v<T>&& std::is_base_of_v<UObject, std::remove_cv_t<std::remove_pointer_t<T>>> &&
	!std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, UClass>;
} // namespace NetArchivePrivate

// The types whose bytes NetWritesBytes can tell without serialising: texts, arrays (of numbers, or
// empty), and references that are null.
template <typename T>
inline constexpr bool TCanTellNetBytes = std::is_same_v<T, std::string> || NetArchivePrivate::TIsVector<T>::value ||
	NetArchivePrivate::TIsObjectPointer<T> || NetArchivePrivate::TIsWeakPtr<T>::value;

// True only when saving Value writes exactly the Size bytes at Bytes (false may also mean "cannot
// tell cheaply").
template <typename T>
bool NetWritesBytes(const T& Value, const uint8* Bytes, size_t Size)
{
	using namespace NetArchivePrivate;
	const uint8* End = Bytes + Size;
	if constexpr (std::is_same_v<T, std::string>)
	{
		return VarUIntIs(Value.size(), Bytes, End) && size_t(End - Bytes) == Value.size() &&
			(Value.empty() || std::memcmp(Bytes, Value.data(), Value.size()) == 0);
	}
	else if constexpr (TIsVector<T>::value)
	{
		using Element = typename TIsVector<T>::Element;
		if (!VarUIntIs(Value.size(), Bytes, End))
		{
			return false;
		}
		if constexpr (std::is_integral_v<Element> && !std::is_same_v<Element, bool>)
		{
			for (const Element Item : Value)
			{
				if constexpr (sizeof(Element) == 1)
				{
					if (Bytes == End || *Bytes++ != uint8(Item))
					{
						return false;
					}
				}
				else if (!VarUIntIs(std::is_signed_v<Element> ? ZigZag(int64(Item)) : uint64(Item), Bytes, End))
				{
					return false;
				}
			}
			return Bytes == End;
		}
		else
		{
			return Value.empty() && Bytes == End;
		}
	}
	else if constexpr (TIsObjectPointer<T>)
	{
		return !Value && Size == 1 && Bytes[0] == 0;
	}
	else if constexpr (TIsWeakPtr<T>::value)
	{
		return Size == 1 && Bytes[0] == 0 && !Value.Get();
	}
	else
	{
		static_assert(TAlwaysFalse<T>, "NetWritesBytes cannot tell this type");
		return false;
	}
}

// Serialises one value in the archive's direction. Integers wider than a byte travel as
// variable-length (zig-zag for signed) numbers; floats and doubles as their bits; texts and names
// with their length; FVector_NetQuantize rounded to whole units; arrays as a count and their
// elements; object pointers (and weak pointers) as network ids; enums as their underlying type;
// UClass pointers as the class name.
template <typename T>
void NetSerializeValue(FNetArchive& Ar, T& Value)
{
	using namespace NetArchivePrivate;
	if constexpr (std::is_same_v<T, bool>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteBool(Value);
		}
		else
		{
			Value = Ar.GetReader().ReadBool();
		}
	}
	else if constexpr (std::is_enum_v<T>)
	{
		std::underlying_type_t<T> Raw = static_cast<std::underlying_type_t<T>>(Value);
		NetSerializeValue(Ar, Raw);
		Value = static_cast<T>(Raw);
	}
	else if constexpr (std::is_integral_v<T> && sizeof(T) == 1)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteUInt8(uint8(Value));
		}
		else
		{
			Value = T(Ar.GetReader().ReadUInt8());
		}
	}
	else if constexpr (std::is_integral_v<T>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteVarUInt(std::is_signed_v<T> ? ZigZag(int64(Value)) : uint64(Value));
			return;
		}
		const uint64 Raw = Ar.GetReader().ReadVarUInt();
		if constexpr (std::is_signed_v<T>)
		{
			const int64 Wide = UnZigZag(Raw);
			if (Wide < int64(std::numeric_limits<T>::min()) || Wide > int64(std::numeric_limits<T>::max()))
			{
				Ar.SetError("integer out of range");
				Value = 0;
				return;
			}
			Value = T(Wide);
		}
		else
		{
			if (Raw > uint64(std::numeric_limits<T>::max()))
			{
				Ar.SetError("integer out of range");
				Value = 0;
				return;
			}
			Value = T(Raw);
		}
	}
	else if constexpr (std::is_same_v<T, float>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteFloat(Value);
		}
		else
		{
			Value = Ar.GetReader().ReadFloat();
		}
	}
	else if constexpr (std::is_same_v<T, double>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteDouble(Value);
		}
		else
		{
			Value = Ar.GetReader().ReadDouble();
		}
	}
	else if constexpr (std::is_same_v<T, std::string>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteString(Value);
		}
		else
		{
			Value = Ar.GetReader().ReadString(Ar.MaxStringBytes);
		}
	}
	else if constexpr (std::is_same_v<T, FName>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteName(Value);
		}
		else
		{
			Value = Ar.GetReader().ReadName();
		}
	}
	else if constexpr (std::is_same_v<T, FVector_NetQuantize>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteVarUInt(ZigZag(ToWholeUnits(Value.X)));
			Ar.GetWriter().WriteVarUInt(ZigZag(ToWholeUnits(Value.Y)));
			Ar.GetWriter().WriteVarUInt(ZigZag(ToWholeUnits(Value.Z)));
		}
		else
		{
			Value.X = double(UnZigZag(Ar.GetReader().ReadVarUInt()));
			Value.Y = double(UnZigZag(Ar.GetReader().ReadVarUInt()));
			Value.Z = double(UnZigZag(Ar.GetReader().ReadVarUInt()));
		}
	}
	else if constexpr (std::is_same_v<T, FVector> || std::is_same_v<T, FRotator>)
	{
		double* Parts[3];
		if constexpr (std::is_same_v<T, FVector>)
		{
			Parts[0] = &Value.X;
			Parts[1] = &Value.Y;
			Parts[2] = &Value.Z;
		}
		else
		{
			Parts[0] = &Value.Pitch;
			Parts[1] = &Value.Yaw;
			Parts[2] = &Value.Roll;
		}
		for (double* Part : Parts)
		{
			NetSerializeValue(Ar, *Part);
		}
	}
	else if constexpr (std::is_same_v<T, FVector2D>)
	{
		NetSerializeValue(Ar, Value.X);
		NetSerializeValue(Ar, Value.Y);
	}
	else if constexpr (std::is_same_v<T, FIntVector>)
	{
		NetSerializeValue(Ar, Value.X);
		NetSerializeValue(Ar, Value.Y);
		NetSerializeValue(Ar, Value.Z);
	}
	else if constexpr (TIsVector<T>::value)
	{
		using Element = typename TIsVector<T>::Element;
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteVarUInt(Value.size());
			for (size_t Index = 0; Index < Value.size(); ++Index)
			{
				if constexpr (std::is_same_v<Element, bool>)
				{
					bool Bit = Value[Index];
					NetSerializeValue(Ar, Bit);
				}
				else
				{
					NetSerializeValue(Ar, Value[Index]);
				}
			}
			return;
		}
		const uint32 Count = Ar.GetReader().ReadCount(Ar.MaxArrayCount, 1);
		if (Ar.IsError())
		{
			return;
		}
		// Elements keep the fields that do not travel when the array keeps its size.
		Value.resize(Count);
		for (uint32 Index = 0; Index < Count && !Ar.IsError(); ++Index)
		{
			if constexpr (std::is_same_v<Element, bool>)
			{
				bool Bit = Value[Index];
				NetSerializeValue(Ar, Bit);
				Value[Index] = Bit;
			}
			else
			{
				NetSerializeValue(Ar, Value[Index]);
			}
		}
	}
	else if constexpr (std::is_same_v<T, UClass*> || std::is_same_v<T, const UClass*>)
	{
		if (Ar.IsSaving())
		{
			Ar.GetWriter().WriteString(Value ? Value->GetName() : std::string());
			return;
		}
		const std::string ClassName = Ar.GetReader().ReadString(256);
		Value = ClassName.empty() ? nullptr : UClass::FindClass(ClassName);
		if (!ClassName.empty() && !Value && !Ar.IsError())
		{
			Ar.SetError("unknown class");
		}
	}
	else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<UObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
	{
		using Target = std::remove_cv_t<std::remove_pointer_t<T>>;
		if (Ar.IsSaving())
		{
			Ar.SaveObject(IsValid(Value) ? Value : nullptr);
		}
		else
		{
			UObject* Object = Ar.LoadObject();
			Value = Object && Object->IsA(Target::StaticClass()) ? static_cast<Target*>(Object) : nullptr;
		}
	}
	else if constexpr (TIsWeakPtr<T>::value)
	{
		using Target = typename TIsWeakPtr<T>::Element;
		Target* Raw = Value.Get();
		NetSerializeValue(Ar, Raw);
		if (Ar.IsLoading())
		{
			Value = Raw;
		}
	}
	else if constexpr (requires(T & Struct, FNetArchive & Archive) {
						   {
							   Struct.NetSerialize(Archive)
							   } -> std::convertible_to<bool>;
					   })
	{
		if (!Value.NetSerialize(Ar) && !Ar.IsError())
		{
			Ar.SetError("struct refused its data");
		}
	}
	else
	{
		static_assert(
			TAlwaysFalse<T>, "no network serialiser for this type: give the struct NetSerialize(FNetArchive&)");
	}
}

template <typename T>
FNetArchive& operator<<(FNetArchive& Ar, T& Value)
{
	NetSerializeValue(Ar, Value);
	return Ar;
}
