/*
 * Runs accepted and refused texts through the strict JSON parser, then checks that large integers
 * come through exactly.
 */
#include "Framework/VormekStrictJson.h"

#include <gtest/gtest.h>

TEST(StrictJson, AcceptsOnlyOneStrictObject)
{
	struct FCase
	{
		// A std::string with an explicit length where needed, because a plain literal would end at
		// an embedded zero byte: the three-byte case would shrink to {} and be accepted.
		std::string Text;
		bool bAccepted;
	};
	const FCase Cases[] = {
		{"{}", true},
		{"{\"a\":1}", true},
		{"{\"a\":1} \t\r\n", true},
		{"[]", false},
		{"\"text\"", false},
		{"5", false},
		{"true", false},
		{"false", false},
		{"null", false},
		{"", false},
		{"   ", false},
		{"{}{}", false},
		{"{} x", false},
		{std::string("{\"a\":\"b\0c\"}", 11), false},
		{std::string("{}\0", 3), false},
		{"{/* c */}", false},
		{"{} // c", false},
		{"{\"a\":1,}", false},
		{"{\"a\":[1,]}", false},
		{"{'a':1}", false},
		{"{a:1}", false},
		{"{\"a\":NaN}", false},
		{"{\"a\":Infinity}", false},
		{"{\"a\":1e999}", false},
		{"{\"a\":\"\xC3(\"}", false},
		// Unpaired surrogate escapes; a pair is one character.
		{"{\"a\":\"\\uDC00\"}", false},
		{"{\"a\":\"\\uD800\"}", false},
		{"{\"a\":\"\\uD83D\\uDE00\"}", true},
		// The byte-order mark passes validation but not the object-model read of the same text.
		{"\xEF\xBB\xBF{}", false},
	};
	for (const FCase& Case : Cases)
	{
		// A fresh object for each case, so the pointer comparison below shows whether a refusal
		// replaced it.
		auto Object = std::make_shared<FJsonObject>();
		const FJsonObject* Before = Object.get();
		EXPECT_EQ(ParseStrictJsonObject(Case.Text, Object), Case.bAccepted) << Case.Text;
		if (!Case.bAccepted)
		{
			EXPECT_EQ(Object.get(), Before) << "refusal must leave the output untouched: " << Case.Text;
		}
	}
}

// The ids are 2^53 + 1 and its negative, the first integers a double cannot hold. Going through a
// double would give 9007199254740992.
TEST(StrictJson, KeepsEveryDigitOfLargeIntegers)
{
	std::shared_ptr<FJsonObject> Object;
	ASSERT_TRUE(ParseStrictJsonObject("{\"id\":9007199254740993,\"gold\":-9007199254740993}", Object));
	int64 Id = 0;
	int64 Gold = 0;
	ASSERT_TRUE(Object->TryGetNumberField("id", Id));
	ASSERT_TRUE(Object->TryGetNumberField("gold", Gold));
	EXPECT_EQ(Id, 9007199254740993LL);
	EXPECT_EQ(Gold, -9007199254740993LL);
}
