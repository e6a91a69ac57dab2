// C library routines of the game: the processor's time-stamp counter and 64-bit stamp arithmetic.
#include "vornt/base/xclib.h"

#include "platform/clock/clock.h"

#include <cstdint>

// Keeps the factors that turn cycle counts into seconds, and reads and subtracts stamps held as
// two 32-bit halves. Both factors stay 0 until xclib_SetSecsPerCycle runs.
float Xclib_fSecsPerCycle = 0.0f;
float Xclib_fSecsPerCyclesX32Bits = 0.0f;

void xclib_SetSecsPerCycle(float f)
{
    Xclib_fSecsPerCycle = f;
    Xclib_fSecsPerCyclesX32Bits = f * 4294967296.0f;
}

void xclib_cpuTimeStamp(unsigned* hi, unsigned* lo)
{
    uint64_t t = plat_ReadTimeStamp();
    *hi = (unsigned)(t >> 32);
    *lo = (unsigned)t;
}

unsigned xclib_diffTime64(unsigned hiA, unsigned loA, unsigned hiB, unsigned loB, unsigned* hiOut,
                          unsigned* loOut)
{
    // Joining the halves first lets the borrow cross them: 1:00000001 minus 0:FFFFFFFF gives
    // 0:00000002.
    uint64_t d = (((uint64_t)hiB << 32) | loB) - (((uint64_t)hiA << 32) | loA);
    *hiOut = (unsigned)(d >> 32);
    *loOut = (unsigned)d;
    return *loOut;
}
