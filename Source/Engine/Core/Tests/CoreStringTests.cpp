/*
 * Pins down the string helpers, Printf and the name table with fixed inputs and exact results. The
 * cases centre on edges: empty or malformed text, values past the integer limits, broken UTF-8 and
 * cuts inside a surrogate pair. The string tests share no state, while the last test interns names
 * into the process-wide table from four threads at once.
 */
#include "Core/Format.h"
#include "Core/Name.h"
#include "Core/Str.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CoreString, CaseFoldingIsAsciiOnly)
{
	EXPECT_TRUE(Str::Equals("Vormek", "VORMEK"));
	// ç and Ç differ in their UTF-8 bytes, and folding touches ASCII letters only, so they stay
	// different.
	EXPECT_FALSE(Str::Equals("Cabeça", "CABEÇA"));
	EXPECT_TRUE(Str::Equals("Cabeça", "CABEça"));
	EXPECT_TRUE(Str::StartsWith("Vormek.Skills.Cast", "vormek.skills"));
	EXPECT_TRUE(Str::EndsWith("Lança", "NÇA", ESearchCase::IgnoreCase) == false);
	// The search runs backwards but the index still counts from the start: 5 here, where a forward
	// search would give 2.
	EXPECT_EQ(Str::Find("abcABC", "C", ESearchCase::IgnoreCase, ESearchDir::FromEnd), 5);
	EXPECT_EQ(Str::Find("abc", "d"), INDEX_NONE);
	// Hash tables that ignore case need equal hashes for keys that compare equal.
	EXPECT_EQ(Str::FCaseInsensitiveHash()("Tree"), Str::FCaseInsensitiveHash()("TREE"));
}

TEST(CoreString, SplittingRules)
{
	std::string Left = "keep", Right = "keep";
	EXPECT_FALSE(Str::Split("no-delimiter", "=", Left, Right));
	// A failed split leaves both outputs as they were.
	EXPECT_EQ(Left, "keep");
	// The first delimiter decides, so the second "=" stays in Right.
	EXPECT_TRUE(Str::Split("1=host:7777=x", "=", Left, Right));
	EXPECT_EQ(Left, "1");
	EXPECT_EQ(Right, "host:7777=x");

	EXPECT_EQ(Str::ParseIntoArray("a,,b,", ",", true), (std::vector<std::string>{"a", "b"}));
	EXPECT_EQ(Str::ParseIntoArray("a,,b,", ",", false), (std::vector<std::string>{"a", "", "b", ""}));
	EXPECT_EQ(Str::ParseIntoArrayWS("  a \t b\r\nc "), (std::vector<std::string>{"a", "b", "c"}));
	// CRLF, a lone CR and LF each count as one break. Unlike ParseIntoArray, a final break adds no
	// empty entry.
	EXPECT_EQ(Str::ParseIntoLines("a\r\nb\rc\n\nd\n", false), (std::vector<std::string>{"a", "b", "c", "", "d"}));
	EXPECT_EQ(Str::ParseIntoLines("a\r\n\r\nb", true), (std::vector<std::string>{"a", "b"}));
	EXPECT_EQ(Str::Trim(" \t x y \n"), "x y");
}

TEST(CoreString, CNumberConversions)
{
	struct FCase
	{
		const char* Text;
		int64 Expected;
	};
	// Parsing stops at the first character that does not fit, so the space after the sign in " -
	// 3" gives 0. Values out of range clamp to the nearest limit.
	const FCase Cases[] = {{"  42abc", 42}, {"-17", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {" - 3", 0},
		{"99999999999999999999", INT64_MAX}, {"-99999999999999999999", INT64_MIN}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Str::Atoi64(Case.Text), Case.Expected) << Case.Text;
	}
	EXPECT_EQ(Str::Atoi("3000000000"), INT32_MAX);
	EXPECT_EQ(Str::Atoi("-2147483648"), INT32_MIN);
	EXPECT_DOUBLE_EQ(Str::Atod(" 2.5x"), 2.5);

	int32 Value = 7;
	// The strict parser rejects trailing blanks and overflow, and leaves Value alone on failure.
	EXPECT_FALSE(Str::TryParseInt32("12 ", Value));
	EXPECT_FALSE(Str::TryParseInt32("2147483648", Value));
	EXPECT_EQ(Value, 7);
	EXPECT_TRUE(Str::TryParseInt32("-2147483648", Value));
	EXPECT_EQ(Value, INT32_MIN);

	EXPECT_TRUE(Str::IsNumeric("-1.5"));
	EXPECT_FALSE(Str::IsNumeric("1e5"));
	EXPECT_FALSE(Str::IsNumeric("1.2.3"));
	EXPECT_FALSE(Str::IsNumeric(""));
	EXPECT_EQ(Str::SanitizeFloat(5.0), "5.0");
	EXPECT_EQ(Str::SanitizeFloat(5.0, 0), "5");
	EXPECT_EQ(Str::SanitizeFloat(0.25), "0.25");
}

TEST(CoreString, Utf16UnitsAndCuts)
{
	const std::string Clef = "\xF0\x9D\x84\x9E"; // U+1D11E, a surrogate pair in UTF-16
	EXPECT_EQ(Str::Len16("Pés"), 3);
	EXPECT_EQ(Str::Len16("a" + Clef), 3);
	// Units are a, high half, low half, b. A cut at 2 would split the pair, so the whole clef is
	// dropped.
	EXPECT_EQ(Str::Left16("a" + Clef + "b", 2), "a");
	EXPECT_EQ(Str::Left16("a" + Clef + "b", 3), "a" + Clef);
	// Unit 2 is the low half, which is skipped rather than returned alone.
	EXPECT_EQ(Str::Mid16("a" + Clef + "b", 2), "b");
	EXPECT_EQ(Str::Utf16ToUtf8(Str::Utf8ToUtf16("Cabeça " + Clef)), "Cabeça " + Clef);
	EXPECT_EQ(Str::Utf8ToUtf16("\xC3"), std::u16string(1, u'\xFFFD'));
	EXPECT_FALSE(Str::IsValidUtf8("\xC3("));
	// An encoded U+FFFD is valid text in itself.
	EXPECT_TRUE(Str::IsValidUtf8("\xEF\xBF\xBD ok"));
}

TEST(CoreString, PrintfFormats)
{
	// -9007199254740993 is -(2^53 + 1), which a double cannot hold, so a detour through floating
	// point would show.
	EXPECT_EQ(Printf("%s %d %u %lld %llu", std::string("a"), -3, 7u, int64(-9007199254740993),
				  uint64(18446744073709551615ull)),
		"a -3 7 -9007199254740993 18446744073709551615");
	// 2.5 and 0.25 are exact ties in binary and round to the even digit, giving 2 and 0.2.
	EXPECT_EQ(Printf("%X %f %.0f %.1f %.2f %3.3f %g %02d %%", 255, 1.5, 2.5, 0.25, 3.14159, 1.0, 0.5, 7),
		"FF 1.500000 2 0.2 3.14 1.000 0.5 07 %");
	EXPECT_EQ(Printf("\"%.*s\"", 3, std::string("abcdef")), "\"abc\"");
	// A wrong format is reported in the text instead of crashing.
	EXPECT_NE(Printf("%d %d", 1).find("format error"), std::string::npos);
}

TEST(CoreString, CanonicalIds)
{
	const std::pair<const char*, bool> Cases[] = {{"7", true}, {"2147483647", true}, {"07", false}, {"0", false},
		{"+7", false}, {"7 ", false}, {"", false}, {"2147483648", false}, {"1e3", false}};
	for (const auto& [Text, bAccepted] : Cases)
	{
		int32 Value = -1;
		EXPECT_EQ(Str::TryParseCanonicalId(Text, Value), bAccepted) << Text;
		// Value must change exactly when the text is accepted.
		EXPECT_EQ(Value == -1, !bAccepted) << Text;
	}
}

// Spellings are read without the table's lock while other threads intern new names, across more
// than one of the table's storage chunks.
TEST(CoreName, SpellingsHoldWhileOtherThreadsIntern)
{
	const FName First("NameTableProbe");
	EXPECT_EQ(FName("NAMETABLEPROBE"), First);
	// The first spelling interned is the one printed, so no earlier code in the process may intern
	// this name in another case.
	EXPECT_EQ(FName("nametableprobe").ToString(), "NameTableProbe");
	EXPECT_TRUE(FName("None").IsNone());
	std::vector<std::thread> Threads;
	// One counter per thread, so the threads never write to the same element.
	std::vector<int> Mismatches(4, 0);
	for (int Thread = 0; Thread < 4; ++Thread)
	{
		Threads.emplace_back(
			[Thread, &First, &Mismatches]
			{
				std::vector<FName> Mine;
				for (int Index = 0; Index < 2500; ++Index)
				{
					Mine.emplace_back(Printf("NameTableProbe_%d_%d", Thread, Index));
					// Reads back an older name, such as 1249 when Index is 2499, while other
					// threads are still adding theirs.
					const int Back = Index / 2;
					Mismatches[Thread] += Mine[Back].ToString() != Printf("NameTableProbe_%d_%d", Thread, Back);
					Mismatches[Thread] += First.ToString() != "NameTableProbe";
				}
			});
	}
	for (std::thread& Thread : Threads)
	{
		// The threads hold references to First and Mismatches, so they must end before the
		// counters are read or the locals go.
		Thread.join();
	}
	EXPECT_EQ(Mismatches, std::vector<int>(4, 0));
	EXPECT_EQ(FName("NameTableProbe_3_2499").ToString(), "NameTableProbe_3_2499");
}
