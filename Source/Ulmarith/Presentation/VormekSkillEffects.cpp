/*
 * Reads the skill effect rules into a catalog and answers questions about it: which effects a cast
 * shows and when, which voice it uses, and how a part's size, colour and texture offset change
 * over time. Parsing goes from the root through ReadEffect and ReadPart to ReadEmitter, with
 * limits applied on the way, and fills a local catalog that replaces the caller's only when
 * everything was accepted. Both cue plans merely compute delays and leave the choice of cues to
 * BuildCues. The curve functions share FindSegment, which relies on its callers having handled
 * times up to the first key.
 */
#include "Presentation/VormekSkillEffects.h"
#include "Framework/VormekProcessTables.h"

#include "Framework/VormekTribes.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Upper limits for values from the file: particles per emission, and seconds for an emitter's
// times and an effect's own length.
constexpr int32 MaxBurst = 4096;
constexpr float MaxSeconds = 600.0f;
// The impact of a skill with a follow effect lands this long after the follow leaves.
constexpr int64 FlightMs = 400;

// The member's elements as numbers when it is an array of exactly Count numbers.
bool ReadNumbers(const FJsonObject& Object, const char* Field, size_t Count, double* Out)
{
	const FJsonValueArray* Array = nullptr;
	if (!Object.TryGetArrayField(Field, Array) || Array->size() != Count)
	{
		return false;
	}
	// Five slots bound Count; the callers ask for two, three or four. Collecting here first keeps
	// Out unchanged when a later element turns out not to be a number.
	double Numbers[5] = {};
	for (size_t Index = 0; Index < Count; ++Index)
	{
		if (!(*Array)[Index] || !(*Array)[Index]->TryGetNumber(Numbers[Index]))
		{
			return false;
		}
	}
	std::copy(Numbers, Numbers + Count, Out);
	return true;
}

// The low eight bits of the component's integer part.
uint8 ReadColorComponent(double Value)
{
	if (!std::isfinite(Value))
	{
		return 0;
	}
	// Reducing the value before the cast matters because converting an out-of-range double to
	// uint8 is undefined. 300 becomes 44, and -1 leaves a remainder of -1, which becomes 255.
	double Low = std::fmod(std::trunc(Value), 256.0);
	if (Low < 0.0)
	{
		Low += 256.0;
	}
	return uint8(Low);
}

FColor MakeColor(const double* Rgba)
{
	return FColor(ReadColorComponent(Rgba[0]), ReadColorComponent(Rgba[1]), ReadColorComponent(Rgba[2]),
		ReadColorComponent(Rgba[3]));
}

// Entries of a key array as arrays of numbers; entries of another form are skipped.
template <typename VisitFunction>
void ForEachKey(const FJsonObject& Object, const char* Field, VisitFunction Visit)
{
	const FJsonValueArray* Keys = nullptr;
	if (!Object.TryGetArrayField(Field, Keys))
	{
		return;
	}
	for (const std::shared_ptr<FJsonValue>& Key : *Keys)
	{
		const FJsonValueArray* Entry = nullptr;
		// The size limit protects the five-slot buffer below. Shorter entries still reach Visit,
		// which gets the count and decides which forms it accepts.
		if (!Key || !Key->TryGetArray(Entry) || Entry->size() > 5)
		{
			continue;
		}
		double Numbers[5] = {};
		bool bNumbers = true;
		for (size_t Index = 0; Index < Entry->size() && bNumbers; ++Index)
		{
			bNumbers = (*Entry)[Index] && (*Entry)[Index]->TryGetNumber(Numbers[Index]);
		}
		if (bNumbers)
		{
			Visit(Entry->size(), Numbers);
		}
	}
}

// A field the file leaves out keeps the part's default. The limits come after all reads, so they
// apply to whatever value is then in place.
void ReadEmitter(const FJsonObject& Emit, FVormekFxPart& Part)
{
	Part.bEmit = true;
	Emit.TryGetNumberField("burst", Part.Burst);
	Emit.TryGetNumberField("every", Part.Every);
	Emit.TryGetNumberField("speed", Part.Speed);
	Emit.TryGetNumberField("lift", Part.Lift);
	Emit.TryGetNumberField("radius", Part.Radius);
	Emit.TryGetNumberField("life", Part.Life);
	Emit.TryGetNumberField("from", Part.From);
	Emit.TryGetNumberField("to", Part.To);
	const std::shared_ptr<FJsonObject>* Motion = nullptr;
	if (Emit.TryGetObjectField("motion", Motion) && *Motion)
	{
		// The presence of the object alone turns motion on, even if it holds none of the fields.
		Part.bMotion = true;
		(*Motion)->TryGetNumberField("mode", Part.Mode);
		(*Motion)->TryGetNumberField("extent", Part.Extent);
		(*Motion)->TryGetNumberField("initial_speed", Part.InitialSpeed);
		(*Motion)->TryGetNumberField("velocity_multiplier", Part.VelocityMultiplier);
		(*Motion)->TryGetNumberField("speed_variation", Part.SpeedVariation);
		(*Motion)->TryGetNumberField("birth_time_variation", Part.BirthTimeVariation);
		VormekSkillFx::ReadVectorField(**Motion, "direction", Part.Direction);
		VormekSkillFx::ReadVectorField(**Motion, "acceleration", Part.Acceleration);
	}
	Part.Every = std::max(Part.Every, 0.0f);
	Part.Burst = std::min(Part.Burst, MaxBurst);
	if (Part.Burst < 1)
	{
		Part.Burst = 0;
	}
	// From has to be limited before To, which uses it as its lower bound. With "from" 2 and "to"
	// 1, To becomes 2 and the emission window shrinks to a single moment.
	Part.From = std::clamp(Part.From, 0.0f, MaxSeconds);
	Part.Life = std::clamp(Part.Life, 0.001f, MaxSeconds);
	Part.To = std::max(std::min(Part.To, MaxSeconds), Part.From);
}

// Reads one part; Duration grows to cover its particles and its span.
FVormekFxPart ReadPart(const FJsonObject& Object, float& Duration)
{
	FVormekFxPart Part;
	Object.TryGetStringField("tex", Part.Texture);
	std::string Bone;
	if (Object.TryGetStringField("bone", Bone) && !Bone.empty())
	{
		Part.Bone = FName(Bone);
	}
	Object.TryGetBoolField("mesh", Part.bMesh);
	Object.TryGetNumberField("kind", Part.Kind);
	Object.TryGetStringField("sound", Part.Sound);
	Object.TryGetNumberField("anim", Part.Anim);
	Object.TryGetNumberField("blend", Part.Blend);
	Object.TryGetNumberField("face", Part.Face);
	double Numbers[4] = {};
	if (ReadNumbers(Object, "color", 4, Numbers))
	{
		Part.Color = MakeColor(Numbers);
	}
	const std::shared_ptr<FJsonObject>* Emit = nullptr;
	if (Object.TryGetObjectField("emit", Emit) && *Emit)
	{
		ReadEmitter(**Emit, Part);
		// A particle born at the last emission time lives for Life more seconds: To 1.5 and Life
		// 0.8 need 2.3 s. This uses the values already limited by ReadEmitter.
		Duration = std::max(Duration, Part.To + Part.Life);
	}
	Object.TryGetNumberField("model", Part.Model);
	Object.TryGetNumberField("yaw", Part.Yaw);
	Object.TryGetNumberField("w", Part.Width);
	Object.TryGetNumberField("h", Part.Height);
	Part.Width = std::max(Part.Width, 1.0f);
	Part.Height = std::max(Part.Height, 1.0f);
	// A part without a valid span keeps its default end of -1 and does not affect the duration.
	if (ReadNumbers(Object, "span", 2, Numbers))
	{
		Part.SpanStart = float(Numbers[0]);
		Part.SpanEnd = float(Numbers[1]);
		Duration = std::max(Duration, Part.SpanEnd);
	}
	VormekSkillFx::ReadVectorField(Object, "offset", Part.Offset);
	VormekSkillFx::ReadVectorField(Object, "normal", Part.Normal);
	// The yaw supplies the fallback rotation, so this line must stay after the yaw is read and
	// before "rotation", which overwrites it when valid.
	Part.Rotation = FVector(0.0, 0.0, Part.Yaw);
	VormekSkillFx::ReadVectorField(Object, "rotation", Part.Rotation);
	if (ReadNumbers(Object, "texture_motion_raw", 2, Numbers))
	{
		Part.TextureMotion = FVector2D(Numbers[0], Numbers[1]);
	}
	ForEachKey(Object, "sizes",
		[&Part](size_t Count, const double* Key)
		{
			if (Count == 2)
			{
				Part.SizeKeys.push_back({float(Key[0]), float(Key[1])});
			}
		});
	ForEachKey(Object, "colors",
		[&Part](size_t Count, const double* Key)
		{
			if (Count == 4 || Count == 5)
			{
				// The first number is the time. A key of four numbers has no alpha and becomes
				// opaque: 0.5, 255, 128, 0 means colour (255, 128, 0, 255) at 0.5 s.
				const double Rgba[4] = {Key[1], Key[2], Key[3], Count == 5 ? Key[4] : 255.0};
				Part.ColorKeys.push_back({float(Key[0]), MakeColor(Rgba)});
			}
		});
	return Part;
}

// On failure Out may already hold some parts, so the caller must discard it.
bool ReadEffect(const std::shared_ptr<FJsonValue>& Value, FVormekSkillEffect& Out)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	const FJsonValueArray* Parts = nullptr;
	if (!Value || !Value->TryGetObject(Object) || !*Object || !(*Object)->TryGetArrayField("parts", Parts))
	{
		return false;
	}
	int32 Milliseconds = 1000;
	(*Object)->TryGetNumberField("ms", Milliseconds);
	// Set before the parts are read, because each part can only raise it. A missing "ms" counts as
	// one second.
	Out.Duration = std::max(std::min(float(Milliseconds) * 0.001f, MaxSeconds), 0.0f);
	for (const std::shared_ptr<FJsonValue>& PartValue : *Parts)
	{
		const std::shared_ptr<FJsonObject>* PartObject = nullptr;
		if (!PartValue || !PartValue->TryGetObject(PartObject) || !*PartObject)
		{
			// One malformed part refuses its effect, and through ParseSkillEffectCatalog the whole
			// file.
			return false;
		}
		Out.Parts.push_back(ReadPart(**PartObject, Out.Duration));
	}
	return true;
}

// The first key i >= 1 whose time T has not passed, and how far T is from key i - 1 towards it;
// false past the last key.
template <typename KeyType>
bool FindSegment(const std::vector<KeyType>& Keys, float T, size_t& OutIndex, float& OutFraction)
{
	for (size_t Index = 1; Index < Keys.size(); ++Index)
	{
		if (T <= Keys[Index].Time)
		{
			OutIndex = Index;
			// For key times 0, 1 and 3, a T of 2 gives index 2 and fraction (2 - 1) / (3 - 1) =
			// 0.5. The lower bound on the divisor prevents a division by zero when two keys share
			// a time.
			OutFraction = (T - Keys[Index - 1].Time) / std::max(Keys[Index].Time - Keys[Index - 1].Time, 0.0001f);
			return true;
		}
	}
	return false;
}

uint8 LerpChannel(uint8 From, uint8 To, float Fraction)
{
	// Halfway from 10 to 15 is 12.5, which the rounding below turns into 13. The clamp keeps the
	// value within what uint8 can hold.
	const float Value = float(From) + Fraction * (float(To) - float(From));
	return uint8(std::clamp(std::floor(Value + 0.5f), 0.0f, 255.0f));
}

// Seconds of a sum of milliseconds, the nearest float to the exact time.
float MsToSeconds(int64 Milliseconds)
{
	return float(double(Milliseconds) * 0.001);
}

// Seconds from the start of the cast for each phase. Impact has two values because BuildCues
// decides between them only once it knows whether a follow effect exists. Both plans fill this
// struct by position, so the field order must match their lists.
struct FPhaseDelays
{
	float Ready;
	float Cast;
	float Activate;
	float Follow;
	float Impact;
	float ImpactAfterFlight;
	bool bCast;
};

// One cue per phase whose effect the catalog holds, in phase order.
std::vector<FVormekFxCue> BuildCues(const FVormekSkillEffectCatalog& Catalog, int32 SkillId, const FPhaseDelays& Delays)
{
	std::vector<FVormekFxCue> Cues;
	const auto Entry = Catalog.SkillPhases.find(SkillId);
	if (Entry == Catalog.SkillPhases.end())
	{
		return Cues;
	}
	// Gives the effect name only when the phase is listed and the catalog has that effect; a phase
	// naming an unknown effect therefore counts as absent. The pointer refers to the string inside
	// the catalog, and the cue takes its own copy.
	const auto FindPhaseEffect = [&Catalog, &Phases = Entry->second](const char* Phase) -> const std::string*
	{
		const auto Found = Phases.find(Phase);
		return Found != Phases.end() && Catalog.FindEffect(Found->second) ? &Found->second : nullptr;
	};
	const auto Add = [&Cues, &FindPhaseEffect](const char* Phase, uint8 Where, float Delay)
	{
		if (const std::string* Effect = FindPhaseEffect(Phase))
		{
			Cues.push_back({*Effect, Where, Delay});
		}
	};
	Add("ready", 0, Delays.Ready);
	if (Delays.bCast)
	{
		Add("cast", 0, Delays.Cast);
	}
	Add("activate", 0, Delays.Activate);
	Add("follow", 1, Delays.Follow);
	// A follow phase whose effect is unknown produces no flight, so the impact then uses the
	// earlier delay.
	Add("impact", 2, FindPhaseEffect("follow") ? Delays.ImpactAfterFlight : Delays.Impact);
	return Cues;
}
} // namespace

float FVormekFxPart::EvaluateSize(float T) const
{
	if (SizeKeys.empty())
	{
		return 1.0f;
	}
	// Written as a negation so that a NaN time also lands on the first key instead of entering the
	// search.
	if (!(T > SizeKeys.front().Time))
	{
		return SizeKeys.front().Size;
	}
	size_t Index = 0;
	float Fraction = 0.0f;
	// The search fails past the last key, and also for a single key, which has no segment.
	if (!FindSegment(SizeKeys, T, Index, Fraction))
	{
		return SizeKeys.back().Size;
	}
	return SizeKeys[Index - 1].Size + Fraction * (SizeKeys[Index].Size - SizeKeys[Index - 1].Size);
}

FColor FVormekFxPart::EvaluateColor(float T) const
{
	if (ColorKeys.empty())
	{
		return Color;
	}
	// Same order as in EvaluateSize: the first key is settled before FindSegment, so the fraction
	// does not start below zero.
	if (!(T > ColorKeys.front().Time))
	{
		return ColorKeys.front().Color;
	}
	size_t Index = 0;
	float Fraction = 0.0f;
	if (!FindSegment(ColorKeys, T, Index, Fraction))
	{
		return ColorKeys.back().Color;
	}
	const FColor& From = ColorKeys[Index - 1].Color;
	const FColor& To = ColorKeys[Index].Color;
	return FColor(LerpChannel(From.R, To.R, Fraction), LerpChannel(From.G, To.G, Fraction),
		LerpChannel(From.B, To.B, Fraction), LerpChannel(From.A, To.A, Fraction));
}

FVector2D FVormekFxPart::EvaluateTextureMotion(const FVector2D& Base, float Time) const
{
	return Base + TextureMotion * double(std::max(Time, 0.0f));
}

const FVormekSkillEffect* FVormekSkillEffectCatalog::FindEffect(std::string_view Name) const
{
	const auto Found = Effects.find(Name);
	return Found != Effects.end() ? &Found->second : nullptr;
}

std::string FVormekSkillEffectCatalog::GetSkillVoice(int32 SkillId, int32 Tribe) const
{
	const auto Found = Voices.find(SkillId);
	// The size test guards the index below, since the table is public and may be filled by
	// something other than the parser.
	if (Found == Voices.end() || Found->second.size() != 2 || !IsValidClassId(Tribe))
	{
		return std::string();
	}
	return Found->second[Tribe < 4 ? 0 : 1];
}

std::vector<FVormekFxCue> FVormekSkillEffectCatalog::BuildDefaultCuePlan(int32 SkillId) const
{
	// In field order: ready, cast, activate, follow, impact, impact after flight, and whether cast
	// is shown. The 0.75 is the 0.35 s start of the follow plus the 0.4 s flight, so it has to
	// change along with FlightMs.
	return BuildCues(*this, SkillId, {0.0f, 0.0f, 0.35f, 0.35f, 0.35f, 0.75f, true});
}

std::vector<FVormekFxCue> FVormekSkillEffectCatalog::BuildTimedCuePlan(
	int32 SkillId, int32 ReadyMs, int32 CastMs, int32 ApplyMs) const
{
	// Whole milliseconds add up exactly; each delay is rounded to a float once.
	const int64 Ready = std::max(ReadyMs, 0);
	// The sums are 64-bit, so large inputs cannot overflow. With 500 ms ready, 1200 ms casting and
	// 300 ms apply, activate comes at 1.7 s, follow at 2.0 s and impact at 2.4 s, or at 2.0 s
	// without a follow effect.
	const int64 Casting = Ready + std::max(CastMs, 0);
	const int64 Applied = Casting + std::max(ApplyMs, 0);
	return BuildCues(*this, SkillId,
		{0.0f, MsToSeconds(Ready), MsToSeconds(Casting), MsToSeconds(Applied), MsToSeconds(Applied),
			MsToSeconds(Applied + FlightMs), CastMs > 0});
}

const FVormekSkillEffectCatalog& VormekSkillFx::GetSkillEffectCatalog()
{
	static TVormekProcessTable<FVormekSkillEffectCatalog> Catalog(
		+[]
		{
			FVormekSkillEffectCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/SkillEffects.json");
			std::string Text;
			// The parser leaves its target alone on failure, so both failures return a catalog
			// that is still empty.
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseSkillEffectCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek skill effects: invalid or missing %s; skills show no effects", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekSkillFx::ParseSkillEffectCatalog(FVormekSkillEffectCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const std::shared_ptr<FJsonObject>* Skills = nullptr;
	const std::shared_ptr<FJsonObject>* Effects = nullptr;
	// Both sections are required; a file with only one of them is refused.
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetObjectField("skills", Skills) || !*Skills ||
		!Root->TryGetObjectField("effects", Effects) || !*Effects)
	{
		return false;
	}
	// Filled locally so that each early return below leaves Out as it was.
	FVormekSkillEffectCatalog Catalog;
	for (const auto& [Name, Value] : (*Effects)->GetValues())
	{
		FVormekSkillEffect Effect;
		if (!ReadEffect(Value, Effect))
		{
			return false;
		}
		// Names that differ only in case share one entry, and the effect visited last stays.
		Catalog.Effects.insert_or_assign(Name, std::move(Effect));
	}
	for (const auto& [Key, Value] : (*Skills)->GetValues())
	{
		const std::shared_ptr<FJsonObject>* Skill = nullptr;
		if (!Value || !Value->TryGetObject(Skill) || !*Skill)
		{
			return false;
		}
		const int32 SkillId = Str::Atoi(Key);
		FVormekSkillEffectCatalog::FPhaseTable& Phases = Catalog.SkillPhases[SkillId];
		// Different keys can give the same id, such as "7" and "07". Clearing keeps the phases of
		// the earlier one from mixing with those of the later.
		Phases.clear();
		const FJsonValueArray* Voices = nullptr;
		if ((*Skill)->TryGetArrayField("voices", Voices) && Voices->size() == 2)
		{
			std::vector<std::string>& Names = Catalog.Voices[SkillId];
			Names.assign(2, std::string());
			for (size_t Index = 0; Index < 2; ++Index)
			{
				// A slot that is not a string stays empty, so the other voice keeps its position
				// and still belongs to the right group of tribes.
				if ((*Voices)[Index] && (*Voices)[Index]->Type == EJson::String)
				{
					(*Voices)[Index]->TryGetString(Names[Index]);
				}
			}
		}
		for (const auto& [Phase, Effect] : (*Skill)->GetValues())
		{
			// The type test is what separates phases from other members: "voices" is an array and
			// is passed over here. Effect names are not checked against the effects table;
			// BuildCues drops the unknown ones later.
			if (Effect && Effect->Type == EJson::String)
			{
				std::string EffectName;
				Effect->TryGetString(EffectName);
				Phases.insert_or_assign(Phase, std::move(EffectName));
			}
		}
	}
	Out = std::move(Catalog);
	return true;
}

void VormekSkillFx::ReadVectorField(const FJsonObject& Object, const char* Field, FVector& Out)
{
	double Numbers[3] = {};
	if (ReadNumbers(Object, Field, 3, Numbers))
	{
		Out = FVector(Numbers[0], Numbers[1], Numbers[2]);
	}
}
