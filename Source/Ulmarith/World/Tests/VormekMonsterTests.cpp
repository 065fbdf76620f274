/*
 * Checks the monster code from spawn table text through movement to loaded models. The table, leg
 * and wander tests run on literal input and a seeded random stream, so they need no world or
 * converted content. The two asset tests turn an asset name into object paths and load what those
 * paths name. The last one takes its names from the zone spawn tables on disk, so it follows the
 * content as tables change, while the test before it uses a fixed list.
 */
#include "World/VormekMonster.h"
#include "World/VormekSpawnTables.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Paths.h"

#include <set>

namespace
{
constexpr uint32 MonsterCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
// The asset cases load converted content, so they stay out of client-context runs.
constexpr uint32 MonsterAssetCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSpawnTableTest, "Vormek.Monsters.SpawnTable", MonsterCaseFlags)
bool FVormekSpawnTableTest::RunTest(const std::string&)
{
	// Each point is X, Y and range. The second group has a count but no points, so the parser has
	// to drop it and one group remains of the two.
	const char* const Sample =
		R"({"schema_version":1,"zone":1,"spawns":[{"monster":2001,"name":"Vasabhum","asset":"SK_MON_Vasabhum",)"
		R"("count":3,"points":[[100.0,-200.0,50.0],[300.0,-400.0,0.0]]},{"monster":2002,"name":"Empty",)"
		R"("asset":"SK_MON_Varaha","count":2,"points":[]}]})";
	std::vector<FVormekSpawnGroupDef> Groups;
	// Groups[0] is read right after this, so the test stops here unless the parse succeeded and
	// left exactly one group.
	if (!TestTrue("a valid table is accepted", VormekMonster::ParseSpawnTable(Sample, Groups)) ||
		!TestEqual("groups without points place nothing", int32(Groups.size()), 1))
	{
		return false;
	}
	const FVormekSpawnGroupDef& Group = Groups[0];
	TestEqual("asset", Group.Asset, FName("SK_MON_Vasabhum"));
	TestEqual("count", Group.Count, 3);
	TestEqual("points", int32(Group.Points.size()), 2);
	if (Group.Points.size() == 2)
	{
		TestEqual("point location", FVector2D(Group.Points[1].X, Group.Points[1].Y), FVector2D(300.0, -400.0));
		TestEqual("range is the third value", Group.Points[0].Radius, 50.0, double(0.0001f));
	}

	std::vector<FVormekSpawnGroupDef> Rejected;
	TestFalse("broken JSON is rejected", VormekMonster::ParseSpawnTable("{", Rejected));
	// Unlike the lone brace above, this is well-formed JSON, so it is the absence of a spawns list
	// that must cause the refusal.
	TestFalse("a table without spawns is rejected", VormekMonster::ParseSpawnTable("{}", Rejected));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterLegTest, "Vormek.Monsters.Leg", MonsterCaseFlags)
bool FVormekMonsterLegTest::RunTest(const std::string&)
{
	const double Tolerance = double(0.0001f);
	FVormekMonsterLeg Walk;
	Walk.From = FVector(0.0, 0.0, 10.0);
	Walk.To = FVector(300.0, 0.0, 40.0);
	Walk.StartSeconds = 10.0;
	Walk.MoveSeconds = 2.0f;
	TestEqual("before the start it stands at the origin", Walk.GetPositionAt(9.0), FVector(0, 0, 10), Tolerance);
	// At 11.0 one of the two seconds has passed, so the leg is half done: X is 300 / 2 = 150 and Z
	// is 10 + 30 / 2 = 25. Height is interpolated along with the ground position.
	TestEqual("halfway", Walk.GetPositionAt(11.0), FVector(150, 0, 25), Tolerance);
	TestEqual("after the end it stands at the destination", Walk.GetPositionAt(20.0), FVector(300, 0, 40), Tolerance);
	TestTrue("moving during the leg", Walk.IsMovingAt(11.0));
	TestFalse("standing after the leg", Walk.IsMovingAt(12.5));
	TestFalse("standing before the leg", Walk.IsMovingAt(9.0));

	// Start and duration keep their defaults here. A standing monster is expressed as a leg whose
	// ends are equal, so both queries must cope with such a leg at whatever time they are asked.
	FVormekMonsterLeg Stand;
	Stand.From = Stand.To = FVector(5.0, 5.0, 5.0);
	TestEqual("a leg without movement stays put", Stand.GetPositionAt(100.0), FVector(5, 5, 5), Tolerance);
	TestFalse("a leg without movement is never moving", Stand.IsMovingAt(0.0));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterWanderTest, "Vormek.Monsters.Wander", MonsterCaseFlags)
bool FVormekMonsterWanderTest::RunTest(const std::string&)
{
	const FVector2D Home(1000.0, -1000.0);
	// The fixed seed makes the 200 steps the same on each run, so a failure can be repeated.
	FRandomStream Stream(7);
	FVector2D Current = Home;
	for (int32 Step = 0; Step < 200; ++Step)
	{
		const FVector2D Next = VormekMonster::PickWanderPoint(Home, 2400.0, Current, Stream);
		// Two limits hold at once: 2400 from home and 800 from the current position. The extra
		// 0.01 absorbs rounding. The test stops at the first bad step because later steps start
		// from it.
		if (!TestTrue("destinations stay inside the spawn range", (Next - Home).Size() <= 2400.01) ||
			!TestTrue("each leg is a short walk", (Next - Current).Size() <= 800.01))
		{
			return false;
		}
		Current = Next;
	}
	TestEqual(
		"a point without range stays at the point", VormekMonster::PickWanderPoint(Home, 0.0, Home, Stream), Home);
	// The monster starts 10000 units east of home, far outside 2400. The result need not be inside
	// the range yet; its squared distance must just drop below 10000 squared, which is 100000000.
	const FVector2D Back = VormekMonster::PickWanderPoint(Home, 2400.0, FVector2D(11000.0, -1000.0), Stream);
	TestTrue("a monster outside its range walks back toward it", (Back - Home).SizeSquared() < 100000000.0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterAssetsTest, "Vormek.Monsters.Assets", MonsterAssetCaseFlags)
bool FVormekMonsterAssetsTest::RunTest(const std::string&)
{
	TestEqual("mesh path", VormekMonster::GetMonsterMeshPath("SK_MON_Varaha"),
		"/Game/Generated/Monsters/MON_Varaha/SK_MON_Varaha.SK_MON_Varaha");
	TestEqual("clip path", VormekMonster::GetMonsterClipPath("SK_MON_Varaha", "WLK"),
		"/Game/Generated/Monsters/MON_Varaha/SK_MON_VarahaWLK.SK_MON_VarahaWLK");
	for (const char* Asset : {"SK_MON_Vasabhum", "SK_MON_Mlecchas_Karmana", "SK_MON_Varaha_Raja"})
	{
		TestNotNull(Asset, LoadObject<USkeletalMesh>(nullptr, VormekMonster::GetMonsterMeshPath(Asset)));
		for (const char* Clip : {"STD", "WLK", "HIT", "DIE"})
		{
			TestNotNull(Asset, LoadObject<UAnimSequence>(nullptr, VormekMonster::GetMonsterClipPath(Asset, Clip)));
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekMonsterRestoredAssetsTest, "Vormek.Monsters.RestoredAssets", MonsterAssetCaseFlags)
bool FVormekMonsterRestoredAssetsTest::RunTest(const std::string&)
{
	std::set<std::string> Assets;
	// Only a model whose mesh and every clip passed counts as validated.
	int32 Validated = 0;
	for (const char* Map : {"Rovidez", "Zevezazo", "Dora"})
	{
		std::string Text;
		FFileHelper::LoadFileToString(
			Text, FPaths::Combine(FPaths::ProjectContentDir(), std::string("Terrain/") + Map + "Spawns.json"));
		std::vector<FVormekSpawnGroupDef> Groups;
		if (!TestTrue("zone spawn table", VormekMonster::ParseSpawnTable(Text, Groups)))
		{
			continue;
		}
		for (const FVormekSpawnGroupDef& Group : Groups)
		{
			const std::string Asset = Group.Asset.ToString();
			// The name is recorded before loading, so a model shared by several groups or maps is
			// checked once and a broken one is reported once.
			if (!Assets.insert(Asset).second)
			{
				continue;
			}
			const USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, VormekMonster::GetMonsterMeshPath(Asset));
			if (!Mesh)
			{
				AddError(Printf("Expected '%s' to be not null.", Asset));
				continue;
			}
			bool bValid = true;
			for (const char* Code : {"STD", "WLK", "RUN"})
			{
				const UAnimSequence* Clip =
					LoadObject<UAnimSequence>(nullptr, VormekMonster::GetMonsterClipPath(Asset, Code));
				// A missing clip marks the model invalid but the loop goes on, so one run names
				// each missing clip of the model.
				if (!Clip)
				{
					AddError(Printf("Expected '%s%s' to be not null.", Asset, Code));
					bValid = false;
					continue;
				}
				// A clip can drive the mesh when both refer to the same skeleton. Using &= instead
				// of && lets the length check run even after this one has failed.
				bValid &= TestEqual("animation fits the restored model", Mesh->GetSkeleton(), Clip->GetSkeleton());
				bValid &= TestTrue("animation is playable", Clip->GetPlayLength() > 0.0f);
			}
			Validated += bValid ? 1 : 0;
		}
	}
	AddInfo(Printf("Validated %d distinct monster models", Validated));
	return true;
}
