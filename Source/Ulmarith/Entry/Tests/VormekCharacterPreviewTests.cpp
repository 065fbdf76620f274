/*
 * Checks that the character preview recovers and redresses its model, and that a failed load is
 * not repeated too soon. The first test drives one spawned preview through a chain of
 * ShowCharacter calls and counts the drawn material slots in between, so each step starts from
 * what the step before left. The second test feeds explicit times to CanAttemptLoad and needs
 * neither a world nor a clock.
 */
#include "Entry/VormekPreviewCharacter.h"

#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Str.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

namespace
{
constexpr uint32 PreviewCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

struct FSlotCounts
{
	int32 ArmorSlots = 0;
	int32 ArmorShown = 0;
	int32 OtherShown = 0;
};

// Armor parts are the slots named "A_..."; a slot shows when a section of detail level 0 that
// draws it is shown.
FSlotCounts CountSlots(const USkeletalMeshComponent* Body)
{
	FSlotCounts Counts;
	const USkeletalMesh* Mesh = Body->GetSkeletalMeshAsset();
	if (!Mesh)
	{
		// Without a mesh all counts are 0, so "no armor shown" alone proves little; the check that
		// ArmorSlots is above 0 rules this case out.
		return Counts;
	}
	for (size_t Slot = 0; Slot < Mesh->MaterialSlotNames.size(); ++Slot)
	{
		const bool bArmor = Str::StartsWith(Mesh->MaterialSlotNames[Slot].ToString(), "A_");
		Counts.ArmorSlots += bArmor ? 1 : 0;
		bool bShown = false;
		// A mesh without detail levels gives a null pointer here, the inner loop is skipped and
		// its slots count as not shown.
		const std::vector<FSkeletalMeshSection>* Sections = Mesh->LodSections.empty() ? nullptr : &Mesh->LodSections[0];
		for (size_t Section = 0; Sections && Section < Sections->size(); ++Section)
		{
			// Several sections can draw the same slot, so the results are joined with OR: one
			// shown section is enough.
			bShown |=
				size_t((*Sections)[Section].MaterialIndex) == Slot && Body->IsMaterialSectionShown(int32(Section), 0);
		}
		(bArmor ? Counts.ArmorShown : Counts.OtherShown) += bShown ? 1 : 0;
	}
	return Counts;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekPreviewRecoversModelTest, "Vormek.Client.PreviewRecoversModel", PreviewCaseFlags)

bool FVormekPreviewRecoversModelTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("A preview test world is available", World))
	{
		return false;
	}
	AVormekCharacterPreview* Preview = World->SpawnActor<AVormekCharacterPreview>();
	if (!Preview)
	{
		AddError("Expected 'The preview can be spawned' to be not null.");
		World->DestroyWorld(false);
		return true;
	}

	TestTrue("The first request loads the model", Preview->ShowCharacter(0, {}));
	// Takes the mesh away behind the preview's back. The next request is identical to the last, so
	// a check of tribe and items alone would find nothing to do.
	Preview->Body->SetSkeletalMesh(nullptr);
	TestTrue("The same class is loaded again when its model is missing", Preview->ShowCharacter(0, {}));
	if (!Preview->Body->GetSkeletalMeshAsset())
	{
		AddError("Expected 'The model is restored' to be not null.");
	}

	const FSlotCounts Undressed = CountSlots(Preview->Body);
	TestTrue("The model has armor parts", Undressed.ArmorSlots > 0);
	TestEqual("No armor part is shown in the preview", Undressed.ArmorShown, 0);
	TestTrue("The starting outfit is shown", Undressed.OtherShown > 0);

	TestTrue("Same tribe, now dressed", Preview->ShowCharacter(0, {5026}));
	TestTrue("The worn armor shows", CountSlots(Preview->Body).ArmorShown > 0);

	TestTrue("Back to a character wearing nothing", Preview->ShowCharacter(0, {}));
	TestEqual("Its armor is gone again", CountSlots(Preview->Body).ArmorShown, 0);
	World->DestroyWorld(false);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPreviewLoadGateTest, "Vormek.Client.PreviewLoadGate", PreviewCaseFlags)

bool FVormekPreviewLoadGateTest::RunTest(const std::string&)
{
	// The gate at explicit times: tribe 0 failed at time 0, so its retry waits for the pause.
	constexpr double FailedAt = 0.0;
	constexpr double RetryAt = FailedAt + VormekPreview::RetryPauseSeconds;
	constexpr double NextFrame = FailedAt + 1.0 / 60.0;
	// The arguments are the failed tribe (-1 for none), its retry time, the wanted tribe and the
	// current time.
	TestTrue("The first attempt is allowed", VormekPreview::CanAttemptLoad(-1, 0.0, 0, FailedAt));
	TestFalse("The next frame does not repeat a failed load", VormekPreview::CanAttemptLoad(0, RetryAt, 0, NextFrame));
	TestTrue("Another class can load at once", VormekPreview::CanAttemptLoad(0, RetryAt, 1, NextFrame));
	// The retry time itself already counts as after the pause.
	TestTrue("The failed class is retried after the pause", VormekPreview::CanAttemptLoad(0, RetryAt, 0, RetryAt));
	// A success leaves no failed tribe, so nothing waits.
	TestTrue("Success clears the pause", VormekPreview::CanAttemptLoad(-1, RetryAt, 0, NextFrame));
	return true;
}
