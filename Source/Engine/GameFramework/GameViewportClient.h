#pragma once

#include "Core/Math.h"
#include "CoreUObject/Object.h"
#include "Input/InputCoreTypes.h"

#include <functional>
#include <memory>
#include <vector>

class SWidget;
class UCanvas;
class UGameInstance;
class UWorld;

// The window of the game: its size, the mouse, the widgets shown over the view (by Z order) and
// the first stop of every input event. The default routing gives keys, characters and axes to the
// first local player controller; a game's viewport client overrides these to put its HUD first.
class UGameViewportClient : public UObject
{
	DECLARE_CLASS(UGameViewportClient, UObject)

public:
	struct FWidgetEntry
	{
		std::shared_ptr<SWidget> Widget;
		int32 ZOrder = 0;
	};

	virtual void Init(UGameInstance* InGameInstance);
	UGameInstance* GetGameInstance() const { return GameInstance; }
	UWorld* GetWorld() const override;

	virtual bool InputKey(const FKey& Key, EInputEvent Event, float AmountDepressed = 1.0f, bool bGamepad = false);
	virtual bool InputChar(char32_t Character);
	virtual bool InputAxis(const FKey& Key, float Delta, float DeltaTime, int32 NumSamples = 1, bool bGamepad = false);
	// Touch phase: 0 began, 1 moved, 2 ended.
	virtual bool InputTouch(uint32 Handle, uint8 Phase, const FVector2D& Location, float Force = 1.0f);

	void GetViewportSize(FVector2D& OutSize) const { OutSize = ViewportSize; }
	FVector2D GetViewportSizeVector() const { return ViewportSize; }
	void SetViewportSize(const FVector2D& Size);
	bool GetMousePosition(FVector2D& OutPosition) const;
	void SetMousePosition(const FVector2D& Position);

	void AddViewportWidgetContent(std::shared_ptr<SWidget> Widget, int32 ZOrder = 0);
	void RemoveViewportWidgetContent(const std::shared_ptr<SWidget>& Widget);
	void RemoveAllViewportWidgets() { Widgets.clear(); }
	// Widgets in drawing order (lowest Z first; equal Z in order added).
	const std::vector<FWidgetEntry>& GetViewportWidgets() const { return Widgets; }

	// Draws the frame: every local player's HUD, then the widgets.
	virtual void Draw(UCanvas* Canvas);
	// Called by the viewport after the HUDs drew; the widget layer fills it.
	static std::function<void(UGameViewportClient*, UCanvas*)>& GetWidgetPainter();

	bool IsKeyDown(const FKey& Key) const;
	bool IsShiftDown() const;
	bool IsCtrlDown() const;
	bool IsAltDown() const;

private:
	UGameInstance* GameInstance = nullptr;
	FVector2D ViewportSize = FVector2D(1280.0, 720.0);
	FVector2D MousePosition;
	bool bHasMouse = false;
	std::vector<FWidgetEntry> Widgets;
	std::vector<FKey> KeysDown;
};
