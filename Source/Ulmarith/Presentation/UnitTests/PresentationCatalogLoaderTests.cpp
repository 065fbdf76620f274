/*
 * Points the presentation catalogs at temporary project folders holding good, broken or absent
 * files, and pins both what the getters return and the exact warnings. Each getter keeps the
 * result of its first call, so the project override and the files must be in place before any
 * getter runs. For the same reason the two tests cannot share a process: the second would get the
 * first one's catalogs.
 */
#include "Presentation/VormekArmor.h"
#include "Presentation/VormekCharacterCatalog.h"
#include "Presentation/VormekSkillAnimations.h"
#include "Presentation/VormekSkillEffects.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

// The process-wide catalogs are read once; this test runs in a process of its own (one per test
// under ctest) against a project directory of its own, never the shipped content.
TEST(PresentationCatalogLoader, EachFileIsReadOnceAndAFailureLogsOneWarning)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
		("PresentationCatalogLoader-" + std::to_string(::getpid()));
	const std::filesystem::path Rules = Project / "Content" / "Rules";
	std::filesystem::create_directories(Rules);
	// Class 4 names a face but no hair, so one getter returns the file's 3 and the other falls
	// back to 1.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		R"({"classes":[{"class_id":4,"face_default":3}]})", (Rules / "CharacterAppearance.json").string()));
	// Armor needs both of its files: with ArmorTextures.json removed below, the catalog stays
	// empty although this one lists an item.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(R"({"items":{"1":2},"looks":{}})", (Rules / "Armor.json").string()));
	std::filesystem::remove(Rules / "ArmorTextures.json");
	std::filesystem::remove(Rules / "SkillAnimations.json");
	// An unclosed brace stands for a damaged file, next to the absent SkillAnimations.json; both
	// end in an empty catalog and one warning.
	ASSERT_TRUE(FFileHelper::SaveStringToFile("{", (Rules / "SkillEffects.json").string()));
	FPaths::SetProjectDirOverride(Project.string());

	FScopedLogCapture Log;
	// The second pass must add no log lines, which shows that a failed read is remembered just
	// like a good one.
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		EXPECT_EQ(VormekCharacterCatalog::GetDefaultFaceForClass(4), 3);
		EXPECT_EQ(VormekCharacterCatalog::GetDefaultHairForClass(4), 1);
		EXPECT_EQ(VormekArmor::GetArmorCatalog(), FVormekArmorCatalog());
		EXPECT_EQ(VormekSkillAnimations::GetSkillAnimationCatalog(), FVormekSkillAnimationCatalog());
		EXPECT_EQ(VormekSkillFx::GetSkillEffectCatalog(), FVormekSkillEffectCatalog());
	}
	// Equal addresses show that callers share one catalog and get no copy.
	EXPECT_EQ(&VormekCharacterCatalog::GetAppearanceCatalog(), &VormekCharacterCatalog::GetAppearanceCatalog());
	const std::string Content = FPaths::ProjectContentDir();
	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Warning, "Vormek armor: invalid or missing Armor.json/ArmorTextures.json; armor is not shown"},
		{ELogVerbosity::Warning,
			"Vormek skills: invalid or missing " + Content + "Rules/SkillAnimations.json; skills play the attack clip"},
		{ELogVerbosity::Warning,
			"Vormek skill effects: invalid or missing " + Content + "Rules/SkillEffects.json; skills show no effects"},
	};
	// Lines follow the order of first use in the loop. Appearance has none because its file
	// loaded.
	EXPECT_EQ(Log.Lines, Expected);

	// An explicit load starts from an empty catalog whatever it held.
	FVormekSkillAnimationCatalog Filled;
	Filled.WeaponBlocks[1] = 2;
	VormekSkillAnimations::LoadSkillAnimationCatalog(Filled);
	EXPECT_EQ(Filled, FVormekSkillAnimationCatalog());
	// The explicit load reads the file again rather than using the kept result, so a fourth
	// warning joins the three.
	EXPECT_EQ(Log.Lines.size(), Expected.size() + 1);
	FPaths::SetProjectDirOverride("");
}

TEST(PresentationCatalogLoader, MissingFilesLeaveEmptyCatalogs)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
		("PresentationCatalogsMissing-" + std::to_string(::getpid()));
	// Clears leftovers of an earlier run with the same process id; only Content is created, so
	// even the Rules folder is absent.
	std::filesystem::remove_all(Project);
	std::filesystem::create_directories(Project / "Content");
	FPaths::SetProjectDirOverride(Project.string());

	FScopedLogCapture Log;
	EXPECT_EQ(VormekCharacterCatalog::GetAppearanceCatalog(), FVormekAppearanceCatalog());
	EXPECT_EQ(VormekArmor::GetArmorCatalog(), FVormekArmorCatalog());
	// Taken before the override is cleared, because the warnings quote the path in force when the
	// files were read.
	const std::string Content = FPaths::ProjectContentDir();
	FPaths::SetProjectDirOverride("");

	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Warning, "Vormek appearance: invalid or missing " + Content + "Rules/CharacterAppearance.json"},
		{ELogVerbosity::Warning, "Vormek armor: invalid or missing Armor.json/ArmorTextures.json; armor is not shown"},
	};
	EXPECT_EQ(Log.Lines, Expected);
}
