#pragma once

// The skill effect catalog ("Rules/SkillEffects.json"): per skill the named effect of each phase of
// a cast and its two voice sounds, and per effect its length and parts (textured quads, ground
// discs, particle emitters, animated effect models, sounds); the cue plans that lay a skill's
// effects out in time, and the size and colour curves of a part.

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/Name.h"
#include "Core/RandomStream.h"
#include "Core/Str.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FJsonObject;

struct FVormekFxSizeKey
{
	float Time = 0.0f;
	float Size = 0.0f;

	bool operator==(const FVormekFxSizeKey&) const = default;
};

struct FVormekFxColorKey
{
	float Time = 0.0f;
	FColor Color;

	bool operator==(const FVormekFxColorKey&) const = default;
};

// One part of an effect. Lengths are centimetres, times seconds of the effect's own clock,
// Rotation radians.
struct FVormekFxPart
{
	std::string Texture;
	// Socket or bone of the caster or target; none anchors the part at its actor.
	FName Bone;
	// The colour when the part has no colour keys.
	FColor Color = FColor(255, 255, 255, 255);
	// Anchored at the ground point without a bone; a ground disc without a model; never emits.
	bool bMesh = false;
	// The old client's element kind, only traced.
	int32 Kind = 2;
	// A sound part only plays this sound, once, at SpanStart.
	std::string Sound;
	// Animation id inside the effect model.
	int32 Anim = 0;
	// About X, Y and Z; without "rotation" in the file, (0, 0, Yaw).
	FVector Rotation = FVector(0.0, 0.0, 0.0);
	// Texture scroll in UV units per second.
	FVector2D TextureMotion = FVector2D(0.0, 0.0);
	// Base material selector.
	int32 Blend = 0;
	// Timed quads: 1 flat on the ground, 2 laid on the terrain, anything else facing the camera.
	int32 Face = 0;
	// Plane normal of a flat quad.
	FVector Normal = FVector(0.0, 0.0, 1.0);

	bool bEmit = false;
	// Particles per emission, 0..4096.
	int32 Burst = 1;
	// Seconds between emissions; 0 emits once.
	float Every = 0.0f;
	float Speed = 0.0f;
	// Upward acceleration of a particle without motion data.
	float Lift = 0.0f;
	float Radius = 0.0f;
	// 0.001..600 s.
	float Life = 1.0f;
	// First emission, 0..600 s.
	float From = 0.0f;
	// Last time an emission may start, From..600 s.
	float To = 0.0f;

	// Particles follow the emitter modes.
	bool bMotion = false;
	// 1..5.
	int32 Mode = 0;
	float Extent = 0.0f;
	FVector Direction = FVector(0.0, 0.0, 0.0);
	float InitialSpeed = 0.0f;
	// Turned by the caster's yaw.
	FVector Acceleration = FVector(0.0, 0.0, 0.0);
	// Velocity factor per update without acceleration; 0 leaves the velocity alone.
	float VelocityMultiplier = 0.0f;
	float SpeedVariation = 0.0f;
	float BirthTimeVariation = 0.0f;

	// Effect model id; 0 for none.
	int32 Model = 0;
	// Time window of a timed quad, a model or a sound.
	float SpanStart = 0.0f;
	float SpanEnd = -1.0f;
	FVector Offset = FVector(0.0, 0.0, 0.0);
	float Yaw = 0.0f;
	// At least 1.
	float Width = 64.0f;
	float Height = 64.0f;
	// File order; the curves expect ascending times.
	std::vector<FVormekFxSizeKey> SizeKeys;
	std::vector<FVormekFxColorKey> ColorKeys;

	// The size curve at T: 1 without keys, held at the first and last key outside them.
	float EvaluateSize(float T) const;
	// The colour curve at T, each channel taken to the nearest integer (halves up); Color without
	// keys, held at the first and last key outside them.
	FColor EvaluateColor(float T) const;
	// Base moved by the texture motion over max(Time, 0) seconds.
	FVector2D EvaluateTextureMotion(const FVector2D& Base, float Time) const;

	// The emitter modes (VormekSkillFxParts.cpp): a new particle's offset from the emitter and its
	// velocity, drawn from Stream.
	void EmitParticle(const FRandomStream& Stream, FVector& OutPosition, FVector& OutVelocity) const;
	// One update of a particle with motion data: acceleration turned by the caster's yaw, else the
	// velocity multiplier, then the position moves by the new velocity.
	void IntegrateParticle(FVector& Position, FVector& Velocity, float DeltaTime, float YawDegrees) const;
	// The caster's yaw followed by the part's own rotation, converted to the engine's axes.
	FQuat ComputeOrientation(float YawDegrees) const;
	// Where a model part's vertices go. A socket rotation already holds the actor's heading, so
	// YawDegrees is then not used.
	FTransform ComputePlacement(const FVector& Origin, float YawDegrees, float Size, const FQuat* SocketRotation) const;

	bool operator==(const FVormekFxPart&) const = default;
};

struct FVormekSkillEffect
{
	// How long an actor showing it lives, 0..600 s (raised past the last particle's death).
	float Duration = 1.0f;
	std::vector<FVormekFxPart> Parts;

	bool operator==(const FVormekSkillEffect&) const = default;
};

// One timed effect cue of a skill cast.
struct FVormekFxCue
{
	// The name of an effect of the catalog.
	std::string Effect;
	// 0 on the caster, 1 a follow effect flying from the caster to the target, 2 on the target.
	uint8 Where = 0;
	// Seconds after the cast was shown.
	float Delay = 0.0f;

	bool operator==(const FVormekFxCue&) const = default;
};

struct FVormekSkillEffectCatalog
{
	using FPhaseTable = std::map<std::string, std::string, Str::FCaseInsensitiveLess>;

	// Effect actors keep pointers into this map: nothing changes it after loading.
	std::map<std::string, FVormekSkillEffect, Str::FCaseInsensitiveLess> Effects;
	// Per skill: phase name -> effect name, whatever phase names the file uses.
	std::unordered_map<int32, FPhaseTable> SkillPhases;
	// Per skill two voices: for tribes 0 to 3, then 4 to 7.
	std::unordered_map<int32, std::vector<std::string>> Voices;

	// Null for a name the catalog does not have (ignoring case).
	const FVormekSkillEffect* FindEffect(std::string_view Name) const;
	// Empty without two voices for the skill or for a tribe outside 0..7.
	std::string GetSkillVoice(int32 SkillId, int32 Tribe) const;
	// The skill's phases with effects of the catalog: ready and cast at once and activate after
	// 0.35 s on the caster, follow in flight at 0.35 s, impact on the target 0.4 s after the
	// follow (0.35 s without one). Empty for a skill without an entry.
	std::vector<FVormekFxCue> BuildDefaultCuePlan(int32 SkillId) const;
	// The same phases on a level's timeline (negative times count as 0): ready at once, cast after
	// the ready time (only with casting time), activate after ready and casting, follow after the
	// apply time as well, impact 0.4 s after the follow (at the same time without one).
	std::vector<FVormekFxCue> BuildTimedCuePlan(int32 SkillId, int32 ReadyMs, int32 CastMs, int32 ApplyMs) const;

	bool operator==(const FVormekSkillEffectCatalog&) const = default;
};

namespace VormekSkillFx
{
// The process-wide catalog, read on first use. A missing or refused file logs one warning and
// leaves it empty for the life of the process.
const FVormekSkillEffectCatalog& GetSkillEffectCatalog();
// On success the three tables of Out are replaced together; on failure Out is left as it was.
bool ParseSkillEffectCatalog(FVormekSkillEffectCatalog& Out, const std::string& Json);
// Out becomes the member's three numbers when it is an array of exactly three; else unchanged.
void ReadVectorField(const FJsonObject& Object, const char* Field, FVector& Out);
} // namespace VormekSkillFx
