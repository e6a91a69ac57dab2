// Tests of the drive step end to end on generated worlds.
//
// The drive step end to end on generated worlds, a flat plane and a walled loop with its path, with the truck
// driven as a racer drives it: the invariants of the physics (determinism bit for bit within a process and
// across two, the substep rule, the start release, free fall, the loads at rest, the bounds of every value
// after every frame, the top speed of each gear, the landing response) run over both worlds, and a scripted
// truck laps the loop without leaving it.
#include "gamecore/physics/surface.h"
#include "testsupport/lowtest.h"
#include "gamecore/tests/physics_fixture.h"
#include "testsupport/call_order.h"
#include "testsupport/runprogram.h"
#include "testsupport/truckrig.h"
#include "testsupport/worldframe.h"
#include "vornt/base/gameheap.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/base/obsys.h"
#include "testsupport/calltrace.h"
#include "vornt/base/vecmath.h"

#include <cinttypes>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kTruck = 4;
constexpr float kDropHeight = 10.0f; // the truck is set down from this high above the start
constexpr int kRestFrames = 60;      // frames for a set-down truck to settle
constexpr const char* kHashesEnv =
    "TRELVANE_DRIVE_HASHES"; // set in the second process of the determinism test

// A world to drive on and the start record the truck starts at.
struct DriveWorld
{
    const char* pszName;
    worldgen::World (*make)();
    int nStart;
};

// A flat plane: a straight strip wide enough that no wall is ever reached.
worldgen::World DrivePlane()
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 12;
    w.length = 400;
    w.width = 300;
    return w;
}

const DriveWorld kWorlds[] = {{"plane", DrivePlane, 1}, {"loop", truckrig_DriveLoop, 1}};

// The truck on a world, as its racer would set it up and run it.
class TruckDrive : public LowTestWithParam<DriveWorld>
{
  protected:
    void SetUp() override
    {
        scene = std::make_unique<worldframe::Scene>(GetParam().make());
        truckrig_PrepareWorld(scene->block);
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        Calltrace_pHook = nullptr;
        truckrig_Stop(&rig);
        paths_Reset();
        scene.reset();
    }
    // The truck set down anew at the world's start, settled and not released.
    bool Start()
    {
        truckrig_Stop(&rig);
        glcount_Set(10);
        const WorldStart_t& s = scene->block->aStart[GetParam().nStart];
        Vec3_t pos = {{s.Pos.p[0], kDropHeight, s.Pos.p[2]}};
        return truckrig_Start(&rig, kTruck, &pos, (int)s.nYaw, &Truckrig_kWheels) == 1;
    }
    // One frame of the truck; every value checked afterwards.
    void Frame()
    {
        glcount_Advance(1, 0);
        truckrig_Frame(&rig);
        ExpectBounds();
    }
    // The scripted driver's frame: full throttle toward the guide point.
    void Drive(int frames, int maxGear = 3)
    {
        for (int i = 0; i < frames; i++)
        {
            truckrig_SteerToGuide(&rig, 100.0f, maxGear);
            Frame();
        }
    }
    // The values the rest of the game reads stay in their ranges, and no float of the car is NaN or
    // infinite.
    void ExpectBounds()
    {
        const PhysicsCar_t& c = rig.Car;
        physicstest::ExpectFinite(c, "a frame");
        EXPECT_LE(std::fabs(c.Body.LinearVelocity_WS.p[1]), 953.3333f);
        struct Unit
        {
            const char* pszName;
            float fValue, fLow, fHigh;
        } units[] = {
            {"fUnitSpeed", c.fUnitSpeed, 0, 1},       {"fRpmClamped", c.fRpmClamped, 0, 1},
            {"fEnginePitch", c.fEnginePitch, 0, 1},   {"fWeightShift", c.fWeightShift, 0, 1},
            {"fBrakeRamp", c.fBrakeRamp, 0, 1},       {"fSideFrictionRamp", c.fSideFrictionRamp, 0, 1},
            {"fSlideRatio", c.fSlideRatio, 0, 1},     {"fDriveUnit", c.fDriveUnit, -1, 1},
            {"fEngineVolume", c.fEngineVolume, 0, 1},
        };
        for (const Unit& u : units)
        {
            EXPECT_GE(u.fValue, u.fLow) << u.pszName;
            EXPECT_LE(u.fValue, u.fHigh) << u.pszName;
        }
        for (const PhysicsTire_t& t : c.aTire)
        {
            for (float v : {t.fSlide, t.fLandingImpact, t.fSideSlip})
            {
                EXPECT_GE(v, 0.0f);
                EXPECT_LE(v, 1.0f);
            }
            EXPECT_LE(std::fabs(t.fLongSlip), 1.0f);
            EXPECT_GE(t.fShock, t.fShockMin);
            EXPECT_LE(t.fShock, t.fShockMax);
        }
    }
    float Height() const
    {
        return rig.Ob.Orient.Pos.p[1];
    }
    const Vec3_t& Velocity() const
    {
        return rig.Car.Body.LinearVelocity_WS;
    }

    // The car's bytes with every pointer made an offset from what it points into, so that two runs, in one
    // process or two, give the same bytes for the same state.
    std::vector<unsigned char> Bytes() const
    {
        const PhysicsCar_t& c = rig.Car;
        std::vector<unsigned char> b((const unsigned char*)&c, (const unsigned char*)&c + sizeof c);
        std::vector<size_t> at = {
            offsetof(PhysicsCar_t, pWorldOb),
            offsetof(PhysicsCar_t, pTruckData),
            offsetof(PhysicsCar_t, pGround),
            offsetof(PhysicsCar_t, pPathSector),
            offsetof(PhysicsCar_t, pPrevSector),
            offsetof(PhysicsCar_t, pNextSector),
            offsetof(PhysicsCar_t, pControls),
            offsetof(PhysicsCar_t, pWorldColl),
            offsetof(PhysicsCar_t, Body) + offsetof(Motion_t, pOrient),
            offsetof(PhysicsCar_t, TireSpheres) + offsetof(CollSphereList_t, pCollSphereArray),
            offsetof(PhysicsCar_t, SecondarySpheres) + offsetof(CollSphereList_t, pCollSphereArray),
            offsetof(PhysicsCar_t, pScrapeSurface),
            offsetof(PhysicsCar_t, pScrapeSound)};
        for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
            for (size_t f : {offsetof(PhysicsTire_t, pSteer), offsetof(PhysicsTire_t, pSurface),
                             offsetof(PhysicsTire_t, pSkidChain), offsetof(PhysicsTire_t, pPuddle)})
                at.push_back(offsetof(PhysicsCar_t, aTire) + i * sizeof(PhysicsTire_t) + f);
        // Where pointers may point: the rig's record, the world block, the tuning records, the surfaces.
        struct Range
        {
            const void* p;
            size_t n;
        } ranges[] = {{&rig, sizeof rig},
                      {scene->block, scene->layout.size},
                      {Physdata_aTruck, sizeof Physdata_aTruck},
                      {surface_GetSurface(0), SURFACE_NUM_TYPES * sizeof(Surface_t)}};
        for (size_t a : at)
        {
            uint32_t word; // a record's pointer field
            memcpy(&word, &b[a], sizeof word);
            const uintptr_t p = word;
            uint32_t v = 0;
            for (uint32_t r = 0; p && r < std::size(ranges); r++)
            {
                uintptr_t base = (uintptr_t)ranges[r].p;
                if (p >= base && p < base + ranges[r].n)
                    v = (r + 1) << 24 | (uint32_t)(p - base);
            }
            EXPECT_TRUE(!p || v) << "a pointer at " << a << " into nothing known";
            memcpy(&b[a], &v, sizeof v);
        }
        return b;
    }
    // FNV-1a of the car's bytes.
    uint32_t Hash() const
    {
        uint32_t h = 2166136261u;
        for (unsigned char x : Bytes())
            h = (h ^ x) * 16777619u;
        return h;
    }
    // A run of the determinism scenario from the set-down: a hash per frame.
    std::vector<uint32_t> Run()
    {
        EXPECT_TRUE(Start());
        std::vector<uint32_t> hashes;
        for (int f = 0; f < 150; f++)
        {
            if (f == 10)
                truckrig_Release(&rig);
            truckrig_SteerToGuide(&rig, 100.0f, 3);
            if (f >= 60 && f < 80)
                rig.Controls.fWheel = (f & 4) ? 1.0f : -1.0f; // a hard weave
            if (f >= 100 && f < 110)
                rig.Controls.fBrake = 1.0f;
            Frame();
            hashes.push_back(Hash());
        }
        return hashes;
    }

    std::unique_ptr<worldframe::Scene> scene;
    TruckRig_t rig = {};
};

// Determinism -----------------------------------------------------------------------------------------------

TEST_P(TruckDrive, TheSameInputsGiveTheSameCarBitForBitInOneProcessAndInTwo)
{
    std::vector<uint32_t> first = Run();
    if (getenv(kHashesEnv))
    {
        for (uint32_t h : first)
            printf("hash %08" PRIx32 "\n", h);
        return;
    }
    EXPECT_EQ(first, Run());
    ASSERT_GT(std::fabs(rig.Car.fSpeed), 50.0f) << "the truck drove";

    // The same scenario in a second process of this program.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    name += ".";
    name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string out;
    ASSERT_EQ(0,
              RunProgram(std::string(kHashesEnv) + "=1 '" + self + "' --gtest_filter='" + name + "'", &out))
        << out;
    std::vector<uint32_t> second;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("hash ", 0) == 0)
            second.push_back((uint32_t)std::stoul(line.substr(5), nullptr, 16));
    EXPECT_EQ(first, second);
}

// The substep rule
// --------------------------------------------------------------------------------------------

TEST_P(TruckDrive, AFrameRunsTruncFramesTimesThirtySubstepsAtMostFourAndNoneBelowOne)
{
    struct Case
    {
        float fDeltaFrames;
        int nSubsteps;
    } cases[] = {{0.0f, 0}, {0.9f, 0}, {1.0f, 1}, {2.5f, 2}, {4.0f, 4}, {7.0f, 4}};
    for (const Case& c : cases)
    {
        // The reference: one-substep frames on the same frame count.
        ASSERT_TRUE(Start());
        truckrig_Release(&rig);
        rig.Controls = RacerControls_t{0.3f, 1.0f, 0.0f, 0, 0, 1, 1};
        std::vector<unsigned char> before = Bytes();
        glcount_Advance(1, 0);
        Gameloop_fDeltaFrames = 1.0f;
        for (int i = 0; i < c.nSubsteps; i++)
            physics_Drive(&rig.Car);
        std::vector<unsigned char> reference = Bytes();

        ASSERT_TRUE(Start());
        truckrig_Release(&rig);
        rig.Controls = RacerControls_t{0.3f, 1.0f, 0.0f, 0, 0, 1, 1};
        glcount_Advance(1, 0);
        Gameloop_fDeltaFrames = c.fDeltaFrames;
        physics_Drive(&rig.Car);
        EXPECT_TRUE(Bytes() == reference) << c.fDeltaFrames;
        if (c.nSubsteps == 0)
        {
            EXPECT_TRUE(Bytes() == before) << "untouched at " << c.fDeltaFrames;
        }
        else
        {
            EXPECT_FALSE(Bytes() == before) << c.fDeltaFrames;
        }
    }
}

// The start release ---------------------------------------------------------------------------------------

TEST_P(TruckDrive, BeforeTheStartTheEngineRevsAndTheSuspensionWorksButTheTruckStaysPut)
{
    Vec3_t at = rig.Ob.Orient.Pos;
    float rpm = rig.Car.fRpm, shock[PHYSICS_NUM_TIRES];
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        shock[i] = rig.Car.aTire[i].fShock;
    bool revved = false, sprung = false;
    for (int f = 0; f < 40; f++)
    {
        truckrig_SteerToGuide(&rig, 100.0f, 1);
        rig.Controls.fWheel = 1.0f;
        Frame();
        EXPECT_EQ(0.0f, Velocity().p[0]) << f;
        EXPECT_EQ(0.0f, Velocity().p[2]) << f;
        EXPECT_EQ(at.p[0], rig.Ob.Orient.Pos.p[0]) << f;
        EXPECT_EQ(at.p[2], rig.Ob.Orient.Pos.p[2]) << f;
        revved = revved || std::fabs(rig.Car.fRpm - rpm) > 0.3f;
        for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
            sprung = sprung || rig.Car.aTire[i].fShock != shock[i];
    }
    EXPECT_TRUE(revved) << "the engine revs";
    EXPECT_TRUE(sprung) << "the suspension moves";

    truckrig_Release(&rig);
    Drive(20, 1);
    EXPECT_GT(rig.Car.fFwdSpeed, 30.0f) << "released, it drives off";
}

// Free fall -------------------------------------------------------------------------------------------------

// The truck lifted far above the ground with its wheels: no tire touches.
void LiftFar(TruckRig_t* rig, float dy)
{
    rig->Ob.Orient.Pos.p[1] += dy;
    rig->Car.Body.PrevPos_WS.p[1] += dy;
    for (PhysicsTire_t& t : rig->Car.aTire)
        t.Pos_WS.p[1] += dy, t.OldPos_WS.p[1] += dy;
    worldob_UpdateTrackingWorldSphere(&rig->Ob, 1);
}

TEST_P(TruckDrive, InTheAirTheTruckFallsAtGravityOrAtTheCrashGravityInARoll)
{
    const TruckPhysData_t* d = rig.Car.pTruckData;
    struct Case
    {
        uint32_t nFlags;
        float fGravity;
    } cases[] = {{0, d->GRAVITY_FPS}, {PHYSICS_FLAG_ROLL, 1.4f * d->GRAVITY_FPS}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Start());
        LiftFar(&rig, 2000.0f);
        rig.Car.nFlags |= c.nFlags;
        // Past the air drag's ramps (15 + 15 steps), with the truck not moving sideways.
        for (int f = 0; f < 31; f++)
            Frame();
        EXPECT_EQ(0, rig.Car.nContact | rig.Car.nContact2);
        EXPECT_EQ(31, rig.Car.nAirSteps);
        // The tires' loads and the hanging wheels weigh what the body weighs.
        float loads = 0.0f;
        for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
            loads += rig.Car.afLoad[i] + rig.Car.aTire[i].fMass * d->GRAVITY_FPS;
        EXPECT_NEAR(d->GRAVITY_FPS * rig.Car.Body.fMass, loads, 1e-5f * loads);
        for (int f = 0; f < 5; f++)
        {
            float vy = Velocity().p[1];
            Frame();
            EXPECT_NEAR(-c.fGravity * MOTION_TICK, Velocity().p[1] - vy, 1e-3f) << c.nFlags;
        }
    }
}

// Loads at rest
// -----------------------------------------------------------------------------------------------

TEST_P(TruckDrive, AtRestTheTireLoadsCarryTheWholeWeightAndTheTruckStandsStill)
{
    const TruckPhysData_t* d = rig.Car.pTruckData;
    for (int f = 0; f < kRestFrames; f++)
        Frame();
    float y = Height();
    for (int f = 0; f < 30; f++)
        Frame();
    EXPECT_NEAR(y, Height(), 0.01f) << "it stands";
    EXPECT_LT(std::fabs(Velocity().p[1]), 0.5f);
    EXPECT_EQ(0xF, rig.Car.nContact);
    float loads = 0.0f;
    for (int i = 0; i < PHYSICS_NUM_TIRES; i++)
        loads += rig.Car.afLoad[i] + rig.Car.aTire[i].fMass * d->GRAVITY_FPS;
    EXPECT_NEAR(d->GRAVITY_FPS * rig.Car.Body.fMass, loads, 1e-5f * loads);
    for (const PhysicsTire_t& t : rig.Car.aTire)
        EXPECT_GT(t.fShock, t.fShockMin) << "the springs hold the truck off their stops";
}

// Bounds ---------------------------------------------------------------------------------------------------

TEST_P(TruckDrive, EveryValueStaysInItsRangeWhileTheTruckIsThrownAbout)
{
    truckrig_Release(&rig);
    for (int f = 0; f < 180; f++)
    {
        truckrig_SteerToGuide(&rig, 100.0f, 3);
        // Weaving, braking hard, a stunt and nitro in turn; Frame checks every value.
        if (f >= 40 && f < 80)
            rig.Controls.fWheel = (f / 6) % 2 ? 1.0f : -1.0f;
        if (f >= 80 && f < 95)
            rig.Controls.fBrake = 1.0f, rig.Controls.fThrottle = 0.0f;
        if (f == 100)
            rig.Car.nStunt = 1;
        rig.Car.bNitro = f >= 120 && f < 150;
        Frame();
    }
}

// Top speed per gear ----------------------------------------------------------------------------------------

TEST_P(TruckDrive, EachGearHeldAtFullThrottleSettlesNearItsTopSpeedAndHigherGearsGoFaster)
{
    const TruckPhysData_t* d = rig.Car.pTruckData;
    const float share[4] = {0.0f, d->TOP_SPEED_1ST, d->TOP_SPEED_2ND, d->TOP_SPEED_3RD};
    float previous = 0.0f;
    for (int g = 1; g <= 3; g++)
    {
        ASSERT_TRUE(Start());
        truckrig_Release(&rig);
        for (int f = 0; f < 150; f++)
        {
            truckrig_SteerToGuide(&rig, 100.0f, g);
            rig.Controls.nGear = (int16_t)g;
            Frame();
        }
        float speed = rig.Car.fSpeed, top = share[g] * rig.Car.fTopSpeed;
        for (int f = 0; f < 10; f++)
        {
            truckrig_SteerToGuide(&rig, 100.0f, g);
            rig.Controls.nGear = (int16_t)g;
            Frame();
        }
        EXPECT_NEAR(speed, rig.Car.fSpeed, 0.01f * top) << "gear " << g << " has settled";
        EXPECT_GE(speed, 0.9f * top) << "gear " << g;
        EXPECT_LE(speed, 1.15f * top) << "gear " << g;
        EXPECT_GT(speed, previous) << "gear " << g;
        previous = speed;
    }
}

// Landing ---------------------------------------------------------------------------------------------------

TEST_P(TruckDrive, ALongJumpsLandingGainsSpeedWhenSquareAndLosesItWhenTilted)
{
    const TruckPhysData_t* d = rig.Car.pTruckData;
    const float c = d->SMOOTH_LANDING_COS, gain = d->SMOOTH_LANDING_GAIN * 1.4666667f,
                loss = d->SMOOTH_LANDING_LOSS * 1.4666667f;
    // Per case: the steps in the air before the touch-down, the tilt of the truck's up axis then (degrees),
    // and the forward speed the landing adds.
    struct Case
    {
        int nAirSteps;
        float fTilt, fForward;
    } cases[] = {
        {15, 0.0f, 0.0f},                                                   // a short hop: nothing
        {16, 0.0f, gain},                                                   // square: the whole gain
        {40, 10.0f, (std::cos(10.0f * 0.017453292f) - c) / (1 - c) * gain}, // nearly square: part of it
        {16, 40.0f, (std::cos(40.0f * 0.017453292f) - c) / c * loss},       // tilted: a loss
        {16, 120.0f, -loss},                                                // on its side: the whole loss
    };
    for (const Case& k : cases)
    {
        // The same touch-down with and without the landing's response.
        auto touchDown = [&](int airSteps)
        {
            Start();
            truckrig_Release(&rig);
            for (int i = 0; i < kRestFrames; i++)
                Frame();
            vec3_Set(&rig.Car.Body.LinearVelocity_WS, 0.0f, -40.0f, 0.0f);
            rig.Car.nAirSteps = (int16_t)airSteps;
            float a = k.fTilt * 0.017453292f;
            vec3_Set(&rig.Car.AirUp, std::sin(a) * rig.Ob.Orient.Rot.m[0][0], std::cos(a),
                     std::sin(a) * rig.Ob.Orient.Rot.m[0][2]);
            Frame();
            Vec3_t v;
            Mtx3_t frame;
            physics_CalcGroundMatrix(&frame, &rig.Ob.Orient.Rot, &rig.Car.GroundNormal);
            return *mtx3_MultiTranspose3x3TimesVec3(&v, &frame, &Velocity());
        };
        Vec3_t none = touchDown(15), landed = touchDown(k.nAirSteps);
        EXPECT_EQ(0, rig.Car.nAirSteps);
        EXPECT_NEAR(k.fForward, landed.p[2] - none.p[2], 0.02f) << k.nAirSteps << " " << k.fTilt;
        // Into the ground the landing takes up to five times the forward change; a loss pushes the truck
        // down.
        float G = k.fForward, y = none.p[1];
        float expect = G < 0.0f    ? y + 5.0f * G
                       : y <= 0.0f ? std::fmin(0.0f, y + 5.0f * G)
                                   : std::fmax(0.0f, y - 5.0f * G);
        EXPECT_NEAR(expect, landed.p[1], 0.02f) << k.nAirSteps << " " << k.fTilt;
    }
}

// The mud the landing throws on the truck, as the truck animation receives it: the direction's z per call.
std::vector<float> LandingDirtDirZ;
void RecordLandingDirt(WorldOb_t*, float, const Vec3_t*, const Vec3_t* direction, float, float)
{
    LandingDirtDirZ.push_back(direction->p[2]);
}

TEST_P(TruckDrive, TiresLandingFromTheAirTakeAnImpactAndThrowDirtAfterFiveSteps)
{
    for (int i = 0; i < kRestFrames; i++)
        Frame();
    // Enough dirt that each landing tire's mud goes to the truck at once.
    surface_GetSurface(0)->fDirtSprayScale = 10.0f;
    Physics_Hooks.pfnDirtApply = RecordLandingDirt;
    // Per case: the tires' steps in the air before this one (the tire stage counts this one too), the truck's
    // pitch as it comes down (16-bit angle units) and the landing-dirt calls: the end that comes down first
    // throws mud, the front tires' mud thrown back (direction z < 0), the rear tires' forward.
    struct Case
    {
        uint16_t nTireAirSteps;
        int nPitch;
        size_t nDirtCalls;
    } cases[] = {{0, 0x300, 0}, {4, 0x300, 0}, {5, 0x300, 2}, {5, -0x300, 2}};
    for (const Case& c : cases)
    {
        LandingDirtDirZ.clear();
        vec3_Set(&rig.Car.Body.LinearVelocity_WS, 0.0f, -40.0f, 0.0f);
        for (PhysicsTire_t& t : rig.Car.aTire)
            t.nAirSteps = c.nTireAirSteps;
        Mtx3_t pitch, rot = rig.Ob.Orient.Rot;
        mtx3_Multi3x3Times3x3(&rig.Ob.Orient.Rot, mtx3_SO_BuildRotX(&pitch, c.nPitch), &rot);
        int noseUp = rig.Ob.Orient.Rot.m[2][1] > 0.0f;
        // The tire stage counts a touching tire's air steps out before the landing looks at them: the tires
        // are let go for this step.
        rig.Car.nContact = rig.Car.nContact2 = 0;
        Frame();
        EXPECT_EQ(c.nDirtCalls, LandingDirtDirZ.size()) << c.nTireAirSteps << " " << c.nPitch;
        for (float z : LandingDirtDirZ)
            EXPECT_EQ(noseUp, z > 0.0f) << "the tires of the end that came down first throw the mud";
        for (const PhysicsTire_t& t : rig.Car.aTire)
        {
            EXPECT_GT(t.fLandingImpact, 0.0f) << "it came down";
            EXPECT_LT(t.fLandingImpact, 0.2f);
        }
        for (int i = 0; i < 30; i++)
            Frame();
    }
    Physics_Hooks.pfnDirtApply = nullptr;
}

// Allocation
// -------------------------------------------------------------------------------------------------

TEST_P(TruckDrive, TheDriveStepTakesNoMemoryFromTheArenaOrTheObjectLoader)
{
    truckrig_Release(&rig);
    Drive(5);
    void* object = gameheap_StartFrame(GAMEHEAP_OBJECT);
    void* system = gameheap_StartFrame(GAMEHEAP_SYSTEM);
    unsigned free = gameheap_GetSize();
    void* loader = obsys_GetFreeMemPointer();
    Drive(60);
    EXPECT_EQ(object, gameheap_StartFrame(GAMEHEAP_OBJECT));
    EXPECT_EQ(system, gameheap_StartFrame(GAMEHEAP_SYSTEM));
    EXPECT_EQ(free, gameheap_GetSize());
    EXPECT_EQ(loader, obsys_GetFreeMemPointer());
}

// Crash and spin motions (on the loop: their landing points and aims lie along the path)
// ------------------------

using TruckCrash = TruckDrive;

// The truck released and driven up to speed along the path.
void UpToSpeed(TruckRig_t* rig, int frames)
{
    truckrig_Release(rig);
    for (int f = 0; f < frames; f++)
    {
        truckrig_SteerToGuide(rig, 100.0f, 2);
        glcount_Advance(1, 0);
        truckrig_Frame(rig);
    }
}

TEST_P(TruckCrash, AnotherMotionUnderWayBlocksEveryCrashAndSpin)
{
    UpToSpeed(&rig, 30);
    struct Motion
    {
        const char* pszName;
        void (*start)(PhysicsCar_t*);
    } motions[] = {
        {"roll", [](PhysicsCar_t* c) { physics_RollCar(c, 3.0f, 1.0f); }},
        {"flip", [](PhysicsCar_t* c) { physics_FlipCar(c, 2.0f, 1.0f); }},
        {"tumble", [](PhysicsCar_t* c) { EXPECT_EQ(0, physics_HeavyHitTumbleCar(c, 2.0f, 200.0f)); }},
        {"turn-over", [](PhysicsCar_t* c) { physics_CarTurnover(c, 1.0f, 0.0f); }},
        {"spin", [](PhysicsCar_t* c) { physics_SpinCar(c, 2.0f, 1.5f); }},
    };
    for (uint32_t flag : {PHYSICS_FLAG_ROLL, PHYSICS_FLAG_SPIN_OUT, PHYSICS_FLAG_CRASH,
                          PHYSICS_FLAG_WRONG_WAY_SPIN, PHYSICS_FLAG_NO_CRASH})
        for (const Motion& m : motions)
        {
            rig.Car.nFlags |= flag;
            std::vector<unsigned char> before = Bytes();
            m.start(&rig.Car);
            EXPECT_TRUE(Bytes() == before) << m.pszName << " under " << std::hex << flag;
            rig.Car.nFlags &= ~flag;
        }
}

TEST_P(TruckCrash, ARollFliesWholeTurnsToItsLandingPointAndEndsThere)
{
    UpToSpeed(&rig, 40);
    const float speed = rig.Car.fSpeed, vy = Velocity().p[1];
    ASSERT_GT(speed, 150.0f);
    physics_RollCar(&rig.Car, 3.0f, 0.0f);
    ASSERT_TRUE(rig.Car.nFlags & PHYSICS_FLAG_CRASH);
    EXPECT_TRUE(rig.Car.Body.nFlags & MOTION_NO_ROTATION);
    // Launched up at the horizontal speed (three quarters of it while rising) within 88 .. 293.3 ft/s.
    float up = std::fmin(293.33334f, std::fmax(88.0f, vy > 0.0f ? 0.75f * speed : speed + 0.65f * vy));
    EXPECT_NEAR(up, Velocity().p[1], 1e-3f * up);
    float T = physics_CalcFallTime(&rig.Car, Velocity().p[1], Height(), rig.Car.CrashTarget.p[1]);
    // Three whole flips over the flight plus the correction that brings the pitch back to level.
    float turns = rig.Car.fCrashRateA * T * 30.0f / 6.2831855f;
    EXPECT_NEAR((float)(int)(T * 3.0f), std::round(turns), 1e-3f);
    int frames = 0;
    while ((rig.Car.nFlags & PHYSICS_FLAG_CRASH) && frames < 200)
    {
        Frame();
        frames++;
    }
    EXPECT_FALSE(rig.Car.nFlags & PHYSICS_FLAG_CRASH) << "the motion ends on the landing";
    EXPECT_FALSE(rig.Car.Body.nFlags & MOTION_NO_ROTATION);
    // The wheels hang below the body and reach the ground a little before the body's flight is over.
    EXPECT_NEAR(T * 30.0f, (float)frames, 3.0f) << "it lands when its flight is over";
    float dx = rig.Ob.Orient.Pos.p[0] - rig.Car.CrashTarget.p[0],
          dz = rig.Ob.Orient.Pos.p[2] - rig.Car.CrashTarget.p[2];
    EXPECT_LT(std::hypot(dx, dz), 0.1f * speed * T) << "at the landing point";
}

TEST_P(TruckCrash, ATumbleLaunchesAtLeastAsFastAsItsLimitsAllow)
{
    struct Case
    {
        float fSpeed, fLaunch, fUp, fAlong;
    } cases[] = {
        {0.0f, 10.0f, 183.33333f, 146.66667f}, // slow: both lower limits
        {400.0f, 1000.0f, 293.33334f, 300.0f}, // fast: the upper limit up, 0.75 of the speed along
        {0.0f, 250.0f, 250.0f, 146.66667f},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Start());
        truckrig_Release(&rig);
        Frame();
        rig.Car.fSpeed = c.fSpeed;
        EXPECT_EQ(1, physics_HeavyHitTumbleCar(&rig.Car, 1.0f, c.fLaunch));
        EXPECT_TRUE(rig.Car.nFlags & PHYSICS_FLAG_HEAVY_TUMBLE);
        EXPECT_NEAR(c.fUp, Velocity().p[1], 1e-3f) << c.fLaunch;
        EXPECT_NEAR(c.fAlong, std::hypot(Velocity().p[0], Velocity().p[2]), 1e-2f) << c.fSpeed;
    }
}

TEST_P(TruckCrash, ASpinOutTurnsTheTruckItsTurnsAndEnds)
{
    UpToSpeed(&rig, 30);
    physics_SpinCar(&rig.Car, 2.0f, 1.5f);
    ASSERT_TRUE(rig.Car.nFlags & PHYSICS_FLAG_SPIN_OUT);
    EXPECT_EQ(2, rig.Car.nSpinTurns);
    EXPECT_EQ(44, rig.Car.nCrashSteps); // trunc(1.5 x 29.999998)
    EXPECT_NEAR(2.0f * 6.2831855f / 1.5f, std::fabs(rig.Car.fSpinRate), 1e-4f);
    float turned = 0.0f;
    int frames = 0;
    while ((rig.Car.nFlags & PHYSICS_FLAG_SPIN_OUT) && frames < 300)
    {
        Vec2_t before = rig.Car.Facing;
        Frame();
        frames++;
        const Vec2_t& f = rig.Car.Facing;
        turned += std::atan2(before.p[0] * f.p[1] - before.p[1] * f.p[0],
                             before.p[0] * f.p[0] + before.p[1] * f.p[1]);
    }
    EXPECT_FALSE(rig.Car.nFlags & PHYSICS_FLAG_SPIN_OUT) << "the spin ends";
    EXPECT_GE(frames, 45);
    EXPECT_NEAR(2.0f, std::fabs(turned) / 6.2831855f, 0.25f) << "two turns";
    EXPECT_EQ(0.0f, rig.Car.fWrongWay);
}

TEST_P(TruckCrash, FacingTheWrongWayForSixFramesSpinsTheTruckRoundUnlessThePathAllowsIt)
{
    // The truck turned 120 degrees off the track, not driven.
    for (bool allowed : {false, true})
    {
        ASSERT_TRUE(Start());
        truckrig_Release(&rig);
        PathSector_t* sector = (PathSector_t*)rig.Car.pPathSector;
        ASSERT_NE(nullptr, sector);
        uint32_t flags = sector->nFlags;
        if (allowed)
            sector->nFlags |= 0x80000;
        Vec2_t along = rig.Car.PathHeading;
        float c = std::cos(2.0943951f), s = std::sin(2.0943951f);
        vec2_Set(&rig.Car.Facing, c * along.p[0] - s * along.p[1], s * along.p[0] + c * along.p[1]);
        int spunAt = -1;
        for (int f = 0; f < 8 && spunAt < 0; f++)
        {
            EXPECT_EQ(0, physics_TrackDrivingDirection(&rig.Car));
            if (rig.Car.nFlags & PHYSICS_FLAG_WRONG_WAY_SPIN)
                spunAt = f;
        }
        sector->nFlags = flags;
        if (allowed)
        {
            EXPECT_EQ(-1, spunAt) << "never corrected here";
            continue;
        }
        EXPECT_EQ(5, spunAt) << "the sixth frame starts the spin";
        EXPECT_EQ(6.0f, std::fabs(rig.Car.fSpinRate));
        // It turns round and the spin stops once it faces within 30 degrees of the track.
        int frames = 0;
        while ((rig.Car.nFlags & PHYSICS_FLAG_WRONG_WAY_SPIN) && frames < 120)
        {
            rig.Controls = RacerControls_t{};
            Frame();
            frames++;
        }
        EXPECT_FALSE(rig.Car.nFlags & PHYSICS_FLAG_WRONG_WAY_SPIN);
        const Vec2_t& h = rig.Car.PathHeading;
        EXPECT_GT(h.p[0] * rig.Car.Facing.p[0] + h.p[1] * rig.Car.Facing.p[1], 0.8660254f - 0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Worlds, TruckDrive, ::testing::ValuesIn(kWorlds),
                         [](const ::testing::TestParamInfo<DriveWorld>& i)
                         { return std::string(i.param.pszName); });

// The lap
// ----------------------------------------------------------------------------------------------------

using TruckLap = TruckDrive;

TEST_P(TruckLap, AScriptedTruckAtFullThrottleLapsTheLoopWithoutLeavingIt)
{
    // The loop's centre line is a circle about the origin; its walls stand half the width either side.
    const worldgen::World w = truckrig_DriveLoop();
    const float inner = w.radius - 0.5f * w.width, outer = w.radius + 0.5f * w.width;
    truckrig_Release(&rig);
    float turned = 0.0f, last = std::atan2(rig.Ob.Orient.Pos.p[2], rig.Ob.Orient.Pos.p[0]);
    int frames = 0;
    while (turned < 2.0f * 3.14159265f && frames < 600)
    {
        Drive(1);
        frames++;
        ASSERT_NE(nullptr, rig.Car.pPathSector) << frames;
        float a = std::atan2(rig.Ob.Orient.Pos.p[2], rig.Ob.Orient.Pos.p[0]);
        float step = std::remainder(a - last, 2.0f * 3.14159265f);
        ASSERT_GE(step, 0.0f) << "the truck goes round the loop's way, at frame " << frames;
        turned += step;
        last = a;
        // Every wheel stays between the walls, the truck upright on the ground.
        for (const PhysicsTire_t& t : rig.Car.aTire)
        {
            float r = std::hypot(t.Pos_WS.p[0], t.Pos_WS.p[2]);
            EXPECT_GT(r, inner) << frames;
            EXPECT_LT(r, outer) << frames;
        }
        EXPECT_GT(rig.Ob.Orient.Rot.m[1][1], 0.9f) << frames;
        EXPECT_LT(Height(), 6.0f) << frames;
        EXPECT_NE(0, rig.Car.nContact) << frames;
    }
    EXPECT_GE(turned, 2.0f * 3.14159265f) << "a whole lap in " << frames << " frames";
    EXPECT_GT(rig.Car.fSpeed, 300.0f);
}

// Turn-overs in bends
// ----------------------------------------------------------------------------------------------------

using TruckTurnOver = TruckDrive;

// Loops from a sharp bend to a gentle one, each sector turning about the same few degrees.
worldgen::World TurnOverLoop(float radius, int sectors)
{
    worldgen::World w = truckrig_DriveLoop();
    w.radius = radius;
    w.sectors = sectors;
    return w;
}

// A turn-over flies to the middle of the road ahead however much the road bends under its flight: a fast one
// three quarters of its distance along the path, a slow one all of it, aimed there, and it comes down there.
// (Three quarters of the straight chord would lie inside the road's middle in the sharper bends.)
TEST_P(TruckTurnOver, LandsOnTheRoadsMiddleAtItsShareOfTheDistanceAlongThePath)
{
    const float radius = GetParam().make().radius, width = GetParam().make().width;
    const float pi = 3.14159265f;
    for (float speed : {180.0f, 250.0f, 330.0f, 400.0f})
    {
        SCOPED_TRACE(testing::Message() << speed << " ft/s");
        ASSERT_TRUE(Start());
        for (int i = 0; i < 30; i++)
            Frame();
        truckrig_Release(&rig);
        const Vec2_t f = rig.Car.Facing;
        vec3_Set(&rig.Car.Body.LinearVelocity_WS, f.p[0] * speed, 0.0f, f.p[1] * speed);
        Frame();
        const float from = std::atan2(rig.Ob.Orient.Pos.p[2], rig.Ob.Orient.Pos.p[0]);
        const float v = rig.Car.fSpeed;
        physics_CarTurnover(&rig.Car, 1.0f, 0.0f);
        ASSERT_TRUE(rig.Car.nFlags & PHYSICS_FLAG_CRASH);
        // Aimed to land there: the horizontal velocity carries the truck onto its landing point over the
        // flight.
        const float T = physics_CalcFallTime(&rig.Car, Velocity().p[1], Height(), rig.Car.CrashTarget.p[1]);
        const float toLand = std::hypot(rig.Car.CrashTarget.p[0] - rig.Ob.Orient.Pos.p[0],
                                        rig.Car.CrashTarget.p[2] - rig.Ob.Orient.Pos.p[2]);
        EXPECT_NEAR(toLand, std::hypot(Velocity().p[0], Velocity().p[2]) * std::fmax(T, 0.5f),
                    1e-3f * toLand);
        // The distance it is given: its speed over its flight (at least half a second) on level ground, three
        // quarters of that when it goes fast.
        const float up = std::fmin(220.0f, std::fmax(117.333336f, 0.75f * v));
        const float ahead = v * std::fmax(physics_CalcFallTime(&rig.Car, up, 0.0f, 0.0f), 0.5f) *
                            (0.75f * v > 146.66667f ? 0.75f : 1.0f);
        int frames = 0;
        while ((rig.Car.nFlags & PHYSICS_FLAG_CRASH) && frames < 600)
        {
            Frame();
            frames++;
        }
        ASSERT_FALSE(rig.Car.nFlags & PHYSICS_FLAG_CRASH) << "it lands";
        const Vec3_t& at = rig.Ob.Orient.Pos;
        const PathSector_t* sector = (const PathSector_t*)rig.Car.pPathSector;
        ASSERT_NE(nullptr, sector);
        const float lane = paths_CalcUnitPercentageAcrossFlowPoints(sector, at.p[0], at.p[2]);
        EXPECT_NEAR(0.5f, lane, 0.1f) << "on the middle of the road, " << (lane - 0.5f) * width << " ft off";
        EXPECT_NEAR(radius, std::hypot(at.p[0], at.p[2]), 0.25f * width) << "between the walls";
        // The way round the loop, in the loop's direction.
        float turned = std::atan2(at.p[2], at.p[0]) - from;
        while (turned < 0.0f)
            turned += 2.0f * pi;
        EXPECT_NEAR(ahead, turned * radius, 0.05f * ahead) << "along the path";
    }
}

const DriveWorld kBendWorlds[] = {
    {"sharp", [] { return TurnOverLoop(800, 24); }, 1},
    {"wide", [] { return TurnOverLoop(1600, 48); }, 1},
    {"gentle", [] { return TurnOverLoop(3200, 96); }, 1},
};
INSTANTIATE_TEST_SUITE_P(Bends, TruckTurnOver, ::testing::ValuesIn(kBendWorlds),
                         [](const ::testing::TestParamInfo<DriveWorld>& i)
                         { return std::string(i.param.pszName); });

const DriveWorld kLapWorlds[] = {{"loop", truckrig_DriveLoop, 1}};
INSTANTIATE_TEST_SUITE_P(Worlds, TruckCrash, ::testing::ValuesIn(kLapWorlds),
                         [](const ::testing::TestParamInfo<DriveWorld>& i)
                         { return std::string(i.param.pszName); });
INSTANTIATE_TEST_SUITE_P(Worlds, TruckLap, ::testing::ValuesIn(kLapWorlds),
                         [](const ::testing::TestParamInfo<DriveWorld>& i)
                         { return std::string(i.param.pszName); });
} // namespace
