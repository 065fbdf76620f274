#pragma once

#include "Net/Replication.h"

#include <vector>

class AActor;

namespace NetReplication
{
// The replicated properties of an object's class: what GetLifetimeReplicatedProps lists and, for
// actors, the engine's own (owner, movement, a pawn's controller, a player controller's HUD
// class). Built from the first instance of the class and kept for the process; server and client
// build the same list, so a property travels as its index.
const std::vector<FLifetimeProperty>& GetProperties(const UObject* Instance);
bool IsMovementProperty(const FLifetimeProperty& Property);

// What an actor's replicated movement is written from. Filled field by field over zeroed memory, so
// that two equal states have equal memory and write equal bytes.
struct FMovementState
{
	FVector Location;
	FRotator Rotation;
	FVector Velocity;
	uint8 Mode = 0;
	bool bPresent = false;
};
void ReadMovementState(const AActor* Actor, FMovementState& Out);
void WriteMovementState(FNetWriter& Writer, const FMovementState& State);

// Compact forms: a location to a hundredth, an angle as 16 bits.
void WriteLocation(FNetWriter& Writer, const FVector& Location, double Scale);
FVector ReadLocation(FNetReader& Reader, double Scale);
void WriteRotation(FNetWriter& Writer, const FRotator& Rotation);
FRotator ReadRotation(FNetReader& Reader);
} // namespace NetReplication
