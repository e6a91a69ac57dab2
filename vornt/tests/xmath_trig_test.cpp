// Tests of table trigonometry.
//
// Table trigonometry: the tables against the library, key angles, wrap, interpolation, arctangent
// octants and the table helpers.
#include "vornt/base/xmath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(XmathTables, SineTableHoldsTheNearestFloatOfEachQuarterWaveSample)
{
    for (int i = 0; i < XMATH_SINTBL_SIZE; i++)
    {
        double exact = std::sin(i * M_PI / 8192.0);
        float entry = sintbl[i];
        // Within half a float step of the double-precision sine.
        double halfUlp = (std::nextafter(entry, 2.0f) - entry) * 0.5;
        ASSERT_LE(std::fabs(entry - exact), halfUlp * 1.001) << "entry " << i;
    }
    EXPECT_EQ(0.0f, sintbl[0]);
    EXPECT_EQ(1.0f, sintbl[4096]);
}

TEST(XmathTables, ArctangentTableHoldsWholeAngleUnits)
{
    for (int i = 0; i < XMATH_ATANTBL_SIZE; i++)
        ASSERT_EQ(std::nearbyint(std::atan(i / 128.0) * 32768.0 / M_PI), Xmath_afAtanTable[i]) << i;
    EXPECT_EQ(81.0f, Xmath_afAtanTable[1]);
    EXPECT_EQ(8192.0f, Xmath_afAtanTable[128]);
}

TEST(XmathSin, KeyAnglesAreExact)
{
    struct
    {
        int angle;
        float sine;
    } cases[] = {
        {0, 0.0f}, {0x4000, 1.0f}, {0x8000, 0.0f}, {0xC000, -1.0f}, {0x10000, 0.0f}, {-0x4000, -1.0f},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.sine, xmath_sin(c.angle)) << std::hex << c.angle;
    EXPECT_EQ(1.0f, xmath_cos(0));
    EXPECT_EQ(-1.0f, xmath_cos(0x8000));
    EXPECT_EQ(0.0f, xmath_cos(0x4000));
}

TEST(XmathSin, SubStepsInterpolateBetweenTableSamples)
{
    EXPECT_EQ(0.75f * sintbl[0] + 0.25f * sintbl[1], xmath_sin(1));
    EXPECT_EQ(0.5f * sintbl[0] + 0.5f * sintbl[1], xmath_sin(2));
    EXPECT_EQ(sintbl[1], xmath_sin(4));
    // Descending second quarter: the next sample is the one toward the peak's far side.
    EXPECT_EQ(0.75f * sintbl[4095] + 0.25f * sintbl[4094], xmath_sin(0x4005));
    // The last sub-step before a half turn interpolates toward the negated sample.
    EXPECT_EQ(0.25f * sintbl[1] + 0.75f * -sintbl[0], xmath_sin(0x7FFF));
}

TEST(XmathSin, OnlyTheLowSixteenBitsCount)
{
    for (int angle : {1, 0x1234, 0x7FFF, 0x8001, 0xFFFF})
    {
        EXPECT_EQ(xmath_sin(angle), xmath_sin(angle + 0x10000));
        EXPECT_EQ(xmath_sin(angle), xmath_sin(angle - 0x30000));
        EXPECT_EQ(xmath_cos(angle), xmath_cos(angle | 0x7FFF0000));
    }
}

TEST(XmathSin, FollowsTheLibrarySineAllRoundTheTurn)
{
    for (int angle = 0; angle < 0x10000; angle += 37)
    {
        double rad = angle * (2.0 * M_PI / 65536.0);
        ASSERT_NEAR(std::sin(rad), xmath_sin(angle), 2e-6) << angle;
        ASSERT_NEAR(std::cos(rad), xmath_cos(angle), 2e-6) << angle;
    }
}

TEST(XmathSin, SincosAndTrigStoreWhatIsAskedFor)
{
    float s = 7.0f;
    float c = 7.0f;
    xmath_sincos(0x2000, &s, nullptr);
    EXPECT_EQ(xmath_sin(0x2000), s);
    xmath_sincos(0x2000, nullptr, &c);
    EXPECT_EQ(xmath_cos(0x2000), c);
    xmath_sincos(0x2000, nullptr, nullptr);

    c = 7.0f;
    EXPECT_EQ(xmath_sin(0x1234), xmath_Trig(0x1234, &c));
    EXPECT_EQ(xmath_cos(0x1234), c);
}

TEST(XmathAtan, OctantsAndAxes)
{
    struct
    {
        float y, x;
        int angle;
    } cases[] = {
        // clang-format off
        {0.0f, 0.0f, 0},         {1.0f, 1.0f, 0x2000},  {1.0f, 0.0f, 0x4000},     {0.0f, -1.0f, 0x8000},
        {-1.0f, 0.0f, 0xC000},   {0.0f, 1.0f, 0},       {-1.0f, -1.0f, 0xA000},   {-1.0f, 1.0f, 0xE000},
        {1.0f, -1.0f, 0x6000},   {-0.00001f, 1.0f, 0x10000},
        // clang-format on
    };
    for (auto& c : cases)
        EXPECT_EQ(c.angle, xmath_atan(c.y, c.x)) << c.y << ", " << c.x;
}

TEST(XmathAtan, FollowsTheLibraryArctangentInEveryOctant)
{
    for (int deg10 = 0; deg10 < 3600; deg10 += 7)
    {
        double rad = deg10 * M_PI / 1800.0;
        float y = (float)(3.0 * std::sin(rad));
        float x = (float)(3.0 * std::cos(rad));
        double want = std::atan2((double)y, (double)x) * 32768.0 / M_PI;
        if (want < 0)
            want += 65536.0;
        int got = xmath_atan(y, x);
        // Table rounding plus truncation: within two units, allowing the wrap at a full turn.
        double diff = std::fabs(got - want);
        ASSERT_LE(std::fmin(diff, 65536.0 - diff), 2.0) << deg10 / 10.0 << " degrees";
    }
}

TEST(XmathAngleInterpolate, TakesTheShortWayRound)
{
    EXPECT_EQ(0x1800, xmath_AngleInterpolate(0x1000, 0x2000, 0.5f));
    // 0xF000 to 0x1000 goes up through 0: the result leaves 0..0xFFFF, callers keep the low 16 bits.
    EXPECT_EQ(0, xmath_AngleInterpolate(0xF000, 0x1000, 0.5f));
    EXPECT_EQ(-0x800, xmath_AngleInterpolate(0xF000, 0x1000, 0.25f));
    // 0x1000 to 0xF000 goes down through 0.
    EXPECT_EQ(0x800, xmath_AngleInterpolate(0x1000, 0xF000, 0.25f));
    // High bits are ignored on both angles; the product truncates toward zero.
    EXPECT_EQ(0x1000 + 0x555, xmath_AngleInterpolate(0x51000, 0x72000, 1.0f / 3.0f));
    EXPECT_EQ(-0x4000, xmath_AngleInterpolate(0xC000, 0x2000, 0.0f));
}

TEST(XmathTableLookup, InterpolatesAndClampsAtBothEnds)
{
    const float table[4] = {10.0f, 20.0f, 40.0f, 80.0f};
    struct
    {
        float x;
        float value;
    } cases[] = {
        // clang-format off
        {-5.0f, 10.0f}, {0.0f, 10.0f},  {0.5f, 15.0f},  {1.25f, 25.0f},
        {2.5f, 60.0f},  {3.0f, 80.0f},  {1e30f, 80.0f},
        {std::numeric_limits<float>::infinity(), 80.0f}, {-std::numeric_limits<float>::infinity(), 10.0f},
        // clang-format on
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(c.value, xmath_TableLookup_f32(table, c.x, 4)) << c.x;
    // Positions the integer conversion cannot hold stay inside the table.
    EXPECT_EQ(80.0f, xmath_TableLookup_f32(table, 3e9f, 4));
    EXPECT_EQ(10.0f, xmath_TableLookup_f32(table, std::numeric_limits<float>::quiet_NaN(), 4));
}

TEST(XmathSmallestFloat, FirstOccurrenceOfTheSmallest)
{
    const float values[] = {3.0f, 1.0f, 1.0f, 2.0f};
    int index = 99;
    EXPECT_EQ(1.0f, xmath_SmallestFloat(values, 3, &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(3.0f, xmath_SmallestFloat(values, 1, nullptr));

    const float huge[] = {FLT_MAX, FLT_MAX};
    EXPECT_EQ(FLT_MAX, xmath_SmallestFloat(huge, 2, &index));
    EXPECT_EQ(0, index);

    EXPECT_EQ(3.4028235e38f, xmath_SmallestFloat(values, 0, &index));
    EXPECT_EQ(-1, index);
    EXPECT_EQ(FLT_MAX, xmath_SmallestFloat(values, -3, &index));
    EXPECT_EQ(-1, index);
}

TEST(XmathSqrt, IsTheCorrectlyRoundedRoot)
{
    for (float x : {0.0f, 1.0f, 2.0f, 1e-30f, 12345.678f, 3.4e38f})
        EXPECT_EQ(std::sqrt(x), xmath_sqrt(x)) << x;
    EXPECT_TRUE(std::isnan(xmath_sqrt(-1.0f)));
}
