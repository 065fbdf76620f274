// The character's side of quests: the NPC quest menu's answers, the rewards of a new job and the
// progress of kill steps.
#include "Character/VormekCharacter.h"

#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkillJobs.h"
#include "Social/VormekQuests.h"
#include "World/VormekMonster.h"
#include "World/VormekNpc.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <limits>

namespace
{
// The reward paid when a job quest raises the first job: quest 6 for the first job, 31 after.
int32 RewardQuestOf(int32 NewClass1)
{
	return NewClass1 == 1 ? 6 : 31;
}
} // namespace

// A dry run on a copy of the slots. Items are added one after another, so two rewards that fit
// singly but not together are refused. A quest without a reward, or a character without an
// inventory, gives true because nothing has to be carried.
bool AVormekCharacter::CanTakeQuestReward(int32 QuestId) const
{
	const auto& Rewards = VormekQuests::GetQuestRewardCatalog().Quests;
	const auto Found = Rewards.find(QuestId);
	if (Found == Rewards.end() || !Inventory)
	{
		return true;
	}
	std::vector<FVormekInventorySlot> Slots = Inventory->GetSlots();
	for (const FVormekQuestRewardItem& Item : Found->second.Items)
	{
		const FVormekItemDef* Def = VormekItems::GetItemCatalog().FindItem(Item.ItemId);
		if (Def && !VormekItems::AddItemToBag(Slots, Item.ItemId, Item.Quantity, Def->Stack, GetBagCapacity()))
		{
			return false;
		}
	}
	return true;
}

// Keeps no record of the payment: each successful call pays again, so the caller must see to it
// that a quest pays once. Unlike CanTakeQuestReward, a quest without a reward gives false.
bool AVormekCharacter::GrantQuestReward(int32 QuestId)
{
	const auto& Rewards = VormekQuests::GetQuestRewardCatalog().Quests;
	const auto Found = Rewards.find(QuestId);
	if (!HasAuthority() || Found == Rewards.end() || !Inventory)
	{
		return false;
	}
	if (!CanTakeQuestReward(QuestId))
	{
		return false;
	}
	const FVormekQuestRewardDef& Reward = Found->second;
	// Limits the 64-bit amounts before they are narrowed: 3,000,000,000 is paid as 2,147,483,647
	// instead of wrapping to a negative number.
	constexpr int64 Cap = std::numeric_limits<int32>::max();
	if (Reward.Prana > 0 || Reward.Gold > 0)
	{
		GrantPranaAndRupiah(int32(std::min(Reward.Prana, Cap)), int32(std::min(Reward.Gold, Cap)));
	}
	for (const FVormekQuestRewardItem& Item : Reward.Items)
	{
		const FVormekItemDef* Def = VormekItems::GetItemCatalog().FindItem(Item.ItemId);
		if (!Def)
		{
			continue;
		}
		if (Inventory->AddItem(Item.ItemId, Item.Quantity, Def->Stack, GetBagCapacity()))
		{
			ClientShowMessage(Printf("Recompensa: %dx %s", Item.Quantity, Def->Name));
		}
		else
		{
			ClientShowMessage(Printf("Inventario cheio: %s nao coube", Def->Name));
		}
	}
	UE_LOG(LogTemp, Display, "Vormek quests: character %lld rewarded for quest %d", (long long)CharacterId, QuestId);
	return true;
}

void AVormekCharacter::ServerQuestTalk_Implementation(int32 NpcId, int32 QuestId, int32 Choice)
{
	UWorld* World = GetWorld();
	// Calls with values out of range or from a dead character are dropped without a message; a
	// choice runs from -1 to 7.
	if (!HasAuthority() || !World || Vitals.Health < 1 || NpcId < 1 || QuestId < 1 || Choice < -1 || Choice > 7)
	{
		return;
	}
	if (!VormekNpc::FindNpcActorNear(World, NpcId, GetActorLocation()))
	{
		ClientShowMessage("Chegue mais perto do NPC");
		return;
	}
	// The choice is made on copies first: a new job whose reward cannot be carried is refused
	// whole, so that no reward item is lost and the quest can be finished with room in the bag.
	const uint8 OldClass1 = Job.Class1;
	FVormekQuestLog NewLog = QuestLog;
	FVormekJob NewJob = Job;
	std::string Message;
	bool bJobChanged = false;
	const bool bTaken = VormekSkillJobs::GetSkillJobCatalog().ChooseNpcJobOption(
		NewLog, NewJob, ClassId, Level, NpcId, QuestId, Choice, Message, bJobChanged);
	if (!bTaken)
	{
		ClientShowMessage(Message);
		return;
	}
	// Only a rise of Class1 pays. A job change that keeps Class1 is taken without a reward.
	const bool bRewarded = bJobChanged && NewJob.Class1 > OldClass1;
	if (bRewarded && !CanTakeQuestReward(RewardQuestOf(NewJob.Class1)))
	{
		ClientShowMessage("Bolsa cheia: libere espaco para receber a recompensa");
		return;
	}
	QuestLog = NewLog;
	Job = NewJob;
	if (bRewarded)
	{
		GrantQuestReward(RewardQuestOf(Job.Class1));
	}
	// Entering Class1 2 from any other value forgets all learned skills, and the equipment stats
	// are then computed again.
	if (bJobChanged && Job.Class1 == 2 && OldClass1 != 2)
	{
		Skills.Learned.clear();
		RecomputeEquipmentStats();
	}
	UE_LOG(LogTemp, Display, "Vormek jobs: character %lld quest %d choice %d -> job (%d,%d)", (long long)CharacterId,
		QuestId, Choice, int32(Job.Class1), int32(Job.Class2));
	ClientShowMessage(Message);
	// Requested after the log, job, reward and skills have all changed, so that one save holds the
	// whole step.
	RequestCharacterSave();
	ForceNetUpdate();
}

// The catalogue works on the character's own log and returns the lines to show the player. No save
// is requested here, so kill progress waits for the next one.
void AVormekCharacter::AdvanceKillQuests(const AVormekMonster* Monster)
{
	if (!HasAuthority() || !Monster)
	{
		return;
	}
	for (const std::string& Line : VormekSkillJobs::GetSkillJobCatalog().AdvanceKillSteps(QuestLog, Monster->MonsterId))
	{
		ClientShowMessage(Line);
	}
}
