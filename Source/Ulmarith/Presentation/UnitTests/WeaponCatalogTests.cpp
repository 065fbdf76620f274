/*
 * Exercises the weapon catalog: parsing its JSON, looking up item meshes and tribe sockets, adding
 * those sockets to a rig, and reading binary mesh files. The first four tests work on JSON and
 * bytes held in memory, two of them on the same document. The last test loads the shipped catalog
 * and compares it with the item catalog and the mesh files on disk, so bad content fails it as
 * well as bad code.
 */
#include "Framework/VormekTribes.h"
#include "Items/VormekItems.h"
#include "Presentation/VormekWeapons.h"

#include "Assets/AssetTypes.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

namespace
{
// The adjacent literals join into one document whose odd entries each serve a check: "Wing" and
// "wing" collide when case is ignored, and item 9 has a socket name but no meshes.
const char* const Sockets = R"({"items":{"4001":[["A","r"],["B","l"]]},"item_sockets":{"4001":["S1"],"9":["X"]},)"
							R"("item_sheaths":{"4001":"not a list"},"sockets":{"naga":{)"
							R"("Wing":{"bone":"Spine","location":[1,2,3],"rotation":[0,0,0,2]},)"
							R"("wing":{"bone":"Spine","location":[4,5,6],"rotation":[0,0,0,0]},)"
							R"("Hand":{"bone":"Wrist","location":[0,0,0],"rotation":[0,0,0,1]},)"
							R"("Spine":{"bone":"Root","location":[0,0,0],"rotation":[0,0,0,1]},)"
							R"("Tail":{"bone":"NoSuchBone","location":[0,0,0],"rotation":[0,0,0,1]}}}})";

// The rig has the bones Root and Spine and a "Hand" socket on Root. The document hangs its own
// "Hand" from Wrist, so the bone name shows which of the two survived.
USkeletalMesh* MakeRig()
{
	USkeleton* Skeleton = NewObject<USkeleton>();
	for (const char* Bone : {"Root", "Spine"})
	{
		FMeshBone Entry;
		Entry.Name = FName(Bone);
		// The list is still empty for Root, which becomes the parentless bone; Spine then gets
		// index 0, Root, as its parent.
		Entry.ParentIndex = Skeleton->Bones.empty() ? INDEX_NONE : 0;
		Skeleton->Bones.push_back(Entry);
	}
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
	Mesh->Skeleton = Skeleton;
	FMeshSocket Hand;
	Hand.SocketName = FName("Hand");
	Hand.BoneName = FName("Root");
	Mesh->AddSocket(Hand);
	return Mesh;
}
} // namespace

TEST(WeaponCatalog, NamesTribesAndSocketsFollowTheFileRules)
{
	FVormekWeaponCatalog Catalog;
	ASSERT_TRUE(VormekWeapons::ParseWeaponsCatalog(Catalog, Sockets));
	const std::vector<FVormekWeaponMesh> Meshes = Catalog.FindItemMeshes(4001);
	ASSERT_EQ(Meshes.size(), 2u);
	EXPECT_TRUE(Meshes[1].bLeftHand) << "the hand marker ignores case";
	EXPECT_EQ(Meshes[0].Socket, "S1");
	EXPECT_EQ(Meshes[1].Socket, "") << "names reach only as far as both lists";
	EXPECT_EQ(Meshes[0].Sheath, "") << "a value that is not a list is ignored";
	EXPECT_TRUE(Catalog.FindItemMeshes(9).empty()) << "names of unlisted items add no item";

	FVormekWeaponSocket Wing;
	ASSERT_TRUE(Catalog.FindSocket("NAGA", "WING", Wing)) << "tribes and sockets ignore case";
	EXPECT_EQ(Wing.Location, FVector(4.0, 5.0, 6.0)) << "a later socket of the same name replaces the earlier";
	EXPECT_EQ(Wing.Rotation, FQuat(0.0, 0.0, 0.0, 1.0)) << "a zero quaternion becomes the identity";
	// Filled with sevens beforehand, so a failed lookup that still wrote to its output would show.
	FVormekWeaponSocket Unchanged;
	Unchanged.Location = FVector(7.0, 7.0, 7.0);
	EXPECT_FALSE(Catalog.FindSocket("Naga", "Knee", Unchanged));
	EXPECT_EQ(Unchanged.Location, FVector(7.0, 7.0, 7.0));
}

TEST(WeaponCatalog, RefusedDocumentsKeepThePreviousTable)
{
	FVormekWeaponCatalog Catalog;
	ASSERT_TRUE(VormekWeapons::ParseWeaponsCatalog(Catalog, R"({"items":{"1":[["M","R"]]}})"));
	// The documents fail one by one: items as a list, items absent, an item that is text, mesh
	// entries of one and three texts, a tribe as a list, a location of two numbers, no bone, and a
	// rotation of three numbers.
	for (const char* Bad : {R"({"items":[]})", R"({})", R"({"items":{"1":"M"}})", R"({"items":{"1":[["M"]]}})",
			 R"({"items":{"1":[["M","R","X"]]}})", R"({"items":{},"sockets":{"Naga":[]}})",
			 R"({"items":{},"sockets":{"Naga":{"W":{"bone":"B","location":[0,0],"rotation":[0,0,0,1]}}}})",
			 R"({"items":{},"sockets":{"Naga":{"W":{"location":[0,0,0],"rotation":[0,0,0,1]}}}})",
			 R"({"items":{},"sockets":{"Naga":{"W":{"bone":"B","location":[0,0,0],"rotation":[0,0,1]}}}})"})
	{
		EXPECT_FALSE(VormekWeapons::ParseWeaponsCatalog(Catalog, Bad)) << Bad;
		// Item 1 comes from the good document, so finding it shows the refused one replaced
		// nothing.
		EXPECT_EQ(Catalog.FindItemMeshes(1).size(), 1u) << Bad;
	}
}

TEST(WeaponCatalog, TribeSocketsAreAddedOnceAndOnlyOnKnownBones)
{
	FVormekWeaponCatalog Catalog;
	ASSERT_TRUE(VormekWeapons::ParseWeaponsCatalog(Catalog, Sockets));
	USkeletalMesh* Rig = MakeRig();
	Catalog.AddTribeSockets(Rig, "Naga");
	// "Hand" exists already, "Spine" is a bone, "Tail" hangs from a bone the rig lacks.
	ASSERT_EQ(Rig->Sockets.size(), 2u);
	const FMeshSocket* Wing = Rig->FindSocket(FName("Wing"));
	ASSERT_NE(Wing, nullptr);
	EXPECT_EQ(Wing->BoneName, FName("Spine"));
	EXPECT_EQ(Wing->RelativeTransform.GetLocation(), FVector(4.0, 5.0, 6.0));
	EXPECT_EQ(Rig->FindSocket(FName("Hand"))->BoneName, FName("Root")) << "an existing socket is kept";
	// "Wing" is now a socket of the rig itself, so a second pass finds nothing to add.
	Catalog.AddTribeSockets(Rig, "Naga");
	EXPECT_EQ(Rig->Sockets.size(), 2u);
	Catalog.AddTribeSockets(nullptr, "Naga");
	Catalog.AddTribeSockets(Rig, "Deva");
	EXPECT_EQ(Rig->Sockets.size(), 2u);
}

TEST(WeaponCatalog, MeshFileCountsOutOfRangeAreRefused)
{
	FVormekWeaponMeshData Mesh;
	const std::vector<uint8> NoVertices = {0, 0, 0, 0, 0, 0, 0, 0};
	EXPECT_FALSE(VormekWeapons::ParseWeaponMeshFile(Mesh, NoVertices));
	EXPECT_FALSE(VormekWeapons::ParseWeaponMeshFile(Mesh, {1, 0, 0}));
	// Counts past the limits are refused before the size is even looked at.
	const std::vector<uint8> Huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
	EXPECT_FALSE(VormekWeapons::ParseWeaponMeshFile(Mesh, Huge));
	// Eight header bytes and 32 bytes for one vertex. Setting byte 0 makes the first little-endian
	// count 1, while the second count stays 0.
	std::vector<uint8> OneVertex(8 + 32, 0);
	OneVertex[0] = 1;
	EXPECT_TRUE(VormekWeapons::ParseWeaponMeshFile(Mesh, OneVertex)) << "a mesh may have no triangle";
	EXPECT_EQ(Mesh.Positions.size(), 1u);
}

TEST(ShippedContent, WeaponCatalogLoadsCleanlyAndNamesOnlyWhatExists)
{
	// The capture must exist before the catalog is loaded, or warnings from the load would be
	// missed.
	FScopedLogCapture Log(ELogVerbosity::Warning);
	const FVormekWeaponCatalog& Catalog = VormekWeapons::LoadWeaponsCatalog();
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	EXPECT_EQ(Log.Messages(), std::vector<std::string>());
	EXPECT_FALSE(Catalog.ItemMeshes.empty());
	for (const auto& [ItemId, Meshes] : Catalog.ItemMeshes)
	{
		EXPECT_NE(Items.FindItem(ItemId), nullptr) << "item " << ItemId;
		for (const FVormekWeaponMesh& Mesh : Meshes)
		{
			std::vector<uint8> Bytes;
			FVormekWeaponMeshData Data;
			// The bytes are parsed only if the file was read, so a missing file and a malformed
			// one fail the same check.
			EXPECT_TRUE(FFileHelper::LoadFileToArray(Bytes, VormekWeapons::GetWeaponMeshPath(Mesh.Mesh)) &&
				VormekWeapons::ParseWeaponMeshFile(Data, Bytes))
				<< Mesh.Mesh;
		}
	}
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		FVormekWeaponSocket Wing;
		EXPECT_TRUE(Catalog.FindSocket(GetTribeName(Tribe), "Wing", Wing) && Wing.Bone == FName("WeaponSpine"))
			<< GetTribeName(Tribe);
	}
}
