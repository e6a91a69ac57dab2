// Tests of a full field racing the generated tracks.
//
// A full field on the generated tracks: eleven computer drivers and the guided player race the track's laps
// from the countdown to the results, launched as the cabinet launches a race, on the demo archive in
// simulated time; no computer truck leaves the road, and the field finishes in a plausible spread. Nothing is
// drawn: the world view and the HUD are left out, as the race's steps do not read them, and they cost most of
// a frame.
#include "gamecore/race/race.h"

#include "testsupport/lowtest.h"
#include "platform/sys/lowmem.h"
#include "console/cpuspeed.h"
#include "console/network.h"
#include "gamecore/framework/audits.h"
#include "gamecore/framework/controls.h"
#include "gamecore/framework/mproc.h"
#include "gamecore/framework/racer.h"
#include "gamecore/game/game.h"
#include "gamecore/game/gameinit.h"
#include "gamecore/game/gameloop.h"
#include "gamecore/hud/hud.h"
#include "gamecore/physics/physics.h"
#include "gamecore/race/carai.h"
#include "gamecore/tests/race_launch.h"
#include "gamecore/track/tracks.h"
#include "platform/clock/clock.h"
#include "platform/glide/glidesim.h"
#include "platform/sys/sanitizer.h"
#include "testsupport/buildpaths.h"
#include "testsupport/enginerig.h"
#include "testsupport/temproot.h"
#include "vornt/base/r2file.h"
#include "vornt/engine3d/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What one race saw.
struct RfRun
{
    int frames = 0;           // frames of the race's game list
    int pickups = 0;          // trucks picked up off the road while racing
    int pickupsFinished = 0;  // and after their finish, pulling over
    int handOvers = 0;        // the game master's hand-overs
    float playerDistance = 0; // the player's race distance when it finished
    float trackLength = 0;
    int laps = 0;                  // the race's
    float spacing = 0;             // the track's pack spacing
    std::vector<float> aiDistance; // each computer truck's race distance at the player's finish
    std::vector<int> pickedUp;     // by computer truck
    int finishFrame = -1;
    std::vector<int> places; // each computer truck's place then
    int playerPlace = 0;
    int firstPickup = -1;  // the frame of the first pick-up
    std::string pickupLog; // each pick-up: frame, truck, why, where on the lap (0..1) and speed
    float playerLast = 0;  // the player's race distance on the last frame seen
    int playerLap = 0;
    float playerOdometer = 0;   // and the ground it had covered
    uint32_t checksum = 0;      // the racers' lockstep checksums, folded over every frame
    std::vector<uint32_t> sums; // each frame's, by contestant slot
    std::vector<int> aiLaps;    // each computer truck's lap counter at the player's finish
    std::vector<int> aiBlownUp; // and whether the player's hits blew it up (its wreck took its place)
    // By contestant slot, from the frames before: the truck in a crash motion (a turn-over's flight among
    // them; the pick-up clears it), and its fastest forward speed over the last two seconds.
    std::vector<int> crashing = std::vector<int>(RACE_MAX_CONTESTANTS);
    std::vector<std::vector<float>> speeds = std::vector<std::vector<float>>(RACE_MAX_CONTESTANTS);
};
RfRun RfNow;
const int RfFrameCap = 30 * 60 * 8; // eight minutes of race

void _RfHandOver(int, int)
{
    RfNow.handOvers++;
    Gameloop_bKill = 1;
}
void _RfWrapper(int)
{
    RfNow.handOvers++;
    Gameloop_bKill = 1;
}
// A time good enough for the tables goes on to initials entry: the hand-over too. Past it, attract mode would
// run a demo race of its own, whose trucks are not this race's.
int _RfInitials(int, int, int, int)
{
    RfNow.handOvers++;
    Gameloop_bKill = 1;
    return 1;
}

// The guided player and the watcher of the computer trucks, every frame of the game list.
void _RfDrive(void)
{
    RaceDescription_t* d = Race_pCurrentRace;
    if (!d)
        return;
    if (++RfNow.frames > RfFrameCap)
        Gameloop_bKill = 1;
    Hud_bHudInitialized = 0; // the HUD draws nothing
    Racer_t* player = Racer_pPlayer;
    for (int i = 0; i < d->nNumContestants; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        const uint32_t sum = r ? racer_CalcCheckSum(r) : 0;
        RfNow.checksum = RfNow.checksum * 31u + sum;
        RfNow.sums.push_back(sum);
    }
    if (player)
    {
        RfNow.playerLast = player->fRaceDistance;
        RfNow.playerLap = player->nLap;
        RfNow.playerOdometer = player->fOdometer;
    }
    racelaunch_GuidePlayer(player);
    size_t k = 0;
    for (int i = 0; i < d->nNumContestants; i++)
    {
        Racer_t* r = d->aContestants[i].pRacer;
        if (!r)
            continue;
        const int finished = (r->nFlags & RACE_RACER_FINISHED) != 0;
        if (r->nPickupActive == 1 && (r == player || finished))
        {
            char line[160];
            const char* why = !r->nPathLostCountdown ? "path-lost" : !r->nStuckCountdown ? "stuck" : "upset";
            snprintf(line, sizeof line, "  frame %d %s %d picked up%s (%s, %.0f ft/s, lap %d)\n",
                     RfNow.frames, r == player ? "the player, slot" : "a computer truck, slot", i,
                     finished ? " after its finish" : "", why, r->pCar->fFwdSpeed, r->nLap);
            RfNow.pickupLog += line;
            if (finished)
                RfNow.pickupsFinished++;
            else if (RfNow.pickups++ == 0)
                RfNow.firstPickup = RfNow.frames;
        }
        if (i < RACE_MAX_CONTESTANTS)
        {
            std::vector<float>& seen = RfNow.speeds[(size_t)i];
            seen.push_back(r->pCar->fFwdSpeed);
            if (seen.size() > 60)
                seen.erase(seen.begin());
        }
        if (r == player)
            continue;
        if (RfNow.pickedUp.size() <= k)
            RfNow.pickedUp.push_back(0);
        if (r->nPickupActive == 1 && !finished)
        {
            // The trigger, read from what the racer's countdowns were left at: the path lost, stuck, or
            // (neither) upside down or blown up.
            const char* why = !r->nPathLostCountdown ? "path-lost" : !r->nStuckCountdown ? "stuck" : "upset";
            const float lap = Race_fTrackLength > 0 && r->pPathSector
                                  ? 1.0f - r->pPathSector->pFrontEdge->fLengthToGo / Race_fTrackLength
                                  : -1.0f;
            const std::vector<float>& seen = RfNow.speeds[(size_t)i];
            const float fastest = seen.empty() ? 0.0f : *std::max_element(seen.begin(), seen.end());
            char line[192];
            snprintf(
                line, sizeof line,
                "  frame %d truck %zu %s at %.3f of the lap, %.0f ft/s (%.0f at the most in the two seconds "
                "before)%s\n",
                RfNow.frames, k, why, lap, r->pCar->fFwdSpeed, fastest,
                RfNow.crashing[(size_t)i] ? ", in a crash motion" : "");
            RfNow.pickupLog += line;
            RfNow.pickups++;
            if (RfNow.firstPickup < 0)
                RfNow.firstPickup = RfNow.frames;
            RfNow.pickedUp[k]++;
        }
        RfNow.crashing[(size_t)i] = (r->pCar->nFlags & PHYSICS_FLAG_CRASH) != 0;
        k++;
    }
    if (player && (player->nFlags & RACE_RACER_FINISHED) && RfNow.finishFrame < 0)
    {
        RfNow.finishFrame = RfNow.frames;
        RfNow.playerDistance = player->fRaceDistance;
        RfNow.trackLength = Race_fTrackLength;
        RfNow.laps = d->nLaps;
        RfNow.playerPlace = player->nPlace;
        for (int i = 0; i < d->nNumContestants; i++)
        {
            Racer_t* r = d->aContestants[i].pRacer;
            if (r && r != player)
            {
                RfNow.aiDistance.push_back(r->fRaceDistance);
                RfNow.aiLaps.push_back(r->nLap);
                RfNow.aiBlownUp.push_back((r->nFlags & RACER_FLAG_REMOVED) != 0);
                RfNow.places.push_back(r->nPlace);
            }
        }
    }
}

class RaceField : public LowTestWithParam<int>
{
  protected:
    // The cabinet powered on with the demo archive, the world view left undrawn.
    void SetUp() override
    {
        root.reset(); // the last cabinet's root goes before the next one is made
        root = std::make_unique<TempRoot>();
        ASSERT_EQ(1, racelaunch_PowerOn(*root, arena));
        Race_Hooks.pfnAttractLaunch = _RfHandOver;
        Race_Hooks.pfnWrapperLaunch = _RfWrapper;
        Race_Hooks.pfnInitialsLaunch = _RfInitials;
        Race_Hooks.pfnCameraDrawWorld = nullptr;
    }
    void TearDown() override
    {
        racelaunch_PowerOff();
    }
    RfRun Race(int track)
    {
        RfNow = RfRun{};
        EXPECT_EQ(1, racelaunch_Start(track, 0, 11));
        EXPECT_EQ(12, race_NumRacers());
        // A row without a spacing drives with row 0's (the test track's).
        RfNow.spacing = carAI_TrackInfo[track][CARAI_TI_SPACING] > 0
                            ? carAI_TrackInfo[track][CARAI_TI_SPACING]
                            : carAI_TrackInfo[0][CARAI_TI_SPACING];
        racelaunch_Run(_RfDrive); // the frame cap may stop the race
        return RfNow;
    }
    // A cabinet of its own for each race: the race history on its drive sets the computer drivers' pace.
    std::unique_ptr<TempRoot> root;
    LowVector<unsigned char> arena;
};

// Each track's standings are printed. The same race is run twice, each on a new cabinet powered on (its own
// drive, no race history): the two must end alike to the frame and the checksums, as every cabinet of a link
// computes the same race.
TEST_P(RaceField, ElevenComputerTrucksRaceThePlayerThreeLapsWithoutLeavingTheRoad)
{
    const int track = GetParam();
    if (PLAT_ASAN && track != 1)
        GTEST_SKIP()
            << "under the sanitizer one full field (track 1) is raced: more would take most of CI's time";
    const RfRun a = Race(track);
    std::string standings;
    for (size_t i = 0; i < a.aiDistance.size(); i++)
        standings += std::to_string(a.places[i]) + ":" + std::to_string((int)a.aiDistance[i]) + " ";
    RecordProperty("pickups", a.pickups);
    RecordProperty("frames", a.finishFrame);
    RecordProperty("standings", standings);
    RecordProperty("player", std::to_string(a.playerPlace) + ":" + std::to_string((int)a.playerDistance));
    RecordProperty("lap", (int)a.trackLength);
    printf(
        "track %d: lap %d ft, spacing %d ft; the player finished on frame %d, place %d, at %d ft; computer "
        "trucks (place:ft) %s; %d pick-ups, the first on frame %d, and %d after a finish; the race ended on "
        "frame %d\n",
        track, (int)a.trackLength, (int)a.spacing, a.finishFrame, a.playerPlace, (int)a.playerDistance,
        standings.c_str(), a.pickups, a.firstPickup, a.pickupsFinished, a.frames);
    printf("%s", a.pickupLog.c_str());
    if (a.finishFrame < 0)
        printf("  the player had not finished after %d frames: lap %d, %d ft of race, %d ft driven\n",
               a.frames, a.playerLap, (int)a.playerLast, (int)a.playerOdometer);
    ASSERT_GE(a.finishFrame, 0) << "the player finished within the frame cap";
    EXPECT_EQ(1, a.handOvers) << "the game master handed over once";
    EXPECT_EQ(0, a.pickups) << "no truck left the road before its finish";
    EXPECT_EQ(0, a.pickupsFinished) << "nor on its way round after it";
    ASSERT_EQ(11u, a.aiDistance.size());
    // Its distance was last counted on the frame before the line's crossing finished it.
    EXPECT_EQ(3, a.laps);
    EXPECT_NEAR(a.laps * a.trackLength, a.playerDistance, a.spacing)
        << "the player's distance counted the laps";
    // A computer truck the player's hits blew up leaves the race as a wreck where it went up: its distance
    // stops there. A race allows a few.
    float lead = 0;
    int blownUp = 0;
    for (size_t i = 0; i < a.aiDistance.size(); i++)
    {
        const float dist = a.aiDistance[i];
        SCOPED_TRACE(i);
        if (a.aiBlownUp[i])
        {
            printf("  truck %zu was blown up at %d ft\n", i, (int)dist);
            blownUp++;
            continue;
        }
        EXPECT_GE(dist, 2 * a.trackLength) << "every computer truck covered two laps";
        EXPECT_EQ((int)(dist / a.trackLength), a.aiLaps[i]) << "its lap counter follows its distance";
        lead = std::max(lead, dist);
    }
    EXPECT_LE(blownUp, CARAI_MAX_EXPLOSIONS) << "no more trucks blown up than a race allows";
    for (size_t i = 0; i < a.aiDistance.size(); i++)
    {
        if (!a.aiBlownUp[i])
        {
            EXPECT_LT(lead - a.aiDistance[i], 11 * a.spacing) << "none far behind the leading one";
        }
    }
    EXPECT_LT(std::fabs(lead - a.playerDistance), a.spacing) << "the leading computer truck near the player";

    // The same race again, on a new cabinet.
    TearDown();
    SetUp();
    const RfRun b = Race(track);
    EXPECT_EQ(a.finishFrame, b.finishFrame);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.checksum, b.checksum) << "the same racers, bit for bit, on every frame";
    // Where they parted: the first frame and contestant slot whose checksums differ.
    const size_t n = std::min(a.sums.size(), b.sums.size());
    const size_t at =
        std::mismatch(a.sums.begin(), a.sums.begin() + n, b.sums.begin()).first - a.sums.begin();
    if (at < n)
        printf("  the second race parted from the first on frame %zu, contestant %zu\n", at / 12 + 1,
               at % 12);
}

std::string _RfTrackName(const ::testing::TestParamInfo<int>& info)
{
    return "Track" + std::to_string(info.param);
}

// Every track of the track table: 0-8, their mirrors 9-17 and the test track.
INSTANTIATE_TEST_SUITE_P(Tracks, RaceField, ::testing::Range(0, RACE_NUM_TRACKS), _RfTrackName);
} // namespace
