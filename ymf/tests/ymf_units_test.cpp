// The DS-1 driver's unit conversions: pitch step, filter coefficients and slot gains.
#include "ymf/ymf.h"

#include <gtest/gtest.h>

#include <climits>

// The expected steps have their low eight bits cleared: 1 Hz works out at 5592 (0x15D8) but is
// expected as 0x1500. A negative rate must give 0, not a huge unsigned step.
TEST(YmfUnits, PitchStepIsRateTimes2To28Over48000)
{
    struct Case
    {
        int rate;
        uint32_t delta;
    } cases[] = {
        {48000, 0x10000000},
        {44100, 0x0EB33300},
        {24000, 0x08000000},
        {96000, 0x20000000},
        {22050, 0x07599900},
        {1, 0x1500},
        {0, 0},
        {-5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.delta, ymf_PitchDelta(c.rate)) << c.rate;
}

// Row limits are inclusive: 2000 and 44100 still use their own row, while 2001 and 44101 move to
// the next. Rates down to 0 share the lowest row.
TEST(YmfUnits, FilterCoefficientsComeFromTheFirstRowCoveringTheRate)
{
    struct Case
    {
        int rate;
        uint32_t k, q;
    } cases[] = {
        {48000, 0x40000000, 0x40000000}, {44100, 0x46460000, 0x370A0000}, {44101, 0x40000000, 0x40000000},
        {100, 0x00570000, 0x35280000},   {0, 0x00570000, 0x35280000},     {2000, 0x06AA0000, 0x34A70000},
        {2001, 0x18B20000, 0x32020000},  {22050, 0x35A10000, 0x31C90000}, {INT_MAX, 0x40000000, 0x40000000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.k, ymf_FilterK(c.rate)) << c.rate;
        EXPECT_EQ(c.q, ymf_FilterQ(c.rate)) << c.rate;
    }
}

TEST(YmfUnits, SlotGainScalesByTheMasterVolume)
{
    EXPECT_EQ(65532u << 15, ymf_Gain(65535, 65535)); // (32767 × 32767) >> 14
    EXPECT_EQ(0x7FFE0000u, ymf_Gain(65535, 65535));
    // Both volumes are halved first, so this is (32767 × 32) >> 14, which truncates 63.998 to 63.
    EXPECT_EQ(63u << 15, ymf_Gain(65535, 64));
    EXPECT_EQ(0u, ymf_Gain(0, 65535));
    // Half of 32768 is exactly 1 << 14, so the shift cancels it and leaves the master's 32767.
    EXPECT_EQ(32767u << 15, ymf_Gain(32768, 65535));
}
