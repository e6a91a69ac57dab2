// Tests of the drive step on a truck with no world under it.
//
// The drive step on a truck with no world under it, always in the air: the air drag of the first steps of a
// jump, the engine speed in gear 0, the nitro's lift, and the horizontal stop before the start.
#include "gamecore/tests/physics_fixture.h"

#include "vornt/engine3d/glcount.h"
#include "vornt/base/vecmath.h"

namespace
{
class AirDrive : public physicstest::CarTest
{
  protected:
    void SetUp() override
    {
        CarTest::SetUp();
        glcount_SetTargetFrameRate(2);
        glcount_Set(10);
        car.nContact = car.nOldContact = 0;
    }
    void Step()
    {
        glcount_Advance(1, 0);
        physics_Drive(&car);
        physicstest::ExpectFinite(car, "a step in the air");
    }
    float HorizontalSpeed() const
    {
        return std::hypot(car.Body.LinearVelocity_WS.p[0], car.Body.LinearVelocity_WS.p[2]);
    }
};

TEST_F(AirDrive, AirDragActsOnlyDuringTheFirstRampOnPlusRampOffStepsOfAJump)
{
    car.nFlags |= PHYSICS_FLAG_RELEASED;
    car.Body.nFlags &= ~(MOTION_LOCK_X | MOTION_LOCK_Z);
    vec3_Set(&car.Body.LinearVelocity_WS, 0.0f, 0.0f, 300.0f);
    const TruckPhysData_t* d = car.pTruckData;
    int ramps = (int)(d->AIR_DRAG_RAMP_ON + d->AIR_DRAG_RAMP_OFF);
    float strongest = 0.0f;
    for (int step = 0; step < ramps + 10; step++)
    {
        float before = HorizontalSpeed();
        int airSteps = car.nAirSteps;
        Step();
        float lost = before - HorizontalSpeed();
        if (airSteps == 0 || airSteps >= ramps)
        {
            EXPECT_EQ(0.0f, lost) << "air step " << airSteps;
        }
        else
        {
            EXPECT_GT(lost, 0.0f) << "air step " << airSteps;
        }
        // The drag grows over the ramp-on steps and fades over the ramp-off ones.
        if (airSteps == (int)d->AIR_DRAG_RAMP_ON)
            strongest = lost;
        EXPECT_LE(lost, strongest > 0.0f ? strongest : lost) << "air step " << airSteps;
    }
    EXPECT_GT(strongest, 0.0f);
}

TEST_F(AirDrive, InGearZeroTheEngineSpeedIsTheThrottleBetweenATenthAndNineteenTwentieths)
{
    controls.nGear = 0;
    struct Case
    {
        float fThrottle, fRpm;
    } cases[] = {{0.0f, 0.1f}, {0.05f, 0.1f}, {0.5f, 0.5f}, {1.0f, 0.95f}};
    for (const Case& c : cases)
    {
        controls.fThrottle = c.fThrottle;
        for (int i = 0; i < 30; i++)
            Step();
        // Within the engine's low flutter of the throttle.
        EXPECT_NEAR(c.fRpm, car.fRpm, 0.08f) << c.fThrottle;
        EXPECT_EQ(0.0f, car.fDriveUnit);
    }
}

TEST_F(AirDrive, NitroLiftsATruckInTheAirAndBeforeTheStartNothingMovesSideways)
{
    controls.nGear = 1;
    controls.fThrottle = 1.0f;
    controls.fWheel = 1.0f;
    Step();
    float falling = car.Body.LinearVelocity_WS.p[1];
    Step();
    float plain = car.Body.LinearVelocity_WS.p[1] - falling;
    car.bNitro = 1;
    falling = car.Body.LinearVelocity_WS.p[1];
    Step();
    float lifted = car.Body.LinearVelocity_WS.p[1] - falling;
    const TruckPhysData_t* d = car.pTruckData;
    // Level and upright: half of (up axis y + nose y) = one half of the lift.
    EXPECT_NEAR(plain + 0.5f * d->NITRO_LIFT_FORCE * MOTION_TICK, lifted, 0.2f);
    EXPECT_EQ(0.0f, car.Body.LinearVelocity_WS.p[0]);
    EXPECT_EQ(0.0f, car.Body.LinearVelocity_WS.p[2]);
    EXPECT_EQ(0.0f, ob.Orient.Pos.p[0]);
    EXPECT_EQ(0.0f, ob.Orient.Pos.p[2]);
}
} // namespace

namespace
{
// The power slide's grip is the surfaces' sliding friction, not their peak friction: on ice the two differ.
TEST(DriveGrip, IsTheMeanSlidingFrictionOfThePairsSurfaces)
{
    Surface_t ice = {}, dirt = {};
    ice.fPeakFriction = 0.9f;
    ice.fSlipFriction = 0.2f;
    dirt.fPeakFriction = 1.0f;
    dirt.fSlipFriction = 0.6f;
    PhysicsTire_t a = {}, b = {};
    struct Case
    {
        Surface_t *sa, *sb;
        float grip;
    } cases[] = {
        {&ice, &ice, 0.2f},
        {&ice, &dirt, 0.4f},
        {&dirt, nullptr, 0.3f},
        {nullptr, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        a.pSurface = c.sa;
        b.pSurface = c.sb;
        EXPECT_FLOAT_EQ(c.grip, physics_MeanGrip(&a, &b));
    }
}
} // namespace
