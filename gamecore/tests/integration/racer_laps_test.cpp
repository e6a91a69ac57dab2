// The player's racer lapping each distinct generated track of the demo archive: a scripted player's
// latched controls go out through the link's single-cabinet path and come back through the racer's control
// step in the automatic gearbox; the track's lap tripwire counts the laps; the lap byte and the race
// distance follow the truck's crossings of the lap line, forward and once backward. Then a pick-up sets the
// truck down on the road ahead. On the tracks with shortcuts, a lap down every shortcut counts each once
// and leaves the racer off them on the loop; a lap on the loop counts none.
#include "console/network.h"
#include "testsupport/lowtest.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/race.h"
#include "gamecore/framework/racer.h"
#include "gamecore/physics/physcoll.h"
#include "gamecore/physics/physdata.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/track_fixture.h"
#include "gamecore/track/gamecoll.h"
#include "gamecore/track/terrain.h"
#include "testsupport/scriptplayer.h"
#include "tools/pathgen.h"
#include "vornt/base/sysmem.h"
#include "vornt/base/vecmath.h"
#include "vornt/engine3d/collide.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/paths.h"
#include "vornt/engine3d/syscoll.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"
#include "vornt/engine3d/worldcoll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kLapsTruck = 4;
constexpr int kLapsToDrive = 3;
constexpr float kMaxStep = 30.0f;      // ft a frame the race distance may move: a truck covers a few
constexpr float kPastLine = 40.0f;     // ft past the line where the player stops
constexpr float kPush = 30.0f;         // ft/s the truck is pushed back at
constexpr float kStill = 2.0f / 30.0f; // ft in a frame below which the truck stands still

int LapsDemoMode(void)
{
    return 1; // crossings go straight to the racer's lap count, without the race's messages and timers
}

// A crossing of the lap line seen on the path: the truck moved between the lap's last and first sectors.
int PathCrossing(const PathSector_t* before, const PathSector_t* after, float length)
{
    if (!before || !after || before == after)
        return 0;
    const float a = before->pFrontEdge->fLengthToGo, b = after->pFrontEdge->fLengthToGo;
    return b > a + 0.5f * length ? 1 : (a > b + 0.5f * length ? -1 : 0);
}

struct LapEvent
{
    int nFrame;
    int nStep; // +1 forward, -1 backward
};

// The player's racer alone on a generated track: one cabinet, started from the last grid place; crossings
// of the lap line go straight to its lap count.
class OnePlayer
{
  public:
    void Start(int track, uint16_t flags = 0xC000)
    {
        TrackRig::LaunchResets();
        objects = obsys_StartFrame();
        system = sysmem_StartFrame();
        network = Network_bEnabled;
        Network_bEnabled = 0; // one cabinet: the link hands its own controls back
        gamecoll_ModuleInit();
        gamecoll_HookCollisionHandlers();
        physcoll_ModuleInit();
        physdata_ModuleInit();
        physics_ModuleInit();
        physics_Reset();
        physcoll_Reset();
        glcount_SetTargetFrameRate(2); // the game loop's rate
        glcount_Set(0);
        racer_ModuleInit();
        racer_LoadTrackInfo(track);
        RaceContestant_t contestant = {flags, 0, (uint8_t)kLapsTruck, 0, nullptr};
        racer = racer_Init(&contestant);
        ASSERT_NE(nullptr, racer);
        ASSERT_EQ(racer, Racer_pPlayer);
        ASSERT_EQ(1, terrain_Attach(track));
        attached = true;
        length = Race_fTrackLength = paths_TrackPathGetLength(0);
        ASSERT_GT(length, 0.0f);
        ASSERT_GT(World_pWorld->nStarts, 0u);
        terrain_SetStartPositions(racer, (int)World_pWorld->nStarts - 1);
        racer_FinalSetup(racer);
        race.nTrack = (uint8_t)track;
        race.nLaps = 100;
        race.nNumContestants = 1;
        race.aContestants[0] = contestant;
        race.aContestants[0].pRacer = racer;
        race.nGameType = RACE_GAME_RACE;
        Race_pCurrentRace = &race;
        demo = Race_Hooks.pfnDemoMode;
        hooked = true;
        Race_Hooks.pfnDemoMode = LapsDemoMode;
        racer_StartRacer(racer);
    }
    // One frame of the race for the racer, the scripted player at its controls in mode, holding buttons.
    void Step(ScriptPlayerMode_e mode, uint32_t buttons = 0)
    {
        glcount_Advance(1, 0);
        scriptplayer_Latch(racer, mode);
        Controls_InputState.nButtons = buttons;
        racer_SendLocalControls(nullptr);
        racer_UpdateDynamics(racer);
        worldcoll_Work();
        racer_UpdateTripwires(racer);
    }
    ~OnePlayer()
    {
        if (hooked)
            Race_Hooks.pfnDemoMode = demo;
        Race_pCurrentRace = nullptr;
        Racer_pPlayer = nullptr;
        Network_bEnabled = network;
        scriptplayer_Latch(nullptr, SCRIPTPLAYER_STOP);
        Controls_InputState.fBrake = 0.0f;
        if (racer)
        {
            worldob_Delete(racer->pWorldOb);
            if (racer->Ai.Wreck.pWorldColl)
                syscoll_Delete((SysColl_t*)racer->Ai.Wreck.pWorldColl->pGameData);
        }
        if (attached)
            terrain_Done();
        paths_Reset();
        obsys_ReleaseFrame(objects);
        sysmem_fReleaseFrame(system);
    }

    DemoTracks rig;
    Racer_t* racer = nullptr;
    float length = 0.0f;

  private:
    unsigned objects = 0;
    void* system = nullptr;
    uint32_t network = 0;
    bool attached = false, hooked = false;
    RaceDescription_t race{};
    int (*demo)(void) = nullptr;
};

class RacerLaps : public LowTestWithParam<int>
{
};

TEST_P(RacerLaps, AScriptedPlayerLapsThreeTimesAndTheLapByteFollowsEveryCrossing)
{
    OnePlayer one;
    ASSERT_NO_FATAL_FAILURE(one.Start(GetParam()));
    Racer_t* racer = one.racer;
    const float length = one.length;

    const int firstLap = (int8_t)racer->nLap; // -1 on a grid before the lap line
    EXPECT_TRUE(firstLap == -1 || firstLap == 0) << firstLap;
    EXPECT_EQ(firstLap < 0 ? 0.0f : racer->fLapDistance, racer->fRaceDistance) << "no lap raced yet";
    std::vector<LapEvent> path, lapByte;
    int maxGear = 0, frame = 0, inconsistent = 0;
    float last = racer->fRaceDistance, worstStep = 0.0f;
    // Ground the truck covered while off the path (wide of a bend at race pace): the race distance holds
    // there and takes it up in one step when the truck finds the path again.
    float held = 0.0f;
    int worstFrame = -1;
    // Race on over the line; a little past it, stop, and be pushed back over it (as by a truck ahead) a
    // little beyond; then race on: the second forward crossing counts the lap again.
    enum
    {
        kFirst,
        kStop,
        kPushed,
        kOn
    } phase = kFirst;
    int pushedFrames = 0;
    Vec3_t stoppedAt = racer->pWorldOb->Orient.Pos;
    const int limit = 30 * 60 * 8;
    // (A few frames more once the lap byte shows the laps, for the path's crossing to show too.)
    for (int after = 0; frame < limit && after < 10; frame++)
    {
        Motion_t& body = racer->pCar->Body;
        if (phase == kFirst && !path.empty() && racer->fLapDistance > kPastLine &&
            racer->fLapDistance < 0.5f * length)
            phase = kStop;
        // Stopped: the truck has held its place for a frame. (Standing on its springs, its body keeps a
        // little speed into the ground and about, which the ground pass takes back each step.)
        if (phase == kStop && frame > 0 && vec3_CalcDist(&racer->pWorldOb->Orient.Pos, &stoppedAt) < kStill)
            phase = kPushed;
        stoppedAt = racer->pWorldOb->Orient.Pos;
        if (phase == kPushed && path.back().nStep < 0 && ++pushedFrames > 20)
            phase = kOn;
        if (phase == kPushed)
        {
            const Vec2_t& f = racer->pCar->Facing;
            body.LinearVelocity_WS.p[0] = -kPush * f.p[0];
            body.LinearVelocity_WS.p[2] = -kPush * f.p[1];
        }
        const ScriptPlayerMode_e mode =
            phase == kStop ? SCRIPTPLAYER_STOP : (phase == kPushed ? SCRIPTPLAYER_COAST : SCRIPTPLAYER_RACE);

        PathSector_t* before = racer->pPathSector;
        const uint8_t lap = racer->nLap;
        one.Step(mode);
        if (int step = PathCrossing(before, racer->pPathSector, length))
            path.push_back({frame, step});
        if (racer->nLap != lap)
            lapByte.push_back({frame, racer->nLap == (uint8_t)(lap + 1) ? 1 : -1});
        after += racer->nLap == kLapsToDrive;
        maxGear = std::max<int>(maxGear, racer->Controls.nGear);
        // Once the lap byte has caught up with the path's crossings, the race distance is the laps done and
        // the distance into this one.
        if (lapByte.size() == path.size() && racer->nLap != 255 &&
            std::fabs(racer->fRaceDistance - ((float)racer->nLap * length + racer->fLapDistance)) > 1.0f)
            inconsistent++;
        // Near a crossing of the lap line the race distance moves as far as the truck does (elsewhere a
        // shortcut's join may move it on), the ground it covered off the path included.
        const float step = std::fabs(racer->fRaceDistance - last) - held;
        held = racer->nFlags & RACER_FLAG_ON_PATH ? 0.0f : held + racer->fStepDistance;
        const bool nearLine = (!path.empty() && frame - path.back().nFrame < 15) ||
                              (!lapByte.empty() && frame - lapByte.back().nFrame < 15);
        if (nearLine && step > worstStep)
            worstStep = step, worstFrame = frame;
        last = racer->fRaceDistance;
    }

    EXPECT_EQ(kLapsToDrive, racer->nLap) << "after " << frame << " frames";
    EXPECT_EQ(kOn, phase) << "the truck went back over the line and raced on";
    // Every crossing of the line on the path moved the lap byte the same way, within a few frames (the
    // tripwire lies on the world's sector boundary, the path's on its own); nothing else moved it.
    EXPECT_EQ(path.size(), lapByte.size());
    int net = 0;
    for (size_t i = 0; i < path.size() && i < lapByte.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(path[i].nStep, lapByte[i].nStep);
        EXPECT_LE(std::abs(path[i].nFrame - lapByte[i].nFrame), 8);
        EXPECT_EQ(i == 1 ? -1 : 1, path[i].nStep) << "forward, back once, then forward";
        net += path[i].nStep;
    }
    EXPECT_EQ(kLapsToDrive - firstLap, net);
    EXPECT_EQ(0, inconsistent) << "frames whose race distance stood apart from the lap byte";
    // The race distance went on smoothly through every crossing, and agrees with the lap byte at the end.
    EXPECT_LT(worstStep, kMaxStep) << "at frame " << worstFrame;
    EXPECT_NEAR(racer->fRaceDistance, (float)racer->nLap * length + racer->fLapDistance, 1.0f);
    EXPECT_LT(racer->fLapDistance, 0.1f * length) << "just over the line";
    EXPECT_GE(maxGear, 2) << "the automatic gearbox shifted up";
    EXPECT_FALSE(racer->nFlags & RACER_FLAG_MANUAL);

    // A pick-up from the line sets the truck down over the road ahead, where it stands on its four wheels
    // with the brake held, on the path, and is not picked up again.
    racer_InitPickUp(racer, 800.0f);
    ASSERT_TRUE(racer->nPickupActive);
    for (int f = 0; f < 300 && racer->nPickupActive; f++)
    {
        glcount_Advance(1, 0);
        racer_UpdateDynamics(racer);
        worldcoll_Work();
    }
    ASSERT_EQ(0u, racer->nPickupActive) << "landed";
    Vec3_t under = racer->pWorldOb->Orient.Pos;
    ASSERT_EQ(1, collide_FindDestinationY(&under, 1.0f));
    const float landed = racer->pWorldOb->Orient.Pos.p[1] - under.p[1];
    EXPECT_GT(landed, 0.0f) << "over the road, not inside it";
    EXPECT_LT(landed, 30.0f);
    racer->pControlFcn = nullptr;
    int again = 0, off = 0;
    for (int f = 0; f < 120; f++)
    {
        racer->Controls.fThrottle = racer->Controls.fWheel = 0.0f;
        racer->Controls.fBrake = 1.0f;
        glcount_Advance(1, 0);
        racer_UpdateDynamics(racer);
        worldcoll_Work();
        again += racer->nPickupActive != 0;
        off += !(racer->nFlags & RACER_FLAG_ON_PATH);
    }
    EXPECT_EQ(0, again) << "picked up again";
    EXPECT_EQ(0, off) << "frames off the path";
    EXPECT_EQ(0xFu, racer->pCar->nContact & 0xFu) << "standing on its four wheels";
    Mtx3_t up;
    quat_QuatToMatrix3(&up, &racer->pCar->Body.Quat);
    EXPECT_GT(up.m[1][1], 0.9f) << "upright";
}

// The manual gearbox takes its gear from the gear lever's position switches, which the cabinet's lever (and
// the window's keys for it) hold closed: in a position the truck drives off in that gear; with no position
// closed it stays in neutral, its engine racing and the truck standing.
TEST(RacerManualGearbox, TheLeversPositionDrivesTheTruckAndNoPositionLeavesItStanding)
{
    const struct
    {
        const char* what;
        uint32_t lever;
        int gear;
        bool moves;
    } cases[] = {
        {"no position", 0, 0, false},
        {"position 1", RACER_BUTTON_GEAR1, 1, true},
        {"position 2", RACER_BUTTON_GEAR2, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OnePlayer one;
        ASSERT_NO_FATAL_FAILURE(one.Start(0, 0xC000 | RACE_CONTESTANT_MANUAL));
        Racer_t* racer = one.racer;
        ASSERT_TRUE(racer->nFlags & RACER_FLAG_MANUAL);
        const Vec3_t from = racer->pWorldOb->Orient.Pos;
        for (int frame = 0; frame < 90; frame++) // three seconds at the gas, inside the manual's patience
            one.Step(SCRIPTPLAYER_RACE, c.lever);
        Vec3_t way;
        vec3_CalcSub(&way, &racer->pWorldOb->Orient.Pos, &from);
        EXPECT_EQ(c.gear, racer->Controls.nGear);
        EXPECT_TRUE(racer->nFlags & RACER_FLAG_MANUAL) << "still the manual gearbox";
        if (c.moves)
            EXPECT_GT(vec3_CalcMag(&way), 200.0f) << "ft driven";
        else
            EXPECT_LT(vec3_CalcMag(&way), 10.0f) << "ft driven (settling on its wheels)";
    }
}

// Which branch the path takes at a fork: the last (a shortcut) or the first (the loop).
int LastBranch(PathSectorChoices_t* choices, PathSector_t*)
{
    return (int)choices->nCount - 1;
}

int FirstBranch(PathSectorChoices_t*, PathSector_t*)
{
    return 0;
}

class RacerShortcuts : public LowTestWithParam<int>
{
};

TEST_P(RacerShortcuts, ALapOverTheShortcutsCountsEachOnceAndALapOnTheLoopNone)
{
    const struct
    {
        const char* name;
        PathsChoiceCB_t choose;
        bool shortcuts;
    } cases[] = {{"over the shortcuts", LastBranch, true}, {"on the loop", FirstBranch, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OnePlayer one;
        ASSERT_NO_FATAL_FAILURE(one.Start(GetParam()));
        Racer_t* racer = one.racer;
        // The shortcuts of the lap: the branches beside the loop at its forks.
        const PathsChoiceCB_t old = paths_SetSectorChoicesNextCB(FirstBranch);
        int forks = 0;
        PathSector_t* first = paths_GetPathSector(0);
        PathSector_t* s = first;
        for (uint32_t k = 0; k <= World_pWorld->nPathSectors && (k == 0 || s != first); k++)
        {
            if (s->nFlags & PATH_SECTOR_NEXT_CHOICES)
                forks += (int)((PathSectorChoices_t*)s->pNext)->nCount - 1;
            paths_GetNextPathSector(&s, s);
        }
        ASSERT_GT(forks, 0) << "a track with shortcuts";
        // The scripted player's guide point follows the path down the chosen branch.
        paths_SetSectorChoicesNextCB(c.choose);
        const int lap = std::max<int>((int8_t)racer->nLap, 0) + 1; // a whole lap from the line
        int entries = 0, exits = 0, mismatched = 0, frame = 0, shortest = 1 << 30;
        bool on = false;
        for (; frame < 30 * 60 * 4 && (int8_t)racer->nLap < lap; frame++)
        {
            const uint16_t frames = racer->nShortcutFrames;
            one.Step(SCRIPTPLAYER_RACE);
            const bool now = racer->nFlags & RACER_FLAG_SHORTCUT;
            entries += now && !on;
            if (on && !now)
                exits++, shortest = std::min<int>(shortest, frames);
            on = now;
            // On the path the racer is on a shortcut exactly while its path sector is one.
            if ((racer->nFlags & RACER_FLAG_ON_PATH) &&
                now != ((racer->pPathSector->nFlags & pathgen::kFlagShortcut) != 0))
                mismatched++;
            if (racer->nShortcuts != entries)
                mismatched++;
        }
        paths_SetSectorChoicesNextCB(old);
        EXPECT_EQ(lap, (int8_t)racer->nLap) << "after " << frame << " frames";
        EXPECT_EQ(0, mismatched) << "frames whose shortcut flag or count stood apart from the path";
        EXPECT_EQ(c.shortcuts ? forks : 0, racer->nShortcuts);
        EXPECT_EQ(entries, exits) << "back on the loop after each";
        EXPECT_FALSE(racer->nFlags & RACER_FLAG_SHORTCUT);
        if (c.shortcuts)
        {
            EXPECT_GT(shortest, 1) << "frames counted on the shortest shortcut";
        }
    }
}

// The tracks with shortcuts: one on 3 and 5, two on 6.
INSTANTIATE_TEST_SUITE_P(Track, RacerShortcuts, ::testing::Values(3, 5, 6));

// A truck's walk of the world's sector paths, from the sector where its tripwires last fired to the one it is
// in now, finds a sector up to six steps ahead (and no further) also when another truck's search from the
// same place has just gone over those sectors: in a pack a truck otherwise stays off the track for good,
// its tripwires and laps no longer counted.
TEST(RacerValidSector, AnotherTrucksSearchDoesNotCutTheWalkShort)
{
    DemoTracks rig;
    TrackRig::LaunchResets();
    const unsigned objects = obsys_StartFrame();
    void* system = sysmem_StartFrame();
    ASSERT_EQ(1, terrain_Attach(0));
    ASSERT_GT(World_pWorld->nStarts, 0u);
    // The first start's sector and the sectors after it, forward.
    std::vector<WorldSector_t*> ahead = {&World_pSectors[World_pWorld->aStart[0].nSector]};
    while (ahead.size() < 9 && ahead.back()->trailing_connection_count > 0)
        ahead.push_back(ahead.back()->trailing_connections[0]->trailing_sector);
    ASSERT_EQ(9u, ahead.size());
    const struct
    {
        int steps;  // sectors ahead of the tripwires' sector
        bool other; // another truck's search went there first
        int valid;
    } cases[] = {
        {0, false, 1}, {0, true, 1}, {1, false, 1}, {1, true, 1}, {3, true, 1},
        {6, false, 1}, {6, true, 1}, {8, false, 0}, {8, true, 0},
    };
    for (const auto& c : cases)
    {
        WorldOb_t ob{};
        Racer_t racer{};
        racer.pWorldOb = &ob;
        racer.pTripSector = ahead[0];
        WorldSector_t* now = ahead[(size_t)c.steps];
        Vec2_t centre = {{0.0f, 0.0f}}; // the middle of its outline
        for (const Vec2_t& corner : now->pSectorCache->BoundVtx)
            centre.p[0] += corner.p[0] / 4, centre.p[1] += corner.p[1] / 4;
        ob.Tws.pCenterSector = now;
        ob.Orient.Pos = {{centre.p[0], 0.0f, centre.p[1]}};
        if (c.other)
        {
            ASSERT_EQ(now, world_FindSectorContainingPoint(ahead[0], centre.p[0], centre.p[1]));
        }
        EXPECT_EQ(c.valid, racer_GetValidSector(&racer))
            << c.steps << " sectors ahead" << (c.other ? ", after another search" : "");
    }
    terrain_Done();
    paths_Reset();
    obsys_ReleaseFrame(objects);
    sysmem_fReleaseFrame(system);
}

// The distinct generated tracks: the nine letters' tracks and the test track (the others are mirrors).
INSTANTIATE_TEST_SUITE_P(Track, RacerLaps, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 18));
} // namespace
