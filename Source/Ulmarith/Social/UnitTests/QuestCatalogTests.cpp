/*
 * Feeds small inline documents to the three JSON readers of quest data and checks the tables they
 * fill and the lookups on them. The readers differ in strictness: exchanges lose bad records and
 * default bad members, rewards are refused whole on one fault, and dialogs skip entries without
 * text. A refused parse must leave the passed table alone, so those tests fill a table, copy it
 * and compare after each refusal. The last test walks a job quest past its tests steps, using
 * small local structs as the quest.
 */
#include "Social/VormekQuests.h"

#include <gtest/gtest.h>

using namespace VormekQuests;

TEST(QuestCatalog, ReadsExchangesLeniently)
{
	// Ids 0 and "8" both read as 0 and drop out; 6 and 7 drop out for want of an NPC. Id 5.9
	// truncates to 5, and since nothing looks for duplicates both records with id 5 stay, in
	// document order.
	const std::string Json = R"({"quests":[
		{"id":5,"explanation":"Troca A","npcs":[10,11,10],
			"need":[{"itemId":7001,"count":3},{"itemId":9,"count":9}],
			"reward":[{"type":2,"count":50},{"type":1,"itemId":7002,"count":3}]},
		"junk", 7,
		{"id":0,"npcs":[10]}, {"id":6,"npcs":[]}, {"id":7,"explanation":"sem npc"}, {"id":"8","npcs":[10]},
		{"id":5.9,"npcs":[11,"x"],"need":[3,{"itemId":1,"count":1}],"explanation":4,
			"reward":[{"itemId":1,"count":1},{"type":2,"count":10},{"itemId":2,"count":2.7},{"type":2,"count":20},
				{"itemId":0,"count":5},"x",{"type":3,"itemId":-4,"count":1}]},
		{"id":9,"npcs":[12],"need":{"itemId":1,"count":1},"reward":[{"type":2}]}
	]})";
	FVormekQuestCatalog Catalog;
	ASSERT_TRUE(ParseQuestCatalog(Catalog, Json));

	// Positional order is id, explanation, needed item and count, gold, reward item and count,
	// NPCs. In the second record gold goes 10 then 20, and item 2 with count 2.7 replaces item 1,
	// which leaves 20, 2, 2.
	const FVormekQuestDef First{5, "Troca A", 7001, 3, 50, 7002, 3, {10, 11, 10}};
	// Only the first "need" element counts, and only when it is an object; numbers truncate.
	const FVormekQuestDef Second{5, "", 0, 0, 20, 2, 2, {11}};
	// A "need" that is a bare object instead of an array reads as no need, and a type 2 reward
	// without a count gives 0 gold.
	const FVormekQuestDef Third{9, "", 0, 0, 0, 0, 0, {12}};
	EXPECT_EQ(Catalog.Quests, (std::vector<FVormekQuestDef>{First, Second, Third}));

	// NPC 10 is listed twice in the first quest, yet the quest is returned once because the lookup
	// tests each quest for membership.
	EXPECT_EQ(Catalog.FindQuestsForNpc(10), std::vector<FVormekQuestDef>{First});
	EXPECT_EQ(Catalog.FindQuestsForNpc(11), (std::vector<FVormekQuestDef>{First, Second}));
	EXPECT_TRUE(Catalog.FindQuestsForNpc(99).empty());
}

TEST(QuestCatalog, RefusedDocumentKeepsTable)
{
	FVormekQuestCatalog Catalog;
	ASSERT_TRUE(ParseQuestCatalog(Catalog, R"({"quests":[{"id":1,"npcs":[2]}]})"));
	const FVormekQuestCatalog Before = Catalog;
	// Broken JSON, a root that is no object, a missing "quests" and two wrong types for it all end
	// in the same refusal.
	for (const char* Json : {"{", "[]", "{}", R"({"quests":{}})", R"({"quests":5})"})
	{
		EXPECT_FALSE(ParseQuestCatalog(Catalog, Json)) << Json;
		EXPECT_EQ(Catalog, Before) << Json;
	}
	// An empty array is a valid document, so it replaces the old table with an empty one.
	EXPECT_TRUE(ParseQuestCatalog(Catalog, R"({"quests":[]})"));
	EXPECT_TRUE(Catalog.Quests.empty());
}

TEST(QuestRewardCatalog, ReadsRewardsByQuestId)
{
	// Amounts truncate and stop at 0, so 10.9 gives 10 and -5 gives 0. The gold of 3000000000 is
	// beyond int32 and shows that amounts are kept as int64.
	const std::string Json = R"({"quests":{
		"6":{"prana":10.9,"gold":-5,"items":[[7025,1],[7026,2.7]]},
		"31":{},
		" 7":{"gold":3000000000}, "8x":{"items":[]}, "+9":{"prana":1}
	}})";
	FVormekQuestRewardCatalog Catalog;
	ASSERT_TRUE(ParseQuestRewardCatalog(Catalog, Json));
	const std::unordered_map<int32, FVormekQuestRewardDef> Expected = {
		{6, {10, 0, {{7025, 1}, {7026, 2}}}},
		{31, {}},
		{7, {0, 3000000000, {}}},
		{8, {}},
		{9, {1, 0, {}}},
	};
	EXPECT_EQ(Catalog.Quests, Expected);
	// Null means that no record exists; quest 31 does have a record, with nothing in it.
	ASSERT_NE(Catalog.FindQuestReward(6), nullptr);
	EXPECT_EQ(Catalog.FindQuestReward(6)->Items.size(), 2U);
	EXPECT_EQ(Catalog.FindQuestReward(1), nullptr);
}

TEST(QuestRewardCatalog, AnyFaultRefusesTheWholeDocument)
{
	FVormekQuestRewardCatalog Catalog;
	ASSERT_TRUE(ParseQuestRewardCatalog(Catalog, R"({"quests":{"6":{"prana":10,"items":[[7025,1]]}}})"));
	const FVormekQuestRewardCatalog Before = Catalog;
	// Each document breaks one rule. The key "abc" reads as 0 and is refused like "0", 0.5
	// truncates to 0, below the least item id of 1, and 3000000000 does not fit an int32 item id.
	const char* Documents[] = {
		"{",
		"{}",
		R"({"quests":[]})",
		R"({"quests":{"0":{}}})",
		R"({"quests":{"-6":{}}})",
		R"({"quests":{"abc":{}}})",
		R"({"quests":{"6":5}})",
		R"({"quests":{"6":{"prana":"10"}}})",
		R"({"quests":{"6":{"gold":null}}})",
		R"({"quests":{"6":{"items":{}}}})",
		R"({"quests":{"6":{"items":[7025,1]}}})",
		R"({"quests":{"6":{"items":[[7025,1,1]]}}})",
		R"({"quests":{"6":{"items":[[7025,0]]}}})",
		R"({"quests":{"6":{"items":[[0.5,1]]}}})",
		R"({"quests":{"6":{"items":[["7025",1]]}}})",
		R"({"quests":{"6":{"items":[[3000000000,1]]}}})",
		// One faulty reward takes the good ones with it.
		R"({"quests":{"5":{"prana":1},"6":{"items":[[7025,1],[7026]]}}})",
	};
	for (const char* Json : Documents)
	{
		EXPECT_FALSE(ParseQuestRewardCatalog(Catalog, Json)) << Json;
		// A partial write would show here: quest 5 of the last document has no fault of its own,
		// yet must not appear.
		EXPECT_EQ(Catalog, Before) << Json;
	}
}

TEST(NpcDialogCatalog, SkipsEntriesWithoutTextAndAcceptsAnyKey)
{
	// Keys 4 to 7 fail in turn for a value that is no object, an empty text, a missing text and a
	// text that is a number. The key -3 is kept, whereas the reward reader refuses ids below 1.
	const std::string Json = R"({"npcs":{
		"abc":{"text":"letras"}, "-3":{"text":"Oi"}, "4":"solto", "5":{"text":""}, "6":{}, "7":{"text":7},
		"12":{"text":"Bem-vindo a Rovidez"}
	}})";
	FVormekNpcDialogCatalog Catalog;
	ASSERT_TRUE(ParseNpcDialogCatalog(Catalog, Json));
	const std::unordered_map<int32, std::string> Expected = {{0, "letras"}, {-3, "Oi"}, {12, "Bem-vindo a Rovidez"}};
	EXPECT_EQ(Catalog.Texts, Expected);
	EXPECT_EQ(Catalog.FindDialogText(12), "Bem-vindo a Rovidez");
	EXPECT_EQ(Catalog.FindDialogText(4), "");

	const FVormekNpcDialogCatalog Before = Catalog;
	for (const char* Refused : {"{", "{}", R"({"npcs":[]})"})
	{
		EXPECT_FALSE(ParseNpcDialogCatalog(Catalog, Refused)) << Refused;
		EXPECT_EQ(Catalog, Before) << Refused;
	}
}

namespace
{
struct FTestStep
{
	int32 Type = 0;
};
struct FTestJobQuest
{
	std::vector<FTestStep> Steps;
	// Passes that must be counted before a tests step, type 2 here, is stepped over.
	int32 TestsNeeded = 0;
};
} // namespace

TEST(JobQuestSteps, SkipPassedTestSteps)
{
	// Talk, tests, tests, kill.
	const FTestJobQuest Quest{{{0}, {2}, {2}, {1}}, 2};
	struct FCase
	{
		int32 Step;
		int32 Passed;
		int32 Expected;
		// How many times the callback may run: once at most, even when two tests steps are
		// skipped.
		int32 ExpectedCounts;
	};
	// From step 1, 2 passes of the 2 needed skip steps 1 and 2 and land on 3; 1 pass stays at 1.
	// Steps 0 and 3 are no tests steps, and -1 and 4 lie outside the quest, so these come back
	// unchanged without counting.
	const FCase Cases[] = {
		{1, 2, 3, 1},
		{2, 3, 3, 1},
		{1, 1, 1, 1},
		{0, 2, 0, 0},
		{3, 2, 3, 0},
		{-1, 2, -1, 0},
		{4, 2, 4, 0},
	};
	for (const FCase& Case : Cases)
	{
		int32 Counts = 0;
		const auto CountPassed = [&]
		{
			++Counts;
			return Case.Passed;
		};
		const int32 Step = SkipPassedTestSteps(Quest, FVormekQuestProgress{1, Case.Step, 0}, CountPassed);
		EXPECT_EQ(Step, Case.Expected) << Case.Step << " with " << Case.Passed;
		EXPECT_EQ(Counts, Case.ExpectedCounts) << Case.Step << " with " << Case.Passed;
	}

	// A quest that ends on its tests step is left at the number of steps.
	const FTestJobQuest EndsOnTests{{{0}, {2}}, 1};
	EXPECT_EQ(SkipPassedTestSteps(EndsOnTests, FVormekQuestProgress{1, 1, 0}, [] { return 1; }), 2);
}
