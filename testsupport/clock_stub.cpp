// A manual platform clock for tests, until the platform's own clock is in the build.
#include "platform/clock/clock.h"

static PlatClockMode_e Stub_eMode = PLATCLOCK_REAL;
static uint64_t Stub_nNowNs = 0;

void plat_ClockInit(PlatClockMode_e mode)
{
    Stub_eMode = mode;
    Stub_nNowNs = 0;
}

PlatClockMode_e plat_ClockMode(void)
{
    return Stub_eMode;
}

uint64_t plat_ClockNowNs(void)
{
    return Stub_nNowNs;
}

void plat_ClockAdvanceNs(uint64_t ns)
{
    Stub_nNowNs += ns;
}

uint64_t plat_ReadTimeStamp(void)
{
    return Stub_nNowNs * 2 / 5;
}
