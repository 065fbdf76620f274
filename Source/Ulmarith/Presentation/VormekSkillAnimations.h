#pragma once

// The skill animation catalog ("Rules/SkillAnimations.json"): which clip a tribe plays for a skill,
// by the weapon block of what it holds, the three timed phases ("ready", "cast", "activate") some
// skills show instead of one clip, and how long each clip lasted in the old client. Clip names
// become object paths through MakeCharacterSkillClipPath; nothing here loads an asset.

#include "Core/CoreTypes.h"
#include "Core/Str.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The clips of the three phases of one weapon block; an empty clip is a phase without one.
struct FVormekSkillPhaseSet
{
	std::string Ready;
	std::string Cast;
	std::string Activate;

	// The clip of "ready", "cast" or "activate" (ignoring case); empty for any other name.
	std::string FindClip(std::string_view Phase) const;

	bool operator==(const FVormekSkillPhaseSet&) const = default;
};

// Tribe names key every table of tribes; they and clip names compare ignoring case.
struct FVormekSkillAnimationCatalog
{
	template <typename ValueType>
	using TTribeTable = std::map<std::string, std::map<int32, ValueType>, Str::FCaseInsensitiveLess>;

	// The tribe's one clip per skill.
	TTribeTable<std::string> TribeClips;
	// Per skill five clips, one per weapon block; empty for a block without its own clip.
	TTribeTable<std::vector<std::string>> Variants;
	// Item id -> block 0..4; block 4 is also bare hands.
	std::unordered_map<int32, int32> WeaponBlocks;
	// Seconds the clip lasted in the old client, never negative.
	std::map<std::string, double, Str::FCaseInsensitiveLess> ClipDurations;
	// Per skill five phase sets, one per weapon block.
	TTribeTable<std::vector<FVormekSkillPhaseSet>> Phases;

	// The block of the first held item that the table lists; 4 when none is listed.
	int32 GetWeaponBlock(const std::vector<int32>& HeldItems) const;
	// The block's own clip when it has one, else the tribe's single clip; a Block outside 0..4
	// always gives the single clip. Empty when there is none or Tribe is not 0..7.
	std::string GetSkillClipName(int32 Tribe, int32 SkillId, int32 Block) const;
	// True when the skill has phases for the tribe and at least one of its phase sets has a clip.
	bool HasOriginalPhases(int32 Tribe, int32 SkillId) const;
	// The clip of one phase from the block's set when that set has any clip, else from the first
	// set in block order that has one. A phase left empty in the chosen set stays empty.
	std::string FindPhaseClip(int32 Tribe, int32 SkillId, int32 Block, std::string_view Phase) const;
	// 0 when the clip has no entry.
	double FindClipDuration(std::string_view Clip) const;
	// Every clip name the tribe's entries use, once each (ignoring case): single clips, an empty
	// one included, then variants, then phase clips.
	std::vector<std::string> CollectTribeClipNames(int32 Tribe) const;

	bool operator==(const FVormekSkillAnimationCatalog&) const = default;
};

namespace VormekSkillAnimations
{
// The process-wide catalog, loaded on the first call.
const FVormekSkillAnimationCatalog& GetSkillAnimationCatalog();
// Empties Out and reads the rule file into it; a missing or refused file logs one warning.
void LoadSkillAnimationCatalog(FVormekSkillAnimationCatalog& Out);
// On success all five tables of Out are replaced at once; on failure Out is left as it was.
bool ParseSkillAnimationCatalog(FVormekSkillAnimationCatalog& Out, const std::string& Json);
// True when at least one clip of the set is not empty.
bool HasAnyPhaseClip(const FVormekSkillPhaseSet& Set);
// When a phase's pose ends: PhaseStart + ClipSeconds; "ready" and "cast" (ignoring case) hold at
// least until the activation, CastStart + (ReadyMs + CastMs) / 1000.
double GetPhaseEndTime(
	std::string_view Phase, double CastStart, double PhaseStart, double ClipSeconds, int32 ReadyMs, int32 CastMs);
} // namespace VormekSkillAnimations
