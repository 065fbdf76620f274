/*
 * Checks the skill effect catalog against one JSON sample: reading effects and their parts,
 * building the cue plans of a skill, and evaluating emitter curves. The catalog case tests the
 * parser's own result, while the plan and emitter cases start from a catalog that a helper has
 * already filled. Expected numbers are worked out from the sample, so a change to the sample must
 * be carried into the checks.
 */
#include "VormekSkillEffects.h"

#include "Automation/AutomationTest.h"
#include "Core/MathUtility.h"

#include <string>
#include <vector>

namespace
{
// The two context flags let these cases run both in the editor and in a client.
constexpr uint32 SkillFxCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// Skill 3001 names an impact effect that the document lacks.
const char* const SampleEffects = R"({
    "schema_version": 1,
    "skills": {
        "3028": {"ready": "PNK21_CST", "follow": "PNK25_FLW", "impact": "PNK24_ATK", "clips": [50907]},
        "3001": {"activate": "PNK31_ATV", "impact": "MISSING", "clips": []}
    },
    "effects": {
        "PNK21_CST": {"ms": 1000, "parts": [{"tex": "eballbw", "bone": "RightHand", "color": [64, 64, 0, 255], "mesh": false}]},
        "PNK25_FLW": {"ms": 600, "parts": [{"tex": "points", "bone": "", "color": [255, 255, 255, 255], "mesh": false,
            "emit": {"burst": 20, "every": 0.75, "speed": 50, "lift": 200, "radius": 100, "life": 1.4, "from": 0, "to": 0.5},
            "sizes": [[0, 0.3], [1, 2.5]],
            "colors": [[0, 255, 255, 155], [0.5, 128, 0, 0], [1, 0, 0, 0]]}]},
        "PNK24_ATK": {"ms": 800, "parts": [{"tex": "ecloudring", "bone": "", "color": [255, 192, 0, 255], "mesh": true}]},
        "PNK31_ATV": {"ms": 1200, "parts": [{"tex": "alare5", "bone": "", "color": [255, 255, 255, 255], "mesh": false}]}
    }
})";

// The parse result is dropped here because the catalog case checks it. If parsing fails, the cases
// that use this helper fail on their own checks.
FVormekSkillEffectCatalog ReadSample()
{
	FVormekSkillEffectCatalog Catalog;
	VormekSkillFx::ParseSkillEffectCatalog(Catalog, SampleEffects);
	return Catalog;
}

// The effect's first part; a part of defaults when the effect is missing, so its checks fail.
const FVormekFxPart& FirstPart(const FVormekSkillEffectCatalog& Catalog, const char* Effect)
{
	// Static, because the function returns a reference that has to outlive the call. A part that
	// is found lives inside Catalog instead, so the caller must keep the catalog alive as long as
	// it uses the part.
	static const FVormekFxPart Missing;
	const FVormekSkillEffect* Found = Catalog.FindEffect(Effect);
	return Found && !Found->Parts.empty() ? Found->Parts[0] : Missing;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFxCatalogTest, "Vormek.SkillFx.Catalog", SkillFxCaseFlags)
bool FVormekSkillFxCatalogTest::RunTest(const std::string&)
{
	FVormekSkillEffectCatalog Catalog;
	TestTrue("parsed", VormekSkillFx::ParseSkillEffectCatalog(Catalog, SampleEffects));
	const FVormekSkillEffect* Cast = Catalog.FindEffect("PNK21_CST");
	if (!TestNotNull("the cast effect", Cast))
	{
		return false;
	}
	// The sample gives 1000 in "ms" and the catalog holds seconds, hence 1.0.
	TestEqual("its length", Cast->Duration, 1.0f, 1e-4f);
	TestEqual("one part", int32(Cast->Parts.size()), 1);
	const FVormekFxPart& Part = FirstPart(Catalog, "PNK21_CST");
	TestEqual("its texture", Part.Texture, "eballbw");
	TestEqual("on the right hand", Part.Bone, FName("RightHand"));
	TestEqual("its colour", Part.Color, FColor(64, 64, 0, 255));
	TestTrue("a ring is a mesh part", FirstPart(Catalog, "PNK24_ATK").bMesh);
	FVormekSkillEffectCatalog Broken;
	// A lone opening brace is the shortest text that starts an object and never ends it.
	TestFalse("broken JSON is refused", VormekSkillFx::ParseSkillEffectCatalog(Broken, "{"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFxPlanTest, "Vormek.SkillFx.Plan", SkillFxCaseFlags)
bool FVormekSkillFxPlanTest::RunTest(const std::string&)
{
	const FVormekSkillEffectCatalog Catalog = ReadSample();
	const std::vector<FVormekFxCue> Default = Catalog.BuildDefaultCuePlan(3028);
	// The entries are indexed only when the count is right, so a short plan fails the check
	// without reading past the end of the vector.
	if (TestEqual("ready, follow and impact", int32(Default.size()), 3))
	{
		TestEqual("first on the caster", Default[0].Where, uint8(0));
		TestEqual("at once", Default[0].Delay, 0.0f, 1e-4f);
		TestEqual("then it flies", Default[1].Where, uint8(1));
		TestTrue("after the cast starts", Default[1].Delay > 0.0f);
		TestEqual("and lands on the target", Default[2].Where, uint8(2));
		// The impact follows the flight by a fixed 0.4 s, whatever the delay before the flight is.
		TestTrue("when the flight ends", FMath::IsNearlyEqual(Default[2].Delay, Default[1].Delay + 0.4f, 1e-8));
	}
	const std::vector<FVormekFxCue> Timed = Catalog.BuildTimedCuePlan(3028, 300, 500, 900);
	if (TestEqual("the same cues on the original timeline", int32(Timed.size()), int32(Default.size())) &&
		Timed.size() == 3)
	{
		TestTrue("ready as the cast begins", FMath::IsNearlyEqual(Timed[0].Delay, 0.0f, 1e-8));
		// The arguments are milliseconds: 300 + 500 + 900 = 1700, so the follow cue starts at 1.7
		// s, and the 0.4 s flight puts the impact at 2.1 s.
		TestTrue("the blow leaves after ready, casting and apply", FMath::IsNearlyEqual(Timed[1].Delay, 1.7f, 1e-8));
		TestTrue("and lands after the flight", FMath::IsNearlyEqual(Timed[2].Delay, 2.1f, 1e-8));
	}
	// Skill 3001 names an activate effect that exists and an impact effect that does not, so one
	// cue remains.
	TestEqual("an effect the files lack is skipped", int32(Catalog.BuildDefaultCuePlan(3001).size()), 1);
	TestEqual("no effects for an unknown skill", int32(Catalog.BuildDefaultCuePlan(9999).size()), 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFxEmitterTest, "Vormek.SkillFx.Emitter", SkillFxCaseFlags)
bool FVormekSkillFxEmitterTest::RunTest(const std::string&)
{
	const FVormekSkillEffectCatalog Catalog = ReadSample();
	const FVormekFxPart& Flow = FirstPart(Catalog, "PNK25_FLW");
	TestTrue("an emitter", Flow.bEmit);
	TestEqual("burst", Flow.Burst, 20);
	TestEqual("every", Flow.Every, 0.75f, 1e-4f);
	TestEqual("lift", Flow.Lift, 200.0f, 1e-4f);
	TestEqual("life", Flow.Life, 1.4f, 1e-4f);
	TestEqual("emits until", Flow.To, 0.5f, 1e-4f);
	TestEqual("size at the start", Flow.EvaluateSize(0.0f), 0.3f, 1e-4f);
	// Keys are (0, 0.3) and (1, 2.5), so halfway gives 0.3 + 0.5 * 2.2 = 1.4. Past the last key
	// its value is held.
	TestEqual("size halfway", Flow.EvaluateSize(0.5f), 1.4f, 1e-4f);
	TestEqual("size past the end", Flow.EvaluateSize(2.0f), 2.5f, 1e-4f);
	TestEqual("colour at a key", Flow.EvaluateColor(0.5f), FColor(128, 0, 0, 255));
	// Time 0.25 lies midway between the keys at 0 and 0.5: red (255 + 128) / 2 = 191.5, green
	// 127.5 and blue 77.5, each rounded up. The keys carry no alpha, so 255 is expected
	// throughout.
	TestEqual("colour between keys", Flow.EvaluateColor(0.25f), FColor(192, 128, 78, 255));
	const FVormekFxPart& Cast = FirstPart(Catalog, "PNK21_CST");
	TestFalse("a part without motion data is no emitter", Cast.bEmit);
	TestEqual("without size keys the size is one", Cast.EvaluateSize(0.3f), 1.0f, 1e-4f);
	const FVormekSkillEffect* FlowEffect = Catalog.FindEffect("PNK25_FLW");
	// Emission stops at 0.5 s and a particle lives 1.4 s, so the effect runs for 1.9 s although
	// the sample says 600 ms.
	TestTrue("the effect lasts until its last particle dies",
		FlowEffect && FMath::IsNearlyEqual(FlowEffect->Duration, 1.9f, 1e-8));
	return true;
}
