// The pose of a crowd: 200 characters of the eight tribes, each moving its walk or run clip one
// frame and working out its bones and skinning matrices (what the renderer uploads), some of them
// blending into the other clip. Nothing is allocated once the components are made.
#include "Presentation/VormekCharacterRigs.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "GameFramework/MeshComponents.h"

#include <benchmark/benchmark.h>

static void BM_PoseOfCharacters(benchmark::State& State)
{
	const int32 Count = int32(State.range(0));
	std::vector<USkeletalMeshComponent*> Bodies;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const int32 Tribe = Index % 8;
		USkeletalMeshComponent* Body = NewObject<USkeletalMeshComponent>();
		Body->SetSkeletalMesh(LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe)));
		UAnimSequence* Walk = LoadObject<UAnimSequence>(nullptr, MakeCharacterClipPath(Tribe, 1));
		UAnimSequence* Run = LoadObject<UAnimSequence>(nullptr, MakeCharacterClipPath(Tribe, 2));
		if (!Walk || !Run || !Walk->GetTracks() || !Run->GetTracks())
		{
			State.SkipWithError("the shipped rigs' clips do not load");
			return;
		}
		Body->PlayAnimation(Index % 2 ? Walk : Run, true);
		Body->TickPose(0.05f * float(Index % 20));
		// A quarter of them are passing from one clip into the other.
		if (Index % 4 == 0)
		{
			Body->PlayAnimation(Index % 2 ? Run : Walk, true, 1e6f);
		}
		Bodies.push_back(Body);
	}
	for (auto _ : State)
	{
		for (USkeletalMeshComponent* Body : Bodies)
		{
			Body->TickPose(1.0f / 60.0f);
			benchmark::DoNotOptimize(Body->GetSkinningMatrices().data());
		}
	}
	State.SetItemsProcessed(State.iterations() * Count);
	State.counters["bones"] = double(Bodies.front()->GetNumBones());
}
BENCHMARK(BM_PoseOfCharacters)->Arg(200)->Unit(benchmark::kMicrosecond);
