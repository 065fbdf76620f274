/*
 * Runs a game instance with a viewport and the widget layer for each test, without a window. Tests
 * send input through App() or Click; what the widgets leave for the game ends up as text in the
 * viewport's Game list, in order of arrival. Record draws a frame, which also refreshes the
 * geometry that tests aim their clicks with.
 */
#pragma once

#include "Slate/SlateApplication.h"

#include "Canvas/Canvas.h"
#include "Canvas/CanvasRecorder.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A viewport that notes what reaches the game.
class UTestViewportClient : public UGameViewportClient
{
	DECLARE_CLASS(UTestViewportClient, UGameViewportClient)

public:
	bool InputKey(const FKey& Key, EInputEvent Event, float AmountDepressed, bool bGamepad) override
	{
		// Every event other than a release is noted as "down".
		Game.push_back(Key.GetFName().ToString() + (Event == IE_Released ? " up" : " down"));
		return UGameViewportClient::InputKey(Key, Event, AmountDepressed, bGamepad);
	}
	bool InputChar(char32_t Character) override
	{
		Game.push_back("char " + std::to_string(uint32(Character)));
		return true;
	}
	bool InputTouch(uint32 Handle, uint8 Phase, const FVector2D& Location, float Force) override
	{
		Game.push_back("touch " + std::to_string(Phase));
		return UGameViewportClient::InputTouch(Handle, Phase, Location, Force);
	}
	std::vector<std::string> Game;
};

// A game instance with an 800 x 600 viewport and the widget layer running.
struct FSlateFixture : ::testing::Test
{
	void SetUp() override
	{
		FSlateApplication::Initialize();
		Instance = NewObject<UGameInstance>();
		Viewport = NewObject<UTestViewportClient>(Instance);
		Viewport->Init(Instance);
		Instance->InitializeStandalone(FName("SlateTest"));
		Viewport->SetViewportSize(FVector2D(800.0, 600.0));
	}
	void TearDown() override
	{
		Instance->Shutdown();
		Instance->MarkAsGarbage();
		// Collected while FSlateApplication still exists, as the objects destroyed here may hold
		// widgets.
		CollectGarbage();
		FSlateApplication::Shutdown();
	}
	// One frame drawn by the viewport into a recording.
	void Record(FCanvasRecorder& Recorder)
	{
		Recorder.Reset();
		UCanvas Canvas;
		Canvas.Init(800, 600, &Recorder);
		Viewport->Draw(&Canvas);
	}
	FSlateApplication& App() { return FSlateApplication::Get(); }
	bool Click(const FVector2D& Point)
	{
		// Both events are sent before the results are combined, so a press that returns false is
		// still followed by its release.
		const bool bDown = App().ProcessMouseButtonDownEvent(*Viewport, Point);
		const bool bUp = App().ProcessMouseButtonUpEvent(*Viewport, Point);
		return bDown && bUp;
	}

	UGameInstance* Instance = nullptr;
	UTestViewportClient* Viewport = nullptr;
};
