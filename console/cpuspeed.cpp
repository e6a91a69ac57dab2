// The processor speed start, time-stamp readings and the millisecond-based 60 Hz timer driver.
#include "console/cpuspeed.h"

#include "platform/win32/win32.h"
#include "vornt/base/xclib.h"

static DWORD TimerDriver_nStartTick;

int cpuspeed_Init(void)
{
    if (!HardwareCaps_Data.bValid)
        hardware_caps_driver_QueryHardwareCaps(&HardwareCaps_Data);
    return HardwareCaps_Data.bValid;
}

void cpuTimeStamp(unsigned* high, unsigned* low)
{
    uint64_t stamp = HardwareCaps_pProbe->pfnReadTimeStamp();
    *high = (unsigned)(stamp >> 32);
    *low = (unsigned)stamp;
}

void cpuTimeStampGoal(unsigned high, unsigned low)
{
    if (HardwareCaps_pProbe->pfnTimeStampGoal)
        HardwareCaps_pProbe->pfnTimeStampGoal((uint64_t)high << 32 | low);
}

unsigned diffTime64(unsigned high0, unsigned low0, unsigned high1, unsigned low1, unsigned* highOut,
                    unsigned* lowOut)
{
    return xclib_diffTime64(high0, low0, high1, low1, highOut, lowOut);
}

void timer_driver_Init(void)
{
    TimerDriver_nStartTick = GetTickCount();
}

int timer_driver_60thSecsElapsed(void)
{
    // ms * 0.06 in whole numbers: exact in every rounding mode, and no overflow for 8 days and more.
    uint64_t ms = (DWORD)(GetTickCount() - TimerDriver_nStartTick);
    return (int)(ms * 6 / 100);
}
