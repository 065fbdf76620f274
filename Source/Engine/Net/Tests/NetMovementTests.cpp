#include "NetTestWorlds.h"

#include "GameFramework/CharacterMovementComponent.h"

#include <gtest/gtest.h>

using namespace NetTest;

TEST(NetMovement, OwnerPredictsServerCorrectsProxiesFollow)
{
	FNetTestWorlds Worlds;
	Worlds.Network->SetConditions(0.04, 0.0, 0.0f);
	UGameInstance* A = Worlds.AddClient();
	UGameInstance* B = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* ServerPawn = Worlds.ServerPawn(A);
	ATestPawn* Own = Worlds.CopyOf<ATestPawn>(A, ServerPawn);
	ATestPawn* Proxy = Worlds.CopyOf<ATestPawn>(B, ServerPawn);
	ASSERT_TRUE(ServerPawn && Own && Proxy);
	UGameNetDriver* DriverA = FNetTestWorlds::ClientDriver(A);

	// The owner moves at once (away from the other player); the server follows the same moves and
	// agrees.
	const FVector Start = Own->GetActorLocation();
	for (int32 Frame = 0; Frame < 30; ++Frame)
	{
		Own->AddMovementInput(FVector(0.0, 1.0, 0.0), 1.0f);
		Worlds.Step();
		if (Frame == 0)
		{
			EXPECT_GT(Own->GetActorLocation().Y, Start.Y);
		}
	}
	ASSERT_TRUE(Worlds.StepUntil([&] { return DriverA->GetPendingMoveCount() == 0; }, 60));
	Worlds.Step(10);
	EXPECT_GT(Own->GetActorLocation().Y - Start.Y, 200.0);
	EXPECT_NEAR(FVector::Dist(ServerPawn->GetActorLocation(), Own->GetActorLocation()), 0.0, 0.01);
	EXPECT_EQ(DriverA->GetCorrectionCount(), 0u);
	// Another player's copy follows the replicated movement.
	EXPECT_NEAR(FVector::Dist(Proxy->GetActorLocation(), ServerPawn->GetActorLocation()), 0.0, 0.2);
	EXPECT_EQ(Proxy->GetLocalRole(), ROLE_SimulatedProxy);

	// The server puts the character elsewhere: the owner is corrected though it stands still.
	const FVector Elsewhere(-300.0, 200.0, ServerPawn->GetActorLocation().Z);
	ServerPawn->SetActorLocation(Elsewhere);
	Worlds.Step(10);
	EXPECT_EQ(DriverA->GetCorrectionCount(), 1u);
	EXPECT_NEAR(FVector::Dist(Own->GetActorLocation(), Elsewhere), 0.0, 0.01);
	EXPECT_NEAR(FVector::Dist(Proxy->GetActorLocation(), Elsewhere), 0.0, 0.2);

	// A client that claims another place than its moves lead to is put right.
	Own->SetActorLocation(FVector(5000.0, 0.0, Elsewhere.Z));
	for (int32 Frame = 0; Frame < 5; ++Frame)
	{
		Own->AddMovementInput(FVector(0.0, 1.0, 0.0), 1.0f);
		Worlds.Step();
	}
	ASSERT_TRUE(Worlds.StepUntil([&] { return DriverA->GetPendingMoveCount() == 0; }, 60));
	Worlds.Step(10);
	EXPECT_GE(DriverA->GetCorrectionCount(), 2u);
	EXPECT_NEAR(Own->GetActorLocation().X, -300.0, 0.01);
	EXPECT_NEAR(FVector::Dist(Own->GetActorLocation(), ServerPawn->GetActorLocation()), 0.0, 0.01);
}

TEST(NetMovement, FastClientMergesMovesPerIntervalAndStaysInStep)
{
	FNetTestWorlds Worlds;
	Worlds.Network->SetConditions(0.04, 0.0, 0.0f);
	UGameInstance* A = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* ServerPawn = Worlds.ServerPawn(A);
	ATestPawn* Own = Worlds.CopyOf<ATestPawn>(A, ServerPawn);
	ASSERT_TRUE(ServerPawn && Own);
	UGameNetDriver* Driver = FNetTestWorlds::ClientDriver(A);
	auto InStep = [&]
	{
		EXPECT_TRUE(Worlds.StepUntil([&] { return Driver->GetPendingMoveCount() == 0; }, 120));
		Worlds.Step(5);
		EXPECT_NEAR(FVector::Dist(ServerPawn->GetActorLocation(), Own->GetActorLocation()), 0.0, 0.01);
	};

	// At 120 frames per second a steady walk goes out as one move per 30 Hz interval; a turn or a
	// stop ends the merged move early, and the two ends still agree without a correction.
	const float Frame = 1.0f / 120.0f;
	const uint32 SentBefore = Driver->GetMovesSent();
	for (int32 Index = 0; Index < 240; ++Index)
	{
		if (Index < 200)
		{
			Own->AddMovementInput(Index < 102 ? FVector(0.0, 1.0, 0.0) : FVector(1.0, 0.4, 0.0), 1.0f);
		}
		Worlds.Step(1, Frame);
	}
	const uint32 Sent = Driver->GetMovesSent() - SentBefore;
	EXPECT_LE(Sent, 70u);
	EXPECT_GE(Sent, 50u);
	InStep();
	EXPECT_EQ(Driver->GetCorrectionCount(), 0u);

	// A correction that lands while a merged move waits replays that move too, so one is enough.
	ServerPawn->SetActorLocation(ServerPawn->GetActorLocation() + FVector(-200.0, 0.0, 0.0));
	for (int32 Index = 0; Index < 60; ++Index)
	{
		Own->AddMovementInput(FVector(0.0, -1.0, 0.0), 1.0f);
		Worlds.Step(1, Frame);
	}
	InStep();
	EXPECT_EQ(Driver->GetCorrectionCount(), 1u);
}

TEST(NetMovement, FramesOfAnyLengthWalkTheirWholeTimeOnBothSides)
{
	FNetTestWorlds Worlds;
	UGameInstance* A = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* ServerPawn = Worlds.ServerPawn(A);
	ATestPawn* Own = Worlds.CopyOf<ATestPawn>(A, ServerPawn);
	ASSERT_TRUE(ServerPawn && Own);
	UGameNetDriver* Driver = FNetTestWorlds::ClientDriver(A);
	const double Speed = Own->GetCharacterMovement()->MaxWalkSpeed;

	// Up to full speed, then frames as a slow machine takes them: the walk is the speed times the
	// time that passed, longer than one move or not, and the server, ticking as unevenly, agrees.
	for (int32 Frame = 0; Frame < 30; ++Frame)
	{
		Own->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
		Worlds.Step(1, 1.0f / 60.0f);
	}
	const FVector Start = Own->GetActorLocation();
	double Elapsed = 0.0;
	for (const float Frame : {1.0f / 60.0f, 0.1f, 0.5f, 0.1f, 1.0f / 60.0f, 0.5f, 0.3f})
	{
		Own->AddMovementInput(FVector(1.0, 0.0, 0.0), 1.0f);
		Worlds.Step(1, Frame);
		Elapsed += Frame;
	}
	EXPECT_NEAR(Own->GetActorLocation().X - Start.X, Speed * Elapsed, 0.005 * Speed * Elapsed);
	EXPECT_NEAR(Own->GetActorLocation().Y, Start.Y, 0.01);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Driver->GetPendingMoveCount() == 0; }, 60));
	Worlds.Step(5);
	EXPECT_NEAR(FVector::Dist(ServerPawn->GetActorLocation(), Own->GetActorLocation()), 0.0, 0.01);
	EXPECT_EQ(Driver->GetCorrectionCount(), 0u);
}
