#pragma once

#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/Controller.h"
#include "Input/InputCoreTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AHUD;
class SWidget;
class UInputComponent;
class UPlayer;

enum class EMouseCursor : uint8
{
	None,
	Default,
	TextEditBeam,
	ResizeLeftRight,
	ResizeUpDown,
	ResizeSouthEast,
	ResizeSouthWest,
	CardinalCross,
	Crosshairs,
	Hand,
	GrabHand,
	GrabHandClosed,
	SlashedCircle,
	EyeDropper,
	Custom
};

enum class EInputMode : uint8
{
	GameOnly,
	UIOnly,
	GameAndUI
};

// When the window keeps the mouse inside it.
enum class EMouseLockMode : uint8
{
	DoNotLock,
	LockOnCapture,
	LockAlways,
	LockInFullscreen
};

// What the viewport does with the mouse and the keyboard focus: game only (the mouse is captured
// and a press that captures it is consumed), the UI only, or both. The window applies the lock and
// the cursor; the widget to focus gets the keyboard focus when the mode is set.
struct FInputModeDataBase
{
	EInputMode Mode = EInputMode::GameOnly;
	EMouseLockMode MouseLockMode = EMouseLockMode::LockOnCapture;
	bool bHideCursorDuringCapture = true;
	bool bConsumeCaptureMouseDown = true;
	std::shared_ptr<SWidget> WidgetToFocus;
};

struct FInputModeGameOnly : FInputModeDataBase
{
	FInputModeGameOnly() { Mode = EInputMode::GameOnly; }
	FInputModeGameOnly& SetConsumeCaptureMouseDown(bool bConsume)
	{
		bConsumeCaptureMouseDown = bConsume;
		return *this;
	}
};

struct FInputModeGameAndUI : FInputModeDataBase
{
	FInputModeGameAndUI()
	{
		Mode = EInputMode::GameAndUI;
		MouseLockMode = EMouseLockMode::DoNotLock;
	}
	FInputModeGameAndUI& SetWidgetToFocus(std::shared_ptr<SWidget> Widget)
	{
		WidgetToFocus = std::move(Widget);
		return *this;
	}
	FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode LockMode)
	{
		MouseLockMode = LockMode;
		return *this;
	}
	FInputModeGameAndUI& SetHideCursorDuringCapture(bool bHide)
	{
		bHideCursorDuringCapture = bHide;
		return *this;
	}
};

struct FInputModeUIOnly : FInputModeDataBase
{
	FInputModeUIOnly()
	{
		Mode = EInputMode::UIOnly;
		MouseLockMode = EMouseLockMode::DoNotLock;
		bHideCursorDuringCapture = false;
	}
	FInputModeUIOnly& SetWidgetToFocus(std::shared_ptr<SWidget> Widget)
	{
		WidgetToFocus = std::move(Widget);
		return *this;
	}
	FInputModeUIOnly& SetLockMouseToViewportBehavior(EMouseLockMode LockMode)
	{
		MouseLockMode = LockMode;
		return *this;
	}
};

// How a travel URL is read: absolute (a new server and map) or relative to the current one.
enum class ETravelType : uint8
{
	TRAVEL_Absolute,
	TRAVEL_Partial,
	TRAVEL_Relative
};

// A controller for a human player: its input (keys held, mouse, the input stack of the
// controller's and the pawn's bindings), its HUD, its view and its part of travel.
class APlayerController : public AController
{
	DECLARE_CLASS(APlayerController, AController)

public:
	APlayerController();

	// HUD. On a server, for a remote player, the class is kept in ClientHUDClass for the net layer
	// to send; the HUD is spawned on the player's machine.
	virtual void ClientSetHUD(UClass* HUDClass);
	UClass* ClientHUDClass = nullptr;
	AHUD* GetHUD() const { return MyHUD; }
	template <typename T>
	T* GetHUD() const
	{
		return Cast<T>(MyHUD);
	}

	// Input state.
	bool bShowMouseCursor = false;
	EMouseCursor CurrentMouseCursor = EMouseCursor::Default;
	EMouseCursor DefaultMouseCursor = EMouseCursor::Default;
	bool GetMousePosition(float& LocationX, float& LocationY) const;
	void SetMousePosition(float LocationX, float LocationY);
	// The size of the player's viewport now: a local controller of a game instance that shows a
	// viewport reads that viewport's size at every call (whenever the controller was made, through
	// every resize); any other controller has the size last set here (a window without a viewport,
	// a test), 0 x 0 until one is set, so that nothing projects onto a screen that is not there.
	void GetViewportSize(int32& SizeX, int32& SizeY) const;
	void SetViewportSize(int32 SizeX, int32 SizeY);
	bool IsInputKeyDown(const FKey& Key) const;
	bool WasInputKeyJustPressed(const FKey& Key) const;
	bool WasInputKeyJustReleased(const FKey& Key) const;
	float GetInputKeyTimeDown(const FKey& Key) const;
	// Keeps the mode for the window and gives its widget the keyboard focus.
	void SetInputMode(const FInputModeDataBase& InData);
	EInputMode GetInputMode() const { return InputModeData.Mode; }
	const FInputModeDataBase& GetInputModeData() const { return InputModeData; }
	// Where SetInputMode sends the widget to focus (set by the widget layer).
	static std::function<void(const std::shared_ptr<SWidget>&)>& GetWidgetFocusHandler();
	void SetIgnoreMoveInput(bool bNewMoveInput);
	void ResetIgnoreMoveInput() { IgnoreMoveInput = 0; }
	bool IsMoveInputIgnored() const { return IgnoreMoveInput > 0; }
	void SetIgnoreLookInput(bool bNewLookInput);
	void ResetIgnoreLookInput() { IgnoreLookInput = 0; }
	bool IsLookInputIgnored() const { return IgnoreLookInput > 0; }
	void AddYawInput(float Value);
	void AddPitchInput(float Value);

	// Input route: the controller's own bindings, then the pawn's. True when consumed.
	virtual bool InputKey(const FKey& Key, EInputEvent Event);
	// Mouse movement and other axes: the value a key gives this frame.
	void InputAxis(const FKey& Key, float Delta);
	// Runs the axis bindings; called once per frame.
	void ProcessPlayerInput(float DeltaTime);
	UInputComponent* GetInputComponent() const { return InputComponent; }
	virtual void SetupInputComponent() {}

	// View.
	void SetViewTargetWithBlend(AActor* NewViewTarget, float BlendTime = 0.0f);
	AActor* GetViewTarget() const;
	// Where the player looks from: the active camera component of the view target (on its
	// spring arm, say), else a pawn's eyes along the control rotation, else the target's place.
	virtual void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const;
	// The view's horizontal field of view in degrees (the camera's, else 90); it spans the
	// viewport's longer side.
	float GetViewFieldOfView() const;

	// Screen queries, in viewport pixels from the top left, through the player's view and the
	// viewport size (GetViewportSize). A point behind the view, or any point while the controller
	// has no viewport size, does not project (false). The player's viewport fills the window, so
	// viewport-relative and absolute positions agree.
	bool ProjectWorldLocationToScreen(
		const FVector& WorldLocation, FVector2D& ScreenLocation, bool bPlayerViewportRelative = false) const;
	// The same with Z the depth in front of the view; filled also for a point behind it (Z <= 0).
	bool ProjectWorldLocationToScreenWithDistance(
		const FVector& WorldLocation, FVector& ScreenLocation, bool bPlayerViewportRelative = false) const;
	// The ray under a screen point: its start on the near plane and its unit direction.
	bool DeprojectScreenPositionToWorld(
		float ScreenX, float ScreenY, FVector& WorldLocation, FVector& WorldDirection) const;
	bool DeprojectMousePositionToWorld(FVector& WorldLocation, FVector& WorldDirection) const;
	// A trace along that ray, HitResultTraceDistance long; true on a blocking hit.
	bool GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
		bool bTraceComplex, FHitResult& HitResult) const;
	bool GetHitResultAtScreenPosition(const FVector2D& ScreenPosition, ECollisionChannel TraceChannel,
		const FCollisionQueryParams& CollisionQueryParams, FHitResult& HitResult) const;
	// At the mouse position; false when there is none.
	bool GetHitResultUnderCursor(ECollisionChannel TraceChannel, bool bTraceComplex, FHitResult& HitResult) const;
	float HitResultTraceDistance = 100000.0f;

	// Console and travel; the net layer fills what happens on a network.
	virtual void ConsoleCommand(const std::string& Command);
	virtual void ClientTravel(const std::string& URL, ETravelType TravelType = ETravelType::TRAVEL_Absolute);
	virtual void ClientWasKicked(const std::string& KickReason);
	virtual void ClientReturnToMainMenuWithTextReason(const std::string& ReturnReason);
	// Where the travel hook sends ClientTravel (set by the net layer).
	static std::function<void(APlayerController*, const std::string&, ETravelType)>& GetTravelHandler();
	// Where ClientReturnToMainMenuWithTextReason goes after recording the reason (set by the net
	// layer: it leaves the server and opens the entry world).
	static std::function<void(APlayerController*, const std::string&)>& GetReturnToMainMenuHandler();
	std::string LastTravelURL;
	std::string LastKickReason;

	// The player this controller belongs to (a local player or a connection).
	UPlayer* Player = nullptr;
	bool IsLocalController() const override;
	void SetIsLocalPlayerController(bool bLocal) { bIsLocalPlayerController = bLocal; }

	void PostInitializeComponents() override;
	void Tick(float DeltaSeconds) override;
	void EndPlay(EEndPlayReason::Type Reason) override;

protected:
	AHUD* MyHUD = nullptr;
	UInputComponent* InputComponent = nullptr;

private:
	TWeakObjectPtr<AActor> ViewTarget;
	float MouseX = 0.0f;
	float MouseY = 0.0f;
	bool bHasMousePosition = false;
	int32 ViewportSizeX = 0;
	int32 ViewportSizeY = 0;
	FInputModeDataBase InputModeData;
	int32 IgnoreMoveInput = 0;
	int32 IgnoreLookInput = 0;
	bool bIsLocalPlayerController = true;
	std::map<FKey, double> KeysDown;
	std::set<FKey> JustPressed;
	std::set<FKey> JustReleased;
	std::set<FKey> PendingPressed;
	std::set<FKey> PendingReleased;
	std::map<FKey, float> AxisDeltas;
	FRotator PendingRotationInput;
};
