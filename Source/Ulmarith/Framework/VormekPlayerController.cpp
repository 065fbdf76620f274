/*
 * Sets up the local player's cursor, input mode and connect panel, and carries two server calls to
 * the player's machine. A call such as ClientWasKicked runs on the server and sends a remote call,
 * whose _Implementation then runs on the client. The kick reason ends up in the game instance,
 * while a rotation is applied to the controller itself. BeginPlay leaves early for controllers
 * that are not local, so the server's copies of remote players get no cursor or panel.
 */
#include "Framework/VormekPlayerController.h"

#include "Framework/VormekGameInstance.h"
#include "Presentation/VormekGraphics.h"

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "GameFramework/Engine.h"
#include "GameFramework/InputComponent.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"
#include "Net/RemoteFunctions.h"
#include "Slate/UserWidget.h"

void AVormekPlayerController::GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const
{
	Super::GetRemoteFunctions(OutFunctions);
	// The functions sent with CALL_RPC below are registered here, after the base class has added
	// its own.
	REGISTER_CLIENT_RPC(AVormekPlayerController, ClientSetRotation);
	REGISTER_CLIENT_RPC(AVormekPlayerController, ClientWasKicked);
}

namespace
{
// A server's controller of a remote player: what it is told about the player's leaving must also
// reach the player's machine.
bool IsServerSideOfRemotePlayer(const AVormekPlayerController& Controller)
{
	return Controller.HasAuthority() && !Controller.IsLocalController() &&
		(Controller.GetNetMode() == NM_DedicatedServer || Controller.GetNetMode() == NM_ListenServer);
}
} // namespace

// Only the server's copy of a remote player sends the call; for a local player the base handling
// is all that runs.
void AVormekPlayerController::ClientWasKicked(const std::string& KickReason)
{
	Super::ClientWasKicked(KickReason);
	if (IsServerSideOfRemotePlayer(*this))
	{
		CALL_RPC(ClientWasKicked, KickReason);
	}
}

void AVormekPlayerController::ClientReturnToMainMenuWithTextReason(const std::string& ReturnReason)
{
	Super::ClientReturnToMainMenuWithTextReason(ReturnReason);
	if (IsServerSideOfRemotePlayer(*this))
	{
		// Reuses the kick call, so both ways of being sent away leave their reason in
		// ServerKickReason.
		CALL_RPC(ClientWasKicked, ReturnReason);
	}
}

void AVormekPlayerController::ClientWasKicked_Implementation(const std::string& KickReason)
{
	if (UVormekGameInstance* Instance = Cast<UVormekGameInstance>(GetWorld() ? GetWorld()->GetGameInstance() : nullptr))
	{
		Instance->ServerKickReason = KickReason;
	}
}

void AVormekPlayerController::ClientSetRotation(const FRotator& NewRotation, bool bResetCamera)
{
	CALL_RPC(ClientSetRotation, NewRotation, bResetCamera);
}

void AVormekPlayerController::ClientSetRotation_Implementation(const FRotator& NewRotation, bool /*bResetCamera*/)
{
	// The camera boom follows the control rotation, so setting it also resets the view.
	SetControlRotation(NewRotation);
}

void AVormekPlayerController::BeginPlay()
{
	Super::BeginPlay();
	if (!IsLocalController())
	{
		return;
	}
	const std::string& CommandLine = FCommandLine::Get();
	const bool bStandalone = GetNetMode() == NM_Standalone;
	if (GetNetMode() == NM_Client)
	{
		// This entry reached a game server: the text of an earlier failure is no longer news, and a
		// failure from here on brings its own.
		if (UVormekGameInstance* Instance =
				Cast<UVormekGameInstance>(GetWorld() ? GetWorld()->GetGameInstance() : nullptr))
		{
			Instance->PendingFailureText.clear();
		}
	}
	if (!bStandalone || FParse::Param(CommandLine, "VormekOfflineWorld"))
	{
		// A networked player always gets the cursor. In the standalone offline world it takes the
		// VormekCursor switch, and without it the input goes to the game only.
		bShowMouseCursor = !bStandalone || FParse::Param(CommandLine, "VormekCursor");
		if (bShowMouseCursor)
		{
			SetInputMode(FInputModeGameAndUI()
							 .SetLockMouseToViewportBehavior(EMouseLockMode::LockInFullscreen)
							 .SetHideCursorDuringCapture(false));
		}
		else
		{
			SetInputMode(FInputModeGameOnly());
		}
		return;
	}
	// The intro flow brings its own screens, so the connect panel below is not created.
	if (IsIntroFlowActive())
	{
		bShowMouseCursor = true;
		SetInputMode(FInputModeGameAndUI());
		return;
	}
	ConnectWidget = CreateConnectWidget();
	if (!ConnectWidget)
	{
		UE_LOG(LogTemp, Error, "Failed to create the server connection panel.");
		return;
	}
	ConnectWidget->AddToViewport(20);
	if (!ConnectWidget->IsInViewport())
	{
		UE_LOG(LogTemp, Error, "Failed to add the server connection panel to the viewport.");
		// Cleared so that a non-null ConnectWidget means a panel that really is on screen.
		ConnectWidget = nullptr;
		return;
	}
	bShowMouseCursor = true;
	SetInputMode(FInputModeGameAndUI().SetWidgetToFocus(ConnectWidget->TakeWidget()));
}

void AVormekPlayerController::SetupInputComponent()
{
	Super::SetupInputComponent();
	if (UInputComponent* Input = GetInputComponent())
	{
		Input->BindKey(EKeys::PageUp, IE_Pressed, this, &AVormekPlayerController::NextGraphicsPreset);
		Input->BindKey(EKeys::PageDown, IE_Pressed, this, &AVormekPlayerController::PreviousGraphicsPreset);
	}
}

void AVormekPlayerController::NextGraphicsPreset()
{
	ShowGraphicsPresetText(1);
}

void AVormekPlayerController::PreviousGraphicsPreset()
{
	ShowGraphicsPresetText(-1);
}

void AVormekPlayerController::ShowGraphicsPresetText(int32 Step)
{
	// The preset changes even when there is no engine object to show the text.
	const std::string Text = CycleGraphicsPreset(Step);
	if (GEngine)
	{
		// The key of -1 makes each message a new line instead of replacing the last one.
		GEngine->AddOnScreenDebugMessage(uint64(-1), 3.0f, FColor(255, 255, 0, 255), Text);
	}
}
