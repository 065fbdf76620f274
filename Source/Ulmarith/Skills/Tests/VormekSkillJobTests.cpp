/*
 * Checks the job layer that sits on top of the skills: the points a job and level give, the skills
 * a job's tree holds, the quests that lead from the starting job to the first and second job, and
 * what a save keeps. The points test needs no data, the tree and quest tests parse the small
 * documents embedded here, and the last test reads the game's own rules file. In the quest test
 * one log and one job go into each catalog call and are changed by it, so its steps build on each
 * other and must keep their order.
 */
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkills.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint32 EditorAndClient =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
// This is a tribe index, not a bit of the "tribes" masks in the documents. Indexes 0 and 4 are the
// two tribes of pair 0, and that pair's mask is 3.
constexpr int32 Naga = 0;

// One class for the Naga/Kimnara pair with its trees, the job names, and five job quests: the
// first job at Apvas (1108), the second job at Zangzu (1129) with three tests.
const char* const SampleJobDocument = R"json({
	"schema_version": 1,
	"jobs": {
		"first": "Prabarta",
		"first_jobs": ["Satvan", "Dvanta", "Nirvana", "Mantrika"],
		"second_jobs": ["Satya", "Banar", "Druka", "Karya", "Nakayuda", "Vidya", "Abikara", "Samabat"]
	},
	"classes": [
		{
			"name": "Satvan", "pair": 0, "tribes": 3,
			"first": [
				{"name": "Attack", "cells": [{"id": 3001, "row": 0, "col": 0, "icon": "A.bmp"}, {"id": 3026, "row": 1, "col": 0}]}
			],
			"jobs": {
				"0": [{"name": "Attack", "cells": [{"id": 3001, "row": 0, "col": 0}, {"id": 3017, "row": 4, "col": 2}]}],
				"1": [{"name": "Attack", "cells": [{"id": 3001, "row": 0, "col": 0}, {"id": 3059, "row": 1, "col": 2}]}]
			},
			"god": {"name": "God", "cells": [{"id": 3077, "row": 0, "col": 1}]}
		}
	],
	"quests": [
		{
			"id": 6, "kind": "first_job", "title": "First Job Change", "min_level": 10, "class1": 0, "giver": 1108,
			"steps": [
				{"type": "talk", "npc": 1108, "text": "Go to Apvas"},
				{"type": "talk", "npc": 1104, "text": "Go to Vananta"},
				{"type": "kill", "monsters": [2001, 2959], "count": 2, "text": "Hunt Vasabhums (%d remaining)"},
				{"type": "talk", "npc": 1108, "text": "Back to Apvas"}
			]
		},
		{
			"id": 31, "kind": "second_job", "title": "2nd Job Change", "class1": 1, "giver": 1129,
			"tests": [32, 33, 34], "tests_needed": 2,
			"steps": [
				{"type": "talk", "npc": 1129, "text": "Go to Zangzu"},
				{"type": "tests", "text": "Pass the tests"},
				{"type": "talk", "npc": 1129, "text": "Return to Zangzu"}
			]
		},
		{
			"id": 32, "kind": "test", "title": "Test A", "giver": 1128,
			"steps": [{"type": "talk", "npc": 1128, "text": "a"}, {"type": "talk", "npc": 1112, "text": "b"}]
		},
		{
			"id": 33, "kind": "test", "title": "Test B", "giver": 1133,
			"steps": [{"type": "talk", "npc": 1133, "text": "c"}, {"type": "kill", "monsters": [2137], "count": 1, "text": "d"}]
		},
		{
			"id": 34, "kind": "test", "title": "Test C", "giver": 1132,
			"steps": [{"type": "talk", "npc": 1132, "text": "e"}, {"type": "talk", "npc": 1132, "text": "f"}]
		}
	]
})json";

// Both skills ask only for character level 1 and fit the Naga mask, so in the tree test the job is
// the one thing left that can refuse either of them.
const char* const TwoSkillDocument = R"json({
	"skills": {
		"3017": {"name": "BUUKAMPA", "tribes": 3, "passive": false, "target": 4, "levels": [{"req": 1}]},
		"3059": {"name": "UTA", "tribes": 3, "passive": true, "target": 1, "levels": [{"req": 1}]}
	}
})json";

// The first cell of the tab with that skill, or null.
const FVormekSkillTreeCell* FindCell(const FVormekSkillTreeTab& Tab, int32 SkillId)
{
	// The result points into the tab's own cell list, so it must not be used after the tab is
	// changed or destroyed. With duplicate ids the earliest cell wins.
	const auto Found = std::find_if(Tab.Cells.begin(), Tab.Cells.end(),
		[SkillId](const FVormekSkillTreeCell& Cell) { return Cell.SkillId == SkillId; });
	return Found == Tab.Cells.end() ? nullptr : &*Found;
}

// The tab at Index holds the skill and is named Name (letter case aside).
bool TabHolds(const std::vector<FVormekSkillTreeTab>* Tabs, size_t Index, const char* Name, int32 SkillId)
{
	// The size test has to come before the indexing, because a null list or a short one must give
	// a plain false instead of a read past the end.
	return Tabs && Tabs->size() > Index && Str::Equals((*Tabs)[Index].Name, Name) && FindCell((*Tabs)[Index], SkillId);
}

// The quest's first entry in the log stands at Step.
bool HasQuestAt(const FVormekQuestLog& Log, int32 QuestId, int32 Step)
{
	// Step -1 is how the log marks a finished quest. A quest that is not in the log gives false
	// for every step, -1 included, so this also tells "finished" from "not started".
	const auto Found = std::find_if(Log.Quests.begin(), Log.Quests.end(),
		[QuestId](const FVormekQuestProgress& Entry) { return Entry.Id == QuestId; });
	return Found != Log.Quests.end() && Found->Step == Step;
}

FVormekSkillJobCatalog ParseSampleJobs()
{
	FVormekSkillJobCatalog Jobs;
	// The parse result is not looked at here. If the sample stopped parsing, the tests that use it
	// would fail on their first lookups rather than in this helper.
	VormekSkillJobs::ParseSkillJobCatalog(Jobs, SampleJobDocument);
	return Jobs;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillPointsTest, "Vormek.Skills.Points", EditorAndClient)
bool FVormekSkillPointsTest::RunTest(const std::string&)
{
	struct FPointsCase
	{
		int32 Class1;
		int32 Level;
		int32 Expected;
		const char* What;
	};
	// The rows sit on both sides of each threshold. For the second job, 39 gives no bonus while 40
	// gives 40 + 2 and 45 gives 45 + 4; from level 120 the total stays at 135 whatever the job.
	const FPointsCase Cases[] = {
		{0, 1, 1, "one point per level without a job"},
		{1, 40, 40, "the 1st job adds nothing"},
		{2, 39, 39, "2nd job below 40: the level"},
		{2, 40, 42, "2nd job at 40: two more"},
		{2, 45, 49, "2nd job at 45: four more"},
		{2, 30, 30, "2nd job at 30: no bonus below 35"},
		{2, 130, 135, "from level 120 the total is 135"},
		{0, 120, 135, "the same without a job"},
	};
	for (const FPointsCase& Case : Cases)
	{
		TestEqual(Case.What, VormekSkillJobs::GetTotalSkillPoints(Case.Class1, Case.Level), Case.Expected);
	}
	const FVormekSkillBook Book;
	// An empty book has spent nothing, so the free points equal the total of 49. The clamp to 0
	// covers a book that holds more than the current level allows.
	TestEqual("free points use the job",
		std::max(VormekSkillJobs::GetTotalSkillPoints(2, 45) - Book.GetSpentPoints(), 0), 49);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillJobTreeTest, "Vormek.Skills.Tree", EditorAndClient)
bool FVormekSkillJobTreeTest::RunTest(const std::string&)
{
	const FVormekSkillJobCatalog Jobs = ParseSampleJobs();
	TestTrue("Naga has a tree", Jobs.HasClassForTribe(Naga));
	TestFalse("Deva has none in this sample", Jobs.HasClassForTribe(3));

	// Tribe 4 is the partner of tribe 0, so its starting job must carry pair 0 in Class2. The tree
	// lookup below passes tribe 0 with this job and relies on that.
	const FVormekJob NewKimnara = VormekSkillJobs::GetJobBaseId(4);
	TestEqual("a new Kimnara keeps its pair in Class2", int32(NewKimnara.Class2), 0);
	const std::vector<FVormekSkillTreeTab>* Tabs = Jobs.FindJobTreeTabs(Naga, NewKimnara);
	if (!TestNotNull("Prabarta sees the 1st job tree", Tabs))
	{
		return false;
	}
	// The sample's "first" tree has a single tab. The second one comes from the separate "god"
	// entry, which the lookup appends after the normal tabs.
	TestEqual("one tab and the god tab", int32(Tabs->size()), 2);
	TestEqual("the god tab is last", Tabs->size() > 1 ? (*Tabs)[1].Name : std::string(), "God");
	const FVormekSkillTreeCell* Grid = Tabs->empty() ? nullptr : FindCell(Tabs->front(), 3026);
	TestTrue("cell of the original grid", Grid && Grid->Row == 1 && Grid->Col == 0);
	const FVormekSkillTreeCell* Corner = Tabs->empty() ? nullptr : FindCell(Tabs->front(), 3001);
	TestEqual("icon of the original", Corner ? Corner->Icon : std::string(), "A.bmp");

	// A first job still reads the "first" tree. Only Class1 2 switches to the per-job trees, where
	// key "0" is Satya and "1" is Banar, so 3026 disappears and 3017 and 3059 split between them.
	TestTrue("1st job: same tree", Jobs.IsSkillOfJob(Naga, {1, 0}, 3026));
	TestFalse("Satya lost 3026", Jobs.IsSkillOfJob(Naga, {2, 0}, 3026));
	TestTrue("Satya has 3017", Jobs.IsSkillOfJob(Naga, {2, 0}, 3017));
	TestFalse("Banar has not 3017", Jobs.IsSkillOfJob(Naga, {2, 1}, 3017));
	TestTrue("Banar has 3059", Jobs.IsSkillOfJob(Naga, {2, 1}, 3059));
	TestTrue("god skills in every set", Jobs.IsSkillOfJob(Naga, {2, 1}, 3077));

	TestEqual("names", Jobs.GetJobName(NewKimnara), "Prabarta");
	TestEqual("1st job of the pair", Jobs.GetJobName({1, 0}), "Satvan");
	TestEqual("2nd job", Jobs.GetJobName({2, 1}), "Banar");
	TestTrue("Banar fits a Naga", VormekSkillJobs::IsJobOfTribe({2, 1}, Naga));
	// Second jobs are numbered across all pairs, two for each pair: 0 and 1 belong to pair 0, so
	// number 2 is already outside the Naga's choice.
	TestFalse("Druka does not", VormekSkillJobs::IsJobOfTribe({2, 2}, Naga));

	FVormekSkillCatalog Skills;
	VormekSkills::ParseSkillCatalog(Skills, TwoSkillDocument);
	FVormekSkillBook Book;
	std::string Message;
	// Tribe, level and points would all allow 3017 here, so the refusal can only come from the job
	// tree. The same call with job {2, 0} succeeds below on the same book.
	TestFalse("Banar cannot learn Satya's skill", Book.TryLearnSkill(Skills, Naga, 10, 3017, Message, {2, 1}, &Jobs));
	TestTrue("and says why", Str::Contains(Message, "job"));
	TestTrue("Satya can", Book.TryLearnSkill(Skills, Naga, 10, 3017, Message, {2, 0}, &Jobs));

	std::string Written;
	Book.WriteStateJson(Written, std::string());
	FVormekSkillBook Loaded;
	// The state was written by a Satya and is read as a Banar. Loading has to apply the job check
	// again, or a changed job would keep skills that it could not learn.
	Loaded.ReadStateJson(Written, Skills, Naga, 10, {2, 1}, &Jobs);
	TestEqual("a skill outside the job's tree is dropped on load", Loaded.GetSkillLevel(3017), 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillJobQuestTest, "Vormek.Skills.JobQuests", EditorAndClient)
bool FVormekSkillJobQuestTest::RunTest(const std::string&)
{
	const FVormekSkillJobCatalog Jobs = ParseSampleJobs();
	FVormekQuestLog Log;
	FVormekJob Job = VormekSkillJobs::GetJobBaseId(Naga);
	std::string Message;
	bool bJobChanged = false;
	// Both helpers capture the log, job, message and flag by reference. Every Choose call
	// therefore acts on the result of the calls before it, and a check on Message belongs directly
	// after its own call.
	const auto Offers = [&](int32 Level, int32 NpcId)
	{
		return int32(Jobs.GetNpcJobOptions(Log, Job, Naga, Level, NpcId).size());
	};
	const auto Choose = [&](int32 Level, int32 NpcId, int32 QuestId, int32 Choice)
	{
		return Jobs.ChooseNpcJobOption(Log, Job, Naga, Level, NpcId, QuestId, Choice, Message, bJobChanged);
	};

	TestEqual("level 9: Apvas has no job yet", Offers(9, 1108), 0);
	TestEqual("level 10: the 1st job quest", Offers(10, 1108), 1);
	TestFalse("not offered by another NPC", Choose(10, 1104, 6, -1));
	// Accepting at the giver also completes the opening talk step with that same NPC. That is why
	// the message already names Vananta, the target of step 1.
	TestTrue("accepted at Apvas", Choose(10, 1108, 6, -1));
	TestTrue("next: Vananta", Str::Contains(Message, "Vananta"));
	TestTrue("talk to Vananta", Choose(10, 1104, 6, -1));

	TestEqual("another monster counts nothing", int32(Jobs.AdvanceKillSteps(Log, 9999).size()), 0);
	// The kill step wants 2 kills and accepts either id, with one shared counter: 2959 leaves 1
	// remaining, and 2001 then finishes the step.
	const std::vector<std::string> Lines = Jobs.AdvanceKillSteps(Log, 2959);
	TestTrue("one left", Lines.size() == 1 && Str::Contains(Lines.front(), "1 remaining"));
	Jobs.AdvanceKillSteps(Log, 2001);

	TestEqual("hunt done: Apvas closes it", Offers(10, 1108), 1);
	// This last talk both closes the quest and raises the job from {0, 0} to {1, 0}. The second
	// job quest asks for Class1 1, so nothing below works without it.
	TestTrue("back at Apvas", Choose(10, 1108, 6, -1));
	TestTrue("the job changed", bJobChanged);
	TestEqual("now Satvan (1st job, pair 0)", Job, FVormekJob{1, 0});
	TestTrue("the quest is done", HasQuestAt(Log, 6, -1));

	TestEqual("not offered again", Offers(50, 1108), 0);
	// Tests stay hidden until quest 31 is in the log, even though the level is high enough and the
	// NPC is the right giver.
	TestEqual("no test before Zangzu", Offers(50, 1128), 0);
	TestTrue("Zangzu gives it", Choose(50, 1129, 31, -1));
	TestEqual("Zangzu waits for the tests", Offers(50, 1129), 0);
	Choose(50, 1128, 32, -1);
	Choose(50, 1112, 32, -1);
	TestTrue("test A done", HasQuestAt(Log, 32, -1));
	TestEqual("one test is not enough", Offers(50, 1129), 0);
	// Test C has the same NPC in both of its steps, so the first call accepts it and the second
	// finishes it. With test A that makes the 2 passes the quest needs, and test B is never
	// started.
	Choose(50, 1132, 34, -1);
	Choose(50, 1132, 34, -1);
	TestEqual("two jobs to pick", Offers(50, 1129), 2);
	const std::vector<FVormekNpcJobOption> Picks = Jobs.GetNpcJobOptions(Log, Job, Naga, 50, 1129);
	TestTrue("Satya and Banar",
		Picks.size() == 2 && Picks[0].Choice == 0 && Picks[1].Choice == 1 && Str::Contains(Picks[1].Text, "Banar"));

	// Choice 2 is Druka in the list of second jobs, which belongs to the next pair. The refusal
	// must leave the quest open, since the valid choice follows on the same log.
	TestFalse("a job of another pair is refused", Choose(50, 1129, 31, 2));
	TestTrue("Banar taken", Choose(50, 1129, 31, 1));
	TestTrue("job changed", bJobChanged);
	TestEqual("Class1 2, Class2 1", Job, FVormekJob{2, 1});
	TestTrue("says the job", Str::Contains(Message, "Banar"));
	TestEqual("the last test is no longer offered", Offers(50, 1133), 0);

	std::string Written;
	// The writer adds its state to the JSON it is given, so stats kept in the same text by other
	// systems must come through unchanged.
	Log.WriteStateJson(Written, R"({"m":3})", Job);
	TestTrue("other stats stay", Str::Contains(Written, "\"m\":3"));
	FVormekQuestLog Loaded;
	FVormekJob LoadedJob;
	Loaded.ReadStateJson(Written, Naga, LoadedJob);
	TestEqual("the job comes back", LoadedJob, FVormekJob{2, 1});
	TestTrue("quests come back", HasQuestAt(Loaded, 31, -1) && HasQuestAt(Loaded, 6, -1));
	// LoadedJob still holds {2, 1} from the read above. Loading for tribe 1 must overwrite it with
	// that tribe's base job, and an empty text must do the same for tribe 3.
	Loaded.ReadStateJson(Written, 1, LoadedJob);
	TestEqual("a job of another pair goes back to Prabarta", LoadedJob, VormekSkillJobs::GetJobBaseId(1));
	Loaded.ReadStateJson(std::string(), 3, LoadedJob);
	TestEqual("no stats: Prabarta of the Deva pair", LoadedJob, FVormekJob{0, 3});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillJobDataTest, "Vormek.Skills.JobData", EditorAndClient)
bool FVormekSkillJobDataTest::RunTest(const std::string&)
{
	using VormekSkillJobs::GetJobBaseId;
	std::string Text;
	FVormekSkillJobCatalog Jobs;
	// The parse runs only if the file could be loaded, and the test stops when either fails, since
	// every later check needs the catalog.
	const bool bRead =
		FFileHelper::LoadFileToString(Text, FPaths::Combine(FPaths::ProjectContentDir(), "Rules/SkillJobs.json")) &&
		VormekSkillJobs::ParseSkillJobCatalog(Jobs, Text);
	if (!TestTrue("SkillJobs.json is read", bRead))
	{
		return false;
	}
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		TestTrue(Printf("tribe %d has a tree", Tribe), Jobs.HasClassForTribe(Tribe));
	}

	const std::vector<FVormekSkillTreeTab>* Satvan = Jobs.FindJobTreeTabs(0, GetJobBaseId(0));
	// The size check guards the body: front() is reached only when the list exists and has its
	// four tabs.
	if (TestNotNull("Satvan", Satvan) && TestEqual("Attack, Defense, Support, God", int32(Satvan->size()), 4))
	{
		TestEqual("first tab", Satvan->front().Name, "Attack");
		const FVormekSkillTreeCell* Corner = FindCell(Satvan->front(), 3001);
		TestTrue("BALUKA in the corner", Corner && Corner->Row == 0 && Corner->Col == 0);
	}
	const std::vector<FVormekSkillTreeTab>* Dvanta = Jobs.FindJobTreeTabs(1, GetJobBaseId(1));
	TestTrue("Dvanta splits by weapon: Blade", TabHolds(Dvanta, 0, "Blade", 3124));
	TestTrue("and Archery", TabHolds(Dvanta, 1, "Archery", 3128));
	const std::vector<FVormekSkillTreeTab>* Nirvana = Jobs.FindJobTreeTabs(2, GetJobBaseId(2));
	TestEqual("Nirvana: two tabs and God", Nirvana ? int32(Nirvana->size()) : 0, 3);

	// 3042 and 3024 are tested in opposite directions on the two second jobs, so swapped trees
	// would fail here.
	TestFalse("Satya without 3042", Jobs.IsSkillOfJob(0, {2, 0}, 3042));
	TestTrue("Banar with 3042", Jobs.IsSkillOfJob(0, {2, 1}, 3042));
	TestFalse("Banar without 3024", Jobs.IsSkillOfJob(0, {2, 1}, 3024));
	TestTrue("Satya with 3024", Jobs.IsSkillOfJob(0, {2, 0}, 3024));
	TestEqual("job names", Jobs.GetJobName({2, 7}), "Samabat");

	const FVormekJobQuestDef* FirstJob = Jobs.FindJobQuest(6);
	TestTrue("1st job quest from level 10 at Apvas", FirstJob && FirstJob->MinLevel == 10 && FirstJob->Giver == 1108);
	const FVormekJobQuestDef* SecondJob = Jobs.FindJobQuest(31);
	TestTrue("2nd job at Zangzu, 3 of 4 tests",
		SecondJob && SecondJob->Giver == 1129 && SecondJob->Tests.size() == 4 && SecondJob->TestsNeeded == 3);

	FVormekQuestLog Log;
	// The entry goes straight into the log at step 1, past the accepting NPC. The two wrong ids
	// must leave it untouched, because a single kill of 2957 is then expected to move it to step
	// 2.
	Log.Quests.push_back({35, 1, 0});
	TestEqual("Kabu is not the coliseum quest target", int32(Jobs.AdvanceKillSteps(Log, 2102).size()), 0);
	TestEqual("the other Libertine id does not count", int32(Jobs.AdvanceKillSteps(Log, 2626).size()), 0);
	TestEqual("one correct Libertine counts", int32(Jobs.AdvanceKillSteps(Log, 2957).size()), 1);
	TestEqual("Justice advances to the NPC return step", Log.Quests.front().Step, 2);
	return true;
}
