// Tests of demo races as attract mode launches them on the demo archive.
//
// Demo races on the demo archive as attract mode launches them, run undrawn through the game's main loop: a
// start pressed while the race loads or while it runs leads to the selection screens for one credit, the
// demo camera keeps the truck its script follows in its sight, from above, and on every demoable track each
// turn shot finds trucks at the turn it cuts to, whatever the cabinet's record and difficulty.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/coins.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/money.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/attract_internal.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/camera.h"
#include "gamecore/frontend/democam.h"
#include "gamecore/frontend/demscript.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/game/gameloop.h"
#include "vornt/engine3d/glcount.h"
#include "vornt/engine3d/world.h"
#include "vornt/engine3d/worldob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class DemoRace : public UndrawnRace
{
  protected:
    void SetUp() override
    {
        UndrawnRace::SetUp();
        saved = Race_Hooks;
    }
    void TearDown() override
    {
        Race_Hooks = saved;
        UndrawnRace::TearDown();
    }
    RaceHooks_t saved;
};

// The start press of the test: at the demo race's frame, or (-1) as the race loads its script.
int DrStartAt;
int DrFrames, DrSelectionFrames, DrRaceFrames;
void (*DrLoadScript)(void);

void _DrPressStart(void)
{
    Controls_InputState.nEdges.fetch_or(CONTROLS_START);
}

void _DrPressThenLoadScript(void)
{
    if (DrStartAt < 0)
        _DrPressStart();
    DrLoadScript();
}

bool _DrSelectionRuns(void)
{
    for (const MprocProcess_t* p = Mproc_pDrawList; p; p = p->pNext)
        if ((p->nFlags & WRAPPER_CLASS) && !(p->nFlags & MPROC_FLAG_KILLED))
            return true;
    return false;
}

// Presses start at its frame of the race, then lets the selection screens run a few frames.
void _DrWatchStart(void)
{
    DrFrames++;
    if (Race_pCurrentRace && democam_demoMode)
    {
        DrRaceFrames++;
        if (DrStartAt >= 0 && (int)Gameloop_nFrameCounter == DrStartAt)
            _DrPressStart();
    }
    if (_DrSelectionRuns() && ++DrSelectionFrames >= 5)
        Gameloop_bKill = 1;
    if (DrFrames > 400)
        Gameloop_bKill = 1;
}

TEST_F(DemoRace, AStartWhileItLoadsOrRunsLeadsToTheSelectionScreensForOneCredit)
{
    const struct
    {
        const char* what;
        int startAt; // the race's frame, or -1: as the script loads
        bool raced;  // the race ran some frames before the start
    } cases[] = {
        {"a start as the demo's script loads", -1, false},
        {"a start in the demo race's 60th frame", 60, true},
    };
    ASSERT_GT(attract_CountDemoScripts(), 0);
    const int track = attract_DemoableTrack(0);
    ASSERT_GE(track, 0);
    DrLoadScript = Race_Hooks.pfnDemoPreRaceInit;
    Race_Hooks.pfnDemoPreRaceInit = _DrPressThenLoadScript;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Three credits kept by the I/O board, which the main loop takes in before its first frame.
        audits_SetCriticalData(3, 0, 0, 0);
        ASSERT_EQ(1, coins_CreditsToStart()) << "the operator's pricing: a credit a game";
        Controls_InputState.nEdges = 0;
        DrStartAt = c.startAt;
        DrFrames = DrSelectionFrames = DrRaceFrames = 0;
        Wrapper_nState = -1;
        attract_Launch(ATTRACT_MODE_DEMO, track);
        racelaunch_Run(_DrWatchStart);

        EXPECT_EQ(2, coins_GetCurrentFullCredits()) << "one credit taken";
        EXPECT_GE(DrSelectionFrames, 5) << "the selection screens run";
        EXPECT_EQ(WRAPPER_STATE_GAME, Wrapper_nState) << "on their first screen";
        EXPECT_EQ(0, democam_demoMode) << "no demo race left";
        EXPECT_EQ(nullptr, Race_pCurrentRace);
        if (c.raced)
        {
            EXPECT_GE(DrRaceFrames, c.startAt) << "the demo raced until the start";
        }
        else
        {
            EXPECT_EQ(0, DrRaceFrames) << "the demo never raced";
        }
        EXPECT_EQ(0u, controls_Click(&Controls_InputState.nEdges, MONEY_START_MASK)) << "the press was taken";
        racelaunch_ReleaseRace();
    }
}

// What the demo camera showed of the racer its script follows, over the moves between two keyframes that
// follow the same racer.
struct DrSight
{
    int frames = 0;          // frames of such moves watched
    float worstAway = 0.0f;  // the look-at point's greatest distance from the truck (its offset added)
    int eyeBelow = 0;        // frames the eye was not above the truck
    float worstRange = 0.0f; // the eye's greatest distance from the look-at point over the move's distance
    int unseen = 0;          // frames the world was drawn without the truck's sector
    Vec3_t last = {};        // the truck's place the frame before
    const WorldSector_t* lastSector = nullptr; // and its sector
} DrSeen;

// The racer a keyframe follows, or null when it looks at a point.
Racer_t* _DrFollowed(const DemoKeyframe_t* k)
{
    uint32_t bits;
    memcpy(&bits, &k->afLookAt[0], sizeof bits);
    const RaceDescription_t* race = Race_pCurrentRace;
    if (!(k->nFlags & DEMSCRIPT_LOOKAT) || bits != DEMSCRIPT_FOLLOW_RACER || !race)
        return nullptr;
    return race->aContestants[demscript_RacerIndex(k->afLookAt[1], race->nNumContestants)].pRacer;
}

float _DrDistance(const Vec3_t& a, const Vec3_t& b)
{
    return sqrtf((a.p[0] - b.p[0]) * (a.p[0] - b.p[0]) + (a.p[1] - b.p[1]) * (a.p[1] - b.p[1]) +
                 (a.p[2] - b.p[2]) * (a.p[2] - b.p[2]));
}

// Whether the last frame's world drawing held the sector.
bool _DrDrawn(const WorldSector_t* sector)
{
    for (uint32_t i = 0; sector && i < World_nDisplayCount; i++)
        if (World_ppDisplayList[i] == sector)
            return true;
    return false;
}

// Each frame after the game's work (in the draw list): the camera against the followed truck, until the
// script's fourth keyframe.
void _DrWatchCamera(void)
{
    if (!Race_pCurrentRace || democam_demoMode != 1 || !demscript_Frames)
        return;
    const int index = demscript_curFramesIndex;
    if (index >= 3 || index + 1 >= demscript_numFrames)
    {
        Gameloop_bKill = 1;
        return;
    }
    const DemoKeyframe_t* cur = &demscript_Frames[index];
    const DemoKeyframe_t* next = cur + 1;
    Racer_t* racer = _DrFollowed(next);
    const int counter = (int)Gameloop_nFrameCounter;
    Vec3_t truck = {};
    if (racer && racer->pWorldOb)
        for (int k = 0; k < 3; k++)
            truck.p[k] = racer->pWorldOb->Orient.Pos.p[k] + demscript_curTargetOffset.p[k];
    if (racer && racer == _DrFollowed(cur) && counter > cur->nFrame + 2 && counter <= next->nFrame)
    {
        DrSeen.frames++;
        // The look-at point is this frame's or the last frame's place of the truck, whichever the camera
        // ran after.
        const float away =
            fminf(_DrDistance(Democam_CameraTarget, truck), _DrDistance(Democam_CameraTarget, DrSeen.last));
        DrSeen.worstAway = fmaxf(DrSeen.worstAway, away);
        DrSeen.eyeBelow += !(Democam_CameraPos.p[1] > truck.p[1]);
        const float range =
            _DrDistance(Democam_CameraPos, Democam_CameraTarget) / fmaxf(cur->fDistance, next->fDistance);
        DrSeen.worstRange = fmaxf(DrSeen.worstRange, range);
        // This process runs before the world is drawn: the last drawing against the truck's last sector.
        DrSeen.unseen += !_DrDrawn(DrSeen.lastSector);
    }
    DrSeen.last = truck;
    DrSeen.lastSector = racer && racer->pWorldOb ? racer->pWorldOb->Tws.pCenterSector : nullptr;
}

void _DrStartCameraWatch(void)
{
    mproc_Create(&Mproc_pDrawList, _DrWatchCamera, 0);
    mproc_Suicide();
}

// The script's moves from a shot of a racer to another shot of the same racer (a low side shot turning
// round it): the look-at point stays on the truck all through the move, the eye above it at about the
// shots' distance, and the world is drawn from a sector that sees the truck's. The move once ran from where
// the truck had been at its start, which the truck left behind; and the eye beside the road, out of every
// sector, drew the world from the last sector it had been in, far behind: the screen showed the sky.
TEST_F(DemoRace, TheCameraKeepsTheRacerItFollowsInSightFromAbove)
{
    ASSERT_GT(attract_CountDemoScripts(), 0);
    const int track = attract_DemoableTrack(0);
    ASSERT_GE(track, 0);
    DrSeen = DrSight();
    Race_Hooks.pfnCameraDrawWorld = drawWorld; // the world drawn, its pixels left unfilled
    glidesim_SetFill(0);
    attract_Launch(ATTRACT_MODE_DEMO, track);
    racelaunch_Run(_DrStartCameraWatch);
    glidesim_SetFill(1);
    ASSERT_GT(DrSeen.frames, 30) << "a move between two shots of one racer watched";
    EXPECT_LT(DrSeen.worstAway, 1.0f) << "feet between the look-at point and the truck";
    EXPECT_EQ(0, DrSeen.eyeBelow) << "frames the eye was not above the truck";
    EXPECT_LT(DrSeen.worstRange, 3.0f) << "the eye's distance over the shots' (its spring lags the truck)";
    EXPECT_EQ(0, DrSeen.unseen) << "frames the world was drawn without the truck's sector";
}

// What the turn shots of a demo showed: how near the trucks were to the turn at each cut, and the frames from
// the cut to the next shot in which neither the eye nor the point it looks at was over the road (in a
// sector).
struct DrTurns
{
    int shots = 0;              // turn shots cut to
    int frames = 0;             // frames watched from the cuts to the shots after them
    std::vector<float> atCut;   // each cut's nearest racing truck's distance from the turn looked at
    std::vector<int> cutFrames; // and its keyframe's frame
    int offRoad = 0;            // frames with the eye and the look-at point both off the road
    int lastTurn = -1;          // the script's last turn shot
} DrTurn;

// The nearest racing truck of the race to a point: the held-out player's truck, which stands on the grid, is
// not one.
float _DrNearestTruck(const Vec3_t& p)
{
    float nearest = 1e30f;
    const RaceDescription_t* race = Race_pCurrentRace;
    for (int i = 0; race && i < race->nNumContestants; i++)
    {
        const Racer_t* r = race->aContestants[i].pRacer;
        if (r && r != Racer_pPlayer && r->pWorldOb)
            nearest = fminf(nearest, _DrDistance(r->pWorldOb->Orient.Pos, p));
    }
    return nearest;
}

// Each frame after the game's work: from every turn shot's cut to the keyframe after it, the trucks against
// the turn looked at and the eye; the race ends after the last turn shot.
void _DrWatchTurns(void)
{
    if (!Race_pCurrentRace || democam_demoMode != 1 || !demscript_Frames)
        return;
    const int index = demscript_curFramesIndex;
    if (index > DrTurn.lastTurn || index + 1 >= demscript_numFrames)
    {
        Gameloop_bKill = 1;
        return;
    }
    const DemoKeyframe_t* cur = &demscript_Frames[index];
    const int counter = (int)Gameloop_nFrameCounter;
    if (!(cur->nFlags & DEMSCRIPT_LOOKAT) || _DrFollowed(cur) || counter <= cur->nFrame + 1)
        return;
    if (counter == cur->nFrame + 2)
    {
        DrTurn.shots++;
        const Vec3_t turn = {{cur->afLookAt[0], cur->afLookAt[1], cur->afLookAt[2]}};
        DrTurn.atCut.push_back(_DrNearestTruck(turn));
        DrTurn.cutFrames.push_back(cur->nFrame);
    }
    DrTurn.frames++;
    const Vec3_t& e = Democam_CameraPos;
    const Vec3_t& at = Democam_CameraTarget;
    DrTurn.offRoad += !world_FindSectorContainingPoint(nullptr, e.p[0], e.p[2]) &&
                      !world_FindSectorContainingPoint(nullptr, at.p[0], at.p[2]);
}

void _DrStartTurnWatch(void)
{
    mproc_Create(&Mproc_pDrawList, _DrWatchTurns, 0);
    mproc_Suicide();
}

// The script loaded as the race loads it, then its last turn shot found: the turn watch ends after it.
void _DrLoadScriptFindingTurns(void)
{
    DrLoadScript();
    for (int k = 0; k < demscript_numFrames; k++)
        if ((demscript_Frames[k].nFlags & DEMSCRIPT_LOOKAT) && !_DrFollowed(&demscript_Frames[k]))
            DrTurn.lastTurn = k;
}

// The demo race of track launched as attract mode launches it and watched from each turn shot's cut (DrTurn)
// until after the last.
void _DrWatchDemoTurns(int track)
{
    DrTurn = DrTurns();
    DrTurn.lastTurn = 1 << 30; // until the script is read
    DrLoadScript = Race_Hooks.pfnDemoPreRaceInit;
    Race_Hooks.pfnDemoPreRaceInit = _DrLoadScriptFindingTurns;
    attract_Launch(ATTRACT_MODE_DEMO, track);
    racelaunch_Run(_DrStartTurnWatch);
    Race_Hooks.pfnDemoPreRaceInit = DrLoadScript;
}

// The demo races of every track the game demos (0-17 but 8 and 17, each with its script), one a test.
class DemoRaceTurns : public DemoRace, public ::testing::WithParamInterface<int>
{
};

// The turn shots look at a turn from beside it as the trucks come to it, and the camera then pans along the
// road, then cut to the next truck they follow. The scripts once aimed them where a truck cruising at 80 ft/s
// would be (the field runs at about 500), then where the script builder's truck was after it left the road
// in a bend and fell, then where that truck drove on its own, its pace and line drifting from the field's:
// on five tracks the field was 1,000 to 1,800 ft from the turn when the camera cut to it, and the screen
// showed the road without trucks. And the camera panned from the turn to the next truck, across the land
// beside the bends, the screen showing only the sky. The race here is launched as attract mode launches it.
TEST_P(DemoRaceTurns, TheTurnShotsLookAtTheRoadTheTrucksComeTo)
{
    const int track = GetParam();
    bool demoable = false;
    for (int i = 0; i < attract_CountDemoScripts(); i++)
        demoable |= attract_DemoableTrack(i) == track;
    ASSERT_TRUE(demoable) << "the archive holds a demo script for track " << track;
    _DrWatchDemoTurns(track);
    ASSERT_GE(DrTurn.shots, 2) << "turn shots watched";
    EXPECT_GT(DrTurn.frames, DrTurn.shots * 30);
    std::string seen;
    for (size_t i = 0; i < DrTurn.atCut.size(); i++)
        seen +=
            " " + std::to_string(DrTurn.cutFrames[i]) + ":" + std::to_string((int)lrintf(DrTurn.atCut[i]));
    RecordProperty("cuts", seen);
    printf("track %d: frame:feet of the nearest truck at each turn shot's cut:%s\n", track, seen.c_str());
    for (size_t i = 0; i < DrTurn.atCut.size(); i++)
        EXPECT_LT(DrTurn.atCut[i], 300.0f)
            << "feet from the turn shot's look-at point to the nearest racing truck "
            << "at the cut of frame " << DrTurn.cutFrames[i];
    EXPECT_EQ(0, DrTurn.offRoad) << "frames after a cut with the eye and the look-at point both off the road";
}

// The turn shots' cuts of one demo race of track, watched as above.
std::vector<float> _DrTurnCuts(int track)
{
    _DrWatchDemoTurns(track);
    racelaunch_ReleaseRace();
    return DrTurn.atCut;
}

// The archive's scripts are aimed at a demo race as a fresh cabinet runs it; a cabinet's demo race is the
// same race after other demos, with its players' record of wins, and at any of the operator's difficulties:
// the computer drivers' pace follows those only in a race with a human racing.
TEST_F(DemoRace, ADemoIsTheSameRaceWhateverTheCabinetsRecordAndDifficulty)
{
    const int track = 6;
    const OperatorSettings_s settings = OperatorSettings;
    const Audits_t audits = Audits;
    const std::vector<float> fresh = _DrTurnCuts(track);
    ASSERT_EQ(3u, fresh.size());
    const struct
    {
        const char* what;
        unsigned difficulty; // the track's base difficulty
        int wins;            // of ten races played
    } cases[] = {{"the easiest, players never winning", 0, 0},
                 {"the hardest, players always winning", 100, 10}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OperatorSettings.aTrackSettings[track].nBaseDifficulty = c.difficulty;
        racelaunch_PlayHistory(track, 10, c.wins);
        EXPECT_EQ(fresh, _DrTurnCuts(track)) << "the feet to the nearest truck at each turn shot's cut";
    }
    OperatorSettings = settings;
    Audits = audits;
}

std::string _DrTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Demoable, DemoRaceTurns,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16),
                         _DrTrackName);
} // namespace
