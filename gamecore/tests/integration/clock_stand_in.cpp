// A deterministic clock for this test program while the platform provides none.
//
// A deterministic clock for this test program while the platform provides none: every read of the
// time-stamp counter moves time on by a quarter of a millisecond, as a busy wait does on the simulated
// clock. Weak: the platform's own simulated clock wins wherever it is linked in.
#include "platform/clock/clock.h"

[[gnu::weak]] void plat_ClockInit(PlatClockMode_e) {}

[[gnu::weak]] uint64_t plat_ReadTimeStamp(void)
{
    static uint64_t s_nStamp;
    return s_nStamp += PLAT_TIMESTAMP_HZ / 4000;
}
