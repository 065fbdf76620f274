/*
 * Writes small rigs of JSON assets and binary files into a temporary content folder, loads them,
 * and checks what the meshes, clips and materials report. The binary files come from two builders
 * whose default fields describe a valid file; a test changes one field to break one rule. Loading
 * an asset and reading its binary file are separate steps: the load must succeed and log nothing,
 * and the first request for render data or tracks does the reading. The outcome of that request is
 * kept, success or failure, so files must be in place before it. Each set of files needs its own
 * folder, because loaded assets are remembered by path.
 */
#include "Assets/AssetLoading.h"

#include "Core/Log.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace
{
namespace fs = std::filesystem;

// Little-endian bytes of a render geometry or tracks file.
struct FBytes
{
	std::vector<uint8> Data;

	// Appends exactly four characters without a terminator, so Magic must have at least four. Like
	// the other writers it returns the object itself, so that fields can be chained in file order.
	FBytes& Text(const char* Magic)
	{
		Data.insert(Data.end(), Magic, Magic + 4);
		return *this;
	}
	FBytes& U32(uint32 Value)
	{
		// Shifting puts the low byte first whatever the byte order of the machine: 0x01020304 is
		// written as 04 03 02 01.
		for (int32 Shift = 0; Shift < 32; Shift += 8)
		{
			Data.push_back(uint8(Value >> Shift));
		}
		return *this;
	}
	FBytes& U16(uint16 Value)
	{
		Data.push_back(uint8(Value));
		Data.push_back(uint8(Value >> 8));
		return *this;
	}
	FBytes& U8(uint8 Value)
	{
		Data.push_back(Value);
		return *this;
	}
	FBytes& F32(float Value)
	{
		uint32 Raw;
		// Copies the bits of the float rather than converting its value: 1.0f becomes 0x3F800000,
		// written as 00 00 80 3F.
		std::memcpy(&Raw, &Value, 4);
		return U32(Raw);
	}
	FBytes& Floats(std::initializer_list<float> Values)
	{
		for (const float Value : Values)
		{
			F32(Value);
		}
		return *this;
	}
};

// A quad of two triangles: the first in slot 0, the second in slot 1; the upper two corners move
// with bone 2 ("hand"), the lower two with bone 1 ("spine"), one of them half with each.
struct FQuadGeometry
{
	// Which optional lists follow the positions: 1 for normals, 2 for texture coordinates, 4 for
	// bone weights. 7 writes all three.
	uint32 Flags = 7;
	// Every level repeats the same two sections, so 2 still gives a well-formed file, but one with
	// more levels than the mesh asset has.
	uint32 Lods = 1;
	uint32 SecondSectionMaterial = 1;
	// The second section starts at triangle 1 of 2, so 1 is the most it can hold.
	uint32 SecondSectionCount = 1;
	// The test skeleton has bones 0 to 2; 3 is the first index it lacks.
	uint16 HandBone = 2;
	// The last vertex has no other weight, so only 255 makes its sum right.
	uint8 LastWeight = 255;
	// There are four vertices, so 3 is the highest index allowed.
	uint32 LastIndex = 3;

	std::vector<uint8> Bytes() const
	{
		FBytes Out;
		// The header: tag, version, vertices, triangles, flags, levels. The version therefore
		// starts at byte 4, which the broken files test relies on.
		Out.Text("UGEO").U32(2).U32(4).U32(2).U32(Flags).U32(Lods);
		for (uint32 Lod = 0; Lod < Lods; ++Lod)
		{
			// The section counts of all levels come before the first section, hence two loops.
			Out.U32(2);
		}
		for (uint32 Lod = 0; Lod < Lods; ++Lod)
		{
			// Each section is its material slot, first triangle and number of triangles. The file
			// counts in triangles, while the loaded section counts in indices.
			Out.U32(0).U32(0).U32(1).U32(SecondSectionMaterial).U32(1).U32(SecondSectionCount);
		}
		Out.Floats({0, 0, 0, 0, 100, 0, 0, 100, 100, 0, 0, 100});
		if (Flags & 1)
		{
			// The first normal has length 2 on purpose, to show that the reader brings it to unit
			// length.
			Out.Floats({-2, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0});
		}
		if (Flags & 2)
		{
			Out.Floats({0, 1, 1, 1, 1, 0, 0, 0});
		}
		if (Flags & 4)
		{
			// Twelve bytes per vertex: four bone indices of two bytes, then their four weights of
			// one byte.
			Out.U16(1).U16(0).U16(0).U16(0).U8(255).U8(0).U8(0).U8(0);
			// 255 cannot be halved evenly, so the shares are 128 and 127; two times 128 would add
			// up to 256 and be refused.
			Out.U16(1).U16(HandBone).U16(0).U16(0).U8(128).U8(127).U8(0).U8(0);
			Out.U16(HandBone).U16(0).U16(0).U16(0).U8(255).U8(0).U8(0).U8(0);
			Out.U16(HandBone).U16(0).U16(0).U16(0).U8(LastWeight).U8(0).U8(0).U8(0);
		}
		Out.U32(0).U32(2).U32(1).U32(0).U32(3).U32(LastIndex);
		return Out.Data;
	}
};

// Tracks of two frames at 10 per second: "spine" turns a quarter about Z, "hand" holds a
// translation and has no rotation keys.
struct FTracksFile
{
	// A list of keys may hold 0, 1 or this many. With 3 frames the spine's two rotations fit none
	// of these.
	uint32 Frames = 2;
	float Rate = 10.0f;
	uint32 SpineBone = 1;
	uint32 HandBone = 2;
	// One rotation key is written, and a second when this is 2, so the count matches the data only
	// for 1 and 2.
	uint32 SpineRotations = 2;
	// A quarter turn about Z as a quaternion: the sine and cosine of half the angle, 45 degrees.
	float LastZ = 0.70710678f;
	float LastW = 0.70710678f;

	std::vector<uint8> Bytes() const
	{
		FBytes Out;
		Out.Text("UANM").U32(1).U32(Frames).F32(Rate).U32(2);
		// A track's header is its bone, then the numbers of translation, rotation and scale keys.
		Out.U32(SpineBone).U32(0).U32(SpineRotations).U32(0);
		Out.U32(HandBone).U32(1).U32(0).U32(0);
		// The keys follow after both headers, in track order: the spine's rotations, starting from
		// no rotation, then the hand's translation.
		Out.Floats({0, 0, 0, 1});
		if (SpineRotations == 2)
		{
			Out.Floats({0, 0, LastZ, LastW});
		}
		Out.Floats({0, 30, 0});
		return Out.Data;
	}
};

// The rig's files; the folder F stands for "%s" (assets are kept by path for the process, so each
// set of files gets a folder of its own).
std::string InFolder(const char* Pattern, const std::string& Folder)
{
	std::string Text = Pattern;
	// Each search starts again at the front, so Folder must not contain "%s" itself or the loop
	// would not end.
	for (size_t At = Text.find("%s"); At != std::string::npos; At = Text.find("%s"))
	{
		Text.replace(At, 2, Folder);
	}
	return Text;
}

// "parent" is an index into this same list. The order makes spine bone 1 and hand bone 2, the
// numbers both binary builders use.
const char* const SkeletonJson = R"({"class": "Skeleton", "bones": [
	{"name": "root"}, {"name": "spine", "parent": 0, "location": [0, 0, 50]},
	{"name": "hand", "parent": 1, "location": [0, 20, 0]}]})";
// "render" is a file name relative to the folder of the JSON file.
const char* const MeshJson = R"({"class": "SkeletalMesh", "skeleton": "/Game/%s/SKEL_Rig.SKEL_Rig",
	"materials": [{"slot": "Body"}, {"slot": "Head"}], "render": "SK_Rig.bin"})";
const char* const ClipJson =
	R"({"class": "AnimSequence", "skeleton": "/Game/%s/SKEL_Rig.SKEL_Rig", "length": 0.1, "tracks": "SK_RigSTD.bin"})";
// One triangle here against two in the render file, so a test can tell which of the two lists it
// was given.
const char* const PropJson = R"({"class": "StaticMesh", "materials": [{"slot": "A"}, {"slot": "B"}],
	"vertices": [0, 0, 0, 100, 0, 0, 100, 100, 0], "triangles": [0, 2, 1], "render": "SM_Prop.bin"})";
// The sections are listed against the order of the triangles: slot 1 takes triangle 1 and comes
// first, which shows whether the order is kept.
const char* const PlainJson = R"({"class": "StaticMesh", "materials": [{"slot": "A"}, {"slot": "B"}],
	"vertices": [0, 0, 0, 100, 0, 0, 100, 100, 0], "triangles": [0, 1, 2, 0, 2, 1],
	"sections": [{"material": 1, "first": 1, "count": 1}, {"material": 0, "first": 0, "count": 1}]})";

struct FCapturedErrors : FOutputDevice
{
	FCapturedErrors() { GLog->AddOutputDevice(this); }
	~FCapturedErrors() override { GLog->RemoveOutputDevice(this); }
	void Serialize(const std::string& Message, ELogVerbosity Verbosity, const std::string&) override
	{
		// More severe messages have lower values, so this keeps warnings and errors and drops
		// ordinary log lines.
		if (Verbosity <= ELogVerbosity::Warning)
		{
			Lines.push_back(Message);
		}
	}
	std::vector<std::string> Lines;
};

// A content folder of its own per test, holding rigs with a clip and two static meshes each.
struct FRenderDataFixture : ::testing::Test
{
	fs::path Content;

	void SetUp() override
	{
		// The running test's name gives each test a folder of its own.
		const fs::path Project = fs::temp_directory_path() / "UlmarithRenderData" /
			::testing::UnitTest::GetInstance()->current_test_info()->name();
		// Files left by an earlier run would spoil tests that expect a file to be missing. Nothing
		// is deleted after a test, so its files can be looked at until the next run.
		fs::remove_all(Project);
		Content = Project / "Content";
		FPaths::SetProjectDirOverride(Project.string());
	}
	void TearDown() override { FPaths::SetProjectDirOverride(""); }

	// Writes the rig into Content/Folder.
	void WriteRig(const std::string& Folder) const
	{
		// SetUp creates no folders, so this has to come before the first Write.
		fs::create_directories(Content / Folder);
		Write(Folder + "/SKEL_Rig.json", InFolder(SkeletonJson, Folder));
		Write(Folder + "/SK_Rig.json", InFolder(MeshJson, Folder));
		Write(Folder + "/SK_RigSTD.json", InFolder(ClipJson, Folder));
		Write(Folder + "/SM_Prop.json", PropJson);
		Write(Folder + "/SM_Plain.json", PlainJson);
		Write(Folder + "/SK_Rig.bin", FQuadGeometry().Bytes());
		Write(Folder + "/SK_RigSTD.bin", FTracksFile().Bytes());
		Write(Folder + "/SM_Prop.bin", FQuadGeometry().Bytes());
	}
	void Write(const std::string& Name, const std::string& Text) const
	{
		// A failed assertion here is recorded against the test but leaves only this helper, so the
		// caller carries on.
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, (Content / Name).string()));
	}
	void Write(const std::string& Name, const std::vector<uint8>& Bytes) const
	{
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(Bytes, (Content / Name).string()));
	}
};
} // namespace

TEST_F(FRenderDataFixture, RenderGeometryAndTracksAreReadOnFirstUse)
{
	FCapturedErrors Errors;
	WriteRig("LazyRig");
	// Loading does not read them: they may come later.
	const fs::path Skin = Content / "LazyRig" / "SK_Rig.bin";
	// With the file moved away, a load that tried to open it would log an error and fail the last
	// check of this test.
	fs::rename(Skin, Content / "LazyRig" / "SK_Rig.later");
	USkeletalMesh* Rig = LoadObject<USkeletalMesh>(nullptr, "/Game/LazyRig/SK_Rig.SK_Rig");
	UAnimSequence* Clip = LoadObject<UAnimSequence>(nullptr, "/Game/LazyRig/SK_RigSTD.SK_RigSTD");
	UStaticMesh* Prop = LoadObject<UStaticMesh>(nullptr, "/Game/LazyRig/SM_Prop.SM_Prop");
	ASSERT_NE(Rig, nullptr);
	ASSERT_NE(Clip, nullptr);
	ASSERT_NE(Prop, nullptr);
	// The file must be back before the first GetRenderData, since a failed read is not tried
	// again.
	fs::rename(Content / "LazyRig" / "SK_Rig.later", Skin);

	const FMeshRenderData* Skinned = Rig->GetRenderData();
	ASSERT_NE(Skinned, nullptr);
	EXPECT_EQ(Skinned->GetNumVertices(), 4);
	EXPECT_EQ(Skinned->GetNumTriangles(), 2);
	ASSERT_EQ(Skinned->LodSections.size(), 1u);
	ASSERT_EQ(Skinned->LodSections[0].size(), 2u);
	EXPECT_EQ(Skinned->LodSections[0][1].MaterialIndex, 1u);
	// The section's first triangle is 1 in the file, and each triangle takes three indices, so it
	// starts at index 3.
	EXPECT_EQ(Skinned->LodSections[0][1].FirstIndex, 3u);
	EXPECT_EQ(Skinned->LodSections[0][1].NumTriangles, 1u);
	// Normals are normalised on reading.
	EXPECT_FLOAT_EQ(Skinned->Normals[0].X, -1.0f);
	EXPECT_FLOAT_EQ(Skinned->UVs[2].X, 1.0f);
	EXPECT_EQ(Skinned->SkinWeights[1].Bones[1], 2);
	EXPECT_EQ(Skinned->SkinWeights[1].Weights[0], 128);
	EXPECT_EQ(Skinned->Indices[5], 3u);
	// The same pointer the second time: the data is read once and then kept by the mesh.
	EXPECT_EQ(Rig->GetRenderData(), Skinned);

	const FAnimTracks* Tracks = Clip->GetTracks();
	ASSERT_NE(Tracks, nullptr);
	EXPECT_EQ(Tracks->NumFrames, 2);
	EXPECT_FLOAT_EQ(Tracks->SampleRate, 10.0f);
	ASSERT_EQ(Tracks->Tracks.size(), 2u);
	EXPECT_EQ(Tracks->Tracks[0].BoneIndex, 1);
	EXPECT_TRUE(Tracks->Tracks[0].Translations.empty());
	EXPECT_EQ(Tracks->Tracks[0].Rotations.size(), 2u);
	EXPECT_FLOAT_EQ(Tracks->Tracks[1].Translations[0].Y, 30.0f);

	// A static mesh's render file keeps its collision triangles apart.
	const FMeshRenderData* Drawn = Prop->GetRenderData();
	ASSERT_NE(Drawn, nullptr);
	EXPECT_EQ(Drawn->GetNumTriangles(), 2);
	EXPECT_EQ(Prop->Triangles.size(), 1u);

	// Without a render file the triangles are drawn flat, each with its own corners, in the slots
	// of their sections.
	UStaticMesh* Plain = LoadObject<UStaticMesh>(nullptr, "/Game/LazyRig/SM_Plain.SM_Plain");
	ASSERT_NE(Plain, nullptr);
	const FMeshRenderData* Flat = Plain->GetRenderData();
	ASSERT_NE(Flat, nullptr);
	// Two triangles with three corners each, though the asset lists only three vertices: flat
	// shading needs a separate normal for every triangle at a shared corner.
	ASSERT_EQ(Flat->GetNumVertices(), 6);
	// Corners 0, 1, 2 run clockwise seen from below, the second triangle's seen from above.
	EXPECT_FLOAT_EQ(Flat->Normals[0].Z, -1.0f);
	// The normal is (C - A) ^ (B - A). Corners 0, 1, 2 give (100, 100, 0) ^ (100, 0, 0) = (0, 0,
	// -10000), so -1 at unit length; the second triangle swaps two corners and gets +1.
	EXPECT_FLOAT_EQ(Flat->Normals[3].Z, 1.0f);
	EXPECT_FLOAT_EQ(Flat->UVs[2].X, 1.0f);
	// Vertex 2 lies at (100, 100, 0). One repeat of the image covers 100 units, and the second
	// coordinate runs against its axis, hence 1 and -1.
	EXPECT_FLOAT_EQ(Flat->UVs[2].Y, -1.0f);
	ASSERT_EQ(Flat->LodSections.size(), 1u);
	ASSERT_EQ(Flat->LodSections[0].size(), 2u);
	EXPECT_EQ(Flat->LodSections[0][0].MaterialIndex, 1u);
	EXPECT_EQ(Flat->LodSections[0][0].FirstIndex, 3u);
	EXPECT_EQ(Flat->LodSections[0][1].NumTriangles, 1u);
	EXPECT_TRUE(Errors.Lines.empty());
}

TEST_F(FRenderDataFixture, BrokenFilesReadAsNothingWithOneLine)
{
	// Bytes replaces the rig's valid file named File; an empty list means that the file is removed
	// instead.
	struct FCase
	{
		const char* What;
		const char* File;
		std::vector<uint8> Bytes;
	};
	// Builds a valid file with one change, so that a refusal can only come from that change.
	auto Geometry = [](std::function<void(FQuadGeometry&)> Change)
	{
		FQuadGeometry File;
		Change(File);
		return File.Bytes();
	};
	auto Tracks = [](std::function<void(FTracksFile&)> Change)
	{
		FTracksFile File;
		Change(File);
		return File.Bytes();
	};
	std::vector<uint8> Cut = FQuadGeometry().Bytes();
	// One byte short: the header still promises the full last index.
	Cut.pop_back();
	std::vector<uint8> Version = FQuadGeometry().Bytes();
	// The low byte of the version, straight after the four-character tag.
	Version[4] = 3;
	// Some files break a rule of the format itself. Others are well formed but do not fit their
	// asset: a bone beyond the skeleton, a slot or level the mesh does not have, or a skeletal
	// mesh without weights (flags 3 leaves out the 4).
	const FCase Cases[] = {
		{"cut short", "SK_Rig.bin", Cut},
		{"unknown version", "SK_Rig.bin", Version},
		{"not a geometry file", "SK_Rig.bin", FTracksFile().Bytes()},
		{"index past the vertices", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.LastIndex = 4; })},
		{"section past the triangles", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.SecondSectionCount = 2; })},
		{"weights not adding up", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.LastWeight = 200; })},
		{"bone the skeleton lacks", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.HandBone = 3; })},
		{"no bone weights", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.Flags = 3; })},
		{"other levels than the mesh", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.Lods = 2; })},
		{"other slot than the mesh", "SK_Rig.bin", Geometry([](FQuadGeometry& F) { F.SecondSectionMaterial = 0; })},
		{"slot the static mesh lacks", "SM_Prop.bin", Geometry([](FQuadGeometry& F) { F.SecondSectionMaterial = 2; })},
		{"missing", "SM_Prop.bin", {}},
		{"key count neither 0, 1 nor F", "SK_RigSTD.bin", Tracks([](FTracksFile& F) { F.Frames = 3; })},
		{"no sample rate", "SK_RigSTD.bin", Tracks([](FTracksFile& F) { F.Rate = 0.0f; })},
		{"a bone twice", "SK_RigSTD.bin", Tracks([](FTracksFile& F) { F.HandBone = 1; })},
		{"a bone the skeleton lacks", "SK_RigSTD.bin", Tracks([](FTracksFile& F) { F.HandBone = 3; })},
		{"a rotation without length", "SK_RigSTD.bin",
			Tracks(
				[](FTracksFile& F)
				{
					// With X and Y already 0, this makes all four parts 0, and such a quaternion
					// cannot be brought to unit length.
					F.LastZ = 0.0f;
					F.LastW = 0.0f;
				})},
	};
	for (size_t Index = 0; Index < std::size(Cases); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Case.What);
		// Reusing a folder would return the asset of the case before, along with its remembered
		// result.
		const std::string Folder = "BrokenRig" + std::to_string(Index);
		WriteRig(Folder);
		const fs::path File = Content / Folder / Case.File;
		if (Case.Bytes.empty())
		{
			fs::remove(File);
		}
		else
		{
			Write(Folder + "/" + Case.File, Case.Bytes);
		}
		// Created anew for each case, after the files are written, so it holds only what loading
		// and reading this asset log.
		FCapturedErrors Errors;
		const std::string Stem = fs::path(Case.File).stem().string();
		// No class is given because the cases cover three kinds of asset; the casts below find out
		// which one it is.
		UObject* Asset = StaticLoadObject(nullptr, nullptr, "/Game/" + Folder + "/" + Stem + "." + Stem);
		ASSERT_NE(Asset, nullptr);
		EXPECT_TRUE(Errors.Lines.empty());
		// The second attempt must give null again without another line: a failure is remembered,
		// so a broken file does not fill the log each time it is asked for.
		for (int32 Attempt = 0; Attempt < 2; ++Attempt)
		{
			const void* Read = nullptr;
			if (auto* Skinned = Cast<USkeletalMesh>(Asset))
			{
				Read = Skinned->GetRenderData();
			}
			else if (auto* Static = Cast<UStaticMesh>(Asset))
			{
				Read = Static->GetRenderData();
			}
			else if (auto* Clip = Cast<UAnimSequence>(Asset))
			{
				Read = Clip->GetTracks();
			}
			EXPECT_EQ(Read, nullptr);
		}
		ASSERT_EQ(Errors.Lines.size(), 1u);
		// The message must name the whole path of the file, so that a reader of the log can find
		// it.
		EXPECT_NE(Errors.Lines[0].find(File.string()), std::string::npos) << Errors.Lines[0];
	}
}

TEST_F(FRenderDataFixture, MaterialsSayHowTheyAreDrawnAndInstancesShareIt)
{
	fs::create_directories(Content / "Looks");
	Write("Looks/M_Glow.json",
		R"({"class": "Material", "blendMode": "Additive", "twoSided": true, "shadingModel": "Unlit",
			"scalars": {"Opacity": 0.5}})");
	Write("Looks/MI_Glow.json", R"({"class": "MaterialInstance", "parent": "/Game/Looks/M_Glow.M_Glow",
		"vectors": {"BaseColor": [1, 0, 0, 1]}})");
	Write("Looks/M_Plain.json", R"({"class": "Material"})");
	Write("Looks/M_Bad.json", R"({"class": "Material", "blendMode": "Glowing"})");
	// Loaded through the instance, whose file gives no blend mode, sidedness or shading model; the
	// values checked next can only come from its parent.
	const UMaterialInterface* Instance = LoadObject<UMaterialInterface>(nullptr, "/Game/Looks/MI_Glow.MI_Glow");
	ASSERT_NE(Instance, nullptr);
	EXPECT_EQ(Instance->GetBlendMode(), BLEND_Additive);
	EXPECT_TRUE(Instance->IsTwoSided());
	EXPECT_EQ(Instance->GetShadingModel(), MSM_Unlit);
	float Opacity = 0.0f;
	// The instance has no "Opacity" of its own, so the lookup goes on to the parent. "BaseColor"
	// below is its own, and "Emissive" is in neither, so that lookup returns false.
	EXPECT_TRUE(Instance->GetScalarParameterValue(FName("Opacity"), Opacity));
	EXPECT_EQ(Opacity, 0.5f);
	FLinearColor Colour;
	EXPECT_TRUE(Instance->GetVectorParameterValue(FName("BaseColor"), Colour));
	EXPECT_FALSE(Instance->GetVectorParameterValue(FName("Emissive"), Colour));
	const UMaterialInterface* Plain = LoadObject<UMaterialInterface>(nullptr, "/Game/Looks/M_Plain.M_Plain");
	ASSERT_NE(Plain, nullptr);
	// These are the defaults of a material that gives nothing but its class.
	EXPECT_EQ(Plain->GetBlendMode(), BLEND_Opaque);
	EXPECT_FALSE(Plain->IsTwoSided());
	EXPECT_EQ(Plain->GetShadingModel(), MSM_DefaultLit);
	FCapturedErrors Errors;
	// An unknown blend mode refuses the whole material instead of falling back to the default.
	EXPECT_EQ(LoadObject<UMaterialInterface>(nullptr, "/Game/Looks/M_Bad.M_Bad"), nullptr);
	ASSERT_EQ(Errors.Lines.size(), 1u);
	EXPECT_NE(
		Errors.Lines[0].find("\"blendMode\" must be one of Opaque, Masked, Translucent, Additive"), std::string::npos);
}
