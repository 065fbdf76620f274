/*
 * Feeds broken, missing and incomplete rule files to the process-wide catalog getters and checks
 * what they return and log. Each test writes its files into a project directory of its own under
 * the build tree, points FPaths there, starts a log capture and then calls each getter twice. The
 * override has to be in place before the first call, because that call does the reading and later
 * ones return the same object. The tables are therefore still inspected after the override is
 * cleared.
 */
#include "Character/VormekProgression.h"
#include "Combat/VormekSkillDefense.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkills.h"
#include "Social/VormekQuests.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

// The process-wide tables are read once; this test runs in a process of its own (one per test
// under ctest) against a project directory of its own, never the shipped content.
TEST(RuleCatalogLoader, BadFilesLogOnceAndLeaveEmptyTables)
{
	// The directory outlives the run, so every test writes or removes the files it depends on
	// instead of assuming an empty folder.
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "CatalogLoader";
	std::filesystem::create_directories(Project / "Content" / "Rules");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		"{\"skills\":{\"1\":{\"levels\":[]}}}", (Project / "Content" / "Rules" / "Skills.json").string()));
	// Makes the missing-file case hold even if a file of that name is already there; removing a
	// file that does not exist is not an error.
	std::filesystem::remove(Project / "Content" / "Rules" / "SkillDefense.json");
	ASSERT_TRUE(
		FFileHelper::SaveStringToFile("{\"prana\":[]}", (Project / "Content" / "Rules" / "LevelUp.json").string()));
	FPaths::SetProjectDirOverride(Project.string());

	// Started after the setup, so the exact comparison at the end sees only what the getters log.
	FScopedLogCapture Log;
	const FVormekSkillCatalog& Skills = VormekSkills::GetSkillCatalog();
	FVormekSkillDefenseTable& Defense = VormekSkillDefense::GetSkillDefenseTable();
	const FVormekLevelTable& Levels = FVormekLevelTable::Get();
	// The second calls run while the override still points at the bad files. A getter that forgot
	// its failed read would read again here and add a second line to the log.
	EXPECT_EQ(&Skills, &VormekSkills::GetSkillCatalog());
	EXPECT_EQ(&Defense, &VormekSkillDefense::GetSkillDefenseTable());
	EXPECT_EQ(&Levels, &FVormekLevelTable::Get());
	FPaths::SetProjectDirOverride("");

	EXPECT_TRUE(Skills.Skills.empty());
	EXPECT_TRUE(Defense.Monsters.empty());
	EXPECT_TRUE(Defense.PcToMonster.empty());
	EXPECT_TRUE(Levels.Prana.empty());
	const std::string SkillsPath = FPaths::Combine(Project.string() + "/", "Content/Rules/Skills.json");
	const std::string LevelsPath = FPaths::Combine(Project.string() + "/", "Content/Rules/LevelUp.json");
	// The lines are compared in order, so this list must follow the order of the first getter
	// calls above: skills, defense, levels. The missing defense table is only a warning and names
	// no path.
	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Error, "Vormek skills: invalid or missing " + SkillsPath + "; no skills to learn"},
		{ELogVerbosity::Warning, "Vormek skill defense: original table unavailable"},
		{ELogVerbosity::Error, "Vormek progression: invalid or missing " + LevelsPath + "; nobody levels up"},
	};
	EXPECT_EQ(Log.Lines, Expected);
}

// A job document that reads but serves no tribe is refused like any other: the table stays empty
// and the error is logged once, however often the table is asked for.
TEST(RuleCatalogLoader, JobCatalogWithoutClassesIsRefused)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "JobCatalogLoader";
	std::filesystem::create_directories(Project / "Content" / "Rules");
	// The quest and the first job name are filled in on purpose: only the class list is empty, so
	// anything kept from a refused document would show in the comparison below.
	ASSERT_TRUE(
		FFileHelper::SaveStringToFile(R"({"classes":[],"quests":[{"id":6,"steps":[{}]}],"jobs":{"first":"Prabarta"}})",
			(Project / "Content" / "Rules" / "SkillJobs.json").string()));
	FPaths::SetProjectDirOverride(Project.string());

	FScopedLogCapture Log;
	const FVormekSkillJobCatalog& Jobs = VormekSkillJobs::GetSkillJobCatalog();
	EXPECT_EQ(&Jobs, &VormekSkillJobs::GetSkillJobCatalog());
	FPaths::SetProjectDirOverride("");

	// Compares with a default catalog instead of testing one list, so that neither quest 6 nor the
	// job name may survive the refusal.
	EXPECT_EQ(Jobs, FVormekSkillJobCatalog());
	const std::string JobsPath = FPaths::Combine(Project.string() + "/", "Content/Rules/SkillJobs.json");
	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Error, "Vormek jobs: invalid or missing " + JobsPath + "; skill windows without job trees"},
	};
	EXPECT_EQ(Log.Lines, Expected);
}

// Three catalogs fail or load independently: one has the wrong shape, one is missing and one is
// good. The good one must still be served, and only the other two may log.
TEST(RuleCatalogLoader, QuestCatalogsWarnOnceEachAndKeepWhatLoads)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "QuestLoader";
	const std::filesystem::path Rules = Project / "Content" / "Rules";
	std::filesystem::create_directories(Rules);
	// An object where the catalog needs a list, so the text is valid JSON and yet is refused.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"quests\":{}}", (Rules / "Quests.json").string()));
	std::filesystem::remove(Rules / "QuestRewards.json");
	ASSERT_TRUE(
		FFileHelper::SaveStringToFile("{\"npcs\":{\"3\":{\"text\":\"Ola\"}}}", (Rules / "NpcDialogs.json").string()));
	FPaths::SetProjectDirOverride(Project.string());

	FScopedLogCapture Log;
	const FVormekQuestCatalog& Quests = VormekQuests::GetQuestCatalog();
	const FVormekQuestRewardCatalog& Rewards = VormekQuests::GetQuestRewardCatalog();
	const FVormekNpcDialogCatalog& Dialogs = VormekQuests::GetNpcDialogCatalog();
	EXPECT_EQ(&Quests, &VormekQuests::GetQuestCatalog());
	EXPECT_EQ(&Rewards, &VormekQuests::GetQuestRewardCatalog());
	EXPECT_EQ(&Dialogs, &VormekQuests::GetNpcDialogCatalog());
	FPaths::SetProjectDirOverride("");

	EXPECT_TRUE(Quests.Quests.empty());
	EXPECT_TRUE(Rewards.Quests.empty());
	// The dialog for id 3 loads although both quest files beside it were refused.
	EXPECT_EQ(Dialogs.FindDialogText(3), "Ola");
	// Ends in a slash because the file names are appended directly below.
	const std::string RulesPath = FPaths::Combine(Project.string() + "/", "Content/Rules/");
	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Warning, "Vormek quests: invalid or missing " + RulesPath + "Quests.json"},
		{ELogVerbosity::Warning, "Vormek quest rewards: invalid or missing " + RulesPath + "QuestRewards.json"},
	};
	EXPECT_EQ(Log.Lines, Expected);
}
