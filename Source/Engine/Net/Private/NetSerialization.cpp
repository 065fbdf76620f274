/*
 * Writes plain values to a byte array and reads them back from a fixed span. The writer appends;
 * the reader moves an offset forward and goes through Take or ReadView, which check the space
 * left. The first error sticks: later reads give zero or empty results and leave the offset where
 * it is, so a caller can read a group of values and check once at the end.
 */
#include "Net/NetSerialization.h"

#include <bit>
#include <cstring>

// Values are copied as they lie in memory, so 0x1234 goes out as 34 12 only on such a machine.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

void FNetWriter::WriteUInt16(uint16 Value)
{
	WriteBytes(reinterpret_cast<const uint8*>(&Value), sizeof(Value));
}

void FNetWriter::WriteUInt32(uint32 Value)
{
	WriteBytes(reinterpret_cast<const uint8*>(&Value), sizeof(Value));
}

void FNetWriter::WriteUInt64(uint64 Value)
{
	WriteBytes(reinterpret_cast<const uint8*>(&Value), sizeof(Value));
}

void FNetWriter::WriteFloat(float Value)
{
	WriteBytes(reinterpret_cast<const uint8*>(&Value), sizeof(Value));
}

void FNetWriter::WriteDouble(double Value)
{
	WriteBytes(reinterpret_cast<const uint8*>(&Value), sizeof(Value));
}

void FNetWriter::WriteLongVarUInt(uint64 Value)
{
	uint8 Encoded[10];
	size_t Size = 0;
	while (Value >= 0x80)
	{
		Encoded[Size++] = uint8(Value & 0x7F) | 0x80;
		Value >>= 7;
	}
	Encoded[Size++] = uint8(Value);
	Bytes.insert(Bytes.end(), Encoded, Encoded + Size);
}

void FNetWriter::WriteString(std::string_view Text)
{
	WriteVarUInt(Text.size());
	WriteBytes(reinterpret_cast<const uint8*>(Text.data()), Text.size());
}

void FNetWriter::WriteVector(const FVector& Value)
{
	WriteDouble(Value.X);
	WriteDouble(Value.Y);
	WriteDouble(Value.Z);
}

void FNetWriter::WriteRotator(const FRotator& Value)
{
	WriteDouble(Value.Pitch);
	WriteDouble(Value.Yaw);
	WriteDouble(Value.Roll);
}

FName FNetReader::ReadName()
{
	const std::string Text = ReadString(256);
	if (bInternNames || bError)
	{
		return bError ? FName() : FName(Text);
	}
	// Unless names are interned, the text must match a name that already exists, so received data
	// adds none.
	FName Found;
	if (!FName::FindExisting(Text, Found))
	{
		SetError("a name this side does not know");
	}
	return Found;
}

void FNetReader::SetError(const char* Reason)
{
	if (!bError)
	{
		bError = true;
		ErrorReason = Reason;
	}
}

bool FNetReader::Take(void* Out, size_t Count)
{
	if (Count == 0)
	{
		return !bError;
	}
	// Offset never passes Size, so the subtraction cannot wrap, as Offset + Count could. A failed
	// read consumes nothing and still fills Out with zeros.
	if (bError || Size - Offset < Count)
	{
		SetError("read past the end");
		std::memset(Out, 0, Count);
		return false;
	}
	std::memcpy(Out, Data + Offset, Count);
	Offset += Count;
	return true;
}

uint8 FNetReader::ReadUInt8()
{
	uint8 Value = 0;
	Take(&Value, sizeof(Value));
	return Value;
}

bool FNetReader::ReadBool()
{
	const uint8 Value = ReadUInt8();
	if (Value > 1)
	{
		SetError("invalid boolean");
		return false;
	}
	return Value == 1;
}

uint16 FNetReader::ReadUInt16()
{
	uint16 Value = 0;
	Take(&Value, sizeof(Value));
	return Value;
}

uint32 FNetReader::ReadUInt32()
{
	uint32 Value = 0;
	Take(&Value, sizeof(Value));
	return Value;
}

uint64 FNetReader::ReadUInt64()
{
	uint64 Value = 0;
	Take(&Value, sizeof(Value));
	return Value;
}

float FNetReader::ReadFloat()
{
	float Value = 0.0f;
	Take(&Value, sizeof(Value));
	return Value;
}

double FNetReader::ReadDouble()
{
	double Value = 0.0;
	Take(&Value, sizeof(Value));
	return Value;
}

uint64 FNetReader::ReadVarUInt()
{
	uint64 Value = 0;
	for (uint32 Shift = 0; Shift < 64; Shift += 7)
	{
		const uint8 Byte = ReadUInt8();
		// After a failed read the byte is 0, which would otherwise pass for a valid last byte.
		if (bError)
		{
			return 0;
		}
		// The tenth byte has room for bit 63 alone, so its other six value bits must be clear.
		if (Shift == 63 && (Byte & 0x7E) != 0)
		{
			SetError("variable-length integer overflows");
			return 0;
		}
		Value |= uint64(Byte & 0x7F) << Shift;
		if ((Byte & 0x80) == 0)
		{
			return Value;
		}
	}
	SetError("variable-length integer too long");
	return 0;
}

uint32 FNetReader::ReadCount(uint32 MaxCount, uint32 MinElementBytes)
{
	const uint64 Count = ReadVarUInt();
	if (bError)
	{
		return 0;
	}
	// Dividing instead of multiplying cannot overflow: with 10 bytes left and 4 per element, at
	// most 2 fit and a count of 3 is refused. A minimum of 0 leaves MaxCount as the only limit.
	if (Count > MaxCount || (MinElementBytes > 0 && Count > Remaining() / MinElementBytes))
	{
		SetError("count out of bounds");
		return 0;
	}
	return uint32(Count);
}

std::string FNetReader::ReadString(uint32 MaxBytes)
{
	const uint64 Length = ReadVarUInt();
	if (bError)
	{
		return std::string();
	}
	// Both limits are tested before the string is allocated, so a false length cannot demand
	// memory.
	if (Length > MaxBytes || Length > Remaining())
	{
		SetError("string length out of bounds");
		return std::string();
	}
	std::string Text(size_t(Length), '\0');
	Take(Text.data(), Text.size());
	return Text;
}

bool FNetReader::ReadBytes(uint8* Out, size_t Count)
{
	return Take(Out, Count);
}

// Returns a pointer into the reader's own data, without a copy, so it is good only as long as that
// data is.
const uint8* FNetReader::ReadView(size_t Count)
{
	if (bError || Size - Offset < Count)
	{
		SetError("read past the end");
		return nullptr;
	}
	const uint8* View = Data + Offset;
	Offset += Count;
	return View;
}

FVector FNetReader::ReadVector()
{
	FVector Value;
	Value.X = ReadDouble();
	Value.Y = ReadDouble();
	Value.Z = ReadDouble();
	return Value;
}

FRotator FNetReader::ReadRotator()
{
	FRotator Value;
	Value.Pitch = ReadDouble();
	Value.Yaw = ReadDouble();
	Value.Roll = ReadDouble();
	return Value;
}
