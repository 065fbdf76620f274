/*
 * Turns raw input into bindings, axis values and view rotation for one player, and looks after its
 * HUD, view target, input mode and travel. InputKey runs key handlers at once and records the key,
 * while InputAxis just collects deltas. On a local controller's tick, ProcessPlayerInput publishes
 * the presses and releases, runs the axis handlers and then applies the look input they gathered.
 * Focus, travel and the return to the menu go through handlers installed from outside.
 */
#include "GameFramework/PlayerController.h"

#include "Core/Console.h"

#include <algorithm>

#include "Core/Log.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/HUD.h"
#include "GameFramework/InputComponent.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/Player.h"
#include "GameFramework/World.h"

namespace
{
// The engine's legacy look scales: a mouse count turns 2.5 degrees.
constexpr float InputYawScale = 2.5f;
// Negative, so a positive Value lowers Pitch: 2 gives -5 degrees.
constexpr float InputPitchScale = -2.5f;
} // namespace

APlayerController::APlayerController()
{
	PrimaryActorTick.bCanEverTick = true;
	bReplicates = true;
	bAlwaysRelevant = false;
	bOnlyRelevantToOwner = true;
}

void APlayerController::PostInitializeComponents()
{
	Super::PostInitializeComponents();
	InputComponent = NewObject<UInputComponent>(this, UInputComponent::StaticClass(), FName("PC_InputComponent0"));
	InputComponent->RegisterComponent();
	// Must follow the creation of InputComponent, where the bindings go.
	SetupInputComponent();
}

void APlayerController::EndPlay(EEndPlayReason::Type Reason)
{
	if (MyHUD && !MyHUD->IsActorBeingDestroyed())
	{
		MyHUD->Destroy();
	}
	MyHUD = nullptr;
	Super::EndPlay(Reason);
}

void APlayerController::ClientSetHUD(UClass* HUDClass)
{
	// A player behind a network connection gets no HUD spawned here; the class is only remembered.
	if (Cast<UNetConnection>(Player))
	{
		ClientHUDClass = HUDClass;
		return;
	}
	if (MyHUD)
	{
		MyHUD->Destroy();
		MyHUD = nullptr;
	}
	UWorld* World = GetWorld();
	if (!World || !HUDClass)
	{
		return;
	}
	FActorSpawnParameters Parameters;
	Parameters.Owner = this;
	MyHUD = Cast<AHUD>(World->SpawnActor(HUDClass, nullptr, nullptr, Parameters));
	if (MyHUD)
	{
		MyHUD->PlayerOwner = this;
	}
}

bool APlayerController::GetMousePosition(float& LocationX, float& LocationY) const
{
	if (!bHasMousePosition)
	{
		return false;
	}
	LocationX = MouseX;
	LocationY = MouseY;
	return true;
}

void APlayerController::SetMousePosition(float LocationX, float LocationY)
{
	MouseX = LocationX;
	MouseY = LocationY;
	bHasMousePosition = true;
}

void APlayerController::GetViewportSize(int32& SizeX, int32& SizeY) const
{
	const UWorld* World = GetWorld();
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	const UGameViewportClient* Viewport = Instance ? Instance->GetGameViewportClient() : nullptr;
	// A local controller asks the real viewport; otherwise the answer is what SetViewportSize last
	// stored.
	if (Viewport && IsLocalController())
	{
		const FVector2D Size = Viewport->GetViewportSizeVector();
		SizeX = int32(Size.X);
		SizeY = int32(Size.Y);
		return;
	}
	SizeX = ViewportSizeX;
	SizeY = ViewportSizeY;
}

void APlayerController::SetViewportSize(int32 SizeX, int32 SizeY)
{
	ViewportSizeX = SizeX;
	ViewportSizeY = SizeY;
}

bool APlayerController::IsInputKeyDown(const FKey& Key) const
{
	return KeysDown.count(Key) > 0;
}

bool APlayerController::WasInputKeyJustPressed(const FKey& Key) const
{
	// PendingPressed is included because InputKey runs handlers before the next tick publishes the
	// press; without it a handler would not see its own key.
	return JustPressed.count(Key) > 0 || PendingPressed.count(Key) > 0;
}

bool APlayerController::WasInputKeyJustReleased(const FKey& Key) const
{
	return JustReleased.count(Key) > 0;
}

float APlayerController::GetInputKeyTimeDown(const FKey& Key) const
{
	const auto Found = KeysDown.find(Key);
	const UWorld* World = GetWorld();
	return Found != KeysDown.end() && World ? float(World->GetRealTimeSeconds() - Found->second) : 0.0f;
}

void APlayerController::SetIgnoreMoveInput(bool bNewMoveInput)
{
	// A counter, so that several callers can ignore input independently: two calls with true need
	// two with false. Surplus false calls stop at 0 and cannot cancel a later true.
	IgnoreMoveInput = std::max(IgnoreMoveInput + (bNewMoveInput ? 1 : -1), 0);
}

void APlayerController::SetIgnoreLookInput(bool bNewLookInput)
{
	IgnoreLookInput = std::max(IgnoreLookInput + (bNewLookInput ? 1 : -1), 0);
}

void APlayerController::AddYawInput(float Value)
{
	if (!IsLookInputIgnored())
	{
		PendingRotationInput.Yaw += Value * InputYawScale;
	}
}

void APlayerController::AddPitchInput(float Value)
{
	if (!IsLookInputIgnored())
	{
		PendingRotationInput.Pitch += Value * InputPitchScale;
	}
}

bool APlayerController::InputKey(const FKey& Key, EInputEvent Event)
{
	const UWorld* World = GetWorld();
	if (Event == IE_Pressed)
	{
		// A repeated press keeps the first time, so GetInputKeyTimeDown measures from the start of
		// the hold.
		if (!KeysDown.count(Key))
		{
			KeysDown[Key] = World ? World->GetRealTimeSeconds() : 0.0;
		}
		PendingPressed.insert(Key);
	}
	else if (Event == IE_Released)
	{
		KeysDown.erase(Key);
		PendingReleased.insert(Key);
	}
	// KeysDown already includes this event: pressing LeftShift arrives with bShift true, and its
	// release with false unless RightShift is held.
	const bool bShift = IsInputKeyDown(EKeys::LeftShift) || IsInputKeyDown(EKeys::RightShift);
	const bool bCtrl = IsInputKeyDown(EKeys::LeftControl) || IsInputKeyDown(EKeys::RightControl);
	const bool bAlt = IsInputKeyDown(EKeys::LeftAlt) || IsInputKeyDown(EKeys::RightAlt);
	// The controller's own bindings first, then the pawn's.
	if (InputComponent && InputComponent->ProcessKey(Key, Event, bShift, bCtrl, bAlt))
	{
		return true;
	}
	// Reached only if the controller's component did not consume the key or block input.
	APawn* Controlled = GetPawn();
	if (Controlled && Controlled->GetInputComponent() &&
		Controlled->GetInputComponent()->ProcessKey(Key, Event, bShift, bCtrl, bAlt))
	{
		return true;
	}
	return false;
}

void APlayerController::InputAxis(const FKey& Key, float Delta)
{
	// Adds up the movements between two ticks: deltas of 3 and 4 are read as 7.
	AxisDeltas[Key] += Delta;
}

void APlayerController::ProcessPlayerInput(float)
{
	// The presses and releases that came since the last tick are this frame's, until the next tick
	// (a key pressed and released between two frames is still seen by the HUD drawn after it).
	JustPressed = std::move(PendingPressed);
	JustReleased = std::move(PendingReleased);
	// A moved-from set is valid but its contents are unspecified, so it must be cleared before it
	// collects again.
	PendingPressed.clear();
	PendingReleased.clear();
	// Sums the mappings of an axis. Axis keys add their delta times the scale, and other keys add
	// their scale while held, so two held keys scaled 1 and -1 cancel to 0.
	const auto AxisValueOf = [this](FName AxisName)
	{
		float Value = 0.0f;
		for (const FInputAxisKeyMapping& Mapping : FInputSettings::Get().GetAxisMappingsByName(AxisName))
		{
			if (Mapping.Key.IsAxis())
			{
				const auto Found = AxisDeltas.find(Mapping.Key);
				Value += Found != AxisDeltas.end() ? Found->second * Mapping.Scale : 0.0f;
			}
			else if (IsInputKeyDown(Mapping.Key))
			{
				Value += Mapping.Scale;
			}
		}
		return Value;
	};
	if (InputComponent)
	{
		InputComponent->ProcessAxes(AxisValueOf);
	}
	// Axes, unlike keys, are not consumed: the pawn gets them whatever the controller bound. The
	// pawn is fetched after the controller's handlers, which may have changed it.
	APawn* Controlled = GetPawn();
	if (Controlled && Controlled->GetInputComponent())
	{
		Controlled->GetInputComponent()->ProcessAxes(AxisValueOf);
	}
	// Applied after the axis handlers, so look input they add takes effect in this same tick.
	if (!PendingRotationInput.IsNearlyZero(0.0))
	{
		FRotator Rotation = GetControlRotation();
		Rotation += PendingRotationInput;
		SetControlRotation(Rotation);
	}
	PendingRotationInput = FRotator::ZeroRotator;
	// Deltas count for one tick; held keys stay in KeysDown and go on contributing.
	AxisDeltas.clear();
}

void APlayerController::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (IsLocalController())
	{
		ProcessPlayerInput(DeltaSeconds);
	}
}

void APlayerController::SetViewTargetWithBlend(AActor* NewViewTarget, float)
{
	ViewTarget = NewViewTarget;
}

AActor* APlayerController::GetViewTarget() const
{
	// Falls back from the set target to the pawn and then to the controller itself, so the result
	// is not null.
	if (AActor* Target = ViewTarget.Get())
	{
		return Target;
	}
	if (APawn* Controlled = GetPawn())
	{
		return Controlled;
	}
	return const_cast<APlayerController*>(this);
}

void APlayerController::ConsoleCommand(const std::string& Command)
{
	if (!IConsoleManager::Get().ProcessUserConsoleInput(Command))
	{
		// The text is passed through RedactCommand before it reaches the log.
		UE_LOG(LogTemp, Warning, "Command not recognized: %s", RedactCommand(Command));
	}
}

void APlayerController::SetInputMode(const FInputModeDataBase& InData)
{
	InputModeData = InData;
	// Calling an empty std::function throws, so the focus request is skipped until a handler is
	// installed. The mode data is stored either way.
	if (InData.WidgetToFocus && GetWidgetFocusHandler())
	{
		GetWidgetFocusHandler()(InData.WidgetToFocus);
	}
}

std::function<void(const std::shared_ptr<SWidget>&)>& APlayerController::GetWidgetFocusHandler()
{
	// One handler shared by all controllers, made on first use. It is returned by reference so
	// that the installer can assign to it; the travel and menu handlers work the same way.
	static std::function<void(const std::shared_ptr<SWidget>&)> Handler;
	return Handler;
}

std::function<void(APlayerController*, const std::string&, ETravelType)>& APlayerController::GetTravelHandler()
{
	static std::function<void(APlayerController*, const std::string&, ETravelType)> Handler;
	return Handler;
}

void APlayerController::ClientTravel(const std::string& URL, ETravelType TravelType)
{
	// Stored before the handler is tried, so the URL can be read even if nobody travels.
	LastTravelURL = URL;
	if (GetTravelHandler())
	{
		GetTravelHandler()(this, URL, TravelType);
		return;
	}
	UE_LOG(LogTemp, Warning, "Travel to %s is not possible without networking", RedactUrlOptions(URL));
}

void APlayerController::ClientWasKicked(const std::string& KickReason)
{
	LastKickReason = KickReason;
}

std::function<void(APlayerController*, const std::string&)>& APlayerController::GetReturnToMainMenuHandler()
{
	static std::function<void(APlayerController*, const std::string&)> Handler;
	return Handler;
}

void APlayerController::ClientReturnToMainMenuWithTextReason(const std::string& ReturnReason)
{
	// Shares its field with ClientWasKicked, so the later of the two reasons stands. It is set
	// first so that the handler can read it.
	LastKickReason = ReturnReason;
	if (GetReturnToMainMenuHandler())
	{
		GetReturnToMainMenuHandler()(this, ReturnReason);
	}
}

bool APlayerController::IsLocalController() const
{
	// The kind of Player decides: a local player is local and a network connection is remote. Only
	// with neither do the flag and the base class, which must agree, settle it.
	if (Cast<ULocalPlayer>(Player))
	{
		return true;
	}
	if (Cast<UNetConnection>(Player))
	{
		return false;
	}
	return bIsLocalPlayerController && AController::IsLocalController();
}
