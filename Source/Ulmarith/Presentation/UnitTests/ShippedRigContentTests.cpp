#include "Presentation/VormekCharacterRigs.h"
#include "Presentation/VormekWeapons.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/MeshComponents.h"
#include "Render/MeshTopology.h"

#include <gtest/gtest.h>

#include <filesystem>

// What the renderer draws of the shipped content: every mesh's render geometry and every clip's
// tracks read, and the tribes' clips move as their names say.
namespace
{
// The object path of each asset file under Content/Generated.
std::vector<std::string> GeneratedAssetPaths()
{
	namespace fs = std::filesystem;
	std::vector<std::string> Paths;
	const fs::path Content = FPaths::ProjectContentDir();
	for (const auto& Entry : fs::recursive_directory_iterator(Content / "Generated"))
	{
		if (Entry.is_regular_file() && Entry.path().extension() == ".json")
		{
			const std::string Relative = fs::relative(Entry.path(), Content).replace_extension().generic_string();
			Paths.push_back("/Game/" + Relative + "." + Entry.path().stem().string());
		}
	}
	return Paths;
}

// Where a bone of the Naga rig is, in the mesh's frame, at a time of a clip.
FVector BoneAt(USkeletalMeshComponent& Body, const char* Clip, float Time, const char* Bone)
{
	Body.PlayAnimation(LoadObject<UAnimSequence>(nullptr, MakeCharacterClipPathFromName(0, Clip)), false);
	Body.TickPose(Time);
	return Body.GetComponentSpaceTransforms()[size_t(Body.GetBoneIndex(FName(Bone)))].GetLocation();
}
} // namespace

TEST(ShippedContent, EveryMeshHasRenderGeometryAndEveryClipItsTracks)
{
	FScopedLogCapture Log(ELogVerbosity::Warning);
	int32 Skinned = 0, Clips = 0, Static = 0;
	for (const std::string& Path : GeneratedAssetPaths())
	{
		UObject* Asset = StaticLoadObject(nullptr, nullptr, Path);
		ASSERT_NE(Asset, nullptr) << Path;
		if (const USkeletalMesh* Rig = Cast<USkeletalMesh>(Asset))
		{
			const FMeshRenderData* Data = Rig->GetRenderData();
			ASSERT_NE(Data, nullptr) << Path;
			// Every section of the rig has triangles of its own.
			for (const FMeshSection& Section : Data->LodSections[0])
			{
				EXPECT_GT(Section.NumTriangles, 0u) << Path << " slot " << Section.MaterialIndex;
			}
			++Skinned;
		}
		else if (const UAnimSequence* Clip = Cast<UAnimSequence>(Asset))
		{
			const FAnimTracks* Tracks = Clip->GetTracks();
			ASSERT_NE(Tracks, nullptr) << Path;
			EXPECT_FALSE(Tracks->Tracks.empty()) << Path;
			// The keys reach the clip's end.
			EXPECT_NEAR(float(Tracks->NumFrames - 1) / Tracks->SampleRate, Clip->GetPlayLength(), 1e-3) << Path;
			++Clips;
		}
		else if (const UStaticMesh* Mesh = Cast<UStaticMesh>(Asset))
		{
			EXPECT_NE(Mesh->GetRenderData(), nullptr) << Path;
			++Static;
		}
	}
	EXPECT_GT(Skinned, 8 + 18 + 5);
	EXPECT_GT(Clips, 8 * 21);
	EXPECT_GT(Static, 10);
	EXPECT_TRUE(Log.Messages().empty()) << (Log.Messages().empty() ? std::string() : Log.Messages().front());
}

TEST(ShippedContent, TheTribesClipsMoveAsTheirNamesSay)
{
	USkeletalMeshComponent* Body = NewObject<USkeletalMeshComponent>();
	Body->SetSkeletalMesh(LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(0)));
	ASSERT_NE(Body->GetSkeletalMeshAsset(), nullptr);
	// The rig faces -Y: forward is negative Y.
	const FVector Stand = BoneAt(*Body, "STD", 0.5f, "R_Wrist");
	EXPECT_LT(Stand.Z, BoneAt(*Body, "STD", 0.5f, "R_UpperArm").Z - 40.0) << "the arms hang down";
	// A quarter into a walk the right foot is ahead, three quarters in behind; a run strides further.
	const double Ahead = BoneAt(*Body, "WLK", 1.1f * 0.25f, "R_Foot").Y;
	EXPECT_LT(Ahead, -20.0);
	EXPECT_GT(BoneAt(*Body, "WLK", 1.1f * 0.75f, "R_Foot").Y, 20.0);
	EXPECT_LT(BoneAt(*Body, "RUN", 0.7f * 0.25f, "R_Foot").Y, Ahead - 10.0);
	// The unarmed attack punches ahead; the one-handed swing raises the hand above the head.
	EXPECT_LT(BoneAt(*Body, "ATK", 0.9f * 0.55f, "R_Wrist").Y, -40.0);
	EXPECT_GT(BoneAt(*Body, "A1H", 0.35f, "R_Wrist").Z, BoneAt(*Body, "STD", 0.0f, "Bip01_Head").Z);
	// A hit throws the head back; death lays the body down.
	EXPECT_GT(BoneAt(*Body, "HIT", 0.12f, "Bip01_Head").Y, BoneAt(*Body, "STD", 0.0f, "Bip01_Head").Y + 3.0);
	EXPECT_LT(BoneAt(*Body, "DIE", 1.6f, "Bip01_Head").Z, 40.0);
	// The two-handed stance holds both hands together in front.
	const FVector Right = BoneAt(*Body, "C2S", 0.0f, "R_Wrist");
	EXPECT_LT(Right.Y, -20.0);
	EXPECT_LT(FVector::Dist(Right, BoneAt(*Body, "C2S", 0.0f, "L_Wrist")), 15.0);
}

// The renderer leaves out the far side of closed meshes, so a solid turned inside out would show
// its inner faces; the shipped content holds solids only, no rooms.
TEST(ShippedContent, EveryClosedMeshShowsItsOutside)
{
	int32 Closed = 0;
	for (const std::string& Path : GeneratedAssetPaths())
	{
		const UObject* Asset = StaticLoadObject(nullptr, nullptr, Path);
		const FMeshRenderData* Data = nullptr;
		if (const USkeletalMesh* Rig = Cast<USkeletalMesh>(Asset))
		{
			Data = Rig->GetRenderData();
		}
		else if (const UStaticMesh* Mesh = Cast<UStaticMesh>(Asset))
		{
			Data = Mesh->GetRenderData();
		}
		if (Data == nullptr || Data->LodSections.empty())
		{
			continue;
		}
		for (const FMeshSection& Section : Data->LodSections[0])
		{
			bool bOutside = false;
			if (MeshTopology::ClosedFrontSide(Data->Positions, Data->Normals, Data->Indices, Section.FirstIndex,
					size_t(Section.NumTriangles) * 3, &bOutside) != 0)
			{
				EXPECT_TRUE(bOutside) << Path << " slot " << Section.MaterialIndex << " is turned inside out";
				++Closed;
			}
		}
	}
	EXPECT_GT(Closed, 100);
}

TEST(ShippedContent, EveryWeaponMeshFacesOutwards)
{
	int32 Meshes = 0;
	for (const auto& [Item, Entries] : VormekWeapons::LoadWeaponsCatalog().ItemMeshes)
	{
		for (const FVormekWeaponMesh& Entry : Entries)
		{
			std::vector<uint8> Bytes;
			FVormekWeaponMeshData Mesh;
			ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes,
							FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Weapons", Entry.Mesh + ".bin")) &&
				VormekWeapons::ParseWeaponMeshFile(Mesh, Bytes))
				<< Entry.Mesh;
			// Seen from the side their normals point to, the corners run clockwise.
			for (size_t Index = 0; Index + 2 < Mesh.Indices.size(); Index += 3)
			{
				const FVector& P0 = Mesh.Positions[size_t(Mesh.Indices[Index])];
				const FVector& P1 = Mesh.Positions[size_t(Mesh.Indices[Index + 1])];
				const FVector& P2 = Mesh.Positions[size_t(Mesh.Indices[Index + 2])];
				EXPECT_GT(((P2 - P0) ^ (P1 - P0)) | Mesh.Normals[size_t(Mesh.Indices[Index])], 0.0)
					<< Entry.Mesh << " triangle " << Index / 3;
			}
			++Meshes;
		}
	}
	EXPECT_GT(Meshes, 10);
}
