/*
 * Loads assets by path and compares the objects with the sample files under the test data folder
 * or with the engine's built-in shapes. The fixture points the project directory at that folder
 * before each test, so "/Game/..." paths resolve to the samples while "/Engine/..." paths need no
 * file. Loads of one path are expected to return one shared object, so many checks compare
 * pointers rather than contents. Failing loads are checked twice over: by the null they return,
 * and by the log lines a listening output device collects while they run.
 */
#include "Assets/AssetLoading.h"

#include "Collision/TriangleMesh.h"
#include "Core/Log.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

namespace
{
const char* const Samples = "/Game/Generated/Samples/";

// Builds the full form of a path, package then object: "T_Sample" gives
// "/Game/Generated/Samples/T_Sample.T_Sample".
std::string SamplePath(const std::string& Name)
{
	return std::string(Samples) + Name + "." + Name;
}

// The sample content of Tests/Data stands in for the project's.
struct FAssetFixture : ::testing::Test
{
	// The override is held by FPaths, not by the fixture, so it outlives a test and has to be set
	// and put back around each one.
	void SetUp() override { FPaths::SetProjectDirOverride(ULMARITH_TEST_DATA_DIR); }
	void TearDown() override { FPaths::SetProjectDirOverride(""); }
};

// Listens to the global log for as long as it lives. GLog is handed a plain pointer to this
// object, so the destructor has to take it back before the memory goes.
struct FCapturedLog : FOutputDevice
{
	FCapturedLog() { GLog->AddOutputDevice(this); }
	~FCapturedLog() override { GLog->RemoveOutputDevice(this); }
	void Serialize(const std::string& Message, ELogVerbosity Verbosity, const std::string&) override
	{
		// The verbosity goes in front, so that a test can tell a warning from an error by how the
		// line begins.
		Lines.push_back(std::string(ToString(Verbosity)) + ": " + Message);
	}
	std::vector<std::string> Lines;
};
} // namespace

TEST_F(FAssetFixture, SampleOfEachKindLoads)
{
	UStaticMesh* Slab = LoadObject<UStaticMesh>(nullptr, SamplePath("SM_SampleSlab"));
	ASSERT_NE(Slab, nullptr);
	EXPECT_EQ(Slab->GetName(), "SM_SampleSlab");
	EXPECT_EQ(Slab->Vertices.size(), 4u);
	EXPECT_EQ(Slab->Triangles.size(), 2u);
	ASSERT_EQ(Slab->CollisionBoxes.size(), 1u);
	EXPECT_EQ(Slab->CollisionBoxes[0].Max, FVector(100, 100, 50));
	// Bounds come from the geometry and the collision when the file gives none.
	EXPECT_EQ(Slab->Bounds, FBox(FVector(-100, -100, -20), FVector(100, 100, 50)));
	EXPECT_EQ(Slab->CollisionTraceFlag, CTF_UseDefault);
	ASSERT_EQ(Slab->MaterialSlotNames.size(), 1u);
	EXPECT_EQ(Slab->MaterialSlotNames[0], FName("M_Stone"));
	EXPECT_EQ(Slab->GetCollisionTriangles()->NumTriangles(), 2);

	// The cast gives null for another kind of material, and the assertion then ends the test
	// before Instance is used.
	auto* Instance = Cast<UMaterialInstanceConstant>(Slab->Materials[0]);
	ASSERT_NE(Instance, nullptr);
	UMaterialInterface* Base = LoadObject<UMaterialInterface>(nullptr, SamplePath("M_Sample"));
	// Equal pointers show that the parent named in the instance's file led to the same object as a
	// direct load.
	EXPECT_EQ(Instance->Parent, Base);
	EXPECT_EQ(Instance->ScalarParameters.at(FName("Roughness")), 0.25f);
	EXPECT_EQ(Instance->VectorParameters.at(FName("Tint")), FLinearColor(1, 0.5f, 0.25f, 1));
	UTexture* Texture = nullptr;
	ASSERT_TRUE(Instance->GetTextureParameterValue(FName("BaseColorTexture"), Texture));
	ASSERT_NE(Texture, nullptr);
	EXPECT_TRUE(FPaths::FileExists(Texture->SourcePath));
	EXPECT_EQ(Texture, LoadObject<UTexture>(nullptr, SamplePath("T_Sample")));
	EXPECT_NE(LoadObject<UTextureCube>(nullptr, SamplePath("TC_Sample")), nullptr);

	UStaticMesh* Blob = LoadObject<UStaticMesh>(nullptr, SamplePath("SM_SampleBlob"));
	ASSERT_NE(Blob, nullptr);
	EXPECT_EQ(Blob->Vertices.size(), 4u);
	EXPECT_EQ(Blob->Vertices[2], FVector(100, 100, 0));
	EXPECT_EQ(Blob->Triangles.size(), 2u);
	EXPECT_EQ(Blob->CollisionTraceFlag, CTF_UseComplexAsSimple);

	USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, SamplePath("SK_Sample"));
	ASSERT_NE(Mesh, nullptr);
	ASSERT_NE(Mesh->GetSkeleton(), nullptr);
	EXPECT_EQ(Mesh->GetSkeleton()->Bones.size(), 3u);
	EXPECT_EQ(Mesh->GetSkeleton()->Bones[2].ParentIndex, 1);
	EXPECT_EQ(Mesh->Bounds.Max, FVector(30, 20, 180));
	ASSERT_EQ(Mesh->LodSections.size(), 1u);
	ASSERT_EQ(Mesh->LodSections[0].size(), 2u);
	EXPECT_FALSE(Mesh->LodSections[0][1].bVisible);
	EXPECT_EQ(Mesh->Materials[1], nullptr);
	// The socket sits 5 forward of the hand, which is turned a quarter to the left.
	FTransform Socket;
	ASSERT_TRUE(Mesh->GetRefPoseTransform(FName("Weapon"), Socket));
	// The socket's own offset (5, 0, 0), turned a quarter to the left, becomes (0, 5, 0); added to
	// the hand at (20, 0, 80) it gives (20, 5, 80). The small tolerance is for rounding in the
	// rotation.
	EXPECT_TRUE(Socket.GetLocation().Equals(FVector(20, 5, 80), 1e-9));

	USoundWave* Sound = LoadObject<USoundWave>(nullptr, SamplePath("S_Sample"));
	ASSERT_NE(Sound, nullptr);
	EXPECT_EQ(Sound->SampleRate, 8000);
	EXPECT_EQ(Sound->NumChannels, 1);

	// Loaded once: the same object every time, also through another spelling of the path.
	EXPECT_EQ(LoadObject<UStaticMesh>(nullptr, "/Game/Generated/Samples/SM_SampleSlab"), Slab);
	// Letter case makes no difference to the lookup, and the path above shows that the part after
	// the dot may be left out.
	EXPECT_EQ(LoadObject<UStaticMesh>(nullptr, "/Game/Generated/Samples/sm_sampleslab.SM_SAMPLESLAB"), Slab);
}

TEST_F(FAssetFixture, EngineBuiltInsNeedNoFiles)
{
	UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube");
	ASSERT_NE(Cube, nullptr);
	EXPECT_EQ(Cube->Bounds, FBox(FVector(-50.0), FVector(50.0)));
	ASSERT_EQ(Cube->CollisionBoxes.size(), 1u);
	EXPECT_EQ(Cube->CollisionBoxes[0], Cube->Bounds);
	// Six faces of two triangles each.
	EXPECT_EQ(Cube->Triangles.size(), 12u);
	UStaticMesh* Sphere = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Sphere.Sphere");
	ASSERT_NE(Sphere, nullptr);
	ASSERT_EQ(Sphere->CollisionSpheres.size(), 1u);
	EXPECT_EQ(Sphere->CollisionSpheres[0].Radius, 50.0);
	// Both are closed and face outwards: corners run clockwise seen from outside.
	for (const UStaticMesh* Shape : {Cube, Sphere})
	{
		for (const FMeshTriangle& Triangle : Shape->Triangles)
		{
			const FVector& A = Shape->Vertices[Triangle.A];
			const FVector& B = Shape->Vertices[Triangle.B];
			const FVector& C = Shape->Vertices[Triangle.C];
			// (C - A) ^ (B - A) is the normal of a clockwise triangle, and A + B + C is three
			// times its centre, which points outwards because the shapes surround the origin. On a
			// cube's top, (-50, -50, 50), (-50, 50, 50), (50, 50, 50) give a normal of (0, 0,
			// 10000) and a dot product of 1500000. Swapping two corners makes it negative, and a
			// triangle without area gives 0, so both fail.
			EXPECT_GT(((C - A) ^ (B - A)) | (A + B + C), 0.0);
		}
	}
	EXPECT_NE(LoadObject<UTextureCube>(nullptr, "/Engine/EngineResources/GrayLightTextureCube.GrayLightTextureCube"),
		nullptr);
	EXPECT_NE(LoadObject<UMaterialInterface>(
				  nullptr, "/Engine/EngineDebugMaterials/VertexColorViewMode_ColorOnly.VertexColorViewMode_ColorOnly"),
		nullptr);
}

TEST_F(FAssetFixture, ClipsPlayOnTheSkeletonTheMeshReports)
{
	USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, SamplePath("SK_Sample"));
	UAnimSequence* Stand = LoadObject<UAnimSequence>(nullptr, SamplePath("SK_SampleSTD"));
	UAnimSequence* Other = LoadObject<UAnimSequence>(nullptr, SamplePath("SK_OtherSTD"));
	ASSERT_NE(Mesh, nullptr);
	ASSERT_NE(Stand, nullptr);
	ASSERT_NE(Other, nullptr);
	// A skeleton is compared by identity: clip and mesh belong together only when both refer to
	// the same loaded object.
	EXPECT_EQ(Stand->GetSkeleton(), Mesh->GetSkeleton());
	EXPECT_NE(Other->GetSkeleton(), Mesh->GetSkeleton());
	EXPECT_FLOAT_EQ(Stand->GetPlayLength(), 1.25f);
}

TEST_F(FAssetFixture, MissingOrBrokenAssetsGiveNull)
{
	FCapturedLog Log;
	// Class may be null to accept an asset of any class. Logged is the verbosity name the single
	// log line must start with, or null when nothing may be logged.
	struct FCase
	{
		const char* Path;
		UClass* Class;
		uint32 Flags;
		const char* Logged;
	};
	// The flags silence different things: LOAD_NoWarn hides a missing file but not the error of a
	// broken one, and LOAD_Quiet also hides the warning about a wrong class.
	const FCase Cases[] = {
		{"/Game/Generated/Samples/SK_Missing.SK_Missing", USkeletalMesh::StaticClass(), LOAD_None, "Warning"},
		{"/Game/Generated/Samples/SK_Missing.SK_Missing", USkeletalMesh::StaticClass(), LOAD_NoWarn, nullptr},
		// The object must be the file's own.
		{"/Game/Generated/Samples/SK_Sample.SK_Other", nullptr, LOAD_None, "Warning"},
		{"/Game/Generated/Samples/SK_Sample.SK_Sample", UAnimSequence::StaticClass(), LOAD_None, "Warning"},
		{"/Game/Generated/Samples/SK_Sample.SK_Sample", UAnimSequence::StaticClass(), LOAD_Quiet, nullptr},
		{"/Game/Generated/Samples/SM_Broken.SM_Broken", nullptr, LOAD_NoWarn, "Error"},
		// Paths that would leave the content folder are not paths.
		{"/Game/../Generated/Samples/SM_SampleSlab.SM_SampleSlab", nullptr, LOAD_None, "Warning"},
		{"/Game/Generated\\Samples/SM_SampleSlab", nullptr, LOAD_None, "Warning"},
		{"Game/Generated/Samples/SM_SampleSlab", nullptr, LOAD_None, "Warning"},
		{"", nullptr, LOAD_NoWarn, nullptr},
		{"/Engine/BasicShapes/Cone.Cone", nullptr, LOAD_NoWarn, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		// One listener serves all the cases, so lines of the case before must go first.
		Log.Lines.clear();
		EXPECT_EQ(StaticLoadObject(Case.Class, nullptr, Case.Path, nullptr, Case.Flags), nullptr) << Case.Path;
		if (Case.Logged)
		{
			ASSERT_EQ(Log.Lines.size(), 1u) << Case.Path;
			// rfind with position 0 matches only at the start of the line.
			EXPECT_EQ(Log.Lines[0].rfind(Case.Logged, 0), 0u) << Log.Lines[0];
		}
		else
		{
			EXPECT_TRUE(Log.Lines.empty()) << Case.Path;
		}
	}
	// Two steps up from one folder would climb out of the content folder, so no file path is
	// given.
	EXPECT_TRUE(AssetLoading::GetAssetFilePath("/Game/a/../../b").empty());
	// "/Game" stands for the content folder, and the object name after the dot plays no part in
	// the file's name.
	EXPECT_EQ(
		AssetLoading::GetAssetFilePath("/Game/Generated/X/Y.Y"), FPaths::ProjectContentDir() + "Generated/X/Y.json");
}
