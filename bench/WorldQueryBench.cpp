#include "Assets/AssetLoading.h"
#include "Core/RandomStream.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"
#include "GameFramework/WorldCollision.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
class AZoneBenchActor : public AActor
{
	DECLARE_CLASS(AZoneBenchActor, AActor)

public:
	AZoneBenchActor() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};

double TerrainHeight(double X, double Y)
{
	return 300.0 * std::sin(X * 0.0005) * std::cos(Y * 0.0007);
}

// A zone as the queries see it: a 256 m terrain of 131,072 triangles in 16 sections, 400
// instances of a 252-triangle rock (100,800 instanced triangles), 500 block actors and 500
// characters, traced through the world's query API.
struct FBenchZone
{
	UWorld* World = nullptr;
	std::vector<ACharacter*> Characters;

	FBenchZone()
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		AActor* Ground = World->SpawnActor<AZoneBenchActor>();
		UProceduralMeshComponent* Terrain = NewObject<UProceduralMeshComponent>(Ground, nullptr, FName("Terrain"));
		Terrain->SetupAttachment(Ground->GetRootComponent());
		const int32 Sections = 4, Quads = 64;
		for (int32 SectionY = 0; SectionY < Sections; ++SectionY)
		{
			for (int32 SectionX = 0; SectionX < Sections; ++SectionX)
			{
				std::vector<FVector> Vertices;
				std::vector<int32> Triangles;
				for (int32 Y = 0; Y <= Quads; ++Y)
				{
					for (int32 X = 0; X <= Quads; ++X)
					{
						const double WX = (SectionX * Quads + X) * 100.0, WY = -(SectionY * Quads + Y) * 100.0;
						Vertices.emplace_back(WX, WY, TerrainHeight(WX, WY));
					}
				}
				for (int32 Y = 0; Y < Quads; ++Y)
				{
					for (int32 X = 0; X < Quads; ++X)
					{
						const int32 I = Y * (Quads + 1) + X;
						Triangles.insert(
							Triangles.end(), {I, I + 1, I + Quads + 1, I + 1, I + Quads + 2, I + Quads + 1});
					}
				}
				Terrain->CreateMeshSection(SectionY * Sections + SectionX, Vertices, Triangles, {}, {}, {}, {}, true);
			}
		}
		Terrain->RegisterComponent();

		// A rock: a bumpy closed cylinder of 7 rings of 18 sides (252 triangles), 300 wide.
		UStaticMesh* Rock = NewObject<UStaticMesh>(nullptr, nullptr, FName("SM_BenchRock"));
		const int32 Sides = 18, Rings = 8;
		for (int32 Ring = 0; Ring < Rings; ++Ring)
		{
			for (int32 Side = 0; Side < Sides; ++Side)
			{
				const double Angle = 2.0 * UE_DOUBLE_PI * Side / Sides;
				const double Radius = 150.0 * (1.0 - 0.3 * Ring / Rings) + 10.0 * std::sin(Side * 1.7 + Ring);
				Rock->Vertices.emplace_back(Radius * std::cos(Angle), Radius * std::sin(Angle), Ring * 40.0);
			}
		}
		for (uint32 Ring = 0; Ring + 1 < uint32(Rings); ++Ring)
		{
			for (uint32 Side = 0; Side < uint32(Sides); ++Side)
			{
				const uint32 A = Ring * Sides + Side, B = Ring * Sides + (Side + 1) % Sides;
				Rock->Triangles.push_back({A, A + Sides, B});
				Rock->Triangles.push_back({B, A + Sides, B + Sides});
			}
		}
		for (const FVector& Vertex : Rock->Vertices)
		{
			Rock->Bounds += Vertex;
		}
		Rock->CollisionTraceFlag = CTF_UseComplexAsSimple;
		UHierarchicalInstancedStaticMeshComponent* Rocks =
			NewObject<UHierarchicalInstancedStaticMeshComponent>(Ground, nullptr, FName("SM_BenchRock"));
		Rocks->SetupAttachment(Ground->GetRootComponent());
		Rocks->SetStaticMesh(Rock);
		Rocks->SetCollisionProfileName(FName("BlockAll"));
		Rocks->RegisterComponent();
		const FRandomStream Random(1);
		std::vector<FTransform> Placements;
		for (int32 Index = 0; Index < 400; ++Index)
		{
			const double X = Random.FRandRange(0, 25600), Y = Random.FRandRange(-25600, 0);
			Placements.emplace_back(FRotator(0, Random.FRandRange(0, 360), 0), FVector(X, Y, TerrainHeight(X, Y) - 20),
				FVector(Random.FRandRange(0.6, 1.4)));
		}
		Rocks->AddInstances(Placements, false, true);

		UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube");
		for (int32 Index = 0; Index < 500; ++Index)
		{
			const double X = Random.FRandRange(0, 25600), Y = Random.FRandRange(-25600, 0);
			AActor* Actor = World->SpawnActor<AZoneBenchActor>(
				FVector(X, Y, TerrainHeight(X, Y) + 50), FRotator(0, Random.FRandRange(0, 360), 0));
			UStaticMeshComponent* Block = NewObject<UStaticMeshComponent>(Actor, nullptr, FName("Block"));
			Block->SetupAttachment(Actor->GetRootComponent());
			Block->SetStaticMesh(Cube);
			Block->SetCollisionProfileName(FName("BlockAll"));
			Block->RegisterComponent();
		}
		for (int32 Index = 0; Index < 500; ++Index)
		{
			const double X = Random.FRandRange(0, 25600), Y = Random.FRandRange(-25600, 0);
			ACharacter* Character =
				World->SpawnActor<ACharacter>(FVector(X, Y, TerrainHeight(X, Y) + 90.15), FRotator::ZeroRotator);
			Character->GetCharacterMovement()->bRunPhysicsWithNoController = true;
			Characters.push_back(Character);
		}
		World->GetCollisionScene().GetNumProxies();
	}
	~FBenchZone() { World->DestroyWorld(false); }
};

FBenchZone& Zone()
{
	static FBenchZone Instance;
	return Instance;
}

FVector RandomGroundPoint(const FRandomStream& Random)
{
	const double X = Random.FRandRange(100, 25500), Y = Random.FRandRange(-25500, -100);
	return FVector(X, Y, TerrainHeight(X, Y));
}
} // namespace

// A floor probe: straight down 3300 units against static and dynamic objects, complex collision.
static void BM_WorldQueryFloorTrace(benchmark::State& State)
{
	UWorld* World = Zone().World;
	const FRandomStream Random(2);
	FCollisionObjectQueryParams Objects(ECC_WorldStatic);
	Objects.AddObjectTypesToQuery(ECC_WorldDynamic);
	const FCollisionQueryParams Params(SCENE_QUERY_STAT(BenchFloor), true);
	int64 Hits = 0;
	for (auto _ : State)
	{
		const FVector Point = RandomGroundPoint(Random);
		FHitResult Hit;
		Hits += World->LineTraceSingleByObjectType(
			Hit, Point + FVector(0, 0, 3000), Point - FVector(0, 0, 300), Objects, Params);
	}
	State.counters["hit%"] = 100.0 * double(Hits) / double(State.iterations());
}
BENCHMARK(BM_WorldQueryFloorTrace)->Unit(benchmark::kMicrosecond);

// A sight line: 50 m on the visibility channel at eye height, simple collision.
static void BM_WorldQuerySightTrace(benchmark::State& State)
{
	UWorld* World = Zone().World;
	const FRandomStream Random(3);
	const FCollisionQueryParams Params(SCENE_QUERY_STAT(BenchSight), false);
	int64 Hits = 0;
	for (auto _ : State)
	{
		const FVector Start = RandomGroundPoint(Random) + FVector(0, 0, 150);
		const FVector End = Start + FVector(Random.FRandRange(-5000, 5000), Random.FRandRange(-5000, 5000), 0);
		FHitResult Hit;
		Hits += World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, Params);
	}
	State.counters["hit%"] = 100.0 * double(Hits) / double(State.iterations());
}
BENCHMARK(BM_WorldQuerySightTrace)->Unit(benchmark::kMicrosecond);

// A monster's path sweep: a sphere of 30 over 400 units, 65 above the ground, complex collision.
static void BM_WorldQueryPathSweep(benchmark::State& State)
{
	UWorld* World = Zone().World;
	const FRandomStream Random(4);
	FCollisionObjectQueryParams Objects(ECC_WorldStatic);
	Objects.AddObjectTypesToQuery(ECC_WorldDynamic);
	const FCollisionQueryParams Params(SCENE_QUERY_STAT(BenchPath), true);
	for (auto _ : State)
	{
		const FVector Start = RandomGroundPoint(Random) + FVector(0, 0, 65);
		const double Angle = Random.FRandRange(0, 2.0 * UE_DOUBLE_PI);
		FHitResult Hit;
		benchmark::DoNotOptimize(
			World->SweepSingleByObjectType(Hit, Start, Start + FVector(std::cos(Angle), std::sin(Angle), 0) * 400.0,
				FQuat::Identity, Objects, FCollisionShape::MakeSphere(30), Params));
	}
}
BENCHMARK(BM_WorldQueryPathSweep)->Unit(benchmark::kMicrosecond);

// A clearance test: does a sphere of 30 overlap anything static or dynamic?
static void BM_WorldQueryOverlap(benchmark::State& State)
{
	UWorld* World = Zone().World;
	const FRandomStream Random(5);
	FCollisionObjectQueryParams Objects(ECC_WorldStatic);
	Objects.AddObjectTypesToQuery(ECC_WorldDynamic);
	const FCollisionQueryParams Params(SCENE_QUERY_STAT(BenchClearance), true);
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(World->OverlapAnyTestByObjectType(RandomGroundPoint(Random) + FVector(0, 0, 65),
			FQuat::Identity, Objects, FCollisionShape::MakeSphere(30), Params));
	}
}
BENCHMARK(BM_WorldQueryOverlap)->Unit(benchmark::kMicrosecond);

// One 1/30 s movement step of a walking character on the terrain (its capsule sweeps and floor
// finding), cycling through the 500 characters.
static void BM_CharacterWalkStep(benchmark::State& State)
{
	FBenchZone& Bench = Zone();
	size_t Next = 0;
	for (auto _ : State)
	{
		ACharacter* Character = Bench.Characters[Next++ % Bench.Characters.size()];
		Character->AddMovementInput(FVector(1, 0.3, 0), 1.0f, true);
		Character->GetCharacterMovement()->PerformMovement(1.0f / 30.0f);
	}
}
BENCHMARK(BM_CharacterWalkStep)->Unit(benchmark::kMicrosecond);

// What a zone server does with 200 walking players' moves in one 30 Hz tick. Each player's
// client runs at 60 Hz. A client sends one move per 30 Hz interval while its input holds (it
// merges its two frames into one move), so the server steps each player once by 1/30 s; moves
// sent frame by frame (the input changes every frame) are two 1/60 s steps per player.
static void ServerMovesOf200WalkingPlayers(benchmark::State& State, int32 MovesPerTick)
{
	FBenchZone& Bench = Zone();
	// Every second of walking the players go back to where they started, so each iteration walks
	// the same ground whatever the number of iterations (and nobody walks off the terrain).
	std::vector<FVector> Starts;
	for (size_t Index = 0; Index < 200; ++Index)
	{
		Starts.push_back(Bench.Characters[Index]->GetActorLocation());
	}
	const float Step = 1.0f / (30.0f * float(MovesPerTick));
	int64 Iteration = 0;
	for (auto _ : State)
	{
		if (Iteration++ % 30 == 0)
		{
			State.PauseTiming();
			for (size_t Index = 0; Index < 200; ++Index)
			{
				ACharacter* Character = Bench.Characters[Index];
				Character->SetActorLocation(Starts[Index], false);
				Character->GetCharacterMovement()->Velocity = FVector::ZeroVector;
				Character->GetCharacterMovement()->SetMovementMode(MOVE_Walking);
			}
			State.ResumeTiming();
		}
		for (size_t Index = 0; Index < 200; ++Index)
		{
			ACharacter* Character = Bench.Characters[Index];
			for (int32 Move = 0; Move < MovesPerTick; ++Move)
			{
				Character->AddMovementInput(FVector(1, 0.3, 0), 1.0f, true);
				Character->GetCharacterMovement()->PerformMovement(Step);
			}
		}
	}
}

static void BM_ServerMovesOf200WalkingPlayers(benchmark::State& State)
{
	ServerMovesOf200WalkingPlayers(State, 1);
}
BENCHMARK(BM_ServerMovesOf200WalkingPlayers)->Unit(benchmark::kMicrosecond);

static void BM_ServerMovesOf200WalkingPlayersFrameByFrame(benchmark::State& State)
{
	ServerMovesOf200WalkingPlayers(State, 2);
}
BENCHMARK(BM_ServerMovesOf200WalkingPlayersFrameByFrame)->Unit(benchmark::kMicrosecond);
