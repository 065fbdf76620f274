// Sounds on a device without output: what plays, how it fades and how it runs out.

#include "Audio/Audio.h"

#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Every sample has the same value, written low byte first as Mix reads it, so expected results can
// be worked out by hand.
USoundWaveProcedural* MakeWave(int32 Rate, int32 Channels, size_t Frames, int16 Value)
{
	USoundWaveProcedural* Wave = NewObject<USoundWaveProcedural>();
	Wave->SampleRate = Rate;
	Wave->NumChannels = Channels;
	std::vector<uint8> Bytes;
	for (size_t Index = 0; Index < Frames * size_t(Channels); ++Index)
	{
		Bytes.push_back(uint8(uint16(Value) & 0xff));
		Bytes.push_back(uint8(uint16(Value) >> 8));
	}
	Wave->QueueAudio(Bytes.data(), int32(Bytes.size()));
	return Wave;
}

// The world starts without a device; a test that wants sound points it at Device, which has no
// output and advances only when the test calls Tick or Mix. TearDown destroys the world while
// Device still exists.
struct FAudioFixture : ::testing::Test
{
	void SetUp() override { World = UWorld::CreateWorld(EWorldType::Game, false); }
	void TearDown() override { World->DestroyWorld(false); }
	UWorld* World = nullptr;
	FAudioDevice Device;
};

TEST_F(FAudioFixture, NothingPlaysWithoutADevice)
{
	EXPECT_EQ(UGameplayStatics::SpawnSoundAtLocation(World, MakeWave(22050, 1, 10, 1), FVector::ZeroVector), nullptr);
	World->AudioDevice = &Device;
	EXPECT_EQ(UGameplayStatics::SpawnSoundAtLocation(World, nullptr, FVector::ZeroVector), nullptr);
	// A rate of 0 is refused in StartVoice before a play is recorded, so the list stays empty.
	EXPECT_EQ(UGameplayStatics::SpawnSoundAtLocation(World, MakeWave(0, 1, 10, 1), FVector::ZeroVector), nullptr);
	EXPECT_TRUE(Device.GetPlays().empty());
}

TEST_F(FAudioFixture, ASoundRunsOutAtRealSpeedAndStopsOnRequest)
{
	World->AudioDevice = &Device;
	USoundWaveProcedural* Wave = MakeWave(22050, 2, 22050, 100);
	Wave->SoundGroup = SOUNDGROUP_Voice;
	UAudioComponent* Component = UGameplayStatics::SpawnSoundAtLocation(World, Wave, FVector(10.0, 20.0, 30.0));
	ASSERT_NE(Component, nullptr);
	ASSERT_EQ(Device.GetPlays().size(), 1u);
	// 22050 frames of two 2-byte samples make 88200 bytes.
	EXPECT_EQ(Device.GetPlays()[0].QueuedBytes, 88200u);
	EXPECT_EQ(Device.GetPlays()[0].SoundGroup, SOUNDGROUP_Voice);
	// Half a second takes 11025 frames of 4 bytes, 44100 in all.
	Device.Tick(0.5f);
	EXPECT_EQ(Wave->GetAvailableAudioByteCount(), 44100);
	// Asks for more than the half second left; Consume takes only what is there.
	Device.Tick(0.75f);
	EXPECT_EQ(Wave->GetAvailableAudioByteCount(), 0);
	// A procedural sound does not end by itself.
	EXPECT_TRUE(Component->IsActive());
	Component->Stop();
	EXPECT_EQ(Device.GetNumActiveVoices(), 0);
	// bAutoDestroy defaults to true in SpawnSoundAtLocation, so Stop also marks the component.
	EXPECT_TRUE(Component->IsGarbage());
}

TEST_F(FAudioFixture, TheMixFadesWithDistanceAndSumsVoices)
{
	USoundAttenuation* Attenuation = NewObject<USoundAttenuation>();
	Attenuation->Attenuation.AttenuationShapeExtents = FVector(150.0, 150.0, 150.0);
	Attenuation->Attenuation.FalloffDistance = 3000.0f;
	const struct
	{
		double Distance;
		float Volume;
	} Cases[] = {{0.0, 1.0f}, {150.0, 1.0f}, {1650.0, 0.5f}, {3150.0, 0.0f}, {9000.0, 0.0f}};
	for (const auto& Case : Cases)
	{
		EXPECT_FLOAT_EQ(Attenuation->Attenuation.GetVolumeAt(Case.Distance), Case.Volume) << Case.Distance;
	}

	World->AudioDevice = &Device;
	Device.SetListener(FVector::ZeroVector);
	// 1000 at distance 1650 fades to 500, the mono sample goes to both channels, and the
	// unattenuated 100 from the second sound brings each sum to 600.
	UGameplayStatics::SpawnSoundAtLocation(World, MakeWave(48000, 1, 4, 1000), FVector(1650.0, 0.0, 0.0),
		FRotator::ZeroRotator, 1.0f, 1.0f, 0.0f, Attenuation);
	UGameplayStatics::SpawnSoundAtLocation(World, MakeWave(48000, 2, 4, 100), FVector::ZeroVector);
	int16 Out[8] = {};
	// Equal rates give a step of 1, so four output frames use up exactly the four queued.
	Device.Mix(Out, 4, 48000);
	for (int16 Sample : Out)
	{
		EXPECT_EQ(Sample, 600);
	}
	// Both have run out: silence, and the voices still wait to be stopped.
	Device.Mix(Out, 4, 48000);
	EXPECT_EQ(Out[0], 0);
	EXPECT_EQ(Device.GetNumActiveVoices(), 2);
}
} // namespace
