// Tests that the computer drivers' difficulty follows how often a cabinet's players win.
//
// The computer drivers' difficulty in whole races: a cabinet whose players never win, set to its easiest,
// against one whose players win more often than the operator's target, set to its hardest; with the easier
// score scale the guided player finishes ahead of more computer trucks over the tracks.
#include "gamecore/race/carai.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/operator.h"
#include "gamecore/framework/racer.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/race.h"
#include "gamecore/tests/race_launch.h"
#include "platform/sys/sanitizer.h"
#include "testsupport/temproot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What one race saw of the player.
struct DfRace
{
    int frames = 0;
    int finishFrame = -1;
    int place = -1;       // the player's place when it finished (or on the last frame)
    int ahead = 0;        // the computer trucks placed behind the player then
    float scale = -1.0f;  // the score scale the computer drivers raced with after the green light
    int scaleChanged = 0; // 1 when it changed during the race
    int pickups = 0;      // computer trucks picked up off the road before then
    float lead = 0.0f;    // the leading and the last computer truck's race distance less the player's then
    float last = 0.0f;
};
DfRace DfNow;
const int DfFrameCap = 30 * 60 * 8; // eight minutes of race

void _DfHandOver(int, int)
{
    Gameloop_bKill = 1;
}
void _DfWrapper(int)
{
    Gameloop_bKill = 1;
}

// The guided player, and its place among the computer trucks until it finishes; the race is stopped there.
void _DfDrive(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    Racer_t* player = Racer_pPlayer;
    if (!d || !player)
        return;
    if (++DfNow.frames > DfFrameCap)
        Gameloop_bKill = 1;
    Hud_bHudInitialized = 0; // the HUD draws nothing
    if (race_TestState(RACE_STATE_GREEN))
    {
        if (DfNow.scale >= 0.0f && DfNow.scale != carAI_curScoreScale)
            DfNow.scaleChanged = 1;
        DfNow.scale = carAI_curScoreScale;
    }
    DfNow.place = player->nPlace;
    DfNow.ahead = 0;
    DfNow.lead = -FLT_MAX;
    DfNow.last = FLT_MAX;
    for (int i = 0; i < d->nNumContestants; i++)
    {
        const Racer_t* r = d->aContestants[i].pRacer;
        if (!r || r == player)
            continue;
        DfNow.ahead += r->nPlace > player->nPlace;
        DfNow.pickups += r->nPickupActive == 1;
        DfNow.lead = std::max(DfNow.lead, r->fRaceDistance - player->fRaceDistance);
        DfNow.last = std::min(DfNow.last, r->fRaceDistance - player->fRaceDistance);
    }
    if (player->nFlags & RACE_RACER_FINISHED)
    {
        DfNow.finishFrame = DfNow.frames;
        Gameloop_bKill = 1; // what follows the player's finish does not change the count
    }
    racelaunch_GuidePlayer(player);
}

// The two cabinets compared. Both play to an operator's target of 30 % wins over a history of ten races.
struct DfSetting
{
    const char* what;
    unsigned baseDifficulty; // the operator's, for the track raced
    int wins;                // of the ten races before
    float scale;             // the score scale that gives
};
const int DfTarget = 30;
const int DfHistory = 10;
const DfSetting DfEasiest = {"players never winning, base difficulty 0", 0, 0, 2.75f};
const DfSetting DfHardest = {"players 10 % above target, base difficulty 100", 100, 4, 0.0f};

class CarAIDifficultyField : public LowTest
{
  protected:
    void SetUp() override
    {
        settings = OperatorSettings;
        audits = Audits;
    }
    void TearDown() override
    {
        PowerOff();
        OperatorSettings = settings;
        Audits = audits;
    }
    // A new cabinet each race, its drive its own: nothing of the last race's history is left.
    void PowerOn()
    {
        PowerOff();
        root = std::make_unique<TempRoot>();
        ASSERT_EQ(1, racelaunch_PowerOn(*root, arena));
        Race_Hooks.pfnAttractLaunch = _DfHandOver;
        Race_Hooks.pfnWrapperLaunch = _DfWrapper;
        Race_Hooks.pfnCameraDrawWorld = nullptr;
    }
    void PowerOff()
    {
        if (!root)
            return;
        racelaunch_ReleaseRace(); // the race was stopped at the player's finish
        racelaunch_PowerOff();
        root.reset();
    }
    // One race of laps laps (0: the track's own) against eleven computer trucks on a cabinet set as s.
    DfRace Race(int track, int laps, const DfSetting& s)
    {
        PowerOn();
        OperatorSettings.nFreePlayTargetPercentage = DfTarget;
        OperatorSettings.aTrackSettings[track].nBaseDifficulty = s.baseDifficulty;
        racelaunch_PlayHistory(track, DfHistory, s.wins);
        DfNow = DfRace{};
        const int savedLaps = Race_nNumLaps;
        Race_nNumLaps = laps;
        EXPECT_EQ(1, racelaunch_Start(track, 0, 11));
        EXPECT_EQ(12, race_NumRacers());
        racelaunch_Run(_DfDrive); // stopped at the player's finish, or by the frame cap
        Race_nNumLaps = savedLaps;
        EXPECT_NEAR(s.scale, DfNow.scale, 1e-6f) << "track " << track << ", " << s.what;
        EXPECT_EQ(0, DfNow.scaleChanged) << "track " << track << ", " << s.what;
        EXPECT_GE(DfNow.finishFrame, 0) << "track " << track << ", " << s.what << ": the player finished";
        return DfNow;
    }
    // Both settings on each track; the computer trucks the player finished ahead of, summed over the tracks
    // for the easiest (first) and the hardest (second). Each track's counts are printed.
    std::pair<int, int> Compare(const std::vector<int>& tracks, int laps)
    {
        std::pair<int, int> sums(0, 0);
        for (int track : tracks)
        {
            const DfRace easy = Race(track, laps, DfEasiest);
            const DfRace hard = Race(track, laps, DfHardest);
            for (const DfRace* r : {&easy, &hard})
                printf(
                    "track %d, scale %.2f: the player finished on frame %d, place %d, ahead of %d computer "
                    "trucks; the leading one %+.0f ft and the last %+.0f ft ahead of the player; %d "
                    "pick-ups\n",
                    track, r->scale, r->finishFrame, r->place, r->ahead, r->lead, r->last, r->pickups);
            RecordProperty("track" + std::to_string(track),
                           std::to_string(easy.ahead) + " " + std::to_string(hard.ahead));
            sums.first += easy.ahead;
            sums.second += hard.ahead;
        }
        printf("sum over %zu tracks: %d with the largest scale, %d with scale 0\n", tracks.size(), sums.first,
               sums.second);
        return sums;
    }
    std::unique_ptr<TempRoot> root;
    LowVector<unsigned char> arena;
    OperatorSettings_s settings;
    Audits_t audits;
};

// Two laps on the first generated track: what a test run affords. The pack's targets follow the player from
// the first lap line on, so a single lap shows little of the scale.
TEST_F(CarAIDifficultyField, TheLargerScaleLetsThePlayerFinishAheadOfMoreTrucks)
{
    if (PLAT_ASAN)
        GTEST_SKIP()
            << "under the sanitizer one full field (track 1) is raced: more would take most of CI's time";
    const std::pair<int, int> sums = Compare({1}, 2);
    EXPECT_GT(sums.first, sums.second);
}

// Every distinct generated track, two laps each: what CI affords of the comparison over the tracks. The
// laps come from TRELVANE_DIFFICULTY_LAPS when it is set (0 for the tracks' own three), for the full
// comparison by hand.
TEST_F(CarAIDifficultyField, OverTheTenDistinctTracksTheLargerScaleLetsThePlayerAheadOfMoreTrucks)
{
    if (PLAT_ASAN)
        GTEST_SKIP()
            << "under the sanitizer one full field (track 1) is raced: more would take most of CI's time";
    const char* laps = getenv("TRELVANE_DIFFICULTY_LAPS");
    const std::pair<int, int> sums = Compare({0, 1, 2, 3, 4, 5, 6, 7, 8, 18}, laps ? atoi(laps) : 2);
    EXPECT_GT(sums.first, sums.second);
}
} // namespace
