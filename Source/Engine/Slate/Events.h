#pragma once

#include "Core/Math.h"
#include "Input/InputCoreTypes.h"

#include <memory>

class SWidget;

// A widget's answer to an input event: handled or not, and what the application should do next
// (move the keyboard focus, capture or release the pointer).
class FReply
{
public:
	static FReply Handled() { return FReply(true); }
	static FReply Unhandled() { return FReply(false); }

	bool IsEventHandled() const { return bHandled; }

	FReply& SetUserFocus(std::shared_ptr<SWidget> InFocusRecipient)
	{
		FocusRecipient = std::move(InFocusRecipient);
		bSetFocus = true;
		return *this;
	}
	FReply& ClearUserFocus()
	{
		FocusRecipient.reset();
		bSetFocus = true;
		return *this;
	}
	// Every pointer event goes to this widget until it releases the capture.
	FReply& CaptureMouse(std::shared_ptr<SWidget> InMouseCaptor)
	{
		MouseCaptor = std::move(InMouseCaptor);
		bReleaseCapture = false;
		return *this;
	}
	FReply& ReleaseMouseCapture()
	{
		MouseCaptor.reset();
		bReleaseCapture = true;
		return *this;
	}

	bool ShouldSetFocus() const { return bSetFocus; }
	const std::shared_ptr<SWidget>& GetFocusRecipient() const { return FocusRecipient; }
	const std::shared_ptr<SWidget>& GetMouseCaptor() const { return MouseCaptor; }
	bool ShouldReleaseMouse() const { return bReleaseCapture; }

private:
	explicit FReply(bool bInHandled) : bHandled(bInHandled) {}

	bool bHandled = false;
	bool bSetFocus = false;
	bool bReleaseCapture = false;
	std::shared_ptr<SWidget> FocusRecipient;
	std::shared_ptr<SWidget> MouseCaptor;
};

// A mouse button or a touch, at a point in canvas pixels.
struct FPointerEvent
{
	FVector2D ScreenSpacePosition;
	FKey EffectingButton;
	bool bIsTouchEvent = false;
	uint32 PointerIndex = 0;

	FPointerEvent() = default;
	FPointerEvent(const FVector2D& InPosition, const FKey& InButton, bool bInTouch = false, uint32 InPointerIndex = 0)
		: ScreenSpacePosition(InPosition)
		, EffectingButton(InButton)
		, bIsTouchEvent(bInTouch)
		, PointerIndex(InPointerIndex)
	{
	}
	const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
	const FKey& GetEffectingButton() const { return EffectingButton; }
	bool IsTouchEvent() const { return bIsTouchEvent; }
	uint32 GetPointerIndex() const { return PointerIndex; }
};

struct FKeyEvent
{
	FKey Key;
	bool bIsRepeat = false;

	FKeyEvent() = default;
	FKeyEvent(const FKey& InKey, bool bInRepeat) : Key(InKey), bIsRepeat(bInRepeat) {}
	const FKey& GetKey() const { return Key; }
	bool IsRepeat() const { return bIsRepeat; }
};

// A typed character (already translated by the keyboard layout).
struct FCharacterEvent
{
	char32_t Character = 0;

	FCharacterEvent() = default;
	explicit FCharacterEvent(char32_t InCharacter) : Character(InCharacter) {}
	char32_t GetCharacter() const { return Character; }
};
