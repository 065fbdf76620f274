#include "Assets/AssetTypes.h"
#include "GameFramework/Actor.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

namespace
{
FQuat4f Turn(double Degrees)
{
	const FQuat Q(FVector(0.0, 0.0, 1.0), FMath::DegreesToRadians(Degrees));
	return {float(Q.X), float(Q.Y), float(Q.Z), float(Q.W)};
}

// root, spine 50 above it, hand 20 to its side; the hand carries a socket 5 ahead of it.
// "Turn" turns the spine from 0 to 90 degrees about Z in its one second; "Reach" holds the hand
// 30 to the side instead of 20.
struct FPoseFixture : ::testing::Test
{
	USkeleton* Skeleton = nullptr;
	USkeletalMesh* Mesh = nullptr;
	UAnimSequence* TurnClip = nullptr;
	UAnimSequence* ReachClip = nullptr;
	USkeletalMeshComponent* Body = nullptr;

	void SetUp() override
	{
		Skeleton = NewObject<USkeleton>();
		Skeleton->Bones = {{FName("root"), INDEX_NONE, FTransform::Identity},
			{FName("spine"), 0, FTransform(FVector(0, 0, 50))}, {FName("hand"), 1, FTransform(FVector(0, 20, 0))}};
		Mesh = NewObject<USkeletalMesh>();
		Mesh->Skeleton = Skeleton;
		Mesh->Sockets.push_back({FName("Grip"), FName("hand"), FTransform(FVector(5, 0, 0))});
		TurnClip = MakeClip(1.0f);
		FAnimTracks Turning;
		Turning.SampleRate = 1.0f;
		Turning.NumFrames = 2;
		Turning.Tracks.push_back({1, {}, {Turn(0), Turn(90)}, {}});
		TurnClip->SetTracks(Turning);
		ReachClip = MakeClip(2.0f);
		FAnimTracks Reaching;
		Reaching.Tracks.push_back({2, {{0.0f, 30.0f, 0.0f}}, {}, {}});
		ReachClip->SetTracks(Reaching);
		Body = NewObject<USkeletalMeshComponent>();
		Body->SetSkeletalMesh(Mesh);
	}

	UAnimSequence* MakeClip(float Length) const
	{
		UAnimSequence* Clip = NewObject<UAnimSequence>();
		Clip->Skeleton = Skeleton;
		Clip->SequenceLength = Length;
		return Clip;
	}

	double SpineYaw() const { return Body->GetComponentSpaceTransforms()[1].Rotator().Yaw; }
	FVector Hand() const { return Body->GetComponentSpaceTransforms()[2].GetLocation(); }
};

FVector Skin(const FMatrix3x4f& M, const FVector& P)
{
	auto Row = [&](int32 R)
	{
		return double(M.M[R][0]) * P.X + double(M.M[R][1]) * P.Y + double(M.M[R][2]) * P.Z + double(M.M[R][3]);
	};
	return FVector(Row(0), Row(1), Row(2));
}
} // namespace

TEST_F(FPoseFixture, AClipAtATimeGivesItsBonesAndSocketsFollow)
{
	// Before anything plays: the reference pose, and identity skinning.
	EXPECT_TRUE(Hand().Equals(FVector(0, 20, 50), 1e-9));
	EXPECT_TRUE(Skin(Body->GetSkinningMatrices()[2], FVector(1, 2, 3)).Equals(FVector(1, 2, 3), 1e-5));

	Body->PlayAnimation(TurnClip, false);
	Body->TickPose(0.5f);
	EXPECT_NEAR(SpineYaw(), 45.0, 1e-4);
	const double Side = 20.0 * std::sqrt(0.5);
	EXPECT_TRUE(Hand().Equals(FVector(-Side, Side, 50), 1e-4)) << Hand().ToString();
	// Skinning takes a point of the reference pose along with its bone.
	EXPECT_TRUE(Skin(Body->GetSkinningMatrices()[2], FVector(0, 20, 50)).Equals(Hand(), 1e-3));
	EXPECT_TRUE(Skin(Body->GetSkinningMatrices()[1], FVector(20, 0, 50)).Equals(FVector(Side, Side, 50), 1e-3));

	// Sockets and what hangs from them follow the pose; the reference query does not.
	Body->SetRelativeLocation(FVector(100, 0, 0));
	EXPECT_TRUE(Body->GetSocketLocation(FName("Grip"))
					.Equals(FVector(100 - Side + 5 * std::sqrt(0.5), Side + 5 * std::sqrt(0.5), 50), 1e-4));
	EXPECT_TRUE(Body->GetRefPoseSocketTransform(FName("Grip")).GetLocation().Equals(FVector(105, 20, 50), 1e-9));
	USceneComponent* Sword = NewObject<USceneComponent>();
	Sword->SetupAttachment(Body, FName("hand"));
	EXPECT_TRUE(Sword->GetComponentLocation().Equals(FVector(100 - Side, Side, 50), 1e-4));
	Body->TickPose(0.5f);
	EXPECT_TRUE(Sword->GetComponentLocation().Equals(FVector(80, 0, 50), 1e-4));

	// A clip of another skeleton plays, but holds the reference pose.
	UAnimSequence* Foreign = MakeClip(1.0f);
	Foreign->Skeleton = NewObject<USkeleton>();
	Body->PlayAnimation(Foreign, true);
	Body->TickPose(0.25f);
	EXPECT_NEAR(SpineYaw(), 0.0, 1e-9);
}

TEST_F(FPoseFixture, LoopAndRate)
{
	struct FCase
	{
		bool bLoop;
		float Rate;
		float Tick;
		float Position;
		bool bPlaying;
	};
	const FCase Cases[] = {
		{true, 1.0f, 0.25f, 0.25f, true},
		{true, 2.0f, 0.75f, 0.5f, true},
		{true, -1.0f, 0.25f, 0.75f, true},
		{false, 1.0f, 1.5f, 1.0f, false},
		{false, -1.0f, 0.25f, 0.0f, false},
	};
	for (const FCase& Case : Cases)
	{
		Body->PlayAnimation(TurnClip, Case.bLoop);
		Body->PlayRate = Case.Rate;
		Body->TickPose(Case.Tick);
		EXPECT_NEAR(Body->GetPosition(), Case.Position, 1e-5) << Case.Rate << " " << Case.Tick;
		EXPECT_EQ(Body->IsPlaying(), Case.bPlaying);
		EXPECT_NEAR(SpineYaw(), 90.0 * Case.Position, 1e-3);
	}
	// A clip that ended holds its last pose.
	Body->TickPose(1.0f);
	EXPECT_NEAR(SpineYaw(), 0.0, 1e-3);
}

TEST_F(FPoseFixture, ABlendHalfwayLiesBetweenItsEnds)
{
	Body->PlayAnimation(TurnClip, false);
	Body->TickPose(1.0f);
	EXPECT_NEAR(SpineYaw(), 90.0, 1e-3);
	Body->PlayAnimation(ReachClip, true, 0.4f);
	// At once: still the pose it came from.
	EXPECT_NEAR(SpineYaw(), 90.0, 1e-3);
	Body->TickPose(0.2f);
	EXPECT_NEAR(SpineYaw(), 45.0, 1e-3);
	EXPECT_NEAR(Body->GetComponentSpaceTransforms()[2].GetLocation().Size2D(), 25.0, 1e-3);
	Body->TickPose(0.2f);
	EXPECT_NEAR(SpineYaw(), 0.0, 1e-3);
	EXPECT_TRUE(Hand().Equals(FVector(0, 30, 50), 1e-4));
	// Without a blend time the new clip shows at once.
	Body->PlayAnimation(TurnClip, false);
	Body->TickPose(0.5f);
	EXPECT_NEAR(SpineYaw(), 45.0, 1e-3);
}

TEST_F(FPoseFixture, OnlyWhenRenderedTheClipMovesWhileSeen)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	World->BeginPlay();
	AActor* Actor = World->SpawnActor<AActor>();
	USkeletalMeshComponent* Seen = NewObject<USkeletalMeshComponent>(Actor);
	Seen->SetSkeletalMesh(Mesh);
	Seen->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered;
	Seen->RegisterComponent();
	Seen->PlayAnimation(TurnClip, true);
	World->Tick(0.1f);
	EXPECT_EQ(Seen->GetPosition(), 0.0f);
	const uint32 Revision = (Seen->GetSkinningMatrices(), Seen->GetPoseRevision());
	EXPECT_EQ((Seen->GetSkinningMatrices(), Seen->GetPoseRevision()), Revision);
	// Drawn now: the next ticks within 0.2 s move it.
	Seen->LastRenderTime = float(World->GetTimeSeconds());
	World->Tick(0.1f);
	World->Tick(0.1f);
	EXPECT_NEAR(Seen->GetPosition(), 0.2f, 1e-6);
	EXPECT_GT((Seen->GetSkinningMatrices(), Seen->GetPoseRevision()), Revision);
	// Not drawn for longer: it stops again.
	World->Tick(0.1f);
	EXPECT_NEAR(Seen->GetPosition(), 0.2f, 1e-6);
	// A mesh without the option moves whether or not it is drawn.
	Seen->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::AlwaysTickPoseAndRefreshBones;
	World->Tick(0.1f);
	EXPECT_NEAR(Seen->GetPosition(), 0.3f, 1e-6);
	World->DestroyWorld(false);
}
