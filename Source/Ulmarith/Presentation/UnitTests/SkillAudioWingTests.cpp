/*
 * Checks skill sounds from name to playback, and the numbers that place and scale wings. Wave
 * files are built in memory, parsed directly, and also written to a scratch project folder from
 * which the play call loads them. The playback test steps the audio device, the world and a fake
 * clock by hand, so the end of a sound does not depend on real time. Environment variables, the
 * clock and the project folder are process-wide, so the tests that change them put them back
 * before they end.
 */
#include "Presentation/VormekSkillAudio.h"
#include "Presentation/VormekWings.h"

#include "Audio/Audio.h"
#include "Core/DateTime.h"
#include "Core/Paths.h"
#include "Core/Ticker.h"
#include "GameFramework/Actor.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
// Builds a 44-byte header followed by silence. The arguments go into the header unchecked, which
// lets the tests make waves that the parser has to refuse.
std::vector<uint8> MakeWave(uint16 Format, uint16 Channels, uint32 Rate, uint16 Bits, uint32 DataBytes)
{
	std::vector<uint8> Bytes;
	auto Put = [&Bytes](uint32 Value, int32 Size)
	{
		for (int32 Index = 0; Index < Size; ++Index)
		{
			// Low byte first, as RIFF requires: 22050 is 0x5622 and is stored in four bytes as 22
			// 56 00 00.
			Bytes.push_back(uint8(Value >> (8 * Index)));
		}
	};
	auto Tag = [&Bytes](const char* Text)
	{
		Bytes.insert(Bytes.end(), Text, Text + 4);
	};
	Tag("RIFF");
	// The RIFF size counts what follows it: 4 bytes for the WAVE tag, 24 for the whole fmt chunk,
	// 8 for the data chunk's tag and size, then the samples.
	Put(4 + 24 + 8 + DataBytes, 4);
	Tag("WAVE");
	Tag("fmt ");
	Put(16, 4);
	Put(Format, 2);
	Put(Channels, 2);
	Put(Rate, 4);
	// Bytes per second, then bytes per sample frame: 22050 Hz, mono, 16 bits give 44100 and 2.
	Put(Rate * Channels * Bits / 8, 4);
	Put(Channels * Bits / 8, 2);
	Put(Bits, 2);
	Tag("data");
	Put(DataBytes, 4);
	Bytes.resize(Bytes.size() + DataBytes, 0);
	return Bytes;
}
} // namespace

TEST(SkillAudio, NamesMapToLowerCaseFilesInsideTheirFolder)
{
	EXPECT_EQ(VormekSkillAudio::GetSkillSoundPath("PC_S_2300020", true), "voices/pc_s_2300020.wav");
	EXPECT_EQ(VormekSkillAudio::GetSkillSoundPath("PC_S_2300020", false), "effects/pc_s_2300020.wav");
	// Separators, dots, blanks and non-ASCII letters give an empty path, so a name cannot lead out
	// of its folder or bring its own extension.
	for (const char* Bad : {"", "../x", "a/b", "a\\b", "a.b", "a b", "é"})
	{
		EXPECT_EQ(VormekSkillAudio::GetSkillSoundPath(Bad, false), "") << Bad;
	}
}

TEST(SkillAudio, OnlyWholeSixteenBitPcmMonoOrStereoIsAccepted)
{
	FVormekSkillSound Sound;
	// 44100 bytes at 2 bytes per frame are 22050 frames, one second at this rate. In stereo a
	// frame takes 4 bytes, so the same data lasts half as long.
	ASSERT_TRUE(VormekSkillAudio::ParseSkillSound(Sound, MakeWave(1, 1, 22050, 16, 44100)));
	EXPECT_FLOAT_EQ(Sound.Duration, 1.0f);
	EXPECT_EQ(Sound.PcmData.size(), 44100u);
	ASSERT_TRUE(VormekSkillAudio::ParseSkillSound(Sound, MakeWave(1, 2, 22050, 16, 44100)));
	EXPECT_FLOAT_EQ(Sound.Duration, 0.5f);
	EXPECT_EQ(Sound.NumChannels, 2);

	struct FCase
	{
		const char* What;
		std::vector<uint8> Bytes;
	};
	// The header still announces 100 bytes of samples while 98 follow.
	std::vector<uint8> Cut = MakeWave(1, 1, 22050, 16, 100);
	Cut.resize(Cut.size() - 2);
	// The 24-bit and three-channel data hold whole frames (96 / 3 = 32 and 96 / 6 = 16), so the
	// format itself is what gets them refused. The odd stereo case has 6 bytes, one and a half
	// frames.
	for (const FCase& Case : {FCase{"8-bit", MakeWave(1, 1, 22050, 8, 100)},
			 FCase{"24-bit", MakeWave(1, 1, 22050, 24, 96)}, FCase{"three channels", MakeWave(1, 3, 22050, 16, 96)},
			 FCase{"odd stereo", MakeWave(1, 2, 22050, 16, 6)}, FCase{"rate 0", MakeWave(1, 1, 0, 16, 100)},
			 FCase{"not PCM", MakeWave(3, 1, 22050, 16, 100)}, FCase{"no samples", MakeWave(1, 1, 22050, 16, 0)},
			 FCase{"cut data chunk", Cut}, FCase{"not a wave", std::vector<uint8>(64, 0)}})
	{
		// Starts as the valid stereo sound, so a mono case that wrote its header before failing
		// would change the channel count.
		FVormekSkillSound Kept = Sound;
		EXPECT_FALSE(VormekSkillAudio::ParseSkillSound(Kept, Case.Bytes)) << Case.What;
		EXPECT_EQ(Kept.NumChannels, 2) << Case.What;
	}
	EXPECT_EQ(VormekSkillAudio::LoadSkillSound("effects/no_such_sound.wav"), nullptr);
}

TEST(Wings, LookLiftAndRootHeight)
{
	// The look changes between 99 and 100, and the scale has grown by 119. The last number follows
	// the scale: 0.08 * 1452 = 116.16 and 0.1 * 1452 = 145.2.
	EXPECT_EQ(VormekWings::GetWingLook(99), (FVormekWingLook{"mWING_2000143", "wing", 0.08f, 116.16f}));
	EXPECT_EQ(VormekWings::GetWingLook(100), (FVormekWingLook{"mwing_2000350", "wing2", 0.08f, 116.16f}));
	EXPECT_EQ(VormekWings::GetWingLook(119), (FVormekWingLook{"mwing_2000350", "wing2", 0.1f, 145.2f}));
	EXPECT_EQ(VormekWings::GetWingMeshPath("M"), "/Game/Generated/Fx/SK_FX_M/SK_FX_M.SK_FX_M");
	EXPECT_EQ(VormekWings::GetWingClipPath("M"), "/Game/Generated/Fx/SK_FX_M/SK_FX_MM.SK_FX_MM");

	// A value inherited from the shell would hide the default of 5. An empty value counts as unset
	// too.
	unsetenv("VORMEK_WING_LIFT");
	EXPECT_FLOAT_EQ(VormekWings::GetWingLift(), 5.0f);
	setenv("VORMEK_WING_LIFT", "12.5", 1);
	EXPECT_FLOAT_EQ(VormekWings::GetWingLift(), 12.5f);
	setenv("VORMEK_WING_LIFT", "", 1);
	EXPECT_FLOAT_EQ(VormekWings::GetWingLift(), 5.0f);
	unsetenv("VORMEK_WING_LIFT");

	// With false, the 150 and the lift of 5 have no effect on the result; with true they are
	// added, giving 155.
	EXPECT_FLOAT_EQ(VormekWings::GetWingRootHeight(false, 150.0f, 5.0f), 145.2f);
	EXPECT_FLOAT_EQ(VormekWings::GetWingRootHeight(true, 150.0f, 5.0f), 155.0f);
}

TEST(Wings, TheFrameKeepsTheJointWhateverTheSize)
{
	const FTransform Wing(FQuat(FVector(0.0, 0.0, 1.0), 0.7), FVector(10.0, 20.0, 30.0), FVector(-0.08, 0.08, 0.08));
	const FTransform Own = VormekWings::ComputeWingFrame(Wing, 0.8f);
	const FVector Joint(-0.364915, -11.713063, 145.220261);
	EXPECT_NEAR(Own.GetScale3D().X, -0.8, 1e-6) << "the sign follows the mirrored wing";
	// At the wing's own scale the X offset vanishes.
	const FTransform Plain(FQuat(0.0, 0.0, 0.0, 1.0), FVector(0.0, 0.0, 0.0), FVector(0.08, 0.08, 0.08));
	EXPECT_NEAR(VormekWings::ComputeWingFrame(Plain, 0.8f).GetTranslation().X, 0.0, 1e-6);
	// Sizes 0.3 and 2.0 must put the joint at the same world point, so the frame's translation has
	// to make up for the change of scale.
	const FVector A = VormekWings::ComputeWingFrame(Wing, 0.3f).TransformPosition(Joint);
	const FVector B = VormekWings::ComputeWingFrame(Wing, 2.0f).TransformPosition(Joint);
	EXPECT_TRUE(A.Equals(B, 1e-4)) << A.X << " " << B.X;
}

// A voice line played in a world that has a silent device: a positional voice sound that is
// stopped a quarter second after its samples ran out; a dedicated server plays nothing.
TEST(SkillAudio, PlayedSoundsFadeWithDistanceAndStopAfterTheirSamples)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "SkillAudioPlay";
	const std::filesystem::path Voices = Project / "Content" / "Characters" / "Fx" / "Audio" / "voices";
	std::filesystem::create_directories(Voices);
	const std::vector<uint8> Wave = MakeWave(1, 1, 22050, 16, 4410);
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Wave, (Voices / "cast_7.wav").string()));
	FPaths::SetProjectDirOverride(Project.string());
	double Now = 100.0;
	// The lambda holds a reference to the local Now, so the override has to be removed before this
	// function returns.
	FPlatformTime::SetSecondsOverride([&Now] { return Now; });

	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	FAudioDevice Device;
	// The world has no audio device yet, and the request is dropped rather than kept for later.
	VormekSkillAudio::PlaySkillSound(World, "Cast_7", FVector(1.0, 2.0, 3.0), true);
	EXPECT_TRUE(Device.GetPlays().empty());
	World->AudioDevice = &Device;
	for (const char* Refused : {"../cast_7", "cast_7.wav", "cast 7", "missing"})
	{
		VormekSkillAudio::PlaySkillSound(World, Refused, FVector::ZeroVector, true);
	}
	EXPECT_TRUE(Device.GetPlays().empty());

	VormekSkillAudio::PlaySkillSound(World, "Cast_7", FVector(1.0, 2.0, 3.0), true);
	ASSERT_EQ(Device.GetPlays().size(), 1u);
	EXPECT_EQ(Device.GetPlays()[0].SoundGroup, SOUNDGROUP_Voice);
	EXPECT_EQ(Device.GetPlays()[0].QueuedBytes, 4410u);
	EXPECT_FLOAT_EQ(Device.GetPlays()[0].FalloffDistance, 3000.0f);
	EXPECT_EQ(Device.GetNumActiveVoices(), 1);

	// 0.1 s of samples: played by the device, then 0.25 s of silence before the stop.
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		// Six rounds make 0.6 s, well past the 0.1 s of samples plus 0.25 s. The device uses up
		// its queue before the world runs its timers, and the clock moves last.
		Device.Tick(0.1f);
		World->Tick(0.1f);
		Now += 0.1;
	}
	EXPECT_EQ(Device.GetNumActiveVoices(), 0);
	EXPECT_EQ(World->GetTimerManager().NumTimers(), 0) << "the watcher ends with its sound";

	// A sound whose caster is destroyed while it plays still ends, and so does its watcher.
	AActor* Caster = World->SpawnActor<AActor>();
	VormekSkillAudio::PlaySkillSound(Caster, "Cast_7", FVector::ZeroVector, true);
	ASSERT_EQ(Device.GetNumActiveVoices(), 1);
	Caster->Destroy();
	for (int32 Frame = 0; Frame < 6; ++Frame)
	{
		Device.Tick(0.1f);
		World->Tick(0.1f);
		Now += 0.1;
	}
	EXPECT_EQ(Device.GetNumActiveVoices(), 0);
	EXPECT_EQ(World->GetTimerManager().NumTimers(), 0);

	// From another thread the play waits for the game thread's next core tick.
	std::thread([World] { VormekSkillAudio::PlaySkillSound(World, "cast_7", FVector::ZeroVector, false); }).join();
	// The request has returned but is still pending, so the count stays at the two earlier plays.
	// Its effects file is written below, after the call, which shows that the file is looked up in
	// the ticker and not when the play is requested.
	EXPECT_EQ(Device.GetPlays().size(), 2u);
	std::filesystem::create_directories(Voices.parent_path() / "effects");
	ASSERT_TRUE(FFileHelper::SaveArrayToFile(Wave, (Voices.parent_path() / "effects" / "cast_7.wav").string()));
	FTSTicker::GetCoreTicker().Tick(0.0f);
	ASSERT_EQ(Device.GetPlays().size(), 3u);
	EXPECT_EQ(Device.GetPlays()[2].SoundGroup, SOUNDGROUP_Effects);

	World->SetNetMode(NM_DedicatedServer);
	VormekSkillAudio::PlaySkillSound(World, "Cast_7", FVector::ZeroVector, true);
	EXPECT_EQ(Device.GetPlays().size(), 3u);

	// The world still points at Device, a local, and so goes first.
	World->DestroyWorld(false);
	FPlatformTime::SetSecondsOverride(nullptr);
	FPaths::SetProjectDirOverride("");
}
