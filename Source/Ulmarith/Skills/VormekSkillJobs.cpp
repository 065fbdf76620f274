/*
 * Loads the job rules from JSON and runs the job quests on a character's quest log. A log entry
 * holds a quest's current step, with -1 for finished, and no entry means the quest was not taken.
 * GetNpcJobOptions turns that state into the lines an NPC offers, ChooseNpcJobOption accepts only
 * such a line and moves the quest or job on, and AdvanceKillSteps counts kills. Trees, second jobs
 * and checks on stored jobs all rest on the pair, 0 to 3, that a tribe belongs to. WriteStateJson
 * and ReadStateJson carry the log and job to and from the saved state.
 */
#include "Skills/VormekSkillJobs.h"
#include "Framework/VormekProcessTables.h"

#include "Framework/VormekStrictJson.h"
#include "Skills/VormekSkills.h"
#include "Social/VormekQuests.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <limits>

namespace
{
// Indexed by tribe. Tribes four apart hold neighbouring bits and form a pair: tribe 1 has 4 and
// tribe 5 has 8, both pair 1.
constexpr int32 TribeBits[8] = {1, 4, 16, 64, 2, 8, 32, 128};
constexpr int32 MaxInt32 = std::numeric_limits<int32>::max();

// A JSON number truncated toward zero; anything that does not read as a number gives 0.
int32 TruncatedNumber(const std::shared_ptr<FJsonValue>& Value)
{
	double Number = 0.0;
	if (!Value || !Value->TryGetNumber(Number))
	{
		return 0;
	}
	return FMath::TruncToInt(Number);
}

// A missing array reads as empty. An element that is not a number stays in the list as 0.
std::vector<int32> ReadNumberArray(const FJsonObject& Object, const char* Name)
{
	std::vector<int32> Numbers;
	const FJsonValueArray* Values = nullptr;
	if (Object.TryGetArrayField(Name, Values))
	{
		Numbers.reserve(Values->size());
		for (const std::shared_ptr<FJsonValue>& Value : *Values)
		{
			Numbers.push_back(TruncatedNumber(Value));
		}
	}
	return Numbers;
}

// Names keep their index: an element that is not text reads as an empty name.
std::vector<std::string> ReadNameArray(const FJsonObject& Object, const char* Name)
{
	std::vector<std::string> Names;
	const FJsonValueArray* Values = nullptr;
	if (Object.TryGetArrayField(Name, Values))
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Values)
		{
			std::string& Text = Names.emplace_back();
			if (Value)
			{
				Value->TryGetString(Text);
			}
		}
	}
	return Names;
}

// The pointer belongs to the JSON value and must not outlive it. Anything but an object gives
// null.
const FJsonObject* AsObject(const std::shared_ptr<FJsonValue>& Value)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	return Value && Value->TryGetObject(Object) && *Object ? Object->get() : nullptr;
}

// Reads one tab and writes Out only when the whole tab is good. One cell that is no object or has
// an id below 1 refuses the tab, while an empty cell list is accepted.
bool ReadTab(const std::shared_ptr<FJsonValue>& Value, FVormekSkillTreeTab& Out)
{
	const FJsonObject* Object = AsObject(Value);
	const FJsonValueArray* Cells = nullptr;
	if (!Object || !Object->TryGetArrayField("cells", Cells))
	{
		return false;
	}
	FVormekSkillTreeTab Tab;
	Object->TryGetStringField("name", Tab.Name);
	Tab.Cells.reserve(Cells->size());
	for (const std::shared_ptr<FJsonValue>& CellValue : *Cells)
	{
		const FJsonObject* CellObject = AsObject(CellValue);
		if (!CellObject)
		{
			return false;
		}
		FVormekSkillTreeCell Cell;
		CellObject->TryGetNumberField("id", Cell.SkillId);
		if (Cell.SkillId < 1)
		{
			return false;
		}
		CellObject->TryGetNumberField("row", Cell.Row);
		CellObject->TryGetNumberField("col", Cell.Col);
		CellObject->TryGetStringField("icon", Cell.Icon);
		Tab.Cells.push_back(std::move(Cell));
	}
	Out = std::move(Tab);
	return true;
}

// An array of at least one tab.
bool ReadTabList(const std::shared_ptr<FJsonValue>& Value, std::vector<FVormekSkillTreeTab>& Out)
{
	const FJsonValueArray* Tabs = nullptr;
	if (!Value || !Value->TryGetArray(Tabs) || Tabs->empty())
	{
		return false;
	}
	// The list is filled aside, so a bad tab in the middle leaves Out as it was.
	std::vector<FVormekSkillTreeTab> List(Tabs->size());
	for (size_t Index = 0; Index < Tabs->size(); ++Index)
	{
		if (!ReadTab((*Tabs)[Index], List[Index]))
		{
			return false;
		}
	}
	Out = std::move(List);
	return true;
}

// Needs the "first" array and the "jobs" object, and refuses the class when any of their trees
// fails. The optional god tab becomes the last tab of each tree.
bool ReadClass(const std::shared_ptr<FJsonValue>& Value, FVormekJobClassDef& Out)
{
	const FJsonObject* Object = AsObject(Value);
	const FJsonValueArray* First = nullptr;
	const std::shared_ptr<FJsonObject>* Jobs = nullptr;
	if (!Object || !Object->TryGetArrayField("first", First) || !Object->TryGetObjectField("jobs", Jobs) || !*Jobs)
	{
		return false;
	}
	FVormekJobClassDef Class;
	Object->TryGetStringField("name", Class.Name);
	Object->TryGetNumberField("pair", Class.Pair);
	if (!ReadTabList(Object->TryGetField("first"), Class.FirstTree))
	{
		return false;
	}

	// A god tab that does not read as a tab is left out; it does not refuse the class.
	FVormekSkillTreeTab GodTab;
	const bool bHasGodTab = ReadTab(Object->TryGetField("god"), GodTab);

	for (const auto& [Key, TreeValue] : (*Jobs)->GetValues())
	{
		std::vector<FVormekSkillTreeTab> Tree;
		if (!ReadTabList(TreeValue, Tree))
		{
			return false;
		}
		if (bHasGodTab)
		{
			Tree.push_back(GodTab);
		}
		// Keys convert as C's decimal conversion does; a later key with the same number wins.
		Class.JobTrees.insert_or_assign(Str::Atoi(Key), std::move(Tree));
	}
	// The tab is moved here only after the loop has copied it into the job trees; moving it
	// earlier would leave them an empty one.
	if (bHasGodTab)
	{
		Class.FirstTree.push_back(std::move(GodTab));
	}
	Out = std::move(Class);
	return true;
}

// A quest needs an id of at least 1 and at least one step, and each step must be an object. Out is
// untouched on failure.
bool ReadQuest(const std::shared_ptr<FJsonValue>& Value, FVormekJobQuestDef& Out)
{
	const FJsonObject* Object = AsObject(Value);
	const FJsonValueArray* Steps = nullptr;
	if (!Object || !Object->TryGetArrayField("steps", Steps))
	{
		return false;
	}
	FVormekJobQuestDef Quest;
	Object->TryGetNumberField("id", Quest.Id);
	Object->TryGetNumberField("min_level", Quest.MinLevel);
	Object->TryGetNumberField("class1", Quest.Class1);
	Object->TryGetNumberField("giver", Quest.Giver);
	Object->TryGetNumberField("tests_needed", Quest.TestsNeeded);
	Object->TryGetStringField("kind", Quest.Kind);
	Object->TryGetStringField("title", Quest.Title);
	Object->TryGetStringField("done", Quest.Done);
	Quest.Tests = ReadNumberArray(*Object, "tests");

	Quest.Steps.reserve(Steps->size());
	for (const std::shared_ptr<FJsonValue>& StepValue : *Steps)
	{
		const FJsonObject* StepObject = AsObject(StepValue);
		if (!StepObject)
		{
			return false;
		}
		FVormekJobQuestStep& Step = Quest.Steps.emplace_back();
		std::string Type;
		StepObject->TryGetStringField("type", Type);
		// A missing or unknown type falls through to a talk step.
		Step.Type = Str::Equals(Type, "kill") ? FVormekJobQuestStep::KillStep
			: Str::Equals(Type, "tests")      ? FVormekJobQuestStep::TestsStep
											  : FVormekJobQuestStep::TalkStep;
		StepObject->TryGetNumberField("npc", Step.Npc);
		StepObject->TryGetNumberField("count", Step.Count);
		StepObject->TryGetStringField("text", Step.Text);
		Step.Monsters = ReadNumberArray(*StepObject, "monsters");
	}
	if (Quest.Id < 1 || Quest.Steps.empty())
	{
		return false;
	}
	Out = std::move(Quest);
	return true;
}

// Finds a quest's entry by linear search; null means that the quest was never taken.
const FVormekQuestProgress* FindProgress(const FVormekQuestLog& Log, int32 QuestId)
{
	const auto Found = std::find_if(Log.Quests.begin(), Log.Quests.end(),
		[QuestId](const FVormekQuestProgress& Entry) { return Entry.Id == QuestId; });
	return Found == Log.Quests.end() ? nullptr : &*Found;
}

// Reuses the const search. Dropping const is allowed because the log passed in is itself not
// const. Adding to Log.Quests can make the returned pointer invalid.
FVormekQuestProgress* FindProgress(FVormekQuestLog& Log, int32 QuestId)
{
	return const_cast<FVormekQuestProgress*>(FindProgress(std::as_const(Log), QuestId));
}

// A finished quest's -1 fails here, as does a step past the end, so callers test this before they
// index Steps.
bool IsValidStep(const FVormekJobQuestDef& Quest, int32 Step)
{
	return Step >= 0 && size_t(Step) < Quest.Steps.size();
}

bool HasTab(const std::vector<FVormekSkillTreeTab>& Tabs, int32 SkillId)
{
	return std::any_of(Tabs.begin(), Tabs.end(),
		[SkillId](const FVormekSkillTreeTab& Tab)
		{
			return std::any_of(Tab.Cells.begin(), Tab.Cells.end(),
				[SkillId](const FVormekSkillTreeCell& Cell) { return Cell.SkillId == SkillId; });
		});
}

// Kills still to make on a step, as the step texts show them.
int32 Remaining(int32 Needed, int32 Counted)
{
	// The 64-bit difference cannot overflow, and extra kills show as 0: 10 needed with 3 counted
	// leaves 7, with 12 counted leaves 0.
	return int32(std::clamp<int64>(int64(Needed) - int64(Counted), 0, MaxInt32));
}
} // namespace

// Supplies the shared quest helper with this quest's way of counting passed tests. Entry is const,
// so the stored step does not move; ChooseNpcJobOption stores the step after the result when the
// player goes on.
int32 FVormekJobQuestDef::SkipPassedTestSteps(const FVormekQuestProgress& Entry, const FVormekQuestLog& Log) const
{
	return VormekQuests::SkipPassedTestSteps(
		*this, Entry, [this, &Log] { return VormekSkillJobs::CountPassedTests(*this, Log); });
}

bool FVormekSkillJobCatalog::HasClassForTribe(int32 Tribe) const
{
	const int32 Pair = VormekSkillJobs::GetTribePair(Tribe);
	// Testing the pair first keeps an unknown tribe, with pair -1, from matching a class that has
	// a negative pair in the data.
	return Pair >= 0 &&
		std::any_of(
			Classes.begin(), Classes.end(), [Pair](const FVormekJobClassDef& Class) { return Class.Pair == Pair; });
}

// Returns a pointer into the catalog, or null when the tribe is out of range or has no class.
// Class1 values 0 and 1 share the first tree; above that, Class2 picks the job tree.
const std::vector<FVormekSkillTreeTab>* FVormekSkillJobCatalog::FindJobTreeTabs(
	int32 Tribe, const FVormekJob& Job) const
{
	const int32 Pair = VormekSkillJobs::GetTribePair(Tribe);
	if (Pair < 0)
	{
		return nullptr;
	}
	const auto Class = std::find_if(
		Classes.begin(), Classes.end(), [Pair](const FVormekJobClassDef& Entry) { return Entry.Pair == Pair; });
	if (Class == Classes.end())
	{
		return nullptr;
	}
	if (Job.Class1 > 1)
	{
		const auto Tree = Class->JobTrees.find(Job.Class2);
		if (Tree != Class->JobTrees.end())
		{
			return &Tree->second;
		}
	}
	// A second job without a tree of its own also ends here and shows the first tree.
	return &Class->FirstTree;
}

bool FVormekSkillJobCatalog::IsSkillOfJob(int32 Tribe, const FVormekJob& Job, int32 SkillId) const
{
	const std::vector<FVormekSkillTreeTab>* Tabs = FindJobTreeTabs(Tribe, Job);
	return Tabs && HasTab(*Tabs, SkillId);
}

// Class1 chooses the source of the name and Class2 is the index in it. An index beyond the loaded
// names gives an empty string.
std::string FVormekSkillJobCatalog::GetJobName(const FVormekJob& Job) const
{
	if (Job.Class1 == 0)
	{
		return FirstJobName.empty() ? std::string("Prabarta") : FirstJobName;
	}
	if (Job.Class1 == 1)
	{
		return Job.Class2 < FirstJobNames.size() ? FirstJobNames[Job.Class2] : std::string();
	}
	return GetSecondJobName(Job.Class2);
}

std::string FVormekSkillJobCatalog::GetSecondJobName(int32 Index) const
{
	return Index >= 0 && size_t(Index) < SecondJobNames.size() ? SecondJobNames[size_t(Index)] : std::string();
}

const FVormekJobQuestDef* FVormekSkillJobCatalog::FindJobQuest(int32 QuestId) const
{
	const auto Found = std::find_if(
		Quests.begin(), Quests.end(), [QuestId](const FVormekJobQuestDef& Quest) { return Quest.Id == QuestId; });
	return Found == Quests.end() ? nullptr : &*Found;
}

// Gives an empty string for a quest that is unknown, not taken, finished or past its last step.
std::string FVormekSkillJobCatalog::GetJobQuestStepText(const FVormekQuestLog& Log, int32 QuestId) const
{
	const FVormekJobQuestDef* Quest = FindJobQuest(QuestId);
	const FVormekQuestProgress* Entry = FindProgress(Log, QuestId);
	if (!Quest || !Entry || Entry->Step == -1)
	{
		return std::string();
	}
	const int32 Step = Quest->SkipPassedTestSteps(*Entry, Log);
	if (!IsValidStep(*Quest, Step))
	{
		return std::string();
	}
	const FVormekJobQuestStep& Current = Quest->Steps[size_t(Step)];
	if (Current.Type == FVormekJobQuestStep::TestsStep)
	{
		// With two passed tests of three needed, the text ends in "(2/3)".
		return Printf("%s (%d/%d)", Current.Text, VormekSkillJobs::CountPassedTests(*Quest, Log), Quest->TestsNeeded);
	}
	return VormekSkillJobs::FormatStepText(Current.Text, Remaining(Current.Count, Entry->Count));
}

// Walks the quests in catalog order. A quest already in the log can offer only its current talk
// step with this NPC; one that is not in the log can only be offered by its giver. Choice is -1
// except in the lines that pick a second job.
std::vector<FVormekNpcJobOption> FVormekSkillJobCatalog::GetNpcJobOptions(
	const FVormekQuestLog& Log, const FVormekJob& Job, int32 Tribe, int32 Level, int32 NpcId) const
{
	std::vector<FVormekNpcJobOption> Options;
	for (const FVormekJobQuestDef& Quest : Quests)
	{
		if (const FVormekQuestProgress* Entry = FindProgress(Log, Quest.Id))
		{
			if (Entry->Step == -1)
			{
				// The entry of a finished quest stays in the log, which keeps the quest from being
				// offered again.
				continue;
			}
			const int32 Step = Quest.SkipPassedTestSteps(*Entry, Log);
			if (!IsValidStep(Quest, Step))
			{
				continue;
			}
			const FVormekJobQuestStep& Current = Quest.Steps[size_t(Step)];
			if (Current.Type != FVormekJobQuestStep::TalkStep || Current.Npc != NpcId)
			{
				continue;
			}
			if (size_t(Step) + 1 == Quest.Steps.size() && Str::Equals(Quest.Kind, "second_job"))
			{
				// The last talk of a second-job quest offers the two second jobs of the tribe's pair.
				const int32 Pair = VormekSkillJobs::GetTribePair(Tribe);
				if (Pair < 0)
				{
					continue;
				}
				// Pair 2 offers the second jobs 4 and 5. IsJobOfTribe undoes this by halving the
				// number.
				for (const int32 Choice : {Pair * 2, Pair * 2 + 1})
				{
					Options.push_back(
						{Quest.Id, Choice, Printf("[%s] Escolher %s", Quest.Title, GetSecondJobName(Choice))});
				}
				continue;
			}
			Options.push_back({Quest.Id, -1, Printf("[%s] %s", Quest.Title, Current.Text)});
			continue;
		}

		// A negative Class1 on the quest means that it is open to every job.
		if (Quest.Giver != NpcId || Level < Quest.MinLevel || (Quest.Class1 >= 0 && Quest.Class1 != Job.Class1))
		{
			continue;
		}
		if (Str::Equals(Quest.Kind, "test"))
		{
			// A test is offered to a first-job character while a quest that lists it is under way.
			const bool bParentUnderWay = Job.Class1 == 1 &&
				std::any_of(Quests.begin(), Quests.end(),
					[this, &Log, &Quest](const FVormekJobQuestDef& Parent)
					{
						const FVormekQuestProgress* ParentEntry = FindProgress(Log, Parent.Id);
						return ParentEntry && ParentEntry->Step != -1 &&
							std::find(Parent.Tests.begin(), Parent.Tests.end(), Quest.Id) != Parent.Tests.end();
					});
			if (!bParentUnderWay)
			{
				continue;
			}
		}
		Options.push_back({Quest.Id, -1, Printf("[Quest] %s", Quest.Title)});
	}
	return Options;
}

// Carries out one line of the NPC's menu: it accepts a quest, moves it to the next step, or
// finishes it and grants the job. Message is set on each path, and bJobChanged is true only when
// Job was written.
bool FVormekSkillJobCatalog::ChooseNpcJobOption(FVormekQuestLog& Log, FVormekJob& Job, int32 Tribe, int32 Level,
	int32 NpcId, int32 QuestId, int32 Choice, std::string& Message, bool& bJobChanged) const
{
	bJobChanged = false;
	const FVormekJobQuestDef* Quest = FindJobQuest(QuestId);
	// Building the menu again checks NPC, level, job, step and choice in one place. The code below
	// relies on this and does not repeat those tests.
	const std::vector<FVormekNpcJobOption> Options = GetNpcJobOptions(Log, Job, Tribe, Level, NpcId);
	const bool bOffered = std::any_of(Options.begin(), Options.end(),
		[QuestId, Choice](const FVormekNpcJobOption& Option)
		{ return Option.QuestId == QuestId && Option.Choice == Choice; });
	if (!Quest || !bOffered)
	{
		Message = "Este NPC nao tem isso para voce agora";
		return false;
	}

	FVormekQuestProgress* Entry = FindProgress(Log, QuestId);
	if (!Entry)
	{
		// Accepting at the giver counts as its first talk.
		Log.Quests.push_back({QuestId, 1, 0});
		// The step text is read from the log, so the entry has to be added first.
		Message = Printf("Quest aceita: %s. %s", Quest->Title, GetJobQuestStepText(Log, QuestId));
		return true;
	}

	// Starts from the step after passed tests, not the stored one: with a passed tests step stored
	// as 1, the talk is step 2 and the log moves to 3.
	const int32 Step = Quest->SkipPassedTestSteps(*Entry, Log);
	// The count belongs to a single step and must start at zero for the next one.
	Entry->Count = 0;
	Entry->Step = Step + 1;
	if (IsValidStep(*Quest, Entry->Step))
	{
		Message = GetJobQuestStepText(Log, QuestId);
		return true;
	}

	// This mark makes a finished test count in CountPassedTests and takes the quest out of the
	// menus.
	Entry->Step = -1;
	if (Str::Equals(Quest->Kind, "first_job"))
	{
		// A first job is numbered by the pair itself, so tribe 5 becomes job 1 of class 1. The
		// lower bound keeps a pair of -1 from turning into 255 as a uint8.
		Job = {1, uint8(std::max(VormekSkillJobs::GetTribePair(Tribe), 0))};
		bJobChanged = true;
	}
	else if (Str::Equals(Quest->Kind, "second_job"))
	{
		// The menu offered this choice, so it is a second job of the tribe's pair (0..7).
		Job = {2, uint8(Choice)};
		bJobChanged = true;
	}
	// GetJobName reads Job after the change, so the message names the new job.
	Message = bJobChanged ? Printf("%s concluida: agora voce e %s", Quest->Title, GetJobName(Job))
						  : Printf("%s concluida", Quest->Title);
	return true;
}

// Counts one kill for each quest whose current step lists the monster, so a single kill can move
// several quests. Each quest that counted it adds one line to the result.
std::vector<std::string> FVormekSkillJobCatalog::AdvanceKillSteps(FVormekQuestLog& Log, int32 MonsterId) const
{
	std::vector<std::string> Lines;
	for (FVormekQuestProgress& Entry : Log.Quests)
	{
		const FVormekJobQuestDef* Quest = FindJobQuest(Entry.Id);
		// The stored step counts here as it is: a kill step is never behind a tests step.
		if (!Quest || Entry.Step == -1 || !IsValidStep(*Quest, Entry.Step))
		{
			continue;
		}
		const FVormekJobQuestStep& Step = Quest->Steps[size_t(Entry.Step)];
		if (Step.Type != FVormekJobQuestStep::KillStep ||
			std::find(Step.Monsters.begin(), Step.Monsters.end(), MonsterId) == Step.Monsters.end())
		{
			continue;
		}
		// Stops at the largest int32 instead of overflowing.
		Entry.Count = Entry.Count < MaxInt32 ? Entry.Count + 1 : Entry.Count;
		// With 3 needed, the first two kills report 2 and 1 left, and the third moves to the next
		// step.
		if (Entry.Count < Step.Count)
		{
			Lines.push_back(Printf("%s: %s", Quest->Title,
				VormekSkillJobs::FormatStepText(Step.Text, Remaining(Step.Count, Entry.Count))));
			continue;
		}
		Entry.Step += 1;
		Entry.Count = 0;
		// The entry has already moved on, so this shows the text of the new step.
		Lines.push_back(Printf("%s: %s", Quest->Title, GetJobQuestStepText(Log, Quest->Id)));
	}
	return Lines;
}

const FVormekSkillJobCatalog& VormekSkillJobs::GetSkillJobCatalog()
{
	// The table is shared by the whole process. When the file is missing or refused, the error is
	// logged and the catalog stays empty, so no tribe has a class.
	static TVormekProcessTable<FVormekSkillJobCatalog> Catalog(
		+[]
		{
			FVormekSkillJobCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/SkillJobs.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseSkillJobCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Error, "Vormek jobs: invalid or missing %s; skill windows without job trees", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

// Builds a separate table and moves it to Out at the end, so a fault leaves Out unchanged.
// "classes" is required; "quests" and "jobs" may be missing, but one bad quest refuses the whole
// document.
bool VormekSkillJobs::ParseSkillJobCatalog(FVormekSkillJobCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Classes = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetArrayField("classes", Classes))
	{
		return false;
	}
	// A document without a class serves no tribe: it is refused whole, like any other fault.
	if (Classes->empty())
	{
		return false;
	}

	FVormekSkillJobCatalog Table;
	Table.Classes.resize(Classes->size());
	for (size_t Index = 0; Index < Classes->size(); ++Index)
	{
		if (!ReadClass((*Classes)[Index], Table.Classes[Index]))
		{
			return false;
		}
	}

	const FJsonValueArray* Quests = nullptr;
	if (Root->TryGetArrayField("quests", Quests))
	{
		Table.Quests.resize(Quests->size());
		for (size_t Index = 0; Index < Quests->size(); ++Index)
		{
			if (!ReadQuest((*Quests)[Index], Table.Quests[Index]))
			{
				return false;
			}
		}
	}

	const std::shared_ptr<FJsonObject>* Jobs = nullptr;
	// These are the display names at the root, not the "jobs" object inside a class that holds the
	// trees.
	if (Root->TryGetObjectField("jobs", Jobs) && *Jobs)
	{
		(*Jobs)->TryGetStringField("first", Table.FirstJobName);
		Table.FirstJobNames = ReadNameArray(**Jobs, "first_jobs");
		Table.SecondJobNames = ReadNameArray(**Jobs, "second_jobs");
	}
	Out = std::move(Table);
	return true;
}

int32 VormekSkillJobs::GetTribeBit(int32 Tribe)
{
	// A tribe outside 0 to 7 gives 0, a mask that matches no skill.
	return Tribe >= 0 && Tribe < 8 ? TribeBits[Tribe] : 0;
}

int32 VormekSkillJobs::GetTribePair(int32 Tribe)
{
	const int32 Bit = GetTribeBit(Tribe);
	if (Bit == 0)
	{
		return -1;
	}
	// Each pair owns two neighbouring bits: 1 and 2 give 0, 4 and 8 give 1, 16 and 32 give 2, 64
	// and 128 give 3.
	return Bit >= 64 ? 3 : Bit >= 16 ? 2 : Bit >= 4 ? 1 : 0;
}

// The starting job already carries the pair in Class2, with pair 0 for a tribe out of range.
FVormekJob VormekSkillJobs::GetJobBaseId(int32 Tribe)
{
	return {0, uint8(std::max(GetTribePair(Tribe), 0))};
}

bool VormekSkillJobs::IsJobOfTribe(const FVormekJob& Job, int32 Tribe)
{
	const int32 Pair = GetTribePair(Tribe);
	if (Pair < 0 || Job.Class1 > 2)
	{
		return false;
	}
	// Second jobs come two to a pair, so 5 shifted right by one is pair 2. The earlier classes
	// store the pair directly.
	return (Job.Class1 == 2 ? Job.Class2 >> 1 : Job.Class2) == Pair;
}

int32 VormekSkillJobs::GetTotalSkillPoints(int32 Class1, int32 Level)
{
	const int32 L = std::clamp(Level, 0, 255);
	if (L > 119)
	{
		return 135;
	}
	if (Class1 > 1 && L >= 35)
	{
		// Two extra points come with each full five levels past 35: at level 47 that is two steps,
		// so 47 + 4 = 51.
		return L + 2 * ((L - 35) / 5);
	}
	return L;
}

// Only finished tests count. A test under way or never taken adds nothing.
int32 VormekSkillJobs::CountPassedTests(const FVormekJobQuestDef& Quest, const FVormekQuestLog& Log)
{
	int32 Passed = 0;
	for (const int32 TestId : Quest.Tests)
	{
		const FVormekQuestProgress* Entry = FindProgress(Log, TestId);
		Passed += Entry && Entry->Step == -1 ? 1 : 0;
	}
	return Passed;
}

std::string VormekSkillJobs::FormatStepText(const std::string& Text, int32 Remaining)
{
	// The number is put in by text replacement, not by using the data's text as a format string,
	// so other percent signs in it do no harm.
	return Str::Replace(Text, "%d", Printf("%d", std::max(Remaining, 0)), ESearchCase::IgnoreCase);
}

// Lists the skills whose tribe mask has this tribe's bit, ordered by the requirement of their
// first level. A skill without levels sorts as requirement 0.
std::vector<int32> VormekSkills::GetSkillTreeForTribe(const FVormekSkillCatalog& Catalog, int32 Tribe)
{
	const int32 Bit = VormekSkillJobs::GetTribeBit(Tribe);
	std::vector<std::pair<int32, int32>> ByRequirement;
	if (Bit == 0)
	{
		return {};
	}
	for (const auto& [Id, Skill] : Catalog.Skills)
	{
		if ((Skill.Tribes & Bit) != 0)
		{
			ByRequirement.emplace_back(Skill.Levels.empty() ? 0 : Skill.Levels.front().Req, Id);
		}
	}
	// Pairs compare by requirement and then by id, so skills with equal requirements come out by
	// rising id.
	std::sort(ByRequirement.begin(), ByRequirement.end());
	std::vector<int32> Ids;
	Ids.reserve(ByRequirement.size());
	for (const auto& Entry : ByRequirement)
	{
		Ids.push_back(Entry.second);
	}
	return Ids;
}

// Replaces only the keys "q" and "j" in the given state, so what other systems keep there
// survives. "q" maps each quest id to its step and count, and "j" holds Class1 and Class2. Text
// that does not parse is replaced by a new object.
std::string& FVormekQuestLog::WriteStateJson(
	std::string& Out, const std::string& StateJson, const FVormekJob& Job) const
{
	std::shared_ptr<FJsonObject> State;
	if (!ParseStrictJsonObject(StateJson, State))
	{
		State = std::make_shared<FJsonObject>();
	}
	auto Progress = std::make_shared<FJsonObject>();
	for (const FVormekQuestProgress& Entry : Quests)
	{
		Progress->SetArrayField(Printf("%d", Entry.Id),
			{std::make_shared<FJsonValueNumber>(Entry.Step), std::make_shared<FJsonValueNumber>(Entry.Count)});
	}
	State->SetObjectField("q", std::move(Progress));
	State->SetArrayField(
		"j", {std::make_shared<FJsonValueNumber>(Job.Class1), std::make_shared<FJsonValueNumber>(Job.Class2)});
	Out = FJsonSerializer::Serialize(*State);
	return Out;
}

// Replaces both the log and Job. They are reset first, so a state that cannot be read leaves an
// empty log and the tribe's starting job.
void FVormekQuestLog::ReadStateJson(const std::string& StateJson, int32 Tribe, FVormekJob& Job)
{
	Quests.clear();
	Job = VormekSkillJobs::GetJobBaseId(Tribe);
	std::shared_ptr<FJsonObject> State;
	if (!ParseStrictJsonObject(StateJson, State))
	{
		return;
	}

	const FJsonValueArray* StoredJob = nullptr;
	if (State->TryGetArrayField("j", StoredJob) && StoredJob->size() == 2)
	{
		// Clamping comes before the cast to uint8. A stored class of 256 would otherwise wrap to 0
		// and pass as a starting job; as 255 it is refused.
		const FVormekJob Candidate = {uint8(std::clamp(TruncatedNumber((*StoredJob)[0]), 0, 255)),
			uint8(std::clamp(TruncatedNumber((*StoredJob)[1]), 0, 255))};
		if (VormekSkillJobs::IsJobOfTribe(Candidate, Tribe))
		{
			Job = Candidate;
		}
	}

	const std::shared_ptr<FJsonObject>* Progress = nullptr;
	if (!State->TryGetObjectField("q", Progress) || !*Progress)
	{
		return;
	}
	for (const auto& [Key, Value] : (*Progress)->GetValues())
	{
		const FJsonValueArray* Pair = nullptr;
		if (!Value || !Value->TryGetArray(Pair) || Pair->size() != 2)
		{
			// A malformed entry is dropped alone and the other quests still load.
			continue;
		}
		// A key that is not a number converts to 0 and is dropped by the id test below. A negative
		// count becomes 0.
		const FVormekQuestProgress Entry = {
			Str::Atoi(Key), TruncatedNumber((*Pair)[0]), std::max(TruncatedNumber((*Pair)[1]), 0)};
		// Step -1 is kept because it marks a finished quest. The upper end is not tested here,
		// since IsValidStep guards each use of a step as an index.
		if (Entry.Id >= 1 && Entry.Step >= -1)
		{
			Quests.push_back(Entry);
		}
	}
}
