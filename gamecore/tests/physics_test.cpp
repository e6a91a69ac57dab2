// Tests of the physics car's set-up and accessors.
//
// Physics car set-up: the symmetric wheel set, static loads, tires, axles, rigid body and bound, the shared
// tuning record's rewrites, refused wheel data, the accessors, and the stand-in wheel loader.
#include "gamecore/tests/physics_fixture.h"
#include "testsupport/truckwheels.h"

#include "vornt/base/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// An asymmetric wheel set: front lower limit -1.5, upper 1.25; rear -1.4 and 1.2.
const TruckWheelInfo_t Wheels = {
    {{{-5.0f, -3.0f, 8.4f}}, {{5.4f, -2.8f, 8.6f}}, {{5.2f, -3.2f, -7.1f}}, {{-5.0f, -3.1f, -6.9f}}},
    {2.5f, 2.75f},
    {2.0f, 2.4f},
    {-1.5f, -1.4f},
    {1.25f, 1.2f}};

// Each test starts with a zeroed car and an object of truck 4, not yet set up. The set-up ties the
// two together: the object's pMotion points at the car's Body and Body.pOrient points back at the
// object's Orient. Neither may be moved or copied elsewhere while the other is in use, so both are
// fixture members.
class PhysicsCar : public physicstest::TuningTest
{
  protected:
    void SetUp() override
    {
        // The set-up under test writes into the shared Physdata_aTruck records, so the defaults
        // must be put back before each test. The checks for a BRAKE_FORCE of 150 rely on it.
        TuningTest::SetUp(); // every truck on its defaults
        mesh.Bound.fBoundRadius = 20.0f;
        ob = MakeObject(4);
    }
    // The object stands at the origin without rotation, so model space and world space coincide
    // and tests can compare the two directly. pMesh points at the fixture's mesh, so the returned
    // object must not outlive the fixture.
    WorldOb_t MakeObject(uint16_t truck)
    {
        WorldOb_t o = {};
        o.nUserId = truck;
        o.pMesh = &mesh;
        orient_ZeroRotAndPos(&o.Orient);
        o.fModelBoundRadius = 20.0f;
        o.Tws.fCurrentRadius = 20.0f;
        return o;
    }
    Mesh3d_t mesh = {};
    WorldOb_t ob;
    PhysicsCar_t car = {};
};

// Expected components come first. A failure is reported at these lines and not at the caller's, so
// a caller in a loop gets no hint of which round failed.
void ExpectVec(float x, float y, float z, const Vec3_t& v)
{
    EXPECT_FLOAT_EQ(x, v.p[0]);
    EXPECT_FLOAT_EQ(y, v.p[1]);
    EXPECT_FLOAT_EQ(z, v.p[2]);
}

TEST_F(PhysicsCar, TheCarRunsOnTheSymmetricWheelSetWithItsAxlesAndTracks)
{
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &Wheels));
    // Each axle takes its first tire's height, the mean z and half the spread either side.
    const float rest[4][3] = {
        {-5.2f, -3.0f, 8.5f}, {5.2f, -3.0f, 8.5f}, {5.1f, -3.1f, -7.0f}, {-5.1f, -3.1f, -7.0f}};
    // Front: x is (5.4 + 5.0) / 2 = 5.2 and z is (8.4 + 8.6) / 2 = 8.5. Rear: x is (5.2 + 5.0) / 2
    // = 5.1 and z is (-7.1 - 6.9) / 2 = -7.0. The heights are those of the wheels on the -x side:
    // -3.0 from wheel 0 and -3.1 from wheel 3, not the -3.2 of wheel 2.
    for (int i = 0; i < 4; i++)
    {
        const PhysicsTire_t& t = car.aTire[i];
        EXPECT_FLOAT_EQ(rest[i][0], t.ModelPos_MS.p[0]) << i;
        EXPECT_FLOAT_EQ(rest[i][1], t.fRestY) << i;
        EXPECT_FLOAT_EQ(rest[i][2], t.ModelPos_MS.p[2]) << i;
        EXPECT_FLOAT_EQ(rest[i][0], car.WheelXZ[i].x);
        EXPECT_FLOAT_EQ(rest[i][2], car.WheelXZ[i].z);
        // The bound was measured with the wheels at the top of their travel.
        EXPECT_FLOAT_EQ(t.fRestY - t.fTravelMin, t.ModelPos_MS.p[1]);
        // Holds only because MakeObject leaves the object unrotated at the origin.
        ExpectVec(t.ModelPos_MS.p[0], t.ModelPos_MS.p[1], t.ModelPos_MS.p[2], t.Pos_WS);
    }
    // These follow from the evened-out positions, not from the raw ones: 8.5 + 7.0 = 15.5, 2 x 5.2
    // = 10.4 and 2 x 5.1 = 10.2. With the wheels mirrored about the middle, the axle's x comes out
    // as 0.
    EXPECT_FLOAT_EQ(15.5f, car.fWheelbase);
    EXPECT_FLOAT_EQ(10.4f, car.fFrontTrack);
    EXPECT_FLOAT_EQ(10.2f, car.fRearTrack);
    EXPECT_FLOAT_EQ(8.5f, car.FrontAxleXZ.z);
    EXPECT_FLOAT_EQ(-7.0f, car.RearAxleXZ.z);
    EXPECT_FLOAT_EQ(0.0f, car.FrontAxleXZ.x);
}

TEST_F(PhysicsCar, StaticLoadsCarryTheWholeWeightAndTheTiresTakeTheirAxlesTuning)
{
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &Wheels));
    const TruckPhysData_t* d = car.pTruckData;
    EXPECT_EQ(&Physdata_aTruck[4], d);
    // A tire bears half of its axle's share: 340 x 0.48 x 33000 / 2 = 2,692,800 in front and 340 x
    // 0.52 x 33000 / 2 = 2,917,200 behind.
    EXPECT_FLOAT_EQ(340.0f * 0.48f * 33000.0f * 0.5f, car.afStaticLoad[0]);
    EXPECT_FLOAT_EQ(340.0f * 0.52f * 33000.0f * 0.5f, car.afStaticLoad[3]);
    // The sum is 11,220,000, a size at which neighbouring floats lie a whole unit apart, so the
    // tolerance of 1 allows a single rounding step.
    EXPECT_NEAR(340.0f * 33000.0f,
                car.afStaticLoad[0] + car.afStaticLoad[1] + car.afStaticLoad[2] + car.afStaticLoad[3], 1.0f);

    // The two tires of an axle share every value except their flags, which differ on all four. The
    // order is that of the wheel set: 0 and 1 in front, 2 and 3 behind.
    struct Expect
    {
        uint32_t nFlags;
        bool bSteer;
        float fRadius, fWidth, fLower, fUpper, fSpringK, fShockBias, fInertiaScale, fSlipReturn, fSlipDecay;
    } expect[4] = {
        {0x600, true, 2.5f, 2.0f, -1.5f, 1.25f, 180000.0f, 0.47f, 5.0f, 0.35f, 0.45f},
        {0xA00, true, 2.5f, 2.0f, -1.5f, 1.25f, 180000.0f, 0.47f, 5.0f, 0.35f, 0.45f},
        {0x900, false, 2.75f, 2.4f, -1.4f, 1.2f, 225000.0f, 0.9f, 4.0f, 0.6f, 0.6f},
        {0x500, false, 2.75f, 2.4f, -1.4f, 1.2f, 225000.0f, 0.9f, 4.0f, 0.6f, 0.6f},
    };
    for (int i = 0; i < 4; i++)
    {
        const PhysicsTire_t& t = car.aTire[i];
        const Expect& e = expect[i];
        EXPECT_EQ(e.nFlags, t.nFlags) << i;
        EXPECT_EQ(i, t.nIndex);
        // Both front tires point at the car's one steering matrix, so turning that matrix turns
        // both. A null pointer marks a tire that does not steer.
        EXPECT_EQ(e.bSteer ? &car.SteerRot : nullptr, t.pSteer);
        EXPECT_EQ(e.fRadius, t.fRadius);
        EXPECT_EQ(e.fWidth, t.fWidth);
        EXPECT_EQ(750.0f, t.fMass);
        // In front the divisor is 2.5 x 2.5 x 5 x 750 x 0.5 = 11718.75, behind it is 2.75 x 2.75 x
        // 4 x 750 x 0.5 = 11343.75.
        EXPECT_FLOAT_EQ(1.0f / (e.fRadius * e.fRadius * e.fInertiaScale * 750.0f * 0.5f), t.fOOInertia);
        // The shock limits are the wheel data's travel limits times 12, so the front runs from -18
        // to 15 and the rear from -16.8 to 14.4. fOOSpringScale is the inverse of that factor.
        EXPECT_FLOAT_EQ(12.0f * e.fLower, t.fShockMin);
        EXPECT_FLOAT_EQ(12.0f * e.fUpper, t.fShockMax);
        EXPECT_FLOAT_EQ(1.0f / 12.0f, t.fOOSpringScale);
        EXPECT_EQ(e.fSpringK, t.fSpringK);
        // The preload is derived from the static load, so a wrong load above would not show here.
        // In front it is 2,692,800 x 0.47 = 1,265,616.
        EXPECT_FLOAT_EQ(car.afStaticLoad[i] * e.fShockBias, t.fPreload);
        EXPECT_EQ(e.fSlipReturn, t.fSlipReturn);
        EXPECT_EQ(e.fSlipDecay, t.fSlipDecay);
        EXPECT_FLOAT_EQ(0.67f * e.fWidth, t.fSkidWidth);
        EXPECT_EQ(9.0f, t.f2ndaryOffset);
        EXPECT_EQ(15.0f, t.fMaxTravel);
        EXPECT_EQ(1u, t.nValid);
        EXPECT_EQ(1, t.nSurface);
        ExpectVec(0, 1, 0, t.ContactNormal_WS);
        EXPECT_EQ(0.0f, t.fSpin);
    }
}

TEST_F(PhysicsCar, TheBodyAndTheSetUpValuesAndTheRacersFlagsStay)
{
    car.nFlags = 0x40040; // a computer driver with an automatic gearbox, as the racer sets it
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &Wheels));
    // The whole word is compared, so the set-up may neither clear the racer's bits nor add any of
    // its own.
    EXPECT_EQ(0x40040u, car.nFlags);
    EXPECT_EQ(4, car.nTruckID);
    EXPECT_EQ(&ob, car.pWorldOb);
    EXPECT_EQ(&car.Body, ob.pMotion);
    EXPECT_EQ(0x2000u, ob.nFlags);
    EXPECT_EQ(MOTION_LOCK_X | MOTION_LOCK_Z | MOTION_NO_GRAVITY, car.Body.nFlags);
    // The body's mass includes the wheels: 33000 + 4 x 750 = 36000. The static loads leave the
    // wheels out and rest on the 33000 alone.
    EXPECT_FLOAT_EQ(36000.0f, car.Body.fMass);
    EXPECT_EQ(&ob.Orient, car.Body.pOrient);
    EXPECT_FLOAT_EQ(385.0f * 1.4666667f, car.fTopSpeed);
    EXPECT_FLOAT_EQ(1.0f / car.fTopSpeed, car.fOOTopSpeed);
    EXPECT_FLOAT_EQ(1.0f / (5.65f * 70.0f * 1.15f), car.fOOMaxDrive); // with the manual bonus of flag 0x40
    EXPECT_EQ(30, car.nNitroHeavyHit);
    EXPECT_EQ(60, car.nFFBTimer);
    EXPECT_EQ(15, car.nContact);
    EXPECT_EQ(15, car.nOldContact);
    // The car began zeroed, so the ones here and in the next loop can only have come from the
    // set-up. Checks against zero or null, such as pControls below, would also pass if the set-up
    // left the field alone.
    for (const Vec2_t* v :
         {&car.PathDir, &car.NextPathDir, &car.PrevPathDir, &car.PathHeading, &car.Facing, &car.VelDir})
    {
        EXPECT_EQ(0.0f, v->p[0]);
        EXPECT_EQ(1.0f, v->p[1]);
    }
    for (float f : {car.fBrakeRamp, car.fSurfaceGravity, car.fSlideRatio, car.fTopSpeedRatio, car.fLaneCentre,
                    car.fSideFrictionRamp, car.fYawFriction})
        EXPECT_EQ(1.0f, f);
    EXPECT_EQ(0.5f, car.fWeightShift);
    EXPECT_EQ(0.4f, car.fEngineVolume);
    ExpectVec(0, 1, 0, car.GroundNormal);
    // One diagonal element stands for each identity matrix, enough to tell it from the zeroed
    // matrix the car began with.
    EXPECT_EQ(1.0f, car.SteerRot.m[0][0]);
    EXPECT_EQ(1.0f, car.GroundFrame.m[2][2]);
    EXPECT_EQ(4u, car.TireSpheres.nCollSphereArrayCount);
    EXPECT_EQ(car.aTireSphere, car.TireSpheres.pCollSphereArray);
    // The secondary list starts empty but already has its array linked, while the tire list starts
    // with all four spheres counted.
    EXPECT_EQ(0u, car.SecondarySpheres.nCollSphereArrayCount);
    EXPECT_EQ(car.a2ndarySphere, car.SecondarySpheres.pCollSphereArray);
    EXPECT_EQ(nullptr, car.pControls);
}

TEST_F(PhysicsCar, TheBoundGrowsToHoldTheWheelsHangingBelowTheirSpheres)
{
    // A long truck: the rear secondary sphere reaches farthest. Its centre hangs at 0.5 x width + rest y
    // - upper limit - secondary offset - radius = 1.2 - 3.1 - 1.2 - 9 - 2.75 = -14.85 below the rear axle
    // corner (5.1, z -7.0 -> moved to -28), radius 1.1 x 0.5 x 2.4 = 1.32.
    TruckWheelInfo_t w = Wheels;
    // Both rear wheels move, so their mean z is exactly -28; moving one alone would place the axle
    // halfway.
    w.aWheelPos[2].p[2] = w.aWheelPos[3].p[2] = -28.0f;
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &w));
    // The root of 26.01 + 220.52 + 784 is about 32.10, and with the sphere's radius the reach is
    // about 33.42. That lies above both the object's own 20 and the least reach of 31.78, so
    // neither of them can hide a wrong sum.
    float reach = std::sqrt(5.1f * 5.1f + 14.85f * 14.85f + 28.0f * 28.0f) + 1.32f;
    EXPECT_NEAR(reach, ob.fModelBoundRadius, 1e-3f);
    EXPECT_NEAR(reach, ob.Tws.fCurrentRadius, 1e-3f);

    // A short truck keeps the least reach of 31.777779 ft, or its own bound when that is larger.
    struct Case
    {
        float fBound, fGrown;
    } cases[] = {{20.0f, 31.777779f}, {10.0f, 31.777779f}, {40.0f, 40.0f}};
    // The larger of the two radii wins, so the set-up never shrinks a bound. With the rear axle
    // back at z -7 the sum used above gives only about 18.5, which is why the wheels do not matter
    // in these cases.
    for (const Case& c : cases)
    {
        PhysicsCar_t short_ = {};
        WorldOb_t o = MakeObject(4);
        o.fModelBoundRadius = o.Tws.fCurrentRadius = c.fBound;
        ASSERT_EQ(1, physics_InitCar(&short_, &o, &Wheels));
        EXPECT_NEAR(c.fGrown, o.fModelBoundRadius, 1e-4f) << c.fBound;
    }
}

TEST_F(PhysicsCar, EverySetUpRewritesTheSharedRecordsBrakeAndEngineDrag)
{
    // Values far from the defaults show that both fields are overwritten outright, so tuning them
    // before a set-up has no effect. Checking after the second set-up also shows that the results
    // do not build up from car to car.
    Physdata_aTruck[4].BRAKE_FORCE = 1.0f;
    Physdata_aTruck[4].ENGINE_DRAG = 2.0f;
    PhysicsCar_t other = {};
    WorldOb_t otherOb = MakeObject(4);
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &Wheels));
    ASSERT_EQ(1, physics_InitCar(&other, &otherOb, &Wheels));
    EXPECT_EQ(car.pTruckData, other.pTruckData);
    EXPECT_FLOAT_EQ(221.0f, car.pTruckData->BRAKE_FORCE);
    EXPECT_FLOAT_EQ(25.5f, car.pTruckData->ENGINE_DRAG);
    EXPECT_EQ(150.0f, Physdata_aTruck[5].BRAKE_FORCE) << "other trucks keep theirs";
}

TEST_F(PhysicsCar, WheelDataThatCannotCarryACarAndUnknownTrucksAreRefusedUntouched)
{
    // Each case spoils a copy of a good set in one way. Rear wheels at z 8.5 meet the front axle's
    // mean, giving a wheelbase of 0; front wheels at -20 make it -13; swapped rear wheels make the
    // track -10.2. The NaN needs its own case because it fails every ordered comparison, so a
    // plain test for "zero or less" would let it pass.
    struct Case
    {
        const char* pszWhat;
        void (*change)(TruckWheelInfo_t&);
    } cases[] = {
        {"no wheelbase", [](TruckWheelInfo_t& w) { w.aWheelPos[2].p[2] = w.aWheelPos[3].p[2] = 8.5f; }},
        {"front behind rear",
         [](TruckWheelInfo_t& w) { w.aWheelPos[0].p[2] = w.aWheelPos[1].p[2] = -20.0f; }},
        {"no front radius", [](TruckWheelInfo_t& w) { w.afRadius[0] = 0.0f; }},
        {"no rear radius", [](TruckWheelInfo_t& w) { w.afRadius[1] = 0.0f; }},
        {"no front track", [](TruckWheelInfo_t& w) { w.aWheelPos[1].p[0] = w.aWheelPos[0].p[0]; }},
        {"rear wheels swapped", [](TruckWheelInfo_t& w) { std::swap(w.aWheelPos[2], w.aWheelPos[3]); }},
        {"not a number",
         [](TruckWheelInfo_t& w) { w.aWheelPos[0].p[1] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite limit",
         [](TruckWheelInfo_t& w) { w.afTravelUpper[1] = std::numeric_limits<float>::infinity(); }},
    };
    for (const Case& c : cases)
    {
        TruckWheelInfo_t w = Wheels;
        c.change(w);
        EXPECT_EQ(0, physics_CheckWheelInfo(&w)) << c.pszWhat;
        // The snapshots are compared byte for byte after the refusal, so any field written before
        // the data was rejected shows up, including a pointer or a flag that no other check reads.
        PhysicsCar_t before = car;
        WorldOb_t obBefore = ob;
        EXPECT_EQ(0, physics_InitCar(&car, &ob, &w)) << c.pszWhat;
        EXPECT_EQ(0, memcmp(&before, &car, sizeof car)) << c.pszWhat;
        EXPECT_EQ(0, memcmp(&obBefore, &ob, sizeof ob)) << c.pszWhat;
        // 150 is the default; 221 here would mean that the shared record was rewritten before the
        // refusal.
        EXPECT_EQ(150.0f, Physdata_aTruck[4].BRAKE_FORCE) << c.pszWhat;
    }
    // The unspoiled set passes, so the refusals above come from the changes and not from the data
    // they started with.
    EXPECT_EQ(1, physics_CheckWheelInfo(&Wheels));
    for (uint16_t truck : {16, 255})
    {
        // The wheels and the rest of the object are good, so only the truck number can be the
        // cause of the refusal.
        WorldOb_t o = MakeObject(truck);
        EXPECT_EQ(0, physics_InitCar(&car, &o, &Wheels)) << truck;
        EXPECT_EQ(nullptr, o.pMotion);
    }
    // A model without a bound radius: the bound's scale would divide by it.
    for (float radius : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        WorldOb_t o = MakeObject(4);
        // The mesh's radius and Tws.fCurrentRadius stay at 20, so it is this field alone that the
        // set-up must check.
        o.fModelBoundRadius = radius;
        PhysicsCar_t before = car;
        EXPECT_EQ(0, physics_InitCar(&car, &o, &Wheels)) << radius;
        EXPECT_EQ(0, memcmp(&before, &car, sizeof car)) << radius;
        EXPECT_EQ(nullptr, o.pMotion);
        EXPECT_EQ(150.0f, Physdata_aTruck[4].BRAKE_FORCE) << radius;
    }
}

TEST_F(PhysicsCar, Accessors)
{
    ASSERT_EQ(1, physics_InitCar(&car, &ob, &Wheels));
    // The setter stores the square of its argument and returns the value stored before. The second
    // call therefore returns 0.25, not the 0.5 that was passed in.
    EXPECT_EQ(0.0f, physics_SetSlipReduction(&car, 0.5f));
    EXPECT_EQ(0.25f, car.fSlipReduction);
    EXPECT_EQ(0.25f, physics_SetSlipReduction(&car, 0.3f));
    EXPECT_FLOAT_EQ(0.09f, car.fSlipReduction);

    // The flag comes on in the call that brings the counter to 0. The third call shows that the
    // counter stays there and does not run below zero.
    car.nNitroHeavyHit = 2;
    for (int expectLeft : {1, 0, 0})
    {
        EXPECT_EQ(&car, physics_DoHeavyHit(&car));
        EXPECT_EQ(expectLeft, car.nNitroHeavyHit);
        EXPECT_EQ(expectLeft == 0, (car.nFlags & PHYSICS_FLAG_HEAVY_HIT) != 0);
    }

    // Only the addresses matter: the ints stand for two different sectors and are never given a
    // value.
    int sectors[2];
    physics_SetPath(&car, &sectors[0]);
    EXPECT_EQ(PHYSICS_FLAG_PATH_CHANGED, car.nFlags & PHYSICS_FLAG_PATH_CHANGED);
    car.nFlags = 0;
    physics_SetPath(&car, &sectors[0]);
    EXPECT_EQ(0u, car.nFlags) << "the same sector is no change";
    physics_SetPath(&car, &sectors[1]);
    EXPECT_EQ(&sectors[1], car.pPathSector);

    car.nStunt = 1;
    car.fStuntTime = 0.5f;
    // Clearing a stunt must take away its own flag only; the released flag has to survive it.
    car.nFlags = PHYSICS_FLAG_STUNT | PHYSICS_FLAG_RELEASED;
    physics_ClearStunt(&car);
    EXPECT_EQ(0u, car.nStunt);
    EXPECT_EQ(0.0f, car.fStuntTime);
    EXPECT_EQ(PHYSICS_FLAG_RELEASED, car.nFlags);
    physics_AttachFocus(&car);
    EXPECT_EQ(PHYSICS_FLAG_FOCUS, car.nFlags & PHYSICS_FLAG_FOCUS);
    EXPECT_EQ(0.0f, physics_CalcEngineIdle(&car));
    physics_SetOverPerformance(&car, 0.75f);
    EXPECT_EQ(0.75f, car.fOverPerformance);
    EXPECT_FLOAT_EQ(1.0f / 11718.75f, physics_CalcInvTireInertia(750.0f, 2.5f, 5.0f));

    // Steering for a wheel angle: the turning radius runs from 50 ft at rest to 190 ft at top speed.
    struct Case
    {
        float fUnitSpeed, fAngle, fSteer;
    } cases[] = {{0.0f, 0.1f, 0.1f * 50.0f / 15.5f},
                 {1.0f, 0.05f, 0.05f * 190.0f / 15.5f},
                 {0.5f, -0.1f, -0.1f * 120.0f / 15.5f},
                 {1.0f, 0.2f, 1.0f},
                 {1.0f, -0.2f, -1.0f}};
    // The steering value is angle x turning radius / wheelbase, with the 15.5 coming from the
    // set-up above. At half speed the radius is 120, so -0.1 gives about -0.77. At top speed 0.2
    // would give about 2.45, so the last two cases are held at 1 and -1.
    for (const Case& c : cases)
    {
        car.fUnitSpeed = c.fUnitSpeed;
        EXPECT_FLOAT_EQ(c.fSteer, physics_CalcSteerFromTireAngle(&car, c.fAngle));
    }
}

// The truck animation's wheel data over animation data the archive builder writes.
class WheelLoader : public ArchiveTest
{
  protected:
    // Builds an archive from the description and opens it. The assertion ends only this helper, so
    // after a failed open the calling test still runs on.
    void Write(const std::string& description, const r2gen::WriteOptions& options = {})
    {
        r2gen::Archive a;
        r2gen::SideFiles files;
        r2gen::BuildEntries(r2gen::ParseDescription(description, "test.r2d", "."), a, files);
        ASSERT_EQ(0, Open(a, options));
    }
};

// Travel is written here as positive distances up and down, while the loader returns the lower
// limit as negative. The byte offsets patched in the malformed-data test count on exactly these
// four wheels.
const char* kTruck = "truckanim XTATESTERP0\n"
                     "    wheel 0 -5.2 -3 8.5 radius=2.5 width=2.2 up=1.25 down=1.5\n"
                     "    wheel 1  5.2 -3 8.5 radius=2.5 width=2.2 up=1.25 down=1.5\n"
                     "    wheel 2  5.3 -3.1 -7 radius=2.75 width=2.4 up=1 down=1.75\n"
                     "    wheel 3 -5.3 -3.1 -7 radius=2.75 width=2.4 up=1 down=1.75\n";

TEST_F(WheelLoader, ReadsTheFourWheelsAndTheirTravelAtFullSuspension)
{
    Write(kTruck);
    TruckWheelInfo_t w;
    // Taken after the archive is open and before the load, so the comparison below covers the load
    // alone.
    char* end = ObjectEnd();
    ASSERT_EQ(1, truckwheels_Load("XTATESTERP0", &w));
    EXPECT_EQ(end, ObjectEnd()) << "the object is dropped again";
    ExpectVec(-5.2f, -3.0f, 8.5f, w.aWheelPos[0]);
    ExpectVec(5.3f, -3.1f, -7.0f, w.aWheelPos[2]);
    EXPECT_EQ(2.5f, w.afRadius[0]);
    EXPECT_EQ(2.75f, w.afRadius[1]);
    EXPECT_FLOAT_EQ(2.2f, w.afWidth[0]);
    EXPECT_FLOAT_EQ(2.4f, w.afWidth[1]);
    EXPECT_NEAR(-1.5f, w.afTravelLower[0], 1e-6f); // suspension +1: the wheel hangs
    EXPECT_NEAR(-1.75f, w.afTravelLower[1], 1e-6f);
    EXPECT_NEAR(1.25f, w.afTravelUpper[0], 1e-6f); // suspension -1: it is pushed up
    EXPECT_NEAR(1.0f, w.afTravelUpper[1], 1e-6f);
    EXPECT_EQ(1, physics_CheckWheelInfo(&w));
}

TEST_F(WheelLoader, MissingOrMalformedDataGivesNoWheels)
{
    TruckWheelInfo_t w;
    Write(kTruck);
    EXPECT_EQ(0, truckwheels_Load("XTAOTHERSP0", &w));
    // The start of an existing name is not enough: the whole name must match.
    EXPECT_EQ(0, truckwheels_Load("XTATESTER", &w));
    EXPECT_EQ(0, truckwheels_Load(nullptr, &w));

    // Byte patches into the object's image (its data starts after the 4-byte kind word): the entry count,
    // an entry's size, the track count and a track's key count.
    struct Case
    {
        const char* pszWhat;
        uint64_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"more entries than the data holds", 4, {5, 0, 0, 0}},
        {"an entry size below its head", 4 + 4 + 2, {2, 0}},
        {"an entry running past the data", 4 + 4 + 2, {0xFF, 0xFF}},
        {"a wheel entry too short", 4 + 4 + 2, {8, 0}},
        {"more tracks than the data holds", 4 + 4 + 4 * 32, {9, 0, 0, 0}},
        {"more keys than the data holds", 4 + 4 + 4 * 32 + 4, {0xFF, 0xFF, 0xFF, 0x3F}},
        {"a wheel without its track", 4 + 4 + 4 * 32 + 4 + 8, {1, 0, 0, 0}},
        {"a missing wheel", 4 + 4 + 3 * 32, {0x2D, 0x01}}, // id 301: a part, not a wheel
    };
    for (const Case& c : cases)
    {
        // Closes the archive of the round before, or the intact one opened at the top, before
        // Write opens the next.
        r2file_Close();
        r2gen::WriteOptions options;
        options.pokes.push_back({"XTATESTERP0", c.offset, c.bytes});
        Write(kTruck, options);
        EXPECT_EQ(0, truckwheels_Load("XTATESTERP0", &w)) << c.pszWhat;
    }
}
} // namespace
