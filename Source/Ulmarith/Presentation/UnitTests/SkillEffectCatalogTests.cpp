/*
 * Parses small effect documents and checks the values, curves, voices and cue plans that come out
 * of them. Faults in the structure refuse the document and keep the old catalog, while a bad
 * member inside a part falls back to its default or is clamped. The helpers wrap one part or one
 * effect in a complete document, so a test states just the member it is about. Cue plans turn a
 * skill's phases and its times in milliseconds into effect names with a place and a delay in
 * seconds.
 */
#include "Presentation/VormekSkillEffects.h"

#include <gtest/gtest.h>

namespace
{
// Both sections are written even when empty, because a document that lacks either one is refused.
std::string Document(const std::string& Skills, const std::string& Effects)
{
	return R"({"skills":{)" + Skills + R"(},"effects":{)" + Effects + "}}";
}

FVormekSkillEffectCatalog ParseOrFail(const std::string& Json)
{
	FVormekSkillEffectCatalog Catalog;
	// EXPECT and not ASSERT, since a fatal assertion needs a function that returns void. After a
	// failure the caller goes on with whatever the catalog holds.
	EXPECT_TRUE(VormekSkillFx::ParseSkillEffectCatalog(Catalog, Json)) << Json;
	return Catalog;
}

// The only part of the effect "E" of a document that holds just that effect.
FVormekFxPart ReadPart(const std::string& Part)
{
	const FVormekSkillEffectCatalog Catalog = ParseOrFail(Document("", R"("E":{"parts":[)" + Part + "]}"));
	const FVormekSkillEffect* Effect = Catalog.FindEffect("E");
	// Returned by value because the catalog dies here. A missing effect gives a default part, so
	// tests that expect defaults rely on the parse check in ParseOrFail to notice a refusal.
	return Effect && Effect->Parts.size() == 1 ? Effect->Parts[0] : FVormekFxPart();
}

float ReadDuration(const std::string& Effect)
{
	const FVormekSkillEffectCatalog Catalog = ParseOrFail(Document("", R"("E":)" + Effect));
	const FVormekSkillEffect* Found = Catalog.FindEffect("E");
	// Parsed durations are held at 0 or above, so -1 can stand for an effect that was not found.
	return Found ? Found->Duration : -1.0f;
}
} // namespace

TEST(SkillEffectCatalog, RefusesBrokenStructureAndKeepsTheOldCatalog)
{
	const FVormekSkillEffectCatalog Loaded = ParseOrFail(Document(R"("1":{"ready":"E"})", R"("E":{"parts":[]})"));
	// One bad entry is enough: the number after a valid part in [{},3] refuses the whole document,
	// and so does an effect without a parts list.
	const std::string Cases[] = {
		"{",
		"[]",
		R"({"skills":{}})",
		R"({"effects":{}})",
		R"({"skills":[],"effects":{}})",
		Document("", R"("E":5)"),
		Document("", R"("E":{"ms":100})"),
		Document("", R"("E":{"parts":{}})"),
		Document("", R"("E":{"parts":[{},3]})"),
		Document(R"("1":"E")", ""),
	};
	for (const std::string& Json : Cases)
	{
		FVormekSkillEffectCatalog Catalog = Loaded;
		EXPECT_FALSE(VormekSkillFx::ParseSkillEffectCatalog(Catalog, Json)) << Json;
		EXPECT_EQ(Catalog, Loaded) << Json;
	}
}

TEST(SkillEffectCatalog, DurationsAndEmittersAreClamped)
{
	EXPECT_FLOAT_EQ(ReadDuration(R"({"parts":[]})"), 1.0f);
	EXPECT_FLOAT_EQ(ReadDuration(R"({"ms":700000,"parts":[]})"), 600.0f);
	EXPECT_FLOAT_EQ(ReadDuration(R"({"ms":-5,"parts":[]})"), 0.0f);
	// Emission ends at 10 s and its last particles live 3 s more, so the effect needs 13 s
	// although ms says 12.
	EXPECT_FLOAT_EQ(ReadDuration(R"({"ms":12000,"parts":[{"span":[0,10],)"
								 R"("emit":{"burst":10,"every":0.1,"life":3,"from":0,"to":10}}]})"),
		13.0f);
	// The longest span wins over both ms and the order of the parts: 2.5 s against 0.1 s and 1 s.
	EXPECT_FLOAT_EQ(ReadDuration(R"({"ms":100,"parts":[{"span":[0.5,2.5]},{"span":[0,1]}]})"), 2.5f);

	struct FCase
	{
		std::string Emit;
		int32 Burst;
		float Every;
		float Life;
		float From;
		float To;
	};
	// Burst is held to 0..4096, life to 0.001..600 and the two times to 0..600. The end is then
	// raised to the start if it lies before it: from 900 becomes 600, and to 5 follows it to 600.
	// A missing burst is 1, but a written 0 stays 0.
	const FCase Cases[] = {
		{R"({})", 1, 0.0f, 1.0f, 0.0f, 0.0f},
		{R"({"burst":0,"life":0})", 0, 0.0f, 0.001f, 0.0f, 0.0f},
		{R"({"burst":-3,"every":-1,"life":900})", 0, 0.0f, 600.0f, 0.0f, 0.0f},
		{R"({"burst":5000,"from":2,"to":1})", 4096, 0.0f, 1.0f, 2.0f, 2.0f},
		{R"({"from":-4,"to":700})", 1, 0.0f, 1.0f, 0.0f, 600.0f},
		{R"({"from":900,"to":5})", 1, 0.0f, 1.0f, 600.0f, 600.0f},
	};
	for (const FCase& Case : Cases)
	{
		const FVormekFxPart Part = ReadPart(R"({"emit":)" + Case.Emit + "}");
		EXPECT_TRUE(Part.bEmit) << Case.Emit;
		EXPECT_EQ(Part.Burst, Case.Burst) << Case.Emit;
		EXPECT_FLOAT_EQ(Part.Every, Case.Every) << Case.Emit;
		EXPECT_FLOAT_EQ(Part.Life, Case.Life) << Case.Emit;
		EXPECT_FLOAT_EQ(Part.From, Case.From) << Case.Emit;
		EXPECT_FLOAT_EQ(Part.To, Case.To) << Case.Emit;
	}
}

TEST(SkillEffectCatalog, PartMembersAndTheirDefaults)
{
	const FVormekFxPart Defaults = ReadPart("{}");
	EXPECT_EQ(Defaults, FVormekFxPart());
	EXPECT_EQ(Defaults.Normal, FVector(0.0, 0.0, 1.0));

	const FVormekFxPart Model =
		ReadPart(R"({"kind":4,"model":2000082,"anim":2200082,"rotation":[0.1,0.2,0.3],)"
				 R"("yaw":2,"blend":2,"texture_motion_raw":[-1,0.5],"offset":[1,2,100],"w":0.5,"h":8})");
	EXPECT_EQ(Model.Kind, 4);
	EXPECT_EQ(Model.Model, 2000082);
	EXPECT_EQ(Model.Anim, 2200082);
	// A complete rotation wins over the yaw of 2 given beside it.
	EXPECT_EQ(Model.Rotation, FVector(0.1, 0.2, 0.3));
	EXPECT_EQ(Model.Blend, 2);
	EXPECT_EQ(Model.TextureMotion, FVector2D(-1.0, 0.5));
	EXPECT_EQ(Model.Offset, FVector(1.0, 2.0, 100.0));
	// A width of 0.5 is raised to 1, while the height of 8 passes unchanged.
	EXPECT_FLOAT_EQ(Model.Width, 1.0f);
	EXPECT_FLOAT_EQ(Model.Height, 8.0f);

	// Lists of the wrong length count as absent: four numbers for the normal, three for the colour
	// and three for the span leave the defaults. An emit that is not an object makes no emitter.
	const FVormekFxPart Flat = ReadPart(R"({"face":2,"offset":[0,0,3],"yaw":1.5,"rotation":[1,2],"normal":[0,1,0,0],)"
										R"("bone":"","color":[1,2,3],"span":[1,2,3],"emit":5})");
	EXPECT_EQ(Flat.Face, 2);
	EXPECT_EQ(Flat.Offset, FVector(0.0, 0.0, 3.0));
	EXPECT_EQ(Flat.Rotation, FVector(0.0, 0.0, 1.5)) << "without three numbers only the yaw is kept";
	EXPECT_EQ(Flat.Normal, FVector(0.0, 0.0, 1.0));
	EXPECT_TRUE(Flat.Bone.IsNone());
	EXPECT_EQ(Flat.Color, FColor(255, 255, 255, 255));
	EXPECT_FLOAT_EQ(Flat.SpanEnd, -1.0f);
	EXPECT_FALSE(Flat.bEmit);

	const FVormekFxPart Motion = ReadPart(R"({"emit":{"motion":{"mode":4,"extent":30,"initial_speed":200,)"
										  R"("direction":[0,0,1],"acceleration":[2,"x",0],"velocity_multiplier":2}}})");
	EXPECT_TRUE(Motion.bMotion);
	EXPECT_EQ(Motion.Mode, 4);
	EXPECT_FLOAT_EQ(Motion.Extent, 30.0f);
	EXPECT_FLOAT_EQ(Motion.InitialSpeed, 200.0f);
	EXPECT_EQ(Motion.Direction, FVector(0.0, 0.0, 1.0));
	// One component that is not a number drops the whole vector, so the valid 2 is lost as well.
	EXPECT_EQ(Motion.Acceleration, FVector(0.0, 0.0, 0.0));
	EXPECT_FLOAT_EQ(Motion.VelocityMultiplier, 2.0f);
}

TEST(SkillEffectCatalog, CurveKeysAndColours)
{
	const FVormekFxPart Part = ReadPart(R"({"color":[256,-1,300.7,65],"sizes":[[0,1],[1],[2,3,4],5,[1,2]],)"
										R"("colors":[[0,1,2,3],[1,10,20,30,40],[2,1,2],[3,1,2,3,4,5],[4,"a",1,1]]})");
	// 256 wraps to 0, -1 to 255, and 300.7 loses its fraction and becomes 300 - 256 = 44.
	EXPECT_EQ(Part.Color, FColor(0, 255, 44, 65)) << "the low eight bits of each component";
	// A size key needs exactly two numbers. A colour key takes four, with alpha 255, or five with
	// its own alpha; other shapes are skipped without refusing the document.
	EXPECT_EQ(Part.SizeKeys, (std::vector<FVormekFxSizeKey>{{0.0f, 1.0f}, {1.0f, 2.0f}}));
	EXPECT_EQ(
		Part.ColorKeys, (std::vector<FVormekFxColorKey>{{0.0f, FColor(1, 2, 3, 255)}, {1.0f, FColor(10, 20, 30, 40)}}));
	EXPECT_EQ(Part.EvaluateColor(-1.0f), FColor(1, 2, 3, 255));
	// Halfway between the keys, red is (1 + 10) / 2 = 5.5 and alpha (255 + 40) / 2 = 147.5. Times
	// outside the keys hold the nearest end.
	EXPECT_EQ(Part.EvaluateColor(0.5f), FColor(6, 11, 17, 148)) << "5.5, 16.5 and 147.5 go up";
	EXPECT_EQ(Part.EvaluateColor(9.0f), FColor(10, 20, 30, 40));
	EXPECT_FLOAT_EQ(Part.EvaluateSize(-1.0f), 1.0f);
	EXPECT_FLOAT_EQ(Part.EvaluateSize(0.25f), 1.25f);
	EXPECT_FLOAT_EQ(Part.EvaluateSize(1.5f), 2.0f);

	const FVormekFxPart Still = ReadPart(R"({"sizes":[[1,2],[1,6]]})");
	// At the shared time the first key still counts, and just after it the last one does, which
	// makes a jump from 2 to 6.
	EXPECT_FLOAT_EQ(Still.EvaluateSize(1.0f), 2.0f) << "keys at the same time do not divide by zero";
	EXPECT_FLOAT_EQ(Still.EvaluateSize(1.00001f), 6.0f);

	const FVormekFxPart Moving = ReadPart(R"({"texture_motion_raw":[-1,0.5]})");
	// Start plus motion times age, without wrapping into 0..1: 0.25 - 1 * 2 = -1.75 and 0.5 + 0.5
	// * 2 = 1.5. A negative age counts as 0.
	EXPECT_EQ(Moving.EvaluateTextureMotion(FVector2D(0.25, 0.5), 2.0f), FVector2D(-1.75, 1.5));
	EXPECT_EQ(Moving.EvaluateTextureMotion(FVector2D(0.25, 0.5), -3.0f), FVector2D(0.25, 0.5));
}

TEST(SkillEffectCatalog, SkillsPhasesAndVoices)
{
	// Ids are read from the leading number of a key, so " 12abc" is 12 and "016" is the same skill
	// as "16". Members that are not text, such as clips and count, do not become phases.
	const FVormekSkillEffectCatalog Catalog = ParseOrFail(Document(
		R"(" 12abc":{"ready":"e1","voices":["a","b"],"clips":[1],"count":3},"13":{"voices":["x"],"cast":"Gone"},)"
		R"("14":{"voices":["x",7,"z"]},"15":{"voices":[null,"v"]},"16":{"ready":"E1"},"016":{"cast":"E1"})",
		R"("E1":{"parts":[]},"e1":{"ms":50,"parts":[]})"));
	ASSERT_NE(Catalog.FindEffect("E1"), nullptr);
	EXPECT_FLOAT_EQ(Catalog.FindEffect("e1")->Duration, 0.05f) << "a later name equal ignoring case replaces";
	EXPECT_EQ(Catalog.Effects.size(), 1u);

	EXPECT_EQ(Catalog.SkillPhases.at(12), (FVormekSkillEffectCatalog::FPhaseTable{{"ready", "e1"}}));
	EXPECT_EQ(Catalog.SkillPhases.at(13), (FVormekSkillEffectCatalog::FPhaseTable{{"cast", "Gone"}}))
		<< "a phase naming a missing effect is kept";
	EXPECT_EQ(Catalog.SkillPhases.at(16), (FVormekSkillEffectCatalog::FPhaseTable{{"cast", "E1"}}))
		<< "a later key of the same id replaces the phases";
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		// A voice list is used when it has exactly two entries, the first for tribes 0 to 3 and
		// the second for 4 to 7.
		EXPECT_EQ(Catalog.GetSkillVoice(12, Tribe), Tribe < 4 ? "a" : "b") << Tribe;
	}
	EXPECT_EQ(Catalog.GetSkillVoice(12, 8), "");
	EXPECT_EQ(Catalog.GetSkillVoice(12, -1), "");
	EXPECT_EQ(Catalog.GetSkillVoice(13, 0), "");
	EXPECT_EQ(Catalog.GetSkillVoice(14, 0), "");
	// An entry that is not text is silent for its own half, and the other half keeps its voice.
	EXPECT_EQ(Catalog.GetSkillVoice(15, 0), "");
	EXPECT_EQ(Catalog.GetSkillVoice(15, 7), "v");
}

TEST(SkillEffectCatalog, CuePlans)
{
	const FVormekSkillEffectCatalog Catalog = ParseOrFail(Document(
		R"("1":{"ready":"A","cast":"A","activate":"A","follow":"A","impact":"A"},"2":{"cast":"A","impact":"A"},)"
		R"("3":{"follow":"Missing","impact":"A"})",
		R"("A":{"parts":[]})"));
	// Activation and follow start at 0.35 s, and the impact waits another 0.4 s for the flight.
	// The middle number is 0 for ready, cast and activate, 1 for follow and 2 for impact.
	const std::vector<FVormekFxCue> Default = {
		{"A", 0, 0.0f}, {"A", 0, 0.0f}, {"A", 0, 0.35f}, {"A", 1, 0.35f}, {"A", 2, 0.75f}};
	EXPECT_EQ(Catalog.BuildDefaultCuePlan(1), Default);
	// 300 ms puts the activation at 0.3 s, 900 ms more puts the follow at 1.2 s, and the flight
	// puts the impact at 1.6 s.
	const std::vector<FVormekFxCue> NoCasting = {{"A", 0, 0.0f}, {"A", 0, 0.3f}, {"A", 1, 1.2f}, {"A", 2, 1.6f}};
	EXPECT_EQ(Catalog.BuildTimedCuePlan(1, 300, 0, 900), NoCasting) << "no casting time, no cast cue";
	const std::vector<FVormekFxCue> Negative = {
		{"A", 0, 0.0f}, {"A", 0, 0.0f}, {"A", 0, 0.005f}, {"A", 1, 0.005f}, {"A", 2, 0.405f}};
	EXPECT_EQ(Catalog.BuildTimedCuePlan(1, -300, 5, -900), Negative) << "negative times count as 0";
	// Without a follow effect there is no flight to wait for, so the impact comes at 0.1 + 0.2 +
	// 0.3 = 0.6 s.
	EXPECT_EQ(Catalog.BuildTimedCuePlan(2, 100, 200, 300), (std::vector<FVormekFxCue>{{"A", 0, 0.1f}, {"A", 2, 0.6f}}));
	EXPECT_EQ(Catalog.BuildDefaultCuePlan(3), (std::vector<FVormekFxCue>{{"A", 2, 0.35f}}))
		<< "a follow effect the catalog lacks is no flight";
	EXPECT_TRUE(Catalog.BuildTimedCuePlan(4, 0, 0, 0).empty());
}
