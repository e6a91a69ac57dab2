// Tests of the tire stage on a truck on flat ground.
//
// The tire stage called directly on a truck standing or rolling on flat ground: the weight carried by the
// tires, grip only once released, resistances that never push the truck backwards, the friction circle and
// the slip reduction, the surfaces' speed loss, and the slip values in their ranges.
#include "gamecore/tests/physics_fixture.h"

#include "vornt/base/vecmath.h"

namespace
{
class Tires : public physicstest::CarTest
{
  protected:
    void SetUp() override
    {
        CarTest::SetUp();
        dirt.fPeakFriction = 1.0f;
        dirt.fSlipFriction = 0.8f;
        dirt.fResistance = 0.1f;
        for (int i = 0; i < 4; i++)
        {
            PhysicsTire_t& t = car.aTire[i];
            t.pSurface = &dirt;
            t.nFlags |= TIRE_FLAG_TOUCHING;
            t.fLoadShare = 0.25f;
            car.afLoad[i] = car.afStaticLoad[i];
            t.Pos_WS = t.OldPos_WS = t.ModelPos_MS;
        }
        car.nContact = car.nContact2 = 0xF;
        controls.nGear = 1;
    }
    // The substep's values on flat ground at the body's velocity: drive and brake per unit of mass.
    PhysicsTireStep_t Step(float drive = 0.0f, float brake = 0.0f, uint32_t contact = 0xF)
    {
        PhysicsTireStep_t st = {};
        float mass = car.Body.fMass;
        st.nContact = st.nContact2 = contact;
        st.fGravity = car.pTruckData->GRAVITY_FPS;
        st.fGravityScale = 1.0f;
        st.fWeight = st.fTractionNormal = st.fGravity * mass;
        st.fTraction = 1.0f;
        st.fDrive = st.fPlainDrive = drive * mass;
        st.fBrake = brake * mass;
        st.fFrontWeight = 0.5f;
        st.fSideFactor = 1.0f;
        st.DisplacementVel = car.Body.LinearVelocity_WS;
        return st;
    }
    void Roll(float x, float z)
    {
        vec3_Set(&car.Body.LinearVelocity_WS, x, 0.0f, z);
        car.fSpeed = std::hypot(x, z);
        car.fAbsFwdSpeed = std::fabs(z);
    }
    void Run(PhysicsTireStep_t& st)
    {
        physics_CalcTireForces(&car, &st);
        physics_CalcTireSlip(&car, &st);
        physicstest::ExpectFinite(car, "the tire stage");
    }
    // The velocity change the step's forces make.
    Vec3_t Change() const
    {
        Vec3_t dv;
        return *vec3_CalcScale1(&dv, &car.Body.ForceSum_WS, car.Body.fOOMass * MOTION_TICK);
    }
    Surface_t dirt = {};
};

TEST_F(Tires, BeforeTheStartTheTiresCarryTheWholeWeightAndNothingElse)
{
    Roll(0.0f, 0.0f);
    for (PhysicsTire_t& t : car.aTire)
        t.fSpin = 3.0f;
    PhysicsTireStep_t st = Step(1.0f, 2.0f);
    st.fCornering = 50.0f;
    Run(st);
    // Gravity acts through the tires only: the loads and the wheels' own weight are the truck's.
    EXPECT_NEAR(-car.pTruckData->GRAVITY_FPS * car.Body.fMass, car.Body.ForceSum_WS.p[1], 1.0f);
    EXPECT_EQ(0.0f, car.Body.ForceSum_WS.p[0]);
    EXPECT_EQ(0.0f, car.Body.ForceSum_WS.p[2]);
    EXPECT_EQ(0.0f, car.LoadTransferForce.p[2]);
    for (const PhysicsTire_t& t : car.aTire)
    {
        EXPECT_EQ(3.0f, t.fSpin) << "the wheels do not turn";
        EXPECT_TRUE(t.nFlags & TIRE_FLAG_BRAKING) << "braking exceeds the drive";
    }
}

TEST_F(Tires, ResistancesStopTheTruckWithinAStepButNeverPushItBack)
{
    car.nFlags |= PHYSICS_FLAG_RELEASED;
    struct Case
    {
        float fX, fZ, fBrake;
    } cases[] = {{0.5f, 0, 0}, {0, -0.3f, 0}, {3, 2, 0}, {-0.05f, 0.02f, 1},
                 {0, 0.4f, 5}, {0, -2, 5},    {1, 0, 5}};
    for (const Case& c : cases)
    {
        SetUp();
        car.nFlags |= PHYSICS_FLAG_RELEASED;
        Roll(c.fX, c.fZ);
        PhysicsTireStep_t st = Step(0.0f, c.fBrake);
        Run(st);
        Vec3_t dv = Change();
        for (int a = 0; a < 3; a += 2)
        {
            float v = car.Body.LinearVelocity_WS.p[a];
            EXPECT_LE(std::fabs(dv.p[a]), std::fabs(v) * 1.0001f + 1e-6f)
                << c.fX << "," << c.fZ << " axis " << a;
            EXPECT_GE((v + dv.p[a]) * v, -1e-6f) << "not turned round";
        }
    }
}

TEST_F(Tires, TheFrictionCircleCutsTheTireForceUnlessTheSlipReductionIsWhole)
{
    // Rolling straight on grip 1: the circle holds the truck's weight. A slide (fSlip 1) widens it by
    // POWERSLIDE_X_TRACTION (1.4) sideways and POWERSLIDE_TRACTION (3.5) along.
    struct Case
    {
        float fSlipReduction, fCornering, fDrive, fSlip;
        uint32_t nFlags; // on every tire
    } cases[] = {
        {0.0f, 5000.0f, 0.0f, 0.0f, TIRE_FLAG_SIDE_SLIDE | TIRE_FLAG_WHEEL_SLIP},
        {1.0f, 5000.0f, 0.0f, 0.0f, 0},
        {0.0f, 0.0f, 5000.0f, 0.0f, TIRE_FLAG_SIDE_SLIDE | TIRE_FLAG_WHEEL_SLIP},
        {1.0f, 0.0f, 5000.0f, 0.0f, 0},
        {0.0f, 800.0f, 0.0f, 1.0f, TIRE_FLAG_SIDE_SLIDE}, // twice the grip: cut sideways only
        {0.0f, 1.0f, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SetUp();
        car.nFlags |= PHYSICS_FLAG_RELEASED;
        car.fSlipReduction = c.fSlipReduction;
        car.fSlip = c.fSlip;
        Roll(0.0f, 50.0f);
        PhysicsTireStep_t st = Step(c.fDrive, 0.0f);
        st.fCornering = c.fCornering;
        Run(st);
        for (const PhysicsTire_t& t : car.aTire)
            EXPECT_EQ(c.nFlags, t.nFlags & (TIRE_FLAG_SIDE_SLIDE | TIRE_FLAG_WHEEL_SLIP))
                << c.fSlipReduction << " " << c.fCornering << " " << c.fDrive;
        if ((c.nFlags & TIRE_FLAG_WHEEL_SLIP) && c.fDrive > 0.0f)
        {
            EXPECT_LT(st.fDrive, c.fDrive * car.Body.fMass) << "the drive is cut with the force";
        }
        if (c.fDrive > 100.0f) // a drive above the rolling resistance
        {
            EXPECT_GT(car.fWeightShiftIn, 0.0f) << "the drive shifts the weight back, " << c.fSlipReduction;
        }
        // What the tires push with is what the load transfer sees.
        EXPECT_NEAR(car.LoadTransferForce.p[2], car.Body.ForceSum_WS.p[2], 1.0f);
    }
}

TEST_F(Tires, TheCarsSpeedLossIsTheMeanOverTheTouchingTires)
{
    Surface_t s[4] = {dirt, dirt, dirt, dirt};
    for (int i = 0; i < 4; i++)
    {
        s[i].fResistance = 0.1f * (float)(i + 1);
        car.aTire[i].pSurface = &s[i];
    }
    car.nFlags |= PHYSICS_FLAG_RELEASED;
    struct Case
    {
        uint32_t nContact;
        float fLoss;
    } cases[] = {{0xF, 0.25f}, {0x5, 0.2f}, {0x8, 0.4f}, {0x0, 0.0f}};
    for (const Case& c : cases)
    {
        car.fSpeedLoss = 9.0f;
        PhysicsTireStep_t st = Step(0.0f, 0.0f, c.nContact);
        Run(st);
        EXPECT_NEAR(c.fLoss, car.fSpeedLoss, 1e-6f) << c.nContact;
    }
    // A locked wheel loses the speed loss times the surface's grip.
    car.aTire[0].nFlags |= TIRE_FLAG_LOCKED;
    PhysicsTireStep_t st = Step(0.0f, 0.0f, 0x1);
    physics_CalcTireForces(&car, &st);
    EXPECT_NEAR(0.1f * 0.8f, car.aTire[0].fSpeedLoss, 1e-7f);
}

TEST_F(Tires, SlipValuesStayInTheirRanges)
{
    // Wheel speeds against ground speeds, driving and braking, on grip and on ice, sliding sideways.
    const float spins[] = {0.0f, 5.0f, 40.0f, 400.0f, -30.0f};
    const float speeds[] = {0.0f, 0.5f, 20.0f, 150.0f};
    const float drives[][2] = {{0, 0}, {80, 0}, {0, 300}, {5000, 0}};
    for (float ice : {1.0f, 0.05f})
        for (float spin : spins)
            for (float speed : speeds)
                for (const float* db : drives)
                {
                    SetUp();
                    dirt.fPeakFriction *= ice;
                    dirt.fSlipFriction *= ice;
                    car.nFlags |= PHYSICS_FLAG_RELEASED;
                    Roll(0.4f * speed, speed);
                    for (PhysicsTire_t& t : car.aTire)
                    {
                        t.fSpin = spin;
                        t.OldPos_WS.p[2] -= speed * MOTION_TICK;
                    }
                    PhysicsTireStep_t st = Step(db[0], db[1]);
                    st.fCornering = 0.2f * speed * speed / 50.0f;
                    for (int round = 0; round < 3; round++)
                    {
                        Run(st);
                        st = Step(db[0], db[1]);
                    }
                    for (const PhysicsTire_t& t : car.aTire)
                    {
                        bool braking = t.nFlags & TIRE_FLAG_BRAKING;
                        EXPECT_GE(t.fLongSlip, braking ? -1.0f : 0.0f) << spin << " " << speed;
                        EXPECT_LE(t.fLongSlip, braking ? 0.0f : 1.0f) << spin << " " << speed;
                        EXPECT_GE(t.fSideSlip, 0.0f);
                        EXPECT_LE(t.fSideSlip, 1.0f);
                        EXPECT_GE(t.fSlide, 0.0f);
                        EXPECT_LE(t.fSlide, 1.0f);
                        EXPECT_GE(t.fSlipState, 0.0f);
                        EXPECT_LE(t.fSlipState, 1.0f);
                        EXPECT_GE(t.fFriction, 0.0f);
                        EXPECT_LE(t.fFriction, 1.0f);
                    }
                }
}

TEST_F(Tires, InTheAirTheLoadsHangOnTheBodyAndTheSlipFades)
{
    for (PhysicsTire_t& t : car.aTire)
    {
        t.fLongSlip = 0.5f;
        t.fSideSlip = 0.5f;
        t.fSlide = 0.7f;
        t.fSlipState = 0.5f;
        t.fSpin = 20.0f;
        t.nFlags &= ~TIRE_FLAG_TOUCHING;
    }
    car.nContact = car.nContact2 = 0;
    PhysicsTireStep_t st = Step(10.0f, 0.0f, 0);
    Run(st);
    EXPECT_NEAR(-car.pTruckData->GRAVITY_FPS * car.pTruckData->MASS, car.Body.ForceSum_WS.p[1], 1.0f)
        << "the loads hang on the body; the wheels' own weight does not come in";
    for (int i = 0; i < 4; i++)
    {
        const PhysicsTire_t& t = car.aTire[i];
        EXPECT_FLOAT_EQ(0.1f, t.fLongSlip);
        EXPECT_EQ(0.0f, t.fSideSlip);
        EXPECT_EQ(0.0f, t.fSlide);
        EXPECT_FLOAT_EQ(0.5f * (1.0f - t.fSlipReturn), t.fSlipState);
        EXPECT_EQ(1, t.nAirSteps);
        EXPECT_FLOAT_EQ(i < 2 ? 0.0f : 10.0f * car.Body.fMass, t.fWheelForce);
    }
    // Touching down again marks the landing.
    for (PhysicsTire_t& t : car.aTire)
        t.nFlags |= TIRE_FLAG_TOUCHING;
    st = Step();
    physics_CalcTireForces(&car, &st);
    for (const PhysicsTire_t& t : car.aTire)
    {
        EXPECT_TRUE(t.nFlags & TIRE_FLAG_LANDED);
        EXPECT_EQ(0, t.nAirSteps);
    }
}
} // namespace
