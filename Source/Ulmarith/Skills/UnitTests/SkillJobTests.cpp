/*
 * Covers the job side of skills: reading the catalog of classes, quests and job names, finding the
 * skill tree of a job, counting skill points, and moving quests forward in a player's log. A tribe
 * leads to a pair, the pair to a class, and the job to one of that class's trees. Quest texts and
 * kills combine the read-only catalog with a separate quest log, which is itself loaded from and
 * saved to JSON beside members it does not own.
 */
#include "Skills/VormekSkillJobs.h"

#include <gtest/gtest.h>

#include <string>

using namespace VormekSkillJobs;

namespace
{
// A document of one class of pair 0; Class, Quest and Jobs replace parts of it.
std::string JobDocument(const std::string& Class, const std::string& Quest = R"({"id": 1, "steps": [{}]})",
	const std::string& Jobs = R"({"first": "Prabarta"})")
{
	return R"({"classes": [)" + Class + R"(], "quests": [)" + Quest + R"(], "jobs": )" + Jobs + "}";
}

const std::string PlainClass = R"({"first": [{"cells": [{"id": 5}]}], "jobs": {}})";
} // namespace

TEST(SkillJobs, ReaderRefusesWholeDocuments)
{
	struct FCase
	{
		const char* Name;
		std::string Json;
		bool bAccepted;
	};
	// Classes are required, while quests and job names may be absent. A cell id of 0 refuses the
	// document inside a first tree, but inside the optional god tab it just drops that tab. A tab
	// may have no cells, yet a tree needs a tab and a quest needs a step.
	const FCase Cases[] = {
		{"the plain document", JobDocument(PlainClass), true},
		{"a tab without cells", JobDocument(R"({"first": [{"cells": []}], "jobs": {}})"), true},
		{"a god that is not an object is ignored", JobDocument(R"({"first": [{"cells": []}], "jobs": {}, "god": 3})"),
			true},
		{"a god that is not a tab is ignored",
			JobDocument(R"({"first": [{"cells": []}], "jobs": {}, "god": {"cells": [{"id": 0}]}})"), true},
		{"no quests and no names", R"({"classes": [)" + PlainClass + "]}", true},
		{"not JSON", "{", false},
		{"no classes array", R"({"classes": {}})", false},
		{"no class at all", R"({"classes": [], "quests": [], "jobs": {"first": "X"}})", false},
		{"a class that is not an object", JobDocument("7"), false},
		{"a first tree without tabs", JobDocument(R"({"first": [], "jobs": {}})"), false},
		{"a class without jobs", JobDocument(R"({"first": [{"cells": []}]})"), false},
		{"a job tree without tabs", JobDocument(R"({"first": [{"cells": []}], "jobs": {"0": []}})"), false},
		{"a tab that is not an object", JobDocument(R"({"first": ["Attack"], "jobs": {}})"), false},
		{"a cell with id 0", JobDocument(R"({"first": [{"cells": [{"id": 0}]}], "jobs": {}})"), false},
		{"a cell without id", JobDocument(R"({"first": [{"cells": [{"row": 1}]}], "jobs": {}})"), false},
		{"a quest with id 0", JobDocument(PlainClass, R"({"id": 0, "steps": [{}]})"), false},
		{"a quest without steps", JobDocument(PlainClass, R"({"id": 4, "steps": []})"), false},
		{"a quest without a steps array", JobDocument(PlainClass, R"({"id": 4})"), false},
		{"a step that is not an object", JobDocument(PlainClass, R"({"id": 4, "steps": [1]})"), false},
	};
	for (const FCase& Case : Cases)
	{
		FVormekSkillJobCatalog Catalog;
		// The catalog starts with contents, so a reader that cleared it before finding the fault
		// would fail the comparison.
		Catalog.FirstJobName = "kept";
		Catalog.Quests.push_back({});
		const FVormekSkillJobCatalog Before = Catalog;
		EXPECT_EQ(ParseSkillJobCatalog(Catalog, Case.Json), Case.bAccepted) << Case.Name;
		if (!Case.bAccepted)
		{
			EXPECT_EQ(Catalog, Before) << Case.Name << ": a refused document changes nothing";
		}
	}
}

TEST(SkillJobs, ReaderKeepsTreesStepsAndNames)
{
	const std::string Class = R"({"name": "Satvan", "pair": 2,
		"first": [{"name": "Attack", "cells": [{"id": 3001, "row": 1, "col": 2, "icon": "A.bmp"}]}],
		"jobs": {"5": [{"name": "Blade", "cells": [{"id": 3124}]}], "04": [{"cells": []}]},
		"god": {"name": "God", "cells": [{"id": 3077}]}})";
	// Fractions are cut toward zero, so 33.9 gives 33 and -2.5 gives -2. Step types match in
	// either letter case, and "walk" or a missing type becomes a talk step.
	const std::string Quest = R"({"id": 35, "kind": "test", "title": "Justice", "min_level": 3, "class1": 1,
		"giver": 1100, "tests": [32, 33.9, -2.5], "tests_needed": 2, "done": "ok", "steps": [
		{"type": "KILL", "monsters": [2957, 12.7], "count": 1, "text": "x"}, {"type": "Tests"}, {"type": "walk", "npc": 9}, {}]})";
	FVormekSkillJobCatalog Catalog;
	ASSERT_TRUE(ParseSkillJobCatalog(
		Catalog, JobDocument(Class, Quest, R"({"first_jobs": ["a", 7, {}], "second_jobs": ["s0", "s1"]})")));

	ASSERT_EQ(Catalog.Classes.size(), 1u);
	const FVormekJobClassDef& Read = Catalog.Classes.front();
	EXPECT_EQ(Read.Name, "Satvan");
	EXPECT_EQ(Read.Pair, 2);
	// The god tab closes the first tree and every job tree.
	const FVormekSkillTreeTab God{"God", {{3077, 0, 0, ""}}};
	EXPECT_EQ(Read.FirstTree, (std::vector<FVormekSkillTreeTab>{{"Attack", {{3001, 1, 2, "A.bmp"}}}, God}));
	ASSERT_EQ(Read.JobTrees.size(), 2u);
	EXPECT_EQ(Read.JobTrees.at(5), (std::vector<FVormekSkillTreeTab>{{"Blade", {{3124, 0, 0, ""}}}, God}));
	// The key "04" is read as the number 4, and its empty tab is still followed by the god tab.
	EXPECT_EQ(Read.JobTrees.at(4), (std::vector<FVormekSkillTreeTab>{{"", {}}, God}));

	ASSERT_EQ(Catalog.Quests.size(), 1u);
	const FVormekJobQuestDef& Justice = Catalog.Quests.front();
	EXPECT_EQ(Justice.Id, 35);
	EXPECT_EQ(Justice.Kind, "test");
	EXPECT_EQ(Justice.Title, "Justice");
	EXPECT_EQ(Justice.Done, "ok");
	EXPECT_EQ(Justice.MinLevel, 3);
	EXPECT_EQ(Justice.Class1, 1);
	EXPECT_EQ(Justice.Giver, 1100);
	EXPECT_EQ(Justice.Tests, (std::vector<int32>{32, 33, -2}));
	EXPECT_EQ(Justice.TestsNeeded, 2);
	ASSERT_EQ(Justice.Steps.size(), 4u);
	EXPECT_EQ(Justice.Steps[0].Type, FVormekJobQuestStep::KillStep);
	EXPECT_EQ(Justice.Steps[0].Monsters, (std::vector<int32>{2957, 12}));
	EXPECT_EQ(Justice.Steps[0].Count, 1);
	EXPECT_EQ(Justice.Steps[1].Type, FVormekJobQuestStep::TestsStep);
	EXPECT_EQ(Justice.Steps[2].Type, FVormekJobQuestStep::TalkStep);
	EXPECT_EQ(Justice.Steps[2].Npc, 9);
	EXPECT_EQ(Justice.Steps[3].Type, FVormekJobQuestStep::TalkStep);

	// A name that is not text keeps its place, so the later names keep their index.
	EXPECT_EQ(Catalog.FirstJobNames, (std::vector<std::string>{"a", "7", ""}));
	EXPECT_EQ(Catalog.SecondJobNames, (std::vector<std::string>{"s0", "s1"}));
	// The jobs object has no "first" here: the stored name stays empty, and GetJobName supplies
	// "Prabarta" for Class1 0.
	EXPECT_EQ(Catalog.FirstJobName, "");
	EXPECT_EQ(Catalog.GetJobName({0, 2}), "Prabarta");
}

TEST(SkillJobs, TribesJobsAndTrees)
{
	FVormekSkillJobCatalog Catalog;
	ASSERT_TRUE(ParseSkillJobCatalog(Catalog,
		R"({"classes": [
			{"pair": 1, "first": [{"name": "P1", "cells": []}], "jobs": {}},
			{"pair": 0, "first": [{"name": "First", "cells": [{"id": 10}]}], "jobs": {"3": [{"name": "Three", "cells": [{"id": 30}]}]}},
			{"pair": 0, "first": [{"name": "Shadowed", "cells": []}], "jobs": {}}],
		"jobs": {"first_jobs": ["f0", "f1", "f2", "f3"], "second_jobs": ["s0", "s1", "s2"]}})"));

	// The pair fits the remainder of the tribe by 4, so 4 gives 0 and 7 gives 3. Tribes outside 0
	// to 7 have no pair and give -1.
	EXPECT_EQ(GetTribePair(4), 0);
	EXPECT_EQ(GetTribePair(7), 3);
	EXPECT_EQ(GetTribePair(8), -1);
	EXPECT_EQ(GetTribePair(-1), -1);
	EXPECT_EQ(GetJobBaseId(5), (FVormekJob{0, 1}));
	EXPECT_EQ(GetJobBaseId(9), (FVormekJob{0, 0}));

	struct FJobCase
	{
		FVormekJob Job;
		int32 Tribe;
		bool bOfTribe;
	};
	// Class2 is the pair itself for Class1 0 and 1, and twice the pair or one more for Class1 2.
	// Pair 3 therefore allows {2, 7}, while pair 0 allows {2, 0} and {2, 1} but not {2, 2}.
	const FJobCase Jobs[] = {{{0, 0}, 4, true}, {{1, 0}, 4, true}, {{2, 0}, 4, true}, {{2, 1}, 4, true},
		{{2, 2}, 4, false}, {{1, 1}, 4, false}, {{3, 0}, 4, false}, {{2, 7}, 3, true}, {{0, 0}, 8, false}};
	for (const FJobCase& Case : Jobs)
	{
		EXPECT_EQ(IsJobOfTribe(Case.Job, Case.Tribe), Case.bOfTribe)
			<< int32(Case.Job.Class1) << "," << int32(Case.Job.Class2) << " for tribe " << Case.Tribe;
	}

	EXPECT_TRUE(Catalog.HasClassForTribe(5));
	EXPECT_FALSE(Catalog.HasClassForTribe(2));
	EXPECT_FALSE(Catalog.HasClassForTribe(-1));
	// The first class of the pair serves it; Class1 1 keeps the first tree, and a second job
	// without a tree of its own falls back on it.
	const std::vector<FVormekSkillTreeTab>* First = Catalog.FindJobTreeTabs(0, {1, 0});
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->front().Name, "First");
	// Pointers are compared, so the very same tree must come back. A tree for Class2 3 exists, but
	// Class1 1 does not look at it.
	EXPECT_EQ(Catalog.FindJobTreeTabs(4, {1, 3}), First);
	EXPECT_EQ(Catalog.FindJobTreeTabs(0, {2, 1}), First);
	ASSERT_NE(Catalog.FindJobTreeTabs(0, {2, 3}), nullptr);
	EXPECT_EQ(Catalog.FindJobTreeTabs(0, {2, 3})->front().Name, "Three");
	EXPECT_EQ(Catalog.FindJobTreeTabs(2, {0, 2}), nullptr);
	EXPECT_FALSE(Catalog.IsSkillOfJob(2, {0, 2}, 10));
	EXPECT_TRUE(Catalog.IsSkillOfJob(0, {2, 3}, 30));
	// A job's own tree replaces the first tree instead of adding to it, so skill 10 is not found
	// here.
	EXPECT_FALSE(Catalog.IsSkillOfJob(0, {2, 3}, 10));

	EXPECT_EQ(Catalog.GetJobName({1, 3}), "f3");
	EXPECT_EQ(Catalog.GetJobName({1, 9}), "");
	EXPECT_EQ(Catalog.GetJobName({2, 2}), "s2");
	EXPECT_EQ(Catalog.GetJobName({5, 1}), "s1");
	EXPECT_EQ(Catalog.GetSecondJobName(3), "");
	EXPECT_EQ(Catalog.GetSecondJobName(-1), "");
}

TEST(SkillJobs, SkillPointsAtTheEdges)
{
	// For Class1 2 and 5 the figures fit two extra points per five full levels above 35: level 39
	// adds none, 50 adds 3 * 2 = 6 and 119 adds 16 * 2 = 32. At 120 and 300 the expected total is
	// 135, which is less than the 151 at 119.
	const int32 Cases[][3] = {// Class1, level, points
		{0, 0, 0}, {0, -5, 0}, {2, -5, 0}, {1, 119, 119}, {2, 35, 35}, {2, 39, 39}, {2, 119, 151}, {2, 120, 135},
		{0, 300, 135}, {5, 50, 56}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(GetTotalSkillPoints(Case[0], Case[1]), Case[2]) << "class1 " << Case[0] << " level " << Case[1];
	}
}

TEST(SkillJobs, QuestTexts)
{
	FVormekSkillJobCatalog Catalog;
	ASSERT_TRUE(ParseSkillJobCatalog(Catalog, R"({"classes": [{"first": [{"cells": []}], "jobs": {}}], "quests": [
		{"id": 7, "title": "Plain", "giver": 1, "tests": [8, 8, 9], "tests_needed": 3, "steps": [
			{"npc": 1}, {"type": "tests", "text": "Tests"}, {"type": "kill", "monsters": [5], "count": 3, "text": "%d left, %D!"},
			{"npc": 2, "text": "Done"}]},
		{"id": 8, "steps": [{}]}, {"id": 9, "steps": [{}]}]})"));

	EXPECT_EQ(FormatStepText("%d and %D", -4), "0 and 0");
	FVormekQuestLog Log;
	// Step -1 marks a finished quest. Quest 8 is finished and quest 7 waits on its tests step.
	Log.Quests = {{7, 1, 0}, {8, -1, 0}};
	// A repeated test counts each time it is listed.
	EXPECT_EQ(Catalog.GetJobQuestStepText(Log, 7), "Tests (2/3)");
	// With 9 finished the tests reach 3 of 3, so the text moves on to the kill step although the
	// stored step is still 1.
	Log.Quests.push_back({9, -1, 0});
	EXPECT_EQ(Catalog.GetJobQuestStepText(Log, 7), "3 left, 3!");
	EXPECT_EQ(Catalog.GetJobQuestStepText(Log, 6), "");
	EXPECT_EQ(Catalog.GetJobQuestStepText(Log, 8), "");

	// The kill counts only on the stored step, which is the tests step here.
	EXPECT_TRUE(Catalog.AdvanceKillSteps(Log, 5).empty());
	Log.Quests[0].Step = 2;
	EXPECT_EQ(Catalog.AdvanceKillSteps(Log, 5), (std::vector<std::string>{"Plain: 2 left, 2!"}));
	// The next kill is the third of 3: it moves the quest to step 3 and sets the count back to 0
	// for that step.
	Log.Quests[0].Count = 2;
	EXPECT_EQ(Catalog.AdvanceKillSteps(Log, 5), (std::vector<std::string>{"Plain: Done"}));
	EXPECT_EQ(Log.Quests[0], (FVormekQuestProgress{7, 3, 0}));

	// A plain quest ends without a job change.
	FVormekJob Job{1, 0};
	std::string Message;
	// Starts at true so that the refused call has to clear it.
	bool bJobChanged = true;
	EXPECT_FALSE(Catalog.ChooseNpcJobOption(Log, Job, 0, 1, 1, 7, -1, Message, bJobChanged));
	EXPECT_EQ(Message, "Este NPC nao tem isso para voce agora");
	EXPECT_FALSE(bJobChanged);
	// The NPC is the one argument that differs from the refused call: the last step names npc 2,
	// and finishing it sets the step to -1.
	EXPECT_TRUE(Catalog.ChooseNpcJobOption(Log, Job, 0, 1, 2, 7, -1, Message, bJobChanged));
	EXPECT_EQ(Message, "Plain concluida");
	EXPECT_FALSE(bJobChanged);
	EXPECT_EQ(Job, (FVormekJob{1, 0}));
	EXPECT_EQ(Log.Quests[0].Step, -1);
}

TEST(SkillJobs, QuestLogState)
{
	FVormekQuestLog Log;
	FVormekJob Job;
	// Entries are judged one by one: id 0, a step below -1, a short array and a string are
	// dropped, while a count of -3 becomes 0 and 9.7 becomes 9. The job [2.9, 5] reads as {2, 5},
	// which pair 2 allows.
	Log.ReadStateJson(
		R"({"q": {"4": [2, -3], "0": [1, 1], "5": [-2, 0], "6": [-1, 9.7], "7": [1], "8": "x", "0009": [3.9, 1]},
			"j": [2.9, 5]})",
		2, Job);
	EXPECT_EQ(Log.Quests, (std::vector<FVormekQuestProgress>{{4, 2, 0}, {6, -1, 9}, {9, 3, 1}}));
	EXPECT_EQ(Job, (FVormekJob{2, 5}));

	// Tribe 6 belongs to pair 2, so a job that is malformed or not of that tribe falls back on {0,
	// 2}.
	const std::pair<const char*, FVormekJob> Jobs[] = {{R"({"j": [1, 2, 3]})", {0, 2}}, {R"({"j": [3, 2]})", {0, 2}},
		{R"({"j": [300, 2]})", {0, 2}}, {R"({"j": [1, -7]})", {0, 2}}, {R"({"j": [1, 2]})", {1, 2}},
		{"not json", {0, 2}}};
	for (const auto& [Text, Expected] : Jobs)
	{
		// Log and Job are reused between cases, so a read has to replace both even when the text
		// is not JSON.
		Log.ReadStateJson(Text, 6, Job);
		EXPECT_EQ(Job, Expected) << Text;
		EXPECT_TRUE(Log.Quests.empty()) << Text;
	}

	// The writer keeps every other member exactly, 64-bit numbers included, and replaces its own.
	Log.Quests = {{31, -1, 0}, {6, 2, 1}};
	std::string Written;
	Log.WriteStateJson(Written, R"({"sg": 9007199254740993, "q": {"1": [0, 0]}, "m": 3})", {2, 1});
	EXPECT_EQ(Written, R"({"sg":9007199254740993,"q":{"31":[-1,0],"6":[2,1]},"m":3,"j":[2,1]})");
	// This is valid JSON but not an object, so there are no members to keep and the writer starts
	// a new object.
	Log.WriteStateJson(Written, "[1, 2]", {0, 0});
	EXPECT_EQ(Written, R"({"q":{"31":[-1,0],"6":[2,1]},"j":[0,0]})");
}
