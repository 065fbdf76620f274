#pragma once

#include "Slate/SWidget.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

class UCanvas;
class UGameViewportClient;

// Measures text as the renderer draws it: the same canvas font, the width of the widest line and
// the lines times the line height, both times the scale.
class FSlateFontMeasure
{
public:
	// (0, 0) for an empty text or without the engine's font.
	FVector2D Measure(std::string_view Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	// The height of one line.
	float GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
};

// Turns painted elements into canvas items, so widgets draw through the canvas's back ends.
class FSlateRenderer
{
public:
	FSlateRenderer();
	const std::shared_ptr<FSlateFontMeasure>& GetFontMeasureService() const { return FontMeasure; }
	// By layer, lowest first; within a layer in the order the elements were made. Boxes become
	// translucent tiles (textured when the brush has a texture), texts become text items.
	void DrawWindowElements(const FSlateWindowElementList& ElementList, UCanvas& Canvas) const;

private:
	std::shared_ptr<FSlateFontMeasure> FontMeasure;
};

// The widget layer of the game viewport: it paints the viewport's widgets after the HUDs and
// gets every input event first.
//
// Input arrives here (from the platform, a test or a tool) and goes to the widgets before the
// game: pointer events to the viewport widget of the highest Z order that has a hit-testable
// widget under the pointer (the innermost widget first, then its parents), key events and typed
// characters to the widget with the keyboard focus and then its parents. What no widget handles
// goes on to the viewport client's InputKey, InputChar or InputTouch, so a game's viewport client
// only sees what the widgets left. A press or release over a visible widget never reaches the game
// or a widget below it, even when no widget handles it, but the game gets the release (and the
// moves of a touch) of every press it got; a press that reaches the game takes the keyboard focus
// from the widgets. The captured widget (a pressed button) gets every pointer event until it
// releases the capture.
class FSlateApplication
{
public:
	static FSlateApplication& Get();
	// Creates the renderer and makes the game viewport paint its widgets through it.
	static void Initialize();
	static bool IsInitialized();
	// Drops focus, capture and the renderer, and stops painting widgets.
	static void Shutdown();

	// Null before Initialize.
	FSlateRenderer* GetRenderer() const { return Renderer.get(); }

	// Paints the viewport's widgets, lowest Z order first, each over the whole viewport, into the
	// canvas. Installed as the viewport's widget painter by Initialize.
	void PaintViewport(UGameViewportClient& Viewport, UCanvas& Canvas);

	// Focus: false (and no change) for a null widget or one that does not take the keyboard focus.
	bool SetKeyboardFocus(const std::shared_ptr<SWidget>& Widget);
	void ClearKeyboardFocus();
	std::shared_ptr<SWidget> GetKeyboardFocusedWidget() const { return KeyboardFocus.lock(); }
	std::shared_ptr<SWidget> GetMouseCaptor() const { return MouseCaptor.lock(); }

	// Each returns true when a widget or the viewport client took the event.
	bool ProcessKeyDownEvent(UGameViewportClient& Viewport, const FKey& Key, bool bIsRepeat = false);
	bool ProcessKeyUpEvent(UGameViewportClient& Viewport, const FKey& Key);
	bool ProcessKeyCharEvent(UGameViewportClient& Viewport, char32_t Character);
	// Mouse buttons at a point in viewport pixels, which also becomes the viewport's mouse position.
	bool ProcessMouseButtonDownEvent(
		UGameViewportClient& Viewport, const FVector2D& Position, const FKey& Button = EKeys::LeftMouseButton);
	// The second press of a double click: a press, and the viewport client also gets
	// IE_DoubleClick when the game took the press.
	bool ProcessMouseButtonDoubleClickEvent(
		UGameViewportClient& Viewport, const FVector2D& Position, const FKey& Button = EKeys::LeftMouseButton);
	bool ProcessMouseButtonUpEvent(
		UGameViewportClient& Viewport, const FVector2D& Position, const FKey& Button = EKeys::LeftMouseButton);
	// Moves the viewport's mouse; true when the captured widget took the move.
	bool ProcessMouseMoveEvent(UGameViewportClient& Viewport, const FVector2D& Position);
	// Touch phase: 0 began, 1 moved, 2 ended (a touch acts as the left button).
	bool ProcessTouchEvent(UGameViewportClient& Viewport, uint32 Handle, uint8 Phase, const FVector2D& Location);

	// The hit-testable widgets under a point, outermost first, in the topmost viewport widget that
	// has one; empty when the point is over the game.
	std::vector<FArrangedWidget> LocateWidgetsUnderPoint(UGameViewportClient& Viewport, const FVector2D& Point) const;

private:
	// Pointer press, release or move at Position, through the widgets; true when one took it.
	bool RoutePointer(UGameViewportClient& Viewport, const FPointerEvent& Event, uint8 Phase);
	// The path from a viewport widget down to Target, outermost first; empty when it is not shown.
	std::vector<FArrangedWidget> FindPathTo(UGameViewportClient& Viewport, const SWidget* Target) const;
	void ApplyReply(const FReply& Reply);
	void SetFocusTo(const std::shared_ptr<SWidget>& Widget);

	std::unique_ptr<FSlateRenderer> Renderer;
	std::weak_ptr<SWidget> KeyboardFocus;
	std::weak_ptr<SWidget> MouseCaptor;
	// The mouse buttons and touches whose press went to the game: their releases go there too.
	std::set<std::string> GamePointers;
};
