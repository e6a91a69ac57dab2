// Weak stand-ins for platform calls this test program needs.
//
// Stand-ins for platform calls this test program needs before the platform provides them. They are weak:
// wherever the platform's own definitions are linked in, those are used.
#include "platform/clock/clock.h"
#include "platform/sys/sys.h"

// Halting always throws here, as plat_SetHaltThrows(1) asks of the platform's own.
[[gnu::weak]] void plat_Halt(const char* reason)
{
    throw PlatHalt_s{reason};
}

[[gnu::weak]] void plat_SetHaltThrows(int) {}

// A counter stepping by 0x10000000 a read from just below 2^32, so the high word is in use.
[[gnu::weak]] uint64_t plat_ReadTimeStamp(void)
{
    static uint64_t s_nStamp = 0xF0000000ull;
    return s_nStamp += 0x10000000ull;
}
