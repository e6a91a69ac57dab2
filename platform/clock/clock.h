// The platform clock behind every sleep, timer, tick count and counter: real, manual or simulated time.
#pragma once

#include <cstdint>

enum PlatClockMode_e
{
    PLATCLOCK_REAL,      // the host's monotonic clock; the cabinet played by a person
    PLATCLOCK_MANUAL,    // stands still until a test advances it
    PLATCLOCK_SIMULATED, // deterministic: platform threads run one at a time, time jumps to the next deadline
};

// Chooses the clock's source; call once before any platform thread starts (tests may call it again
// between cases once every platform thread has ended). The caller becomes the first platform thread.
void plat_ClockInit(PlatClockMode_e mode);
// The source chosen by plat_ClockInit (PLATCLOCK_REAL before any call).
PlatClockMode_e plat_ClockMode(void);
// Nanoseconds of platform time since plat_ClockInit.
uint64_t plat_ClockNowNs(void);
// Manual clock only: moves time on by ns and wakes every sleeper, timer and wait that became due.
void plat_ClockAdvanceNs(uint64_t ns);
// Time-stamp counter of the simulated processor (400 MHz of platform time).
uint64_t plat_ReadTimeStamp(void);
#define PLAT_TIMESTAMP_HZ 400000000ull
