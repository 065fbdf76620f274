#pragma once

// The arithmetic behind an effect part's frame: the stream's signed draws, the particle step with
// its emission schedule, the geometry builder of a part's mesh section, and the carrying of a
// transform along a socket's turn.

#include "Presentation/VormekSkillEffects.h"

#include "Core/Math.h"
#include "Core/RandomStream.h"

#include <vector>

struct FVormekFxParticle
{
	// World space.
	FVector Position = FVector(0.0, 0.0, 0.0);
	// Units per second.
	FVector Velocity = FVector(0.0, 0.0, 0.0);
	float Age = 0.0f;
};

// One part's geometry for one frame, relative to the actor's location (the actor's root stays
// where it was spawned).
struct FVormekFxMeshBuilder
{
	FVector ActorLocation = FVector(0.0, 0.0, 0.0);
	std::vector<FVector> Vertices;
	std::vector<FVector2D> UVs;
	std::vector<FColor> Colors;
	std::vector<int32> Indices;

	// Corners Center -/+ Right -/+ Up, two triangles.
	void AddQuad(const FVector& Center, const FVector& Right, const FVector& Up, const FColor& Color);
	// A centre and 20 rim vertices, CenterColor in the middle fading to RimColor at the rim.
	void AddDisc(const FVector& Center, const FVector& AxisA, const FVector& AxisB, const FColor& CenterColor,
		const FColor& RimColor);
};

namespace VormekSkillFx
{
constexpr int32 MaxParticlesPerPart = 4096;
constexpr int32 MaxEmissionPassesPerFrame = 4096;

// -1.0 .. 0.9999 in steps of 0.0001, from one fraction of the stream.
float RandSigned(const FRandomStream& Stream);
// One frame of a part's particles: ageing and motion, the dead removed in order, then the
// emissions due by Age (the part's clock after this frame). NextEmission is the part's next
// emission time, -1 when it emits no more; PartOrigin the anchor of the part this frame.
void StepParticles(const FVormekFxPart& Part, std::vector<FVormekFxParticle>& Particles, float& NextEmission, float Age,
	float DeltaTime, float CasterYawDegrees, const FVector& PartOrigin, const FRandomStream& Stream);
// Offset carried along the turn of a socket frame from From to To, keeping only the turn about
// the vertical axis.
FTransform RebaseTransform(const FTransform& Offset, const FTransform& From, const FTransform& To);
} // namespace VormekSkillFx
