#include "Entry/VormekLoadingState.h"

#include <gtest/gtest.h>

// What the built-in loading cases leave open: the map stage's time-out and texts, the generic
// failure reason, a second failure, and forcing a stage.
TEST(LoadingState, MapStageTextsAndTimeout)
{
	FVormekLoadingState State;
	State.Begin("Naga01", "", 9, 1, 10.0);
	State.AdvanceToConnect(10.0);
	State.AdvanceToMap(11.0);
	EXPECT_EQ(State.GetStatusText(), "Carregando o mapa...");
	State.Tick(51.0);
	EXPECT_EQ(State.Stage, EVormekLoadingStage::Map) << "40 s exactly is not yet too long";
	State.Tick(51.1);
	EXPECT_EQ(State.Stage, EVormekLoadingStage::Failed);
	EXPECT_EQ(State.GetStatusText(), "O mapa demorou para carregar. Tente entrar de novo.");
	EXPECT_FLOAT_EQ(State.Progress, 0.62f);
	EXPECT_EQ(State.ArtIndex, 9);
}

TEST(LoadingState, FailuresHoldThenFade)
{
	FVormekLoadingState State;
	State.Fail("ignorada", 0.0);
	EXPECT_EQ(State.Stage, EVormekLoadingStage::Idle);

	State.Begin("Naga01", "Dora", 7, 1, 0.0);
	State.Fail("", 1.0);
	EXPECT_EQ(State.GetStatusText(), "A conexao com o servidor foi encerrada.");
	// A second report replaces the text and restarts the hold.
	State.Fail("Servidor offline", 2.0);
	State.Tick(3.5);
	EXPECT_EQ(State.GetStatusText(), "Servidor offline");
	EXPECT_FLOAT_EQ(State.Alpha, 1.0f);
	EXPECT_FALSE(State.bFadingOut);
	State.Tick(3.9);
	EXPECT_TRUE(State.bFadingOut);
	EXPECT_NEAR(State.Alpha, 0.5f, 0.001f);
	State.Tick(4.3);
	EXPECT_EQ(State.Stage, EVormekLoadingStage::Idle);
	EXPECT_EQ(State.Alpha, 0.0f);
	State.Tick(100.0);
	EXPECT_EQ(State.Stage, EVormekLoadingStage::Idle) << "an idle state stays idle";

	// Beginning again restarts from any stage.
	State.Begin("Naga01", "Dora", 7, 1, 200.0);
	EXPECT_EQ(State.Stage, EVormekLoadingStage::Ticket);
	EXPECT_TRUE(State.Message.empty());
	EXPECT_EQ(State.FailedAt, 0.0);
}

TEST(LoadingState, ForcedStagesAndReadyHold)
{
	FVormekLoadingState State;
	State.SetStage(EVormekLoadingStage::Restore, 5.0);
	EXPECT_FLOAT_EQ(State.Progress, 0.88f);
	State.SetStage(EVormekLoadingStage::Ready, 6.0);
	EXPECT_EQ(State.ReadyAt, 6.0);
	EXPECT_EQ(State.Alpha, 1.0f);
	EXPECT_EQ(State.GetStatusText(), "Pronto.");

	// Ready late in a long entry: the fade starts 0.45 s after it.
	State.Begin("Naga01", "Dora", 7, 1, 0.0);
	State.AdvanceToConnect(1.0);
	State.MarkReady(10.0);
	State.Tick(10.4);
	EXPECT_FALSE(State.bFadingOut);
	State.Tick(10.75);
	EXPECT_TRUE(State.bFadingOut);
	EXPECT_NEAR(State.Alpha, 0.5f, 0.001f);
	EXPECT_NEAR(State.Elapsed, 10.75f, 0.001f);

	EXPECT_EQ(GetLoadingStageTimeout(EVormekLoadingStage::Ready), 0.0f);
	EXPECT_EQ(GetLoadingStageProgress(EVormekLoadingStage(9)), 0.0f);
	EXPECT_EQ(GetLoadingProgressDots(-1.0f), 0);
	EXPECT_EQ(GetLoadingProgressDots(0.08f), 2);
	EXPECT_EQ(GetLoadingProgressDots(0.62f), 19);
	EXPECT_EQ(WrapLoadingDotIndex(-31), 29);
	EXPECT_EQ(LoadingArtIndexForZone(60), 10);
	EXPECT_EQ(LoadingArtIndexForZone(-2147483647 - 1), 1);
}
