#pragma once

// The skill effect actor: one effect of the skill effect catalog shown for one cue of a cast,
// spawned by each drawing machine for itself (never replicated), anchored on the caster, on a
// projectile path or on the target; and, in model mode, a skeletal model such as the wings of the
// speed buff, following the character's "Collar" bone.

#include "Presentation/VormekSkillEffects.h"
#include "Presentation/VormekSkillFxParts.h"

#include "Core/Math.h"
#include "Core/RandomStream.h"
#include "GameFramework/Actor.h"

#include <vector>

class AVormekCharacter;
class UProceduralMeshComponent;
class USkeletalMeshComponent;
class UTexture;

class AVormekSkillFxActor : public AActor
{
	DECLARE_CLASS(AVormekSkillFxActor, AActor)

public:
	AVormekSkillFxActor();

	void Tick(float DeltaTime) override;
	// Prepares the per-part state and builds the first frame; once, right after the spawn.
	void InitializeParts();
	// The world point a part is anchored at this frame.
	FVector GetPartOrigin(const FVormekFxPart& Part) const;
	// The frame in world space of an effect part of that size drawn on the wings; false unless
	// this actor shows wings that follow a bone.
	bool GetWingFrame(float Size, FTransform& Out) const;
	void BuildPartGeometry(
		int32 PartIndex, const FVormekFxPart& Part, const FVector& CameraRight, const FVector& CameraUp);

	UProceduralMeshComponent* Mesh = nullptr;
	USkeletalMeshComponent* ModelMesh = nullptr;
	USkeletalMeshComponent* ModelMeshMirror = nullptr;
	bool bModelMode = false;
	bool bFollowSocket = false;
	TWeakObjectPtr<USceneComponent> FollowComponent;
	FTransform RestOffset;
	FTransform RestSocket;
	TWeakObjectPtr<AActor> Caster;
	TWeakObjectPtr<AActor> Target;
	// Points into the process-wide catalog, which never changes after loading; null in model mode.
	const FVormekSkillEffect* Effect = nullptr;
	uint8 Where = 0;
	float Age = 0.0f;
	float Life = 1.0f;
	FRandomStream RandomStream{0};
	std::vector<std::vector<FVormekFxParticle>> PartParticles;
	std::vector<float> NextEmission;
	std::vector<uint8> SoundPlayed;
};

namespace VormekSkillFx
{
// "VormekQaFxTrace" on the command line and display verbosity in the log.
bool IsFxTraceOn();
// Shows the cue now, or after its delay of world time; nothing on a dedicated server, for a dead
// caster, or for a follow or impact cue without a live target.
void SpawnSkillFxCue(UWorld* World, const FVormekFxCue& Cue, AActor* Caster, AActor* Target);
// The converted skeletal effect model that "Rules/SkillEffectModels.json" names for the skill, shown
// at the character and played once; nothing on a dedicated server, for a character going away, or
// without an entry or its model.
void SpawnSkillModelEffect(UWorld* World, int32 SkillId, AVormekCharacter* Character);
// The pair of wings of the speed buff on the character's back; null on a dedicated server, without
// a character mesh or without the wing model.
AVormekSkillFxActor* SpawnWings(AVormekCharacter* Character, int32 Level);
// Where effects aim at an actor (its centre) and where impacts land (its feet).
void GetActorAnchors(const AActor* Actor, FVector& OutCenter, FVector& OutGround);
// The glow frame of a wing model transform for a part of that size.
FTransform MakeWingGlowFrame(const FTransform& Model, float Size);
// An effect texture as a texture object a material parameter can take, made once per name and
// kept for the life of the process; null when the image is missing (tried again next time).
UTexture* GetFxTextureObject(const std::string& Name);
} // namespace VormekSkillFx
