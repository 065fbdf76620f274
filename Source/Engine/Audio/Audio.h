#pragma once

// Sound playback. A USoundWaveProcedural holds 16-bit PCM that its owner queues; an
// UAudioComponent plays one sound at a place in a world; the world's FAudioDevice mixes every
// playing sound for one listener, with linear distance attenuation, and either sends the mix to
// the machine's sound output or lets it run out at the speed of real playback (servers, tests).
// Components and waves live on the game thread; the device's mixer may run on the output's own
// thread and only ever touches the shared sample buffers, under their lock.

#include "Assets/AssetTypes.h"
#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "CoreUObject/Object.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UWorld;

enum ESoundGroup : uint8
{
	SOUNDGROUP_Default,
	SOUNDGROUP_Effects,
	SOUNDGROUP_UI,
	SOUNDGROUP_Music,
	SOUNDGROUP_Voice
};

// Queued sample bytes shared by a procedural wave and the voices that play it.
class FProceduralAudioBuffer
{
public:
	void Queue(const uint8* Data, size_t Size);
	// Takes up to Size bytes from the front; how many were taken.
	size_t Consume(uint8* Out, size_t Size);
	size_t Available() const;

private:
	mutable std::mutex Mutex;
	std::deque<uint8> Bytes;
};

class USoundWaveProcedural : public USoundWave
{
	DECLARE_CLASS(USoundWaveProcedural, USoundWave)

public:
	USoundWaveProcedural();
	void QueueAudio(const uint8* AudioData, int32 BufferSize);
	// Queued bytes not played yet.
	int32 GetAvailableAudioByteCount() const;
	const std::shared_ptr<FProceduralAudioBuffer>& GetBuffer() const { return Buffer; }

	bool bLooping = false;
	ESoundGroup SoundGroup = SOUNDGROUP_Default;

private:
	std::shared_ptr<FProceduralAudioBuffer> Buffer;
};

enum class EAttenuationShape : uint8
{
	Sphere,
	Capsule,
	Box,
	Cone
};

struct FSoundAttenuationSettings
{
	bool bAttenuate = true;
	bool bSpatialize = true;
	EAttenuationShape AttenuationShape = EAttenuationShape::Sphere;
	// A sphere's radius is X.
	FVector AttenuationShapeExtents = FVector(400.0, 0.0, 0.0);
	float FalloffDistance = 3600.0f;

	// Full volume inside the shape, then linearly down to silence over the falloff distance.
	float GetVolumeAt(double Distance) const;
};

class USoundAttenuation : public UObject
{
	DECLARE_CLASS(USoundAttenuation, UObject)

public:
	FSoundAttenuationSettings Attenuation;
};

class FAudioDevice;

// One sound playing at a place of a world.
class UAudioComponent : public UObject
{
	DECLARE_CLASS(UAudioComponent, UObject)

public:
	void Play(float StartTime = 0.0f);
	// Ends the sound; an auto-destroying component is destroyed with it.
	void Stop();
	bool IsActive() const;

	USoundBase* Sound = nullptr;
	FVector Location;
	float VolumeMultiplier = 1.0f;
	float PitchMultiplier = 1.0f;
	USoundAttenuation* AttenuationSettings = nullptr;
	bool bAutoDestroy = false;
	FAudioDevice* Device = nullptr;
	uint64 VoiceId = 0;
};

// What a device was asked to play, in order (for tests and the log).
struct FAudioPlayRecord
{
	FVector Location;
	int32 SampleRate = 0;
	int32 NumChannels = 0;
	ESoundGroup SoundGroup = SOUNDGROUP_Default;
	size_t QueuedBytes = 0;
	float FalloffDistance = 0.0f;
};

class FAudioDevice
{
public:
	virtual ~FAudioDevice() = default;

	// The hearer's place; sounds fade by their distance from it.
	void SetListener(const FVector& InLocation);
	FVector GetListener() const;

	uint64 StartVoice(UAudioComponent& Component);
	void StopVoice(uint64 VoiceId);
	bool IsVoiceActive(uint64 VoiceId) const;
	int32 GetNumActiveVoices() const;
	const std::vector<FAudioPlayRecord>& GetPlays() const { return Plays; }

	// Mixes Frames interleaved stereo frames at Rate into Out, taking the played bytes from the
	// voices' buffers. A voice whose buffer is empty stays active: procedural sounds end when their
	// owner stops them.
	void Mix(int16* Out, int32 Frames, int32 Rate);

	// The game thread's frame: a device without an output plays into nothing at real speed here.
	virtual void Tick(float DeltaSeconds);
	// Whether the mix reaches a sound output.
	virtual bool HasOutput() const { return false; }

protected:
	struct FVoice
	{
		uint64 Id = 0;
		std::shared_ptr<FProceduralAudioBuffer> Buffer;
		int32 SampleRate = 0;
		int32 NumChannels = 0;
		FVector Location;
		float Volume = 1.0f;
		FSoundAttenuationSettings Attenuation;
		bool bAttenuate = false;
		double Phase = 0.0;
		int16 Last[2] = {0, 0};
	};

	mutable std::mutex Mutex;
	std::vector<FVoice> Voices;
	FVector Listener;
	uint64 NextVoiceId = 1;
	std::vector<FAudioPlayRecord> Plays;
};

// The device of a client or an offline world: the machine's sound output where one can be
// opened, else one that plays into nothing. Null on a machine that should make no sound.
std::unique_ptr<FAudioDevice> CreateAudioDevice();

namespace UGameplayStatics
{
// Plays the sound once at the place; null in a world without an audio device.
UAudioComponent* SpawnSoundAtLocation(const UObject* WorldContextObject, USoundBase* Sound, const FVector& Location,
	const FRotator& Rotation = FRotator::ZeroRotator, float VolumeMultiplier = 1.0f, float PitchMultiplier = 1.0f,
	float StartTime = 0.0f, USoundAttenuation* AttenuationSettings = nullptr, UObject* ConcurrencySettings = nullptr,
	bool bAutoDestroy = true);
} // namespace UGameplayStatics
