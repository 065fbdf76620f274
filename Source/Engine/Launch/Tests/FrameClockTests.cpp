#include "Launch/Launch.h"

#include <gtest/gtest.h>

TEST(FrameClock, StepsByTheTimeSinceTheLastFrameWithinItsBound)
{
	// The first frame steps by the role's step; then by what passed, a long stall by the bound only,
	// and a clock that went back by nothing.
	FFrameClock Clock(1.0 / 30.0);
	const struct
	{
		double Now;
		double Step;
	} Frames[] = {{100.0, 1.0 / 30.0}, {100.1, 0.1}, {100.117, 0.017}, {103.0, FFrameClock::MaxFrameDeltaSeconds},
		{103.5, 0.5}, {103.4, 0.0}, {103.6, 0.2}};
	for (const auto& Frame : Frames)
	{
		EXPECT_NEAR(Clock.BeginFrame(Frame.Now), Frame.Step, 1e-6) << "at " << Frame.Now;
	}
}
