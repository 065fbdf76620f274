/*
 * Tests the skill defense table from its JSON text to the damage that gets through. Small builders
 * assemble documents from a schema version, a list of level-gap entries and a list of monsters, so
 * a case can spoil one part and keep the rest valid. A parsed table then answers two lookups:
 * whether a monster is immune to a status code, and what armor it has at a given pair of levels.
 * The resulting armor and immunity feed the mitigation formula, which is tested apart from the
 * table.
 */
#include "Combat/VormekSkillDefense.h"

#include "Core/Format.h"

#include <gtest/gtest.h>

namespace
{
// A level-gap table whose entry k is k * 10 - 200 percent, so a test can tell entries apart.
std::string GapEntries(int32 Count)
{
	std::string Text;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Text += Printf("%s%d", Index ? "," : "", Index * 10 - 200);
	}
	return Text;
}

std::string Document(const std::string& Schema, const std::string& Gaps, const std::string& Monsters)
{
	return "{\"schema_version\":" + Schema + ",\"pc_to_monster\":[" + Gaps + "],\"monsters\":{" + Monsters + "}}";
}

const std::string Gaps = GapEntries(201);
const std::string Monster = R"("12":{"armor":100,"immunity":0})";

// A failed parse is reported without stopping the test, and the caller goes on with whatever the
// table then holds.
FVormekSkillDefenseTable ParseOrFail(const std::string& Json)
{
	FVormekSkillDefenseTable Table;
	EXPECT_TRUE(VormekSkillDefense::ParseSkillDefenseTable(Table, Json)) << Json;
	return Table;
}
} // namespace

TEST(SkillDefense, AcceptsOnlyStrictDocuments)
{
	// Holds 200 entries and a trailing comma, so a case appends the last entry itself and tests
	// that one value within a list of valid length.
	const std::string GapsWith = GapEntries(200) + ",";
	struct FCase
	{
		std::string Json;
		bool bAccepted;
	};
	// Accepted gap entries are whole numbers from -10000 to 10000, and exactly 201 of them.
	// Monster ids must be positive and in plain decimal form, so "007" and "+7" fail. Armor runs
	// from 1 to 32767, and immunity must fit an unsigned 32-bit number. One bad monster refuses
	// the whole document.
	const FCase Cases[] = {
		{Document("1", Gaps, Monster), true},
		{"{", false},
		{"[]", false},
		{Document("2", Gaps, Monster), false},
		{Document("1.5", Gaps, Monster), false},
		{Document("\"1\"", Gaps, Monster), false},
		{R"({"pc_to_monster":[)" + Gaps + R"(],"monsters":{)" + Monster + "}}", false},
		{Document("1", GapEntries(200), Monster), false},
		{Document("1", GapEntries(202), Monster), false},
		{Document("1", "", Monster), false},
		{Document("1", GapsWith + "10001", Monster), false},
		{Document("1", GapsWith + "3.5", Monster), false},
		{Document("1", GapsWith + "\"5\"", Monster), false},
		{Document("1", GapsWith + "-10000", Monster), true},
		{Document("1", GapsWith + "10000", Monster), true},
		{Document("1", Gaps, ""), false},
		{Document("1", Gaps, R"("0":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("-3":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("007":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("+7":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("7 ":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("12a":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("99999999999":{"armor":1,"immunity":0})"), false},
		{Document("1", Gaps, R"("12":5)"), false},
		{Document("1", Gaps, R"("12":{"armor":0,"immunity":0})"), false},
		{Document("1", Gaps, R"("12":{"armor":32768,"immunity":0})"), false},
		{Document("1", Gaps, R"("12":{"armor":32767,"immunity":4294967295})"), true},
		{Document("1", Gaps, R"("12":{"armor":1,"immunity":4294967296})"), false},
		{Document("1", Gaps, R"("12":{"armor":1,"immunity":-1})"), false},
		{Document("1", Gaps, R"("12":{"armor":1})"), false},
		{Document("1", Gaps, Monster + R"(,"13":{"armor":1})"), false},
	};
	// Monster 5 appears in none of the cases, so its presence afterwards tells a kept table from a
	// replaced one.
	const FVormekSkillDefenseTable Loaded = ParseOrFail(Document("1", Gaps, R"("5":{"armor":9,"immunity":1})"));
	for (const FCase& Case : Cases)
	{
		FVormekSkillDefenseTable Table = Loaded;
		EXPECT_EQ(VormekSkillDefense::ParseSkillDefenseTable(Table, Case.Json), Case.bAccepted) << Case.Json;
		if (!Case.bAccepted)
		{
			// Parsing must finish its checks before it touches the caller's table, or a refusal
			// would leave a mix of old and new data.
			EXPECT_EQ(Table, Loaded) << "a refusal must keep the loaded table: " << Case.Json;
		}
		else
		{
			EXPECT_EQ(Table.Monsters.count(5), 0u) << "an accepted document replaces the table";
			EXPECT_EQ(Table.PcToMonster.size(), 201u);
		}
	}
}

TEST(SkillDefense, ImmunityBits)
{
	// 384 is 128 + 256, bits 7 and 8, which cover codes 2000 and 2010. 16777217 sets bits 0 and
	// 24, which cover codes 1 and 4441. Monster 4 has no record and so counts as not immune.
	const FVormekSkillDefenseTable Table = ParseOrFail(Document("1", Gaps,
		R"("1":{"armor":10,"immunity":384},"2":{"armor":10,"immunity":4294967295},"3":{"armor":10,"immunity":16777217})"));
	struct FCase
	{
		int32 MonsterId;
		int32 Code;
		bool bImmune;
	};
	const FCase Cases[] = {
		{1, 2000, true},
		{1, 2010, true},
		{1, 2020, false},
		{1, 1, false},
		{2, 2020, true},
		{2, 4100, true},
		{3, 1, true},
		{3, 4441, true},
		{3, 2000, false},
		{3, 4101, false},
		{4, 2000, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Table.IsMonsterImmune(Case.MonsterId, Case.Code), Case.bImmune)
			<< "monster " << Case.MonsterId << " code " << Case.Code;
	}
}

TEST(SkillDefense, MonsterDefenseByLevelGap)
{
	// Entry k adjusts by k * 10 - 200 percent: entry 15 by -50 %, entry 40 by +200 %.
	const FVormekSkillDefenseTable Table =
		ParseOrFail(Document("1", Gaps, R"("1":{"armor":100,"immunity":0},"2":{"armor":100,"immunity":4294967295})"));
	struct FCase
	{
		int32 MonsterId;
		int32 PlayerLevel;
		int32 MonsterLevel;
		bool bFound;
		FVormekMonsterDefense Expected;
	};
	// The entry is the monster level minus the player level plus 20: 5 - 10 + 20 = 15 gives 50,
	// and 181 - 1 + 20 = 200 gives 1900. One level further passes the end and falls back to entry
	// 40, hence 300. A gap below the table gives armor 0, not a negative value. Levels outside
	// 1..255 find nothing.
	const FCase Cases[] = {
		{1, 10, 5, true, {50, false}},
		{1, 1, 190, true, {300, false}},
		{1, 1, 182, true, {300, false}},
		{1, 1, 181, true, {1900, false}},
		{1, 255, 1, true, {0, false}},
		{2, 45, 45, true, {100, true}},
		{1, 0, 5, false, {}},
		{1, 5, 256, false, {}},
		{3, 10, 10, false, {}},
	};
	for (const FCase& Case : Cases)
	{
		// Starts with values that no case expects, so a successful lookup has to write both
		// fields.
		FVormekMonsterDefense Out{-7, true};
		EXPECT_EQ(Table.GetMonsterDefense(Case.MonsterId, Case.PlayerLevel, Case.MonsterLevel, Out), Case.bFound)
			<< Case.PlayerLevel << " vs " << Case.MonsterLevel;
		if (Case.bFound)
		{
			EXPECT_EQ(Out, Case.Expected) << Case.PlayerLevel << " vs " << Case.MonsterLevel;
		}
	}

	FVormekMonsterDefense Out;
	EXPECT_FALSE(FVormekSkillDefenseTable().GetMonsterDefense(1, 10, 10, Out));
}

TEST(SkillDefense, MitigatesPhysicalDamage)
{
	struct FCase
	{
		FVormekMonsterDefense Defense;
		int32 Damage;
		int32 Ignore;
		int32 Expected;
	};
	// Damage is multiplied by 150 / (150 + armor). Ignoring 50 percent leaves armor 75, and 100 *
	// 150 / 225 is cut to 66. More than 100 percent ignored counts as 100, and negative armor as
	// 0. The result has no minimum of 1, and the product must be computed in more than 32 bits.
	const FCase Cases[] = {
		{{150, false}, 100, 0, 50},
		{{150, false}, 100, 100, 100},
		{{150, false}, 100, 50, 66},
		{{150, false}, 100, 150, 100},
		{{-40, false}, 100, 0, 100},
		{{150, true}, 100, 0, 0},
		{{150, false}, 0, 0, 0},
		{{1000000, false}, 1, 0, 0},
		{{0, false}, INT32_MAX, 0, INT32_MAX},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(VormekSkillDefense::MitigatePhysicalDamage(Case.Defense, Case.Damage, Case.Ignore), Case.Expected)
			<< Case.Defense.Armor << " " << Case.Damage << " " << Case.Ignore;
	}
}
