/*
 * Turns a sound name into a positional sound that ends on its own. PlaySkillSound moves to the
 * game thread when needed, maps the name to a file path, and gets the decoded samples from
 * LoadSkillSound, which parses a file on a cache miss and keeps the result if it is accepted. Each
 * play queues the shared samples into a new procedural wave, so overlapping plays do not share a
 * queue. A repeating timer then watches the component and its wave through weak pointers and stops
 * the sound after the queue has run empty.
 */
#include "Presentation/VormekSkillAudio.h"

#include "Audio/Audio.h"
#include "Core/Async.h"
#include "Core/Check.h"
#include "Core/DateTime.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/World.h"

#include <cstring>
#include <map>

namespace
{
// Builds the value byte by byte, so the result is little-endian on any host and Offset needs no
// alignment. There is no bounds check: the caller must know that four bytes exist from Offset on.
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
	// The length test comes first because the two tag reads reach up to byte 12.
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
	// Eight bytes are a chunk's tag and size, so the condition guarantees both can be read. A tail
	// shorter than that is ignored.
	for (size_t Offset = 12; Offset + 8 <= Bytes.size();)
	{
		const size_t Size = ReadU32(Bytes, Offset + 4);
		const size_t Body = Offset + 8;
		// Body is at most the file size here, so the subtraction cannot wrap. A chunk that claims
		// more bytes than remain refuses the whole file.
		if (Size > Bytes.size() - Body)
		{
			return false;
		}
		if (IsTag(Bytes, Offset, "fmt "))
		{
			// The fields read below reach up to byte 16 of the chunk body.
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
	// Checked after the loop, so the format and data chunks may come in either order. A stereo
	// frame is 4 bytes: 4002 data bytes would leave half a frame and are refused.
	if (!bFormat || Data == nullptr || FormatTag != 1 || Bits != 16 || (Channels != 1 && Channels != 2) || Rate == 0 ||
		DataSize == 0 || DataSize % (2 * size_t(Channels)) != 0)
	{
		return false;
	}
	Out.PcmData.assign(Data, Data + DataSize);
	Out.SampleRate = Rate;
	Out.NumChannels = Channels;
	// Bytes divided by bytes per second: 88200 bytes of mono at 22050 Hz last 88200 / (22050 * 2 *
	// 1) = 2 seconds.
	Out.Duration = float(double(DataSize) / (double(Rate) * 2.0 * Channels));
	return true;
}

std::shared_ptr<const FVormekSkillSound> VormekSkillAudio::LoadSkillSound(const std::string& RelativePath)
{
	check(IsInGameThread());
	// The map has no lock, which is why the function insists on the game thread. Entries are not
	// removed, so a file changed on disk is not read again once it has loaded.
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

namespace
{
// What a playing sound's watcher shares with the player.
struct FSkillSoundPlayState
{
	FTimerHandle Timer;
	// Platform time at which the queue was first seen empty; negative until then.
	double EmptySince = -1.0;
};
} // namespace

void VormekSkillAudio::PlaySkillSound(
	const UObject* WorldContext, const std::string& Name, const FVector& Location, bool bVoice)
{
	if (!WorldContext || Name.empty())
	{
		return;
	}
	if (!IsInGameThread())
	{
		TWeakObjectPtr<const UObject> Weak(WorldContext);
		// Name and Location are captured by value because the caller's references may be gone when
		// the task runs.
		AsyncTask(ENamedThreads::GameThread,
			[Weak, Name, Location, bVoice]
			{
				if (const UObject* Context = Weak.Get())
				{
					PlaySkillSound(Context, Name, Location, bVoice);
				}
			});
		return;
	}
	UWorld* World = WorldContext->GetWorld();
	if (!World || World->IsNetMode(NM_DedicatedServer) || !World->GetAudioDevice())
	{
		return;
	}
	const std::string Path = GetSkillSoundPath(Name, bVoice);
	const std::shared_ptr<const FVormekSkillSound> Sound = Path.empty() ? nullptr : LoadSkillSound(Path);
	if (!Sound)
	{
		return;
	}
	USoundWaveProcedural* Wave = NewObject<USoundWaveProcedural>(World);
	Wave->SampleRate = int32(Sound->SampleRate);
	Wave->NumChannels = Sound->NumChannels;
	Wave->Duration = Sound->Duration;
	Wave->bLooping = false;
	Wave->SoundGroup = bVoice ? SOUNDGROUP_Voice : SOUNDGROUP_Effects;
	Wave->QueueAudio(Sound->PcmData.data(), int32(Sound->PcmData.size()));

	USoundAttenuation* Attenuation = NewObject<USoundAttenuation>(World);
	Attenuation->Attenuation.bAttenuate = true;
	Attenuation->Attenuation.bSpatialize = true;
	Attenuation->Attenuation.AttenuationShapeExtents = FVector(150.0, 150.0, 150.0);
	Attenuation->Attenuation.FalloffDistance = 3000.0f;

	UAudioComponent* Component = UGameplayStatics::SpawnSoundAtLocation(
		World, Wave, Location, FRotator::ZeroRotator, 1.0f, 1.0f, 0.0f, Attenuation, nullptr, true);
	if (!Component)
	{
		return;
	}
	// A procedural sound never ends by itself: the watcher stops it once its queue has stayed empty
	// for a quarter second. It watches the sound, not the object that asked for it, so a sound whose
	// caster went away still ends (and its watcher with it).
	auto State = std::make_shared<FSkillSoundPlayState>();
	// Weak pointers let the watcher notice that its sound is gone without keeping it alive. The
	// timer handle sits in the shared state because the callback needs it to clear its own timer.
	TWeakObjectPtr<UAudioComponent> WeakComponent(Component);
	TWeakObjectPtr<USoundWaveProcedural> WeakWave(Wave);
	TWeakObjectPtr<UWorld> WeakWorld(World);
	World->GetTimerManager().SetTimer(
		State->Timer,
		[State, WeakComponent, WeakWave, WeakWorld]
		{
			UAudioComponent* Playing = WeakComponent.Get();
			const USoundWaveProcedural* PlayingWave = WeakWave.Get();
			UWorld* Owner = WeakWorld.Get();
			if (Playing && PlayingWave && Playing->IsActive())
			{
				if (PlayingWave->GetAvailableAudioByteCount() > 0)
				{
					return;
				}
				const double Now = FPlatformTime::Seconds();
				if (State->EmptySince < 0.0)
				{
					State->EmptySince = Now;
				}
				// With checks every 0.1 s, a queue first seen empty at 10.0 is stopped by the
				// check near 10.3, the first one at least 0.25 s later.
				if (Now - State->EmptySince >= 0.25)
				{
					if (Owner)
					{
						Owner->GetTimerManager().ClearTimer(State->Timer);
					}
					Playing->Stop();
				}
				return;
			}
			// Reached when the component or wave is gone or playback is no longer active, so
			// nothing is left to stop and only the timer has to end.
			if (Owner)
			{
				Owner->GetTimerManager().ClearTimer(State->Timer);
			}
			State->Timer = FTimerHandle();
		},
		0.1f, true, 0.1f);
}
