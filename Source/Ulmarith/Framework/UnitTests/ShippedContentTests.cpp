// The rule catalogs that ship under Content/Rules, read by the game's own readers. The built-in
// cases check their numbers; this guard keeps later edits honest: every file must load without a
// warning or an error, no piece may be dropped silently by a reader, and no id may name
// something that does not exist.

#include "Character/VormekProgression.h"
#include "Combat/VormekAccuracy.h"
#include "Combat/VormekSkillDefense.h"
#include "Items/VormekGamble.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkills.h"
#include "Social/VormekQuests.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// Returns the text of one shipped rule file. It uses EXPECT because the fatal ASSERT macros cannot
// be used in a function that returns a value; a failed read is recorded here and the test goes on
// to the parse of that text.
std::string ReadRule(const char* Name)
{
	std::string Text;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Text, FPaths::Combine(FPaths::ProjectContentDir(), "Rules", Name)))
		<< Name;
	return Text;
}

// The document as plain JSON, to compare what was written with what a reader kept.
std::shared_ptr<FJsonObject> ReadRaw(const std::string& Text)
{
	// A text that does not parse is recorded as a failure and becomes an empty object, so the
	// result is never null and callers may dereference it directly.
	std::shared_ptr<FJsonObject> Root;
	EXPECT_TRUE(FJsonSerializer::Deserialize(Text, Root) && Root);
	return Root ? Root : std::make_shared<FJsonObject>();
}

// Returns the object inside a value, or a shared empty one when the value is null or of another
// kind. Lookups can then be chained without checks, and a missing part counts as zero members. The
// reference points into the document, which must outlive it.
const FJsonObject& Object(const std::shared_ptr<FJsonValue>& Value)
{
	static const FJsonObject Empty;
	const std::shared_ptr<FJsonObject>* Found = nullptr;
	return Value && Value->TryGetObject(Found) && *Found ? **Found : Empty;
}

const FJsonObject& Object(const FJsonObject& Parent, const char* Name)
{
	return Object(Parent.TryGetField(Name));
}

// The list counterpart of Object: a missing or mistyped field reads as an empty list, so its size
// compares as 0 with what the reader kept.
const FJsonValueArray& Array(const std::shared_ptr<FJsonValue>& Value)
{
	static const FJsonValueArray Empty;
	const FJsonValueArray* Found = nullptr;
	return Value && Value->TryGetArray(Found) ? *Found : Empty;
}

const FJsonValueArray& Array(const FJsonObject& Parent, const char* Name)
{
	return Array(Parent.TryGetField(Name));
}

// Ids written as object keys must be plain decimals, so two keys never name one id.
void ExpectCanonicalKeys(const FJsonObject& Members, const char* What)
{
	for (const auto& [Key, Value] : Members.GetValues())
	{
		// Turns the key into a number and back and expects the same text. For example \"007\"
		// becomes 7 and then \"7\", which differs, so it cannot stand beside \"7\" as a second
		// name for one item.
		EXPECT_EQ(Key, std::to_string(Str::Atoi(Key))) << What << " key " << Key;
	}
}

// The two tribe bits of a class pair: tribes p and p + 4.
int32 PairMask(int32 Pair)
{
	// Pair 1, for example, combines the bits of tribes 1 and 5.
	return VormekSkillJobs::GetTribeBit(Pair) | VormekSkillJobs::GetTribeBit(Pair + 4);
}

// One freshly parsed copy of the shipped tables, handed to each check so that ids in one table can
// be looked up in another. It must be filled completely before the first check runs.
struct FShipped
{
	FVormekSkillCatalog Skills;
	FVormekSkillDefenseTable Defense;
	FVormekLevelTable Levels;
	FVormekSkillJobCatalog Jobs;
	FVormekCombatJudgmentCatalog Judgment;
	FVormekItemCatalog Items;
	FVormekGambleRules Gamble;
	FVormekItemSetCatalog Sets;
	FVormekQuestCatalog Exchanges;
	FVormekQuestRewardCatalog Rewards;
	FVormekNpcDialogCatalog Dialogs;

	// Records a failure and carries on, so one run reports every dangling id. Where tells which
	// entry holds the reference.
	void ExpectItem(int32 ItemId, const std::string& Where) const
	{
		EXPECT_TRUE(Items.FindItem(ItemId)) << Where << " names missing item " << ItemId;
	}
	void ExpectSkill(int32 SkillId, const std::string& Where) const
	{
		EXPECT_TRUE(Skills.FindSkill(SkillId)) << Where << " names missing skill " << SkillId;
	}
};

// Compares the raw skills with the parsed ones to find dropped pieces, then follows the ids and
// weapon masks each skill refers to.
void CheckSkills(const FShipped& Shipped, const FJsonObject& Raw)
{
	const FJsonObject& RawSkills = Object(Raw, "skills");
	ExpectCanonicalKeys(RawSkills, "skill");
	// Catches skills the reader left out without logging; the loop below then names them.
	EXPECT_EQ(Shipped.Skills.Skills.size(), size_t(RawSkills.Num())) << "skills kept";
	for (const auto& [Key, Value] : RawSkills.GetValues())
	{
		const std::string Where = "skill " + Key;
		const FVormekSkillDef* Skill = Shipped.Skills.FindSkill(Str::Atoi(Key));
		if (!Skill)
		{
			ADD_FAILURE() << Where << " was not kept";
			continue;
		}
		const FJsonObject& RawSkill = Object(Value);
		const FJsonValueArray& RawLevels = Array(RawSkill, "levels");
		// Stops at the shorter of the two lists, so neither is indexed past its end. Levels are
		// counted from 0 here and printed from 1.
		for (size_t Level = 0; Level < RawLevels.size() && Level < Skill->Levels.size(); ++Level)
		{
			EXPECT_EQ(Skill->Levels[Level].Effects.size(), Array(Object(RawLevels[Level]), "effects").size())
				<< Where << " level " << Level + 1 << " dropped an effect row";
		}
		// Looks at the raw field, because a list of the wrong length may leave no trace in the
		// parsed skill. Leaving the field out is fine, but when present it must hold exactly two
		// values.
		for (const char* Needs : {"needs", "needs2"})
		{
			EXPECT_TRUE(!RawSkill.HasField(Needs) || Array(RawSkill, Needs).size() == 2) << Where << " " << Needs;
		}
		// Zero means that the slot holds no prerequisite, so it is not looked up.
		for (const int32 Needed : {Skill->NeedsSkillId, Skill->Needs2SkillId})
		{
			if (Needed != 0)
			{
				Shipped.ExpectSkill(Needed, Where + " prerequisite");
			}
		}
		for (const FVormekSkillLevelDef& Level : Skill->Levels)
		{
			for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
			{
				// A combo row names the skill that must come before in its effect function.
				if (Level.Effects[Row].Code == 3020)
				{
					// The function is fetched with the same row index as the effect, since the two
					// belong together.
					Shipped.ExpectSkill(Level.GetFunction(Row), Where + " combo");
				}
			}
		}
		if (Skill->Weapon == 0)
		{
			continue;
		}
		// A skill that asks for a weapon kind needs one its own tribes may wear.
		bool bWearable = false;
		// Searches all items for a single match; the skill passes as soon as one weapon fits both
		// its mask and its tribes.
		for (const auto& [ItemId, Item] : Shipped.Items.Items)
		{
			// An item with a tribe mask of zero or less is open to every tribe; otherwise it must
			// share at least one bit with the skill.
			const bool bTribes = Item.Tribes <= 0 || (Item.Tribes & Skill->Tribes) != 0;
			// The weapon mask may allow several kinds and one common bit is enough: a mask of 6
			// accepts an item of type 2, because 6 & 2 is 2.
			bWearable = bWearable || ((Item.LegacyType & Skill->Weapon) != 0 && Item.Slot == "Arma" && bTribes);
		}
		EXPECT_TRUE(bWearable) << Where << " needs a weapon of mask " << Skill->Weapon << " that nobody ships";
	}
}

// Walks every tree of every class, checks each skill against the class pair and its own tree, and
// collects the skills it has seen. That collection then shows which learnable skills no tree
// offers.
void CheckJobs(const FShipped& Shipped, const FJsonObject& Raw)
{
	std::set<int32> InTrees;
	for (int32 Pair = 0; Pair < 4; ++Pair)
	{
		EXPECT_TRUE(Shipped.Jobs.HasClassForTribe(Pair)) << "pair " << Pair << " has no class";
	}
	for (const FVormekJobClassDef& Class : Shipped.Jobs.Classes)
	{
		std::vector<const std::vector<FVormekSkillTreeTab>*> Trees = {&Class.FirstTree};
		for (const auto& [Key, Tree] : Class.JobTrees)
		{
			// Second jobs are numbered two to a pair, so integer division gives the pair: keys 2
			// and 3 both belong to pair 1.
			EXPECT_EQ(Key / 2, Class.Pair) << Class.Name << " holds second job " << Key << " of another pair";
			Trees.push_back(&Tree);
		}
		for (const std::vector<FVormekSkillTreeTab>* Tree : Trees)
		{
			// Gathers the whole tree before checking it, so a prerequisite may sit in any tab or
			// cell. Being a set, it also reports a repeated skill only once.
			std::set<int32> InTree;
			for (const FVormekSkillTreeTab& Tab : *Tree)
			{
				for (const FVormekSkillTreeCell& Cell : Tab.Cells)
				{
					InTree.insert(Cell.SkillId);
				}
			}
			for (const int32 SkillId : InTree)
			{
				const std::string Where = Class.Name + " tree, skill " + std::to_string(SkillId);
				Shipped.ExpectSkill(SkillId, Where);
				const FVormekSkillDef* Skill = Shipped.Skills.FindSkill(SkillId);
				if (!Skill)
				{
					continue;
				}
				// Both tribe bits must be set, not just one. A skill with only tribe 1's bit would
				// fail in pair 1, which also serves tribe 5.
				EXPECT_EQ(Skill->Tribes & PairMask(Class.Pair), PairMask(Class.Pair))
					<< Where << " is not for the pair";
				// A prerequisite outside the tree could never be learned, and nor could the skill.
				for (const int32 Needed : {Skill->NeedsSkillId, Skill->Needs2SkillId})
				{
					EXPECT_TRUE(Needed == 0 || InTree.count(Needed))
						<< Where << " needs " << Needed << " from another tree";
				}
				InTrees.insert(SkillId);
			}
		}
	}
	// Every skill a tribe may learn sits in a tree, or nobody could ever learn it.
	for (const auto& [Id, Skill] : Shipped.Skills.Skills)
	{
		// Skills with a ReqClass or without any tribe are exempt, since they are not expected in a
		// tree.
		EXPECT_TRUE(Skill.ReqClass != 0 || Skill.Tribes == 0 || InTrees.count(Id))
			<< "skill " << Id << " is in no tree";
	}
	EXPECT_EQ(Shipped.Jobs.Quests.size(), Array(Raw, "quests").size()) << "job quests kept";
	for (const FVormekJobQuestDef& Quest : Shipped.Jobs.Quests)
	{
		for (const int32 Test : Quest.Tests)
		{
			// Tests hold ids of other job quests, so each has to be found in the same catalog.
			EXPECT_TRUE(Shipped.Jobs.FindJobQuest(Test)) << "quest " << Quest.Id << " names missing test " << Test;
		}
	}
}

// Checks that items, their code rows and the item sets survive parsing, then follows every item id
// held by drops, gamble groups, sets and judgment data.
void CheckItems(const FShipped& Shipped, const FJsonObject& Raw, const FJsonObject& RawSets)
{
	const FJsonObject& RawItems = Object(Raw, "items");
	ExpectCanonicalKeys(RawItems, "item");
	ExpectCanonicalKeys(Object(Raw, "drops"), "drop");
	EXPECT_EQ(Shipped.Items.Items.size(), size_t(RawItems.Num())) << "items kept";
	for (const auto& [Key, Value] : RawItems.GetValues())
	{
		const FVormekItemDef* Item = Shipped.Items.FindItem(Str::Atoi(Key));
		// The null test comes first, so a dropped item fails here without being dereferenced, and
		// the loop below skips it for the same reason.
		EXPECT_TRUE(Item && Item->Codes.size() == Array(Object(Value), "codes").size()) << "item " << Key << " rows";
		for (size_t Row = 0; Item && Row < Item->Codes.size(); ++Row)
		{
			// A gamble box opens into one of its group's prizes.
			if (Item->Codes[Row].Code == VormekItems::GambleBagCode)
			{
				// For this code the row's value is the id of a gamble group.
				EXPECT_TRUE(Shipped.Gamble.Groups.count(Item->Codes[Row].Value)) << "item " << Key << " gamble group";
			}
		}
	}
	for (const auto& [MonsterId, Drops] : Shipped.Items.Drops)
	{
		for (const FVormekItemDrop& Drop : Drops)
		{
			Shipped.ExpectItem(Drop.ItemId, "drop of monster " + std::to_string(MonsterId));
		}
	}
	for (const auto& [GroupId, Group] : Shipped.Gamble.Groups)
	{
		// Copied into a set because a pool may list one prize many times; a missing prize is then
		// reported once per group.
		for (const int32 Prize : std::set<int32>(Group.Pool.begin(), Group.Pool.end()))
		{
			Shipped.ExpectItem(Prize, "gamble group " + std::to_string(GroupId));
		}
	}
	EXPECT_EQ(Shipped.Sets.Sets.size(), Array(RawSets, "sets").size()) << "item sets kept";
	for (size_t Index = 0; Index < Shipped.Sets.Sets.size(); ++Index)
	{
		const FVormekItemSetDef& Set = Shipped.Sets.Sets[Index];
		const std::string Where = "item set " + std::to_string(Set.Id);
		// Raw and parsed sets are matched by position, which relies on the reader keeping the
		// order of the file.
		EXPECT_EQ(Set.Bonus.size(), Array(Object(Array(RawSets, "sets")[Index]), "bonus").size()) << Where << " bonus";
		for (const std::vector<int32>* Ids : {&Set.Pieces, &Set.EffectItems})
		{
			for (const int32 ItemId : *Ids)
			{
				Shipped.ExpectItem(ItemId, Where);
			}
		}
	}
	for (const auto& [ItemId, Ratings] : Shipped.Judgment.Equipment)
	{
		Shipped.ExpectItem(ItemId, "judgment equipment");
	}
	for (const FVormekJudgmentSet& Set : Shipped.Judgment.Sets)
	{
		for (const int32 ItemId : Set.Pieces)
		{
			Shipped.ExpectItem(ItemId, "judgment set");
		}
	}
}

// Checks the exchanges, the quest rewards and the number of dialogs, looking up every item they
// ask for or give.
void CheckQuests(const FShipped& Shipped, const FJsonObject& RawExchanges, const FJsonObject& RawDialogs)
{
	EXPECT_EQ(Shipped.Exchanges.Quests.size(), Array(RawExchanges, "quests").size()) << "exchanges kept";
	for (const FVormekQuestDef& Exchange : Shipped.Exchanges.Quests)
	{
		const std::string Where = "exchange " + std::to_string(Exchange.Id);
		EXPECT_GT(Exchange.NeedCount, 0) << Where << " can never be carried out";
		Shipped.ExpectItem(Exchange.NeedItemId, Where);
		// A reward id of zero or less stands for no item, whereas the needed item above is always
		// looked up.
		if (Exchange.RewardItemId > 0)
		{
			Shipped.ExpectItem(Exchange.RewardItemId, Where);
		}
	}
	for (const auto& [QuestId, Reward] : Shipped.Rewards.Quests)
	{
		for (const FVormekQuestRewardItem& Item : Reward.Items)
		{
			Shipped.ExpectItem(Item.ItemId, "reward of quest " + std::to_string(QuestId));
		}
	}
	EXPECT_EQ(Shipped.Dialogs.Texts.size(), size_t(Object(RawDialogs, "npcs").Num())) << "dialogs kept";
}

// Every monster the content names (drops, kill steps) has a combat profile and a defense entry,
// and the two tables list the same monsters.
void CheckMonsters(const FShipped& Shipped)
{
	// Gathers ids from the compared tables themselves as well as from drops and kill steps. A
	// monster listed in only one table is thus in the set and fails the lookup in the other.
	std::set<int32> Named;
	for (const auto& [MonsterId, Drops] : Shipped.Items.Drops)
	{
		Named.insert(MonsterId);
	}
	for (const FVormekJobQuestDef& Quest : Shipped.Jobs.Quests)
	{
		for (const FVormekJobQuestStep& Step : Quest.Steps)
		{
			Named.insert(Step.Monsters.begin(), Step.Monsters.end());
		}
	}
	for (const auto& [MonsterId, Ratings] : Shipped.Judgment.Monsters)
	{
		Named.insert(MonsterId);
	}
	for (const auto& [MonsterId, Armor] : Shipped.Defense.Monsters)
	{
		Named.insert(MonsterId);
	}
	for (const int32 MonsterId : Named)
	{
		// All three lookups run for each monster, so one that is named only by a kill step is
		// reported once for every table that lacks it.
		EXPECT_TRUE(Shipped.Judgment.Monsters.count(MonsterId)) << "monster " << MonsterId << " has no combat profile";
		EXPECT_TRUE(Shipped.Defense.Monsters.count(MonsterId)) << "monster " << MonsterId << " has no defense entry";
		EXPECT_TRUE(Shipped.Items.Drops.count(MonsterId)) << "monster " << MonsterId << " has no drop list";
	}
}
} // namespace

// Reads the shipped files twice, first through the getters the game uses and then with the parsers
// directly, and requires both passes to stay silent. Only then are the parsed tables compared with
// the raw JSON and with one another.
TEST(ShippedContent, EveryCatalogLoadsCleanlyAndNamesOnlyWhatExists)
{
	// Must exist before the first getter runs, because the check for no messages covers both
	// passes.
	FScopedLogCapture Log(ELogVerbosity::Warning);

	// As play reads them: the process-wide tables (each logs its one line when it refuses)...
	VormekSkills::GetSkillCatalog();
	VormekSkillDefense::GetSkillDefenseTable();
	FVormekLevelTable::Get();
	VormekSkillJobs::GetSkillJobCatalog();
	VormekAccuracy::GetCombatJudgmentCatalog();
	VormekItems::GetItemCatalog();
	GetGambleRules();
	VormekItemSets::GetItemSetCatalog();
	VormekQuests::GetQuestCatalog();
	VormekQuests::GetQuestRewardCatalog();
	VormekQuests::GetNpcDialogCatalog();

	// ...and read again into tables of our own, whatever another test in this process loaded.
	FShipped Shipped;
	// These texts are kept because the checks below read them a second time as raw JSON; files
	// without such a comparison go straight to their parser.
	const std::string SkillsText = ReadRule("Skills.json");
	const std::string JobsText = ReadRule("SkillJobs.json");
	const std::string ItemsText = ReadRule("Items.json");
	const std::string SetsText = ReadRule("ItemSets.json");
	const std::string ExchangesText = ReadRule("Quests.json");
	const std::string DialogsText = ReadRule("NpcDialogs.json");
	// Parsing is fatal on failure, because the checks look ids up across tables and one empty
	// table would bury the cause under failed lookups.
	ASSERT_TRUE(VormekSkills::ParseSkillCatalog(Shipped.Skills, SkillsText)) << "Skills.json";
	ASSERT_TRUE(VormekSkillDefense::ParseSkillDefenseTable(Shipped.Defense, ReadRule("SkillDefense.json")));
	// The level check further down counts one level more than Prana has entries, so 119 entries
	// are enough to reach level 120.
	ASSERT_TRUE(Shipped.Levels.ParseJson(ReadRule("LevelUp.json"))) << "LevelUp.json";
	ASSERT_TRUE(VormekSkillJobs::ParseSkillJobCatalog(Shipped.Jobs, JobsText)) << "SkillJobs.json";
	ASSERT_TRUE(VormekAccuracy::ParseCombatJudgment(Shipped.Judgment, ReadRule("CombatJudgment.json")));
	ASSERT_TRUE(VormekItems::ParseItemCatalog(Shipped.Items, ItemsText)) << "Items.json";
	// Items.json feeds two readers: the item catalog above and the gamble rules here.
	ASSERT_TRUE(VormekGamble::ParseGambleRules(Shipped.Gamble, ItemsText)) << "Items.json gamble";
	ASSERT_TRUE(VormekItemSets::ParseItemSetCatalog(Shipped.Sets, SetsText)) << "ItemSets.json";
	ASSERT_TRUE(VormekQuests::ParseQuestCatalog(Shipped.Exchanges, ExchangesText)) << "Quests.json";
	ASSERT_TRUE(VormekQuests::ParseQuestRewardCatalog(Shipped.Rewards, ReadRule("QuestRewards.json")));
	ASSERT_TRUE(VormekQuests::ParseNpcDialogCatalog(Shipped.Dialogs, DialogsText)) << "NpcDialogs.json";

	EXPECT_EQ(Log.Messages(), std::vector<std::string>()) << "the readers complained";

	// Restored characters keep their level only up to the top of the table.
	EXPECT_GE(Shipped.Levels.Prana.size() + 1, 120U) << "LevelUp.json must reach level 120";
	// The raw document is a temporary that lives until the call returns, so a check may hold
	// references into it but must not keep them.
	CheckSkills(Shipped, *ReadRaw(SkillsText));
	CheckJobs(Shipped, *ReadRaw(JobsText));
	CheckItems(Shipped, *ReadRaw(ItemsText), *ReadRaw(SetsText));
	CheckQuests(Shipped, *ReadRaw(ExchangesText), *ReadRaw(DialogsText));
	CheckMonsters(Shipped);
}
