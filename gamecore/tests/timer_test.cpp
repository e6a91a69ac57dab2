// The game's timer module: 60ths of a second since module start, and the frame stopwatch.
#include "console/cpuspeed.h"
#include "gamecore/framework/timer.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

namespace
{
TEST(Timer, CountsSixtiethsAndStopwatchSeconds)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    HardwareCaps_Data.fSecsPerClock = 2.5e-9f; // the simulated processor's 400 MHz
    EXPECT_EQ(1, timer_ModuleInit());
    timer_ResetHiResTimer();
    plat_ClockAdvanceNs(1000000000ull / 30);
    EXPECT_NEAR(1.0 / 30, timer_CheckHiResTimer(), 1e-7);
    plat_ClockAdvanceNs(1000000000ull - 1000000000ull / 30);
    EXPECT_NEAR(1.0, timer_CheckHiResTimer(), 1e-6);
    EXPECT_EQ(60, timer_Update());
    timer_ResetHiResTimer();
    EXPECT_EQ(0.0f, timer_CheckHiResTimer());
    HardwareCaps_Data = HardwareCaps_t{};
}
} // namespace
