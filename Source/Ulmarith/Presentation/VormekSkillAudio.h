#pragma once

// Skill sounds: 16-bit PCM wave files under "Characters/Fx/Audio" ("effects/" for effect sounds,
// "voices/" for voice lines), read once per process and kept in a cache.

#include "Core/CoreTypes.h"

#include <memory>
#include <string>
#include <vector>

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
} // namespace VormekSkillAudio
