/*
 * Pins how FVormekLevelTable reads its steps from JSON, looks one up by level and spends prana on
 * them. A parse that succeeds replaces the table and a refused one leaves it as it was.
 */
#include "Character/VormekProgression.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LevelTable, AcceptsWholeStepsAndTruncatesFractions)
{
	FVormekLevelTable Table;
	// 9007199254740992 is 2 to the 53rd, still exact when read as a double.
	ASSERT_TRUE(Table.ParseJson("{\"prana\":[1, 2.9, 9007199254740992], \"other\": \"ignored\"}"));
	EXPECT_EQ(Table.Prana, (std::vector<int64>{1, 2, 9007199254740992}));
	// Levels count from 1, so level 2 reads the second step; 0 and 4 lie outside the three steps
	// and give 0.
	EXPECT_EQ(Table.GetPranaForLevel(2), 2);
	EXPECT_EQ(Table.GetPranaForLevel(0), 0);
	EXPECT_EQ(Table.GetPranaForLevel(4), 0);
}

TEST(LevelTable, RefusesBadDocumentsAndKeepsTheOldTable)
{
	FVormekLevelTable Table;
	ASSERT_TRUE(Table.ParseJson("{\"prana\":[5,6]}"));
	const char* const Refused[] = {
		"",
		"[1, 2]",
		"{}",
		"{\"prana\": 5}",
		"{\"prana\": []}",
		"{\"prana\": [1, 0]}",
		"{\"prana\": [1, 0.5]}",
		"{\"prana\": [1, -3]}",
		"{\"prana\": [1, \"2\"]}",
		"{\"prana\": [1, null]}",
		"{\"prana\": [1, [2]]}",
		// Beyond 64 bits: the step cannot be held, so the table is refused rather than wrapped.
		"{\"prana\": [1, 1e19]}",
		"{\"prana\": [1, 1e400]}",
	};
	for (const char* Text : Refused)
	{
		EXPECT_FALSE(Table.ParseJson(Text)) << Text;
		EXPECT_EQ(Table.Prana, (std::vector<int64>{5, 6})) << Text;
	}
}

TEST(LevelTable, PranaNeverOverflowsAtTheTop)
{
	FVormekLevelTable Table;
	ASSERT_TRUE(Table.ParseJson("{\"prana\":[9000000000000000000]}"));
	int32 Level = 1;
	int64 Prana = 8000000000000000000;
	// The plain sum would pass 64 bits. One step is paid, level 2 has no step of its own, and the
	// surplus is dropped.
	EXPECT_EQ(Table.AddPrana(Level, Prana, std::numeric_limits<int64>::max()), 1);
	EXPECT_EQ(Level, 2);
	EXPECT_EQ(Prana, 0);
}
