// Tests of the camera flying over a generated track and kept out of its walls.
//
// The camera over a generated track drawn through the engine on the software board: a flight round the loop
// whose eye is sent behind the outer wall, through a fade out and in, with pictures kept; and the
// confinement's push against a straight wall, row by row.
#include "gamecore/frontend/camera.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/race/race.h"
#include "gamecore/track/nusky.h"
#include "gamecore/physics/surface.h"
#include "platform/glide/glidesim.h"
#include "testsupport/worldframe.h"
#include "vornt/engine3d/actsys.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/gutil.h"
#include "vornt/engine3d/light.h"
#include "vornt/engine3d/mesh3d.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr float kFlyPi = 3.14159265f;
constexpr std::array<int, 3> kFlyFade = {150, 0, 200}; // the fade colour: purple, found nowhere in the world

// One main-loop frame of the camera: engine frame starts, the camera's process, activation, its world
// drawing, the translucent triangles, the fade step and the swap.
void FlyFrame()
{
    glcount_Advance(1, 0);
    mesh3d_BeginXLucent();
    light_ResetVertexHeap();
    light_GenerateMotifs();
    actsys_PerFrameStart();
    camera_Work();
    actsys_Work();
    camera_DrawWorld();
    mesh3d_EndXLucent();
    camera_DoFade();
    grBufferSwap(0);
}

Vec3_t FlyVec(const std::array<float, 3>& p)
{
    return Vec3_t{{p[0], p[1], p[2]}};
}

bool FlyNear(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance = 9)
{
    for (int k = 0; k < 3; k++)
        if (std::abs(a[k] - b[k]) > tolerance)
            return false;
    return true;
}

// The track's clear-day sky behind the world at the top of the screen, above the track ahead (y counts up
// from the bottom; the last row is never drawn into): bright, blue above red.
void FlyExpectSky(int frame)
{
    for (int y : {398, 390, 380})
    {
        const std::array<int, 3> p = worldframe::Scene::Pixel(256, y);
        EXPECT_TRUE(p[0] + p[1] + p[2] > 150 && p[2] > p[0] + 40)
            << "sky at row " << y << " of frame " << frame << ": " << p[0] << "," << p[1] << "," << p[2];
    }
}

// Every sampled pixel of the shown picture in the fade colour.
bool FlyAllFaded()
{
    for (int y = 10; y < 400; y += 60)
        for (int x = 10; x < 512; x += 70)
            if (!FlyNear(worldframe::Scene::Pixel(x, y), kFlyFade))
                return false;
    return true;
}

class CameraFly : public LowTest
{
  protected:
    static worldgen::World Track()
    {
        worldgen::World w = worldframe::FirstTrack();
        w.wallHeight = 30;  // the eye sphere never rises over them
        w.fenceSectors = 0; // nothing but the walls stands beside the track,
        w.glassSector = -1; // nor across it
        return w;
    }

    void SetUp() override
    {
        Race_pCurrentRace = &race; // a race without contestants: the sky is drawn
        Racer_pPlayer = nullptr;
        democam_demoMode = 0;
        ASSERT_EQ(1, surface_ModuleInit());
        ASSERT_EQ(1, nusky_ModuleInit());
        nusky_Reset();
        nusky_SetSky(0); // the builder's clear day
        ASSERT_EQ(1, camera_ModuleInit());
        rec.nFlags = CAMERA_FLAG_CONFINE;
        rec.UpVec = Vec3_t{{0.0f, 1.0f, 0.0f}};
        rec.fPosXZFactor = rec.fPosYFactor = 0.25f;
        rec.fTargetXZFactor = rec.fTargetYFactor = 0.5f;
        camera_SetCamera(&rec);
    }
    void TearDown() override
    {
        Race_pCurrentRace = nullptr;
        camera_Reset();
    }

    void Keep(int frame)
    {
        char name[64];
        snprintf(name, sizeof name, "/camera_frame_%03d.png", frame);
        ASSERT_EQ(0, glidesim_WritePng((scene.Root().path() + name).c_str()));
    }

    // Signed distance of the eye from the outer wall of the sector it is beside, positive on the track's
    // side.
    float FromOuterWall(const Vec3_t& eye) const
    {
        const worldgen::World& w = scene.world;
        float a = std::atan2(eye.p[2], eye.p[0]);
        if (a < 0)
            a += 2 * kFlyPi;
        float k = std::floor(a / (2 * kFlyPi / (float)w.sectors));
        auto p0 = worldgen::CentrePoint(w, k, 0.5f), p1 = worldgen::CentrePoint(w, k + 1, 0.5f);
        float dx = p1[0] - p0[0], dz = p1[1] - p0[1], len = std::hypot(dx, dz);
        // The inward normal of the chord: toward the loop's centre.
        float nx = dz / len, nz = -dx / len;
        if (nx * p0[0] + nz * p0[1] > 0)
            nx = -nx, nz = -nz;
        return (eye.p[0] - p0[0]) * nx + (eye.p[2] - p0[1]) * nz;
    }

    RaceDescription_t race = {};
    Camera_t rec = {};
    worldframe::Scene scene{Track(), worldframe::AddBuiltSky};
};

TEST_F(CameraFly, FliesTheTrackBehindTheWallAndThroughAFadeOutAndIn)
{
    const worldgen::World& w = scene.world;
    camera_SetFadeColor(nullptr, kFlyFade[0], kFlyFade[1], kFlyFade[2]);
    const int fadeOut = 40, fadeIn = 70, frames = 100, steps = 15;
    float closest = 1e9f;
    {
        const Vec3_t eye = FlyVec(worldgen::WorldPoint(w, 0.3f - 0.35f, 0, 14)),
                     at = FlyVec(worldgen::WorldPoint(w, 0.55f, 0, 4));
        camera_Force(&eye, &at);
    }
    int pushed = 0;
    for (int f = 0; f < frames; f++)
    {
        const float s = 0.3f + 0.04f * (float)f; // sectors along the loop
        // From frame 15 to 55 the eye is sent behind the outer wall, 20 ft beyond it.
        const float lateral = f >= 15 && f < 55 ? 0.5f + 20.0f / w.width : 0.0f;
        rec.PosOffset = FlyVec(worldgen::WorldPoint(w, s - 0.35f, lateral, 14));
        rec.TargetOffset = FlyVec(worldgen::WorldPoint(w, s + 0.25f, 0, 4));
        if (f == fadeOut)
            camera_FadeOut(steps);
        if (f == fadeIn)
            camera_FadeIn(steps);
        FlyFrame();

        const Vec3_t eye = Xfm_pStackCam->Eye;
        EXPECT_NE(nullptr, world_FindSectorContainingPoint(nullptr, eye.p[0], eye.p[2])) << "frame " << f;
        float d = FromOuterWall(eye);
        EXPECT_GT(d, 0.0f) << "the eye crossed the wall at frame " << f;
        closest = std::min(closest, d);
        pushed += rec.nConfineCount ? 1 : 0;
        EXPECT_EQ(Camera_pSector, world_FindSectorContainingPoint(nullptr, eye.p[0], eye.p[2])) << f;

        if (f == 10 || f == 50 || f == fadeOut + steps - 2 || f == fadeOut + steps - 1 || f == fadeIn + 7 ||
            f == frames - 1)
            Keep(f);
        if (f == 10 || f == frames - 1)
        {
            // The world: the ground below the horizon, the sky above it, nothing of the fade.
            std::array<int, 3> ground = worldframe::Scene::Pixel(256, 20);
            EXPECT_GT(ground[1], ground[2] + 20) << "olive ground at frame " << f;
            EXPECT_FALSE(FlyNear(ground, kFlyFade)) << f;
            FlyExpectSky(f);
        }
        if (f == fadeOut + steps - 2)
        {
            EXPECT_FALSE(FlyAllFaded()) << "one step before its end the fade still lets the world through";
        }
        if (f == fadeOut + steps - 1)
        {
            EXPECT_TRUE(FlyAllFaded()) << "the fade covers the screen after its " << steps << " steps";
        }
        if (f > fadeOut + steps - 1 && f < fadeIn)
        {
            EXPECT_EQ(255, camera_GetFadeLevel()) << "and stays covered, frame " << f;
        }
        if (f == fadeIn + steps - 1)
        {
            EXPECT_EQ(0, camera_GetFadeLevel());
        }
    }
    // The eye was held at the wall: pushed out, never through, dipping in by no more than half its sphere.
    EXPECT_GT(pushed, 10);
    EXPECT_GE(closest, Camera_fSphereRadius * 0.5f - 0.01f);
    EXPECT_LT(closest, Camera_fSphereRadius + 0.01f);
}

TEST_F(CameraFly, WithoutConfinementTheEyeGoesThroughTheWall)
{
    const worldgen::World& w = scene.world;
    rec.nFlags = 0;
    for (int f = 0; f < 40; f++)
    {
        rec.PosOffset = FlyVec(worldgen::WorldPoint(w, 1.5f, 0.5f + 20.0f / w.width, 14));
        rec.TargetOffset = FlyVec(worldgen::WorldPoint(w, 2.0f, 0, 4));
        FlyFrame();
    }
    EXPECT_LT(FromOuterWall(Xfm_pStackCam->Eye), -10.0f);
    EXPECT_EQ(0u, rec.nConfineCount);
}

TEST_F(CameraFly, TheDemoModeLeavesTheEyeUnconfined)
{
    const worldgen::World& w = scene.world;
    democam_demoMode = 1;
    for (int f = 0; f < 40; f++)
    {
        rec.PosOffset = FlyVec(worldgen::WorldPoint(w, 1.5f, 0.5f + 20.0f / w.width, 14));
        rec.TargetOffset = FlyVec(worldgen::WorldPoint(w, 2.0f, 0, 4));
        FlyFrame();
    }
    democam_demoMode = 0;
    EXPECT_LT(FromOuterWall(Xfm_pStackCam->Eye), -10.0f);
}

TEST_F(CameraFly, TheSkyIsDrawnOnlyDuringARace)
{
    const worldgen::World& w = scene.world;
    rec.PosOffset = FlyVec(worldgen::WorldPoint(w, 0.35f, 0, 14));
    rec.TargetOffset = FlyVec(worldgen::WorldPoint(w, 0.95f, 0, 4));
    const Vec3_t eye = rec.PosOffset, at = rec.TargetOffset;
    camera_Force(&eye, &at);
    // Both buffers green: what the world leaves uncovered shows whether the sky was drawn behind it.
    auto green = []
    {
        gutil_ClearFrameBuffer3(0, 255, 0);
        grBufferSwap(0);
        gutil_ClearFrameBuffer3(0, 255, 0);
    };
    green();
    FlyFrame();
    FlyExpectSky(0);
    Race_pCurrentRace = nullptr;
    green();
    FlyFrame();
    EXPECT_EQ((std::array<int, 3>{0, 255, 0}), worldframe::Scene::Pixel(256, 395))
        << "nothing behind the world";
}

TEST_F(CameraFly, DuringARaceTheRacersSectorsAreMarkedSeenAndTheCamerasOnlyInADemo)
{
    const worldgen::World& w = scene.world;
    auto lookAt = [&](float s)
    {
        rec.PosOffset = FlyVec(worldgen::WorldPoint(w, s, 0, 14));
        rec.TargetOffset = FlyVec(worldgen::WorldPoint(w, s + 0.4f, 0, 4));
        const Vec3_t eye = rec.PosOffset, at = rec.TargetOffset;
        camera_Force(&eye, &at);
    };
    auto crateLive = [&]
    {
        ActsysHeader_t* crate = scene.Crate();
        return crate && (crate->nState & ACTSYS_STATE_MASK) == ACTSYS_STATE_DYNAMIC;
    };
    // Beside the crate but with no race: nothing is marked, the crate stays dormant.
    Race_pCurrentRace = nullptr;
    lookAt((float)w.crateSector + 0.2f);
    for (int f = 0; f < 3; f++)
        FlyFrame();
    EXPECT_FALSE(crateLive());
    // In a race the camera marks nothing: the objects trucks hit are live alike on every linked cabinet,
    // whatever each one's camera looks at.
    Race_pCurrentRace = &race;
    for (int f = 0; f < 3; f++)
        FlyFrame();
    EXPECT_EQ(World_pSectors + w.crateSector, Camera_pSector);
    EXPECT_FALSE(crateLive()) << "the camera's sector in a race";
    // A demo race's camera, which films the trucks from afar, marks its sector and display list.
    democam_demoMode = 1;
    FlyFrame();
    democam_demoMode = 0;
    EXPECT_TRUE(crateLive()) << "the demo camera's sector and its display list";
    for (int f = 0; f < 30; f++)
        FlyFrame();
    EXPECT_FALSE(crateLive()) << "the demo camera gone";

    // Far from the camera, racers in its sector mark it with bits by their kind: the crate's class, 1, is
    // the one a human's sector gets, this cabinet's player's or another cabinet's alike, not a computer
    // racer's.
    WorldOb_t truck;
    worldob_Init(&truck);
    truck.Tws.pCenterSector = World_pSectors + w.crateSector;
    Racer_t racer = {};
    racer.pWorldOb = &truck;
    race.nNumContestants = 1;
    race.aContestants[0].pRacer = &racer;
    lookAt((float)w.crateSector + 4.5f);
    for (int f = 0; f < 30; f++)
        FlyFrame();
    EXPECT_FALSE(crateLive()) << "a computer racer's sector";
    racer.nFlags = RACER_FLAG_HUMAN;
    FlyFrame();
    EXPECT_TRUE(crateLive()) << "another cabinet's player's sector";
    race.nNumContestants = 0;
    for (int f = 0; f < 30; f++)
        FlyFrame();
    EXPECT_FALSE(crateLive()) << "nobody near it any more";
    racer.nFlags = RACER_FLAG_HUMAN | RACER_FLAG_PLAYER;
    race.nNumContestants = 1;
    FlyFrame();
    EXPECT_TRUE(crateLive()) << "the player's sector";
    race.nNumContestants = 0;
    for (int f = 0; f < 30; f++)
        FlyFrame();
    EXPECT_FALSE(crateLive()) << "nobody near it any more";
}

// A straight strip of four sectors along +z, 40 ft wide between walls 60 ft high: the right wall is the
// plane x = 20, facing -x.
worldgen::World FlyStrip()
{
    worldgen::World w;
    w.loop = false;
    w.sectors = 4;
    w.length = 100;
    w.width = 40;
    w.wallHeight = 60;
    return w;
}

TEST(CameraConfinement, PushesTheEyeOutByTheSquareOfItsPenetration)
{
    worldframe::Scene scene(FlyStrip());
    Race_pCurrentRace = nullptr;
    democam_demoMode = 0;
    ASSERT_EQ(1, surface_ModuleInit());
    ASSERT_EQ(1, camera_ModuleInit());
    const float r = Camera_fSphereRadius, k = 0.25f / (0.5f + 0.00001f);
    struct Case
    {
        const char* what;
        float depth;    // of the eye's centre behind the sphere's touching distance, in radii
        float expect;   // the centre's distance from the wall afterwards, in radii
        unsigned count; // the confinement count afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"clear of the wall",        -0.2f, 1.2f,                       0},
        {"a quarter in: soft push",  0.25f, 0.75f + 0.25f * k * k,      1},
        {"half in: still soft",      0.5f,  0.5f + 0.5f * 0.99996f,     1},
        {"0.6 in: pushed out fully", 0.6f,  1.0f,                       1},
        {"centre past the wall",     1.25f, 1.0f,                       1},
        {"far past the wall",        2.5f,  1.0f,                       1},
    };
    // clang-format on
    Camera_t rec = {};
    rec.nFlags = CAMERA_FLAG_CONFINE;
    rec.UpVec = Vec3_t{{0.0f, 1.0f, 0.0f}};
    rec.fPosXZFactor = rec.fPosYFactor = rec.fTargetXZFactor = rec.fTargetYFactor = 1.0f;
    rec.TargetOffset = Vec3_t{{0.0f, 30.0f, 300.0f}};
    camera_SetCamera(&rec);
    for (const Case& c : cases)
    {
        // From the middle of the track straight toward the right wall.
        rec.PosOffset = Vec3_t{{0.0f, 30.0f, 150.0f}};
        camera_Work();
        rec.nConfineCount = 0;
        const float x = 20.0f - r * (1.0f - c.depth);
        rec.PosOffset = Vec3_t{{x, 30.0f, 150.0f}};
        camera_Work();
        const Vec3_t eye = Xfm_pStackCam->Eye;
        EXPECT_NEAR(c.expect, (20.0f - eye.p[0]) / r, 1e-3f) << c.what;
        EXPECT_NEAR(150.0f, eye.p[2], 1e-3f) << c.what;
        EXPECT_NEAR(30.0f, eye.p[1], 1e-3f) << c.what;
        EXPECT_EQ(c.count, rec.nConfineCount) << c.what;
        if (c.count)
        {
            EXPECT_NEAR(c.depth, Camera_fPercentPenetration, 1e-3f) << c.what;
        }
    }
    camera_Reset();
}
} // namespace
