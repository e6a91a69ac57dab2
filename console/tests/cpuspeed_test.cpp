// Tests of the processor probe, the clock measurement and the 60 Hz timer driver.
//
// Processor capabilities: identification from the probe, clock measurement in simulated and real time, and
// the 60 Hz timer driver.
#include "console/cpuspeed.h"
#include "testsupport/lowtest.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Bits of the x86 flags register. Software can toggle the first from the 486 on, and the second
// where the CPUID instruction exists, so a probe tells old processors apart by which bits stick.
#define FLAG_AC (1u << 18)
#define FLAG_ID (1u << 21)

// A processor made up by the test.
struct FakeCpu
{
    // When false, _WriteFlags makes flag bits refuse to change; when true, every written bit
    // sticks.
    bool bCpuid;
    const char* pszVendor;
    unsigned nHighestLeaf;
    unsigned nFamily; // leaf 1 family, or without the identification the family its flags give (0, 2, 3, 4)
    bool bTimeStamp;
    // Matters where CPUID is absent: a 486 with this set is reported as another maker's, 0x8004
    // instead of 4.
    bool bDivideKeepsZero;
    unsigned nMhz; // rate of its time-stamp counter
};

FakeCpu g_cpu;
// Counts reads of CPUID leaf 0, which lets a test see how many queries really ran.
int g_nLeaf0Reads;

// Both tested flags are clear in this value. It is constant because _WriteFlags returns the
// outcome of a write itself, so nothing has to be stored.
unsigned _ReadFlags(void)
{
    return 0x202;
}

// Returns the flags as they would read back after the write. Bits 12-15 stay set on an 8086
// (family 0) and clear on a 286, and the AC bit cannot be set before the 486.
unsigned _WriteFlags(unsigned value)
{
    if (!g_cpu.bCpuid)
    {
        value &= ~FLAG_ID;
        if (g_cpu.nFamily == 0)
            value |= 0xF000;
        if (g_cpu.nFamily == 2)
            value &= ~0xF000u;
        if (g_cpu.nFamily <= 3)
            value &= ~FLAG_AC;
    }
    return value;
}

// The registers come in the order EAX, EBX, ECX, EDX, but CPUID spreads the vendor name over EBX,
// EDX, ECX. Hence the indexes 1, 3, 2: "Genu", "ineI", "ntel".
void _Cpuid(unsigned leaf, unsigned regs[4])
{
    memset(regs, 0, 4 * sizeof regs[0]);
    if (leaf == 0)
    {
        g_nLeaf0Reads++;
        regs[0] = g_cpu.nHighestLeaf;
        memcpy(&regs[1], g_cpu.pszVendor, 4);
        memcpy(&regs[3], g_cpu.pszVendor + 4, 4);
        memcpy(&regs[2], g_cpu.pszVendor + 8, 4);
    }
    else if (leaf == 1)
    {
        // The family sits in bits 8-11, so family 6 gives 0x652. Bit 4 of EDX, set below,
        // announces the time-stamp counter.
        regs[0] = g_cpu.nFamily << 8 | 0x52;
        regs[3] = g_cpu.bTimeStamp ? 0x10 : 0;
    }
}

int _DivideKeepsZeroFlag(void)
{
    return g_cpu.bDivideKeepsZero;
}

// Derived from the platform clock, so the rate is exact in simulated time: 1 ms is 1,000,000 ns,
// which at 400 MHz gives 400,000 counts.
uint64_t _TimeStamp(void)
{
    return plat_ClockNowNs() * g_cpu.nMhz / 1000;
}

const CpuProbe_t kFakeProbe = {_ReadFlags, _WriteFlags, _Cpuid, _DivideKeepsZeroFlag, _TimeStamp, nullptr};

const FakeCpu kPentium2 = {true, "GenuineIntel", 1, 6, true, false, 400};

// The probe pointer, the vendor switch and the cached capabilities are globals. SetUp puts them in
// a known state with the fake probe, and TearDown puts the simulated probe back for later tests.
class CpuSpeed : public LowTest
{
  protected:
    void SetUp() override
    {
        g_cpu = kPentium2;
        g_nLeaf0Reads = 0;
        HardwareCaps_pProbe = &kFakeProbe;
        HardwareCaps_bMeasureAnyVendor = 0;
        HardwareCaps_Data = HardwareCaps_t{};
    }
    void TearDown() override
    {
        HardwareCaps_pProbe = &CpuProbe_Simulated;
        HardwareCaps_bMeasureAnyVendor = 0;
        HardwareCaps_Data = HardwareCaps_t{};
    }

    struct Query
    {
        HardwareCaps_t caps;
        int result;
    };
    // One query in simulated time, starting from caps.
    static Query QuerySimulated(HardwareCaps_t caps = {})
    {
        // The result starts at -1, which no test expects, so a query that never ran cannot pass
        // for a 0 or a 1.
        Query q = {caps, -1};
        plat_SimRun(
            [](void* p)
            {
                Query* q = (Query*)p;
                q->result = hardware_caps_driver_QueryHardwareCaps(&q->caps);
            },
            &q);
        return q;
    }
};

TEST_F(CpuSpeed, IdentifiesTheFamily)
{
    // Without CPUID the result is 0, yet the family is still filled in from the flags. Bit 0x8000
    // marks another maker: AuthenticAMD family 6 gives 0x8006, and its clock stays 0 because it is
    // not measured by default.
    struct Case
    {
        const char* what;
        FakeCpu cpu;
        int valid;
        unsigned family;
        unsigned clock;
    } cases[] = {
        {"8086", {false, "", 0, 0, false, false, 0}, 0, 0, 0},
        {"286", {false, "", 0, 2, false, false, 0}, 0, 2, 0},
        {"386", {false, "", 0, 3, false, false, 0}, 0, 3, 0},
        {"486 without identification", {false, "", 0, 4, false, false, 0}, 0, 4, 0},
        {"486 of another maker", {false, "", 0, 4, false, true, 0}, 0, 0x8004, 0},
        {"Pentium at 400 MHz", {true, "GenuineIntel", 1, 5, true, false, 400}, 1, 5, 400000000},
        {"later at 400 MHz", kPentium2, 1, 6, 400000000},
        {"another maker", {true, "AuthenticAMD", 1, 6, true, false, 400}, 1, 0x8006, 0},
        // No leaf 1: no feature flags, so the timed loop; in simulated time it takes less than one
        // counter tick, which gives no clock rather than a division by zero.
        {"no leaf 1", {true, "GenuineIntel", 0, 6, true, false, 400}, 1, 0xFFFF, 0},
    };
    for (const Case& c : cases)
    {
        g_cpu = c.cpu;
        Query q = QuerySimulated();
        EXPECT_EQ(c.valid, q.result) << c.what;
        EXPECT_EQ(c.valid, q.caps.bValid) << c.what;
        EXPECT_EQ(c.family, q.caps.nFamily) << c.what;
        EXPECT_EQ(c.clock, q.caps.nClock) << c.what;
        if (c.valid)
        {
            EXPECT_EQ(1, q.caps.nReserved) << c.what;
        }
    }
}

TEST_F(CpuSpeed, MeasuresTheClockAgainstThePerformanceCounter)
{
    // Exact equality is possible because the time stamps follow the simulated clock without
    // jitter.
    for (unsigned mhz : {300u, 320u, 400u, 733u})
    {
        g_cpu.nMhz = mhz;
        Query q = QuerySimulated();
        EXPECT_EQ(mhz * 1000000u, q.caps.nClock) << mhz;
        EXPECT_FLOAT_EQ(1.0f / (float)(mhz * 1000000u), q.caps.fSecsPerClock) << mhz;
    }
}

TEST_F(CpuSpeed, SimulatedProcessorIsA400MhzFamily6)
{
    HardwareCaps_pProbe = &CpuProbe_Simulated;
    Query q = QuerySimulated();
    EXPECT_EQ(1, q.result);
    EXPECT_EQ(6u, q.caps.nFamily);
    EXPECT_EQ(400000000u, q.caps.nClock);
    EXPECT_FLOAT_EQ(2.5e-9f, q.caps.fSecsPerClock);
}

TEST_F(CpuSpeed, AnotherMakerIsMeasuredOnlyWhenAskedFor)
{
    g_cpu.pszVendor = "AuthenticAMD";
    EXPECT_EQ(0u, QuerySimulated().caps.nClock);
    HardwareCaps_bMeasureAnyVendor = 1;
    Query q = QuerySimulated();
    EXPECT_EQ(0x8006u, q.caps.nFamily);
    EXPECT_EQ(400000000u, q.caps.nClock);
}

TEST_F(CpuSpeed, UnmeasuredClockKeepsTheLastOne)
{
    // The earlier capabilities go back in as the starting state. The family is overwritten, but a
    // maker that is not measured leaves the clock fields as they were.
    HardwareCaps_t measured = QuerySimulated().caps;
    ASSERT_EQ(400000000u, measured.nClock);
    g_cpu.pszVendor = "CyrixInstead";
    Query q = QuerySimulated(measured);
    EXPECT_EQ(0x8006u, q.caps.nFamily);
    EXPECT_EQ(400000000u, q.caps.nClock);
    EXPECT_FLOAT_EQ(2.5e-9f, q.caps.fSecsPerClock);
}

TEST_F(CpuSpeed, MeasuresInRealTime)
{
    HardwareCaps_pProbe = &CpuProbe_Simulated;
    // The query is called directly here, not through plat_SimRun, so real time passes during the
    // measurement.
    plat_ClockInit(PLATCLOCK_REAL);
    // Both counters follow the one platform clock; only the moments between paired readings differ, and a
    // host busy with other work can stretch those: of five measurements one must come within 5%.
    unsigned last = 0;
    for (int i = 0; i < 5; i++)
    {
        HardwareCaps_t caps = {};
        ASSERT_EQ(1, hardware_caps_driver_QueryHardwareCaps(&caps));
        if (caps.nClock >= 380000000u && caps.nClock <= 420000000u)
            return;
        last = caps.nClock;
    }
    ADD_FAILURE() << "no measurement within 5% of 400 MHz; the last gave " << last;
}

TEST_F(CpuSpeed, InitQueriesOnlyUntilValid)
{
    // SetUp cleared the cached capabilities, so the first call has to query. A leaf 0 count of 1
    // shows that the second call used the valid result.
    plat_SimRun(
        [](void*)
        {
            EXPECT_EQ(1, cpuspeed_Init());
            EXPECT_EQ(1, cpuspeed_Init());
        },
        nullptr);
    EXPECT_EQ(1, g_nLeaf0Reads);
    EXPECT_EQ(400000000u, HardwareCaps_Data.nClock);
}

TEST_F(CpuSpeed, TimerDriverCounts60thsOfASecond)
{
    plat_ClockInit(PLATCLOCK_MANUAL);
    // Partial sixtieths are dropped: 16 ms is 0.96 and counts 0, 17 ms is 1.02 and counts 1, 999
    // ms is 59.94 and counts 59. The last row is a full day.
    struct Case
    {
        uint64_t ms;
        int sixtieths;
    } cases[] = {{0, 0}, {16, 0}, {17, 1}, {999, 59}, {1000, 60}, {60000, 3600}, {86400000, 5184000}};
    for (const Case& c : cases)
    {
        // The manual clock keeps its value from row to row, so the timer is restarted to count
        // just this row's advance.
        timer_driver_Init();
        plat_ClockAdvanceNs(c.ms * 1000000);
        EXPECT_EQ(c.sixtieths, timer_driver_60thSecsElapsed()) << c.ms << " ms";
    }
}
} // namespace
