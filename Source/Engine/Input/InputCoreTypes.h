#pragma once

#include "Core/Name.h"

#include <string>
#include <vector>

// A key of the keyboard, mouse or gamepad, known by its engine name ("SpaceBar", "LeftMouseButton").
struct FKey
{
	FKey() = default;
	explicit FKey(FName InName) : KeyName(InName) {}
	explicit FKey(const char* InName) : KeyName(InName) {}

	bool IsValid() const;
	FName GetFName() const { return KeyName; }
	// The engine's readable name: "Space Bar", "Page Up", "Num -", "F1", "A".
	std::string GetDisplayName() const;
	bool IsMouseButton() const;
	bool IsGamepadKey() const;
	bool IsModifierKey() const;
	// An axis-like key (mouse movement, wheel or a stick) rather than a button.
	bool IsAxis() const;

	bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }
	bool operator!=(const FKey& Other) const { return KeyName != Other.KeyName; }
	bool operator<(const FKey& Other) const { return KeyName < Other.KeyName; }

private:
	FName KeyName;
};

template <>
struct std::hash<FKey>
{
	size_t operator()(const FKey& Key) const noexcept { return std::hash<FName>()(Key.GetFName()); }
};

struct EKeys
{
	static const FKey Invalid;
	static const FKey A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z;
	static const FKey Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine;
	static const FKey NumPadZero, NumPadOne, NumPadTwo, NumPadThree, NumPadFour, NumPadFive, NumPadSix, NumPadSeven,
		NumPadEight, NumPadNine;
	static const FKey Add, Subtract, Multiply, Divide, Decimal;
	static const FKey F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12;
	static const FKey Enter, Escape, Tab, BackSpace, Delete, Home, End, Insert, PageUp, PageDown, SpaceBar;
	static const FKey Up, Down, Left, Right;
	static const FKey Hyphen, Equals, Comma, Period, Slash, Semicolon, Apostrophe, LeftBracket, RightBracket, Backslash,
		Tilde;
	static const FKey ScrollLock, CapsLock, Pause, NumLock;
	static const FKey LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt;
	static const FKey LeftMouseButton, RightMouseButton, MiddleMouseButton, ThumbMouseButton, ThumbMouseButton2;
	static const FKey MouseX, MouseY, MouseWheelAxis, MouseScrollUp, MouseScrollDown;
	static const FKey Gamepad_LeftX, Gamepad_LeftY, Gamepad_RightX, Gamepad_RightY;
	static const FKey Gamepad_FaceButton_Bottom, Gamepad_FaceButton_Right, Gamepad_FaceButton_Left,
		Gamepad_FaceButton_Top, Gamepad_LeftShoulder, Gamepad_RightShoulder, Gamepad_LeftTrigger, Gamepad_RightTrigger,
		Gamepad_Special_Left, Gamepad_Special_Right, Gamepad_DPad_Up, Gamepad_DPad_Down, Gamepad_DPad_Left,
		Gamepad_DPad_Right;

	// Every key above, in declaration order.
	static const std::vector<FKey>& GetAllKeys();
	// The key of that engine name (ignoring case), or Invalid.
	static FKey FindKey(FName Name);
};

// A key together with the modifier keys that must be held with it.
struct FInputChord
{
	FKey Key;
	bool bShift = false;
	bool bCtrl = false;
	bool bAlt = false;
	bool bCmd = false;

	FInputChord() = default;
	explicit FInputChord(
		const FKey& InKey, bool bInShift = false, bool bInCtrl = false, bool bInAlt = false, bool bInCmd = false)
		: Key(InKey)
		, bShift(bInShift)
		, bCtrl(bInCtrl)
		, bAlt(bInAlt)
		, bCmd(bInCmd)
	{
	}
	bool operator==(const FInputChord&) const = default;
	bool HasAnyModifierKeys() const { return bShift || bCtrl || bAlt || bCmd; }
};

enum EInputEvent : uint8
{
	IE_Pressed = 0,
	IE_Released = 1,
	IE_Repeat = 2,
	IE_DoubleClick = 3,
	IE_Axis = 4
};

// The project's input configuration: axis mappings by name ("MoveForward" is W at 1 and S at -1).
struct FInputAxisKeyMapping
{
	FName AxisName;
	FKey Key;
	float Scale = 1.0f;
};

struct FInputActionKeyMapping
{
	FName ActionName;
	FKey Key;
	bool bShift = false;
	bool bCtrl = false;
	bool bAlt = false;
};

class FInputSettings
{
public:
	static FInputSettings& Get();

	std::vector<FInputAxisKeyMapping> AxisMappings;
	std::vector<FInputActionKeyMapping> ActionMappings;

	// The keys and scales that drive AxisName.
	std::vector<FInputAxisKeyMapping> GetAxisMappingsByName(FName AxisName) const;

private:
	FInputSettings();
};
