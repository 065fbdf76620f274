/*
 * Checks that quest reward JSON becomes a catalog looked up by quest id, first with two documents
 * built here and then with the catalog that play uses. The second half also looks the rewarded
 * items up in the item catalog, so the two sets of shipped data are checked against each other.
 */
#include "Items/VormekItems.h"
#include "Social/VormekQuests.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"

namespace
{
constexpr uint32 QuestRewardCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ServerContext | EAutomationTestFlags::EngineFilter;

const char* const RewardDocument = R"({"quests":{"6":{"prana":10,"gold":5,"items":[[7025,1]]}}})";
// The pair holds an item id and no quantity, which must make the parse return false.
const char* const FaultyRewardDocument = R"({"quests":{"6":{"items":[[7025]]}}})";
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekQuestRewardTest, "Vormek.Quests.Rewards", QuestRewardCaseFlags)

bool FVormekQuestRewardTest::RunTest(const std::string&)
{
	FVormekQuestRewardCatalog Rewards;
	TestTrue("a reward is read", VormekQuests::ParseQuestRewardCatalog(Rewards, RewardDocument));
	if (const FVormekQuestRewardDef* Reward = Rewards.FindQuestReward(6); TestNotNull("quest 6", Reward))
	{
		TestEqual("prana", Reward->Prana, int64(10));
		TestEqual("items", int32(Reward->Items.size()), 1);
	}
	TestNull("no reward for other quests", Rewards.FindQuestReward(31));
	TestFalse(
		"an item without quantity is refused", VormekQuests::ParseQuestRewardCatalog(Rewards, FaultyRewardDocument));

	// The shipped rewards, as play reads them.
	const FVormekQuestRewardDef* FirstJob = VormekQuests::GetQuestRewardCatalog().FindQuestReward(6);
	if (!TestNotNull("QuestRewards.json has the 1st job", FirstJob))
	{
		// The null check above has already recorded the failure; leaving here keeps the loop from
		// reading through a null pointer.
		return true;
	}
	bool bHoldsDru = false;
	for (const FVormekQuestRewardItem& Item : FirstJob->Items)
	{
		TestNotNull(
			Printf("item %d is in the catalog", Item.ItemId), VormekItems::GetItemCatalog().FindItem(Item.ItemId));
		// One matching row is enough, whatever its place in the list.
		bHoldsDru |= Item.ItemId == 7025 && Item.Quantity == 1;
	}
	TestTrue("the Dru (7025)", bHoldsDru);
	return true;
}
