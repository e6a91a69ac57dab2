// The race cameras: the built-in cameras, refused views, the pre-race move's length, the diagnostic queue
// and the eye sitting at its computed place while no wall touches it.
#include "gamecore/race/racecam.h"

#include "gamecore/physics/physics.h"
#include "vornt/engine3d/world.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class Racecam : public ::testing::Test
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
} // namespace
