/*
 * Exercises the JSON reader, writer and object model together: text goes through
 * FJsonSerializer::Deserialize into shared values, the accessors convert those values, and
 * Serialize turns them back into text for an exact comparison. Other tests build objects by hand
 * and check the written form or the name lookup. The tests share no state, so they can run in any
 * order. ASSERT_TRUE guards a read whose result is dereferenced afterwards, since going on with a
 * null object would crash, while EXPECT lets the remaining checks run.
 */
#include "Json/JsonSerializer.h"

#include "Core/Format.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Json, ObjectKeepsOrderAndFoldsCase)
{
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(R"({"b":1,"A":2,"B":3})", Object));
	// "B" matches the existing "b", so its value replaces the 1 in place. The first position and
	// the first spelling stay, which is why the output starts with "b":3.
	ASSERT_EQ(Object->Num(), 2);
	EXPECT_EQ(Object->GetValues()[0].first, "b");
	EXPECT_EQ(Object->GetIntegerField("B"), 3);
	EXPECT_EQ(Object->GetIntegerField("a"), 2);
	EXPECT_EQ(FJsonSerializer::Serialize(*Object), R"({"b":3,"A":2})");
}

TEST(Json, AccessorConversions)
{
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(
		R"({"n":2.5,"neg":-2.5,"s":"12.5","word":"abc","t":true,"big":3000000000,"arr":[1],"obj":{}})", Object));
	int32 Int = 0;
	// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Truncation would give 2 and -2.
	EXPECT_TRUE(Object->TryGetNumberField("n", Int));
	EXPECT_EQ(Int, 3);
	EXPECT_TRUE(Object->TryGetNumberField("neg", Int));
	EXPECT_EQ(Int, -3);
	// 3000000000 is above the int32 maximum of 2147483647. The sentinel 9 shows that a refused
	// conversion leaves the output untouched; the int64 read of the same field succeeds.
	Int = 9;
	EXPECT_FALSE(Object->TryGetNumberField("big", Int));
	EXPECT_EQ(Int, 9);
	int64 Big = 0;
	EXPECT_TRUE(Object->TryGetNumberField("big", Big));
	EXPECT_EQ(Big, 3000000000LL);
	double Number = 0;
	EXPECT_TRUE(Object->TryGetNumberField("s", Number));
	EXPECT_EQ(Number, 12.5);
	EXPECT_FALSE(Object->TryGetNumberField("word", Number));
	// A boolean converts to text, as checked below, but not to a number.
	EXPECT_FALSE(Object->TryGetNumberField("t", Number));
	std::string Text;
	EXPECT_TRUE(Object->TryGetStringField("n", Text));
	EXPECT_EQ(Text, "2.5");
	EXPECT_TRUE(Object->TryGetStringField("t", Text));
	EXPECT_EQ(Text, "true");
	EXPECT_FALSE(Object->TryGetStringField("arr", Text));
	const FJsonValueArray* Array = nullptr;
	EXPECT_TRUE(Object->TryGetArrayField("arr", Array));
	EXPECT_FALSE(Object->TryGetArrayField("obj", Array));
	EXPECT_TRUE(Object->HasTypedField("obj", EJson::Object));
	EXPECT_FALSE(Object->HasField("missing"));
}

TEST(Json, NumbersAsTextKeepEveryDigit)
{
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(
		R"({"id":9007199254740993,"gold":-12,"f":1.50,"e":1E2})", Object, EJsonReadFlags::StoreNumbersAsStrings));
	int64 Id = 0;
	// 9007199254740993 is 2^53 + 1, which a double cannot hold, so this passes only if the integer
	// is taken from the stored text.
	ASSERT_TRUE(Object->TryGetNumberField("id", Id));
	EXPECT_EQ(Id, 9007199254740993LL);
	uint64 Unsigned = 0;
	// -12 has no unsigned value, so the read must fail and not wrap to a huge number.
	EXPECT_FALSE(Object->TryGetNumberField("gold", Unsigned));
	int32 E = 0;
	// A token with an exponent still reads as an integer when its value is whole: 1E2 is 100.
	EXPECT_TRUE(Object->TryGetNumberField("e", E));
	EXPECT_EQ(E, 100);
	// Tokens are written back as they were read, so 1.50 keeps its trailing zero and 1E2 its
	// exponent.
	EXPECT_EQ(FJsonSerializer::Serialize(*Object), R"({"id":9007199254740993,"gold":-12,"f":1.50,"e":1E2})");

	// Without the option a number goes through its double.
	ASSERT_TRUE(FJsonSerializer::Deserialize(R"({"id":9007199254740993})", Object));
	EXPECT_TRUE(Object->TryGetNumberField("id", Id));
	// The double halfway case rounds to the even neighbour, so the last digit changes from 3 to 2.
	EXPECT_EQ(Id, 9007199254740992LL);
}

TEST(Json, HugeNumbersReadAsInfinity)
{
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize(R"({"x":1e999,"y":-1e999})", Object));
	// 1e999 is past the largest double, about 1.8e308. The read still succeeds, but an infinity is
	// then refused as an integer and Int keeps its 4.
	EXPECT_TRUE(std::isinf(Object->GetNumberField("x")));
	int32 Int = 4;
	EXPECT_FALSE(Object->TryGetNumberField("y", Int));
	EXPECT_EQ(Int, 4);

	FJsonObject Model;
	Model.SetNumberField("nan", std::nan(""));
	Model.SetNumberField("inf", INFINITY);
	// JSON has no notation for NaN or infinity, so the writer puts null in their place.
	EXPECT_EQ(FJsonSerializer::Serialize(Model), R"({"nan":null,"inf":null})");
}

TEST(Json, ReaderRefusals)
{
	// A NUL byte does not end the text early, and an unpaired surrogate escape would decode to bytes
	// that are not UTF-8.
	const std::string Refused[] = {"", "{", "{} x", "{\"a\":1,}", "[1,]", "{'a':1}", "{a:1}", "\xEF\xBB\xBF{}",
		"{\"a\":NaN}", "{\"a\":\"\xC3(\"}", "{/*c*/}", std::string("{}\0{\"a\":", 8), std::string("{\"a\":123}\0", 10),
		"{\"a\":\"\\uDC00\"}", "{\"a\":\"x\\uDFFF\\uDFFF\"}", "{\"\\uDC00\":1}"};
	// The entries holding a NUL are built with an explicit length, because a plain literal would
	// stop at the NUL and test a shorter text.
	for (const std::string& Text : Refused)
	{
		// The target starts out non-null so that the pointer comparison can show a failed read
		// leaves the caller's object in place.
		std::shared_ptr<FJsonObject> Object = std::make_shared<FJsonObject>();
		FJsonObject* Before = Object.get();
		std::string Error;
		EXPECT_FALSE(FJsonSerializer::Deserialize(Text, Object, EJsonReadFlags::None, &Error)) << Text;
		EXPECT_EQ(Object.get(), Before);
		EXPECT_FALSE(Error.empty());
	}
	std::shared_ptr<FJsonValue> Number;
	std::string Error;
	EXPECT_FALSE(FJsonSerializer::Deserialize(std::string("123\0", 4), Number, EJsonReadFlags::None, &Error));
	// Offsets count from zero: the digits take 0 to 2, so the NUL is at 3.
	EXPECT_EQ(Error, "a NUL byte at offset 3");
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(FJsonSerializer::Deserialize("{\"a\":\"\\uD83D\\uDE00\\u0000\"}", Object));
	EXPECT_EQ(Object->GetStringField("a"), std::string("\xF0\x9F\x98\x80\0", 5));
	EXPECT_FALSE(FJsonSerializer::Deserialize("[1]", Object));
	EXPECT_TRUE(FJsonSerializer::Deserialize(" {} \r\n\t", Object));

	std::string Deep(100000, '[');
	std::shared_ptr<FJsonValue> Value;
	// The brackets balance, so it is the nesting depth that gets this text refused.
	EXPECT_FALSE(FJsonSerializer::Deserialize(Deep + std::string(100000, ']'), Value));
}

// Parsed values stay whole after the document that held them is gone, and what the reader builds
// for escapes, repeated names, long tokens and decimals is what the text says.
TEST(Json, ReadValuesOutliveTheirDocument)
{
	// These are declared outside the block so that they are still held when Object goes out of
	// scope.
	std::shared_ptr<FJsonValue> Leaf;
	std::shared_ptr<FJsonObject> Inner;
	FJsonValueArray Elements;
	std::string Name;
	{
		std::shared_ptr<FJsonObject> Object;
		ASSERT_TRUE(FJsonSerializer::Deserialize(
			R"({"n\u00e9me":"a text well past the inline size","k":{"v":[1,2]},"a":[12345678901234567890,0.1,-0,1.5e3],)"
			R"("X":1,"x":2,"id":"i"})",
			Object, EJsonReadFlags::StoreNumbersAsStrings));
		Name = Object->GetValues()[0].first;
		Leaf = Object->GetValues()[0].second;
		Inner = Object->GetObjectField("k");
		Elements = Object->GetArrayField("a");
		// Six names are read, but "X" and "x" fold into one field, leaving five.
		ASSERT_EQ(Object->Num(), 5);
		EXPECT_EQ(Object->GetValues()[3].first, "X");
		EXPECT_EQ(Object->GetIntegerField("X"), 2);
	}
	EXPECT_EQ(Name, "n\xC3\xA9me");
	EXPECT_EQ(Leaf->AsString(), "a text well past the inline size");
	EXPECT_EQ(FJsonSerializer::Serialize(*Inner), R"({"v":[1,2]})");
	ASSERT_EQ(Elements.size(), 4u);
	uint64 Big = 0;
	// This value is above the int64 maximum but fits in uint64.
	EXPECT_TRUE(Elements[0]->TryGetNumber(Big));
	EXPECT_EQ(Big, 12345678901234567890ULL);
	EXPECT_EQ(Elements[1]->AsNumber(), 0.1);
	// Negative zero compares equal to zero, so the sign bit has to be checked directly.
	EXPECT_TRUE(std::signbit(Elements[2]->AsNumber()));
	EXPECT_EQ(Elements[3]->AsNumber(), 1500.0);
	EXPECT_EQ(FJsonSerializer::Serialize(Elements), "[12345678901234567890,0.1,-0,1.5e3]");
	// A copy owns its token: the document's storage goes with its last value.
	FJsonValueNumber Copy = static_cast<const FJsonValueNumber&>(*Elements[0]);
	// With Object gone, these hold what was kept of the document. All three must be released
	// before the token is checked, or a borrowed token could still look intact.
	Elements.clear();
	Leaf.reset();
	Inner.reset();
	EXPECT_EQ(Copy.GetToken(), "12345678901234567890");
}

// Lists read from a document live in its storage; changing, moving or copying them must not tie
// them to it.
TEST(Json, ReadListsChangeAndMoveApartFromTheirDocument)
{
	std::shared_ptr<FJsonObject> Inner;
	std::shared_ptr<FJsonValue> List;
	FJsonObject Moved;
	FJsonObject Assigned;
	FJsonValueArray Copied;
	{
		std::string Text = "{\"p\":{\"a\":1},\"k\":{\"a\":1,\"b\":[2,3]},\"l\":[4,[5]],\"m\":{";
		for (int32 Index = 0; Index < 20; ++Index)
		{
			Text += Printf("%s\"n%d\":%d", Index ? "," : "", Index, Index);
		}
		// Lists of every length, up to many times the storage's block size.
		Text += "},\"long\":[";
		for (int32 Index = 0; Index < 5000; ++Index)
		{
			Text += Printf("%s[%d,{\"v%d\":[\"%d\"]}]", Index ? "," : "", Index, Index, Index);
		}
		Text += "]}";
		std::shared_ptr<FJsonObject> Object;
		ASSERT_TRUE(FJsonSerializer::Deserialize(Text, Object));
		Inner = Object->GetObjectField("k");
		List = Object->TryGetField("l");
		Moved = std::move(*Object->GetObjectField("m"));
		Assigned = std::move(*Object->GetObjectField("p"));
		Copied = List->AsArray();
		// A reference into the document, so it is used only inside this block; Copied is a
		// separate array.
		const FJsonValueArray& Long = Object->GetArrayField("long");
		ASSERT_EQ(Long.size(), 5000u);
		for (int32 Index = 0; Index < 5000; Index += 499)
		{
			EXPECT_EQ(FJsonSerializer::Serialize(*Long[size_t(Index)]),
				Printf("[%d,{\"v%d\":[\"%d\"]}]", Index, Index, Index));
		}
	}
	// Inner goes from 2 fields to 42, and to 41 once "a" is removed. Moved already has n0 to n19,
	// so N0 to N19 replace those and N20 to N39 are added, giving 40 with n5 now 105. List grows
	// from 2 elements to 42.
	for (int32 Index = 0; Index < 40; ++Index)
	{
		Inner->SetNumberField(Printf("x%d", Index), Index);
		Moved.SetNumberField(Printf("N%d", Index), 100 + Index);
		static_cast<FJsonValueArrayValue&>(*List).GetMutable().push_back(MakeJsonNumber(Index));
	}
	Inner->RemoveField("a");
	EXPECT_EQ(Inner->Num(), 41);
	EXPECT_EQ(FJsonSerializer::Serialize(*Inner->GetValues()[0].second), "[2,3]");
	EXPECT_EQ(Inner->GetIntegerField("X39"), 39);
	EXPECT_EQ(Moved.Num(), 40);
	EXPECT_EQ(Moved.GetIntegerField("n5"), 105);
	EXPECT_EQ(Moved.GetValues()[39].first, "N39");
	EXPECT_EQ(List->AsArray().size(), 42u);
	EXPECT_EQ(FJsonSerializer::Serialize(*List->AsArray()[1]), "[5]");
	// The 40 elements pushed into List must not show up in the copy taken earlier.
	EXPECT_EQ(FJsonSerializer::Serialize(Copied), "[4,[5]]");
	// Assigned into: the list keeps its storage and grows there.
	FJsonObject Large;
	for (int32 Index = 0; Index < 30; ++Index)
	{
		Large.SetNumberField(Printf("z%d", Index), Index);
	}
	Assigned = Large;
	EXPECT_EQ(Assigned.Num(), 30);
	EXPECT_EQ(Assigned.GetIntegerField("Z29"), 29);
	FJsonValueArray Swapped;
	// After the swap and the copy back, both arrays hold the same elements; the null pushed into
	// Copied must not reach Swapped.
	Swapped.swap(Copied);
	Copied = Swapped;
	Copied.push_back(MakeJsonNull());
	EXPECT_EQ(FJsonSerializer::Serialize(Copied), "[4,[5],null]");
	EXPECT_EQ(FJsonSerializer::Serialize(Swapped), "[4,[5]]");
}

TEST(Json, ReadsListsOfEveryLength)
{
	for (const int32 Length : {0, 1, 17, 300, 1400, 5000})
	{
		std::string Elements;
		std::string Members;
		for (int32 Index = 0; Index < Length; ++Index)
		{
			Elements += Printf("%s%d", Index ? "," : "", Index);
			Members += Printf("%s\"k%d\":%s", Index ? "," : "", Index, Index % 2 ? "true" : "null");
		}
		FJsonValueArray Array;
		ASSERT_TRUE(FJsonSerializer::Deserialize("[" + Elements + "]", Array)) << Length;
		std::shared_ptr<FJsonObject> Object;
		ASSERT_TRUE(FJsonSerializer::Deserialize("{" + Members + "}", Object)) << Length;
		ASSERT_EQ(Array.size(), size_t(Length));
		ASSERT_EQ(Object->Num(), Length);
		// back() on an empty vector is undefined, so length 0 stops at the size checks.
		if (Length > 0)
		{
			EXPECT_EQ(Array.back()->AsNumber(), Length - 1);
			// Odd indexes hold true and even ones null. For length 300 the last index is 299, a
			// boolean; for 17 it is 16, a null. The capital K also tests case folding at each
			// size.
			EXPECT_EQ(Object->HasTypedField(Printf("K%d", Length - 1), EJson::Boolean), Length % 2 == 0);
		}
	}
}

TEST(Json, WriterForms)
{
	FJsonObject Object;
	Object.SetNumberField("i", 5.0);
	Object.SetNumberField("big", 1e20);
	Object.SetNumberField("f", 0.1);
	// The \x01 escape ends at é because that is not a hex digit; a letter such as "a" there would
	// be absorbed into it.
	Object.SetStringField("s", "a\"b\\c\n\x01é");
	Object.SetArrayField("a", {MakeJsonNumber(1), MakeJsonBool(false), MakeJsonNull()});
	Object.SetObjectField("o", std::make_shared<FJsonObject>());
	Object.SetNumberTokenField("id", "9007199254740993");
	EXPECT_EQ(FJsonSerializer::Serialize(Object),
		"{\"i\":5,\"big\":100000000000000000000,\"f\":0.1,\"s\":\"a\\\"b\\\\c\\n\\u0001é\",\"a\":[1,false,null],"
		"\"o\":{},\"id\":9007199254740993}");

	FJsonObject Small;
	Small.SetArrayField("a", {MakeJsonNumber(1), MakeJsonNumber(2)});
	Small.SetStringField("b", "x");
	// The pretty form uses CRLF line ends, tabs for indentation and a space after the colon.
	EXPECT_EQ(
		FJsonSerializer::SerializePretty(Small), "{\r\n\t\"a\": [\r\n\t\t1,\r\n\t\t2\r\n\t],\r\n\t\"b\": \"x\"\r\n}");
}

TEST(Json, LargeObjectsFindNamesAfterChanges)
{
	FJsonObject Object;
	for (int32 Index = 0; Index < 100; ++Index)
	{
		Object.SetNumberField(Printf("Key%d", Index), Index);
	}
	Object.SetNumberField("KEY50", 500);
	EXPECT_EQ(Object.Num(), 100);
	EXPECT_EQ(Object.GetIntegerField("key50"), 500);
	Object.RemoveField("key10");
	EXPECT_FALSE(Object.HasField("Key10"));
	// Removing Key10 moves the later fields down one place, so lookup must follow them to their
	// new positions.
	EXPECT_EQ(Object.GetIntegerField("Key99"), 99);
	Object.SetNumberField("Key10", 10);
	// A name set again after removal goes to the end, unlike KEY50 above, which replaced a value
	// in place.
	EXPECT_EQ(Object.GetValues().back().first, "Key10");
	EXPECT_EQ(Object.GetIntegerField("KEY10"), 10);
}
