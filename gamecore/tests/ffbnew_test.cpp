// Tests of the steering force feedback.
//
// Tests of the steering force feedback: the servo on the simulated board's DAC 0, the race force's
// strength, jolts, nitro buzz and airborne steering, the collision entry points and the demo's silence.
#include "gamecore/race/ffbnew.h"

#include "testsupport/lowtest.h"
#include "console/tests/controls_board_fixture.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "platform/hw/iob.h"
#include "vornt/base/vecmath.h"

#include <cstring>
#include <memory>

namespace
{
// A player's racer with a physics car standing at the origin facing +z, for the race force and the hits.
struct FfbFakeTruck
{
    LowBox<Racer_t> racer;
    LowBox<PhysicsCar_t> car;
    Orient_t orient{};
    FfbFakeTruck(float x = 0.0f, uint32_t flags = RACER_FLAG_PLAYER | RACER_FLAG_HUMAN)
    {
        mtx3_Identity(&orient.Rot);
        orient.Pos.p[0] = x;
        car->Body.pOrient = &orient;
        racer->pCar = car.get();
        racer->nFlags = flags;
    }
};

// A race tick's snapshot: a race runs, the front tires as given.
FfbSnapshot_t FfbRaceSnap(int airSteps = 0, int nitro = 0)
{
    FfbSnapshot_t s{};
    s.nFrame = 100;
    s.bRace = 1;
    s.anAirSteps[0] = s.anAirSteps[1] = (int16_t)airSteps;
    s.bNitro = nitro;
    return s;
}

class FfbRace : public LowTest
{
  protected:
    void SetUp() override
    {
        feedback_ModuleInit();
        ffbnew_SetFFBForceType(1);
        OperatorSettings.nFFBTension = 100;
        // The wheel held still at the centre before, whatever a test before left: the smoothing's previous
        // position is the centre.
        const FfbSnapshot_t still = FfbRaceSnap();
        ffbnew_RaceForce(127, &still);
        feedback_Reset();
        ffbnew_time = 0;
    }
};

TEST_F(FfbRace, StrengthFollowsTypeAndTension)
{
    struct
    {
        int type;
        unsigned tension;
        float strength;
    } cases[] = {{1, 100, 1.0f}, {1, 20, 0.6f},    {0, 20, 0.0f}, {0, 100, 0.85f},
                 {2, 100, 1.0f}, {2, 20, 0.7625f}, {1, 0, 0.0f},  {0, 30, 0.0f}};
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(c.strength, ffbnew_Strength(c.type, c.tension)) << c.type << "/" << c.tension;
}

TEST_F(FfbRace, SettersRefuseValuesOutsideTheirRanges)
{
    EXPECT_EQ(-1, ffbnew_SetFFBMode(2));
    EXPECT_EQ(-1, ffbnew_SetFFBMode(-1));
    EXPECT_EQ(0, ffbnew_SetFFBMode(0));
    EXPECT_EQ(0, ffbnew_curMode.load());
    EXPECT_EQ(-1, ffbnew_SetFFBPosition(1.5f, 0.5f));
    EXPECT_EQ(-2, ffbnew_SetFFBPosition(0.5f, -0.1f));
    EXPECT_EQ(0, ffbnew_SetFFBPosition(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(0.25f, ffbnew_VIFYPos.load());
    EXPECT_EQ(-1, ffbnew_SetFFBForceType(3));
    EXPECT_EQ(0, ffbnew_SetFFBForceType(2));
    EXPECT_EQ(2, ffbnew_curForceType.load());
    ffbnew_SetFFBMode(1);
}

TEST_F(FfbRace, VifyShapesTheErrorBeyondItsDeadBand)
{
    struct
    {
        float a, b, c, d, e, f, g, v;
    } cases[] = {
        {127, 127, 5, 0.5f, 255, 255, 255, 0.0f},            // inside the band
        {131, 127, 5, 0.5f, 255, 255, 255, 0.0f},            // still inside
        {254, 127, 5, 1.0f, 255, 255, 255, 122.0f / 255.0f}, // linear beyond the band
        {0, 127, 5, 1.0f, 255, 255, 255, -122.0f / 255.0f},  // and signed
        {254, 127, 5, -1.0f, 255, 255, 255, 1.0f},           // a negative exponent counts as 0
        {254, 127, 5, 1.0f, 0.1f, 0.2f, 0.9f, 0.9f},         // fully blended past f
        {63, 0, 0, 1.0f, 0.2f, 0.3f, 1.0f, 0.247058824f + 0.470588f * (1.0f - 0.247058824f)}, // part way
    };
    for (auto& c : cases)
        EXPECT_NEAR(c.v, vify(c.a, c.b, c.c, c.d, c.e, c.f, c.g), 1e-4f) << c.a << " to " << c.b;
}

TEST_F(FfbRace, AHitReplacesARunningJoltOnlyWhenItIsAtLeastAsStrong)
{
    FfbSnapshot_t s = FfbRaceSnap();
    ffbnew_CurHitVal = 0.5f;
    ffbnew_RaceForce(127, &s);
    EXPECT_FLOAT_EQ(0.5f, ffbnew_tireJolts[FFBNEW_JOLT_HIT].fAmp);
    ffbnew_RaceForce(127, &s);
    ffbnew_CurHitVal = 0.3f;
    ffbnew_RaceForce(127, &s);
    EXPECT_FLOAT_EQ(0.5f, ffbnew_tireJolts[FFBNEW_JOLT_HIT].fAmp) << "a weaker hit leaves the jolt";
    EXPECT_EQ(0.0f, ffbnew_CurHitVal.load()) << "and is consumed";
    ffbnew_CurHitVal = -0.8f;
    ffbnew_RaceForce(127, &s);
    EXPECT_FLOAT_EQ(-0.8f, ffbnew_tireJolts[FFBNEW_JOLT_HIT].fAmp);
    EXPECT_NEAR(-0.8f * 0.70710678f, ffbnew_tireJolts[FFBNEW_JOLT_HIT].fVal, 1e-5f); // sin(pi/4)
    EXPECT_EQ(3, ffbnew_tireJolts[FFBNEW_JOLT_HIT].nCount);
    // After its four ticks the slot is idle and any hit takes it.
    for (int i = 0; i < 3; i++)
        ffbnew_RaceForce(127, &s);
    ffbnew_CurHitVal = 0.1f;
    ffbnew_RaceForce(127, &s);
    EXPECT_FLOAT_EQ(0.1f, ffbnew_tireJolts[FFBNEW_JOLT_HIT].fAmp);
}

TEST_F(FfbRace, NitroBuzzAlternatesEverySecondTickAndShrinksTo60)
{
    // Both front tires long in the air and the wheel still: the force is the buzz alone (S = 1).
    FfbSnapshot_t s = FfbRaceSnap(10, 1);
    for (int t = 1; t <= 30; t++)
    {
        int force = ffbnew_RaceForce(127, &s);
        float n = t <= 25 ? 100.0f - 1.6f * (float)t : 60.0f;
        int expected = (int)((t & 2) ? -n : n);
        EXPECT_EQ(expected, force) << "tick " << t;
    }
    s.bNitro = 0;
    EXPECT_EQ(0, ffbnew_RaceForce(127, &s));
    EXPECT_EQ(0, ffbnew_nNitroTimer);
}

TEST_F(FfbRace, AirborneSteeringIsOnlyTheWheelsChange)
{
    FfbSnapshot_t s = FfbRaceSnap(10);
    struct
    {
        int from, to, force;
    } cases[] = {{127, 127, 0},
                 {127, 130, 0},
                 {130, 127, 0},
                 {127, 131, (int)(3.35f * -4.0f)},
                 {140, 120, (int)(3.35f * 20.0f)},
                 {0, 254, -128}};
    for (auto& c : cases)
    {
        ffbnew_RaceForce(c.from, &s);
        EXPECT_EQ(c.force, ffbnew_RaceForce(c.to, &s)) << c.from << " to " << c.to;
    }
    // In the first steps in the air the last ground force fades out: a quarter of it is left at step 2.
    FfbSnapshot_t ground = FfbRaceSnap(0);
    ffbnew_RaceForce(200, &ground);
    ffbnew_RaceForce(200, &ground);
    float last = ffbnew_lastDirAdd;
    ASSERT_NE(0.0f, last);
    FfbSnapshot_t air = FfbRaceSnap(2);
    EXPECT_EQ((int)(0.25f * last), ffbnew_RaceForce(200, &air));
}

TEST_F(FfbRace, TheSteeringTermCentresTheWheelAndWeakensWithTheFrontLoad)
{
    // On the ground, moving straight: the wheel pulled right meets a force back toward the centre.
    FfbSnapshot_t s = FfbRaceSnap(0);
    s.LocalVel.p[2] = 50.0f;
    ffbnew_RaceForce(220, &s);
    int loaded = ffbnew_RaceForce(220, &s);
    EXPECT_GT(loaded, 50);
    ffbnew_RaceForce(34, &s);
    EXPECT_LT(ffbnew_RaceForce(34, &s), -50);
    // Front tires off their secondary spheres (load 0 share 1): the curve is the steep one of g = 1.
    s.afSecondaryRatio[0] = s.afSecondaryRatio[1] = 1.0f;
    ffbnew_RaceForce(220, &s);
    int light = ffbnew_RaceForce(220, &s);
    EXPECT_NE(loaded, light);
    EXPECT_GT(light, 0);
}

TEST_F(FfbRace, NoRaceGivesNoForce)
{
    FfbSnapshot_t s{};
    ffbnew_CurHitVal = 1.0f;
    EXPECT_EQ(0, ffbnew_RaceForce(254, &s));
    EXPECT_EQ(0.0f, ffbnew_lastDirAdd);
}

TEST_F(FfbRace, HitsAreSignedByTheSideOfThePlayersTruck)
{
    FfbFakeTruck me;
    Racer_t* saved = Racer_pPlayer;
    Racer_pPlayer = me.racer.get();
    Vec3_t right = {{3, 0, 0}}, left = {{-3, 0, 0}}, still = {{0, 0, 0}};
    me.car->Body.LinearVelocity_WS = Vec3_t{{0, 0, 150}};
    ffbnew_WallCollide(&right, &still);
    EXPECT_FLOAT_EQ(0.4f, ffbnew_CurHitVal.load());
    me.car->Body.LinearVelocity_WS = Vec3_t{{0, 0, 10}}; // slow hits count as 30 ft/s
    ffbnew_WallCollide(&left, &still);
    EXPECT_FLOAT_EQ(-0.08f, ffbnew_CurHitVal.load());

    FfbFakeTruck other(-10.0f, 0), far(10.0f, 0);
    ffbnew_HumanCollide(other.racer.get(), me.racer.get(), 100.0f, 60.0f);
    EXPECT_FLOAT_EQ(-80.0f * 0.0054054055f, ffbnew_CurHitVal.load());
    ffbnew_HumanCollide(me.racer.get(), far.racer.get(), 10.0f, 10.0f); // at least 50
    EXPECT_FLOAT_EQ(50.0f * 0.0054054055f, ffbnew_CurHitVal.load());
    ffbnew_CurHitVal = 0.0f;
    ffbnew_HumanCollide(other.racer.get(), far.racer.get(), 500.0f, 500.0f); // not the player's
    EXPECT_EQ(0.0f, ffbnew_CurHitVal.load());

    WorldOb_t ob{};
    ob.Orient.Pos.p[0] = 5.0f;
    ffbnew_HumanCollideWithWOB(me.racer.get(), &ob, 1000.0f, 0.0f);
    EXPECT_FLOAT_EQ(1.0f, ffbnew_CurHitVal.load());
    ffbnew_CurHitVal = 0.0f;
    ffbnew_HumanCollideWithWOB(other.racer.get(), &ob, 1000.0f, 0.0f);
    EXPECT_EQ(0.0f, ffbnew_CurHitVal.load());
    Racer_pPlayer = saved;
}

// On the simulated board: the controls' tick runs the effects and DAC 0 shows them.
class FfbBoard : public ControlsBoardTest
{
  protected:
    void SetUp() override
    {
        ControlsBoardTest::SetUp();
        ASSERT_EQ(1, controls_ModuleInit());
        feedback_ModuleInit();
        Race_pCurrentRace = nullptr;
        savedDemo = Race_Hooks.pfnDemoMode;
        Race_Hooks.pfnDemoMode = nullptr;
        ffbnew_PublishFrame();
    }
    void TearDown() override
    {
        Race_Hooks.pfnDemoMode = savedDemo;
        ffbnew_PublishFrame();
        ffbnew_SetFFBMode(1);
        controls_ModuleClose();
        Controls_Hooks.pfnDoFFB = nullptr;
        ControlsBoardTest::TearDown();
    }
    int (*savedDemo)(void) = nullptr;
};

TEST_F(FfbBoard, TheServoHoldsTheWheelAtItsPosition)
{
    ffbnew_SetFFBMode(0);
    ffbnew_SetFFBPosition(0.5f, 0.5f);
    struct
    {
        int wheel, dac;
    } cases[] = {{127, 0}, {254, 88}, {255, 88}, {0, (uint8_t)-88}};
    for (auto& c : cases)
    {
        SetInputs(c.wheel, 0, 0);
        Step(2);
        EXPECT_EQ(c.dac, iob_GetDac(0)) << "wheel " << c.wheel;
    }
}

TEST_F(FfbBoard, ADemoRaceWritesNoForce)
{
    ffbnew_SetFFBMode(0);
    ffbnew_SetFFBPosition(0.0f, 1.0f);
    SetInputs(255, 0, 0);
    Step(2);
    ASSERT_NE(0, iob_GetDac(0));
    Race_Hooks.pfnDemoMode = [] { return 1; };
    ffbnew_PublishFrame();
    for (int i = 0; i < 5; i++)
    {
        Step();
        EXPECT_EQ(0, iob_GetDac(0));
    }
}
} // namespace
