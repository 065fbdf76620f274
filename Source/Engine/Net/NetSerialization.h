#pragma once

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/Name.h"

#include <string>
#include <string_view>
#include <vector>

// The byte archive every network message is written with. Values are little-endian; counts and
// lengths are variable-length unsigned integers. The reader checks every length, count and
// value against what is left and against its limits: once a read fails the reader is in error,
// every later read fails and yields a zero value, so a malformed packet can never read past its
// end or make the receiver allocate without bound.
class FNetWriter
{
public:
	void WriteUInt8(uint8 Value) { Bytes.push_back(Value); }
	void WriteBool(bool bValue) { WriteUInt8(bValue ? 1 : 0); }
	void WriteUInt16(uint16 Value);
	void WriteUInt32(uint32 Value);
	void WriteUInt64(uint64 Value);
	void WriteInt32(int32 Value) { WriteUInt32(uint32(Value)); }
	void WriteInt64(int64 Value) { WriteUInt64(uint64(Value)); }
	void WriteFloat(float Value);
	void WriteDouble(double Value);
	// 7 bits per byte, low groups first.
	void WriteVarUInt(uint64 Value)
	{
		// Most are ids, counts and sizes below 128: one byte; most of the rest two.
		if (Value < 0x80)
		{
			Bytes.push_back(uint8(Value));
			return;
		}
		if (Value < 0x4000)
		{
			Bytes.push_back(uint8((Value & 0x7F) | 0x80));
			Bytes.push_back(uint8(Value >> 7));
			return;
		}
		WriteLongVarUInt(Value);
	}
	void WriteString(std::string_view Text);
	void WriteBytes(const uint8* Data, size_t Size)
	{
		if (Size && Data)
		{
			Bytes.insert(Bytes.end(), Data, Data + Size);
		}
	}
	void WriteVector(const FVector& Value);
	void WriteRotator(const FRotator& Value);
	void WriteName(const FName& Value) { WriteString(Value.IsNone() ? std::string_view() : Value.ToString()); }

	const std::vector<uint8>& GetBytes() const { return Bytes; }
	std::vector<uint8>& GetMutableBytes() { return Bytes; }
	size_t Num() const { return Bytes.size(); }
	void Reset() { Bytes.clear(); }

private:
	void WriteLongVarUInt(uint64 Value);

	std::vector<uint8> Bytes;
};

class FNetReader
{
public:
	// Limits that apply to every text and array a peer sends.
	static constexpr uint32 DefaultMaxStringBytes = 64 * 1024;
	static constexpr uint32 DefaultMaxArrayCount = 16 * 1024;

	FNetReader(const uint8* InData, size_t InSize) : Data(InData), Size(InSize) {}
	explicit FNetReader(const std::vector<uint8>& Bytes) : Data(Bytes.data()), Size(Bytes.size()) {}

	uint8 ReadUInt8();
	bool ReadBool();
	uint16 ReadUInt16();
	uint32 ReadUInt32();
	uint64 ReadUInt64();
	int32 ReadInt32() { return int32(ReadUInt32()); }
	int64 ReadInt64() { return int64(ReadUInt64()); }
	float ReadFloat();
	double ReadDouble();
	uint64 ReadVarUInt();
	// A count for an array whose elements take at least MinElementBytes each: refused when it
	// exceeds MaxCount or what is left could hold.
	uint32 ReadCount(uint32 MaxCount = DefaultMaxArrayCount, uint32 MinElementBytes = 1);
	std::string ReadString(uint32 MaxBytes = DefaultMaxStringBytes);
	bool ReadBytes(uint8* Out, size_t Count);
	// The next Count bytes in place (null, and the reader in error, when fewer are left).
	const uint8* ReadView(size_t Count);
	FVector ReadVector();
	FRotator ReadRotator();
	// With interning off (what a server reads from its clients) a name this process never interned
	// fails the read: it can match nothing here, and the name table must not grow from outside.
	FName ReadName();
	void SetInternNames(bool bInIntern) { bInternNames = bInIntern; }

	// Marks the reader as failed (for checks a caller makes on a decoded value).
	void SetError(const char* Reason);
	bool IsError() const { return bError; }
	const char* GetErrorReason() const { return ErrorReason; }
	size_t Remaining() const { return bError ? 0 : Size - Offset; }
	bool AtEnd() const { return bError || Offset == Size; }
	size_t Tell() const { return Offset; }

private:
	bool Take(void* Out, size_t Count);

	const uint8* Data;
	size_t Size;
	size_t Offset = 0;
	bool bError = false;
	bool bInternNames = true;
	const char* ErrorReason = "";
};
