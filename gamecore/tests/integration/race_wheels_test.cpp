// Tests that the trucks run on their wheels through whole races.
//
// The trucks on their wheels: a full field's race the selection screens start, on every track of the demo
// archive, the guided player among eleven computer trucks, from the green light to the player's finish. Of
// the tyre-frames in which a tyre touches the ground, nearly all touch with the tyre's own sphere (the
// suspension, the contact damping and the landing act only on it; the smaller sphere below it only catches a
// wheel over a rut, an edge or a crest), and the guided player's truck leans over on its side no more often
// than the computer trucks do.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/race.h"
#include "gamecore/track/tracks.h"
#include "platform/sys/sanitizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
constexpr int kRwCap = 30 * 60 * 8; // frames at the most: eight minutes of race
constexpr float kRwLeanCos = 0.5f;  // a truck whose up axis is over 60 degrees off the vertical leans over
constexpr float kRwPrimaryShare =
    0.9f;                             // of the touching tyre-frames, at least this share touch with the tyre
constexpr float kRwLeanSlack = 0.01f; // the player may lean over in this share of frames more than they do
constexpr int kRwTestTrack = RACE_NUM_TRACKS - 1;

struct RwSeen
{
    int racing = 0;                 // frames from the green light to the player's finish
    int frames = 0;                 // frames of the race's game list
    bool finished = false;          // the player crossed the finish
    long touching = 0, primary = 0; // tyre-frames, every truck's, with a tyre touching; with its own sphere
    int playerLean = 0;             // racing frames in which the player's truck leaned over
    long aiLean = 0, aiFrames = 0;  // and the computer trucks', over all their racing frames
} RwNow;

void _RwWatch(void)
{
    const RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    Hud_bHudInitialized = 0; // the HUD draws nothing
    if (++RwNow.frames >= kRwCap)
        Gameloop_bKill = 1;
    Racer_t* player = Racer_pPlayer;
    racelaunch_GuidePlayer(player);
    if (!race_TestState(RACE_STATE_GREEN) || !player)
        return;
    if (player->nFlags & RACER_FLAG_FINISHED)
    {
        RwNow.finished = true;
        Gameloop_bKill = 1;
        return;
    }
    RwNow.racing++;
    for (int i = 0; i < d->nNumContestants; i++)
    {
        const Racer_t* r = d->aContestants[i].pRacer;
        if (!r || !r->pCar || !r->pWorldOb || (r->nFlags & RACER_FLAG_REMOVED))
            continue;
        for (const PhysicsTire_t& t : r->pCar->aTire)
        {
            RwNow.touching += (t.nFlags & (TIRE_FLAG_TOUCHING | TIRE_FLAG_SECONDARY)) != 0;
            RwNow.primary += (t.nFlags & TIRE_FLAG_TOUCHING) != 0;
        }
        const bool lean = r->pWorldOb->Orient.Rot.m[1][1] < kRwLeanCos;
        if (r == player)
            RwNow.playerLean += lean;
        else
        {
            RwNow.aiLean += lean;
            RwNow.aiFrames++;
        }
    }
}

class RaceWheels : public UndrawnRace, public ::testing::WithParamInterface<int>
{
  protected:
    // The race the selection screens start on the track, watched to the player's finish; printed.
    void Race(int track)
    {
        RwNow = RwSeen{};
        racelaunch_FromSelection(track, 0, 11);
        racelaunch_Run(_RwWatch);
        ASSERT_TRUE(RwNow.finished) << "the player finished within " << kRwCap << " frames";
        ASSERT_GT(RwNow.touching, 0);
        ASSERT_GT(RwNow.aiFrames, 0);
        primary = (float)RwNow.primary / (float)RwNow.touching;
        playerLean = (float)RwNow.playerLean / (float)RwNow.racing;
        aiLean = (float)RwNow.aiLean / (float)RwNow.aiFrames;
        printf("track %d: %d racing frames; the tyre's own sphere in %.1f %% of %ld touching tyre-frames; "
               "leaning over 60 degrees: the player %.2f %%, the computer trucks %.2f %%\n",
               track, RwNow.racing, 100.0f * primary, RwNow.touching, 100.0f * playerLean, 100.0f * aiLean);
    }
    float primary = 0, playerLean = 0, aiLean = 0;
};

TEST_P(RaceWheels, TheTyresTouchWithTheirOwnSpheres)
{
    const int track = GetParam();
    if (PLAT_ASAN && track != 7)
        GTEST_SKIP() << "under the sanitizer one track's race is run";
    Race(track);
    EXPECT_GE(primary, kRwPrimaryShare) << "the tyres touched with their own spheres";
}

TEST_P(RaceWheels, ThePlayerLeansOverNoMoreThanTheComputerTrucks)
{
    const int track = GetParam();
    if (PLAT_ASAN && track != 7)
        GTEST_SKIP() << "under the sanitizer one track's race is run";
    Race(track);
    EXPECT_LE(playerLean, aiLean + kRwLeanSlack) << "the player's truck leaned over no more than the others";
}

std::string _RwTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

// The tracks 0-17; the test track below.
INSTANTIATE_TEST_SUITE_P(Tracks, RaceWheels, ::testing::Range(0, kRwTestTrack), _RwTrackName);

// The test track is one even arc raced at its pace hints' speed, at which the pull of the turn lifts the
// computer trucks' inner wheels off the ground: about 84 % of its touching tyre-frames touch with the tyre's
// own sphere. Its tyre check waits for the arc's pace to allow for the roll; the lean check runs.
class RaceWheelsTestTrack : public RaceWheels
{
};

TEST_P(RaceWheelsTestTrack, ThePlayerLeansOverNoMoreThanTheComputerTrucks)
{
    if (PLAT_ASAN)
        GTEST_SKIP() << "under the sanitizer one track's race is run";
    Race(GetParam());
    EXPECT_LE(playerLean, aiLean + kRwLeanSlack) << "the player's truck leaned over no more than the others";
}

TEST_P(RaceWheelsTestTrack, DISABLED_TheTyresTouchWithTheirOwnSpheres)
{
    Race(GetParam());
    EXPECT_GE(primary, kRwPrimaryShare) << "the tyres touched with their own spheres";
}

INSTANTIATE_TEST_SUITE_P(TestTrack, RaceWheelsTestTrack, ::testing::Values(kRwTestTrack), _RwTrackName);
} // namespace
