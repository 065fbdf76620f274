#include "Platform/GameWindow.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Canvas/ImageUtils.h"
#include "Core/Console.h"
#include "Core/DateTime.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameUserSettings.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Slate/SlateApplication.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace
{
// Mouse counts to the engine's mouse axes (its default sensitivity); MouseY grows upwards.
constexpr float MouseSensitivity = 0.07f;

enum ESystemCursor : uint8
{
	Arrow,
	TextBeam,
	Hand,
	Crosshair
};

ESystemCursor SystemCursorFor(EMouseCursor Cursor)
{
	switch (Cursor)
	{
		case EMouseCursor::TextEditBeam:
			return TextBeam;
		case EMouseCursor::Hand:
		case EMouseCursor::GrabHand:
		case EMouseCursor::GrabHandClosed:
			return Hand;
		case EMouseCursor::Crosshairs:
		case EMouseCursor::CardinalCross:
			return Crosshair;
		default:
			return Arrow;
	}
}
} // namespace

FKey FGameWindow::TranslateKey(int32 KeyCode, int32 ScanCode)
{
	if (ScanCode == SDL_SCANCODE_GRAVE)
	{
		return EKeys::Tilde;
	}
	static const FKey* const Letters[] = {&EKeys::A, &EKeys::B, &EKeys::C, &EKeys::D, &EKeys::E, &EKeys::F, &EKeys::G,
		&EKeys::H, &EKeys::I, &EKeys::J, &EKeys::K, &EKeys::L, &EKeys::M, &EKeys::N, &EKeys::O, &EKeys::P, &EKeys::Q,
		&EKeys::R, &EKeys::S, &EKeys::T, &EKeys::U, &EKeys::V, &EKeys::W, &EKeys::X, &EKeys::Y, &EKeys::Z};
	static const FKey* const Digits[] = {&EKeys::Zero, &EKeys::One, &EKeys::Two, &EKeys::Three, &EKeys::Four,
		&EKeys::Five, &EKeys::Six, &EKeys::Seven, &EKeys::Eight, &EKeys::Nine};
	static const FKey* const PadDigits[] = {&EKeys::NumPadZero, &EKeys::NumPadOne, &EKeys::NumPadTwo,
		&EKeys::NumPadThree, &EKeys::NumPadFour, &EKeys::NumPadFive, &EKeys::NumPadSix, &EKeys::NumPadSeven,
		&EKeys::NumPadEight, &EKeys::NumPadNine};
	static const FKey* const Functions[] = {&EKeys::F1, &EKeys::F2, &EKeys::F3, &EKeys::F4, &EKeys::F5, &EKeys::F6,
		&EKeys::F7, &EKeys::F8, &EKeys::F9, &EKeys::F10, &EKeys::F11, &EKeys::F12};
	if (KeyCode >= SDLK_a && KeyCode <= SDLK_z)
	{
		return *Letters[KeyCode - SDLK_a];
	}
	if (KeyCode >= SDLK_0 && KeyCode <= SDLK_9)
	{
		return *Digits[KeyCode - SDLK_0];
	}
	if (KeyCode >= SDLK_F1 && KeyCode <= SDLK_F12)
	{
		return *Functions[KeyCode - SDLK_F1];
	}
	if (KeyCode >= SDLK_KP_1 && KeyCode <= SDLK_KP_9)
	{
		return *PadDigits[KeyCode - SDLK_KP_1 + 1];
	}
	switch (KeyCode)
	{
		case SDLK_KP_0:
			return EKeys::NumPadZero;
		case SDLK_KP_PLUS:
			return EKeys::Add;
		case SDLK_KP_MINUS:
			return EKeys::Subtract;
		case SDLK_KP_MULTIPLY:
			return EKeys::Multiply;
		case SDLK_KP_DIVIDE:
			return EKeys::Divide;
		case SDLK_KP_PERIOD:
			return EKeys::Decimal;
		case SDLK_RETURN:
		case SDLK_KP_ENTER:
			return EKeys::Enter;
		case SDLK_ESCAPE:
			return EKeys::Escape;
		case SDLK_TAB:
			return EKeys::Tab;
		case SDLK_BACKSPACE:
			return EKeys::BackSpace;
		case SDLK_DELETE:
			return EKeys::Delete;
		case SDLK_HOME:
			return EKeys::Home;
		case SDLK_END:
			return EKeys::End;
		case SDLK_INSERT:
			return EKeys::Insert;
		case SDLK_PAGEUP:
			return EKeys::PageUp;
		case SDLK_PAGEDOWN:
			return EKeys::PageDown;
		case SDLK_SPACE:
			return EKeys::SpaceBar;
		case SDLK_UP:
			return EKeys::Up;
		case SDLK_DOWN:
			return EKeys::Down;
		case SDLK_LEFT:
			return EKeys::Left;
		case SDLK_RIGHT:
			return EKeys::Right;
		case SDLK_MINUS:
			return EKeys::Hyphen;
		case SDLK_EQUALS:
			return EKeys::Equals;
		case SDLK_COMMA:
			return EKeys::Comma;
		case SDLK_PERIOD:
			return EKeys::Period;
		case SDLK_SLASH:
			return EKeys::Slash;
		case SDLK_SEMICOLON:
			return EKeys::Semicolon;
		case SDLK_QUOTE:
			return EKeys::Apostrophe;
		case SDLK_LEFTBRACKET:
			return EKeys::LeftBracket;
		case SDLK_RIGHTBRACKET:
			return EKeys::RightBracket;
		case SDLK_BACKSLASH:
			return EKeys::Backslash;
		case SDLK_BACKQUOTE:
			return EKeys::Tilde;
		case SDLK_SCROLLLOCK:
			return EKeys::ScrollLock;
		case SDLK_CAPSLOCK:
			return EKeys::CapsLock;
		case SDLK_PAUSE:
			return EKeys::Pause;
		case SDLK_NUMLOCKCLEAR:
			return EKeys::NumLock;
		case SDLK_LSHIFT:
			return EKeys::LeftShift;
		case SDLK_RSHIFT:
			return EKeys::RightShift;
		case SDLK_LCTRL:
			return EKeys::LeftControl;
		case SDLK_RCTRL:
			return EKeys::RightControl;
		case SDLK_LALT:
			return EKeys::LeftAlt;
		case SDLK_RALT:
			return EKeys::RightAlt;
		default:
			return EKeys::Invalid;
	}
}

FKey FGameWindow::TranslateMouseButton(int32 Button)
{
	switch (Button)
	{
		case SDL_BUTTON_LEFT:
			return EKeys::LeftMouseButton;
		case SDL_BUTTON_RIGHT:
			return EKeys::RightMouseButton;
		case SDL_BUTTON_MIDDLE:
			return EKeys::MiddleMouseButton;
		case SDL_BUTTON_X1:
			return EKeys::ThumbMouseButton;
		case SDL_BUTTON_X2:
			return EKeys::ThumbMouseButton2;
		default:
			return EKeys::Invalid;
	}
}

std::unique_ptr<FGameWindow> FGameWindow::Open(UGameViewportClient& Viewport, FWindowDesc Desc, std::string& OutError)
{
	const UGameUserSettings& Settings = UGameUserSettings::Get();
	Desc.Size = Settings.GetEffectiveResolution(true);
	Desc.Mode = Settings.GetEffectiveFullscreenMode(true);
	std::unique_ptr<FPlatformWindow> Window = FPlatformWindow::Open(Desc, OutError);
	if (!Window)
	{
		return nullptr;
	}
	return std::unique_ptr<FGameWindow>(new FGameWindow(Viewport, std::move(Window)));
}

FGameWindow::FGameWindow(UGameViewportClient& InViewport, std::unique_ptr<FPlatformWindow> InWindow)
	: Viewport(InViewport)
	, Window(std::move(InWindow))
{
	SystemCursors[Arrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
	SystemCursors[TextBeam] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
	SystemCursors[Hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
	SystemCursors[Crosshair] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
	SDL_StartTextInput();
	UGameUserSettings::GetWindowApplier() = [this](const FIntPoint& Size, EWindowMode Mode)
	{
		Window->Apply(Size, Mode);
		SyncViewportSize();
	};
	SyncViewportSize();
}

FGameWindow::~FGameWindow()
{
	UGameUserSettings::GetWindowApplier() = nullptr;
	SDL_SetRelativeMouseMode(SDL_FALSE);
	for (SDL_Cursor*& Cursor : SystemCursors)
	{
		if (Cursor)
		{
			SDL_FreeCursor(Cursor);
			Cursor = nullptr;
		}
	}
}

void FGameWindow::SyncViewportSize()
{
	const FIntPoint Size = Window->GetSize();
	if (Size.X > 0 && Size.Y > 0 && Viewport.GetViewportSizeVector() != FVector2D(Size.X, Size.Y))
	{
		Viewport.SetViewportSize(FVector2D(Size.X, Size.Y));
	}
}

void FGameWindow::PumpEvents()
{
	SDL_Event Event;
	while (SDL_PollEvent(&Event))
	{
		HandleEvent(Event);
	}
	UpdateCursor();
}

void FGameWindow::HandleEvent(const SDL_Event& Event)
{
	FSlateApplication& Slate = FSlateApplication::Get();
	switch (Event.type)
	{
		case SDL_QUIT:
			IConsoleManager::Get().ProcessUserConsoleInput("quit");
			break;
		case SDL_WINDOWEVENT:
			if (Event.window.windowID != Window->GetWindowId())
			{
				break;
			}
			if (Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
			{
				SyncViewportSize();
				bNeedsPresent = true;
			}
			else if (Event.window.event == SDL_WINDOWEVENT_EXPOSED)
			{
				bNeedsPresent = true;
			}
			else if (Event.window.event == SDL_WINDOWEVENT_ENTER && !bRelativeMouse)
			{
				// The pointer may come in without moving (the window opened under it).
				int X = 0;
				int Y = 0;
				SDL_GetMouseState(&X, &Y);
				Slate.ProcessMouseMoveEvent(Viewport, FVector2D(X, Y));
			}
			else if (Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
			{
				ReleaseHeldButtons();
			}
			else if (Event.window.event == SDL_WINDOWEVENT_CLOSE)
			{
				IConsoleManager::Get().ProcessUserConsoleInput("quit");
			}
			break;
		case SDL_KEYDOWN:
		case SDL_KEYUP:
			HandleKey(Event.key);
			break;
		case SDL_TEXTINPUT:
			if (bSwallowText)
			{
				// The character of the key that opened or closed the console.
				bSwallowText = false;
				break;
			}
			for (const char32_t Character : DecodeUtf8(Event.text.text))
			{
				if (!Console.InputChar(Character))
				{
					Slate.ProcessKeyCharEvent(Viewport, Character);
				}
			}
			break;
		case SDL_MOUSEMOTION:
			if (Event.motion.which == SDL_TOUCH_MOUSEID)
			{
				break;
			}
			if (!bRelativeMouse)
			{
				Slate.ProcessMouseMoveEvent(Viewport, FVector2D(Event.motion.x, Event.motion.y));
			}
			Viewport.InputAxis(EKeys::MouseX, float(Event.motion.xrel) * MouseSensitivity, 0.0f);
			Viewport.InputAxis(EKeys::MouseY, float(-Event.motion.yrel) * MouseSensitivity, 0.0f);
			break;
		case SDL_MOUSEBUTTONDOWN:
		case SDL_MOUSEBUTTONUP:
		{
			const FKey Button = TranslateMouseButton(Event.button.button);
			if (Event.button.which == SDL_TOUCH_MOUSEID || !Button.IsValid())
			{
				break;
			}
			const FVector2D Position(Event.button.x, Event.button.y);
			if (Event.type == SDL_MOUSEBUTTONUP)
			{
				if (HeldButtons.erase(Button))
				{
					Slate.ProcessMouseButtonUpEvent(Viewport, Position, Button);
				}
			}
			else if (HeldButtons.insert(Button).second)
			{
				if (Event.button.clicks == 2)
				{
					Slate.ProcessMouseButtonDoubleClickEvent(Viewport, Position, Button);
				}
				else
				{
					Slate.ProcessMouseButtonDownEvent(Viewport, Position, Button);
				}
			}
			break;
		}
		case SDL_MOUSEWHEEL:
		{
			const int32 Steps = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.y : Event.wheel.y;
			const FKey& Key = Steps > 0 ? EKeys::MouseScrollUp : EKeys::MouseScrollDown;
			for (int32 Step = 0; Step < std::abs(Steps); ++Step)
			{
				Viewport.InputKey(Key, IE_Pressed);
				Viewport.InputKey(Key, IE_Released);
			}
			if (Steps != 0)
			{
				Viewport.InputAxis(EKeys::MouseWheelAxis, float(Steps), 0.0f);
			}
			break;
		}
		case SDL_FINGERDOWN:
		case SDL_FINGERMOTION:
		case SDL_FINGERUP:
		{
			const FIntPoint Size = Window->GetSize();
			const uint8 Phase = Event.type == SDL_FINGERDOWN ? 0 : Event.type == SDL_FINGERMOTION ? 1 : 2;
			Slate.ProcessTouchEvent(Viewport, uint32(Event.tfinger.fingerId), Phase,
				FVector2D(double(Event.tfinger.x) * Size.X, double(Event.tfinger.y) * Size.Y));
			break;
		}
		default:
			break;
	}
}

void FGameWindow::HandleKey(const SDL_KeyboardEvent& Event)
{
	const FKey Key = TranslateKey(Event.keysym.sym, Event.keysym.scancode);
	if (!Key.IsValid())
	{
		return;
	}
	FSlateApplication& Slate = FSlateApplication::Get();
	if (Event.type == SDL_KEYUP)
	{
		if (HeldKeys.erase(Key))
		{
			Slate.ProcessKeyUpEvent(Viewport, Key);
		}
		return;
	}
	bSwallowText = false;
	const bool bWasOpen = Console.IsOpen();
	if (Console.InputKey(Key, Event.repeat ? IE_Repeat : IE_Pressed))
	{
		bSwallowText = Key == EKeys::Tilde;
		if (!bWasOpen)
		{
			// The game hears the keys it holds go up, so nothing walks on while the console types.
			for (const FKey& Held : std::set<FKey>(std::move(HeldKeys)))
			{
				Slate.ProcessKeyUpEvent(Viewport, Held);
			}
			HeldKeys.clear();
		}
		return;
	}
	if (Event.repeat == 0)
	{
		HeldKeys.insert(Key);
	}
	else if (!HeldKeys.count(Key))
	{
		return;
	}
	Slate.ProcessKeyDownEvent(Viewport, Key, Event.repeat != 0);
}

void FGameWindow::ReleaseHeldButtons()
{
	FVector2D Position;
	Viewport.GetMousePosition(Position);
	for (const FKey& Button : std::set<FKey>(std::move(HeldButtons)))
	{
		FSlateApplication::Get().ProcessMouseButtonUpEvent(Viewport, Position, Button);
	}
	HeldButtons.clear();
}

void FGameWindow::UpdateCursor()
{
	SDL_Window* Native = Window->GetSdlWindow();
	const bool bFocused = (SDL_GetWindowFlags(Native) & SDL_WINDOW_INPUT_FOCUS) != 0;
	UWorld* World = Viewport.GetWorld();
	APlayerController* Player = World ? World->GetFirstPlayerController() : nullptr;
	float MouseX = 0.0f;
	float MouseY = 0.0f;
	FVector2D Mouse;
	if (Player && !Player->GetMousePosition(MouseX, MouseY) && Viewport.GetMousePosition(Mouse))
	{
		// A controller of a new world (after a travel) learns where the pointer is.
		Player->SetMousePosition(float(Mouse.X), float(Mouse.Y));
	}
	const bool bShowCursor = !Player || Player->bShowMouseCursor;
	// A hidden cursor is mouse look: the mouse turns the view and stays in the window.
	const bool bMouseLook = !bShowCursor && bFocused && !Console.IsOpen();
	if (bMouseLook != bRelativeMouse)
	{
		SDL_SetRelativeMouseMode(bMouseLook ? SDL_TRUE : SDL_FALSE);
		bRelativeMouse = bMouseLook;
	}
	const FInputModeDataBase Mode = Player ? Player->GetInputModeData() : FInputModeGameAndUI();
	const bool bCaptured = !HeldButtons.empty();
	bool bLock = false;
	switch (Mode.MouseLockMode)
	{
		case EMouseLockMode::DoNotLock:
			break;
		case EMouseLockMode::LockOnCapture:
			bLock = bCaptured;
			break;
		case EMouseLockMode::LockAlways:
			bLock = true;
			break;
		case EMouseLockMode::LockInFullscreen:
			bLock = Window->IsFullscreen();
			break;
	}
	SDL_SetWindowGrab(Native, bLock && bFocused ? SDL_TRUE : SDL_FALSE);
	// The game draws its own cursor where it sets none; a capture hides it when the mode says so.
	const EMouseCursor Cursor = Player ? Player->CurrentMouseCursor : EMouseCursor::Default;
	const bool bSystemCursor =
		bShowCursor && Cursor != EMouseCursor::None && !(bCaptured && Mode.bHideCursorDuringCapture);
	if (bSystemCursor && SystemCursors[SystemCursorFor(Cursor)])
	{
		SDL_SetCursor(SystemCursors[SystemCursorFor(Cursor)]);
	}
	SDL_ShowCursor(bSystemCursor ? SDL_ENABLE : SDL_DISABLE);
}

void FGameWindow::DrawOverlays(UCanvas& Canvas)
{
	if (const UFont* Font = FEngineFonts::GetMediumFont(); Font && GEngine)
	{
		// The engine's on-screen messages, newest on top, until they expire.
		const double Now = FPlatformTime::Seconds();
		double Y = 60.0;
		const std::vector<UEngine::FScreenMessage>& Messages = GEngine->GetOnScreenMessages();
		for (auto Message = Messages.rbegin(); Message != Messages.rend(); ++Message)
		{
			if (Message->ExpiresAt <= Now)
			{
				continue;
			}
			FCanvasTextItem Text(FVector2D(12.0, Y), Message->Text, Font, FLinearColor(Message->Color));
			Text.EnableShadow(FLinearColor::Black);
			Canvas.DrawItem(Text);
			Y += Font->GetMaxCharHeight();
		}
	}
	Console.Draw(Canvas);
}

void FGameWindow::Present(const FCanvasFrameCache& Frame, bool bChanged)
{
	if (bChanged || bNeedsPresent || Window->GetPresenter().PresentsEveryFrame())
	{
		bNeedsPresent = !Window->Present(Frame, bChanged);
	}
}
