/*
 * Checks how a zone's ground data turns into heights, spawn points and solid surfaces. The first
 * two cases feed a 3 x 3 synthetic terrain to the parser and read heights and corrected positions
 * back from the result. The others build a throwaway game world: they trace against the plaza and
 * altar models, walk a character up to the altar and back, and click on the HUD beside it. A case
 * that has created its world destroys it before it returns, early exits included.
 */
#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"
#include "World/VormekGround.h"
#include "World/VormekTerrain.h"
#include "World/VormekZoneGround.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <initializer_list>

namespace
{
constexpr uint32 GroundWorldCaseFlags =
	uint32(EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter);
constexpr uint32 GroundCaseFlags = uint32(
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter);

// Three samples per side, 200 cm apart, cover X 0 to 400 and Y 0 to -400. Heights are scaled by
// cmPerUnit: sample 0 means -10 * 10 = -100 cm and sample 65535 means 90 * 10 = 900 cm. The spawn
// lies exactly on the centre sample, the only raised one.
const char* const SmallTerrainDescription = R"({"size": 3, "minHeight": -10.0, "maxHeight": 90.0, "cellCm": 200.0,
	"cmPerUnit": 10.0, "sectionsPerSide": 1, "spawnX": 200.0, "spawnY": -200.0})";

// Each sample low byte first, in order.
std::vector<uint8> MakeHeightBytes(std::initializer_list<uint16> Samples)
{
	std::vector<uint8> Bytes;
	for (const uint16 Sample : Samples)
	{
		// A sample of 0x1234 becomes 0x34, 0x12, whatever the byte order of the machine running
		// the test.
		Bytes.push_back(uint8(Sample & 0xFF));
		Bytes.push_back(uint8(Sample >> 8));
	}
	return Bytes;
}

std::string VectorText(const FVector& V)
{
	return Printf("X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
}

std::string BoxText(const FBox& Box)
{
	return Printf(
		"IsValid=%s, Min=(%s), Max=(%s)", Box.IsValid ? "true" : "false", VectorText(Box.Min), VectorText(Box.Max));
}

// Walks the character along X until it is within 5 of TargetX (at most 600 steps of 1/60 s).
void WalkCharacterToX(ACharacter* Character, UCharacterMovementComponent* Movement, double TargetX, double Direction)
{
	// The cap of 600 steps is 10 simulated seconds, so a blocked character ends the loop instead
	// of hanging it. Nothing reports that case; callers must check the final X themselves.
	for (int32 Step = 0; Step < 600; ++Step)
	{
		// Multiplying by Direction (1 or -1) gives the distance still to go either way, and a
		// negative value once the target is passed. Walking back to 54220 from 54224 gives -4 * -1
		// = 4, which stops the walk.
		if ((TargetX - Character->GetActorLocation().X) * Direction <= 5.0)
		{
			return;
		}
		Character->AddMovementInput(FVector(Direction, 0.0, 0.0), 1.0f, true);
		Movement->PerformMovement(1.0f / 60.0f);
	}
}

// All 0 but the centre (column 1, row 1).
std::vector<uint8> SmallTerrainHeights()
{
	return MakeHeightBytes({0, 0, 0, 0, 65535, 0, 0, 0, 0});
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMapDataTest, "Vormek.Map.Data", GroundCaseFlags)

bool FVormekMapDataTest::RunTest(const std::string&)
{
	FVormekTerrainMeta Terrain;
	if (!TestTrue("valid map data is accepted",
			VormekGround::ParseTerrainMeta(Terrain, SmallTerrainDescription, SmallTerrainHeights())))
	{
		return false;
	}
	TestEqual("lowest sample is the minimum height in cm", Terrain.GetSampleHeight(0, 0), -100.0, 0.01);
	TestEqual("highest sample is the maximum height in cm", Terrain.GetSampleHeight(1, 1), 900.0, 0.01);
	// X 100 is halfway between column 0 (-100 cm) and column 1 (900 cm) on row 1, hence 400.
	TestEqual(
		"ground is interpolated between samples", SampleTerrainHeight(Terrain, FVector2D(100.0, -200.0)), 400.0, 0.01);
	// Y -200 is one cell of 200 cm along the negative axis, so it selects row 1 and the centre
	// peak.
	TestEqual(
		"legacy Z runs along negative Unreal Y", SampleTerrainHeight(Terrain, FVector2D(200.0, -200.0)), 900.0, 0.01);
	// The peak is at 900 and the spawn adds a standing height of 120, giving 1020.
	TestEqual("the spawn stands above the ground", Terrain.GetSpawnPoint(), FVector(200.0, -200.0, 1020.0));

	FVormekTerrainMeta ShortTerrain;
	// Three samples are 6 bytes, while a 3 x 3 terrain needs 9 samples, or 18 bytes.
	TestFalse("wrong sample count is rejected",
		VormekGround::ParseTerrainMeta(ShortTerrain, SmallTerrainDescription, MakeHeightBytes({0, 1, 2})));
	// The height bytes are the valid ones here, so only the empty description can cause the
	// refusal.
	FVormekTerrainMeta EmptyTerrain;
	TestFalse(
		"invalid metadata is rejected", VormekGround::ParseTerrainMeta(EmptyTerrain, "{}", SmallTerrainHeights()));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMapRestoreTest, "Vormek.Map.RestoredLocation", GroundCaseFlags)

bool FVormekMapRestoreTest::RunTest(const std::string&)
{
	FVormekTerrainMeta Terrain;
	if (!TestTrue("valid map data is accepted",
			VormekGround::ParseTerrainMeta(Terrain, SmallTerrainDescription, SmallTerrainHeights())))
	{
		return false;
	}
	const FVector Spawn(200.0, -200.0, 1020.0);
	struct FLiftRow
	{
		const char* What;
		FVector Location;
		FVector Expected;
	};
	// Off-map points and the exact zero position fall back to the spawn. Zero needs its own row
	// because it lies on the map's corner, where the ground is at -100, so it is neither outside
	// nor buried. On the map, only a point that is too low changes: at the centre, Z 0 becomes 900
	// + 120 = 1020, while 1500 stays.
	const FLiftRow Rows[] = {
		{"a save from the old provisional world goes to the spawn", FVector(-34.125, -34.125, 40.15), Spawn},
		{"a new character's zero position goes to the spawn", FVector(0.0, 0.0, 0.0), Spawn},
		{"a position beyond the far edge goes to the spawn", FVector(5000.0, -200.0, 1000.0), Spawn},
		{"a position on the map is preserved", FVector(200.0, -200.0, 1500.0), FVector(200.0, -200.0, 1500.0)},
		{"a position under the ground is lifted out of it", FVector(200.0, -200.0, 0.0),
			FVector(200.0, -200.0, 1020.0)},
	};
	for (const FLiftRow& Row : Rows)
	{
		TestEqual(Row.What, Terrain.LiftAboveGround(Row.Location), Row.Expected);
	}
	// A default-constructed terrain has no bounds to judge a position by, so the position must
	// come back unchanged rather than be sent to a meaningless spawn.
	const FVormekTerrainMeta NeverRead;
	TestEqual("without map data a restored position is untouched",
		NeverRead.LiftAboveGround(FVector(150.0, 250.0, 350.0)), FVector(150.0, 250.0, 350.0));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMapCollisionTest, "Vormek.Map.ObjectsAreSolid", GroundWorldCaseFlags)

bool FVormekMapCollisionTest::RunTest(const std::string&)
{
	UStaticMesh* Plaza = LoadObject<UStaticMesh>(
		nullptr, "/Game/Generated/Rovidez/SM_Rovidez_k01_re_man_refineplaza_01.SM_Rovidez_k01_re_man_refineplaza_01");
	if (!TestNotNull("the plaza model exists", Plaza))
	{
		return false;
	}
	// With this flag, simple queries also use the render triangles, so the floor that bodies meet
	// has the shape of the model and not of a rough hull.
	TestEqual(
		"the plaza collides with its own triangles", int32(Plaza->CollisionTraceFlag), int32(CTF_UseComplexAsSimple));
	TestTrue("the plaza has triangles to collide with", Plaza->HasComplexCollision());

	// The world holds nothing but the plaza, so a hit below can come from no other surface.
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AActor* Holder = World->SpawnActor<AActor>();
	USceneComponent* Root = NewObject<USceneComponent>(Holder, nullptr, FName("Root"));
	Holder->SetRootComponent(Root);
	Root->RegisterComponent();
	UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Holder, nullptr, FName("Plaza"));
	Component->SetupAttachment(Root);
	Component->SetStaticMesh(Plaza);
	// The mesh and the collision profile are set before registration, so the physics state is
	// created with both in place.
	Component->SetCollisionProfileName(FName("BlockAll"));
	Component->RegisterComponent();

	FHitResult Hit;
	if (TestTrue("a body falling on the plaza hits its floor",
			World->LineTraceSingleByChannel(
				Hit, FVector(2200.0, 250.0, 1000.0), FVector(2200.0, 250.0, -1000.0), ECC_WorldStatic)))
	{
		// The component has no offset, so the trace coordinates are also the model's own; the
		// floor at this point must lie between 200 and 230.
		TestTrue("the floor is where it is drawn", Hit.ImpactPoint.Z > 200.0 && Hit.ImpactPoint.Z < 230.0);
	}
	World->DestroyWorld(false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekPortalAltarCollisionTest, "Vormek.Map.PortalAltarCollision", GroundWorldCaseFlags)

bool FVormekPortalAltarCollisionTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekGround* Ground = World->SpawnActor<AVormekGround>();
	// The zone id has to be set before LoadZoneMap, which takes no argument and works from the
	// actor's state.
	Ground->ZoneId = 1;
	Ground->LoadZoneMap();

	UStaticMesh* Altar = LoadObject<UStaticMesh>(
		nullptr, "/Game/Generated/Rovidez/SM_Rovidez_k01_re_areapotal_01.SM_Rovidez_k01_re_areapotal_01");
	if (!TestNotNull("the altar model exists", Altar))
	{
		World->DestroyWorld(false);
		return false;
	}
	// Diagnostics for a failing run. The last number is 1 or 0 for whether triangles are present,
	// not a count.
	AddInfo(Printf("Altar bounds %s; complexity %d; triangles %d", BoxText(Altar->GetBoundingBox()),
		int32(Altar->CollisionTraceFlag), Altar->HasComplexCollision() ? 1 : 0));
	std::vector<UStaticMeshComponent*> Components;
	Ground->GetComponents(Components);
	// This loop only logs the placed altar instances; finding none fails nothing here, but the
	// floor traces below would then show it.
	for (const UStaticMeshComponent* Component : Components)
	{
		if (Component->GetStaticMesh() == Altar)
		{
			AddInfo(Printf("Altar instance bounds %s; collision %d; visibility response %d",
				BoxText(Component->GetComponentBounds()), int32(Component->GetCollisionEnabled()),
				int32(Component->GetCollisionResponseToChannel(ECC_Visibility))));
		}
	}

	struct FFloorPoint
	{
		double X;
		double FloorZ;
	};
	// The points follow the walking line at Y -79100: one on the stairs at 1042.83, then three on
	// the altar floor at about 1115.
	for (const FFloorPoint& Point : {FFloorPoint{54650.0, 1042.83}, FFloorPoint{54850.0, 1115.2},
			 FFloorPoint{55600.0, 1115.0}, FFloorPoint{56180.0, 1115.0}})
	{
		FHitResult Hit;
		if (!TestTrue("the visible stair/floor can be clicked",
				World->LineTraceSingleByChannel(
					Hit, FVector(Point.X, -79100.0, 1450.0), FVector(Point.X, -79100.0, 900.0), ECC_Visibility)))
		{
			// After a miss Hit describes no surface, so the checks on it are skipped and the next
			// point is tried.
			continue;
		}
		TestEqual(Printf("visible floor at X=%.0f", Point.X), Hit.ImpactPoint.Z, Point.FloorZ, 2.0);
		TestTrue("floor has a stable network identity",
			Hit.GetComponent() && Hit.GetComponent()->IsNameStableForNetworking());
		// A normal with Z above 0.7 means a slope of less than about 45.6 degrees.
		TestTrue("stairs are walkable", Hit.ImpactNormal.Z > 0.7);
	}
	// This trace uses the pawn channel, since a surface can be invisible to clicks and still block
	// a character.
	FHitResult Overhead;
	TestFalse("no invisible overhead platform traps the player before the stairs",
		World->LineTraceSingleByChannel(
			Overhead, FVector(54220.0, -79100.0, 1150.0), FVector(54220.0, -79100.0, 1050.0), ECC_Pawn));

	// The saved Z of 1090 is below the altar floor at 1115. Standing there takes 1115 + 120 =
	// 1235, and the check allows 1 cm less.
	const FVector Lifted = VormekGround::FindStandingPoint(World, FVector(55800.0, -79100.0, 1090.0), 120.0);
	TestTrue("old saves under the newly solid altar are lifted onto its floor", Lifted.Z >= 1234.0);
	TestEqual("recovering an old save preserves XY", FVector2D(Lifted.X, Lifted.Y), FVector2D(55800.0, -79100.0));
	// Z 1235 is exactly floor plus standing height, so this also pins the boundary: a point that
	// just fits must not be moved.
	TestEqual("a safe save above the altar stays in place",
		VormekGround::FindStandingPoint(World, FVector(55800.0, -79100.0, 1235.0), 120.0),
		FVector(55800.0, -79100.0, 1235.0));

	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
	// Nothing possesses this character, and without the flag its movement component would not
	// simulate.
	Movement->bRunPhysicsWithNoController = true;
	Movement->MaxWalkSpeed = 300.0f;
	const double HalfHeight = Character->GetCapsuleComponent()->GetScaledCapsuleHalfHeight();
	const double H = SampleTerrainHeight(Ground->TerrainMeta, FVector2D(54220.0, -79100.0));
	// An actor's location is the centre of its capsule, so the half height is added to put the
	// feet 2 cm above the terrain.
	Character->SetActorLocation(FVector(54220.0, -79100.0, H + HalfHeight + 2.0));
	Movement->SetMovementMode(MOVE_Walking);

	// The 1960 cm take about 6.5 seconds at 300 cm/s, within the 10 seconds that the helper
	// allows. It stops up to 5 cm short, so the checks leave 20 cm of room.
	WalkCharacterToX(Character, Movement, 56180.0, 1.0);
	TestTrue("character walks all the way up to the crystal", Character->GetActorLocation().X > 56160.0);
	// Walking keeps a small gap under the capsule: 1115 for the floor plus 2.15 gives 1117.15. The
	// return check adds the same gap to the terrain height.
	TestEqual("feet stand on the visible altar", Character->GetActorLocation().Z - HalfHeight, 1117.15, 3.0);
	WalkCharacterToX(Character, Movement, 54220.0, -1.0);
	TestTrue("character can walk back down and leave", Character->GetActorLocation().X < 54240.0);
	TestEqual("feet return to the plaza", Character->GetActorLocation().Z - HalfHeight, H + 2.15, 3.0);

	World->DestroyWorld(false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPortalGroundClickTest, "Vormek.Client.PortalGroundClick", GroundWorldCaseFlags)

bool FVormekPortalGroundClickTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekGround* Ground = World->SpawnActor<AVormekGround>();
	Ground->ZoneId = 1;
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	Character->SetActorLocation(FVector(55800.0, -79100.0, 1205.0));
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->Possess(Character);
	FActorSpawnParameters Parameters;
	Parameters.Owner = Controller;
	AVormekHUD* Hud = World->SpawnActor<AVormekHUD>(nullptr, nullptr, nullptr, Parameters);
	// The HUD is spawned by hand, so the test links it to its controller itself, both as owner and
	// through PlayerOwner.
	Hud->PlayerOwner = Controller;

	// The character is close to the altar, but the click is far outside the screen. Closeness
	// alone must not make the HUD claim the click, or the player could not click the ground to
	// walk away.
	TestFalse("standing at the altar must not consume a click away from the crystal",
		Hud->TryClickPortal(FVector2D(-1000.0, -1000.0)));
	TestEqual("ground clicks leave the portal window closed", Hud->TeleportPortalId, 0);
	World->DestroyWorld(false);
	return true;
}
