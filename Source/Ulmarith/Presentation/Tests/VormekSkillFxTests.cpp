/*
 * Checks skill effect data on its whole way from JSON text into the world: parsing into a catalog,
 * cue plans, particle curves and motion, the placement of parts on sockets, and the centre and
 * ground anchors of actors. The first three tests share SampleEffects, the fourth reads
 * OriginalElements, and the last two build their parts and actors in code. The expected values
 * follow from the inputs by short sums, so a change of units, axis signs or order of steps shows
 * up as a wrong number. A failed check lets the test run on unless it guards a pointer or an
 * index.
 */
#include "Presentation/VormekSkillEffects.h"
#include "Presentation/VormekSkillFx.h"
#include "Presentation/VormekSkillFxParts.h"

#include "Automation/AutomationTest.h"
#include "Core/MathUtility.h"
#include "GameFramework/Character.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "World/VormekMonster.h"

#include <string>
#include <vector>

namespace
{
constexpr uint32 SkillFxCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// Leaves out the client context that the set above has, so tests with these flags are registered
// for the editor only.
constexpr uint32 OriginalFxCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

// One element of each kind whose old values the conversion must keep.
const char* const OriginalElements = R"({
    "skills": {},
    "effects": {
        "LONG": {"ms": 12000, "parts": [{"kind": 1, "tex": "glow", "span": [0, 10],
            "emit": {"burst": 10, "every": 0.1, "life": 3, "from": 0, "to": 10}}]},
        "SOUND": {"ms": 2104, "parts": [{"kind": 6, "sound": "PC_S_2300020", "span": [0.3, 2]}]},
        "GROUND": {"ms": 1000, "parts": [{"kind": 2, "tex": "magicword5", "face": 2, "span": [0, 1], "offset": [0, 0, 3]}]},
        "MODEL": {"ms": 2000, "parts": [{"kind": 4, "model": 2000082, "anim": 2200082, "tex": "glow", "span": [0, 2],
            "offset": [1, 2, 100], "rotation": [0.1, 0.2, 0.3], "blend": 2, "texture_motion_raw": [-1, 0.5]}]}
    }
})";

bool NearVector(const FVector& A, const FVector& B, double Tolerance = 1e-4)
{
	return A.Equals(B, Tolerance);
}

bool SameRotation(const FQuat& A, const FQuat& B)
{
	// A quaternion and its negation describe the same turn, so both signs have to pass. Comparing
	// only one would fail whenever a conversion ends up on the other half of the sphere.
	return A.Equals(B, 1e-4) || A.Equals(FQuat(-B.X, -B.Y, -B.Z, -B.W), 1e-4);
}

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

FVormekSkillEffectCatalog ReadSample()
{
	FVormekSkillEffectCatalog Catalog;
	// The result is dropped here because the catalog test asserts that this same text parses. If
	// it did not, the callers would work on whatever the catalog then holds and fail in their own
	// checks.
	VormekSkillFx::ParseSkillEffectCatalog(Catalog, SampleEffects);
	return Catalog;
}

// The effect's first part; a part of defaults when the effect is missing, so its checks fail.
const FVormekFxPart& FirstPart(const FVormekSkillEffectCatalog& Catalog, const char* Effect)
{
	// Static, because the function returns a reference and the fallback must outlive the call. In
	// the found case the reference points into the catalog, so the caller has to keep that catalog
	// alive and unchanged while it uses the part.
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
	// Everything below reads through Cast, so this check ends the test instead of only recording a
	// failure.
	if (!TestNotNull("the cast effect", Cast))
	{
		return false;
	}
	// The document gives milliseconds and the catalog holds seconds: "ms" 1000 becomes 1.0. This
	// part has no emitter that could stretch the length.
	TestEqual("its length", Cast->Duration, 1.0f, 1e-4f);
	TestEqual("one part", int32(Cast->Parts.size()), 1);
	const FVormekFxPart& Part = FirstPart(Catalog, "PNK21_CST");
	TestEqual("its texture", Part.Texture, "eballbw");
	TestEqual("on the right hand", Part.Bone, FName("RightHand"));
	TestEqual("its colour", Part.Color, FColor(64, 64, 0, 255));
	TestTrue("a ring is a mesh part", FirstPart(Catalog, "PNK24_ATK").bMesh);
	FVormekSkillEffectCatalog Broken;
	TestFalse("broken JSON is refused", VormekSkillFx::ParseSkillEffectCatalog(Broken, "{"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFxPlanTest, "Vormek.SkillFx.Plan", SkillFxCaseFlags)
bool FVormekSkillFxPlanTest::RunTest(const std::string&)
{
	const FVormekSkillEffectCatalog Catalog = ReadSample();
	const std::vector<FVormekFxCue> Default = Catalog.BuildDefaultCuePlan(3028);
	// The count doubles as the guard for the indexed reads inside. Where is 0 for the caster, 1
	// for the flight and 2 for the target, and the cues come in that order.
	if (TestEqual("ready, follow and impact", int32(Default.size()), 3))
	{
		TestEqual("first on the caster", Default[0].Where, uint8(0));
		TestEqual("at once", Default[0].Delay, 0.0f, 1e-4f);
		TestEqual("then it flies", Default[1].Where, uint8(1));
		TestTrue("after the cast starts", Default[1].Delay > 0.0f);
		TestEqual("and lands on the target", Default[2].Where, uint8(2));
		// The flight takes 0.4 s, so the impact is tied to the start of the flight and not to a
		// fixed time. The tolerance is far below the float step at these sizes, which makes this
		// close to an exact comparison.
		TestTrue("when the flight ends", FMath::IsNearlyEqual(Default[2].Delay, Default[1].Delay + 0.4f, 1e-8));
	}
	// The three numbers are the ready, casting and apply times in milliseconds. The flight begins
	// once they have all passed: 300 + 500 + 900 = 1700 ms, or 1.7 s, and the impact follows 0.4 s
	// later at 2.1 s.
	const std::vector<FVormekFxCue> Timed = Catalog.BuildTimedCuePlan(3028, 300, 500, 900);
	// Equal sizes alone would not protect the reads below, since both plans could be equally
	// short. The second condition makes sure that index 2 exists.
	if (TestEqual("the same cues on the original timeline", int32(Timed.size()), int32(Default.size())) &&
		Timed.size() == 3)
	{
		TestTrue("ready as the cast begins", FMath::IsNearlyEqual(Timed[0].Delay, 0.0f, 1e-8));
		TestTrue("the blow leaves after ready, casting and apply", FMath::IsNearlyEqual(Timed[1].Delay, 1.7f, 1e-8));
		TestTrue("and lands after the flight", FMath::IsNearlyEqual(Timed[2].Delay, 2.1f, 1e-8));
	}
	// Skill 3001 names an activate effect that exists and an impact effect that does not. Only the
	// first yields a cue, and the missing one does not spoil the rest of the plan.
	TestEqual("an effect the files lack is skipped", int32(Catalog.BuildDefaultCuePlan(3001).size()), 1);
	TestEqual("no effects for an unknown skill", int32(Catalog.BuildDefaultCuePlan(9999).size()), 0);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFxEmitterTest, "Vormek.SkillFx.Emitter", SkillFxCaseFlags)
bool FVormekSkillFxEmitterTest::RunTest(const std::string&)
{
	const FVormekSkillEffectCatalog Catalog = ReadSample();
	// This reference points into Catalog, which therefore has to stay in scope for the whole test.
	const FVormekFxPart& Flow = FirstPart(Catalog, "PNK25_FLW");
	TestTrue("an emitter", Flow.bEmit);
	TestEqual("burst", Flow.Burst, 20);
	TestEqual("every", Flow.Every, 0.75f, 1e-4f);
	TestEqual("lift", Flow.Lift, 200.0f, 1e-4f);
	TestEqual("life", Flow.Life, 1.4f, 1e-4f);
	TestEqual("emits until", Flow.To, 0.5f, 1e-4f);
	TestEqual("size at the start", Flow.EvaluateSize(0.0f), 0.3f, 1e-4f);
	// Sizes are interpolated linearly between keys: halfway from 0.3 to 2.5 is 0.3 + 0.5 * 2.2 =
	// 1.4. Past the last key the value is held, so time 2.0 still gives 2.5.
	TestEqual("size halfway", Flow.EvaluateSize(0.5f), 1.4f, 1e-4f);
	TestEqual("size past the end", Flow.EvaluateSize(2.0f), 2.5f, 1e-4f);
	TestEqual("colour at a key", Flow.EvaluateColor(0.5f), FColor(128, 0, 0, 255));
	// Time 0.25 is midway between the keys at 0 and 0.5. The channels are 191.5, 127.5 and 77.5,
	// and the expected 192, 128 and 78 require rounding to nearest; plain truncation would give
	// 191, 127 and 77. The keys carry no alpha, and the result is opaque.
	TestEqual("colour between keys", Flow.EvaluateColor(0.25f), FColor(192, 128, 78, 255));
	const FVormekFxPart& Cast = FirstPart(Catalog, "PNK21_CST");
	TestFalse("a part without motion data is no emitter", Cast.bEmit);
	TestEqual("without size keys the size is one", Cast.EvaluateSize(0.3f), 1.0f, 1e-4f);
	const FVormekSkillEffect* FlowEffect = Catalog.FindEffect("PNK25_FLW");
	// The document says 600 ms, but particles are emitted until 0.5 s and live for 1.4 s, so the
	// effect must last 1.9 s. Keeping the written length would cut the last particles off in
	// mid-flight.
	TestTrue("the effect lasts until its last particle dies",
		FlowEffect && FMath::IsNearlyEqual(FlowEffect->Duration, 1.9f, 1e-8));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekSkillFxOriginalElementsTest, "Vormek.SkillFx.OriginalElements", OriginalFxCaseFlags)
bool FVormekSkillFxOriginalElementsTest::RunTest(const std::string&)
{
	FVormekSkillEffectCatalog Catalog;
	TestTrue("retains the original long effect and sound element",
		VormekSkillFx::ParseSkillEffectCatalog(Catalog, OriginalElements));
	const FVormekSkillEffect* Long = Catalog.FindEffect("LONG");
	if (!TestNotNull("long effect", Long))
	{
		return false;
	}
	// Emission runs to 10 s and a particle lives 3 s, which gives 13 s and outweighs the 12 s
	// written in the document.
	TestEqual("last burst survives for the source particle life", Long->Duration, 13.0f);
	TestEqual("source particle life is not truncated", Long->Parts.empty() ? 0.0f : Long->Parts[0].Life, 3.0f);

	const FVormekFxPart& Sound = FirstPart(Catalog, "SOUND");
	TestEqual("source audio element", Sound.Sound, "PC_S_2300020");
	// The start comes from the part's own "span", [0.3, 2], and not from the start of the effect.
	TestEqual("audio starts in its own element window", Sound.SpanStart, 0.3f);

	const FVormekFxPart& Ground = FirstPart(Catalog, "GROUND");
	TestEqual("TARAS sprite keeps the original orientation mode", Ground.Face, 2);
	TestTrue("ground sprite keeps its own position", NearVector(Ground.Offset, FVector(0.0, 0.0, 3.0)));

	// Built without a document in order to pin the default normal, which points straight up.
	FVormekFxPart Plane;
	TestTrue("native up normal lies on terrain", Plane.Normal.Y == 0.0 && Plane.Normal.Z == 1.0);
	Plane.Normal = FVector(0.0, 1.0, 0.0);
	// A flat quad spans its heading and (0, Normal.Z, -Normal.Y); the plane is vertical when the
	// normal of that span has no height.
	const FVector PlaneNormal =
		FVector::CrossProduct(FVector(1.0, 0.0, 0.0), FVector(0.0, Plane.Normal.Z, -Plane.Normal.Y));
	TestTrue("native forward normal makes a vertical plane",
		std::abs(PlaneNormal.Z) < 1e-8 && PlaneNormal.SizeSquared() > 0.5);

	const FVormekFxPart& Model = FirstPart(Catalog, "MODEL");
	TestEqual("animation resource belongs to this element", Model.Anim, 2200082);
	TestTrue("keeps all three rotations", NearVector(Model.Rotation, FVector(0.1, 0.2, 0.3), 1e-6));
	TestEqual("keeps source blend selector", Model.Blend, 2);
	TestTrue("keeps float texture fields without reinterpreting their bits",
		Model.TextureMotion.X == -1.0 && Model.TextureMotion.Y == 0.5);
	// Texture motion is a velocity in UV units per second added to the starting coordinate: 0.25 -
	// 1 * 2 = -1.75 and 0.5 + 0.5 * 2 = 1.5. The result is not wrapped into the range 0 to 1.
	const FVector2D Moved = Model.EvaluateTextureMotion(FVector2D(0.25, 0.5), 2.0f);
	TestTrue(
		"source UV velocity uses the element clock", std::abs(Moved.X + 1.75) < 1e-4 && std::abs(Moved.Y - 1.5) < 1e-4);

	FVormekFxPart Turned;
	// A quarter turn in radians, written as the double value of the nearest float. The rotation is
	// stored with the source's sign, and ComputeOrientation flips it, so the X axis ends up on -Y.
	Turned.Rotation.Z = 1.5707963705062866;
	TestTrue("original positive Y yaw becomes negative UE Z yaw",
		NearVector(Turned.ComputeOrientation(0.0f).RotateVector(FVector(1.0, 0.0, 0.0)), FVector(0.0, -1.0, 0.0)));

	FVormekFxPart Emitter;
	Emitter.Mode = 1;
	Emitter.Extent = 30.0f;
	Emitter.Direction = FVector(0.0, 0.0, 1.0);
	Emitter.InitialSpeed = 200.0f;
	// A fixed seed makes the draws repeatable. The checks below hold for any draw, because they
	// test planes and directions and not particular positions.
	FRandomStream Stream(42);
	FVector Position;
	FVector Velocity;
	// EmitParticle writes both the birth position and the starting velocity through its last two
	// arguments. In mode 1 the spread of 30 lies across the direction, here in the XY plane, while
	// the velocity is the direction times the speed of 200.
	Emitter.EmitParticle(Stream, Position, Velocity);
	TestEqual("mode1 emits in plane perpendicular to raw direction", Position.Z, 0.0);
	TestTrue("BC is velocity, not upward acceleration", NearVector(Velocity, FVector(0.0, 0.0, 200.0)));

	Emitter.Mode = 3;
	Emitter.EmitParticle(Stream, Position, Velocity);
	// The position must not be zero, since a particle born at the centre has no radial direction
	// to compare with. Normalising both vectors leaves the speed out of the check.
	TestTrue("mode3 moves radially in its birth plane",
		std::abs(Position.Z) <= 1e-8 && Position.SizeSquared() > 0.0 &&
			NearVector(Velocity.GetSafeNormal(), Position.GetSafeNormal()));

	Emitter.Mode = 4;
	// A zero extent removes the spread, so the random draws no longer matter and the outcome can
	// be compared with fixed vectors.
	Emitter.Extent = 0.0f;
	Emitter.EmitParticle(Stream, Position, Velocity);
	TestTrue("mode4 cone with zero extent follows direction",
		Position == FVector(0.0, 0.0, 0.0) && NearVector(Velocity, FVector(0.0, 0.0, 200.0)));

	// The yaw of 90 degrees turns (2, 0, 0) into (0, 2, 0). Over 0.5 s the velocity becomes (0, 1,
	// 0), and the position then moves by this new velocity to (0, 0.5, 0). Moving first would
	// leave the position at zero.
	Emitter.Acceleration = FVector(2.0, 0.0, 0.0);
	Position = FVector(0.0, 0.0, 0.0);
	Velocity = FVector(0.0, 0.0, 0.0);
	Emitter.IntegrateParticle(Position, Velocity, 0.5f, 90.0f);
	TestTrue("native acceleration is yaw-rotated and integrated before position",
		NearVector(Velocity, FVector(0.0, 1.0, 0.0)) && NearVector(Position, FVector(0.0, 0.5, 0.0)));

	// With no acceleration the multiplier takes over and is applied once per update, regardless of
	// the step: 1 * 2 = 2. The position then advances by 2 * 0.5 = 1. Scaling by the time step as
	// well would give other values.
	Emitter.Acceleration = FVector(0.0, 0.0, 0.0);
	Emitter.VelocityMultiplier = 2.0f;
	Position = FVector(0.0, 0.0, 0.0);
	Velocity = FVector(1.0, 0.0, 0.0);
	Emitter.IntegrateParticle(Position, Velocity, 0.5f, 0.0f);
	TestTrue("CC scales velocity per update only without acceleration",
		NearVector(Velocity, FVector(2.0, 0.0, 0.0)) && NearVector(Position, FVector(1.0, 0.0, 0.0)));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSocketModelFrameTest, "Vormek.SkillFx.SocketModelFrame", OriginalFxCaseFlags)
bool FVormekSocketModelFrameTest::RunTest(const std::string&)
{
	FVormekFxPart Part;
	Part.Offset = FVector(4.0, 5.0, 6.0);
	const FQuat Identity(0.0, 0.0, 0.0, 1.0);
	// The vertex is scaled first and the offset is added unscaled: (10, 20, 30) * 0.5 + (4, 5, 6)
	// = (9, 15, 21). The socket frame then mirrors X, giving (-9, 15, 21), and the origin brings
	// it to (91, 215, 321).
	const FTransform A = Part.ComputePlacement(FVector(100.0, 200.0, 300.0), 0.0f, 0.5f, &Identity);
	TestTrue("socket Euler pi yaw, axis conversion and unscaled rotated offset match native matrix",
		NearVector(A.TransformPosition(FVector(10.0, 20.0, 30.0)), FVector(91.0, 215.0, 321.0)));

	// Only the yaw differs from the placement above. When a socket rotation is passed, the yaw
	// must have no effect, or the part would turn twice with its actor.
	const FTransform B = Part.ComputePlacement(FVector(100.0, 200.0, 300.0), 90.0f, 0.5f, &Identity);
	TestTrue("world socket already contains the actor heading; do not add it again",
		NearVector(B.GetTranslation(), A.GetTranslation()) && NearVector(B.GetScale3D(), A.GetScale3D()) &&
			SameRotation(B.GetRotation(), A.GetRotation()));

	Part.Offset = FVector(0.0, 0.0, 0.0);
	// A quarter turn about X puts the Euler angles at the point where two of them stop being
	// independent. Converting the socket rotation to angles has to keep the sign of the pitch
	// there: (0, 0, 1) must land on +Y and not on -Y.
	const FQuat Pitched(-0.7071068, 0.0, 0.0, 0.7071068);
	TestTrue("preserves native positive pitch at the m32 positive singularity",
		NearVector(Part.ComputePlacement(FVector(0.0, 0.0, 0.0), 0.0f, 1.0f, &Pitched)
					   .TransformPosition(FVector(0.0, 0.0, 1.0)),
			FVector(0.0, 1.0, 0.0)));

	// Without a socket, size 2 turns the vertex (1, 0, 0) into (2, 0, 0), the offset makes it (5,
	// 0, 0), and the quarter turn moves it to (0, -5, 0). Scaling the offset too would give -8.
	Part.Offset = FVector(3.0, 0.0, 0.0);
	Part.Rotation.Z = 1.5707963705062866;
	TestTrue("local model rotation also rotates its offset; size applies only to the vertex",
		NearVector(Part.ComputePlacement(FVector(0.0, 0.0, 0.0), 0.0f, 2.0f, nullptr)
					   .TransformPosition(FVector(1.0, 0.0, 0.0)),
			FVector(0.0, -5.0, 0.0)));

	// All angles are non-zero here, so a wrong order of axes that the simpler cases hide becomes
	// visible. Scaling and offset give (14.9, -14.7, 27.1), and the expected point has the same
	// length, about 34.24, because only turns and axis flips follow.
	Part.Rotation = FVector(0.1, 0.25, -0.3);
	Part.Offset = FVector(3.0, 4.0, 5.0);
	const FQuat Mixed(0.0350559, 0.2177626, 0.3071305, 0.9257545);
	TestTrue("mixed socket Euler angles add before native rotation and coordinate conversion",
		NearVector(Part.ComputePlacement(FVector(0.0, 0.0, 0.0), 0.0f, 1.7000000476837158f, &Mixed)
					   .TransformPosition(FVector(7.0, -11.0, 13.0)),
			FVector(-15.93912, -12.030444, 27.815874)));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterFxAnchorTest, "Vormek.SkillFx.MonsterGroundAnchors", OriginalFxCaseFlags)
bool FVormekMonsterFxAnchorTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("test world", World))
	{
		return false;
	}
	// The monster is spawned without any visual component of the test's making, so the first
	// anchors are the fallback values: 4 above the actor's location for the ground and 80 above it
	// for the centre.
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>();
	Monster->SetActorLocation(FVector(100.0, 200.0, 300.0));
	FVector Center, Ground;
	VormekSkillFx::GetActorAnchors(Monster, Center, Ground);
	TestTrue("asset-less monster feet stay at known ground plus existing4cm bias",
		NearVector(Ground, FVector(100, 200, 304)));
	TestTrue("asset-less monster centre is above ground", NearVector(Center, FVector(100, 200, 380)));

	UBoxComponent* Box = NewObject<UBoxComponent>(Monster);
	Box->AttachToComponent(Monster->GetRootComponent());
	// SetBoxExtent takes half sizes, so the box reaches from 50 - 80 = -30 to 50 + 80 = 130 around
	// the root, or 270 to 430 in world height. Its lower edge is under the floor at 300 on
	// purpose: the ground anchor must stay at 304.
	Box->SetRelativeLocation(FVector(0.0, 0.0, 50.0));
	Box->SetBoxExtent(FVector(30.0, 40.0, 80.0));
	// Collision is off to show that the bounds count even for a component that nothing can hit.
	Box->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Box->RegisterComponent();
	VormekSkillFx::GetActorAnchors(Monster, Center, Ground);
	TestTrue("non-colliding visual bounds lift projectile target centre", Center.Z > 320.0);
	TestTrue("visual bounds below floor do not pull impact under terrain", NearVector(Ground, FVector(100, 200, 304)));

	ACharacter* Character = World->SpawnActor<ACharacter>();
	Character->GetCapsuleComponent()->SetCapsuleSize(42.0f, 92.0f);
	// The capsule's half height is 92, so with its centre at 392 the feet are at 300. The same
	// bias of 4 then gives 304, although a character's location is its middle and a monster's is
	// its feet.
	Character->SetActorLocation(FVector(100.0, 200.0, 392.0));
	VormekSkillFx::GetActorAnchors(Character, Center, Ground);
	TestTrue("character capsule foot calibration remains unchanged", NearVector(Ground, FVector(100, 200, 304)));
	World->DestroyWorld(false);
	return true;
}
