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

	// The connect panel this controller showed; null when none.
	UUserWidget* ConnectWidget = nullptr;

protected:
	// Seams of the entry flow: the older connect panel and the graphics presets. Without them the
	// entry map shows no panel and the preset keys do nothing.
	virtual UUserWidget* CreateConnectWidget() { return nullptr; }
	// Applies and saves preset (current + Step) mod 3 and returns its text; false when presets
	// cannot be changed.
	virtual bool CycleGraphicsPreset(std::string& /*OutText*/, int32 /*Step*/) { return false; }

private:
	void ShowGraphicsPresetText(int32 Step);
};
