/*
 * Carries queued PCM bytes from a wave into a stereo mix or into nothing. SpawnSoundAtLocation
 * fills a component and calls Play, which has the device copy what it needs into a voice; after
 * that the voice and the wave meet only in the shared byte buffer. Bytes leave it through Mix,
 * which turns them into output, or through Tick, which discards them at playback speed. The
 * device's lock is taken before a buffer's lock, never the other way round, so new code must keep
 * that order.
 */
#include "Audio/Audio.h"

#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void FProceduralAudioBuffer::Queue(const uint8* Data, size_t Size)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Bytes.insert(Bytes.end(), Data, Data + Size);
}

// A null Out discards the bytes, which is how Tick plays without output. Asking for more than is
// queued takes what there is, so Mix checks the result.
size_t FProceduralAudioBuffer::Consume(uint8* Out, size_t Size)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	const size_t Taken = std::min(Size, Bytes.size());
	if (Out)
	{
		std::copy(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(Taken), Out);
	}
	Bytes.erase(Bytes.begin(), Bytes.begin() + std::ptrdiff_t(Taken));
	return Taken;
}

size_t FProceduralAudioBuffer::Available() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Bytes.size();
}

USoundWaveProcedural::USoundWaveProcedural() : Buffer(std::make_shared<FProceduralAudioBuffer>()) {}

void USoundWaveProcedural::QueueAudio(const uint8* AudioData, int32 BufferSize)
{
	if (AudioData && BufferSize > 0)
	{
		Buffer->Queue(AudioData, size_t(BufferSize));
	}
}

int32 USoundWaveProcedural::GetAvailableAudioByteCount() const
{
	return int32(std::min<size_t>(Buffer->Available(), size_t(INT32_MAX)));
}

// With X 150 and a falloff of 3000, a distance of 1650 gives 1 - 1500 / 3000 = 0.5.
float FSoundAttenuationSettings::GetVolumeAt(double Distance) const
{
	const double Inner = AttenuationShapeExtents.X;
	if (Distance <= Inner)
	{
		return 1.0f;
	}
	if (FalloffDistance <= 0.0f)
	{
		return 0.0f;
	}
	return float(std::clamp(1.0 - (Distance - Inner) / FalloffDistance, 0.0, 1.0));
}

void UAudioComponent::Play(float /*StartTime*/)
{
	// A component holds one voice at a time: while VoiceId is set, another Play does nothing until
	// Stop clears it.
	if (Device && VoiceId == 0)
	{
		VoiceId = Device->StartVoice(*this);
	}
}

void UAudioComponent::Stop()
{
	if (Device && VoiceId != 0)
	{
		Device->StopVoice(VoiceId);
	}
	VoiceId = 0;
	if (bAutoDestroy)
	{
		MarkAsGarbage();
	}
}

bool UAudioComponent::IsActive() const
{
	return Device && VoiceId != 0 && Device->IsVoiceActive(VoiceId);
}

void FAudioDevice::SetListener(const FVector& InLocation)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Listener = InLocation;
}

FVector FAudioDevice::GetListener() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Listener;
}

// Returns 0 for a sound it can't play, an id no voice gets since counting starts at 1. Location,
// volume and attenuation are copied, so later changes to the component don't reach a playing
// voice.
uint64 FAudioDevice::StartVoice(UAudioComponent& Component)
{
	const USoundWaveProcedural* Wave = Cast<USoundWaveProcedural>(Component.Sound);
	if (!Wave || Wave->SampleRate <= 0 || (Wave->NumChannels != 1 && Wave->NumChannels != 2))
	{
		return 0;
	}
	FVoice Voice;
	// Shared ownership keeps the bytes alive for the mixer even if the wave goes away, and audio
	// queued later is still heard.
	Voice.Buffer = Wave->GetBuffer();
	Voice.SampleRate = Wave->SampleRate;
	Voice.NumChannels = Wave->NumChannels;
	Voice.Location = Component.Location;
	Voice.Volume = Component.VolumeMultiplier;
	if (Component.AttenuationSettings && Component.AttenuationSettings->Attenuation.bAttenuate)
	{
		Voice.Attenuation = Component.AttenuationSettings->Attenuation;
		Voice.bAttenuate = true;
	}
	std::lock_guard<std::mutex> Lock(Mutex);
	Voice.Id = NextVoiceId++;
	Plays.push_back({Voice.Location, Voice.SampleRate, Voice.NumChannels, Wave->SoundGroup, Voice.Buffer->Available(),
		Voice.bAttenuate ? Voice.Attenuation.FalloffDistance : 0.0f});
	Voices.push_back(Voice);
	return Voice.Id;
}

void FAudioDevice::StopVoice(uint64 VoiceId)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Voices.erase(std::remove_if(Voices.begin(), Voices.end(), [&](const FVoice& Voice) { return Voice.Id == VoiceId; }),
		Voices.end());
}

bool FAudioDevice::IsVoiceActive(uint64 VoiceId) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return std::any_of(Voices.begin(), Voices.end(), [&](const FVoice& Voice) { return Voice.Id == VoiceId; });
}

int32 FAudioDevice::GetNumActiveVoices() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return int32(Voices.size());
}

void FAudioDevice::Mix(int16* Out, int32 Frames, int32 Rate)
{
	// Sums in 32 bits so that loud voices don't wrap: 30000 + 10000 stays 40000 until the clamp at
	// the end makes it 32767.
	std::vector<int32> Sum(size_t(std::max(Frames, 0)) * 2, 0);
	std::lock_guard<std::mutex> Lock(Mutex);
	for (FVoice& Voice : Voices)
	{
		const float Gain = Voice.Volume *
			(Voice.bAttenuate ? Voice.Attenuation.GetVolumeAt(FVector::Dist(Voice.Location, Listener)) : 1.0f);
		// Nearest-sample resampling: a source frame is taken each time the phase passes a whole step.
		const double Step = double(Voice.SampleRate) / double(std::max(Rate, 1));
		const size_t FrameBytes = size_t(Voice.NumChannels) * 2;
		for (int32 Frame = 0; Frame < Frames; ++Frame)
		{
			// At 22050 Hz into 48000 the step is about 0.459, so the phase reads 0.459, 0.919,
			// 1.378: the third output frame takes a source frame and keeps 0.378.
			Voice.Phase += Step;
			while (Voice.Phase >= 1.0)
			{
				uint8 Bytes[4] = {0, 0, 0, 0};
				if (Voice.Buffer->Consume(Bytes, FrameBytes) < FrameBytes)
				{
					// Clearing the held sample gives silence instead of a stuck level, and the
					// zero phase leaves no debt to catch up when more is queued.
					Voice.Last[0] = Voice.Last[1] = 0;
					Voice.Phase = 0.0;
					break;
				}
				Voice.Last[0] = int16(uint16(Bytes[0]) | uint16(Bytes[1]) << 8);
				Voice.Last[1] =
					Voice.NumChannels == 2 ? int16(uint16(Bytes[2]) | uint16(Bytes[3]) << 8) : Voice.Last[0];
				Voice.Phase -= 1.0;
			}
			if (Out)
			{
				Sum[size_t(Frame) * 2] += int32(float(Voice.Last[0]) * Gain);
				Sum[size_t(Frame) * 2 + 1] += int32(float(Voice.Last[1]) * Gain);
			}
		}
	}
	if (Out)
	{
		for (size_t Index = 0; Index < Sum.size(); ++Index)
		{
			Out[Index] = int16(std::clamp(Sum[Index], -32768, 32767));
		}
	}
}

void FAudioDevice::Tick(float DeltaSeconds)
{
	// Without an output the sounds run out as fast as they would play.
	std::lock_guard<std::mutex> Lock(Mutex);
	for (FVoice& Voice : Voices)
	{
		// The phase carries the part of a frame left over: at 22050 Hz, ticks worth 367.5 frames
		// take 367, then 368.
		const double Frames = double(DeltaSeconds) * Voice.SampleRate + Voice.Phase;
		const size_t Whole = size_t(std::max(Frames, 0.0));
		Voice.Phase = Frames - double(Whole);
		Voice.Buffer->Consume(nullptr, Whole * size_t(Voice.NumChannels) * 2);
	}
}

UAudioComponent* UGameplayStatics::SpawnSoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound,
	const FVector& Location, const FRotator& /*Rotation*/, float VolumeMultiplier, float PitchMultiplier,
	float StartTime, USoundAttenuation* AttenuationSettings, UObject* /*ConcurrencySettings*/, bool bAutoDestroy)
{
	UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	FAudioDevice* Device = World ? World->GetAudioDevice() : nullptr;
	if (!Device || !Sound)
	{
		return nullptr;
	}
	UAudioComponent* Component = NewObject<UAudioComponent>(World);
	Component->Sound = Sound;
	Component->Location = Location;
	Component->VolumeMultiplier = VolumeMultiplier;
	Component->PitchMultiplier = PitchMultiplier;
	Component->AttenuationSettings = AttenuationSettings;
	Component->bAutoDestroy = bAutoDestroy;
	Component->Device = Device;
	// Play comes after the fields are set because StartVoice copies them.
	Component->Play(StartTime);
	if (Component->VoiceId == 0)
	{
		Component->MarkAsGarbage();
		return nullptr;
	}
	return Component;
}
