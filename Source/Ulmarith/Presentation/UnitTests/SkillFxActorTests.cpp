// The skill effect actor in a drawing world with the shipped effects and rigs: where a follow and
// an impact cue are anchored, when a delayed cue appears, its sound, and how the actor ends.
#include "Character/VormekCharacter.h"
#include "Presentation/VormekSkillFx.h"
#include "World/VormekMonster.h"

#include "Framework/VormekProcessTables.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Audio/Audio.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class SkillFxActor : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->AudioDevice = &Device;
		World->BeginPlay();
		Caster = World->SpawnActor<AVormekCharacter>(FVector(0.0, 0.0, 100.0), FRotator::ZeroRotator);
		Caster->ClassId = 1;
		Caster->OnRep_ClassId();
		Monster = World->SpawnActor<AVormekMonster>(FVector(1000.0, 0.0, 100.0), FRotator::ZeroRotator);
		Monster->Leg.From = Monster->Leg.To = Monster->GetActorLocation();
	}

	void TearDown() override
	{
		World->AudioDevice = nullptr;
		World->DestroyWorld(false);
	}

	void Run(float Seconds)
	{
		for (float Time = 0.0f; Time < Seconds - 1e-4f; Time += 1.0f / 30.0f)
		{
			World->Tick(1.0f / 30.0f);
		}
	}

	std::vector<AVormekSkillFxActor*> Effects() const
	{
		std::vector<AVormekSkillFxActor*> Found;
		for (TActorIterator<AVormekSkillFxActor> It(World); It; ++It)
		{
			Found.push_back(*It);
		}
		return Found;
	}

	FAudioDevice Device;
	UWorld* World = nullptr;
	AVormekCharacter* Caster = nullptr;
	AVormekMonster* Monster = nullptr;
};
} // namespace

TEST_F(SkillFxActor, AFollowCueFliesFromTheCastingHandToTheTargetCentreAndEndsWithItsTarget)
{
	ASSERT_TRUE(Caster->GetMesh()->DoesSocketExist(FName("RightHand")));
	VormekSkillFx::SpawnSkillFxCue(World, {"VMK_FLW_BOLT", 1, 0.0f}, Caster, Monster);
	ASSERT_EQ(Effects().size(), 1u);
	AVormekSkillFxActor* Bolt = Effects()[0];
	// Emission until 0.4 s and 0.3 s of particle life outlast the effect's 600 ms.
	EXPECT_NEAR(Bolt->Life, 0.7f, 1e-5);
	FVormekFxPart Hand;
	Hand.Bone = FName("RightHand");
	const FVector From = Caster->GetMesh()->GetSocketLocation(FName("RightHand"));
	FVector Centre, Ground;
	VormekSkillFx::GetActorAnchors(Monster, Centre, Ground);
	EXPECT_TRUE(Bolt->GetPartOrigin(Hand).Equals(From, 1e-6));

	Run(0.2f);
	// From the hand where the clip has moved it by now.
	const FVector Now = Caster->GetMesh()->GetSocketLocation(FName("RightHand"));
	EXPECT_TRUE(Bolt->GetPartOrigin(Hand).Equals(Now + (Centre - Now) * (Bolt->Age * 2.5), 1e-3));
	Run(0.25f);
	EXPECT_TRUE(Bolt->GetPartOrigin(Hand).Equals(Centre, 1e-6));
	EXPECT_FALSE(Bolt->IsActorBeingDestroyed());
	// Its emitter has drawn particles on the way.
	EXPECT_GT(Bolt->Mesh->GetNumSections(), 1);

	Monster->Destroy();
	World->Tick(1.0f / 30.0f);
	EXPECT_TRUE(Bolt->IsActorBeingDestroyed());
}

TEST_F(SkillFxActor, ADelayedImpactLandsUnderItsTargetAndSoundsOnceButNeverForAVanishedCaster)
{
	VormekSkillFx::SpawnSkillFxCue(World, {"VMK_IMP_RING", 2, 0.35f}, Caster, Monster);
	EXPECT_TRUE(Effects().empty());
	Run(0.3f);
	EXPECT_TRUE(Effects().empty());
	Run(0.1f);
	ASSERT_EQ(Effects().size(), 1u);
	AVormekSkillFxActor* Ring = Effects()[0];
	EXPECT_EQ(Ring->Where, 2);
	// The ground disc's centre sits on the monster's feet; the sound part plays once, there.
	const FProcMeshSection* Disc = Ring->Mesh->GetProcMeshSection(0);
	ASSERT_TRUE(Disc && !Disc->Vertices.empty());
	EXPECT_TRUE(
		(Disc->Vertices[0] + Ring->GetActorLocation()).Equals(Monster->GetActorLocation() + FVector(0, 0, 4), 1e-6));
	ASSERT_EQ(Device.GetPlays().size(), 1u);
	EXPECT_EQ(Device.GetPlays()[0].SoundGroup, SOUNDGROUP_Effects);
	EXPECT_TRUE(Device.GetPlays()[0].Location.Equals(Monster->GetActorLocation() + FVector(0, 0, 80), 1e-6));
	Run(0.5f);
	EXPECT_EQ(Device.GetPlays().size(), 1u);
	Run(0.4f);
	EXPECT_TRUE(Ring->IsActorBeingDestroyed());

	VormekSkillFx::SpawnSkillFxCue(World, {"VMK_IMP_RING", 2, 0.35f}, Caster, Monster);
	Caster->Destroy();
	Run(0.5f);
	for (const AVormekSkillFxActor* Effect : Effects())
	{
		EXPECT_NE(Effect->Where, 2);
	}
}

TEST_F(SkillFxActor, AReplicatedCastPlaysItsTimedPhasesAndANewerCastOrDeathDropsThePendingOnes)
{
	Caster->Vitals = {100, 100};
	Caster->Skills.Learned = {{3128, 1}};
	const auto Deliver = [this]
	{
		Caster->SkillTarget = Monster;
		Caster->SkillCast = FIntVector(Caster->SkillCast.X + 1, 3128, 1);
		Caster->OnRep_SkillCast();
	};
	const auto Playing = [this]
	{
		const UAnimSequence* Clip = Caster->GetMesh()->GetPlayingAnimation();
		return Clip ? Clip->GetName() : std::string();
	};
	// Ready at once, with its pose held until the activation at 0.2 + 0.3 s or its own 0.58 s.
	const double Start = World->GetTimeSeconds();
	Deliver();
	EXPECT_EQ(Playing(), "SK_PC_AsuraSASU_SKL_SAK1_01");
	EXPECT_NEAR(Caster->ClipEndsAt, Start + 0.58, 1e-6);
	EXPECT_DOUBLE_EQ(Caster->SkillPoseEndsAt, Caster->ClipEndsAt);
	const float Length = Caster->GetMesh()->GetPlayingAnimation()->GetPlayLength();
	EXPECT_NEAR(Caster->GetMesh()->PlayRate, Length / 0.58f, 1e-5);

	// A second cast 0.2 s later: the first cast's activation never plays.
	Run(0.2f);
	const double Second = World->GetTimeSeconds();
	Deliver();
	Run(0.4f);
	EXPECT_EQ(Playing(), "SK_PC_AsuraSASU_SKL_SAK1_01");
	Run(0.2f);
	EXPECT_EQ(Playing(), "SK_PC_AsuraSASU_SKL_SAK1_03");
	EXPECT_NEAR(Caster->ClipEndsAt, Second + 0.5 + 0.76, 1.0 / 30.0);

	// A caster that dies before its activation shows nothing more.
	Deliver();
	Caster->Vitals.Health = 0;
	Caster->OnRep_Vitals();
	Run(0.7f);
	EXPECT_NE(Playing(), "SK_PC_AsuraSASU_SKL_SAK1_03");
}

TEST_F(SkillFxActor, AModelEffectShowsItsConvertedModelAtTheCasterAndPlaysItsClipOnce)
{
	// The shipped converted model and clip, loaded before the project moves to a catalog of the
	// test's own (an asset is read once per process, from where it was first found).
	const USkeletalMesh* Model = LoadObject<USkeletalMesh>(nullptr, "/Game/Generated/Fx/SK_FX_NABAD.SK_FX_NABAD");
	const UAnimSequence* Clip =
		LoadObject<UAnimSequence>(nullptr, "/Game/Generated/Fx/SK_FX_NABADPlay.SK_FX_NABADPlay");
	ASSERT_TRUE(Model != nullptr && Model->GetRenderData() != nullptr);
	ASSERT_TRUE(Clip != nullptr && Clip->GetTracks() != nullptr);
	const std::filesystem::path Project =
		std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / ("SkillModelEffect-" + std::to_string(::getpid()));
	std::filesystem::remove_all(Project);
	std::filesystem::create_directories(Project / "Content" / "Rules");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		R"({"skills":{"3313":{"model":"NABAD","clip":"Play","part":2},"3314":{"model":"MISSING","clip":""}}})",
		(Project / "Content" / "Rules" / "SkillEffectModels.json").string()));
	FPaths::SetProjectDirOverride(Project.string());
	VormekProcessTables::ResetAll();

	Caster->SetActorRotation(FRotator(0.0, 30.0, 0.0));
	for (const int32 Skill : {3314, 3301})
	{
		VormekSkillFx::SpawnSkillModelEffect(World, Skill, Caster);
	}
	EXPECT_TRUE(Effects().empty()) << "no entry or no model: nothing";
	FScopedLogCapture Log;
	VormekSkillFx::SpawnSkillModelEffect(World, 3313, Caster);
	ASSERT_EQ(Effects().size(), 1u);
	const AVormekSkillFxActor* Effect = Effects()[0];
	EXPECT_TRUE(Effect->bModelMode);
	EXPECT_EQ(Effect->ModelMesh->GetSkeletalMeshAsset()->GetName(), "SK_FX_NABAD");
	EXPECT_TRUE(Effect->ModelMesh->IsVisible());
	ASSERT_NE(Effect->ModelMesh->GetPlayingAnimation(), nullptr);
	EXPECT_FALSE(Effect->ModelMesh->IsLooping());
	EXPECT_NEAR(Effect->GetLifeSpan(), 1.5f + 1.0f, 1e-4) << "the clip's length and a second";
	EXPECT_TRUE(Effect->GetActorLocation().Equals(Caster->GetActorLocation(), 1e-6));
	EXPECT_NEAR(Effect->GetActorRotation().Yaw, 30.0, 1e-4);
	EXPECT_EQ(Log.Messages(), std::vector<std::string>{"Vormek skill fx: model NABAD for skill 3313"});

	World->SetNetMode(NM_DedicatedServer);
	VormekSkillFx::SpawnSkillModelEffect(World, 3313, Caster);
	EXPECT_EQ(Effects().size(), 1u) << "a dedicated server shows no effects";
	World->SetNetMode(NM_Standalone);
	FPaths::SetProjectDirOverride("");
	VormekProcessTables::ResetAll();
	std::filesystem::remove_all(Project);
}
