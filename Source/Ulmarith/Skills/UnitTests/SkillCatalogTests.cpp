/*
 * Checks how a JSON document becomes a skill catalog: what refuses it, which values fall back to
 * defaults, and what is derived on the way. Parsing is all or nothing, so a refused document
 * leaves the loaded table alone and an accepted one replaces it. Within an accepted document
 * single bad values or rows are dropped, and numbers too large for their field are reported
 * through an optional list of notes.
 */
#include "Skills/VormekSkills.h"

#include <gtest/gtest.h>

namespace
{
// A small catalog that every refusal below must leave exactly as it was.
const char* const LoadedDocument = R"({"skills":{"3001":{"name":"A","levels":[{"req":1}]}}})";

// Uses EXPECT because the fatal ASSERT macros of gtest need a function that returns void; after a
// failed parse the caller still gets a catalog to inspect.
FVormekSkillCatalog ParseOrFail(const std::string& Json)
{
	FVormekSkillCatalog Catalog;
	EXPECT_TRUE(VormekSkills::ParseSkillCatalog(Catalog, Json)) << Json;
	return Catalog;
}
} // namespace

TEST(SkillCatalog, AcceptsOrRefusesWholeDocuments)
{
	struct FCase
	{
		const char* Json;
		bool bAccepted;
	};
	// In the case with skills 1 and 2 the first is fine, yet the empty levels of the second refuse
	// both. When effect_functions is given it needs one number per effect row, so without effects
	// an empty list passes and [0] does not.
	const FCase Cases[] = {
		{"{", false},
		{"[]", false},
		{R"({"other":{}})", false},
		{R"({"skills":[]})", false},
		{R"({"skills":{}})", true},
		{R"({"skills":{"1":5}})", false},
		{R"({"skills":{"1":{"name":"no levels"}}})", false},
		{R"({"skills":{"1":{"levels":[]}}})", false},
		{R"({"skills":{"1":{"levels":[{}]},"2":{"levels":[]}}})", false},
		{R"({"skills":{"1":{"levels":[7]}}})", false},
		{R"({"skills":{"1":{"levels":[{"effects":[[1,2,3],[4,5,6]],"effect_functions":[0]}]}}})", false},
		{R"({"skills":{"1":{"levels":[{"effects":[[1,2,3]],"effect_functions":["1"]}]}}})", false},
		{R"({"skills":{"1":{"levels":[{"effect_functions":[]}]}}})", true},
		{R"({"skills":{"1":{"levels":[{"effect_functions":[0]}]}}})", false},
		// Single values of the wrong type keep their defaults.
		{R"({"skills":{"1":{"name":7,"target":"x","needs":"3001","levels":[{"req":"x","effects":5}]}}})", true},
	};
	for (const FCase& Case : Cases)
	{
		// Loaded anew for each case, since an accepted document leaves no 3001 behind for the next
		// comparison.
		FVormekSkillCatalog Catalog = ParseOrFail(LoadedDocument);
		const FVormekSkillCatalog Before = Catalog;
		EXPECT_EQ(VormekSkills::ParseSkillCatalog(Catalog, Case.Json), Case.bAccepted) << Case.Json;
		if (!Case.bAccepted)
		{
			EXPECT_EQ(Catalog, Before) << "a refusal must keep the loaded table: " << Case.Json;
		}
		else
		{
			EXPECT_EQ(Catalog.FindSkill(3001), nullptr) << "an accepted document replaces the table: " << Case.Json;
		}
	}
}

TEST(SkillCatalog, ReadsSkillsLevelsAndRows)
{
	const FVormekSkillCatalog Catalog = ParseOrFail(R"({"skills":{
		"3007":{"name":"BALUKA","icon":"i7","tribes":17,"target":4,"weapon":64,"req_class":0,"passive":false,
			"needs":[3001,2.9],"needs2":[3002],
			"levels":[
				{"req":3,"tp":8,"hp":1,"cd":1500,"range":13,"area":4,"ready":100,"casting":200,"apply":300,
				 "effects":[[4100,10],[1,5,9],[4100,10,20,1000,5],[2010,30,0,-500],[7,1,2,3000.9]],
				 "effect_functions":[99,1,98,0,3]},
				{"effects":[[4100,265,265]]}]},
		"0012":{"levels":[{}]},
		"abc":{"levels":[{}]},
		" -5x":{"levels":[{}]}}})");

	const FVormekSkillDef* Skill = Catalog.FindSkill(3007);
	ASSERT_NE(Skill, nullptr);
	EXPECT_EQ(Skill->Name, "BALUKA");
	EXPECT_EQ(Skill->Icon, "i7");
	EXPECT_EQ(Skill->Tribes, 17);
	EXPECT_EQ(Skill->Target, 4);
	EXPECT_EQ(Skill->Weapon, 64);
	// Fractions are cut, so 2.9 reads as 2, while a "needs2" with a single number is dropped whole
	// and leaves 0 and 0.
	EXPECT_EQ(Skill->NeedsSkillId, 3001);
	EXPECT_EQ(Skill->NeedsLevel, 2);
	EXPECT_EQ(Skill->Needs2SkillId, 0);
	EXPECT_EQ(Skill->Needs2Level, 0);
	ASSERT_EQ(Skill->Levels.size(), 2u);

	const FVormekSkillLevelDef& First = Skill->Levels[0];
	EXPECT_EQ(First.Req, 3);
	EXPECT_EQ(First.Tp, 8);
	EXPECT_EQ(First.Hp, 1);
	EXPECT_EQ(First.Cd, 1500);
	EXPECT_EQ(First.Range, 13);
	EXPECT_EQ(First.Area, 4);
	EXPECT_EQ(First.Ready, 100);
	EXPECT_EQ(First.Casting, 200);
	EXPECT_EQ(First.Apply, 300);
	// The two- and five-number rows go with their functions; the others keep their own.
	const std::vector<FVormekEffectRow> Rows = {{1, 5, 9}, {2010, 30, 0}, {7, 1, 2}};
	EXPECT_EQ(First.Effects, Rows);
	// The row without a fourth number gets 0, -500 is raised to 0 and 3000.9 is cut to 3000.
	EXPECT_EQ(First.DurationsMs, (std::vector<int32>{0, 0, 3000}));
	// Functions 99 and 98 belong to the dropped rows; if the two lists did not shrink together,
	// effect 1 would be paired with 99.
	EXPECT_EQ(First.Functions, (std::vector<int32>{1, 0, 3}));

	const FVormekSkillLevelDef& Second = Skill->Levels[1];
	// The second level gives no req, range or functions, so these are the defaults.
	EXPECT_EQ(Second.Req, 1);
	EXPECT_EQ(Second.Range, -1);
	EXPECT_EQ(Second.Functions, (std::vector<int32>{0}));

	// Keys are read by their leading number: "0012" is 12, "abc" is 0 and " -5x" is -5.
	EXPECT_NE(Catalog.FindSkill(12), nullptr);
	EXPECT_NE(Catalog.FindSkill(0), nullptr);
	EXPECT_NE(Catalog.FindSkill(-5), nullptr);
	EXPECT_EQ(Catalog.Skills.size(), 4u);
}

// Numbers too large for their fields are named, not read as 0 without a word; the rest loads.
TEST(SkillCatalog, NumbersOutOfRangeAreNoted)
{
	FVormekSkillCatalog Catalog;
	std::vector<std::string> Notes;
	ASSERT_TRUE(VormekSkills::ParseSkillCatalog(Catalog,
		R"({"skills":{"7":{"target":1e12,"needs":[3,5e10],"levels":[{"req":-3e9,"tp":4,"effects":[[1,2,3e10]]}]}}})",
		&Notes));
	// These values do not fit an int32; -3e9, for one, is below -2147483648. The field keeps its
	// default, so Req stays 1 while the tp beside it is read.
	EXPECT_EQ(Notes,
		(std::vector<std::string>{
			R"(skill 7: "target" is 1e+12, outside the whole numbers it may hold)",
			R"(skill 7: "needs" is 5e+10, outside the whole numbers it may hold)",
			R"(skill 7: "req" is -3e+09, outside the whole numbers it may hold)",
			R"(skill 7: "effects" is 3e+10, outside the whole numbers it may hold)",
		}));
	const FVormekSkillDef* Skill = Catalog.FindSkill(7);
	ASSERT_TRUE(Skill);
	EXPECT_EQ(Skill->Levels[0].Tp, 4);
	EXPECT_EQ(Skill->Levels[0].Req, 1);
	Notes.clear();
	ASSERT_TRUE(VormekSkills::ParseSkillCatalog(Catalog, LoadedDocument, &Notes));
	EXPECT_TRUE(Notes.empty());
}

TEST(SkillCatalog, LaterKeyWithTheSameIdReplacesTheSkill)
{
	// Both keys read as 12, and document order decides. Sorted as text, "012" would come before
	// "12" and the name "first" would win.
	const FVormekSkillCatalog Catalog =
		ParseOrFail(R"({"skills":{"12":{"name":"first","levels":[{}]},"012":{"name":"second","levels":[{}]}}})");
	ASSERT_NE(Catalog.FindSkill(12), nullptr);
	EXPECT_EQ(Catalog.FindSkill(12)->Name, "second");
}

TEST(SkillCatalog, DerivesTheBaranaWindow)
{
	struct FCase
	{
		const char* Skill;
		bool bBarana;
	};
	// The flag needs target 1 or 2 and a 2241, 384 row with a duration on the first level; the
	// row's place within that level does not matter.
	const FCase Cases[] = {
		{R"({"target":2,"levels":[{"effects":[[2241,384,0,5000]]}]})", true},
		{R"({"target":1,"levels":[{"effects":[[1,1,1],[2241,384,0,1]]}]})", true},
		{R"({"target":2,"levels":[{"effects":[[2241,384,0]]}]})", false},
		{R"({"target":4,"levels":[{"effects":[[2241,384,0,5000]]}]})", false},
		{R"({"target":2,"levels":[{},{"effects":[[2241,384,0,5000]]}]})", false},
	};
	for (const FCase& Case : Cases)
	{
		const FVormekSkillCatalog Catalog = ParseOrFail(std::string(R"({"skills":{"1":)") + Case.Skill + "}}");
		ASSERT_NE(Catalog.FindSkill(1), nullptr) << Case.Skill;
		EXPECT_EQ(Catalog.FindSkill(1)->bBarana, Case.bBarana) << Case.Skill;
	}
}
