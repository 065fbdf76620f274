#pragma once

// The player controller of every player. Its own work is the local player's: the cursor and the
// input mode by role, the older connect panel on the entry map when the canvas front end is off,
// and the graphics-preset keys.

#include "GameFramework/PlayerController.h"

class UUserWidget;

class AVormekPlayerController : public APlayerController
{
	DECLARE_CLASS(AVormekPlayerController, APlayerController)

public:
	void BeginPlay() override;
	void SetupInputComponent() override;

	void NextGraphicsPreset();
	void PreviousGraphicsPreset();

	// The server turns the player's view (after a restore or a GM teleport); the client's control
	// rotation would otherwise keep facing the old way.
	void ClientSetRotation(const FRotator& NewRotation, bool bResetCamera);
	virtual void ClientSetRotation_Implementation(const FRotator& NewRotation, bool bResetCamera);
	void GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const override;

	// The server turns the player away with a reason (a character that could not be restored, a
	// GM kick): besides the engine's handling, the reason goes to the player's machine ahead of
	// the closing connection, where the failure that follows shows it instead of the engine's own
	// closing words.
	void ClientWasKicked(const std::string& KickReason) override;
	void ClientReturnToMainMenuWithTextReason(const std::string& ReturnReason) override;
	// On the player's machine: the reason waits in the game instance, which outlives this
	// controller, for the failure that follows.
	virtual void ClientWasKicked_Implementation(const std::string& KickReason);

	// The connect panel this controller showed; null when none.
	UUserWidget* ConnectWidget = nullptr;

protected:
	// The older connect panel (built with the entry flow, Entry/VormekConnectWidget.cpp).
	virtual UUserWidget* CreateConnectWidget();

private:
	void ShowGraphicsPresetText(int32 Step);
};
