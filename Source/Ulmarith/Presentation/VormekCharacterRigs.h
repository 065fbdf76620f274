#pragma once

// Object paths of a tribe's rig, its clips and its skill clips, and the locomotion clip a movement
// speed picks. Nothing here loads an asset.

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>

// The clip codes of a rig, in this order; the code is the suffix of the clip's asset name.
enum class EVormekCharacterClip : uint8
{
	STD,
	WLK,
	RUN,
	ATK,
	HIT,
	DIE,
	A1H,
	A2H,
	AAX,
	ASP
};

// The literal code ("STD" ... "ASP") of clip 0..9; empty for any other value.
const char* GetCharacterClipCode(uint8 Clip);

// "/Game/Generated/CharacterRigs/<T>/SK_PC_<T>.SK_PC_<T>"; empty when Tribe is not 0..7.
std::string MakeCharacterMeshPath(int32 Tribe);
// The clip of code Clip (0..9); empty when Tribe is not 0..7 or Clip is not a code.
std::string MakeCharacterClipPath(int32 Tribe, uint8 Clip);
// The same pattern with a clip name: a code or a combat stance name such as "C1S"; empty when
// Tribe is not 0..7 or Clip is empty.
std::string MakeCharacterClipPathFromName(int32 Tribe, std::string_view Clip);
// A skill clip: an "S" before the clip name; empty when Tribe is not 0..7 or Clip is empty.
std::string MakeCharacterSkillClipPath(int32 Tribe, std::string_view Clip);

// Speed in centimetres per second: 0 (stand) below 10, 1 (walk) below 350, 2 (run) from 350.
uint8 ChooseLocomotionClip(double Speed);

class USkeletalMesh;
// What a character shows while its tribe's rig does not load: a mesh of the rig's name and of a
// standing figure's bounds, without geometry, which the renderer draws as its placeholder (and
// names once). One per tribe, kept for the process; null when Tribe is not 0..7.
USkeletalMesh* GetPlaceholderRig(int32 Tribe);
