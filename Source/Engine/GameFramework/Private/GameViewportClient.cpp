/*
 * Stands between the window and the game: it passes input to the world's first player controller
 * and draws HUDs and widgets on the canvas. It also remembers the held keys, the mouse position,
 * the viewport size and the widgets, so these can be asked for between events. The world is looked
 * up through the game instance at each use, so a replaced world needs no update here.
 */
#include "GameFramework/GameViewportClient.h"

#include "GameFramework/GameInstance.h"
#include "GameFramework/HUD.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <algorithm>

void UGameViewportClient::Init(UGameInstance* InGameInstance)
{
	GameInstance = InGameInstance;
	if (GameInstance)
	{
		GameInstance->SetGameViewportClient(this);
	}
}

UWorld* UGameViewportClient::GetWorld() const
{
	return GameInstance ? GameInstance->GetWorld() : nullptr;
}

namespace
{
APlayerController* FirstLocalController(const UGameViewportClient* Client)
{
	UWorld* World = Client->GetWorld();
	return World ? World->GetFirstPlayerController() : nullptr;
}
} // namespace

bool UGameViewportClient::InputKey(const FKey& Key, EInputEvent Event, float, bool)
{
	// The key list is updated before a controller is sought, so held keys stay right even with no
	// world. Other events, such as repeats, do not change it.
	if (Event == IE_Pressed)
	{
		// A key is listed once however many presses arrive, as the list stands for what is down
		// now.
		if (std::find(KeysDown.begin(), KeysDown.end(), Key) == KeysDown.end())
		{
			KeysDown.push_back(Key);
		}
	}
	else if (Event == IE_Released)
	{
		std::erase(KeysDown, Key);
	}
	APlayerController* Controller = FirstLocalController(this);
	return Controller && Controller->InputKey(Key, Event);
}

bool UGameViewportClient::InputChar(char32_t)
{
	return false;
}

bool UGameViewportClient::InputAxis(const FKey& Key, float Delta, float, int32, bool)
{
	APlayerController* Controller = FirstLocalController(this);
	if (!Controller)
	{
		return false;
	}
	Controller->InputAxis(Key, Delta);
	// True means a controller was there to receive the movement, not that it used it.
	return true;
}

bool UGameViewportClient::InputTouch(uint32, uint8, const FVector2D&, float)
{
	return false;
}

void UGameViewportClient::SetViewportSize(const FVector2D& Size)
{
	// The local controllers read it from here (APlayerController::GetViewportSize).
	ViewportSize = Size;
}

bool UGameViewportClient::GetMousePosition(FVector2D& OutPosition) const
{
	// Until a first position is set the caller's vector is left as it was.
	if (!bHasMouse)
	{
		return false;
	}
	OutPosition = MousePosition;
	return true;
}

void UGameViewportClient::SetMousePosition(const FVector2D& Position)
{
	MousePosition = Position;
	bHasMouse = true;
	if (APlayerController* Controller = FirstLocalController(this))
	{
		Controller->SetMousePosition(float(Position.X), float(Position.Y));
	}
}

void UGameViewportClient::AddViewportWidgetContent(std::shared_ptr<SWidget> Widget, int32 ZOrder)
{
	if (!Widget)
	{
		return;
	}
	// Adding a widget again moves it instead of showing it twice, and lets its Z order change.
	RemoveViewportWidgetContent(Widget);
	// Stable by Z: a widget goes after every widget of its Z or below.
	auto Position = std::upper_bound(
		Widgets.begin(), Widgets.end(), ZOrder, [](int32 Z, const FWidgetEntry& Entry) { return Z < Entry.ZOrder; });
	// With Z orders 0, 5, 5, 10, a new widget of order 5 goes in at index 3, after its equals.
	Widgets.insert(Position, FWidgetEntry{std::move(Widget), ZOrder});
}

void UGameViewportClient::RemoveViewportWidgetContent(const std::shared_ptr<SWidget>& Widget)
{
	std::erase_if(Widgets, [&](const FWidgetEntry& Entry) { return Entry.Widget == Widget; });
}

std::function<void(UGameViewportClient*, UCanvas*)>& UGameViewportClient::GetWidgetPainter()
{
	static std::function<void(UGameViewportClient*, UCanvas*)> Painter;
	return Painter;
}

void UGameViewportClient::Draw(UCanvas* Canvas)
{
	UWorld* World = GetWorld();
	if (World)
	{
		for (AController* Controller : World->GetControllers())
		{
			APlayerController* Player = Cast<APlayerController>(Controller);
			// Controllers of remote players are skipped, since a server's world lists them too.
			if (Player && Player->IsLocalController() && Player->GetHUD())
			{
				Player->GetHUD()->PostRender(Canvas);
			}
		}
	}
	// Painted after the HUDs, so widgets land on top of them, and painted even when there is no
	// world.
	if (GetWidgetPainter())
	{
		GetWidgetPainter()(this, Canvas);
	}
}

bool UGameViewportClient::IsKeyDown(const FKey& Key) const
{
	return std::find(KeysDown.begin(), KeysDown.end(), Key) != KeysDown.end();
}

bool UGameViewportClient::IsShiftDown() const
{
	return IsKeyDown(EKeys::LeftShift) || IsKeyDown(EKeys::RightShift);
}

bool UGameViewportClient::IsCtrlDown() const
{
	return IsKeyDown(EKeys::LeftControl) || IsKeyDown(EKeys::RightControl);
}

bool UGameViewportClient::IsAltDown() const
{
	return IsKeyDown(EKeys::LeftAlt) || IsKeyDown(EKeys::RightAlt);
}
