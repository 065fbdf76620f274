#include "Presentation/VormekSkillAudio.h"

#include "Core/Check.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <cstring>
#include <map>

namespace
{
uint32 ReadU32(const std::vector<uint8>& Bytes, size_t Offset)
{
	return uint32(Bytes[Offset]) | (uint32(Bytes[Offset + 1]) << 8) | (uint32(Bytes[Offset + 2]) << 16) |
		(uint32(Bytes[Offset + 3]) << 24);
}

uint16 ReadU16(const std::vector<uint8>& Bytes, size_t Offset)
{
	return uint16(Bytes[Offset] | (Bytes[Offset + 1] << 8));
}

bool IsTag(const std::vector<uint8>& Bytes, size_t Offset, const char* Tag)
{
	return std::memcmp(Bytes.data() + Offset, Tag, 4) == 0;
}
} // namespace

std::string VormekSkillAudio::GetSkillSoundPath(const std::string& Name, bool bVoice)
{
	if (Name.empty())
	{
		return std::string();
	}
	for (const char C : Name)
	{
		const bool bAllowed =
			(C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
		if (!bAllowed)
		{
			return std::string();
		}
	}
	return std::string(bVoice ? "voices/" : "effects/") + Str::ToLower(Name) + ".wav";
}

bool VormekSkillAudio::ParseSkillSound(FVormekSkillSound& Out, const std::vector<uint8>& Bytes)
{
	if (Bytes.size() < 12 || !IsTag(Bytes, 0, "RIFF") || !IsTag(Bytes, 8, "WAVE"))
	{
		return false;
	}
	bool bFormat = false;
	uint16 FormatTag = 0;
	uint16 Channels = 0;
	uint32 Rate = 0;
	uint16 Bits = 0;
	const uint8* Data = nullptr;
	size_t DataSize = 0;
	for (size_t Offset = 12; Offset + 8 <= Bytes.size();)
	{
		const size_t Size = ReadU32(Bytes, Offset + 4);
		const size_t Body = Offset + 8;
		if (Size > Bytes.size() - Body)
		{
			return false;
		}
		if (IsTag(Bytes, Offset, "fmt "))
		{
			if (Size < 16)
			{
				return false;
			}
			bFormat = true;
			FormatTag = ReadU16(Bytes, Body);
			Channels = ReadU16(Bytes, Body + 2);
			Rate = ReadU32(Bytes, Body + 4);
			Bits = ReadU16(Bytes, Body + 14);
		}
		else if (IsTag(Bytes, Offset, "data") && Data == nullptr)
		{
			Data = Bytes.data() + Body;
			DataSize = Size;
		}
		// Chunks are padded to an even size.
		Offset = Body + Size + (Size & 1);
	}
	if (!bFormat || Data == nullptr || FormatTag != 1 || Bits != 16 || (Channels != 1 && Channels != 2) || Rate == 0 ||
		DataSize == 0 || DataSize % (2 * size_t(Channels)) != 0)
	{
		return false;
	}
	Out.PcmData.assign(Data, Data + DataSize);
	Out.SampleRate = Rate;
	Out.NumChannels = Channels;
	Out.Duration = float(double(DataSize) / (double(Rate) * 2.0 * Channels));
	return true;
}

std::shared_ptr<const FVormekSkillSound> VormekSkillAudio::LoadSkillSound(const std::string& RelativePath)
{
	check(IsInGameThread());
	static std::map<std::string, std::shared_ptr<const FVormekSkillSound>, Str::FCaseInsensitiveLess> Cache;
	const auto Found = Cache.find(RelativePath);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	std::vector<uint8> Bytes;
	auto Sound = std::make_shared<FVormekSkillSound>();
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Fx/Audio", RelativePath);
	if (!FFileHelper::LoadFileToArray(Bytes, Path) || !ParseSkillSound(*Sound, Bytes))
	{
		return nullptr;
	}
	Cache.emplace(RelativePath, Sound);
	return Sound;
}
