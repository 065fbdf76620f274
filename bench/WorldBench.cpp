#include "GameFramework/World.h"

#include <benchmark/benchmark.h>

namespace
{
class AIdleActor : public AActor
{
	DECLARE_CLASS(AIdleActor, AActor)

public:
	AIdleActor()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		PrimaryActorTick.bCanEverTick = true;
	}
	void OnTimer() { ++Count; }
	int32 Count = 0;
};
} // namespace

// A world of 10,000 ticking idle actors, each with a looping timer (periods spread over 1..10 s),
// ticked at 30 Hz: the engine's own cost per frame.
static void BM_WorldTickIdleActorsAndTimers(benchmark::State& State)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	std::vector<FTimerHandle> Handles(10000);
	for (int32 Index = 0; Index < 10000; ++Index)
	{
		AIdleActor* Actor = World->SpawnActor<AIdleActor>();
		World->GetTimerManager().SetTimer(
			Handles[size_t(Index)], Actor, &AIdleActor::OnTimer, 1.0f + float(Index % 90) * 0.1f, true);
	}
	World->BeginPlay();
	for (auto _ : State)
	{
		World->Tick(1.0f / 30.0f);
	}
	World->DestroyWorld(false);
}
BENCHMARK(BM_WorldTickIdleActorsAndTimers)->Unit(benchmark::kMicrosecond);

// The timer manager alone: 10,000 looping timers, one frame at a time.
static void BM_TimerManager10000(benchmark::State& State)
{
	FTimerManager Timers;
	std::vector<FTimerHandle> Handles(10000);
	int64 Calls = 0;
	for (int32 Index = 0; Index < 10000; ++Index)
	{
		Timers.SetTimer(
			Handles[size_t(Index)], [&Calls] { ++Calls; }, 1.0f + float(Index % 90) * 0.1f, true);
	}
	for (auto _ : State)
	{
		Timers.Tick(1.0 / 30.0);
	}
	benchmark::DoNotOptimize(Calls);
}
BENCHMARK(BM_TimerManager10000)->Unit(benchmark::kMicrosecond);
