// Tests that computer drivers keep to the road through the bends of generated tracks.
//
// Computer drivers through the bends of generated tracks: eleven of them and the guided player race the first
// lap of a development race on the demo archive, launched as the cabinet launches one, undrawn in simulated
// time; no computer truck leaves the road and is picked up before the whole pack has covered the lap, and the
// computer trucks keep about as upright as the guided player.
#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/integration/undrawn_race_fixture.h"
#include "gamecore/tests/race_launch.h"
#include "platform/sys/sanitizer.h"
#include "vornt/engine3d/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// What the first lap saw.
struct CcLap
{
    int frames = 0;
    int pickups = 0;
    int lapFrame = -1; // the frame the last computer truck had covered the lap
    float trackLength = 0;
    int crashFrame[RACE_MAX_CONTESTANTS] = {}; // by contestant: the frame its last crash motion began
    int blownUp[RACE_MAX_CONTESTANTS] = {};    // by contestant: blown up by the player's hits
    int afterCrash = 0, afterContact = 0, afterPlayer = 0; // pick-ups shortly after each of these
    double aiRoll2 = 0, playerRoll2 = 0; // sums of the squared roll (degrees) after the start
    int aiRolls = 0, playerRolls = 0;
};
CcLap CcNow;
const int CcFrameCap = 30 * 150; // two and a half minutes of race
const int CcRecent = 90;         // frames before a pick-up in which what threw the truck is looked for
const int CcSettled = 100;       // frames from which the lean is measured: the pack under way

// A truck's roll in degrees: the tilt of its sideways axis from the level (banked roads count).
double _CcRoll(const Racer_t* r)
{
    const double s = r->pWorldOb->Orient.Rot.m[0][1];
    return std::asin(std::max(-1.0, std::min(1.0, s))) * 57.29577951308232;
}

void _CcHandOver(int, int)
{
    Gameloop_bKill = 1;
}

// Every frame of the game list: the guided player, and the computer trucks watched.
void _CcWatch(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    if (++CcNow.frames > CcFrameCap)
        Gameloop_bKill = 1;
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (player && CcNow.frames >= CcSettled)
    {
        const double roll = _CcRoll(player);
        CcNow.playerRoll2 += roll * roll;
        CcNow.playerRolls++;
    }
    CcNow.trackLength = Race_fTrackLength;
    float last = 1e30f; // the race distance of the computer truck furthest behind
    for (int i = 0; i < d->nNumContestants; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r || r == player)
            continue;
        // A truck the player's hits blew up leaves the race as a wreck where it went up: the pack is the
        // rest.
        if (!(r->nFlags & RACER_FLAG_REMOVED))
            last = std::min(last, r->fRaceDistance);
        else if (!CcNow.blownUp[i])
        {
            CcNow.blownUp[i] = 1;
            printf("  frame %d truck %d blown up at %.0f ft\n", CcNow.frames, i, r->fRaceDistance);
        }
        if (CcNow.frames >= CcSettled)
        {
            const double roll = _CcRoll(r);
            CcNow.aiRoll2 += roll * roll;
            CcNow.aiRolls++;
        }
        // A crash motion (a roll, a flip, or the jump that rights a truck on its roof) throws it into the
        // air.
        const int crashing = (r->pCar->nFlags & PHYSICS_FLAG_CRASH) != 0;
        if (crashing && CcNow.crashFrame[i] <= 0)
            CcNow.crashFrame[i] = CcNow.frames;
        else if (!crashing && CcNow.crashFrame[i] > 0)
            CcNow.crashFrame[i] = -CcNow.crashFrame[i]; // over, its start kept
        if (r->nPickupActive != 1)
            continue;
        CcNow.pickups++;
        const PathSector_t* s = r->pPathSector;
        const float lap =
            Race_fTrackLength > 0 && s ? 1.0f - s->pFrontEdge->fLengthToGo / Race_fTrackLength : -1.0f;
        // The trigger, from the countdowns it ran out: the path lost, stuck, or neither (upset, blown up).
        const char* why = !r->nPathLostCountdown ? "path lost" : !r->nStuckCountdown ? "stuck" : "upset";
        // Across the sector's front edge: 0 its left end, 1 its right end.
        float across = -1, y = r->pWorldOb->Orient.Pos.p[1];
        if (s)
        {
            const PathEdge_t* e = s->pFrontEdge;
            across = ((r->pWorldOb->Orient.Pos.p[0] - e->LeftPoint.p[0]) * e->UnitDir.p[0] +
                      (r->pWorldOb->Orient.Pos.p[2] - e->LeftPoint.p[1]) * e->UnitDir.p[1]) /
                     e->fLength;
            y -= e->leftPointY;
        }
        // What threw it, within the last few seconds: a crash motion, the last truck it touched, a blow-up.
        const int crashAgo = CcNow.frames - std::abs(CcNow.crashFrame[i]);
        const int touchAgo = (int)(Gameloop_nFrameCounter - r->pCar->nLastCarContactFrame);
        const int crashed = CcNow.crashFrame[i] != 0 && crashAgo <= CcRecent;
        const int touched = r->pCar->nLastCarContactFrame != 0 && touchAgo <= CcRecent;
        const unsigned other = r->pCar->nLastCarContactSlot;
        const int byPlayer =
            touched && other < (unsigned)d->nNumContestants && d->aContestants[other].pRacer == player;
        CcNow.afterCrash += crashed;
        CcNow.afterContact += touched;
        CcNow.afterPlayer += byPlayer;
        char cause[96] = "";
        if (crashed)
            snprintf(cause, sizeof cause, ", crash motion %d frames before", crashAgo);
        if (touched)
            snprintf(cause + strlen(cause), sizeof cause - strlen(cause), ", touched %s %u %d frames before",
                     byPlayer ? "the player, slot" : "truck", other, touchAgo);
        printf(
            "  frame %d truck %d %s at %.3f of the lap, %.2f across, %.0f ft up, %.0f ft/s, hints %#x%s%s\n",
            CcNow.frames, i, why, lap, across, y, r->pCar->fFwdSpeed, (unsigned)carai_Hints(s, r), cause,
            r->Ai.nExplodePhase ? ", blown up" : "");
        fflush(stdout);
    }
    if (Race_fTrackLength > 0 && last >= Race_fTrackLength && CcNow.lapFrame < 0)
    {
        CcNow.lapFrame = CcNow.frames;
        Gameloop_bKill = 1;
    }
}

class CarAICorners : public UndrawnRace, public ::testing::WithParamInterface<int>
{
  protected:
    void TearDown() override
    {
        Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
        Race_Hooks.pfnAttractLaunch = attract;
        Race_Hooks.pfnWrapperLaunch = wrapper;
        UndrawnRace::TearDown();
    }
    void (*attract)(int, int) = nullptr;
    void (*wrapper)(int) = nullptr;
};

// Each pick-up is printed with what threw the truck.
TEST_P(CarAICorners, ElevenComputerTrucksKeepToTheRoadForALap)
{
    if (PLAT_ASAN)
        GTEST_SKIP()
            << "under the sanitizer one full field (track 1) is raced: more would take most of CI's time";
    attract = Race_Hooks.pfnAttractLaunch;
    wrapper = Race_Hooks.pfnWrapperLaunch;
    Race_Hooks.pfnAttractLaunch = _CcHandOver;
    Race_Hooks.pfnWrapperLaunch = [](int) { Gameloop_bKill = 1; };
    CcNow = CcLap{};
    ASSERT_EQ(1, racelaunch_Start(GetParam(), 0, 11));
    ASSERT_EQ(12, race_NumRacers());
    racelaunch_Run(_CcWatch);
    printf("track %d: lap %d ft, the pack round on frame %d; %d pick-ups: %d within %d frames of a crash "
           "motion, "
           "%d of a touch with another truck (%d the player)\n",
           GetParam(), (int)CcNow.trackLength, CcNow.lapFrame, CcNow.pickups, CcNow.afterCrash, CcRecent,
           CcNow.afterContact, CcNow.afterPlayer);
    const double aiRoll = std::sqrt(CcNow.aiRoll2 / std::max(CcNow.aiRolls, 1));
    const double playerRoll = std::sqrt(CcNow.playerRoll2 / std::max(CcNow.playerRolls, 1));
    printf(
        "track %d: root mean square roll %.1f degrees for the computer trucks, %.1f for the guided player\n",
        GetParam(), aiRoll, playerRoll);
    EXPECT_GE(CcNow.lapFrame, 0) << "the pack covered the lap within the frame cap";
    EXPECT_EQ(0, CcNow.pickups) << "no computer truck left the road";
    // Trucks that sway with growing swings lean 30 degrees and more all lap long, and which of them falls
    // over is then chance.
    EXPECT_GT(CcNow.aiRolls, 0);
    EXPECT_LT(aiRoll, 25.0) << "the computer trucks keep about upright";
}

std::string _CcTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

// Every track of the track table: 0-8, their mirrors 9-17 and the test track.
INSTANTIATE_TEST_SUITE_P(Tracks, CarAICorners, ::testing::Range(0, RACE_NUM_TRACKS), _CcTrackName);
} // namespace
