// Stand-ins for platform calls this test program needs before the platform provides them.
//
// Stand-ins for platform calls this test program needs before the platform provides them. They are weak:
// wherever the platform's own definitions are linked in, those are used.
#include "platform/clock/clock.h"

#include <ctime>

// The real clock's time-stamp counter: PLAT_TIMESTAMP_HZ ticks a second of the host's monotonic clock.
[[gnu::weak]] uint64_t plat_ReadTimeStamp(void)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ns = (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
    return ns / 1000000000ull * PLAT_TIMESTAMP_HZ + ns % 1000000000ull * PLAT_TIMESTAMP_HZ / 1000000000ull;
}
