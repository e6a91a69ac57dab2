// The kernel's time slice and timer period: settings that are kept and read back, nothing more.
#include "platform/ets/ets.h"

#include <atomic>

namespace
{
std::atomic<int> Ticks_nTimeSlice{10};
std::atomic<int> Ticks_nTimerPeriod{10};
} // namespace

int EtsGetTimeSlice(void)
{
    return Ticks_nTimeSlice.load();
}

void EtsSetTimeSlice(int ms)
{
    if (ms > 0)
        Ticks_nTimeSlice = ms;
}

int EtsGetTimerPeriod(void)
{
    return Ticks_nTimerPeriod.load();
}

void EtsSetTimerPeriod(int ms)
{
    if (ms > 0)
        Ticks_nTimerPeriod = ms;
}
