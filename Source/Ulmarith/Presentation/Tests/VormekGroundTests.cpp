// How a player character on the ground picks its locomotion clip, and that each tribe's rig ships
// its own base clips.
#include "Presentation/VormekCharacterRigs.h"

#include "Assets/AssetLoading.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Str.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekCharacterClipTest, "Vormek.Client.CharacterAnimationChoice",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)
bool FVormekCharacterClipTest::RunTest(const std::string&)
{
	// The three speeds lie well inside their ranges; the exact limits between standing, walking
	// and running are not fixed here.
	TestTrue("a still character stands", ChooseLocomotionClip(0.0) == 0);
	TestTrue("a slow character walks", ChooseLocomotionClip(200.0) == 1);
	TestTrue("full speed is a run", ChooseLocomotionClip(600.0) == 2);
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe));
		// The skeleton check below reads Mesh without a null test, so a tribe with no model must
		// be skipped here.
		if (!TestNotNull(Printf("class %d has a model", Tribe), Mesh))
		{
			continue;
		}
		// Kinds 0 to 5 are the base clips; the weapon kinds 6 to 9 have their own case,
		// WeaponAttackClips.
		for (uint8 Clip = 0; Clip <= 5; ++Clip)
		{
			UAnimSequence* Sequence = LoadObject<UAnimSequence>(nullptr, MakeCharacterClipPath(Tribe, Clip));
			// The name must end in the code of its kind, which catches a path that leads to some
			// other clip. Sequence is tested first because GetName needs a loaded asset.
			TestTrue("each clip has its own asset",
				Sequence && Str::EndsWith(Sequence->GetName(), GetCharacterClipCode(Clip), ESearchCase::IgnoreCase));
			TestNotNull(Printf("class %d has clip %d", Tribe, int32(Clip)), Sequence);
			if (Sequence)
			{
				TestTrue("the clip plays on this model's skeleton", Sequence->GetSkeleton() == Mesh->GetSkeleton());
				TestTrue("the clip has a length", Sequence->GetPlayLength() > 0.1f);
			}
		}
	}
	return true;
}
