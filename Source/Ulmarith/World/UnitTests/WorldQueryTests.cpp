// The world queries about the zone's ground, on a ground that carries a flat terrain and on
// engine cubes standing in for decks, portal platforms, walls and trees.

#include "World/VormekZoneGround.h"
#include "World/VormekZones.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

namespace
{
class AQueryTestGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(AQueryTestGround, AActor)

public:
	AQueryTestGround() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }

	int32 GetGroundZoneId() const override { return ZoneId; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

	int32 ZoneId = 0;
	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

// 6 x 6 samples 20,000 apart, all at height 0: on the map from 20,000 to 80,000 (X) and from
// -80,000 to -20,000 (Y), which holds the shipped Rovidez portal 101 around (56150, -79100).
FVormekTerrainMeta FlatTerrain()
{
	FVormekTerrainMeta Terrain;
	EXPECT_TRUE(VormekGround::ParseTerrainMeta(Terrain,
		R"({"size": 6, "sectionsPerSide": 1, "minHeight": 0, "maxHeight": 0, "cellCm": 20000, "cmPerUnit": 1,
			"spawnX": 40000, "spawnY": -40000})",
		std::vector<uint8>(72, 0)));
	return Terrain;
}

struct FWorldQueryFixture : ::testing::Test
{
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Props = World->SpawnActor<AQueryTestGround>();
	}
	void TearDown() override { World->DestroyWorld(false); }

	AQueryTestGround* AddGround(int32 ZoneId, FVormekTerrainMeta Terrain)
	{
		AQueryTestGround* Ground = World->SpawnActor<AQueryTestGround>();
		Ground->ZoneId = ZoneId;
		Ground->Terrain = std::move(Terrain);
		return Ground;
	}

	// A box from Min to Max of Mesh (the engine cube unless given), blocking everything.
	UStaticMeshComponent* AddBox(const char* Name, const FVector& Min, const FVector& Max, UStaticMesh* Mesh = nullptr)
	{
		UStaticMeshComponent* Box = NewObject<UStaticMeshComponent>(Props, nullptr, FName(Name));
		Box->SetupAttachment(Props->GetRootComponent());
		Box->SetStaticMesh(Mesh ? Mesh : LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
		Box->SetWorldTransform(FTransform(FRotator::ZeroRotator, (Min + Max) * 0.5, (Max - Min) / 100.0));
		Box->SetCollisionProfileName(FName("BlockAll"));
		Box->RegisterComponent();
		return Box;
	}

	// A 100-unit cube of simple collision only, named like a tree.
	static UStaticMesh* TreeMesh()
	{
		UStaticMesh* Mesh = NewObject<UStaticMesh>(nullptr, nullptr, FName("SM_Rovidez_PalmTREE_01"));
		Mesh->CollisionBoxes = {FBox(FVector(-50.0), FVector(50.0))};
		Mesh->Bounds = Mesh->CollisionBoxes[0];
		return Mesh;
	}

	UWorld* World = nullptr;
	// Carries the test's boxes; zone 0 and no terrain, so the queries skip it as a ground.
	AQueryTestGround* Props = nullptr;
};
} // namespace

TEST_F(FWorldQueryFixture, TheWorldZoneIsTheFirstKnownGroundZoneElseTheCommandLine)
{
	EXPECT_EQ(VormekGround::GetWorldZoneId(nullptr), 0);
	EXPECT_EQ(VormekGround::GetWorldZoneId(World), 0);
	EXPECT_EQ(VormekZones::GetCurrentZoneId(World), ReadZoneSwitch(FCommandLine::Get()));
	AddGround(7, {});
	AddGround(2, {});
	EXPECT_EQ(VormekGround::GetWorldZoneId(World), 7);
	EXPECT_EQ(VormekZones::GetCurrentZoneId(World), 7);
	EXPECT_EQ(VormekGround::FindFirstGround(World), static_cast<const IVormekZoneGround*>(Props));
}

TEST_F(FWorldQueryFixture, StandingPointsSettleMovedPointsAndLiftSunkenPortalSaves)
{
	// The first ground has no terrain: nothing moves.
	const FVector Under(40000, -40000, -50);
	EXPECT_EQ(VormekGround::FindStandingPoint(World, Under, 120), Under);
	EXPECT_EQ(VormekGround::FindStandingPoint(nullptr, Under, 120), Under);

	Props->ZoneId = 1;
	Props->Terrain = FlatTerrain();
	// Under the ground, with nothing to stand on: 500 above the lifted point.
	EXPECT_EQ(VormekGround::FindStandingPoint(World, Under, 120), FVector(40000, -40000, 620));
	// Off the map: the spawn point settled on the floor under it.
	AddBox("Floor", FVector(39000, -41000, -100), FVector(41000, -39000, 10));
	EXPECT_EQ(VormekGround::FindStandingPoint(World, FVector(-5, 5, 0), 120), FVector(40000, -40000, 130));
	EXPECT_EQ(VormekGround::FindStandingPoint(World, Under, 120), FVector(40000, -40000, 130));
	// Far above the floor (810 m up): set down on it; standing on it, within a half height and the
	// lift of it, the point stays.
	EXPECT_TRUE(VormekGround::FindStandingPoint(World, FVector(40000, -40000, 81010), 120)
					.Equals(FVector(40000, -40000, 130), 1e-6));
	EXPECT_EQ(VormekGround::FindStandingPoint(World, FVector(40000, -40000, 200), 120), FVector(40000, -40000, 200));

	// Inside the portal's platform, it goes on top; standing on it, or outside a portal, it stays.
	AddBox("Platform", FVector(55700, -79200, 0), FVector(55900, -79000, 100));
	EXPECT_EQ(VormekGround::FindStandingPoint(World, FVector(55800, -79100, 50), 120), FVector(55800, -79100, 220));
	EXPECT_EQ(
		VormekGround::FindStandingPoint(World, FVector(55800, -79100, 219.5), 120), FVector(55800, -79100, 219.5));
	AddBox("Crate", FVector(45700, -79200, 0), FVector(45900, -79000, 100));
	EXPECT_EQ(VormekGround::FindStandingPoint(World, FVector(45800, -79100, 50), 120), FVector(45800, -79100, 50));
	// The same spot in another zone holds no portal.
	Props->ZoneId = 2;
	EXPECT_EQ(VormekGround::FindStandingPoint(World, FVector(55800, -79100, 50), 120), FVector(55800, -79100, 50));
}

TEST_F(FWorldQueryFixture, FloorHeightPrefersDecksAndSkipsTrees)
{
	double Height = -1;
	EXPECT_FALSE(VormekGround::FindFloorHeight(World, {40000, -40000}, 300, Height));
	Props->Terrain = FlatTerrain();
	EXPECT_FALSE(VormekGround::FindFloorHeight(World, {100, -100}, 300, Height));
	AddBox("Deck", FVector(39900, -40100, 50), FVector(40100, -39900, 150));
	AddBox("Canopy", FVector(39900, -40100, 200), FVector(40100, -39900, 250), TreeMesh());
	ASSERT_TRUE(VormekGround::FindFloorHeight(World, {40000, -40000}, 0, Height));
	EXPECT_DOUBLE_EQ(Height, 0.0);
	ASSERT_TRUE(VormekGround::FindFloorHeight(World, {40000, -40000}, 300, Height));
	EXPECT_DOUBLE_EQ(Height, 150.0);
	ASSERT_TRUE(VormekGround::FindFloorHeight(World, {40000, -40000}, 40, Height));
	EXPECT_DOUBLE_EQ(Height, 0.0);

	// A tree alone is no floor, and after 16 trees the trace gives up.
	FHitResult Hit;
	AddBox("LoneTree", FVector(29900, -30100, 0), FVector(30100, -29900, 50), TreeMesh());
	EXPECT_FALSE(VormekGround::TraceFloorIgnoringTrees(World, FVector(30000, -30000, 1000),
		FVector(30000, -30000, -1000), FCollisionObjectQueryParams(ECC_WorldStatic), Hit));
	for (int32 Tree = 0; Tree < 16; ++Tree)
	{
		AddBox("Forest", FVector(49900, -50100, 100.0 * Tree), FVector(50100, -49900, 100.0 * Tree + 50), TreeMesh());
	}
	AddBox("ForestFloor", FVector(49900, -50100, -100), FVector(50100, -49900, -50));
	const FVector Top(50000, -50000, 5000);
	const FVector Bottom(50000, -50000, -5000);
	EXPECT_FALSE(
		VormekGround::TraceFloorIgnoringTrees(World, Top, Bottom, FCollisionObjectQueryParams(ECC_WorldStatic), Hit));
	EXPECT_TRUE(VormekGround::TraceFloorIgnoringTrees(
		World, Top - FVector(0, 0, 4960), Bottom, FCollisionObjectQueryParams(ECC_WorldStatic), Hit));
	EXPECT_DOUBLE_EQ(Hit.ImpactPoint.Z, -50.0);
}

TEST_F(FWorldQueryFixture, TerrainAndTreesNeverHideATarget)
{
	AQueryTestGround* Looker = AddGround(0, {});
	const FVector Eye(0, 0, 100);
	const FVector Target(1000, 0, 100);
	EXPECT_FALSE(VormekCharacter::IsTargetSightBlocked(Looker, Eye, Target));
	EXPECT_FALSE(VormekCharacter::IsTargetSightBlocked(nullptr, Eye, Target));
	AddBox("Terrain", FVector(100, -50, 0), FVector(150, 50, 200));
	AddBox("BigTree", FVector(300, -50, 0), FVector(350, 50, 200));
	EXPECT_FALSE(VormekCharacter::IsTargetSightBlocked(Looker, Eye, Target));
	AddBox("Wall", FVector(500, -50, 0), FVector(550, 50, 200));
	EXPECT_TRUE(VormekCharacter::IsTargetSightBlocked(Looker, Eye, Target));
	// The looker's own components never block.
	UStaticMeshComponent* Own = NewObject<UStaticMeshComponent>(Looker, nullptr, FName("Shield"));
	Own->SetupAttachment(Looker->GetRootComponent());
	Own->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
	Own->SetWorldLocation(FVector(20, 0, 100));
	Own->SetCollisionProfileName(FName("BlockAll"));
	Own->RegisterComponent();
	EXPECT_FALSE(VormekCharacter::IsTargetSightBlocked(Looker, Eye, FVector(400, 0, 100)));
}
