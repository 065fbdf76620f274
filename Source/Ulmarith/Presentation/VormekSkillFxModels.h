#pragma once

// The shared resources of skill effects: the two base materials of effect geometry, the effect
// textures ("Characters/Fx/<name>.png"), the old client's effect models with their vertex
// animations ("Characters/Fx/Models/<id>.json"), and the small catalog of converted skeletal
// effect models per skill ("Rules/SkillEffectModels.json").

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Json/JsonObject.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class UMaterialInterface;
class UTexture2D;

struct FVormekFxModelAnimation
{
	// Seconds, at least one, never negative, never decreasing.
	std::vector<float> Times;
	// One pose per key time, each as long as the model's base pose.
	std::vector<std::vector<FVector>> Frames;
};

struct FVormekFxModel
{
	// The base pose; at least one vertex.
	std::vector<FVector> Vertices;
	// One per vertex.
	std::vector<FVector2D> UVs;
	// Three per triangle, each below the vertex count.
	std::vector<int32> Indices;
	std::map<int32, FVormekFxModelAnimation> Animations;

	// The pose at Time of the animation (the base pose for an animation the model lacks): linear
	// between key times, held before the first and after the last key; with bLoop Time wraps on
	// the last key time, a whole number of periods showing the last pose.
	void SampleAnimation(int32 AnimationId, float Time, std::vector<FVector>& OutVertices, bool bLoop) const;
};

struct FVormekSkillEffectModel
{
	// The converted model's name, never empty.
	std::string Model;
	// Suffix of the model's clip; may be empty.
	std::string Clip;
	// Kept from the file; nothing uses it.
	int32 Part = 0;
};

struct FVormekSkillEffectModelCatalog
{
	std::unordered_map<int32, FVormekSkillEffectModel> Skills;
};

namespace VormekSkillFx
{
// The translucent base material for Blend 1 when it loaded, else the additive one (null when
// that did not load either). Both are loaded once and kept from garbage collection.
UMaterialInterface* GetFxMaterial(int32 Blend);
// The effect texture of that name (ignoring case), imported once; null when the image is missing
// or does not import, tried again on the next call.
std::shared_ptr<UTexture2D> GetFxTexture(const std::string& Name);
// The cached model of that id, or null when its file is missing or invalid (one warning per id;
// the failure is cached too). The pointer stays valid for the life of the process.
const FVormekFxModel* GetFxModel(int32 ModelId);
// On success Out is replaced; on failure it is left as it was.
bool ParseFxModel(FVormekFxModel& Out, const std::string& Json);
// Appends one vector per triple; false for an empty array, a length that is not a multiple of 3
// or an entry that is not a finite number.
bool ParseFxVertexArray(const FJsonValueArray& Array, std::vector<FVector>& Out);

// The process-wide catalog, read on first use; a missing or invalid file logs one warning.
const FVormekSkillEffectModelCatalog& GetSkillEffectModelCatalog();
// On success Out is replaced; on failure it is left as it was.
bool ParseSkillEffectModelCatalog(FVormekSkillEffectModelCatalog& Out, const std::string& Json);
} // namespace VormekSkillFx
