/*
 * Sends JSON text through the strict parser, hands the object to ParseCharacterSummary or
 * ParseCharacterList, and checks the result, the error text and the caller's output. A missing or
 * bad required key, or a refused list, must leave that output as it was; a success replaces the
 * old values and clears the error. Small builders make most of the JSON, so that a case can vary
 * one part of an otherwise valid character.
 */
#include "Entry/VormekCharacterSummary.h"
#include "Framework/VormekStrictJson.h"

#include <gtest/gtest.h>

namespace
{
// Text that fails to parse marks the test failed here but still returns, so the refused cases
// below have to be well-formed JSON whose values are wrong.
std::shared_ptr<FJsonObject> Parse(const std::string& Text)
{
	std::shared_ptr<FJsonObject> Object;
	EXPECT_TRUE(ParseStrictJsonObject(Text, Object)) << Text;
	return Object;
}

// The required keys of a valid character, with Extra appended inside the object.
std::string Character(
	const std::string& Extra = "", const std::string& Id = "1", const std::string& Name = "\"Naga01\"")
{
	// Id and Name go in raw: a name brings its own JSON quotes, and an ID can be 1.5. Extra must
	// start with a comma.
	return "{\"characterId\":" + Id + ",\"name\":" + Name + ",\"classId\":0,\"level\":1,\"zoneId\":1" + Extra + "}";
}

// Numbers(3, 7) gives [7,7,7], and a Count of 0 gives [].
std::string Numbers(int32 Count, int32 Value)
{
	std::string Text = "[";
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (Index)
		{
			Text += ',';
		}
		Text += std::to_string(Value);
	}
	return Text + "]";
}
} // namespace

TEST(CharacterSummary, RefusesBadValuesAndKeepsTheSummary)
{
	// Several cases sit just past a limit: 9007199254740992 is one above the largest ID accepted
	// in the next test, class 8 follows the accepted 7, and 2147483648 is one more than int32
	// holds. A name of spaces alone is refused, although spaces around a name are kept.
	const std::string Refused[] = {
		Character("", "1.5"),
		Character("", "0"),
		Character("", "9007199254740992"),
		Character("", "1", "\"   \""),
		Character("", "1", "\"" + std::string(65, 'a') + "\""),
		"{\"characterId\":1,\"name\":\"Naga01\",\"classId\":8,\"level\":1,\"zoneId\":1}",
		"{\"characterId\":1,\"name\":\"Naga01\",\"classId\":-1,\"level\":1,\"zoneId\":1}",
		"{\"characterId\":1,\"name\":\"Naga01\",\"classId\":0,\"level\":0,\"zoneId\":1}",
		"{\"characterId\":1,\"name\":\"Naga01\",\"classId\":0,\"level\":1,\"zoneId\":2147483648}",
		"{\"characterId\":1,\"name\":\"Naga01\",\"classId\":0,\"level\":1}",
		"{\"characterId\":1,\"name\":[],\"classId\":0,\"level\":1,\"zoneId\":1}",
	};
	for (const std::string& Text : Refused)
	{
		FVormekCharacterSummary Summary;
		Summary.Name = "kept";
		std::string Error;
		EXPECT_FALSE(ParseCharacterSummary(Parse(Text), Summary, Error)) << Text;
		EXPECT_EQ(Error, "Resposta de personagem incompleta ou invalida.");
		EXPECT_EQ(Summary.Name, "kept") << "required keys fail before anything is written";
	}

	// The optional lists fail too, after the required fields were read.
	const std::string BadLists[] = {
		Character(",\"wornItems\":[-3]"),
		Character(",\"wornItems\":[0]"),
		Character(",\"wornItems\":[1.5]"),
		Character(",\"wornItems\":" + Numbers(33, 4001)),
		Character(",\"chakras\":[19,10]"),
		Character(",\"chakras\":[19,10,11,100001]"),
	};
	// 33 worn items are one more than the 32 accepted below. Two chakras are refused for their
	// count, while the list of four fails on the value 100001. The summary is not checked here, so
	// these cases promise nothing about its contents after a failure.
	for (const std::string& Text : BadLists)
	{
		FVormekCharacterSummary Summary;
		std::string Error;
		EXPECT_FALSE(ParseCharacterSummary(Parse(Text), Summary, Error)) << Text;
		EXPECT_FALSE(Error.empty());
	}

	FVormekCharacterSummary Summary;
	std::string Error;
	EXPECT_FALSE(ParseCharacterSummary(nullptr, Summary, Error));
}

TEST(CharacterSummary, ReadsEveryFieldAndReplacesTheOldOnes)
{
	FVormekCharacterSummary Summary;
	// Old values are planted to prove that keys absent from the JSON reset their fields. An absent
	// face becomes 0, which lies outside the 1 to 64 of a face that was sent.
	Summary.WornItems = {7};
	Summary.Chakras = {1, 2, 3, 4};
	Summary.Face = 9;
	std::string Error = "old";
	ASSERT_TRUE(ParseCharacterSummary(Parse(Character("", "9007199254740991", "\"  Naga 01 \"")), Summary, Error));
	EXPECT_EQ(Summary.CharacterId, 9007199254740991);
	EXPECT_EQ(Summary.Name, "  Naga 01 ");
	EXPECT_TRUE(Summary.WornItems.empty());
	EXPECT_TRUE(Summary.Chakras.empty());
	EXPECT_EQ(Summary.Face, 0);
	EXPECT_TRUE(Error.empty());

	// Repeats are allowed in both lists: 4001 fills all 32 places and chakra 10 appears twice. A
	// face of 2.9 loses its fraction and becomes 2.
	ASSERT_TRUE(ParseCharacterSummary(
		Parse("{\"characterId\":23,\"name\":\"Asura01\",\"classId\":7,\"level\":17,\"zoneId\":3,\"wornItems\":" +
			Numbers(32, 4001) + ",\"chakras\":[19,10,11,10],\"face\":2.9,\"hair\":100}"),
		Summary, Error));
	EXPECT_EQ(Summary.ClassId, 7);
	EXPECT_EQ(Summary.Level, 17);
	EXPECT_EQ(Summary.ZoneId, 3);
	EXPECT_EQ(Summary.WornItems, std::vector<int32>(32, 4001));
	EXPECT_EQ(Summary.Chakras, (std::vector<int32>{19, 10, 11, 10}));
	EXPECT_EQ(Summary.Face, 2);
	EXPECT_EQ(Summary.Hair, 64);

	// Appearance choices are clamped to 1..64, and a value beyond int32 becomes 1.
	const std::pair<const char*, int32> Faces[] = {{"0", 1}, {"-5", 1}, {"1e12", 1}, {"-1e12", 1}, {"64.9", 64}};
	for (const auto& [Face, Expected] : Faces)
	{
		ASSERT_TRUE(ParseCharacterSummary(Parse(Character(std::string(",\"face\":") + Face)), Summary, Error));
		EXPECT_EQ(Summary.Face, Expected) << Face;
	}
	ASSERT_TRUE(ParseCharacterSummary(Parse(Character(",\"chakras\":[]")), Summary, Error));
	EXPECT_TRUE(Summary.Chakras.empty());
}

TEST(CharacterSummary, ListsAreAllOrNothing)
{
	std::vector<FVormekCharacterSummary> List(1);
	// ID 77 occurs in none of the texts, so a partly written list would show.
	List[0].CharacterId = 77;
	// A valid character followed by 3 checks that entries already read are not handed over.
	// Character() uses ID 1 by default, so two of them collide.
	const std::pair<std::string, const char*> Refused[] = {
		{"{\"accessToken\":\"x\"}", "Lista de personagens invalida."},
		{"{\"characters\":{}}", "Lista de personagens invalida."},
		{"{\"characters\":[{}]}", "Lista de personagens contem dados invalidos."},
		{"{\"characters\":[" + Character() + ",3]}", "Lista de personagens contem dados invalidos."},
		{"{\"characters\":[" + Character() + "," + Character() + "]}", "Lista de personagens contem IDs duplicados."},
	};
	for (const auto& [Text, Expected] : Refused)
	{
		std::string Error;
		EXPECT_FALSE(ParseCharacterList(Parse(Text), List, Error)) << Text;
		EXPECT_EQ(Error, Expected);
		ASSERT_EQ(List.size(), 1u);
		EXPECT_EQ(List[0].CharacterId, 77);
	}

	std::string Error = "old";
	ASSERT_TRUE(ParseCharacterList(
		Parse("{\"accessToken\":\"x\",\"characters\":[" + Character("", "9") + "," + Character("", "2") + "]}"), List,
		Error));
	ASSERT_EQ(List.size(), 2u);
	// The list keeps the order of the JSON, 9 then 2, so ID 2 is at index 1; 77 went with the old
	// contents.
	EXPECT_EQ(FindCharacterIndex(List, 2), 1);
	EXPECT_EQ(FindCharacterIndex(List, 77), -1);
	EXPECT_EQ(FindCharacterIndex({}, 2), -1);
	EXPECT_TRUE(Error.empty());
	// An empty array is a valid answer that empties the list, unlike a missing key.
	ASSERT_TRUE(ParseCharacterList(Parse("{\"characters\":[]}"), List, Error));
	EXPECT_TRUE(List.empty());
}
