/*
 * Checks the vertex-animated models and the geometry steps behind skill effects with inputs small
 * enough to work out by hand. A parsed model is sampled by animation id and time, and a failed
 * parse leaves the earlier model or catalog in place. Particle stepping, transform rebasing and
 * mesh building are called directly, without a world. Random streams are seeded, so the particle
 * tests repeat exactly.
 */
#include "Presentation/VormekSkillFxModels.h"
#include "Presentation/VormekSkillFxParts.h"

#include <gtest/gtest.h>

namespace
{
// One triangle whose frames slide it along X to 0, 2 and 13. The gaps of 0.2 s and 1.1 s differ,
// so sampling that assumed evenly spaced keys would give wrong positions.
const char* const Example =
	R"({"v":[0,0,0,1,0,0,0,1,0],"uv":[0,0,1,0,0,1],"i":[0,1,2],"animations":{"2200082":{"times":[0,0.2,1.3],)"
	R"("frames":[[0,0,0,1,0,0,0,1,0],[2,0,0,3,0,0,2,1,0],[13,0,0,14,0,0,13,1,0]]}}})";
} // namespace

TEST(FxModel, KeyTimesDrivePosesHeldAfterTheLastOrWrappedWhenLooping)
{
	FVormekFxModel Model;
	ASSERT_TRUE(VormekSkillFx::ParseFxModel(Model, Example));
	struct FCase
	{
		float Time;
		bool bLoop;
		double FirstX;
	};
	// 0.75 s lies halfway between 0.2 and 1.3, giving 2 + 0.5 * 11 = 7.5. When looping, 1.4 wraps
	// to 0.1 and gives 1, while 2.6 is two whole periods and shows the last pose.
	for (const FCase& Case : {FCase{0.1f, false, 1.0}, FCase{0.75f, false, 7.5}, FCase{3.0f, false, 13.0},
			 FCase{1.4f, true, 1.0}, FCase{2.6f, true, 13.0}, FCase{-1.0f, false, 0.0}})
	{
		std::vector<FVector> Pose;
		Model.SampleAnimation(2200082, Case.Time, Pose, Case.bLoop);
		ASSERT_EQ(Pose.size(), 3u);
		EXPECT_NEAR(Pose[0].X, Case.FirstX, 1e-4) << Case.Time << (Case.bLoop ? " looping" : "");
	}
	std::vector<FVector> Base;
	// An animation id the model lacks gives the resting vertices.
	Model.SampleAnimation(7, 0.5f, Base, true);
	EXPECT_EQ(Base, Model.Vertices);
}

TEST(FxModel, MalformedFilesAreRefusedAndKeepThePreviousModel)
{
	FVormekFxModel Model;
	ASSERT_TRUE(VormekSkillFx::ParseFxModel(Model, Example));
	// The rules at stake: three numbers per vertex and two per UV, at least one vertex, whole
	// indices in range and in threes, key times that are not negative and do not go back, and
	// frames as long as the vertex list.
	for (const char* Bad : {R"({"v":[0,0,0],"uv":[0,0],"i":[0,0,0],"animations":{"1":{"times":[0],"frames":[[1,2]]}}})",
			 R"({"v":[0,0,0],"uv":[0,0],"i":[0,1,0]})", R"({"v":[0,0,0],"uv":[0,0],"i":[0,0.5,0]})",
			 R"({"v":[0,0,0],"uv":[0],"i":[]})", R"({"v":[],"uv":[],"i":[]})", R"({"v":[0,0,0],"uv":[0,0],"i":[0]})",
			 R"({"v":[0,0,0],"uv":[0,0],"i":[],"animations":{"1":{"times":[0.5,0.2],"frames":[[0,0,0],[0,0,0]]}}})",
			 R"({"v":[0,0,0],"uv":[0,0],"i":[],"animations":{"1":{"times":[-1],"frames":[[0,0,0]]}}})",
			 R"({"v":[0,0,"x"],"uv":[0,0],"i":[]})", R"({"uv":[0,0],"i":[]})", "["})
	{
		EXPECT_FALSE(VormekSkillFx::ParseFxModel(Model, Bad)) << Bad;
	}
	// The refused texts have at most one vertex, so three vertices show that the example survived
	// the failures.
	EXPECT_EQ(Model.Vertices.size(), 3u);
	EXPECT_EQ(Model.Animations.size(), 1u);
}

TEST(FxModel, LoopingOnAWholePeriodShowsTheLastPose)
{
	FVormekFxModel Model;
	ASSERT_TRUE(VormekSkillFx::ParseFxModel(
		Model, R"({"v":[0,0,0],"uv":[0,0],"i":[],"animations":{"1":{"times":[0,0.5],"frames":[[0,0,0],[5,0,0]]}}})"));
	std::vector<FVector> Pose;
	// 1.0 is exactly two periods of 0.5, where a plain remainder would be 0 and show the first
	// pose at X = 0.
	Model.SampleAnimation(1, 1.0f, Pose, true);
	EXPECT_DOUBLE_EQ(Pose[0].X, 5.0);
}

TEST(SkillEffectModels, EntriesWithoutAModelAreSkipped)
{
	FVormekSkillEffectModelCatalog Catalog;
	// An empty model name or an entry that is not an object loses that entry alone; the rest of
	// the file still loads.
	ASSERT_TRUE(VormekSkillFx::ParseSkillEffectModelCatalog(Catalog,
		R"({"skills":{"3001":{"model":"Fire","clip":"_A","part":2},"3002":{"model":""},"3003":7,"3004":{"model":"Ice"}}})"));
	ASSERT_EQ(Catalog.Skills.size(), 2u);
	EXPECT_EQ(Catalog.Skills.at(3001).Clip, "_A");
	EXPECT_EQ(Catalog.Skills.at(3001).Part, 2);
	EXPECT_EQ(Catalog.Skills.at(3004).Clip, "");
	EXPECT_FALSE(VormekSkillFx::ParseSkillEffectModelCatalog(Catalog, R"({"skills":[]})"));
	EXPECT_EQ(Catalog.Skills.size(), 2u);
}

TEST(FxParticles, ALongFrameMakesTheMissedEmissionsWithTheirOwnLateness)
{
	FVormekFxPart Part;
	Part.bEmit = true;
	Part.Burst = 10;
	Part.Every = 0.1f;
	Part.Life = 3.0f;
	Part.From = 0.0f;
	Part.To = 10.0f;
	std::vector<FVormekFxParticle> Particles;
	float Next = Part.From;
	FRandomStream Stream(7);
	// Emissions fall due at 0, 0.1 and so on up to 1.9, which makes 20. The first is already 1.95
	// s old when it is made, and the next is due at 2.0.
	VormekSkillFx::StepParticles(Part, Particles, Next, 1.95f, 1.95f, 0.0f, FVector(0.0, 0.0, 0.0), Stream);
	EXPECT_EQ(Particles.size(), 200u) << "20 emissions of 10";
	EXPECT_NEAR(Particles.front().Age, 1.95f, 1e-5);
	EXPECT_NEAR(Next, 2.0f, 1e-5);

	// Emissions whose lateness reaches the particle life are skipped, the schedule still moves on.
	std::vector<FVormekFxParticle> Late;
	float LateNext = 0.0f;
	// Of the 36 emissions due from 0 to 3.5, the six up to 0.5 are at least 3 s late and their
	// particles would be dead. The other 30 make 300 particles.
	VormekSkillFx::StepParticles(Part, Late, LateNext, 3.55f, 3.55f, 0.0f, FVector(0.0, 0.0, 0.0), Stream);
	EXPECT_EQ(Late.size(), 300u);
	EXPECT_NEAR(LateNext, 3.6f, 1e-4);
}

TEST(FxParticles, ADirectionAlongYLeavesNoPlaneAcrossIt)
{
	FVormekFxPart Part;
	Part.Direction = FVector(0.0, 1.0, 0.0);
	Part.Extent = 30.0f;
	Part.InitialSpeed = 200.0f;
	FRandomStream Stream(42);
	FVector Position;
	FVector Velocity;
	Part.Mode = 1;
	Part.EmitParticle(Stream, Position, Velocity);
	// Despite an extent of 30 the particle starts at the origin, and its velocity is the direction
	// times 200. Neither depends on the random draw.
	EXPECT_EQ(Position, FVector(0.0, 0.0, 0.0));
	EXPECT_EQ(Velocity, FVector(0.0, 200.0, 0.0));
	Part.Mode = 3;
	Part.EmitParticle(Stream, Position, Velocity);
	// In mode 3 the same direction leaves no velocity at all, although the initial speed is still
	// 200.
	EXPECT_EQ(Velocity, FVector(0.0, 0.0, 0.0));
}

TEST(FxRebase, OnlyTheTurnAboutTheVerticalIsCarried)
{
	const FTransform Offset(FQuat(FVector(1.0, 0.0, 0.0), 0.3), FVector(10.0, 0.0, 5.0), FVector(2.0, 2.0, 2.0));
	const FTransform From(FQuat(0.0, 0.0, 0.0, 1.0), FVector(0.0, 0.0, 5.0));
	// Rebasing between equal frames has to give the offset back, including its own tilt about X.
	const FTransform Same = VormekSkillFx::RebaseTransform(Offset, From, From);
	EXPECT_TRUE(Same.GetTranslation().Equals(Offset.GetTranslation(), 1e-9));
	EXPECT_TRUE(Same.GetRotation().Equals(Offset.GetRotation(), 1e-9));

	const FTransform Pitched(FQuat(FVector(0.0, 1.0, 0.0), FMath::DegreesToRadians(30.0)), FVector(0.0, 0.0, 5.0));
	const FTransform Bent = VormekSkillFx::RebaseTransform(Offset, From, Pitched);
	// The 30 degree pitch of the new frame is dropped, so neither the position nor the tilt of the
	// offset follows it.
	EXPECT_TRUE(Bent.GetTranslation().Equals(Offset.GetTranslation(), 1e-6));
	EXPECT_TRUE(Bent.GetRotation().Equals(Offset.GetRotation(), 1e-6));

	const FTransform Turned(FQuat(FVector(0.0, 0.0, 1.0), FMath::DegreesToRadians(90.0)), FVector(0.0, 0.0, 5.0));
	const FTransform Carried = VormekSkillFx::RebaseTransform(Offset, From, Turned);
	// Relative to the frame's origin at height 5 the offset is (10, 0, 0). A quarter turn makes it
	// (0, 10, 0), and adding the origin back gives (0, 10, 5).
	EXPECT_TRUE(Carried.GetTranslation().Equals(FVector(0.0, 10.0, 5.0), 1e-6));
	EXPECT_EQ(Carried.GetScale3D(), Offset.GetScale3D());
}

TEST(FxMeshBuilder, QuadsAndDiscsAreRelativeToTheActor)
{
	FVormekFxMeshBuilder Builder;
	Builder.ActorLocation = FVector(100.0, 0.0, 0.0);
	Builder.AddQuad(FVector(100.0, 0.0, 10.0), FVector(1.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0), FColor(1, 2, 3, 4));
	// The first corner is the centre minus both half axes, (99, 0, 9), less the actor's location.
	// Its V of 1 puts the bottom of the texture at the bottom of the quad.
	EXPECT_EQ(Builder.Vertices[0], FVector(-1.0, 0.0, 9.0));
	EXPECT_EQ(Builder.UVs[0], FVector2D(0.0, 1.0));
	Builder.AddDisc(FVector(100.0, 0.0, 0.0), FVector(5.0, 0.0, 0.0), FVector(0.0, 5.0, 0.0),
		FColor(255, 255, 255, 255), FColor(255, 255, 255, 0));
	// The disc adds a centre and 20 rim vertices, with 20 triangles of three indices. Its indices
	// have to start after the quad's four vertices, so the centre is 4 and the rim runs from 5 to
	// 24.
	ASSERT_EQ(Builder.Vertices.size(), 4u + 21u);
	EXPECT_EQ(Builder.Indices.size(), 6u + 60u);
	EXPECT_EQ(Builder.Vertices[4], FVector(0.0, 0.0, 0.0));
	EXPECT_TRUE(Builder.Vertices[5].Equals(FVector(5.0, 0.0, 0.0), 1e-9));
	// The last rim triangle closes onto the first rim vertex.
	EXPECT_EQ(std::vector<int32>(Builder.Indices.end() - 3, Builder.Indices.end()), (std::vector<int32>{4, 24, 5}));
}
