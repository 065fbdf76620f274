/*
 * Chooses the device that plays the sounds. With SDL2 built in and an output found,
 * FSdlAudioDevice fills SDL's buffers from a callback on SDL's audio thread; otherwise the base
 * device drains the sounds in Tick. The base class's lock keeps the callback and the game thread
 * apart.
 */
#include "Audio/Audio.h"

#include "Core/Log.h"

namespace
{
DEFINE_LOG_CATEGORY(LogAudio, Log);
}

#include <cstdlib>
#include <filesystem>

#if defined(ULMARITH_WITH_SDL2)
#include <SDL2/SDL.h>
#endif

namespace
{
#if defined(ULMARITH_WITH_SDL2)
// A sound card or a sound server to talk to; without either, opening an output only fills the
// log with the sound library's complaints.
bool HasSoundOutput()
{
	// The error_code overloads make a failed lookup count as not found instead of throwing.
	std::error_code Error;
	if (std::filesystem::exists("/dev/snd", Error) || std::getenv("PULSE_SERVER") != nullptr)
	{
		return true;
	}
	const char* RuntimeDir = std::getenv("XDG_RUNTIME_DIR");
	return RuntimeDir &&
		(std::filesystem::exists(std::filesystem::path(RuntimeDir) / "pulse" / "native", Error) ||
			std::filesystem::exists(std::filesystem::path(RuntimeDir) / "pipewire-0", Error));
}

// Mixes on SDL's audio thread; the game thread only adds and removes voices.
class FSdlAudioDevice : public FAudioDevice
{
public:
	bool Open()
	{
		if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
		{
			return false;
		}
		SDL_AudioSpec Wanted{};
		Wanted.freq = 48000;
		Wanted.format = AUDIO_S16SYS;
		Wanted.channels = 2;
		Wanted.samples = 1024;
		Wanted.callback = &FSdlAudioDevice::Callback;
		Wanted.userdata = this;
		SDL_AudioSpec Obtained{};
		DeviceId = SDL_OpenAudioDevice(nullptr, 0, &Wanted, &Obtained, 0);
		// Callback counts four bytes a frame, so a format other than 16-bit stereo is turned down.
		if (DeviceId == 0 || Obtained.format != AUDIO_S16SYS || Obtained.channels != 2)
		{
			Close();
			return false;
		}
		// SDL opens the device paused; Rate is set before unpausing because the callback reads it.
		Rate = Obtained.freq;
		SDL_PauseAudioDevice(DeviceId, 0);
		return true;
	}
	// Closing here stops the callback before the base class's voices and lock are destroyed.
	~FSdlAudioDevice() override { Close(); }
	// Empty because the callback already takes the bytes; the base Tick would drain them a second
	// time.
	void Tick(float) override {}
	bool HasOutput() const override { return true; }

private:
	static void Callback(void* UserData, Uint8* Stream, int Length)
	{
		FSdlAudioDevice* Device = static_cast<FSdlAudioDevice*>(UserData);
		Device->Mix(reinterpret_cast<int16*>(Stream), Length / 4, Device->Rate);
	}
	void Close()
	{
		if (DeviceId != 0)
		{
			SDL_CloseAudioDevice(DeviceId);
			DeviceId = 0;
		}
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	}

	SDL_AudioDeviceID DeviceId = 0;
	int32 Rate = 48000;
};
#endif
} // namespace

std::unique_ptr<FAudioDevice> CreateAudioDevice()
{
#if defined(ULMARITH_WITH_SDL2)
	auto Device = std::make_unique<FSdlAudioDevice>();
	if (HasSoundOutput() && Device->Open())
	{
		UE_LOG(LogAudio, Display, "Audio: playing through the sound output");
		return Device;
	}
#endif
	UE_LOG(LogAudio, Display, "Audio: no sound output; sounds play silently");
	return std::make_unique<FAudioDevice>();
}
