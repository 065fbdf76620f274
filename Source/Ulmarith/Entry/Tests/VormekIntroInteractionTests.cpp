/*
 * Spawns the character in a bare game world, runs its input setup on an empty component and
 * requires that no key or axis binding was added.
 */
#include "Character/VormekCharacter.h"

#include "Automation/AutomationTest.h"
#include "GameFramework/InputComponent.h"
#include "GameFramework/World.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekIntroBindingsTest, "Vormek.Interaction.HiddenIntroPawn",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FVormekIntroBindingsTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>();
	UInputComponent* Input = NewObject<UInputComponent>(Character);
	Character->SetupPlayerInputComponent(Input);
	// The component starts empty, so a binding found here must come from
	// SetupPlayerInputComponent.
	TestEqual("hidden intro pawn cannot open chat on Enter or steal clicks", int32(Input->GetKeyBindings().size()), 0);
	TestEqual("hidden intro pawn has no movement axes", int32(Input->GetAxisBindings().size()), 0);
	World->DestroyWorld(false);
	return true;
}
