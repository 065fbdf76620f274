/*
 * Parses small literal models and samples their vertex animation by time. A model holds flat
 * arrays of positions, texture coordinates and indices, plus frames with their own timestamps.
 * SampleAnimation blends the two frames around the requested time, and ParseFxModel must refuse
 * data whose counts or indices do not fit.
 */
#include "Presentation/VormekSkillFxModels.h"

#include "Automation/AutomationTest.h"

#include <cmath>

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekFxGeometryTest, "Vormek.SkillFx.AnimatedGeometry",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekFxGeometryTest::RunTest(const std::string&)
{
	FVormekFxModel Model;
	TestTrue("original geometry and nonuniform animation timestamps",
		VormekSkillFx::ParseFxModel(Model,
			R"({"v": [0,0,0, 1,0,0, 0,1,0], "uv": [0,0, 1,0, 0,1], "i": [0,1,2],
				"animations": {"2200082": {"times": [0, 0.2, 1.3],
					"frames": [[0,0,0, 1,0,0, 0,1,0], [2,0,0, 3,0,0, 2,1,0], [13,0,0, 14,0,0, 13,1,0]]}}})"));
	// The size is checked before Vertices[0] is read, so an empty result fails instead of reading
	// out of bounds.
	const auto FirstNear = [&Model](int32 Animation, float Time, bool bLoop, const FVector& Expected, double Tolerance)
	{
		std::vector<FVector> Vertices;
		Model.SampleAnimation(Animation, Time, Vertices, bLoop);
		return Vertices.size() == 3 && std::abs(Vertices[0].X - Expected.X) <= Tolerance &&
			std::abs(Vertices[0].Y - Expected.Y) <= Tolerance && std::abs(Vertices[0].Z - Expected.Z) <= Tolerance;
	};
	struct FRow
	{
		float Time;
		bool bLoop;
		FVector Expected;
		double Tolerance;
		const char* Label;
	};
	// The first vertex has X 0, 2 and 13 at 0, 0.2 and 1.3 seconds. At 0.75 it is halfway through
	// the second interval: 2 + 0.5 * 11 = 7.5. Looped, 1.4 wraps to 0.1, which gives 1.
	for (const FRow& Row :
		{FRow{0.1f, false, FVector(1.0, 0.0, 0.0), 0.0001, "uses timestamps rather than frame index"},
			FRow{0.75f, false, FVector(7.5, 0.0, 0.0), 0.001, "interpolates the second, longer interval"},
			FRow{3.0f, false, FVector(13.0, 0.0, 0.0), 0.0001, "holds the final pose after the source clip"},
			FRow{1.4f, true, FVector(1.0, 0.0, 0.0), 0.001, "original model FX loop at native speed"}})
	{
		TestTrue(Row.Label, FirstNear(2200082, Row.Time, Row.bLoop, Row.Expected, Row.Tolerance));
	}
	// Id 0 has no animation in the model, so the base vertices come back unchanged and the
	// tolerance can be zero.
	TestTrue("a static model retains its original vertices", FirstNear(0, 0.1f, false, FVector(0.0, 0.0, 0.0), 0.0));
	// One vertex needs three numbers per frame, and this frame has two.
	TestFalse("rejects animation with mismatched topology",
		VormekSkillFx::ParseFxModel(Model,
			R"({"v": [0,0,0], "uv": [0,0], "i": [0,0,0], "animations": {"1": {"times": [0], "frames": [[1,2]]}}})"));
	// With a single vertex the only valid index is 0.
	TestFalse("rejects out of range indices",
		VormekSkillFx::ParseFxModel(Model, "{\"v\":[0,0,0],\"uv\":[0,0],\"i\":[0,1,0]}"));
	return true;
}
