/*
 * Tests how a character gets its model: asset paths built from tribe and clip, the locomotion clip
 * chosen by speed, and the catalog of faces and hair. The last test runs real characters in a
 * world over a damaged rig file. It redirects the project folder and resets process-wide tables,
 * so the order of its set-up and clean-up matters to every test that runs after it in the same
 * process.
 */
#include "Character/VormekCharacter.h"
#include "Framework/VormekProcessTables.h"
#include "Framework/VormekTribes.h"
#include "Presentation/VormekCharacterCatalog.h"
#include "Presentation/VormekCharacterRigs.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(CharacterRigs, PathsNeedATribeAndAClip)
{
	EXPECT_EQ(MakeCharacterMeshPath(7), "/Game/Generated/CharacterRigs/Garuda/SK_PC_Garuda.SK_PC_Garuda");
	EXPECT_EQ(MakeCharacterClipPath(1, uint8(EVormekCharacterClip::ASP)),
		"/Game/Generated/CharacterRigs/Asura/SK_PC_AsuraASP.SK_PC_AsuraASP");
	// Tribes run from 0 to 7, so -1 and 8 are the nearest values outside. Paths become empty
	// strings, while the name falls back to a fixed word.
	for (const int32 Tribe : {-1, 8, 99})
	{
		EXPECT_EQ(MakeCharacterMeshPath(Tribe), "") << Tribe;
		EXPECT_EQ(MakeCharacterClipPath(Tribe, 0), "") << Tribe;
		EXPECT_EQ(MakeCharacterClipPathFromName(Tribe, "C1S"), "") << Tribe;
		EXPECT_EQ(MakeCharacterSkillClipPath(Tribe, "STM1"), "") << Tribe;
		EXPECT_EQ(GetTribeName(Tribe), "Desconhecido") << Tribe;
	}
	EXPECT_EQ(MakeCharacterClipPath(0, 10), "");
	EXPECT_EQ(MakeCharacterClipPathFromName(0, ""), "");
	EXPECT_EQ(MakeCharacterSkillClipPath(0, ""), "");
}

TEST(CharacterRigs, LocomotionThresholds)
{
	// Both limits belong to the faster clip: 9.999 gives 0 and 10 gives 1, 349.999 gives 1 and 350
	// gives 2. Negative speeds count as standing still.
	const std::pair<double, uint8> Cases[] = {
		{-5.0, 0}, {0.0, 0}, {9.999, 0}, {10.0, 1}, {200.0, 1}, {349.999, 1}, {350.0, 2}, {600.0, 2}};
	for (const auto& [Speed, Clip] : Cases)
	{
		EXPECT_EQ(ChooseLocomotionClip(Speed), Clip) << Speed;
	}
}

TEST(AppearanceCatalog, RefusesOnlyDocumentsWithoutClasses)
{
	FVormekAppearanceCatalog Loaded;
	ASSERT_TRUE(VormekCharacterCatalog::ParseAppearanceCatalog(Loaded, R"({"classes":[{"class_id":3}]})"));
	for (const char* Json : {"{", "[]", "{}", R"({"classes":{}})", R"({"classes":3})"})
	{
		// The copy is filled beforehand, so the comparison below proves that a refused document
		// changes nothing.
		FVormekAppearanceCatalog Catalog = Loaded;
		EXPECT_FALSE(VormekCharacterCatalog::ParseAppearanceCatalog(Catalog, Json)) << Json;
		EXPECT_EQ(Catalog, Loaded) << Json;
	}
	FVormekAppearanceCatalog Catalog = Loaded;
	EXPECT_TRUE(VormekCharacterCatalog::ParseAppearanceCatalog(Catalog, R"({"classes":[]})"));
	EXPECT_TRUE(Catalog.Classes.empty()) << "an accepted document replaces the catalog";
}

// Bad classes and options are skipped one by one; the rest still loads.
TEST(AppearanceCatalog, SkipsBadElementsAndReadsBothSpellings)
{
	FVormekAppearanceCatalog Catalog;
	ASSERT_TRUE(VormekCharacterCatalog::ParseAppearanceCatalog(Catalog,
		R"({"classes":[5,{"face_default":3},)"
		R"({"class_id":8},{"class_id":-1},{"class_id":2,"face_default":0,"faces":[{"material":"M/Lost"},)"
		R"(7,{"option":4,"materials":["M/A",null,{},"M/B"],"material":"M/Ignored","slot":"FaceSlot"},)"
		R"({"option":6,"materials":[],"material":"","slots":["S1","S2"],"slot":"Ignored"}]},)"
		R"({"class_id":1,"face_default":9},{"class_id":1,"hair_default":4}]})"));

	// Only classes 2 and 1 remain: the bare 5 and the entry without a number are dropped, as are 8
	// and -1, which lie outside the range 0 to 7.
	ASSERT_EQ(Catalog.Classes.size(), 2u);
	const FVormekAppearanceClassDef* Class = Catalog.FindClass(2);
	ASSERT_NE(Class, nullptr);
	ASSERT_EQ(Class->FaceOptions.size(), 2u);
	// The list in "materials" wins over the single "material", and its entries that are not
	// strings are left out. The single "slot" is used because no "slots" list is given.
	EXPECT_EQ(Class->FaceOptions[0], (FVormekAppearanceOption{4, {"M/A", "M/B"}, {"FaceSlot"}}));
	// An empty "materials" list falls back to the single "material", even though that is an empty
	// string, so the option holds one empty name and not none.
	EXPECT_EQ(Class->FaceOptions[1], (FVormekAppearanceOption{6, {""}, {"S1", "S2"}}));
	EXPECT_TRUE(Class->HairOptions.empty());
	EXPECT_EQ(Catalog.GetDefaultFace(2), 1) << "a default of 0 reads as 1";
	EXPECT_EQ(Catalog.GetFaceMaterial(2, 6), "");

	// The later class 1 replaces the earlier one whole.
	EXPECT_EQ(Catalog.GetDefaultFace(1), 1);
	EXPECT_EQ(Catalog.GetDefaultHair(1), 4);
	EXPECT_EQ(Catalog.GetDefaultHair(5), 1);
}

TEST(AppearanceCatalog, CyclingWrapsAndKeepsUnknownClasses)
{
	FVormekAppearanceCatalog Catalog;
	ASSERT_TRUE(VormekCharacterCatalog::ParseAppearanceCatalog(Catalog,
		R"({"classes":[{"class_id":0,"faces":[{"option":5},{"option":2},{"option":9}],"hair":[{"option":3}]},)"
		R"({"class_id":1}]})"));
	struct FCase
	{
		int32 ClassId;
		int32 Current;
		int32 Step;
		int32 Expected;
	};
	// Steps go through the options in document order, 5, 2, 9, and wrap at both ends. From 2, at
	// index 1, a step of 4 gives 5 mod 3 = 2, which is option 9; a step of -7 gives -6, which
	// wraps to index 0, option 5. Option 4 is not in the list, so the first option is taken. Class
	// 1 has no faces and class 6 is unknown, so both keep the current value.
	const FCase Faces[] = {{0, 5, 1, 2}, {0, 9, 1, 5}, {0, 5, -1, 9}, {0, 2, 4, 9}, {0, 2, -7, 5}, {0, 4, -1, 5},
		{1, 4, 1, 4}, {6, 4, -1, 4}};
	for (const FCase& Case : Faces)
	{
		EXPECT_EQ(Catalog.CycleFace(Case.ClassId, Case.Current, Case.Step), Case.Expected)
			<< Case.ClassId << " " << Case.Current << " " << Case.Step;
	}
	EXPECT_EQ(Catalog.CycleHair(0, 3, 1), 3);
	EXPECT_EQ(Catalog.CycleHair(0, 3, -1), 3);
}

// A tribe's rig file damaged on disk: the characters of that tribe show the placeholder figure
// (a geometry-free mesh of the rig's name and a standing figure's bounds, which the renderer draws
// as its placeholder) and the rig is named once, however many characters and refreshes ask for it.
TEST(CharacterRigs, ADamagedRigShowsThePlaceholderFigureAndIsNamedOnce)
{
	namespace fs = std::filesystem;
	// The process number keeps test processes running side by side out of each other's folders. A
	// leftover folder with the same number is removed before use.
	const fs::path Project = fs::temp_directory_path() / ("UlmarithDamagedRig-" + std::to_string(::getpid()));
	fs::remove_all(Project);
	const fs::path Rig = Project / "Content/Generated/CharacterRigs/Naga/SK_PC_Naga.json";
	fs::create_directories(Rig.parent_path());
	// The length of 26 is given because the text contains a zero byte at position 25; without it
	// the string would end there and the last byte would be lost.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(std::string("{\"class\":\"SkeletalMesh\",\0\x91", 26), Rig.string()));
	FPaths::SetProjectDirOverride(Project.string());
	// Comes after the folder is redirected, so that tables read from now on come from the bare
	// project.
	VormekProcessTables::ResetAll();
	// Other tests of this process may have loaded the shipped rig.
	AssetLoading::ForgetLoadedAsset(MakeCharacterMeshPath(0));
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	World->BeginPlay();
	{
		// The capture lives only in this block, so errors logged while the world is torn down are
		// not counted.
		FScopedLogCapture Log(ELogVerbosity::Error);
		for (int32 Index = 0; Index < 2; ++Index)
		{
			AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
			Character->ClassId = 0;
			// Called twice on each of two characters, which makes four requests for the same rig.
			// The single message expected below has to hold across characters as well as across
			// refreshes.
			Character->OnRep_ClassId();
			Character->OnRep_ClassId();
			const USkeletalMesh* Shown = Character->GetMesh()->GetSkeletalMeshAsset();
			ASSERT_NE(Shown, nullptr) << "the character is not left invisible";
			// Both characters must show the very same object, not a placeholder of their own.
			EXPECT_EQ(Shown, GetPlaceholderRig(0));
			EXPECT_EQ(Shown->GetName(), "SK_PC_Naga");
			EXPECT_NEAR(Shown->Bounds.Max.Z - Shown->Bounds.Min.Z, 180.0, 1e-9);
		}
		int32 Named = 0;
		for (const std::string& Message : Log.Messages())
		{
			// The whole text is compared, so other errors logged in the meantime do not affect the
			// count.
			Named += Message == "Character model unavailable: /Game/Generated/CharacterRigs/Naga/SK_PC_Naga.SK_PC_Naga"
				? 1
				: 0;
		}
		EXPECT_EQ(Named, 1);
	}
	World->DestroyWorld(false);
	// The catalogs the characters read from the bare project are read again from the shipped one.
	FPaths::SetProjectDirOverride("");
	// Has to follow the line above: a reset before the override is lifted could let the tables be
	// filled from the damaged project again.
	VormekProcessTables::ResetAll();
	fs::remove_all(Project);
	EXPECT_EQ(GetPlaceholderRig(8), nullptr);
}
