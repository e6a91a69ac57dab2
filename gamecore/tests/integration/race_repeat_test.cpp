// Tests that nothing one race leaves behind reaches the next race's simulation.
//
// The same race twice on one cabinet with other games between them: linked cabinets have different
// histories (demo races, earlier races, alternate games), so nothing one race leaves behind may reach the
// next race's simulation. A full field's race after a demo race and an alternate game, on each of the
// nineteen tracks, and a demolition derby after a demo race, end on the same frame with the same checksums of
// every racer on every frame. Nothing is drawn.
#include "gamecore/tests/integration/undrawn_race_fixture.h"

#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/racer.h"
#include "gamecore/frontend/attract.h"
#include "gamecore/frontend/attract_movie.h"
#include "gamecore/frontend/wrapper.h"
#include "gamecore/frontend/wrapper_internal.h"
#include "gamecore/hud/hud.h"
#include "gamecore/race/racestat.h"
#include "gamecore/track/tracks.h"
#include "platform/fs/fs.h"
#include "platform/sys/sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// What one race saw: each frame's checksums of every contestant, by slot.
struct RpRun
{
    int frames = 0;
    int finishFrame = -1; // the player's finish
    int handOvers = 0;    // the game master's hand-overs to the next mode
    int contestants = 0;
    std::vector<uint32_t> sums;
};
RpRun RpNow;
bool RpWatchSums = false; // the games between the two races are only run, not watched
const int RpFrameCap = 30 * 60 * 6;

void _RpHandOver(int, int)
{
    RpNow.handOvers++;
    Gameloop_bKill = 1;
}
void _RpWrapper(int)
{
    RpNow.handOvers++;
    Gameloop_bKill = 1;
}
int _RpInitials(int, int, int, int)
{
    RpNow.handOvers++;
    Gameloop_bKill = 1;
    return 1;
}

// Every frame of the game list: the checksums, and the guided player (none in a demo race).
void _RpWatch(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (++RpNow.frames > RpFrameCap)
        Gameloop_bKill = 1;
    if (!d)
        return;
    Hud_bHudInitialized = 0; // the HUD draws nothing
    Racer_t* player = Racer_pPlayer;
    if (RpWatchSums)
    {
        RpNow.contestants = d->nNumContestants;
        for (int i = 0; i < d->nNumContestants; i++)
        {
            Racer_t* r = d->aContestants[i].pRacer;
            RpNow.sums.push_back(r ? racer_CalcCheckSum(r) : 0);
        }
    }
    if (player && (player->nFlags & RACE_RACER_FINISHED) && RpNow.finishFrame < 0)
        RpNow.finishFrame = RpNow.frames;
    racelaunch_GuidePlayer(player);
}

// The race history and the audits the computer drivers take their pace from: what a cabinet carries from
// race to race on purpose, and what linked cabinets merge into one figure over the link. The second race is
// given the first one's.
struct RpHistory
{
    Audits_t audits;
    std::vector<std::vector<uint8_t>> files;
};
const char* const RpHistoryFiles[] = {RACESTAT_PRIMARY_FILE, RACESTAT_SECOND_FILE};

std::string _RpHostPath(const char* name)
{
    char host[512] = "";
    plat_MapPath(name, host, sizeof host);
    return host;
}

class RaceRepeat : public UndrawnRace, public ::testing::WithParamInterface<int>
{
  protected:
    void SetUp() override
    {
        UndrawnRace::SetUp();
        saved = Race_Hooks;
        Race_Hooks.pfnAttractLaunch = _RpHandOver;
        Race_Hooks.pfnWrapperLaunch = _RpWrapper;
        Race_Hooks.pfnInitialsLaunch = _RpInitials;
        Race_nNumLaps = PLAT_ASAN ? 1 : 0; // the tracks' own three laps; one under the sanitizer
    }
    void TearDown() override
    {
        Race_nNumLaps = 0;
        Race_Hooks = saved;
        UndrawnRace::TearDown();
    }
    RpHistory History()
    {
        RpHistory h;
        h.audits = Audits;
        for (const char* name : RpHistoryFiles)
        {
            std::vector<uint8_t> bytes;
            if (FILE* f = fopen(_RpHostPath(name).c_str(), "rb"))
            {
                uint8_t buf[4096];
                for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
                    bytes.insert(bytes.end(), buf, buf + n);
                fclose(f);
            }
            h.files.push_back(bytes);
        }
        return h;
    }
    void PutBack(const RpHistory& h)
    {
        Audits = h.audits;
        for (size_t i = 0; i < h.files.size(); i++)
        {
            FILE* f = fopen(_RpHostPath(RpHistoryFiles[i]).c_str(), "wb");
            ASSERT_NE(nullptr, f) << RpHistoryFiles[i];
            fwrite(h.files[i].data(), 1, h.files[i].size(), f);
            fclose(f);
        }
        racestat_InitStats(0);
    }
    // Runs a mode's race from its launch to the game master's hand-over.
    RpRun Run()
    {
        racelaunch_Run(_RpWatch);
        EXPECT_EQ(1, RpNow.handOvers) << "the race ended and handed over";
        racelaunch_ReleaseRace();
        return RpNow;
    }
    // The player lets go of the wheel and the pedals before each game.
    void Start(bool watch)
    {
        RpNow = RpRun{};
        RpWatchSums = watch;
        Controls_InputState.fWheel = Controls_InputState.fThrottle = Controls_InputState.fBrake = 0.0f;
    }
    // The full field's race as the development start launches it.
    RpRun Race(int track, bool watch)
    {
        Start(watch);
        EXPECT_EQ(1, racelaunch_Start(track, 0, 11));
        return Run();
    }
    // Attract mode's demo race of a demoable track, to its end.
    RpRun Demo(int index)
    {
        Start(false);
        EXPECT_GT(attract_CountDemoScripts(), 0);
        const int track = attract_DemoableTrack(index % std::max(1, attract_CountDemoScripts()));
        EXPECT_GE(track, 0);
        attract_Launch(ATTRACT_MODE_DEMO, track);
        return Run();
    }
    // An alternate game started from the selection screens' choices (no link), to its end.
    RpRun Alternate(int game, int track, bool watch)
    {
        Start(watch);
        Wrapper_nGameSelected = game;
        Wrapper_nTrackSelected = track;
        Wrapper_nTruckSelected = 5;
        Wrapper_bAutomatic = 1;
        Race_nNumDrones = 7;
        wrapper_StartRace();
        return Run();
    }
    // The two runs alike: the same frames, the same checksums of every racer on every frame.
    static void ExpectAlike(const RpRun& a, const RpRun& b)
    {
        ASSERT_GT(a.contestants, 0);
        EXPECT_EQ(a.finishFrame, b.finishFrame);
        EXPECT_EQ(a.frames, b.frames);
        const size_t n = std::min(a.sums.size(), b.sums.size());
        const size_t at =
            std::mismatch(a.sums.begin(), a.sums.begin() + n, b.sums.begin()).first - a.sums.begin();
        EXPECT_EQ(n, at) << "the second race parted from the first on frame " << at / a.contestants + 1
                         << ", contestant " << at % a.contestants;
        EXPECT_EQ(a.sums.size(), b.sums.size());
    }
    RaceHooks_t saved;
};

// The three alternate games in turn over the tracks, each on another track than the race's.
TEST_P(RaceRepeat, TheSameRaceAfterADemoAndAnAlternateGameEndsAlikeToTheBit)
{
    const int track = GetParam();
    if (PLAT_ASAN && track % 6 != 1)
        GTEST_SKIP() << "under the sanitizer three of the tracks race, one lap each";
    static const int kGames[] = {RACE_GAME_DERBY, RACE_GAME_SNAG_THE_FLAG, RACE_GAME_BOMBS_AWAY};
    const RpHistory history = History();
    const RpRun a = Race(track, true);
    ASSERT_GE(a.finishFrame, 0) << "the player finished";
    Demo(track);
    Alternate(kGames[track % 3], (track + 5) % RACE_NUM_TRACKS, false);
    PutBack(history);
    ExpectAlike(a, Race(track, true));
}

INSTANTIATE_TEST_SUITE_P(Tracks, RaceRepeat, ::testing::Range(0, RACE_NUM_TRACKS),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "Track" + std::to_string(info.param); });

// A derby blows computer trucks up with the synchronised generator's draws, which a race without other
// players takes from wherever the games before left it, unless the launch starts it afresh.
class DerbyRepeat : public RaceRepeat
{
};

TEST_P(DerbyRepeat, TheSameDerbyAfterADemoRaceEndsAlikeToTheBit)
{
    const int track = GetParam();
    const RpHistory history = History();
    const RpRun a = Alternate(RACE_GAME_DERBY, track, true);
    Demo(track);
    PutBack(history);
    ExpectAlike(a, Alternate(RACE_GAME_DERBY, track, true));
}

INSTANTIATE_TEST_SUITE_P(Tracks, DerbyRepeat, ::testing::Values(5),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "Track" + std::to_string(info.param); });
} // namespace
