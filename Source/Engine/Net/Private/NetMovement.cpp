// Networked character movement. The owning client moves its character at once with the movement
// component's own step and sends each move; the server runs the same step with the same input and
// time, and corrects the client when the two ends differ by more than the tolerance. The client
// then takes the server's state and replays the moves the server has not answered yet.
#include "Net/NetDriver.h"

#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "NetReplicationLayout.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t MaxPendingMoves = 512;
constexpr int32 MaxMovePiecesPerFrame = 8;
constexpr double InputScale = 1000.0;

// Both sides step with exactly the values that travel.
FVector QuantizeInput(const FVector& Input)
{
	const FVector Clamped = Input.GetClampedToMaxSize(1.0);
	return FVector(std::round(Clamped.X * InputScale) / InputScale, std::round(Clamped.Y * InputScale) / InputScale,
		std::round(Clamped.Z * InputScale) / InputScale);
}

FRotator QuantizeRotation(const FRotator& Rotation)
{
	return FRotator(double(float(Rotation.Pitch)), double(float(Rotation.Yaw)), double(float(Rotation.Roll)));
}

// The part of the pawn's tick that turns it with its controller.
void FaceRotation(ACharacter* Character, const FRotator& Rotation)
{
	FRotator Actor = Character->GetActorRotation();
	if (Character->bUseControllerRotationYaw)
	{
		Actor.Yaw = Rotation.Yaw;
	}
	if (Character->bUseControllerRotationPitch)
	{
		Actor.Pitch = Rotation.Pitch;
	}
	if (Character->bUseControllerRotationRoll)
	{
		Actor.Roll = Rotation.Roll;
	}
	Character->SetActorRotation(Actor);
}

void StepMove(ACharacter* Character, UCharacterMovementComponent* Movement, const FVector& Input,
	const FRotator& Rotation, float DeltaSeconds)
{
	FaceRotation(Character, Rotation);
	Character->ConsumeMovementInputVector();
	if (!Input.IsZero())
	{
		Character->AddMovementInput(Input, 1.0f, true);
	}
	if (DeltaSeconds > 0.0f)
	{
		Movement->PerformMovement(DeltaSeconds);
	}
}

FNetMoveState CaptureMoveState(ACharacter* Character, UCharacterMovementComponent* Movement)
{
	return FNetMoveState{Character->GetActorLocation(), Movement->Velocity, Character->GetActorRotation(),
		Movement->MovementMode, Movement->CurrentFloor};
}

void RestoreMoveState(const FNetMoveState& State, ACharacter* Character, UCharacterMovementComponent* Movement)
{
	Character->SetActorLocation(State.Location, false, nullptr, ETeleportType::TeleportPhysics);
	Character->SetActorRotation(State.Rotation);
	Movement->Velocity = State.Velocity;
	Movement->MovementMode = State.Mode;
	Movement->CurrentFloor = State.Floor;
}

bool IsUnchangedSince(const FNetMoveState& State, ACharacter* Character, UCharacterMovementComponent* Movement)
{
	return Character->GetActorLocation() == State.Location && Movement->Velocity == State.Velocity &&
		Character->GetActorRotation() == State.Rotation && Movement->MovementMode == State.Mode;
}

bool IsFinite(const FVector& Value)
{
	return std::isfinite(Value.X) && std::isfinite(Value.Y) && std::isfinite(Value.Z);
}
} // namespace

void UGameNetDriver::ClientSendMove(float DeltaSeconds)
{
	UGameNetConnection* Connection = ServerConnection;
	APlayerController* Player = World->GetFirstPlayerController();
	if (!Connection || !Player || !Cast<ULocalPlayer>(Player->Player))
	{
		return;
	}
	ACharacter* Character = Cast<ACharacter>(Player->GetPawn());
	UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
	if (!Movement || Character->GetLocalRole() != ROLE_AutonomousProxy)
	{
		return;
	}
	const uint32 PawnId = GetNetIdForObject(Character);
	if (PawnId == 0 || !(DeltaSeconds > 0.0f) || !std::isfinite(DeltaSeconds) || !(Settings.MaxMoveDeltaSeconds > 0.0f))
	{
		return;
	}
	// A frame longer than one move goes out as several equal ones, so that a slow client walks the
	// whole of its frame's time as the server will; what lies beyond MaxMovePiecesPerFrame moves
	// (a frame far longer than any the engine steps by) is not walked.
	const int32 Pieces = int32(std::clamp(
		std::ceil(double(DeltaSeconds) / double(Settings.MaxMoveDeltaSeconds)), 1.0, double(MaxMovePiecesPerFrame)));
	const float Step = std::min(DeltaSeconds / float(Pieces), Settings.MaxMoveDeltaSeconds);
	UGameNetConnection::FHeldMove& Held = Connection->HeldMove;
	// A move of a pawn the player no longer has goes nowhere.
	if (Held.bHeld && Held.PawnId != PawnId)
	{
		Held.bHeld = false;
	}
	auto SendHeld = [&]
	{
		const uint32 Sequence = Connection->NextMoveSequence++;
		FNetWriter Move;
		Move.WriteUInt8(NetMessage::ServerMove);
		Move.WriteVarUInt(Held.PawnId);
		Move.WriteVarUInt(Sequence);
		Move.WriteFloat(Held.DeltaSeconds);
		NetReplication::WriteLocation(Move, Held.Input, InputScale);
		Move.WriteFloat(float(Held.Rotation.Pitch));
		Move.WriteFloat(float(Held.Rotation.Yaw));
		Move.WriteFloat(float(Held.Rotation.Roll));
		NetReplication::WriteLocation(Move, Held.End.Location, 100.0);
		Move.WriteVarUInt(Connection->AppliedCorrectionId);
		Connection->QueueMessage(Move.GetBytes());
		Connection->LastSentRotation = Held.Rotation;
		Connection->PendingMoves.push_back(UGameNetConnection::FPendingMove{
			Sequence, Held.DeltaSeconds, Held.Input, Held.Rotation, Held.End.Location});
		if (Connection->PendingMoves.size() > MaxPendingMoves)
		{
			Connection->PendingMoves.erase(Connection->PendingMoves.begin());
		}
		Held.bHeld = false;
	};
	const FVector Input = QuantizeInput(Character->GetPendingMovementInputVector());
	const FRotator Rotation = QuantizeRotation(Player->GetControlRotation());
	for (int32 Piece = 0; Piece < Pieces; ++Piece)
	{
		// Only walking with the same input merges, and only while nothing but the held move itself
		// has moved the character since (a jump, a correction or a teleport ends the held move).
		if (Held.bHeld && Held.Input == Input && Held.Rotation == Rotation &&
			Held.DeltaSeconds + Step <= Settings.MaxMoveDeltaSeconds && Held.Start.Mode == MOVE_Walking &&
			Held.End.Mode == MOVE_Walking && IsUnchangedSince(Held.End, Character, Movement))
		{
			RestoreMoveState(Held.Start, Character, Movement);
			Held.DeltaSeconds += Step;
			StepMove(Character, Movement, Input, Rotation, Held.DeltaSeconds);
			Held.End = CaptureMoveState(Character, Movement);
		}
		else
		{
			if (Held.bHeld)
			{
				SendHeld();
			}
			const FNetMoveState Start = CaptureMoveState(Character, Movement);
			StepMove(Character, Movement, Input, Rotation, Step);
			const FNetMoveState End = CaptureMoveState(Character, Movement);
			// Standing still on the ground says nothing new.
			if (Input.IsZero() && Start.Velocity.IsZero() && End.Velocity.IsZero() && End.Location == Start.Location &&
				Rotation == Connection->LastSentRotation && Movement->IsMovingOnGround())
			{
				continue;
			}
			Held = UGameNetConnection::FHeldMove{true, PawnId, Step, Input, Rotation, Start, End};
		}
		// Float sums of frame times land a hair under the interval they add up to.
		if (Held.DeltaSeconds >= Settings.ClientMoveSendIntervalSeconds - 1e-5f)
		{
			SendHeld();
		}
	}
}

void UGameNetDriver::ClientReceiveMoveAck(uint32 Sequence)
{
	if (!ServerConnection)
	{
		return;
	}
	std::vector<UGameNetConnection::FPendingMove>& Moves = ServerConnection->PendingMoves;
	Moves.erase(std::remove_if(Moves.begin(), Moves.end(),
					[Sequence](const UGameNetConnection::FPendingMove& Move) { return Move.Sequence <= Sequence; }),
		Moves.end());
}

void UGameNetDriver::ClientReceiveCorrection(FNetReader& Reader, std::string& OutError)
{
	const uint64 Id = Reader.ReadVarUInt();
	const uint64 Sequence = Reader.ReadVarUInt();
	const FVector Location = Reader.ReadVector();
	const FVector Velocity = Reader.ReadVector();
	const uint8 Mode = Reader.ReadUInt8();
	if (Reader.IsError())
	{
		return;
	}
	if (Id > 0xFFFFFFFFull || Sequence > 0xFFFFFFFFull || !IsFinite(Location) || !IsFinite(Velocity))
	{
		OutError = "malformed move correction";
		return;
	}
	UGameNetConnection* Connection = ServerConnection;
	Connection->AppliedCorrectionId = std::max(Connection->AppliedCorrectionId, uint32(Id));
	++CorrectionsReceived;
	ClientReceiveMoveAck(uint32(Sequence));
	APlayerController* Player = World->GetFirstPlayerController();
	ACharacter* Character = Player ? Cast<ACharacter>(Player->GetPawn()) : nullptr;
	UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
	if (!Movement || Character->GetLocalRole() != ROLE_AutonomousProxy)
	{
		return;
	}
	const FVector Pending = Character->ConsumeMovementInputVector();
	Character->SetActorLocation(Location, false, nullptr, ETeleportType::TeleportPhysics);
	Movement->Velocity = Velocity;
	if (Mode <= uint8(MOVE_Custom))
	{
		Movement->MovementMode = EMovementMode(Mode);
	}
	for (UGameNetConnection::FPendingMove& Move : Connection->PendingMoves)
	{
		StepMove(Character, Movement, Move.Input, Move.Rotation, Move.DeltaSeconds);
		Move.Location = Character->GetActorLocation();
	}
	// The move not sent yet starts where the replay ends.
	UGameNetConnection::FHeldMove& Held = Connection->HeldMove;
	if (Held.bHeld)
	{
		Held.Start = CaptureMoveState(Character, Movement);
		StepMove(Character, Movement, Held.Input, Held.Rotation, Held.DeltaSeconds);
		Held.End = CaptureMoveState(Character, Movement);
	}
	FaceRotation(Character, QuantizeRotation(Player->GetControlRotation()));
	if (!Pending.IsZero())
	{
		Character->AddMovementInput(Pending, 1.0f, true);
	}
}

void UGameNetDriver::SendMoveCorrection(UGameNetConnection* Connection, ACharacter* Character, uint32 Sequence)
{
	const uint32 Id = ++Connection->CorrectionId;
	const UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
	Connection->FlushPendingBatch();
	FNetWriter Correction;
	Correction.WriteUInt8(NetMessage::MoveCorrection);
	Correction.WriteVarUInt(Id);
	Correction.WriteVarUInt(Sequence);
	Correction.WriteVector(Character->GetActorLocation());
	Correction.WriteVector(Movement ? Movement->Velocity : FVector::ZeroVector);
	Correction.WriteUInt8(Movement ? uint8(Movement->MovementMode) : uint8(MOVE_Walking));
	Connection->QueueMessage(Correction.GetBytes());
}

void UGameNetDriver::ServerReceiveMove(UGameNetConnection* Connection, FNetReader& Reader, std::string& OutError)
{
	const uint64 PawnId = Reader.ReadVarUInt();
	const uint64 Sequence = Reader.ReadVarUInt();
	const float Delta = Reader.ReadFloat();
	const FVector RawInput = NetReplication::ReadLocation(Reader, InputScale);
	const float Pitch = Reader.ReadFloat();
	const float Yaw = Reader.ReadFloat();
	const float Roll = Reader.ReadFloat();
	const FVector ClientLocation = NetReplication::ReadLocation(Reader, 100.0);
	const uint64 AppliedCorrection = Reader.ReadVarUInt();
	if (Reader.IsError())
	{
		return;
	}
	if (!std::isfinite(Delta) || Delta < 0.0f || !std::isfinite(Pitch) || !std::isfinite(Yaw) || !std::isfinite(Roll) ||
		Sequence > 0xFFFFFFFFull)
	{
		OutError = "malformed move";
		return;
	}
	APlayerController* Player = Connection->Controller.Get();
	ACharacter* Character = Player ? Cast<ACharacter>(Player->GetPawn()) : nullptr;
	UCharacterMovementComponent* Movement = Character ? Character->GetCharacterMovement() : nullptr;
	// A move for a pawn the player no longer has, or one that arrives twice, changes nothing.
	if (!Movement || GetNetIdForObject(Character) != PawnId || uint32(Sequence) <= Connection->AckMoveSequence)
	{
		return;
	}
	// The client's clock may not run ahead of the server's.
	const float Step = float(
		std::min({double(Delta), double(Settings.MaxMoveDeltaSeconds), std::max(Connection->MoveTimeBudget, 0.0)}));
	Connection->MoveTimeBudget -= Step;
	const FVector Input = RawInput.GetClampedToMaxSize(1.0);
	const FRotator Rotation(Pitch, Yaw, Roll);
	Player->SetControlRotation(Rotation);
	StepMove(Character, Movement, Input, Rotation, Step);
	Connection->AckMoveSequence = uint32(Sequence);
	Connection->AuthoritativePawn = Character;
	Connection->AuthoritativeLocation = Character->GetActorLocation();
	const double Tolerance = Settings.MoveErrorTolerance;
	if (AppliedCorrection >= Connection->CorrectionId &&
		FVector::DistSquared(Connection->AuthoritativeLocation, ClientLocation) > Tolerance * Tolerance)
	{
		SendMoveCorrection(Connection, Character, uint32(Sequence));
		Connection->bMoveAckOwed = false;
		return;
	}
	Connection->bMoveAckOwed = true;
}

void UGameNetDriver::ServerCheckTeleports()
{
	const double Tolerance = Settings.MoveErrorTolerance;
	for (UGameNetConnection* Connection : ClientConnections)
	{
		if (Connection->State != ENetConnectionState::Joined)
		{
			continue;
		}
		APlayerController* Player = Connection->Controller.Get();
		ACharacter* Character = Player ? Cast<ACharacter>(Player->GetPawn()) : nullptr;
		if (!Character || Character->GetRemoteRole() != ROLE_AutonomousProxy)
		{
			Connection->AuthoritativePawn.Reset();
			continue;
		}
		if (Connection->AuthoritativePawn.Get() != Character)
		{
			Connection->AuthoritativePawn = Character;
			Connection->AuthoritativeLocation = Character->GetActorLocation();
			continue;
		}
		// Moved by the server's own rules (a teleport): the client learns it even while it stands still.
		if (FVector::DistSquared(Character->GetActorLocation(), Connection->AuthoritativeLocation) >
			Tolerance * Tolerance)
		{
			SendMoveCorrection(Connection, Character, Connection->AckMoveSequence);
			Connection->bMoveAckOwed = false;
			Connection->AuthoritativeLocation = Character->GetActorLocation();
		}
	}
}
