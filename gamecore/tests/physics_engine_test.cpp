// Tests of the engine model against values worked by hand.
//
// Engine model against values worked by hand: engine speed per gear, the torque curve, engine braking, the
// drive force and its factors, the top speeds with the catch-up boost, the rev limiter and the wheel spin.
#include "gamecore/physics/physics_local.h"

#include "testsupport/lowtest.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

namespace
{
class Engine : public LowTest
{
  protected:
    void SetUp() override
    {
        d = Physdata_aDefaultTruck[0];
        d.ENGINE_DRAG = 25.5f; // as the set-up leaves it
        car.pTruckData = &d;
        car.pControls = &controls;
        car.fTopSpeed = T;
        controls.nGear = 1;
        saved = {Gameloop_fFrameCounter, Gameloop_fTargetFrameTime, Gameloop_nFrameCounter};
    }
    void TearDown() override
    {
        Gameloop_fFrameCounter = saved.fFrame;
        Gameloop_fTargetFrameTime = saved.fFrameTime;
        Gameloop_nFrameCounter = saved.nFrame;
    }
    // The drive force per unit of mass for throttle t in gear g with the speed taken from fFwdSpeed.
    float Force(int g, float t, float* rpm = nullptr)
    {
        float f = -1.0f;
        float r = physics_CalcEngine(&car, g, t, &f, 2);
        if (rpm)
            *rpm = r;
        return f;
    }
    static constexpr float T = 100.0f; // top speed, ft/s
    TruckPhysData_t d;
    struct
    {
        float fFrame, fFrameTime;
        unsigned nFrame;
    } saved;
    RacerControls_t controls = {};
    PhysicsCar_t car = {};
};

TEST_F(Engine, EngineSpeedRunsFromIdleAtTheLowSpeedToOneAtTheGearsTopSpeed)
{
    // Gear tops 30, 55, 81, 100 ft/s; low speeds 3 (first: a tenth of its top), 24, 44, 64.8 (0.8 of the
    // gear below); idle 0.1, and 0.3 in fourth. Reverse tops at first gear's top speed.
    struct Case
    {
        int g;
        float fSpeed, fRpm;
    } cases[] = {
        {1, 0.0f, 0.0f},   {1, 1.5f, 0.05f},  {1, 3.0f, 0.1f},   {1, 15.0f, 0.5f}, {1, 30.0f, 1.0f},
        {1, 45.0f, 1.5f},  {1, -15.0f, 0.5f}, {2, 12.0f, 0.05f}, {2, 24.0f, 0.1f}, {2, 55.0f, 1.0f},
        {2, 39.5f, 0.55f}, {3, 44.0f, 0.1f},  {3, 81.0f, 1.0f},  {4, 64.8f, 0.3f}, {4, 100.0f, 1.0f},
        {4, 32.4f, 0.15f}, {0, 3.0f, 0.1f},   {0, 30.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.fRpm, physics_CalcRpmsFromSpeed(c.fSpeed, c.g, T, &d), 1e-5f) << c.g << " " << c.fSpeed;
    // Continuous at the low speed and at the gear's top in every gear.
    for (int g = 1; g <= 4; g++)
    {
        const float lows[5] = {0.0f, 3.0f, 24.0f, 44.0f, 64.8f};
        float low = lows[g];
        float below = physics_CalcRpmsFromSpeed(low * 0.9999f, g, T, &d);
        float above = physics_CalcRpmsFromSpeed(low * 1.0001f, g, T, &d);
        EXPECT_NEAR(below, above, 1e-3f) << g;
    }
}

TEST_F(Engine, TheTorqueCurveHasItsShapeInEveryGear)
{
    // h(r) by hand: 10r + T0 (1 - 10r) up to 0.1; u = (0.4 - r) / 0.3, u^2 + 0.85 (1 - u^2) up to 0.4;
    // v = (knee - r) / (knee - 0.4), Tk (1 - v^2) + 0.85 v^2 below the knee; w = (0.9 - r) / (0.9 - knee),
    // Tk w + 0.06 (1 - w) below 0.9; 0.06 from there on.
    struct Case
    {
        int g;
        float r, h;
    } cases[] = {
        {1, 0.0f, 1.0f},     {2, 0.0f, 0.85f},    {3, 0.0f, 0.7f},  {4, 0.0f, 0.5f},    {3, 0.05f, 0.85f},
        {2, 0.1f, 1.0f},     {1, 0.25f, 0.8875f}, {4, 0.4f, 0.85f}, {1, 0.6f, 0.7f},    {3, 0.6f, 0.7375f},
        {4, 0.55f, 0.7375f}, {2, 0.8f, 0.65f},    {4, 0.7f, 0.7f},  {1, 0.85f, 0.355f}, {4, 0.8f, 0.38f},
        {3, 0.9f, 0.06f},    {2, 1.3f, 0.06f},
    };
    const float gearTop[5] = {0, 30.0f, 55.0f, 81.0f, 100.0f};
    const float ratio[5] = {0, 8.85f, 5.65f, 3.85f, 2.75f};
    for (const Case& c : cases)
    {
        float low = c.g == 1 ? 3.0f : 0.8f * gearTop[c.g - 1];
        float idle = c.g == 4 ? 0.3f : 0.1f;
        car.fFwdSpeed =
            c.r <= idle ? c.r / idle * low : low + (c.r - idle) / (1.0f - idle) * (gearTop[c.g] - low);
        float r;
        float f = Force(c.g, 1.0f, &r);
        EXPECT_NEAR(c.r, r, 1e-5f);
        EXPECT_NEAR(c.h, f / (70.0f * ratio[c.g]), 2e-5f) << c.g << " " << c.r;
    }
}

TEST_F(Engine, ReverseAndATouchOfThrottleGiveNoForce)
{
    car.fFwdSpeed = 10.0f;
    float r;
    EXPECT_EQ(0.0f, Force(0, 0.7f, &r));
    EXPECT_EQ(0.7f, r) << "in reverse the engine speed is the throttle";
    EXPECT_EQ(0.0f, Force(0, 0.04f, &r));
    EXPECT_EQ(0.0f, r);
    EXPECT_EQ(0.0f, Force(2, 0.049f));
    EXPECT_GT(Force(2, 0.05f), 0.0f);
    EXPECT_EQ(0.0f, Force(7, 1.0f)) << "a gear no gearbox has";
}

TEST_F(Engine, TheSpeedIsTheRearWheelsUnlessAskedForTheForwardSpeed)
{
    car.aTire[2].fRadius = 2.5f;
    car.aTire[2].fSpin = 4.0f;
    car.aTire[3].fSpin = 8.0f; // (4 + 8) x 2.5 / 2 = 15 ft/s: half first gear's top
    car.fFwdSpeed = -20.0f;    // taken as 0
    float f;
    EXPECT_NEAR(0.5f, physics_CalcEngine(&car, 1, 1.0f, &f, 0), 1e-6f);
    EXPECT_EQ(0.0f, physics_CalcEngine(&car, 1, 1.0f, &f, 2));
}

TEST_F(Engine, EngineBrakingFollowsItsCurveAndFiveTimesOnADownShift)
{
    // (engine speed - throttle) x 20 indexes the curve 0, .25, .5, .75, 1, 1, 1, 1, 1, 1.05 ... 1.6, 1.75.
    struct Case
    {
        float r, t, fCurve;
    } cases[] = {
        {0.625f, 0.5f, 0.625f},  // 2.5: halfway between 0.5 and 0.75
        {0.5f, 0.5f, 0.0f},      // the throttle's own engine speed: nothing
        {0.5f, 0.515625f, 0.0f}, // just below it (-0.3125): nothing rather than a push
        {0.5f, 0.5625f, 1.75f},  // -1.25: beyond the table
        {1.475f, 0.5f, 1.675f},  // 19.5
        {1.5f, 0.5f, 1.75f},     // 20
        {0.975f, 0.5f, 1.075f},  // 9.5: between 1.05 and 1.1
    };
    controls.nGear = 2;
    for (const Case& c : cases)
    {
        car.nFlags = 0;
        EXPECT_NEAR(c.fCurve * 25.5f * 5.65f, physics_CalcEngineDrag(&car, c.t, c.r), 2e-3f)
            << c.r << " " << c.t;
        car.nFlags = PHYSICS_FLAG_DOWNSHIFT_BRAKE;
        EXPECT_NEAR(5.0f * c.fCurve * 25.5f * 5.65f, physics_CalcEngineDrag(&car, c.t, c.r), 1e-2f);
    }
    controls.nGear = 0;
    EXPECT_EQ(0.0f, physics_CalcEngineDrag(&car, 0.0f, 1.0f));
    controls.nGear = -3; // a gear from a damaged control word
    EXPECT_EQ(0.0f, physics_CalcEngineDrag(&car, 0.0f, 1.0f));
}

TEST_F(Engine, LiftingOffFadesTheTorqueAndBrakesWithTheEngine)
{
    // First gear, throttle 0.5 at 18 ft/s (0.6 of the gear's top): b = 0.6, f = 1 - (0.6 - 0.5) = 0.9, the
    // torque times 0.9^9; the drag at engine speed 0.6 is entry 2 of the curve (0.5) x 25.5 x 8.85, less the
    // slide share.
    car.fFwdSpeed = car.fSpeed = 18.0f;
    float expected = 0.5f * 0.7f * 0.387420489f * 70.0f * 8.85f - 0.5f * 25.5f * 8.85f;
    EXPECT_NEAR(expected, Force(1, 0.5f), 0.5f);
    // Down-shift braking ends once the engine drag comes out 0, and only with flag 4.
    car.nFlags = PHYSICS_FLAG_DOWNSHIFT_BRAKE;
    float f;
    physics_CalcEngine(&car, 1, 0.5f, &f, 2 | 4);
    EXPECT_EQ(PHYSICS_FLAG_DOWNSHIFT_BRAKE, car.nFlags) << "braking still";
    car.fSpeed = 10.0f; // the pedal asks for more than the truck does: no drag
    physics_CalcEngine(&car, 1, 0.5f, &f, 2);
    EXPECT_EQ(PHYSICS_FLAG_DOWNSHIFT_BRAKE, car.nFlags);
    physics_CalcEngine(&car, 1, 0.5f, &f, 2 | 4);
    EXPECT_EQ(0u, car.nFlags);
}

TEST_F(Engine, TheDriveForceTakesEachOfItsFactors)
{
    // Second gear at engine speed 0.4 (torque 0.85), full throttle: 0.85 x 70 x 5.65 per unit of mass.
    car.fFwdSpeed = 24.0f + 0.3f / 0.9f * 31.0f;
    const float plain = 0.85f * 70.0f * 5.65f;
    struct Case
    {
        uint32_t nFlags;
        uint32_t bNitro, nStunt;
        float fOverPerformance, fSlip, fFactor;
    } cases[] = {
        {0, 0, 0, 0.0f, 0.0f, 1.0f},
        {PHYSICS_FLAG_MANUAL, 0, 0, 0.0f, 0.0f, 1.15f},
        {0, 1, 0, 0.0f, 0.0f, 1.15f},
        {0, 0, 1, 0.0f, 0.0f, 1.25f},
        {0, 0, 0, 0.5f, 0.0f, 1.5f},         // 0.5 x 2 + 1 - 0.5
        {0, 0, 0, 0.0f, 0.5f, 1.45f},        // 0.5 x 1.9 + 1 - 0.5
        {0, 0, 0, 0.5f, 0.5f, 1.5f * 1.95f}, // the slide term grows by 2 x 0.5
        {PHYSICS_FLAG_MANUAL, 1, 0, 0.0f, 0.0f, 1.15f * 1.15f},
    };
    for (const Case& c : cases)
    {
        car.nFlags = c.nFlags;
        car.bNitro = c.bNitro;
        car.nStunt = c.nStunt;
        car.fOverPerformance = c.fOverPerformance;
        car.fSlip = c.fSlip;
        EXPECT_NEAR(plain * c.fFactor, Force(2, 1.0f), plain * 1e-5f) << c.fFactor;
    }
    car.nFlags = 0;
    EXPECT_FLOAT_EQ(5.65f * 70.0f, physics_CalcMaxDriveForce(&car));
    car.nFlags = PHYSICS_FLAG_MANUAL;
    EXPECT_FLOAT_EQ(5.65f * 70.0f * 1.15f, physics_CalcMaxDriveForce(&car));
}

TEST_F(Engine, TheBoosterBonusRaisesTheTopSpeedOnTheGroundOrWhenAsked)
{
    // A bonus of 20 ft/s makes first gear's top 36 ft/s: 18 ft/s is engine speed 0.5 instead of 0.6.
    car.fBoosterTopBonus = 20.0f;
    car.fFwdSpeed = 18.0f;
    float f;
    car.nAirSteps = 0;
    EXPECT_NEAR(0.5f, physics_CalcEngine(&car, 1, 1.0f, &f, 2), 1e-5f);
    car.nAirSteps = 3;
    EXPECT_NEAR(0.6f, physics_CalcEngine(&car, 1, 1.0f, &f, 2), 1e-5f);
    EXPECT_NEAR(0.5f, physics_CalcEngine(&car, 1, 1.0f, &f, 2 | 1), 1e-5f);
}

TEST_F(Engine, TopSpeedsWithTheGearboxSurfacesNitroAndTheCatchUpBoost)
{
    // Boost weight (a' + 0.25 (1 - a')) x p x max(0, heading . facing), a' = 2a - a^2 from the lane centre a.
    struct Case
    {
        uint32_t nFlags;
        float fLaneCentre, p, fFacingX, fFacingZ, fSpeedLoss;
        uint32_t bNitro;
        float fBase, fPlain, fBoosted, fRatio;
    } cases[] = {
        {0, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 385.0f, 385.0f, 385.0f, 1.0f},
        {PHYSICS_FLAG_MANUAL, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 406.0f, 406.0f, 406.0f, 1.0f},
        {0, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0, 535.0f, 385.0f, 535.0f, 385.0f / 535.0f},
        {0, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0, 422.5f, 385.0f, 422.5f, 385.0f / 422.5f},
        {0, 0.5f, 0.5f, 0.6f, 0.8f, 0.0f, 0, 433.75f, 385.0f, 433.75f, 385.0f / 433.75f},
        {0, 1.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0, 385.0f, 385.0f, 385.0f, 1.0f}, // facing backwards
        {0, 1.0f, 0.0f, 0.0f, 1.0f, 0.2f, 0, 385.0f, 308.0f, 308.0f, 1.0f},
        {0, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1, 385.0f, 400.0f, 400.0f, 1.0f},
        {0, 1.0f, 1.0f, 0.0f, 1.0f, 0.2f, 1, 535.0f, 323.0f, 473.0f, 323.0f / 473.0f},
    };
    vec2_Set(&car.PathHeading, 0.0f, 1.0f);
    for (const Case& c : cases)
    {
        car.nFlags = c.nFlags;
        car.fLaneCentre = c.fLaneCentre;
        car.fOverPerformance = c.p;
        vec2_Set(&car.Facing, c.fFacingX, c.fFacingZ);
        car.fSpeedLoss = c.fSpeedLoss;
        car.bNitro = c.bNitro;
        car.fTopSpeedRatio = 0.5f;
        EXPECT_NEAR(c.fBase, physics_CalcBaseTopSpeedMPH(&car), 1e-3f) << c.fBase;
        EXPECT_NEAR(c.fPlain, physics_CalcTopSpeedMPH(&car, 0), 1e-3f);
        EXPECT_EQ(0.5f, car.fTopSpeedRatio) << "untouched without the boost";
        EXPECT_NEAR(c.fBoosted, physics_CalcTopSpeedMPH(&car, 1), 1e-3f);
        EXPECT_NEAR(c.fRatio, car.fTopSpeedRatio, 1e-6f);
    }
}

TEST_F(Engine, TheRevLimiterSwingsSixTimesASecondAboveTheLowFlutter)
{
    Gameloop_fTargetFrameTime = 0.033333335f;
    struct Case
    {
        float fFrame, r;
        int g, flag;
        float fOffset;
    } cases[] = {
        {1.25f, 0.9f, 1, 0, 0.4f},   // a quarter swing: sine 1
        {1.25f, 0.9f, 2, 1, 0.4f},   // gears 1 and 2 keep the amplitude
        {1.25f, 0.9f, 3, 0, 0.16f},  // gears 3 and 4 take 0.4 of it
        {1.25f, 0.9f, 4, 1, 0.096f}, // and 0.6 of that with the flag
        {3.75f, 0.9f, 1, 0, -0.4f},  // three quarters: sine -1
        {0.0f, 0.5f, 1, 0, 0.0f},    // below 0.85 the low flutter, 0 at frame 0
    };
    for (const Case& c : cases)
    {
        Gameloop_fFrameCounter = c.fFrame;
        EXPECT_NEAR(c.fOffset, physics_RevLimitEngineRpms(c.r, c.g, 0.4f, c.flag), 1e-4f) << c.fFrame << c.g;
    }
    Gameloop_fFrameCounter = 1.25f;
    EXPECT_EQ(physics_CalcEngineRpmFlutter(), physics_RevLimitEngineRpms(0.85f, 1, 0.4f, 0));
    // The flutters stay within their bounds over a long race and past the counters' range.
    for (float frame : {0.0f, 1.0f, 77.0f, 1e5f, 2e6f, 3e9f})
    {
        Gameloop_fFrameCounter = frame;
        EXPECT_LE(fabsf(physics_CalcEngineRpmFlutter()), 0.075f);
        EXPECT_LE(fabsf(physics_RevLimitEngineRpms(0.9f, 1, 0.4f, 0)), 0.4f);
    }
    for (unsigned n : {0u, 1u, 12345u, 0xFFFFFFFFu})
    {
        Gameloop_nFrameCounter = n;
        EXPECT_LE(fabsf(physics_CalcEngineVolFlutter()), 1.0f);
    }
    Gameloop_nFrameCounter = 0;
    EXPECT_EQ(0.0f, physics_CalcEngineVolFlutter());
}

TEST_F(Engine, AWheelSpinsTowardRollingAndABrakeStopsItWithoutReversingIt)
{
    // c = 1 / radius x 1 / mass x 1/30 = 1 / 2.5 x 0.0001 x 0.033333335; a force of 1e6 moves the spin by
    // 1.3333 rad/s at most; a ground speed of 25 ft/s rolls at 10 rad/s.
    car.Body.fOOMass = 0.0001f;
    const float step = 1.0f / 2.5f * 0.0001f * 0.033333335f * 1e6f;
    struct Case
    {
        float fSpin, v, force, fWheelForce;
        uint32_t nFlags;
        float fExpect;
        uint32_t nExpectFlags;
    } cases[] = {
        {0.0f, 25.0f, 1e6f, 0.0f, 0, step, 0},                              // toward rolling, limited
        {0.0f, 25.0f, 1e8f, 0.0f, 0, 10.0f, 0},                             // reaches rolling
        {12.0f, 25.0f, -1e6f, 0.0f, 0, 12.0f - step, 0},                    // down toward it too
        {0.0f, 0.0f, 0.0f, 1e6f, 0, step, 0},                               // the drive alone
        {10.0f, 0.0f, 0.0f, -1e6f, TIRE_FLAG_BRAKING, 10.0f - step, 0},     // braking against the spin
        {-10.0f, 0.0f, 0.0f, -1e6f, TIRE_FLAG_BRAKING, -10.0f + step, 0},   // whichever way it turns
        {1.0f, 0.0f, 0.0f, -1e6f, TIRE_FLAG_BRAKING, 0.0f, 0xC0},           // stopped, locked
        {step + 0.0005f, 0.0f, 0.0f, -1e6f, TIRE_FLAG_BRAKING, 0.0f, 0xC0}, // what is left is too little
        {0.0f, 0.0f, 0.0f, 0.0f, 0, 0.0f, TIRE_FLAG_NOT_TURNING},           // still, unbraked
        {3.0f, 0.0f, 0.0f, 0.0f, 0xC0, 3.0f, 0},                            // turning again
    };
    for (const Case& c : cases)
    {
        PhysicsTire_t tire = {};
        tire.fRadius = 2.5f;
        tire.fSpin = c.fSpin;
        tire.fWheelForce = c.fWheelForce;
        tire.nFlags = c.nFlags;
        physics_CalcTireSpin(&tire, &car, c.v, c.force);
        EXPECT_NEAR(c.fExpect, tire.fSpin, 1e-4f) << c.fSpin << " " << c.force << " " << c.fWheelForce;
        EXPECT_EQ(c.nExpectFlags, tire.nFlags & 0xC0) << c.fSpin;
    }
}
} // namespace
