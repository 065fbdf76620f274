// Where monsters may stand and walk, in a tiny synthetic zone of engine cubes.
#include "World/VormekGround.h"
#include "World/VormekMonster.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr uint32 MonsterFloorCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// A plain actor whose root is a blocking engine cube at Location with the given scale.
UStaticMeshComponent* SpawnBlockingCube(UWorld* World, UStaticMesh* Cube, const FVector& Location, const FVector& Scale)
{
	// The world owns the actor and its cube, so the returned pointer is valid only until
	// DestroyWorld. Callers keep it to move, tilt or disable the cube between probes.
	AActor* Holder = World->SpawnActor<AActor>();
	UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Holder, nullptr, FName("Cube"));
	Holder->SetRootComponent(Component);
	Component->SetStaticMesh(Cube);
	Component->SetCollisionProfileName(FName("BlockAll"));
	Component->RegisterComponent();
	Component->SetWorldLocation(Location);
	Component->SetWorldScale3D(Scale);
	return Component;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterFloorTest, "Vormek.Monsters.FloorAndWalls", MonsterFloorCaseFlags)

bool FVormekMonsterFloorTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekGround* Ground = World->SpawnActor<AVormekGround>();
	// The terrain's own mesh would also stop traces; with it disabled, only the cubes below act as
	// floor or wall.
	Ground->Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	// Nine by nine samples of two bytes make 162 bytes. Both height limits are 0, so the terrain
	// is flat at Z 0 over 800 x 800 cm.
	TestTrue("synthetic map",
		VormekGround::ParseTerrainMeta(Ground->TerrainMeta,
			"{\"size\":9,\"sectionsPerSide\":1,\"minHeight\":0,\"maxHeight\":0,\"cellCm\":100,\"cmPerUnit\":1,"
			"\"spawnX\":400,\"spawnY\":-400}",
			std::vector<uint8>(162, 0)));
	const uint8 Header[] = {'V', 'N', 'A', 'V', 1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0};
	// The 16 header bytes plus 8 * 8 cells of two bytes make 144. All cells are 0, so mask 17
	// forbids none of them and each refusal below comes from geometry.
	std::vector<uint8> Grid(144, 0);
	std::copy(std::begin(Header), std::end(Header), Grid.begin());
	VormekGround::ParseNavGrid(Ground->NavGrid, Grid);

	UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube");
	// The engine cube is 100 cm wide, so this slab is 800 x 800 x 20 and its top lies at -10 + 10
	// = 0, level with the terrain.
	UStaticMeshComponent* Slab = SpawnBlockingCube(World, Cube, FVector(400.0, -400.0, -10.0), FVector(8.0, 8.0, 0.2));

	double Z = 0.0;
	TestTrue("flat ground accepted", VormekMonster::ProbeFloor(World, FVector2D(300.0, -400.0), 17, Z, 0));
	const FVector PathFrom(200.0, -400.0, 0.0);
	const FVector PathTo(600.0, -400.0, 0.0);
	TestTrue("open path accepted", VormekMonster::IsPathClear(World, PathFrom, PathTo, 17, 0));

	// The wall fills X 390 to 410 and Y -600 to -200, up to Z 200. The path crosses it at X 400,
	// while both endpoints stay 190 cm clear.
	UStaticMeshComponent* Wall = SpawnBlockingCube(World, Cube, FVector(400.0, -400.0, 100.0), FVector(0.2, 4.0, 2.0));
	TestFalse(
		"wall between clear endpoints blocks movement", VormekMonster::IsPathClear(World, PathFrom, PathTo, 17, 0));
	// The wall stands on the centre point probed next, so its top would otherwise be found in
	// place of the slab.
	Wall->SetCollisionEnabled(ECollisionEnabled::NoCollision);

	const FVector2D Centre(400.0, -400.0);
	Slab->SetWorldRotation(FRotator(20.0, 0.0, 0.0));
	TestTrue("gentle slope accepted", VormekMonster::ProbeFloor(World, Centre, 17, Z, 0));
	Slab->SetWorldRotation(FRotator(55.0, 0.0, 0.0));
	TestFalse("steep hillside rejected even on an allowed cell", VormekMonster::ProbeFloor(World, Centre, 17, Z, 0));

	Slab->SetWorldRotation(FRotator::ZeroRotator);
	// The slab is level again before it is raised; its top is now at 1990 + 10 = 2000, far above
	// the terrain at 0.
	Slab->SetWorldLocation(FVector(400.0, -400.0, 1990.0));
	TestTrue("raised structural floor found above raw terrain", VormekMonster::ProbeFloor(World, Centre, 17, Z, 0));
	// Z still holds the result of the probe just above.
	TestTrue("feet use the raised floor, not terrain below it", std::abs(Z - 2000.0) < 1.0);

	World->DestroyWorld(false);
	return true;
}
