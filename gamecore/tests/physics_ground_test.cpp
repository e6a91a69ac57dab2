// Tests of the ground pass's pure parts.
//
// The ground pass's pure parts: the body's lift and tilt out of the tires' penetrations for every mask of
// lifting tires, the horizontal correction, the ground frame and the ground normal.
#include "gamecore/tests/physics_fixture.h"

#include "vornt/base/vecmath.h"
#include "vornt/engine3d/worldcoll.h"

#include <gtest/gtest-spi.h>

#include <limits>

namespace
{
class GroundCar : public physicstest::CarTest
{
  protected:
    // The world height of wheel i's ground point (model x, z of the wheel at the body's height).
    float WheelY(int i) const
    {
        Vec3_t m = {{car.WheelXZ[i].x, 0.0f, car.WheelXZ[i].z}}, w;
        return orient_TransformModelPointToWorldspace(&w, &m, &ob.Orient)->p[1];
    }
};

TEST_F(GroundCar, ThePenetrationsLiftTheBodyAndTiltItAboutTheWheelsThatStayDown)
{
    // Per mask of lifting tires (bit 0 tire 1, bit 1 tire 0, bit 2 tire 2, bit 3 tire 3, as the lift table
    // counts them): how far each wheel's ground point rises when each lifting tire is pushed up by 1 ft.
    // A pair of tires on one axle or one side pivots about the other pair exactly.
    struct Case
    {
        int nMask;
        float afRise[4]; // tires 0..3; NAN: not checked
    } cases[] = {
        {15, {1, 1, 1, 1}}, // all: straight up
        {3, {1, 1, 0, 0}},  // front: about the rear axle
        {12, {0, 0, 1, 1}}, // rear: about the front axle
        {5, {0, 1, 1, 0}},  // +x side (tires 1 and 2): about the -x side
        {10, {1, 0, 0, 1}}, // -x side (tires 0 and 3): about the +x side
    };
    const int kTireOfBit[4] = {1, 0, 2, 3};
    for (const Case& c : cases)
    {
        SetUp();
        Vec3_t p[4] = {};
        for (int bit = 0; bit < 4; bit++)
            if (c.nMask & (1 << bit))
                p[kTireOfBit[bit]].p[1] = 1.0f;
        float before[4];
        for (int i = 0; i < 4; i++)
            before[i] = WheelY(i);
        EXPECT_EQ(1, physics_Restore4Point(&car.Body, &car, p)) << c.nMask;
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(c.afRise[i], WheelY(i) - before[i], 2e-3f) << "mask " << c.nMask << " tire " << i;
        physicstest::ExpectFinite(car, "Restore4Point");
    }
}

TEST_F(GroundCar, OneTireOnABumpLiftsTheBodyAQuarterAndTiltsItTowardThatCorner)
{
    for (int tire = 0; tire < 4; tire++)
    {
        SetUp();
        Vec3_t p[4] = {};
        p[tire].p[1] = 2.0f;
        float before[4], y = ob.Orient.Pos.p[1];
        for (int i = 0; i < 4; i++)
            before[i] = WheelY(i);
        EXPECT_EQ(1, physics_Restore4Point(&car.Body, &car, p));
        EXPECT_NEAR(0.5f, ob.Orient.Pos.p[1] - y, 1e-4f) << tire;
        int highest = 0;
        for (int i = 1; i < 4; i++)
            if (WheelY(i) - before[i] > WheelY(highest) - before[highest])
                highest = i;
        EXPECT_EQ(tire, highest);
    }
}

TEST_F(GroundCar, AHorizontalCorrectionBelowAFifthOfAFootIsDroppedAndLargerOnesMoveTheBody)
{
    car.Body.nFlags &= ~(MOTION_LOCK_X | MOTION_LOCK_Z); // released: the body may move sideways
    struct Case
    {
        float fPush, fMoved;
        int nResult;
    } cases[] = {{0.0f, 0.0f, 0}, {0.15f, 0.0f, 1}, {0.3f, 0.3f, 1}};
    for (const Case& c : cases)
    {
        Vec3_t p[4] = {};
        for (Vec3_t& v : p)
            v.p[0] = c.fPush;
        float x = ob.Orient.Pos.p[0];
        EXPECT_EQ(c.nResult, physics_Restore4Point(&car.Body, &car, p)) << c.fPush;
        EXPECT_NEAR(c.fMoved, ob.Orient.Pos.p[0] - x, 1e-5f) << c.fPush;
        EXPECT_EQ(10.0f, ob.Orient.Pos.p[1]);
    }
}

TEST_F(GroundCar, AnAxleAtTheBodysOriginTiltsNothingAndLeavesNoInfinity)
{
    // A model whose origin lies on its rear axle: the front lift pivots there without a division by 0.
    TruckWheelInfo_t w = physicstest::kWheels;
    w.aWheelPos[2].p[2] = w.aWheelPos[3].p[2] = 0.0f;
    car = {};
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &w));
    for (int mask : {3, 12, 15})
    {
        Vec3_t p[4] = {};
        p[0].p[1] = p[1].p[1] = (mask & 3) ? 1.0f : 0.0f;
        p[2].p[1] = p[3].p[1] = (mask & 12) ? 1.0f : 0.0f;
        physics_Restore4Point(&car.Body, &car, p);
        physicstest::ExpectFinite(car, "Restore4Point with an axle at the origin");
    }
}

TEST_F(GroundCar, TheGroundFrameStandsOnTheNormalFacingAsCloseToTheBodyAsItCan)
{
    struct Case
    {
        Vec3_t n;
        int nHeading, nPitch;
    } cases[] = {
        {{{0, 1, 0}}, 0, 0},       {{{0, 1, 0}}, 0x3000, 0x800}, {{{0.3f, 0.9f, -0.2f}}, 0x1000, 0},
        {{{0, 0, 1}}, 0, 0},       // the body's z axis along the normal: the other branch
        {{{0, 0, -1}}, 0, 0x4000}, // and along it backwards, pitched
    };
    for (Case& c : cases)
    {
        vec3_Unit(&c.n);
        Orient_t o;
        orient_BuildRotYXZ(&o, c.nHeading, c.nPitch, 0);
        Mtx3_t f;
        physics_CalcGroundMatrix(&f, &o.Rot, &c.n);
        const Vec3_t* x = (const Vec3_t*)f.m[0];
        const Vec3_t* y = (const Vec3_t*)f.m[1];
        const Vec3_t* z = (const Vec3_t*)f.m[2];
        EXPECT_EQ(0, memcmp(y, &c.n, sizeof c.n));
        EXPECT_NEAR(1.0f, _physics_Dot(x, x), 1e-5f);
        EXPECT_NEAR(1.0f, _physics_Dot(z, z), 1e-5f);
        EXPECT_NEAR(0.0f, _physics_Dot(x, y), 1e-5f);
        EXPECT_NEAR(0.0f, _physics_Dot(z, y), 1e-5f);
        Vec3_t xy;
        EXPECT_NEAR(1.0f, _physics_Dot(vec3_CalcCross(&xy, x, y), z), 1e-5f) << "right-handed";
        // z is the body's z axis laid onto the ground whenever that has a direction there.
        const Vec3_t* bz = (const Vec3_t*)o.Rot.m[2];
        float along = _physics_Dot(bz, y);
        if (1.0f - along * along > 0.001f)
        {
            EXPECT_NEAR(std::sqrt(1.0f - along * along), _physics_Dot(bz, z), 1e-4f);
        }
    }
}

TEST_F(GroundCar, TheGroundNormalIsTheMeanOfTheTouchingTiresOffWalls)
{
    Surface_t ground = {}, wall = {};
    wall.nFlags = 0x10;
    const Vec3_t normals[4] = {{{0, 1, 0}}, {{0.6f, 0.8f, 0}}, {{0, 0.8f, 0.6f}}, {{1, 0, 0}}};
    for (int i = 0; i < 4; i++)
    {
        car.aTire[i].ContactNormal_WS = normals[i];
        car.aTire[i].pSurface = i == 3 ? &wall : &ground;
        car.aTire[i].nFlags |= i == 2 ? TIRE_FLAG_SECONDARY : TIRE_FLAG_TOUCHING;
    }
    car.nContact = 0xB;
    car.nContact2 = 0x4;
    physics_CalcSurfaceNormal(&car);
    Vec3_t expect = {{0.6f, 2.6f, 0.6f}};
    vec3_Unit(&expect);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(expect.p[k], car.GroundNormal.p[k], 1e-6f);

    car.nContact = car.nContact2 = 0;
    for (PhysicsTire_t& t : car.aTire)
        t.nFlags &= ~(TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY);
    physics_CalcSurfaceNormal(&car);
    EXPECT_EQ(1.0f, car.GroundNormal.p[1]);
}

TEST_F(GroundCar, TheFiniteCheckSeesANaNInAnyFloatOfTheCarOrItsTires)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float* f :
         {&car.fSpeed, &car.Body.AngularMomentum_WS.p[2], &car.aTire[3].fLongSlip, &car.fSpinSpeed})
    {
        float keep = *f;
        *f = nan;
        EXPECT_NONFATAL_FAILURE(physicstest::ExpectFinite(car, "a NaN"), "after a NaN");
        *f = keep;
    }
    car.nLastInstanceId = -1; // a counter, not a float
    physicstest::ExpectFinite(car, "the set-up");
}

TEST_F(GroundCar, TheTrucksLastFourCollisionSpheresFollowTheWheels)
{
    CollSphere_t spheres[6] = {};
    for (int i = 0; i < 6; i++)
        spheres[i].fRadius = 1.0f + (float)i;
    CollSphereList_t list = {6, spheres};
    WorldColl_t wc = {};
    wc.pCollSphereList = &list;
    ob.pWorldColl = &wc;
    for (int i = 0; i < 4; i++)
        car.aTire[i].ModelPos_MS.p[1] = -0.5f * (float)i;
    physics_SetWorldCollInfo(&car);
    EXPECT_EQ(0.0f, spheres[0].Center.p[1]);
    EXPECT_EQ(0.0f, spheres[1].Center.p[1]);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(-0.5f * (float)i + 0.2f * (3.0f + (float)i), spheres[2 + i].Center.p[1]) << i;

    // A model with fewer spheres than wheels keeps them where they are.
    list.nCollSphereArrayCount = 3;
    for (CollSphere_t& s : spheres)
        s.Center.p[1] = 7.0f;
    physics_SetWorldCollInfo(&car);
    for (const CollSphere_t& s : spheres)
        EXPECT_EQ(7.0f, s.Center.p[1]);
    ob.pWorldColl = nullptr;
}

TEST_F(GroundCar, WheelsStandOnEverySurfaceTypeButTheWallLikeOnes)
{
    surface_Reset();
    surface_GetSurface(3)->nFlags = 0x10;
    surface_GetSurface(4)->nFlags = 0x2000;
    surface_GetSurface(5)->nFlags = 0x4000 | 0x80;
    surface_GetSurface(6)->nFlags = 0x8040;
    physics_InitWheelSurfaceTypeInfo();
    for (int i = 0; i < SURFACE_NUM_TYPES; i++)
        EXPECT_EQ(i >= 3 && i <= 5 ? 0u : 1u, physics_aWheelGround[i]) << i;
    surface_Reset();
}
} // namespace
