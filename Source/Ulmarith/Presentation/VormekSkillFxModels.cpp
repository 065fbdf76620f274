/*
 * Loads the assets that skill effects are drawn with and poses vertex-animated models. Each getter
 * keeps what it loaded in a function-local static, so the work happens on first use and later
 * calls share the result. The model and catalog parsers build a local value and move it out only
 * once the text has been accepted. GetFxModel passes its file through ParseFxModel, whose size and
 * order checks let SampleAnimation index keys and poses without checks of its own.
 */
#include "Presentation/VormekSkillFxModels.h"
#include "Framework/VormekProcessTables.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Canvas/ImageUtils.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

namespace
{
bool ReadFinite(const std::shared_ptr<FJsonValue>& Value, double& Out)
{
	return Value && Value->Type == EJson::Number && Value->TryGetNumber(Out) && std::isfinite(Out);
}

std::string FxDir()
{
	return FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Fx");
}
} // namespace

// Finds the first key later than Time and blends towards it from the key before. Frames must match
// Times in count and the base pose in length, as ParseFxModel enforces; a model filled in any
// other way has to keep that rule too.
void FVormekFxModel::SampleAnimation(int32 AnimationId, float Time, std::vector<FVector>& OutVertices, bool bLoop) const
{
	const auto Found = Animations.find(AnimationId);
	if (Found == Animations.end() || Found->second.Times.empty())
	{
		OutVertices = Vertices;
		return;
	}
	const FVormekFxModelAnimation& Animation = Found->second;
	const std::vector<float>& Times = Animation.Times;
	if (bLoop)
	{
		const float Last = Times.back();
		// With a last key at 2 s, Time 5 becomes 1, while Time 4 leaves remainder 0 and is moved
		// to 2. A last key near 0 offers no period to divide by, so the wrap is skipped.
		if (Last > 1e-8f && Time > Last)
		{
			Time = std::fmod(Time, Last);
			if (Time == 0.0f)
			{
				Time = Last;
			}
		}
	}
	// Starting at 1 keeps Key - 1 a valid index even with a single key. Keys equal to Time are
	// stepped over, so among keys sharing one time the last one counts.
	size_t Key = 1;
	while (Key < Times.size() && !(Times[Key] > Time))
	{
		++Key;
	}
	if (Time > Times[0] && Key < Times.size())
	{
		const float Span = Times[Key] - Times[Key - 1];
		// Keys at 0, 0.5 and 1.5 with Time 1.0 stop at Key 2: Span is 1.0 and Alpha 0.5, halfway
		// between the second and third poses.
		const double Alpha = Span <= 1e-8f ? 1.0 : std::clamp(double(Time - Times[Key - 1]) / double(Span), 0.0, 1.0);
		const std::vector<FVector>& From = Animation.Frames[Key - 1];
		const std::vector<FVector>& To = Animation.Frames[Key];
		OutVertices.resize(Vertices.size());
		for (size_t Index = 0; Index < OutVertices.size(); ++Index)
		{
			OutVertices[Index] = From[Index] + (To[Index] - From[Index]) * Alpha;
		}
		return;
	}
	// Key is 1 for a Time before the first key, giving the first pose, or one past the end, giving
	// the last.
	OutVertices = Animation.Frames[Key - 1];
}

// Gathers the vectors in a local list first, so a bad entry late in the array leaves no partial
// append in Out.
bool VormekSkillFx::ParseFxVertexArray(const FJsonValueArray& Array, std::vector<FVector>& Out)
{
	if (Array.empty() || Array.size() % 3 != 0)
	{
		return false;
	}
	std::vector<FVector> Read;
	Read.reserve(Array.size() / 3);
	for (size_t Index = 0; Index < Array.size(); Index += 3)
	{
		double X = 0.0;
		double Y = 0.0;
		double Z = 0.0;
		if (!ReadFinite(Array[Index], X) || !ReadFinite(Array[Index + 1], Y) || !ReadFinite(Array[Index + 2], Z))
		{
			return false;
		}
		Read.emplace_back(X, Y, Z);
	}
	Out.insert(Out.end(), Read.begin(), Read.end());
	return true;
}

// Vertices are read first because their count bounds the rest: four vertices demand eight uv
// numbers, corner indices 0 to 3 and four vertices in each pose. Animations are optional, but a
// malformed one rejects the whole model.
bool VormekSkillFx::ParseFxModel(FVormekFxModel& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* V = nullptr;
	const FJsonValueArray* UV = nullptr;
	const FJsonValueArray* I = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetArrayField("v", V) ||
		!Root->TryGetArrayField("uv", UV) || !Root->TryGetArrayField("i", I))
	{
		return false;
	}
	FVormekFxModel Model;
	if (!ParseFxVertexArray(*V, Model.Vertices))
	{
		return false;
	}
	const size_t Count = Model.Vertices.size();
	if (UV->size() != 2 * Count || I->size() % 3 != 0)
	{
		return false;
	}
	for (size_t Index = 0; Index < UV->size(); Index += 2)
	{
		double U = 0.0;
		double W = 0.0;
		if (!ReadFinite((*UV)[Index], U) || !ReadFinite((*UV)[Index + 1], W))
		{
			return false;
		}
		Model.UVs.emplace_back(U, W);
	}
	for (const std::shared_ptr<FJsonValue>& Entry : *I)
	{
		double Corner = 0.0;
		// Range and whole-number tests come before the cast, which would quietly turn 2.5 into 2.
		if (!ReadFinite(Entry, Corner) || Corner < 0.0 || Corner >= double(Count) || std::floor(Corner) != Corner)
		{
			return false;
		}
		Model.Indices.push_back(int32(Corner));
	}
	const std::shared_ptr<FJsonObject>* Animations = nullptr;
	if (Root->TryGetObjectField("animations", Animations) && *Animations)
	{
		for (const auto& [Key, Value] : (*Animations)->GetValues())
		{
			const std::shared_ptr<FJsonObject>* Object = nullptr;
			const FJsonValueArray* Times = nullptr;
			const FJsonValueArray* Frames = nullptr;
			if (!Value || !Value->TryGetObject(Object) || !*Object || !(*Object)->TryGetArrayField("times", Times) ||
				!(*Object)->TryGetArrayField("frames", Frames) || Times->empty() || Times->size() != Frames->size())
			{
				return false;
			}
			FVormekFxModelAnimation Animation;
			for (size_t K = 0; K < Times->size(); ++K)
			{
				double Time = 0.0;
				const FJsonValueArray* Frame = nullptr;
				std::vector<FVector> Pose;
				// The order test uses the narrowed float, the form that is stored, so rounding
				// cannot make the kept times decrease. Equal times pass and give an instant change
				// of pose.
				if (!ReadFinite((*Times)[K], Time) || Time < 0.0 || (K > 0 && float(Time) < Animation.Times.back()) ||
					!(*Frames)[K] || !(*Frames)[K]->TryGetArray(Frame) || !ParseFxVertexArray(*Frame, Pose) ||
					Pose.size() != Count)
				{
					return false;
				}
				Animation.Times.push_back(float(Time));
				Animation.Frames.push_back(std::move(Pose));
			}
			Model.Animations[Str::Atoi(Key)] = std::move(Animation);
		}
	}
	Out = std::move(Model);
	return true;
}

// Both loads run on the first call, whichever Blend is asked for. A failed load stays null and is
// not tried again, unlike a missing texture.
UMaterialInterface* VormekSkillFx::GetFxMaterial(int32 Blend)
{
	static UMaterialInterface* const Additive = []
	{
		UMaterialInterface* Material =
			LoadObject<UMaterialInterface>(nullptr, "/Game/Generated/Fx/M_FxAdditive.M_FxAdditive");
		if (Material != nullptr)
		{
			Material->AddToRoot();
		}
		return Material;
	}();
	static UMaterialInterface* const Translucent = []
	{
		UMaterialInterface* Material =
			LoadObject<UMaterialInterface>(nullptr, "/Game/Generated/Fx/M_FxTranslucent.M_FxTranslucent");
		if (Material != nullptr)
		{
			Material->AddToRoot();
		}
		return Material;
	}();
	return Blend == 1 && Translucent != nullptr ? Translucent : Additive;
}

std::shared_ptr<UTexture2D> VormekSkillFx::GetFxTexture(const std::string& Name)
{
	static std::map<std::string, std::shared_ptr<UTexture2D>, Str::FCaseInsensitiveLess> Cache;
	const auto Found = Cache.find(Name);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	std::shared_ptr<UTexture2D> Texture = FImageUtils::ImportFileAsTexture2D(FPaths::Combine(FxDir(), Name + ".png"));
	if (Texture)
	{
		// Storing only successful imports is what makes a later call try a missing file again.
		Cache.emplace(Name, Texture);
	}
	return Texture;
}

const FVormekFxModel* VormekSkillFx::GetFxModel(int32 ModelId)
{
	static std::unordered_map<int32, std::unique_ptr<FVormekFxModel>> Cache;
	const auto Found = Cache.find(ModelId);
	if (Found != Cache.end())
	{
		return Found->second.get();
	}
	std::string Text;
	auto Model = std::make_unique<FVormekFxModel>();
	const std::string Path = FPaths::Combine(FxDir(), "Models", Printf("%d.json", ModelId));
	if (!FFileHelper::LoadFileToString(Text, Path) || !ParseFxModel(*Model, Text))
	{
		UE_LOG(LogTemp, Warning, "Vormek skill fx: missing or invalid original model %d", ModelId);
		Model.reset();
	}
	// Model may be null here; storing it spares the next request for this id another disk read and
	// warning.
	return Cache.emplace(ModelId, std::move(Model)).first->second.get();
}

// More lenient than ParseFxModel: a skill that is not an object or names no model is left out and
// the rest still load. Clip and Part are optional, so the results of reading them are ignored.
bool VormekSkillFx::ParseSkillEffectModelCatalog(FVormekSkillEffectModelCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const std::shared_ptr<FJsonObject>* Skills = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetObjectField("skills", Skills) || !*Skills)
	{
		return false;
	}
	FVormekSkillEffectModelCatalog Catalog;
	for (const auto& [Key, Value] : (*Skills)->GetValues())
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		if (!Value || !Value->TryGetObject(Object) || !*Object)
		{
			continue;
		}
		FVormekSkillEffectModel Entry;
		(*Object)->TryGetStringField("model", Entry.Model);
		(*Object)->TryGetStringField("clip", Entry.Clip);
		(*Object)->TryGetNumberField("part", Entry.Part);
		if (!Entry.Model.empty())
		{
			Catalog.Skills[Str::Atoi(Key)] = std::move(Entry);
		}
	}
	Out = std::move(Catalog);
	return true;
}

const FVormekSkillEffectModelCatalog& VormekSkillFx::GetSkillEffectModelCatalog()
{
	static TVormekProcessTable<FVormekSkillEffectModelCatalog> Catalog(
		+[]
		{
			// A failed read or parse leaves this empty, so callers get a catalog without skills
			// and need no null check.
			FVormekSkillEffectModelCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/SkillEffectModels.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseSkillEffectModelCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek skill fx: invalid or missing %s; no model effects", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}
