/*
 * Keeps one static table of known keys and answers questions about a key by looking its name up
 * there. A key object holds just a name, so its display text, validity and kind all come from the
 * matching table row through a name index built on first use. The named key constants are defined
 * from their own identifiers, which ties them to the table by spelling. The input settings
 * singleton fills its axis mappings from those constants, so it must first be requested after this
 * file's constants have been constructed.
 */
#include "Input/InputCoreTypes.h"

#include "Core/Str.h"

#include <unordered_map>

namespace
{
// One table row. Both strings point at literals, which last for the whole program, so rows can be
// copied freely without owning text.
struct FKeyDetails
{
	// Must be spelled like the EKeys constant, because that constant takes its name from its
	// identifier and finds its row by it.
	const char* Name;
	const char* DisplayName;
	// Each key has exactly one kind, and the FKey predicates are just tests on it. A kind added
	// here belongs to no predicate until one of them names it.
	enum EKind : uint8
	{
		Keyboard,
		Modifier,
		// Holds the wheel steps MouseScrollUp and MouseScrollDown as well as the real buttons; the
		// continuous wheel is MouseWheelAxis, a MouseAxis.
		Mouse,
		MouseAxis,
		Gamepad,
		GamepadAxis
	} Kind;
};

// Built once, on the first call, and constant afterwards, so pointers to its rows stay good while
// the program runs. A new key needs a row here as well as its EKeys declaration and definition.
const std::vector<FKeyDetails>& Details()
{
	static const std::vector<FKeyDetails> Table = []
	{
		std::vector<FKeyDetails> Keys;
		static const char* Letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
			"Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
		for (const char* Letter : Letters)
		{
			Keys.push_back({Letter, Letter, FKeyDetails::Keyboard});
		}
		static const char* Digits[][2] = {{"Zero", "0"}, {"One", "1"}, {"Two", "2"}, {"Three", "3"}, {"Four", "4"},
			{"Five", "5"}, {"Six", "6"}, {"Seven", "7"}, {"Eight", "8"}, {"Nine", "9"}};
		for (const auto& Digit : Digits)
		{
			Keys.push_back({Digit[0], Digit[1], FKeyDetails::Keyboard});
		}
		// The "Num" prefix keeps these apart from the main keys: NumPadOne shows "Num 1" where One
		// shows "1", and Subtract shows "Num -" where Hyphen shows "-".
		static const char* Pad[][2] = {{"NumPadZero", "Num 0"}, {"NumPadOne", "Num 1"}, {"NumPadTwo", "Num 2"},
			{"NumPadThree", "Num 3"}, {"NumPadFour", "Num 4"}, {"NumPadFive", "Num 5"}, {"NumPadSix", "Num 6"},
			{"NumPadSeven", "Num 7"}, {"NumPadEight", "Num 8"}, {"NumPadNine", "Num 9"}, {"Add", "Num +"},
			{"Subtract", "Num -"}, {"Multiply", "Num *"}, {"Divide", "Num /"}, {"Decimal", "Num ."}};
		for (const auto& Key : Pad)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::Keyboard});
		}
		static const char* Functions[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
		for (const char* Key : Functions)
		{
			Keys.push_back({Key, Key, FKeyDetails::Keyboard});
		}
		static const char* Named[][2] = {{"Enter", "Enter"}, {"Escape", "Escape"}, {"Tab", "Tab"},
			{"BackSpace", "Backspace"}, {"Delete", "Delete"}, {"Home", "Home"}, {"End", "End"}, {"Insert", "Insert"},
			{"PageUp", "Page Up"}, {"PageDown", "Page Down"}, {"SpaceBar", "Space Bar"}, {"Up", "Up"}, {"Down", "Down"},
			{"Left", "Left"}, {"Right", "Right"}, {"Hyphen", "-"}, {"Equals", "="}, {"Comma", ","}, {"Period", "."},
			{"Slash", "/"}, {"Semicolon", ";"}, {"Apostrophe", "'"}, {"LeftBracket", "["}, {"RightBracket", "]"},
			{"Backslash", "\\"}, {"Tilde", "`"}, {"ScrollLock", "Scroll Lock"}, {"CapsLock", "Caps Lock"},
			{"Pause", "Pause"}, {"NumLock", "Num Lock"}};
		for (const auto& Key : Named)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::Keyboard});
		}
		static const char* Modifiers[][2] = {{"LeftShift", "Left Shift"}, {"RightShift", "Right Shift"},
			{"LeftControl", "Left Ctrl"}, {"RightControl", "Right Ctrl"}, {"LeftAlt", "Left Alt"},
			{"RightAlt", "Right Alt"}};
		for (const auto& Key : Modifiers)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::Modifier});
		}
		static const char* Mouse[][2] = {{"LeftMouseButton", "Left Mouse Button"},
			{"RightMouseButton", "Right Mouse Button"}, {"MiddleMouseButton", "Middle Mouse Button"},
			{"ThumbMouseButton", "Thumb Mouse Button"}, {"ThumbMouseButton2", "Thumb Mouse Button 2"},
			{"MouseScrollUp", "Mouse Wheel Up"}, {"MouseScrollDown", "Mouse Wheel Down"}};
		for (const auto& Key : Mouse)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::Mouse});
		}
		static const char* MouseAxes[][2] = {
			{"MouseX", "Mouse X"}, {"MouseY", "Mouse Y"}, {"MouseWheelAxis", "Mouse Wheel Axis"}};
		for (const auto& Key : MouseAxes)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::MouseAxis});
		}
		static const char* PadAxes[][2] = {{"Gamepad_LeftX", "Gamepad Left Thumbstick X-Axis"},
			{"Gamepad_LeftY", "Gamepad Left Thumbstick Y-Axis"}, {"Gamepad_RightX", "Gamepad Right Thumbstick X-Axis"},
			{"Gamepad_RightY", "Gamepad Right Thumbstick Y-Axis"}};
		for (const auto& Key : PadAxes)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::GamepadAxis});
		}
		static const char* PadButtons[][2] = {{"Gamepad_FaceButton_Bottom", "Gamepad Face Button Bottom"},
			{"Gamepad_FaceButton_Right", "Gamepad Face Button Right"},
			{"Gamepad_FaceButton_Left", "Gamepad Face Button Left"},
			{"Gamepad_FaceButton_Top", "Gamepad Face Button Top"}, {"Gamepad_LeftShoulder", "Gamepad Left Shoulder"},
			{"Gamepad_RightShoulder", "Gamepad Right Shoulder"}, {"Gamepad_LeftTrigger", "Gamepad Left Trigger"},
			{"Gamepad_RightTrigger", "Gamepad Right Trigger"}, {"Gamepad_Special_Left", "Gamepad Special Left"},
			{"Gamepad_Special_Right", "Gamepad Special Right"}, {"Gamepad_DPad_Up", "Gamepad D-pad Up"},
			{"Gamepad_DPad_Down", "Gamepad D-pad Down"}, {"Gamepad_DPad_Left", "Gamepad D-pad Left"},
			{"Gamepad_DPad_Right", "Gamepad D-pad Right"}};
		for (const auto& Key : PadButtons)
		{
			Keys.push_back({Key[0], Key[1], FKeyDetails::Gamepad});
		}
		return Keys;
	}();
	return Table;
}

// Returns the row for a name, or null when the table has none. The row belongs to the static
// table, so callers must not free it.
const FKeyDetails* FindDetails(FName Name)
{
	// Stores positions in the table rather than rows. It is filled once from the finished table,
	// so the two cannot drift apart.
	static const std::unordered_map<FName, size_t> Index = []
	{
		std::unordered_map<FName, size_t> Map;
		for (size_t Entry = 0; Entry < Details().size(); ++Entry)
		{
			Map.emplace(FName(Details()[Entry].Name), Entry);
		}
		return Map;
	}();
	const auto Found = Index.find(Name);
	return Found == Index.end() ? nullptr : &Details()[Found->second];
}
} // namespace

// A name alone is not enough: a key made from text that has no table row is invalid, though it
// still compares and hashes normally.
bool FKey::IsValid() const
{
	return !KeyName.IsNone() && FindDetails(KeyName) != nullptr;
}

std::string FKey::GetDisplayName() const
{
	const FKeyDetails* Found = FindDetails(KeyName);
	// An unknown key falls back to its raw name, so "PageUp" gives "Page Up" while a name without
	// a row comes back as it is.
	return Found ? Found->DisplayName : KeyName.ToString();
}

// True for the two wheel steps too, but false for MouseX, MouseY and MouseWheelAxis.
bool FKey::IsMouseButton() const
{
	const FKeyDetails* Found = FindDetails(KeyName);
	return Found && Found->Kind == FKeyDetails::Mouse;
}

bool FKey::IsGamepadKey() const
{
	const FKeyDetails* Found = FindDetails(KeyName);
	// Sticks count as gamepad keys, so Gamepad_LeftX passes both this test and IsAxis.
	return Found && (Found->Kind == FKeyDetails::Gamepad || Found->Kind == FKeyDetails::GamepadAxis);
}

bool FKey::IsModifierKey() const
{
	const FKeyDetails* Found = FindDetails(KeyName);
	// Covers the left and right Shift, Control and Alt keys; CapsLock and the other lock keys are
	// plain keyboard keys.
	return Found && Found->Kind == FKeyDetails::Modifier;
}

bool FKey::IsAxis() const
{
	const FKeyDetails* Found = FindDetails(KeyName);
	// The gamepad triggers are listed as buttons, so Gamepad_LeftTrigger gives false here.
	return Found && (Found->Kind == FKeyDetails::MouseAxis || Found->Kind == FKeyDetails::GamepadAxis);
}

// Turns the identifier into the key's name: DEFINE_KEY(PageUp) defines EKeys::PageUp with the name
// "PageUp". Renaming a constant therefore also changes the name it is looked up by.
#define DEFINE_KEY(Name) const FKey EKeys::Name(#Name)
// Defined without the macro, which would have given it the name "Invalid" instead of leaving the
// name at its default.
const FKey EKeys::Invalid;
DEFINE_KEY(A);
DEFINE_KEY(B);
DEFINE_KEY(C);
DEFINE_KEY(D);
DEFINE_KEY(E);
DEFINE_KEY(F);
DEFINE_KEY(G);
DEFINE_KEY(H);
DEFINE_KEY(I);
DEFINE_KEY(J);
DEFINE_KEY(K);
DEFINE_KEY(L);
DEFINE_KEY(M);
DEFINE_KEY(N);
DEFINE_KEY(O);
DEFINE_KEY(P);
DEFINE_KEY(Q);
DEFINE_KEY(R);
DEFINE_KEY(S);
DEFINE_KEY(T);
DEFINE_KEY(U);
DEFINE_KEY(V);
DEFINE_KEY(W);
DEFINE_KEY(X);
DEFINE_KEY(Y);
DEFINE_KEY(Z);
DEFINE_KEY(Zero);
DEFINE_KEY(One);
DEFINE_KEY(Two);
DEFINE_KEY(Three);
DEFINE_KEY(Four);
DEFINE_KEY(Five);
DEFINE_KEY(Six);
DEFINE_KEY(Seven);
DEFINE_KEY(Eight);
DEFINE_KEY(Nine);
DEFINE_KEY(NumPadZero);
DEFINE_KEY(NumPadOne);
DEFINE_KEY(NumPadTwo);
DEFINE_KEY(NumPadThree);
DEFINE_KEY(NumPadFour);
DEFINE_KEY(NumPadFive);
DEFINE_KEY(NumPadSix);
DEFINE_KEY(NumPadSeven);
DEFINE_KEY(NumPadEight);
DEFINE_KEY(NumPadNine);
DEFINE_KEY(Add);
DEFINE_KEY(Subtract);
DEFINE_KEY(Multiply);
DEFINE_KEY(Divide);
DEFINE_KEY(Decimal);
DEFINE_KEY(F1);
DEFINE_KEY(F2);
DEFINE_KEY(F3);
DEFINE_KEY(F4);
DEFINE_KEY(F5);
DEFINE_KEY(F6);
DEFINE_KEY(F7);
DEFINE_KEY(F8);
DEFINE_KEY(F9);
DEFINE_KEY(F10);
DEFINE_KEY(F11);
DEFINE_KEY(F12);
DEFINE_KEY(Enter);
DEFINE_KEY(Escape);
DEFINE_KEY(Tab);
DEFINE_KEY(BackSpace);
DEFINE_KEY(Delete);
DEFINE_KEY(Home);
DEFINE_KEY(End);
DEFINE_KEY(Insert);
DEFINE_KEY(PageUp);
DEFINE_KEY(PageDown);
DEFINE_KEY(SpaceBar);
DEFINE_KEY(Up);
DEFINE_KEY(Down);
DEFINE_KEY(Left);
DEFINE_KEY(Right);
DEFINE_KEY(Hyphen);
DEFINE_KEY(Equals);
DEFINE_KEY(Comma);
DEFINE_KEY(Period);
DEFINE_KEY(Slash);
DEFINE_KEY(Semicolon);
DEFINE_KEY(Apostrophe);
DEFINE_KEY(LeftBracket);
DEFINE_KEY(RightBracket);
DEFINE_KEY(Backslash);
DEFINE_KEY(Tilde);
DEFINE_KEY(ScrollLock);
DEFINE_KEY(CapsLock);
DEFINE_KEY(Pause);
DEFINE_KEY(NumLock);
DEFINE_KEY(LeftShift);
DEFINE_KEY(RightShift);
DEFINE_KEY(LeftControl);
DEFINE_KEY(RightControl);
DEFINE_KEY(LeftAlt);
DEFINE_KEY(RightAlt);
DEFINE_KEY(LeftMouseButton);
DEFINE_KEY(RightMouseButton);
DEFINE_KEY(MiddleMouseButton);
DEFINE_KEY(ThumbMouseButton);
DEFINE_KEY(ThumbMouseButton2);
DEFINE_KEY(MouseX);
DEFINE_KEY(MouseY);
DEFINE_KEY(MouseWheelAxis);
DEFINE_KEY(MouseScrollUp);
DEFINE_KEY(MouseScrollDown);
DEFINE_KEY(Gamepad_LeftX);
DEFINE_KEY(Gamepad_LeftY);
DEFINE_KEY(Gamepad_RightX);
DEFINE_KEY(Gamepad_RightY);
DEFINE_KEY(Gamepad_FaceButton_Bottom);
DEFINE_KEY(Gamepad_FaceButton_Right);
DEFINE_KEY(Gamepad_FaceButton_Left);
DEFINE_KEY(Gamepad_FaceButton_Top);
DEFINE_KEY(Gamepad_LeftShoulder);
DEFINE_KEY(Gamepad_RightShoulder);
DEFINE_KEY(Gamepad_LeftTrigger);
DEFINE_KEY(Gamepad_RightTrigger);
DEFINE_KEY(Gamepad_Special_Left);
DEFINE_KEY(Gamepad_Special_Right);
DEFINE_KEY(Gamepad_DPad_Up);
DEFINE_KEY(Gamepad_DPad_Down);
DEFINE_KEY(Gamepad_DPad_Left);
DEFINE_KEY(Gamepad_DPad_Right);
#undef DEFINE_KEY

// Derived from the table once and then shared, so callers can keep the reference.
const std::vector<FKey>& EKeys::GetAllKeys()
{
	static const std::vector<FKey> Keys = []
	{
		std::vector<FKey> All;
		for (const FKeyDetails& Key : Details())
		{
			All.emplace_back(Key.Name);
		}
		return All;
	}();
	return Keys;
}

FKey EKeys::FindKey(FName Name)
{
	// The key is built from the table's spelling rather than the caller's. An unknown name gives
	// Invalid, which callers can detect with IsValid.
	return FindDetails(Name) ? FKey(FName(FindDetails(Name)->Name)) : Invalid;
}

// Created on first use and handed out as a mutable reference, so a change to its public lists is
// seen by every later caller.
FInputSettings& FInputSettings::Get()
{
	static FInputSettings Instance;
	return Instance;
}

// Fills only the axis mappings; the action mappings start empty.
FInputSettings::FInputSettings()
{
	// The project's axis mappings.
	const struct
	{
		const char* Axis;
		// A reference to the EKeys constant, copied into the mapping by the loop below.
		const FKey& Key;
		// The sign sets the direction, which lets two keys share one axis: D drives MoveRight at 1
		// and A at -1. LookUp uses -1 to reverse MouseY.
		float Scale;
	} Defaults[] = {
		{"MoveForward", EKeys::W, 1.0f},
		{"MoveForward", EKeys::S, -1.0f},
		{"MoveRight", EKeys::D, 1.0f},
		{"MoveRight", EKeys::A, -1.0f},
		{"Turn", EKeys::MouseX, 1.0f},
		{"LookUp", EKeys::MouseY, -1.0f},
		{"TurnKeys", EKeys::Right, 1.0f},
		{"TurnKeys", EKeys::Left, -1.0f},
	};
	for (const auto& Mapping : Defaults)
	{
		AxisMappings.push_back(FInputAxisKeyMapping{FName(Mapping.Axis), Mapping.Key, Mapping.Scale});
	}
}

// Scans the whole list, since several keys may drive one axis, and returns copies in list order.
// With the defaults, "TurnKeys" gives Right at 1, then Left at -1; an unmapped name gives an empty
// list. Editing the result does not alter the settings.
std::vector<FInputAxisKeyMapping> FInputSettings::GetAxisMappingsByName(FName AxisName) const
{
	std::vector<FInputAxisKeyMapping> Result;
	for (const FInputAxisKeyMapping& Mapping : AxisMappings)
	{
		if (Mapping.AxisName == AxisName)
		{
			Result.push_back(Mapping);
		}
	}
	return Result;
}
