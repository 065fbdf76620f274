#pragma once

// The job catalog ("Rules/SkillJobs.json"): the skill trees of each class pair, the job names and
// the job quests, with the tribe and job rules, skill points, and the job-quest menus, choices and
// kill steps that give a character its first and second job.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

struct FVormekSkillCatalog;

// The place of a skill in the skill window's grid.
struct FVormekSkillTreeCell
{
	// At least 1.
	int32 SkillId = 0;
	int32 Row = 0;
	int32 Col = 0;
	std::string Icon;

	bool operator==(const FVormekSkillTreeCell&) const = default;
};

struct FVormekSkillTreeTab
{
	std::string Name;
	std::vector<FVormekSkillTreeCell> Cells;

	bool operator==(const FVormekSkillTreeTab&) const = default;
};

// The job class of one tribe pair. The class's god tab, when it has one, is the last tab of
// FirstTree and of every tree in JobTrees.
struct FVormekJobClassDef
{
	std::string Name;
	int32 Pair = 0;
	// The tree while Class1 is 0 or 1.
	std::vector<FVormekSkillTreeTab> FirstTree;
	// The tree of each second job, by Class2.
	std::unordered_map<int32, std::vector<FVormekSkillTreeTab>> JobTrees;

	bool operator==(const FVormekJobClassDef&) const = default;
};

struct FVormekJobQuestStep
{
	static constexpr int32 TalkStep = 0;
	static constexpr int32 KillStep = 1;
	// Passed once enough of the quest's tests are complete.
	static constexpr int32 TestsStep = 2;

	int32 Type = TalkStep;
	// The NPC of a talk step.
	int32 Npc = 0;
	// The monsters that count for a kill step, and how many kills it needs.
	std::vector<int32> Monsters;
	int32 Count = 0;
	// "%d" stands for the kills still to make.
	std::string Text;

	bool operator==(const FVormekJobQuestStep&) const = default;
};

struct FVormekJobQuestDef
{
	// At least 1; also the Id of the quest's progress entry.
	int32 Id = 0;
	// "first_job" and "second_job" give a job when finished, "test" is a test of a second-job
	// quest; anything else is a plain quest.
	std::string Kind;
	std::string Title;
	std::string Done;
	int32 MinLevel = 0;
	// The job stage needed to be offered the quest; -1 for any.
	int32 Class1 = -1;
	// The NPC that offers it.
	int32 Giver = 0;
	// The test quests of this quest and how many of them must be complete.
	std::vector<int32> Tests;
	int32 TestsNeeded = 0;
	// At least one.
	std::vector<FVormekJobQuestStep> Steps;

	// The entry's current step once passed tests steps are skipped; may equal the number of steps.
	int32 SkipPassedTestSteps(const FVormekQuestProgress& Entry, const FVormekQuestLog& Log) const;

	bool operator==(const FVormekJobQuestDef&) const = default;
};

// One job-quest line of an NPC's menu.
struct FVormekNpcJobOption
{
	int32 QuestId = 0;
	// -1 for a plain line, else the second-job index offered.
	int32 Choice = -1;
	std::string Text;

	bool operator==(const FVormekNpcJobOption&) const = default;
};

struct FVormekSkillJobCatalog
{
	// In file order; the first class of a pair serves it.
	std::vector<FVormekJobClassDef> Classes;
	// The name of the state without a job.
	std::string FirstJobName;
	// By pair.
	std::vector<std::string> FirstJobNames;
	// By second-job index (Class2 of the second job).
	std::vector<std::string> SecondJobNames;
	std::vector<FVormekJobQuestDef> Quests;

	bool HasClassForTribe(int32 Tribe) const;
	// The tabs of the tribe's job: the second job's tree when Class1 is above 1 and the class has
	// one, else the first tree; null when no class serves the tribe's pair.
	const std::vector<FVormekSkillTreeTab>* FindJobTreeTabs(int32 Tribe, const FVormekJob& Job) const;
	bool IsSkillOfJob(int32 Tribe, const FVormekJob& Job, int32 SkillId) const;
	// Empty when the job's name index is outside the name lists.
	std::string GetJobName(const FVormekJob& Job) const;
	std::string GetSecondJobName(int32 Index) const;

	// The first quest with that id, or null.
	const FVormekJobQuestDef* FindJobQuest(int32 QuestId) const;
	// The text of the entry's current step; empty when the quest or its entry is missing, the quest
	// is complete or its step lies outside the steps.
	std::string GetJobQuestStepText(const FVormekQuestLog& Log, int32 QuestId) const;
	// The job-quest lines that NpcId offers this character, in catalog order.
	std::vector<FVormekNpcJobOption> GetNpcJobOptions(
		const FVormekQuestLog& Log, const FVormekJob& Job, int32 Tribe, int32 Level, int32 NpcId) const;
	// Takes the menu line {QuestId, Choice} when NpcId offers it: accepts the quest, advances it,
	// or completes it (and changes the job of a first- or second-job quest). Message is the answer
	// for the player either way; a refused choice changes nothing.
	bool ChooseNpcJobOption(FVormekQuestLog& Log, FVormekJob& Job, int32 Tribe, int32 Level, int32 NpcId, int32 QuestId,
		int32 Choice, std::string& Message, bool& bJobChanged) const;
	// Counts a kill of MonsterId on every quest whose current step is a kill step listing it; one
	// progress line per quest advanced.
	std::vector<std::string> AdvanceKillSteps(FVormekQuestLog& Log, int32 MonsterId) const;

	bool operator==(const FVormekSkillJobCatalog&) const = default;
};

namespace VormekSkillJobs
{
// The process-wide catalog, read from "Rules/SkillJobs.json" on first use. A missing or refused
// file logs one error and leaves it empty for the life of the process.
const FVormekSkillJobCatalog& GetSkillJobCatalog();
// Reads a whole job document. On success Out is replaced; on failure it is left as it was.
bool ParseSkillJobCatalog(FVormekSkillJobCatalog& Out, const std::string& Json);

// The tribe's bit in a tribe mask (1, 4, 16, 64, 2, 8, 32, 128 for tribes 0 to 7); 0 outside.
int32 GetTribeBit(int32 Tribe);
// The class pair 0..3 of a tribe (tribes 0 and 4, 1 and 5, 2 and 6, 3 and 7); -1 outside 0..7.
int32 GetTribePair(int32 Tribe);
// The job of a character of that tribe without a job: {0, pair}; {0, 0} outside 0..7.
FVormekJob GetJobBaseId(int32 Tribe);
// The job belongs to the tribe's pair (Class2 for stages 0 and 1, Class2 / 2 for stage 2).
bool IsJobOfTribe(const FVormekJob& Job, int32 Tribe);
// The skill points of a character: its level (0..255), with 2 more per full 5 levels above 35 in
// the second job; 135 from level 120 on, whatever the job.
int32 GetTotalSkillPoints(int32 Class1, int32 Level);

// How many of the quest's tests are complete in the log (a repeated test id counts again).
int32 CountPassedTests(const FVormekJobQuestDef& Quest, const FVormekQuestLog& Log);
// Text with every "%d" (either letter case) replaced by max(Remaining, 0).
std::string FormatStepText(const std::string& Text, int32 Remaining);
} // namespace VormekSkillJobs

namespace VormekSkills
{
// The skills whose tribe mask holds the tribe's bit, ordered by the "req" of their first level,
// then by id; none for a tribe outside 0..7.
std::vector<int32> GetSkillTreeForTribe(const FVormekSkillCatalog& Catalog, int32 Tribe);
} // namespace VormekSkills
