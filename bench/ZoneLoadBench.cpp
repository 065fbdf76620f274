// What a zone server on Rovidez spends at start of play: building the zone map from the shipped
// content (terrain sections with collision, objects, sky, navigation grid) and placing the zone's
// monsters from its spawn table. The first iteration also reads the meshes; later ones find them
// loaded, as a process does after its first zone.
#include "World/VormekGround.h"
#include "World/VormekMonster.h"

#include "GameFramework/World.h"

#include <benchmark/benchmark.h>

namespace
{
UWorld* CreateRovidez()
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekGround* Ground = World->SpawnActor<AVormekGround>();
	Ground->ZoneId = 1;
	Ground->LoadZoneMap();
	return World;
}
} // namespace

static void BM_LoadRovidezZoneMap(benchmark::State& State)
{
	for (auto _ : State)
	{
		UWorld* World = CreateRovidez();
		benchmark::DoNotOptimize(World);
		State.PauseTiming();
		World->DestroyWorld(false);
		State.ResumeTiming();
	}
}
BENCHMARK(BM_LoadRovidezZoneMap)->Unit(benchmark::kMillisecond);

static void BM_PlaceRovidezMonsters(benchmark::State& State)
{
	int32 Placed = 0;
	for (auto _ : State)
	{
		State.PauseTiming();
		UWorld* World = CreateRovidez();
		State.ResumeTiming();
		Placed = VormekMonster::PlaceZoneMonsters(World);
		State.PauseTiming();
		World->DestroyWorld(false);
		State.ResumeTiming();
	}
	State.counters["placed"] = Placed;
}
BENCHMARK(BM_PlaceRovidezMonsters)->Unit(benchmark::kMillisecond);
