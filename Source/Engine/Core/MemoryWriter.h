/*
 * Converts between plain values and a flat byte array, with a writer that appends and a reader
 * that walks a cursor forward. Neither owns the bytes: the writer keeps a reference to the
 * caller's vector and the reader a raw pointer, so the storage must outlive them. Fields carry no
 * tags or lengths, so they must be read in the order and with the types they were written.
 */
#pragma once

#include "Core/CoreTypes.h"

#include <bit>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Appends values little-endian to a byte array.
class FMemoryWriter
{
public:
	explicit FMemoryWriter(std::vector<uint8>& InBytes) : Bytes(InBytes) {}

	FMemoryWriter& operator<<(int32 Value) { return WriteRaw(&Value, sizeof(Value)); }
	FMemoryWriter& operator<<(uint32 Value) { return WriteRaw(&Value, sizeof(Value)); }
	FMemoryWriter& operator<<(int64 Value) { return WriteRaw(&Value, sizeof(Value)); }
	FMemoryWriter& operator<<(uint16 Value) { return WriteRaw(&Value, sizeof(Value)); }
	FMemoryWriter& operator<<(uint8 Value) { return WriteRaw(&Value, sizeof(Value)); }
	FMemoryWriter& operator<<(float Value) { return WriteRaw(&Value, sizeof(Value)); }
	FMemoryWriter& operator<<(double Value) { return WriteRaw(&Value, sizeof(Value)); }
	// Data must not point into the array being written, because growing it may move the storage
	// before the copy.
	void Serialize(const void* Data, size_t Size) { WriteRaw(Data, Size); }
	// Counts bytes that were already in the array before this writer was attached.
	size_t Tell() const { return Bytes.size(); }

private:
	// The machines this runs on are little-endian; the static_assert keeps it that way.
	FMemoryWriter& WriteRaw(const void* Data, size_t Size)
	{
		static_assert(std::endian::native == std::endian::little);
		const size_t Offset = Bytes.size();
		Bytes.resize(Offset + Size);
		std::memcpy(Bytes.data() + Offset, Data, Size);
		return *this;
	}

	std::vector<uint8>& Bytes;
};

// Reads little-endian values with bounds checks: reading past the end sets IsError and yields 0.
class FMemoryReader
{
public:
	// Pointer and size are captured once, so the vector must not grow or be reassigned while the
	// reader is in use.
	explicit FMemoryReader(const std::vector<uint8>& InBytes) : Data(InBytes.data()), Size(InBytes.size()) {}
	FMemoryReader(const uint8* InData, size_t InSize) : Data(InData), Size(InSize) {}

	template <typename T>
	FMemoryReader& operator>>(T& Value)
	{
		static_assert(std::is_arithmetic_v<T>);
		// Offset never exceeds Size, so the subtraction cannot wrap, whereas adding a huge count
		// to Offset could. Once bError is set, later reads fail too, so a caller can read several
		// fields and check IsError once.
		if (bError || Size - Offset < sizeof(T))
		{
			bError = true;
			Value = T(0);
			return *this;
		}
		std::memcpy(&Value, Data + Offset, sizeof(T));
		Offset += sizeof(T);
		return *this;
	}
	bool Serialize(void* Out, size_t Count)
	{
		if (bError || Size - Offset < Count)
		{
			// On failure Out is left untouched and the cursor stays put, so a loop must watch
			// IsError as well as AtEnd.
			bError = true;
			return false;
		}
		std::memcpy(Out, Data + Offset, Count);
		Offset += Count;
		return true;
	}
	bool IsError() const { return bError; }
	bool AtEnd() const { return Offset >= Size; }
	size_t Tell() const { return Offset; }
	size_t TotalSize() const { return Size; }
	size_t Remaining() const { return Size - Offset; }
	void Seek(size_t Position)
	{
		// Position equal to Size is allowed and means the end. A successful seek does not clear an
		// earlier error.
		if (Position > Size)
		{
			bError = true;
			return;
		}
		Offset = Position;
	}

private:
	const uint8* Data;
	size_t Size;
	size_t Offset = 0;
	bool bError = false;
};
