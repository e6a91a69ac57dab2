// Tests of rigid-body motion.
//
// Rigid-body motion: set-up, frozen bodies for unusable masses and tensors, what the integrators keep
// (momentum, energy) and what they change (gravity, the minimum speed, axis locks, outside rotations),
// impulses, and the box inertia against a numerical integral.
#include "vornt/engine3d/motion.h"

#include "testsupport/lowtest.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/tests/print_log.h"
#include "vornt/tests/vec3_helpers.h"
#include "vornt/base/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Value-initialising the matrix first leaves all six off-diagonal terms at zero. The tests use the
// result mainly as an inverse inertia, so a larger entry means a body that turns more easily about
// that axis.
Mtx3_t Diagonal(float a, float b, float c)
{
    Mtx3_t m{};
    m.m[0][0] = a, m.m[1][1] = b, m.m[2][2] = c;
    return m;
}

// Reading the body as raw words lets one loop cover its vectors, matrices and scalars without
// naming them.
bool Finite(const Motion_t& b)
{
    const float* f = (const float*)&b;
    // The flags word has to be skipped because a bit pattern with every exponent bit set would
    // read as infinity or NaN. The pose pointer is recognised by its address, since its value
    // means nothing as a float.
    for (size_t i = 1; i < sizeof b / 4; i++) // every word after the flags is a float or the pose pointer
        if ((const void*)(f + i) != (const void*)&b.pOrient && !std::isfinite(f[i]))
            return false;
    return true;
}

// Tests share one body bound to one pose. Steps write their movement through the body's pointer,
// so the tests read positions from pose and velocities from body.
class Motion : public LowTest
{
  protected:
    void SetUp() override
    {
        PrintLog::Lines().clear();
        Motion_pfnPrint = PrintLog::Collect;
        // The minimum speed is a setting outside the body, so it is set again for each test. The
        // slow-body test depends on 0.001 lying between its speeds 0.0005 and 0.002.
        motion_SetMinVelocity(0.001f);
        orient_ZeroRotAndPos(&pose);
    }
    void TearDown() override
    {
        // The print hook outlives the fixture, so it is pointed away from the collector once the
        // test is done.
        Motion_pfnPrint = PrintLog::Ignore;
    }

    // A body of mass m with inverse inertia diag(1/i) on the pose, no gravity.
    void Init(float m, Vec3_t inertia, uint32_t flags = MOTION_NO_GRAVITY, float gravity = 0)
    {
        // Initialisation takes the inverse tensor. An inertia of (2, 4, 8) is passed as diag(0.5,
        // 0.25, 0.125), and a zero component would become infinity, so helper callers must give
        // non-zero values.
        Mtx3_t oo = Diagonal(1 / inertia.p[0], 1 / inertia.p[1], 1 / inertia.p[2]);
        motion_InitializeBody(&body, &pose, &oo, m, flags, gravity);
    }

    // Kinetic energy: linear plus rotational (w . L / 2).
    static float Energy(const Motion_t& b)
    {
        // The stored angular momentum already contains the inertia, so the rotational part needs
        // no tensor here. Both of its vectors are in world space and can be multiplied directly.
        return 0.5f * b.fMass * Dot(b.LinearVelocity_WS, b.LinearVelocity_WS) +
               0.5f * Dot(b.AngularVelocity_WS, b.AngularMomentum_WS);
    }

    Orient_t pose{};
    Motion_t body{};
};

TEST_F(Motion, ABodyStartsAtRestOnItsPose)
{
    // 0x2000 is an eighth of the 0x10000 full turn, 45 degrees. The quaternion's y term is
    // therefore the sine of 22.5 degrees, or 0.3926991 radians.
    orient_BuildRotY(&pose, 0x2000);
    pose.Pos = V3(1, 2, 3);
    Init(4, V3(2, 4, 8), 0x100 | MOTION_LOCK_Y, -32);
    EXPECT_EQ(0x100u | MOTION_LOCK_Y, body.nFlags) << "caller bits kept";
    EXPECT_EQ(4.0f, body.fMass);
    EXPECT_EQ(0.25f, body.fOOMass);
    EXPECT_EQ(-32.0f, body.fGravity);
    // Only the inverse was passed in, so this 8 comes from inverting 1/8.
    EXPECT_FLOAT_EQ(8.0f, body.InertiaTensor_BS.m[2][2]);
    EXPECT_EQ(&pose, body.pOrient);
    EXPECT_EQ(0, memcmp(&pose, &body.PrevOrient, sizeof pose));
    EXPECT_EQ(0, memcmp(&pose.Pos, &body.PrevPos_WS, sizeof pose.Pos));
    EXPECT_NEAR(std::sin(0.3926991f), std::fabs(body.Quat.p[1]), 1e-6f) << "a quarter turn's half angle";
    EXPECT_EQ(0.0f, Dot(body.AngularVelocity_WS, body.AngularVelocity_WS));
    // The world inverse inertia is R^T I^-1 R: x and z swap their share at 45 degrees.
    EXPECT_NEAR(0.5f * (0.5f + 0.125f), body.OOInertia_WS.m[0][0], 1e-6f);
    EXPECT_TRUE(PrintLog::Lines().empty());
}

TEST_F(Motion, AnUnusableMassOrTensorMakesAFrozenBodyThatStaysFinite)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float mass;
        Mtx3_t oo;
        uint32_t flags;
        // Whether set-up is expected to freeze the body. With rotation already ruled out by its
        // flag, a zero tensor is acceptable, but an unusable mass still freezes it.
        bool frozen;
    } cases[] = {
        {"mass 0", 0, Diagonal(1, 1, 1), 0, true},
        {"negative mass", -5, Diagonal(1, 1, 1), 0, true},
        {"mass NaN", nan, Diagonal(1, 1, 1), 0, true},
        {"mass infinite", inf, Diagonal(1, 1, 1), 0, true},
        {"tensor infinite", 2, Diagonal(inf, 1, 1), 0, true},
        {"tensor NaN", 2, Diagonal(1, nan, 1), 0, true},
        {"tensor singular", 2, Diagonal(1, 0, 1), 0, true},
        {"rotation frozen, tensor zero", 2, Diagonal(0, 0, 0), MOTION_NO_ROTATION, false},
        {"rotation frozen, mass 0", 0, Diagonal(0, 0, 0), MOTION_NO_ROTATION, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case, otherwise a message from an earlier frozen body would
        // satisfy the check for this one.
        PrintLog::Lines().clear();
        orient_ZeroRotAndPos(&pose);
        pose.Pos = V3(5, 6, 7);
        motion_InitializeBody(&body, &pose, &c.oo, c.mass, c.flags, -32);
        // Comparing against the whole mask requires all of its bits. A plain non-zero test would
        // also accept a body that has only some of them.
        EXPECT_EQ(c.frozen, (body.nFlags & MOTION_FROZEN) == MOTION_FROZEN);
        EXPECT_EQ(c.frozen, PrintLog::Printed("is frozen"));
        // The push acts one unit above the centre (5, 6, 7), so it also makes a torque: (0, 1, 0)
        // x (100, 0, 0) = (0, 0, -100). That sends the angular path through the unusable tensors
        // as well.
        Vec3_t v = V3(3, 4, 5), w = V3(1, 1, 1), push = V3(100, 0, 0), at = V3(5, 7, 7), up = V3(0, 1, 0);
        motion_SetInitialConditions(&body, &v, &w);
        motion_ApplyForceInWorldspace(&body, &at, &push);
        motion_Simulate(&body, 3);
        motion_CalcMotion(&body, 0.05f);
        Motion_t other;
        Orient_t otherPose;
        orient_ZeroRotAndPos(&otherPose);
        Mtx3_t oo = Diagonal(1, 1, 1);
        // A healthy partner of mass 1 shows whether a NaN or infinity from the tested body spreads
        // through the shared collision impulse.
        motion_InitializeBody(&other, &otherPose, &oo, 1, 0, 0);
        motion_ApplyCollisionImpulse(&body, &other, &at, &up, 0.5f, 1, 1, 0);
        motion_ApplySolidWallImpulse(&body, &at, &up, 0.5f, 1, 0, 0);
        EXPECT_TRUE(Finite(body));
        EXPECT_TRUE(Finite(other));
        if (c.frozen)
            EXPECT_EQ(0, memcmp(&pose.Pos, &body.PrevPos_WS, sizeof pose.Pos)) << "never moved";
        else
            EXPECT_NE(5.0f, pose.Pos.p[0]) << "a rotation-frozen body still moves";
    }
}

TEST_F(Motion, AFreeBodyKeepsItsMomentumAndEnergy)
{
    // A sphere-like body: its angular velocity stays along its momentum, so the rotational energy is kept.
    Init(3, V3(2, 2, 2));
    Vec3_t v = V3(1, -2, 0.5f), w = V3(0.3f, 1.1f, -0.7f);
    motion_SetInitialConditions(&body, &v, &w);
    // The snapshot must follow the initial conditions, which derive the momentum from the angular
    // velocity: 2 x (0.3, 1.1, -0.7) = (0.6, 2.2, -1.4).
    const Vec3_t l0 = body.AngularMomentum_WS;
    const float e0 = Energy(body);
    // The two integrators take different units: motion_Simulate counts ticks and motion_CalcMotion
    // takes seconds. Running one after the other on the same body checks that they can be mixed.
    for (int i = 0; i < 90; i++)
        motion_Simulate(&body, 1);
    for (int i = 0; i < 90; i++)
        motion_CalcMotion(&body, 0.02f);
    for (int a = 0; a < 3; a++)
    {
        EXPECT_EQ(v.p[a], body.LinearVelocity_WS.p[a]) << "no force: the velocity is exact";
        EXPECT_EQ(l0.p[a], body.AngularMomentum_WS.p[a]) << "no torque: the momentum is exact";
    }
    EXPECT_NEAR(e0, Energy(body), e0 * 1e-4f);
    EXPECT_NEAR(-2.0f * (90 * MOTION_TICK + 90 * 0.02f), pose.Pos.p[1], 1e-3f) << "4.8 s at -2 ft/s";
    // Repeated small rotations could stretch or shrink the matrix, so each row must still have
    // unit length after 180 steps.
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(1.0f, std::sqrt(Dot(*(Vec3_t*)pose.Rot.m[i], *(Vec3_t*)pose.Rot.m[i])), 1e-5f);
}

TEST_F(Motion, AnUnevenBodyKeepsItsAngularMomentumAndEnergyClose)
{
    // With unequal inertias the momentum (0.2, 0.1, 0.3) is not parallel to the angular velocity
    // (0.2, 0.05, 0.1). The angular velocity must therefore keep changing while the momentum stays
    // fixed, which is where the energy error comes from.
    Init(1, V3(1, 2, 3));
    Vec3_t w = V3(0.2f, 0.05f, 0.1f);
    motion_SetInitialConditions(&body, nullptr, &w);
    const Vec3_t l0 = body.AngularMomentum_WS;
    const float e0 = Energy(body);
    for (int i = 0; i < 300; i++)
        motion_Simulate(&body, 1);
    EXPECT_EQ(0, memcmp(&l0, &body.AngularMomentum_WS, sizeof l0));
    EXPECT_NEAR(e0, Energy(body), e0 * 0.02f) << "the rotation is integrated to first order";
}

TEST_F(Motion, GravityAcceleratesAndTheOldVelocityMoves)
{
    Init(2, V3(1, 1, 1), 0, -32);
    // Thirty ticks make one second, so the speed reaches -32. The height reaches only -32 / 900 x
    // 435, about -15.47 instead of the exact -16, because the first tick moves with the initial
    // speed of zero.
    for (int i = 0; i < 30; i++)
        motion_Simulate(&body, 1);
    EXPECT_NEAR(-32.0f, body.LinearVelocity_WS.p[1], 1e-3f);
    // Each tick moves by the velocity before it: y = g dt^2 n (n - 1) / 2.
    EXPECT_NEAR(-32.0f * MOTION_TICK * MOTION_TICK * 30 * 29 / 2, pose.Pos.p[1], 1e-3f);
    EXPECT_EQ(MOTION_TICK, body.fDeltaTime);
    // Two ticks are taken as one step of double length, not as two steps.
    motion_Simulate(&body, 2);
    EXPECT_FLOAT_EQ(2 * MOTION_TICK, body.fDeltaTime);
    // Since the sums do not carry over, a lasting force has to be applied again before each step.
    EXPECT_EQ(0.0f, body.ForceSum_WS.p[1]) << "sums cleared by each step";
}

TEST_F(Motion, ASlowBodyStaysButGainsVelocityAndALockedAxisStaysPut)
{
    Init(1, V3(1, 1, 1));
    Vec3_t slow = V3(0.0005f, 0, 0), push = V3(3, 0, 0);
    motion_SetInitialConditions(&body, &slow, nullptr);
    motion_ApplyForceToCmInWorldspace(&body, &push);
    // The push raises the speed by 3 / 30 = 0.1, but the position is moved by the speed from
    // before the step. That was 0.0005, below the minimum, so the body stays this tick and can
    // move on the next.
    motion_Simulate(&body, 1);
    EXPECT_EQ(0.0f, pose.Pos.p[0]) << "at or below the minimum speed";
    EXPECT_FLOAT_EQ(0.0005f + 3 * MOTION_TICK, body.LinearVelocity_WS.p[0]);

    Init(1, V3(1, 1, 1), MOTION_NO_GRAVITY | MOTION_LOCK_Y);
    Vec3_t v = V3(1, 1, 1);
    motion_SetInitialConditions(&body, &v, nullptr);
    motion_ApplyForceToCmInWorldspace(&body, &push);
    motion_Simulate(&body, 1);
    motion_CalcMotion(&body, 0.1f);
    EXPECT_EQ(0.0f, pose.Pos.p[1]);
    EXPECT_NE(0.0f, pose.Pos.p[2]);
    EXPECT_EQ(1.0f, body.LinearVelocity_WS.p[1]) << "the velocity along a locked axis is kept";
    Vec3_t tiny = V3(0.0005f, 0, 0), fast = V3(0.002f, 0, 0);
    // The return value is the squared speed from before the clamp, while the vector itself is
    // zeroed in place.
    EXPECT_FLOAT_EQ(0.0005f * 0.0005f, motion_ClampVelocity(&tiny));
    EXPECT_EQ(0.0f, tiny.p[0]);
    motion_ClampVelocity(&fast);
    EXPECT_EQ(0.002f, fast.p[0]);
}

TEST_F(Motion, ARotationChangedFromOutsideIsTakenOver)
{
    Init(1, V3(1, 1, 1));
    motion_Simulate(&body, 1);
    // The body also holds its rotation as a quaternion. If the step rebuilt the matrix from that
    // older value, the turn would be lost and the element checked below would be 0 instead of 1.
    orient_BuildRotY(&pose, 0x4000); // a teleport turns the pose
    motion_Simulate(&body, 1);
    EXPECT_NEAR(1.0f, std::fabs(pose.Rot.m[0][2]), 1e-6f) << "the quarter turn survives the step";
    Vec3_t turn = V3(0, 0.01f, 0), move = V3(1, 0, 0);
    // The body has been at rest at the origin so far, so the whole z distance comes from this one
    // move.
    motion_ReorientBodyInBodySpace(&body, &move, &turn);
    EXPECT_NEAR(1.0f, std::fabs(pose.Pos.p[2]), 1e-6f) << "body x is world z after the quarter turn";
}

TEST_F(Motion, ElasticImpulsesKeepMomentumAndEnergy)
{
    Orient_t poseB;
    orient_ZeroRotAndPos(&poseB);
    poseB.Pos = V3(0, 0, 3);
    Motion_t b;
    Mtx3_t ooB = Diagonal(0.5f, 0.25f, 1);
    Init(2, V3(1, 2, 0.5f));
    motion_InitializeBody(&b, &poseB, &ooB, 5, MOTION_NO_GRAVITY, 0);
    Vec3_t va = V3(0, 0, 4), wa = V3(0.1f, 0, 0), vb = V3(0, 0.5f, -1);
    motion_SetInitialConditions(&body, &va, &wa);
    motion_SetInitialConditions(&b, &vb, nullptr);
    // The contact point lies off the line between the centres, so the impulse also spins the
    // bodies. Energy balances only when the rotational part is counted.
    Vec3_t point = V3(0.4f, -0.3f, 1.5f), normal = V3(0, 0, -1); // from b toward the first body
    // The lambda reads the live velocities, hence the copy taken before the impulse: (0, 2.5, 3).
    // Its factors 2 and 5 must match the masses given above.
    auto momentum = [&](int a) { return 2 * body.LinearVelocity_WS.p[a] + 5 * b.LinearVelocity_WS.p[a]; };
    const float p0[3] = {momentum(0), momentum(1), momentum(2)};
    const float e0 = Energy(body) + Energy(b);
    // The first body's contact point closes at 3.97 + 1 = 4.97 along z, spin included, so the
    // approaching-only flag lets the impulse through and the call returns 0.
    EXPECT_EQ(0, motion_ApplyCollisionImpulse(&body, &b, &point, &normal, 1, 1, 1, 1));
    for (int a = 0; a < 3; a++)
        EXPECT_NEAR(p0[a], momentum(a), 1e-4f);
    EXPECT_NEAR(e0, Energy(body) + Energy(b), e0 * 1e-4f);
    // Momentum and energy would also be kept if nothing had happened; this shows that an impulse
    // was really applied.
    EXPECT_LT(body.LinearVelocity_WS.p[2], 4.0f);
    // Now separating: with the flag nothing changes.
    Motion_t before = body;
    EXPECT_EQ(1, motion_ApplyCollisionImpulse(&body, &b, &point, &normal, 1, 1, 1, 1));
    EXPECT_EQ(1, motion_ApplyDirectedCollisionImpulse(&body, &b, &point, &normal, 1, 1, 1, &va, &va, 1));
    EXPECT_EQ(0, memcmp(&before, &body, sizeof before));
}

TEST_F(Motion, WallImpulsesBounceAndNoUpwardKick)
{
    struct Case
    {
        const char* what;
        Vec3_t v, normal;
        // The first flag rejects contacts that are already separating, and the second suppresses
        // upward impulses. In the last case a plain bounce at 0.5 would turn 10 into -5, but the
        // expected speed stops at 0.
        int onlyApproaching, noUp;
        // 1 means the contact was rejected. A fall whose upward kick was suppressed still returns
        // 0, so 0 does not prove that the velocity changed.
        int result;
        float vy; // afterwards
    } cases[] = {
        {"falling onto the ground bounces", V3(0, -10, 0), V3(0, 1, 0), 1, 0, 0, 5},
        {"with no upward kick, a fall is not bounced", V3(0, -10, 0), V3(0, 1, 0), 1, 1, 0, -10},
        {"rising past a ceiling is pushed down", V3(0, 10, 0), V3(0, -1, 0), 1, 1, 0, -5},
        {"leaving the ground: nothing with the flag", V3(0, 10, 0), V3(0, 1, 0), 1, 1, 1, 10},
        {"leaving the ground: an upward kick stopped", V3(2, 10, 0), V3(0, 1, 0), 0, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        orient_ZeroRotAndPos(&pose);
        Init(2, V3(1, 1, 1));
        motion_SetInitialConditions(&body, &c.v, nullptr);
        // With no lever arm the inertia drops out, and the speed afterwards depends on the mass
        // and the bounce factor alone.
        Vec3_t at = pose.Pos; // at the centre: no spin
        EXPECT_EQ(c.result,
                  motion_ApplySolidWallImpulse(&body, &at, &c.normal, 0.5f, 1, c.onlyApproaching, c.noUp));
        EXPECT_FLOAT_EQ(c.vy, body.LinearVelocity_WS.p[1]);
    }
    // The impulse alone, applied as a static impulse, does the same as the wall.
    Vec3_t down = V3(0, -10, 0), up = V3(0, 1, 0), at = pose.Pos;
    Init(2, V3(1, 1, 1));
    motion_SetInitialConditions(&body, &down, nullptr);
    // The value is mass times normal speed, 2 x -10 = -20, without any bounce. Applying it at 0.5
    // adds 1.5 x 20 / 2 = 15 to the speed, which takes -10 to 5.
    float j = motion_CalcSolidWallImpulse(&body, &at, &up, 0, 0, 1);
    EXPECT_FLOAT_EQ(-20.0f, j);
    EXPECT_EQ(-10.0f, body.LinearVelocity_WS.p[1]) << "only computed";
    EXPECT_EQ(0, motion_ApplyStaticImpulse(&body, j, &at, &up, 0.5f, 1, 0));
    EXPECT_FLOAT_EQ(5.0f, body.LinearVelocity_WS.p[1]);
    EXPECT_EQ(1, motion_ApplyStaticImpulse(&body, 0, &at, &up, 0.5f, 1, 0));
}

TEST_F(Motion, PointVelocitiesOfASpinningBody)
{
    Init(1, V3(1, 1, 1));
    // Moving the pose after set-up is enough, because the body reads its centre through the
    // pointer.
    pose.Pos = V3(1, 0, 0);
    Vec3_t v = V3(0, 0, 1), w = V3(0, 2, 0), p = V3(2, 0, 0), out;
    motion_SetInitialConditions(&body, &v, &w);
    motion_ComputeWorldPointVelocityInWorldspace(&out, &body, &p);
    EXPECT_FLOAT_EQ(-1.0f, out.p[2]) << "w x r = (0, 2, 0) x (1, 0, 0) = (0, 0, -2), plus v";
    // With no rotation, body point (1, 0, 0) is the same place as world point (2, 0, 0), so both
    // functions must agree.
    Vec3_t local = V3(1, 0, 0);
    motion_ComputeBodyPointVelocityInWorldspace(&out, &body, &local);
    EXPECT_FLOAT_EQ(-1.0f, out.p[2]);
    motion_Simulate(&body, 1);
    motion_ComputeWorldPointPreviousVelocityInWorldspace(&out, &body, &pose.Pos);
    EXPECT_FLOAT_EQ(MOTION_TICK, out.p[2]) << "the centre's displacement over the step";
    Vec3_t torque;
    // The torque is the inertia times the given angular velocity over the time: 1 x 2 / 0.5 = 4.
    // The body already spins at that rate, so its current spin is not subtracted.
    motion_ComputeTorqueFromAngularVelocityInWorldspace(&torque, &body, &w, 0.5f);
    EXPECT_FLOAT_EQ(4.0f, torque.p[1]);
}

TEST(MotionInertia, TheBoxTensorIsTheIntegralOfItsDensity)
{
    struct Case
    {
        Vec3_t min, max;
        // Densities at the low and high z ends. The box volume is normalised away, so the mass is
        // their mean: 0.5 and 3 give 1.75.
        float a, b;
    } cases[] = {
        {V3(-1, -2, -3), V3(1, 2, 3), 1, 1},
        {V3(-1, -2, -3), V3(1, 2, 3), 0.5f, 3},
        {V3(0.5f, -1, 2), V3(2, 3, 5), 2, 1},
    };
    for (const Case& c : cases)
    {
        Mtx3_t oo, inertia;
        // The function yields the inverse tensor, so it is inverted back before being compared
        // with the integral.
        mtx3_BuildInverse(&inertia, motion_ComputeInertiaTensorForBox(&oo, &c.min, &c.max, c.a, c.b));
        // Midpoint rule: density a..b along z per unit of normalised length, spread evenly in x and y.
        const int n = 40;
        // Doubles keep rounding small over the 64,000 cells added up.
        double I[3][3] = {};
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                for (int k = 0; k < n; k++)
                {
                    double u[3] = {(i + 0.5) / n, (j + 0.5) / n, (k + 0.5) / n}, x[3];
                    for (int a = 0; a < 3; a++)
                        x[a] = c.min.p[a] + u[a] * (c.max.p[a] - c.min.p[a]);
                    double dm = (c.a + (c.b - c.a) * u[2]) / (n * n * n);
                    // Distances are taken from the origin, not from the box's centre. The third
                    // box lies off-centre, so it also tests the offset and the off-diagonal
                    // products.
                    double r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
                    for (int a = 0; a < 3; a++)
                        for (int b = 0; b < 3; b++)
                            I[a][b] += dm * ((a == b ? r2 : 0) - x[a] * x[b]);
                }
        // The tolerance has an absolute part because the off-diagonal terms of the centred boxes
        // are zero, where a purely relative one would allow no error.
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++)
                EXPECT_NEAR(I[a][b], inertia.m[a][b], 2e-3 * (1 + std::fabs(I[a][b]))) << a << b;
    }
}

TEST(MotionInertia, AMeshBoundGivesItsScaledBox)
{
    Mesh3d_t mesh{};
    // The two points left at zero lie inside the box spanned by the other two, so they do not
    // widen it.
    mesh.Bound.nNumBoundPoints = 4;
    mesh.Bound.aBoundPoints[0] = V3(-1, -1, -1);
    mesh.Bound.aBoundPoints[1] = V3(1, 2, 3);
    Mtx3_t fromMesh, fromBox;
    // The corners are the bound's extremes times the scale (2, 1, 3): (-1, -1, -1) gives (-2, -1,
    // -3) and (1, 2, 3) gives (2, 2, 9). These products are exact in floats, which allows the
    // bitwise comparison.
    Vec3_t lo = V3(-2, -1, -3), hi = V3(2, 2, 9);
    motion_ComputeInertiaTensorForMeshBoundWithScale(&fromMesh, &mesh, 2, 1, 3, 1.5f, 1.5f);
    motion_ComputeInertiaTensorForBox(&fromBox, &lo, &hi, 1.5f, 1.5f);
    EXPECT_EQ(0, memcmp(&fromBox, &fromMesh, sizeof fromBox));
}
} // namespace
