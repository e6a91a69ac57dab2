// A deterministic time-stamp counter for this test program while the platform provides none: every read
// moves time on by a quarter of a millisecond, as a busy wait does on the simulated clock. Weak: the
// platform's own clock wins wherever it is linked in.
#include "platform/clock/clock.h"

[[gnu::weak]] uint64_t plat_ReadTimeStamp(void)
{
    static uint64_t s_nStamp;
    return s_nStamp += PLAT_TIMESTAMP_HZ / 4000;
}
