/*
 * Covers the choice of clip for a skill, from rule text to asset path. A catalog looks up a class
 * and skill id, then a weapon block taken from the worn items, and falls back to the first usable
 * clip when that block is empty. Skills with original phases are split into ready, cast and
 * activate clips, and GetPhaseEndTime says how long each pose lasts. The last case loads the clips
 * that the shared catalog lists for each tribe.
 */
#include "Presentation/VormekCharacterRigs.h"
#include "Presentation/VormekSkillAnimations.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"

// Each case builds catalogs of its own from literal texts; none reads the rule file.
constexpr uint32 ClipCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillAnimationTableTest, "Vormek.Characters.SkillClipTable", ClipCaseFlags)
bool FVormekSkillAnimationTableTest::RunTest(const std::string&)
{
	const char* const T1 =
		"{\"schema_version\":1,\"tribes\":{\"Naga\":{\"3021\":\"STM1\"},\"Deva\":{\"3301\":\"MAN1\"}}}";
	// The variants array is indexed by weapon block, 0 to 4, and a null entry means that the block
	// has no clip of its own. Skill 3128 has no variants at all.
	const char* const T2 =
		"{\"tribes\":{\"Asura\":{\"3124\":\"VEG1\",\"3128\":\"TRU\"}},\"variants\":{\"Asura\":{\"3124\":"
		"[\"VEG1\",\"VEG2\",null,null,null]}},\"weapon_blocks\":{\"4001\":0,\"4100\":1,\"4200\":3}}";
	// The phases array uses the same five blocks. Block 0 has ready and activate but a null cast,
	// block 1 has cast alone, and blocks 2 to 4 are empty.
	const char* const T3 =
		"{\"tribes\":{\"Naga\":{\"3021\":\"GAT1\"}},\"clip_durations\":{\"NAG_SKL_GAT1_01\":0.8414139747619629},"
		"\"phases\":{\"Naga\":{\"3021\":[{\"ready\":\"NAG_SKL_GAT1_01\",\"cast\":null,\"activate\":"
		"\"NAG_SKL_GAT1_03\"},{\"cast\":\"NAG_SKL_GAT2_02\"},{},{},{}]}}}";
	const char* const T4 =
		"{\"tribes\":{\"Asura\":{\"3114\":\"VEG1\"}},\"phases\":{\"Asura\":{\"3114\":[{},{},{},{},{}]}}}";
	const auto Lists = [](const std::vector<std::string>& Names, const char* Clip)
	{
		for (const std::string& Name : Names)
		{
			if (Str::Equals(Name, Clip))
			{
				return true;
			}
		}
		return false;
	};

	FVormekSkillAnimationCatalog C1;
	TestTrue("the table is read", VormekSkillAnimations::ParseSkillAnimationCatalog(C1, T1));
	// The last argument is the weapon block; -1 stands for no block and gives the plain clip from
	// "tribes".
	TestEqual("Naga (class 0) casts STAM with STM1", C1.GetSkillClipName(0, 3021, -1), "STM1");
	TestEqual("Deva (class 3) casts MANTRA with MAN1", C1.GetSkillClipName(3, 3301, -1), "MAN1");
	TestTrue("another tribe's skill has no clip", C1.GetSkillClipName(0, 3301, -1).empty());
	// The class id must be range checked before it is used to find a tribe.
	TestTrue("a bad class has no clip", C1.GetSkillClipName(99, 3021, -1).empty());
	FVormekSkillAnimationCatalog Broken;
	TestFalse("broken JSON is refused", VormekSkillAnimations::ParseSkillAnimationCatalog(Broken, "{"));

	FVormekSkillAnimationCatalog C2;
	TestTrue("variants are read", VormekSkillAnimations::ParseSkillAnimationCatalog(C2, T2));
	// Item 5001 is not in weapon_blocks and is passed over, so the block comes from item 4100.
	TestEqual("a two-handed sword is block 1", C2.GetWeaponBlock({5001, 4100}), 1);
	// No weapon gives block 4, the last of the five.
	TestEqual("bare hands are the fist block", C2.GetWeaponBlock({}), 4);
	TestEqual("VEGA with one hand", C2.GetSkillClipName(1, 3124, 0), "VEG1");
	TestEqual("VEGA with a two-handed sword", C2.GetSkillClipName(1, 3124, 1), "VEG2");
	// Block 3 is null for this skill, so the first clip plays instead of none.
	TestEqual("an empty block plays the first clip", C2.GetSkillClipName(1, 3124, 3), "VEG1");
	TestEqual("a skill with one clip ignores the weapon", C2.GetSkillClipName(1, 3128, 1), "TRU");
	// The rig needs the variants as well as the plain clips, or a weapon change could ask for a
	// clip that was never listed.
	TestTrue("every variant is listed for the rig", Lists(C2.CollectTribeClipNames(1), "VEG2"));
	TestEqual("the clip asset path", MakeCharacterSkillClipPath(0, "STM1"),
		"/Game/Generated/CharacterRigs/Naga/SK_PC_NagaSSTM1.SK_PC_NagaSSTM1");

	struct FPhaseEnd
	{
		const char* Phase;
		double PhaseStart;
		double ClipSeconds;
		double Expected;
		const char* Label;
	};
	// The action starts at 10.0, and 700 ms plus 1000 ms put activation at 11.7. A ready or cast
	// pose ends at the later of that moment and its own clip end: 10.0 + 0.4 is held until 11.7,
	// while 10.0 + 2.0 runs to 12.0. Activate simply ends at 11.7 + 0.5 = 12.2.
	const FPhaseEnd PhaseEnds[] = {
		{"ready", 10.0, 0.4, 11.7, "ready pose holds until activate when source ends early"},
		{"cast", 10.75, 0.3, 11.7, "cast pose uses absolute activation boundary"},
		{"ready", 10.0, 2.0, 12.0, "source longer than phase is not shortened"},
		{"activate", 11.7, 0.5, 12.2, "activate uses its natural duration"},
	};
	for (const FPhaseEnd& Row : PhaseEnds)
	{
		TestEqual(Row.Label,
			VormekSkillAnimations::GetPhaseEndTime(Row.Phase, 10.0, Row.PhaseStart, Row.ClipSeconds, 700, 1000),
			Row.Expected, 0.0001);
	}

	FVormekSkillAnimationCatalog C3;
	TestTrue("phase slots parse", VormekSkillAnimations::ParseSkillAnimationCatalog(C3, T3));
	TestEqual("source duration survives importer rounding", C3.FindClipDuration("NAG_SKL_GAT1_01"), 0.8414139747619629,
		0.0001);
	// GAT1 is not in clip_durations; zero tells the caller to use the length of the imported
	// asset.
	TestEqual("legacy clips use imported duration", C3.FindClipDuration("GAT1"), 0.0, 0.0001);
	TestTrue("exact action exists", C3.HasOriginalPhases(0, 3021));
	TestEqual("ready keeps original part", C3.FindPhaseClip(0, 3021, 0, "ready"), "NAG_SKL_GAT1_01");
	// Block 0 is populated, so its null cast stays empty and is not filled from block 1.
	TestTrue("missing cast is not inferred", C3.FindPhaseClip(0, 3021, 0, "cast").empty());
	TestEqual("weapon phase differs", C3.FindPhaseClip(0, 3021, 1, "cast"), "NAG_SKL_GAT2_02");
	// Block 4 has no phases at all, so the whole block is replaced by the first populated one,
	// block 0.
	TestEqual(
		"empty weapon block uses first populated block", C3.FindPhaseClip(0, 3021, 4, "ready"), "NAG_SKL_GAT1_01");
	// Fallback works on whole blocks, not on single phases. Block 1 has a cast, so its absent
	// ready is not borrowed from block 0.
	TestTrue("phase missing inside populated block stays absent", C3.FindPhaseClip(0, 3021, 1, "ready").empty());
	TestTrue("phase assets enumerated", Lists(C3.CollectTribeClipNames(0), "NAG_SKL_GAT1_03"));

	FVormekSkillAnimationCatalog C4;
	TestTrue("an empty original action parses", VormekSkillAnimations::ParseSkillAnimationCatalog(C4, T4));
	// The skill is listed under phases, but its five blocks are empty. Treating that as original
	// phases would leave it with no clip, when VEG1 from "tribes" is available.
	TestFalse("all-empty original slots keep the legacy fallback", C4.HasOriginalPhases(1, 3114));
	// A raw phase name gets the same "S" prefix as a short one such as STM1.
	TestEqual("raw phase asset path", MakeCharacterSkillClipPath(0, "NAG_SKL_GAT1_01"),
		"/Game/Generated/CharacterRigs/Naga/SK_PC_NagaSNAG_SKL_GAT1_01.SK_PC_NagaSNAG_SKL_GAT1_01");
	return true;
}

// The process-wide catalog and the converted clips of every tribe's rig.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillAnimationAssetsTest, "Vormek.Characters.SkillClipAssets",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekSkillAnimationAssetsTest::RunTest(const std::string&)
{
	const FVormekSkillAnimationCatalog& Catalog = VormekSkillAnimations::GetSkillAnimationCatalog();
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		const std::vector<std::string> Names = Catalog.CollectTribeClipNames(Tribe);
		// The loop below passes without checking anything when the list is empty, so that has to
		// fail here.
		TestTrue(Printf("class %d casts with some clip", Tribe), !Names.empty());
		const USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe));
		for (const std::string& Name : Names)
		{
			const UAnimSequence* Clip = LoadObject<UAnimSequence>(nullptr, MakeCharacterSkillClipPath(Tribe, Name));
			TestNotNull(Printf("class %d has skill clip %s", Tribe, Name), Clip);
			// A clip that did not load is already reported above; this guard keeps the skeleton
			// check from reading a null pointer.
			if (Mesh && Clip)
			{
				TestTrue("it plays on the tribe's skeleton", Clip->GetSkeleton() == Mesh->GetSkeleton());
			}
		}
	}
	return true;
}
