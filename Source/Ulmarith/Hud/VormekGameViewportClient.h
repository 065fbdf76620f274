#pragma once

// The game's viewport client: the canvas HUD gets the first look at every key, typed character,
// wheel step and touch; what it does not take goes on to the engine's own routing (the player
// controller and the character's bindings). Mouse presses reach the HUD through the character's
// button bindings instead.

#include "GameFramework/GameViewportClient.h"

class AVormekHUD;

class UVormekGameViewportClient : public UGameViewportClient
{
	DECLARE_CLASS(UVormekGameViewportClient, UGameViewportClient)

public:
	bool InputKey(const FKey& Key, EInputEvent Event, float AmountDepressed = 1.0f, bool bGamepad = false) override;
	bool InputChar(char32_t Character) override;
	bool InputTouch(uint32 Handle, uint8 Phase, const FVector2D& Location, float Force = 1.0f) override;
};

// The HUD of the world's first player controller when it is the game's; null otherwise.
AVormekHUD* FindViewportHud(const UGameViewportClient* Client);
