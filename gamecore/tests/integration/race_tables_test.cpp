// The generated tracks fit their high-score tables: on every race track a full field's three-lap race,
// started as the selection screens start one, with the player's truck steered as `cabinet --autodrive` steers
// it, ends in a race time between the default race table's first and tenth entries, and the player's best lap
// falls in the default lap table where the two tables agree. The race runs undrawn on the demo archive in
// simulated time; the winner's times are printed beside the player's.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/clock.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/highscore.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/carai.h"
#include "gamecore/race/race.h"
#include "platform/sys/sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int kRtFrameCap = 30 * 60 * 5; // five minutes of race
constexpr int kRtLaps = 3;

// The lap table agrees with the race table when three laps at its first entry, and the standing start's
// slower first lap (about this many hundredths more), stay below the tenth race entry and three at its tenth
// entry reach the first race entry. Where they disagree the race table rules and the lap is not checked.
constexpr unsigned kRtStandingStart = 200;

bool _RtTablesAgree(unsigned raceFirst, unsigned raceTenth, unsigned lapFirst, unsigned lapTenth)
{
    return 3 * lapFirst + kRtStandingStart <= raceTenth && 3 * lapTenth + kRtStandingStart >= raceFirst;
}

// One racer's race on the game clock, which starts at the green light: its lap times and its race time, in
// hundredths.
struct RtRacer
{
    unsigned lapStart = 0;
    unsigned best = 0;
    unsigned laps[kRtLaps] = {};
    unsigned time = 0;
    int lap = -1; // the highest lap reached, -1 before the first crossing (the first lap starts at the green)
};

// What one race saw.
struct RtRun
{
    int frames = 0;
    int handOvers = 0;
    RtRacer racers[RACE_MAX_CONTESTANTS];
    int playerSlot = -1, winnerSlot = -1;    // the first to finish
    unsigned playerTime = 0, playerBest = 0; // the race's own figures at the player's finish
    int raceSlot = -2, lapSlot = -2;         // and the tables' slots the race found for them
    float lapLength = 0;
} RtNow;

unsigned _RtClock(void)
{
    return clock_TimeToHundredths(&Clock_GameClock);
}

// The player's truck steered as the cabinet's stand-in driver steers it: the guide driver's wheel and pedals
// written where the cabinet latches its controls, just before the race takes them.
void _RtAutodrive(void)
{
    Racer_t* player = Racer_pPlayer;
    if (!player || !player->pCar || (player->nFlags & RACER_FLAG_FINISHED))
        return;
    RacerControls_t c = player->Controls;
    carai_GuideControls(player, &c);
    Controls_InputState.fWheel = c.fWheel;
    Controls_InputState.fThrottle = c.fThrottle;
    Controls_InputState.fBrake = c.fBrake;
}

void _RtHandOver(int, int)
{
    RtNow.handOvers++;
    Gameloop_bKill = 1;
}
void _RtWrapper(int)
{
    RtNow.handOvers++;
    Gameloop_bKill = 1;
}
int _RtInitials(int, int, int, int)
{
    RtNow.handOvers++;
    Gameloop_bKill = 1;
    return 1;
}

// Every frame of the game list: each racer's laps timed on the game clock from the green light.
void _RtWatch(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    _hud_bHudInitialized = 0; // the HUD draws nothing
    if (++RtNow.frames > kRtFrameCap)
        Gameloop_bKill = 1;
    RtNow.lapLength = Race_fTrackLength;
    const unsigned now = _RtClock();
    for (int i = 0; i < d->nNumContestants && i < RACE_MAX_CONTESTANTS; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r)
            continue;
        RtRacer& t = RtNow.racers[i];
        // A lap ends when the racer first reaches the next one (a crossing back and forth counts once).
        const int lap = r->nLap == 255 ? -1 : r->nLap;
        if (lap > t.lap)
        {
            if (t.lap >= 0 && t.lap < kRtLaps)
            {
                t.laps[t.lap] = now - t.lapStart;
                t.best = t.best ? std::min(t.best, t.laps[t.lap]) : t.laps[t.lap];
                t.lapStart = now;
            }
            t.lap = lap;
        }
        if (!(r->nFlags & RACE_RACER_FINISHED) || t.time)
            continue;
        t.time = now;
        if (RtNow.winnerSlot < 0)
            RtNow.winnerSlot = i;
        if (r == Racer_pPlayer)
        {
            RtNow.playerSlot = i;
            RtNow.playerTime = clock_TimeToHundredths(&Race_Time);
            RtNow.playerBest =
                race_OkayToHaveBestLap()
                    ? (unsigned)((Race_pBestLap[0] * 60 + Race_pBestLap[1]) * 100 + Race_pBestLap[2])
                    : 0;
            RtNow.raceSlot = Race_nRaceSlot;
            RtNow.lapSlot = Race_nLapSlot;
        }
    }
}

std::string _RtSeconds(unsigned hundredths)
{
    char s[16];
    snprintf(s, sizeof s, "%u.%02u", hundredths / 100, hundredths % 100);
    return s;
}

class RaceTimes : public UndrawnRace, public ::testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        UndrawnRace::SetUp();
        hooks = Race_Hooks;
        Race_Hooks.pfnAttractLaunch = _RtHandOver;
        Race_Hooks.pfnWrapperLaunch = _RtWrapper;
        Race_Hooks.pfnInitialsLaunch = _RtInitials;
        Race_Hooks.pfnLocalDriver = _RtAutodrive;
    }
    void TearDown() override
    {
        Race_Hooks = hooks;
        Race_Hooks.pfnCameraDrawWorld = nullptr; // the fixture puts the world view back
        UndrawnRace::TearDown();
    }
    RaceHooks_t hooks;
};

// The default tables are those of a fresh cabinet: the test's root has no high-score files.
TEST_P(RaceTimes, TheGuidedPlayerFinishesBetweenTheFirstAndTenthEntries)
{
    const int track = GetParam();
    if (PLAT_ASAN && track != 1)
        GTEST_SKIP()
            << "under the sanitizer one track's race (track 1) is run: more would take most of CI's time";
    RtNow = RtRun{};
    racelaunch_FromSelection(track, 0, 11);
    ASSERT_EQ(12, race_NumRacers());
    racelaunch_Run(_RtWatch);

    const HighScoreTable_t* races = highscore_GetTrackTimes(track);
    const HighScoreTable_t* laps = highscore_GetLapTimes(track);
    ASSERT_NE(nullptr, races);
    ASSERT_NE(nullptr, laps);
    const unsigned raceFirst = races->aHotTimes[0].nTimeHundredths;
    const unsigned raceTenth = races->aHotTimes[HIGHSCORE_NUM_ENTRIES - 1].nTimeHundredths;
    const unsigned lapFirst = laps->aHotTimes[0].nTimeHundredths;
    const unsigned lapTenth = laps->aHotTimes[HIGHSCORE_NUM_ENTRIES - 1].nTimeHundredths;
    ASSERT_GE(RtNow.playerSlot, 0) << "the player finished within " << kRtFrameCap << " frames";
    ASSERT_GE(RtNow.winnerSlot, 0);
    const RtRacer& player = RtNow.racers[RtNow.playerSlot];
    const RtRacer& winner = RtNow.racers[RtNow.winnerSlot];
    std::string lapsLine;
    for (unsigned lap : player.laps)
        lapsLine += " " + _RtSeconds(lap);
    printf(
        "track %d: lap %d ft; the player %s s (laps%s), best lap %s s; the winner (slot %d) %s s, best lap "
        "%s s; the race table %s-%s s, the lap table %s-%s s\n",
        track, (int)RtNow.lapLength, _RtSeconds(RtNow.playerTime).c_str(), lapsLine.c_str(),
        _RtSeconds(RtNow.playerBest).c_str(), RtNow.winnerSlot, _RtSeconds(winner.time).c_str(),
        _RtSeconds(winner.best).c_str(), _RtSeconds(raceFirst).c_str(), _RtSeconds(raceTenth).c_str(),
        _RtSeconds(lapFirst).c_str(), _RtSeconds(lapTenth).c_str());
    RecordProperty("player", _RtSeconds(RtNow.playerTime) + " " + _RtSeconds(RtNow.playerBest));
    RecordProperty("winner", _RtSeconds(winner.time) + " " + _RtSeconds(winner.best));

    EXPECT_EQ(1, RtNow.handOvers) << "the game master handed over once";
    // The race's own figures agree with the clock's at the finish, lap by lap.
    EXPECT_EQ(player.time, RtNow.playerTime);
    EXPECT_EQ(player.best, RtNow.playerBest);
    // Between the first and tenth entries: a time below the first would take slot 0, one at or past the
    // tenth none.
    EXPECT_GE(RtNow.playerTime, raceFirst) << "a great player's time tops the race table";
    EXPECT_LT(RtNow.playerTime, raceTenth) << "a good player's time enters the race table";
    EXPECT_GE(RtNow.raceSlot, 1) << "the race enters the race table below its first entry";
    if (_RtTablesAgree(raceFirst, raceTenth, lapFirst, lapTenth))
    {
        EXPECT_GE(RtNow.playerBest, lapFirst) << "a great player's lap tops the lap table";
        EXPECT_LT(RtNow.playerBest, lapTenth) << "a good player's lap enters the lap table";
        EXPECT_GE(RtNow.lapSlot, 1) << "the best lap enters the lap table below its first entry";
    }
}

std::string _RtTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

// The race tracks 0-8 and their mirrors 9-17; the test track has no tables.
INSTANTIATE_TEST_SUITE_P(Tracks, RaceTimes, ::testing::Range(0, 18), _RtTrackName);
} // namespace
