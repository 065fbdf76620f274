#pragma once

// Skill sounds: 16-bit PCM wave files under "Characters/Fx/Audio" ("effects/" for effect sounds,
// "voices/" for voice lines), read once per process and kept in a cache.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <memory>
#include <string>
#include <vector>

class UObject;

struct FVormekSkillSound
{
	// 16-bit signed little-endian samples, interleaved when stereo.
	std::vector<uint8> PcmData;
	uint32 SampleRate = 0;
	// 1 or 2.
	uint16 NumChannels = 0;
	// Seconds.
	float Duration = 0.0f;
};

namespace VormekSkillAudio
{
// The sound's path relative to the sound folder ("voices/" or "effects/", the name in lower case,
// ".wav"); empty when the name is empty or holds anything but A-Z, a-z, 0-9, "-" and "_", which
// keeps every sound inside its folder.
std::string GetSkillSoundPath(const std::string& Name, bool bVoice);
// The sound at that relative path, from the cache or read now; empty when the file is missing or
// not an accepted wave (failures are not cached). Game thread only.
std::shared_ptr<const FVormekSkillSound> LoadSkillSound(const std::string& RelativePath);
// Reads a RIFF wave held in memory: only 16-bit PCM, mono or stereo, a rate above 0 and sample
// data that is not empty and holds whole frames. False, Out untouched, for anything else.
bool ParseSkillSound(FVormekSkillSound& Out, const std::vector<uint8>& Bytes);
// Plays the named sound once at Location as a positional sound (full volume within 150 units, then
// fading over 3000), and stops it about a quarter second after its samples have run out. Voice
// lines come from "voices/", effect sounds from "effects/". Nothing on a dedicated server, in a
// world without an audio device, or for a name that is not a plain sound name. Any thread: off
// the game thread the sound is played by the next core tick, if WorldContext still exists.
void PlaySkillSound(const UObject* WorldContext, const std::string& Name, const FVector& Location, bool bVoice);
} // namespace VormekSkillAudio
