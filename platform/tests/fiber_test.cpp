// Fibers: contexts switched in user space keep their registers, floating-point control words and stacks.
#include "platform/clock/fiber.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

namespace
{
Fiber_t g_Host, g_FiberA, g_FiberB;
int g_nRounds;
int g_aRoundingSeen[2];
uintptr_t g_nLowLocal;

// Values held in locals across switches: the compiler keeps them in callee-saved registers, which the switch
// must carry; a fiber's rounding mode is its own.
void FiberMainA()
{
    fiber_Begin();
    fesetround(FE_TOWARDZERO);
    uint64_t a = 0x1111, b = 0x2222, c = 0x3333, d = 0x4444, e = 0x5555, f = 0x6666;
    for (g_nRounds = 0; g_nRounds < 100; g_nRounds++)
    {
        a = a * 3 + 1, b ^= a, c += b, d = d * 5 + c, e ^= d << 1, f += e;
        fiber_Switch(&g_FiberA, &g_FiberB);
        g_aRoundingSeen[0] = fegetround();
    }
    // The same arithmetic without switches gives the same values only when every register came back.
    uint64_t ra = 0x1111, rb = 0x2222, rc = 0x3333, rd = 0x4444, re = 0x5555, rf = 0x6666;
    for (int i = 0; i < 100; i++)
        ra = ra * 3 + 1, rb ^= ra, rc += rb, rd = rd * 5 + rc, re ^= rd << 1, rf += re;
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    EXPECT_EQ(rc, c);
    EXPECT_EQ(rd, d);
    EXPECT_EQ(re, e);
    EXPECT_EQ(rf, f);
    fiber_Switch(&g_FiberA, &g_Host);
}

void FiberMainB()
{
    fiber_Begin();
    g_aRoundingSeen[1] = fegetround(); // the creator's mode when it was made
    fesetround(FE_DOWNWARD);
    double sum = 0.5;
    for (;;)
    {
        sum = sum * 1.5 + 1.0;
        fiber_Switch(&g_FiberB, &g_FiberA);
        EXPECT_EQ(FE_DOWNWARD, fegetround());
        (void)sum;
    }
}

void FiberMainLow()
{
    fiber_Begin();
    int local = 0;
    g_nLowLocal = (uintptr_t)&local;
    fiber_Switch(&g_FiberA, &g_Host);
}
} // namespace

TEST(Fiber, SwitchesKeepEveryRegisterAndEachContextsRoundingMode)
{
    const int saved = fegetround();
    fesetround(FE_UPWARD);
    ASSERT_EQ(0, fiber_Make(&g_FiberA, 64 * 1024, FiberMainA));
    ASSERT_EQ(0, fiber_Make(&g_FiberB, 64 * 1024, FiberMainB));
    fesetround(FE_TONEAREST);
    fiber_Switch(&g_Host, &g_FiberA);
    EXPECT_EQ(FE_TONEAREST, fegetround()) << "the host thread keeps its own mode";
    EXPECT_EQ(100, g_nRounds);
    EXPECT_EQ(FE_TOWARDZERO, g_aRoundingSeen[0]);
    EXPECT_EQ(FE_UPWARD, g_aRoundingSeen[1]) << "a fiber starts with its maker's mode";
    fiber_Free(&g_FiberA);
    fiber_Free(&g_FiberB);
    fesetround(saved);
}

TEST(Fiber, ALowFibersStackLiesBelowTwoGigabytes)
{
    ASSERT_EQ(0, fiber_MakeLow(&g_FiberA, 64 * 1024, FiberMainLow));
    fiber_Switch(&g_Host, &g_FiberA);
    EXPECT_NE(0u, g_nLowLocal);
    EXPECT_LT(g_nLowLocal, 0x80000000u);
    fiber_Free(&g_FiberA);
}
