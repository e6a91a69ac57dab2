// Tests of the player's racer meeting the road's walls.
//
// The player's real racer of a development race on a generated track of the demo archive meeting the road's
// walls through the race's own world collision pass: drifting into a wall while steering into it throws the
// touching corner off harder than with the wheel straight or steering away, and a truck driven square at a
// wall, from the middle of the road toward the wall the path's edge reaches, turns away along the wall, one
// way on each side of the road.
#include "gamecore/race/race.h"

#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physics.h"
#include "gamecore/physics/surface.h"
#include "gamecore/tests/integration/undrawn_race_fixture.h"
#include "gamecore/tests/race_launch.h"
#include "gamecore/track/gamecoll.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/motion.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldcoll.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

namespace
{
// One trial: the player's truck put back on its own start, turned by a yaw, pushed toward the wall on one
// side until it first touches a wall, with the wheel held.
struct RwTrialCase
{
    const char* what;
    float yaw;   // radians from the start's heading toward the pushed side
    float side;  // +1 toward the start's right, -1 its left
    float wheel; // held the whole trial
    float drift; // ft/s sideways (along the start's right times side) while pushed
    float ahead; // ft/s along the truck's own heading while pushed
};
const RwTrialCase RwTrials[] = {
    {"drift right, wheel left", 0.0f, 1.0f, -1.0f, 30.0f, 60.0f},
    {"drift right, wheel straight", 0.0f, 1.0f, 0.0f, 30.0f, 60.0f},
    {"drift right, wheel right", 0.0f, 1.0f, 1.0f, 30.0f, 60.0f},
    {"drift left, wheel left", 0.0f, -1.0f, -1.0f, 30.0f, 60.0f},
    {"drift left, wheel straight", 0.0f, -1.0f, 0.0f, 30.0f, 60.0f},
    {"drift left, wheel right", 0.0f, -1.0f, 1.0f, 30.0f, 60.0f},
    {"head on right", 4.0f, 1.0f, 0.0f, 0.0f, 70.0f},
    {"head on left", 4.0f, -1.0f, 0.0f, 0.0f, 70.0f},
};
const int RwNumTrials = (int)(sizeof RwTrials / sizeof RwTrials[0]);
const int RwTrialFrames = 45;     // each trial's length
const float RwHeadOnTurn = 0.25f; // radians a head-on hit has turned the truck by the trial's end, at least

// What the trial's first wall contact of the player's truck did.
struct RwContact
{
    bool seen = false;
    int frame = 0;       // frames into the trial
    Vec3_t normal{};     // the wall's normal, out of the wall
    float into = 0.0f;   // the steered wheels' sideways direction against the normal: > 0 into the wall
    float before = 0.0f; // body velocity along the normal before and after the response
    float after = 0.0f;
    float facing = 0.0f;  // the truck's heading along the normal at the touch: -1 straight at the wall
    float turnout = 0.0f; // the car's turn-out after the response
    Vec3_t at{};          // the truck's position at the touch
    float pointBefore = 0.0f, pointAfter = 0.0f; // the touching point's velocity along the normal
    float yawBefore = 0.0f, yawAfter = 0.0f;     // the truck's spin about the vertical
    float heading = 0.0f; // the truck's heading at the touch, radians (atan2 of its forward x and z)
    float turned = 0.0f;  // how far it has turned from it since, by the trial's end (the sign of the spin)
};
RwContact RwSeen[RwNumTrials];
int RwFrame, RwGreen, RwCurrent = -1, RwTrialStart;
WorldCollObjectToTerrainHandler_t RwTerrain;
Vec3_t RwStartPos;
Mtx3_t RwStartRot, RwHeld;

float _RwDot(const Vec3_t& a, const Vec3_t& b)
{
    return a.p[0] * b.p[0] + a.p[1] * b.p[1] + a.p[2] * b.p[2];
}

int _RwTerrainHandler(WorldColl_t* wc, Vec3_t* point, Vec3_t* push, Vec3_t* normal, int surfaceType)
{
    Racer_t* me = Racer_pPlayer;
    const SysColl_t* sc = wc ? (const SysColl_t*)wc->pGameData : nullptr;
    const Surface_t* surface = surface_GetSurface(surfaceType);
    const bool wall = surface && (surface->nFlags & SURFACE_FLAG_OBJECT_TERRAIN);
    if (!me || !sc || sc->pUser != me || !wall || RwCurrent < 0 || RwSeen[RwCurrent].seen)
        return RwTerrain(wc, point, push, normal, surfaceType);
    RwContact& c = RwSeen[RwCurrent];
    PhysicsCar_t* car = me->pCar;
    const Mtx3_t& rot = me->pWorldOb->Orient.Rot;
    c.seen = true;
    c.frame = RwFrame - RwTrialStart;
    c.at = me->pWorldOb->Orient.Pos;
    c.normal = *normal;
    // The steered wheels' heading in the truck's own frame, its sideways part turned to the world.
    Vec3_t steerWS{};
    for (int k = 0; k < 3; k++)
        steerWS.p[k] = car->SteerRot.m[2][0] * rot.m[0][k];
    c.into = -_RwDot(steerWS, *normal);
    c.before = _RwDot(car->Body.LinearVelocity_WS, *normal);
    Vec3_t vP;
    motion_ComputeWorldPointVelocityInWorldspace(&vP, &car->Body, point);
    c.pointBefore = _RwDot(vP, *normal);
    c.yawBefore = car->Body.AngularVelocity_WS.p[1];
    c.facing = _RwDot(*(const Vec3_t*)rot.m[2], *normal);
    c.heading = std::atan2(rot.m[2][0], rot.m[2][2]);
    const int result = RwTerrain(wc, point, push, normal, surfaceType);
    c.after = _RwDot(car->Body.LinearVelocity_WS, *normal);
    motion_ComputeWorldPointVelocityInWorldspace(&vP, &car->Body, point);
    c.pointAfter = _RwDot(vP, *normal);
    c.yawAfter = car->Body.AngularVelocity_WS.p[1];
    c.turnout = car->fTurnout;
    return result;
}

void _RwPut(Racer_t* racer, const RwTrialCase& t)
{
    Vec3_t at = RwStartPos;
    Mtx3_t rot = RwStartRot;
    if (t.yaw > 3.0f)
    {
        // Square at the wall: in the middle of the road across the start's path edge, whose ends are at the
        // walls, facing along the edge toward the trial's side.
        const PathSector_t* sector = (const PathSector_t*)racer->pCar->pPathSector;
        const PathEdge_t* e = sector->pFrontEdge;
        const Vec2_t u = e->UnitDir;
        const float across = (at.p[0] - e->LeftPoint.p[0]) * u.p[0] + (at.p[2] - e->LeftPoint.p[1]) * u.p[1];
        at.p[0] += (0.5f * e->fLength - across) * u.p[0];
        at.p[2] += (0.5f * e->fLength - across) * u.p[1];
        const Vec3_t f = {{t.side * u.p[0], 0.0f, t.side * u.p[1]}};
        rot.m[0][0] = f.p[2], rot.m[0][1] = 0.0f, rot.m[0][2] = -f.p[0];
        rot.m[1][0] = 0.0f, rot.m[1][1] = 1.0f, rot.m[1][2] = 0.0f;
        rot.m[2][0] = f.p[0], rot.m[2][1] = 0.0f, rot.m[2][2] = f.p[2];
    }
    else
    {
        // Turned about the vertical by the trial's yaw toward its side.
        const float a = t.yaw * t.side, ca = std::cos(a), sa = std::sin(a);
        for (int k = 0; k < 3; k++)
        {
            rot.m[2][k] = ca * RwStartRot.m[2][k] + sa * RwStartRot.m[0][k];
            rot.m[0][k] = ca * RwStartRot.m[0][k] - sa * RwStartRot.m[2][k];
        }
    }
    RwHeld = rot;
    Orient_t& o = racer->pWorldOb->Orient;
    o.Pos = at;
    o.Rot = rot;
    racer->pCar->Body.PrevPos_WS = at;
}

// Runs last in each frame: starts each trial, and pushes the truck toward the wall until it has touched.
void _RwScript(void)
{
    RwFrame++;
    // The game loop hooks the collision handlers as it starts: the watch goes in after it.
    if (worldcoll_pFcnObjectToTerrainCollisionHandler != _RwTerrainHandler)
    {
        RwTerrain = worldcoll_pFcnObjectToTerrainCollisionHandler;
        worldcoll_pFcnObjectToTerrainCollisionHandler = _RwTerrainHandler;
    }
    if (RwFrame > 900)
        Gameloop_bKill = 1;
    Racer_t* me = Racer_pPlayer;
    if (!Race_pCurrentRace || !me || !race_TestState(RACE_STATE_GREEN))
        return;
    if (RwGreen < 0)
    {
        RwGreen = RwFrame;
        RwStartPos = me->pWorldOb->Orient.Pos;
        RwStartRot = me->pWorldOb->Orient.Rot;
    }
    const int f = RwFrame - RwGreen - 2;
    if (f < 0)
        return;
    const int trial = f / RwTrialFrames;
    if (trial >= RwNumTrials)
    {
        Gameloop_bKill = 1;
        return;
    }
    const RwTrialCase& t = RwTrials[trial];
    if (trial != RwCurrent)
    {
        RwCurrent = trial;
        RwTrialStart = RwFrame;
        _RwPut(me, t);
    }
    Controls_InputState.fWheel = t.wheel;
    Controls_InputState.fThrottle = 0.0f;
    RwContact& c = RwSeen[trial];
    if (c.seen)
    {
        const Mtx3_t& rot = me->pWorldOb->Orient.Rot;
        c.turned = std::remainder(std::atan2(rot.m[2][0], rot.m[2][2]) - c.heading, 6.2831853f);
        return;
    }
    // Until the touch: the heading held, the truck moving along it and drifting sideways.
    me->pWorldOb->Orient.Rot = RwHeld;
    Vec3_t& v = me->pCar->Body.LinearVelocity_WS;
    for (int k = 0; k < 3; k++)
        v.p[k] = t.ahead * RwHeld.m[2][k] + t.drift * t.side * RwStartRot.m[0][k];
    me->pCar->Body.AngularVelocity_WS = Vec3_t{};
    me->pCar->Body.AngularMomentum_WS = Vec3_t{};
}

class RacerWall : public UndrawnRace
{
  protected:
    void SetUp() override
    {
        UndrawnRace::SetUp();
        for (RwContact& c : RwSeen)
            c = RwContact{};
        RwFrame = 0;
        RwGreen = -1;
        RwCurrent = -1;
    }
    void TearDown() override
    {
        if (RwTerrain)
            worldcoll_pFcnObjectToTerrainCollisionHandler = RwTerrain;
        RwTerrain = nullptr;
        Controls_InputState.fWheel = 0.0f;
        UndrawnRace::TearDown();
    }
};

TEST_F(RacerWall, SteeringIntoAWallBouncesHarderAndAHeadOnHitSpinsTheTruckAlongIt)
{
    ASSERT_EQ(1, racelaunch_Start(0, 0, 0));
    ASSERT_NE(nullptr, Racer_pPlayer);
    racelaunch_Run(_RwScript);
    ASSERT_GE(RwGreen, 0) << "the race went green";

    for (int i = 0; i < RwNumTrials; i++)
    {
        const RwContact& c = RwSeen[i];
        ASSERT_TRUE(c.seen) << RwTrials[i].what << ": the truck met a wall";
        EXPECT_LT(c.before, 0.0f) << RwTrials[i].what << ": it moved into the wall";
        EXPECT_GT(c.after, c.before) << RwTrials[i].what << ": the wall took some of it";
        EXPECT_LT(std::fabs(c.normal.p[1]), 0.5f) << RwTrials[i].what << ": a wall, not the floor";
    }

    // Drifting into the wall, parallel to it: the touching corner is thrown off the wall faster, for the
    // speed it came in at, when the wheels steer into the wall than when they are straight; steering away
    // throws it off no faster than straight. Which wheel steers into it depends on the side.
    for (int side = 0; side < 2; side++)
    {
        const RwContact* drift = &RwSeen[side * 3];
        const char* sideName = side ? "left" : "right";
        int into = -1, away = -1;
        for (int k : {0, 2})
            (drift[k].into > 0.0f ? into : away) = k;
        ASSERT_GE(into, 0) << sideName << ": one wheel steers into the wall";
        ASSERT_GE(away, 0) << sideName << ": the other away from it";
        for (int k = 0; k < 3; k++)
            EXPECT_LT(std::fabs(drift[k].facing), 0.05f)
                << RwTrials[side * 3 + k].what << ": parallel to the wall";
        auto bounce = [](const RwContact& c) { return -c.pointAfter / c.pointBefore; };
        EXPECT_GT(bounce(drift[into]), bounce(drift[1]) + 0.1f) << sideName << ": steering into the wall";
        EXPECT_LE(bounce(drift[away]), bounce(drift[1])) << sideName << ": steering away";
    }

    // Square at the wall: the response spins the still truck about the vertical, the other way on the other
    // side of the road, and asks the drive step to go on turning it, which it does while the truck's nose is
    // at the wall: by the trial's end it has turned well away from square, the way it was spun.
    float spin[2];
    for (int k = 6; k < 8; k++)
    {
        const RwContact& c = RwSeen[k];
        EXPECT_LT(c.facing, -0.95f) << RwTrials[k].what << ": it met the wall square";
        EXPECT_LT(std::fabs(c.yawBefore), 0.01f) << RwTrials[k].what;
        EXPECT_GT(std::fabs(c.yawAfter), 1.0f) << RwTrials[k].what << ": it spins to turn along the wall";
        EXPECT_GT(c.turnout * c.yawAfter, 0.0f)
            << RwTrials[k].what << ": and the drive step is asked to go on";
        EXPECT_GT(c.turned * c.yawAfter, 0.0f) << RwTrials[k].what << ": it went on turning the same way";
        EXPECT_GT(std::fabs(c.turned), RwHeadOnTurn) << RwTrials[k].what << ": along the wall";
        spin[k - 6] = c.yawAfter;
    }
    EXPECT_LT(spin[0] * spin[1], 0.0f) << "the side of the road decides which way";
}
} // namespace
