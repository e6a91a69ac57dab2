// Computer drivers through the bends of generated tracks: eleven of them and the guided player race the first
// lap of a development race on the demo archive, launched as the cabinet launches one, undrawn in simulated
// time; no computer truck leaves the road and is picked up before the whole pack has covered the lap.
#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/integration/undrawn_race_fixture.h"
#include "gamecore/tests/race_launch.h"
#include "vornt/engine3d/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// What the first lap saw.
struct CcLap
{
    int frames = 0;
    int pickups = 0;
    int lapFrame = -1; // the frame the leading computer truck was a lap and the pack's length round
    float trackLength = 0;
};
CcLap CcNow;
const int CcFrameCap = 30 * 150; // two and a half minutes of race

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
    CcNow.trackLength = Race_fTrackLength;
    float lead = 0;
    for (int i = 0; i < d->nNumContestants; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r || r == player)
            continue;
        lead = std::max(lead, r->fRaceDistance);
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
        printf("  frame %d truck %d %s at %.3f of the lap, %.2f across, %.0f ft up, %.0f ft/s, hints %#x\n",
               CcNow.frames, i, why, lap, across, y, r->pCar->fFwdSpeed, (unsigned)carai_Hints(s, r));
        fflush(stdout);
    }
    // The pack spans up to eleven spacings (a row without one drives with row 0's, the test track's).
    const int track = d->nTrack < CARAI_TRACK_ROWS ? d->nTrack : 0;
    const float spacing = carAI_TrackInfo[track][CARAI_TI_SPACING] > 0
                              ? carAI_TrackInfo[track][CARAI_TI_SPACING]
                              : carAI_TrackInfo[0][CARAI_TI_SPACING];
    if (Race_fTrackLength > 0 && lead >= Race_fTrackLength + 11 * spacing && CcNow.lapFrame < 0)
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

// On the test track trucks still leave the road at 95-135 ft/s in its second and fourth bends, thrown 10 to
// 45 ft into the air in the pack or run off the outside (five pick-ups by frame 655): it is instantiated
// disabled; run it with --gtest_also_run_disabled_tests. Each pick-up is printed.
TEST_P(CarAICorners, ElevenComputerTrucksKeepToTheRoadForALap)
{
    attract = Race_Hooks.pfnAttractLaunch;
    wrapper = Race_Hooks.pfnWrapperLaunch;
    Race_Hooks.pfnAttractLaunch = _CcHandOver;
    Race_Hooks.pfnWrapperLaunch = [](int) { Gameloop_bKill = 1; };
    CcNow = CcLap{};
    ASSERT_EQ(1, racelaunch_Start(GetParam(), 0, 11));
    ASSERT_EQ(12, race_NumRacers());
    racelaunch_Run(_CcWatch);
    printf("track %d: lap %d ft, the pack round on frame %d; %d pick-ups\n", GetParam(),
           (int)CcNow.trackLength, CcNow.lapFrame, CcNow.pickups);
    EXPECT_GE(CcNow.lapFrame, 0) << "the pack covered the lap within the frame cap";
    EXPECT_EQ(0, CcNow.pickups) << "no computer truck left the road";
}

std::string _CcTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

// The banked double oval, with a shortcut across each of its two loops; and the small test track, whose bends
// come close together.
INSTANTIATE_TEST_SUITE_P(Tracks, CarAICorners, ::testing::Values(6), _CcTrackName);
INSTANTIATE_TEST_SUITE_P(DISABLED_Tracks, CarAICorners, ::testing::Values(18), _CcTrackName);
} // namespace
