// The offline world's QA hooks on a standalone world with a floor: the command-line set-up, the
// repeating cast's approach and the 5-second state report.

#include "Character/VormekCharacter.h"
#include "Skills/VormekSkillJobs.h"
#include "World/UnitTests/ZoneTestFloor.h"
#include "World/VormekMonster.h"

#include "Framework/VormekProcessTables.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// Gives each test a world of its own. The command line belongs to the whole process, so it is
// saved first and put back at the end; otherwise the hooks of one test would still be set for the
// next.
struct FQaHookFixture : ::testing::Test
{
	void SetUp() override
	{
		SavedCommandLine = FCommandLine::Get();
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
		World->SpawnActor<AZoneTestFloor>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
	}
	void TearDown() override
	{
		World->DestroyWorld(false);
		FCommandLine::Set(SavedCommandLine);
	}

	// The command line has to be set before the spawn, because the world has already begun play
	// and the hooks take effect as the character enters it. It stays set until the next call or
	// TearDown, so whatever is spawned later in the same test runs under it too.
	AVormekCharacter* SpawnWith(const std::string& CommandLine, const FVector& At = FVector(0.0, 0.0, 100.0))
	{
		FCommandLine::Set(CommandLine);
		return World->SpawnActor<AVormekCharacter>(At, FRotator::ZeroRotator);
	}

	// Advances the world in steps of a thirtieth of a second until the time is reached or just
	// passed: Run(0.05) makes two ticks, about 0.067 seconds.
	void Run(double Seconds)
	{
		for (double Time = 0.0; Time < Seconds; Time += 1.0 / 30.0)
		{
			World->Tick(1.0f / 30.0f);
		}
	}

	static bool HasLineStartingWith(const FScopedLogCapture& Log, const std::string& Prefix)
	{
		const std::vector<std::string> Messages = Log.Messages();
		// A search backwards from position 0 can only match at the very start, which makes this a
		// prefix test.
		return std::any_of(
			Messages.begin(), Messages.end(), [&](const std::string& Line) { return Line.rfind(Prefix, 0) == 0; });
	}

	std::string SavedCommandLine;
	UWorld* World = nullptr;
};

TEST_F(FQaHookFixture, SetUpFollowsTheValuesAndIgnoresThoseOutOfRange)
{
	struct FCase
	{
		const char* CommandLine;
		int32 Level;
		int32 FreePoints;
		int32 HealthPercent;
	};
	// Free points are 5 for each level above 1: level 10 gives 9 * 5 = 45 and level 40 gives 39 *
	// 5 = 195. A refused level leaves the character at 1 with none, and a refused health
	// percentage leaves it at full health.
	const FCase Cases[] = {
		{"-VormekOfflineWorld -VormekQaLevel=10", 10, 45, 100},
		{"-VormekOfflineWorld -VormekQaLevel=1", 1, 0, 100},
		{"-VormekOfflineWorld -VormekQaLevel=220", 1, 0, 100},
		{"-VormekOfflineWorld -VormekQaLevel=40 -VormekQaCast=3017 -VormekQaHealth=0", 40, 195, 100},
		{"-VormekOfflineWorld -VormekQaLevel=40 -VormekQaCast=3017 -VormekQaHealth=150", 40, 195, 100},
		{"-VormekOfflineWorld -VormekQaLevel=40 -VormekQaCast=3017 -VormekQaHealth=50", 40, 195, 50},
		// Outside an offline world nothing of it applies.
		{"-VormekQaLevel=10", 1, 0, 100},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.CommandLine);
		const AVormekCharacter* Character = SpawnWith(Case.CommandLine);
		ASSERT_NE(Character, nullptr);
		EXPECT_EQ(Character->Level, Case.Level);
		EXPECT_EQ(Character->Attributes.FreePoints, Case.FreePoints);
		// Whole-number division rounds down, and the lower bound of 1 keeps a small maximum from
		// giving a dead character.
		EXPECT_EQ(Character->Vitals.Health, std::max(1, Character->Vitals.MaxHealth * Case.HealthPercent / 100));
	}
}

TEST_F(FQaHookFixture, JobOverrideOnlyForTheTribesPair)
{
	// The word "first" stands for the tribe's own first job, so Class2 has to come from the pair
	// of tribe 0 and not from a number on the command line.
	const AVormekCharacter* Naga = SpawnWith("-VormekOfflineWorld -VormekQaClass=0 -VormekQaJob=first");
	EXPECT_EQ(Naga->ClassId, 0);
	EXPECT_EQ(Naga->Job.Class1, 1);
	EXPECT_EQ(Naga->Job.Class2, VormekSkillJobs::GetTribePair(0));
	// Job 3 is not Naga's pair: the starting job stays.
	const AVormekCharacter* Refused = SpawnWith("-VormekOfflineWorld -VormekQaClass=0 -VormekQaJob=3");
	EXPECT_EQ(Refused->Job, VormekSkillJobs::GetJobBaseId(0));
	const AVormekCharacter* Learner =
		SpawnWith("-VormekOfflineWorld -VormekQaClass=0 -VormekQaLevel=40 -VormekQaCast=3007 -VormekQaSkillLevel=3");
	// The skill level applies to the skill named for the cast: 3007 is learned at level 3 and also
	// kept as the one to repeat.
	EXPECT_EQ(Learner->Skills.GetSkillLevel(3007), 3);
	EXPECT_EQ(Learner->QaCastSkill, 3007);
}

TEST_F(FQaHookFixture, GivenItemsGoToTheBagAndAreWornOnRequest)
{
	// A shipped potion and a shipped sword; the speed buff comes with the cast programme.
	const AVormekCharacter* Character = SpawnWith("-VormekOfflineWorld -VormekQaLevel=40 -VormekQaGive=7001,,4001x "
												  "-VormekQaWear -VormekQaCast=3007 -VormekQaSpeed");
	// The list of given items holds an empty entry and a stray letter after 4001. Both ids must
	// arrive all the same, so neither flaw may end the reading of the list.
	const std::vector<FVormekInventorySlot>& Slots = Character->GetInventorySlots();
	// Matches container and item together, so an item that arrived in the wrong container does not
	// count.
	const auto Holds = [&](int32 Container, int32 ItemId)
	{
		return std::any_of(Slots.begin(), Slots.end(),
			[&](const FVormekInventorySlot& Slot) { return Slot.Container == Container && Slot.ItemId == ItemId; });
	};
	EXPECT_TRUE(Holds(int32(EVormekItemContainer::Bag), 7001)) << "a potion is not worn";
	EXPECT_TRUE(Holds(int32(EVormekItemContainer::Equipment), 4001));
	EXPECT_EQ(Character->SpeedBuff, 1);
	// The speed buff carries the id of the cast skill as its source, which is why the command line
	// needs both options.
	EXPECT_EQ(Character->SpeedBuffSkill, 3007);
}

// The value reads as distance, pitch and yaw. It is refused with fewer or more than three numbers,
// with a distance of 0, or while the character is in first person. The offline world option is
// absent here, so this hook must work without it.
TEST_F(FQaHookFixture, TheQaCameraFixesTheBoomOfTheLocalPlayersCharacter)
{
	const struct
	{
		const char* Value;
		bool bFirstPerson;
		bool bApplied;
	} Cases[] = {{"600,-30,45", false, true}, {"600,-30", false, false}, {"600,-30,45,1", false, false},
		{"0,-30,45", false, false}, {"600,-30,45", true, false}};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Value) + (Case.bFirstPerson ? " in first person" : ""));
		// Starts each case from reset process tables, so nothing held there by an earlier case
		// decides the next.
		VormekProcessTables::ResetAll();
		AVormekCharacter* Character = SpawnWith(std::string("-VormekQaCamera=") + Case.Value);
		APlayerController* Player = World->SpawnActor<APlayerController>();
		Player->SetIsLocalPlayerController(true);
		Player->Possess(Character);
		if (Case.bFirstPerson)
		{
			Character->ToggleFirstPerson();
		}
		// Turns the character so that the yaw proves relative to it: 90 plus the 45 asked for
		// gives the 135 expected below. The pitch is taken as given.
		Character->SetActorRotation(FRotator(0.0, 90.0, 0.0));
		Run(0.05);
		// Compared exactly, and also in the refused cases, where the arm must have some length
		// other than 600.
		EXPECT_EQ(Character->CameraBoom->TargetArmLength == 600.0f, Case.bApplied);
		if (Case.bApplied)
		{
			EXPECT_FALSE(Character->CameraBoom->bDoCollisionTest);
			EXPECT_FLOAT_EQ(float(Character->CameraBoom->SocketOffset.Z), CameraHeightForDistance(600.0f));
			EXPECT_NEAR(Player->GetControlRotation().Pitch, -30.0, 1e-3);
			EXPECT_NEAR(Player->GetControlRotation().Yaw, 135.0, 1e-3);
		}
	}
}

TEST_F(FQaHookFixture, CastApproachesTheNearestLivingMonsterAndTheReportCountsIt)
{
	// The dead monster stands nearer than the living one, so an approach that ignored health would
	// stop at the wrong place.
	AVormekMonster* Dead = World->SpawnActor<AVormekMonster>(FVector(400.0, 0.0, 0.0), FRotator::ZeroRotator);
	Dead->Vitals = {0, 100};
	// Both ends of the leg are the same point, which keeps the monster where it is and out of the
	// walking count.
	Dead->Leg.From = Dead->Leg.To = FVector(400.0, 0.0, 0.0);
	AVormekMonster* Alive = World->SpawnActor<AVormekMonster>(FVector(1000.0, 0.0, 0.0), FRotator::ZeroRotator);
	Alive->Vitals = {100, 100};
	Alive->Leg.From = Alive->Leg.To = FVector(1000.0, 0.0, 0.0);

	// Opened before the spawn, so that lines written during set-up are caught as well.
	FScopedLogCapture Log;
	AVormekCharacter* Character = SpawnWith(
		"-VormekOfflineWorld -VormekQaLevel=40 -VormekQaCast=3017 -VormekQaCastOnce", FVector(0.0, 0.0, 100.0));
	// Just past the first 5-second report, while the character is still on its way. The report
	// counts the dead monster too, hence 2, and no cast may have been logged yet.
	Run(5.1);
	EXPECT_TRUE(HasLineStartingWith(Log, "Vormek map QA: at X="));
	const std::vector<std::string> Messages = Log.Messages();
	EXPECT_TRUE(std::any_of(Messages.begin(), Messages.end(),
		[](const std::string& Line)
		{ return Line.find("movement mode 1, 2 monsters, 0 walking") != std::string::npos; }));
	EXPECT_FALSE(HasLineStartingWith(Log, "Vormek QA cast: skill"));

	Run(3.0);
	EXPECT_TRUE(HasLineStartingWith(Log, "Vormek QA cast: skill 3017 at 150.0 cm, TP before "));
	const FVector At = Character->GetActorLocation();
	// Without a distance option the cast is made from 150 cm: 1000 - 150 = 850. The target lies
	// straight along X, so Y and the yaw stay at 0.
	EXPECT_NEAR(At.X, 850.0, 1.0);
	EXPECT_NEAR(At.Y, 0.0, 1.0);
	EXPECT_NEAR(Character->GetActorRotation().Yaw, 0.0, 0.01);
}
} // namespace

TEST_F(FQaHookFixture, WithoutACameraOfItsOwnTheViewShowsTheCharacterBesideItsTarget)
{
	AVormekMonster* Target = World->SpawnActor<AVormekMonster>(FVector(1000.0, 300.0, 0.0), FRotator::ZeroRotator);
	Target->Vitals = {100, 100};
	Target->Leg.From = Target->Leg.To = Target->GetActorLocation();
	AVormekCharacter* Character =
		SpawnWith("-VormekOfflineWorld -VormekQaLevel=40 -VormekQaCast=3017 -VormekQaDistance=200 -VormekQaCastOnce");
	APlayerController* Player = World->SpawnActor<APlayerController>();
	Player->Possess(Character);
	Player->SetViewportSize(1280, 720);
	Run(8.1);
	// The positions on screen mean nothing unless the cast has settled on this monster, so the
	// test stops here otherwise.
	ASSERT_EQ(Character->QaCastTarget.Get(), Target);

	// Both on the screen, well inside its edges, side by side: the character's figure does not stand
	// in front of its target.
	FVector2D Own;
	FVector2D Its;
	ASSERT_TRUE(Player->ProjectWorldLocationToScreen(Character->GetActorLocation(), Own));
	ASSERT_TRUE(Player->ProjectWorldLocationToScreen(Target->GetActorLocation() + FVector(0.0, 0.0, 70.0), Its));
	// The bounds are a margin of 100 pixels inside each edge of the 1280 by 720 view.
	for (const FVector2D& Point : {Own, Its})
	{
		EXPECT_GT(Point.X, 100.0);
		EXPECT_LT(Point.X, 1180.0);
		EXPECT_GT(Point.Y, 100.0);
		EXPECT_LT(Point.Y, 620.0);
	}
	// Only the sideways gap counts; one point above the other would still let the figures overlap.
	EXPECT_GT(std::abs(Own.X - Its.X), 120.0) << Own.X << " and " << Its.X;
}
