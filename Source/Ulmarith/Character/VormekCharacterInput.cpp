// The character's input and camera: the bindings of the local player, walking and turning, the
// camera's zoom and modes, the choice of the monster to fight, the approach and click-to-move steps,
// and what a mouse press means in the world once the HUD has passed on it.
#include "Character/VormekCharacter.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekStrictJson.h"
#include "Framework/VormekTribes.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekShortcuts.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekInventory.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItemState.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"

#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/InputComponent.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Json/JsonObject.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Turns keys, axes and mouse presses into local camera and movement changes and into requests to
// the server. A click in the world only records an aim: a selected monster with bAttackRequested,
// or MoveGoal with bMoveActive. ApproachTarget and ClickToMoveStep then walk towards that aim one
// step per call and drop it when the character stands still for too long. Steering by hand cancels
// both, so the player and the automatic walk never push at the same time. The HUD gets a pointer
// press first, and the world sees it only if the HUD declines.
float CameraHeightForDistance(float Distance)
{
	// A third of the arm length: 300 gives 100 and 450 reaches the cap of 150. The floor of 45
	// applies only below 135, shorter than the 150 that SetCameraDistance allows.
	return FMath::Clamp(Distance * 0.33333334f, 45.0f, 150.0f);
}

// Bound shrinks to each accepted distance, so one pass finds the nearest point. A point exactly at
// MaxDistance still counts, and of two equally near points the later one wins. An empty list gives
// -1.
int32 FindNearestPointIndex2D(const FVector2D& Origin, const std::vector<FVector2D>& Points, float MaxDistance)
{
	double Bound = MaxDistance;
	int32 Result = -1;
	for (size_t Index = 0; Index < Points.size(); ++Index)
	{
		const double Distance = (Points[Index] - Origin).Size();
		if (Distance <= Bound)
		{
			Result = int32(Index);
			Bound = Distance;
		}
	}
	return Result;
}

void AVormekCharacter::ServerSetWalking_Implementation(bool bWalk)
{
	// ExecuteShortcutAction has already switched the local copy, so this body only has to bring
	// the authority's copy and speed into line.
	if (!HasAuthority())
	{
		return;
	}
	bWalking = bWalk;
	UpdateMovementSpeed();
}

namespace
{
constexpr float AxisDeadZone = 0.0001f;
// Both walking steps give up when more than two seconds pass without getting over 50 units closer
// than the last mark.
constexpr double StuckSeconds = 2.0;
constexpr double StuckProgress = 50.0;
constexpr double TargetRangeSquared = 3000.0 * 3000.0;

// A unit vector, or zero for a direction too short to have one.
FVector UnitOrZero(const FVector& Direction)
{
	const double Squared = Direction.SizeSquared();
	if (Squared == 1.0)
	{
		return Direction;
	}
	// The limit applies to the squared length, so anything shorter than 0.0001 becomes zero
	// instead of being divided by almost nothing.
	return Squared >= 1.0e-8 ? Direction / std::sqrt(Squared) : FVector::ZeroVector;
}

double HorizontalDistance(const FVector& A, const FVector& B)
{
	return std::sqrt((A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y));
}

AVormekHUD* HudOf(const AController* Controller)
{
	const APlayerController* Player = Cast<APlayerController>(Controller);
	return Player ? Player->GetHUD<AVormekHUD>() : nullptr;
}

// The mouse position of a controller that shows the cursor.
bool GetCursorPoint(const APlayerController* Player, FVector2D& OutPoint)
{
	float X = 0.0f;
	float Y = 0.0f;
	if (!Player || !Player->bShowMouseCursor || !Player->GetMousePosition(X, Y))
	{
		return false;
	}
	OutPoint = FVector2D(X, Y);
	return true;
}
} // namespace

// Picks the actor whose anchor lies closest to the cursor on screen, among those whose padded
// screen rectangle holds the cursor or whose anchor is within 45 pixels. The result indexes Actors
// as passed in; null entries are skipped without shifting it, and -1 means no hit.
int32 FindActorIndexUnderCursor(const APlayerController* Controller, const FVector2D& Cursor,
	const std::vector<AActor*>& Actors, float AnchorHeight)
{
	if (!Controller)
	{
		return -1;
	}
	constexpr double NearSquared = 45.0 * 45.0;
	constexpr double Margin = 14.0;
	double BestScore = std::numeric_limits<double>::max();
	int32 Result = -1;
	for (size_t Index = 0; Index < Actors.size(); ++Index)
	{
		const AActor* Actor = Actors[Index];
		if (!Actor)
		{
			continue;
		}
		const FBox Box = Actor->GetComponentsBoundingBox(true);
		// A quarter of the squared diagonal is the squared half diagonal. A box with a diagonal of
		// 2 units or less is treated as no box, and the actor's location stands in for it.
		const bool bUsableBox = Box.IsValid && Box.GetSize().SizeSquared() * 0.25 > 1.0;
		const FVector Anchor =
			bUsableBox ? Box.GetCenter() : Actor->GetActorLocation() + FVector(0.0, 0.0, AnchorHeight);
		// When the anchor cannot be projected, the actor keeps a score of 2025, as if it were 45
		// pixels away. It can still be hit through its corners but loses to an actor with a closer
		// anchor.
		double Score = NearSquared;
		bool bNear = false;
		FVector2D Screen;
		if (Controller->ProjectWorldLocationToScreen(Anchor, Screen, true))
		{
			Score = (Screen - Cursor).SizeSquared();
			bNear = Score <= NearSquared;
		}
		if (bUsableBox)
		{
			bool bAnyCorner = false;
			double MinX = std::numeric_limits<double>::max();
			double MinY = MinX;
			double MaxX = -MinX;
			double MaxY = -MinX;
			for (int32 Corner = 0; Corner < 8; ++Corner)
			{
				// The three bits of Corner choose between Min and Max on X, Y and Z. Corner 5,
				// binary 101, is Max.X, Min.Y, Max.Z.
				const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
					(Corner & 4) ? Box.Max.Z : Box.Min.Z);
				FVector2D Projected;
				if (Controller->ProjectWorldLocationToScreen(Point, Projected, true))
				{
					bAnyCorner = true;
					MinX = std::min(MinX, Projected.X);
					MinY = std::min(MinY, Projected.Y);
					MaxX = std::max(MaxX, Projected.X);
					MaxY = std::max(MaxY, Projected.Y);
				}
			}
			// The rectangle covers only the corners that could be projected, widened by 14 pixels
			// on each side so that small or distant actors are easier to hit.
			const bool bInRect = bAnyCorner && MinX - Margin < Cursor.X && Cursor.X < MaxX + Margin &&
				MinY - Margin < Cursor.Y && Cursor.Y < MaxY + Margin;
			if (!bInRect && !bNear)
			{
				continue;
			}
		}
		else
		{
			FVector2D Second;
			// Without a box there is no rectangle to test, so a second point 70 units above the
			// location gets the same 45 pixel radius, and the closer of the two points sets the
			// score.
			if (Controller->ProjectWorldLocationToScreen(
					Actor->GetActorLocation() + FVector(0.0, 0.0, 70.0), Second, true) &&
				(Second - Cursor).SizeSquared() <= NearSquared)
			{
				Score = std::min(Score, (Second - Cursor).SizeSquared());
			}
			else if (!bNear)
			{
				continue;
			}
		}
		// The strict comparison keeps the earlier actor on a tie, the reverse of
		// FindNearestPointIndex2D.
		if (Score < BestScore)
		{
			BestScore = Score;
			Result = int32(Index);
		}
	}
	return Result;
}

void AVormekCharacter::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent)
{
	Super::SetupPlayerInputComponent(PlayerInputComponent);
	const bool bStandalone = GetNetMode() == NM_Standalone;
	// During the intro flow of a standalone game nothing below is bound, so the character ignores
	// movement, clicks and shortcuts alike.
	if (!PlayerInputComponent || (bStandalone && IsIntroFlowActive()))
	{
		return;
	}
	PlayerInputComponent->BindAxis(FName("MoveForward"), this, &AVormekCharacter::MoveForward);
	PlayerInputComponent->BindAxis(FName("MoveRight"), this, &AVormekCharacter::MoveRight);
	PlayerInputComponent->BindAxis(FName("Turn"), this, &AVormekCharacter::Turn);
	PlayerInputComponent->BindAxis(FName("LookUp"), this, &AVormekCharacter::LookUp);
	PlayerInputComponent->BindAxis(FName("TurnKeys"), this, &AVormekCharacter::TurnKeys);
	PlayerInputComponent->BindKey(EKeys::SpaceBar, IE_Pressed, static_cast<ACharacter*>(this), &ACharacter::Jump);
	PlayerInputComponent->BindKey(
		EKeys::SpaceBar, IE_Released, static_cast<ACharacter*>(this), &ACharacter::StopJumping);
	// A chord binds only its exact modifiers; a press with Shift, Ctrl or Alt held still clicks (a
	// Shift drag splits a stack where it is dropped).
	for (int32 Modifiers = 0; Modifiers < 8; ++Modifiers)
	{
		// Eight rounds cover every mix of the three modifiers; round 5, for instance, binds Shift
		// and Alt together.
		const bool bShift = (Modifiers & 1) != 0;
		const bool bCtrl = (Modifiers & 2) != 0;
		const bool bAlt = (Modifiers & 4) != 0;
		PlayerInputComponent->BindKey(FInputChord(EKeys::LeftMouseButton, bShift, bCtrl, bAlt), IE_Pressed, this,
			&AVormekCharacter::HandleLeftClick);
		PlayerInputComponent->BindKey(FInputChord(EKeys::RightMouseButton, bShift, bCtrl, bAlt), IE_Pressed, this,
			&AVormekCharacter::HandleRightClick);
	}
	// The bound lambdas may outlive the character, so they hold a weak pointer and test it on each
	// press instead of capturing this.
	TWeakObjectPtr<AVormekCharacter> Weak(this);
	for (const FVormekShortcut& Shortcut : GetShortcutTable())
	{
		// Escape and O would end an offline world's only way out of the options; they are bound
		// only for a connected client.
		if (Shortcut.Action == 35 && bStandalone)
		{
			continue;
		}
		const uint8 Action = Shortcut.Action;
		const int32 Bar = Shortcut.QuickBar;
		PlayerInputComponent->BindKey(FInputChord(Shortcut.Key, Shortcut.bShift, Shortcut.bCtrl, Shortcut.bAlt),
			IE_Pressed,
			[Weak, Action, Bar]
			{
				AVormekCharacter* Character = Weak.Get();
				if (!Character)
				{
					return;
				}
				// QuickBar counts from 1 and 0 means no bar, while SetActiveBar counts from 0. The
				// bar must change before the action runs, because a slot action uses whichever bar
				// is active at that moment.
				if (Bar > 0)
				{
					if (AVormekHUD* Hud = HudOf(Character->GetController()))
					{
						Hud->SetActiveBar(Bar - 1);
					}
				}
				Character->ExecuteShortcutAction(Action);
			});
	}
	// The wheel goes through the numbered actions too: 9 brings the camera 75 units closer and 10
	// moves it 75 away.
	PlayerInputComponent->BindKey(FInputChord(EKeys::MouseScrollUp), IE_Pressed,
		[Weak]
		{
			if (AVormekCharacter* Character = Weak.Get())
			{
				Character->ExecuteShortcutAction(9);
			}
		});
	PlayerInputComponent->BindKey(FInputChord(EKeys::MouseScrollDown), IE_Pressed,
		[Weak]
		{
			if (AVormekCharacter* Character = Weak.Get())
			{
				Character->ExecuteShortcutAction(10);
			}
		});
}

// The cases in the switch work without a HUD, which they use at most for a notice. Every other
// number needs one and is dropped silently when there is none.
void AVormekCharacter::ExecuteShortcutAction(uint8 Action)
{
	APlayerController* Player = Cast<APlayerController>(GetController());
	AVormekHUD* Hud = HudOf(GetController());
	switch (Action)
	{
		case 0:
			CycleTarget();
			return;
		case 1:
			AttackSelectedTarget();
			return;
		case 2:
			RequestPickUp();
			return;
		case 4:
			// The switch takes effect locally at once. The server receives the new value rather
			// than a request to toggle, so both sides end up in the same state even if they
			// differed before.
			bWalking = !bWalking;
			UpdateMovementSpeed();
			ServerSetWalking(bWalking);
			if (Hud)
			{
				Hud->ShowNotice(bWalking ? "Andando" : "Correndo", 1.2f);
			}
			return;
		case 6:
			ToggleCameraFixed();
			return;
		case 7:
			ToggleFirstPerson();
			return;
		case 8:
			ResetCamera();
			return;
		case 9:
			SetCameraDistance(float(CameraDistance - 75.0));
			return;
		case 10:
			SetCameraDistance(float(CameraDistance + 75.0));
			return;
		case 44:
			if (Player)
			{
				Player->ConsoleCommand("shot");
				if (Hud)
				{
					Hud->ShowNotice("Captura salva em Saved/Screenshots", 2.0f);
				}
			}
			return;
		default:
			break;
	}
	if (!Hud)
	{
		return;
	}
	// Ten actions map onto slots 0 to 9 of the active bar, so action 20 uses slot 2.
	if (Action >= 18 && Action <= 27)
	{
		Hud->UseActiveBarSlot(Action - 18);
		return;
	}
	Hud->HandleShortcutAction(Action);
}

void AVormekCharacter::MoveForward(float Value)
{
	AController* Owner = GetController();
	// A resting axis must leave here, before the cancelling below, or it would end an attack or a
	// walk that the player never interrupted.
	if (!Owner || std::abs(Value) <= AxisDeadZone)
	{
		return;
	}
	// Both automatic walks end before the input is added; otherwise ApproachTarget or
	// ClickToMoveStep would keep pulling towards their own goal.
	StopAutoAttack();
	CancelClickToMove();
	AddMovementInput(UnitOrZero(Owner->GetControlRotation().RotateVector(FVector::ForwardVector)), Value);
}

void AVormekCharacter::MoveRight(float Value)
{
	AController* Owner = GetController();
	if (!Owner || std::abs(Value) <= AxisDeadZone)
	{
		return;
	}
	StopAutoAttack();
	CancelClickToMove();
	AddMovementInput(UnitOrZero(Owner->GetControlRotation().RotateVector(FVector::RightVector)), Value);
}

// Turns at 120 degrees per second whatever the frame rate: a full axis held for half a second
// gives 60 degrees. It does not ask CanTurnCamera, so the keys also turn while the cursor is
// shown, and it leaves an attack or a walk running.
void AVormekCharacter::TurnKeys(float Value)
{
	AController* Owner = GetController();
	const UWorld* World = GetWorld();
	if (!Owner || std::abs(Value) <= AxisDeadZone || !World)
	{
		return;
	}
	FRotator Rotation = Owner->GetControlRotation();
	Rotation.Yaw += Value * 120.0 * World->GetDeltaSeconds();
	Owner->SetControlRotation(Rotation);
}

void AVormekCharacter::Turn(float Value)
{
	if (CanTurnCamera())
	{
		// The cast needs no null check because CanTurnCamera returns true only for a player
		// controller.
		Cast<APlayerController>(GetController())->AddYawInput(Value);
	}
}

void AVormekCharacter::LookUp(float Value)
{
	APlayerController* Player = Cast<APlayerController>(GetController());
	if (!Player || std::abs(Value) <= AxisDeadZone || !CanTurnCamera())
	{
		return;
	}
	Player->AddPitchInput(Value);
	FRotator Rotation = Player->GetControlRotation();
	// Rotators may hold the same pitch as 350 or -10, so it is brought into the range above -180
	// up to 180 before clamping. A pitch of 290 becomes -70 and is held at -65; unclamped, 350
	// would look far above the upper limit of 10.
	double Pitch = std::fmod(Rotation.Pitch, 360.0);
	if (Pitch < 0.0)
	{
		Pitch += 360.0;
	}
	if (Pitch > 180.0)
	{
		Pitch -= 360.0;
	}
	const double Clamped = std::clamp(Pitch, -65.0, 10.0);
	// The rotation is written back only when the limit changed it, so an angle within range keeps
	// its own form.
	if (std::abs(Clamped - Pitch) > 1.0e-8)
	{
		Rotation.Pitch = Clamped;
		Player->SetControlRotation(Rotation);
	}
}

// Mouse turning stops while a window, an item or a skill is being dragged. With the cursor hidden
// it is otherwise free; with the cursor shown it needs the right button held from a press that the
// HUD did not take.
bool AVormekCharacter::CanTurnCamera() const
{
	const APlayerController* Player = Cast<APlayerController>(GetController());
	if (!Player)
	{
		return false;
	}
	if (const AVormekHUD* Hud = Player->GetHUD<AVormekHUD>())
	{
		if (Hud->DraggedMainWindow.has_value() || Hud->NpcWindows.bDragging || Hud->bItemDragging ||
			Hud->bSkillDragging)
		{
			return false;
		}
	}
	const bool bRightHeld = Player->IsInputKeyDown(EKeys::RightMouseButton);
	// Although the method is const, it also ends the block that HandleRightClick set, once the
	// button is up. Until then a press that began on the HUD cannot turn the camera, even after
	// the pointer leaves the window.
	if (bRightClickOnHud && !bRightHeld)
	{
		bRightClickOnHud = false;
	}
	if (!Player->bShowMouseCursor)
	{
		return true;
	}
	return bRightHeld && !bRightClickOnHud;
}

void AVormekCharacter::SetCameraDistance(float Distance)
{
	// In first person the request is ignored, which leaves CameraDistance holding the value that
	// ToggleFirstPerson restores on the way back.
	if (bFirstPerson)
	{
		return;
	}
	const float Clamped = std::clamp(Distance, 150.0f, 1200.0f);
	CameraDistance = Clamped;
	if (CameraBoom)
	{
		CameraBoom->TargetArmLength = Clamped;
		CameraBoom->SocketOffset = FVector(0.0, 0.0, CameraHeightForDistance(Clamped));
	}
}

void AVormekCharacter::ZoomCamera(float WheelDelta)
{
	if (std::abs(WheelDelta) > 1.0e-8f)
	{
		SetCameraDistance(float(CameraDistance - WheelDelta * 75.0));
	}
}

// Switches the boom between zero length at a height of 70 and the remembered third-person
// distance. CameraDistance itself is not touched here.
void AVormekCharacter::ToggleFirstPerson()
{
	bFirstPerson = !bFirstPerson;
	if (CameraBoom)
	{
		CameraBoom->TargetArmLength = bFirstPerson ? 0.0f : float(CameraDistance);
		CameraBoom->SocketOffset =
			FVector(0.0, 0.0, bFirstPerson ? 70.0 : CameraHeightForDistance(float(CameraDistance)));
	}
	if (GetMesh())
	{
		// Hides the body from its own player only; everyone else still sees it.
		GetMesh()->SetOwnerNoSee(bFirstPerson);
	}
}

void AVormekCharacter::ToggleCameraFixed()
{
	bCameraFixed = !bCameraFixed;
	if (CameraBoom)
	{
		// Only the boom lets go of the control rotation. MoveForward and MoveRight still steer by
		// it, so turning changes the walking direction while the view stays fixed.
		CameraBoom->bUsePawnControlRotation = !bCameraFixed;
	}
	if (AVormekHUD* Hud = HudOf(GetController()))
	{
		Hud->ShowNotice(bCameraFixed ? "Camera fixa" : "Camera livre", 1.2f);
	}
}

void AVormekCharacter::ResetCamera()
{
	// Leaving through the toggle also makes the mesh visible to its owner again; clearing the flag
	// alone would not.
	if (bFirstPerson)
	{
		ToggleFirstPerson();
	}
	bCameraFixed = false;
	CameraDistance = 450.0;
	if (CameraBoom)
	{
		CameraBoom->bUsePawnControlRotation = true;
		CameraBoom->TargetArmLength = 450.0f;
		// Matches what CameraHeightForDistance gives for 450. A new default distance must change
		// all three values together.
		CameraBoom->SocketOffset = FVector(0.0, 0.0, 150.0);
	}
	if (AController* Owner = GetController())
	{
		// Puts the view behind the character, looking 15 degrees down, which is inside the pitch
		// limits of LookUp.
		Owner->SetControlRotation(FRotator(-15.0, GetActorRotation().Yaw, 0.0));
	}
}

void AVormekCharacter::CycleTarget()
{
	const UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const FVector Location = GetActorLocation();
	const FVector Eye = Location + FVector(0.0, 0.0, BaseEyeHeight);
	std::vector<AVormekMonster*> Candidates;
	std::vector<FVector> Positions;
	for (TActorIterator<AVormekMonster> It(World); It; ++It)
	{
		AVormekMonster* Monster = *It;
		const FVector Place = Monster->GetActorLocation();
		const double Dx = Place.X - Location.X;
		const double Dy = Place.Y - Location.Y;
		// Range is measured on the ground plane, so height does not count. The sight test comes
		// last and therefore runs only for living monsters within 3000 units.
		if (Monster->Vitals.Health < 1 || Dx * Dx + Dy * Dy > TargetRangeSquared ||
			VormekCharacter::IsTargetSightBlocked(this, Eye, Place + FVector(0.0, 0.0, 100.0)))
		{
			continue;
		}
		// Both lists grow together, since the index chosen from Positions is used on Candidates.
		Candidates.push_back(Monster);
		Positions.push_back(Place);
	}
	const auto Found = std::find(Candidates.begin(), Candidates.end(), SelectedTarget.Get());
	// The current index is -1 when nothing is selected, and also when the selected monster has
	// died, gone out of range or out of sight.
	const int32 Current = Found == Candidates.end() ? -1 : int32(Found - Candidates.begin());
	const int32 Next = SelectNextTargetIndex(Location, Positions, Current);
	// Moving to another monster ends the attack on the old one; if the same one comes up again,
	// the attack goes on.
	if (Next != Current)
	{
		StopAutoAttack();
	}
	// A negative index clears the selection, so pressing the key with no candidate around leaves
	// no target.
	SelectedTarget = Next >= 0 ? Candidates[size_t(Next)] : nullptr;
	if (SelectedTarget.IsValid() && Vitals.Health > 0)
	{
		if (!bWeaponDrawn)
		{
			bWeaponDrawn = true;
			RefreshEquipmentVisuals();
		}
		// Sent even when the weapon is already drawn locally, which lets the server catch up if
		// its state differs.
		ServerSetWeaponDrawn(true);
	}
}

// One press is enough to pick and attack: without a living target it cycles first and goes on with
// whatever that found. The weapon is drawn even if no monster turns up.
void AVormekCharacter::AttackSelectedTarget()
{
	if (Vitals.Health < 1)
	{
		return;
	}
	const AVormekMonster* Target = SelectedTarget.Get();
	if (!Target || Target->Vitals.Health < 1)
	{
		CycleTarget();
	}
	if (!bWeaponDrawn)
	{
		bWeaponDrawn = true;
		RefreshEquipmentVisuals();
	}
	ServerSetWeaponDrawn(true);
	// Read again because CycleTarget may have changed the selection, which leaves Target above out
	// of date.
	if (AVormekMonster* Selected = SelectedTarget.Get())
	{
		CancelClickToMove();
		bAttackRequested = true;
		ServerSetAttackTarget(Selected);
	}
}

void AVormekCharacter::StopAutoAttack()
{
	PendingSkillId = 0;
	PendingSkillTarget = nullptr;
	// The server hears of it only when an attack is on or requested, so steering with nothing to
	// stop sends no request.
	if (bAttackRequested || AttackTarget.Get())
	{
		bAttackRequested = false;
		ServerSetAttackTarget(nullptr);
	}
}

void AVormekCharacter::CancelClickToMove()
{
	bMoveActive = false;
	bMoveToItem = false;
	// Zero means no progress mark yet, so the next walk starts its own count instead of inheriting
	// an old time.
	MoveProgressAt = 0.0;
}

// Walks towards the target of the waiting skill first, then the current attack target, then the
// selection, as long as an attack was requested but AttackTarget is still empty. In reach it turns
// to face the target and casts the waiting skill.
void AVormekCharacter::ApproachTarget()
{
	AVormekMonster* Target = nullptr;
	const bool bSkillMode = PendingSkillId != 0 && PendingSkillTarget.Get();
	if (bSkillMode)
	{
		Target = PendingSkillTarget.Get();
	}
	else if (AttackTarget.Get())
	{
		Target = AttackTarget.Get();
	}
	else if (bAttackRequested)
	{
		Target = SelectedTarget.Get();
	}
	// The death of either side, or a lost target, drops the skill and the attack request, so the
	// walk does not resume later on its own.
	if (!Target || Target->Vitals.Health < 1 || Vitals.Health < 1)
	{
		PendingSkillId = 0;
		PendingSkillTarget = nullptr;
		ApproachProgressAt = 0.0;
		bAttackRequested = false;
		return;
	}
	const FVector Offset = Target->GetActorLocation() - GetActorLocation();
	const double Distance = HorizontalDistance(Target->GetActorLocation(), GetActorLocation());
	// Stops a little inside the real range, but never tries to get closer than 200 units. A skill
	// range of 600 is cast from 540, while an attack reach of 200 would give 170 and is raised to
	// 200.
	const double Reach = std::max(bSkillMode ? PendingSkillRange * 0.9 : GetAttackReachCm() * 0.85, 200.0);
	if (Distance <= Reach)
	{
		ApproachProgressAt = 0.0;
		// Standing on the same spot gives no direction, so the character keeps its present facing.
		if (std::abs(Offset.X) > 0.0001 || std::abs(Offset.Y) > 0.0001)
		{
			SetActorRotation(FRotator(0.0, FMath::RadiansToDegrees(std::atan2(Offset.Y, Offset.X)), 0.0));
		}
		if (bSkillMode)
		{
			// The waiting skill is cleared before the request goes out, so the next step cannot
			// cast it a second time.
			const int32 SkillId = PendingSkillId;
			PendingSkillId = 0;
			PendingSkillTarget = nullptr;
			ServerCastSkill(SkillId, Target);
		}
		return;
	}
	const UWorld* World = GetWorld();
	const double Now = World ? World->GetTimeSeconds() : 0.0;
	// The mark moves only after a gain of more than 50 units. Starting at 1000, reaching 960 does
	// not restart the two seconds, but 949 does, so jittering against a wall still counts as
	// stuck.
	if (ApproachProgressAt == 0.0 || Distance < ApproachBestDistance - StuckProgress)
	{
		ApproachBestDistance = Distance;
		ApproachProgressAt = Now;
	}
	else if (Now - ApproachProgressAt > StuckSeconds)
	{
		StopAutoAttack();
		ApproachProgressAt = 0.0;
		if (AVormekHUD* Hud = HudOf(GetController()))
		{
			Hud->ShowNotice("Caminho bloqueado", 2.0f);
		}
		return;
	}
	AddMovementInput(UnitOrZero(Offset), 1.0f);
}

void AVormekCharacter::ClickToMoveStep()
{
	if (!bMoveActive)
	{
		return;
	}
	if (Vitals.Health <= 0)
	{
		CancelClickToMove();
		return;
	}
	const FVector Location = GetActorLocation();
	const double Distance = HorizontalDistance(MoveGoal, Location);
	// An item counts as reached at 150 units, well inside the horizontal pick-up reach of 300; a
	// point on the ground needs 60.
	if (Distance <= (bMoveToItem ? 150.0 : 60.0))
	{
		// Saved first because CancelClickToMove resets bMoveToItem.
		const bool bItem = bMoveToItem;
		CancelClickToMove();
		if (bItem)
		{
			RequestPickUp();
		}
		return;
	}
	const UWorld* World = GetWorld();
	const double Now = World ? World->GetTimeSeconds() : 0.0;
	if (MoveProgressAt == 0.0 || Distance < MoveBestDistance - StuckProgress)
	{
		MoveBestDistance = Distance;
		MoveProgressAt = Now;
	}
	else if (Now - MoveProgressAt > StuckSeconds)
	{
		CancelClickToMove();
		// Calling the implementation directly shows the message on this machine without a remote
		// call.
		ClientShowMessage_Implementation("Caminho bloqueado");
		return;
	}
	AddMovementInput(UnitOrZero(FVector(MoveGoal.X - Location.X, MoveGoal.Y - Location.Y, 0.0)), 1.0f);
}

// Tries the possible meanings of a press in a fixed order, and the first match ends the search:
// HUD, NPC, monster, player, dropped item, ground. With the cursor hidden there is no point to
// test, so the press attacks the selected target.
void AVormekCharacter::HandleLeftClick()
{
	APlayerController* Player = Cast<APlayerController>(GetController());
	FVector2D Pointer;
	if (!GetCursorPoint(Player, Pointer))
	{
		if (Vitals.Health > 0)
		{
			AttackSelectedTarget();
		}
		return;
	}
	AVormekHUD* Hud = Player->GetHUD<AVormekHUD>();
	if (Hud && Hud->HandlePointerPress(Pointer))
	{
		// The press may have asked to quit; the request is taken from the HUD right here, by the
		// same press that made it.
		if (Hud->ConsumeQuitRequest())
		{
			Player->ConsoleCommand("disconnect");
		}
		return;
	}
	// Checked only after the HUD, so a dead character can still use its windows but cannot act in
	// the world.
	if (Vitals.Health <= 0)
	{
		return;
	}
	if (Hud && Hud->OpenNpcDialogAt(Pointer))
	{
		CancelClickToMove();
		return;
	}
	const UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	std::vector<AActor*> Monsters;
	for (TActorIterator<AVormekMonster> It(World); It; ++It)
	{
		if ((*It)->Vitals.Health > 0)
		{
			Monsters.push_back(*It);
		}
	}
	const int32 MonsterIndex = FindActorIndexUnderCursor(Player, Pointer, Monsters, 35.0f);
	if (MonsterIndex >= 0)
	{
		// The list was filled from the monster iterator alone, which makes the static cast valid.
		AVormekMonster* Monster = static_cast<AVormekMonster*>(Monsters[size_t(MonsterIndex)]);
		CancelClickToMove();
		// Clicking the monster already selected keeps the attack and any waiting skill; clicking
		// another one drops both first.
		if (SelectedTarget.Get() != Monster)
		{
			StopAutoAttack();
		}
		SelectedTarget = Monster;
		AttackSelectedTarget();
		return;
	}
	std::vector<AVormekCharacter*> Players;
	std::vector<FVector2D> PlayerPoints;
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		AVormekCharacter* Other = *It;
		FVector2D Screen;
		// Leaves out the character itself, hidden ones, those whose restore has begun but is not
		// ready, and those that cannot be projected to the screen.
		if (Other == this || (Other->bRestoreStarted && !Other->bStateReady) || Other->IsHidden() ||
			!Player->ProjectWorldLocationToScreen(Other->GetActorLocation() + FVector(0.0, 0.0, 75.0), Screen))
		{
			continue;
		}
		Players.push_back(Other);
		PlayerPoints.push_back(Screen);
	}
	const int32 PlayerIndex = FindNearestPointIndex2D(Pointer, PlayerPoints, 45.0f);
	if (PlayerIndex >= 0)
	{
		AVormekCharacter* Other = Players[size_t(PlayerIndex)];
		CancelClickToMove();
		StopAutoAttack();
		SelectedPlayer = Other;
		if (Hud)
		{
			if (Other->bPersonalShopOpen)
			{
				Hud->ViewPersonalShop(Other);
			}
			else
			{
				Hud->ShowNotice(Printf("Jogador selecionado: %s", Other->GetDisplayName()), 2.0f);
			}
		}
		return;
	}
	std::vector<AVormekDroppedItem*> Items;
	std::vector<FVector2D> ItemPoints;
	for (TActorIterator<AVormekDroppedItem> It(World); It; ++It)
	{
		FVector2D Screen;
		if (Player->ProjectWorldLocationToScreen((*It)->GetActorLocation(), Screen))
		{
			Items.push_back(*It);
			ItemPoints.push_back(Screen);
		}
	}
	const int32 ItemIndex = FindNearestPointIndex2D(Pointer, ItemPoints, 31.5f);
	// From here the press means walking, so the attack ends even if neither an item nor the ground
	// is hit.
	StopAutoAttack();
	if (ItemIndex >= 0)
	{
		// The place is taken once, at the click; the walk does not follow the item if it moves or
		// disappears.
		MoveGoal = Items[size_t(ItemIndex)]->GetActorLocation();
		bMoveActive = true;
		bMoveToItem = true;
		// Clearing the mark makes the stuck test measure from the new goal rather than from the
		// previous one.
		MoveProgressAt = 0.0;
		return;
	}
	FHitResult Hit;
	if (Player->GetHitResultAtScreenPosition(Pointer, ECC_Visibility, false, Hit) && Hit.bBlockingHit)
	{
		MoveGoal = Hit.ImpactPoint;
		bMoveActive = true;
		bMoveToItem = false;
		MoveProgressAt = 0.0;
	}
}

void AVormekCharacter::HandleRightClick()
{
	APlayerController* Player = Cast<APlayerController>(GetController());
	AVormekHUD* Hud = Player ? Player->GetHUD<AVormekHUD>() : nullptr;
	FVector2D Pointer;
	if (!Hud || !GetCursorPoint(Player, Pointer))
	{
		return;
	}
	// The starting values -1 and 16 stand for no bag slot and no worn slot; a value the HUD leaves
	// unchanged triggers no request.
	int32 BagSlot = -1;
	uint8 EquipSlot = 16;
	// CanTurnCamera reads this flag, so a press taken by the HUD does not also swing the view.
	bRightClickOnHud = Hud->HandleRightClick(Pointer, BagSlot, EquipSlot);
	if (BagSlot != -1)
	{
		ServerUseBagItem(BagSlot);
	}
	else if (EquipSlot != 16)
	{
		ServerUnequip(EquipSlot);
	}
}
