#pragma once

// The quest-side catalogs: NPC exchanges ("Rules/Quests.json"), job-quest rewards
// ("Rules/QuestRewards.json") and NPC dialog texts ("Rules/NpcDialogs.json"), and the rule that
// passes over a job quest's tests step once enough of its tests are complete.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <string>
#include <unordered_map>
#include <vector>

// One NPC exchange: hand in NeedCount of NeedItemId, receive RewardGold and/or an item.
struct FVormekQuestDef
{
	// Always above 0; several records may share one id.
	int32 Id = 0;
	std::string Explanation;
	// 0 when the record needs nothing; such an exchange can never be carried out.
	int32 NeedItemId = 0;
	int32 NeedCount = 0;
	int32 RewardGold = 0;
	int32 RewardItemId = 0;
	// Values below 1 grant 1.
	int32 RewardCount = 0;
	// Never empty.
	std::vector<int32> Npcs;

	bool operator==(const FVormekQuestDef&) const = default;
};

struct FVormekQuestCatalog
{
	// File order; nothing is merged.
	std::vector<FVormekQuestDef> Quests;

	// The exchanges the NPC offers, in file order, each record once.
	std::vector<FVormekQuestDef> FindQuestsForNpc(int32 NpcId) const;

	bool operator==(const FVormekQuestCatalog&) const = default;
};

struct FVormekQuestRewardItem
{
	int32 ItemId = 0;
	int32 Quantity = 0;

	bool operator==(const FVormekQuestRewardItem&) const = default;
};

struct FVormekQuestRewardDef
{
	int64 Prana = 0;
	int64 Gold = 0;
	// File order.
	std::vector<FVormekQuestRewardItem> Items;

	bool operator==(const FVormekQuestRewardDef&) const = default;
};

struct FVormekQuestRewardCatalog
{
	std::unordered_map<int32, FVormekQuestRewardDef> Quests;

	// Null for a quest without a reward.
	const FVormekQuestRewardDef* FindQuestReward(int32 QuestId) const;

	bool operator==(const FVormekQuestRewardCatalog&) const = default;
};

struct FVormekNpcDialogCatalog
{
	std::unordered_map<int32, std::string> Texts;

	// Empty when the NPC has no text. The client's HUD calls it too.
	std::string FindDialogText(int32 NpcId) const;

	bool operator==(const FVormekNpcDialogCatalog&) const = default;
};

namespace VormekQuests
{
// The process-wide catalogs, each read from its file under the content folder's "Rules/" on first
// use. A missing or refused file logs one warning and leaves that table empty for the life of the
// process.
const FVormekQuestCatalog& GetQuestCatalog();
const FVormekQuestRewardCatalog& GetQuestRewardCatalog();
const FVormekNpcDialogCatalog& GetNpcDialogCatalog();

// Each reads a whole document. On success Out is replaced; on failure it is left as it was.
bool ParseQuestCatalog(FVormekQuestCatalog& Out, const std::string& Json);
bool ParseQuestRewardCatalog(FVormekQuestRewardCatalog& Out, const std::string& Json);
bool ParseNpcDialogCatalog(FVormekNpcDialogCatalog& Out, const std::string& Json);

// The effective current step of a job-quest progress entry: from Progress.Step, while that index
// is a tests step (type 2) and at least Quest.TestsNeeded of the quest's tests are complete, it
// moves on by one; the result may equal the number of steps. The job-quest record supplies Steps
// (each with Type) and TestsNeeded; CountPassedTests () -> int32 counts the quest's complete tests
// in the character's quest log and is asked at most once, when a tests step is met.
template <typename TJobQuest, typename TCountPassedTests>
int32 SkipPassedTestSteps(
	const TJobQuest& Quest, const FVormekQuestProgress& Progress, TCountPassedTests&& CountPassedTests)
{
	constexpr int32 TestsStep = 2;
	const int32 StepCount = int32(Quest.Steps.size());
	int32 Step = Progress.Step;
	bool bCounted = false;
	int32 Passed = 0;
	while (Step >= 0 && Step < StepCount && Quest.Steps[size_t(Step)].Type == TestsStep)
	{
		if (!bCounted)
		{
			Passed = CountPassedTests();
			bCounted = true;
		}
		if (Passed < Quest.TestsNeeded)
		{
			break;
		}
		++Step;
	}
	return Step;
}
} // namespace VormekQuests
