/*
 * Feeds small JSON texts to the catalog parser and checks which faults refuse the whole text and
 * which are mended value by value. Wrong nesting, or a block list without exactly five entries,
 * makes the parser return false and leave its target untouched, while odd numbers and non-text
 * clips are clamped or emptied. The lookups then run on the parsed catalog, and phase end times
 * are checked on their own.
 */
#include "Presentation/VormekSkillAnimations.h"

#include <gtest/gtest.h>

namespace
{
const std::string Tribes = R"("tribes":{"Naga":{"3021":"STM1"}})";

// A text without a tribes object is refused, so one is put before the members under test;
// otherwise a case could fail for the wrong reason.
std::string Document(const std::string& Members)
{
	return "{" + Tribes + (Members.empty() ? "" : "," + Members) + "}";
}
} // namespace

TEST(SkillAnimationCatalog, RuleViolationsRejectTheWholeFile)
{
	// Starts from a filled catalog, so a parser that cleared or half filled its target before
	// failing would show in the comparison.
	FVormekSkillAnimationCatalog Loaded;
	ASSERT_TRUE(VormekSkillAnimations::ParseSkillAnimationCatalog(Loaded, Document(R"("weapon_blocks":{"1":2})")));
	const std::string Cases[] = {
		"{",
		"[]",
		R"({"variants":{}})",
		R"({"tribes":[]})",
		R"({"tribes":{"Naga":"STM1"}})",
		Document(R"("variants":{"Naga":[]})"),
		Document(R"("variants":{"Naga":{"3021":["A","B","C","D"]}})"),
		Document(R"("variants":{"Naga":{"3021":["A","B","C","D","E","F"]}})"),
		Document(R"("variants":{"Naga":{"3021":"A"}})"),
		Document(R"("phases":{"Naga":5})"),
		Document(R"("phases":{"Naga":{"3021":[{},{},{},{}]}})"),
		Document(R"("phases":{"Naga":{"3021":[{},{},{},{},{},{}]}})"),
		Document(R"("phases":{"Naga":{"3021":[{},{},{},{},"ready"]}})"),
		Document(R"("phases":{"Naga":{"3021":[{},{},null,{},{}]}})"),
	};
	for (const std::string& Json : Cases)
	{
		FVormekSkillAnimationCatalog Catalog = Loaded;
		EXPECT_FALSE(VormekSkillAnimations::ParseSkillAnimationCatalog(Catalog, Json)) << Json;
		EXPECT_EQ(Catalog, Loaded) << Json;
	}
}

TEST(SkillAnimationCatalog, OddValuesAreRepaired)
{
	FVormekSkillAnimationCatalog Catalog;
	ASSERT_TRUE(VormekSkillAnimations::ParseSkillAnimationCatalog(Catalog,
		Document(R"("variants":"ignored","weapon_blocks":{"1":2.9,"2":-3,"3":9,"4":-0.5,"5":"x"},)"
				 R"("clip_durations":{"A":-1,"B":"x","C":0.25},)"
				 R"("phases":{"Naga":{"3022":[{"ready":5,"cast":"C2","other":"X"},{},{},{},{}]}})")));
	// Blocks lose their fraction and are held to 0..4: 2.9 gives 2, -3 gives 0 and 9 gives 4.
	EXPECT_EQ(Catalog.GetWeaponBlock({1}), 2);
	EXPECT_EQ(Catalog.GetWeaponBlock({2}), 0);
	EXPECT_EQ(Catalog.GetWeaponBlock({3}), 4);
	EXPECT_EQ(Catalog.GetWeaponBlock({4}), 0);
	EXPECT_EQ(Catalog.GetWeaponBlock({5, 3}), 4) << "a block that is not a number lists nothing";
	EXPECT_EQ(Catalog.ClipDurations.at("a"), 0.0);
	EXPECT_EQ(Catalog.ClipDurations.at("B"), 0.0);
	EXPECT_EQ(Catalog.FindClipDuration("c"), 0.25);
	EXPECT_EQ(Catalog.FindPhaseClip(0, 3022, 0, "ready"), "") << "a clip that is not text is none";
	// Block 2 has an empty set, so the lookup falls back to set 0; phase names match in any letter
	// case.
	EXPECT_EQ(Catalog.FindPhaseClip(0, 3022, 2, "CAST"), "C2");
	EXPECT_EQ(Catalog.FindPhaseClip(0, 3022, 0, "other"), "");
	EXPECT_TRUE(Catalog.Variants.empty());
}

TEST(SkillAnimationCatalog, ClipNamesOfATribe)
{
	FVormekSkillAnimationCatalog Catalog;
	ASSERT_TRUE(VormekSkillAnimations::ParseSkillAnimationCatalog(Catalog,
		R"({"tribes":{"naga":{"3021":"STM1","3022":"","3023":"stm1"},"Desconhecido":{"1":"X"}},)"
		R"("variants":{"NAGA":{"3021":["V1",null,7,"v1","STM1"]}},)"
		R"("phases":{"Naga":{"3021":[{"ready":"P1","cast":"","activate":"P2"},{"ready":"p1"},{},{},{}]}}})"));
	// Tribe clips come first, then variants, then phases. A repeat that differs just in case is
	// dropped, so stm1, v1 and p1 add nothing, and the empty name is kept once.
	EXPECT_EQ(Catalog.CollectTribeClipNames(0), (std::vector<std::string>{"STM1", "", "V1", "P1", "P2"}));
	EXPECT_TRUE(Catalog.CollectTribeClipNames(-1).empty()) << "a tribe name outside the eight is never found";
	EXPECT_TRUE(Catalog.CollectTribeClipNames(4).empty());
	EXPECT_EQ(Catalog.GetSkillClipName(0, 3021, 2), "STM1") << "a non-text variant is an empty block";
	EXPECT_EQ(Catalog.GetSkillClipName(0, 3021, 5), "STM1");
	EXPECT_EQ(Catalog.GetSkillClipName(0, 3021, 4), "STM1");
	EXPECT_EQ(Catalog.GetSkillClipName(0, 3021, 0), "V1");
	EXPECT_EQ(Catalog.FindPhaseClip(0, 3021, 7, "activate"), "P2") << "a block outside the list takes the first set";
	EXPECT_EQ(Catalog.FindPhaseClip(0, 3021, -1, "ready"), "P1");
	EXPECT_FALSE(Catalog.HasOriginalPhases(8, 3021));
}

TEST(SkillAnimationCatalog, PhaseEndsAddMillisecondsExactly)
{
	// The two times sum to 4294967294 ms, more than a signed 32-bit integer holds, so they cannot
	// be added as int32.
	EXPECT_DOUBLE_EQ(
		VormekSkillAnimations::GetPhaseEndTime("READY", 0.0, 0.0, 0.1, 2147483647, 2147483647), 4294967.294);
	EXPECT_DOUBLE_EQ(VormekSkillAnimations::GetPhaseEndTime("Cast", 5.0, 5.0, 0.1, 0, 0), 5.1);
	// Impact leaves the two times out: 5.0 + 0.1 gives 5.1 even with 1000 ms in both.
	EXPECT_DOUBLE_EQ(VormekSkillAnimations::GetPhaseEndTime("impact", 5.0, 5.0, 0.1, 1000, 1000), 5.1);
}
