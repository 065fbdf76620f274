/*
 * Exercises the network archive from both ends: values go through FNetArchive into an FNetWriter's
 * bytes, then either come back through an FNetReader or are compared with bytes built
 * independently. Refusals are checked through the error flag, on hand-written input that the
 * matching save would not produce. The rounding and angle tests compare the quantisers with plain
 * reference formulas at the inputs where shortcuts usually differ. The last group checks that
 * NetWritesBytes agrees with real serialisation. The tests share the process's name table and
 * objects, so the name test measures growth against a count it takes itself.
 */
#include "Net/NetArchive.h"
#include "Net/Private/NetReplicationLayout.h"

#include "Core/Str.h"
#include "CoreUObject/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
enum class ETestKind : uint8
{
	// 200 uses the top bit of the underlying byte, so a path that treated it as signed would not
	// return the same value.
	First,
	Second = 200
};

struct FEveryType
{
	bool bFlag = false;
	uint8 Byte = 0;
	int32 Small = 0;
	int64 Big = 0;
	uint32 Unsigned = 0;
	float Ratio = 0.0f;
	double Exact = 0.0;
	std::string Text;
	FName Name;
	FVector Vector;
	FVector_NetQuantize Quantized;
	FIntVector Cell;
	FRotator Rotation;
	ETestKind Kind = ETestKind::First;
	std::vector<bool> Bits;
	std::vector<std::string> Texts;
	// One chain serves saving and loading, which keeps the field order identical in both
	// directions. A field added to the struct must be added here too, or it keeps its default
	// after a load.
	bool NetSerialize(FNetArchive& Ar)
	{
		Ar << bFlag << Byte << Small << Big << Unsigned << Ratio << Exact << Text << Name << Vector << Quantized << Cell
		   << Rotation << Kind << Bits << Texts;
		return true;
	}
	bool operator==(const FEveryType&) const = default;
};
} // namespace

TEST(NetArchive, RoundTripsEveryTypeAndRefusesOutOfRange)
{
	FEveryType Value;
	Value.bFlag = true;
	Value.Byte = 250;
	Value.Small = -123456;
	// Below the int32 range, as 4000000000 in the next line is above it, so narrowing either one
	// to int32 shows up in the comparison.
	Value.Big = -(int64(1) << 50);
	Value.Unsigned = 4000000000u;
	Value.Ratio = 0.25f;
	// One third has no exact binary form, so passing through a float would change it.
	Value.Exact = 1.0 / 3.0;
	Value.Text = "Olá";
	Value.Name = FName("SK_MON_Varaha");
	Value.Vector = FVector(1.5, -2.25, 1e9);
	Value.Quantized = FVector_NetQuantize(10.6, -3.4, 0.5);
	Value.Cell = FIntVector(-1, 2, -3);
	Value.Rotation = FRotator(10.0, 190.0, -5.0);
	Value.Kind = ETestKind::Second;
	Value.Bits = {true, false, true};
	Value.Texts = {"a", "", "bc"};
	FNetWriter Writer;
	FNetArchive Save(Writer);
	Save << Value;
	FNetReader Reader(Writer.GetBytes());
	FNetArchive Load(Reader);
	FEveryType Read;
	Load << Read;
	ASSERT_FALSE(Load.IsError());
	EXPECT_TRUE(Reader.AtEnd());
	// The quantised vector keeps whole units only.
	EXPECT_EQ(Read.Quantized, FVector_NetQuantize(11.0, -3.0, 1.0));
	// The rounding has been checked by now. Copying the source value over it lets the whole-struct
	// comparison cover the other fields.
	Read.Quantized = Value.Quantized;
	EXPECT_EQ(Read, Value);

	// A value too wide for its type, and more elements than allowed, fail the read.
	FNetWriter Wide;
	// Written by hand because an int32 cannot hold the value: 2^40 zigzags to 2^41, a well-formed
	// integer that only the narrower destination makes invalid.
	Wide.WriteVarUInt(NetArchivePrivate::ZigZag(int64(1) << 40));
	FNetReader WideReader(Wide.GetBytes());
	FNetArchive WideArchive(WideReader);
	int32 Narrow = 5;
	WideArchive << Narrow;
	EXPECT_TRUE(WideArchive.IsError());
	FNetWriter Many;
	// All 20 announced elements follow, so the input is not short and the limit of 10 is what has
	// to stop the read.
	Many.WriteVarUInt(20);
	Many.WriteBytes(std::vector<uint8>(20, 1).data(), 20);
	FNetReader ManyReader(Many.GetBytes());
	FNetArchive ManyArchive(ManyReader);
	ManyArchive.MaxArrayCount = 10;
	std::vector<uint8> Items;
	ManyArchive << Items;
	EXPECT_TRUE(ManyArchive.IsError());
}

// Names that peers send and objects that come and go must not grow the name table, which lives as
// long as the server does.
TEST(NetArchive, NamesFromClientsAndObjectsDoNotGrowTheNameTable)
{
	const FName Known("NetArchiveKnownName");
	FNetWriter Writer;
	Writer.WriteString("netarchiveknownname");
	Writer.WriteString("NetArchiveNameNeverSeen_7d3f");
	// Counted after Known is created, so that entry is already included.
	const size_t Before = FName::NumNames();
	FNetReader Reader(Writer.GetBytes());
	// With interning off, a name already in the table still resolves, here despite its different
	// case, while an unknown one sets the error instead of adding an entry.
	Reader.SetInternNames(false);
	EXPECT_EQ(Reader.ReadName(), Known);
	EXPECT_FALSE(Reader.IsError());
	Reader.ReadName();
	EXPECT_TRUE(Reader.IsError());
	EXPECT_EQ(FName::NumNames(), Before);

	UObject* First = NewObject<UObject>();
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		NewObject<UObject>()->MarkAsGarbage();
	}
	UObject* Last = NewObject<UObject>();
	EXPECT_NE(First->GetName(), Last->GetName());
	EXPECT_TRUE(Str::StartsWith(Last->GetName(), "Object_")) << Last->GetName();
	// About a thousand objects may add one entry at most, so their distinguishing numbers cannot
	// each take a place in the table.
	EXPECT_LE(FName::NumNames(), Before + 1);
	First->MarkAsGarbage();
	Last->MarkAsGarbage();
	CollectGarbage();
}

// Quantised values round half away from zero, as llround does, up to the clamp.
TEST(NetArchive, WholeUnitsRoundLikeLlround)
{
	// 0.49999999999999994 is the double just below 0.5: adding 0.5 to it rounds up to 1.0, so a
	// floor(x + 0.5) shortcut gives 1 where llround gives 0. The values near 4.0e15 lie just
	// inside the clamp.
	const double Cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
		1e-300, 10.6, -3.4, 123456.5, -123456.5, 4503599627370495.5 / 2.0, 3.9999999999999995e15,
		-3.9999999999999995e15, std::nextafter(0.5, 0.0), std::nextafter(0.5, 1.0), std::nextafter(-2.5, 0.0),
		std::nextafter(-2.5, -3.0)};
	for (const double Value : Cases)
	{
		EXPECT_EQ(NetArchivePrivate::ToWholeUnits(Value), int64(std::llround(Value))) << Value;
	}
	EXPECT_EQ(NetArchivePrivate::ToWholeUnits(1e300), int64(4.0e15));
	EXPECT_EQ(NetArchivePrivate::ToWholeUnits(-1e300), -int64(4.0e15));
	// Non-finite input becomes 0 rather than the clamp limit, unlike the huge finite values above.
	EXPECT_EQ(NetArchivePrivate::ToWholeUnits(std::numeric_limits<double>::quiet_NaN()), 0);
	EXPECT_EQ(NetArchivePrivate::ToWholeUnits(-std::numeric_limits<double>::infinity()), 0);
}

// Angles travel as 16 bits of a turn, rounded half up: the same bytes as the formula with the
// library's floor, for angles of every size, signs, turn boundaries and non-finite values.
TEST(NetArchive, AnglesCompressLikeTheFloorFormula)
{
	const auto Reference = [](double Degrees) -> uint16
	{
		if (!std::isfinite(Degrees))
		{
			// Converting a NaN to an integer is undefined, and infinity minus its own floor is
			// NaN, so both leave before the arithmetic.
			return 0;
		}
		// Subtracting the floor brings negative angles into the turn: -90 gives -0.25 - (-1) =
		// 0.75, which scales to 49152.
		const double Turns = Degrees / 360.0 - std::floor(Degrees / 360.0);
		const double Scaled = Turns * 65536.0;
		const int64 Whole = int64(Scaled);
		// The mask wraps a full turn to 0. For -360/131072 the scaled value is 65535.5, which
		// rounds up to 65536 and leaves 0.
		return uint16((Scaled - double(Whole) >= 0.5 ? Whole + 1 : Whole) & 0xFFFF);
	};
	const double Cases[] = {0.0, -0.0, 90.0, -90.0, 180.0, -180.0, 359.99, 360.0, -360.0, 720.5, -719.5, 1e-300,
		-1e-300, 360.0 / 131072.0, -360.0 / 131072.0, std::nextafter(360.0, 0.0), std::nextafter(-360.0, 0.0),
		std::nextafter(0.0, -1.0), 1e10 + 0.25, -1e10 - 0.25, 1.4e18, -1.4e18, 1e300, -1e300,
		std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
		-std::numeric_limits<double>::infinity()};
	for (const double Angle : Cases)
	{
		FNetWriter Writer;
		NetReplication::WriteRotation(Writer, FRotator(Angle, -Angle, Angle / 7.0));
		FNetWriter Expected;
		Expected.WriteUInt16(Reference(Angle));
		Expected.WriteUInt16(Reference(-Angle));
		Expected.WriteUInt16(Reference(Angle / 7.0));
		EXPECT_EQ(Writer.GetBytes(), Expected.GetBytes()) << Angle;
	}
}

namespace
{
template <typename T>
std::vector<uint8> BytesOf(T Value)
{
	FNetWriter Writer;
	FNetArchive Ar(Writer);
	NetSerializeValue(Ar, Value);
	return Writer.GetBytes();
}

// NetWritesBytes must never say yes to bytes the value does not write, and must say yes to the
// value's own bytes for the types it can tell.
template <typename T>
void ExpectTellsBytes(const std::vector<T>& Values, bool bTellsNonEmpty)
{
	for (const T& Value : Values)
	{
		// Each value meets every other and itself, which covers both matching and differing bytes.
		for (const T& Other : Values)
		{
			const std::vector<uint8> Bytes = BytesOf(Other);
			const bool bSame = BytesOf(Value) == Bytes;
			const bool bTold = NetWritesBytes(Value, Bytes.data(), Bytes.size());
			// A yes requires equal bytes; a no is acceptable here even when they are equal.
			EXPECT_TRUE(!bTold || bSame);
			// Types that cannot be told in general must still recognise a one-byte encoding, such
			// as an empty array's count.
			if (bSame && (bTellsNonEmpty || Bytes.size() == 1))
			{
				EXPECT_TRUE(bTold);
			}
		}
		// Cut short or with a byte more: never the same.
		std::vector<uint8> Bytes = BytesOf(Value);
		EXPECT_FALSE(NetWritesBytes(Value, Bytes.data(), Bytes.size() - 1));
		Bytes.push_back(0);
		EXPECT_FALSE(NetWritesBytes(Value, Bytes.data(), Bytes.size()));
	}
}
} // namespace

TEST(NetArchive, TellsTheBytesOfTextsArraysAndNullReferences)
{
	// Lengths 127 and 128 straddle the point where a variable-length count grows from one byte to
	// two.
	ExpectTellsBytes<std::string>(
		{"", "a", "b", "ab", std::string(127, 'x'), std::string(128, 'x'), std::string(300, 'y')}, true);
	// Zigzag turns 64 into 128 and -65 into 129, both past seven bits, and the int32 minimum into
	// 4294967295. {3, 7} and {7, 3} differ only in order.
	ExpectTellsBytes<std::vector<int32>>(
		{{}, {0}, {3, 7}, {7, 3}, {-1}, {1}, {64}, {-65}, {300, -300}, {std::numeric_limits<int32>::min()}}, true);
	ExpectTellsBytes<std::vector<uint64>>({{}, {127}, {128}, {std::numeric_limits<uint64>::max()}}, true);
	ExpectTellsBytes<std::vector<uint8>>({{}, {0}, {255}, {1, 2}}, true);
	ExpectTellsBytes<std::vector<int8>>({{}, {-1}, {1}}, true);
	ExpectTellsBytes<std::vector<bool>>({{}, {true}, {false, true}}, false);
	ExpectTellsBytes<std::vector<FVector>>({{}, {FVector(1.0, 2.0, 3.0)}}, false);
	ExpectTellsBytes<std::vector<std::string>>({{}, {""}, {"a"}}, false);
	ExpectTellsBytes<UObject*>({nullptr}, true);
	ExpectTellsBytes<TWeakObjectPtr<UObject>>({TWeakObjectPtr<UObject>()}, true);
	// A live object travels as its id, which takes the archive's map: never told.
	UObject* Object = NewObject<UObject>();
	const std::vector<uint8> Null = {0};
	EXPECT_FALSE(NetWritesBytes(Object, Null.data(), Null.size()));
	EXPECT_FALSE(NetWritesBytes(TWeakObjectPtr<UObject>(Object), Null.data(), Null.size()));
	Object->MarkAsGarbage();
	CollectGarbage();
}
