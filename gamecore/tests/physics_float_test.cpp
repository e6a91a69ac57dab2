// Tests of the float semantics the physics relies on.
//
// Float semantics the physics relies on, under the game's own build flags and floating-point mode: every
// result truncated toward zero, the step's constant as given rather than computed, so that a body's friction
// runs twice per step, and float-to-int conversion defined for every input.
#include "gamecore/game/gameinit.h"
#include "testsupport/lowtest.h"
#include "vornt/engine3d/motion.h"
#include "vornt/base/vecmath.h"
#include "vornt/base/xmath.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cstring>
#include <limits>

namespace
{
uint32_t Bits(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

class FloatSemantics : public LowTest
{
  protected:
    void SetUp() override
    {
        gameinit_SetFPUMode(0); // as the main loop sets it
    }
    void TearDown() override
    {
        fesetround(FE_TONEAREST);
    }
};

TEST_F(FloatSemantics, ArithmeticTruncatesWhileTheStepConstantKeepsItsBits)
{
    volatile float one = 1.0f, thirty = 30.0f, three = 3.0f;
    EXPECT_EQ(0x3D088888u, Bits(one / thirty)) << "computed while the game runs: truncated";
    EXPECT_EQ(0x3D088889u, Bits(MOTION_TICK)) << "the step as given";
    EXPECT_EQ(0x3EAAAAAAu, Bits(one / three));
    volatile float tick = MOTION_TICK, sixty = 60.0f;
    EXPECT_EQ(2, xmath_Trunc(tick * sixty));
    EXPECT_EQ(1, xmath_Trunc(one / thirty * sixty)) << "one bit less halves the friction";
}

// A body moving along x with half its speed lost per friction field, stepped once by dt.
float SpeedAfterStep(float dt)
{
    Orient_t pose;
    orient_ZeroRotAndPos(&pose);
    Mtx3_t ooInertia;
    mtx3_Identity(&ooInertia);
    Motion_t body;
    motion_InitializeBody(&body, &pose, &ooInertia, 1000.0f, MOTION_NO_GRAVITY, 0.0f);
    vec3_Set(&body.LinearFriction_BS, 0.5f, 0.5f, 0.5f);
    Vec3_t v;
    vec3_Set(&v, 8.0f, 0.0f, 0.0f);
    motion_SetInitialConditions(&body, &v, nullptr);
    motion_CalcMotion(&body, dt);
    return body.LinearVelocity_WS.p[0];
}

TEST_F(FloatSemantics, AStepOfTheGivenConstantRunsTheFrictionTwice)
{
    volatile float one = 1.0f, thirty = 30.0f;
    EXPECT_EQ(2.0f, SpeedAfterStep(MOTION_TICK)); // 8 x 0.5 x 0.5
    EXPECT_EQ(4.0f, SpeedAfterStep(one / thirty));
}

TEST_F(FloatSemantics, ConversionTruncatesTowardZeroAndIsDefinedOutOfRange)
{
    struct Case
    {
        float f;
        int n;
    } cases[] = {
        {2.7f, 2},
        {-2.7f, -2},
        {-0.5f, 0},
        {0.99999994f, 0},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
        {2147483648.0f, INT_MIN}, // out of range: the processor's one answer
        {-3e9f, INT_MIN},
        {std::numeric_limits<float>::infinity(), INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.n, xmath_Trunc(c.f)) << c.f;
}
} // namespace
