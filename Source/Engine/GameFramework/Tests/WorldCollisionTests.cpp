/*
 * Checks line traces, sweeps and overlap tests against components placed in a game world. A
 * fixture gives each test a fresh world and helpers that put a component on its own actor, so
 * shapes can be ignored, moved or destroyed one by one. The tests cover which shape is hit first
 * and how filters change that, whether a mesh answers with its triangles or its simple box, and
 * how queries follow a wall that moves or leaves the world. Expected positions come from each
 * shape's centre and half size.
 */
#include "Assets/AssetLoading.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"
#include "GameFramework/WorldCollision.h"

#include <gtest/gtest.h>

namespace
{
// Carries only a root, so that the component under test is the actor's one source of collision.
class ACollisionTestActor : public AActor
{
	DECLARE_CLASS(ACollisionTestActor, AActor)

public:
	ACollisionTestActor() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};

// Googletest runs SetUp and TearDown around each test, so no shape is left over from one test to
// the next. The world is destroyed with its actors, and the tests hold plain pointers into it.
struct FCollisionFixture : ::testing::Test
{
	void SetUp() override { World = UWorld::CreateWorld(EWorldType::Game, false); }
	void TearDown() override { World->DestroyWorld(false); }

	// A registered component of an actor of its own, at a place in the world.
	template <typename T>
	T* Add(const char* Name, const FVector& Location, const char* Profile = "BlockAll",
		const FVector& Scale = FVector::OneVector, const FRotator& Rotation = FRotator::ZeroRotator)
	{
		// An actor for each component lets a test ignore or destroy one shape without touching the
		// others.
		AActor* Actor = World->SpawnActor<ACollisionTestActor>();
		T* Component = NewObject<T>(Actor, T::StaticClass(), FName(Name));
		Component->SetupAttachment(Actor->GetRootComponent());
		// Place and profile are set before registration, so the component enters the world already
		// where it belongs.
		Component->SetWorldTransform(FTransform(Rotation, Location, Scale));
		Component->SetCollisionProfileName(FName(Profile));
		Component->RegisterComponent();
		return Component;
	}

	// The engine cube is 100 wide, so scale is size divided by 100: a scale of 0.4 gives a cube 40
	// wide, with faces 20 from its centre.
	UStaticMeshComponent* AddCube(const char* Name, const FVector& Location, const FVector& Scale,
		const FRotator& Rotation = FRotator::ZeroRotator)
	{
		UStaticMeshComponent* Cube = Add<UStaticMeshComponent>(Name, Location, "BlockAll", Scale, Rotation);
		// Add has registered the component by now, so queries have to pick up a mesh assigned
		// afterwards.
		Cube->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
		return Cube;
	}

	UWorld* World = nullptr;
};

// A flat square of triangles at height 0 whose simple collision is a box reaching up to 50.
UStaticMesh* MakeSlabMesh(uint8 TraceFlag)
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>();
	Mesh->Vertices = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
	Mesh->Triangles = {{0, 2, 1}, {0, 3, 2}};
	// The box top at 50 and the triangles at 0 differ on purpose: the height of a hit tells which
	// of the two answered.
	Mesh->CollisionBoxes = {FBox(FVector(-100, -100, -20), FVector(100, 100, 50))};
	Mesh->Bounds = FBox(FVector(-100, -100, -20), FVector(100, 100, 50));
	Mesh->CollisionTraceFlag = TraceFlag;
	return Mesh;
}
} // namespace

TEST_F(FCollisionFixture, TracesHitTheNearestBlockingShapeOfEachKind)
{
	// One of each kind in a row along X, the line trace running through all of them.
	UBoxComponent* Box = Add<UBoxComponent>("Box", FVector(100, 0, 0));
	Box->SetBoxExtent(FVector(20));
	// This profile makes the sphere a WorldDynamic object, which the object type filters below
	// rely on.
	USphereComponent* Sphere = Add<USphereComponent>("Sphere", FVector(200, 0, 0), "BlockAllDynamic");
	Sphere->SetSphereRadius(20);
	UCapsuleComponent* Capsule = Add<UCapsuleComponent>("Capsule", FVector(300, 0, 0), "Pawn");
	UStaticMeshComponent* Cube = AddCube("Cube", FVector(400, 0, 0), FVector(0.4));
	UInstancedStaticMeshComponent* Instanced = Add<UInstancedStaticMeshComponent>("Rocks", FVector(0, 0, 0));
	Instanced->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
	// The first instance stands 900 off the line, so the hit must report index 1, not merely the
	// first instance.
	Instanced->AddInstances({FTransform(FRotator::ZeroRotator, FVector(500, 900, 0), FVector(0.4)),
								FTransform(FRotator::ZeroRotator, FVector(500, 0, 0), FVector(0.4))},
		false);
	UProceduralMeshComponent* Terrain = Add<UProceduralMeshComponent>("Terrain", FVector(600, 0, 0));
	// Section 0 has no triangles and is created without collision; only section 1 can be hit,
	// which is why the terrain's expected item is 1.
	Terrain->CreateMeshSection(0, {{0, -50, -50}, {0, 50, -50}, {0, 50, 50}, {0, -50, 50}}, {}, {}, {}, {}, {}, false);
	Terrain->CreateMeshSection(
		1, {{0, -50, -50}, {0, 50, -50}, {0, 50, 50}, {0, -50, 50}}, {0, 1, 2, 0, 2, 3}, {}, {}, {}, {}, true);
	// Nearest to the start, yet without collision, so the traces must pass through it until its
	// profile changes.
	UBoxComponent* Off = Add<UBoxComponent>("Off", FVector(50, 0, 0), "NoCollision");

	struct FExpected
	{
		UPrimitiveComponent* Component;
		double X;
		int32 Item;
	};
	// X is the near surface: 100 - 20 for the box, 300 - 22 for the capsule with its default
	// radius, and 600 itself for the flat terrain. Item is set only for the instanced mesh and the
	// terrain.
	const FExpected Row[] = {{Box, 80, INDEX_NONE}, {Sphere, 180, INDEX_NONE}, {Capsule, 278, INDEX_NONE},
		{Cube, 380, INDEX_NONE}, {Instanced, 480, 1}, {Terrain, 600, 1}};
	// Each trace hits the nearest shape; ignoring it, one by one, lets the next trace reach the next.
	FCollisionQueryParams Params(SCENE_QUERY_STAT(TestRow), false);
	const FVector Start(0, 0, 0), End(1000, 0, 0);
	for (const FExpected& Expected : Row)
	{
		FHitResult Hit;
		ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_WorldStatic, Params))
			<< Expected.Component->GetName();
		EXPECT_TRUE(Hit.bBlockingHit);
		EXPECT_EQ(Hit.GetComponent(), Expected.Component);
		EXPECT_EQ(Hit.GetActor(), Expected.Component->GetOwner());
		EXPECT_NEAR(Hit.ImpactPoint.X, Expected.X, 1e-6) << Expected.Component->GetName();
		// The trace starts at X = 0 and runs along X, so distance and impact X are the same
		// number.
		EXPECT_NEAR(Hit.Distance, Expected.X, 1e-6);
		EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector(-1, 0, 0), 1e-9));
		EXPECT_EQ(Hit.Item, Expected.Item);
		// Params outlives the loop pass, so the ignored components add up and each pass sees one
		// shape fewer.
		Params.AddIgnoredComponent(Hit.GetComponent());
	}
	FHitResult Hit;
	// All six shapes are ignored now and the seventh has no collision, so the line is free.
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_WorldStatic, Params));
	EXPECT_EQ(Terrain->GetName(), "Terrain");

	// Channels and object types choose what a query sees; ignoring an actor skips all of it.
	struct FFilter
	{
		// Chooses which of the next two fields counts: object types when true, the channel when
		// false. The other one holds a filler value.
		bool bByObjectType;
		ECollisionChannel Channel;
		int32 ObjectTypes;
		double StartX;
		const AActor* Ignored;
		UPrimitiveComponent* First;
	};
	// The start at 250 lies beyond the sphere, which ends at 220, so the capsule at 278 comes
	// first and must be passed to reach the cube. In the object type rows nearer shapes of other
	// types are skipped: the WorldDynamic trace passes the box to hit the sphere.
	const FFilter Filters[] = {
		{false, ECC_Visibility, 0, 0, Box->GetOwner(), Sphere},
		// The pawn capsule does not block visibility.
		{false, ECC_Visibility, 0, 250, nullptr, Cube},
		{true, ECC_MAX, ECC_TO_BITFIELD(ECC_WorldDynamic), 0, nullptr, Sphere},
		{true, ECC_MAX, ECC_TO_BITFIELD(ECC_Pawn), 0, nullptr, Capsule},
		{true, ECC_MAX, ECC_TO_BITFIELD(ECC_WorldStatic), 0, Box->GetOwner(), Cube},
	};
	for (const FFilter& Filter : Filters)
	{
		const FCollisionQueryParams Query(SCENE_QUERY_STAT(TestFilter), false, Filter.Ignored);
		const FVector From(Filter.StartX, 0, 0);
		const bool bHit = Filter.bByObjectType
			? World->LineTraceSingleByObjectType(Hit, From, End, FCollisionObjectQueryParams(Filter.ObjectTypes), Query)
			: World->LineTraceSingleByChannel(Hit, From, End, Filter.Channel, Query);
		ASSERT_TRUE(bHit);
		EXPECT_EQ(Hit.GetComponent(), Filter.First) << Filter.First->GetName();
	}

	// Collision switched on later, a destroyed actor, and a trace that starts inside a box.
	Off->SetCollisionProfileName(FName("BlockAll"));
	// Without Params nothing is ignored any more, so the box that just gained collision is the
	// nearest shape.
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_WorldStatic));
	EXPECT_EQ(Hit.GetComponent(), Off);
	Off->GetOwner()->Destroy();
	// No world tick lies between the destruction and this trace, so the shape has to be gone at
	// once.
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, Start, End, ECC_WorldStatic));
	EXPECT_EQ(Hit.GetComponent(), Box);
	// Starting at the box's centre is still a blocking hit, marked as penetrating and at distance
	// zero.
	ASSERT_TRUE(World->LineTraceSingleByChannel(Hit, FVector(100, 0, 0), End, ECC_WorldStatic));
	EXPECT_TRUE(Hit.bStartPenetrating);
	EXPECT_EQ(Hit.Distance, 0.0);
}

TEST_F(FCollisionFixture, ComplexAndSimpleCollisionOfAMesh)
{
	UStaticMeshComponent* Default = Add<UStaticMeshComponent>("Default", FVector(0, 0, 0));
	Default->SetStaticMesh(MakeSlabMesh(CTF_UseDefault));
	UStaticMeshComponent* ComplexAsSimple = Add<UStaticMeshComponent>("ComplexAsSimple", FVector(1000, 0, 0));
	ComplexAsSimple->SetStaticMesh(MakeSlabMesh(CTF_UseComplexAsSimple));
	// Turned, and stretched unevenly: the triangles follow.
	UStaticMeshComponent* Stretched =
		Add<UStaticMeshComponent>("Stretched", FVector(2000, 0, 100), "BlockAll", FVector(3, 1, 2), FRotator(0, 90, 0));
	// Scale applies before the turn: local X, 100 times 3, becomes world Y -300..300, and local Y
	// becomes X 1900..2100. Heights are doubled and raised by 100, so the triangles lie at 100 and
	// the box top at 50 * 2 + 100 = 200.
	Stretched->SetStaticMesh(MakeSlabMesh(CTF_UseDefault));

	struct FCase
	{
		double X;
		double Y;
		bool bComplex;
		double ExpectedZ;
	};
	// The slab at X = 0 gives 50 for a simple trace and 0 for a complex one. The slab at 1000
	// gives 0 for both, because its flag makes simple queries use the triangles.
	const FCase Cases[] = {{0, 0, false, 50}, {0, 0, true, 0}, {1000, 0, false, 0}, {1000, 0, true, 0},
		// Inside the stretched slab only where its Y (turned from X) reaches 300.
		{2000, 250, true, 100}, {2000, 250, false, 200}, {2090, 250, true, 100}};
	for (const FCase& Case : Cases)
	{
		FHitResult Hit;
		const FCollisionQueryParams Params(SCENE_QUERY_STAT(TestFloor), Case.bComplex);
		ASSERT_TRUE(World->LineTraceSingleByChannel(
			Hit, FVector(Case.X, Case.Y, 1000), FVector(Case.X, Case.Y, -1000), ECC_WorldStatic, Params))
			<< Case.X << " " << Case.bComplex;
		EXPECT_NEAR(Hit.ImpactPoint.Z, Case.ExpectedZ, 1e-6) << Case.X << " " << Case.bComplex;
		EXPECT_TRUE(Hit.ImpactNormal.Equals(FVector::UpVector, 1e-9));
	}
	FHitResult Hit;
	// X = 2150 is past the turned slab's edge at 2100. Had the stretch stayed along X, the slab
	// would reach 2300 there.
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(2150, 250, 1000), FVector(2150, 250, -1000),
		ECC_WorldStatic, FCollisionQueryParams(NAME_None, true)));
	// Sweeps reach the stretched triangles too.
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(2000, 250, 500), FVector(2000, 250, -500), FQuat::Identity,
		ECC_WorldStatic, FCollisionShape::MakeSphere(10), FCollisionQueryParams(NAME_None, true)));
	// Location is the sphere's centre: the triangles at 100 plus the radius of 10. The simple box
	// would have stopped it at 210.
	EXPECT_NEAR(Hit.Location.Z, 110, 1e-6);

	// A cube slab pitched by 20 degrees: the floor under its centre tilts with it.
	AddCube("Slope", FVector(5000, 0, -10), FVector(8, 8, 0.2), FRotator(20, 0, 0));
	ASSERT_TRUE(World->LineTraceSingleByChannel(
		Hit, FVector(5000, 0, 1000), FVector(5000, 0, -1000), ECC_WorldStatic, FCollisionQueryParams(NAME_None, true)));
	EXPECT_NEAR(Hit.ImpactNormal.Z, std::cos(FMath::DegreesToRadians(20.0)), 1e-9);
	// The top face is 10 from the centre along its tilted normal, so straight up it is 10 /
	// cos(20), about 10.64, which puts the hit near Z = 0.64.
	EXPECT_NEAR(Hit.ImpactPoint.Z, -10 + 10 / std::cos(FMath::DegreesToRadians(20.0)), 1e-6);
}

TEST_F(FCollisionFixture, SweepsStopAtAWallAndOverlapsSeeIt)
{
	// A wall 20 thick across X = 390..410.
	UStaticMeshComponent* Wall = AddCube("Wall", FVector(400, 0, 100), FVector(0.2, 4, 2));
	const FCollisionShape Sphere = FCollisionShape::MakeSphere(30);
	FHitResult Hit;
	ASSERT_TRUE(World->SweepSingleByChannel(
		Hit, FVector(0, 0, 65), FVector(1000, 0, 65), FQuat::Identity, ECC_WorldStatic, Sphere));
	EXPECT_EQ(Hit.GetComponent(), Wall);
	// Location is the centre of the swept sphere, 390 - 30, while ImpactPoint is the touched spot
	// on the wall.
	EXPECT_NEAR(Hit.Location.X, 360, 1e-6);
	EXPECT_NEAR(Hit.ImpactPoint.X, 390, 1e-6);
	EXPECT_TRUE(Hit.Normal.Equals(FVector(-1, 0, 0), 1e-9));
	EXPECT_FALSE(Hit.bStartPenetrating);
	// A capsule standing upright stops the same way.
	ASSERT_TRUE(World->SweepSingleByChannel(Hit, FVector(0, 0, 100), FVector(1000, 0, 100), FQuat::Identity,
		ECC_WorldStatic, FCollisionShape::MakeCapsule(34, 88)));
	// Only the capsule's radius matters against an upright wall: 390 - 34.
	EXPECT_NEAR(Hit.Location.X, 356, 1e-6);
	// Past the wall's end nothing stops the sphere; starting inside the wall is a hit at once.
	EXPECT_FALSE(World->SweepSingleByChannel(
		Hit, FVector(0, 300, 65), FVector(1000, 300, 65), FQuat::Identity, ECC_WorldStatic, Sphere));
	ASSERT_TRUE(World->SweepSingleByObjectType(Hit, FVector(400, 0, 65), FVector(400, 0, 500), FQuat::Identity,
		FCollisionObjectQueryParams(ECC_WorldStatic), Sphere));
	EXPECT_TRUE(Hit.bStartPenetrating);

	const FCollisionObjectQueryParams Static(ECC_WorldStatic);
	const FCollisionObjectQueryParams Dynamic(ECC_WorldDynamic);
	// The sphere reaches 365 + 30 = 395, past the wall's face at 390; from 355 it reaches only
	// 385. Asking for dynamic objects finds nothing, as the wall is a static one.
	EXPECT_TRUE(World->OverlapAnyTestByObjectType(FVector(365, 0, 65), FQuat::Identity, Static, Sphere));
	EXPECT_FALSE(World->OverlapAnyTestByObjectType(FVector(355, 0, 65), FQuat::Identity, Static, Sphere));
	EXPECT_FALSE(World->OverlapAnyTestByObjectType(FVector(365, 0, 65), FQuat::Identity, Dynamic, Sphere));
	FCollisionQueryParams IgnoreWall;
	IgnoreWall.AddIgnoredComponent(Wall);
	EXPECT_FALSE(World->OverlapAnyTestByObjectType(FVector(365, 0, 65), FQuat::Identity, Static, Sphere, IgnoreWall));
	// With a radius of 55 the capsule reaches 395 from X = 340, where the sphere of 30 would fall
	// short.
	EXPECT_TRUE(World->OverlapAnyTestByObjectType(
		FVector(340, 0, 65), FQuat::Identity, Static, FCollisionShape::MakeCapsule(55, 100)));

	// The wall moved, then switched off.
	Wall->SetWorldLocation(FVector(700, 0, 100));
	// The wall's near face is now at 690, so the sphere's centre stops at 660.
	ASSERT_TRUE(World->SweepSingleByChannel(
		Hit, FVector(0, 0, 65), FVector(1000, 0, 65), FQuat::Identity, ECC_WorldStatic, Sphere));
	EXPECT_NEAR(Hit.Location.X, 660, 1e-6);
	// Taken out of the world, moved there twice without a query between, put back: it stands
	// where it was last put, and only there.
	Wall->UnregisterComponent();
	// An unregistered component takes no part in queries, though the object still exists.
	EXPECT_FALSE(World->SweepSingleByChannel(
		Hit, FVector(0, 0, 65), FVector(1000, 0, 65), FQuat::Identity, ECC_WorldStatic, Sphere));
	Wall->SetWorldLocation(FVector(800, 0, 100));
	Wall->RegisterComponent();
	Wall->SetWorldLocation(FVector(600, 0, 100));
	Wall->SetWorldLocation(FVector(700, 0, 100));
	ASSERT_TRUE(World->SweepSingleByChannel(
		Hit, FVector(0, 0, 65), FVector(1000, 0, 65), FQuat::Identity, ECC_WorldStatic, Sphere));
	// A shape left behind at 600 would stop the sphere at 560, and one still at 800 would let it
	// run on to 760.
	EXPECT_NEAR(Hit.Location.X, 660, 1e-6);
	Wall->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	EXPECT_FALSE(World->SweepSingleByChannel(
		Hit, FVector(0, 0, 65), FVector(1000, 0, 65), FQuat::Identity, ECC_WorldStatic, Sphere));
	// The wall still stands at 700 and the sphere would reach into it at 695, so only the disabled
	// collision explains the miss.
	EXPECT_FALSE(World->OverlapAnyTestByObjectType(FVector(665, 0, 65), FQuat::Identity, Static, Sphere));
}
