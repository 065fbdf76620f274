/*
 * Pins down a strict Base64 decoder: padded text in the standard alphabet replaces the output,
 * while refused text leaves it as it was.
 */
#include "Core/Base64.h"

#include <gtest/gtest.h>

TEST(CoreBase64, DecodesPaddedStandardText)
{
	std::vector<uint8> Bytes;
	ASSERT_TRUE(FBase64::Decode("TWFu", Bytes));
	EXPECT_EQ(Bytes, (std::vector<uint8>{'M', 'a', 'n'}));
	ASSERT_TRUE(FBase64::Decode("TWE=", Bytes));
	EXPECT_EQ(Bytes, (std::vector<uint8>{'M', 'a'}));
	ASSERT_TRUE(FBase64::Decode("TQ==", Bytes));
	EXPECT_EQ(Bytes, (std::vector<uint8>{'M'}));
	ASSERT_TRUE(FBase64::Decode("+/8=", Bytes));
	EXPECT_EQ(Bytes, (std::vector<uint8>{0xFB, 0xFF}));
	ASSERT_TRUE(FBase64::Decode("", Bytes));
	EXPECT_TRUE(Bytes.empty());
}

TEST(CoreBase64, RefusesOtherTextAndKeepsTheOutput)
{
	const std::vector<uint8> Before = {1, 2, 3};
	// Covers missing or misplaced padding, white space, the URL alphabet's '-' and '_', and bytes
	// outside ASCII.
	for (const char* Text :
		{"TWF", "TWE", "TQ=", "TWFu\n", " TWFu", "-_8=", "T=Fu", "TQ=a", "A===", "====", "TW\xC3\xA9"})
	{
		std::vector<uint8> Bytes = Before;
		EXPECT_FALSE(FBase64::Decode(Text, Bytes)) << Text;
		EXPECT_EQ(Bytes, Before) << Text;
	}
}
