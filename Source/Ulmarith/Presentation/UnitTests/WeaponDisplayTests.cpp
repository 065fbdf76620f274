// Where the held weapons hang on the character's rig: the catalog's drawn and sheathed sockets,
// the hand bones, and the two command-line values that override them for trials.
#include "Character/VormekCharacter.h"
#include "Framework/VormekProcessTables.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Item 4102 has a drawn socket and a sheath. Item 4327 names neither, so its meshes fall back to
// the hand bones. Item 4999 lists a missing mesh first, to show that the one after it still
// appears. Sockets exist for Asura alone, which ties the fixture to the class set in SetUp.
const char* const WeaponsDocument = R"({
	"schema_version": 1,
	"items": {"4102": [["WPN_15th_Sword2H", "R"]], "4327": [["WPN_15th_Sword2H", "L"], ["WPN_15th_Sword2H", "R"]],
		"4999": [["WPN_Missing", "R"], ["WPN_15th_Sword2H", "L"]]},
	"item_sockets": {"4102": ["RightHand"]},
	"item_sheaths": {"4102": ["RWeapon"]},
	"sockets": {"Asura": {
		"RightHand": {"bone": "R_Wrist", "location": [10, 0, 2], "rotation": [0, 0, 0, 1]},
		"RWeapon": {"bone": "WeaponSpine", "location": [0, -10, 0], "rotation": [0, 0, 0, 1]}}}
})";

// The shipped rigs, weapon meshes and items with a weapon catalog of its own.
class WeaponDisplay : public ::testing::Test
{
protected:
	// Order matters here: the project files are written first, then the directory override is set,
	// then the process tables are reset. Only after that is the character spawned, so its lookups
	// load this test's catalog and not tables kept from an earlier test.
	void SetUp() override
	{
		namespace fs = std::filesystem;
		SavedCommandLine = FCommandLine::Get();
		// Read before the override is set; afterwards the same call would point into the temporary
		// project.
		const fs::path Shipped = FPaths::ProjectContentDir();
		const fs::path Project = fs::temp_directory_path() / "UlmarithWeaponDisplay" /
			::testing::UnitTest::GetInstance()->current_test_info()->name();
		// Clears what an earlier run left behind, since creating a link that already exists would
		// throw.
		fs::remove_all(Project);
		fs::create_directories(Project / "Content" / "Rules");
		fs::create_directories(Project / "Content" / "Characters");
		fs::create_directory_symlink(Shipped / "Generated", Project / "Content" / "Generated");
		fs::create_directory_symlink(
			Shipped / "Characters" / "Weapons", Project / "Content" / "Characters" / "Weapons");
		fs::copy_file(Shipped / "Rules" / "Items.json", Project / "Content" / "Rules" / "Items.json");
		FFileHelper::SaveStringToFile(WeaponsDocument, (Project / "Content" / "Rules" / "Weapons.json").string());
		FPaths::SetProjectDirOverride(Project.string());
		VormekProcessTables::ResetAll();
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		Character = World->SpawnActor<AVormekCharacter>();
		Character->ClassId = 1;
		// Assigning the field notifies nobody, so the handler that replication would trigger is
		// called by hand.
		Character->OnRep_ClassId();
	}

	// The world goes first, while the test's content is still in place. Resetting the tables after
	// the override is cleared makes later tests load from the normal project again.
	void TearDown() override
	{
		World->DestroyWorld(false);
		FCommandLine::Set(SavedCommandLine);
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}

	// Both fields are set before the single notification, so the refresh sees the items and the
	// drawn state together.
	void Hold(std::vector<int32> Items, bool bDrawn)
	{
		Character->HeldItems = std::move(Items);
		Character->bWeaponDrawn = bDrawn;
		Character->OnRep_WeaponDrawn();
	}

	std::string SavedCommandLine;
	UWorld* World = nullptr;
	AVormekCharacter* Character = nullptr;
};
} // namespace

// A rotation of 0,90,0 drops the catalog socket, drawn or sheathed: the weapon sits on the wrist
// at zero offset with yaw 90. Whole turns such as 360,0,-720 amount to no rotation and leave the
// sheath socket in use, and a value with two numbers instead of three is ignored.
TEST_F(WeaponDisplay, DrawnAndSheathedWeaponsHangOnTheirSocketsUnlessARotationOverridesThem)
{
	struct FRow
	{
		const char* CommandLine;
		bool bDrawn;
		const char* Bone;
		FVector Location;
		double Yaw;
	};
	for (const FRow& Row :
		{FRow{"", true, "R_Wrist", FVector(10, 0, 2), 0.0}, FRow{"", false, "WeaponSpine", FVector(0, -10, 0), 0.0},
			FRow{"-VormekWeaponRot=0,90,0", true, "R_Wrist", FVector(0, 0, 0), 90.0},
			FRow{"-VormekWeaponRot=0,90,0", false, "R_Wrist", FVector(0, 0, 0), 90.0},
			FRow{"-VormekWeaponRot=360,0,-720", false, "WeaponSpine", FVector(0, -10, 0), 0.0},
			FRow{"-VormekWeaponRot=0,90", true, "R_Wrist", FVector(10, 0, 2), 0.0}})
	{
		SCOPED_TRACE(std::string(Row.CommandLine) + (Row.bDrawn ? " drawn" : " sheathed"));
		FCommandLine::Set(Row.CommandLine);
		Hold({4102}, Row.bDrawn);
		ASSERT_EQ(Character->HeldMeshes.size(), 1u);
		const UProceduralMeshComponent* Weapon = Character->HeldMeshes[0];
		EXPECT_EQ(Weapon->GetAttachSocketName(), FName(Row.Bone));
		EXPECT_TRUE(Weapon->GetRelativeLocation().Equals(Row.Location, 1e-6));
		EXPECT_NEAR(Weapon->GetRelativeRotation().Yaw, Row.Yaw, 1e-4);
	}
}

TEST_F(WeaponDisplay, HandMeshesUseTheWristsOrTheBonesNamedOnTheCommandLineAndAMissingMeshIsSkipped)
{
	Hold({4327}, true);
	ASSERT_EQ(Character->HeldMeshes.size(), 2u);
	EXPECT_EQ(Character->HeldMeshes[0]->GetAttachSocketName(), FName("L_Wrist"));
	EXPECT_EQ(Character->HeldMeshes[1]->GetAttachSocketName(), FName("R_Wrist"));
	// A second refresh replaces the meshes instead of adding to them.
	Character->OnRep_WeaponDrawn();
	EXPECT_EQ(Character->HeldMeshes.size(), 2u);

	// The first name is for the right hand and the second for the left. Mesh 0 is the left one, so
	// it lands on R_Foot.
	FCommandLine::Set("-VormekWeaponBones=Bip01_Head,R_Foot");
	Hold({4327}, true);
	ASSERT_EQ(Character->HeldMeshes.size(), 2u);
	EXPECT_EQ(Character->HeldMeshes[0]->GetAttachSocketName(), FName("R_Foot"));
	EXPECT_EQ(Character->HeldMeshes[1]->GetAttachSocketName(), FName("Bip01_Head"));

	FCommandLine::Set("");
	// Opened after the earlier refreshes, so the exact comparison below covers the warnings of
	// this one alone.
	FScopedLogCapture Log(ELogVerbosity::Warning);
	Hold({4999}, true);
	// The skipped mesh leaves no gap: the left-hand weapon, second in the catalog, becomes entry
	// 0.
	ASSERT_EQ(Character->HeldMeshes.size(), 1u);
	EXPECT_EQ(Character->HeldMeshes[0]->GetAttachSocketName(), FName("L_Wrist"));
	EXPECT_EQ(Log.Messages(), std::vector<std::string>{"Vormek weapons: cannot show WPN_Missing on R_Wrist"});
}
