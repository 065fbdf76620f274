// The canvas front end driven as a player's clicks and keys would: the options shortcut and its
// quit button, clicks on the character-select screen, deletion answers, failed connections that
// unlock the front end, the text fields and the remembered account ID.
#include "Framework/VormekGameInstance.h"
#include "Hud/VormekHUD.h"

#include "Automation/AutomationTest.h"
#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr uint32 InteractionCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

// The IDs 9, 23 and 41 match no index of the list, so code that mixes up the two cannot pass by
// luck.
std::vector<FVormekCharacterSummary> ThreeCharacters()
{
	std::vector<FVormekCharacterSummary> List(3);
	const int64 Ids[3] = {9, 23, 41};
	const char* const Names[3] = {"Naga01", "Asura01", "Garuda01"};
	const int32 Classes[3] = {0, 1, 7};
	for (size_t Index = 0; Index < 3; ++Index)
	{
		List[Index].CharacterId = Ids[Index];
		List[Index].Name = Names[Index];
		List[Index].ClassId = Classes[Index];
	}
	return List;
}

// The isolated world of one case; destroyed with the case.
struct FCaseWorld
{
	FCaseWorld() : World(UWorld::CreateWorld(EWorldType::Game, false)) {}
	~FCaseWorld() { World->DestroyWorld(false); }
	// The destructor destroys World, so a copy would destroy the same world twice.
	FCaseWorld(const FCaseWorld&) = delete;
	FCaseWorld& operator=(const FCaseWorld&) = delete;
	UWorld* World;
};

// Sends the text byte by byte as UTF-16 units, which is right for ASCII only. Other characters go
// to HandleTextFieldChar directly.
void Type(AVormekHUD* Hud, const std::string& Text)
{
	for (const char Letter : Text)
	{
		// The step through uint8 keeps a negative char from being sign-extended: the byte 0xE1
		// stays 0x00E1 instead of becoming 0xFFE1.
		Hud->HandleTextFieldChar(uint16(uint8(Letter)));
	}
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekOptionsInteractionTest, "Vormek.Interaction.Options", InteractionCaseFlags)
bool FVormekOptionsInteractionTest::RunTest(const std::string&)
{
	FCaseWorld Case;
	AVormekHUD* Hud = Case.World->SpawnActor<AVormekHUD>();
	// Even presses open the window and odd ones close it. The sixth press leaves it closed, so the
	// next shortcut below opens it again.
	for (int32 Press = 0; Press < 6; ++Press)
	{
		TestFalse("options shortcut never asks to disconnect", Hud->HandleShortcutAction(35));
		TestEqual("options toggles open/closed", Hud->MainWindow.has_value(), Press % 2 == 0);
	}
	Hud->LastViewportSize = FVector2D(1920.0, 1080.0);
	Hud->HandleShortcutAction(35);
	// The rectangles are set by hand because the case draws no frame. The button spans 400 to 520
	// across and 400 to 425 down, so x 600 misses it and the window, while x 410 hits it.
	Hud->MainWindowRect = FVormekHudRect(380, 380, 160, 80);
	Hud->QuitButtonRect = FVormekHudRect(400, 400, 120, 25);

	Hud->HandlePointerPress(FVector2D(600.0, 410.0));
	TestFalse("outside Sair does not request logout", Hud->ConsumeQuitRequest());
	TestTrue("Sair click is consumed", Hud->HandlePointerPress(FVector2D(410.0, 410.0)));
	TestTrue("only explicit Sair requests logout", Hud->ConsumeQuitRequest());
	// Reading the request also clears it, so one click cannot quit twice.
	TestFalse("logout intent is consumed exactly once", Hud->ConsumeQuitRequest());
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekSelectionInteractionTest, "Vormek.Interaction.SelectionOcclusion", InteractionCaseFlags)
bool FVormekSelectionInteractionTest::RunTest(const std::string&)
{
	FCaseWorld Case;
	AVormekHUD* Hud = Case.World->SpawnActor<AVormekHUD>();
	FVormekAccountClient& F = Hud->FrontEnd;
	// With this set, OK and a confirmed delete end in a status text, which the checks below look
	// for.
	F.bQaPreview = true;
	F.Characters = ThreeCharacters();
	// A click that reaches the models behind the panel selects entry 0.
	F.PadCharacterIndices = {0, 0, -1};
	// The model's box covers the whole canvas, so a click that the panel lets through changes the
	// selection to entry 0.
	F.PadScreenBoxes[0] = FVormekHudRect(0, 0, 1024, 768);
	// Entry 0 is left out: a click falling through to the model would select it and go unnoticed.
	for (const int32 Chosen : {1, 2})
	{
		for (const float Width : {1024.0f, 1365.33325f})
		{
			// Half the width beyond 1024: 0 for the first width and about 170.667 for the second,
			// which is a 16:9 window at height 768.
			const double Margin = std::max((double(Width) - 1024.0) * 0.5, 0.0);
			const FVector2D Origin(Margin, 0.0);
			const int64 ChosenId = F.Characters[size_t(Chosen)].CharacterId;
			F.PadScreenBoxes[0] = FVormekHudRect(0, 0, Width, 768);

			Hud->SelectCharacter(Chosen);
			// The margin is taken off the click and handed over as Origin, so the point stays 165
			// from the window's left edge: -5.667 + 170.667 is 165 at the wide size.
			Hud->HandleCharacterSelectClick(FVector2D(165.0 - Margin, 490.5), 1.0f, Origin, Width);
			TestEqual("OK preserves chosen identity", F.GetSelectedCharacterId(), ChosenId);
			TestTrue(
				"OK reaches entry action", Str::Contains(F.StatusText, "nao entra no jogo", ESearchCase::IgnoreCase));

			// Chosen afresh, so the delete steps do not depend on what the OK click left behind.
			Hud->SelectCharacter(Chosen);
			Hud->HandleCharacterSelectClick(FVector2D(250.0 - Margin, 490.5), 1.0f, Origin, Width);
			TestTrue("delete arms confirmation instead of selecting background model", F.bDeleteArmed);
			TestEqual("delete preserves identity", F.GetSelectedCharacterId(), ChosenId);
			// The second click on the same spot is the confirmation; the first one only armed it.
			Hud->HandleCharacterSelectClick(FVector2D(250.0 - Margin, 490.5), 1.0f, Origin, Width);
			TestTrue("confirmed delete reaches QA safeguard",
				Str::Contains(F.StatusText, "exclusao desativada", ESearchCase::IgnoreCase));

			Hud->SelectCharacter(Chosen);
			Hud->HandleCharacterSelectClick(FVector2D(250.0 - Margin, 105.0), 1.0f, Origin, Width);
			TestEqual("panel background blocks models too", F.SelectedIndex, Chosen);

			// The point lies in the model's box, outside the panel, so only the running deletion
			// keeps entry 0 from being selected. The flag is cleared again for the next round.
			F.bDeleteInFlight = true;
			Hud->HandleCharacterSelectClick(FVector2D(900.0, 400.0), 1.0f, FVector2D(), Width);
			TestEqual("delete in progress freezes selection", F.SelectedIndex, Chosen);
			F.bDeleteInFlight = false;
		}
	}

	Hud->SelectCharacter(1);
	F.bDeleteArmed = true;
	// The index has to change really, here from 1 to 2. Entry 2 stays selected for the checks that
	// follow.
	F.SetSelectedCharacterIndex(2);
	TestFalse("changing identity cancels delete confirmation", F.bDeleteArmed);

	F.bJoinInFlight = true;
	Hud->HandleCharacterSelectClick(FVector2D(900.0, 400.0), 1.0f, FVector2D(), 1024.0f);
	TestEqual("join and travel freeze identity", F.SelectedIndex, 2);
	// An error text ends the join and clears its flag, so the player can try again on the same
	// screen.
	F.FinishJoinRequest("O servidor do jogo nao respondeu. Tente de novo em instantes.");
	TestFalse("failed connection permits retry on retained HUD", F.bJoinInFlight);

	Hud->CancelDeleteConfirmation();
	// This point is inside the model's box as well; had the model won, the selection would be 0
	// instead of 2.
	Hud->HandleCharacterSelectClick(FVector2D(869.0, 682.0), 1.0f, FVector2D(), 1024.0f);
	TestEqual("menu beats model behind it", F.SelectedIndex, 2);
	TestTrue("menu opens current character information", F.bInfoPanelOpen);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekDeletionCompletionTest, "Vormek.Interaction.DeleteCompletion", InteractionCaseFlags)
bool FVormekDeletionCompletionTest::RunTest(const std::string&)
{
	FCaseWorld Case;
	AVormekHUD* Hud = Case.World->SpawnActor<AVormekHUD>();
	FVormekAccountClient& F = Hud->FrontEnd;
	F.Characters = ThreeCharacters();
	Hud->SelectCharacter(1);
	// Raised by hand to look like a confirmed deletion under way. The answers are then passed
	// straight to the handler, as the character ID, whether the transport succeeded, and the HTTP
	// status, so no request is sent.
	F.bDeleteArmed = true;
	F.bDeleteInFlight = true;

	F.OnDeleteCharacterResponse(23, true, 500);
	TestEqual("HTTP failure preserves all characters", int32(F.Characters.size()), 3);
	TestFalse("HTTP failure disarms confirmation", F.bDeleteArmed);
	TestFalse("HTTP failure allows retry", F.bDeleteInFlight);

	// Status 204 does not count when the transport failed. The flags are not raised again for this
	// answer or the next, so the list depends on the answer alone.
	F.OnDeleteCharacterResponse(23, false, 204);
	TestEqual("transport failure preserves list even with status", int32(F.Characters.size()), 3);

	F.OnDeleteCharacterResponse(23, true, 204);
	TestEqual("only acknowledged character removed", int32(F.Characters.size()), 2);
	TestEqual("first character survives", F.Characters[0].CharacterId, int64(9));
	// Entry 41 has moved from index 2 to 1, which shows that the gap was closed and the order
	// kept.
	TestEqual("third character survives", F.Characters[1].CharacterId, int64(41));
	TestFalse("successful deletion closes old panel", F.bInfoPanelOpen);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekEntryFailureTest, "Vormek.Interaction.PendingEntryFailure", InteractionCaseFlags)
bool FVormekEntryFailureTest::RunTest(const std::string&)
{
	// RootSet keeps the instance from being garbage collected, as nothing else is sure to hold it.
	// RemoveFromRoot at the end has to match it.
	UVormekGameInstance* Instance = Cast<UVormekGameInstance>(
		NewObject<UGameInstance>(GEngine, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
	Instance->InitializeStandalone(FName("VormekEntryFailureQaWorld"));
	UWorld* World = Instance->GetWorld();
	World->BeginPlay();
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	// The HUD is created through the controller rather than spawned directly, so the instance can
	// reach it by way of its own world and player.
	Controller->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Hud = Cast<AVormekHUD>(Controller->GetHUD());
	if (!Hud)
	{
		AddError(Printf("Expected '%s' to be not null.", "retained selection HUD"));
	}
	else
	{
		Hud->FrontEnd.bJoinInFlight = true;
		// The world and the driver are null, as for a connection that never got a world; the
		// instance has to find the HUD by itself.
		Instance->HandleNetworkFailure(nullptr, nullptr, ENetworkFailure::PendingConnectionFailure, "handshake failed");
		TestFalse("null-world handshake failure unlocks retained HUD", Hud->FrontEnd.bJoinInFlight);
		TestFalse("network failure has a useful message", Instance->TakePendingFailureText().empty());

		// Raised again because the network failure has just cleared it; otherwise the travel check
		// would pass without doing anything.
		Hud->FrontEnd.bJoinInFlight = true;
		Instance->HandleTravelFailure(nullptr, ETravelFailure::InvalidURL, "bad address");
		TestFalse("travel failure unlocks retained HUD", Hud->FrontEnd.bJoinInFlight);
	}
	// Runs after both branches, so the instance is shut down and released even when there was no
	// HUD.
	Instance->Shutdown();
	Instance->RemoveFromRoot();
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoginInputTest, "Vormek.Interaction.LoginInput", InteractionCaseFlags)
bool FVormekLoginInputTest::RunTest(const std::string&)
{
	FCaseWorld Case;
	AVormekHUD* Hud = Case.World->SpawnActor<AVormekHUD>();
	FVormekAccountClient& F = Hud->FrontEnd;
	Hud->bFrontEndActive = true;
	Type(Hud, "abc");
	TestEqual("characters populate ID", F.AccountText, std::string("abc"));

	// The caret goes from 3 to 2, and Backspace removes the "b" before it, leaving the caret at 1.
	// "Z" is inserted there, then Home and Delete remove the "a".
	Hud->HandleTextFieldKey(EKeys::Left);
	Hud->HandleTextFieldKey(EKeys::BackSpace);
	TestEqual("backspace at caret removes preceding character", F.AccountText, std::string("ac"));
	Type(Hud, "Z");
	TestEqual("insertion follows caret", F.AccountText, std::string("aZc"));
	Hud->HandleTextFieldKey(EKeys::Home);
	Hud->HandleTextFieldKey(EKeys::Delete);
	TestEqual("delete removes character after caret", F.AccountText, std::string("Zc"));

	Hud->HandleTextFieldKey(EKeys::Tab);
	Type(Hud, "!");
	TestEqual("Tab switches to password and punctuation is accepted", F.PasswordText, std::string("!"));
	Hud->HandleTextFieldKey(EKeys::BackSpace);
	// One character was typed, so this second Backspace meets an empty field.
	Hud->HandleTextFieldKey(EKeys::BackSpace);
	TestTrue("repeated Backspace remains safe at empty", F.PasswordText.empty());

	// The first half of a UTF-16 pair is held back until its second half arrives; together 0xD83D
	// and 0xDE00 make one character.
	Hud->HandleTextFieldChar(0xD83D);
	TestTrue("high surrogate alone is not inserted", F.PasswordText.empty());
	Hud->HandleTextFieldChar(0xDE00);
	// Len16 counts UTF-16 units, so that one character counts as 2, and one Backspace must remove
	// both.
	TestEqual("supplementary character uses both UTF-16 units", Str::Len16(F.PasswordText), 2);
	Hud->HandleTextFieldKey(EKeys::BackSpace);
	TestTrue("Backspace removes entire supplementary character", F.PasswordText.empty());

	// Of the 70 letters typed, 64 remain.
	Type(Hud, std::string(70, 'x'));
	TestEqual("password length stays bounded", Str::Len16(F.PasswordText), 64);

	// Text and caret are reset together, since the caret would otherwise point past the end of the
	// empty text.
	F.PasswordText.clear();
	F.PasswordCaret = 0;
	// Focus goes back to the account field, so only the click can bring the "P" into the password.
	F.FocusedField = 0;
	F.TextFieldRects[0] = FVormekHudRect(100, 100, 126, 20);
	F.TextFieldRects[1] = FVormekHudRect(100, 140, 126, 20);
	// The point is inside the second rectangle, 140 to 160 down, and below the first one, which
	// ends at 120.
	Hud->FocusTextFieldAt(FVector2D(110, 145));
	Type(Hud, "P");
	TestEqual("password click applies before next draw and character", F.PasswordText, std::string("P"));
	TestEqual("password cannot leak into previous ID field", F.AccountText, std::string("Zc"));

	F.Screen = EVormekIntroScreen::CharacterCreate;
	F.FocusedField = 2;
	// The space, "#" and "&" are dropped one by one, and the letters and digits around them stay.
	Type(Hud, "Lumor852 #&");
	TestEqual("character name keeps API ASCII contract", F.NewCharacterName, std::string("Lumor852"));
	F.bCreateInFlight = true;
	Type(Hud, "X");
	TestEqual("in-flight creation freezes name", F.NewCharacterName, std::string("Lumor852"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekLoginPreferenceTest, "Vormek.Interaction.RememberId", InteractionCaseFlags)
bool FVormekLoginPreferenceTest::RunTest(const std::string&)
{
	// A new GUID gives each run its own file, so no earlier run can supply the values; the file is
	// deleted at the end.
	const std::string Path =
		FPaths::Combine(FPaths::ProjectSavedDir(), "LoginPreferenceTest" + FGuid::NewGuid().ToString() + ".ini");
	FCaseWorld Case;
	AVormekHUD* First = Case.World->SpawnActor<AVormekHUD>();
	First->FrontEnd.bRememberId = true;
	First->FrontEnd.AccountText = "dfgojsfq98";
	// Distinctive texts, so that a search of the saved file shows whether either one was written.
	First->FrontEnd.PasswordText = "SIGNIN_CODE_NEVER_RETAINED";
	First->FrontEnd.AccessToken = "ACCESS_NEVER_RETAINED_X";
	TestTrue("preferences saved", First->SaveLoginPreferences(Path));

	std::string Saved;
	FFileHelper::LoadFileToString(Saved, Path);
	TestFalse("no password", Str::Contains(Saved, First->FrontEnd.PasswordText, ESearchCase::IgnoreCase));
	TestFalse("no access token", Str::Contains(Saved, First->FrontEnd.AccessToken, ESearchCase::IgnoreCase));

	// A second HUD with its own fields plays the part of a restarted client: the ID can reach it
	// only through the file.
	AVormekHUD* Second = Case.World->SpawnActor<AVormekHUD>();
	Second->LoadLoginPreferences(Path);
	TestEqual("ID survives reopening", Second->FrontEnd.AccountText, First->FrontEnd.AccountText);
	TestTrue("checkbox survives reopening", Second->FrontEnd.bRememberId);

	First->FrontEnd.bRememberId = false;
	TestTrue("unchecked preference saved", First->SaveLoginPreferences(Path));
	// Second still holds the ID from its first load, so loading has to clear the old text and not
	// merely find none in the file.
	Second->LoadLoginPreferences(Path);
	TestTrue("unchecking forgets ID", Second->FrontEnd.AccountText.empty());
	IFileManager::Get().Delete(Path);
	return true;
}
