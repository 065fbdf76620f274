/*
 * Checks the weapon tables and mesh files used to put items into a character's hands. The first
 * test parses two small documents and looks up meshes and sockets; the second builds a binary mesh
 * in memory, damages it in two ways and then reads a sword from the project's content. The last
 * one loads the project's own catalog and writes its sockets into the rigs of the eight tribes.
 * The second and third tests therefore need the content files to be present, and the third changes
 * rig objects that other code in the process may share.
 */
#include "Framework/VormekTribes.h"
#include "Presentation/VormekCharacterRigs.h"
#include "Presentation/VormekWeapons.h"

#include "Assets/AssetLoading.h"
#include "Automation/AutomationTest.h"
#include "Core/MemoryWriter.h"
#include "Core/Paths.h"

#include <cmath>

namespace
{
constexpr uint32 WeaponCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// Has no socket sections at all, and the table must still be accepted without them.
const char* const FirstDocument = R"({"schema_version":1,"items":{"4001":[["WPN_LSW_00","R"]],)"
								  R"("4327":[["WPN_LGlove_00","L"],["WPN_RGlove_00","R"]]}})";

// The entries of "item_sockets" and "item_sheaths" belong to the meshes listed under the same item
// number. The two rotations are half and third turns, so a mixed-up component order would be
// noticeable.
const char* const SocketDocument = R"({
	"schema_version": 1,
	"items": {"4001": [["WPN_LSW_00", "R"]], "5701": [["WPN_SLD_00", "L"]]},
	"item_sockets": {"4001": ["RightHand"], "5701": ["SLD"]},
	"item_sheaths": {"4001": ["RWeapon"], "5701": ["BWeapon03"]},
	"sockets": {
		"Naga": {
			"RightHand": {"bone": "R_Wrist", "location": [10, 0, 2], "rotation": [-1, 0, 0, 0]},
			"SLD": {"bone": "L_ForeArmTwist", "location": [0, -10, 0], "rotation": [0.5, 0.5, -0.5, 0.5]}
		}
	}
})";

bool Near(double A, double B)
{
	// An absolute tolerance, which suits quaternion components because they stay between -1 and 1.
	return std::abs(A - B) <= 1e-4;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekWeaponCatalogTest, "Vormek.Weapons.Catalog", WeaponCaseFlags)
bool FVormekWeaponCatalogTest::RunTest(const std::string&)
{
	FVormekWeaponCatalog Catalog;
	TestTrue("the table is read", VormekWeapons::ParseWeaponsCatalog(Catalog, FirstDocument));
	const std::vector<FVormekWeaponMesh> Sword = Catalog.FindItemMeshes(4001);
	if (TestEqual("a sword is one mesh", int32(Sword.size()), 1))
	{
		TestEqual("its mesh", Sword[0].Mesh, "WPN_LSW_00");
		TestFalse("in the right hand", Sword[0].bLeftHand);
	}
	const std::vector<FVormekWeaponMesh> Gloves = Catalog.FindItemMeshes(4327);
	// The size is tested first so that the indexed reads are skipped when a mesh is missing. The
	// order of the document is kept: left glove, then right.
	TestTrue("gauntlets go on both hands", Gloves.size() == 2 && Gloves[0].bLeftHand && !Gloves[1].bLeftHand);
	TestEqual("an armor shows nothing in the hands", int32(Catalog.FindItemMeshes(5001).size()), 0);

	FVormekWeaponCatalog Broken;
	TestFalse("broken JSON is refused", VormekWeapons::ParseWeaponsCatalog(Broken, "["));

	FVormekWeaponCatalog WithSockets;
	TestTrue("a table with sockets is read", VormekWeapons::ParseWeaponsCatalog(WithSockets, SocketDocument));
	const std::vector<FVormekWeaponMesh> HeldSword = WithSockets.FindItemMeshes(4001);
	const std::vector<FVormekWeaponMesh> Shield = WithSockets.FindItemMeshes(5701);
	// An empty lookup is replaced by an empty string, so a missing item fails the comparison
	// instead of reading past the end of the vector.
	TestEqual("the sword is held by the right hand socket", HeldSword.empty() ? std::string() : HeldSword[0].Socket,
		"RightHand");
	TestEqual("the shield by its own", Shield.empty() ? std::string() : Shield[0].Socket, "SLD");
	TestEqual(
		"sheathed, the sword hangs at the hip", HeldSword.empty() ? std::string() : HeldSword[0].Sheath, "RWeapon");
	TestEqual("and the shield on the back", Shield.empty() ? std::string() : Shield[0].Sheath, "BWeapon03");

	FVormekWeaponSocket Hand;
	// FindSocket reports success through its return value and fills the last argument, so Hand is
	// read only inside this branch.
	if (TestTrue("the Naga has a right hand socket", WithSockets.FindSocket("Naga", "RightHand", Hand)))
	{
		TestEqual("on the wrist", Hand.Bone, FName("R_Wrist"));
		TestEqual("inside the fist", Hand.Location, FVector(10.0, 0.0, 2.0), 1e-4);
		const FQuat& Q = Hand.Rotation;
		// A half turn about X has W = 0 and X = 1 or -1; both signs mean the same rotation and are
		// accepted.
		TestTrue("turned half round",
			Near(Q.Z, 0.0) && Near(Q.W, 0.0) && ((Near(Q.X, -1.0) || Near(Q.X, 1.0)) && Near(Q.Y, 0.0)));
	}
	FVormekWeaponSocket ShieldSocket;
	TestTrue("the shield sits on the forearm",
		WithSockets.FindSocket("Naga", "SLD", ShieldSocket) && ShieldSocket.Bone == FName("L_ForeArmTwist"));
	FVormekWeaponSocket Other;
	TestFalse("another tribe has none here", WithSockets.FindSocket("Deva", "RightHand", Other));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekWeaponMeshTest, "Vormek.Weapons.MeshFile", WeaponCaseFlags)
bool FVormekWeaponMeshTest::RunTest(const std::string&)
{
	std::vector<uint8> Bytes;
	{
		FMemoryWriter Writer(Bytes);
		// The header is the number of points, then the number of triangles, as two 32-bit values:
		// 8 bytes in all.
		Writer << uint32(3) << uint32(1);
		// Three blocks follow one another, not interleaved: nine floats of positions, nine of
		// normals and six of UVs. That is 24 floats or 96 bytes, so the indices start at byte 8 +
		// 96 = 104.
		const float Floats[] = {0, 0, 0, 0, 90, 0, 3, 40, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
		for (const float Value : Floats)
		{
			Writer << Value;
		}
		Writer << uint32(0) << uint32(1) << uint32(2);
	}

	FVormekWeaponMeshData Mesh;
	TestTrue("a whole file is read", VormekWeapons::ParseWeaponMeshFile(Mesh, Bytes));
	// The result is kept because the reads of element 1 below depend on it as well as on the
	// number of UVs.
	const bool bThreePoints = TestEqual("three points", int32(Mesh.Positions.size()), 3);
	if (bThreePoints && TestEqual("three uvs", int32(Mesh.UVs.size()), 3))
	{
		TestEqual("second point", Mesh.Positions[1], FVector(0.0, 90.0, 0.0), 1e-4);
		TestEqual("uv of the second point", Mesh.UVs[1], FVector2D(1.0, 0.0));
	}
	TestEqual("one triangle", Mesh.Indices, std::vector<int32>{0, 1, 2});

	// Drops the last index, leaving 112 of 116 bytes. The header still promises a full triangle,
	// so the reader has to compare its counts with the actual size.
	const std::vector<uint8> Cut(Bytes.begin(), Bytes.end() - 4);
	FVormekWeaponMeshData CutMesh;
	TestFalse("a cut file is refused", VormekWeapons::ParseWeaponMeshFile(CutMesh, Cut));

	// Byte 104 is the low byte of the first index, which turns 0 into 9 while only points 0 to 2
	// exist. This edit comes last because the whole file and the cut copy both need the intact
	// bytes.
	Bytes[104] = 9;
	FVormekWeaponMeshData PastMesh;
	TestFalse("an index past the points is refused", VormekWeapons::ParseWeaponMeshFile(PastMesh, Bytes));

	std::vector<uint8> SwordBytes;
	const std::string SwordPath =
		FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Weapons/WPN_15th_Sword2H.bin");
	if (TestTrue("sword bin exists", FFileHelper::LoadFileToArray(SwordBytes, SwordPath)))
	{
		FVormekWeaponMeshData Sword;
		if (TestTrue("sword bin parses", VormekWeapons::ParseWeaponMeshFile(Sword, SwordBytes)))
		{
			int32 FrontFaces = 0;
			int32 BackFaces = 0;
			// Adding 2 on the left avoids subtracting from an unsigned size, which would wrap
			// round for an empty list. It also skips an incomplete triangle at the end.
			for (size_t Corner = 0; Corner + 2 < Sword.Indices.size(); Corner += 3)
			{
				const FVector& P0 = Sword.Positions[Sword.Indices[Corner]];
				const FVector& P1 = Sword.Positions[Sword.Indices[Corner + 1]];
				const FVector& P2 = Sword.Positions[Sword.Indices[Corner + 2]];
				// The edges are crossed in reverse order, so a clockwise triangle gives a normal
				// on the same side as the stored one. For the small mesh above, (3, 40, 0) x (0,
				// 90, 0) has Z = 270, which is positive against the normal (0, 0, 1) and counts as
				// a front face.
				const double Facing =
					FVector::DotProduct(FVector::CrossProduct(P2 - P0, P1 - P0), Sword.Normals[Sword.Indices[Corner]]);
				// Slivers whose value lies within 1e-4 of zero count for neither side. The minimum
				// of 301 front faces keeps a mesh of nothing but slivers from passing.
				FrontFaces += Facing > 1e-4 ? 1 : 0;
				BackFaces += Facing < -1e-4 ? 1 : 0;
			}
			TestTrue("sword uses UE clockwise front-face winding",
				Sword.Indices.size() >= 3 && FrontFaces >= 301 && BackFaces == 0);
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekOriginalFxSocketsTest, "Vormek.SkillFx.OriginalSockets",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekOriginalFxSocketsTest::RunTest(const std::string&)
{
	const FVormekWeaponCatalog& Catalog = VormekWeapons::LoadWeaponsCatalog();
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		const std::string Name = GetTribeName(Tribe);
		FVormekWeaponSocket Wing;
		// A failure moves on to the next tribe, so one run reports every tribe that lacks its
		// socket or its rig.
		if (!TestTrue(Name, Catalog.FindSocket(Name, "Wing", Wing)))
		{
			continue;
		}
		USkeletalMesh* Rig = LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe));
		if (!TestNotNull("tribe rig", Rig))
		{
			continue;
		}
		// Writes into the loaded rig itself, so FindSocket below has to come after it.
		Catalog.AddTribeSockets(Rig, Name);
		const FMeshSocket* Socket = Rig->FindSocket(FName("Wing"));
		if (TestNotNull("original Wing attachment is restored", Socket))
		{
			TestEqual("parent from Basic.vmb", Socket->BoneName, FName("WeaponSpine"));
			TestTrue("original local position", Socket->RelativeTransform.GetTranslation().Equals(Wing.Location, 1e-4));
			const FQuat Q = Socket->RelativeTransform.GetRotation();
			const FQuat& E = Wing.Rotation;
			TestTrue("original local orientation",
				(Near(Q.X, E.X) && Near(Q.Y, E.Y) && Near(Q.Z, E.Z) && Near(Q.W, E.W)) ||
					(Near(Q.X, -E.X) && Near(Q.Y, -E.Y) && Near(Q.Z, -E.Z) && Near(Q.W, -E.W)));
		}
		// The count is taken after the first call, so it includes the sockets just added. A second
		// call must recognise them by what is already there and leave the number unchanged.
		const int32 Count = int32(Rig->Sockets.size());
		Catalog.AddTribeSockets(Rig, Name);
		TestEqual("restoring the model twice does not duplicate sockets", int32(Rig->Sockets.size()), Count);
	}
	return true;
}
