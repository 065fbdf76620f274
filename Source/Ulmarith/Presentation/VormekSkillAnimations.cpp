/*
 * Reads the skill animation rules from JSON and answers which clip a tribe plays for a skill, a
 * weapon block and a casting phase. The catalog getter hands its table a loader that reads the
 * file and parses it into a local catalog, which replaces the output only on success.
 * GetWeaponBlock turns held items into a block number, and GetSkillClipName and FindPhaseClip use
 * that number as an index into five-entry lists. Lookups that find nothing return an empty string
 * or 0.
 */
#include "Presentation/VormekSkillAnimations.h"
#include "Framework/VormekProcessTables.h"

#include "Framework/VormekTribes.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace
{
// Variant and phase lists must have this length. The last index is the bare-hands block, and the
// upper bound 4.0 for weapon blocks in ParseSkillAnimationCatalog depends on the same count.
constexpr size_t BlockCount = 5;
constexpr int32 BareHandsBlock = 4;

using FJsonObjectPtr = const std::shared_ptr<FJsonObject>*;

// The member's text when it is a JSON string; empty for anything else.
std::string ReadClip(const std::shared_ptr<FJsonValue>& Value)
{
	std::string Clip;
	if (Value && Value->Type == EJson::String)
	{
		Value->TryGetString(Clip);
	}
	return Clip;
}

bool ReadObject(const std::shared_ptr<FJsonValue>& Value, FJsonObjectPtr& Out)
{
	return Value && Value->TryGetObject(Out) && *Out;
}

// Exactly one entry per weapon block.
bool ReadBlockList(const std::shared_ptr<FJsonValue>& Value, const FJsonValueArray*& Out)
{
	return Value && Value->TryGetArray(Out) && Out->size() == BlockCount;
}

// Per tribe, per skill: Read turns the skill's value into an entry; false rejects the document.
template <typename ValueType, typename ReadFunction>
bool ReadTribeTable(const FJsonObject& Root, const char* Name,
	FVormekSkillAnimationCatalog::TTribeTable<ValueType>& Out, ReadFunction Read)
{
	FJsonObjectPtr Tribes = nullptr;
	// A missing table is no error and leaves Out empty, which makes "variants" and "phases"
	// optional.
	if (!Root.TryGetObjectField(Name, Tribes) || !*Tribes)
	{
		return true;
	}
	for (const auto& [TribeName, TribeValue] : (*Tribes)->GetValues())
	{
		FJsonObjectPtr Skills = nullptr;
		if (!ReadObject(TribeValue, Skills))
		{
			return false;
		}
		std::map<int32, ValueType>& Table = Out[TribeName];
		for (const auto& [Key, Value] : (*Skills)->GetValues())
		{
			// Each skill needs a fresh entry because the list readers append to it.
			ValueType Entry;
			if (!Read(Value, Entry))
			{
				return false;
			}
			// Keys are compared as numbers, so of "7" and "07" the one read later replaces the
			// other.
			Table.insert_or_assign(Str::Atoi(Key), std::move(Entry));
		}
	}
	return true;
}

bool ReadVariants(const std::shared_ptr<FJsonValue>& Value, std::vector<std::string>& Out)
{
	const FJsonValueArray* Array = nullptr;
	if (!ReadBlockList(Value, Array))
	{
		return false;
	}
	for (const std::shared_ptr<FJsonValue>& Element : *Array)
	{
		// An element that is not text still takes its place as an empty string, because the
		// position is the block number.
		Out.push_back(ReadClip(Element));
	}
	return true;
}

bool ReadPhaseSets(const std::shared_ptr<FJsonValue>& Value, std::vector<FVormekSkillPhaseSet>& Out)
{
	const FJsonValueArray* Array = nullptr;
	if (!ReadBlockList(Value, Array))
	{
		return false;
	}
	for (const std::shared_ptr<FJsonValue>& Element : *Array)
	{
		FJsonObjectPtr Object = nullptr;
		// Stricter than ReadVariants: one element that is not an object rejects the whole
		// document. A phase missing inside an object merely becomes an empty clip.
		if (!ReadObject(Element, Object))
		{
			return false;
		}
		Out.push_back({ReadClip((*Object)->TryGetField("ready")), ReadClip((*Object)->TryGetField("cast")),
			ReadClip((*Object)->TryGetField("activate"))});
	}
	return true;
}

template <typename ValueType>
const ValueType* FindTribeEntry(
	const FVormekSkillAnimationCatalog::TTribeTable<ValueType>& Table, int32 Tribe, int32 SkillId)
{
	// The id is checked before it is turned into a name. The returned pointer refers to an entry
	// inside Table, so it must not outlive the catalog.
	if (!IsValidClassId(Tribe))
	{
		return nullptr;
	}
	const auto FoundTribe = Table.find(GetTribeName(Tribe));
	if (FoundTribe == Table.end())
	{
		return nullptr;
	}
	const auto FoundSkill = FoundTribe->second.find(SkillId);
	return FoundSkill != FoundTribe->second.end() ? &FoundSkill->second : nullptr;
}

template <typename ValueType>
const std::map<int32, ValueType>* FindTribe(
	const FVormekSkillAnimationCatalog::TTribeTable<ValueType>& Table, const std::string& TribeName)
{
	const auto Found = Table.find(TribeName);
	return Found != Table.end() ? &Found->second : nullptr;
}
} // namespace

std::string FVormekSkillPhaseSet::FindClip(std::string_view Phase) const
{
	if (Str::Equals(Phase, "ready"))
	{
		return Ready;
	}
	if (Str::Equals(Phase, "cast"))
	{
		return Cast;
	}
	return Str::Equals(Phase, "activate") ? Activate : std::string();
}

int32 FVormekSkillAnimationCatalog::GetWeaponBlock(const std::vector<int32>& HeldItems) const
{
	// The first held item with a known block decides, so the order of HeldItems matters. With
	// items 5 and 9, where only 9 is listed under block 2, the result is 2.
	for (const int32 ItemId : HeldItems)
	{
		const auto Found = WeaponBlocks.find(ItemId);
		if (Found != WeaponBlocks.end())
		{
			return Found->second;
		}
	}
	return BareHandsBlock;
}

std::string FVormekSkillAnimationCatalog::GetSkillClipName(int32 Tribe, int32 SkillId, int32 Block) const
{
	// The block's own variant goes first; an empty variant or a block outside 0..4 falls back to
	// the tribe's general clip. With variants "a" for block 0 and empty text for block 1, block 1
	// gets the general clip.
	if (Block >= 0 && Block < int32(BlockCount))
	{
		const std::vector<std::string>* Blocks = FindTribeEntry(Variants, Tribe, SkillId);
		if (Blocks && size_t(Block) < Blocks->size() && !(*Blocks)[size_t(Block)].empty())
		{
			return (*Blocks)[size_t(Block)];
		}
	}
	const std::string* Clip = FindTribeEntry(TribeClips, Tribe, SkillId);
	return Clip ? *Clip : std::string();
}

bool FVormekSkillAnimationCatalog::HasOriginalPhases(int32 Tribe, int32 SkillId) const
{
	const std::vector<FVormekSkillPhaseSet>* Sets = FindTribeEntry(Phases, Tribe, SkillId);
	return Sets && std::any_of(Sets->begin(), Sets->end(), VormekSkillAnimations::HasAnyPhaseClip);
}

std::string FVormekSkillAnimationCatalog::FindPhaseClip(
	int32 Tribe, int32 SkillId, int32 Block, std::string_view Phase) const
{
	const std::vector<FVormekSkillPhaseSet>* Sets = FindTribeEntry(Phases, Tribe, SkillId);
	if (!Sets)
	{
		return std::string();
	}
	// A block with at least one clip is used as a whole: if it has only "cast", asking for "ready"
	// gives an empty string and borrows nothing from other blocks. Only a block without clips, or
	// one out of range, uses the first set that has any.
	if (Block >= 0 && size_t(Block) < Sets->size() && VormekSkillAnimations::HasAnyPhaseClip((*Sets)[size_t(Block)]))
	{
		return (*Sets)[size_t(Block)].FindClip(Phase);
	}
	const auto First = std::find_if(Sets->begin(), Sets->end(), VormekSkillAnimations::HasAnyPhaseClip);
	return First != Sets->end() ? First->FindClip(Phase) : std::string();
}

double FVormekSkillAnimationCatalog::FindClipDuration(std::string_view Clip) const
{
	const auto Found = ClipDurations.find(Clip);
	// Unusable durations are stored as 0 too, so callers cannot tell an unknown clip from one with
	// a bad value.
	return Found != ClipDurations.end() ? Found->second : 0.0;
}

std::vector<std::string> FVormekSkillAnimationCatalog::CollectTribeClipNames(int32 Tribe) const
{
	std::vector<std::string> Names;
	if (!IsValidClassId(Tribe))
	{
		return Names;
	}
	// The set only filters repeats, ignoring case; Names keeps the first spelling and the order of
	// discovery: general clips, then variants, then phases.
	std::set<std::string, Str::FCaseInsensitiveLess> Seen;
	const auto Add = [&Names, &Seen](const std::string& Clip)
	{
		if (Seen.insert(Clip).second)
		{
			Names.push_back(Clip);
		}
	};
	const std::string TribeName = GetTribeName(Tribe);
	if (const auto* Clips = FindTribe(TribeClips, TribeName))
	{
		for (const auto& [SkillId, Clip] : *Clips)
		{
			Add(Clip);
		}
	}
	if (const auto* Blocks = FindTribe(Variants, TribeName))
	{
		for (const auto& [SkillId, Clips] : *Blocks)
		{
			for (const std::string& Clip : Clips)
			{
				if (!Clip.empty())
				{
					Add(Clip);
				}
			}
		}
	}
	if (const auto* PhaseSets = FindTribe(Phases, TribeName))
	{
		for (const auto& [SkillId, Sets] : *PhaseSets)
		{
			for (const FVormekSkillPhaseSet& Set : Sets)
			{
				for (const std::string* Clip : {&Set.Ready, &Set.Cast, &Set.Activate})
				{
					if (!Clip->empty())
					{
						Add(*Clip);
					}
				}
			}
		}
	}
	return Names;
}

const FVormekSkillAnimationCatalog& VormekSkillAnimations::GetSkillAnimationCatalog()
{
	// The unary plus converts the captureless lambda to a plain function pointer for the table's
	// constructor.
	static TVormekProcessTable<FVormekSkillAnimationCatalog> Catalog(+[]
																	 {
																		 FVormekSkillAnimationCatalog Loaded;
																		 LoadSkillAnimationCatalog(Loaded);
																		 return Loaded;
																	 });
	return Catalog.Get();
}

void VormekSkillAnimations::LoadSkillAnimationCatalog(FVormekSkillAnimationCatalog& Out)
{
	// A failed parse leaves Out alone, so this reset is what guarantees an empty catalog, without
	// leftovers from an earlier load, when the file is missing or refused.
	Out = FVormekSkillAnimationCatalog();
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/SkillAnimations.json");
	std::string Text;
	if (!FFileHelper::LoadFileToString(Text, Path) || !ParseSkillAnimationCatalog(Out, Text))
	{
		UE_LOG(LogTemp, Warning, "Vormek skills: invalid or missing %s; skills play the attack clip", Path);
	}
}

bool VormekSkillAnimations::ParseSkillAnimationCatalog(FVormekSkillAnimationCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	FJsonObjectPtr Tribes = nullptr;
	// "tribes" is the one member the document must have.
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetObjectField("tribes", Tribes) || !*Tribes)
	{
		return false;
	}
	// Filled separately so that a document rejected halfway leaves Out unchanged.
	FVormekSkillAnimationCatalog Catalog;
	const auto ReadSingleClip = [](const std::shared_ptr<FJsonValue>& Value, std::string& Clip)
	{
		// The value is the clip's name; one that is not text names no clip.
		if (Value)
		{
			Value->TryGetString(Clip);
		}
		return true;
	};
	if (!ReadTribeTable(*Root, "tribes", Catalog.TribeClips, ReadSingleClip) ||
		!ReadTribeTable(*Root, "variants", Catalog.Variants, ReadVariants) ||
		!ReadTribeTable(*Root, "phases", Catalog.Phases, ReadPhaseSets))
	{
		return false;
	}
	FJsonObjectPtr Blocks = nullptr;
	if (Root->TryGetObjectField("weapon_blocks", Blocks) && *Blocks)
	{
		for (const auto& [Key, Value] : (*Blocks)->GetValues())
		{
			double Number = 0.0;
			// NaN is sorted out here because the clamp below would let it through to the integer
			// cast.
			if (Value && Value->TryGetNumber(Number) && !std::isnan(Number))
			{
				// Clamping happens while the value is still a double, since casting one beyond the
				// int32 range is undefined. So 2.9 becomes 2, -3 becomes 0 and 9 becomes 4.
				Catalog.WeaponBlocks.insert_or_assign(Str::Atoi(Key), int32(std::clamp(std::trunc(Number), 0.0, 4.0)));
			}
		}
	}
	FJsonObjectPtr Durations = nullptr;
	if (Root->TryGetObjectField("clip_durations", Durations) && *Durations)
	{
		for (const auto& [Clip, Value] : (*Durations)->GetValues())
		{
			double Seconds = 0.0;
			// The negated comparison also catches NaN, which a plain test for zero or less would
			// let pass.
			if (!Value || !Value->TryGetNumber(Seconds) || !(Seconds > 0.0))
			{
				Seconds = 0.0;
			}
			Catalog.ClipDurations.insert_or_assign(Clip, Seconds);
		}
	}
	Out = std::move(Catalog);
	return true;
}

bool VormekSkillAnimations::HasAnyPhaseClip(const FVormekSkillPhaseSet& Set)
{
	return !Set.Ready.empty() || !Set.Cast.empty() || !Set.Activate.empty();
}

// "ready" and "cast" last at least until the whole cast time has passed since CastStart, however
// short their clip is. With both starts at 10.0, a clip of 0.8 s, ReadyMs 500 and CastMs 1500, the
// end is the larger of 10.8 and 12.0, so 12.0; a clip of 3 s would end at 13.0. Any other phase
// ends with its clip.
double VormekSkillAnimations::GetPhaseEndTime(
	std::string_view Phase, double CastStart, double PhaseStart, double ClipSeconds, int32 ReadyMs, int32 CastMs)
{
	const double End = PhaseStart + ClipSeconds;
	if (Str::Equals(Phase, "ready") || Str::Equals(Phase, "cast"))
	{
		// The milliseconds add up as integers first; 64 bits keep any pair of them exact.
		return std::max(End, CastStart + double(int64(ReadyMs) + int64(CastMs)) * 0.001);
	}
	return End;
}
