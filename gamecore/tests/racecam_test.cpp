// Tests of the race cameras.
//
// The race cameras: the built-in cameras, refused views, the pre-race move's length, the diagnostic queue,
// the eye sitting at its computed place while no wall touches it, also after wall contact has ended, and the
// wall's sideways shift of the look-at: level, bounded, and dropped by a new view.
#include "gamecore/race/racecam.h"

#include "testsupport/lowtest.h"
#include "gamecore/physics/physics.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/world.h"
#include "vornt/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
class Racecam : public LowTest
{
  protected:
    void SetUp() override
    {
        memset(&RacecamTestRacer, 0, sizeof RacecamTestRacer);
        memset(&RacecamTestOb, 0, sizeof RacecamTestOb);
        memset(&RacecamTestCar, 0, sizeof RacecamTestCar);
        for (int k = 0; k < 3; k++)
            RacecamTestOb.Orient.Rot.m[k][k] = 1.0f;
        RacecamTestOb.Orient.Pos = Vec3_t{{100.0f, 5.0f, -40.0f}};
        RacecamTestCar.fTopSpeed = 150.0f;
        RacecamTestCar.GroundNormal = Vec3_t{{0.0f, 1.0f, 0.0f}};
        RacecamTestRacer.pWorldOb = &RacecamTestOb;
        RacecamTestRacer.pCar = &RacecamTestCar;
        World_pWorld = nullptr; // no walls
        racecam_ModuleInit();
        racecam_SetTargetRacer(&RacecamTestRacer);
    }
    static Racer_t RacecamTestRacer;
    static WorldOb_t RacecamTestOb;
    static PhysicsCar_t RacecamTestCar;
};
Racer_t Racecam::RacecamTestRacer;
WorldOb_t Racecam::RacecamTestOb;
PhysicsCar_t Racecam::RacecamTestCar;

TEST_F(Racecam, WithoutTrackCamerasTheDefaultsStandAndTheFinishCameraIsIgnored)
{
    racecam_LoadCameras(1, 'Q'); // no archive: nothing loads
    EXPECT_EQ(RACECAM_NUM_TRACK_CAMERAS, Racecam_nNumTrackCameras);
    EXPECT_STREQ("DFAULT0", Racecam_TrackCamera[0].szCameraId);
    EXPECT_STREQ("DFAULT31", Racecam_TrackCamera[31].szCameraId);
    EXPECT_EQ(RACECAM_NO_CAMERA, racecam_GetTrackCameraIdByName("GAMEOVER"));
    EXPECT_EQ(0xFFFF, racecam_GetTrackCameraIdByName("GAMEOVER") & 0xFFFF);
    RacecamSettings_t before = *racecam_GetTargetSettings();
    racecam_SetTrackCamera(racecam_GetTrackCameraIdByName("GAMEOVER"));
    EXPECT_EQ(0, memcmp(&before, racecam_GetTargetSettings(), sizeof before));
    EXPECT_EQ(7, racecam_GetTrackCameraIdByName("DFAULT7"));
}

TEST_F(Racecam, AViewPastTheLoadedTruckCamerasChangesNothing)
{
    Racecam_nNumTruckCameras = 3;
    Racecam_TruckCamera[2].fTetherLength = 77.0f;
    EXPECT_EQ(0, racecam_SetHomeCamera(2));
    EXPECT_EQ(77.0f, racecam_GetTargetSettings()->fTetherLength);
    Racecam_TruckCamera[3].fTetherLength = 99.0f;
    EXPECT_EQ(0xFFFF, racecam_SetHomeCamera(3) & 0xFFFF);
    EXPECT_EQ(2, Racecam_nHomeCamera);
    EXPECT_EQ(77.0f, racecam_GetTargetSettings()->fTetherLength);
}

TEST_F(Racecam, APreRaceMoveReachesItsTargetsInExactlyItsFrames)
{
    racecam_SetState(RACECAM_STATE_PRERACE);
    racecam_SetPreraceCam(6.0f, 27307, 13652, nullptr, 0);
    const Vec3_t zero = {{0.0f, 0.0f, 0.0f}};
    racecam_SetPreraceCam(30.0f, 5461, 13652, &zero, 30);
    for (int frame = 1; frame <= 30; frame++)
    {
        racecam_Work();
        const RacecamSettings_t* s = racecam_GetCurrentSettings();
        bool there = s->fTetherLength == 30.0f && s->fAngle == 5461.0f && s->fHeight == 13652.0f &&
                     s->LocalOffset.p[2] == 0.0f;
        EXPECT_EQ(frame == 30, there) << "frame " << frame;
    }
    EXPECT_EQ(0, racecam_PreraceFramesLeft());
}

TEST_F(Racecam, TheDiagnosticQueueStopsWhenFullAndEmptiesEveryFrame)
{
    const Vec3_t p = {{1.0f, 2.0f, 3.0f}};
    for (int i = 0; i < RACECAM_MAX_POINTS + 5; i++)
        racecam_DrawPoint(&p, 2.0f);
    EXPECT_EQ(RACECAM_MAX_POINTS, racecam_CountPoints());
    racecam_PostWork();
    EXPECT_EQ(0, racecam_CountPoints());
}

TEST_F(Racecam, WithoutWallContactTheEyeSitsAtItsComputedPlace)
{
    racecam_SetHomeCamera(1);
    for (int frame = 0; frame < 40; frame++)
    {
        RacecamTestOb.Orient.Pos.p[2] += 3.0f; // the truck drives on, the camera chases
        RacecamTestCar.Body.LinearVelocity_WS = Vec3_t{{0.0f, 0.0f, 90.0f}};
        racecam_Work();
        EXPECT_EQ(0.0f, racecam_GetSpringUsage());
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(racecam_GetComputedPos()->p[k], Racecam_CamPhysState.Pos.p[k]) << frame;
    }
    // Behind the truck (it drives toward +z) and above it.
    EXPECT_LT(Racecam_CamPhysState.Pos.p[2], RacecamTestOb.Orient.Pos.p[2]);
    EXPECT_GT(Racecam_CamPhysState.Pos.p[1], RacecamTestOb.Orient.Pos.p[1]);
}

// A straight strip 120 ft wide between walls 20 ft high (at x = -60 and 60), with the truck on it.
class RacecamWalls : public WorldFixture
{
  protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        collide_ModuleInit();
        collide_ClearImpactList();
        worldgen::World w;
        w.loop = false;
        w.sectors = 6;
        w.width = 120;
        w.wallHeight = 20;
        Attach(w);
        memset(&wallRacer, 0, sizeof wallRacer);
        memset(&wallOb, 0, sizeof wallOb);
        memset(&wallCar, 0, sizeof wallCar);
        for (int k = 0; k < 3; k++)
            wallOb.Orient.Rot.m[k][k] = 1.0f;
        wallCar.fTopSpeed = 150.0f;
        wallCar.GroundNormal = Vec3_t{{0.0f, 1.0f, 0.0f}};
        wallRacer.pWorldOb = &wallOb;
        wallRacer.pCar = &wallCar;
        racecam_ModuleInit();
        racecam_SetTargetRacer(&wallRacer);
        racecam_SetHomeCamera(1);
    }
    void TearDown() override
    {
        collide_Reset();
        WorldFixture::TearDown();
    }
    // One frame with the truck driven 3 ft on along the strip at x.
    void Drive(float x)
    {
        wallOb.Orient.Pos.p[0] = x;
        wallOb.Orient.Pos.p[1] = 3.0f;
        wallOb.Orient.Pos.p[2] += 3.0f;
        wallCar.Body.LinearVelocity_WS = Vec3_t{{0.0f, 0.0f, 90.0f}};
        racecam_Work();
    }
    static bool AtComputed()
    {
        for (int k = 0; k < 3; k++)
            if (racecam_GetComputedPos()->p[k] != Racecam_CamPhysState.Pos.p[k])
                return false;
        return true;
    }
    Racer_t wallRacer;
    WorldOb_t wallOb;
    PhysicsCar_t wallCar;
};

TEST_F(RacecamWalls, AfterWallContactTheSpringLetsGoAndTheEyeSitsAtItsComputedPlaceAgain)
{
    ASSERT_NE(nullptr, block);
    wallOb.Orient.Pos.p[2] = 50.0f;
    // In the middle of the strip no wall is near: no spring lag from the first frame on.
    for (int frame = 0; frame < 10; frame++)
    {
        Drive(0.0f);
        EXPECT_EQ(0.0f, racecam_GetSpringUsage()) << frame;
        EXPECT_TRUE(AtComputed()) << frame;
    }
    // Along the right wall the eye's sphere meets it: the spring takes over and the eye lags.
    bool lagged = false;
    float most = 0.0f;
    for (int frame = 0; frame < 20; frame++)
    {
        Drive(50.0f);
        most = std::max(most, racecam_GetSpringUsage());
        lagged |= !AtComputed();
    }
    ASSERT_GT(most, 0.0f) << "the wall was touched";
    EXPECT_TRUE(lagged);
    EXPECT_LT(racecam_GetComputedPos()->p[0], 50.0f) << "kept off the wall";
    // Back in the middle the spring lets go a twentieth a frame; from then on the eye sits exactly at its
    // computed place again.
    int freed = -1;
    for (int frame = 0; frame < 40; frame++)
    {
        Drive(0.0f);
        if (freed < 0 && racecam_GetSpringUsage() == 0.0f)
            freed = frame;
        if (freed >= 0)
        {
            EXPECT_EQ(0.0f, racecam_GetSpringUsage()) << frame;
            EXPECT_TRUE(AtComputed()) << frame;
        }
    }
    ASSERT_GE(freed, 0);
    EXPECT_LE(freed, 21) << "the spring is let go within twenty frames";
}
} // namespace

namespace
{
// The look-at point's offset across the truck (its x axis), which the wall's sideways shift moves.
float RacecamLookAcross(const WorldOb_t& ob)
{
    const Vec3_t* at = racecam_GetLookAt();
    float across = 0.0f;
    for (int k = 0; k < 3; k++)
        across += (at->p[k] - ob.Orient.Pos.p[k]) * ob.Orient.Rot.m[0][k];
    return across;
}

// Along a wall the look-at point moves sideways, away from it; the shift fades only after frames without
// contact. A new view starts without it: the chosen view looks ahead of the truck at once.
TEST_F(RacecamWalls, TheWallsSidewaysShiftEndsWhenTheViewChanges)
{
    ASSERT_NE(nullptr, block);
    wallOb.Orient.Pos.p[2] = 50.0f;
    for (int frame = 0; frame < 60; frame++)
        Drive(50.0f);
    ASSERT_GT(racecam_GetSpringUsage(), 0.0f) << "the wall was touched";
    const float shifted = RacecamLookAcross(wallOb);
    ASSERT_GT(std::fabs(shifted), 5.0f) << "the look-at moved sideways";
    // The same view keeps the shift while the wall is still near.
    Drive(0.0f);
    EXPECT_GT(std::fabs(RacecamLookAcross(wallOb)), 0.5f * std::fabs(shifted));
    // Another view drops it.
    ASSERT_EQ(1, racecam_SetHomeCamera(2));
    Drive(0.0f);
    EXPECT_LT(std::fabs(RacecamLookAcross(wallOb)), 0.01f);
}

// A truck on two wheels (rolled 50 degrees) along the wall for seven seconds: the sideways shift stays level,
// across the truck's heading (its tilted side axis would lift the look-at into the sky), and however long the
// eye scrapes the wall the look-at stays within about 20 degrees of the eye's line to the truck, so the truck
// stays in the picture.
TEST_F(RacecamWalls, TheWallsSidewaysShiftStaysLevelAndKeepsTheTruckInThePicture)
{
    ASSERT_NE(nullptr, block);
    const float c = 0.6427876f, sn = 0.7660444f; // 50 degrees about the truck's nose axis
    wallOb.Orient.Rot.m[0][0] = c, wallOb.Orient.Rot.m[0][1] = sn;
    wallOb.Orient.Rot.m[1][0] = -sn, wallOb.Orient.Rot.m[1][1] = c;
    wallOb.Orient.Pos.p[2] = 50.0f;
    float widest = 0.0f, most = 0.0f, highest = 0.0f;
    for (int frame = 0; frame < 210; frame++)
    {
        Drive(50.0f);
        most = std::max(most, racecam_GetSpringUsage());
        const Vec3_t& truck = wallOb.Orient.Pos;
        const Vec3_t& eye = Racecam_CamPhysState.Pos;
        const Vec3_t* at = racecam_GetLookAt();
        const float toTruck = std::atan2(truck.p[0] - eye.p[0], truck.p[2] - eye.p[2]);
        const float toLook = std::atan2(at->p[0] - eye.p[0], at->p[2] - eye.p[2]);
        widest = std::max(widest, std::fabs(toLook - toTruck) * 57.29578f);
        highest = std::max(highest, std::fabs(at->p[1] - truck.p[1]));
    }
    ASSERT_GT(most, 0.0f) << "the wall was touched";
    const float across = racecam_GetLookAt()->p[0] - wallOb.Orient.Pos.p[0];
    EXPECT_GT(std::fabs(across), 5.0f) << "the look-at moved sideways";
    EXPECT_LT(highest, 0.01f) << "ft the look-at rose or fell from the truck's height";
    EXPECT_LT(widest, 22.0f) << "degrees between the look-at and the truck, seen from the eye";
}
} // namespace
