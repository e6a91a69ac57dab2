// Tests of the demo camera's settings, springs and limits.
//
// Demo camera: settings set at once and moved over frames (angles the shorter way), the camera body on its
// springs, the holds and the body restart, the listener, a wall push that cannot give a NaN, and the eye
// kept above the road under it.
#include "gamecore/frontend/democam.h"

#include "testsupport/lowtest.h"
#include "gamecore/tests/track_fixture.h"
#include "tools/worldgen.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/sound/sound.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace
{
// These tests drive the camera through democam_SetState, which takes a mask of settings, a record
// with their new values and a number of frames: 0 sets them at once, more starts a move that
// democam_Interpolate advances one frame per call. democam_Work then turns the settings into a
// destination, pulls the camera body toward it and places the camera and the listener. All of this
// lives in globals, so SetUp resets the module and a test that wants a certain state sets it
// itself. Anchors are held by address and must outlive their use.
class Democam : public LowTest
{
  protected:
    void SetUp() override
    {
        democam_ModuleInit();
        // The body moves by a time step, so the step is fixed at a thirtieth of a second to make
        // its motion repeatable.
        Gameloop_fTargetFrameTime = 1.0f / 30.0f;
        // A listener to steer: the sound manager on, with a microphone of the test's own.
        saved.enabled = sound_bEnabled;
        saved.initialized = Sound_bModuleInitialized;
        saved.mic = Sound_pCurrentMicrophone;
        sound_bEnabled = Sound_bModuleInitialized = 1;
        Sound_pCurrentMicrophone = &listener;
    }
    // The microphone pointer leads into this fixture, which is destroyed after the test, so the
    // old one must be put back along with the sound flags.
    void TearDown() override
    {
        sound_bEnabled = saved.enabled;
        Sound_bModuleInitialized = saved.initialized;
        Sound_pCurrentMicrophone = saved.mic;
    }
    struct
    {
        int enabled, initialized;
        SoundMicrophone_t* mic;
    } saved;
    SoundMicrophone_t listener = {};
    static int Angle(int setting)
    {
        // A running turn keeps its signed step in the upper 16 bits of the same integer, so the
        // mask leaves the angle alone.
        return Democam_aSetting[setting].Cur.i & 0xFFFF;
    }
};
} // namespace

TEST_F(Democam, ResetsEverySettingToItsTableValue)
{
    EXPECT_EQ(0, democam_demoMode);
    EXPECT_EQ(0x2000, Angle(DEMOCAM_PITCH));
    EXPECT_EQ(30.0f, Democam_aSetting[DEMOCAM_DISTANCE].Cur.f);
    EXPECT_EQ(0.5f, Democam_aSetting[DEMOCAM_FOLLOW].Cur.f);
    // Settings 9 to 17 in threes: the linear pull, the quadratic pull and the damping of each
    // spring.
    const float springs[] = {140.0f, 0.2f, 15.0f, 90.0f, 0.0f, 15.0f, 140.0f, 0.0f, 15.0f};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(springs[i], Democam_aSetting[9 + i].Cur.f) << 9 + i;
    // With no eye anchor set, the eye is placed from the look-at point, which therefore has an
    // anchor from the start.
    ASSERT_NE(nullptr, Democam_aSetting[DEMOCAM_LOOKAT].Cur.p);
    EXPECT_EQ(nullptr, Democam_aSetting[DEMOCAM_EYE].Cur.p);
    for (const DemocamSetting_t& s : Democam_aSetting)
        EXPECT_EQ(0xFF, s.nCurve);
}

TEST_F(Democam, TurnsAnAngleTheShorterWayAndEndsOnItsValue)
{
    struct Row_s
    {
        int from, to, step;
    } rows[] = {
        {0xF000, 0x1000, 0x2000}, {0x1000, 0xF000, -0x2000}, {0x0000, 0x7000, 0x7000}, {0x100, 0x100, 0}};
    for (const Row_s& r : rows)
    {
        DemocamState_t rec = {};
        rec.nHeading = r.from;
        democam_SetState(1u << DEMOCAM_HEADING, &rec, 0);
        rec.nHeading = r.to;
        EXPECT_EQ(0u, democam_SetState(1u << DEMOCAM_HEADING, &rec, 4));
        // The upper half is the whole signed way to go, not the step of one frame.
        EXPECT_EQ(r.step, (int16_t)((uint32_t)Democam_aSetting[DEMOCAM_HEADING].Cur.i >> 16));
        democam_Interpolate();
        // A quarter of the way after one of four frames: 0xF000 + 0x800 = 0xF800. The mask wraps
        // results that cross zero.
        EXPECT_EQ((r.from + r.step / 4) & 0xFFFF, Angle(DEMOCAM_HEADING));
        for (int f = 2; f <= 4; f++)
            democam_Interpolate();
        EXPECT_EQ(r.to, Angle(DEMOCAM_HEADING));
        // Bit 0 of nState marks a move in progress and must clear on arrival.
        EXPECT_FALSE(Democam_aSetting[DEMOCAM_HEADING].nState & 1);
    }
}

TEST_F(Democam, AVectorMoveEndsOnItsAnchorAndReportsWhatWasRunning)
{
    // Static because the setting keeps this address: the test expects the very same pointer back
    // at the end.
    static const Vec3_t target = {{10.0f, 0.0f, -20.0f}};
    DemocamState_t rec = {};
    rec.pLookAt = &target;
    rec.fDistance = 50.0f;
    EXPECT_EQ(0u, democam_SetState((1u << DEMOCAM_LOOKAT) | (1u << DEMOCAM_DISTANCE), &rec, 3));
    // While a vector moves it has no anchor. The point on the way is in CurVec, and the pointer
    // returns with the last frame.
    EXPECT_EQ(nullptr, Democam_aSetting[DEMOCAM_LOOKAT].Cur.p);
    democam_Interpolate();
    EXPECT_FLOAT_EQ(10.0f / 3.0f, Democam_aSetting[DEMOCAM_LOOKAT].CurVec.p[0]);
    // One of three frames from 30 to 50: 30 + 6.67 = 36.67.
    EXPECT_FLOAT_EQ(30.0f + 20.0f / 3.0f, Democam_aSetting[DEMOCAM_DISTANCE].Cur.f);
    // The distance is started again from where it is, now over two frames, and the result names it
    // as interrupted. The look-at has two of its three frames left, so both moves end on the
    // second call below.
    EXPECT_EQ(1u << DEMOCAM_DISTANCE, democam_SetState(1u << DEMOCAM_DISTANCE, &rec, 2)) << "still running";
    democam_Interpolate();
    democam_Interpolate();
    EXPECT_EQ(&target, Democam_aSetting[DEMOCAM_LOOKAT].Cur.p);
    EXPECT_TRUE(Democam_aSetting[DEMOCAM_LOOKAT].nState & 2);
    EXPECT_EQ(50.0f, Democam_aSetting[DEMOCAM_DISTANCE].Cur.f);
}

TEST_F(Democam, EasesByItsCurve)
{
    struct Row_s
    {
        int curve;
        float half; // the fraction halfway
    } rows[] = {{0, 0.5f}, {1, 0.70710678f}, {2, 0.29289322f}, {3, 0.5f}};
    for (const Row_s& r : rows)
    {
        DemocamState_t rec = {};
        rec.nCurve = (uint32_t)r.curve;
        // The curve is a setting too, and has to be in place before the move that should use it.
        democam_SetState(1u << DEMOCAM_CURVE, &rec, 0);
        rec.fDistance = 30.0f + 100.0f;
        democam_SetState(1u << DEMOCAM_DISTANCE, &rec, 2);
        democam_Interpolate();
        EXPECT_NEAR(30.0f + 100.0f * r.half, Democam_aSetting[DEMOCAM_DISTANCE].Cur.f, 0.05f) << r.curve;
        democam_Interpolate();
        // Back to 30 at once, so the next row starts from the same distance.
        rec.fDistance = 30.0f;
        democam_SetState(1u << DEMOCAM_DISTANCE, &rec, 0);
    }
}

TEST_F(Democam, TheHorizontalSpringPullsWith1420AtTenFeet)
{
    // The struct takes the damping before the quadratic term, unlike the settings table. At ten
    // feet the pull is 140 x 10 + 0.2 x 10 x 10 = 1420.
    DemocamXZSpring = {140.0f, 15.0f, 0.2f};
    DemocamYSpringFall = {140.0f, 15.0f, 0.0f};
    DemocamPhys_t body = {};
    const Vec3_t d = {{10.0f, 10.0f, -10.0f}};
    democam_CalcForces(&body, &d);
    EXPECT_FLOAT_EQ(1420.0f, body.Force.p[0]);
    EXPECT_FLOAT_EQ(1420.0f, body.Force.p[1]); // the falling spring with the horizontal quadratic term
    // The quadratic part takes the sign of the distance; a plain square would give -1400 + 20 =
    // -1380.
    EXPECT_FLOAT_EQ(-1420.0f, body.Force.p[2]);
    body.Vel.p[0] = 2.0f;
    democam_CalcForces(&body, &d);
    // Damping takes 15 x 2 = 30 from the pull. The force is worked out afresh on each call, not
    // added to the last one.
    EXPECT_FLOAT_EQ(1420.0f - 30.0f, body.Force.p[0]);
}

TEST_F(Democam, TheBodyLagsBehindItsDestinationUnlessRestartedEveryFrame)
{
    static const Vec3_t anchor[2] = {{{0.0f, 0.0f, 0.0f}}, {{50.0f, 0.0f, 0.0f}}};
    DemocamState_t rec = {};
    rec.pEye = &anchor[0];
    democam_SetState(1u << DEMOCAM_EYE, &rec, 0);
    democam_Work();
    // The first frame puts the body right on its destination, so the lag below starts from a known
    // place.
    EXPECT_FLOAT_EQ(0.0f, Democam_CameraPos.p[0]);
    rec.pEye = &anchor[1];
    democam_SetState(1u << DEMOCAM_EYE, &rec, 0);
    democam_Work();
    EXPECT_GT(Democam_CameraPos.p[0], 0.0f);
    EXPECT_LT(Democam_CameraPos.p[0], 50.0f);
    EXPECT_GT(listener.fFacingX, 0.99f) << "the listener faces the way the body moves";

    rec.nFlags = DEMOCAM_RESTART_BODY;
    democam_SetState(1u << DEMOCAM_FLAGS, &rec, 0);
    democam_Work();
    // A restart puts the body on its destination with no speed left, so nothing of the earlier lag
    // remains.
    EXPECT_FLOAT_EQ(50.0f, Democam_CameraPos.p[0]);
    EXPECT_EQ(0.0f, listener.fFacingX) << "no horizontal speed faces (0, 1)";
    EXPECT_EQ(1.0f, listener.fFacingZ);
    EXPECT_EQ(&Democam_CameraPos, Democam_Camera.pPosAnchor);
    EXPECT_EQ(&Democam_CameraTarget, Democam_Camera.pTargetAnchor);
}

// The body is restarted on each frame here, so the eye is read exactly at its destination and the
// hold shows without any lag.
TEST_F(Democam, HoldsTheEyeOnAnAxisAndSnapsTheFollowFactorOnce)
{
    static const Vec3_t anchor[2] = {{{0.0f, 5.0f, 0.0f}}, {{40.0f, 30.0f, 20.0f}}};
    DemocamState_t rec = {};
    rec.pEye = &anchor[0];
    rec.nFlags = DEMOCAM_RESTART_BODY;
    democam_SetState((1u << DEMOCAM_EYE) | (1u << DEMOCAM_FLAGS), &rec, 0);
    democam_Work();
    EXPECT_EQ(1.0f, Democam_Camera.fPosXZFactor) << "a set-at-once with flags snaps";
    democam_Work();
    // One frame later the follow setting's own 0.5 is back; the snap lasts a single frame.
    EXPECT_EQ(0.5f, Democam_Camera.fPosXZFactor);
    rec.pEye = &anchor[1];
    rec.nFlags = DEMOCAM_RESTART_BODY | DEMOCAM_HOLD_EYE_Y;
    democam_SetState((1u << DEMOCAM_EYE) | (1u << DEMOCAM_FLAGS), &rec, 0);
    democam_Work();
    EXPECT_FLOAT_EQ(40.0f, Democam_CameraPos.p[0]);
    // The height stays at the 5 of the previous frame, although the new anchor is at 30; x and z
    // still move.
    EXPECT_FLOAT_EQ(5.0f, Democam_CameraPos.p[1]);
    EXPECT_FLOAT_EQ(20.0f, Democam_CameraPos.p[2]);
}

TEST_F(Democam, AWallPushWithoutADepthLeavesTheDestination)
{
    // The share of the depth pushed out is (depth x 0.25) squared, limited to 1. At depth 20 it
    // would be 25, so the full 20 feet are used and x ends at 80.
    Camera_fPercentPenetration = 0.25f;
    struct Row_s
    {
        float depth;
        Vec3_t push;
        int moved;
        float x; // the destination's x after
    } rows[] = {
        {0.0f, {{0.0f, 0.0f, 0.0f}}, 0, 100.0f},
        {-1e-9f, {{1e-9f, 0.0f, 0.0f}}, 0, 100.0f},
        {-2.0f,
         {{2.0f, 0.0f, 0.0f}},
         1,
         100.0f + 0.5f}, // normal (1, 0, 0): pushed out along it by (2 x 0.25)^2 x 2
        {-20.0f, {{-20.0f, 0.0f, 0.0f}}, 1, 100.0f - 20.0f}, // deep: the whole depth along (-1, 0, 0)
    };
    for (const Row_s& r : rows)
    {
        CollImpact_t impact = {};
        impact.fDist = r.depth;
        impact.Push = r.push;
        Vec3_t dest = {{100.0f, 0.0f, 0.0f}};
        EXPECT_EQ(r.moved, democam_ConfineDestination(&impact, &dest)) << r.depth;
        EXPECT_FLOAT_EQ(r.x, dest.p[0]) << r.depth;
        EXPECT_TRUE(std::isfinite(dest.p[1]) && std::isfinite(dest.p[2]));
    }
    // No impact at all is accepted and moves nothing.
    EXPECT_EQ(0, democam_ConfineDestination(nullptr, nullptr));
}

// ---- Over a track ----

namespace
{
// Track 0 as a flat generated loop with its floor at height 0.
class DemocamGround : public LowTest, public TrackRig
{
  protected:
    void SetUp() override
    {
        r2gen::Archive a;
        std::string name = Tracks_aInfo[0].pszTrackObName;
        // The world is stored under the track's object name in capitals. The cast matters because
        // toupper is undefined for negative char values.
        for (char& ch : name)
            ch = (char)toupper((unsigned char)ch);
        worldgen::Write(a, name, world);
        Start(a);
        // The archive must be open before the terrain can attach. Success is 1.
        ASSERT_EQ(1, terrain_Attach(0));
        Gameloop_fTargetFrameTime = 1.0f / 30.0f;
    }
    void TearDown() override
    {
        Stop();
    }
    // A point over the centre line halfway along a sector.
    Vec3_t OnFloor(int sector, float height) const
    {
        // The generator's pair is x and z; the height goes between them.
        const auto xz = worldgen::CentrePoint(world, (float)sector + 0.5f);
        return Vec3_t{{xz[0], height, xz[1]}};
    }
    worldgen::World world;
};
} // namespace

TEST_F(DemocamGround, AnEyeUnderOrOnTheRoadIsLiftedAndAClearOneLeft)
{
    const float lifted = DEMOCAM_GROUND_CLEARANCE;
    // 20 feet further down than the search for a road reaches, so this eye must be left alone.
    const float beyond = -DEMOCAM_GROUND_REACH - 20.0f;
    struct Row_s
    {
        // The floor is at height 0, so a lifted eye ends at exactly the clearance. A lateral of
        // 1.5 is off the road: there the look-at point supplies the level to compare with, and
        // without one the eye stays where it is, even at -12.
        const char* what;
        float lateral, height; // the eye across the track (track widths) and up
        bool lookAt;           // a look-at point on the road beside it
        int moved;
        float after;
    } rows[] = {
        {"sunk into the road", 0.0f, -10.0f, false, 1, lifted},
        {"just under it", 0.2f, -0.5f, false, 1, lifted},
        {"too near it", -0.2f, 1.0f, false, 1, lifted},
        {"a little too near", 0.0f, lifted - 0.5f, false, 1, lifted},
        {"clear", 0.0f, lifted + 6.0f, false, 0, lifted + 6.0f},
        {"beyond the reach", 0.0f, beyond, false, 0, beyond},
        {"the look-at does not overrule the road under the eye", 0.0f, lifted + 6.0f, true, 0, lifted + 6.0f},
        {"beside the road, under its level", 1.5f, -12.0f, true, 1, lifted},
        {"beside the road, above its level", 1.5f, lifted + 1.0f, true, 0, lifted + 1.0f},
        {"beside the road with nothing to go by", 1.5f, -12.0f, false, 0, -12.0f},
    };
    // Two places on the loop, so the result does not hang on one sector's position or direction.
    for (int sector : {1, 5})
        for (const Row_s& r : rows)
        {
            SCOPED_TRACE(r.what);
            const auto xz = worldgen::CentrePoint(world, (float)sector + 0.5f, r.lateral);
            Vec3_t eye = {{xz[0], r.height, xz[1]}};
            const Vec3_t before = eye, lookAt = OnFloor(sector, 2.0f);
            EXPECT_EQ(r.moved, democam_KeepAboveGround(&eye, r.lookAt ? &lookAt : nullptr)) << sector;
            EXPECT_NEAR(r.after, eye.p[1], 1e-3f) << sector;
            // The lift is straight up: x and z must come back bit for bit.
            EXPECT_EQ(before.p[0], eye.p[0]);
            EXPECT_EQ(before.p[2], eye.p[2]);
        }
    // Away from the road (the loop's middle) nothing is under the eye.
    const Vec3_t a = OnFloor(0, 0.0f), b = OnFloor(world.sectors / 2, 0.0f);
    Vec3_t middle = {{(a.p[0] + b.p[0]) * 0.5f, -10.0f, (a.p[2] + b.p[2]) * 0.5f}};
    EXPECT_EQ(0, democam_KeepAboveGround(&middle, nullptr));
    EXPECT_EQ(-10.0f, middle.p[1]);
}

TEST_F(DemocamGround, AShotFromBelowTheRoadKeepsTheCameraAboveItEveryFrame)
{
    // Looking at a point on the road from under it: pitched past the horizontal, 10 feet away (the eye
    // 7 feet aside, still over the road).
    static Vec3_t target;
    target = OnFloor(2, 2.0f);
    DemocamState_t rec = {};
    rec.nFlags = 1; // set at once (the flags setting itself is left alone)
    rec.pLookAt = &target;
    // 0x6000 is 135 degrees. The shot puts the eye 7.07 feet aside and 7.07 below a target at
    // height 2, about 5 feet under the road.
    rec.nPitch = 0x6000;
    rec.fDistance = 10.0f;
    democam_SetState((1u << DEMOCAM_LOOKAT) | (1u << DEMOCAM_PITCH) | (1u << DEMOCAM_DISTANCE), &rec, 0);
    float lowest = 1e9f;
    // Two seconds of frames. The lowest height of them all is tested, so a dip on the way fails
    // even if the camera ends up well placed.
    for (int frame = 0; frame < 60; frame++)
    {
        democam_Work();
        lowest = fminf(lowest, Democam_CameraPos.p[1]);
        ASSERT_TRUE(std::isfinite(Democam_CameraPos.p[1])) << frame;
    }
    EXPECT_GE(lowest, DEMOCAM_GROUND_CLEARANCE - 1e-3f);
    EXPECT_NEAR(DEMOCAM_GROUND_CLEARANCE, Democam_CameraPos.p[1], 0.05f) << "it rests on its clearance";
    // Sideways it still goes where the shot puts it.
    const float D = Democam_aSetting[DEMOCAM_DISTANCE].Cur.f;
    const float across = hypotf(Democam_CameraPos.p[0] - target.p[0], Democam_CameraPos.p[2] - target.p[2]);
    // The ground changes the height alone: the sideways distance is still 10 x sin(135 degrees) =
    // 7.07, less a little for the springs.
    EXPECT_NEAR(D * xmath_sin(0x6000), across, 0.5f);
}
