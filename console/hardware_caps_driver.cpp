// Processor identification and clock measurement against the kernel's performance counter.
#include "console/cpuspeed.h"

#include "platform/clock/clock.h"
#include "platform/win32/win32.h"

#include <cstring>

#define FLAG_AC (1u << 18) // alignment check: only toggles on a 486 or later
#define FLAG_ID (1u << 21) // toggles when the identification instruction exists
#define FLAGS_12_15 0xF000u
#define FEATURE_TSC (1u << 4) // leaf 1, edx

#define MEASURE_MAX_ROUNDS 20
#define MEASURE_MIN_ROUNDS 3
#define MEASURE_LEAD_TICKS 50          // performance-counter ticks before a round starts
#define MEASURE_ROUND_TICKS 1000       // ticks a round lasts
#define COUNTER_STUCK_READS (1u << 20) // reads of an unchanged counter before the measurement gives up
#define LOOP_RUNS 10
#define LOOP_ITERATIONS 4000

HardwareCaps_t HardwareCaps_Data;
const CpuProbe_t* HardwareCaps_pProbe = &CpuProbe_Simulated;
int HardwareCaps_bMeasureAnyVendor = 0;

static int _FlagsToggle(const CpuProbe_t* probe, unsigned mask)
{
    unsigned flags = probe->pfnReadFlags();
    return ((probe->pfnWriteFlags(flags ^ mask) ^ flags) & mask) != 0;
}

// The family of a processor without the identification instruction, from what its flags register keeps.
static unsigned _OldFamily(const CpuProbe_t* probe)
{
    unsigned flags = probe->pfnReadFlags();
    if ((probe->pfnWriteFlags(flags & ~FLAGS_12_15) & FLAGS_12_15) == FLAGS_12_15)
        return 0;
    if ((probe->pfnWriteFlags(flags | FLAGS_12_15) & FLAGS_12_15) == 0)
        return 2;
    if (!_FlagsToggle(probe, FLAG_AC))
        return 3;
    return 4;
}

// c / t rounded half up; 0 when t is 0.
static unsigned _Rate(uint64_t cycles, uint64_t us)
{
    if (us == 0)
        return 0;
    uint64_t rate = cycles / us;
    if (cycles % us > us / 2)
        rate++;
    return (unsigned)rate;
}

static uint64_t _Counter(void)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (uint64_t)now.QuadPart;
}

// Waits until the counter is ticks past from; returns the counter then, or 0 when the counter stood still
// for COUNTER_STUCK_READS reads in a row (a counter that never moves would hang the start-up).
static uint64_t _WaitTicks(uint64_t from, uint64_t ticks)
{
    uint64_t now = _Counter();
    uint64_t last = now;
    unsigned still = 0;
    while (now - from < ticks)
    {
        now = _Counter();
        if (now != last)
        {
            last = now;
            still = 0;
        }
        else if (++still >= COUNTER_STUCK_READS)
            return 0;
    }
    return now;
}

// Under simulated time every clock read moves time on by a step that grows while the reads go on. A short
// sleep before each time-stamp reading places both readings of a round exactly 1 ms after the counter
// readings they pair with, so the steps cancel out.
static void _SettleBeforeTimeStamp(void)
{
    if (plat_ClockMode() == PLATCLOCK_SIMULATED)
        Sleep(1);
}

// Rounds of 1000 counter ticks each against the time-stamp counter, until three rates in a row agree.
// Returns the normalised MHz.
static unsigned _MeasureWithTimeStamp(const CpuProbe_t* probe)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    uint64_t tenths = (uint64_t)frequency.QuadPart / 10;
    unsigned rates[MEASURE_MAX_ROUNDS];
    uint64_t totalCycles = 0;
    uint64_t totalUs = 0;
    HANDLE self = GetCurrentThread();
    for (int round = 0; round < MEASURE_MAX_ROUNDS; round++)
    {
        int priority = GetThreadPriority(self);
        if (priority != THREAD_PRIORITY_ERROR_RETURN)
            SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL);
        uint64_t start = _WaitTicks(_Counter(), MEASURE_LEAD_TICKS);
        uint64_t stamp0 = 0, end = 0, stamp1 = 0;
        if (start)
        {
            _SettleBeforeTimeStamp();
            stamp0 = probe->pfnReadTimeStamp();
            end = _WaitTicks(start, MEASURE_ROUND_TICKS);
            _SettleBeforeTimeStamp();
            stamp1 = probe->pfnReadTimeStamp();
        }
        if (priority != THREAD_PRIORITY_ERROR_RETURN)
            SetThreadPriority(self, priority);
        if (!start || !end)
            return 0; // no clock to measure against

        // In 64 bits: a round that the host stretched past 36 ms would overflow 32.
        uint64_t us = (end - start) * 100000 / tenths;
        uint32_t cycles = (uint32_t)(stamp1 - stamp0);
        rates[round] = _Rate(cycles, us);
        totalCycles += cycles;
        totalUs += us;
        if (round + 1 >= MEASURE_MIN_ROUNDS)
        {
            int sum3 = (int)(rates[round] + rates[round - 1] + rates[round - 2]);
            int agree = 1;
            for (int i = round - 2; i <= round; i++)
                agree = agree && 3 * (int)rates[i] - sum3 <= 3 && sum3 - 3 * (int)rates[i] <= 3;
            if (agree)
                break;
        }
    }
    if (totalUs == 0)
        return 0;
    uint64_t raw = totalCycles / totalUs;
    uint64_t m10 = totalCycles * 10 / totalUs;
    uint64_t m100 = totalCycles * 100 / totalUs;
    if (m100 - 10 * m10 >= 6)
        m10++;
    return (unsigned)(raw + (m10 - 10 * raw >= 6 ? 1 : 0));
}

// Without a time-stamp counter: the shortest of ten timed runs of a loop of known cycles per iteration.
static unsigned _MeasureWithLoop(unsigned family)
{
    unsigned perIteration = family == 3 ? 115 : family == 4 ? 47 : family == 5 ? 43 : 38;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    uint64_t best = UINT64_MAX;
    for (int run = 0; run < LOOP_RUNS; run++)
    {
        uint64_t start = _Counter();
        volatile unsigned counter = 0;
        while (counter < LOOP_ITERATIONS)
            counter = counter + 1;
        uint64_t ticks = _Counter() - start;
        if (ticks < best)
            best = ticks;
    }
    // A loop faster than one counter tick gives no time, and no clock rather than a division by zero.
    return _Rate((uint64_t)perIteration * LOOP_ITERATIONS,
                 best * 100000 / ((uint64_t)frequency.QuadPart / 10));
}

int hardware_caps_driver_QueryHardwareCaps(HardwareCaps_t* caps)
{
    const CpuProbe_t* probe = HardwareCaps_pProbe;
    if (!_FlagsToggle(probe, FLAG_ID))
    {
        caps->bValid = 0;
        caps->nFamily = _OldFamily(probe) + (probe->pfnDivideKeepsZeroFlag() ? HWCAPS_NOT_GENUINE : 0);
        return 0;
    }

    unsigned regs[4];
    probe->pfnCpuid(0, regs);
    char vendor[12];
    memcpy(vendor, &regs[1], 4);
    memcpy(vendor + 4, &regs[3], 4);
    memcpy(vendor + 8, &regs[2], 4);
    int genuine = memcmp(vendor, "GenuineIntel", 12) == 0;
    unsigned family = HWCAPS_NO_FAMILY;
    int timeStamp = 0;
    if (regs[0] != 0)
    {
        probe->pfnCpuid(1, regs);
        family = (regs[0] >> 8) & 0xF;
        timeStamp = (regs[3] & FEATURE_TSC) != 0;
    }

    caps->bValid = 1;
    caps->nReserved = 1;
    caps->nFamily = family + (genuine ? 0 : HWCAPS_NOT_GENUINE);
    unsigned mhz = 0;
    if (genuine || HardwareCaps_bMeasureAnyVendor)
    {
        if (timeStamp)
            mhz = _MeasureWithTimeStamp(probe);
        else if (family >= 3)
            mhz = _MeasureWithLoop(family);
    }
    if (mhz)
    {
        caps->nClock = mhz * 1000000u;
        caps->fSecsPerClock = (float)(1.0 / caps->nClock);
    }
    return 1;
}
