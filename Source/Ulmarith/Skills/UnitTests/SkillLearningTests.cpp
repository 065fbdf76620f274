/*
 * Tests the rules between a player and a skill: whether it can be learned, what a learned passive
 * adds, whether it can be used now, and how the skill book is loaded and saved. Learning and use
 * checks stop at the first broken rule and give a message for the player, so the tables fix the
 * order of the rules as well as their limits. Small catalogs built in code keep the results
 * independent of game data. The last test covers the health and speed arithmetic used in combat.
 */
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Skills/UnitTests/SkillTestLevels.h"
#include "Skills/VormekSkillCasting.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Naga skills: 10 a passive with two levels, 20 needing 10 at level 2 and 11 at level 1, 21 a god
// skill, 22 needing a skill the catalog lacks, 30 of the Kimnara only; 40 a Deva attack.
FVormekSkillCatalog MakeCatalog()
{
	FVormekSkillCatalog Catalog;
	// Returns a pointer into Catalog.Skills, which the callers below use before the next Add. Each
	// Req makes one level, so {1, 12} gives two.
	const auto Add = [&Catalog](int32 Id, const char* Name, int32 Tribes, std::initializer_list<int32> Reqs)
	{
		FVormekSkillDef& Skill = Catalog.Skills[Id];
		Skill.Name = Name;
		Skill.Tribes = Tribes;
		Skill.Target = 4;
		for (const int32 Req : Reqs)
		{
			Skill.Levels.push_back(MakeLevel({{1, 10, 20}}));
			Skill.Levels.back().Req = Req;
		}
		return &Skill;
	};
	Add(10, "BALUKA", 3, {1, 12})->bPassive = true;
	Add(11, "", 3, {1});
	FVormekSkillDef* Needy = Add(20, "C", 3, {1});
	Needy->NeedsSkillId = 10;
	Needy->NeedsLevel = 2;
	Needy->Needs2SkillId = 11;
	Needy->Needs2Level = 1;
	Add(21, "GOD", 3, {99})->ReqClass = 1;
	FVormekSkillDef* Orphan = Add(22, "D", 3, {1});
	Orphan->NeedsSkillId = 999;
	Orphan->NeedsLevel = 1;
	Add(30, "K", 2, {1});
	Add(40, "DEVA", 64, {1});
	return Catalog;
}
} // namespace

TEST(SkillLearning, RefusalsInTheirOrder)
{
	const FVormekSkillCatalog Catalog = MakeCatalog();
	FVormekSkillJobCatalog Jobs;
	// Job tree "1" lists skill 10 alone, which makes 11 another job's skill for {2, 1}. Pair 3 has
	// no class here, so the job rule is dropped for tribe 3.
	ASSERT_TRUE(VormekSkillJobs::ParseSkillJobCatalog(Jobs,
		R"({"classes": [{"pair": 0, "first": [{"cells": [{"id": 10}, {"id": 11}, {"id": 20}, {"id": 21}, {"id": 22}]}],
			"jobs": {"1": [{"cells": [{"id": 10}]}]}}]})"));
	const FVormekSkillBook Learned10At1{{{10, 1}}};
	const FVormekSkillBook Learned10At2{{{10, 2}}};
	// Levels are what cost points: 2 + 1 + 7 = 10, with skill 50 counted although the catalog
	// lacks it. At Class1 0, level 10 gives 10 points and leaves none, while level 11 leaves one.
	const FVormekSkillBook TenPointsSpent{{{10, 2}, {11, 1}, {50, 7}}};
	struct FCase
	{
		const char* Name;
		const FVormekSkillBook& Book;
		int32 Tribe;
		int32 Level;
		int32 SkillId;
		FVormekJob Job;
		const FVormekSkillJobCatalog* JobCatalog;
		const char* Expected;
	};
	const FVormekSkillBook Empty;
	// Skill 21 also asks for level 99, so its case at level 1 shows that the god rule answers
	// before the level rule.
	const FCase Cases[] = {
		{"unknown skill", Empty, 0, 50, 77, {}, nullptr, "Sua tribo nao aprende essa skill"},
		{"another tribe", Empty, 0, 50, 30, {}, nullptr, "Sua tribo nao aprende essa skill"},
		{"no tribe", Empty, 8, 50, 10, {}, nullptr, "Sua tribo nao aprende essa skill"},
		{"a god skill before every later rule", Empty, 0, 1, 21, {}, nullptr,
			"Skill de deus: pede Trimurti e pontos de deus (ainda nao no jogo)"},
		{"another job's skill", Empty, 0, 50, 11, {2, 1}, &Jobs, "Essa skill e de outro job"},
		{"no class for the pair drops the job rule", Empty, 3, 50, 40, {2, 7}, &Jobs, ""},
		{"the last level", Learned10At2, 0, 50, 10, {}, nullptr, "Essa skill ja esta no nivel maximo"},
		{"the next level's requirement", Learned10At1, 4, 11, 10, {}, nullptr, "Precisa do nivel 12"},
		{"the first prerequisite", Learned10At1, 0, 50, 20, {}, nullptr, "Precisa de BALUKA nivel 2"},
		{"the second prerequisite, without a name", Learned10At2, 0, 50, 20, {}, nullptr, "Precisa de  nivel 1"},
		{"a prerequisite the catalog lacks", Empty, 0, 50, 22, {}, nullptr, "Precisa de outra skill nivel 1"},
		{"no free point", TenPointsSpent, 3, 10, 40, {}, nullptr, "Sem pontos de skill"},
		{"the points follow the level", TenPointsSpent, 3, 11, 40, {}, nullptr, ""},
	};
	for (const FCase& Case : Cases)
	{
		std::string Message = "stale";
		const bool bLearnable = VormekSkills::CheckSkillLearnable(
			Case.Book, Catalog, Case.Tribe, Case.Level, Case.SkillId, Message, Case.Job, Case.JobCatalog);
		EXPECT_EQ(bLearnable, std::string(Case.Expected).empty()) << Case.Name;
		EXPECT_EQ(Message, Case.Expected) << Case.Name;
	}

	// A refusal leaves the book as it was.
	FVormekSkillBook Book = Learned10At2;
	std::string Message;
	EXPECT_FALSE(Book.TryLearnSkill(Catalog, 0, 50, 10, Message, {}, nullptr));
	EXPECT_EQ(Book, Learned10At2);
}

TEST(SkillLearning, PassiveSumsCountInstantRowsOfTheLearnedLevel)
{
	FVormekSkillCatalog Catalog;
	FVormekSkillDef Passive = MakeSkill(1, {{4400, 7}}, true);
	Passive.Levels.push_back(MakeLevel({{4400, 50}, {4400, 9, 0, 0, 2}, {4400, 30, 0, 5000}}));
	Catalog.Skills[1] = Passive;
	Catalog.Skills[2] = MakeSkill(4, {{4400, 100}});
	// Skill 2 is not passive and skill 3 is not in the catalog, so neither may add to the sums.
	const FVormekSkillBook Book{{{1, 2}, {2, 1}, {3, 1}}};
	// The learned level 2 stands in for level 1, so the 7 is not added, and the timed row of 30 is
	// left out: 50 + 9 = 59. A function of -1 takes both remaining rows; 2 or 0 picks the matching
	// one.
	EXPECT_EQ(Book.SumPassiveEffect(Catalog, 4400, -1), 59);
	EXPECT_EQ(Book.SumPassiveEffect(Catalog, 4400, 2), 9);
	EXPECT_EQ(Book.SumPassiveEffect(Catalog, 4400, 0), 50);
	// Level 3 is beyond the two levels of the skill and adds nothing.
	EXPECT_EQ((FVormekSkillBook{{{1, 3}}}).SumPassiveEffect(Catalog, 4400, -1), 0);
}

TEST(SkillLearning, SkillBookState)
{
	const FVormekSkillCatalog Catalog = MakeCatalog();
	FVormekSkillJobCatalog Jobs;
	ASSERT_TRUE(VormekSkillJobs::ParseSkillJobCatalog(
		Jobs, R"({"classes": [{"pair": 0, "first": [{"cells": [{"id": 10}, {"id": 21}]}], "jobs": {}}]})"));

	FVormekSkillBook Book{{{99, 5}}};
	// Loading applies the tribe and god rules but not every learning rule: skill 20 stays without
	// its prerequisites, and the next read keeps skill 10 at level 2 for a level 10 character
	// although that level asks for 12. The entry 99 held before is replaced.
	Book.ReadStateJson(
		R"({"k": {"10": 1.9, "21": 1, "11": 0, "0020": 1, "40": 1, "22": "x"}})", Catalog, 0, 10, {}, nullptr);
	EXPECT_EQ(Book.Learned, (std::vector<FVormekLearnedSkill>{{10, 1}, {20, 1}}));
	// With a job catalog the tree decides too, and it does not list 20.
	Book.ReadStateJson(R"({"k": {"10": 2, "20": 1}})", Catalog, 0, 10, {}, &Jobs);
	EXPECT_EQ(Book.Learned, (std::vector<FVormekLearnedSkill>{{10, 2}}));
	Book.ReadStateJson(R"({"k": [1]})", Catalog, 0, 10, {}, nullptr);
	EXPECT_TRUE(Book.Learned.empty());

	std::string Written;
	const FVormekSkillBook Saved{{{10, 2}, {20, 1}}};
	// The gold value is above 2^53, so passing it through a double could change it; "k" is
	// replaced in its place.
	Saved.WriteStateJson(Written, R"({"k": {"1": 1}, "gold": 12345678901234567})");
	EXPECT_EQ(Written, R"({"k":{"10":2,"20":1},"gold":12345678901234567})");
	Saved.WriteStateJson(Written, "x");
	EXPECT_EQ(Written, R"({"k":{"10":2,"20":1}})");
}

TEST(SkillCasting, UseChecksInTheirOrder)
{
	FVormekSkillCatalog Catalog;
	FVormekSkillDef Attack = MakeSkill(4, {{1, 10, 20}});
	Attack.Levels.front().Tp = 10;
	Attack.Levels.front().Hp = 50;
	Attack.Levels.push_back(MakeLevel({{1, 10, 20}}));
	Catalog.Skills[1] = Attack;
	Catalog.Skills[2] = MakeSkill(4, {{3075, 0}});
	Catalog.Skills[3] = MakeSkill(1, {{4100, 5, 5}}, true);
	const FVormekSkillBook Book{{{1, 1}, {2, 1}, {3, 1}, {4, 1}}};
	const FVormekSkillBook SecondLevel{{{1, 2}}};
	const FVormekSkillBook TooHigh{{{1, 3}}};

	struct FCase
	{
		const char* Name;
		const FVormekSkillBook& Book;
		int32 SkillId;
		int32 Tp;
		double Now;
		int32 Reduction;
		int32 Health;
		const char* Expected;
	};
	// A 90 percent reduction takes the cost of 10 TP to 1, and 200 counts as 90, so 0 TP is still
	// short. Health -1 skips the HP check. The cost of 50 HP must leave at least 1, hence 50 is
	// refused and 51 is enough.
	const FCase Cases[] = {
		{"not in the catalog", Book, 4, 100, 10.0, 0, -1, "Skill nao aprendida"},
		{"above the skill's levels", TooHigh, 1, 100, 10.0, 0, -1, "Skill nao aprendida"},
		{"an effect the game does not act on", Book, 2, 100, 10.0, 0, -1, "Essa skill ainda nao funciona"},
		{"a passive", Book, 3, 100, 10.0, 0, -1, "Essa skill e passiva"},
		{"before the cooldown ends", Book, 1, 100, 4.99, 0, -1, "Aguarde para usar de novo"},
		{"exactly when ready", Book, 1, 100, 5.0, 0, -1, ""},
		{"one TP short", Book, 1, 9, 10.0, 0, -1, "TP insuficiente"},
		{"90 % off leaves 1 TP", Book, 1, 1, 10.0, 90, -1, ""},
		{"the reduction stops at 90 %", Book, 1, 0, 10.0, 200, -1, "TP insuficiente"},
		{"a negative reduction counts as none", Book, 1, 9, 10.0, -50, -1, "TP insuficiente"},
		{"the cost may not take the last HP", Book, 1, 100, 10.0, 0, 50, "HP insuficiente"},
		{"one HP more is enough", Book, 1, 100, 10.0, 0, 51, ""},
		{"a level without a cost", SecondLevel, 1, 0, 10.0, 0, 1, ""},
	};
	for (const FCase& Case : Cases)
	{
		// Starts at a real level so that a refusal has to reset it to null.
		const FVormekSkillLevelDef* Level = &Catalog.Skills[1].Levels.back();
		std::string Message = "stale";
		const bool bUsable = VormekSkills::CheckSkillUse(
			Catalog, Case.Book, Case.SkillId, Case.Tp, Case.Now, 5.0, Level, Message, Case.Reduction, Case.Health);
		const bool bExpected = std::string(Case.Expected).empty();
		EXPECT_EQ(bUsable, bExpected) << Case.Name;
		EXPECT_EQ(Message, Case.Expected) << Case.Name;
		// On success Level points into the catalog itself, so it is valid no longer than that
		// entry. The index is worked out just for accepted cases; the book with level 3 would
		// reach past the two levels.
		EXPECT_EQ(Level, bExpected ? &Catalog.FindSkill(1)->Levels[size_t(Case.Book.GetSkillLevel(1)) - 1] : nullptr)
			<< Case.Name;
	}
}

TEST(SkillCasting, VitalsAndSpeed)
{
	int32 Health = 10;
	EXPECT_FALSE(VormekCombat::ApplyDamage(Health, 9));
	EXPECT_EQ(Health, 1);
	// The return value reports the hit that takes the pool to 0, not the state of being at 0.
	EXPECT_TRUE(VormekCombat::ApplyDamage(Health, 1));
	EXPECT_EQ(Health, 0);
	EXPECT_FALSE(VormekCombat::ApplyDamage(Health, 5)) << "a dead pool does not die again";
	Health = 3;
	EXPECT_FALSE(VormekCombat::ApplyDamage(Health, 0));
	EXPECT_FALSE(VormekCombat::ApplyDamage(Health, -4));
	EXPECT_EQ(Health, 3);

	FVormekVitals Pool;
	SetFullVitals(Pool, -20);
	EXPECT_EQ(Pool, (FVormekVitals{1, 1}));
	SetFullVitals(Pool, 2147483647);
	// 2147483600 + 1000 does not fit an int32, so healing has to stop at the maximum without
	// overflowing.
	Pool.Health = 2147483600;
	HealVitals(Pool, 1000);
	EXPECT_EQ(Pool.Health, 2147483647);
	HealVitals(Pool, -5);
	EXPECT_EQ(Pool.Health, 2147483647);

	// The second argument selects the scale: 5 adds 1.0 with 1, while 2 adds 0.5 with 128. A
	// negative amount leaves the speed at 1.0 instead of slowing it.
	EXPECT_FLOAT_EQ(VormekCombat::GetSpeedBuffFactor(5, 1), 2.0f);
	EXPECT_FLOAT_EQ(VormekCombat::GetSpeedBuffFactor(2, 128), 1.5f);
	EXPECT_FLOAT_EQ(VormekCombat::GetSpeedBuffFactor(-3, 64), 1.0f);
}
