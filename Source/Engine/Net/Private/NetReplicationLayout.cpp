/*
 * Describes which properties of an object are replicated, and turns the engine's own ones into
 * bytes and back. GetProperties builds one list per class and keeps it; each system entry carries
 * a Save function that writes the current value and a Stage function that reads a value into a
 * holder, whose Apply later puts it on the object. Notify, where set, acts on what the object then
 * holds. Movement is packed from a snapshot, and StageMovement must read the same fields in the
 * same order and scale.
 */
#include "NetReplicationLayout.h"

#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace NetReplication
{
namespace
{
// The compact forms are put together in a small buffer and written at once: movement is
// serialised for every actor that is due, in every pass.
struct FCompactBuffer
{
	// The Put methods do no bounds check, so the size must cover the largest form. That is a
	// movement state: a 64-bit value takes at most 10 bytes here, so two vectors need 60, the
	// three angles 6 and the mode 1, 67 in all.
	uint8 Bytes[80];
	size_t Size = 0;

	// Sends seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
	// 0xAC 0x02.
	void PutVarUInt(uint64 Value)
	{
		// The same bytes as FNetWriter::WriteVarUInt.
		while (Value >= 0x80)
		{
			Bytes[Size++] = uint8(Value & 0x7F) | 0x80;
			Value >>= 7;
		}
		Bytes[Size++] = uint8(Value);
	}
	void PutUInt16(uint16 Value)
	{
		// As FNetWriter::WriteUInt16: the value's own bytes.
		std::memcpy(Bytes + Size, &Value, sizeof(Value));
		Size += sizeof(Value);
	}
	// Scale sets the precision: at 10 a coordinate of 12.3 is sent as 123 tenths. ZigZag folds the
	// sign into the lowest bit, so that small negative values stay short as well.
	void PutLocation(const FVector& Location, double Scale)
	{
		PutVarUInt(NetArchivePrivate::ZigZag(NetArchivePrivate::ToWholeUnits(Location.X * Scale)));
		PutVarUInt(NetArchivePrivate::ZigZag(NetArchivePrivate::ToWholeUnits(Location.Y * Scale)));
		PutVarUInt(NetArchivePrivate::ZigZag(NetArchivePrivate::ToWholeUnits(Location.Z * Scale)));
	}
	// A vector that is exactly zero (the velocity of most actors) is three zero bytes, as
	// PutLocation writes it.
	void PutLocationOrZero(const FVector& Location, double Scale)
	{
		if (Location.X == 0.0 && Location.Y == 0.0 && Location.Z == 0.0)
		{
			Bytes[Size++] = 0;
			Bytes[Size++] = 0;
			Bytes[Size++] = 0;
			return;
		}
		PutLocation(Location, Scale);
	}
	void PutRotation(const FRotator& Rotation);
	void WriteTo(FNetWriter& Writer) const { Writer.WriteBytes(Bytes, Size); }
};
} // namespace

void WriteLocation(FNetWriter& Writer, const FVector& Location, double Scale)
{
	FCompactBuffer Buffer;
	Buffer.PutLocation(Location, Scale);
	Buffer.WriteTo(Writer);
}

// Scale must be the one the location was written with, since it is not part of the bytes.
FVector ReadLocation(FNetReader& Reader, double Scale)
{
	FVector Location;
	Location.X = double(NetArchivePrivate::UnZigZag(Reader.ReadVarUInt())) / Scale;
	Location.Y = double(NetArchivePrivate::UnZigZag(Reader.ReadVarUInt())) / Scale;
	Location.Z = double(NetArchivePrivate::UnZigZag(Reader.ReadVarUInt())) / Scale;
	return Location;
}

// Maps an angle to 1/65536 of a turn, about 0.0055 degrees, after dropping whole turns. For -90
// the ratio is -0.25 and its floor -1, which leaves 0.75 of a turn and the value 49152.
static uint16 CompressAngle(double Degrees)
{
	// Infinity and NaN cannot be converted to an integer, so they go out as 0.
	if (!std::isfinite(Degrees))
	{
		return 0;
	}
	// The floor without the library call where the whole part fits (it does for any angle a
	// transform holds); the same value as std::floor.
	const double Ratio = Degrees / 360.0;
	double Floor = 0.0;
	if (Ratio > -4.0e15 && Ratio < 4.0e15)
	{
		// The cast cuts toward zero, which for a negative fraction is one above the floor: -0.25
		// gives 0, and the next line makes it -1.
		Floor = double(int64(Ratio));
		Floor -= Floor > Ratio ? 1.0 : 0.0;
	}
	else
	{
		Floor = std::floor(Ratio);
	}
	const double Turns = Ratio - Floor;
	// Rounded half up (Turns is not negative), as llround does.
	const double Scaled = Turns * 65536.0;
	const int64 Whole = int64(Scaled);
	// Rounding can reach a full turn: 359.999 degrees scales to about 65535.8 and rounds to 65536,
	// which the mask turns into 0, the same direction.
	return uint16((Scaled - double(Whole) >= 0.5 ? Whole + 1 : Whole) & 0xFFFF);
}

// Returns the angle in (-180, 180], so it may differ from the one sent by whole turns: 49152 is
// 270 degrees and comes back as -90, while 32768 stays 180.
static double DecompressAngle(uint16 Value)
{
	const double Degrees = double(Value) * 360.0 / 65536.0;
	return Degrees > 180.0 ? Degrees - 360.0 : Degrees;
}

void FCompactBuffer::PutRotation(const FRotator& Rotation)
{
	PutUInt16(CompressAngle(Rotation.Pitch));
	PutUInt16(CompressAngle(Rotation.Yaw));
	PutUInt16(CompressAngle(Rotation.Roll));
}

void WriteRotation(FNetWriter& Writer, const FRotator& Rotation)
{
	FCompactBuffer Buffer;
	Buffer.PutRotation(Rotation);
	Buffer.WriteTo(Writer);
}

FRotator ReadRotation(FNetReader& Reader)
{
	FRotator Rotation;
	Rotation.Pitch = DecompressAngle(Reader.ReadUInt16());
	Rotation.Yaw = DecompressAngle(Reader.ReadUInt16());
	Rotation.Roll = DecompressAngle(Reader.ReadUInt16());
	return Rotation;
}

void ReadMovementState(const AActor* Actor, FMovementState& Out)
{
	static_assert(std::is_trivially_copyable_v<FMovementState>);
	// Assigning the fields need not touch the padding bytes, so the memory is cleared first;
	// CompareActor compares whole states with memcmp and would otherwise see differences that are
	// not there.
	std::memset(static_cast<void*>(&Out), 0, sizeof(Out));
	if (!Actor->IsReplicatingMovement())
	{
		return;
	}
	Out.bPresent = true;
	Out.Location = Actor->GetActorLocation();
	Out.Rotation = Actor->GetActorRotation();
	// Whether the class is a character, asked once per class in a row rather than per actor.
	thread_local const UClass* LastClass = nullptr;
	thread_local bool bLastIsCharacter = false;
	const UClass* Class = Actor->GetClass();
	if (Class != LastClass)
	{
		LastClass = Class;
		bLastIsCharacter = Class->IsChildOf(ACharacter::StaticClass());
	}
	if (bLastIsCharacter)
	{
		const ACharacter* Character = static_cast<const ACharacter*>(Actor);
		if (const UCharacterMovementComponent* Movement = Character->GetCharacterMovement())
		{
			Out.Velocity = Movement->Velocity;
			Out.Mode = uint8(Movement->MovementMode);
		}
	}
}

void WriteMovementState(FNetWriter& Writer, const FMovementState& State)
{
	// Actors that do not replicate movement write nothing, which never changes.
	if (!State.bPresent)
	{
		return;
	}
	FCompactBuffer Buffer;
	// StageMovement reads these fields back in this order and with this scale, so the two must
	// change together. The velocity shortcut needs no counterpart there, as three zero bytes read
	// as an ordinary zero vector.
	Buffer.PutLocation(State.Location, 10.0);
	Buffer.PutRotation(State.Rotation);
	Buffer.PutLocationOrZero(State.Velocity, 10.0);
	Buffer.Bytes[Buffer.Size++] = State.Mode;
	Buffer.WriteTo(Writer);
}

namespace
{
// A staged value applied through a function instead of a member.
template <typename T, bool (*ApplyFunction)(UObject*, T&)>
class TStagedCall final : public FRepStagedValue
{
public:
	T Value{};
	bool Apply(UObject* Object) override { return ApplyFunction(Object, Value); }
};

// Owner.
void SaveOwner(const UObject* Object, FNetArchive& Ar)
{
	AActor* Owner = static_cast<const AActor*>(Object)->GetOwner();
	NetSerializeValue(Ar, Owner);
}
bool ApplyOwner(UObject* Object, AActor*& Value)
{
	AActor* Actor = static_cast<AActor*>(Object);
	const bool bChanged = Actor->GetOwner() != Value;
	Actor->SetOwner(Value);
	return bChanged;
}
// No owner writes the null id.
bool OwnerWritesBytes(const UObject* Object, const uint8* Bytes, size_t Size)
{
	// Only the case without an owner is answered here; with an owner the result is false and the
	// caller serialises the value to compare.
	return Size == 1 && Bytes[0] == 0 && !static_cast<const AActor*>(Object)->GetOwner();
}
std::unique_ptr<FRepStagedValue> StageOwner(const UObject* Object, FNetArchive& Ar)
{
	auto Staged = std::make_unique<TStagedCall<AActor*, &ApplyOwner>>();
	Staged->Value = static_cast<const AActor*>(Object)->GetOwner();
	NetSerializeValue(Ar, Staged->Value);
	return Staged;
}

// Movement of actors that replicate it: location, rotation, velocity and a character's mode.
struct FMovement
{
	bool bPresent = false;
	FVector Location;
	FRotator Rotation;
	FVector Velocity;
	uint8 Mode = 0;
};
void SaveMovement(const UObject* Object, FNetArchive& Ar)
{
	FMovementState State;
	ReadMovementState(static_cast<const AActor*>(Object), State);
	WriteMovementState(Ar.GetWriter(), State);
}
// Moves the actor without a sweep. A present state counts as a change even when it equals the
// current one.
bool ApplyMovement(UObject* Object, FMovement& Value)
{
	if (!Value.bPresent)
	{
		return false;
	}
	AActor* Actor = static_cast<AActor*>(Object);
	Actor->SetActorLocationAndRotation(Value.Location, Value.Rotation, false, nullptr, ETeleportType::TeleportPhysics);
	if (ACharacter* Character = Cast<ACharacter>(Actor))
	{
		if (UCharacterMovementComponent* Movement = Character->GetCharacterMovement())
		{
			Movement->Velocity = Value.Velocity;
			// The mode is a raw byte off the wire; for a value above MOVE_Custom the current mode
			// is kept.
			if (Value.Mode <= uint8(MOVE_Custom))
			{
				Movement->MovementMode = EMovementMode(Value.Mode);
			}
		}
	}
	return true;
}
std::unique_ptr<FRepStagedValue> StageMovement(const UObject*, FNetArchive& Ar)
{
	auto Staged = std::make_unique<TStagedCall<FMovement, &ApplyMovement>>();
	FNetReader& Reader = Ar.GetReader();
	// No bytes means that the sender does not replicate this actor's movement, since
	// WriteMovementState writes no flag for it. bPresent stays false and ApplyMovement leaves the
	// actor alone.
	if (Reader.AtEnd())
	{
		return Staged;
	}
	Staged->Value.bPresent = true;
	Staged->Value.Location = ReadLocation(Reader, 10.0);
	Staged->Value.Rotation = ReadRotation(Reader);
	Staged->Value.Velocity = ReadLocation(Reader, 10.0);
	Staged->Value.Mode = Reader.ReadUInt8();
	return Staged;
}

// A pawn's controller (only its owner can resolve it); the client possesses locally in the notify.
void SaveController(const UObject* Object, FNetArchive& Ar)
{
	AController* Controller = static_cast<const APawn*>(Object)->GetController();
	// A controller that is not a player controller, such as an AI one, is sent as null.
	APlayerController* Player = Cast<APlayerController>(Controller);
	NetSerializeValue(Ar, Player);
}
bool ApplyController(UObject* Object, APlayerController*& Value)
{
	APawn* Pawn = static_cast<APawn*>(Object);
	const bool bChanged = Pawn->GetController() != Value;
	Pawn->SetController(Value);
	return bChanged;
}
std::unique_ptr<FRepStagedValue> StageController(const UObject* Object, FNetArchive& Ar)
{
	auto Staged = std::make_unique<TStagedCall<APlayerController*, &ApplyController>>();
	Staged->Value = Cast<APlayerController>(static_cast<const APawn*>(Object)->GetController());
	NetSerializeValue(Ar, Staged->Value);
	return Staged;
}
// ApplyController has gone through the pawn's SetController; here the controller's side is brought
// in line. A local player's controller that does not hold the pawn yet possesses it. Otherwise, if
// the first player controller still holds the pawn, it lets go.
void NotifyController(UObject* Object)
{
	APawn* Pawn = static_cast<APawn*>(Object);
	APlayerController* Player = Cast<APlayerController>(Pawn->GetController());
	UWorld* World = Pawn->GetWorld();
	APlayerController* Local = World ? World->GetFirstPlayerController() : nullptr;
	if (Player && Player == Local && Cast<ULocalPlayer>(Player->Player))
	{
		if (Player->GetPawn() != Pawn)
		{
			// Possess releases a controller it finds on the pawn; let it find none.
			Pawn->SetController(nullptr);
			Player->Possess(Pawn);
		}
	}
	else if (Local && Local->GetPawn() == Pawn)
	{
		Local->UnPossess();
	}
}

// A player controller's HUD class; the owning client spawns the HUD in the notify.
void SaveHUDClass(const UObject* Object, FNetArchive& Ar)
{
	UClass* Class = static_cast<const APlayerController*>(Object)->ClientHUDClass;
	NetSerializeValue(Ar, Class);
}
bool ApplyHUDClass(UObject* Object, UClass*& Value)
{
	APlayerController* Player = static_cast<APlayerController*>(Object);
	const bool bChanged = Player->ClientHUDClass != Value;
	Player->ClientHUDClass = Value;
	return bChanged;
}
std::unique_ptr<FRepStagedValue> StageHUDClass(const UObject* Object, FNetArchive& Ar)
{
	auto Staged = std::make_unique<TStagedCall<UClass*, &ApplyHUDClass>>();
	Staged->Value = static_cast<const APlayerController*>(Object)->ClientHUDClass;
	NetSerializeValue(Ar, Staged->Value);
	return Staged;
}
void NotifyHUDClass(UObject* Object)
{
	APlayerController* Player = static_cast<APlayerController*>(Object);
	if (Cast<ULocalPlayer>(Player->Player))
	{
		Player->ClientSetHUD(Player->ClientHUDClass);
	}
}

FLifetimeProperty MakeSystemProperty(const char* Name, ELifetimeCondition Condition,
	void (*Save)(const UObject*, FNetArchive&), std::unique_ptr<FRepStagedValue> (*Stage)(const UObject*, FNetArchive&),
	void (*Notify)(UObject*))
{
	FLifetimeProperty Property;
	Property.Name = Name;
	Property.Condition = Condition;
	Property.Save = Save;
	Property.Stage = Stage;
	Property.Notify = Notify;
	return Property;
}
} // namespace

bool IsMovementProperty(const FLifetimeProperty& Property)
{
	// Told by its Stage function rather than its name, so a property of a class that happens to be
	// called ReplicatedMovement is not taken for it.
	return Property.Stage == &StageMovement;
}

const std::vector<FLifetimeProperty>& GetProperties(const UObject* Instance)
{
	// Entries are never removed, and an unordered_map does not move its elements when it grows, so
	// returned references stay good.
	static std::unordered_map<const UClass*, std::vector<FLifetimeProperty>> Cache;
	const UClass* Class = Instance->GetClass();
	const auto Found = Cache.find(Class);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	std::vector<FLifetimeProperty> Properties;
	if (const AActor* Actor = Cast<AActor>(Instance))
	{
		Actor->GetLifetimeReplicatedProps(Properties);
		// The engine's entries follow the class's own. Both sides need the same order, as a
		// position in this list is what identifies a property on the wire.
		Properties.push_back(MakeSystemProperty("Owner", COND_None, &SaveOwner, &StageOwner, nullptr));
		Properties.back().WritesBytes = &OwnerWritesBytes;
		Properties.push_back(
			MakeSystemProperty("ReplicatedMovement", COND_SimulatedOnly, &SaveMovement, &StageMovement, nullptr));
		if (Actor->IsA(APawn::StaticClass()))
		{
			Properties.push_back(
				MakeSystemProperty("Controller", COND_OwnerOnly, &SaveController, &StageController, &NotifyController));
		}
		if (Actor->IsA(APlayerController::StaticClass()))
		{
			Properties.push_back(
				MakeSystemProperty("HUDClass", COND_OwnerOnly, &SaveHUDClass, &StageHUDClass, &NotifyHUDClass));
		}
	}
	else if (const UActorComponent* Component = Cast<UActorComponent>(Instance))
	{
		Component->GetLifetimeReplicatedProps(Properties);
	}
	for (FLifetimeProperty& Property : Properties)
	{
		if (Property.Stage == &StageMovement)
		{
			Property.ValueKind = ENetValueKind::Movement;
			Property.ValueSize = uint16(sizeof(FMovementState));
		}
		else if (Property.ValueKind == ENetValueKind::Plain && Property.Value)
		{
			// Every instance of the class has its members at the same places.
			Property.ValueOffset = uint32(
				reinterpret_cast<const uint8*>(Property.Value(Instance)) - reinterpret_cast<const uint8*>(Instance));
		}
		else
		{
			// A property without a getter for its member, such as the owner or the controller, has
			// no memory to compare and lands here.
			Property.ValueKind = ENetValueKind::Serialised;
		}
	}
	return Cache.emplace(Class, std::move(Properties)).first->second;
}
} // namespace NetReplication
